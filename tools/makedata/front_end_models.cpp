#include "tools/makedata/front_end_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "game/scene/stadium_table.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec3f;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kLighting = 0x20;
constexpr std::uint32_t kModulate = 0x40;

// A geometry built vertex by vertex, one colour per vertex.
struct Mesh {
  chunkwriter::GeometryRecord g;
  chunkwriter::MorphTargetRecord target;

  std::uint16_t vertex(const Vec3f& p, const Vec3f& n, Colour c) {
    target.positions.push_back(p);
    target.normals.push_back(n);
    g.prelight.push_back(c);
    return static_cast<std::uint16_t>(target.positions.size() - 1);
  }
  void triangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) { g.triangles.push_back({a, b, c, 0}); }
  // a, b, c, d counter-clockwise seen from the front.
  void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // Every position times k, for a model laid out at unit size.
  void scale(float k) {
    for (Vec3f& p : target.positions) p = {p[0] * k, p[1] * k, p[2] * k};
  }
  chunkwriter::AtomicGroupRecord group(std::uint32_t extraFlags) {
    chunkwriter::MaterialRecord m;
    g.materials = {m};
    g.targets.push_back(std::move(target));
    g.flags = chunkwriter::GeometryFlags(g) | extraFlags;
    chunkwriter::AtomicGroupRecord out;
    out.geometries = {std::move(g)};
    out.atomics = {{0, 0, 5}};
    return out;
  }
};

Colour Rgb(std::uint32_t c, std::uint8_t a = 255) {
  return {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), a};
}
Colour Scaled(Colour c, float f) {
  auto ch = [&](std::uint8_t v) { return std::uint8_t(std::clamp(float(v) * f, 0.0f, 255.0f)); };
  return {ch(c[0]), ch(c[1]), ch(c[2]), c[3]};
}
Colour Mix(Colour a, Colour b, float t) {
  auto ch = [&](int i) { return std::uint8_t(std::clamp(float(a[i]) * (1 - t) + float(b[i]) * t, 0.0f, 255.0f)); };
  return {ch(0), ch(1), ch(2), ch(3)};
}

// Shade from a light above and to the left in front of a model that faces -z.
float Shade(const Vec3f& n) { return 0.55f + 0.45f * std::max(0.0f, -0.4f * n[0] + 0.6f * n[1] + 0.7f * n[2]); }

// A sphere of the radius, coloured by a function of the unit direction.
template <typename ColourOf>
void Sphere(Mesh& m, float radius, int rings, int segments, ColourOf colourOf) {
  const auto base = static_cast<std::uint16_t>(m.target.positions.size());
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float polar = kPi * float(r) / float(rings), around = 2 * kPi * float(s) / float(segments);
      const Vec3f n{std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around)};
      m.vertex({n[0] * radius, n[1] * radius, n[2] * radius}, n, Scaled(colourOf(n), Shade(n)));
    }
  const int row = segments + 1;
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto a = std::uint16_t(base + r * row + s), b = std::uint16_t(a + 1), c = std::uint16_t(a + row + 1),
                 d = std::uint16_t(a + row);
      // Counter-clockwise seen from outside.
      m.quad(a, b, c, d);
    }
}

// Land where a few smooth waves over the sphere rise above the sea.
bool Land(const Vec3f& n) {
  const float h = std::sin(3.1f * n[0] + 1.2f) * std::cos(2.3f * n[2] - 0.4f) +
                  0.6f * std::sin(4.7f * n[1] + 2.0f * n[0]) + 0.35f * std::cos(6.1f * n[2] + 3.3f * n[1]);
  return h > 0.45f;
}

