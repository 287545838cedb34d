// Loading and releasing a venue: the world, the stadium model and the
// collision world from the venue's files, the per-venue defaults, the script's
// lights, camera points and paths, and nothing left behind once it is gone.
#include "game/scene/stadium/stadium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "engine/plugins/collision.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// Loads venues from files written to a scratch folder and checks what a Stadium holds afterwards:
// the defaults when a venue brings only its world, nothing when the world is missing, and only the
// new venue when one load replaces another. TwoVenuesTest supplies two venues with the same world
// and collision files, so what differs between them comes from their scripts. Leaks show up by
// comparing live() before a load, after it and after unload. The sky model is loaded and released
// by calls of its own and outlives the venues, so it has to be in place before the first count is
// taken.
constexpr float kDefaultPlayfield[6] = {1600, 400, 900, -1600, -400, -900};

// What a Stadium offers when no script has changed it. A failed ASSERT leaves this helper but not
// the test that called it.
void ExpectDefaults(const Stadium& s) {
  ASSERT_EQ(s.cameraPointCount(), 6);
  EXPECT_EQ(s.cameraPoint(0)->x, 1600);
  EXPECT_EQ(s.cameraPoint(2)->x, -500);
  EXPECT_EQ(s.cameraPoint(2)->angle, 11);
  EXPECT_EQ(s.cameraPoint(4)->z, 800);
  EXPECT_EQ(s.cameraPoint(5)->lookHeight, 130);
  // The index equal to the count and a negative one both give null instead of a neighbouring
  // point.
  EXPECT_EQ(s.cameraPoint(6), nullptr);
  EXPECT_EQ(s.cameraPoint(-1), nullptr);
  EXPECT_EQ(s.cameraRadius(), 1000.0f);
  EXPECT_TRUE(std::equal(s.playfield(), s.playfield() + 6, kDefaultPlayfield));
  // Runs one past either end of slots 0 to 3, so an index outside the slots reads the same as an
  // unset slot: -1.
  for (int t = -1; t <= 4; ++t) EXPECT_EQ(s.courtSlot(t), -1);
  EXPECT_EQ(s.lightCount(), 0);
  EXPECT_EQ(s.cameraSplineCount(), 0);
}

TEST_F(StadiumTest, AVenueWithOnlyItsWorldLoadsWithTheDefaults) {
  // The world is the one file a venue cannot do without. With no model, collision world or script
  // beside it, load() still returns 0 and those parts stay null or at their defaults.
  scratch.write("stadium\\stad05.bsp", CourtWorldBytes());
  Stadium stadium;
  ASSERT_EQ(stadium.load(scratch, Stadium::info(4)), 0);
  ASSERT_NE(stadium.world(), nullptr);
  EXPECT_EQ(stadium.world()->flags & kWorldLighting, 0u) << "the venues are prelit";
  EXPECT_EQ(stadium.model(), nullptr);
  EXPECT_EQ(stadium.collisionWorld(), nullptr);
  ExpectDefaults(stadium);
  // and draws: no sky, no fog, no effects
  CameraHandle camera;
  ASSERT_EQ(camera.create(), 0);
  // The camera has to be in the world before it can draw it, and is taken out again before
  // unload() releases that world.
  camera.addToWorld(stadium.world());
  ASSERT_TRUE(camera.beginUpdate());
  EXPECT_EQ(stadium.render(), 1);
  EXPECT_TRUE(camera.endUpdate());
  camera.removeFromWorld(stadium.world());
  stadium.unload();
  EXPECT_FALSE(stadium.isLoaded());
}

TEST_F(StadiumTest, AMissingWorldLoadsNothing) {
  // A script is present, but its world is not. The radius staying at 1000.0 below shows that a
  // failed load leaves nothing of the script behind.
  scratch.write("stadium\\stad10.sct", std::string("#CamRadius 1500.0\r\n"));
  Stadium stadium;
  EXPECT_NE(stadium.load(scratch, Stadium::info(9)), 0);
  EXPECT_FALSE(stadium.isLoaded());
  EXPECT_EQ(stadium.cameraRadius(), 1000.0f);
  // Without a venue record the load returns -1.
  EXPECT_EQ(stadium.load(scratch, nullptr), -1);
}

