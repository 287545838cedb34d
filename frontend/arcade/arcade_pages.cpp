/*
 * Provides the cards and the two pages of the arcade menu. The level page writes its focused card
 * into sharedArcadeSetup as the difficulty. The ladder page starts the run when shown, and its
 * draw acts as a state machine: it waits, applies the stage, posts a match, and on the next draw
 * after the match records the result. Both pages tell their owner about forward, back or the end
 * with SendToOwner. The ladder's state_ holds the stage plus one, or kPosted while a match is out.
 */
#include "frontend/arcade/arcade_pages.h"

#include "career/option_records.h"
#include "career/save_manager.h"
#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/match_setup.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

constexpr ui::IntRect kCapsuleSource{0, 0, 256, 256};
constexpr ui::IntRect kModelViewRect{23, 23, 23, 23};
constexpr std::uint32_t kAccents[5] = {0x277A97, 0x8FAB15, 0xFAB506, 0xEF5635, 0xC03346};
const char* const kIcons[5] = {"acircle1", "acircle2", "acircle3", "acircle4", "acircle5"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// cards

int ArcadeCard::build(std::int32_t captionId, const ui::IntRect& modelView) {
  iconSprite_.setImage(&icon_);
  iconSprite_.setRect(0.0f, 1.0f, 45.0f, 45.0f);
  ringSprite_.setImage(&inner2_);
  ringSprite_.setRect(0.0f, 1.0f, 45.0f, 45.0f);
  if (const int r = ui::IconCard::build(captionId, modelView); r != 0) return r;
  // The capsules in the place of the card's own images: the outer one as
  // the background, the first inner one as its face.
  setImages(&outer_, &outer_);
  setIcon(&inner1_);
  // The model over the icon over its ring.
  removeChild(&view());
  // Added back in this order because removing the view and adding it last puts it above the two
  // sprites.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&ringSprite_), static_cast<ui::MenuWidget*>(&iconSprite_),
                            static_cast<ui::MenuWidget*>(&view())})
    if (const int r = addChild(w); r != 0) return r;
  return 0;
}

int ArcadeCard::load(const char* modelName, const char* iconName) {
  if (const int r = pageparts::LoadTexture(icon_, iconName, 45, 45); r != 0) return r;
  if (ui::sharedDataPath == nullptr) return -1;
  for (ui::CapsuleImage* c : {&outer_, &inner1_, &inner2_})
    if (const int r = c->load(*ui::sharedDataPath, "xcircle", kCapsuleSource); r != 0) return r;
  // Starting sizes only: draw sets all three half heights again on each frame.
  outer_.setHalfHeight(60.0f);
  inner1_.setHalfHeight(60.0f);
  inner2_.setHalfHeight(22.5f);
  // The base class gets no image names and empty rectangles, since build has already given it the
  // capsules as its images.
  return ui::IconCard::load(modelName, ui::IntRect{}, nullptr, nullptr, ui::IntRect{});
}

void ArcadeCard::release() {
  icon_.release();
  outer_.release();
  inner1_.release();
  inner2_.release();
  ui::IconCard::release();
}

// Restyles the capsules from the selection before the base class draws them. A selected card
// shrinks its outer capsule to small_ and insets it by large_ - small_, while the inner ones grow
// to large_. Otherwise the outer one takes the full size and the inner ones all but vanish.
int ArcadeCard::draw() {
  if (isSelected()) {
    outer_.setHalfHeight(small_);
    outer_.setInsets(large_ - small_, large_ - small_);
    outer_.setCapsuleColour(accent_);
    inner2_.setHalfHeight(large_);
    inner1_.setHalfHeight(large_);
    if (!white_) {
      inner1_.setCapsuleColour(ui::MenuPulseGrey());
      inner2_.setCapsuleColour(ui::MenuPulseGrey());
    } else {
      inner1_.setCapsuleColour(0xFFFFFF);
    }
    setIcon(&inner1_);
  } else {
    outer_.setHalfHeight(large_);
    outer_.setInsets(0.0f, 0.0f);
    outer_.setCapsuleColour(accent_);
    inner2_.setHalfHeight(0.1f);
    inner2_.setCapsuleColour(0xFFFFFF);
    inner1_.setHalfHeight(0.0f);
  }
  return ui::IconCard::draw();
}