// A band of quads round the y axis at height y, tilted about z.
void Ring(Mesh& m, float radius, float halfWidth, float tiltDegrees, float turnDegrees, Colour colour) {
  constexpr int kSegments = 48;
  const float tilt = tiltDegrees * kPi / 180, turn = turnDegrees * kPi / 180;
  auto place = [&](float around, float y) {
    Vec3f p{radius * std::cos(around), y, radius * std::sin(around)};
    // tilt about z, then turn about y
    Vec3f q{p[0] * std::cos(tilt) - p[1] * std::sin(tilt), p[0] * std::sin(tilt) + p[1] * std::cos(tilt), p[2]};
    return Vec3f{q[0] * std::cos(turn) + q[2] * std::sin(turn), q[1], -q[0] * std::sin(turn) + q[2] * std::cos(turn)};
  };
  const auto base = static_cast<std::uint16_t>(m.target.positions.size());
  for (int s = 0; s <= kSegments; ++s) {
    const float around = 2 * kPi * float(s) / kSegments;
    for (float y : {-halfWidth, halfWidth}) {
      const Vec3f p = place(around, y);
      const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      const Vec3f n{p[0] / len, p[1] / len, p[2] / len};
      m.vertex(p, n, Scaled(colour, Shade(n)));
    }
  }
  for (int s = 0; s < kSegments; ++s) {
    const auto a = std::uint16_t(base + 2 * s), b = std::uint16_t(a + 1), c = std::uint16_t(a + 3),
               d = std::uint16_t(a + 2);
    m.quad(a, b, c, d);
  }
}

// An axis-aligned box, each face its own colour shade.
void Box(Mesh& m, const Vec3f& lo, const Vec3f& hi, Colour colour) {
  const Vec3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3f& n : normals) {
    // The face's four corners, counter-clockwise seen from outside.
    const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const float side = n[axis] > 0 ? hi[axis] : lo[axis];
    Vec3f corner[4];
    const float us[4] = {lo[u], hi[u], hi[u], lo[u]}, vs[4] = {lo[v], lo[v], hi[v], hi[v]};
    for (int i = 0; i < 4; ++i) {
      corner[i][axis] = side;
      corner[i][u] = us[i];
      corner[i][v] = vs[i];
    }
    const Colour c = Scaled(colour, Shade({n[0], n[2], -n[1]}));
    std::uint16_t idx[4];
    for (int i = 0; i < 4; ++i) idx[i] = m.vertex(corner[i], n, c);
    if (n[axis] > 0) {
      m.quad(idx[0], idx[1], idx[2], idx[3]);
    } else {
      m.quad(idx[0], idx[3], idx[2], idx[1]);
    }
  }
}

// A solid of revolution round +z from (radius, z) pairs, lying down.
void Lathe(Mesh& m, const std::vector<std::array<float, 2>>& profile, Colour colour) {
  constexpr int kSegments = 28;
  const auto base = static_cast<std::uint16_t>(m.target.positions.size());
  for (std::size_t i = 0; i < profile.size(); ++i) {
    const std::size_t j = std::min(i + 1, profile.size() - 1), k = i > 0 ? i - 1 : 0;
    const float dr = profile[j][0] - profile[k][0], dz = profile[j][1] - profile[k][1];
    for (int s = 0; s <= kSegments; ++s) {
      const float a = 2 * kPi * float(s) / kSegments;
      const float r = profile[i][0];
      const Vec3f p{r * std::cos(a), r * std::sin(a), profile[i][1]};
      float nx = dz, nz = -dr;
      const float l = std::sqrt(nx * nx + nz * nz);
      if (l > 0) {
        nx /= l;
        nz /= l;
      } else {
        nx = 1;
        nz = 0;
      }
      const Vec3f n{nx * std::cos(a), nx * std::sin(a), nz};
      // Shaded as it stands upright, facing the camera.
      const float light = 0.5f + 0.5f * std::max(0.0f, -0.5f * n[0] - 0.6f * n[1] + 0.6f * n[2]);
      const float gloss = std::pow(std::max(0.0f, -0.3f * n[0] - 0.95f * n[1]), 12.0f);
      m.vertex(p, n, Mix(Scaled(colour, light), Colour{255, 255, 255, 255}, gloss * 0.7f));
    }
  }
  const int row = kSegments + 1;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i)
    for (int s = 0; s < kSegments; ++s) {
      const auto a = std::uint16_t(base + int(i) * row + s), b = std::uint16_t(a + 1), c = std::uint16_t(a + row + 1),
                 d = std::uint16_t(a + row);
      m.quad(a, b, c, d);
    }
}

