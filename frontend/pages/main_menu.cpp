/*
 * Runs the main menu: a list of four entries, a two-choice popup for the first three, and the hub
 * behind each entry. menuState.mainPhase steps from 0 (fading in) to 1 (taking input), 2 (leaving)
 * and 3 (hub open); phase changes are written to next, and draw and the input code test current. A
 * choice travels as events from entry to list to menu, then through the popup where there is one,
 * and draw opens the hub once phase 2 has run its time. Closing a hub starts again at phase 0.
 */
#include "frontend/pages/main_menu.h"

#include <algorithm>

#include "frontend/menu_input.h"
#include "frontend/pages/attract_demo.h"
#include "frontend/root/menu_globals.h"
#include "port_selector.h"
#include "sound/audio_facade.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/widgets/menu_input_reader.h"

// Set by draw once it finds a connected port. The no-controller box needs it, so it opens for a
// controller that was lost, not for one that was never there.
std::uint8_t controllerSeen = 0;

namespace {

struct EntryRow {
  std::int32_t textId;
  std::uint32_t colour;
};
// The row number is also the hub number in MainMenu::hub and, for the first three, the popup
// number, so a new order here must be followed there.
constexpr EntryRow kEntries[kMainMenuEntries] = {{31, 0xC03346}, {81, 0x5B6330}, {33, 0xFAB506}, {35, 0x3F3F5F}};

struct PopupRow {
  std::int32_t choice0, choice1;
  std::uint32_t colour;
  float y;
};
// Each y is 2 below the top of the matching list entry: the list starts at 225 and steps by 40, so
// entry 2 sits at 305 and its popup at 307.
constexpr PopupRow kPopups[3] = {{56, 57, 0xC03346, 227}, {56, 57, 0x5B6330, 267}, {108, 107, 0xFAB506, 307}};

constexpr float kFadeSeconds = 0.5f;
constexpr float kLeaveSeconds = 0.1f;
constexpr float kPopupOpenSeconds = 0.2f;
// The connector between the two choices runs down their left round ends: at
// the capsules' middle it lined up under a caption's letter (the "l" of
// "Singles") and read as part of it.
constexpr float kConnectorX = 6.0f;
constexpr int kMenuTrack = 13;
constexpr int kCareerTrack = 5;
constexpr float kRestoreMusicSeconds = 4.0f;
// The band's middle row for an entry: the list's top plus half an entry.
constexpr std::int32_t kBandRowOffset = 238;

// Without a selector the count is 0, which draw treats as no controller connected.
int ConnectedPorts() {
  PortSelector* selector = menuInputs[0].selector();
  return selector != nullptr ? selector->connectedCount() : 0;
}

}  // namespace

// ---- the list ------------------------------------------------------------------------------------

MainMenuList::MainMenuList() { spacing_ = 40.0f; }

int MainMenuList::build() {
  for (int i = 0; i < kMainMenuEntries; ++i) {
    ModeMenuList& e = entries_[i];
    e.setRect(0, 0, 164, 30);
    if (const int r = e.build(kEntries[i].textId, kEntries[i].colour); r != 0) return r;
    // Boxes 0..3 are the coloured ones and 4..7 the white ones, so entry 2 gets boxes 2 and 6;
    // load and draw rely on the same split.
    e.lendBoxes(&boxes_[i], &boxes_[4 + i]);
    e.setOverlayPass(true);
    if (const int r = addChild(&e); r != 0) return r;
  }
  entries_[0].activate();
  setRect(235, 225, 100, 100);
  return 0;
}

int MainMenuList::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  for (int i = 0; i < 2 * kMainMenuEntries; ++i) {
    ui::CapsuleImage& box = boxes_[i];
    // A failure here leaves the boxes before it loaded; release goes through all eight.
    if (const int r = box.load(*ui::sharedDataPath, "xcircle", kEntrySource); r != 0) return r;
    box.setHalfHeight(15.0f);
    box.setCapsuleColour(i < kMainMenuEntries ? kEntries[i].colour : 0xFFFFFF);
  }
  return 0;
}

