// Draws atomics through immediate 3D, shaded from their normals and coloured
// by their materials, for pictures taken before the world pipelines exist.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/frame.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "tests/app/view/immediate.h"

// Returns the atomic when it was drawn or had nothing to draw, and null only when DrawTriangles
// fails. It is called between beginUpdate and endUpdate.
inline Atomic* DrawAtomicImmediate(Atomic* atomic) {
  const Geometry* g = atomic->geometry;
  if (g == nullptr || g->morphTargets == nullptr || g->triangleCount == 0) return atomic;
  const Matrix* world = GetFrameWorldMatrix(GetAtomicFrame(atomic));
  const MorphTarget& target = g->morphTargets[0];
  const Vec3 light{0.4f, 0.8f, -0.45f};
  // Shared corners are not indexed: each triangle adds three vertices of its own.
  std::vector<Imm3DVertex> vertices;
  for (std::int32_t t = 0; t < g->triangleCount; ++t) {
    const GeometryTriangle& tri = g->triangles[t];
    RGBA colour{200, 200, 200, 255};
    // A triangle whose material number is out of range keeps the light grey.
    if (tri.material >= 0 && tri.material < g->materials.count) colour = g->materials.materials[tri.material]->color;
    for (std::uint16_t index : tri.vertex) {
      Vec3 p = target.positions[index];
      TransformPoints(&p, &p, 1, world);
      float shade = 0.8f;
      // Normals are turned by the three axes without the position, as they are directions. A
      // normal pointing straight up gives 0.35 + 0.65 * 0.8 = 0.87, so a grey of 200 becomes 174.
      // Without normals the shade stays 0.8.
      if (target.normals != nullptr) {
        const Vec3 n0 = target.normals[index];
        const Vec3 n{world->right.x * n0.x + world->up.x * n0.y + world->at.x * n0.z,
                     world->right.y * n0.x + world->up.y * n0.y + world->at.y * n0.z,
                     world->right.z * n0.x + world->up.z * n0.y + world->at.z * n0.z};
        shade = 0.35f + 0.65f * std::max(0.0f, DotVec3(n, light));
      }
      auto channel = [&](std::uint8_t c) { return std::uint32_t(std::min(255.0f, c * shade)); };
      const std::uint32_t argb =
          0xFF000000u | channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
      vertices.push_back(Imm3DVertex{p.x, p.y, p.z, 0, 0, 0, argb, 0, 0});
    }
  }
  return DrawTriangles(vertices) ? atomic : nullptr;
}