// ---------------------------------------------------------------------------------------------
// difficulty page

int ArcadeLevelPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = pageparts::BuildTitle(title_, 300); r != 0) return r;
  list_.setRect(320.0f, 125.0f, 500.0f, 30.0f);
  list_.setListener(this);
  for (int k = 0; k < kCards; ++k) {
    ArcadeCard& c = cards_[static_cast<std::size_t>(k)];
    // Caption ids run from 61, and the ladder page builds its title from the same ids as 61 +
    // difficulty, so the order of the cards is the order of the difficulties.
    if (const int r = c.build(61 + k, kModelViewRect); r != 0) return r;
    c.setRect(0.0f, 0.0f, 274.0f, 47.0f);
    c.setTitleX(52);
    c.title().setRect(52.0f, 8.0f, c.title().rect().width, c.title().rect().height);
    c.setTitleScale(0.29f);
    c.setTitleColour(0xFFFFFF);
    c.setAccent(kAccents[k]);
    c.setShownSlot(hub::TrophyModel(k));
    c.setModelScales(0.9f, 1.1f);
    c.setUpright(true);
    if (const int r = list_.addChild(&c); r != 0) return r;
  }
  trophy_.setRect(150.0f, 250.0f, 100.0f, 100.0f);
  trophy_.setModelScale(6.5f);
  trophy_.setUpright(true);
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&trophy_), static_cast<ui::MenuWidget*>(&title_),
                            static_cast<ui::MenuWidget*>(&list_)})
    if (const int r = addChild(w); r != 0) return r;
  list_.focusChild(&cards_[0]);
  return 0;
}

int ArcadeLevelPage::load() {
  for (int k = 0; k < kCards; ++k) {
    ArcadeCard& c = cards_[static_cast<std::size_t>(k)];
    // No model name is passed, as the card shows a shared slot instead.
    if (const int r = c.load(nullptr, kIcons[k]); r != 0) return r;
    // The card shows the shared trophy of its difficulty.
    c.setShownSlot(hub::TrophyModel(k));
    c.setModelScales(0.9f, 1.1f);
  }
  loaded_ = true;
  return 0;
}

void ArcadeLevelPage::release() {
  for (ArcadeCard& c : cards_) c.release();
  loaded_ = false;
}

int ArcadeLevelPage::draw() {
  const std::int32_t focus = list_.focus();
  // The set-up follows the focus on each draw, so choosing a card only has to send the forward
  // event.
  if (sharedArcadeSetup != nullptr) sharedArcadeSetup->setDifficulty(focus);
  trophy_.setModel(hub::TrophyModel(focus));
  trophy_.setRotation(20.0f, 18.0f * ui::uiClock, 0.0f);
  trophy_.setUpright(true);
  return 0;
}

void ArcadeLevelPage::activate() {
  activationTime_ = ui::uiClock;
  ui::MenuWidget::activate();
  list_.activate();
}

void ArcadeLevelPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code == ui::kEventChosen) {
    for (ArcadeCard& c : cards_)
      if (sender == &c) return pageparts::SendToOwner(*this, ui::kEventForward);
  } else if (code == ui::kEventBack) {
    pageparts::SendToOwner(*this, ui::kEventBack);
  }
}

// Input and the normal drawing need hub state 1. In state 0 the page appears only through
// drawPreviewTree, and in other states not at all. ArcadeHub::draw supplies the value.
bool ArcadeLevelPage::dispatchInput(ui::MenuInput& input) {
  return hubState_ == 1 ? ui::MenuWidget::dispatchInput(input) : false;
}

