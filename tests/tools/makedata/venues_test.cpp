// The 32 venues of the sample pack read back with the engine's readers: every
// file the stadium looks up is there, worlds and collision worlds carry their
// trees and a court the ball meets, models stand z up with the user ids the
// game acts on, scripts keep to the script syntax and name files that exist;
// and a few venues as the TV camera sees them from its stand,
// build/test-artifacts/venue_preview_stadNN.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/plugins/collision.h"
#include "engine/plugins/material_effects.h"
#include "engine/plugins/spline.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/material.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/game_extensions.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/venue_files.h"
#include "game/scene/stadium_table.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/venues.h"

namespace fs = std::filesystem;

namespace {

// The session's back buffer, the camera's rasters and the saved pictures share this size; the
// picture test counts on it when it turns x and y into an index.
constexpr int kWidth = 640, kHeight = 480;

// ---- The script syntax: values typed as the stadium's script reader types them.
enum ValueType { kBool, kInt, kReal, kString, kWord };
// The text stays as the script wrote it, with the sign of a number but without the quotes of a
// string, so later tests can compare it literally or convert it themselves.
struct Value {
  ValueType type;
  std::string text;
};

// False where the reader fails the line (an unterminated string, a second
// '.'), and also for a '-' before anything but a digit, whose value the
// reader leaves open: the sample scripts never write one.
bool ParseValues(const std::string& text, std::vector<Value>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      // The search also stops at a line end, so a quote that opens on one line cannot be closed by
      // a quote on the next.
      const std::size_t end = text.find_first_of("\"\r\n", i + 1);
      if (end == std::string::npos || text[end] != '"') return false;
      out.push_back({kString, text.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      // A word runs to the next blank or line end and takes in digits and punctuation on the way,
      // so "flare01" without quotes would be one word.
      const std::size_t end = text.find_first_of(" \r\n", i);
      const std::string word = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
      out.push_back({word == "TRUE" || word == "FALSE" ? kBool : kWord, word});
      // Nothing follows a word that ends the line. After a blank, parsing resumes at the blank
      // itself, which the last branch skips.
      if (end == std::string::npos || text[end] != ' ') return true;
      i = end;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
      // The sign is stepped over here but stays in the stored text, because the substring below
      // starts at i. "-2.25" is therefore kept whole as a real.
      std::size_t j = i + (c == '-');
      if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) return false;
      int dots = 0;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
        if (text[j] == '.' && ++dots > 1) return false;
        ++j;
      }
      // A dot alone decides the type: "1500.0" is a real and "1500" an integer, and the checks
      // below do not accept one for the other.
      out.push_back({dots ? kReal : kInt, text.substr(i, j - i)});
      i = j;
    } else {
      // Whatever starts no value is dropped as a separator. That includes a leading dot, so ".5"
      // loses it and becomes the integer 5.
      ++i;
    }
  }
  return true;
}

// Tests the half-open range from..to. A range that runs past the values is false, so callers may
// ask before they know the count, and an empty range is true.
bool Types(const std::vector<Value>& v, std::size_t from, std::size_t to, ValueType type) {
  for (std::size_t i = from; i < to; ++i)
    if (i >= v.size() || v[i].type != type) return false;
  return true;
}

// Empty when the line is a well-formed command, else what is wrong.
std::string CheckCommand(const std::string& command, const std::vector<Value>& v) {
  auto exactly = [&](std::size_t n) { return v.size() == n; };
  if (command == "AddLight") {
    // The counts include the kind word itself. A "point" line has 12 values: the word, three
    // integers at 1 to 3, and eight reals at 4 to 11.
    static const std::map<std::string, std::size_t> counts = {
        {"directional", 8}, {"ambient", 5}, {"point", 12}, {"spot", 17}, {"spotsoft", 16}};
    if (v.empty() || v[0].type != kWord || !counts.contains(v[0].text)) return "no light kind";
    const std::size_t n = counts.at(v[0].text);
    if (!exactly(n) || !Types(v, 1, 4, kInt) || !Types(v, 4, n, kReal)) return "light values";
    return "";
  }
  if (command == "CamSpline") {
    // The fifth value is optional, but when present it has to be a bare word. The size test comes
    // first, so v[4] is read only when it exists.
    if ((v.size() != 4 && v.size() != 5) || !Types(v, 0, 2, kString) || !Types(v, 2, 3, kInt) ||
        !Types(v, 3, 4, kReal) || (v.size() == 5 && v[4].type != kWord))
      return "path values";
    return "";
  }
  struct Simple {
    const char* name;
    std::vector<ValueType> types;
  };
  // Commands whose values have a fixed number, order and type. Adding one here makes the check
  // accept it, but the test that compares the set of used commands will then want a venue that
  // uses it or stay as it is.
  static const std::vector<Simple> simple = {
      {"CamRadius", {kReal}},
      {"ShadowParms", {kInt}},
      {"AddShadowSource", {kReal, kReal, kReal}},
      {"Playfield", {kReal, kReal, kReal, kReal}},
      {"SpotEffect", {kString, kReal, kReal, kReal, kReal, kReal}},
      {"Flare", {kString, kReal, kReal, kReal, kReal, kReal, kReal, kReal, kReal, kWord, kReal}},
      {"FogParms", {kWord, kInt, kInt, kInt, kReal, kReal, kReal}},
      {"CamPoint", {kReal, kReal, kReal, kReal, kReal}},
      {"SetCourts", {kInt, kInt, kInt, kInt}},
      {"CloudTexture", {kString}},
  };
  for (const Simple& s : simple) {
    if (command != s.name) continue;
    // Equal counts make the indexing below valid, including v[9] for a flare's kind and v[0] for
    // the fog's.
    if (v.size() != s.types.size()) return "value count";
    for (std::size_t i = 0; i < v.size(); ++i)
      if (v[i].type != s.types[i]) return "value " + std::to_string(i + 1) + " type";
    if (command == "Flare" && v[9].text != "fade" && v[9].text != "const") return "flare kind";
    if (command == "FogParms" && v[0].text != "linear" && v[0].text != "exponential" && v[0].text != "exponential2" &&
        v[0].text != "none")
      return "fog kind";
    return "";
  }
  // A lone "#" or a "#" followed by a blank gives an empty command name and ends here too.
  return "unknown command";
}