void MainMenuList::release() {
  for (ui::CapsuleImage& box : boxes_) box.release();
}

bool MainMenuList::dispatchInput(ui::MenuInput& input) {
  if (menuState.mainPhase.current != 1) return false;
  return handleInput(input);
}

// Confirm is tested before back, and back before the directions, so a frame acts on one of these
// kinds. Moves stop at both ends instead of wrapping, but a direction press that moves nothing
// still sets inputNow_ and so counts as activity for the idle timer.
bool MainMenuList::handleInput(ui::MenuInput& input) {
  if (menuState.mainPhase.current != 1) return false;
  // Until the list has drawn again after a demo, a press is the one that
  // ended the demo, not a choice.
  if (demoStarted_ != 0) return false;
  inputNow_ = 0;
  const std::int32_t old = focus_;
  if (input.confirmPressed()) {
    ui::PlayAcceptSound();
    inputNow_ = 1;
    entries_[focus_ & 3].select();
  } else if (input.backPressed()) {
    notify(ui::kEventBack, parent_);
  } else {
    if (input.downPressed()) {
      inputNow_ = 1;
      if (focus_ < kMainMenuEntries - 1) {
        ++focus_;
        ui::PlayMoveSound();
      }
    }
    // Down and up are tested apart: from entry 1 both together go to 2 and back to 1, so old
    // equals focus_ and no entry is switched.
    if (input.upPressed()) {
      inputNow_ = 1;
      if (focus_ > 0) {
        --focus_;
        ui::PlayMoveSound();
      }
    }
  }
  if (focus_ != old) {
    entries_[old & 3].deactivate();
    entries_[focus_ & 3].activate();
  }
  inputLast_ = inputNow_;
  inputThisFrame_ = inputNow_ != 0;
  return false;
}

void MainMenuList::activate() {
  EntryColumn::activate();
  // Time spent in a popup or the quit box, while the list is inactive, must not count as idle.
  idleStart_ = ui::uiClock;
}

void MainMenuList::show() {
  idleStart_ = ui::uiClock;
  MenuWidget::show();
}

void MainMenuList::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code != ui::kEventChosen) return;
  for (int k = 0; k < kMainMenuEntries; ++k) {
    if (sender == &entries_[k]) {
      // Stored before the notify, because MainMenu reads chosenEntry() while handling the event.
      chosen_ = k;
      notify(ui::kEventChosen, parent_);
      return;
    }
  }
}

void MainMenuList::setEntryOwnAlpha(std::int32_t index, bool on) {
  if (index >= 0 && index < kMainMenuEntries) entries_[index].setOwnAlpha(on);
}

int MainMenuList::draw() {
  // The first frame back after a demo: the demo's own time does not count.
  if (demoStarted_ != 0) {
    demoStarted_ = 0;
    idleStart_ = ui::uiClock;
  }
  // The idle time counts from the list being shown and taking input, not
  // through its fade-in or while a hub is open over it.
  if (menuState.mainPhase.current != 1) idleStart_ = ui::uiClock;
  if (isActive()) {
    if (inputNow_ != 0 || inputLast_ != 0) {
      idleStart_ = ui::uiClock;
    } else if (ui::uiClock - idleStart_ > kIdleSecondsBeforeDemo) {
      idleStart_ = ui::uiClock;
      StartAttractDemo();
      // handleInput ignores presses while this is set; the next draw clears it and starts the idle
      // count afresh.
      demoStarted_ = 1;
    }
  }
  for (int i = 0; i < kMainMenuEntries; ++i) {
    ui::CapsuleImage& coloured = boxes_[i];
    ui::CapsuleImage& white = boxes_[4 + i];
    // The focused entry's coloured capsule shrinks to a half height of 12 against the white one's
    // 15, which leaves a white rim 3 wide. Elsewhere the coloured one grows to 15.3 and the white
    // one, at 5, stays within it.
    if (i == focus_) {
      coloured.setHalfHeight(12.0f);
      coloured.setInsets(3.0f, 3.0f);
      white.setHalfHeight(15.0f);
    } else {
      coloured.setHalfHeight(15.3f);
      coloured.setInsets(0.0f, 0.0f);
      white.setHalfHeight(5.0f);
    }
  }
  return 0;
}

