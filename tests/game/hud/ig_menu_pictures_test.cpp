// Pictures of the in-game menu over the sample court, drawn as the match
// state draws a frame: the view camera's court, then the menu's own camera
// on the same rasters. Each is also checked for what must be there.
#include <gtest/gtest.h>

#include "tests/game/hud/ig_menu_fixture.h"

namespace {

using hudtest::Blue;
using hudtest::Green;
using hudtest::Red;

class InGamePictures : public igtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    score_.set(0, 6, 4);
    score_.set(1, 3, 6);
    score_.set(2, 2, 1);
    score_.points[0] = 2;
    score_.points[1] = 3;
  }
  // Frames of play with the players where the sample positions put them.
  void play(int frames) {
    for (int i = 0; i < frames; ++i) {
      menu_.advanceClock(0.02f);
      const auto at = test_support::SamplePositions(frame_++);
      for (int p = 0; p < 4; ++p) menu_.setPlayerScreenPos(p, at[std::size_t(p)].data());
      menu_.drawTree();
    }
  }
  // Where the menu draws nothing the court stays as drawn: the 3D frame is
  // not cleared. The court alone is drawn first to compare with.
  void expectCourtKept(int x0, int y0, int x1, int y1) { EXPECT_EQ(unchanged(x0, y0, x1, y1), (x1 - x0) * (y1 - y0)); }
  // The pulse of the selected entry at its brightest, so that it reads.
  void toBrightPulse() {
    while (ui::MenuPulse() < 0.9f) play(1);
  }

  test_support::ScriptedScore score_;
  test_support::ScoreInstalled installed_{&score_};
  test_support::SampleMatch match_{1};
  int frame_ = 0;
};

TEST_F(InGamePictures, Intro) {
  // a career tournament's semi-final
  ui::gameMode = 2;
  records_.round = 1;
  records_.rounds = 3;
  match_.setup.setMatchKind(2);
  menu_.beginMatch(&match_.setup);
  play(30);
  drawScene(false);
  drawScene();
  ASSERT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewMatchPage);
  save("ingame_intro.png");
  expectCourtKept(0, 320, 640, 480);
  // the portraits, and the names inside the board
  EXPECT_GT(count(100, 230, 130, 255, [](std::uint32_t c) { return Red(c) > 200 && Green(c) > 160 && Blue(c) > 120; }),
            100);
  EXPECT_GT(count(95, 265, 200, 300, hudtest::HudTest::White), 60);
}

TEST_F(InGamePictures, Rally) {
  menu_.beginMatch(&match_.setup);
  play(10);
  menu_.showPlayerMarkers();
  play(20);
  menu_.startServe(2);
  play(29);
  menu_.setServePower(0, 80.0f);
  menu_.announceScore(30, 40);
  play(10);
  drawScene(false);
  drawScene();
  const std::uint32_t drawn = menu_.lastDrawn();
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewPlates);
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewMarkers);
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewServeIndicator);
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewScoreCall);
  save("ingame_rally.png");
  expectCourtKept(0, 400, 640, 480);
}

TEST_F(InGamePictures, Game) {
  menu_.beginMatch(&match_.setup);
  play(400);
  menu_.showScoreBox(2, 1);
  menu_.showChangeOfEnds();
  play(40);
  drawScene();
  EXPECT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewScoreBox);
  EXPECT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewChangeEnds);
  save("ingame_game.png");
}

TEST_F(InGamePictures, PauseAndQuitDialog) {
  menu_.beginMatch(&match_.setup);
  play(400);
  menu_.showReconnectPrompt(1);
  menu_.showPauseMenu(0);
  menu_.menuInput(1);
  // the prompt blinks: a frame in its lit half
  while (std::sin(ui::uiClock * 8.0f) <= 0.2f) play(1);
  drawScene();
  EXPECT_TRUE(menu_.pauseMenu().board().isVisible());
  EXPECT_TRUE(menu_.pauseMenu().promptLabel().isVisible());
  save("ingame_pause.png");

  menu_.hideContinuePrompt();
  menu_.menuInput(2);
  play(20);
  drawScene();
  EXPECT_TRUE(menu_.pauseMenu().quitDialog().isVisible());
  save("ingame_quit_dialog.png");
  // the turning symbol over the court's depth: its gold shows in the box
  EXPECT_GT(count(295, 200, 345, 290, [](std::uint32_t c) { return Red(c) > 170 && Green(c) > 120 && Blue(c) < 90; }),
            40);
}

TEST_F(InGamePictures, Result) {
  menu_.beginMatch(&match_.setup);
  play(400);
  score_.set(2, 7, 5);
  menu_.showWinner(0, &match_.setup);
  play(50);
  menu_.showMatchResult();
  menu_.showGameOverMenu();
  play(20);
  toBrightPulse();
  drawScene();
  EXPECT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewMatchPage);
  EXPECT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewGameOver);
  save("ingame_result.png");
}

class TrainingPictures : public igtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    trainee_.skills.fill(40.0f);
    career_.skills.fill(55.0f);
    career_.skills[1] = 80.0f;
    career_.skills[2] = 61.0f;
    training_.mode = 2;
    training_.level = 3;
    training_.attributes = &trainee_;
    records_.training = &training_;
    records_.career = &career_;
    records_.cell = {{0, 3.0f}, {1, 4.0f}, {3, 6.0f}, {9, 2.0f}, {10, 2.0f}};
    menu_.beginTraining();
    menu_.setTrainingBriefing(1);
  }
  PlayerAttributes trainee_, career_;
  TrainingSetup training_;
};

TEST_F(TrainingPictures, BriefingThenResult) {
  step(30);
  drawScene();
  EXPECT_TRUE(menu_.lastDrawn() & ui::IGMenu::kDrewTrainingPage);
  save("ingame_training_briefing.png");

  menu_.startTrainingPlay();
  menu_.showCounter(1);
  menu_.setCounter(9);
  menu_.setTrainingTime(0);
  menu_.setTrainingPoints(35);
  menu_.showTrainingResult(1, 35, 30);
  step(30);
  while (ui::MenuPulse() < 0.9f) step();
  drawScene();
  const std::uint32_t drawn = menu_.lastDrawn();
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewTrainingPage);
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewTrainingCounter);
  EXPECT_TRUE(drawn & ui::IGMenu::kDrewTrainingClock);
  save("ingame_training_result.png");
}

}  // namespace
