// The net's collision models "netcol01".."netcol03": never drawn, they are what
// the ball meets at the net. Both faces of a net along z at x = 0 between the
// posts, 107 cm high there and 91.4 cm at the centre, in centimetres, authored
// z up: turned -90 degrees about x it stands in the game's axes.
#pragma once

#include <vector>

#include "tools/makedata/pack_contents.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

inline constexpr float kNetHalfLength = 640.0f;  // to the posts
inline constexpr float kNetPostHeight = 107.0f;
inline constexpr float kNetCentreHeight = 91.4f;

std::vector<SampleModel> NetCollisionModels();
void AddNetCollisionModels(PackFiles& files);

}  // namespace makedata