Colour CourtColour(int courtType) {
  switch (courtType) {
    case kCourtCarpet: return Rgb(0x3E6FB8);
    case kCourtSynthetic: return Rgb(0x4C8C5A);
    case kCourtClay: return Rgb(0xC2643A);
    default: return Rgb(0x5FA845);
  }
}

}  // namespace

chunkwriter::AtomicGroupRecord GlobeModel() {
  Mesh m;
  const Colour sea = Rgb(0x2A5FA8), land = Rgb(0x5E9C48), ice = Rgb(0xE8EEF4);
  Sphere(m, 30.0f, 18, 32, [&](const Vec3f& n) {
    if (std::fabs(n[1]) > 0.9f) return ice;
    return Land(n) ? land : sea;
  });
  return m.group(0);
}

chunkwriter::AtomicGroupRecord GlobeRingsModel() {
  Mesh m;
  const Colour gold = Rgb(0xE2B84A), pale = Rgb(0xC9D6E6);
  Ring(m, 36.0f, 1.2f, 20.0f, 0.0f, gold);
  Ring(m, 36.0f, 1.2f, -25.0f, 60.0f, pale);
  Ring(m, 36.0f, 1.2f, 70.0f, 120.0f, gold);
  return m.group(0);
}

chunkwriter::AtomicGroupRecord LogoBoxModel() {
  Mesh m;
  // The plate behind the keys, its rim lighter than its face.
  const Colour rim = Rgb(0xD8C27A), face = Rgb(0x1E2A56), deep = Rgb(0x101836);
  const float x0 = -1000, x1 = 1000, y0 = -260, y1 = 400, z = -110;
  const float inset = 36;
  const Vec3f n{0, 0, 1};
  auto v = [&](float x, float y, Colour c) { return m.vertex({x, y, z}, n, c); };
  // rim: four strips
  const auto r0 = v(x0, y0, rim), r1 = v(x1, y0, rim), r2 = v(x1, y1, rim), r3 = v(x0, y1, rim);
  const auto i0 = v(x0 + inset, y0 + inset, rim), i1 = v(x1 - inset, y0 + inset, rim),
             i2 = v(x1 - inset, y1 - inset, rim), i3 = v(x0 + inset, y1 - inset, rim);
  m.quad(r0, r1, i1, i0);
  m.quad(r1, r2, i2, i1);
  m.quad(r2, r3, i3, i2);
  m.quad(r3, r0, i0, i3);
  // face: lighter at the top
  const auto f0 = v(x0 + inset, y0 + inset, deep), f1 = v(x1 - inset, y0 + inset, deep),
             f2 = v(x1 - inset, y1 - inset, face), f3 = v(x0 + inset, y1 - inset, face);
  m.quad(f0, f1, f2, f3);
  // a ball's seam across the plate, a thin bright band
  const Colour seam = Rgb(0xF2E26A);
  const auto s0 = v(x0 + inset, -40, seam), s1 = v(x1 - inset, -40, seam), s2 = v(x1 - inset, -28, seam),
             s3 = v(x0 + inset, -28, seam);
  m.quad(s0, s1, s2, s3);
  return m.group(0);
}

chunkwriter::AtomicGroupRecord LogoMaskModel() {
  // One quad over the plate whose left edge sweeps to the right target by
  // target: drawn depth-only, it hides the part of the plate it still covers.
  chunkwriter::GeometryRecord g;
  chunkwriter::MaterialRecord mat;
  g.materials = {mat};
  g.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
  const float x1 = 1010, y0 = -270, y1 = 410, z = -60;
  for (int t = 0; t < kLogoMaskTargets; ++t) {
    const float x0 = -1010 + (x1 + 1010) * float(t) / float(kLogoMaskTargets - 1);
    chunkwriter::MorphTargetRecord target;
    target.positions = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    target.normals.assign(4, {0, 0, 1});
    target.sphere = std::array<float, 4>{0, 70, z, 1200};
    g.targets.push_back(std::move(target));
  }
  g.prelight.assign(4, {0, 0, 0, 255});
  g.flags = chunkwriter::GeometryFlags(g);
  chunkwriter::AtomicGroupRecord out;
  out.geometries = {std::move(g)};
  out.atomics = {{0, 0, 5}};
  return out;
}

