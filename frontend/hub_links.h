// What the quick-game and arcade pages take of the front-end root's globals
// (frontend/root/): the shared band's double-buffered values, the main
// menu's second choice, the arcade's first-post flag, the trophy models and
// the match players' portrait rasters, as the few calls the pages make. The
// draw screen's request for the portraits.
#pragma once

#include <cstdint>

struct Raster;

namespace ui {
class ModelSlot;
}

namespace hub {

// The current values: what every widget reads this frame.
std::int32_t BandTop();
std::int32_t BandBottom();
float BandTint();
std::int32_t HubPage();
// The next values, current from the next frame on.
void SetNextBandTop(std::int32_t y);
void SetNextBandBottom(std::int32_t y);
void SetNextBandTint(float tint);
void SetNextLineSweep(float sweep);
void SetNextHubPage(std::int32_t page);
// Next into current, once a frame after every pass (the root's commit).
void CommitBand();

// 0 the first choice of the main menu's popup, 1 the second.
std::int32_t ModeChoice();
void SetModeChoice(std::int32_t choice);

std::uint8_t ArcadeMatchPosted();
void SetArcadeMatchPosted(std::uint8_t posted);

// Slot k of the four trophies; null outside 0..3.
ui::ModelSlot* TrophyModel(std::int32_t k);
// Raster i of the four match players; null outside 0..3 or while none is made.
Raster* MatchPlayerRaster(std::int32_t i);
void SetMatchPlayerRaster(std::int32_t i, Raster* raster);

// The draw screen's request for the match players' portraits, which the
// front end's render answers after the frame's passes (the root's
// previewRequest).
void RequestPortraits(bool singles);
bool PortraitsReady();
void ClearPortraitRequest();

}  // namespace hub
