#include "tools/makedata/player_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/extensions/atomic_group_vectors.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/player/wardrobe.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/clothing_textures.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/player_skeleton.h"
#include "tools/makedata/sample_player.h"

namespace makedata {

namespace {

using namespace player;
using chunkwriter::Colour;
using chunkwriter::Vec2f;
using chunkwriter::Vec3f;

// --- building geometry ----------------------------------------------------------

struct Influence {
  int node;
  float weight;
};
using Influences = std::vector<Influence>;

struct Ring {
  Vec3f centre;
  float rx, rz;  // half extents across x and z
  float ny;      // the up part of the ring's normals (a sphere's latitude)
  Influences bones;
};

class SkinnedShape {
 public:
  chunkwriter::GeometryRecord geometry;
  std::vector<std::uint8_t> boneIndices;  // 4 per vertex
  std::vector<float> weights;             // 4 per vertex

  std::uint16_t vertex(const Vec3f& p, const Vec3f& n, const Vec2f& uv, const Influences& bones) {
    if (geometry.targets.empty()) {
      geometry.targets.emplace_back();
      geometry.texCoords.emplace_back();
    }
    auto& target = geometry.targets[0];
    const auto index = static_cast<std::uint16_t>(target.positions.size());
    target.positions.push_back(p);
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    target.normals.push_back(l > 0 ? Vec3f{n[0] / l, n[1] / l, n[2] / l} : Vec3f{0, 1, 0});
    geometry.texCoords[0].push_back(uv);
    // The heaviest bone first, as the blend's shortcut expects.
    Influences sorted = bones;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    for (std::size_t k = 0; k < 4; ++k) {
      boneIndices.push_back(k < sorted.size() ? static_cast<std::uint8_t>(sorted[k].node) : 0);
      weights.push_back(k < sorted.size() ? sorted[k].weight : 0.0f);
    }
    return index;
  }

  // a, b, c counter-clockwise seen from the front, as the court's faces are
  // written and the device's culling keeps them.
  void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::int16_t material) {
    geometry.triangles.push_back({a, b, c, material});
  }

  // Rings joined side by side; segment j (rings j and j + 1) takes
  // material(j, side). Caps close the ends at the given poles (first and last).
  // uv, when given, maps a vertex (its position, its azimuth in degrees and
  // the tube's own v) to its texture coordinates.
  using TubeUv = std::function<Vec2f(const Vec3f& p, float azimuth, float v)>;
  void tube(std::vector<Ring> rings, std::function<std::int16_t(int, int)> material, std::optional<Vec3f> first = {},
            std::optional<Vec3f> last = {}, int sides = 8, const TubeUv& uv = {}) {
    // Wound for rings that climb: a tube given downwards is turned round.
    if (rings.back().centre[1] < rings.front().centre[1]) {
      std::reverse(rings.begin(), rings.end());
      const int n = int(rings.size());
      material = [material, n](int j, int k) { return material(n - 2 - j, k); };
      std::swap(first, last);
    }
    const std::optional<Vec3f>& bottom = first;
    const std::optional<Vec3f>& top = last;
    std::vector<std::vector<std::uint16_t>> ids(rings.size());
    for (std::size_t r = 0; r < rings.size(); ++r) {
      const Ring& ring = rings[r];
      const float s = std::sqrt(std::max(0.0f, 1 - ring.ny * ring.ny));
      for (int k = 0; k <= sides; ++k) {
        const float a = 2 * std::numbers::pi_v<float> * float(k) / float(sides);
        const float c = std::cos(a), n = std::sin(a);
        const Vec3f p{ring.centre[0] + ring.rx * c, ring.centre[1], ring.centre[2] + ring.rz * n};
        const float big = std::max(ring.rx, ring.rz);
        const Vec3f normal{s * c * big / ring.rx, ring.ny, s * n * big / ring.rz};
        const float v = float(r) / float(rings.size() - 1);
        ids[r].push_back(vertex(p, normal,
                                uv ? uv(p, 360.0f * float(k) / float(sides), v) : Vec2f{float(k) / float(sides), v},
                                ring.bones));
      }
    }
    for (std::size_t r = 0; r + 1 < rings.size(); ++r)
      for (int k = 0; k < sides; ++k) {
        const std::int16_t m = material(int(r), k);
        const std::uint16_t a = ids[r][k + 1], b = ids[r][k], c = ids[r + 1][k], d = ids[r + 1][k + 1];
        triangle(a, b, c, m);
        triangle(a, c, d, m);
      }
    auto cap = [&](const Vec3f& pole, std::size_t r, bool up) {
      const float v = up ? 1.0f : 0.0f;
      const std::uint16_t centre =
          vertex(pole, {0, up ? 1.0f : -1.0f, 0}, uv ? uv(pole, 90, v) : Vec2f{0.5f, v}, rings[r].bones);
      const std::int16_t m = material(up ? int(rings.size()) - 2 : 0, 0);
      for (int k = 0; k < sides; ++k) {
        if (up) {
          triangle(centre, ids[r][k + 1], ids[r][k], m);
        } else {
          triangle(centre, ids[r][k], ids[r][k + 1], m);
        }
      }
    };
    if (bottom) cap(*bottom, 0, false);
    if (top) cap(*top, rings.size() - 1, true);
  }

