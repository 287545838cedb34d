#include "game/scene/shadow/shadow_quads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_imm.h"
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
// Position, colour, u and v: kImm3DTexturedVertexFormat.
constexpr std::uint32_t kResidentStride = 24;

// A vertex while it is cut: position, the colour's four bytes and the
// texture coordinates, all interpolated alike along an edge.
struct CutVertex {
  std::array<float, 9> a;
};
constexpr std::size_t kCutU = 7, kCutV = 8;

CutVertex ToCut(const Imm3DVertex& v) {
  CutVertex c{};
  c.a = {v.x, v.y, v.z, 0, 0, 0, 0, v.u, v.v};
  for (std::size_t b = 0; b < 4; ++b) c.a[3 + b] = float((v.colour >> (8 * b)) & 0xFFu);
  return c;
}

// The normal is the quad's one.
Imm3DVertex FromCut(const CutVertex& c, const Imm3DVertex& quad) {
  std::uint32_t colour = 0;
  for (std::size_t b = 0; b < 4; ++b) colour |= std::uint32_t(std::clamp(std::lround(c.a[3 + b]), 0L, 255L)) << (8 * b);
  return Imm3DVertex{c.a[0], c.a[1], c.a[2], quad.nx, quad.ny, quad.nz, colour, c.a[kCutU], c.a[kCutV]};
}

// A point in texture coordinates, and the side of a line there that is
// kept: where the point's product with (du, dv) is at least `least`.
using Point = std::array<float, 2>;
struct HalfPlane {
  float du, dv, least;
};

// Keeps the part of the polygon on the kept side of the line. A crossing is
// worked out from the edge's ends in one order whichever way the edge runs,
// so that the two triangles cut their shared diagonal at the very same point
// and no seam opens or doubles between them.
void ClipPolygon(std::vector<CutVertex>* polygon, const HalfPlane& h) {
  auto side = [&](const CutVertex& p) { return p.a[kCutU] * h.du + p.a[kCutV] * h.dv - h.least; };
  std::vector<CutVertex> out;
  const std::size_t n = polygon->size();
  for (std::size_t i = 0; i < n; ++i) {
    const CutVertex& current = (*polygon)[i];
    const CutVertex& next = (*polygon)[(i + 1) % n];
    const bool in = side(current) >= 0;
    if (in) out.push_back(current);
    if (in == (side(next) >= 0)) continue;
    const bool forward = Point{current.a[kCutU], current.a[kCutV]} < Point{next.a[kCutU], next.a[kCutV]};
    const CutVertex& p = forward ? current : next;
    const CutVertex& q = forward ? next : current;
    const float sp = side(p), sq = side(q);
    const float t = sp / (sp - sq);
    CutVertex r{};
    for (std::size_t k = 0; k < r.a.size(); ++k) r.a[k] = p.a[k] + t * (q.a[k] - p.a[k]);
    out.push_back(r);
  }
  *polygon = std::move(out);
}

// The sides' normals, evenly spread around a turn: with the diagonals as
// well as the axes, the sides follow a caster's outline seen at a slant far
// closer than a rectangle does, for a few more vertices. A small blurred
// texture is a round blob that eight sides already hug; a large one (the
// net's long band, at the slant of its source) takes more.
constexpr int kSmallTextureSides = 8, kLargeTextureSides = 32, kLargestSmallTexture = 64;

