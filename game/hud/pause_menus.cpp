/*
 * Builds, loads and runs two boards of two choices each, one for pausing and one for the end of a
 * game. Key presses move a selection and store a raw answer, -1 while undecided; poll turns that
 * into 0, 1 or 2 for the caller, and show puts it back to -1. The draw methods derive what is seen
 * from the stored state, so the other methods mostly just set flags. Build has to succeed before a
 * board is used, and load needs the shared data path.
 */
#include "game/hud/pause_menus.h"

#include <cmath>
#include <cstdio>

#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace ui {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kShade = 0x7F101010;
constexpr IntRect kBoardSource{0, 0, 8, 141};
constexpr float kBoardWidth = 160.0f;
constexpr float kBoardHeight = 141.0f;

// A centred row of one label at (0, y) in its parent.
int Row(ListContainer& row, OwnedTextLabel& label, float y, float width, const char16_t* text, std::uint32_t colour,
        float scale) {
  row.setMode(ListContainer::kRow);
  row.setCentre(true);
  row.setRect(0.0f, y, width, 10.0f);
  label.bind(sharedTextRenderer, text, 50);
  label.setRect(0.0f, 0.0f, 0.0f, 0.0f);
  label.setColour(colour);
  label.setScale(scale);
  return row.addChild(&label);
}

// The selected entry pulses (white while the pulse is at its darkest), the
// other reads white; the shading sits under the selected one.
void MarkSelection(std::int32_t selected, ColourRect& highlight, OwnedTextLabel& first, OwnedTextLabel& second) {
  std::uint32_t pulse = MenuPulseGrey();
  if (pulse == 0) pulse = 1;
  highlight.setRect(0.0f, selected == 1 ? 77.0f : 47.0f, kBoardWidth, 30.0f);
  first.setColour(selected == 1 ? kWhite : pulse);
  second.setColour(selected == 1 ? pulse : kWhite);
}