int ArcadeLevelPage::drawTree() { return hubState_ == 1 ? ui::MenuWidget::drawTree() : 0; }

int ArcadeLevelPage::drawPreviewTree() {
  if (hubState_ == 0 && isVisible()) return ui::MenuWidget::drawTree();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// ladder page

int ArcadeLadderPage::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  if (const int r = pageparts::BuildTitle(title_, 100); r != 0) return r;
  if (const int r = addChild(&title_); r != 0) return r;
  for (int k = 0; k < kStages; ++k) {
    ArcadeStageCard& c = cards_[static_cast<std::size_t>(k)];
    if (const int r = c.build(328 + k, kModelViewRect); r != 0) return r;
    // Rows lie 60 apart from 105 down, so the third card stands at 225.
    c.setRect(320.0f, 105.0f + 60.0f * static_cast<float>(k), 274.0f, 47.0f);
    c.setTitleX(60);
    c.title().setRect(60.0f, 8.0f, c.title().rect().width, c.title().rect().height);
    c.setTitleScale(0.33f);
    c.setTitleColour(0xFFFFFF);
    c.setAccent(kAccents[k]);
    c.setUpright(true);
    if (const int r = addChild(&c); r != 0) return r;
  }
  trophy_.setRect(150.0f, 250.0f, 100.0f, 100.0f);
  trophy_.setModelScale(5.9f);
  trophy_.setModel(hub::TrophyModel(0));
  trophy_.setUpright(true);
  if (const int r = addChild(&trophy_); r != 0) return r;
  return confirmation_.setTextIds(309, 310, 311, -1);
}

int ArcadeLadderPage::load() {
  for (int k = 0; k < kStages; ++k) {
    ArcadeStageCard& c = cards_[static_cast<std::size_t>(k)];
    if (const int r = c.load("ballmenu", kIcons[k]); r != 0) return r;
    c.setModelScales(3.2f, 3.3f);
  }
  return confirmation_.load();
}

void ArcadeLadderPage::release() {
  for (ArcadeStageCard& c : cards_) c.release();
  confirmation_.release();
}

void ArcadeLadderPage::show() {
  // The first draw adds the frame time to this, and the wait before the match starts anew on each
  // visit.
  timer_ = 0.0f;
  refused_ = 0;
  ui::MenuWidget::show();
  // A field the ladder cannot take is sent back from the first draw, once
  // the owner has finished showing the page.
  if (sharedArcadeSetup == nullptr || sharedArcadeSetup->start() != 0) refused_ = 1;
}

void ArcadeLadderPage::refuse() {
  // Once: the page waits for its owner to take it away or show it again.
  refused_ = 2;
  // Leaves kPosted, so that a later visit does not record a result for a match that was never
  // played.
  state_ = 0;
  ui::PlayErrorSound();
  pageparts::SendToOwner(*this, ui::kEventBack);
}

// Ends the run: saves the stadium locks, hides the page and tells the owner.
void ArcadeLadderPage::over() {
  if (sharedSaveManager != nullptr && sharedStadiumLocks != nullptr) {
    const bool open = sharedSaveManager->isDeviceReady();
    // Access is opened only if the device was not ready, and closed below only if it was opened
    // here, so a session that someone else holds stays open.
    if (!open) sharedSaveManager->beginAccess();
    // Not reported: the ladder is over either way.
    sharedSaveManager->saveStadiumLocks(*sharedStadiumLocks);
    if (!open) sharedSaveManager->endAccess();
  }
  deactivate();
  hide(true);
  // Any value but kPosted will do to keep the finished result from being recorded twice.
  state_ = 1;
  pageparts::SendToOwner(*this, kEventOver);
}