// ---- the popups ----------------------------------------------------------------------------------

int ModePopup::build(std::int32_t index) {
  index_ = std::clamp(index, 0, 2);
  const PopupRow& row = kPopups[index_];
  for (int i = 0; i < 2; ++i) {
    ModeMenuList& c = choices_[i];
    c.setRect(0, 0, 111, 26);
    if (const int r = c.build(i == 0 ? row.choice0 : row.choice1, row.colour); r != 0) return r;
    c.title().setScale(0.2f);
    c.title().setColour(0xFFFFFF);
    c.title().setRect(12.0f, 4.0f, 100.0f, 50.0f);
    // Both choices share white box 0 and have a coloured one each, so changing box 0's colour
    // affects both.
    c.lendBoxes(&boxes_[1 + i], &boxes_[0]);
    if (const int r = container_.addChild(&c); r != 0) return r;
  }
  container_.setSpacing(4.0f);
  container_.setRect(420, row.y, 0, 0);
  container_.setPlacer(this);
  container_.setListener(this);
  container_.show();
  container_.activate();
  container_.setFocus(0);
  for (ui::LineWidget& l : lines_) {
    l.setStart(-100, 370);
    l.setEnd(-10, 370);
    l.width = 1.5f * 0.5f;
  }
  if (const int r = addChild(&lines_[0]); r != 0) return r;
  if (const int r = addChild(&lines_[1]); r != 0) return r;
  return addChild(&container_);
}

int ModePopup::load() {
  if (ui::sharedDataPath == nullptr) return -1;
  for (int i = 0; i < 3; ++i) {
    if (const int r = boxes_[i].load(*ui::sharedDataPath, "xcircle", ui::IntRect{0, 0, 112, 26}); r != 0) return r;
    boxes_[i].setHalfHeight(13.0f);
  }
  boxes_[0].setCapsuleColour(0xFFFFFF);
  return 0;
}

void ModePopup::release() {
  for (ui::CapsuleImage& b : boxes_) b.release();
}

void ModePopup::show() {
  const std::uint32_t colour = kPopups[index_].colour;
  boxes_[1].setCapsuleColour(colour);
  boxes_[2].setCapsuleColour(colour);
  for (ui::LineWidget& l : lines_) l.colour = 0xFFFFFF;
  openTime_ = ui::uiClock;
  menuState.popupPhase.next = 0;
  // Until the commit, popupPhase.current may still hold the last opening's phase. A settleFrames
  // above 0 makes draw hide the container, so the choices do not flash up in their old places.
  menuState.settleFrames = 1;
  for (int i = 1; i < 3; ++i) {
    boxes_[i].setHalfHeight(13.0f);
    boxes_[i].setInsets(0.0f, 0.0f);
  }
  lines_[1].hide(false);
  MenuWidget::show();
}

void ModePopup::activate() {
  container_.activate();
  container_.setFocus(container_.focus());
  MenuWidget::activate();
}

