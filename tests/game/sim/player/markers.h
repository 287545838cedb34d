// Small coloured markers drawn with immediate-mode 3D, apart from the world
// headers (the two share an error constant's name).
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"

// A diamond of the given size around p, seen from any side; false when refused.
bool DrawDiamond(const Vec3& p, float size, std::uint32_t rgb);
