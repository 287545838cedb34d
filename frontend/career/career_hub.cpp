/*
 * Leads the player from choosing a slot or a saved career through the six tabs to the fade back
 * out. Child pages report to onChildEvent, which swaps the active page and calls enterCareer once
 * the profile has started or loaded a career. The opening and closing run on the clock inside
 * draw: startClosing only begins the fade, and finishClosing puts everything away and tells the
 * parent. drawTree watches the profile for an ended career or a failed save, and dispatchInput
 * gives an open box the input before the pages. setMode must come before activate, which picks the
 * first page by it.
 */
#include "frontend/career/career_hub.h"

#include <algorithm>
#include <cmath>

#include "career/career_profile.h"
#include "career/save_manager.h"
#include "frontend/hub_links.h"
#include "frontend/menu_input.h"
#include "frontend/page_parts.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/shared_records.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace career {

namespace {

// Entry k colours both images of tab k, the normal and the selected one, once load has fetched
// them.
constexpr std::uint32_t kTabTints[CareerHub::kTabs] = {0xE1920B, 0xE49B1D, 0xE6A22B, 0xE8AA3A, 0xEAB148, 0xEBB651};
constexpr std::uint32_t kHeaderColour = 0xFAB506;
// The tab row's height before the band has opened.
float tabRowY = 420.0f;

}  // namespace

CareerHub::CareerHub() = default;

// Ties a tab's number to its page. The order must match the captions 83 to 88 given out in build,
// and enterCareer relies on 0 being the ranking. Any number outside 0 to 4 gives the shop.
ui::MenuWidget& CareerHub::tabPage(int i) {
  switch (i) {
    case 0: return ranking_;
    case 1: return tournament_;
    case 2: return training_;
    case 3: return event_;
    case 4: return partner_;
    default: return shop_;
  }
}

// Returns the first non-zero result and leaves the remaining parts unbuilt. The hasChild tests let
// it run again without adding a child twice.
int CareerHub::build() {
  setRect(0.0f, 0.0f, 640.0f, 480.0f);
  header_.setRect(55.0f, 40.0f, 164.0f, 30.0f);
  if (const int r = header_.build(33); r != 0) return r;
  header_.button().setTitleInRow(true);
  header_.button().face().setCapsuleColour(kHeaderColour);
  header_.button().setPulse(false);
  header_.button().select();
  header_.setOverlayPass(true);
  header_.deactivate();

  for (int k = 0; k < kTabs; ++k) {
    ui::ImageToggleItem& item = tabItems_[std::size_t(k)];
    item.setRect(0.0f, 0.0f, 112.0f, 25.0f);
    // The images lie in pairs, normal at 2k and selected at 2k + 1, and the selected one is passed
    // first: tab 2 gets image 5, then image 4, with caption 85. load fills them by the same rule.
    if (const int r = item.setTextIdAndTag(&tabImages_[std::size_t(2 * k + 1)], &tabImages_[std::size_t(2 * k)],
                                           &tabTag_, 83 + k);
        r != 0)
      return r;
    item.centreText();
    item.setColour(0xFFFFFF);
    // Six tabs 85 units apart: at this scale "Tournaments" stays on its tab
    // and clear of its neighbours' captions, a little down to the middle.
    item.setTextScale(0.14f);
    item.setTextTop(4);
  }
  selector_.setRect(479.0f, tabRowY, 108.0f, 30.0f);
  // Negative because the tabs overlap: 112 wide less 27 gives the 85 from one tab to the next.
  selector_.setSpacing(-27);
  for (ui::ImageToggleItem& item : tabItems_)
    if (!selector_.hasChild(&item))
      if (const int r = selector_.addChild(&item); r != 0) return r;
  selector_.setOverlayPass(true);

  // This question and the three message boxes further down are not added as children here.
  // open(this) attaches them when they are needed, and their parent then tells whether they are in
  // use.
  if (const int r = quit_.setTextIds(187, 188, 189, -1); r != 0) return r;
  quit_.hide(false);

  setup_.setRect(0.0f, 0.0f, 0.0f, 0.0f);
  for (ui::PageResources* p : {static_cast<ui::PageResources*>(&setup_), static_cast<ui::PageResources*>(&ranking_),
                               static_cast<ui::PageResources*>(&tournament_),
                               static_cast<ui::PageResources*>(&training_), static_cast<ui::PageResources*>(&event_),
                               static_cast<ui::PageResources*>(&partner_), static_cast<ui::PageResources*>(&shop_)})
    if (const int r = p->build(); r != 0) return r;

  if (!tabs_.hasChild(&selector_))
    if (const int r = tabs_.addChild(&selector_); r != 0) return r;
  for (int i = 0; i < kTabs; ++i)
    if (!tabs_.hasChild(&tabPage(i)))
      if (const int r = tabs_.addChild(&tabPage(i)); r != 0) return r;

  if (const int r = loadPage_.build(); r != 0) return r;
  if (const int r = slotPage_.build(); r != 0) return r;
  if (const int r = stats_.build(); r != 0) return r;
  stats_.hide(true);

  int r = loadFailure_.setTextIds(kLoadFailureTexts[0], kLoadFailureTexts[1], kSlotDamagedTexts, -1);
  if (r == 0)
    r = saveFailed_.setTextIds(kSaveFailedTexts[0], kSaveFailedTexts[1], kSaveFailedTexts[2], kSaveFailedTexts[3]);
  if (r == 0)
    r = startFailed_.setTextIds(kStartFailedTexts[0], kStartFailedTexts[1], kStartFailedTexts[2], kStartFailedTexts[3]);
  if (r != 0) return r;
  // Their lines are longer than most: the smaller scale keeps them inside the box.
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&loadFailure_), static_cast<ui::PopupBox*>(&saveFailed_),
                          static_cast<ui::PopupBox*>(&startFailed_)}) {
    b->setLineScale(0.16f);
    b->hide(false);
  }

  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&loadPage_),
                            static_cast<ui::MenuWidget*>(&slotPage_), static_cast<ui::MenuWidget*>(&setup_),
                            static_cast<ui::MenuWidget*>(&stats_), static_cast<ui::MenuWidget*>(&tabs_)})
    if (!hasChild(w))
      if (const int rr = addChild(w); rr != 0) return rr;
  // Apart from the header, the hub's children start hidden: activate brings up the first page of
  // the mode, and enterCareer the tabs.
  setup_.hide(true);
  setup_.deactivate();
  loadPage_.hide(false);
  slotPage_.hide(false);
  tabs_.hide(true);
  tabs_.deactivate();
  return 0;
}