// Phase 0 slides the container in from x 250 to 420, phase 1 lets the second choice drop below the
// first, and from phase 2 on the choices take input. The first line follows the slide and the
// second joins the two choices.
int ModePopup::draw() {
  if (menuState.settleFrames > 0) {
    container_.hide(false);
  } else {
    container_.show();
  }
  const float cx = container_.rect().x, cy = container_.rect().y;
  switch (menuState.popupPhase.current) {
    case 0: {
      lines_[1].hide(false);
      // The popup was activated when it opened, so the container is switched off here until phase
      // 2 turns it on again; the choices are not meant to take presses during the slide.
      container_.deactivate();
      for (int i = 1; i < 3; ++i) {
        boxes_[i].setHalfHeight(13.0f);
        boxes_[i].setInsets(0.0f, 0.0f);
      }
      float e = (ui::uiClock - openTime_) / kPopupOpenSeconds;
      if (e <= 0.0f) e = 0.0f;
      if (e >= 1.0f) {
        menuState.popupPhase.next = 1;
        e = 1.0f;
      }
      const float x = ui::OvershootLerp(250.0f, 420.0f, e);
      container_.setRect(x, cy, 0, 0);
      lines_[0].setStart(320, static_cast<std::int32_t>(cy + 13));
      lines_[0].setEnd(static_cast<std::int32_t>(x + 5), static_cast<std::int32_t>(cy + 13));
      break;
    }
    case 1:
      lines_[1].show();
      lines_[1].setStart(static_cast<std::int32_t>(cx + kConnectorX), static_cast<std::int32_t>(cy + 13));
      // The second choice's y is relative to the container and is grown by placeEntry, so the line
      // lengthens as the choice drops.
      lines_[1].setEnd(static_cast<std::int32_t>(cx + kConnectorX),
                       static_cast<std::int32_t>(choices_[1].rect().y + cy + 13));
      break;
    default: {
      if (!container_.isActive()) {
        container_.activate();
        container_.setFocus(container_.focus());
      }
      lines_[1].setEnd(static_cast<std::int32_t>(cx + kConnectorX),
                       static_cast<std::int32_t>(choices_[1].rect().y + cy + 13));
      for (int i = 0; i < 2; ++i) {
        ui::CapsuleImage& b = boxes_[1 + i];
        if (i == container_.focus()) {
          // Half height 10 against the shared box's 13 leaves a rim of 3, and that rim shows the
          // pulsing grey set below.
          b.setHalfHeight(10.0f);
          b.setInsets(3.0f, 3.0f);
        } else {
          b.setHalfHeight(13.0f);
          b.setInsets(0.0f, 0.0f);
        }
      }
      boxes_[0].setCapsuleColour(ui::MenuPulseGrey() & 0xFFFFFF);
      break;
    }
  }
  return 0;
}

// Reads next, not current, so a phase that draw has just set counts without waiting for the
// commit.
void ModePopup::placeEntry(ui::MenuWidget& entry, std::int32_t index) {
  float y = 0.0f;
  switch (menuState.popupPhase.next) {
    case 0: y = 0.0f; break;
    case 1: {
      // Time since the slide ended. For a popup opened at 10.0, d is 0.1 at 10.3, halfway through
      // the drop time. From 10.4 on e stays 1 and the phase moves to 2, whose fixed 30 * index
      // gives the same place, so nothing jumps.
      const float d = ui::uiClock - openTime_ - kPopupOpenSeconds;
      float e = 1.0f;
      if (d <= 0.0f) {
        e = 0.0f;
      } else if (d < kPopupOpenSeconds) {
        e = ui::EaseOutLerp(0.0f, 1.0f, d / kPopupOpenSeconds);
      } else {
        menuState.popupPhase.next = 2;
      }
      y = e * 30.0f * static_cast<float>(index);
      break;
    }
    default: y = 30.0f * static_cast<float>(index); break;
  }
  entry.setRect(entry.rect().x, y, entry.rect().width, entry.rect().height);
}

void ModePopup::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code == ui::kEventChosen) {
    for (int i = 0; i < 2; ++i) {
      if (sender == &choices_[i]) {
        // MainMenu reads choice() on this event, so it is stored first.
        choice_ = i;
        notify(ui::kEventForward, parent_);
        return;
      }
    }
    return;
  }
  if (code == ui::kEventBack) {
    // MainMenu answers kEventClosed from a popup by bringing back the list; hiding and
    // deactivating the popup is left to this method.
    hide(false);
    deactivate();
    container_.deactivate();
    notify(ui::kEventClosed, parent_);
  }
}

// ---- the main menu -------------------------------------------------------------------------------

MainMenu::MainMenu() {
  menuState.mainPhase.next = 0;
  careerMusicPending = 0;
}

ui::MenuWidget* MainMenu::hub(int i) {
  switch (i) {
    case 0: return &arcadeHub_;
    case 1: return &quickGameHub_;
    case 2: return &careerHub_;
    default: return &optionsHub_;
  }
}

