// The screen-space vertex of immediate 2D drawing, the caller's array and
// the device's vertex alike.
#pragma once

#include <cstdint>

struct Imm2DVertex {
  float x;
  float y;
  float z;                 // screen z (GetNearScreenZ for the near plane)
  float reciprocalW;
  std::uint32_t colour;    // 0xAARRGGBB
  float u;
  float v;
};
static_assert(sizeof(Imm2DVertex) == 28);