// Stops at the first failure, so loaded_ turns true only when every part has its resources.
int CareerHub::load() {
  if (const int r = header_.load(); r != 0) return r;
  for (int k = 0; k < kTabs; ++k) {
    ui::MenuImage& normal = tabImages_[std::size_t(2 * k)];
    ui::MenuImage& selected = tabImages_[std::size_t(2 * k + 1)];
    if (const int r = pageparts::LoadTexture(normal, "xbut", 112, 25); r != 0) return r;
    if (const int r = pageparts::LoadTexture(selected, "xbuta", 112, 25); r != 0) return r;
    normal.setColour(kTabTints[k]);
    selected.setColour(kTabTints[k]);
  }
  if (const int r = pageparts::LoadTexture(tabTag_, "xbuto", 112, 25); r != 0) return r;
  for (ui::PageResources* p :
       {static_cast<ui::PageResources*>(&setup_), static_cast<ui::PageResources*>(&ranking_),
        static_cast<ui::PageResources*>(&tournament_), static_cast<ui::PageResources*>(&training_),
        static_cast<ui::PageResources*>(&event_), static_cast<ui::PageResources*>(&partner_),
        static_cast<ui::PageResources*>(&shop_), static_cast<ui::PageResources*>(&loadPage_),
        static_cast<ui::PageResources*>(&slotPage_), static_cast<ui::PageResources*>(&quit_),
        static_cast<ui::PageResources*>(&stats_), static_cast<ui::PageResources*>(&loadFailure_),
        static_cast<ui::PageResources*>(&saveFailed_), static_cast<ui::PageResources*>(&startFailed_)})
    if (const int r = p->load(); r != 0) return r;
  // The menus come back from a match or training played from the career.
  if (visible_ && entered_) careerMusicPending = 1;
  loaded_ = true;
  return 0;
}