TEST_F(StadiumTest, TheSampleVenueComesFromThePackUprightAndWithItsCollisionWorld) {
  // The pack is generated separately; where it has not been made, the test is skipped rather than
  // failed.
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  Stadium stadium;
  ASSERT_EQ(stadium.load(pack, Stadium::findInfo("STAD01")), 0);
  ASSERT_NE(stadium.world(), nullptr);
  ASSERT_NE(stadium.collisionWorld(), nullptr);
  EXPECT_EQ(WorldHasCollision(stadium.collisionWorld()), 1);
  ASSERT_NE(stadium.model(), nullptr);
  // authored z up: the model's z axis now points up
  const Matrix& m = GetGroupFrame(stadium.model())->model;
  // at is where the model's z axis ends up, here along the world's y. The model's y axis then
  // points to -z, which together is a quarter turn about x.
  EXPECT_NEAR(m.at.y, 1, 1e-5);
  EXPECT_NEAR(m.up.z, -1, 1e-5);
  for (Atomic* a : scene_test::AtomicsOf(stadium.model())) {
    // The flag is cleared on the visible model's atomics, so a collision test that goes by it
    // passes them over and meets the separate collision world.
    EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0) << "the ball meets the collision world instead";
    EXPECT_EQ(a->geometry->flags & 0x20u, 0u) << "prelit";
  }
  stadium.unload();
}

// Two venues told apart by their scripts' lights.
class TwoVenuesTest : public StadiumTest {
 protected:
  void SetUp() override {
    StadiumTest::SetUp();
    // A failed ASSERT in the base SetUp() returns only from that function. Without this check the
    // setup would go on with a fixture that is not ready.
    if (HasFatalFailure()) return;
    const std::vector<std::uint8_t> world = CourtWorldBytes();
    std::vector<std::uint8_t> collision;
    // The collision world is given its collision trees once, and the same bytes then serve both
    // venues.
    ASSERT_TRUE(makedata::WorldWithTrees(makedata::CourtCollisionWorld(), &collision));
    for (const char* v : {"stad01", "stad02"}) {
      scratch.write(std::string("stadium\\") + v + ".bsp", world);
      scratch.write(std::string("stadium\\") + v + ".col", collision);
    }
    scratch.write("stadium\\camintro.spl", SplineBytes("camintro", {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}, {3, 1, 3}}));
    scratch.write("stadium\\sky.dff", SkyBytes());
    scratch.write("stadium\\textures\\sky01.bmp", PictureBytes(120, 160, 230));
    scratch.write("effects\\textures\\flare01.bmp", PictureBytes(255, 240, 200));
    scratch.write("effects\\textures\\spot01.bmp", PictureBytes(255, 255, 255));
    // This script fills a bit of everything: two lights, a camera path, a sky texture, a spot
    // effect, a flare and fog. The second venue's sets one light, so whatever else is found after
    // switching to it is left over from here.
    scratch.write("stadium\\stad01.sct",
                  std::string("#AddLight ambient 128 128 128 0.5\r\n"
                              "#AddLight directional 255 255 255 1.0 0.0 -1.0 0.0\r\n"
                              "#CamSpline \"intro\" \"intro\" 40 4.0\r\n"
                              "#CloudTexture \"sky01\"\r\n"
                              "#SpotEffect \"spot01\" 0.5 800.0 1.0 0.0 0.0\r\n"
                              "#Flare \"flare01\" 0.0 1000.0 0.0 0.0 0.0 1000.0 50.0 120.0 fade 1.0\r\n"
                              "#FogParms linear 128 128 160 3000.0 0.0002 0.0\r\n"));
    scratch.write("stadium\\stad02.sct", std::string("#AddLight ambient 255 0 0 1.0\r\n"));
  }
};