  // A box with four vertices per face, each face its own normal.
  void box(const Vec3f& lo, const Vec3f& hi, std::int16_t material, const Influences& bones) {
    const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
    const Vec3f faces[6][4] = {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},
                               {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},
                               {{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}},
                               {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}},
                               {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}},
                               {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}};
    const Vec3f normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const Vec2f uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int f = 0; f < 6; ++f) {
      std::uint16_t v[4];
      for (int i = 0; i < 4; ++i) v[i] = vertex(faces[f][i], normals[f], uvs[i], bones);
      triangle(v[0], v[1], v[2], material);
      triangle(v[0], v[2], v[3], material);
    }
  }
  // A patch of an ellipsoid around `centre` with half axes `radii`, between
  // two polar angles (0 at the top) and two azimuths (0 along +x, 90 ahead),
  // in degrees, facing out.
  void shell(const Vec3f& centre, const Vec3f& radii, float polarTop, float polarBottom, float azimuthFrom,
             float azimuthTo, int rings, int sides, std::int16_t material, const Influences& bones) {
    constexpr float kRad = std::numbers::pi_v<float> / 180;
    std::vector<std::vector<std::uint16_t>> ids(std::size_t(rings) + 1);
    for (int j = 0; j <= rings; ++j) {
      // Climbing from the lowest ring, as the tubes are wound.
      const float polar = (polarBottom + (polarTop - polarBottom) * float(j) / float(rings)) * kRad;
      for (int k = 0; k <= sides; ++k) {
        const float a = (azimuthFrom + (azimuthTo - azimuthFrom) * float(k) / float(sides)) * kRad;
        const Vec3f unit{std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a)};
        const Vec3f p{centre[0] + radii[0] * unit[0], centre[1] + radii[1] * unit[1], centre[2] + radii[2] * unit[2]};
        const Vec3f n{unit[0] / radii[0], unit[1] / radii[1], unit[2] / radii[2]};
        ids[std::size_t(j)].push_back(vertex(p, n, {float(k) / float(sides), float(j) / float(rings)}, bones));
      }
    }
    for (std::size_t j = 0; j < std::size_t(rings); ++j)
      for (std::size_t k = 0; k < std::size_t(sides); ++k) {
        const std::uint16_t a = ids[j][k + 1], b = ids[j][k], c = ids[j + 1][k], d = ids[j + 1][k + 1];
        triangle(a, b, c, material);
        triangle(a, c, d, material);
      }
  }

  // Every position moved onto a body of other proportions (the normals stay).
  void mapTo(const Proportions& build) {
    for (auto& target : geometry.targets)
      for (Vec3f& p : target.positions) p = Mapped(build, p);
  }
};

chunkwriter::MaterialRecord Named(const char* name, Colour colour) {
  chunkwriter::MaterialRecord m;
  m.colour = colour;
  m.surface = Vec3f{1, 0, 1};
  if (name != nullptr) m.extensions = MaterialNameSubChunks(name);
  return m;
}

// A material of the wardrobe: white, so that the texture the appearance
// puts on it shows its own colours, and textured by default (for models read
// with their textures) with one of the wardrobe's.
chunkwriter::MaterialRecord Dressed(const char* name, const char* texture) {
  chunkwriter::MaterialRecord m = Named(name, {255, 255, 255, 255});
  m.texture = texture != nullptr ? texture : "";
  return m;
}

// Lit by the scene's lights, each material in its own colour.
constexpr std::uint32_t kLitModulated = 0x20 | 0x40;

void Lit(SkinnedShape& s) { s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLitModulated; }

// --- bodies ----------------------------------------------------------------------

enum BodyMaterial : std::int16_t { kSkin, kShoes, kSocks, kTop, kBot, kBand };
enum Bottom { kShorts, kSkirt, kDress };

struct BodyStyle {
  Proportions build;
  bool female;
  Bottom bottom;
  int sleeves;  // 0 bare shoulders, 1 short sleeves, 2 sleeves to the elbow
  bool collar;
  const char* top;  // the default textures of the top and the bottom
  const char* bot;
};

// In the game's body order: the man, the woman in a dress, the four women in
// shorts or skirts with their four tops. Women are shorter and slighter, each
// of her own build.
constexpr BodyStyle kBodyStyles[6] = {
    {{1, 1, 1, 1}, false, kShorts, 1, false, "mshirt15", "mshort01"},
    {{0.93f, 0.87f, 0.92f, 0.94f}, true, kDress, 0, false, "wdres04a", "wshort08"},
    {{0.93f, 0.86f, 0.90f, 0.94f}, true, kSkirt, 0, false, "wtank05a", "wskirt05"},
    {{0.93f, 0.89f, 0.93f, 0.94f}, true, kShorts, 1, false, "wshir02b", "wshort02"},
    {{0.93f, 0.88f, 0.92f, 0.94f}, true, kSkirt, 2, true, "wpolo04c", "wskirt03"},
    {{0.93f, 0.90f, 0.94f, 0.94f}, true, kShorts, 0, true, "wpolo14d", "wshort05"},
};
// The proportions every woman's head set is modelled on.
constexpr Proportions kWomanHead = kBodyStyles[1].build;

// The sides of each ring of a body's limbs and trunk.
int BodySides(bool low) { return low ? 5 : 8; }

