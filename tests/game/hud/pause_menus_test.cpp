// The pause and game-over menus as the play modes use them through the
// in-game menu: keys 0..3 to menuInput, answers polled, menu sounds 182 to
// 184 recorded; the reconnect prompt; the game-over title by game mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/hud/ig_menu_fixture.h"
#include "tools/makedata/texts.h"

namespace {

using hudtest::Text;

std::vector<std::uint32_t> cues;

class PauseAndGameOver : public igtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    cues.clear();
    ui::SetCueObserver([](std::uint32_t effect) { cues.push_back(effect); });
    menu_.beginMatch(&match_.setup);
    step();
  }
  void TearDown() override {
    ui::SetCueObserver(nullptr);
    MenuTest::TearDown();
  }
  // Keys as the play mode sends them, one step each, then the answer.
  int keys(std::initializer_list<int> pressed) {
    for (int k : pressed) {
      menu_.menuInput(k);
      step();
    }
    return menu_.pauseResult();
  }

  test_support::SampleMatch match_{0};
};

TEST_F(PauseAndGameOver, QuitAskedShowsOnlyTheDialogWhereBackResumesAndConfirmQuits) {
  menu_.showPauseMenu(1);
  step();
  EXPECT_TRUE(menu_.pauseMenu().quitDialog().isVisible());
  EXPECT_FALSE(menu_.pauseMenu().board().isVisible());
  EXPECT_EQ(menu_.pauseResult(), 0);
  EXPECT_EQ(keys({ui::kKeyBack}), 1);
  EXPECT_EQ(cues, (std::vector<std::uint32_t>{184}));
  EXPECT_FALSE(menu_.pauseMenu().isOpen());

  cues.clear();
  menu_.showPauseMenu(1);
  EXPECT_EQ(keys({ui::kKeyConfirm}), 2);
  EXPECT_EQ(cues, (std::vector<std::uint32_t>{183}));
  // the answer stays until the next show
  EXPECT_EQ(menu_.pauseResult(), 2);
  EXPECT_EQ(menu_.pauseResult(), 2);
}

// The trainings ask the same question, so it must not speak of a match.
TEST_F(PauseAndGameOver, TheQuitQuestionFitsATrainingAsWellAsAMatch) {
  menu_.showPauseMenu(1);
  step();
  ui::DialogBox& dialog = menu_.pauseMenu().quitDialog();
  std::u16string asked;
  for (ui::TextLabel* l : {&dialog.title(), &dialog.line(0), &dialog.line(1)}) {
    ASSERT_NE(l->text(), nullptr);
    asked.append(l->text(), l->length());
  }
  EXPECT_EQ(asked.find(makedata::RegularGlyphs("match")), std::u16string::npos);
}

TEST_F(PauseAndGameOver, BackInTheDialogReturnsToTheBoardWithQuitSelected) {
  menu_.showPauseMenu(0);
  step();
  EXPECT_TRUE(menu_.pauseMenu().board().isVisible());
  EXPECT_FALSE(menu_.pauseMenu().quitDialog().isVisible());
  EXPECT_EQ(keys({ui::kKeyDown, ui::kKeyConfirm}), 0);
  EXPECT_TRUE(menu_.pauseMenu().quitDialog().isVisible());
  EXPECT_EQ(keys({ui::kKeyBack}), 0);
  EXPECT_FALSE(menu_.pauseMenu().quitDialog().isVisible());
  EXPECT_TRUE(menu_.pauseMenu().board().isVisible());
  EXPECT_EQ(menu_.pauseMenu().selected(), 1);
  // the highlight sits under QUIT
  EXPECT_EQ(menu_.pauseMenu().highlight().rect().y, 77.0f);
  EXPECT_EQ(keys({ui::kKeyUp, ui::kKeyConfirm}), 1);
  EXPECT_EQ(menu_.pauseResult(), 1);
  EXPECT_EQ(cues, (std::vector<std::uint32_t>{182, 183, 184, 182, 183}));
}

