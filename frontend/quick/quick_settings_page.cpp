/*
 * Shows the quick game's settings as rows and keeps them in step with the shared options. A change
 * in a row arrives in onChildEvent() and is written to the options at once; draw() calls refresh()
 * to copy players and difficulty back into the rows. The match kind goes only from the row to the
 * options. hubState_, set by the hub, decides whether the page takes input and in which pass it is
 * drawn.
 */
#include "frontend/quick/quick_settings_page.h"

#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "game/sim/match_settings.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace {

constexpr ui::IntRect kIconSource{0, 0, 64, 64};

}  // namespace

int QuickGameSettingsPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = pageparts::BuildTitle(title_, 301); r != 0) return r;
  // The rows take their size from their bars' source rects.
  for (ui::MenuImage* bar : {&functionBar_, &functionBarSelected_, &optionBar_, &optionBarSelected_})
    bar->setSourceRect(ui::IntRect{0, 0, 500, 30});
  rows_.setRect(70.0f, 147.0f, 500.0f, 30.0f);
  rows_.setWindow(6);
  rows_.setClipWindow(ui::IntRect{0, 127, 640, 245});
  rows_.setArrowOffsets({15, -20, 3});
  rows_.setListener(this);
  if (const int r = continueRow_.build(&functionBarSelected_, &functionBar_, 16); r != 0) return r;
  // The match and difficulty rows hold text ids as their values: 59 and 60 for match kinds 0 and
  // 1, and 18 to 20 for difficulties 0 to 2. Code that reads or sets these rows converts with the
  // same numbers, so the ranges cannot change alone.
  if (const int r = matchRow_.build(&optionBarSelected_, &optionBar_, 54, 59, 60); r != 0) return r;
  if (const int r = playersRow_.build(&optionBarSelected_, &optionBar_, 82, 1, 6); r != 0) return r;
  if (const int r = difficultyRow_.build(&optionBarSelected_, &optionBar_, 17, 18, 20); r != 0) return r;
  if (const int r = defaultsRow_.build(&functionBarSelected_, &functionBar_, 15); r != 0) return r;
  matchRow_.spinner().setWrap(true);
  playersRow_.spinner().setWrap(true);
  difficultyRow_.spinner().setWrap(true);
  for (ui::MenuWidget* row : {static_cast<ui::MenuWidget*>(&continueRow_), static_cast<ui::MenuWidget*>(&matchRow_),
                              static_cast<ui::MenuWidget*>(&playersRow_), static_cast<ui::MenuWidget*>(&difficultyRow_),
                              static_cast<ui::MenuWidget*>(&defaultsRow_)}) {
    row->setRect(0.0f, 0.0f, 500.0f, 30.0f);
    if (const int r = rows_.addChild(row); r != 0) return r;
  }
  if (const int r =
          defaultsBox_.setTexts(u"GAME SETTINGS", u"Are you sure you want", u"to set default values?", nullptr);
      r != 0)
    return r;
  if (const int r = addChild(&title_); r != 0) return r;
  if (const int r = addChild(&rows_); r != 0) return r;
  rows_.focusChild(&continueRow_);
  return 0;
}

int QuickGameSettingsPage::load() {
  if (const int r = pageparts::LoadTexture(functionBar_, "ebarf01", 500, 30); r != 0) return r;
  if (const int r = pageparts::LoadTexture(functionBarSelected_, "ebarf01a", 500, 30); r != 0) return r;
  if (const int r = pageparts::LoadTexture(optionBar_, "ebart01", 500, 30); r != 0) return r;
  if (const int r = pageparts::LoadTexture(optionBarSelected_, "ebart01a", 500, 30); r != 0) return r;
  if (const int r = continueRow_.loadIcon("eicon01", kIconSource); r != 0) return r;
  if (const int r = matchRow_.load("eicon02"); r != 0) return r;
  if (const int r = playersRow_.load("eicon03"); r != 0) return r;
  if (const int r = difficultyRow_.load("eicon04"); r != 0) return r;
  if (const int r = defaultsRow_.loadIcon("eicon10", kIconSource); r != 0) return r;
  // The list arrows need the data path. By now the bars and icons are already loaded, so a failure
  // here leaves them for release() to free.
  if (ui::sharedDataPath == nullptr) return -1;
  if (const int r = rows_.loadArrows(*ui::sharedDataPath); r != 0) return r;
  rows_.attachArrows();
  return defaultsBox_.load();
}

void QuickGameSettingsPage::release() {
  for (ui::MenuImage* bar : {&functionBar_, &functionBarSelected_, &optionBar_, &optionBarSelected_}) bar->release();
  continueRow_.release();
  matchRow_.release();
  playersRow_.release();
  difficultyRow_.release();
  defaultsRow_.release();
  rows_.releaseArrows();
  defaultsBox_.release();
}