SkinnedShape Body(const BodyStyle& b, bool low) {
  SkinnedShape s;
  s.geometry.materials = {Dressed("skin", b.female ? "wskinb" : "mskinb"),
                          Dressed("shoes", b.female ? "wshoes03" : "mshoes02"),
                          Dressed("socks", "socks01"),
                          Dressed("top", b.top),
                          Dressed("bot", b.bot),
                          Dressed("band", "band03")};
  const int sides = BodySides(low);
  const bool f = b.female;
  auto all = [](std::int16_t m) { return [m](int, int) { return m; }; };
  auto segments = [](std::vector<std::int16_t> m) { return [m](int j, int) { return m[std::size_t(j)]; }; };
  // Shorts (under a skirt or dress too): the ring at the crotch follows the
  // pelvis, both thighs and the spine (four bones), the waist two.
  s.tube(
      {{{0, 79, 0}, 15.5f, 10.5f, 0, {{kPelvis, 0.4f}, {kLeftThigh, 0.25f}, {kRightThigh, 0.25f}, {kSpineLow, 0.1f}}},
       {{0, 90, 0}, f ? 17.5f : 16.5f, 11, 0, {{kPelvis, 1}}},
       {{0, 101, 0}, 15.5f, 10.5f, 0, {{kPelvis, 0.5f}, {kSpineLow, 0.5f}}}},
      all(kBot), Vec3f{0, 77, 0}, {}, sides);
  // The top: a waist, a bust and narrower shoulders for the women; a tank
  // top leaves the shoulders bare.
  const float shoulder = b.sleeves == 0 ? 13.5f : 15;
  s.tube({{{0, 99, 0}, 16.2f, 11, 0, {{kPelvis, 0.5f}, {kSpineLow, 0.5f}}},
          {{0, 112, 0}, f ? 14.0f : 15.5f, f ? 9.5f : 10.0f, 0, {{kSpineLow, 0.5f}, {kSpineMid, 0.5f}}},
          {{0, 125, 0}, f ? 16.0f : 17.0f, f ? 11.5f : 11.0f, 0, {{kSpineMid, 0.5f}, {kChest, 0.5f}}},
          {{0, 139, f ? 0.8f : 0.0f}, f ? 18.5f : 19.5f, f ? 12.5f : 11.0f, 0, {{kChest, 1}}},
          {{0, 147, 0}, shoulder, 9, 0.3f, {{kChest, 0.7f}, {kNeck, 0.3f}}}},
         all(kTop), {}, Vec3f{0, 150, 0}, sides);
  if (b.collar)
    s.tube({{{0, 145.5f, 0.5f}, 7.6f, 7.2f, 0, {{kChest, 0.6f}, {kNeck, 0.4f}}},
            {{0, 150, 0.5f}, 6.6f, 6.4f, 0, {{kNeck, 1}}}},
           all(kTop), {}, {}, sides,
           // the bottom rows of a top's picture are its collar
           [](const Vec3f&, float azimuth, float v) {
             return Vec2f{azimuth / 360, 0.94f + 0.05f * v};
           });
  if (b.bottom != kShorts) {
    // A skirt (or the dress's) flaring from the waist to the thighs.
    const std::int16_t m = b.bottom == kDress ? kTop : kBot;
    s.tube({{{0, 70, 1}, 21, 16, -0.25f, {{kPelvis, 0.5f}, {kLeftThigh, 0.25f}, {kRightThigh, 0.25f}}},
            {{0, 86, 0.5f}, 18.5f, 13.5f, -0.1f, {{kPelvis, 1}}},
            {{0, 102, 0}, 16, 11.2f, 0, {{kPelvis, 0.5f}, {kSpineLow, 0.5f}}}},
           all(m), {}, {}, sides + 2);
  }
  s.tube({{{0, 146, 0.5f}, 5.5f, 5.5f, 0, {{kChest, 0.5f}, {kNeck, 0.5f}}},
          {{0, 156, 0.5f}, 5, 5, 0, {{kNeck, 0.5f}, {kHead, 0.5f}}},
          {{0, 162, 0.5f}, 4.8f, 4.8f, 0, {{kHead, 1}}}},
         all(kSkin), {}, {}, sides);
  const std::int16_t upperSleeve = b.sleeves >= 1 ? kTop : kSkin, lowerSleeve = b.sleeves >= 2 ? kTop : kSkin;
  for (int side : {1, -1}) {
    const float x = float(side);
    const int upper = side > 0 ? kLeftUpperArm : kRightUpperArm;
    const int fore = side > 0 ? kLeftForearm : kRightForearm;
    const int hand = side > 0 ? kLeftHand : kRightHand;
    s.tube({{{x * 19.5f, 148, 0}, 6.2f, 6.2f, 0, {{kChest, 0.5f}, {upper, 0.5f}}},
            {{x * 20.5f, 133, 0}, 5.8f, 5.8f, 0, {{upper, 1}}},
            {{x * 21, 117, 0}, 4.8f, 4.8f, 0, {{upper, 0.5f}, {fore, 0.5f}}},
            {{x * 21.5f, 100, 0.5f}, 4, 4, 0, {{fore, 1}}},
            {{x * 21.7f, 94, 0.5f}, 4.2f, 4.2f, 0, {{fore, 1}}}},
           segments({upperSleeve, lowerSleeve, kSkin, kBand}), Vec3f{x * 19.5f, 151, 0}, Vec3f{x * 21.7f, 93, 0.5f},
           sides);
    s.box({x * 22 - 3.5f, 82.5f, -3.5f}, {x * 22 + 3.5f, 94, 4.5f}, kSkin, {{hand, 1}});
    const int thigh = side > 0 ? kLeftThigh : kRightThigh;
    const int shin = side > 0 ? kLeftShin : kRightShin;
    const int foot = side > 0 ? kLeftFoot : kRightFoot;
    const std::int16_t leg = b.bottom == kShorts ? kBot : kSkin;
    s.tube({{{x * 9, 88, 0}, 8, 8, 0, {{thigh, 1}}},
            {{x * 9, 72, 0.5f}, 7.5f, 7.5f, 0, {{thigh, 1}}},
            {{x * 9, 50, 1}, 6, 6, 0, {{thigh, 0.5f}, {shin, 0.5f}}},
            {{x * 9, 26, 0}, 5, 5, 0, {{shin, 1}}},
            {{x * 9, 11, 0}, 4.5f, 4.5f, 0, {{shin, 0.5f}, {foot, 0.5f}}},
            {{x * 9, 7, 0}, 4.4f, 4.4f, 0, {{foot, 1}}}},
           segments({leg, kSkin, kSkin, kSocks, kSocks}), {}, {}, sides,
           // the shorts' legs take the rows above the hem of the shorts' picture,
           // away from its waistband; skin and socks keep the tube's own rows
           [](const Vec3f& p, float azimuth, float v) {
             const float u = azimuth / 360;
             if (p[1] > 87) return Vec2f{u, 0.5f};
             if (p[1] > 71) return Vec2f{u, 0.05f};
             return Vec2f{u, v};
           });
    s.box({x * 9 - 5, 0, -7}, {x * 9 + 5, 10, 19}, kShoes, {{foot, 1}});
  }
  s.mapTo(b.build);
  Lit(s);
  return s;
}

