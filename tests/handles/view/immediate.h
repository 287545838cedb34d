// Immediate-3D drawing for the pictures and projection checks. Kept apart
// from the world headers: the immediate-mode and world error constants share
// a name and cannot meet in one file.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/maths/vector.h"
#include "engine/core/pipeline/imm_vertex.h"

// Untextured triangles (a list), z-tested, no culling; false when refused.
bool DrawTriangles(std::vector<Imm3DVertex>& vertices);
// A small square of one colour facing along z at p.
bool DrawMarker(const Vec3& p, std::uint32_t rgb);