// The sides, in texture coordinates, of the polygon that holds every point
// where the filter reads a texel of at least `least` in a colour channel:
// none when there is no such texel. False when the raster cannot be read
// texel by texel.
bool ShadedSides(Raster* raster, int least, std::vector<HalfPlane>* sides) {
  if (raster == nullptr) return false;
  const std::uint32_t format = GetRasterFormat(raster);
  const std::uint32_t pixel = format & kRasterFormatPixelMask;
  if ((format & (kRasterFormatMipmap | kRasterFormatAutoMipmap)) != 0 || GetRasterDepth(raster) != 32 ||
      (pixel != kRasterFormat8888 && pixel != kRasterFormat888))
    return false;
  const int w = GetRasterWidth(raster), h = GetRasterHeight(raster);
  if (w <= 0 || h <= 0) return false;
  const std::uint8_t* texels = LockRaster(raster, 0, kRasterLockRead);
  if (texels == nullptr) return false;
  const std::size_t stride = std::size_t(GetRasterStride(raster));
  // A bilinear read at x (in texels) weighs texel i where |x - i - 0.5| < 1;
  // a sixteenth more for the rasteriser's rounding of the coordinates.
  constexpr float kReach = 1.0f + 1.0f / 16.0f;
  const std::size_t count = std::max(w, h) > kLargestSmallTexture ? kLargeTextureSides : kSmallTextureSides;
  std::vector<HalfPlane> bounds(count);
  for (std::size_t k = 0; k < count; ++k) {
    const float angle = float(k) * 6.2831853f / float(count);
    bounds[k] = {std::cos(angle), std::sin(angle), HUGE_VALF};
  }
  bool any = false;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = texels + std::size_t(y) * stride;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* t = row + std::size_t(x) * 4;
      // blue, green, red: the alpha byte does not reach the blend
      if (std::max({t[0], t[1], t[2]}) < least) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    any = true;
    const float top = (float(y) + 0.5f - kReach) / float(h), bottom = (float(y) + 0.5f + kReach) / float(h);
    const float left = (float(first) + 0.5f - kReach) / float(w), right = (float(last) + 0.5f + kReach) / float(w);
    for (const Point& c : {Point{left, top}, Point{right, top}, Point{left, bottom}, Point{right, bottom}})
      for (HalfPlane& b : bounds) b.least = std::min(b.least, c[0] * b.du + c[1] * b.dv);
  }
  UnlockRaster(raster);
  sides->clear();
  if (any) sides->assign(bounds.begin(), bounds.end());
  return true;
}

// The least texel whose shade under the quad's strongest vertex colour
// reaches a whole step. The blend takes the texel times the colour, rounded
// to a byte: a product below one step takes at most one step off a pixel,
// within the rounding of the blend itself, and none off a pixel darker than
// half the scale; a bilinear read is never more than the largest texel it
// weighs. 256 (none) for a quad without colour.
int LeastShadingTexel(const Imm3DVertex* quad) {
  int strongest = 0;
  for (int k = 0; k < kQuadVertices; ++k)
    for (int b = 0; b < 3; ++b) strongest = std::max(strongest, int((quad[k].colour >> (8 * b)) & 0xFFu));
  // texel x strongest >= 255, in whole texels
  return strongest > 0 ? std::min(256, (254 + strongest) / strongest) : 256;
}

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
    const int vertices = quads[i].vertexCount > 0 ? quads[i].vertexCount : quads[i].quads * kQuadVertices;
    if (vertices <= 0) continue;
    SetRenderState(kRenderStateTextureRaster, quads[i].raster);
    if (quads[i].resident != nullptr && quads[i].resident->draw(quads[i].first, vertices, matrix)) continue;
    if (TransformImm3DVertices(quads[i].vertices, std::uint32_t(vertices), matrix, kQuadTransformFlags) != nullptr) {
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

int CutQuadToShade(const Imm3DVertex* quad, Raster* raster, std::vector<Imm3DVertex>* out) {
  std::vector<HalfPlane> sides;
  const bool readable = ShadedSides(raster, LeastShadingTexel(quad), &sides);
  // The whole texture inside every side: the quad stays as it is.
  const bool whole = !readable || (!sides.empty() && std::all_of(sides.begin(), sides.end(), [](const HalfPlane& h) {
    for (const Point& c : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}})
      if (c[0] * h.du + c[1] * h.dv < h.least) return false;
    return true;
  }));
  if (whole) {
    out->insert(out->end(), quad, quad + kQuadVertices);
    return kQuadVertices;
  }
  if (sides.empty()) return 0;
  const std::size_t before = out->size();
  for (int t = 0; t < 2; ++t) {
    std::vector<CutVertex> polygon{ToCut(quad[3 * t]), ToCut(quad[3 * t + 1]), ToCut(quad[3 * t + 2])};
    for (const HalfPlane& h : sides) ClipPolygon(&polygon, h);
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i)
      out->insert(out->end(),
                  {FromCut(polygon[0], quad[0]), FromCut(polygon[i], quad[0]), FromCut(polygon[i + 1], quad[0])});
  }
  return int(out->size() - before);
}

