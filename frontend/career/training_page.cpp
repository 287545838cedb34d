/*
 * Shows the trainings as two columns of cards and starts the chosen one. handleInput moves the
 * cursor and, on an affordable choice, sets the phase to confirmed. draw carries the phase on from
 * there: it waits, enters and prepares the training, posts the start request and applies the
 * result on a later draw. Each card reads its own cost, level and duration from the profile and
 * animates its icon by the shared UI clock.
 */
#include "frontend/career/training_page.h"

#include <cstdio>

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace career {

namespace {

constexpr ui::IntRect kCardSource{0, 0, 215, 54};

}  // namespace

// trainingIndex picks both the profile's training and the name text: index 0 uses text 264, index
// 7 uses 271. The words bound for cost, level and duration stand only until draw replaces them.
int TrainingCard::setup(ui::MenuImage* selected, ui::MenuImage* normal, std::int32_t textId,
                        std::int32_t trainingIndex) {
  index_ = trainingIndex;
  if (const int r = setTextId(selected, normal, textId); r != 0) return r;
  if (const int r = name_.setSource(ui::sharedTextRenderer, ui::sharedTextTable, 264 + trainingIndex, 1); r != 0)
    return r;
  name_.setRect(60, 2, 0, 0);
  // The longest names ("Footwork practice") end inside the card at this scale.
  name_.setScale(0.15f);
  name_.setColour(kWhite);
  BindLabel(cost_, u"cost", 60, 33, 0.2f, kBlack);
  // At the cost row's end, a little smaller and lower to keep clear of the
  // duration: on the name row it was drawn over the name.
  BindLabel(level_, u"level", 207, 36, 0.18f, kBlack, 1);
  BindLabel(duration_, u"duration", 60, 19, 0.2f, kBlack);
  iconView_.setRect(27, 27, 0, 0);
  iconView_.setModel(&icon_);
  iconView_.setModelScale(0.15f);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&name_), static_cast<ui::MenuWidget*>(&cost_),
                            static_cast<ui::MenuWidget*>(&level_), static_cast<ui::MenuWidget*>(&duration_),
                            static_cast<ui::MenuWidget*>(&iconView_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int TrainingCard::loadIcon(const char* name) {
  // An icon already loaded is kept, so loading the page again does not read it twice.
  if (icon_.isLoaded()) return 0;
  if (ui::sharedDataPath == nullptr) return -1;
  return icon_.load(*ui::sharedDataPath, name, true);
}

void TrainingCard::select() {
  // Scale and time are noted only on a real change and before the base call; noting them on every
  // call would keep restarting the animation. Starting from the current scale avoids a jump when a
  // card is left while still growing.
  if (!selected_) {
    startScale_ = iconView_.modelScale();
    selectTime_ = ui::uiClock;
  }
  ToggleItem::select();
}

void TrainingCard::deselect() {
  if (selected_) {
    startScale_ = iconView_.modelScale();
    deselectTime_ = ui::uiClock;
  }
  ToggleItem::deselect();
}

int TrainingCard::draw() {
  // Goes towards 0.2 when selected and back towards 0.15 otherwise; the factors 6 and 3 make
  // growing run twice as fast as shrinking.
  iconView_.setModelScale(selected_ ? ui::PopLerp(startScale_, 0.2f, 6.0f * (ui::uiClock - selectTime_))
                                    : ui::PopLerp(startScale_, 0.15f, 3.0f * (ui::uiClock - deselectTime_)));
  setBlink(true);
  if (const CareerProfile* p = Profile()) {
    cost_.setText(u"Cost:");
    AppendMoney(cost_, p->trainingCost(index_));
    level_.clear();
    AppendFormatted(level_, "%d", p->trainingLevel(index_));
    level_.append(u"/4");
    duration_.setText(u"Duration:");
    const int days = p->trainingDays(index_);
    AppendFormatted(duration_, days > 1 ? "%d days" : "%d day", days);
  }
  iconView_.setReverseCulling(true);
  // A selected icon turns 72 degrees per clock unit, a full turn in five; the others rest at 30
  // degrees.
  iconView_.setRotation(30.0f, selected_ ? 72.0f * ui::uiClock : 30.0f, 0.0f);
  return ToggleItem::draw();
}

int TrainingPage::build() {
  if (const int r = BindTitle(title_, 96); r != 0) return r;
  for (int i = 0; i < kCards; ++i) {
    positions_[i][0] = i < 4 ? 96.0f : 324.0f;
    // Cards 0 to 3 fill the left column and the rest the right one: card 5 lands at x 324, y 95 +
    // 64 = 159.
    positions_[i][1] = 95.0f + 64.0f * static_cast<float>(i % 4);
  }
  for (int i = 0; i < kCards; ++i) {
    TrainingCard& c = cards_[i];
    c.setRect(positions_[i][0], positions_[i][1], 215, 54);
    if (const int r = c.setup(&selectedImage_, &normalImage_, -1, i); r != 0) return r;
    if (!hasChild(&c) && addChild(&c) != 0) return -1;
  }
  statusBar_.setRect(0, 360, 640, 45);
  if (const int r = statusBar_.build(); r != 0) return r;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&statusBar_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  return 0;
}

int TrainingPage::load() {
  if (const int r = LoadMenuImage(selectedImage_, "ctrabara", kCardSource); r != 0) return r;
  if (const int r = LoadMenuImage(normalImage_, "ctrabar", kCardSource); r != 0) return r;
  for (int i = 0; i < kCards; ++i) {
    char name[8];
    // Icon names count from 1, so card 0 loads t01.
    std::snprintf(name, sizeof name, "t0%d", i + 1);
    if (const int r = cards_[i].loadIcon(name); r != 0) return r;
  }
  if (const int r = statusBar_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void TrainingPage::release() {
  selectedImage_.release();
  normalImage_.release();
  for (TrainingCard& c : cards_) c.releaseIcon();
  statusBar_.release();
  loaded_ = false;
}

bool TrainingPage::handleInput(ui::MenuInput& input) {
  // Input is dropped during the wait, so cursor_ still names the confirmed training when draw
  // enters it.
  if (phase_ == kConfirmed) return false;
  if (input.backPressed()) {
    ui::PlayBackSound();
    deactivate();
  }
  // Down and up walk through both columns as one list: down from card 3 goes to card 4, the top of
  // the right column.
  if (input.downPressed() && cursor_ < 7) {
    ui::PlayMoveSound();
    ++cursor_;
  }
  if (input.upPressed() && cursor_ > 0) {
    ui::PlayMoveSound();
    --cursor_;
  }
  // Moving sideways keeps the row: card 2 goes to card 6, while cards 4 to 7 have nothing to their
  // right.
  if (input.rightPressed() && cursor_ + 4 < 8) {
    ui::PlayMoveSound();
    cursor_ += 4;
  }
  if (input.leftPressed() && cursor_ > 3) {
    ui::PlayMoveSound();
    cursor_ -= 4;
  }
  if (input.confirmPressed()) {
    CareerProfile* p = Profile();
    // Only a check: the training is entered later by draw, where it can still be refused.
    if (p != nullptr && p->canAffordTraining(cursor_)) {
      p->setPort(menuInputs[0].currentPort());
      ui::PlayAcceptSound();
      phase_ = kConfirmed;
      launchTime_ = ui::uiClock;
    } else {
      ui::PlayErrorSound();
    }
  }
  return false;
}

int TrainingPage::draw() {
  for (int i = 0; i < kCards; ++i) {
    // The cursor's card is highlighted only while the page is active, and select or deselect is
    // called just on a change.
    const bool on = i == cursor_ && isActive();
    if (on && !cards_[i].isSelected()) cards_[i].select();
    if (!on && cards_[i].isSelected()) cards_[i].deselect();
  }
  CareerProfile* p = Profile();
  // The order of these checks spreads the return over separate draws: the draw that posts the
  // request leaves kStarted, the next one turns it into kReturned, and the one after that applies
  // the result. Testing kReturned after the line that sets it would finish the training one draw
  // early.
  if (phase_ == kReturned) {
    if (p != nullptr && sharedTrainingSetup != nullptr) p->finishTraining(*sharedTrainingSetup);
    phase_ = kIdle;
  }
  if (phase_ == kStarted) phase_ = kReturned;
  if (phase_ == kConfirmed && ui::uiClock - launchTime_ > kLaunchWait) {
    // Only a paid and prepared training is started: a refused entry would
    // play a stale set-up whose result the profile then drops.
    if (p != nullptr && sharedTrainingSetup != nullptr && p->enterTraining(cursor_) == 0 &&
        p->fillTrainingSetup(*sharedTrainingSetup) == 0) {
      startRequest.post(-1);
      startRequest.training = 1;
      phase_ = kStarted;
    } else {
      ui::PlayErrorSound();
      phase_ = kIdle;
    }
  }
  return 0;
}

}  // namespace career
