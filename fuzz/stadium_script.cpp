// Random bytes as a venue's description script, parsed twice: once through a
// table of the twelve command names whose handlers check what they are
// handed, once as the script of a loaded venue through the real commands.
// The venue's lights are then written by the light editor and read back by a
// second venue, which must give the same lights, and running the same input
// again must leave no more engine blocks behind.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/light.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "game/scene/stadium/light_editor.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/stadium_script.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/spline_writer.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/camera_paths.h"

namespace {

using fuzz::Check;

// Puts input bytes through the stadium script parser and then through a full venue load. Record
// parses them from memory with one checking handler behind every command name. Load stores them as
// the script of a small venue, has the light editor export the resulting lights, loads that export
// into a second venue and compares light by light. The worlds and camera paths are written once by
// the static Engine, while the scripts change with the input; the venues find them through
// SandboxPath.
class SandboxPath : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = (fuzz::Sandbox() / relative).string();
    // A path over the limit is refused with an empty result and -1; one of exactly the limit still
    // passes.
    if (out.size() > kMaxPathLength) {
      out.clear();
      return -1;
    }
    return 0;
  }
};

void Write(const std::string& relative, const void* data, std::size_t size) {
  const std::string path = (fuzz::Sandbox() / relative).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  // With no bytes to write, opening the file has already cut it to nothing, so an empty input
  // replaces the previous script as well.
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

// A ground of two triangles is world enough for the script.
std::vector<std::uint8_t> GroundWorld() {
  chunkwriter::WorldRecord w;
  w.materials.push_back({});
  const chunkwriter::Colour c{90, 140, 70, 255};
  const chunkwriter::WorldVertex a{{-3000, 0, -2000}, {0, 0}, c}, b{{3000, 0, -2000}, {1, 0}, c},
      d{{-3000, 0, 2000}, {0, 1}, c}, e{{3000, 0, 2000}, {1, 1}, c};
  // The two triangles share the edge from b to d and form a rectangle of 6000 by 4000 around the
  // origin at height 0. Both are wound so that their normals point up, towards positive y, and
  // both use material 0, the only one.
  w.triangles.push_back({{a, d, b}, 0});
  w.triangles.push_back({{b, d, e}, 0});
  chunkwriter::ChunkWriter out;
  chunkwriter::worldChunk(out, w);
  return out.take();
}

struct Engine {
  test_support::TestMemory memory;  // before the engine, which allocates through it
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};

  Engine() {
    if (!engine.ok()) return;
    // Write does not create folders, so these must exist before the files below are written.
    std::filesystem::create_directories(fuzz::Sandbox() / "stadium" / "textures");
    std::filesystem::create_directories(fuzz::Sandbox() / "effects" / "textures");
    const std::vector<std::uint8_t> world = GroundWorld();
    // Both venues get the same ground; the names must match the "fz" and "fzr" of kVenue and
    // kReread.
    Write("stadium/fz.bsp", world.data(), world.size());
    Write("stadium/fzr.bsp", world.data(), world.size());
    for (const makedata::SampleCameraPath& p : makedata::SampleCameraPaths()) {
      chunkwriter::ChunkWriter w;
      chunkwriter::splineChunk(w, p.spline);
      std::string name = p.path;
      for (char& c : name)
        if (c == '\\') c = '/';
      Write(name, w.data().data(), w.data().size());
    }
  }
  bool ok() const { return engine.ok(); }
};

// Checks every value a handler is handed.
class CheckingCommand : public ScriptCommand {
 public:
  int handle(const ScriptArgs& args) override {
    // Comes first because the loop below trusts count as its bound on the values array.
    Check(args.count >= 0 && args.count <= ScriptArgs::kCapacity, "a line holds more values than the record");
    for (int i = 0; i < args.count; ++i) {
      const ScriptValue& v = args.values[i];
      // Relies on kScriptBoolean being the lowest type and kScriptWord the highest.
      Check(v.type >= kScriptBoolean && v.type <= kScriptWord, "a value of no type");
      if (v.type == kScriptBoolean) Check(v.boolean <= 1, "a boolean other than TRUE or FALSE");
      if (v.type == kScriptReal) Check(std::isfinite(v.real), "a real that is no number");
      if (v.type == kScriptString || v.type == kScriptWord) {
        Check(v.text != nullptr, "a text without characters");
        Check(std::strlen(v.text) < StadiumScript::kWindowSize, "a text longer than its line");
      }
      if (v.type == kScriptWord) {
        Check(v.text[0] != '\0', "an empty word");
        // TRUE and FALSE must arrive as booleans. A value of string type may spell them, or be
        // empty; a word may not.
        Check(std::strcmp(v.text, "TRUE") != 0 && std::strcmp(v.text, "FALSE") != 0, "a boolean read as a word");
      }
    }
    ++calls;
    return 0;
  }
  int calls = 0;
};

constexpr const char* kCommands[] = {"AddLight",    "CamSpline",  "CamRadius",    "AddShadowSource",
                                     "ShadowParms", "FogParms",   "CloudTexture", "SetCourts",
                                     "Playfield",   "SpotEffect", "Flare",        "CamPoint"};

void Record(const std::uint8_t* data, std::size_t size) {
  CheckingCommand command;
  std::vector<ScriptCommandEntry> table;
  for (const char* name : kCommands) {
    ScriptCommandEntry e{};
    // The entry starts zeroed and the copy stops one short of the array, so the name stays
    // terminated.
    std::strncpy(e.name, name, sizeof e.name - 1);
    e.command = &command;
    table.push_back(e);
  }
  // The stream reads straight from this copy, which must stay alive until the script is closed.
  std::vector<std::uint8_t> bytes(data, data + size);
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  StadiumScript script;
  Check(script.openStream(OpenStream(kStreamMemory, kStreamRead, &memory)) == 0, "a memory stream does not open");
  // Malformed lines are no excuse: the parse must return 0 for any input.
  Check(script.parse(table.data(), int(table.size())) == 0, "a parse failed");
  script.close();
}