// Gives back resources only. The child links, entered_ and inCareer_ stay as they are, which is
// how a later load can tell that a career was under way.
void CareerHub::release() {
  header_.release();
  for (ui::MenuImage& m : tabImages_) m.release();
  tabTag_.release();
  for (ui::PageResources* p :
       {static_cast<ui::PageResources*>(&setup_), static_cast<ui::PageResources*>(&ranking_),
        static_cast<ui::PageResources*>(&tournament_), static_cast<ui::PageResources*>(&training_),
        static_cast<ui::PageResources*>(&event_), static_cast<ui::PageResources*>(&partner_),
        static_cast<ui::PageResources*>(&shop_), static_cast<ui::PageResources*>(&loadPage_),
        static_cast<ui::PageResources*>(&slotPage_), static_cast<ui::PageResources*>(&quit_),
        static_cast<ui::PageResources*>(&loadFailure_), static_cast<ui::PageResources*>(&saveFailed_),
        static_cast<ui::PageResources*>(&startFailed_), static_cast<ui::PageResources*>(&stats_)})
    p->release();
  loaded_ = false;
}

// Returns the hub to its first step whatever it showed before, then opens just one page: the slot
// choice in mode 0, the load page in mode 1. Dropping inCareer_ keeps drawTree from reacting to
// the end or the failed save of the career played before.
void CareerHub::activate() {
  ui::MenuWidget::activate();
  if (CareerProfile* p = Profile(); p != nullptr && sharedGameRules != nullptr) p->beginSetup(sharedGameRules);
  inCareer_ = false;
  loadPage_.close();
  slotPage_.close();
  setup_.hide(true);
  loadPage_.deactivate(false);
  slotPage_.deactivate();
  setup_.deactivate();
  header_.deactivate();
  if (mode_ == 0) {
    slotPage_.show();
    slotPage_.activate();
  } else {
    loadPage_.show();
    loadPage_.activate(false);
  }
  stats_.hide(true);
  stats_.deactivate();
  stats_.endBoxPending = 1;
}

void CareerHub::setPagesAlpha(float a) {
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&slotPage_), static_cast<ui::MenuWidget*>(&loadPage_),
                            static_cast<ui::MenuWidget*>(&setup_), static_cast<ui::MenuWidget*>(&stats_),
                            static_cast<ui::MenuWidget*>(&header_), static_cast<ui::MenuWidget*>(&selector_)})
    w->setAlpha(a);
  for (int i = 0; i < kTabs; ++i) tabPage(i).setAlpha(a);
}

// The alpha has to be restored here because the last closing left every page at 0. The clock value
// stored in openTime_ is what draw measures the opening from.
void CareerHub::show() {
  ui::MenuWidget::show();
  entered_ = true;
  openTime_ = ui::uiClock;
  state_ = kOpening;
  setPagesAlpha(1.0f);
  stats_.hide(true);
  stats_.deactivate();
  hub::SetNextBandTint(1.0f);
  hub::SetNextLineSweep(1.0f);
}

void CareerHub::hide(bool notifyParent) {
  setup_.hide(true);
  ui::MenuWidget::hide(notifyParent);
}

// Starts the fade and nothing more; input and drawing go on until draw has counted 0.5 on the
// clock. A second call would restart the fade, hence the test for kClosing before a page's back
// event is obeyed.
void CareerHub::startClosing() {
  state_ = kClosing;
  closeTime_ = ui::uiClock;
}

// Clears both flags so that load no longer asks for the career music and drawTree no longer looks
// at the profile's state. The parent is told last, so whatever it does in answer finds the hub
// already hidden and inactive.
void CareerHub::finishClosing() {
  entered_ = false;
  inCareer_ = false;
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&quit_), static_cast<ui::PopupBox*>(&loadFailure_),
                          static_cast<ui::PopupBox*>(&saveFailed_), static_cast<ui::PopupBox*>(&startFailed_)})
    if (b->parent() != nullptr) b->close();
  hide(true);
  deactivate();
  tabs_.hide(true);
  tabs_.deactivate();
  setup_.hide(true);
  setup_.deactivate();
  slotPage_.close();
  slotPage_.deactivate();
  loadPage_.close();
  loadPage_.deactivate(false);
  notify(ui::kEventClosed, parent_);
}