struct ScriptLine {
  std::string command;
  std::vector<Value> values;
};

// What ReadScript gathers from one script. A faulty command is still listed in commands beside its
// entry in faults, so code that walks the commands cannot take the number of values for granted.
struct Script {
  std::vector<ScriptLine> commands;
  int comments = 0, sections = 0;
  std::vector<std::string> faults;
  int count(const char* name) const {
    return int(std::count_if(commands.begin(), commands.end(), [&](const ScriptLine& l) { return l.command == name; }));
  }
};

// Cuts the text at each LF and sorts the lines by their first character: "[" opens a section, "#"
// a command, and other non-empty lines count as comments. Faults are collected instead of ending
// the read, so one pass reports them all, and a single line can add several.
Script ReadScript(const std::string& text) {
  Script script;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t newline = text.find('\n', at);
    std::string line = text.substr(at, newline == std::string::npos ? std::string::npos : newline - at);
    // A last line without LF ends the loop by moving to the text's size; it is then reported below
    // unless it happens to end in CR.
    at = newline == std::string::npos ? text.size() : newline + 1;
    if (line.empty() || line.back() != '\r') {
      script.faults.push_back("no CR LF: " + line);
    } else {
      line.pop_back();
    }
    // Measured after the CR is taken off, so 510 characters of content still pass.
    if (line.size() > 510) script.faults.push_back("longer than the reader's window");
    if (line.starts_with('[')) {
      ++script.sections;
      // find gives npos when there is no bracket, so the first test covers a missing one and the
      // second a name too long: the closing bracket has to stand at index 61 or lower.
      if (line.find(']') == std::string::npos || line.find(']') >= 62) script.faults.push_back("section " + line);
    } else if (line.starts_with('#')) {
      const std::size_t blank = line.find(' ');
      ScriptLine l;
      // For "#CamRadius 1500.0" the blank is at 10, so 10 - 1 = 9 characters from index 1 give
      // "CamRadius". Without a blank the rest of the line is the name and the values stay empty.
      l.command = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
      if (blank != std::string::npos && !ParseValues(line.substr(blank + 1), l.values)) {
        // CheckCommand is passed over after a failed parse, since the values then hold just what
        // came before the bad part.
        script.faults.push_back("unparsable: " + line);
      } else if (const std::string fault = CheckCommand(l.command, l.values); !fault.empty()) {
        script.faults.push_back(fault + ": " + line);
      }
      script.commands.push_back(std::move(l));
    } else if (!line.empty()) {
      ++script.comments;
    }
  }
  return script;
}

TEST(VenueScriptSyntax, TheCheckKnowsTheReadersCases) {
  const struct {
    const char* line;
    bool ok;
  } cases[] = {
      {"#CamRadius 1500.0\r\n", true},
      {"#CamRadius 1500\r\n", false},  // an integer where a real is wanted
      {"#CamRadius .5\r\n", false},    // reads as the integer 5
      {"#CamPoint -2.25 1.0 2.0 3.0 4.0\r\n", true},
      {"#CamPoint 1.2.3 1.0 2.0 3.0 4.0\r\n", false},
      {"#AddLight point 255 255 255 1.0 0.0 500.0 0.0 800.0\r\n", false},  // 9 values
      {"#AddLight point 255 255 255 1.0 0.0 500.0 0.0 800.0 0.0 0.0 0.0\r\n", true},
      {"#Flare \"flare01\" 1.0 2.0 3.0 0.0 0.0 0.0 10.0 20.0 glow 1.0\r\n", false},
      {"#CloudTexture \"clouds01\r\n", false},
      {"#CamRadius 1000.0\n", false},  // no CR
  };
  for (const auto& c : cases) {
    // Each case is read as a whole script of one line, so line endings, value types and command
    // rules are tested together.
    const Script s = ReadScript(c.line);
    EXPECT_EQ(s.faults.empty(), c.ok) << c.line;
  }
}