// The career's offer cards show a stadium at 0.08 to 0.098 screen units per
// model unit in a 30-unit view: laid out a unit across, it is authored this
// many times larger so that it fills the view.
constexpr float kStadiumCardSize = 240.0f;

chunkwriter::AtomicGroupRecord StadiumCardModel(int stadium) {
  const StadiumInfo* info = GetStadiumInfo(stadium);
  const int court = info != nullptr ? info->defaultCourt : kCourtSynthetic;
  const int cls = info != nullptr ? info->stadiumClass : 1;
  const Colour edge =
      info != nullptr ? Colour{info->edgeColour[0], info->edgeColour[1], info->edgeColour[2], 255} : Rgb(0x808080);
  // Each venue's stands in a colour of its own round the hue wheel.
  const float hue = float(stadium) * 0.61803f;
  auto wave = [&](float offset) {
    return std::uint8_t(110 + 100 * (0.5f + 0.5f * std::sin(2 * kPi * (hue + offset))));
  };
  const Colour stands{wave(0.0f), wave(0.33f), wave(0.67f), 255};

  Mesh m;
  // Lying down: the court in the x-y plane, the stands rising along +z.
  Box(m, {-0.62f, -0.36f, -0.04f}, {0.62f, 0.36f, 0.0f}, Mix(CourtColour(court), Rgb(0x404040), 0.25f));
  Box(m, {-0.5f, -0.24f, 0.0f}, {0.5f, 0.24f, 0.012f}, CourtColour(court));
  // the lines: baselines, sidelines, the service line, the net
  const Colour line = Mix(edge, Rgb(0xFFFFFF), 0.6f);
  for (float x : {-0.48f, 0.48f}) Box(m, {x - 0.006f, -0.2f, 0.012f}, {x + 0.006f, 0.2f, 0.016f}, line);
  for (float y : {-0.2f, 0.2f}) Box(m, {-0.48f, y - 0.006f, 0.012f}, {0.48f, y + 0.006f, 0.016f}, line);
  Box(m, {-0.26f, -0.004f, 0.012f}, {0.26f, 0.004f, 0.016f}, line);
  Box(m, {-0.004f, -0.22f, 0.012f}, {0.004f, 0.22f, 0.07f}, Rgb(0xEEEEEE));
  // stands by the venue's class: one side, both sides, all round, a tall bowl
  const float h = cls >= 3 ? 0.22f : 0.12f;
  Box(m, {-0.6f, 0.27f, 0.0f}, {0.6f, 0.35f, h}, stands);
  if (cls >= 1) Box(m, {-0.6f, -0.35f, 0.0f}, {0.6f, -0.27f, h * 0.8f}, Scaled(stands, 0.85f));
  if (cls >= 2) {
    Box(m, {-0.61f, -0.26f, 0.0f}, {-0.54f, 0.26f, h * 0.7f}, Scaled(stands, 0.75f));
    Box(m, {0.54f, -0.26f, 0.0f}, {0.61f, 0.26f, h * 0.7f}, Scaled(stands, 0.75f));
  }
  m.scale(kStadiumCardSize);
  return m.group(0);
}

// The arcade shows these cups at 0.9 to 1.1 screen units per model unit in
// its cards' 23-unit views and at 5.9 and 6.5 in its 100-unit views: laid out
// a unit tall, they are authored this many times larger to fill both.
constexpr float kTrophyCardSize = 13.0f;

