// Every venue of the sample pack loads with what its script says: lights,
// camera points after the six defaults, camera paths with both files found,
// camera radius, playfield, fog, court slots, sky texture, spot effect and
// flares; and nothing of it stays once it is unloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "engine/world/light.h"
#include "game/scene/stadium/script_commands.h"
#include "game/scene/stadium/stadium.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Reads through the engine's stream layer rather than the standard library, so a path under
// "data\" resolves inside the mounted pack. A file that won't open gives an empty string, which
// the caller must test for: parsed as a script, it would look like one that keeps every default.
std::string ReadText(const std::string& path) {
  std::string text;
  BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  if (s == nullptr) return text;
  char buffer[512];
  // The buffer is not zero-terminated, so exactly n bytes are appended; a read of 0 ends the loop.
  for (std::uint32_t n; (n = ReadStream(s, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  CloseStream(s, nullptr);
  return text;
}

// What a well-formed script sets, read from its text the simple way: each
// "#Command" line split at blanks, quotes dropped.
struct Expected {
  std::vector<std::string> lightKinds;
  int splines = 0;
  // One flag per counted spline, at the same index.
  std::vector<bool> linear;
  int extraPoints = 0;
  // Empty until a CamPoint is seen, so it is compared only when extraPoints is above 0.
  std::vector<float> lastPoint;
  float radius = 1000;
  // The upper x, y, z, then the lower ones.
  std::vector<float> playfield{1600, 400, 900, -1600, -400, -900};
  bool fog = false;
  std::string fogKind;
  std::vector<int> slots{-1, -1, -1, -1};
  bool sky = false, spot = false;
  int flares = 0;
};

// Starts from the defaults in Expected, so a command the script leaves out still gives a value to
// check. A repeated single-value command overwrites the earlier one, while lights, splines and
// points stop counting at their caps.
Expected FromScript(const std::string& text) {
  Expected e;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] != '#') continue;
    // Quotes turn into blanks, so a quoted name that holds a blank would become two words and
    // shift the arguments after it.
    std::replace(line.begin(), line.end(), '"', ' ');
    std::istringstream words(line.substr(1));
    std::string command;
    words >> command;
    std::vector<std::string> v;
    for (std::string w; words >> w;) v.push_back(w);
    // A missing argument or one that isn't a number throws here, so a malformed script fails the
    // test instead of reading as zero.
    auto real = [&](std::size_t i) { return std::stof(v.at(i)); };
    if (command == "AddLight" && e.lightKinds.size() < 8) e.lightKinds.push_back(v.at(0));
    if (command == "CamSpline" && e.splines < 8) {
      ++e.splines;
      e.linear.push_back(v.size() == 5 && v[4] == "linear");
    }
    // With three CamPoint lines, extraPoints stays 2 and lastPoint keeps the second.
    if (command == "CamPoint" && e.extraPoints < 2) {
      ++e.extraPoints;
      e.lastPoint = {real(0), real(1), real(2), real(3), real(4)};
    }
    if (command == "CamRadius") e.radius = real(0);
    // The script gives the lower x and z first, then the upper ones; the height is fixed at 400
    // either way. "-1600 -900 1600 900" yields the default box.
    if (command == "Playfield") e.playfield = {real(2), 400, real(3), real(0), -400, real(1)};
    if (command == "FogParms" && v.at(0) != "none") {
      e.fog = true;
      e.fogKind = v.at(0);
    }
    if (command == "SetCourts")
      for (int i = 0; i < 4; ++i) e.slots[std::size_t(i)] = std::stoi(v.at(std::size_t(i)));
    if (command == "CloudTexture") e.sky = true;
    if (command == "SpotEffect") e.spot = true;
    if (command == "Flare") ++e.flares;
  }
  return e;
}

