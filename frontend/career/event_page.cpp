/*
 * Feeds the shared offer page with the profile's events and carries a chosen one to its match and
 * back. enter books the event, fetches its match settings and gives the focus to the launcher. The
 * launcher posts the start, then reports forward on its next input call, and onChildEvent settles
 * the event from the shared match setup and brings the list back.
 */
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

bool MatchLauncher::handleInput(ui::MenuInput&) {
  // Nothing here waits for the match: the phase flips on each call, so no input call may reach the
  // launcher between the post and the return to the menus.
  if (phase_ == 0) {
    if (settings_ != nullptr && sharedMatchSetup != nullptr) settings_->applyTo(*sharedMatchSetup);
    startRequest.post(-1);
    phase_ = 1;
  } else {
    // Back to 0 before the parent hears, so the next event starts with a post again.
    phase_ = 0;
    notify(ui::kEventForward, parent_);
  }
  return false;
}

int EventPage::build() { return buildPage(97, 333, 334, &launcher_); }

int EventPage::offerCount(const CareerProfile& p) const { return p.eventCount(); }
int EventPage::offerStadium(const CareerProfile& p, int i) const { return p.eventStadium(i); }
bool EventPage::canAfford(const CareerProfile& p, int i) const { return p.canAffordEvent(i); }
int EventPage::checkEntry(const CareerProfile& p, int i) const { return p.checkEventEntry(i); }
int EventPage::offerKind(const CareerProfile& p, int i) const { return p.eventKind(i); }

void EventPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (sender == &launcher_) {
    if (code != ui::kEventForward) return;
    if (CareerProfile* p = Profile(); p != nullptr && sharedMatchSetup != nullptr) p->finishEvent(*sharedMatchSetup);
    launcher_.deactivate();
    list_.show();
    list_.activate();
    return;
  }
  OfferPage::onChildEvent(sender, code);
}

void EventPage::enter(CareerProfile& p, int i) {
  if (p.enterEvent(i) != 0) return ui::PlayErrorSound();
  p.setPort(menuInputs[0].currentPort());
  // A match that cannot be set up is not started: the profile has undone
  // the entry, and the list stays.
  MatchSettings* settings = p.buildEventMatch();
  if (settings == nullptr) return ui::PlayErrorSound();
  list_.hide(true);
  list_.deactivate();
  launcher_.setSettings(settings);
  launcher_.activate();
  ui::PlayAcceptSound();
}

}  // namespace career
