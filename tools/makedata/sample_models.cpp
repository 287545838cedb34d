#include "tools/makedata/sample_models.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace makedata {

namespace {

using chunkwriter::Vec3f;

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3f Normalised(const Vec3f& v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return l > 0 ? Vec3f{v[0] / l, v[1] / l, v[2] / l} : Vec3f{0, 1, 0};
}

chunkwriter::MaterialRecord Textured(const char* texture, chunkwriter::Colour colour = {255, 255, 255, 255}) {
  chunkwriter::MaterialRecord m;
  m.colour = colour;
  m.texture = texture;
  return m;
}

// A group of one frame and one atomic holding the geometry.
chunkwriter::AtomicGroupRecord OneAtomic(chunkwriter::GeometryRecord geometry) {
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

// Turned a quarter about x: what was modelled along +y lies along +z.
chunkwriter::GeometryRecord AlongZ(chunkwriter::GeometryRecord g) {
  for (auto& target : g.targets) {
    for (Vec3f& p : target.positions) p = {p[0], -p[2], p[1]};
    for (Vec3f& n : target.normals) n = {n[0], -n[2], n[1]};
  }
  return g;
}

// Along its z from the grip at the origin, as a hand holds it: the racket
// point of the shot table, 50 cm along the racket, lies in the head.
chunkwriter::GeometryRecord Racket() {
  ShapeBuilder s;
  s.geometry.materials = {Textured(kRacketTexture), Textured(kRacketTexture, {230, 230, 230, 160})};
  // Handle and throat along y, the head an elliptic ring around the strings.
  s.box({-0.015f, 0.0f, -0.012f}, {0.015f, 0.30f, 0.012f}, 0);
  constexpr int kSegments = 16;
  constexpr float kCentre = 0.52f, kA = 0.13f, kB = 0.17f, kWidth = 0.012f, kDepth = 0.01f;
  for (int i = 0; i < kSegments; ++i) {
    const float t0 = 2 * std::numbers::pi_v<float> * i / kSegments;
    const float t1 = 2 * std::numbers::pi_v<float> * (i + 1) / kSegments;
    auto at = [&](float t, float grow, float z) {
      return Vec3f{(kA + grow) * std::cos(t), kCentre + (kB + grow) * std::sin(t), z};
    };
    s.quad(at(t0, kWidth, -kDepth), at(t1, kWidth, -kDepth), at(t1, kWidth, kDepth), at(t0, kWidth, kDepth), 0);
    s.quad(at(t0, 0, kDepth), at(t1, 0, kDepth), at(t1, 0, -kDepth), at(t0, 0, -kDepth), 0);
    s.quad(at(t0, 0, kDepth), at(t0, kWidth, kDepth), at(t1, kWidth, kDepth), at(t1, 0, kDepth), 0);
    s.quad(at(t1, 0, -kDepth), at(t1, kWidth, -kDepth), at(t0, kWidth, -kDepth), at(t0, 0, -kDepth), 0);
  }
  // The string bed, both faces.
  s.quad({-kA, kCentre - kB, 0}, {kA, kCentre - kB, 0}, {kA, kCentre + kB, 0}, {-kA, kCentre + kB, 0}, 1);
  s.quad({-kA, kCentre + kB, 0}, {kA, kCentre + kB, 0}, {kA, kCentre - kB, 0}, {-kA, kCentre - kB, 0}, 1);
  return AlongZ(s.geometry);
}

// The match's other rackets: each its own head (width, length, how square),
// frame, throat and colours, tinted over the shared racket texture. All keep
// the racket point, 50 cm from the grip, in the string bed.
struct RacketStyle {
  float a, b, centre;  // half width and half length of the head, its centre along the racket
  float squareness;    // 2 an ellipse, more a rounder rectangle
  float width;         // of the frame
  bool openThroat;
  chunkwriter::Colour frame, strings, grip;
};
constexpr RacketStyle kRacketStyles[kRacketCount - 1] = {
    {0.14f, 0.17f, 0.53f, 2.0f, 0.014f, true, {200, 40, 40, 255}, {245, 245, 245, 170}, {30, 30, 30, 255}},
    {0.12f, 0.16f, 0.52f, 2.0f, 0.012f, false, {40, 80, 200, 255}, {240, 230, 120, 170}, {245, 245, 245, 255}},
    {0.135f, 0.18f, 0.53f, 2.6f, 0.015f, true, {30, 30, 30, 255}, {245, 245, 245, 170}, {200, 40, 40, 255}},
    {0.15f, 0.165f, 0.52f, 2.2f, 0.016f, false, {240, 200, 40, 255}, {245, 245, 245, 170}, {30, 30, 30, 255}},
    {0.13f, 0.175f, 0.54f, 2.0f, 0.010f, true, {40, 150, 70, 255}, {245, 245, 245, 170}, {245, 245, 245, 255}},
    {0.125f, 0.17f, 0.53f, 3.0f, 0.013f, false, {190, 190, 200, 255}, {220, 60, 60, 170}, {40, 80, 200, 255}},
    {0.14f, 0.185f, 0.55f, 2.0f, 0.014f, true, {240, 120, 30, 255}, {245, 245, 245, 170}, {30, 30, 30, 255}},
    {0.145f, 0.17f, 0.52f, 2.4f, 0.017f, true, {130, 60, 170, 255}, {245, 245, 245, 170}, {120, 120, 120, 255}},
    {0.13f, 0.16f, 0.51f, 2.0f, 0.012f, false, {245, 245, 245, 255}, {60, 60, 60, 170}, {30, 30, 30, 255}},
};

chunkwriter::GeometryRecord Racket(const RacketStyle& r) {
  ShapeBuilder s;
  s.geometry.materials = {Textured(kRacketTexture, r.frame), Textured(kRacketTexture, r.strings),
                          Textured(kRacketTexture, r.grip)};
  // The grip, then the shaft up to the throat.
  s.box({-0.017f, 0.0f, -0.014f}, {0.017f, 0.19f, 0.014f}, 2);
  const float throat = r.centre - r.b * 0.92f;
  const float d = 0.01f;
  if (r.openThroat) {
    s.box({-0.012f, 0.19f, -d}, {0.012f, 0.27f, d}, 0);
    // Two beams from the shaft out to the head.
    for (float side : {-1.0f, 1.0f}) {
      const float x0 = side * 0.006f, x1 = side * r.a * 0.55f;
      const float w = r.width * 0.5f;
      s.quad({x0 - w, 0.27f, d}, {x0 + w, 0.27f, d}, {x1 + w, throat, d}, {x1 - w, throat, d}, 0);
      s.quad({x1 - w, throat, -d}, {x1 + w, throat, -d}, {x0 + w, 0.27f, -d}, {x0 - w, 0.27f, -d}, 0);
    }
  } else {
    s.box({-0.011f, 0.19f, -d}, {0.011f, throat + 0.01f, d}, 0);
  }
  constexpr int kSegments = 20;
  auto at = [&](float t, float grow, float z) {
    const float c = std::cos(t), sn = std::sin(t), e = 2.0f / r.squareness;
    const float x = std::copysign(std::pow(std::fabs(c), e), c), y = std::copysign(std::pow(std::fabs(sn), e), sn);
    return Vec3f{(r.a + grow) * x, r.centre + (r.b + grow) * y, z};
  };
  for (int i = 0; i < kSegments; ++i) {
    const float t0 = 2 * std::numbers::pi_v<float> * float(i) / kSegments;
    const float t1 = 2 * std::numbers::pi_v<float> * float(i + 1) / kSegments;
    const float w = r.width;
    s.quad(at(t0, w, -d), at(t1, w, -d), at(t1, w, d), at(t0, w, d), 0);
    s.quad(at(t0, 0, d), at(t1, 0, d), at(t1, 0, -d), at(t0, 0, -d), 0);
    s.quad(at(t0, 0, d), at(t0, w, d), at(t1, w, d), at(t1, 0, d), 0);
    s.quad(at(t1, 0, -d), at(t1, w, -d), at(t0, w, -d), at(t0, 0, -d), 0);
  }
  // The string bed, both faces, as wide as the head across its middle.
  const float a = r.a, top = r.centre + r.b, bottom = r.centre - r.b;
  s.quad({-a, bottom, 0}, {a, bottom, 0}, {a, top, 0}, {-a, top, 0}, 1);
  s.quad({-a, top, 0}, {a, top, 0}, {a, bottom, 0}, {-a, bottom, 0}, 1);
  return AlongZ(s.geometry);
}

// The ball as the eye follows it: a latitude and longitude sphere, prelit
// yellow, drawn about three times the rules' size (the physics keeps 3.25 cm),
// so that from the TV camera it stays several pixels across at the far
// baseline. Its blob shadow grows with it.
chunkwriter::GeometryRecord Ball() {
  chunkwriter::GeometryRecord g;
  // Lit, the side away from the lights keeps most of its colour.
  chunkwriter::MaterialRecord felt = Textured(kBallTexture);
  felt.surface = chunkwriter::Vec3f{2.0f, 0.0f, 1.0f};
  g.materials = {felt};
  constexpr int kRings = 8, kSectors = 12;
  constexpr float kRadius = kBallDisplayRadius;
  chunkwriter::MorphTargetRecord target;
  g.texCoords.emplace_back();
  for (int r = 0; r <= kRings; ++r) {
    const float phi = std::numbers::pi_v<float> * r / kRings;
    for (int s = 0; s <= kSectors; ++s) {
      const float theta = 2 * std::numbers::pi_v<float> * s / kSectors;
      const Vec3f n = {std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      target.positions.push_back({n[0] * kRadius, n[1] * kRadius, n[2] * kRadius});
      target.normals.push_back(n);
      g.texCoords[0].push_back({static_cast<float>(s) / kSectors, static_cast<float>(r) / kRings});
      g.prelight.push_back({230, 240, 60, 255});
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSectors; ++s) {
      const auto a = static_cast<std::uint16_t>(r * (kSectors + 1) + s);
      const auto b = static_cast<std::uint16_t>(a + kSectors + 1);
      // Wound like the quads, so that the outside faces the camera.
      if (r != 0) g.triangles.push_back({a, static_cast<std::uint16_t>(a + 1), b, 0});
      if (r != kRings - 1)
        g.triangles.push_back({static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(b + 1), b, 0});
    }
  }
  g.targets = {std::move(target)};
  return g;
}

chunkwriter::GeometryRecord Chair() {
  ShapeBuilder s;
  s.geometry.materials = {Textured(kChairTexture), Textured(kChairTexture, {90, 60, 40, 255})};
  constexpr float kLeg = 0.03f, kSeat = 0.45f, kHalf = 0.22f;
  for (float x : {-kHalf, kHalf - kLeg}) {
    for (float z : {-kHalf, kHalf - kLeg}) s.box({x, 0, z}, {x + kLeg, kSeat, z + kLeg}, 1);
  }
  s.box({-kHalf, kSeat, -kHalf}, {kHalf, kSeat + 0.04f, kHalf}, 0);
  s.box({-kHalf, kSeat + 0.04f, kHalf - 0.03f}, {kHalf, kSeat + 0.45f, kHalf}, 0);
  return s.geometry;
}

}  // namespace

void ShapeBuilder::quad(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d, std::int16_t material) {
  if (geometry.targets.empty()) {
    geometry.targets.emplace_back();
    geometry.texCoords.emplace_back();
  }
  auto& target = geometry.targets[0];
  const auto first = static_cast<std::uint16_t>(target.positions.size());
  const Vec3f n = Normalised(Cross(Sub(b, a), Sub(c, a)));
  const chunkwriter::Vec2f uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  const Vec3f* corners[4] = {&a, &b, &c, &d};
  for (int i = 0; i < 4; ++i) {
    target.positions.push_back(*corners[i]);
    target.normals.push_back(n);
    geometry.texCoords[0].push_back(uvs[i]);
  }
  // In the corners' own order, as the court's faces: the side the normal
  // points to is the one the camera keeps (the other was drawn inside out).
  geometry.triangles.push_back(
      {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2), material});
  geometry.triangles.push_back(
      {first, static_cast<std::uint16_t>(first + 2), static_cast<std::uint16_t>(first + 3), material});
}

void ShapeBuilder::box(const Vec3f& lo, const Vec3f& hi, std::int16_t material) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, material);  // +z
  quad({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, material);  // -z
  quad({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, material);  // +x
  quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, material);  // -x
  quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, material);  // +y
  quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, material);  // -y
}