// Runs the ladder one frame at a time. The order counts: a posted match is recorded first, then a
// pending refusal is sent, and only then is the stage read and shown.
int ArcadeLadderPage::draw() {
  ArcadeSetup* arcade = sharedArcadeSetup;
  MatchSetup* setup = sharedMatchSetup;
  if (arcade == nullptr || setup == nullptr || refused_ == 2) return 0;
  // An open confirmation stops the clock, so no match starts behind the question.
  if (dialogOpen_ == 0) timer_ += ui::uiFrameTime;
  const std::int32_t difficulty = arcade->getDifficulty();
  title_.setTextId(61 + difficulty);
  trophy_.setModel(hub::TrophyModel(difficulty));
  trophy_.setRotation(20.0f, 18.0f * ui::uiClock, 0.0f);
  trophy_.setUpright(true);
  // This is the first draw after the match. The timer restarts to give the next stage its full
  // wait, and a result of -1 or a quit ends the ladder here.
  if (state_ == kPosted) {
    timer_ = 0.0f;
    const int r = arcade->recordStageResult(*setup);
    if (r == -1 || setup->quit != 0) {
      over();
      return 0;
    }
  }
  if (refused_ == 1) {
    refuse();
    return 0;
  }
  // Read after recordStageResult, which may have moved it on. The range check protects the card
  // index below.
  const std::int32_t stage = arcade->getStage();
  if (stage < 0 || stage >= kStages) {
    refuse();
    return 0;
  }
  state_ = stage + 1;
  for (int k = 0; k < kStages; ++k) {
    ArcadeStageCard& c = cards_[static_cast<std::size_t>(k)];
    // While the timer is 0, as just after a result, no card counts as current. All are deselected
    // for that frame, and the next one selects the new stage's card afresh.
    const bool current = k == state_ - 1 && timer_ > 0.0f;
    if (current && !c.isSelected()) c.select();
    if (!current && c.isSelected()) c.deselect();
  }
  if (timer_ > 3.0f) {
    // A stage that cannot be applied is not played: back to the players.
    if (arcade->applyStage(*setup) != 0) {
      refuse();
      return 0;
    }
    if (stage == 0) hub::SetArcadeMatchPosted(1);
    startRequest.post(-1);
    // Makes the next draw look for the result instead of posting the match again.
    state_ = kPosted;
    return 0;
  }
  for (int k = 0; k < kStages; ++k) {
    ArcadeStageCard& c = cards_[static_cast<std::size_t>(k)];
    c.setAlpha(1.0f);
    if (k >= 1) c.setModelVisible(true);
  }
  // Dims the stages still to come. At stage 2 state_ is 3, so cards 0 to 2 stay full and cards 3
  // and 4 drop to 0.4 without their models. The loop above first restores those that were dimmed
  // before.
  for (int k = 1; k < kStages; ++k) {
    if (k < state_) continue;
    ArcadeStageCard& c = cards_[static_cast<std::size_t>(k)];
    c.setAlpha(0.4f);
    c.setModelVisible(false);
  }
  return 0;
}

bool ArcadeLadderPage::handleInput(ui::MenuInput& input) {
  if (!input.backPressed()) return false;
  ui::PlayBackSound();
  // Past the first stage there is progress to lose, so the player is asked first. At stage 0 the
  // page goes straight back.
  if (sharedArcadeSetup != nullptr && sharedArcadeSetup->getStage() != 0) {
    confirmation_.setListener(this);
    confirmation_.open(this);
    dialogOpen_ = 1;
  } else {
    pageparts::SendToOwner(*this, ui::kEventBack);
  }
  return false;
}

// Answer A leaves the ladder, answer B resumes it; clearing dialogOpen_ lets the timer in draw run
// on from where it stopped.
void ArcadeLadderPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender != &confirmation_) return;
  if (code == ui::kEventAnswerA) {
    confirmation_.close();
    dialogOpen_ = 0;
    pageparts::SendToOwner(*this, ui::kEventBack);
  } else if (code == ui::kEventAnswerB) {
    confirmation_.close();
    dialogOpen_ = 0;
  }
}
