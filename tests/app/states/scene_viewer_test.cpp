// The developer's scene viewer, started as a developer build starts it (the
// boot hands over to it) on the generated data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "app/states/idle_state.h"
#include "app/states/scene_viewer_state.h"
#include "app/states/test_viewer_state.h"
#include "app/storage/storage_device.h"
#include "tests/app/states/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using game_test::GameTest;
using game_test::TestGame;

TEST(SceneViewerPaths, OnlyABspFileBelowTwoFoldersIsViewed) {
  struct Case {
    const char* path;
    const char* refused;
  } const cases[] = {
      {"data\\stadium\\stad01.bsp", nullptr},
      {"C:\\game\\data\\stad05\\stad05.BSP", nullptr},
      {"data\\stadium\\stad01.dff", "Filetype Must be BSP"},
      {"data\\stadium\\bsp", "Filetype Must be BSP"},
      {"", "Filetype Must be BSP"},
      {"stadium\\stad01.bsp", "Invalid Path"},
      {"stad01.bsp", "Invalid Path"},
      {"data/stadium/stad01.bsp", "Invalid Path"},
  };
  for (const Case& c : cases) {
    const char* got = SceneViewerState::checkPath(c.path);
    if (c.refused == nullptr)
      EXPECT_EQ(got, nullptr) << c.path;
    else
      EXPECT_STREQ(got == nullptr ? "" : got, c.refused) << c.path;
  }
  std::string data, venue;
  SceneViewerState::splitPath("C:\\game\\data\\stad05\\stad05.bsp", data, venue);
  EXPECT_EQ(data, "C:\\game\\data");
  EXPECT_EQ(venue, "stad05");
}

TEST(SceneViewerControls, TheFogKeysChangeTheFogAndItsTextsAndTheTogglesTakeOnePressEach) {
  SceneViewerState viewer;
  StadiumFog fog;
  fog.set(StadiumFog::kLinear, 100, 50, 200, 1000.0f, 0.0002f, 0.0f);
  using Keys = SceneViewerState::FogKeys;
  // Held for two frames of 10 ms: one toggle, one step, twenty units further.
  Keys keys;
  keys.text = keys.type = keys.wire = keys.counter = true;
  keys.distance = 1;
  keys.density = -1;
  viewer.applyKeys(keys, 10.0f, fog);
  viewer.applyKeys(keys, 10.0f, fog);
  EXPECT_TRUE(viewer.fogTextShown());
  EXPECT_TRUE(viewer.wireFrame());
  EXPECT_EQ(viewer.counter(), 1);
  EXPECT_EQ(fog.type(), StadiumFog::kExponential);
  EXPECT_FLOAT_EQ(fog.distance(), 1020.0f);
  EXPECT_NEAR(fog.density(), 0.00018f, 1e-9f);
  // Released and pressed again: off, the next type, the counter on.
  viewer.applyKeys(Keys{}, 10.0f, fog);
  viewer.applyKeys(keys, 10.0f, fog);
  EXPECT_FALSE(viewer.fogTextShown());
  EXPECT_FALSE(viewer.wireFrame());
  EXPECT_EQ(viewer.counter(), 2);
  EXPECT_EQ(fog.type(), StadiumFog::kExponential2);
  // A density never goes below 0; the counter wraps after 15; the type after 2.
  Keys down;
  down.density2 = -1;
  viewer.applyKeys(down, 1000.0f, fog);
  EXPECT_EQ(fog.secondDensity(), 0.0f);
  for (int i = 0; i < 14; ++i) {
    viewer.applyKeys(Keys{}, 1.0f, fog);
    Keys step;
    step.counter = true;
    viewer.applyKeys(step, 1.0f, fog);
  }
  EXPECT_EQ(viewer.counter(), 0);

  // A second of the colour's up key doubles the factor; the colour is capped at 255.
  SceneViewerState fresh;
  StadiumFog other;
  Keys up;
  up.colour = 1;
  fresh.applyKeys(up, 1000.0f, other);
  EXPECT_FLOAT_EQ(fresh.fogColourFactor(), 2.0f);
  const std::vector<std::string> lines = fresh.fogTexts(other);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "FogType 1");
  EXPECT_EQ(lines[1], "FogDistance 1000.000000");
  EXPECT_EQ(lines[2], "FogDensity 0.000200");
  EXPECT_EQ(lines[3], "FogDensity2 0.000000");
  EXPECT_EQ(lines[4], "FogColor (128 128 128) * 2.000000 = 255 255 255");
  EXPECT_EQ(other.colour()[0], 255);
}

class SceneViewerRun : public GameTest {
 protected:
  void TearDown() override {
    GetSceneViewerState().setPath("");
    SetBootHandover(nullptr);
    GameTest::TearDown();
  }
};