int MainMenu::build() {
  if (const int r = list_.build(); r != 0) return r;
  if (const int r = popups_[0].build(0); r != 0) return r;
  if (const int r = arcadeHub_.build(); r != 0) return r;
  if (const int r = popups_[1].build(1); r != 0) return r;
  if (const int r = quickGameHub_.build(); r != 0) return r;
  if (const int r = popups_[2].build(2); r != 0) return r;
  if (const int r = careerHub_.build(); r != 0) return r;
  if (const int r = optionsHub_.build(); r != 0) return r;

  // The no-controller box has no answer: it goes when a controller comes.
  if (const int r = noController_.setTextIds(261, 262, 263, -1); r != 0) return r;
  noController_.caption().hide(false);
  noController_.button().hide(false);

  if (const int r = quitBox_.setTexts(u"QUIT GAME", u"Do you really want to quit", u"Courtmarch?", nullptr); r != 0)
    return r;

  // The warning for a storage too full to save on: its answers go on or
  // ask for the free blocks.
  if (const int r = cautionBox_.setTexts(u"CAUTION", u"This disk does not have enough", u"free blocks to save games.",
                                         u"At least 13 blocks are needed");
      r != 0)
    return r;
  if (const int r = cautionBox_.captionA().setTextId(307); r != 0) return r;
  if (const int r = cautionBox_.captionB().setTextId(308); r != 0) return r;
  cautionBox_.title().setColour(0x292929);  // a grey of 0.16
  cautionBox_.setLineScale(0.14f);
  cautionBox_.bar().setInset(86);

  logo_.setRect(90, 30, 472, 160);
  if (const int r = logo_.build(); r != 0) return r;

  // The build stamp is never shown; it carries no date, which would make
  // every build a new program.
  buildStamp_.bind(ui::sharedTextRenderer, u"", 50);
  buildStamp_.setRect(80, 400, 0, 0);
  buildStamp_.setScale(0.2f);
  buildStamp_.setColour(0xFFFFFF);
  buildStamp_.hide(false);

  for (ui::MenuWidget* w :
       {static_cast<ui::MenuWidget*>(&popups_[0]), static_cast<ui::MenuWidget*>(&popups_[2]),
        static_cast<ui::MenuWidget*>(&popups_[1]), hub(0), hub(1), hub(2), hub(3), static_cast<ui::MenuWidget*>(&list_),
        static_cast<ui::MenuWidget*>(&logo_), static_cast<ui::MenuWidget*>(&buildStamp_)})
    if (const int r = addChild(w); r != 0) return r;
  list_.setListener(this);
  list_.setPlacer(this);

  // Hidden silently: the main menu is not shown yet, so there is nothing
  // to bring back; no hub is open.
  for (ui::MenuWidget* w :
       {hub(0), static_cast<ui::MenuWidget*>(&popups_[0]), hub(1), static_cast<ui::MenuWidget*>(&popups_[1]), hub(2),
        static_cast<ui::MenuWidget*>(&popups_[2]), hub(3)})
    w->hide(false);
  ui::gameMode = -1;
  list_.activate();
  return 0;
}

int MainMenu::load() {
  int r = logo_.load();
  if (r == 0) r = list_.load();
  if (r == 0) r = popups_[0].load();
  if (r == 0) r = arcadeHub_.load();
  if (r == 0) r = popups_[1].load();
  if (r == 0) r = quickGameHub_.load();
  if (r == 0) r = popups_[2].load();
  if (r == 0) r = careerHub_.load();
  if (r == 0) r = optionsHub_.load();
  if (r == 0) r = noController_.load();
  if (r == 0) r = quitBox_.load();
  if (r == 0) r = cautionBox_.load();
  // The parts loaded before a failure stay loaded and loaded_ is not set; release() frees them.
  if (r != 0) return r;
  loaded_ = true;
  return 0;
}

void MainMenu::release() {
  logo_.release();
  list_.release();
  arcadeHub_.release();
  for (ModePopup& p : popups_) p.release();
  quickGameHub_.release();
  careerHub_.release();
  optionsHub_.release();
  noController_.release();
  quitBox_.release();
  cautionBox_.release();
  loaded_ = false;
}

