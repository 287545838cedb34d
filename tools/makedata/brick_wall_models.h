// The props of the brick wall and collect trainings: the glowing bricks of
// three looks with their collision box ("arka_*"), the two generators with
// their glow shells ("gene01", "gene02"), and the collect spot's pictures
// ("collec02", "collec03"). Models in centimetres, authored z up as every
// court part (the games stand them upright).
#pragma once

#include <vector>

#include "tools/makedata/pack_contents.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

// A brick's size in the game's axes (centimetres): depth along x, height
// along y, width along z; it is centred on its frame.
inline constexpr float kBrickDepth = 40, kBrickHeight = 60, kBrickWidth = 160;

std::vector<SampleModel> BrickWallModels();
void AddBrickWallModels(PackFiles& files);
// DDS files: they need no engine.
void AddCollectSpotTextures(PackFiles& files);

}  // namespace makedata
