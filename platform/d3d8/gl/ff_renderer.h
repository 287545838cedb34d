// Draws a checked draw record: picks (or generates) the program for its
// state, sends the uniforms that changed, applies the raster state, binds
// textures, samplers and vertex data, and issues the GL draw.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/d3d8/gl/draw_record.h"
#include "platform/d3d8/gl/ff_key.h"
#include "platform/d3d8/gl/gl_backend.h"

namespace d3d8::gl {

class FixedFunction {
 public:
  // Draws between hand-overs of the queued work to the driver. A software
  // rasteriser shades only what it has been handed, so without them a frame's
  // pixels wait for its last draw.
  static constexpr int kDrawsPerFlush = 64;

  FixedFunction();
  ~FixedFunction();
  // On the context whose users share `shared`, drawing into `framebuffers`.
  bool create(ContextState& shared, Framebuffers& framebuffers);
  void destroy();
  // False when no program can be made for the state.
  bool draw(const DrawRecord& draw);
  std::size_t programCount() const { return programs_.size(); }
  // Drops the programs made for a pixel shader's code.
  void forgetPixelShader(std::uint32_t id);

 private:
  struct Program;
  struct Raster;
  Program* program(const ProgramKey& key, const PixelShaderCode* pixelShader);
  void uploadUniforms(const DrawRecord& draw, Program& p);
  void applyRaster(const DrawRecord& draw);
  void bindTextures(const DrawRecord& draw);
  void setAttributes(GLuint buffer, std::uintptr_t base, UINT stride);
  GLuint sampler(const FixedFunctionState& state, int stage, bool cube);
  std::uintptr_t stream(GLuint buffer, GLenum target, std::size_t& offset, std::size_t& capacity, const void* data,
                        std::size_t bytes);

  ContextState* shared_ = nullptr;
  Framebuffers* framebuffers_ = nullptr;
  std::unordered_map<ProgramKey, std::unique_ptr<Program>, ProgramKeyHash> programs_;
  std::unordered_map<std::uint64_t, GLuint> samplers_;
  std::unique_ptr<Raster> raster_;
  Program* current_ = nullptr;
  ProgramKey key_{};
  std::uint32_t keySeen_ = 0, rasterSeen_ = 0;  // generations of the key and raster state applied
  std::array<TextureKind, kStages> textureKinds_{};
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
  Attachment targetColour_, targetDepth_;
  std::uint32_t targetDeletions_ = 0;
  bool targetKnown_ = false;
  D3DVIEWPORT8 viewport_{};
  bool viewportKnown_ = false;
  bool checkErrors_ = false;  // GL errors reported under CM_DEBUG
  int drawsSinceFlush_ = 0;
};

}  // namespace d3d8::gl