void ShowIf(MenuWidget& w, bool shown) {
  if (shown) {
    w.show();
  } else {
    w.hide(true);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PauseMenu

int PauseMenu::build() {
  // x 240 centres the board on the 640 wide screen: (640 - 160) / 2.
  board_.setRect(240.0f, 150.0f, kBoardWidth, kBoardHeight);
  board_.setImage(&boardImage_);
  if (const int r = Row(titleRow_, titleLabel_, 1.0f, kBoardWidth, u"PAUSE", kBlack, 0.25f); r != 0) return r;
  if (const int r = Row(continueRow_, continueLabel_, 50.0f, kBoardWidth, u"CONTINUE", kWhite, 0.25f); r != 0) return r;
  if (const int r = Row(quitRow_, quitLabel_, 80.0f, kBoardWidth, u"QUIT", kWhite, 0.25f); r != 0) return r;
  highlight_.setRect(0.0f, 47.0f, kBoardWidth, 30.0f);
  highlight_.setColour(kShade);
  // The prompt row belongs to the page and not to the board, so it can blink while the board is
  // hidden.
  if (const int r = Row(promptRow_, promptLabel_, 400.0f, 640.0f,
                        u"Please reconnect the controller and press START to continue", kWhite, 0.18f);
      r != 0)
    return r;
  if (const int r = dialog_.setTextIds(284, 285, 286, -1); r != 0) return r;
  // Must start hidden: input hands every key to the dialog while it is visible.
  dialog_.hide(true);
  if (const int r = addChild(&board_); r != 0) return r;
  for (MenuWidget* w : {static_cast<MenuWidget*>(&titleRow_), static_cast<MenuWidget*>(&highlight_),
                        static_cast<MenuWidget*>(&continueRow_), static_cast<MenuWidget*>(&quitRow_)}) {
    if (const int r = board_.addChild(w); r != 0) return r;
  }
  return addChild(&promptRow_);
}

int PauseMenu::load() {
  if (sharedDataPath == nullptr) return -1;
  // Drops the picture of an earlier load, so load can be repeated without a release in between.
  boardImage_.release();
  if (const int r = boardImage_.load(*sharedDataPath, "iboard", kBoardSource); r != 0) return r;
  if (const int r = dialog_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void PauseMenu::release() {
  boardImage_.release();
  dialog_.release();
  loaded_ = false;
}

// Clears confirmMode_, so it has to run before open; run after it, the board would appear behind a
// quit dialog that was asked for directly.
void PauseMenu::show() {
  result_ = -1;
  selected_ = 0;
  confirmMode_ = false;
  MenuPage::show();
}

std::uint8_t PauseMenu::open(std::uint8_t quitAsked) {
  open_ = true;
  if (quitAsked != 0) {
    dialog_.open(this);
    confirmMode_ = true;
    return 1;
  }
  confirmMode_ = false;
  return 0;
}

void PauseMenu::input(std::int32_t key) {
  // While the dialog is up it takes all keys, and the return keeps them from also moving the
  // selection underneath.
  if (dialog_.isVisible()) {
    if (key == kKeyConfirm) {
      dialog_.close();
      result_ = 1;
      PlayAcceptSound();
    } else if (key == kKeyBack) {
      dialog_.close();
      // Backing out of a dialog opened from the board leaves result_ at -1, so poll still gives 0
      // and the player is back at the board. When the dialog was asked for directly there is no
      // board to return to, so backing out means continue.
      if (confirmMode_) result_ = 0;
      PlayBackSound();
    }
    return;
  }
  switch (key) {
    case kKeyUp:
      // The selection stops at either end without wrapping, and the sound is played only when it
      // really moves.
      if (selected_ > 0) {
        PlayMoveSound();
        --selected_;
      }
      break;
    case kKeyDown:
      if (selected_ <= 0) {
        PlayMoveSound();
        ++selected_;
      }
      break;
    case kKeyConfirm:
      if (selected_ == 1) {
        dialog_.open(this);
      } else if (selected_ == 0) {
        result_ = 0;
      }
      PlayAcceptSound();
      break;
    case kKeyBack:
      // Back continues the match whichever entry is selected.
      result_ = 0;
      PlayBackSound();
      break;
    default: break;
  }
}

// The answer is result_ plus one, which leaves 0 free for undecided. Clearing open_ makes the next
// draw hide the board.
std::int32_t PauseMenu::poll() {
  if (result_ == 0) {
    open_ = false;
    return 1;
  }
  if (result_ == 1) {
    open_ = false;
    return 2;
  }
  return 0;
}

void PauseMenu::showPrompt(std::int32_t port) {
  if (port == -1) {
    promptLabel_.setText(u"Press START to continue");
  } else {
    char narrow[2 * kOwnedTextRoom] = {};
    // Ports count from 0 here but from 1 on screen, so port 0 reads "port 1".
    std::snprintf(narrow, sizeof narrow, "Reconnect the controller in port %d and press START to continue", port + 1);
    char16_t wide[2 * kOwnedTextRoom] = {};
    // The text is plain ASCII, so widening each character is enough. The loop stops one short of
    // the zeroed buffer's end, which keeps the terminator.
    for (int i = 0; i + 1 < 2 * kOwnedTextRoom && narrow[i] != 0; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
    promptLabel_.setText(wide);
  }
  promptLabel_.show();
  // The flag, not the label's visibility, records that the prompt is wanted, since draw switches
  // the label on and off to blink it.
  promptUp_ = true;
}

void PauseMenu::hidePrompt() {
  promptLabel_.hide(true);
  promptUp_ = false;
}

int PauseMenu::draw() {
  MarkSelection(selected_, highlight_, continueLabel_, quitLabel_);
  // About 0.8 s a blink.
  ShowIf(promptLabel_, promptUp_ && std::sin(uiClock * 8.0f) > 0.0f);
  // Asked straight into the dialog, the board stays away.
  ShowIf(board_, open_ && !confirmMode_);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// GameOverMenu

int GameOverMenu::build() {
  board_.setRect(240.0f, 270.0f, kBoardWidth, kBoardHeight);
  board_.setImage(&boardImage_);
  if (const int r = Row(titleRow_, titleLabel_, 1.0f, kBoardWidth, u"GAME OVER", kBlack, 0.25f); r != 0) return r;
  if (const int r = Row(retryRow_, retryLabel_, 50.0f, kBoardWidth, u"RETRY", kWhite, 0.25f); r != 0) return r;
  if (const int r = Row(quitRow_, quitLabel_, 80.0f, kBoardWidth, u"QUIT", kWhite, 0.25f); r != 0) return r;
  highlight_.setRect(0.0f, 47.0f, kBoardWidth, 30.0f);
  highlight_.setColour(kShade);
  if (const int r = addChild(&board_); r != 0) return r;
  for (MenuWidget* w : {static_cast<MenuWidget*>(&highlight_), static_cast<MenuWidget*>(&retryRow_),
                        static_cast<MenuWidget*>(&quitRow_), static_cast<MenuWidget*>(&titleRow_)}) {
    if (const int r = board_.addChild(w); r != 0) return r;
  }
  return 0;
}

int GameOverMenu::load() {
  if (sharedDataPath == nullptr) return -1;
  boardImage_.release();
  if (const int r = boardImage_.load(*sharedDataPath, "iboard", kBoardSource); r != 0) return r;
  loaded_ = true;
  return 0;
}

void GameOverMenu::release() {
  boardImage_.release();
  loaded_ = false;
}

void GameOverMenu::show() {
  result_ = -1;
  MenuPage::show();
}

// Up and down clamp to 0 and 1, and confirm stores the selection itself as the answer: RETRY is 0,
// which poll reports as 1. Back does nothing here.
void GameOverMenu::input(std::int32_t key) {
  if (key == kKeyUp) {
    if (selected_ > 0) --selected_;
  } else if (key == kKeyDown) {
    if (selected_ <= 0) ++selected_;
  } else if (key == kKeyConfirm) {
    result_ = selected_;
  }
}

// Hiding does not clear result_, so the same answer comes back on later polls until show resets
// it.
std::int32_t GameOverMenu::poll() {
  if (result_ == 0) {
    hide(true);
    return 1;
  }
  if (result_ == 1) {
    hide(true);
    return 2;
  }
  return 0;
}

int GameOverMenu::draw() {
  // In these two modes the name of the mode replaces the GAME OVER title set by build.
  if (gameMode == 0) {
    titleLabel_.setText(u"ARCADE");
  } else if (gameMode == 1) {
    titleLabel_.setText(u"QUICK GAME");
  }
  MarkSelection(selected_, highlight_, retryLabel_, quitLabel_);
  return 0;
}

}  // namespace ui
