// What the court and screen effects share: the camera's turn that makes a
// square in x-z face it, and the engine's render states by their codes.
#pragma once

#include <cstdint>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"

namespace effects {

inline void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

// The current camera's rotation, position cleared, with a quarter turn about
// x before it. False without a current camera.
bool CameraTurn(Matrix* turn, Vec3* cameraPosition);

// Alpha in the top byte, then red, green, blue.
inline std::uint32_t Argb(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

// A 16-bit random fraction of 0..1.
float RandomFraction();

}  // namespace effects