void ResidentQuads::assign(const Imm3DVertex* vertices, int count) {
  release();
  vertexCount_ = std::max(count, 0);
  records_.assign(std::size_t(vertexCount_) * kResidentStride, 0);
  // position, colour, u and v, as the immediate draw sends them
  for (int i = 0; i < vertexCount_; ++i) {
    const Imm3DVertex& v = vertices[i];
    const float position[3] = {v.x, v.y, v.z}, uv[2] = {v.u, v.v};
    std::uint8_t* out = records_.data() + std::size_t(i) * kResidentStride;
    std::memcpy(out, position, sizeof position);
    std::memcpy(out + 12, &v.colour, 4);
    std::memcpy(out + 16, uv, sizeof uv);
  }
}

void ResidentQuads::release() {
  if (buffer_ != nullptr) ReturnVertexBuffer(buffer_);
  buffer_ = nullptr;
}

bool ResidentQuads::draw(int first, int count, const Matrix* matrix) {
  if (first < 0 || count <= 0 || count > vertexCount_ - first || GetD3D8Device() == nullptr) return false;
  if (buffer_ == nullptr) {
    // first use, or emptied by a device reset
    const auto bytes = std::uint32_t(records_.size());
    BYTE* data = nullptr;
    if (!AcquireVertexBuffer(kImm3DTexturedVertexFormat, bytes, &buffer_) || buffer_ == nullptr) return false;
    if (FAILED(buffer_->Lock(0, bytes, &data, 0)) || data == nullptr) {
      release();
      return false;
    }
    std::memcpy(data, records_.data(), records_.size());
    buffer_->Unlock();
    ++writes_;
  }
  // what the immediate draw sets for an unlit textured batch
  SetDeviceWorldMatrix(matrix);
  SetImm3DDeviceStates(kImm3DTexturedVertexFormat, true);
  SetDeviceStreamSource(0, buffer_, kResidentStride);
  return DrawDevicePrimitive(D3DPT_TRIANGLELIST, UINT(first), UINT(count));
}

bool IsGroundParallelogram(const Imm3DVertex* quad) {
  const Imm3DVertex &c0 = quad[0], &c1 = quad[1], &c2 = quad[2], &c3 = quad[5];
  const bool built = c0.u == 0 && c0.v == 0 && c1.u == 1 && c1.v == 0 && c2.u == 0 && c2.v == 1 && c3.u == 1 &&
                     c3.v == 1 && quad[3].u == 0 && quad[3].v == 1 && quad[4].u == 1 && quad[4].v == 0;
  if (!built) return false;
  const float extent =
      std::max({std::abs(c1.x - c0.x), std::abs(c1.z - c0.z), std::abs(c2.x - c0.x), std::abs(c2.z - c0.z)});
  const float slack = 1e-4f * extent + 1e-3f;
  for (const Imm3DVertex* c : {&c0, &c1, &c2, &c3})
    if (!(std::abs(c->y) <= slack)) return false;
  if (!(std::abs(c0.x + c3.x - c1.x - c2.x) <= slack && std::abs(c0.z + c3.z - c1.z - c2.z) <= slack)) return false;
  for (int b = 0; b < 4; ++b) {
    auto at = [b](const Imm3DVertex& v) { return int((v.colour >> (8 * b)) & 0xFFu); };
    if (at(c0) + at(c3) != at(c1) + at(c2)) return false;
  }
  return true;
}

