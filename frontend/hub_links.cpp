/*
 * Passes the front-end root's globals on to the hub pages as free functions, so those pages need
 * none of the root's headers. The band values, the line sweep and the hub page are written to
 * their next half and read from their current half, so a getter does not return what was just set
 * until CommitBand has run.
 */
#include "frontend/hub_links.h"

#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"

namespace hub {

std::int32_t BandTop() { return menuState.bandTop.current; }
std::int32_t BandBottom() { return menuState.bandBottom.current; }
float BandTint() { return menuState.bandTint.current; }
std::int32_t HubPage() { return menuState.hubPage.current; }
void SetNextBandTop(std::int32_t y) { menuState.bandTop.next = y; }
void SetNextBandBottom(std::int32_t y) { menuState.bandBottom.next = y; }
void SetNextBandTint(float tint) { menuState.bandTint.next = tint; }
void SetNextLineSweep(float sweep) { menuState.lineSweep.next = sweep; }
void SetNextHubPage(std::int32_t page) { menuState.hubPage.next = page; }
void CommitBand() { CommitMenuState(); }

std::int32_t ModeChoice() { return modeChoice; }
void SetModeChoice(std::int32_t choice) { modeChoice = choice; }
std::uint8_t ArcadeMatchPosted() { return arcadeMatchPosted; }
void SetArcadeMatchPosted(std::uint8_t posted) { arcadeMatchPosted = posted; }

ui::ModelSlot* TrophyModel(std::int32_t k) {
  // The range is tested while k is still signed; cast first, -1 would become a huge index.
  return k >= 0 && k < kTrophyModelCount ? &trophyModels[static_cast<std::size_t>(k)] : nullptr;
}

Raster* MatchPlayerRaster(std::int32_t i) {
  return i >= 0 && i < kMatchPlayerRasterCount ? matchPlayerRasters[static_cast<std::size_t>(i)] : nullptr;
}

void SetMatchPlayerRaster(std::int32_t i, Raster* raster) {
  if (i >= 0 && i < kMatchPlayerRasterCount) matchPlayerRasters[static_cast<std::size_t>(i)] = raster;
}

void RequestPortraits(bool singles) {
  previewRequest.pending = 1;
  previewRequest.singles = singles ? 1 : 0;
  // Clearing done makes PortraitsReady read false again, so an earlier answer is not taken for
  // this one.
  previewRequest.done = 0;
}

bool PortraitsReady() { return previewRequest.done == 1; }

void ClearPortraitRequest() { previewRequest = PreviewRequest{}; }

}  // namespace hub
