// What sets each venue apart in the generated worlds: its light, colours and landmark, and the
// world materials the scenery is built of.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/scene/stadium_table.h"
#include "tools/makedata/venue_mesh.h"
#include "tools/makedata/venues.h"

namespace makedata::venue {

// The world's materials, in this order; stad01 keeps the sample court's first five.
enum Material : std::uint16_t { kCourt, kGround, kLine, kPost, kStand, kWall, kLamp, kFence, kWater, kLeaf };
inline constexpr const char* kWorldTextures[] = {"court01", "grass01", "line01",  "post01",  "stand01",
                                                 "wall01",  "lamp01",  "fence01", "water01", "leaf01"};
// What the ball meets: everything but the lines, the lamps and the scenery.
inline bool Solid(std::uint16_t m) { return m == kCourt || m == kGround || m == kPost || m == kStand || m == kFence; }

enum class Feature {
  kBanners,
  kColumns,
  kPalms,
  kClubhouse,
  kRoofArches,
  kStarRing,
  kMountains,
  kLightRing,
  kSeaside,
  kGlassWall,
  kBeachHuts,
  kGlobe,
  kSpires,
  kBannerPoles,
  kLampRig,
  kHedges,
  kCastle,
  kTentMasts,
  kPyramids,
  kArena,
  kClockTower,
  kLatticeTower,
  kShells,
  kStatue,
  kTrees,
  kWaterTower,
  kHills,
};

struct Look {
  VenueLight light;
  Colour seat, riser;  // the venue's colours
  Colour ground;       // round the court
  Feature feature;
};

inline constexpr Colour kGrass = {70, 125, 55, 255}, kConcrete = {150, 150, 145, 255}, kSand = {200, 175, 125, 255},
                        kHallFloor = {85, 85, 95, 255}, kWhite = {235, 235, 230, 255}, kStone = {165, 155, 140, 255};
using VL = VenueLight;
using F = Feature;
inline const Look kLooks[kStadiumCount] = {
    {VL::kHall, {230, 120, 30, 255}, {70, 70, 80, 255}, kHallFloor, F::kBanners},       // Hague Center
    {VL::kDay, kWhite, {40, 90, 170, 255}, kGrass, F::kColumns},                        // Avli Athena
    {VL::kDay, {240, 200, 60, 255}, {40, 120, 60, 255}, kSand, F::kPalms},              // Recurso Sportivo
    {VL::kDay, {40, 100, 60, 255}, {220, 210, 170, 255}, kGrass, F::kClubhouse},        // York
    {VL::kHall, {190, 40, 40, 255}, kStone, kHallFloor, F::kRoofArches},                // Baseler Dom
    {VL::kHall, {40, 60, 160, 255}, {240, 210, 40, 255}, kHallFloor, F::kStarRing},     // Stade L'Europe
    {VL::kDusk, {40, 150, 70, 255}, {240, 210, 40, 255}, kGrass, F::kMountains},        // Stadio Rio
    {VL::kNight, {30, 40, 90, 255}, {190, 40, 40, 255}, kConcrete, F::kLightRing},      // Houston Circle
    {VL::kDay, {90, 160, 220, 255}, kWhite, kSand, F::kSeaside},                        // Stade de Nice
    {VL::kHall, {40, 90, 170, 255}, {240, 200, 40, 255}, kHallFloor, F::kGlassWall},    // Stockholm
    {VL::kDusk, {40, 180, 180, 255}, {240, 120, 100, 255}, kSand, F::kBeachHuts},       // Caribbean
    {VL::kHall, {110, 60, 150, 255}, {190, 190, 200, 255}, kHallFloor, F::kGlobe},      // The Globe
    {VL::kDay, {200, 40, 50, 255}, kWhite, kGrass, F::kSpires},                         // Campi Milano
    {VL::kNight, {200, 30, 40, 255}, {245, 200, 30, 255}, kConcrete, F::kBannerPoles},  // Madrid
    {VL::kHall, kWhite, {200, 40, 40, 255}, kHallFloor, F::kLampRig},                   // Neue Halle
    {VL::kDay, {50, 110, 60, 255}, kWhite, kGrass, F::kHedges},                         // Warwickshire
    {VL::kDusk, kStone, {120, 40, 40, 255}, kGrass, F::kCastle},                        // Old Castle
    {VL::kNight, {90, 150, 220, 255}, kWhite, kConcrete, F::kTentMasts},                // Muenchen
    {VL::kDay, {210, 180, 120, 255}, {140, 100, 60, 255}, kSand, F::kPyramids},         // Pyramids
    {VL::kNight, {190, 110, 70, 255}, {225, 205, 160, 255}, kConcrete, F::kArena},      // Roma
    {VL::kDusk, {40, 50, 110, 255}, {200, 170, 60, 255}, kGrass, F::kClockTower},       // Westminster
    {VL::kNight, {40, 50, 120, 255}, {190, 40, 50, 255}, kConcrete, F::kLatticeTower},  // Eiffel
    {VL::kDusk, {240, 240, 240, 255}, {40, 110, 170, 255}, kConcrete, F::kShells},      // Sydney
    {VL::kDay, {90, 160, 140, 255}, {130, 130, 135, 255}, kGrass, F::kStatue},          // Liberty
    {VL::kDay, {60, 120, 70, 255}, kWhite, kGrass, F::kTrees},                          // Training 1
    {VL::kDay, {180, 60, 50, 255}, kWhite, kConcrete, F::kClubhouse},                   // Training 2
    {VL::kDay, {60, 90, 160, 255}, kWhite, kGrass, F::kWaterTower},                     // Training 3
    {VL::kHall, {60, 120, 70, 255}, {90, 90, 100, 255}, kHallFloor, F::kLampRig},       // Training 4
    {VL::kDusk, {200, 170, 60, 255}, {60, 60, 70, 255}, kGrass, F::kHedges},            // Training 5
    {VL::kDay, {150, 60, 130, 255}, kWhite, kGrass, F::kHills},                         // Training 6
    {VL::kNight, {230, 120, 30, 255}, {60, 60, 70, 255}, kConcrete, F::kLightRing},     // Training 7
    {VL::kDay, {40, 160, 170, 255}, kWhite, kSand, F::kPalms},                          // Training 8
};

inline Colour Scale(Colour c, float f) {
  for (int i = 0; i < 3; ++i) c[i] = std::uint8_t(std::clamp(float(c[i]) * f, 0.0f, 255.0f));
  return c;
}

// The landmark that tells the venue apart; mostly beyond the far end (-x),
// where the TV camera looks.
void AddFeature(MeshBuilder& m, MeshBuilder& glow, const Look& look);

}  // namespace makedata::venue