namespace {

// Models shaded by normals carry the lighting flag: without it and without
// prelight colours they would draw black.
chunkwriter::GeometryRecord Lit(chunkwriter::GeometryRecord g) {
  constexpr std::uint32_t kLighting = 0x20;
  if (g.prelight.empty()) g.flags = chunkwriter::GeometryFlags(g) | kLighting;
  return g;
}

// A small cup on a foot, upright along y from the grip at the origin, so that a
// hand holds it by the stem as it holds a racket.
chunkwriter::GeometryRecord Trophy(chunkwriter::Colour colour) {
  ShapeBuilder s;
  s.geometry.materials = {Textured(kChairTexture, colour)};
  s.box({-0.05f, -0.04f, -0.05f}, {0.05f, -0.02f, 0.05f}, 0);
  s.box({-0.012f, -0.02f, -0.012f}, {0.012f, 0.10f, 0.012f}, 0);
  s.box({-0.07f, 0.10f, -0.07f}, {0.07f, 0.12f, 0.07f}, 0);
  constexpr float kOut = 0.08f, kIn = 0.065f, kTop = 0.26f;
  s.box({-kOut, 0.12f, -kOut}, {kOut, kTop, -kIn}, 0);
  s.box({-kOut, 0.12f, kIn}, {kOut, kTop, kOut}, 0);
  s.box({-kOut, 0.12f, -kIn}, {-kIn, kTop, kIn}, 0);
  s.box({kIn, 0.12f, -kIn}, {kOut, kTop, kIn}, 0);
  // the handles
  s.box({-0.11f, 0.16f, -0.01f}, {-kOut, 0.23f, 0.01f}, 0);
  s.box({kOut, 0.16f, -0.01f}, {0.11f, 0.23f, 0.01f}, 0);
  return s.geometry;
}

// Built in metres, written in the game's model-space centimetres.
chunkwriter::GeometryRecord Centimetres(chunkwriter::GeometryRecord g) {
  for (auto& target : g.targets) {
    for (Vec3f& p : target.positions) p = {p[0] * 100, p[1] * 100, p[2] * 100};
  }
  return g;
}

// Authored z up, as the stadium's props are: the stadium stands them upright.
chunkwriter::GeometryRecord ZUp(chunkwriter::GeometryRecord g) {
  auto turn = [](Vec3f& p) { p = {p[0], -p[2], p[1]}; };
  for (auto& target : g.targets) {
    for (Vec3f& p : target.positions) turn(p);
    for (Vec3f& n : target.normals) turn(n);
  }
  return g;
}

}  // namespace

