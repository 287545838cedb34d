// Triangle strips from the triangles of one material: strips grown across
// shared edges from the triangles with the fewest free neighbours, then
// joined into one strip by repeated indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

using StripTriangleIndices = std::array<std::uint16_t, 3>;
using Strip = std::vector<std::uint16_t>;

// The strips of these triangles, the last one built first. Every triangle
// keeps its winding: an odd position in a strip is turned as usual. Throws
// std::bad_alloc when out of memory.
std::vector<Strip> BuildGroupStrips(std::span<const StripTriangleIndices> triangles);

// One strip made of all of `strips` (in list order, each of three indices or
// more), each placed
// at an even position so that its triangles keep their winding. Throws
// std::bad_alloc when out of memory.
Strip JoinStrips(const std::vector<Strip>& strips);