// Also false for NaN and infinity, so such values are left out of the comparison as well.
bool Moderate(float v) { return std::fabs(v) < 1e8f; }
bool Moderate(const Vec3& v) { return Moderate(v.x) && Moderate(v.y) && Moderate(v.z); }
// The tolerance is relative above 1 and absolute below it: against 2000 a difference of up to
// about 0.2 passes, against 0.01 only 0.0001. NaN is near nothing.
bool Near(float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); }
bool Near(const Vec3& a, const Vec3& b) { return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z); }

const StadiumInfo kVenue{u"Fuzz", "fz", 0, 0, 0, 0, -1, -1, {215, 215, 215, 255}, 0};
const StadiumInfo kReread{u"Fuzz again", "fzr", 0, 0, 0, 0, -1, -1, {215, 215, 215, 255}, 1};

void Load(const std::uint8_t* data, std::size_t size) {
  SandboxPath path;
  Write("stadium/fz.sct", data, size);
  float modulators[Stadium::kMaxLights] = {}, colours[4 * Stadium::kMaxLights] = {};
  Stadium stadium;
  // Handed over before the load, and given to the editor afterwards, so both work on the same
  // arrays: one modulator and four colour values for each light.
  stadium.setLightEditArrays(modulators, colours);
  // Only the world decides success here; a script of garbage must not make the load fail.
  Check(stadium.load(path, &kVenue) == 0, "the venue's world does not load");
  Check(stadium.lightCount() >= 0 && stadium.lightCount() <= Stadium::kMaxLights, "more lights than the stadium holds");
  Check(stadium.cameraPointCount() >= Stadium::kDefaultCameraPoints &&
            stadium.cameraPointCount() <= Stadium::kMaxCameraPoints,
        "camera points outside 6..8");
  Check(stadium.cameraSplineCount() >= 0 && stadium.cameraSplineCount() <= Stadium::kMaxSplines,
        "more camera paths than the stadium holds");
  // Walks every slot, not just the used ones, to see that those beyond the count offer no path.
  for (int i = 0; i < Stadium::kMaxSplines; ++i) {
    const CameraSplineEntry* e = stadium.cameraSpline(i);
    if (e == nullptr) continue;
    Check(i < stadium.cameraSplineCount(), "a path offered beyond the count");
    Vec3 point{}, direction{};
    for (float t : {0.0f, 0.5f, 1.0f}) e->camera.evaluate(t, &point, &direction);
  }

  // the light editor's script reads back to the same lights
  LightEditor editor;
  editor.bind(stadium.lights(), stadium.lightCount(), modulators, colours);
  const std::string written = (fuzz::Sandbox() / "stadium" / "fzr.sct").string();
  // Clears the export of the run before. With no lights none is written, so the second venue loads
  // without a script and must come out with no lights too; a stale file would give it some.
  std::filesystem::remove(written);
  if (stadium.lightCount() > 0) Check(editor.writeScript(written.c_str()) == 0, "the editor's script was not written");
  Stadium again;
  Check(again.load(path, &kReread) == 0, "the second venue's world does not load");
  // Must hold before the loop, which indexes both venues by the first one's count.
  Check(again.lightCount() == stadium.lightCount(), "the written script reads back to another number of lights");
  for (int i = 0; i < stadium.lightCount(); ++i) {
    const Light* a = stadium.lights()[i].light();
    const Light* b = again.lights()[i].light();
    Check(a->header.subType == b->header.subType, "a light read back as another kind");
    const Matrix& m = GetLightFrame(a)->model;
    const Matrix& n = GetLightFrame(b)->model;
    // values beyond what "%f" keeps within the reader's 32 bits of digits
    if (!Moderate(m.pos) || !Moderate(m.at) || !Moderate(a->radius) || !Moderate(modulators[i])) continue;
    Check(
        Near(a->color.red, b->color.red) && Near(a->color.green, b->color.green) && Near(a->color.blue, b->color.blue),
        "a light read back in another colour");
    Check(Near(a->radius, b->radius), "a light read back with another radius");
    Check(std::fabs(GetLightConeAngle(a) - GetLightConeAngle(b)) < 1e-4f, "a light read back with another cone");
    // An ambient light has neither direction nor place, and a directional one has a direction
    // only, so just the meaningful parts are compared.
    if (a->header.subType != kLightAmbient) {
      Check(Near(m.at, n.at), "a light read back pointing elsewhere");
      if (a->header.subType != kLightDirectional) Check(Near(m.pos, n.pos), "a light read back elsewhere");
    }
  }
  // Both venues are released before Load returns, since the caller counts live blocks straight
  // after it.
  again.unload();
  stadium.unload();
  Check(stadium.lightCount() == 0 && !stadium.isLoaded(), "unload left the venue");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine engine;
  if (!engine.ok()) return 0;
  Record(data, size);
  Load(data, size);
  // The baseline is taken after one full load, so blocks that the engine sets up once and keeps
  // are not counted as left behind; only growth during the second load is.
  const std::size_t first = engine.memory.liveBlocks();
  Load(data, size);
  Check(engine.memory.liveBlocks() == first, "a second load of the same script left engine blocks behind");
  return 0;
}
