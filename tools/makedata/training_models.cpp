#include "tools/makedata/training_models.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec3f;

constexpr float kPi = std::numbers::pi_v<float>;

chunkwriter::AtomicGroupRecord Cube(float h) {
  ShapeBuilder s;
  chunkwriter::MaterialRecord white;
  white.colour = {255, 255, 255, 255};
  s.geometry.materials = {white};
  s.box({-h, -h, -h}, {h, h, h}, 0);
  // Lit by the stadium: without it a model with neither prelight nor this flag draws black.
  constexpr std::uint32_t kLighting = 0x20;
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

// A prop built y up in centimetres from coloured materials, lit by the
// stadium's lights, and written z up.
struct Prop {
  ShapeBuilder s;
  explicit Prop(std::initializer_list<Colour> colours) {
    for (const Colour& c : colours) {
      chunkwriter::MaterialRecord m;
      m.colour = c;
      s.geometry.materials.push_back(m);
    }
  }
  void box(Vec3f lo, Vec3f hi, std::int16_t m = 0) { s.box(lo, hi, m); }
  void quad(Vec3f a, Vec3f b, Vec3f c, Vec3f d, std::int16_t m = 0) { s.quad(a, b, c, d, m); }
  // A flat ring in the plane x = 0 round (0, cy, 0), of radii r0 < r1 and
  // thickness t along x.
  void ring(float cy, float r0, float r1, float t, std::int16_t m = 0, int segments = 20) {
    for (int i = 0; i < segments; ++i) {
      const float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
      auto at = [&](float a, float r, float x) { return Vec3f{x, cy + r * std::sin(a), r * std::cos(a)}; };
      quad(at(a0, r0, t), at(a1, r0, t), at(a1, r1, t), at(a0, r1, t), m);
      quad(at(a0, r1, -t), at(a1, r1, -t), at(a1, r0, -t), at(a0, r0, -t), m);
      quad(at(a0, r1, t), at(a1, r1, t), at(a1, r1, -t), at(a0, r1, -t), m);
      quad(at(a0, r0, -t), at(a1, r0, -t), at(a1, r0, t), at(a0, r0, t), m);
    }
  }
  // A disc in the plane x = offset round (0, cy, 0), facing both ways.
  void disc(float cy, float r, float offset, std::int16_t m = 0, int segments = 20) {
    for (int i = 0; i < segments; ++i) {
      const float a0 = 2 * kPi * float(i) / float(segments), a1 = 2 * kPi * float(i + 1) / float(segments);
      const Vec3f c{offset, cy, 0}, p0{offset, cy + r * std::sin(a0), r * std::cos(a0)},
          p1{offset, cy + r * std::sin(a1), r * std::cos(a1)};
      quad(c, c, p0, p1, m);
      quad(c, c, p1, p0, m);
    }
  }
  // An upright post of square section from y0 to y1 round (x, z).
  void post(float x, float z, float half, float y0, float y1, std::int16_t m = 0) {
    box({x - half, y0, z - half}, {x + half, y1, z + half}, m);
  }
  chunkwriter::AtomicGroupRecord take() {
    chunkwriter::GeometryRecord g = std::move(s.geometry);
    // Lit, and drawn in their materials' colours.
    constexpr std::uint32_t kLighting = 0x20, kModulated = 0x40;
    g.flags = chunkwriter::GeometryFlags(g) | kLighting | kModulated;
    for (auto& target : g.targets) {
      for (Vec3f& p : target.positions) p = {p[0], -p[2], p[1]};
      for (Vec3f& n : target.normals) n = {n[0], -n[2], n[1]};
    }
    chunkwriter::AtomicGroupRecord group;
    group.geometries = {std::move(g)};
    group.atomics = {{0, 0, 5}};
    return group;
  }
};

constexpr Colour kWhite = {240, 240, 240, 255}, kDark = {50, 50, 60, 255}, kGrey = {150, 150, 160, 255};
constexpr Colour kOrange = {240, 130, 30, 255}, kYellow = {245, 215, 40, 255}, kRed = {210, 40, 40, 255};
constexpr Colour kBlue = {40, 90, 210, 255}, kGreen = {40, 170, 80, 255};

// The robot: a chassis on four wheels (part B, its length along x), a turret
// with its gun pointing along +x (part A) and a sensor head on a mast (part C,
// which sways; it sits beside the turret).
chunkwriter::AtomicGroupRecord RobotChassis() {
  Prop p({kOrange, kDark});
  p.box({-55, 14, -32}, {55, 40, -24 + 50}, 0);
  for (float x : {-38.0f, 38.0f})
    for (float z : {-30.0f, 30.0f}) p.box({x - 14, 0, z - 6}, {x + 14, 28, z + 6}, 1);
  return p.take();
}

chunkwriter::AtomicGroupRecord RobotTurret() {
  Prop p({kWhite, kDark, kRed});
  p.box({-26, 40, -26}, {26, 66, 26}, 0);
  p.box({-18, 66, -18}, {18, 74, 18}, 2);
  // the gun, its muzzle at the launch height
  p.box({10, 62, -7}, {70, 76, 7}, 1);
  return p.take();
}

chunkwriter::AtomicGroupRecord RobotHead() {
  Prop p({kDark, kBlue});
  p.post(0, 0, 3, -10, 26, 0);
  p.box({-9, 26, -9}, {9, 40, 9}, 1);
  return p.take();
}

// The floating arrow, pointing along +z before the game turns it; and the
// flat chevrons on the ground below it.
chunkwriter::AtomicGroupRecord FloatingArrow() {
  Prop p({kYellow});
  p.box({-8, -8, -50}, {8, 8, 10});
  p.box({-26, -6, 10}, {26, 6, 22});
  p.box({-18, -6, 22}, {18, 6, 34});
  p.box({-10, -6, 34}, {10, 6, 46});
  p.box({-3, -6, 46}, {3, 6, 54});
  return p.take();
}

chunkwriter::AtomicGroupRecord GroundArrows() {
  Prop p({kYellow});
  for (float x : {-60.0f, 0.0f, 60.0f}) {
    // a chevron pointing along +x, flat on the court
    p.quad({x - 20, 1, -40}, {x - 20, 1, -25}, {x + 20, 1, 5}, {x + 20, 1, -10});
    p.quad({x - 20, 1, 25}, {x - 20, 1, 40}, {x + 20, 1, 10}, {x + 20, 1, -5});
  }
  return p.take();
}

// A block letter in the plane z = 0, read from -z (so that the game's turn
// of -90 degrees about y shows it to the trainee at +x), on a 60 x 80 cm cell
// from 30 to 110 cm above the ground.
chunkwriter::AtomicGroupRecord Letter(char letter) {
  Prop p({kYellow});
  constexpr float t = 6, y0 = 30, y1 = 110, w = 30, s = 12;
  // u runs from the viewer's left (+x seen from -z) to right
  auto bar = [&](float u0, float v0, float u1, float v1) { p.box({-u1, v0, -t}, {-u0, v1, t}); };
  const float ym = (y0 + y1) / 2;
  switch (letter) {
    case 'B':
      bar(-w, y0, -w + s, y1);
      bar(-w, y1 - s, w - s, y1);
      bar(-w, ym - s / 2, w - s, ym + s / 2);
      bar(-w, y0, w - s, y0 + s);
      bar(w - s, ym + s / 2, w, y1 - s);
      bar(w - s, y0 + s, w, ym - s / 2);
      break;
    case 'O':
      bar(-w, y0, -w + s, y1);
      bar(w - s, y0, w, y1);
      bar(-w, y1 - s, w, y1);
      bar(-w, y0, w, y0 + s);
      break;
    case 'N':
      bar(-w, y0, -w + s, y1);
      bar(w - s, y0, w, y1);
      for (int i = 0; i < 6; ++i) {
        const float u = -w + s + float(i) * (2 * w - 2 * s) / 6, v = y1 - s - float(i) * (y1 - y0 - 2 * s) / 6;
        bar(u, v - s, u + (2 * w - 2 * s) / 6 + 2, v + s / 2);
      }
      break;
    case 'U':
      bar(-w, y0, -w + s, y1);
      bar(w - s, y0, w, y1);
      bar(-w, y0, w, y0 + s);
      break;
    default:  // S
      bar(-w, y1 - s, w, y1);
      bar(-w, ym - s / 2, -w + s, y1);
      bar(-w, ym - s / 2, w, ym + s / 2);
      bar(w - s, y0, w, ym + s / 2);
      bar(-w, y0, w, y0 + s);
      break;
  }
  return p.take();
}

chunkwriter::AtomicGroupRecord LetterBase() {
  Prop p({kDark, kGrey});
  p.box({-40, 0, -20}, {40, 6, 20}, 0);
  p.post(0, 0, 4, 6, 30, 1);
  return p.take();
}

// The collision slab in front of a letter or a board: only its atomic answers the ball.
chunkwriter::AtomicGroupRecord CollisionSlab(float halfWidth, float y0, float y1) {
  Prop p({kWhite});
  p.box({-halfWidth, y0, -8}, {halfWidth, y1, 8});
  return p.take();
}

// The dims board: a disc of 50 cm round 114 cm, facing +z before the game
// turns it, and its stand.
chunkwriter::AtomicGroupRecord DimsBoard() {
  Prop p({kRed, kWhite});
  p.disc(114, 50, 1, 0, 24);
  p.disc(114, 32, 2.5f, 1, 24);
  p.disc(114, 14, 4, 0, 24);
  // the discs lie in x = const: turn them to face +z
  for (auto& target : p.s.geometry.targets) {
    for (Vec3f& v : target.positions) v = {-v[2], v[1], v[0]};
    for (Vec3f& n : target.normals) n = {-n[2], n[1], n[0]};
  }
  return p.take();
}

chunkwriter::AtomicGroupRecord DimsStand() {
  Prop p({kDark, kGrey});
  p.box({-35, 0, -25}, {35, 6, 25}, 0);
  p.post(0, 0, 4, 6, 70, 1);
  return p.take();
}

// A track along z on the ground.
chunkwriter::AtomicGroupRecord Track(float halfLength, const Colour& colour) {
  Prop p({colour, kDark});
  p.box({-14, 0, -halfLength}, {14, 3, halfLength}, 0);
  p.box({-4, 3, -halfLength}, {4, 6, halfLength}, 1);
  return p.take();
}

struct SliderLook {
  float hitHeight, radius;
  Colour colour;
};
constexpr SliderLook kSliderLooks[4] = {
    {126, 60, kBlue}, {102.5f, 60, kGreen}, {105.3f, 81.5f, kOrange}, {79.2f, 60, kRed}};

// A slider's base on the track and its mast up to the ring.
chunkwriter::AtomicGroupRecord SliderBase(const SliderLook& look) {
  Prop p({kDark, look.colour});
  p.box({-18, 3, -20}, {18, 14, 20}, 0);
  p.post(0, 0, 4, 14, look.hitHeight - look.radius - 8, 1);
  return p.take();
}

// The ring the ball passes through, in the plane x = 0.
chunkwriter::AtomicGroupRecord SliderRing(const SliderLook& look) {
  Prop p({look.colour});
  p.ring(look.hitHeight, look.radius, look.radius + 10, 4);
  return p.take();
}

chunkwriter::AtomicGroupRecord SliderFlash(const SliderLook& look) {
  Prop p({{255, 255, 255, 255}});
  p.disc(look.hitHeight, look.radius, 0, 0, 24);
  return p.take();
}

}  // namespace