// The shadow body: the man's shape at low detail in one plain material.
SkinnedShape ShadowBody() {
  SkinnedShape s = Body(kBodyStyles[0], true);
  s.geometry.materials = {Named(nullptr, {60, 60, 60, 255})};
  for (chunkwriter::TriangleRecord& t : s.geometry.triangles) t.material = 0;
  Lit(s);
  return s;
}

// --- the face ----------------------------------------------------------------------

// The head's shape (the men's, before a body's proportions): an ellipsoid.
constexpr Vec3f kHeadCentre{0, 170, 1};
constexpr Vec3f kHeadRadii{9.5f, 11.5f, 10.5f};

// A point on the face just in front of the head's surface.
Vec3f OnFace(float x, float y, float lift = 0.45f) {
  const float dx = x / kHeadRadii[0], dy = (y - kHeadCentre[1]) / kHeadRadii[1];
  return {x, y, kHeadCentre[2] + kHeadRadii[2] * std::sqrt(std::max(0.0f, 1 - dx * dx - dy * dy)) + lift};
}

// The expressions of the face: two brows and a mouth, the same vertices in
// each: neutral, effort (brows down, teeth set), joy (a smile) and dismay
// (brows up in the middle, the corners of the mouth down).
struct Expression {
  float browInner, browOuter;  // raised by
  float corner, upper, lower;  // the mouth's corners, the middle of its upper and lower lips
  float width;                 // half the mouth's width
};
constexpr Expression kExpressions[kFaceExpressions] = {
    {0, 0, 0, 0, 0, 3.0f},
    {-1.0f, 0.3f, -0.2f, 0.5f, -1.3f, 3.4f},
    {0.8f, 0.6f, 1.2f, 0.2f, -0.9f, 3.6f},
    {1.3f, -0.4f, -1.1f, 0.2f, -0.8f, 2.8f},
};

enum FaceMaterial : std::int16_t { kBrows, kLips };

std::vector<Vec3f> FacePositions(const Expression& e) {
  std::vector<Vec3f> p;
  for (float side : {-1.0f, 1.0f}) {
    // Each quad's corners in x order, as the boxes' faces ahead are wound.
    const float inner = 1.6f * side, outer = 5.6f * side;
    const float y0 = 172.1f;
    const float xa = std::min(inner, outer), xb = std::max(inner, outer);
    const float ya = xa == inner ? e.browInner : e.browOuter, yb = xb == inner ? e.browInner : e.browOuter;
    p.push_back(OnFace(xa, y0 + ya));
    p.push_back(OnFace(xb, y0 + yb));
    p.push_back(OnFace(xb, y0 + yb + 0.8f));
    p.push_back(OnFace(xa, y0 + ya + 0.8f));
  }
  const float mouth = 163.3f;
  const float xs[4] = {-e.width, -e.width / 3, e.width / 3, e.width};
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 4; ++i) {
      const bool corner = i == 0 || i == 3;
      const float y = corner ? mouth + e.corner + (row == 0 ? 0.15f : -0.15f)
                             : (row == 0 ? mouth + 0.35f + e.upper : mouth - 0.35f + e.lower);
      p.push_back(OnFace(xs[i], y));
    }
  return p;
}

// The face as drawn (`target`: one shape, skinned to the head) or as the
// source of the expressions (four morph targets, never drawn).
SkinnedShape Face(const Proportions& build, bool target) {
  SkinnedShape s;
  s.geometry.materials = {Named(nullptr, {70, 45, 30, 255}), Named(nullptr, {150, 60, 60, 255})};
  const std::vector<Vec3f> neutral = FacePositions(kExpressions[0]);
  for (const Vec3f& p : neutral) s.vertex(p, {0, 0, 1}, {0.5f, 0.5f}, {{kHead, 1}});
  for (std::uint16_t brow : {0, 4}) {
    s.triangle(brow, std::uint16_t(brow + 1), std::uint16_t(brow + 2), kBrows);
    s.triangle(brow, std::uint16_t(brow + 2), std::uint16_t(brow + 3), kBrows);
  }
  for (std::uint16_t i = 0; i < 3; ++i) {
    const std::uint16_t top = std::uint16_t(8 + i), bottom = std::uint16_t(12 + i);
    s.triangle(bottom, std::uint16_t(bottom + 1), std::uint16_t(top + 1), kLips);
    s.triangle(bottom, std::uint16_t(top + 1), top, kLips);
  }
  if (!target) {
    for (int e = 1; e < kFaceExpressions; ++e) {
      chunkwriter::MorphTargetRecord t;
      t.positions = FacePositions(kExpressions[e]);
      t.normals = s.geometry.targets[0].normals;
      s.geometry.targets.push_back(std::move(t));
    }
  }
  s.mapTo(build);
  Lit(s);
  return s;
}

