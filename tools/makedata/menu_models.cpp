#include "tools/makedata/menu_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/plugins/animation.h"
#include "engine/world/world_plugin.h"
#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

namespace {

using chunkwriter::Vec3f;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kLighting = 0x20;

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A quad whose front faces `outward`, whatever order its corners come in.
void Face(ShapeBuilder& s, Vec3f a, Vec3f b, Vec3f c, Vec3f d, const Vec3f& outward, std::int16_t material) {
  if (Dot(Cross(Sub(b, a), Sub(c, a)), outward) < 0) std::swap(b, d);
  s.quad(a, b, c, d, material);
}

// A prism of a convex quadrilateral given in the x-z plane (x, z pairs),
// `half` thick along y: the lying-down form of a flat letter.
void Prism(ShapeBuilder& s, const std::array<std::array<float, 2>, 4>& xz, float half, std::int16_t material) {
  float cx = 0, cz = 0;
  for (const auto& p : xz) {
    cx += p[0] / 4;
    cz += p[1] / 4;
  }
  auto at = [&](int i, float y) { return Vec3f{xz[i][0], y, xz[i][1]}; };
  Face(s, at(0, -half), at(1, -half), at(2, -half), at(3, -half), {0, -1, 0}, material);
  Face(s, at(0, half), at(1, half), at(2, half), at(3, half), {0, 1, 0}, material);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const Vec3f out{(xz[i][0] + xz[j][0]) / 2 - cx, 0, (xz[i][1] + xz[j][1]) / 2 - cz};
    Face(s, at(i, -half), at(j, -half), at(j, half), at(i, half), out, material);
  }
}

// A box in the x-z plane, as a prism.
void Block(ShapeBuilder& s, float x0, float z0, float x1, float z1, float half, std::int16_t material) {
  Prism(s, {{{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}}}, half, material);
}

