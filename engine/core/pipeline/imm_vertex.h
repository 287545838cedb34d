// The standard cluster elements of the drawing pipelines: the caller's 3D
// vertices, camera-space and screen-space vertices, the mesh state and the
// clipper's interpolants.
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"

struct Pipeline;
struct Texture;

// 36 bytes: position, a normal (not read by the generic nodes), colour
// 0xAARRGGBB, texture coordinates.
struct Imm3DVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(Imm3DVertex) == 36);

// Screen-space vertex, the device's pre-transformed format: 28 bytes.
struct Imm2DVertex {
  float x, y, z;
  float rhw;
  std::uint32_t colour;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(Imm2DVertex) == 28);

// Camera space as the object-to-camera matrix gives it: a perspective point
// is in view when 0 <= x <= z and 0 <= y <= z, a parallel one when x and y
// lie in 0..1. Colours are floats on a 0..255 scale.
struct CameraVertex {
  float x, y, z;
  std::uint8_t clipCode;
  std::uint8_t pad[3];
  float r, g, b, a;
  float u, v;
};
static_assert(sizeof(CameraVertex) == 40);

enum ClipCode : std::uint8_t {
  kClipXLow = 0x01,
  kClipXHigh = 0x02,
  kClipYLow = 0x04,
  kClipYHigh = 0x08,
  kClipNear = 0x10,
  kClipFar = 0x20,
};

// Mesh-state flag bits the generic nodes read.
inline constexpr std::uint32_t kMeshTextured = 0x4;
inline constexpr std::uint32_t kMeshPrelit = 0x8;
inline constexpr std::uint32_t kMeshVertexColours = 0x100;

struct MeshState {
  std::uint32_t flags;
  void* source;  // the Imm3DBatch, or the material of a world mesh
  Matrix objectToWorld;
  Matrix objectToCamera;
  float ambient, specular, diffuse;
  Texture* texture;
  std::uint8_t colour[4];  // r, g, b, a
  Pipeline* materialPipeline;
  std::int32_t primitiveType;
  std::uint32_t primitiveCount;
  std::uint32_t vertexCount;
  std::uint32_t clipOr;
  std::uint32_t clipAnd;
  void* mesh;
  void* object;
};

// The new vertex lies at outside + t (inside - outside).
struct Interpolant {
  std::uint16_t newVertex;
  std::uint16_t outsideVertex;
  std::uint16_t insideVertex;
  float t;
};
static_assert(sizeof(Interpolant) == 12);

enum Imm2DPrimitiveType : std::int32_t {
  kPrimitiveNone = 0,
  kPrimitiveLineList = 1,
  kPrimitivePolyLine = 2,
  kPrimitiveTriList = 3,
  kPrimitiveTriStrip = 4,
  kPrimitiveTriFan = 5,
  kPrimitivePointList = 6,
};