// --- heads -------------------------------------------------------------------------

enum HeadMaterial : std::int16_t { kFace, kHair, kGear, kEyes };

struct HeadLook {
  Colour hair, gear;
};
constexpr HeadLook kMenLooks[kPlayerHeadSets] = {
    {{95, 60, 30, 255}, {205, 45, 40, 255}},   {{225, 190, 90, 255}, {40, 90, 200, 255}},
    {{30, 25, 25, 255}, {250, 250, 250, 255}}, {{150, 70, 30, 255}, {40, 160, 60, 255}},
    {{60, 40, 25, 255}, {250, 220, 40, 255}},  {{120, 120, 120, 255}, {20, 20, 20, 255}},
    {{20, 20, 20, 255}, {205, 45, 40, 255}},   {{175, 120, 60, 255}, {250, 250, 250, 255}},
};
constexpr HeadLook kWomenLooks[kPlayerHeadSets] = {
    {{230, 195, 100, 255}, {230, 110, 150, 255}}, {{110, 60, 30, 255}, {250, 250, 250, 255}},
    {{25, 20, 20, 255}, {250, 200, 60, 255}},     {{170, 60, 30, 255}, {60, 160, 90, 255}},
    {{70, 45, 25, 255}, {90, 150, 220, 255}},     {{200, 160, 80, 255}, {140, 80, 180, 255}},
    {{30, 25, 25, 255}, {250, 250, 250, 255}},    {{130, 80, 40, 255}, {205, 45, 40, 255}},
};

// The face picture a head set wears when read with its textures: that of the
// character who first has the set (men's set n is character n - 1's,
// women's set n character n + 9's).
const char* DefaultFace(bool female, int set) {
  return wardrobe::TextureName(wardrobe::kFaces, set + (female ? 10 : 0));
}

// The variants of every head set, atomic user ids 20 and up: bare, a
// headband, a cap, a visor, a bandana, a bucket hat, and fuller hair (the
// women's tied up in a bun).
enum HeadGear { kBare, kHeadband, kCap, kVisor, kBandana, kBucketHat, kFullHair };
static_assert(kPlayerHeadVariants == 7);

// Where a face picture lies on the head: its columns round the head, the
// nose in the middle (the front faces +z), its rows from the crown to the
// chin.
Vec2f FaceUv(const Vec3f& p, float azimuth) {
  return {(azimuth + 90) / 360, ((kHeadCentre[1] + kHeadRadii[1]) - p[1]) / (2 * kHeadRadii[1])};
}

SkinnedShape Head(const HeadLook& look, HeadGear gear, bool female, bool low, const char* face,
                  const char* gearTexture) {
  SkinnedShape s;
  s.geometry.materials = {Dressed("face", face), Named("hair", look.hair), Dressed("gear", gearTexture),
                          Named(nullptr, {35, 30, 30, 255})};
  const Influences head{{kHead, 1}};
  const int sides = low ? 7 : 10;
  const std::vector<float> polars =
      low ? std::vector<float>{145, 105, 65, 30} : std::vector<float>{150, 120, 90, 60, 35};
  std::vector<Ring> rings;
  for (float polar : polars) {
    const float a = polar * std::numbers::pi_v<float> / 180, sn = std::sin(a), cs = std::cos(a);
    rings.push_back({{kHeadCentre[0], kHeadCentre[1] + kHeadRadii[1] * cs, kHeadCentre[2]},
                     kHeadRadii[0] * sn,
                     kHeadRadii[2] * sn,
                     cs,
                     head});
  }
  // Hair on top and at the back (the sides facing -z) from the brow up.
  s.tube(
      rings,
      [&](int j, int k) -> std::int16_t {
        const float upper = polars[std::size_t(j) + 1];
        const float azimuth = 360 * (float(k) + 0.5f) / float(sides);
        const bool back = azimuth > 200 && azimuth < 340;
        return upper < 40 || (back && upper < 100) ? kHair : kFace;
      },
      Vec3f{kHeadCentre[0], kHeadCentre[1] - kHeadRadii[1], kHeadCentre[2]},
      Vec3f{kHeadCentre[0], kHeadCentre[1] + kHeadRadii[1], kHeadCentre[2]}, sides,
      [](const Vec3f& p, float azimuth, float) { return FaceUv(p, azimuth); });
  // The nose takes the middle of the face.
  const std::size_t noseFrom = s.geometry.texCoords[0].size();
  s.box({-1.3f, 165.5f, 10.2f}, {1.3f, 170.5f, 13}, kFace, head);
  for (std::size_t i = noseFrom; i < s.geometry.texCoords[0].size(); ++i)
    s.geometry.texCoords[0][i] = FaceUv(s.geometry.targets[0].positions[i], 90);
  for (float x : {-3.6f, 3.6f}) s.box({x - 1.1f, 169.2f, 9.9f}, {x + 1.1f, 170.6f, 11.1f}, kEyes, head);
  // Fine enough in both details that no facet of the head shows through.
  const int shellRings = 3, shellSides = 12;
  // Long hair falls to the nape at the back and sides; headgear sits over it.
  Vec3f crown = kHeadRadii;
  if (female) {
    const Vec3f hair{10.2f, 13.5f, 11.2f};
    s.shell({0, 169, 0.6f}, hair, 20, 150, 165, 375, shellRings + 1, shellSides, kHair, head);
    crown = hair;
  }
  auto scaled = [&](float f) { return Vec3f{crown[0] * f, crown[1] * f, crown[2] * f}; };
  auto band = [&] {
    s.tube(
        {{{0, 173, 1}, crown[0] - 0.1f, crown[2] - 0.1f, 0, head},
         {{0, 177, 1}, crown[0] - 0.6f, crown[2] - 0.6f, 0, head}},
        [](int, int) { return kGear; }, {}, {}, sides);
  };
  auto brim = [&] { s.box({-6.5f, 176, 7.5f}, {6.5f, 176.8f, 18}, kGear, head); };
  switch (gear) {
    case kBare: break;
    case kHeadband: band(); break;
    case kCap:
      s.shell(kHeadCentre, scaled(1.1f), 0, 72, 0, 360, shellRings, shellSides, kGear, head);
      brim();
      break;
    case kVisor:
      band();
      brim();
      break;
    case kBandana:
      s.shell(kHeadCentre, scaled(1.08f), 0, 80, 0, 360, shellRings, shellSides, kGear, head);
      s.box({-1.5f, 171.5f, -12.8f - (female ? 1 : 0)}, {1.5f, 175, -9.5f}, kGear, head);
      break;
    case kBucketHat:
      s.shell(kHeadCentre, scaled(1.12f), 0, 70, 0, 360, shellRings, shellSides, kGear, head);
      s.tube(
          {{{0, 176, 1}, crown[0] * 1.08f, crown[2] * 1.08f, 0.6f, head},
           {{0, 173, 1}, crown[0] + 5, crown[2] + 5, 0.6f, head}},
          [](int, int) { return kGear; }, {}, {}, sides + 2);
      break;
    case kFullHair:
      if (female) {
        s.box({-3, 176, -12.5f}, {3, 181.5f, -6.5f}, kHair, head);
      } else {
        s.shell(kHeadCentre, scaled(1.12f), 0, 105, 150, 390, shellRings, shellSides, kHair, head);
      }
      break;
  }
  s.mapTo(female ? kWomanHead : Proportions{});
  Lit(s);
  return s;
}

