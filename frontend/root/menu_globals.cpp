/*
 * Holds the shared menu globals. Pages write next values, one commit a frame makes them current,
 * and the save-access count lets nested brackets close the device just at the outermost end.
 */
#include "frontend/root/menu_globals.h"

#include "career/save_manager.h"
#include "frontend/menu_input.h"
#include "frontend/shared_records.h"

MenuState menuState = [] {
  MenuState s;
  s.reset();
  return s;
}();

std::uint8_t quitFlag = 0;
std::int32_t modeChoice = 0;
std::uint8_t careerMusicPending = 0;
std::uint8_t controllerPromptArmed = 0;
std::uint8_t arcadeMatchPosted = 0;
std::int32_t saveAccessCount = 0;

void MenuState::reset() {
  *this = MenuState{};
  settleFrames = 1;
  // A commit before GlobeBackground's constructor has filled in the next rows would put both at 0.
  bandTop.current = 29;
  bandBottom.current = 425;
  bandTint.current = bandTint.next = 1.0f;
  lineSweep.current = 1.0f;
}

void MenuState::commit() {
  mainPhase.commit();
  popupPhase.commit();
  hubPage.commit();
  bandTop.commit();
  bandBottom.commit();
  bandTint.commit();
  lineSweep.commit();
  if (settleFrames > 0) --settleFrames;
}

void ResetMenuGlobals() {
  for (auto& row : menuInputLatches) row.fill(0);
  controllerPromptArmed = 1;
  quitFlag = 0;
  arcadeMatchPosted = 0;
}

void CommitMenuState() { menuState.commit(); }

int BeginSaveAccess() {
  // Counted even when the begin fails, so a caller owes an end either way.
  ++saveAccessCount;
  return sharedSaveManager != nullptr ? sharedSaveManager->beginAccess() : -1;
}

int EndSaveAccess() {
  // An unmatched end must not leave the count below 0, or no later pair
  // would ever close the device again.
  if (saveAccessCount <= 0) return 0;
  if (--saveAccessCount > 0) return 0;
  return sharedSaveManager != nullptr ? sharedSaveManager->endAccess() : 0;
}
