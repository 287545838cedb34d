#include "frontend/hub_links.h"

#include <array>

#include "ui/models/menu_model.h"

namespace hub {

namespace {

template <typename T>
struct Pair {
  T current;
  T next;
};

struct Band {
  Pair<std::int32_t> top{29, 29};
  Pair<std::int32_t> bottom{425, 425};
  Pair<float> tint{1.0f, 1.0f};
  Pair<float> sweep{1.0f, 1.0f};
  Pair<std::int32_t> page{0, 0};
};

Band band;
std::int32_t modeChoice = 0;
std::uint8_t arcadeMatchPosted = 0;
std::array<ui::ModelSlot, 4> trophies;
std::array<Raster*, 4> matchPlayerRasters{};

}  // namespace

PortraitRequest portraitRequest;

std::int32_t BandTop() { return band.top.current; }
std::int32_t BandBottom() { return band.bottom.current; }
float BandTint() { return band.tint.current; }
std::int32_t HubPage() { return band.page.current; }
void SetNextBandTop(std::int32_t y) { band.top.next = y; }
void SetNextBandBottom(std::int32_t y) { band.bottom.next = y; }
void SetNextBandTint(float tint) { band.tint.next = tint; }
void SetNextLineSweep(float sweep) { band.sweep.next = sweep; }
void SetNextHubPage(std::int32_t page) { band.page.next = page; }

void CommitBand() {
  band.top.current = band.top.next;
  band.bottom.current = band.bottom.next;
  band.tint.current = band.tint.next;
  band.sweep.current = band.sweep.next;
  band.page.current = band.page.next;
}

std::int32_t ModeChoice() { return modeChoice; }
void SetModeChoice(std::int32_t choice) { modeChoice = choice; }
std::uint8_t ArcadeMatchPosted() { return arcadeMatchPosted; }
void SetArcadeMatchPosted(std::uint8_t posted) { arcadeMatchPosted = posted; }

ui::ModelSlot* TrophyModel(std::int32_t k) {
  return k >= 0 && k < 4 ? &trophies[static_cast<std::size_t>(k)] : nullptr;
}

Raster* MatchPlayerRaster(std::int32_t i) {
  return i >= 0 && i < 4 ? matchPlayerRasters[static_cast<std::size_t>(i)] : nullptr;
}

void SetMatchPlayerRaster(std::int32_t i, Raster* raster) {
  if (i >= 0 && i < 4) matchPlayerRasters[static_cast<std::size_t>(i)] = raster;
}

}  // namespace hub
