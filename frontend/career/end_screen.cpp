/*
 * Shows how a career ended and waits for confirm. The hub activates the page on each frame while
 * the profile reports a win or an empty account, and the first activation opens the matching
 * message box. draw rebuilds the title, trophy, skills and figures from the profile every time, so
 * nothing shown here is stored. Confirm clears the end state before telling the hub, which then
 * starts its closing fade.
 */
#include "frontend/career/end_screen.h"

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "frontend/career/partner_dialog.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr float kRowY[CareerStatsPage::kRows] = {88.0f, 106.0f, 124.0f, 142.0f, 160.0f, 178.0f, 196.0f};
constexpr const char16_t* kCaptions[CareerStatsPage::kRows] = {
    u"Name : ",        u"Account : ",      u"Money Earned : ",      u"Money Spent : ",
    u"Matches Won : ", u"Matches Lost : ", u"Training Completed : "};
constexpr float kCaptionX = 17.0f;
constexpr float kValueRight = 240.0f;
constexpr float kRowScale = 0.18f;

}  // namespace

// Level 1 is the starting point and adds nothing, so levels 0, 1 and 4 add 0, 0 and 3. Without a
// profile the sum is 0.
int TrainingsCompleted() {
  const CareerProfile* p = Profile();
  if (p == nullptr) return 0;
  int sum = 0;
  for (int i = 0; i < CareerRecord::kTrainings; ++i) {
    const int level = p->trainingLevel(i);
    if (level >= 1) sum += level - 1;
  }
  return sum;
}

int CareerStatsPage::build() {
  // A first title only: draw replaces it with text 322 after a win or 323 when the money ran out.
  if (const int r = BindTitle(title_, 99); r != 0) return r;
  frame_.setRect(320.0f, 120.0f, 256.0f, 200.0f);
  if (const int r = frame_.build(u"Player statistics", u"bottom"); r != 0) return r;
  frame_.placeHintAt(220.0f);
  frame_.showHint = true;
  frame_.hint().setText(u"Quit");
  frame_.setCaption(u"");

  trophyView_.setRect(150.0f, 250.0f, 100.0f, 100.0f);
  trophyView_.setModel(&lost_);
  trophyView_.setModelScale(6.5f);
  trophyView_.setUpright(true);

  skills_.setRect(336.0f, 146.0f, 100.0f, 100.0f);
  if (const int r = skills_.build(); r != 0) return r;

  int r = gameOver_.setTexts(u"GAME OVER", u"You ran out of money and", u"had to abandon your career.",
                             u"try again with a new player");
  if (r == 0)
    r = congratulations_.setTexts(u"CONGRATULATIONS", u"You reached the pinnacle of your",
                                  u"career and placed #1 in the", u"Courtmarch rankings. Well done!");
  if (r != 0) return r;
  gameOver_.hide(false);
  congratulations_.hide(false);

  for (int i = 0; i < kRows; ++i) {
    BindLabel(captions_[i], kCaptions[i], kCaptionX, kRowY[i], kRowScale, kWhite);
    BindLabel(values_[i], u"-", kValueRight, kRowY[i], kRowScale, kWhite, 1);
  }
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&frame_),
                            static_cast<ui::MenuWidget*>(&trophyView_), static_cast<ui::MenuWidget*>(&skills_)})
    if (!hasChild(w))
      if (const int rr = addChild(w); rr != 0) return rr;
  // The labels become children of the frame, not of the page, unlike the title, trophy and skill
  // panel.
  for (int i = 0; i < kRows; ++i)
    for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&captions_[i]), static_cast<ui::MenuWidget*>(&values_[i])})
      if (!frame_.hasChild(w))
        if (const int rr = frame_.addChild(w); rr != 0) return rr;
  return 0;
}

// Each step runs only while r is still 0, so the first failure drops through to release, which
// gives back whatever was loaded before it.
int CareerStatsPage::load() {
  int r = frame_.load(200.0f, false, false, false);
  if (r == 0 && ui::sharedDataPath == nullptr) r = -1;
  if (r == 0) {
    // A result of 1 from a model load counts as success here and is turned into 0; other non-zero
    // values are passed on as failures.
    const int w = won_.load(*ui::sharedDataPath, "trophy08", true);
    r = w == 1 ? 0 : w;
  }
  if (r == 0) {
    const int l = lost_.load(*ui::sharedDataPath, "trophy07", true);
    r = l == 1 ? 0 : l;
  }
  if (r == 0) r = skills_.load();
  if (r == 0) r = gameOver_.load();
  if (r == 0) r = congratulations_.load();
  if (r != 0) {
    release();
    return r;
  }
  loaded_ = true;
  return 0;
}

void CareerStatsPage::release() {
  frame_.release();
  won_.release();
  lost_.release();
  skills_.release();
  gameOver_.release();
  congratulations_.release();
  loaded_ = false;
}

int CareerStatsPage::draw() {
  const CareerProfile* p = Profile();
  if (p == nullptr) return 0;
  // A win is tested first, here and in activate, so title, trophy and box agree if both states
  // hold. When neither holds, title and trophy keep their last setting, which carries the screen
  // through the fade after confirm.
  if (p->hasWon()) {
    title_.setTextId(322);
    trophyView_.setModel(&won_);
  } else if (p->isOutOfMoney()) {
    title_.setTextId(323);
    trophyView_.setModel(&lost_);
  }
  FillSkillPanel(skills_, p->playerAttributes());
  trophyView_.setRotation(20.0f, ui::uiClock * 18.0f, 0.0f);
  trophyView_.setReverseCulling(true);

  for (int i = 0; i < kRows; ++i) {
    captions_[i].setText(kCaptions[i]);
    // Needed because the rows below are appended to: without clearing, each frame would add its
    // figures to those of the last.
    values_[i].clear();
  }
  values_[kName].setCountedText(&p->playerName(), WideName::kMaxLength);
  AppendMoney(values_[kAccount], p->money());
  AppendMoney(values_[kEarned], p->moneyEarned());
  AppendMoney(values_[kSpent], p->moneySpent());
  const CareerStatistics& s = p->statistics();
  AppendFormatted(values_[kWon], "%d", s.matchesWon);
  // Losses are not read from the statistics but derived: 20 played and 13 won show as 7.
  AppendFormatted(values_[kLost], "%d", s.matchesPlayed - s.matchesWon);
  AppendFormatted(values_[kTraining], "%d/32", TrainingsCompleted());
  return 0;
}

// Safe to call on every frame, as the hub does: the flag is cleared on the first call, so the
// player can dismiss the box without it coming back.
void CareerStatsPage::activate() {
  if (endBoxPending != 0) {
    if (const CareerProfile* p = Profile()) {
      if (p->hasWon()) {
        congratulations_.open(this);
      } else if (p->isOutOfMoney()) {
        gameOver_.open(this);
      }
    }
    endBoxPending = 0;
  }
  ui::MenuWidget::activate();
}

void CareerStatsPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code != ui::kEventMessageDismissed) return;
  if (sender == &gameOver_) gameOver_.close();
  if (sender == &congratulations_) congratulations_.close();
}

bool CareerStatsPage::handleInput(ui::MenuInput& input) {
  if (!input.confirmPressed()) return false;
  ui::PlayAcceptSound();
  // Must come before the notification. The hub's drawTree tests the end state on each frame and
  // would otherwise activate this page again during the closing fade.
  if (CareerProfile* p = Profile()) p->clearEndState();
  if (parent_ != nullptr) notify(ui::kEventForward, parent_);
  return false;
}

}  // namespace career