int CareerHub::draw() {
  hub::SetNextHubPage(selector_.index());
  // Both edges are read before this frame's new ones are requested, so the header, the viewport
  // and the tab row are placed by the same pair of values.
  const std::int32_t top = hub::BandTop(), bottom = hub::BandBottom();
  if (state_ == kOpening) {
    const float t = ui::uiClock - openTime_;
    // Only the tab row fades in, evenly: 0.1 after show its alpha is 0.5. The pages are at full
    // alpha from the start.
    float a = t > 0.0f ? t / 0.2f : 0.0f;
    if (t > 0.2f) {
      state_ = kOpen;
      a = 1.0f;
    }
    selector_.setAlpha(a);
    const float e = ui::SlideInLerp(0.0f, 1.0f, std::min(t / 0.2f, 1.0f));
    // The header rides 13 above the band's top edge. With the band fully open at 53 that gives 40,
    // the fixed height used in kOpen, so it does not jump when the state changes.
    header_.setRect(55.0f, static_cast<float>(top - 13), header_.rect().width, header_.rect().height);
    // The band opens from a single line: e = 0 puts both edges at 318, e = 1 puts them at 53 and
    // 417.
    hub::SetNextBandTop(static_cast<std::int32_t>(318.0f - 265.0f * e));
    hub::SetNextBandBottom(static_cast<std::int32_t>(318.0f + 99.0f * e));
    // Counts both edge rows, so 53 to 417 makes 365. The test below turns a height of 0, as from a
    // top of 318 and a bottom of 317, into 1.
    const std::int32_t height = bottom - top + 1;
    ui::previewViewport = ui::IntRect{0, top + 6, 640, height == 0 ? 1 : height};
  } else if (state_ == kOpen) {
    header_.setRect(55.0f, 40.0f, header_.rect().width, header_.rect().height);
  } else if (state_ == kClosing) {
    const float t = ui::uiClock - closeTime_;
    // Falls evenly from 1 to 0, passing 0.5 at 0.25 after startClosing. On the last frame
    // finishClosing runs first and the zero alpha is set after it.
    float a = t > 0.0f ? 1.0f - t / 0.5f : 1.0f;
    if (t > 0.5f) {
      finishClosing();
      a = 0.0f;
    }
    setPagesAlpha(a);
    hub::SetNextBandTint(a);
  }
  selector_.setRect(479.0f, static_cast<float>(bottom), 108.0f, 25.0f);
  return 0;
}

// The checks come before the base class draws the children, so a switch to the end screen shows in
// the same frame.
int CareerHub::drawTree() {
  if (visible_) {
    const CareerProfile* p = Profile();
    // Whichever page is open, an ended career goes to its end screen.
    if (p != nullptr && inCareer_ && (p->isOutOfMoney() || p->hasWon())) {
      // Repeated on each frame while the end state lasts. That does not reopen the end box,
      // because the statistics page opens it only while endBoxPending is set; confirming there
      // clears the end state and stops the repetition.
      if (tabs_.isVisible()) tabs_.hide(true);
      tabs_.deactivate();
      stats_.show();
      stats_.activate();
    }
    // A day whose save failed is said once, on the frame after it.
    if (p != nullptr && inCareer_ && state_ != kClosing && p->lastSaveFailed() && p->daysPlayed() != reportedSaveDay_) {
      // Noting the day first makes one failed save give one box and one sound. If the box of an
      // earlier day is still up, only the sound is played again.
      reportedSaveDay_ = p->daysPlayed();
      if (saveFailed_.parent() == nullptr) saveFailed_.open(this);
      ui::PlayErrorSound();
    }
  }
  return ui::MenuPage::drawTree();
}

// The order of the list decides when several boxes are up: a failed save comes before the quit
// question.
ui::PopupBox* CareerHub::openBox() {
  for (ui::PopupBox* b : {static_cast<ui::PopupBox*>(&saveFailed_), static_cast<ui::PopupBox*>(&startFailed_),
                          static_cast<ui::PopupBox*>(&loadFailure_), static_cast<ui::PopupBox*>(&quit_)})
    if (b->parent() == this && b->isVisible() && b->isActive()) return b;
  return nullptr;
}

