/*
 * Joins the quick game's steps into one hub and decides, from the events its pages send, which
 * step comes next. The step numbers passed to toStep() are 0 for settings, 1 for court, 2 for the
 * players' setup and 3 for the draw. The setup page is held by pointer and may be absent, so its
 * uses are guarded. After the setup step, the match kind in the shared options selects between
 * starting a match here and going on to the draw.
 */
#include "frontend/quick/quick_game_hub.h"

#include "frontend/hub_links.h"
#include "frontend/page_parts.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "ui/menu_globals.h"

ExhibitionMenu::ExhibitionMenu()
    : StepHub({{0x355021, 0x405D2C, 0x486735, 0x4F703C}, {35, 52, 51, 53}, 3, 479.0f, 30.0f, 81, 0x5B6330}) {}

int ExhibitionMenu::build() {
  if (const int r = buildParts(); r != 0) return r;
  if (setup_ != nullptr) setup_->setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->build(); r != 0) return r;
  court_.setRect(0.0f, 0.0f, 0.0f, 0.0f);
  if (const int r = court_.build(); r != 0) return r;
  if (const int r = draw_.build(); r != 0) return r;
  if (const int r = settings_.build(); r != 0) return r;
  if (const int r = adopt({&settings_, setup_, &court_, &draw_}); r != 0) return r;
  // Only the settings step stays visible and active, in line with the indicator's index 0.
  if (setup_ != nullptr) setup_->hide(true);
  court_.hide(true);
  draw_.hide(true);
  indicator_.setIndex(0);
  settings_.activate();
  return 0;
}

int ExhibitionMenu::load() {
  if (const int r = loadParts(); r != 0) return r;
  if (const int r = settings_.load(); r != 0) return r;
  if (setupResources_ != nullptr)
    if (const int r = setupResources_->load(); r != 0) return r;
  if (const int r = court_.load(); r != 0) return r;
  if (const int r = draw_.load(); r != 0) return r;
  loaded_ = true;
  return 0;
}

void ExhibitionMenu::release() {
  releaseParts();
  settings_.release();
  if (setupResources_ != nullptr) setupResources_->release();
  court_.release();
  draw_.release();
  loaded_ = false;
}

// Starts each visit from fresh options. The reset comes first, so that it cannot undo the game
// mode, the match mode or the match kind, which settings_.show() writes from its row. refresh()
// then puts the players and the difficulty from the options into the rows.
void ExhibitionMenu::show() {
  startOpening();
  ui::MenuWidget::show();
  if (SessionOptions* options = sharedSessionOptions) {
    options->reset();
    // The options' bound on the players is the quick game's.
    options->setGameMode(SessionOptions::kQuickGame);
    settings_.refresh();
    options->setMatchMode(hub::ModeChoice());
  }
  settings_.show();
  showParts();
}

void ExhibitionMenu::activate() {
  ui::MenuWidget::activate();
  settings_.activate();
}

int ExhibitionMenu::draw() {
  hub::SetNextHubPage(indicator_.index());
  // The settings page draws and takes input according to this copy of the state, so it is renewed
  // every frame.
  settings_.setHubState(state_);
  drawTransition(278.0f, 225.0f, 139.0f);
  return 0;
}

void ExhibitionMenu::drawOtherState() {
  // onChildEvent() enters kStarted only after startMatch() has succeeded. The hub then closes with
  // the forward event, whereas the end of the draw step closes with kEventClosed.
  if (state_ == kStarted) close(ui::kEventForward);
}

// Posts the match only when the settings are valid and applied: otherwise
// the match played would be the previous one.
bool ExhibitionMenu::startMatch() {
  MatchSettings* settings = sharedMatchSettings;
  MatchSetup* setup = sharedMatchSetup;
  // The order counts: the null tests protect the calls, and applyTo() runs only once confirm() has
  // returned 0.
  if (settings == nullptr || setup == nullptr || settings->confirm() != 0 || settings->applyTo(*setup) != 0) {
    ui::PlayErrorSound();
    return false;
  }
  startRequest.post(-1);
  return true;
}

void ExhibitionMenu::onChildEvent(ui::MenuWidget* sender, std::int32_t code) {
  if (code != ui::kEventForward && code != ui::kEventBack) return;
  const bool forward = code == ui::kEventForward;
  if (sender == &settings_) {
    if (forward) {
      toStep(settings_, court_, 1);
    } else {
      startClosing();
    }
  } else if (sender == &court_) {
    if (forward) {
      // Without a setup page there is no step 2, so the event is ignored and the court step stays.
      if (setup_ != nullptr) toStep(court_, *setup_, 2);
    } else {
      toStep(court_, settings_, 0);
    }
  } else if (sender != nullptr && sender == setup_) {
    // The null test keeps an event without a sender from matching an absent setup page.
    if (!forward) {
      toStep(*setup_, court_, 1);
      return;
    }
    SessionOptions* options = sharedSessionOptions;
    // Without options the kind falls back to 0, the single match.
    const std::int32_t kind = options != nullptr ? options->matchKind() : 0;
    if (kind == 0) {
      // A refused match keeps the players' step where it is.
      if (!startMatch()) return;
      setup_->hide(true);
      setup_->deactivate();
      state_ = kStarted;
    } else if (kind == 1) {
      toStep(*setup_, draw_, 3);
    } else {
      setup_->hide(true);
      setup_->deactivate();
    }
  } else if (sender == &draw_) {
    if (forward) {
      draw_.deactivate();
      draw_.hide(true);
      close(ui::kEventClosed);
    } else if (setup_ != nullptr) {
      toStep(draw_, *setup_, 2);
    }
  }
}
