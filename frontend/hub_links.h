// What the quick-game and arcade pages share with the front-end root: the
// shared band's double-buffered values, the main menu's second choice, the
// arcade's first-post flag, the trophy models, the match players' portrait
// rasters and the request by which the draw screen has them rendered. Kept
// behind these few calls until the root's own globals take their place.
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
// Next into current, once a frame after every pass.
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

// The draw screen asks (request 1, singles as the match) and the front end's
// render answers (request 0, ready 1) once the portraits are drawn.
struct PortraitRequest {
  std::uint8_t request = 0;
  std::uint8_t singles = 0;
  std::uint8_t ready = 0;
};
extern PortraitRequest portraitRequest;

}  // namespace hub