chunkwriter::AtomicGroupRecord Lying(ShapeBuilder s, const char* texture) {
  chunkwriter::MaterialRecord m;
  m.texture = texture;
  s.geometry.materials = {m};
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

ddswriter::Picture Draw(std::uint32_t size, std::uint32_t (*colour)(float x, float y)) {
  ddswriter::Picture p{size, size, {}};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint32_t c = colour((x + 0.5f) / float(size), (y + 0.5f) / float(size));
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

// A bevelled face: bright towards the edges' top-left, a darker rim.
std::uint32_t Bevel(float x, float y, float r, float g, float b) {
  const float edge = std::min(std::min(x, 1 - x), std::min(y, 1 - y));
  const float light = edge < 0.08f ? (x + y < 1 ? 1.25f : 0.6f) : 1.0f - 0.25f * y;
  auto ch = [&](float v) { return std::uint32_t(std::clamp(v * light, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return 0xFF000000u | ch(r) << 16 | ch(g) << 8 | ch(b);
}

std::uint32_t QuestTexel(float x, float y) { return Bevel(x, y, 1.0f, 0.78f, 0.18f); }     // gold
std::uint32_t ExpoTexel(float x, float y) { return Bevel(x, y, 0.95f, 0.30f, 0.15f); }     // red
std::uint32_t LogoKeyTexel(float x, float y) { return Bevel(x, y, 0.85f, 0.88f, 0.95f); }  // silver

// --- the logo keys
// ----------------------------------------------------------------

struct KeyLook {
  float x;  // the plaque's place at rest
  chunkwriter::Colour colour;
  float turn;  // degrees about x the plaque falls in from
};
constexpr KeyLook kKeys[kLogoKeys] = {
    {-700, {235, 80, 70, 255}, 100}, {0, {90, 190, 90, 255}, -110}, {700, {80, 130, 235, 255}, 120}};
constexpr float kCapLift = 260;  // the cap's frame above the plaque's

Quaternion AxisTurn(const Vec3& axis, float degrees) {
  const float h = degrees * kPi / 360.0f;
  return Quaternion{axis * std::sin(h), std::cos(h)};
}

// The plaque falls in turning about x and settles; the cap spins once about
// y. Both end at their rest pose.
Animation* KeyAnimation(const KeyLook& look) {
  constexpr int kTimes = 4;
  constexpr float kAt[kTimes] = {0.0f, 0.55f, 0.8f, kLogoKeyDuration};
  const float plaqueTurn[kTimes] = {look.turn, -0.15f * look.turn, 0.05f * look.turn, 0.0f};
  const float plaqueDrop[kTimes] = {600.0f, -40.0f, 10.0f, 0.0f};
  const float capSpin[kTimes] = {360.0f, 120.0f, 20.0f, 0.0f};
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, kTimes * 2, 0, kLogoKeyDuration);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<StandardKeyFrame*>(a->keys);
  for (int k = 0; k < kTimes; ++k) {
    StandardKeyFrame& plaque = keys[k * 2];
    plaque.q = AxisTurn({1, 0, 0}, plaqueTurn[k]);
    plaque.t = {look.x, plaqueDrop[k], 0};
    StandardKeyFrame& cap = keys[k * 2 + 1];
    cap.q = AxisTurn({0, 1, 0}, capSpin[k]);
    cap.t = {0, kCapLift, 0};
    for (int n = 0; n < 2; ++n) {
      keys[k * 2 + n].time = kAt[k];
      keys[k * 2 + n].previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[(k - 1) * 2 + n]) : nullptr;
    }
  }
  return a;
}

// The extension chunks of the key's three frames: the plaque's frame carries
// the two-node hierarchy, both node frames their ids.
bool KeyFrameExtensions(std::vector<std::vector<std::uint8_t>>& out) {
  const std::uint32_t flags[2] = {0, kHierarchyPopParent};
  const std::int32_t ids[2] = {kLogoKeyPlaqueNode, kLogoKeyCapNode};
  out.assign(3, {});
  for (int f = 1; f <= 2; ++f) {
    Frame* frame = CreateFrame();
    if (frame == nullptr) return false;
    SetFrameNodeId(frame, ids[f - 1]);
    if (f == 1) {
      AnimHierarchy* h = CreateHierarchy(2, flags, ids, 0, static_cast<std::int32_t>(kStandardKeyStreamSize));
      if (h == nullptr || SetFrameHierarchy(frame, h) == nullptr) {
        DestroyHierarchy(h);
        DestroyFrame(frame);
        return false;
      }
    }
    const bool ok =
        Written(out[f], [&](BinaryStream* s) { return WritePluginData(&g_framePluginRegistry, s, frame) != nullptr; });
    DestroyFrame(frame);
    if (!ok) return false;
  }
  return true;
}

chunkwriter::GeometryRecord KeyPart(float halfWidth, float halfHeight, float halfDepth, chunkwriter::Colour colour) {
  ShapeBuilder s;
  chunkwriter::MaterialRecord m;
  m.texture = "logokey";
  m.colour = colour;
  s.geometry.materials = {m};
  s.box({-halfWidth, -halfHeight, -halfDepth}, {halfWidth, halfHeight, halfDepth}, 0);
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  return s.geometry;
}

std::vector<std::uint8_t> KeyGroupBytes(const KeyLook& look, const std::vector<std::vector<std::uint8_t>>& ext) {
  // Frames at rest: the group's root, the plaque, the cap on the plaque.
  chunkwriter::FrameRecord plaque, cap;
  plaque.position[0] = look.x;
  plaque.parent = 0;
  cap.position[1] = kCapLift;
  cap.parent = 1;
  const std::vector<chunkwriter::FrameRecord> frames = {chunkwriter::FrameRecord{}, plaque, cap};
  const chunkwriter::GeometryRecord parts[2] = {KeyPart(260, 200, 40, look.colour),
                                                KeyPart(120, 50, 50, {245, 245, 245, 255})};
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkAtomicGroup, [&](chunkwriter::ChunkWriter& c) {
    c.structChunk([](chunkwriter::ChunkWriter& s) { s.i32(2).i32(0).i32(0); });
    chunkwriter::frameListChunk(c, frames, [&](chunkwriter::ChunkWriter& e, std::size_t i) {
      if (i < ext.size() && !ext[i].empty()) {
        e.bytes(ext[i].data(), ext[i].size());
      } else {
        e.emptyExtension();
      }
    });
    chunkwriter::geometryListChunk(c, parts);
    chunkwriter::atomicChunk(c, {1, 0, 5});
    chunkwriter::atomicChunk(c, {2, 1, 5});
    c.emptyExtension();
  });
  return w.take();
}

// The popups show their symbol from the middle of the box, between its two
// lines of text: the symbol itself is drawn small and low, so that it turns
// in the answer bar under the text rather than over it.
void IntoTheAnswerBar(ShapeBuilder& s) {
  constexpr float kSize = 0.34f, kDrop = -0.66f;
  for (chunkwriter::Vec3f& p : s.geometry.targets[0].positions) p = {p[0] * kSize, p[1] * kSize, p[2] * kSize + kDrop};
}

}  // namespace

chunkwriter::AtomicGroupRecord QuestModel() {
  ShapeBuilder s;
  constexpr float kHalf = 0.07f;
  // The dot and the stem.
  Block(s, -0.08f, -0.5f, 0.08f, -0.34f, kHalf, 0);
  Block(s, -0.07f, -0.26f, 0.07f, 0.0f, kHalf, 0);
  // The hook: from below its centre round the right and over the top to the
  // left.
  constexpr float kCz = 0.2f, kInner = 0.14f, kOuter = 0.28f;
  constexpr int kSegments = 10;
  constexpr float kFrom = -90.0f, kTo = 200.0f;
  for (int i = 0; i < kSegments; ++i) {
    const float t0 = (kFrom + (kTo - kFrom) * i / kSegments) * kPi / 180.0f;
    const float t1 = (kFrom + (kTo - kFrom) * (i + 1) / kSegments) * kPi / 180.0f;
    auto p = [&](float t, float r) { return std::array<float, 2>{r * std::cos(t), kCz + r * std::sin(t)}; };
    Prism(s, {{p(t0, kInner), p(t0, kOuter), p(t1, kOuter), p(t1, kInner)}}, kHalf, 0);
  }
  IntoTheAnswerBar(s);
  return Lying(std::move(s), "quest");
}

chunkwriter::AtomicGroupRecord ExpoModel() {
  ShapeBuilder s;
  constexpr float kHalf = 0.07f;
  Block(s, -0.09f, -0.5f, 0.09f, -0.32f, kHalf, 0);
  // The bar, narrowing downwards.
  Prism(s, {{{-0.06f, -0.22f}, {0.06f, -0.22f}, {0.12f, 0.5f}, {-0.12f, 0.5f}}}, kHalf, 0);
  IntoTheAnswerBar(s);
  return Lying(std::move(s), "expo");
}

chunkwriter::AtomicGroupRecord ReplayModel() {
  ShapeBuilder s;
  // The ring: an open arc round the origin, from the arrow's foot back round
  // to just short of it.
  constexpr float kInner = 22.0f, kOuter = 32.0f, kHalf = 4.0f;
  constexpr int kSegments = 20;
  constexpr float kFrom = 40.0f, kTo = 330.0f;
  auto p = [](float degrees, float r) {
    const float t = degrees * kPi / 180.0f;
    return std::array<float, 2>{r * std::cos(t), r * std::sin(t)};
  };
  for (int i = 0; i < kSegments; ++i) {
    const float a0 = kFrom + (kTo - kFrom) * float(i) / kSegments;
    const float a1 = kFrom + (kTo - kFrom) * float(i + 1) / kSegments;
    Prism(s, {{p(a0, kInner), p(a0, kOuter), p(a1, kOuter), p(a1, kInner)}}, kHalf, 0);
  }
  // The arrow head at the arc's start, pointing on round the ring (towards
  // smaller angles), wider than the ring.
  // A triangle as a prism of four corners, the fourth just outside the middle
  // of its last side, so that no face is degenerate.
  constexpr float kMid = (kInner + kOuter) / 2.0f;
  const std::array<float, 2> foot = p(kFrom, kInner - 8.0f), head = p(kFrom, kOuter + 8.0f),
                             tip = p(kFrom - 24.0f, kMid);
  const float cx = (foot[0] + head[0] + tip[0]) / 3.0f, cz = (foot[1] + head[1] + tip[1]) / 3.0f;
  std::array<float, 2> bulge{(foot[0] + tip[0]) / 2.0f, (foot[1] + tip[1]) / 2.0f};
  const float ox = bulge[0] - cx, oz = bulge[1] - cz, ol = std::hypot(ox, oz);
  bulge = {bulge[0] + 1.5f * ox / ol, bulge[1] + 1.5f * oz / ol};
  Prism(s, {{foot, head, tip, bulge}}, kHalf, 0);
  chunkwriter::MaterialRecord m;
  m.colour = {250, 196, 40, 255};
  s.geometry.materials = {m};
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

namespace {

// An untextured lit model of the shapes' materials in the colours given.
chunkwriter::AtomicGroupRecord Coloured(ShapeBuilder s, std::initializer_list<std::array<std::uint8_t, 4>> colours) {
  for (const auto& c : colours) {
    chunkwriter::MaterialRecord m;
    m.colour = {c[0], c[1], c[2], c[3]};
    s.geometry.materials.push_back(m);
  }
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

}  // namespace

chunkwriter::AtomicGroupRecord SafeModel() {
  ShapeBuilder s;
  // The body, the door standing proud of it front and back, the dial and the
  // handle on the door, and two feet.
  Block(s, -0.5f, -0.45f, 0.5f, 0.5f, 0.4f, 0);
  Block(s, -0.4f, -0.35f, 0.4f, 0.4f, 0.43f, 1);
  Block(s, -0.1f, 0.05f, 0.1f, 0.25f, 0.47f, 2);
  Block(s, 0.22f, -0.05f, 0.3f, 0.15f, 0.47f, 2);
  Block(s, -0.45f, -0.5f, -0.3f, -0.45f, 0.35f, 0);
  Block(s, 0.3f, -0.5f, 0.45f, -0.45f, 0.35f, 0);
  return Coloured(std::move(s), {{70, 78, 92, 255}, {120, 130, 146, 255}, {214, 176, 64, 255}});
}

chunkwriter::AtomicGroupRecord MemoryUnitModel() {
  ShapeBuilder s;
  // The card, its label standing proud of both faces and the contacts at its foot.
  Block(s, -0.3f, -0.5f, 0.3f, 0.5f, 0.08f, 0);
  Block(s, -0.22f, -0.05f, 0.22f, 0.4f, 0.1f, 1);
  Block(s, -0.24f, -0.5f, 0.24f, -0.38f, 0.1f, 2);
  return Coloured(std::move(s), {{40, 44, 56, 255}, {230, 234, 240, 255}, {214, 176, 64, 255}});
}

bool MenuModelFiles(PackFiles& files) {
  // textures
  std::uint32_t (*texels[])(float, float) = {QuestTexel, ExpoTexel, LogoKeyTexel};
  for (int i = 0; i < 3; ++i) {
    files.push_back({std::string("menu\\textures\\") + kMenuModelTextures[i] + ".dds",
                     ddswriter::ArgbFile(Draw(64, texels[i]), true).bytes()});
  }
  // the marks
  for (auto [name, group] : {std::pair{"menu\\quest.dff", QuestModel()}, std::pair{"menu\\expo.dff", ExpoModel()},
                             std::pair{"menu\\replay.dff", ReplayModel()}, std::pair{"menu\\safe.dff", SafeModel()},
                             std::pair{"menu\\munit.dff", MemoryUnitModel()}}) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, group);
    files.push_back({name, w.take()});
  }
  // the logo keys, through the engine's hierarchy and animation writers
  std::vector<std::vector<std::uint8_t>> ext;
  if (!KeyFrameExtensions(ext)) return false;
  for (int k = 0; k < kLogoKeys; ++k) {
    const std::string base = "menu\\logokey" + std::to_string(k + 1);
    files.push_back({base + ".dff", KeyGroupBytes(kKeys[k], ext)});
    Animation* a = KeyAnimation(kKeys[k]);
    std::vector<std::uint8_t> bytes;
    const bool ok = a != nullptr && Written(bytes, [&](BinaryStream* s) { return WriteAnimation(a, s); });
    if (a != nullptr) DestroyAnimation(a);
    if (!ok) return false;
    files.push_back({base + ".anm", std::move(bytes)});
  }
  return true;
}

bool AddMenuModels(PackFiles& files) {
  D3D8SessionOptions options;
  options.attach = [] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
  };
  D3D8Session session(options);
  if (!session.ok() || !MenuModelFiles(files)) {
    std::fprintf(stderr, "makedata: cannot make the menu models\n");
    return false;
  }
  return true;
}

}  // namespace makedata