// ---- The pack, read with the engine's readers.
class VenuePack : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    const fs::path pack = fs::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    // A skip or a failed assertion here keeps the test body from running, but TearDown still
    // follows. That is why mounted_ is set separately and session_ is optional.
    if (bin == nullptr || !fs::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    makedata::D3D8SessionOptions options;
    options.width = kWidth;
    options.height = kHeight;
    // attached_ starts false and is set from within the callback, so the assertion below fails
    // both when attaching fails and when the callback did not run.
    options.attach = [this] { attached_ = test_support::AttachEngineAndGamePlugins(); };
    options.started = StartGameExtensions;
    session_.emplace(options);
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(attached_);
    // The prefix given here is the one the helpers below put before their paths, and PackPath does
    // the same for the stadium.
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
    // The venues' textures are .bmp files found by bare name, so the format and the search path
    // have to be in place before a world or a model is read.
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    SetImagePath("data\\stadium\\textures\\");
  }
  void TearDown() override {
    // The pack goes before the session, the reverse of SetUp. An unmounted pack is left alone, as
    // after a skip.
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    session_.reset();
  }

  // Takes a path relative to the pack's root and tries to open it through the stream layer, so a
  // file counts as present when the engine itself can open it.
  static bool Exists(const std::string& path) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + path).c_str());
    if (s != nullptr) CloseStream(s, nullptr);
    return s != nullptr;
  }
  static std::string Text(const std::string& path) {
    std::string text;
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + path).c_str());
    if (s == nullptr) return text;
    char buffer[512];
    // Appends just the n bytes each read delivered, so the short last block adds no leftovers; a
    // read of 0 ends the loop. A missing file gives an empty text, which the script test notices
    // by its missing comments and sections.
    for (std::uint32_t n; (n = ReadStream(s, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    CloseStream(s, nullptr);
    return text;
  }
  static World* ReadWorldAt(const std::string& path) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + path).c_str());
    if (s == nullptr) return nullptr;
    World* world = nullptr;
    std::uint32_t length = 0;
    // FindChunk moves the stream to the world's data and fills in the length that ReadWorld needs.
    // Without such a chunk the result stays null. The stream is closed either way, and the caller
    // destroys the world.
    if (FindChunk(s, kChunkWorld, &length, nullptr)) world = ReadWorld(s, &length);
    CloseStream(s, nullptr);
    return world;
  }
  static AtomicGroup* ReadGroupAt(const std::string& path) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + path).c_str());
    if (s == nullptr) return nullptr;
    AtomicGroup* group = nullptr;
    std::uint32_t length = 0;
    // Works like ReadWorldAt: null for a missing file or chunk, otherwise a group the caller has
    // to destroy.
    if (FindChunk(s, kChunkAtomicGroup, &length, nullptr)) group = ReadAtomicGroup(s, &length);
    CloseStream(s, nullptr);
    return group;
  }
  // The pointers still belong to the group, so the list is good only until the group is destroyed.
  // The sky's test and the pictures depend on the file's order, as they treat the first atomic
  // apart from the rest.
  static std::vector<Atomic*> Atomics(AtomicGroup* group) {
    std::vector<Atomic*> out;
    ForEachAtomic(
        group,
        [](Atomic* a, void* data) {
          static_cast<std::vector<Atomic*>*>(data)->push_back(a);
          return a;
        },
        &out);
    // The group links its atomics newest first; the file's order is the reverse.
    std::reverse(out.begin(), out.end());
    return out;
  }

  bool attached_ = false;
  bool mounted_ = false;
  std::optional<makedata::D3D8Session> session_;
};

// The letters after "env" of the environment textures the materials name.
void EnvLetters(const Material* m, std::set<char>& letters) {
  // Other effects are passed over, so a material without an environment map adds no letter.
  if (GetMaterialEffectsType(m) != kEffectsEnvMap) return;
  const Texture* env = GetMaterialEnvMapTexture(m);
  // The prefix test guarantees that index 3 can be read. For a name of just "env" that is the
  // terminator, which would enter the set and make the comparison at the end of the venue test
  // fail.
  if (env != nullptr && std::strncmp(env->name, "env", 3) == 0) letters.insert(env->name[3]);
}

// The height of the first surface a vertical line meets at (x, z).
std::optional<float> SurfaceHeight(World* world, float x, float z) {
  // The line drops 400 units, from y = 300 to y = -100. A hit's distance is a fraction of that
  // length, so the starting value 2 stands for no hit.
  CollisionPrimitive line{};
  line.type = kCollisionLine;
  line.line = {{x, 300, z}, {x, -100, z}};
  struct Hit {
    float distance = 2;
  } hit;
  ForEachWorldIntersection(
      world, &line,
      [](CollisionPrimitive*, WorldSector*, TriangleIntersection*, float distance, void* data) -> CollisionPrimitive* {
        auto* h = static_cast<Hit*>(data);
        // Keeping the smallest distance makes the result the topmost surface, whatever order the
        // triangles are reported in.
        h->distance = std::min(h->distance, distance);
        return reinterpret_cast<CollisionPrimitive*>(data);
      },
      &hit);
  if (hit.distance > 1) return std::nullopt;
  // A court at height 0 is met at 0.75, as 300 - 400 * 0.75 = 0; the top of a 107 cm post is met
  // at 0.4825.
  return 300 - 400 * hit.distance;
}

TEST_F(VenuePack, EveryFileTheStadiumAsksForIsThere) {
  for (const std::string& file : RequiredVenueFiles()) {
    EXPECT_TRUE(Exists(file)) << file;
  }
  // Seven files a venue, the sky, and stadium 16's packed form.
  EXPECT_EQ(RequiredVenueFiles().size(), 7u * kStadiumCount + 2);
}