void MainMenu::show() {
  menuState.mainPhase.next = 0;
  fadeStart_ = ui::uiClock;
  // Takes back the flag that phase 2 sets on the chosen entry.
  for (int i = 0; i < kMainMenuEntries; ++i) list_.setEntryOwnAlpha(i, false);
  MenuWidget::show();
}

void MainMenu::enterHub() {
  ui::MenuWidget* h = hub(chosen_);
  // The career hub gets its popup's choice before it is shown; the other two popups' choices went
  // into modeChoice on their forward event.
  if (chosen_ == 2) careerHub_.setMode(popups_[2].choice());
  h->show();
  logo_.hide(false);
  if (chosen_ < 3) {
    popups_[chosen_].hide(false);
    popups_[chosen_].deactivate();
  }
  list_.hide(false);
  list_.deactivate();
  h->activate();
  ui::gameMode = chosen_;
  if (chosen_ != 0) menuState.settleFrames = 5;
}

int MainMenu::draw() {
  // no-controller box
  if (ConnectedPorts() > 0) {
    controllerSeen = 1;
    if (noController_.parent() != nullptr) noController_.close();
  } else if (controllerSeen != 0 && controllerPromptArmed != 0) {
    noController_.open(this);
  }
  buildStamp_.hide(false);

  switch (menuState.mainPhase.current) {
    case 0: {
      const float t = ui::uiClock - fadeStart_;
      float a = 1.0f;
      if (t > kFadeSeconds) {
        menuState.mainPhase.next = 1;
      } else {
        // Alpha follows the time with a floor of 0.1: 0.02 s would give 0.04 and is raised, 0.25 s
        // gives 0.5.
        a = t <= 0.0f ? 0.1f : std::max(t / kFadeSeconds, 0.1f);
      }
      setAlpha(a);
      logo_.setAlpha(a);
      list_.setAlpha(a);
      break;
    }
    case 2: {
      const float t = ui::uiClock - leaveStart_;
      list_.setEntryOwnAlpha(chosen_, true);
      // The hub opens here and not on the event, so the logo and list can fade first: at 0.05 s
      // the sweep is 0.5 and both alphas are 0.5.
      if (t > kLeaveSeconds) {
        enterHub();
        menuState.mainPhase.next = 3;
        logo_.setAlpha(0.0f);
        list_.setAlpha(0.0f);
      } else if (t > 0.0f) {
        const float a = t / kLeaveSeconds;
        menuState.lineSweep.next = a;
        logo_.setAlpha(std::max(1.0f - a, 0.1f));
        list_.setAlpha(std::max(1.0f - a, 0.1f));
      } else {
        setAlpha(1.0f);
      }
      break;
    }
    default: break;
  }

  // music
  if (AudioFacade* audio = ui::MenuAudio()) {
    // Music changes are requested through flags and carried out here. The fade is asked for before
    // the career track is started, so with both set in one frame the new track comes after the
    // fade request.
    if (fadeMusic_ != 0) {
      audio->fadeOutMusic(10);
      fadeMusic_ = 0;
    }
    if (careerMusicPending != 0) {
      audio->playMusic(kCareerTrack, true);
      careerMusicOn_ = 1;
      careerMusicPending = 0;
    }
    if (restoreMusic_ != 0 && restoreStart_ + kRestoreMusicSeconds < ui::uiClock) {
      audio->playMusic(kMenuTrack, true);
      restoreMusic_ = 0;
    }
  } else {
    // With no audio the requests are used up all the same, so none fires late if audio turns up
    // afterwards.
    fadeMusic_ = 0;
    if (careerMusicPending != 0) {
      careerMusicOn_ = 1;
      careerMusicPending = 0;
    }
    if (restoreMusic_ != 0 && restoreStart_ + kRestoreMusicSeconds < ui::uiClock) restoreMusic_ = 0;
  }
  return 0;
}