std::vector<SampleModel> SampleModels() {
  std::vector<SampleModel> models = {{"accessor\\rck01.dff", OneAtomic(Lit(Centimetres(Racket())))},
                                     {"accessor\\ball.dff", OneAtomic(Lit(Centimetres(Ball())))},
                                     {"accessor\\chair01.dff", OneAtomic(ZUp(Lit(Centimetres(Chair()))))}};
  // Tinted by their materials' colours.
  constexpr std::uint32_t kModulated = 0x40;
  for (int i = 0; i < kRacketCount - 1; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, "accessor\\rck%02d.dff", i + 2);
    chunkwriter::GeometryRecord g = Lit(Centimetres(Racket(kRacketStyles[i])));
    g.flags |= kModulated;
    models.push_back({path, OneAtomic(std::move(g))});
  }
  // The match's trophies, one colour each.
  constexpr chunkwriter::Colour kTrophyColours[6] = {{235, 190, 50, 255}, {200, 200, 210, 255}, {190, 120, 60, 255},
                                                     {200, 50, 50, 255},  {50, 90, 210, 255},   {50, 170, 80, 255}};
  for (int i = 0; i < 6; ++i) {
    char path[32];
    std::snprintf(path, sizeof path, "accessor\\trophy%02d.dff", i + 1);
    chunkwriter::GeometryRecord g = Lit(Centimetres(Trophy(kTrophyColours[i])));
    g.flags |= kModulated;
    models.push_back({path, OneAtomic(std::move(g))});
  }
  return models;
}

void AddSampleModels(PackFiles& files) {
  for (const SampleModel& model : SampleModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    files.push_back({model.path, w.take()});
  }
}

}  // namespace makedata
