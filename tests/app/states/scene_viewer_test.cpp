// The developer's scene viewer, started as a developer build starts it (the
// boot hands over to it) on the generated data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "app/states/scene_viewer_state.h"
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

}  // namespace