// --- ponytails -----------------------------------------------------------------

// Segment i of a ponytail lies along its frame's +y from the joint with the
// segment before (0) to the next (its length), as the chain turns and places
// it; the first reaches back into the head, so that no gap shows there.
SkinnedShape PonytailSegment(float length, float r0, float r1, bool first, const char* face, const Colour& tie,
                             bool low) {
  SkinnedShape s;
  // The model takes its head's face picture, where the hair lies along the top.
  s.geometry.materials = {Dressed("hair", face), Named(nullptr, tie)};
  const int sides = low ? 5 : 7;
  const float from = first ? -4.0f : -0.6f;
  s.tube(
      {{{0, from, 0}, r0, r0, 0, {}}, {{0, length + 0.6f, 0}, r1, r1, 0, {}}}, [](int, int) { return std::int16_t(0); },
      Vec3f{0, from, 0}, Vec3f{0, length + 0.6f, 0}, sides);
  if (first)
    s.tube(
        {{{0, -0.2f, 0}, r0 + 0.4f, r0 + 0.4f, 0, {}}, {{0, 1.0f, 0}, r0 + 0.4f, r0 + 0.4f, 0, {}}},
        [](int, int) { return std::int16_t(1); }, {}, {}, sides);
  for (Vec2f& uv : s.geometry.texCoords[0]) uv = {kFaceHairU, kFaceHairV};
  Lit(s);
  return s;
}

