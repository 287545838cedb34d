// Draws with the device's state: picks (or generates) the program for the
// state, sends the uniforms that changed, applies the raster state, binds
// textures, samplers and vertex data, and issues the GL draw.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/gl/ff_key.h"

namespace d3d8 {
class Device;
}

namespace d3d8::gl {

// What a draw call hands over.
struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  bool indexed = false;
  // buffer draws
  UINT startVertex = 0;
  UINT startIndex = 0;
  UINT minIndex = 0, numVertices = 0;
  // user-pointer draws
  const void* vertexData = nullptr;
  UINT vertexStride = 0;
  const void* indexData = nullptr;
  D3DFORMAT indexFormat = D3DFMT_INDEX16;
};

// Generations of the state groups that feed uniforms; the device raises one
// when a state of its group changes.
struct DrawDirty {
  bool key = true;
  bool raster = true;
  bool samplers = true;
  std::uint32_t transforms = 1, view = 1, projection = 1, textureTransforms = 1, lighting = 1, fog = 1,
                constants = 1, viewport = 1;
  void all() {
    key = raster = samplers = true;
    ++transforms, ++view, ++projection, ++textureTransforms, ++lighting, ++fog, ++constants, ++viewport;
  }
};

class FixedFunction {
 public:
  FixedFunction();
  ~FixedFunction();
  bool create();
  void destroy();
  HRESULT draw(Device& device, const DrawCall& call);
  std::size_t programCount() const { return programs_.size(); }

 private:
  struct Program;
  struct Raster;
  Program* program(const ProgramKey& key);
  void uploadUniforms(Device& device, Program& p);
  void applyRaster(Device& device);
  void bindTextures(Device& device, const std::array<GLuint, kStages>& names);
  void setAttributes(GLuint buffer, std::uintptr_t base, UINT stride);
  GLuint sampler(Device& device, int stage, bool cube);
  std::uintptr_t stream(GLuint buffer, GLenum target, std::size_t& offset, std::size_t& capacity, const void* data,
                        std::size_t bytes);

  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
  std::unordered_map<std::uint64_t, GLuint> samplers_;
  std::unique_ptr<Raster> raster_;
  Program* current_ = nullptr;
  ProgramKey key_{};
  std::array<int, kStages> textureKinds_{};
  bool perspective_ = false;
  DWORD layoutFvf_ = 0xFFFFFFFF;
  VertexLayout layout_;
  GLuint vao_ = 0;
  GLuint vertexRing_ = 0, indexRing_ = 0;
  std::size_t vertexRingOffset_ = 0, indexRingOffset_ = 0;
  std::size_t vertexRingSize_ = 8u << 20, indexRingSize_ = 2u << 20;
  // what the VAO holds now
  GLuint attribBuffer_ = 0;
  std::uintptr_t attribBase_ = ~std::uintptr_t(0);
  UINT attribStride_ = 0;
  DWORD attribFvf_ = 0xFFFFFFFF;
  std::uint32_t enabledArrays_ = 0;
  GLuint elementBuffer_ = 0;
  std::array<GLuint, kStages> boundTextures_{};
  std::array<GLuint, kStages> boundSamplers_{};
};

}  // namespace d3d8::gl
