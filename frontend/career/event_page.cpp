#include "frontend/career/event_page.h"

#include "career/career_profile.h"
#include "frontend/career/page_kit.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "ui/menu_globals.h"

namespace career {

namespace {

constexpr ui::IntRect kCardImage{0, 0, 501, 61};
// Where the stadium model turns: the middle of the card's well on the left.
constexpr ui::IntRect kIconRect{30, 30, 30, 30};

}  // namespace

bool MatchLauncher::handleInput(ui::MenuInput&) {
  if (phase_ == 0) {
    if (settings_ != nullptr && sharedMatchSetup != nullptr) settings_->applyTo(*sharedMatchSetup);
    startRequest.post(-1);
    phase_ = 1;
  } else {
    phase_ = 0;
    notify(ui::kEventForward, parent_);
  }
  return false;
}

int EventPage::build() {
  if (const int r = BindTitle(title_, 97); r != 0) return r;
  list_.setRect(60, 100, 501, 361);
  list_.setClip(true);
  list_.setClipWindow({0, 121, 640, 205});
  list_.attachArrows();
  for (int i = 0; i < kCards; ++i) {
    EventCard& c = cards_[i];
    c.setModelScales(0.08f, 0.098f);
    c.setRect(0, 0, 501, 61);
    if (const int r = c.setup(-1, kIconRect, i); r != 0) return r;
    if (!list_.hasChild(&c) && list_.addChild(&c) != 0) return -1;
  }
  list_.setWindow(3);
  list_.activate();
  list_.setListener(this);
  statusBar_.setRect(0, 360, 640, 45);
  if (const int r = statusBar_.build(); r != 0) return r;
  if (const int r = boxes_.setTexts(333, 334); r != 0) return r;
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&title_), static_cast<ui::MenuWidget*>(&list_),
                            static_cast<ui::MenuWidget*>(&statusBar_), static_cast<ui::MenuWidget*>(&launcher_)})
    if (!hasChild(w) && addChild(w) != 0) return -1;
  deactivate();
  return 0;
}

int EventPage::load() {
  for (EventCard& c : cards_)
    if (const int r = c.load(nullptr, kIconRect, "cbigbara", "cbigbar", kCardImage); r != 0) return r;
  if (ui::sharedDataPath == nullptr) return -1;
  if (const int r = list_.loadArrows(*ui::sharedDataPath); r != 0) return r;
  if (const int r = statusBar_.load(); r != 0) return r;
  if (const int r = boxes_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void EventPage::release() {
  for (EventCard& c : cards_) c.release();
  list_.releaseArrows();
  statusBar_.release();
  boxes_.release();
  loaded_ = false;
}

void EventPage::activate() {
  MenuPage::activate();
  list_.activate();
}

void EventPage::deactivate() {
  MenuPage::deactivate();
  list_.deactivate();
}

void EventPage::show() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? p->eventCount() : 0;
  for (int i = 0; i < kCards; ++i) {
    if (i < count) {
      if (!list_.hasChild(&cards_[i])) list_.addChild(&cards_[i]);
    } else {
      list_.removeChild(&cards_[i]);
    }
  }
  MenuPage::show();
}

int EventPage::draw() {
  const CareerProfile* p = Profile();
  const int count = p != nullptr ? p->eventCount() : 0;
  for (int i = 0; i < count && i < kCards; ++i) {
    cards_[i].setShownSlot(StadiumModel(p->eventStadium(i)));
    cards_[i].setIcon(nullptr);
  }
  return 0;
}

void EventPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &launcher_) {
    if (code != ui::kEventForward) return;
    if (CareerProfile* p = Profile(); p != nullptr && sharedMatchSetup != nullptr) p->finishEvent(*sharedMatchSetup);
    launcher_.deactivate();
    list_.show();
    list_.activate();
    return;
  }
  if (boxes_.owns(sender)) {
    if (code == ui::kEventMessageDismissed) {
      static_cast<ui::MessageBox*>(sender)->close();
      list_.activate();
    }
    return;
  }
  if (code != ui::kEventChosen) return;
  for (EventCard& c : cards_)
    if (sender == &c) return choose(c.offerIndex());
}

void EventPage::choose(int i) {
  CareerProfile* p = Profile();
  if (p == nullptr) return;
  if (!p->canAffordEvent(i)) {
    list_.deactivate();
    boxes_.openNotAffordable(*this);
    ui::PlayErrorSound();
    return;
  }
  const int check = p->checkEventEntry(i);
  if (check == 0) {
    if (p->enterEvent(i) != 0) return ui::PlayErrorSound();
    p->setPort(menuInputs[0].currentPort());
    // A match that cannot be set up is not started: the profile has undone
    // the entry, and the list stays.
    MatchSettings* settings = p->buildEventMatch();
    if (settings == nullptr) return ui::PlayErrorSound();
    list_.hide(true);
    list_.deactivate();
    launcher_.setSettings(settings);
    launcher_.activate();
    ui::PlayAcceptSound();
    return;
  }
  if (check >= 2 && check <= 4) {
    list_.deactivate();
    const ui::MenuWidget* focused = list_.child(list_.focus());
    int kind = p->eventKind(i);
    for (EventCard& c : cards_)
      if (focused == &c) kind = p->eventKind(c.offerIndex());
    boxes_.openFor(check, kind, *this);
  }
  ui::PlayErrorSound();
}

}  // namespace career