struct PonytailStyle {
  const char* name;
  int preset;
  int headSet;  // which women's (or, for the man's, men's) set's hair it takes
  bool female;
};
// pony02 and pony03 for women (presets 0 and 1), pony04 the man's short one (preset 2).
constexpr PonytailStyle kPonytailStyles[3] = {{"pony02", 0, 5, true}, {"pony03", 1, 0, true}, {"pony04", 2, 3, false}};
// The segment lengths of the three presets the chain uses.
constexpr float kPresetLengths[3][8] = {{3.5f, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
                                        {3.5f, 4, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f, 4.5f},
                                        {3, 3, 4.6f, 4.6f, 4.6f, 4.6f, 4.6f, 4.6f}};

// --- writing ---------------------------------------------------------------------

// The skin sub-chunk's body for a shape bound in the pose of `joints`, by
// the skin plug-in's writer.
bool SkinBytes(const SkinnedShape& shape, const Joints& joints, std::vector<std::uint8_t>& bytes) {
  const auto vertices = static_cast<std::int32_t>(shape.weights.size() / 4);
  std::array<Matrix, kNodes> inverse = BindMatrices(joints);
  for (Matrix& m : inverse) {
    const Matrix bind = m;
    InvertMatrix(&m, &bind);
  }
  Geometry* g = CreateGeometry(vertices, 0, kGeometryNormals);
  if (g == nullptr) return false;
  SkinData* skin = CreateSkin(vertices, kNodes, shape.weights.data(), shape.boneIndices.data(), inverse.data());
  const bool ok = skin != nullptr && SetGeometrySkin(g, skin) != nullptr &&
                  Written(bytes, [&](BinaryStream* s) { return WriteGeometrySkin(s, 0, g, 0, 0) != nullptr; });
  DestroyGeometry(g);
  return ok;
}

// The extension chunk of each frame: its node id, and on the skeleton's root
// the hierarchy, by the animation plug-in's writer.
bool SkeletonFrameExtensions(std::vector<std::vector<std::uint8_t>>& out) {
  const std::array<std::uint32_t, kNodes> flags = NodeFlags();
  const std::array<std::int32_t, kNodes> ids = NodeIds();
  out.assign(kNodes + 1, {});
  for (int f = 0; f <= kNodes; ++f) {
    Frame* frame = CreateFrame();
    if (frame == nullptr) return false;
    if (f > 0) SetFrameNodeId(frame, ids[std::size_t(f - 1)]);
    if (f == 1) {
      AnimHierarchy* h = CreateHierarchy(kNodes, flags.data(), ids.data(), kHierarchyLocalSpace,
                                         static_cast<std::int32_t>(kStandardKeyStreamSize));
      if (h == nullptr || SetFrameHierarchy(frame, h) == nullptr) {
        DestroyHierarchy(h);
        DestroyFrame(frame);
        return false;
      }
    }
    const bool ok = Written(out[std::size_t(f)], [&](BinaryStream* s) {
      return WritePluginData(&g_framePluginRegistry, s, frame) != nullptr;
    });
    DestroyFrame(frame);
    if (!ok) return false;
  }
  return true;
}

chunkwriter::FrameRecord FrameOf(const Matrix& m, int parent) {
  chunkwriter::FrameRecord r;
  const Vec3* axes[4] = {&m.right, &m.up, &m.at, &m.pos};
  float* out[4] = {r.right, r.up, r.at, r.position};
  for (int a = 0; a < 4; ++a) {
    out[a][0] = axes[a]->x;
    out[a][1] = axes[a]->y;
    out[a][2] = axes[a]->z;
  }
  r.parent = parent;
  return r;
}

// The group's frame, then one frame per bone in the bind pose of `joints`.
std::vector<chunkwriter::FrameRecord> SkeletonFrames(const Joints& joints) {
  std::vector<chunkwriter::FrameRecord> frames = {chunkwriter::FrameRecord{}};
  for (int i = 0; i < kNodes; ++i) {
    StandardKeyFrame k = PoseKey(i, Pose{}, joints);
    Matrix local;
    StandardKeyToMatrix(&local, &k);
    frames.push_back(FrameOf(local, ParentOf(i) + 1));
  }
  return frames;
}

// The bone offsets' sub-chunk, by the game's writer.
std::vector<chunkwriter::SubChunkRecord> BoneOffsetSubChunks(const Joints& joints) {
  const std::vector<Vec3f> offsets = BoneOffsets(joints);
  AtomicGroup* group = CreateAtomicGroup();
  VectorArray* array = AtomicGroupVectors::create(std::int32_t(offsets.size()));
  std::vector<chunkwriter::SubChunkRecord> out;
  if (group != nullptr && array != nullptr) {
    for (std::size_t i = 0; i < offsets.size(); ++i) array->vectors[i] = {offsets[i][0], offsets[i][1], offsets[i][2]};
    AtomicGroupVectors::set(group, array);
    array = nullptr;
    for (chunkwriter::SubChunkRecord& r : GameSubChunks(&g_atomicGroupPluginRegistry, group))
      if (r.pluginId == kAtomicGroupVectorsPluginId) out.push_back(std::move(r));
  }
  AtomicGroupVectors::free(array);
  if (group != nullptr) DestroyAtomicGroup(group);
  return out;
}

struct Part {
  const SkinnedShape* shape;
  std::vector<std::uint8_t> skin;  // empty: not skinned
  std::optional<std::int32_t> userId;
  std::int32_t frame = 0;
};

void SubChunks(chunkwriter::ChunkWriter& e, const std::vector<chunkwriter::SubChunkRecord>& records) {
  if (records.empty()) {
    e.emptyExtension();
    return;
  }
  e.extensionChunk([&](chunkwriter::ChunkWriter& x) {
    for (const chunkwriter::SubChunkRecord& r : records) x.subChunk(r.pluginId, r.data);
  });
}

// An atomic group of the parts' atomics, each with its own geometry.
std::vector<std::uint8_t> GroupBytes(const std::vector<chunkwriter::FrameRecord>& frames,
                                     const std::vector<std::vector<std::uint8_t>>& frameExtensions,
                                     const std::vector<Part>& parts,
                                     const std::vector<chunkwriter::SubChunkRecord>& groupExtensions = {}) {
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkAtomicGroup, [&](chunkwriter::ChunkWriter& c) {
    c.structChunk([&](chunkwriter::ChunkWriter& s) { s.i32(std::int32_t(parts.size())).i32(0).i32(0); });
    chunkwriter::frameListChunk(c, frames, [&](chunkwriter::ChunkWriter& e, std::size_t i) {
      if (i < frameExtensions.size() && !frameExtensions[i].empty()) {
        e.bytes(frameExtensions[i].data(), frameExtensions[i].size());
      } else {
        e.emptyExtension();
      }
    });
    c.chunk(chunkwriter::kChunkGeometryList, [&](chunkwriter::ChunkWriter& l) {
      l.structChunk([&](chunkwriter::ChunkWriter& s) { s.i32(std::int32_t(parts.size())); });
      for (const Part& p : parts)
        chunkwriter::geometryChunk(l, p.shape->geometry, [&](chunkwriter::ChunkWriter& e) {
          if (p.skin.empty()) {
            e.emptyExtension();
          } else {
            e.extensionChunk([&](chunkwriter::ChunkWriter& x) { x.subChunk(kSkinPluginId, p.skin); });
          }
        });
    });
    for (std::size_t i = 0; i < parts.size(); ++i)
      chunkwriter::atomicChunk(c, {parts[i].frame, std::int32_t(i), 5}, nullptr, [&](chunkwriter::ChunkWriter& e) {
        SubChunks(
            e, parts[i].userId ? AtomicUserIdSubChunks(*parts[i].userId) : std::vector<chunkwriter::SubChunkRecord>{});
      });
    SubChunks(c, groupExtensions);
  });
  return w.take();
}

