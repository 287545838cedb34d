/*
 * Fills the general offer page with tournaments: small overrides answer its questions from the
 * profile, and enter swaps the card list for the draw screen. When that screen sends an event, the
 * result is applied to the profile and the list returns. The draw screen can be replaced or null,
 * so it is checked before use.
 */
#include "frontend/career/tournament_page.h"

#include "career/career_profile.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"
#include "ui/menu_globals.h"

namespace career {

int TournamentPage::build() {
  if (drawScreen_ != nullptr) {
    if (const int r = drawScreen_->buildScreen(); r != 0) return r;
    // Built ahead but kept hidden and inactive until enter shows it.
    drawScreen_->screen().hide(true);
    drawScreen_->screen().deactivate();
  }
  return buildPage(95, 152, 153, drawScreen_ != nullptr ? &drawScreen_->screen() : nullptr);
}

int TournamentPage::loadOwn() { return drawScreen_ != nullptr ? drawScreen_->loadScreen() : 0; }

void TournamentPage::releaseOwn() {
  if (drawScreen_ != nullptr) drawScreen_->releaseScreen();
}

int TournamentPage::offerCount(const CareerProfile& p) const { return p.tournamentCount(); }
int TournamentPage::offerStadium(const CareerProfile& p, int i) const { return p.tournamentStadium(i); }
bool TournamentPage::canAfford(const CareerProfile& p, int i) const { return p.canAffordTournament(i); }
int TournamentPage::checkEntry(const CareerProfile& p, int i) const { return p.checkTournamentEntry(i); }
int TournamentPage::offerKind(const CareerProfile& p, int i) const { return p.tournamentKind(i); }

void TournamentPage::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  // Any event from the draw screen ends the tournament, whatever its code. The list and title come
  // back even when there is no profile or match set-up to apply.
  if (drawScreen_ != nullptr && sender == &drawScreen_->screen()) {
    if (CareerProfile* p = Profile(); p != nullptr && sharedMatchSetup != nullptr)
      p->finishTournament(*sharedMatchSetup);
    drawScreen_->screen().deactivate();
    drawScreen_->screen().hide(false);
    list_.show();
    list_.activate();
    title_.show();
    return;
  }
  OfferPage::onChildEvent(sender, code);
}

// The port is set before the entry here, after it on the event page.
void TournamentPage::enter(CareerProfile& p, int i) {
  if (drawScreen_ == nullptr) return ui::PlayErrorSound();
  p.setPort(menuInputs[0].currentPort());
  if (p.enterTournament(i) != 0) return ui::PlayErrorSound();
  // A draw that cannot be built is no tournament to show: the profile has
  // undone the entry, and the list stays.
  if (p.buildTournamentDraw() == nullptr) return ui::PlayErrorSound();
  // Every refusal returns above this point, so the list is hidden only once the draw exists.
  list_.hide(true);
  list_.deactivate();
  // One less than the tournament's rounds: 5 rounds pass 4.
  drawScreen_->setCareerRounds(p.tournamentRounds(i) - 1);
  drawScreen_->screen().show();
  drawScreen_->screen().activate();
  title_.hide(true);
  ui::PlayAcceptSound();
}

}  // namespace career