TEST_F(VenuePack, EveryNameOfTheDressingsTablesIsThere) {
  // the layouts' models and uniforms, the props' kinds, the court types'
  // texture sets with their skid marks, the empty seat and the clap frames
  const std::vector<std::string>& files = RequiredDressingFiles();
  for (const std::string& file : files) EXPECT_TRUE(Exists(file)) << file;
  // Counts paths that contain the part anywhere, so one path can count under several parts. That
  // is why the npc figure below subtracts the npc textures, leaving 36 files.
  auto count = [&](const char* part) {
    return std::count_if(files.begin(), files.end(),
                         [&](const std::string& f) { return f.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("stadium\\textures\\"), 96);
  EXPECT_EQ(count("clap"), 160);
  EXPECT_EQ(count("skid"), 3);
  EXPECT_EQ(count("_a.dff") + count("_b.dff"), 24);
  EXPECT_EQ(count("npc\\textures\\"), 12);
  EXPECT_EQ(count("npc\\") - count("npc\\textures\\"), 4 + 4 + 20 + 4 + 4);
}

TEST_F(VenuePack, WorldsCollisionWorldsAndModelsReadWithTheirTreesIdsAndTextures) {
  for (int row = 0; row < kStadiumCount; ++row) {
    const std::string base = makedata::VenueBase(row);
    SCOPED_TRACE(base);
    // Filled from both the world's and the model's materials, so the three letters expected at the
    // end may be spread over the two.
    std::set<char> letters;
    World* world = ReadWorldAt(base + ".bsp");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(WorldHasCollision(world), 1);
    ForEachWorldMaterial(
        world,
        [](Material* m, void* data) {
          EXPECT_NE(m->texture, nullptr) << "a world texture is missing";
          EnvLetters(m, *static_cast<std::set<char>*>(data));
          return m;
        },
        &letters);
    // Each file is read, checked and destroyed before the next one is opened, so one venue's data
    // does not pile up on another's.
    DestroyWorld(world);

    World* collision = ReadWorldAt(base + ".col");
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(WorldHasCollision(collision), 1);
    // The ball meets the court in both service boxes and the run-off, not the lines' height.
    for (const auto& [x, z] : {std::pair{300.0f, 200.0f}, std::pair{-900.0f, -300.0f}, std::pair{1500.0f, 700.0f}}) {
      const std::optional<float> y = SurfaceHeight(collision, x, z);
      ASSERT_TRUE(y.has_value()) << x << " " << z;
      EXPECT_NEAR(*y, 0.0f, 0.1f);
    }
    // The net posts stand beside the doubles lines, 107 cm high.
    const std::optional<float> post = SurfaceHeight(collision, 0, 640);
    ASSERT_TRUE(post.has_value());
    EXPECT_NEAR(*post, 107.0f, 0.5f);
    DestroyWorld(collision);

    AtomicGroup* model = ReadGroupAt(base + ".dff");
    ASSERT_NE(model, nullptr);
    std::map<int, int> ids;
    for (Atomic* a : Atomics(model)) {
      // Counts atomics by user id. The lookups after the loop give 0 for an id that did not occur,
      // so a missing part fails its expectation without a special case.
      const int id = AtomicUserId::get(a);
      ++ids[id];
      const Geometry* g = a->geometry;
      EXPECT_NE(g->prelight, nullptr) << "prelit";
      for (int m = 0; m < g->materials.count; ++m) {
        EXPECT_NE(g->materials.materials[m]->texture, nullptr) << "a model texture is missing";
        EnvLetters(g->materials.materials[m], letters);
      }
      // The sphere is read straight from the atomic, before any frame turns the model, so height
      // is along z here and not along y as in the collision world.
      const Vec3& c = a->sphere.centre;
      if (id == makedata::kTvStandUserId) {
        // Authored z up: the stand's platform is high along z, at the end of the court along x.
        EXPECT_NEAR(std::abs(c.x), makedata::kTvStandX, 60.0f);
        EXPECT_NEAR(c.y, 0.0f, 60.0f);
        EXPECT_GT(c.z, 300.0f);
      }
      if (id == makedata::kSoftScreenUserId) {
        EXPECT_GT(std::abs(c.x), 1800.0f) << "behind a baseline";
        EXPECT_LT(std::abs(c.y), 100.0f);
      }
    }
    EXPECT_EQ(ids[makedata::kTvStandUserId], 2);
    EXPECT_EQ(ids[makedata::kSoftScreenUserId], 2);
    EXPECT_GE(ids[makedata::kGlassUserId], 1);
    EXPECT_GE(ids[makedata::kFlagUserId], 1);
    // The sets have to be equal: a missing letter fails, and so does one beyond these three.
    EXPECT_EQ(letters, (std::set<char>{'e', 'g', 's'}));
    DestroyAtomicGroup(model);
  }
}

TEST_F(VenuePack, TheSkyIsADomeWithinItsDepthRangeWithTheSkylineFirst) {
  AtomicGroup* sky = ReadGroupAt(makedata::kSkyModelPath);
  ASSERT_NE(sky, nullptr);
  const std::vector<Atomic*> atomics = Atomics(sky);
  ASSERT_GE(atomics.size(), 2u);
  // Slot 0 holds the highest z of the first atomic, slot 1 that of the others together. min(i, 1)
  // picks the slot, so atomics 1, 2 and 3 share slot 1.
  float top[2] = {-1e9f, -1e9f};
  for (std::size_t i = 0; i < atomics.size(); ++i) {
    const Geometry* g = atomics[i]->geometry;
    for (int v = 0; v < g->vertexCount; ++v) {
      const Vec3& p = g->morphTargets[0].positions[v];
      // The limit is on the distance from the origin, which becomes the camera's position when the
      // pictures move the sky there.
      EXPECT_LT(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 500.0f);
      top[std::min<std::size_t>(i, 1)] = std::max(top[std::min<std::size_t>(i, 1)], p.z);
    }
  }
  EXPECT_LT(top[0], 100.0f) << "the skyline keeps to the horizon";
  EXPECT_GT(top[1], 450.0f) << "the dome's top is up along z";
  DestroyAtomicGroup(sky);
}

TEST_F(VenuePack, ScriptsUseEveryCommandAndNameFilesThatExist) {
  // These sets gather over all venues, since no single script has to use every command or fog
  // kind; the lights, paths and other counts below are judged venue by venue.
  std::set<std::string> used, fogs;
  for (int row = 0; row < kStadiumCount; ++row) {
    const StadiumInfo* info = GetStadiumInfo(row);
    const std::string base = makedata::VenueBase(row);
    SCOPED_TRACE(base);
    const Script s = ReadScript(Text(base + ".sct"));
    for (const std::string& fault : s.faults) ADD_FAILURE() << fault;
    EXPECT_GE(s.comments, 1);
    EXPECT_GE(s.sections, 1);
    const int lights = s.count("AddLight"), paths = s.count("CamSpline"), sources = s.count("AddShadowSource");
    EXPECT_GE(lights, 2);
    EXPECT_LE(lights, 8);
    EXPECT_GE(paths, 2);
    EXPECT_LE(paths, 4);
    EXPECT_GE(sources, 1);
    EXPECT_LE(sources, 4);
    EXPECT_EQ(s.count("CamPoint"), 2) << "the two extra points";
    EXPECT_LE(s.count("SpotEffect"), 1);
    const bool hall = makedata::IsHall(row);
    // Two sources have to agree: the sample maker's list of halls and the stadium table's grass
    // flag.
    EXPECT_EQ(hall, info->noGrass == 1) << "the halls are the venues without grass";
    EXPECT_EQ(s.count("CloudTexture"), hall ? 0 : 1);
    if (makedata::LightOf(row) == makedata::VenueLight::kNight) {
      EXPECT_GE(s.count("Flare"), 1);
    }
    int linear = 0;
    for (const ScriptLine& l : s.commands) {
      used.insert(l.command);
      const auto& v = l.values;
      // The size is tested again because a line with a fault is also in this list, and the faults
      // above do not stop the test.
      if (l.command == "CamSpline" && v.size() >= 4) {
        linear += v.size() == 5 && v[4].text == "linear";
        // The first two values are both spline names. Each file is opened and parsed, not merely
        // looked up, and released at once.
        for (int p = 0; p < 2; ++p) {
          Spline* spline = ReadSplineFile(("data\\stadium\\cam" + v[p].text + ".spl").c_str());
          EXPECT_NE(spline, nullptr) << v[p].text;
          if (spline != nullptr) DestroySpline(spline);
        }
      }
      if (l.command == "CloudTexture" && !v.empty()) {
        EXPECT_TRUE(Exists("stadium\\textures\\" + v[0].text + ".bmp")) << v[0].text;
      }
      if ((l.command == "Flare" || l.command == "SpotEffect") && !v.empty()) {
        EXPECT_TRUE(Exists("effects\\textures\\" + v[0].text + ".bmp")) << v[0].text;
      }
      if (l.command == "FogParms" && !v.empty()) fogs.insert(v[0].text);
      // Records a hall's shadow source straight above the centre under a made-up command name, so
      // the comparison below can demand that one exists. The texts are compared literally: "0.00"
      // would not match.
      if (l.command == "AddShadowSource" && hall && v.size() == 3 && v[0].text == "0.0" && v[2].text == "0.0")
        used.insert("overhead");
    }
    // linear starts again at 0 for each row, so every venue needs a camera path marked "linear" of
    // its own.
    EXPECT_GE(linear, 1);
  }
  // Equality works both ways: a known command that no venue uses fails, and so does a name that is
  // not listed.
  EXPECT_EQ(used, (std::set<std::string>{"AddLight", "CamSpline", "CamRadius", "AddShadowSource", "ShadowParms",
                                         "FogParms", "CloudTexture", "SetCourts", "Playfield", "SpotEffect", "Flare",
                                         "CamPoint", "overhead"}));
  EXPECT_EQ(fogs, (std::set<std::string>{"none", "linear", "exponential", "exponential2"}));
}

// The stadium's own loader and script reader over every venue: what each
// script says is what the stadium holds.
class PackPath : public DataPathSource {
 public:
  // Gives the stadium the prefix under which the fixture mounted the pack, and 0 to report
  // success.
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// Every venue dressed for its match from the pack: its officials layout with
// every person and net, the surface of each court type it offers, its props
// (the training courts' lines, the collect training's ball machines) and a
// crowd on its stands.
TEST_F(VenuePack, EveryVenueStandsDressedForItsMatch) {
  PackPath data;
  Stadium stadium;
  // The crowd's textures are loaded once and stay through the loads and unloads of the loop; they
  // are released after it.
  ASSERT_EQ(stadium.loadCrowdTextures(data), 0);
  for (int i = 0; i < Crowd::kTextures; ++i) EXPECT_NE(stadium.crowd().texture(i), nullptr) << i;
  for (int row = 0; row < kStadiumCount; ++row) {
    const StadiumInfo* info = GetStadiumInfo(row);
    SCOPED_TRACE(info->folder);
    for (int type = 0; type < 4; ++type) {
      // A venue without grass is not asked for that surface, so it is loaded three times instead
      // of four.
      if (type == kCourtGrass && info->noGrass) continue;
      StadiumLoadParams params;
      // The four court types double as a counter for the match kinds: 0 gives singles with menOnly
      // 0, 1 doubles with 0, 2 singles with 1, and 3 doubles with 1. Both layout columns of the
      // table are reached this way.
      params.doubles = type % 2;
      params.menOnly = type / 2;
      params.courtType = type;
      ASSERT_EQ(stadium.load(data, info, &params), 0);
      CourtSurface& surface = stadium.courtSurface();
      EXPECT_EQ(surface.courtType(), type);
      EXPECT_NE(surface.skidTexture(), nullptr);
      for (int part = 1; part <= CourtSurface::kParts; ++part) EXPECT_NE(surface.partTexture(part), nullptr) << part;
      // The same choice between the two columns is expected of the stadium. A negative layout
      // means no officials and no net, so the dressing has to report that it is not loaded.
      const int layout = params.menOnly ? info->layoutMen : info->layoutOther;
      CourtObjects& dressing = stadium.courtObjects();
      EXPECT_EQ(dressing.isLoaded(), layout >= 0);
      if (layout >= 0) {
        EXPECT_TRUE(dressing.net().isLoaded());
        EXPECT_TRUE(dressing.netCollision().model.isValid());
      }
      // Layouts 0 to 11 have to bring the full set of officials and furniture. For a layout of 12
      // or more, the net is checked and the rest is not.
      if (layout >= 0 && layout < 12) {
        EXPECT_TRUE(dressing.lines().model.isValid());
        for (int j = 0; j < CourtObjects::kLineJudges; ++j)
          for (int p = 0; p < CourtObjects::kPoses; ++p) EXPECT_FALSE(dressing.linePose(j, p).isEmpty()) << j << p;
        for (int k = 0; k < CourtObjects::kSeatedJudges; ++k) EXPECT_FALSE(dressing.seated(k).isEmpty());
        for (int c = 0; c < CourtObjects::kChairs; ++c) EXPECT_TRUE(dressing.chair(c).model.isValid());
        EXPECT_TRUE(dressing.umpireChair().model.isValid());
        // the kids and the umpire wear the pictures their models name
        for (const CourtPerson* p :
             {&dressing.umpire(), &dressing.ballKid(0), &dressing.ballKid(1), &dressing.netJudge()}) {
          ASSERT_FALSE(p->isEmpty());
          for (Atomic* a : Atomics(p->group()))
            for (int m = 0; m < a->geometry->materials.count; ++m)
              EXPECT_NE(a->geometry->materials.materials[m]->texture, nullptr);
          EXPECT_NE(p->headFrame(), nullptr) << "a head that follows the ball";
        }
        EXPECT_GT(dressing.linePose(0, 0).animationLength(), 1) << "the gestures play key frames";
        EXPECT_GT(dressing.net().length(), 1) << "the net shakes";
      }
      // every prop model is there; the training courts bring their lines
      const StadiumProps& props = stadium.props();
      EXPECT_GT(props.count(), 0);
      int lines = 0, machines = 0;
      for (int i = 0; i < props.count(); ++i) {
        EXPECT_TRUE(props.model(i)->model.isValid()) << i;
        // The comparison adds 1 for a match, so the total can be held against exactly one lines
        // prop from row 24 on and none before.
        lines += props.model(i)->kind == kPropLinesKind;
        // Kind 14 is what this test counts as ball machines. They may stand in other rows too, but
        // a number and a place are demanded in row 31 alone.
        if (props.model(i)->kind != 14) continue;
        ++machines;
        if (row == 31) {
          // the collect training feeds from them towards the trainee's end
          const Matrix* at = GetFrameWorldMatrix(GetGroupFrame(props.model(i)->model.group()));
          EXPECT_LT(at->pos.x, -1176.0f) << "behind the far baseline";
        }
      }
      EXPECT_EQ(lines, row >= 24 ? 1 : 0);
      if (row == 31) {
        EXPECT_GE(machines, 3) << "the collect training's ball machines";
      }
      ASSERT_TRUE(stadium.crowd().hasModel());
      // The remaining arguments are the same for every load, so the number of seats taken depends
      // on the venue's style and stands and not on chance in the test.
      stadium.setupCrowd(info->crowdStyle, 0xDEADBABE, 1.0f, 1.0f);
      EXPECT_GT(stadium.crowd().takenSeats(), 20);
      // Each court type starts from an unloaded stadium, so a part left from the type before
      // cannot satisfy the checks.
      stadium.unload();
    }
  }
  stadium.releaseCrowdTextures();
}

TEST_F(VenuePack, EveryVenueLoadsThroughTheStadiumAsItsScriptSays) {
  PackPath data;
  Stadium stadium;
  ASSERT_EQ(stadium.loadSky(data), 0);
  for (int row = 0; row < kStadiumCount; ++row) {
    const std::string base = makedata::VenueBase(row);
    SCOPED_TRACE(base);
    // The script is read twice, here by the test's own reader and below by the stadium's, and the
    // two results are compared. Neither the stadium's counts nor the test's rest on a fixed number
    // per venue.
    const Script s = ReadScript(Text(base + ".sct"));
    // Each venue is loaded over the one before without an unload between them, so the counts below
    // also show that load starts its lists afresh.
    ASSERT_EQ(stadium.load(data, GetStadiumInfo(row)), 0);
    EXPECT_NE(stadium.model(), nullptr);
    EXPECT_NE(stadium.collisionWorld(), nullptr);
    EXPECT_EQ(stadium.lightCount(), s.count("AddLight"));
    // Suns and lamps shine down on the court.
    for (int i = 0; i < stadium.lightCount(); ++i) {
      const Light* light = stadium.lights()[i].light();
      ASSERT_NE(light, nullptr);
      const int type = light->header.subType;
      // Directional lights and the subtypes from 0x81 up are tested for their direction: a
      // negative y of the at vector points down. The other subtypes are passed over.
      if (type == kLightDirectional || type >= 0x81) {
        EXPECT_LT(GetLightWorldMatrix(light)->at.y, 0.0f) << "light " << i;
      }
    }
    EXPECT_EQ(stadium.cameraSplineCount(), s.count("CamSpline"));
    for (int i = 0; i < stadium.cameraSplineCount(); ++i) EXPECT_NE(stadium.cameraSpline(i), nullptr) << i;
    // This asks for the maximum and not for the script's count; the script test separately demands
    // two CamPoint lines in each venue.
    EXPECT_EQ(stadium.cameraPointCount(), Stadium::kMaxCameraPoints);
    EXPECT_EQ(stadium.flares().count(), s.count("Flare"));
    EXPECT_EQ(stadium.spotEffect().hasTexture(), s.count("SpotEffect") == 1);
    // A script without FogParms leaves this false. With several such lines the last one decides,
    // as each overwrites the value, so the comparison has to wait until all lines are read.
    bool fog = false;
    for (const ScriptLine& l : s.commands) {
      const auto& v = l.values;
      if (l.command == "CamRadius") {
        EXPECT_FLOAT_EQ(stadium.cameraRadius(), std::stof(v[0].text));
      }
      if (l.command == "FogParms") fog = v[0].text != "none";
      if (l.command == "SetCourts") {
        for (int t = 0; t < 4; ++t) EXPECT_EQ(stadium.courtSlot(t), std::stoi(v[std::size_t(t)].text)) << t;
      }
      if (l.command == "Playfield") {
        const float* box = stadium.playfield();  // max x, y, z, then min x, y, z
        // The script gives min x, min z, max x, max z, while the stadium's box puts the maxima
        // first, so the four values land at 3, 5, 0 and 2. Indexes 1 and 4 are the heights, which
        // the script does not set.
        EXPECT_FLOAT_EQ(box[3], std::stof(v[0].text));
        EXPECT_FLOAT_EQ(box[5], std::stof(v[1].text));
        EXPECT_FLOAT_EQ(box[0], std::stof(v[2].text));
        EXPECT_FLOAT_EQ(box[2], std::stof(v[3].text));
      }
    }
    EXPECT_EQ(stadium.fog().enabled(), fog);
  }
  // Releases the last venue of the loop, then the sky that was loaded once before it.
  stadium.unload();
  stadium.unloadSky();
}

// ---- Pictures: the venue from the TV camera's stand, as the stadium draws it
// (sky behind everything, the model turned upright, the stands near the
// camera hidden), with the engine's own drawing.
class VenuePictures : public VenuePack {
 protected:
  // Returns the back buffer's pixels, or an empty list when a file or an engine object could not
  // be had. The drawing is skipped in that case, but the clean-up below still runs and tests each
  // pointer, so a partial set is released too.
  std::vector<std::uint32_t> draw(int row) {
    std::vector<std::uint32_t> pixels;
    const std::string base = makedata::VenueBase(row);
    World* world = ReadWorldAt(base + ".bsp");
    AtomicGroup* model = ReadGroupAt(base + ".dff");
    AtomicGroup* sky = ReadGroupAt(makedata::kSkyModelPath);
    Camera* camera = CreateCamera();
    Raster* colour = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
    Raster* depth = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
    Frame* eye = CreateFrame();
    EXPECT_TRUE(world && model && sky && camera && colour && depth && eye);
    if (world && model && sky && camera && colour && depth && eye) {
      SetCameraFrame(camera, eye);
      SetCameraFrameBuffer(camera, colour);
      SetCameraZBuffer(camera, depth);
      SetCameraNearClipPlane(camera, 10);
      SetCameraFarClipPlane(camera, 30000);
      AddCameraToWorld(world, camera);
      const Vec3 from{makedata::kTvStandX, makedata::kTvStandY, 0}, to{-300, 0, 0};
      makedata::LookAlong(eye, from, to - from);
      // Half of the height-to-width ratio, 0.5 * 480 / 640 = 0.375, so that the picture is not
      // stretched.
      const Vec2 window{0.5f, 0.5f * kHeight / kWidth};
      SetCameraViewWindow(camera, &window);
      const Vec3 xAxis{1, 0, 0};
      // Takes the model from z up to y up: a point (x, y, z) moves to (x, z, -y), so a platform at
      // z = 300 comes to stand at y = 300.
      RotateFrame(GetGroupFrame(model), &xAxis, -90, kCombineReplace);
      for (Atomic* a : Atomics(model))
        if (AtomicUserId::get(a) == makedata::kTvStandUserId) a->header.flags &= ~kAtomicRender;
      AddGroupToWorld(world, model);
      RotateFrame(GetGroupFrame(sky), &xAxis, -90, kCombineReplace);
      // The shift is applied after the turn, so it is not turned itself and the dome's centre ends
      // up at the camera.
      TranslateFrame(GetGroupFrame(sky), &from, kCombinePostConcat);
      const std::vector<Atomic*> skyAtomics = Atomics(sky);
      // A table value of 0 leaves out the sky's first atomic, the skyline. The list is in file
      // order, which makes index 0 the right one.
      if (GetStadiumInfo(row)->skyFirstAtomic == 0) skyAtomics[0]->header.flags &= ~kAtomicRender;
      const char* clouds = makedata::LightOf(row) == makedata::VenueLight::kNight  ? "clouds03"
                           : makedata::LightOf(row) == makedata::VenueLight::kDusk ? "clouds02"
                                                                                   : "clouds01";
      Texture* cloud = ReadTexture(clouds, nullptr);
      EXPECT_NE(cloud, nullptr);
      // The one cloud picture replaces the texture of every sky material, the skyline's included.
      for (Atomic* a : skyAtomics)
        for (int m = 0; m < a->geometry->materials.count; ++m)
          SetMaterialTexture(a->geometry->materials.materials[m], cloud);
      const RGBA black{0, 0, 0, 255};
      EXPECT_NE(ClearCamera(camera, &black, 3), nullptr);
      EXPECT_NE(BeginCameraUpdate(camera), nullptr);
      if (!makedata::IsHall(row)) {
        // The dome's points lie within 500 units of the camera, nearer than most of the venue.
        // Drawn without depth test or depth writes it stays behind whatever follows; both are
        // switched on again for the world.
        SetRenderState(kRenderStateZTestEnable, reinterpret_cast<void*>(0));
        SetRenderState(kRenderStateZWriteEnable, reinterpret_cast<void*>(0));
        EXPECT_NE(RenderAtomicGroup(sky), nullptr);
        SetRenderState(kRenderStateZTestEnable, reinterpret_cast<void*>(1));
        SetRenderState(kRenderStateZWriteEnable, reinterpret_cast<void*>(1));
      }
      // The model is drawn by this call as well, since it was added to the world above; the sky
      // was not and needs its own call.
      EXPECT_NE(RenderWorld(world), nullptr);
      EndCameraUpdate(camera);
      UINT w = 0, h = 0;
      // The pixels are fetched after the camera's update has ended and while the rasters and
      // models still exist.
      EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
      if (cloud != nullptr) ReleaseTexture(cloud);
      // The group and the camera leave the world before either is destroyed, so the world keeps no
      // link to something already gone.
      RemoveGroupFromWorld(world, model);
      RemoveCameraFromWorld(world, camera);
    }
    if (camera != nullptr) {
      // The frame is detached first because it is destroyed on its own below.
      SetCameraFrame(camera, nullptr);
      DestroyCamera(camera);
    }
    if (eye != nullptr) DestroyFrame(eye);
    if (colour != nullptr) DestroyRaster(colour);
    if (depth != nullptr) DestroyRaster(depth);
    if (sky != nullptr) DestroyAtomicGroup(sky);
    if (model != nullptr) DestroyAtomicGroup(model);
    if (world != nullptr) DestroyWorld(world);
    return pixels;
  }
  static void Save(const std::string& name, const std::vector<std::uint32_t>& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    // Without an artifacts folder the picture is left out, and the tests on its pixels still run.
    if (dir == nullptr || pixels.empty()) return;
    win32test::Picture out;
    out.width = kWidth;
    // The height follows from the number of pixels: 307200 / 640 = 480. The mask below drops the
    // top byte and keeps the colour.
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
};

TEST_F(VenuePictures, AFewVenuesFromTheTvCamerasStand) {
  for (int row : {0, 1, 6, 7, 11, 18, 21, 24}) {
    const std::string folder = GetStadiumInfo(row)->folder;
    SCOPED_TRACE(folder);
    const std::vector<std::uint32_t> pixels = draw(row);
    // An empty list from a failed draw stops the test here, before the loops below index into it.
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * kHeight);
    Save("venue_preview_" + folder + ".png", pixels);
    // Nothing left black: sky or roof above, court and stands below.
    int black = 0;
    // The top byte is masked off, so a pixel counts as black whatever it holds there.
    for (std::uint32_t p : pixels) black += (p & 0xFFFFFF) == 0;
    // At 640 by 480 the limit is 307200 / 50 = 6144 pixels, or 2 percent.
    EXPECT_LT(black, int(pixels.size() / 50)) << "the view is covered";
    // The court's lines at the middle of the picture's lower half: something near white.
    int bright = 0;
    // The region covers x from 160 to 479 and y from 240 to 479, that is 76800 pixels, of which
    // more than 100 have to be near white.
    for (int y = kHeight / 2; y < kHeight; ++y)
      for (int x = kWidth / 4; x < 3 * kWidth / 4; ++x) {
        const std::uint32_t p = pixels[std::size_t(y) * kWidth + x];
        // The shifts bind tighter than the masks, so red, green and blue are each cut out before
        // being compared. All three have to exceed 190, which keeps strongly coloured surfaces
        // from counting as lines.
        bright += (p >> 16 & 255) > 190 && (p >> 8 & 255) > 190 && (p & 255) > 190;
      }
    EXPECT_GT(bright, 100) << "the lines show";
  }
}

}  // namespace