bool Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "makedata: cannot make the sample player's %s \"%s\"\n", what, name.c_str());
  return false;
}

bool AddBody(PackFiles& files, const BodyStyle& style, bool low, const std::string& name,
             const std::vector<std::vector<std::uint8_t>>& frameExtensions) {
  const Joints joints = JointsOf(style.build);
  const SkinnedShape body = Body(style, low);
  const SkinnedShape face = Face(style.build, true), expressions = Face(style.build, false);
  std::vector<Part> parts(3);
  parts[0].shape = &body;
  parts[1] = {&face, {}, kFaceMorphTargetId};
  parts[2].shape = &expressions;
  if (!SkinBytes(body, joints, parts[0].skin) || !SkinBytes(face, joints, parts[1].skin)) return Fail("skin", name);
  const std::vector<chunkwriter::SubChunkRecord> offsets = BoneOffsetSubChunks(joints);
  if (offsets.empty()) return Fail("bone offsets", name);
  files.push_back({"player\\" + name + ".chr", GroupBytes(SkeletonFrames(joints), frameExtensions, parts, offsets)});
  return true;
}

bool AddHeadSet(PackFiles& files, int set, bool female, bool low, const std::string& name) {
  const HeadLook& look = female ? kWomenLooks[set] : kMenLooks[set];
  const Joints joints = JointsOf(female ? kWomanHead : Proportions{});
  const char* gear = wardrobe::TextureName(wardrobe::kHeadgear, (set * 3 + (female ? 1 : 0)) % 20);
  std::vector<SkinnedShape> heads;
  for (int v = 0; v < kPlayerHeadVariants; ++v)
    heads.push_back(Head(look, HeadGear(v), female, low, DefaultFace(female, set), gear));
  std::vector<Part> parts(heads.size());
  for (std::size_t v = 0; v < heads.size(); ++v) {
    parts[v] = {&heads[v], {}, kPlayerHeadUserId + std::int32_t(v)};
    if (!SkinBytes(heads[v], joints, parts[v].skin)) return Fail("head skin", name);
  }
  files.push_back({"player\\" + name + ".hds", GroupBytes({chunkwriter::FrameRecord{}}, {}, parts)});
  return true;
}

void AddPonytail(PackFiles& files, const PonytailStyle& style) {
  const HeadLook& look = style.female ? kWomenLooks[style.headSet] : kMenLooks[style.headSet];
  const char* face = DefaultFace(style.female, style.headSet);
  const int count = kPonytailSegments[style.preset];
  std::vector<SkinnedShape> segments;
  for (int i = 0; i < count; ++i) {
    const float r0 = 2.4f - 1.4f * float(i) / float(count), r1 = 2.4f - 1.4f * float(i + 1) / float(count);
    segments.push_back(PonytailSegment(kPresetLengths[style.preset][i], r0, r1, i == 0, face, look.gear, false));
  }
  // Each segment on a frame of its own below the group's.
  std::vector<chunkwriter::FrameRecord> frames(std::size_t(count) + 1);
  std::vector<Part> parts(segments.size());
  for (int i = 0; i < count; ++i) {
    frames[std::size_t(i) + 1].parent = 0;
    parts[std::size_t(i)] = {&segments[std::size_t(i)], {}, kPonytailSegmentId + i, i + 1};
  }
  files.push_back({std::string("player\\") + style.name + ".dff", GroupBytes(frames, {}, parts)});
}

}  // namespace

chunkwriter::Colour PlayerHairColour(int character) {
  const char* set = wardrobe::HeadSetName(character, false);
  if (set == nullptr) return {0, 0, 0, 255};
  const std::size_t n = std::strlen(set);
  const int index = std::clamp((set[n - 2] - '0') * 10 + (set[n - 1] - '0') - 1, 0, kPlayerHeadSets - 1);
  return (character >= 10 ? kWomenLooks : kMenLooks)[index].hair;
}

bool AddPlayerModels(PackFiles& files) {
  std::vector<std::vector<std::uint8_t>> frameExtensions;
  if (!SkeletonFrameExtensions(frameExtensions)) return Fail("skeleton", "player");
  for (int detail = 0; detail < 2; ++detail)
    for (int b = 0; b < kPlayerBodyCount; ++b)
      if (!AddBody(files, kBodyStyles[b], detail == 1, kPlayerBodies[detail][b], frameExtensions)) return false;
  for (int detail = 0; detail < 2; ++detail)
    for (int sex = 0; sex < 2; ++sex)
      for (int h = 0; h < kPlayerHeadSets; ++h) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", kPlayerHeadStems[detail][sex], h + 1);
        if (!AddHeadSet(files, h, sex == 1, detail == 1, name)) return false;
      }
  for (const PonytailStyle& p : kPonytailStyles) AddPonytail(files, p);
  const SkinnedShape shadow = ShadowBody();
  std::vector<Part> parts(1);
  parts[0].shape = &shadow;
  if (!SkinBytes(shadow, ManJoints(), parts[0].skin)) return Fail("skin", "males");
  files.push_back({kShadowBodyPath, GroupBytes({chunkwriter::FrameRecord{}}, {}, parts)});
  return true;
}

}  // namespace makedata
