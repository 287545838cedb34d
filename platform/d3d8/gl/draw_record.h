// What the device hands the fixed-function backend for one draw: the state as
// the application set it and everything the Direct3D rules have already checked
// and resolved to GL names, offsets and formats. The backend reads nothing else.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/gl/pixel_shader.h"

namespace d3d8::gl {

inline constexpr int kMaxLights = 8;
inline constexpr int kStages = 4;

struct LightSlot {
  D3DLIGHT8 light{};
  bool enabled = false;
};

// The states the fixed-function drawing reads, as the application set them.
struct FixedFunctionState {
  std::array<DWORD, kD3DRenderStateCount> renderStates{};
  std::array<std::array<DWORD, kD3DTextureStageStateCount>, kD3DMaxTextureStages> stageStates{};
  std::map<DWORD, D3DMATRIX> transforms;  // absent = identity
  D3DMATERIAL8 material{};
  std::vector<LightSlot> lights;
  DWORD vertexShader = 0;  // the flexible vertex format
  // The pixel shader set, in place of the texture stages' operations; null: none.
  const PixelShaderCode* pixelProgram = nullptr;
  std::array<float, 4 * kPixelShaderConstants> pixelConstants{};
};

// Generations of the state groups; the device raises one when a state of its
// group changes, and the backend redoes what depends on a group it has not seen.
struct DrawDirty {
  std::uint32_t key = 1, raster = 1, transforms = 1, view = 1, projection = 1, textureTransforms = 1, lighting = 1,
                material = 1, fog = 1, constants = 1, viewport = 1;
  void all() {
    ++key, ++raster, ++transforms, ++view, ++projection, ++textureTransforms, ++lighting, ++material, ++fog,
        ++constants, ++viewport;
  }
};

// A colour or depth attachment: a texture level (or cube face) or a renderbuffer.
struct Attachment {
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;  // GL_TEXTURE_2D or a cube face
  GLint level = 0;
  GLuint renderbuffer = 0;
  GLenum depthAttachment = GL_DEPTH_ATTACHMENT;
  UINT depthBits = 0;  // of a depth attachment: the step a z-bias unit moves
  bool operator==(const Attachment&) const = default;
  bool empty() const { return texture == 0 && renderbuffer == 0; }
};

// Layout of a vertex of a flexible vertex format.
struct VertexLayout {
  bool valid = false;
  bool rhw = false;
  UINT stride = 0;
  UINT position = 0;
  int blendWeights = 0;
  int normal = -1, pointSize = -1, diffuse = -1, specular = -1;
  int texCount = 0;
  std::array<int, 8> texOffset{};
  std::array<int, 8> texSize{};
};
VertexLayout DecodeFvf(DWORD fvf);

// Stages that take part in drawing: those before the first disabled (or unknown) colour operation,
// or with a pixel shader those its code reads.
int ActiveStages(const FixedFunctionState& state);

// What kind of texture a stage samples.
enum TextureKind : std::uint8_t { kNoTexture = 0, kTexture2D = 1, kTextureCube = 2 };

// One draw, checked. Vertices come from a GL buffer, or from client memory
// (`vertexData`) that the backend streams; indices likewise.
struct DrawRecord {
  const FixedFunctionState* state = nullptr;
  DrawDirty dirty;
  const VertexLayout* layout = nullptr;  // of state->vertexShader, valid
  GLenum mode = GL_TRIANGLES;
  GLsizei count = 0;  // vertices or indices, at least one
  D3DVIEWPORT8 viewport{};
  Attachment colour, depth;
  std::array<TextureKind, kStages> textureKinds{};
  std::array<GLuint, kStages> textures{};  // resident GL names of the active stages
  // vertices
  GLuint vertexBuffer = 0;
  const void* vertexData = nullptr;
  std::size_t vertexBytes = 0;
  UINT stride = 0;
  GLint firstVertex = 0;  // of a draw without indices
  // indices
  bool indexed = false;
  GLuint indexBuffer = 0;
  const void* indexData = nullptr;
  std::size_t indexBytes = 0;
  std::uintptr_t indexOffset = 0;
  GLenum indexType = GL_UNSIGNED_SHORT;
  GLint baseVertex = 0;
};

}  // namespace d3d8::gl