std::vector<TrainingBoxModel> TrainingBoxModels() {
  return {{{"accessor\\tbox.dff", Cube(93)}, 93},
          {{"accessor\\tbox2.dff", Cube(61.9f)}, 61.9f},
          {{"accessor\\tbox3.dff", Cube(46.4f)}, 46.4f}};
}

void AddTrainingBoxModels(PackFiles& files) {
  for (const TrainingBoxModel& box : TrainingBoxModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, box.model.group);
    files.push_back({box.model.path, w.take()});
  }
}

std::vector<SampleModel> TrainingPropModels() {
  std::vector<SampleModel> models = {
      {"accessor\\robot01.dff", RobotChassis()},
      {"accessor\\robot02.dff", RobotTurret()},
      {"accessor\\robot03.dff", RobotHead()},
      {"accessor\\arrow01.dff", FloatingArrow()},
      {"accessor\\arrows.dff", GroundArrows()},
      {"accessor\\bon_b.dff", Letter('B')},
      {"accessor\\bon_o.dff", Letter('O')},
      {"accessor\\bon_n.dff", Letter('N')},
      {"accessor\\bon_u.dff", Letter('U')},
      {"accessor\\bon_s.dff", Letter('S')},
      {"accessor\\bon_bas.dff", LetterBase()},
      {"accessor\\bon_col.dff", CollisionSlab(45, 20, 115)},
      {"accessor\\dims01.dff", DimsBoard()},
      {"accessor\\dims02.dff", DimsStand()},
      {"accessor\\dims_col.dff", CollisionSlab(55, 60, 168)},
      {"accessor\\track01.dff", Track(420, kGrey)},
      {"accessor\\track02.dff", Track(420, {120, 110, 90, 255})},
  };
  for (int k = 0; k < 4; ++k) {
    char name[40];
    std::snprintf(name, sizeof name, "accessor\\slider%02d.dff", 2 * k + 1);
    models.push_back({name, SliderBase(kSliderLooks[k])});
    std::snprintf(name, sizeof name, "accessor\\slider%02d.dff", 2 * k + 2);
    models.push_back({name, SliderRing(kSliderLooks[k])});
    std::snprintf(name, sizeof name, "accessor\\sflash%02d.dff", k + 1);
    models.push_back({name, SliderFlash(kSliderLooks[k])});
  }
  return models;
}

void AddTrainingPropModels(PackFiles& files) {
  for (const SampleModel& model : TrainingPropModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    files.push_back({model.path, w.take()});
  }
}

}  // namespace makedata