TEST_F(PauseAndGameOver, TheCursorStopsAtBothEndsSilently) {
  menu_.showPauseMenu(0);
  EXPECT_EQ(keys({ui::kKeyUp}), 0);
  EXPECT_TRUE(cues.empty());
  EXPECT_EQ(keys({ui::kKeyDown, ui::kKeyDown}), 0);
  EXPECT_EQ(menu_.pauseMenu().selected(), 1);
  EXPECT_EQ(cues, (std::vector<std::uint32_t>{182}));
  // keys beyond the four do nothing; a new show starts on CONTINUE
  EXPECT_EQ(keys({7, -1}), 0);
  menu_.showPauseMenu(0);
  EXPECT_EQ(menu_.pauseMenu().selected(), 0);
  EXPECT_EQ(keys({ui::kKeyBack}), 1);
}

TEST_F(PauseAndGameOver, ThePromptNamesThePortOrOnlyAsksForStart) {
  ui::PauseMenu& pause = menu_.pauseMenu();
  menu_.showReconnectPrompt(-1);
  EXPECT_EQ(Text(pause.promptLabel()), u"Press START to continue");
  EXPECT_TRUE(pause.promptUp());
  menu_.showContinuePrompt(1);
  EXPECT_EQ(Text(pause.promptLabel()), u"Reconnect the controller in port 2 and press START to continue");
  // it blinks: shown in some frames, hidden in others
  int shown = 0;
  for (int f = 0; f < 50; ++f) {
    step();
    shown += pause.promptLabel().isVisible() ? 1 : 0;
  }
  EXPECT_GT(shown, 15);
  EXPECT_LT(shown, 35);
  menu_.hideContinuePrompt();
  step(50);
  EXPECT_FALSE(pause.promptUp());
  EXPECT_FALSE(pause.promptLabel().isVisible());
  // the board stays away while the menu is not open
  EXPECT_FALSE(pause.board().isVisible());
}

TEST_F(PauseAndGameOver, GameOverKeepsItsSelectionAndHidesWhenAnswered) {
  struct Case {
    int mode;
    const char16_t* title;
  } titles[] = {{0, u"ARCADE"}, {1, u"QUICK GAME"}, {2, u"QUICK GAME"}};
  for (const Case& k : titles) {
    ui::gameMode = k.mode;
    menu_.showGameOverMenu();
    step();
    EXPECT_EQ(Text(menu_.gameOverMenu().titleLabel()), k.title) << k.mode;
  }
  ui::GameOverMenu fresh;
  ASSERT_EQ(fresh.build(), 0);
  ui::gameMode = 2;
  fresh.draw();
  EXPECT_EQ(Text(fresh.titleLabel()), u"GAME OVER");

  // keys reach it while the pause menu is not open, without sounds
  cues.clear();
  menu_.menuInput(ui::kKeyDown);
  menu_.menuInput(ui::kKeyDown);
  EXPECT_EQ(menu_.gameOverMenu().selected(), 1);
  EXPECT_EQ(menu_.gameOverResult(), 0);
  menu_.menuInput(ui::kKeyConfirm);
  EXPECT_EQ(menu_.gameOverResult(), 2);
  EXPECT_FALSE(menu_.gameOverMenu().isVisible());
  EXPECT_EQ(menu_.gameOverResult(), 2);
  EXPECT_TRUE(cues.empty());
  menu_.showGameOverMenu();
  EXPECT_EQ(menu_.gameOverResult(), 0);
  EXPECT_EQ(menu_.gameOverMenu().selected(), 1);
  menu_.menuInput(ui::kKeyUp);
  menu_.menuInput(ui::kKeyUp);
  menu_.menuInput(ui::kKeyConfirm);
  EXPECT_EQ(menu_.gameOverResult(), 1);

  // with the pause menu open, its keys go there instead
  menu_.showGameOverMenu();
  menu_.showPauseMenu(0);
  menu_.menuInput(ui::kKeyDown);
  EXPECT_EQ(menu_.gameOverMenu().selected(), 0);
  EXPECT_EQ(menu_.pauseMenu().selected(), 1);
}

}  // namespace