TEST_F(TwoVenuesTest, ASecondLoadWithoutUnloadHoldsOnlyTheSecondVenue) {
  // a first round trip of each, so that what the engine keeps for good exists
  {
    Stadium warm;
    ASSERT_EQ(warm.loadSky(scratch), 0);
    ASSERT_EQ(warm.load(scratch, Stadium::info(0)), 0);
    ASSERT_EQ(warm.load(scratch, Stadium::info(1)), 0);
    warm.unload();
  }
  Stadium stadium;
  ASSERT_EQ(stadium.loadSky(scratch), 0);
  // Taken with the sky already loaded, since the sky stays through unload() and would otherwise
  // look like a leak.
  const std::size_t before = live();
  ASSERT_EQ(stadium.load(scratch, Stadium::info(1)), 0);
  // The count for the second venue loaded on its own. The later switch from the first venue has to
  // arrive at exactly this number.
  const std::size_t second = live();
  stadium.unload();
  EXPECT_EQ(live(), before) << "after unload nothing of the venue remains";

  // The first venue is loaded and deliberately not unloaded; the checks up to the next load prove
  // that it holds something to lose.
  ASSERT_EQ(stadium.load(scratch, Stadium::info(0)), 0);
  EXPECT_EQ(stadium.lightCount(), 2);
  EXPECT_EQ(stadium.cameraSplineCount(), 1);
  EXPECT_TRUE(stadium.sky().texture().isValid());
  EXPECT_TRUE(stadium.spotEffect().hasTexture());
  EXPECT_EQ(stadium.flares().count(), 1);
  EXPECT_TRUE(stadium.fog().enabled());
  // load() has to release the held venue itself before it fills in the new one.
  ASSERT_EQ(stadium.load(scratch, Stadium::info(1)), 0);
  EXPECT_FALSE(stadium.sky().texture().isValid());
  EXPECT_FALSE(stadium.spotEffect().hasTexture());
  EXPECT_EQ(stadium.flares().count(), 0);
  EXPECT_FALSE(stadium.fog().enabled());
  EXPECT_EQ(stadium.lightCount(), 1);
  EXPECT_EQ(stadium.lights()[0].light()->color.red, 1.0f);
  // The first venue had two lights and the second has one, so the slot behind the last light must
  // be emptied and not just left out of the count.
  EXPECT_FALSE(stadium.lights()[1].isValid());
  EXPECT_EQ(stadium.cameraSplineCount(), 0);
  EXPECT_EQ(stadium.cameraSpline(0), nullptr);
  EXPECT_EQ(live(), second) << "the first venue's world, lights and paths are gone";
  stadium.unload();
  EXPECT_EQ(live(), before);
  EXPECT_TRUE(stadium.sky().hasModel()) << "the sky stays for the next venue";
  stadium.unloadSky();
}

// A script's texture names name pictures of their own folder: one that climbs
// out of it, names a drive or another folder is refused with its command,
// though the picture it would reach exists.
TEST_F(TwoVenuesTest, ScriptTextureNamesThatLeaveTheirFolderAreRefused) {
  // The subfolders are made before pictures are written into them. dataPath() turns the game's
  // path into one the file system calls can use.
  for (const char* folder : {"stadium\\textures\\sub", "effects\\textures\\sub"}) {
    std::string path;
    ASSERT_EQ(scratch.dataPath(path, folder), 0);
    std::filesystem::create_directories(path);
  }
  // These pictures exist so that a refusal of "sub\sky01" cannot be put down to a missing file.
  scratch.write("stadium\\textures\\sub\\sky01.bmp", PictureBytes(10, 20, 30));
  scratch.write("effects\\textures\\sub\\flare01.bmp", PictureBytes(10, 20, 30));
  struct Case {
    const char* what;
    const char* sky;     // from "stadium\textures\"
    const char* effect;  // from "effects\textures\"
  };
  // A climbing name leaves its own folder and comes down in the other one: from
  // "stadium\textures\", two steps up and then "effects\textures\flare01" reaches a picture that
  // SetUp() wrote. Both kinds of slash are tried, and the drive letter in both cases.
  const Case cases[] = {
      {"climbing", "..\\..\\effects\\textures\\flare01", "..\\..\\stadium\\textures\\sky01"},
      {"climbing with slashes", "../../effects/textures/flare01", "../../stadium/textures/sky01"},
      {"another folder", "sub\\sky01", "sub/flare01"},
      {"a drive", "C:sky01", "c:flare01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sky = std::string("\"") + c.sky + "\"", effect = std::string("\"") + c.effect + "\"";
    // Rewrites the second venue's script for each name. The light on the first line proves that
    // the script was read, so a missing texture means a refused command and not a script that
    // never ran.
    scratch.write("stadium\\stad02.sct", "#AddLight ambient 255 0 0 1.0\r\n#CloudTexture " + sky + "\r\n#SpotEffect " +
                                             effect + " 0.5 800.0 1.0 0.0 0.0\r\n#Flare " + effect +
                                             " 0.0 1000.0 0.0 0.0 0.0 1000.0 50.0 120.0 fade 1.0\r\n");
    Stadium stadium;
    ASSERT_EQ(stadium.loadSky(scratch), 0);
    ASSERT_EQ(stadium.load(scratch, Stadium::info(1)), 0);
    EXPECT_EQ(stadium.lightCount(), 1) << "the other commands still run";
    EXPECT_FALSE(stadium.sky().texture().isValid());
    EXPECT_FALSE(stadium.spotEffect().hasTexture());
    EXPECT_EQ(stadium.flares().count(), 0);
    stadium.unload();
    stadium.unloadSky();
  }
}