TEST_F(SceneViewerRun, ARefusedPathFailsTheEnterSayingWhy) {
  for (const auto& [path, message] :
       {std::pair{"data\\stadium\\stad01.txt", "Filetype Must be BSP"}, std::pair{"stad01.bsp", "Invalid Path"}}) {
    TestGame game;
    useBuiltData(game);
    GetSceneViewerState().setPath(path);
    SetBootHandover(&GetSceneViewerState());
    EXPECT_NE(game.run(), 0) << path;
    EXPECT_NE(game.allReports().find(message), std::string::npos) << game.allReports();
  }
}

TEST_F(SceneViewerRun, AVenueIsShownAndItsLightsAreWrittenOutOnLeaving) {
  TestGame game;
  useBuiltData(game);
  // The pack serves the data folder "data".
  GetSceneViewerState().setPath("data\\stadium\\stad01.bsp");
  fs::remove(SceneViewerState::kDumpFile);
  SetBootHandover(&GetSceneViewerState());
  int frames = 0;
  int stageSeen = -1;
  game.onFrame = [&](TestGame& g) {
    if (g.topState() != &GetSceneViewerState()) return;
    stageSeen = GetSceneViewerState().stage();
    if (++frames == 10) PostMessageA(g.setupWindow(), WM_CLOSE, 0, 0);
  };
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_EQ(stageSeen, 2) << "the venue loaded and running\n" << game.allReports();
  std::ifstream dump(SceneViewerState::kDumpFile);
  ASSERT_TRUE(dump) << "dumped.sct in the program's folder";
  std::stringstream text;
  text << dump.rdbuf();
  EXPECT_NE(text.str().find("#AddLight"), std::string::npos) << text.str();
  dump.close();
  fs::remove(SceneViewerState::kDumpFile);
}

// The test viewer tries the storage and refuses to run; the players' slots
// and the settings are left as they were, byte for byte.
TEST_F(SceneViewerRun, TheTestViewersEnterLeavesEverySaveAsItWasAndFails) {
  auto* disk = dynamic_cast<HardDiskStorage*>(GetStorageDevice());
  ASSERT_NE(disk, nullptr);
  const fs::path root = folder_ / "SaveGame";
  // A player in slot 1 and something in every other slot.
  std::map<fs::path, std::string> before;
  for (const char* slot : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
    fs::create_directories(root / slot);
    for (const char* file : {"character.dat", "challenge.dat", "rankinglist.dat"}) {
      std::string bytes(240, char(slot[0]));
      bytes[7] = file[0];
      std::ofstream(root / slot / file, std::ios::binary) << bytes;
      before[root / slot / file] = bytes;
    }
  }
  TestGame game;
  useBuiltData(game);
  SetBootHandover(&GetTestViewerState());
  EXPECT_NE(game.run(), 0) << "an enter that returns 1 ends the program";
  EXPECT_EQ(GetTestViewerState().lastRoundTrip(), 0) << "the empty record came back";
  std::map<fs::path, std::string> after;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().parent_path().filename() == "Settings") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    after[e.path()] = bytes.str();
  }
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(root / SaveManager::kScratchFolder));
}

// The idle state reads stadium 16 from its packed form alone, lets it go and
// pops itself.
TEST_F(SceneViewerRun, TheIdleStateLoadsThePackedVenueAndPopsItselfWithTheVenueUnloaded) {
  // The aggregate looks at the venue as it goes, after every state has left.
  struct Watched final : GameContext {
    using GameContext::GameContext;
    bool* loadedAtEnd = nullptr;
    ~Watched() override { *loadedAtEnd = stadium.isLoaded(); }
  };
  bool loadedAtEnd = true;
  TestGame game;
  useBuiltData(game);
  game.contextMaker = [&](TestGame& g) -> GameContext* {
    auto* c = new Watched(&g, &g, g.inputManager(), g.storageDevice(), &g.audio(), &g.viewCamera(), &g.configuration());
    c->loadedAtEnd = &loadedAtEnd;
    return c;
  };
  SetBootHandover(&GetIdleState());
  // With nothing below it, the program ends once the idle state has popped.
  EXPECT_EQ(game.run(), 0) << game.allReports();
  EXPECT_FALSE(loadedAtEnd);
  EXPECT_EQ(game.askedCount("stadium\\stad17.vpk"), 1);
  EXPECT_EQ(game.askedCount("stadium\\stad17.bsp"), 0) << "the world came from the packed stream";
  expectAllReleased("after the idle state");
}

TEST(TestViewerCounter, EachPressStepsTheCounterAndFifteenWrapsToZero) {
  TestViewerState viewer;
  for (int i = 0; i < 15; ++i) {
    viewer.stepCounter(true);
    viewer.stepCounter(true);  // held: one step a press
    viewer.stepCounter(false);
  }
  EXPECT_EQ(viewer.counter(), 15);
  viewer.stepCounter(true);
  EXPECT_EQ(viewer.counter(), 0);
}

}  // namespace