bool LayShadow(const Imm3DVertex* quad, Raster* raster, float minX, float minZ, float texel, int w, int h,
               float* keep) {
  if (quad == nullptr || raster == nullptr || keep == nullptr || !(texel > 0) || w <= 0 || h <= 0 ||
      !IsGroundParallelogram(quad))
    return false;
  const std::uint32_t format = GetRasterFormat(raster), pixel = format & kRasterFormatPixelMask;
  if ((format & (kRasterFormatMipmap | kRasterFormatAutoMipmap)) != 0 || GetRasterDepth(raster) != 32 ||
      (pixel != kRasterFormat8888 && pixel != kRasterFormat888))
    return false;
  const int tw = GetRasterWidth(raster), th = GetRasterHeight(raster);
  if (tw <= 0 || th <= 0) return false;
  const Imm3DVertex &c0 = quad[0], &c1 = quad[1], &c2 = quad[2], &c3 = quad[5];
  const float ax = c1.x - c0.x, az = c1.z - c0.z, bx = c2.x - c0.x, bz = c2.z - c0.z;
  const float det = ax * bz - az * bx;
  // A quad without area covers no pixel.
  if (!(std::abs(det) > 1e-6f) || !std::isfinite(det)) return true;
  const std::uint8_t* texels = LockRaster(raster, 0, kRasterLockRead);
  if (texels == nullptr) return false;
  const std::size_t stride = std::size_t(GetRasterStride(raster));
  auto channel = [](const Imm3DVertex& v, int shift) { return float((v.colour >> shift) & 0xFFu); };
  // red, green, blue: the colour's bytes 2, 1, 0 and the texel's bytes 2, 1, 0
  const int shifts[3] = {16, 8, 0};
  const float left = std::min({c0.x, c1.x, c2.x, c3.x}), right = std::max({c0.x, c1.x, c2.x, c3.x});
  const float top = std::min({c0.z, c1.z, c2.z, c3.z}), bottom = std::max({c0.z, c1.z, c2.z, c3.z});
  const int x0 = std::max(0, int(std::floor((left - minX) / texel - 0.5f)));
  const int x1 = std::min(w - 1, int(std::ceil((right - minX) / texel - 0.5f)));
  const int y0 = std::max(0, int(std::floor((top - minZ) / texel - 0.5f)));
  const int y1 = std::min(h - 1, int(std::ceil((bottom - minZ) / texel - 0.5f)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float dx = minX + (float(x) + 0.5f) * texel - c0.x, dz = minZ + (float(y) + 0.5f) * texel - c0.z;
      const float u = (dx * bz - dz * bx) / det, v = (ax * dz - az * dx) / det;
      if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1)) continue;
      // the bilinear read the device makes, clamped at the texture's edge
      const float fx = u * float(tw) - 0.5f, fy = v * float(th) - 0.5f;
      const int sx = int(std::floor(fx)), sy = int(std::floor(fy));
      const float wx = fx - float(sx), wy = fy - float(sy);
      float* k = keep + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
      for (int c = 0; c < 3; ++c) {
        const int byte = 2 - c;
        auto read = [&](int tx, int ty) {
          tx = std::clamp(tx, 0, tw - 1), ty = std::clamp(ty, 0, th - 1);
          return float(texels[std::size_t(ty) * stride + std::size_t(tx) * 4 + std::size_t(byte)]);
        };
        const float shade = (read(sx, sy) * (1 - wx) + read(sx + 1, sy) * wx) * (1 - wy) +
                            (read(sx, sy + 1) * (1 - wx) + read(sx + 1, sy + 1) * wx) * wy;
        const float strength = channel(c0, shifts[c]) + u * (channel(c1, shifts[c]) - channel(c0, shifts[c])) +
                               v * (channel(c2, shifts[c]) - channel(c0, shifts[c]));
        k[c] *= 1.0f - std::clamp(shade / 255.0f * strength / 255.0f, 0.0f, 1.0f);
      }
    }
  UnlockRaster(raster);
  return true;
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