TEST_F(TwoVenuesTest, TheLightEditorsArraysAreFilledWhileBoundAndForgottenByUnload) {
  // Eight modulators, one for a light, and four colour parts for each of the same eight: 8 * 4 =
  // 32.
  float modulators[8], colours[32];
  // No light writes -1, so an element that still holds it was not touched.
  std::fill(std::begin(modulators), std::end(modulators), -1.0f);
  std::fill(std::begin(colours), std::end(colours), -1.0f);
  Stadium stadium;
  // never loaded: unload only forgets the arrays and the count
  stadium.setLightEditArrays(modulators, colours);
  stadium.unload();
  ASSERT_EQ(stadium.load(scratch, Stadium::info(1)), 0);
  // The unload above dropped the arrays, so this load fills the lights but leaves the arrays
  // alone.
  EXPECT_EQ(modulators[0], -1.0f);
  // bound before a load, even one that replaces a held venue
  stadium.setLightEditArrays(modulators, colours);
  // Replacing the held venue must not drop the arrays as unload() does, or this load would have
  // nowhere to write.
  ASSERT_EQ(stadium.load(scratch, Stadium::info(0)), 0);
  EXPECT_EQ(modulators[0], 0.5f);
  // The colour is stored before the brightness is applied: 128 / 255 is about 0.502 here, with 0.5
  // kept apart in modulators[0], while the light itself gets their product, about 0.251.
  EXPECT_NEAR(colours[0], 128 / 255.0f, 1e-6);
  // The fourth part is not in the script and is filled with 1.0. The second light therefore starts
  // at element 4.
  EXPECT_EQ(colours[3], 1.0f);
  EXPECT_EQ(modulators[1], 1.0f);
  EXPECT_EQ(colours[4], 1.0f);
  // The venue has two lights, so the third element keeps its mark.
  EXPECT_EQ(modulators[2], -1.0f);
  stadium.unload();
  EXPECT_EQ(stadium.lightCount(), 0);
}

}  // namespace
namespace {
// Reads one sky model file twice, once with each value of readFile's flag, and expects 0 both
// times. The first handle is still in scope during the second read, so the two models are held
// side by side.
TEST_F(StadiumTest, DebugSky) {
  scratch.write("stadium\\sky.dff", SkyBytes());
  AtomicGroupHandle h;
  std::string p;
  scratch.dataPath(p, "stadium\\sky.dff");
  EXPECT_EQ(h.readFile(p.c_str(), true), 0);
  AtomicGroupHandle h2;
  EXPECT_EQ(h2.readFile(p.c_str(), false), 0);
  // Read after both files, so it prints what the engine's error slot holds at that point.
  const ErrorRecord* e = GetEngineErrorSlot();
  printf("err %x %x\n", e->source, e->code);
}
}  // namespace