chunkwriter::AtomicGroupRecord TrophyCardModel(int cup) {
  static constexpr std::uint32_t kMetals[kFrontEndTrophies] = {0xD9B13B, 0xC4CCD6, 0xC07A3E, 0xE8E4D8};
  Mesh m;
  const float tall = 1.0f + 0.08f * float(cup);
  // foot, stem, bowl and lip, bottom to top
  const std::vector<std::array<float, 2>> profile = {{0.0f, -0.5f},        {0.26f, -0.5f},        {0.26f, -0.42f},
                                                     {0.1f, -0.36f},       {0.06f, -0.1f},        {0.1f, 0.0f},
                                                     {0.3f, 0.12f * tall}, {0.36f, 0.32f * tall}, {0.34f, 0.48f * tall},
                                                     {0.3f, 0.5f * tall},  {0.0f, 0.3f * tall}};
  Lathe(m, profile, Rgb(kMetals[cup & 3]));
  // two handles as small bars either side of the bowl
  for (float x : {-0.44f, 0.36f})
    Box(m, {x, -0.03f, 0.12f * tall}, {x + 0.08f, 0.03f, 0.36f * tall}, Rgb(kMetals[cup & 3]));
  m.scale(kTrophyCardSize);
  return m.group(0);
}

// Authored at the end screen's size: its view draws 6.5 screen units per
// model unit, so these stand about 100 units tall.
chunkwriter::AtomicGroupRecord CareerTrophyModel(bool won) {
  constexpr float k = 12.0f;
  Mesh m;
  auto box = [&](std::array<float, 3> a, std::array<float, 3> b, Colour c) {
    Box(m, {a[0] * k, a[1] * k, a[2] * k}, {b[0] * k, b[1] * k, b[2] * k}, c);
  };
  auto lathe = [&](std::vector<std::array<float, 2>> profile, Colour c) {
    for (auto& p : profile) p = {p[0] * k, p[1] * k};
    Lathe(m, profile, c);
  };
  if (won) {
    // the champion's cup: tall and gold on a dark two-step plinth
    box({-0.34f, -0.34f, -0.62f}, {0.34f, 0.34f, -0.5f}, Rgb(0x2A2320));
    box({-0.26f, -0.26f, -0.5f}, {0.26f, 0.26f, -0.44f}, Rgb(0x3A302A));
    lathe({{0.0f, -0.44f},
           {0.22f, -0.44f},
           {0.22f, -0.38f},
           {0.08f, -0.3f},
           {0.05f, -0.05f},
           {0.1f, 0.04f},
           {0.32f, 0.16f},
           {0.4f, 0.42f},
           {0.38f, 0.62f},
           {0.34f, 0.64f},
           {0.0f, 0.4f}},
          Rgb(0xE8C03A));
    for (float x : {-0.52f, 0.42f}) box({x, -0.03f, 0.18f}, {x + 0.1f, 0.03f, 0.5f}, Rgb(0xE8C03A));
  } else {
    // the lost career's: a small cup of dull, darkened metal with one handle left
    lathe({{0.0f, -0.5f},
           {0.24f, -0.5f},
           {0.24f, -0.44f},
           {0.08f, -0.38f},
           {0.05f, -0.16f},
           {0.09f, -0.08f},
           {0.26f, 0.02f},
           {0.3f, 0.2f},
           {0.28f, 0.32f},
           {0.25f, 0.34f},
           {0.0f, 0.16f}},
          Rgb(0x6B6258));
    box({0.3f, -0.03f, 0.0f}, {0.37f, 0.03f, 0.22f}, Rgb(0x6B6258));
  }
  return m.group(0);
}

void AddFrontEndModels(PackFiles& files) {
  auto add = [&](const std::string& name, const chunkwriter::AtomicGroupRecord& group) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, group);
    files.push_back({"menu\\" + name + ".dff", w.take()});
  };
  add("globe", GlobeModel());
  add("glober", GlobeRingsModel());
  add("logobox", LogoBoxModel());
  add("logover", LogoMaskModel());
  char name[16];
  for (int i = 0; i < kFrontEndStadiumModels; ++i) {
    std::snprintf(name, sizeof name, "stad%02d", i + 1);
    add(name, StadiumCardModel(i));
  }
  for (int i = 0; i < kFrontEndTrophies; ++i) {
    std::snprintf(name, sizeof name, "trophy%02d", i + 1);
    add(name, TrophyCardModel(i));
  }
  add("trophy07", CareerTrophyModel(false));
  add("trophy08", CareerTrophyModel(true));
}

}  // namespace makedata