void MainMenu::placeEntry(ui::MenuWidget& entry, std::int32_t index) {
  const float y = 40.0f * static_cast<float>(index);
  float x = entry.rect().x;
  switch (menuState.mainPhase.next) {
    case 0: {
      const float t = std::min(ui::uiClock - fadeStart_, kFadeSeconds) / kFadeSeconds;
      // Even entries come in from 335 and odd ones from -335, over the same half second as the
      // fade.
      x = ui::EaseOutLerp(index % 2 != 0 ? -335.0f : 335.0f, 0.0f, t);
      break;
    }
    case 1: x = 0.0f; break;
    case 2:
      if (index == chosen_) {
        x = ui::ClampedLerp(0.0f, -180.0f, (ui::uiClock - leaveStart_) / kLeaveSeconds);
        // Top and bottom get the same row, so the band starts with no height: entry 2 has y 80,
        // giving 318 for both.
        menuState.bandTop.next = static_cast<std::int32_t>(y) + kBandRowOffset;
        menuState.bandBottom.next = static_cast<std::int32_t>(y) + kBandRowOffset;
      }
      break;
    default: break;
  }
  entry.setRect(x, y, entry.rect().width, entry.rect().height);
}

void MainMenu::openItem(std::int32_t index) {
  if (index >= 0 && index < 3) {
    list_.deactivate();
    popups_[index].show();
    popups_[index].activate();
  } else if (index == 3) {
    menuState.mainPhase.next = 2;
    menuState.settleFrames = 2;
    leaveStart_ = ui::uiClock;
  }
}

void MainMenu::closeHubs() {
  for (int i = 0; i < 4; ++i) {
    hub(i)->hide(false);
    hub(i)->deactivate();
  }
}

void MainMenu::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &list_) {
    if (code == ui::kEventChosen) {
      chosen_ = list_.chosenEntry();
      openItem(chosen_);
    } else if (code == ui::kEventBack) {
      list_.deactivate();
      quitBox_.open(this);
    }
    return;
  }
  if (sender == &quitBox_) {
    if (code == ui::kEventAnswerA) {
      quitFlag = 1;
    } else if (code == ui::kEventAnswerB) {
      list_.activate();
      quitBox_.close();
    }
    return;
  }
  int hubIndex = -1;
  for (int i = 0; i < 4; ++i)
    if (sender == hub(i)) hubIndex = i;
  int popupIndex = -1;
  for (int i = 0; i < 3; ++i)
    if (sender == &popups_[i]) popupIndex = i;

  // A hub that closed because it started a match (3) has hidden itself as
  // after back; taken as a close, the list is there when the match is over.
  const bool hubClosed = hubIndex >= 0 && (code == ui::kEventClosed || code == ui::kEventForward);
  // Forward from a hub counts as a close, but from a popup it means go on to the hub, so that case
  // is handled further down.
  if (hubClosed || (code == ui::kEventClosed && popupIndex >= 0)) {
    ui::gameMode = -1;
    // After a popup the menu is still on screen and needs just its list back; after a hub it fades
    // in anew.
    if (hubIndex >= 0) {
      show();
      logo_.show();
      logo_.restart();
      closeHubs();
    }
    if (hubIndex == 2) {
      fadeMusic_ = 1;
      restoreMusic_ = 1;
      careerMusicOn_ = 0;
      // The menu track starts on the first draw more than 4 seconds after this time, while the
      // fade is asked for on the next draw.
      restoreStart_ = ui::uiClock;
    }
    list_.show();
    list_.activate();
    return;
  }
  if (code == ui::kEventForward && popupIndex >= 0) {
    menuState.mainPhase.next = 2;
    menuState.settleFrames = 2;
    leaveStart_ = ui::uiClock;
    // The career choice is not put in modeChoice, since enterHub passes it to the hub; instead the
    // menu music is set to fade while the menu leaves.
    if (popupIndex < 2) {
      modeChoice = popups_[popupIndex].choice();
    } else {
      fadeMusic_ = 1;
    }
  }
}

void MainMenu::startAttractDemo() { StartAttractDemo(); }
