// What makes one generated fixed-function program differ from another: the
// vertex format and the states that change the shader's code. Everything
// else (matrices, colours, light values, fog distances, references) is a uniform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/d3d8/gl/draw_record.h"

namespace d3d8::gl {

struct StageKey {
  std::uint8_t colorOp, colorArg0, colorArg1, colorArg2;
  std::uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
  std::uint8_t coordSet, coordGen, transformCount, projected;
  std::uint8_t texture;  // 0 none, 1 2D, 2 cube
  std::uint8_t resultTemp, pad0, pad1;
};

struct ProgramKey {
  // vertex
  std::uint8_t rhw, normal, diffuse, specular;
  std::uint8_t texCount, pointSize, pad0, pad1;
  std::array<std::uint8_t, 8> texSize;
  // lighting
  std::uint8_t lighting, localViewer, normalize, specularEnable;
  std::uint8_t colorVertex, diffuseSource, ambientSource, specularSource;
  std::uint8_t emissiveSource, lightCount, pad2, pad3;
  std::array<std::uint8_t, kMaxLights> lightTypes;
  // fog: 0 none; table and vertex modes as D3DFOGMODE
  std::uint8_t fog, fogTable, fogVertex, fogRange;
  std::uint8_t fogW, alphaTest, alphaFunc, flat;
  std::array<StageKey, kStages> stages;
  std::array<std::uint8_t, 4> pixelShader;  // the code's id, little-endian; 0: the stages' operations

  bool operator==(const ProgramKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(std::is_trivially_copyable_v<ProgramKey>);

// Eight bytes at a time: the key is looked up whenever a state of it changes, at most once a draw.
struct ProgramKeyHash {
  std::size_t operator()(const ProgramKey& k) const {
    static_assert(sizeof(ProgramKey) % 8 == 0);
    const auto* p = reinterpret_cast<const unsigned char*>(&k);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof k; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    return std::size_t(h);
  }
};

ProgramKey BuildKey(const FixedFunctionState& state, const VertexLayout& layout,
                    const std::array<TextureKind, kStages>& textures);

}  // namespace d3d8::gl