// While a box is open its answer is final: even if it returns false, the input does not go on to
// the pages beneath.
bool CareerHub::dispatchInput(ui::MenuInput& input) {
  if (!visible_) return false;
  if (ui::PopupBox* box = openBox()) return box->dispatchInput(input);
  return ui::MenuPage::dispatchInput(input);
}

// Reached only after startNew or load has returned 0. The ranking is shown to match selector index
// 0, so the two must be changed together.
void CareerHub::enterCareer() {
  loadPage_.close();
  loadPage_.deactivate(false);
  setup_.hide(true);
  setup_.deactivate();
  for (int i = 0; i < kTabs; ++i) tabPage(i).deactivate();
  ranking_.show();
  ranking_.focusOwnRank();
  tabs_.activate();
  tabs_.show();
  selector_.setIndex(0);
  stats_.hide(true);
  stats_.deactivate();
  careerMusicPending = 1;
  inCareer_ = true;
  // A load writes nothing, so what the profile says of its last save is the
  // previous career's: only the days from now on are reported.
  const CareerProfile* p = Profile();
  // After a load the current day counts as reported: loaded on day 12, the first failure that can
  // raise the box is day 13's. A new career whose first save failed gets -1 instead, which differs
  // from its day count, so the next drawTree reports it.
  reportedSaveDay_ = p != nullptr && (mode_ == 1 || !p->lastSaveFailed()) ? p->daysPlayed() : -1;
}

void CareerHub::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &quit_) {
    if (code == ui::kEventAnswerA) {
      quit_.close();
      startClosing();
    } else if (code == ui::kEventAnswerB) {
      quit_.close();
      tabs_.activate();
    }
    return;
  }
  if (sender == &loadFailure_) {
    if (code == ui::kEventMessageDismissed) {
      loadFailure_.close();
      loadPage_.activate(true);
    }
    return;
  }
  if (sender == &saveFailed_) {
    if (code == ui::kEventMessageDismissed) saveFailed_.close();
    return;
  }
  if (sender == &startFailed_) {
    if (code == ui::kEventMessageDismissed) {
      startFailed_.close();
      // The set-up stays, ready for the player to be chosen again.
      setup_.hide(false);
      setup_.show();
      setup_.activate();
    }
    return;
  }
  if (sender == &stats_) {
    if (code == ui::kEventForward) {
      startClosing();
      stats_.deactivate();
    }
    return;
  }
  if (sender == &tabs_) {
    if (code == ui::kEventBack) {
      // The tabs go inactive before the question opens. Answer B activates them again, while
      // answer A leaves them off during the fade.
      tabs_.deactivate();
      quit_.open(this);
    }
    return;
  }
  const bool fromSetup = sender == &setup_;
  const bool fromSlot = sender == &slotPage_;
  const bool fromLoad = sender == &loadPage_;
  if (!fromSetup && !fromSlot && !fromLoad) return;
  if (code == ui::kEventBack) {
    if (state_ == kClosing) return;
    startClosing();
    if (fromSetup) setup_.deactivate();
    return;
  }
  if (code != ui::kEventForward) return;
  if (fromSlot) {
    slotPage_.close();
    slotPage_.deactivate();
    setup_.show();
    setup_.activate();
    return;
  }
  CareerProfile* p = Profile();
  if (p == nullptr) return;
  // Port and slot are handed to the profile before startNew or load, since the slot says which
  // save the call is about.
  p->setPort(menuInputs[0].currentPort());
  if (mode_ == 0) {
    p->setSaveSlot(slotPage_.chosenSlot());
    // A profile that is not ready would open the tabs on the previous
    // career's data and never save: the player set-up stays.
    if (p->startNew() != 0) {
      ui::PlayErrorSound();
      startFailed_.open(this);
      return;
    }
  } else {
    p->setSaveSlot(loadPage_.chosenSlot());
    if (p->load() != 0) {
      loadPage_.deactivate(true);
      // The hard disk keeps no slot titles: the line names the slot.
      const int slot = std::clamp(loadPage_.chosenSlot(), 0, SaveManager::kSlots - 1);
      // Slot 3 gives text 340. The clamp above keeps the id within the run of slot lines even if
      // the page reports a slot out of range.
      loadFailure_.line(1).setTextId(kSlotDamagedTexts + slot);
      loadFailure_.open(this);
      ui::PlayErrorSound();
      return;
    }
  }
  enterCareer();
}

}  // namespace career