// Does not touch the match row, whose own value is the source of the match kind.
void QuickGameSettingsPage::refresh() {
  SessionOptions* options = sharedSessionOptions;
  if (options == nullptr) return;
  playersRow_.spinner().setValue(options->playerCount());
  const std::int32_t difficulty = options->getRules().difficulty;
  // A difficulty outside 0..2 has no text in the row, so the row keeps what it shows. Difficulty 1
  // selects text 19.
  if (difficulty >= 0 && difficulty <= 2) difficultyRow_.spinner().setCurrent(18 + difficulty);
}

int QuickGameSettingsPage::draw() {
  refresh();
  // The clamp comes after refresh(), so a count it lowers reaches the row on the next draw().
  if (sharedSessionOptions != nullptr) sharedSessionOptions->clampPlayers();
  return 0;
}

void QuickGameSettingsPage::activate() {
  activationTime_ = ui::uiClock;
  ui::MenuWidget::activate();
  rows_.activate();
}

void QuickGameSettingsPage::show() {
  // The row keeps its choice between visits, so the kind is written again here, after the hub has
  // reset the options.
  if (sharedSessionOptions != nullptr) sharedSessionOptions->setMatchKind(matchRow_.value() == 60 ? 1 : 0);
  ui::MenuWidget::show();
}

void QuickGameSettingsPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  SessionOptions* options = sharedSessionOptions;
  if (sender == &defaultsBox_) {
    // Just this answer changes anything, and only the difficulty. Whatever the box reports, it is
    // closed and the rows become active again. The difficulty row needs no update here because
    // draw() refreshes it.
    if (code == ui::kEventAnswerA && options != nullptr) options->getRules().setDifficulty(1);
    defaultsBox_.close();
    rows_.activate();
    return;
  }
  if (code == ui::kEventChosen) {
    if (sender == &continueRow_) {
      // Written once more before leaving, since the hub reads the kind later to choose between a
      // match and the draw.
      if (options != nullptr) options->setMatchKind(matchRow_.value() == 60 ? 1 : 0);
      pageparts::SendToOwner(*this, ui::kEventForward);
    } else if (sender == &defaultsRow_) {
      // The listener is set before the box opens so that its answer arrives in this method. The
      // rows are deactivated until then.
      defaultsBox_.setListener(this);
      defaultsBox_.open(this);
      rows_.deactivate();
    }
    return;
  }
  if (code == ui::kEventBack) {
    pageparts::SendToOwner(*this, ui::kEventBack);
    return;
  }
  // Without options there is nowhere to store a change, so it is dropped.
  if (code != ui::kEventValueChanged || options == nullptr) return;
  if (sender == &playersRow_) {
    // With a bound of 4, left from 1 gives 6, which becomes 4, and right from 4 gives 5, which
    // becomes 1. The corrected value goes to both the spinner and the options, so they agree.
    std::int32_t v = playersRow_.value();
    const std::int32_t most = options->getMaxPlayers();
    // Past the bound: left from 1 comes round to 6, which stands for the most;
    // right past the most comes back to 1.
    if (v > most) v = v == 6 ? most : 1;
    playersRow_.spinner().setValue(v);
    options->setPlayerCount(v);
  } else if (sender == &matchRow_) {
    options->setMatchKind(matchRow_.value() == 60 ? 1 : 0);
  } else if (sender == &difficultyRow_) {
    // Turns the text id back into a difficulty, the reverse of refresh(): 20 becomes 2.
    options->getRules().setDifficulty(difficultyRow_.value() - 18);
  }
}

// Input gets through only while the hub is fully open, so no row can change during the opening or
// closing.
bool QuickGameSettingsPage::dispatchInput(ui::MenuInput& input) {
  return hubState_ == 1 ? ui::MenuWidget::dispatchInput(input) : false;
}

int QuickGameSettingsPage::drawTree() {
  // Set even when nothing is drawn here, because drawPreviewTree() draws the same rows in state 0
  // and needs their own clipping off then.
  rows_.setClip(hubState_ != 0);
  return hubState_ == 1 ? ui::MenuWidget::drawTree() : 0;
}

// Takes over in state 0, when drawTree() draws nothing. In the other states only the usual preview
// drawing of the children remains.
int QuickGameSettingsPage::drawPreviewTree() {
  // While the hub's band opens the whole page shows inside it.
  if (hubState_ == 0) return isVisible() ? ui::MenuWidget::drawTree() : 0;
  return ui::MenuWidget::drawPreviewTree();
}
