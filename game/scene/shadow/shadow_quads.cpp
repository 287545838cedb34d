#include "game/scene/shadow/shadow_quads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/world/atomic.h"
#include "game/scene/shadow/render_texture_camera.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/handle_utils.h"
#include "platform/d3dx/d3dx8math.h"

namespace shadow {

namespace {

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

// Textured, with the flags every batch carries.
constexpr std::uint32_t kQuadTransformFlags = 25;
constexpr float kLineLength = 1000.0f;

}  // namespace

bool SourceOrientation(Matrix* out, float x, float y, float z) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (x == 0 && y == 0 && z == 0)) return false;
  const D3DXVECTOR3 eye{0, 0, 0}, at{x, y, z};
  const D3DXVECTOR3 up = x == 0 && z == 0 ? D3DXVECTOR3{0, 0, 1} : D3DXVECTOR3{0, 1, 0};
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  SetMatrixIdentity(out);
  // The view matrix's columns are the camera's axes in the world.
  out->right = Vec3{view._11, view._21, view._31};
  out->up = Vec3{view._12, view._22, view._32};
  out->at = Vec3{view._13, view._23, view._33};
  out->pos = Vec3{0, 0, 0};
  out->flags = 0;
  return true;
}

int GroundFootprint(const Matrix& frame, float w, float h, float intensity, Footprint* out) {
  const float xs[4] = {w, -w, w, -w}, ys[4] = {h, h, -h, -h};
  const D3DXPLANE ground{0, 1, 0, 0};
  int missed = 0;
  for (int i = 0; i < 4; ++i) {
    const Vec3 p = frame.pos + frame.right * xs[i] + frame.up * ys[i];
    const Vec3 q = p + frame.at * kLineLength;
    const D3DXVECTOR3 v1{p.x, p.y, p.z}, v2{q.x, q.y, q.z};
    D3DXVECTOR3 hit{0, 0, 0};
    if (D3DXPlaneIntersectLine(&hit, &ground, &v1, &v2) == nullptr) {
      hit = D3DXVECTOR3{0, 0, 0};
      ++missed;
    }
    out->corners[i] = Vec3{hit.x, hit.y, hit.z};
    const Vec3 d = out->corners[i] - frame.pos;
    const float distance = std::sqrt(DotVec3(d, d));
    float ratio = distance > 0 ? 2.0f * w / distance : 1.0f;
    if (!(ratio >= 0)) ratio = 0;
    ratio = std::min(ratio, 1.0f);
    out->strengths[i] = static_cast<std::uint8_t>(std::clamp(std::trunc(ratio * intensity), 0.0f, 255.0f));
  }
  return missed;
}

void BuildQuad(const Footprint& footprint, Imm3DVertex* out) {
  static constexpr int kOrder[kQuadVertices] = {0, 1, 2, 2, 1, 3};
  static constexpr float kU[kQuadVertices] = {0, 1, 0, 0, 1, 1}, kV[kQuadVertices] = {0, 0, 1, 1, 0, 1};
  for (int k = 0; k < kQuadVertices; ++k) {
    const Vec3& c = footprint.corners[kOrder[k]];
    const std::uint32_t colour = std::uint32_t(footprint.strengths[kOrder[k]]) * 0x01010101u;
    out[k] = Imm3DVertex{c.x, c.y, c.z, 0, 1, 0, colour, kU[k], kV[k]};
  }
}

void AimCamera(RenderTextureCamera& camera, const Matrix& source, const BoundingSphere& sphere) {
  camera.setViewMatrix(source);
  camera.setViewWindow(sphere.radius * 1.01f);
  camera.setPosition(sphere.centre);
}

bool GroupSphere(AtomicGroup* group, BoundingSphere* out) {
  if (group == nullptr) return false;
  struct Union {
    BoundingSphere sphere;
    bool any;
  } u{{}, false};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* data) -> Atomic* {
        auto* acc = static_cast<Union*>(data);
        if (GetAtomicFrame(atomic) == nullptr) return atomic;
        const BoundingSphere* s = GetAtomicWorldBoundingSphere(atomic);
        if (s == nullptr) return atomic;
        if (!acc->any) {
          acc->sphere = *s;
          acc->any = true;
        } else {
          MergeSpheres(&acc->sphere, &acc->sphere, s);
        }
        return atomic;
      },
      &u);
  if (!u.any) return false;
  *out = u.sphere;
  return true;
}

void DrawQuads(const QuadDraw* quads, int count, const Matrix* matrix) {
  if (count <= 0) return;
  // The states are the same for every quad: set once around them all.
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateZWriteEnable, 0);
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateDestBlend, 4);  // the court times one minus the shadow
  SetState(kRenderStateSrcBlend, 1);
  SetZBias(15);
  for (int i = 0; i < count; ++i) {
    if (quads[i].quads <= 0) continue;
    SetRenderState(kRenderStateTextureRaster, quads[i].raster);
    if (TransformImm3DVertices(quads[i].vertices, std::uint32_t(quads[i].quads * kQuadVertices), matrix,
                               kQuadTransformFlags) != nullptr) {
      RenderImm3DPrimitive(kPrimitiveTriList);
      EndImm3D();
    }
  }
  SetState(kRenderStateDestBlend, 6);
  SetState(kRenderStateSrcBlend, 5);
  SetZBias(0);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

Imm3DVertex* AllocateQuads(int n) {
  if (n <= 0) return nullptr;
  void* block = GetEngineInstance()->memoryFunctions.allocate(std::size_t(n) * kQuadVertices * sizeof(Imm3DVertex));
  if (block != nullptr) std::memset(block, 0, std::size_t(n) * kQuadVertices * sizeof(Imm3DVertex));
  return static_cast<Imm3DVertex*>(block);
}

void FreeQuads(Imm3DVertex* quads) {
  if (quads != nullptr) GetEngineInstance()->memoryFunctions.free(quads);
}

}  // namespace shadow