// One Stadium takes every venue in turn with no unload between, so this also checks that a load
// replaces what the previous venue set: a script without CamRadius must be back at 1000.
TEST_F(StadiumTest, EveryVenueLoadsWhatItsScriptSays) {
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  Stadium stadium;
  ASSERT_EQ(stadium.loadSky(pack), 0);
  for (int row = 0; row < kStadiumCount; ++row) {
    const StadiumInfo* info = Stadium::info(row);
    SCOPED_TRACE(info->folder);
    const std::string script = ReadText(std::string("data\\stadium\\") + info->folder + ".sct");
    ASSERT_FALSE(script.empty());
    const Expected e = FromScript(script);
    ASSERT_EQ(stadium.load(pack, info), 0);
    ASSERT_NE(stadium.model(), nullptr);
    ASSERT_NE(stadium.collisionWorld(), nullptr);

    // Has to stop the test on a mismatch, since the loop below indexes lightKinds by the stadium's
    // count.
    ASSERT_EQ(stadium.lightCount(), int(e.lightKinds.size()));
    EXPECT_GT(stadium.lightCount(), 0);
    for (int i = 0; i < stadium.lightCount(); ++i)
      EXPECT_STREQ(LightKindName(stadium.lights()[i].light()->header.subType), e.lightKinds[std::size_t(i)].c_str());

    ASSERT_EQ(stadium.cameraPointCount(), 6 + e.extraPoints);
    EXPECT_EQ(stadium.cameraPoint(0)->x, 1600) << "the six defaults come first";
    if (e.extraPoints > 0) {
      // The last point: with two extras there are 8, and this is index 7.
      const CameraPoint* p = stadium.cameraPoint(5 + e.extraPoints);
      EXPECT_EQ((std::vector<float>{p->x, p->y, p->z, p->lookHeight, p->angle}), e.lastPoint);
    }
    ASSERT_EQ(stadium.cameraSplineCount(), e.splines);
    EXPECT_GE(e.splines, 2);
    for (int i = 0; i < e.splines; ++i) {
      const CameraSplineEntry* entry = stadium.cameraSpline(i);
      ASSERT_NE(entry, nullptr) << "both paths of entry " << i << " are in the pack";
      EXPECT_EQ(entry->camera.mode, e.linear[std::size_t(i)] ? CameraSplinePath::kLinear : CameraSplinePath::kSmooth);
      EXPECT_GT(entry->duration, 0);
    }
    EXPECT_EQ(stadium.cameraRadius(), e.radius);
    EXPECT_EQ(std::vector<float>(stadium.playfield(), stadium.playfield() + 6), e.playfield);
    EXPECT_EQ(stadium.fog().enabled(), e.fog);
    if (e.fog) {
      const std::int32_t type = e.fogKind == "linear" ? 0 : e.fogKind == "exponential" ? 1 : 2;
      EXPECT_EQ(stadium.fog().type(), type);
    }
    for (int t = 0; t < 4; ++t) EXPECT_EQ(stadium.courtSlot(t), e.slots[std::size_t(t)]);
    EXPECT_EQ(stadium.sky().texture().isValid(), e.sky) << "open venues have a cloud texture";
    // This comes from the venue table's row, not from the script.
    EXPECT_EQ(stadium.sky().firstAtomicShown(), info->skyFirstAtomic != 0);
    EXPECT_EQ(stadium.spotEffect().hasTexture(), e.spot);
    EXPECT_EQ(stadium.flares().count(), e.flares);
  }
  stadium.unload();
  stadium.unloadSky();
}

TEST_F(StadiumTest, NothingOfAVenueStaysOnceItIsUnloaded) {
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  Stadium stadium;
  // the textures a venue reads stay in the engine's dictionary for good: a
  // first round of every venue reads them all
  for (int row = 0; row < kStadiumCount; ++row) {
    ASSERT_EQ(stadium.load(pack, Stadium::info(row)), 0);
    stadium.unload();
  }
  const std::size_t before = live();
  for (int row = 0; row < kStadiumCount; ++row) {
    SCOPED_TRACE(Stadium::info(row)->folder);
    ASSERT_EQ(stadium.load(pack, Stadium::info(row)), 0);
    stadium.unload();
    // The baseline is not renewed between venues, so something left behind by one also fails those
    // after it; the first trace names the venue to look at.
    EXPECT_EQ(live(), before);
  }
}

}  // namespace
