// ps.1.x byte code: checked token by token and translated into the GLSL that
// takes the place of the texture stages in a generated fragment program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8types.h"

namespace d3d8::gl {

inline constexpr int kPixelShaderConstants = 8;

struct PixelShaderCode {
  std::uint32_t id = 0;  // unique for the device's lifetime; part of the program key
  int stages = 0;        // texture stages the code reads: 0..stages-1
  // The body of main(): reads vDiffuse, vSpecular, vTexN, uPsConst, uBumpEnv,
  // uBumpLum, psSampleN(vec3) and psCoordN() (the set's own components, the
  // others 0), and leaves the colour in r0.
  std::string body;
};

// Checks at most `limit` tokens of `code` (the end token included) and fills
// `out` (all but the id). The code ends at the first token that reads as the end
// token, wherever it stands. False for anything malformed: a version other than
// ps.1.0-1.4, an unknown opcode or modifier, a register out of range, a token
// missing, no end token within the limit, a comment or instruction running past
// the end.
bool TranslatePixelShader(const DWORD* code, std::size_t limit, PixelShaderCode& out);

}  // namespace d3d8::gl
