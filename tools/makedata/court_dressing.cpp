#include "tools/makedata/court_dressing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/textures.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::GeometryRecord;
using chunkwriter::Vec2f;
using chunkwriter::Vec3f;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::int32_t kHeadUserId = std::int32_t(0xFFFF0064u);

Vec3f Add(const Vec3f& a, const Vec3f& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f Mul(const Vec3f& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3f Unit(const Vec3f& v) {
  const float l = std::sqrt(Dot(v, v));
  return l > 0 ? Mul(v, 1 / l) : Vec3f{0, 0, 1};
}
// The game's axes (y up) to a model's (z up): the stadium turns it back.
Vec3f ZUp(const Vec3f& p) { return {p[0], -p[2], p[1]}; }

Colour Shade(Colour c, float f) {
  for (int i = 0; i < 3; ++i) c[i] = std::uint8_t(std::clamp(float(c[i]) * f, 0.0f, 255.0f));
  return c;
}

// Prelit solids in a model's axes (z up). Every face has its own corners, so
// a face takes one shade: the light from above.
struct Solid {
  GeometryRecord g;
  std::vector<Vec3f>& positions() {
    if (g.targets.empty()) {
      g.targets.emplace_back();
      g.texCoords.emplace_back();
    }
    return g.targets[0].positions;
  }
  // The quad a b c d round its edge, wound to face along n.
  void quad(Vec3f a, Vec3f b, Vec3f c, Vec3f d, const Vec3f& n, Colour colour, std::int16_t material,
            std::array<Vec2f, 4> uv = {Vec2f{0, 0}, Vec2f{1, 0}, Vec2f{1, 1}, Vec2f{0, 1}}) {
    if (Dot(Cross(Sub(b, a), Sub(c, a)), n) < 0) {
      std::swap(b, d);
      std::swap(uv[1], uv[3]);
    }
    const Vec3f u = Unit(n);
    const float light = u[2] >= 0 ? 0.78f + 0.22f * u[2] : 0.62f;
    const Colour lit = Shade(colour, light + (u[1] < 0 ? 0.04f : 0.0f));
    std::vector<Vec3f>& p = positions();
    const auto first = static_cast<std::uint16_t>(p.size());
    for (const Vec3f* v : {&a, &b, &c, &d}) p.push_back(*v);
    for (const Vec2f& t : uv) g.texCoords[0].push_back(t);
    for (int i = 0; i < 4; ++i) g.prelight.push_back(lit);
    g.triangles.push_back({first, std::uint16_t(first + 1), std::uint16_t(first + 2), material});
    g.triangles.push_back({first, std::uint16_t(first + 2), std::uint16_t(first + 3), material});
  }
  // A box of the given axes (unit, at right angles) and half sizes round a
  // centre; all its faces take the texture coordinate uv.
  void cuboid(const Vec3f& centre, const Vec3f (&axes)[3], const Vec3f& half, Colour colour, Vec2f uv,
              std::int16_t material = 0) {
    auto corner = [&](int sx, int sy, int sz) {
      return Add(centre, Add(Mul(axes[0], float(sx) * half[0]),
                             Add(Mul(axes[1], float(sy) * half[1]), Mul(axes[2], float(sz) * half[2]))));
    };
    const std::array<Vec2f, 4> flat = {uv, uv, uv, uv};
    for (int axis = 0; axis < 3; ++axis)
      for (int s : {-1, 1}) {
        int c[4][3];
        const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
        const int signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
          c[k][axis] = s;
          c[k][o1] = signs[k][0];
          c[k][o2] = signs[k][1];
        }
        quad(corner(c[0][0], c[0][1], c[0][2]), corner(c[1][0], c[1][1], c[1][2]), corner(c[2][0], c[2][1], c[2][2]),
             corner(c[3][0], c[3][1], c[3][2]), Mul(axes[axis], float(s)), colour, material, flat);
      }
  }
  void box(const Vec3f& lo, const Vec3f& hi, Colour colour, Vec2f uv = {0.5f, 0.5f}, std::int16_t material = 0) {
    const Vec3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cuboid(Mul(Add(lo, hi), 0.5f), axes, Mul(Sub(hi, lo), 0.5f), colour, uv, material);
  }
  // A bar from a to b of the given thickness.
  void bar(const Vec3f& a, const Vec3f& b, float thickness, Colour colour, Vec2f uv = {0.5f, 0.5f},
           const Vec3f& side = {1, 0, 0}) {
    const Vec3f along = Unit(Sub(b, a));
    Vec3f p = Cross(side, along);
    if (Dot(p, p) < 1e-4f) p = Cross(Vec3f{0, 1, 0}, along);
    p = Unit(p);
    const Vec3f q = Cross(along, p);
    const Vec3f axes[3] = {p, q, along};
    const float length = std::sqrt(Dot(Sub(b, a), Sub(b, a)));
    cuboid(Mul(Add(a, b), 0.5f), axes, {thickness / 2, thickness / 2, length / 2}, colour, uv);
  }
  // An upright cylinder of n sides round (x, y) from z0 to z1.
  void cylinder(float x, float y, float z0, float z1, float r0, float r1, int n, Colour colour) {
    for (int i = 0; i < n; ++i) {
      const float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
      const float tm = (t0 + t1) / 2;
      quad({x + r0 * std::cos(t0), y + r0 * std::sin(t0), z0}, {x + r0 * std::cos(t1), y + r0 * std::sin(t1), z0},
           {x + r1 * std::cos(t1), y + r1 * std::sin(t1), z1}, {x + r1 * std::cos(t0), y + r1 * std::sin(t0), z1},
           {std::cos(tm), std::sin(tm), (r0 - r1) / std::max(1.0f, z1 - z0)}, colour, 0);
    }
    if (r1 > 0) {
      for (int i = 0; i < n; ++i) {
        const float t0 = 2 * kPi * float(i) / float(n), t1 = 2 * kPi * float(i + 1) / float(n);
        quad({x, y, z1}, {x, y, z1}, {x + r1 * std::cos(t0), y + r1 * std::sin(t0), z1},
             {x + r1 * std::cos(t1), y + r1 * std::sin(t1), z1}, {0, 0, 1}, colour, 0);
      }
    }
  }
};

chunkwriter::MaterialRecord Plain(const std::string& texture = {}) {
  chunkwriter::MaterialRecord m;
  m.texture = texture;
  return m;
}

chunkwriter::AtomicGroupRecord Group(std::vector<GeometryRecord> geometries) {
  chunkwriter::AtomicGroupRecord r;
  for (std::size_t i = 0; i < geometries.size(); ++i) r.atomics.push_back({0, std::int32_t(i), 5, {}});
  r.geometries = std::move(geometries);
  return r;
}

chunkwriter::AtomicGroupRecord OneSolid(Solid s, std::vector<chunkwriter::MaterialRecord> materials = {Plain()}) {
  s.g.materials = std::move(materials);
  return Group({std::move(s.g)});
}

// ---- court lines --------------------------------------------------------------------------------

constexpr float kHalfLength = 1188.5f, kHalfWidth = 548.5f, kSingles = 411.5f, kService = 640.0f;

// ---- people -------------------------------------------------------------------------------------

// Where a person's texture keeps its colours: shirt, trousers, skin, hair and shoes.
constexpr Vec2f kShirt{0.25f, 0.25f}, kTrousers{0.75f, 0.25f}, kSkin{0.25f, 0.75f}, kHair{0.75f, 0.75f};
const Colour kWhite{255, 255, 255, 255};

enum class Posture { kStanding, kSeated, kHigh, kKid };
enum class Gesture { kNone, kLeftOut, kRightOut, kServe, kServeLeft, kServeRight, kNetCall };

struct PersonLook {
  Posture posture;
  Gesture gesture;
  // +1 or -1: the way the person faces along model y (line judges, which
  // never turn their heads, face +y; everyone else -y, the way a head that
  // follows the ball looks).
  float front;
  float scale;
  std::string texture;
};

// The body in one key frame: raise 0..1 of its gesture.
Solid Body(const PersonLook& look, float raise) {
  Solid s;
  const float k = look.scale, f = look.front;
  const bool seated = look.posture == Posture::kSeated || look.posture == Posture::kHigh;
  const float hip = look.posture == Posture::kHigh ? 190.0f : seated ? 47.0f : 88.0f * k;
  if (seated) {
    for (float x : {-9.0f, 9.0f}) {
      // thighs forward, shins down to the footrest or the floor
      s.box({x - 7, f > 0 ? -6.0f : -42.0f, hip - 2}, {x + 7, f > 0 ? 42.0f : 6.0f, hip + 12}, kWhite, kTrousers);
      const float knee = f * 38;
      s.box({x - 6, knee - 6, hip - 44}, {x + 6, knee + 6, hip}, kWhite, kTrousers);
      s.box({x - 6, knee - 6 + f * 4, hip - 50}, {x + 6, knee + 6 + f * 4, hip - 44}, kWhite, kHair);
    }
  } else {
    for (float x : {-9.0f, 9.0f}) {
      s.box({x * k - 6 * k, -7 * k, 0}, {x * k + 6 * k, 7 * k, 6 * k}, kWhite, kHair);
      s.box({x * k - 6 * k, -6 * k, 6 * k}, {x * k + 6 * k, 6 * k, hip}, kWhite, kTrousers);
    }
  }
  const float torso = 58 * k;
  s.box({-19 * k, -11 * k, hip}, {19 * k, 11 * k, hip + torso}, kWhite, kShirt);
  // arms from the shoulders: each hangs, or follows the gesture
  for (int side : {-1, 1}) {
    const Vec3f shoulder{float(side) * 24 * k, 0, hip + torso - 6 * k};
    float out = 0, forward = 0;
    const bool left = side < 0;
    switch (look.gesture) {
      case Gesture::kLeftOut: out = left ? raise * 0.5f * kPi : 0; break;
      case Gesture::kRightOut: out = left ? 0 : raise * 0.5f * kPi; break;
      case Gesture::kServe: forward = left ? 0 : raise * 0.5f * kPi; break;
      case Gesture::kServeLeft: forward = left ? raise * 0.56f * kPi : 0; break;
      case Gesture::kServeRight: forward = left ? 0 : raise * 0.56f * kPi; break;
      case Gesture::kNetCall: forward = left ? 0 : raise * 0.85f * kPi; break;
      case Gesture::kNone: break;
    }
    // seated people rest their hands on their laps
    if (seated && look.gesture == Gesture::kNone) forward = 0.3f * kPi;
    const Vec3f dir = out > 0 ? Vec3f{float(side) * std::sin(out), 0, -std::cos(out)}
                              : Vec3f{0, f * std::sin(forward), -std::cos(forward)};
    const Vec3f side_axis = out > 0 ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
    const Vec3f elbow = Add(shoulder, Mul(dir, 52 * k)), hand = Add(shoulder, Mul(dir, 62 * k));
    s.bar(shoulder, elbow, 9 * k, kWhite, kShirt, side_axis);
    s.bar(elbow, hand, 8 * k, kWhite, kSkin, side_axis);
  }
  return s;
}

// The head on its own frame: a neck, the face towards the front, hair on
// top and behind, two dark eyes.
Solid Head(const PersonLook& look) {
  Solid s;
  const float k = look.scale, f = look.front;
  s.box({-5 * k, -5 * k, 0}, {5 * k, 5 * k, 8 * k}, kWhite, kSkin);
  s.box({-10 * k, -11 * k, 6 * k}, {10 * k, 11 * k, 30 * k}, kWhite, kSkin);
  s.box({-11 * k, -12 * k, 27 * k}, {11 * k, 12 * k, 33 * k}, kWhite, kHair);
  const float back = -f;
  s.box({-11 * k, back > 0 ? 6 * k : -12 * k, 14 * k}, {11 * k, back > 0 ? 12 * k : -6 * k, 29 * k}, kWhite, kHair);
  for (float x : {-4.5f, 4.5f})
    s.box({x * k - 1.8f * k, f > 0 ? 10.5f * k : -11.6f * k, 19 * k},
          {x * k + 1.8f * k, f > 0 ? 11.6f * k : -10.5f * k, 22 * k}, {40, 40, 40, 255}, kHair);
  return s;
}

chunkwriter::AtomicGroupRecord Person(const PersonLook& look, int keyFrames) {
  Solid body = Body(look, 0);
  for (int t = 1; t < keyFrames; ++t) {
    Solid next = Body(look, float(t) / float(keyFrames - 1));
    body.g.targets.push_back(next.g.targets[0]);
  }
  body.g.materials = {Plain(look.texture)};
  Solid head = Head(look);
  head.g.materials = {Plain(look.texture)};
  chunkwriter::AtomicGroupRecord r;
  const bool seated = look.posture == Posture::kSeated || look.posture == Posture::kHigh;
  const float hip = look.posture == Posture::kHigh ? 190.0f : seated ? 47.0f : 88.0f * look.scale;
  chunkwriter::FrameRecord neck;
  neck.position[1] = seated ? -look.front * 2 : 0;
  neck.position[2] = hip + 58 * look.scale;
  neck.parent = 0;
  r.frames.push_back(neck);
  r.geometries = {std::move(body.g), std::move(head.g)};
  r.atomics.push_back({0, 0, 5, {}});
  r.atomics.push_back({1, 1, 5, AtomicUserIdSubChunks(kHeadUserId)});
  return r;
}

// ---- nets ---------------------------------------------------------------------------------------

constexpr float kPostHeight = 107.0f, kCentreHeight = 91.4f;
constexpr float kDoublesHalf = 640.0f, kSinglesHalf = kSingles + 91.4f;
// The bulge of each key frame of a shake, in centimetres.
constexpr float kShake[] = {0, 16, -10, 6, -3, 0};

struct NetLook {
  float half;    // to the posts
  float centre;  // model y of the shaking half's middle; 0 with no shake
  bool sticks;   // singles sticks at the ends
  Colour mesh, tape;
};

// The net across model y (the court's z), seen from both sides; its tape,
// centre strap and sticks, and a bulge along x round `centre` per key frame.
GeometryRecord NetGeometry(const NetLook& look, int keyFrames) {
  constexpr int kAcross = 32, kUp = 4;
  GeometryRecord g;
  auto top = [&](float y) { return kCentreHeight + (kPostHeight - kCentreHeight) * std::abs(y) / look.half; };
  auto bulge = [&](float y, float z, float amount) {
    if (look.centre == 0) return 0.0f;
    const float d = (y - look.centre) / (0.8f * look.half);
    return amount * std::max(0.0f, 1 - d * d) * std::clamp(z / kCentreHeight, 0.0f, 1.0f);
  };
  std::vector<Vec3f> rest;
  std::vector<Vec2f> uv;
  std::vector<Colour> light;
  std::vector<chunkwriter::TriangleRecord> triangles;
  // the mesh: a grid whose texture shows the cords
  for (int i = 0; i <= kAcross; ++i)
    for (int j = 0; j <= kUp; ++j) {
      const float y = -look.half + 2 * look.half * float(i) / kAcross;
      const float z = 3 + (top(y) - 6 - 3) * float(j) / kUp;
      rest.push_back({0, y, z});
      uv.push_back({(y + look.half) / 8, z / 8});
      light.push_back(look.mesh);
    }
  for (int i = 0; i < kAcross; ++i)
    for (int j = 0; j < kUp; ++j) {
      const auto a = std::uint16_t(i * (kUp + 1) + j), b = std::uint16_t(a + kUp + 1);
      triangles.push_back({a, b, std::uint16_t(b + 1), 0});
      triangles.push_back({a, std::uint16_t(b + 1), std::uint16_t(a + 1), 0});
      triangles.push_back({a, std::uint16_t(b + 1), b, 0});
      triangles.push_back({a, std::uint16_t(a + 1), std::uint16_t(b + 1), 0});
    }
  // tape and strap follow the shake; the singles sticks stand still
  Solid moving, still;
  for (float side : {-1.0f, 1.0f}) {
    const Vec3f post{0, side * look.half, top(look.half) - 3}, mid{0, 0, top(0) - 3};
    moving.bar(mid, post, 6, look.tape, {0.5f, 0.5f}, {0, 0, 1});
  }
  moving.box({-1.5f, -2.5f, 3}, {1.5f, 2.5f, top(0) - 6}, look.tape);
  if (look.sticks)
    for (float side : {-1.0f, 1.0f})
      still.box({-3, side * look.half - 3, 0}, {3, side * look.half + 3, kPostHeight}, look.tape);
  std::vector<bool> fixed(rest.size(), false);
  for (Solid* part : {&moving, &still}) {
    if (part->g.targets.empty()) continue;
    const auto base = std::uint16_t(rest.size());
    for (const Vec3f& p : part->g.targets[0].positions) {
      rest.push_back(p);
      fixed.push_back(part == &still);
    }
    for (const Vec2f& t : part->g.texCoords[0]) uv.push_back(t);
    for (const Colour& c : part->g.prelight) light.push_back(c);
    for (const chunkwriter::TriangleRecord& t : part->g.triangles)
      triangles.push_back({std::uint16_t(t.a + base), std::uint16_t(t.b + base), std::uint16_t(t.c + base), 1});
  }
  for (int k = 0; k < keyFrames; ++k) {
    const float amount = keyFrames > 1 ? kShake[std::min<std::size_t>(std::size_t(k), std::size(kShake) - 1)] : 0;
    chunkwriter::MorphTargetRecord target;
    for (std::size_t v = 0; v < rest.size(); ++v) {
      Vec3f p = rest[v];
      if (!fixed[v]) p[0] += bulge(p[1], p[2], amount);
      target.positions.push_back(p);
    }
    g.targets.push_back(std::move(target));
  }
  g.texCoords = {uv};
  g.prelight = light;
  g.triangles = triangles;
  g.materials = {Plain("netmesh"), Plain()};
  return g;
}

NetLook NetLookOf(int index, char half) {
  // doubles nets are the first of every three (the layouts' doubles column)
  const bool doubles = index % 3 == 0;
  NetLook look;
  look.half = doubles ? kDoublesHalf : kSinglesHalf;
  look.sticks = !doubles;
  // model a shakes for hits from -z (model +y), b from +z
  look.centre = half == 'a' ? look.half / 2 : half == 'b' ? -look.half / 2 : 0;
  // the mesh shows the court through it: drawn in the depth-sorted list, its
  // prelight alpha blends it
  const Colour meshes[4] = {{60, 62, 68, 150}, {50, 80, 62, 150}, {50, 56, 90, 150}, {76, 70, 62, 150}};
  look.mesh = meshes[index % 4];
  look.tape = index % 5 == 4 ? Colour{230, 220, 180, 255} : Colour{248, 248, 248, 255};
  return look;
}

// ---- chairs and props ---------------------------------------------------------------------------

// A chair facing -y: legs, seat at 45 cm, back behind (+y).
Solid ChairSolid(Colour seat, Colour frame, bool arms) {
  Solid s;
  for (float x : {-21.0f, 18.0f})
    for (float y : {-21.0f, 18.0f}) s.box({x, y, 0}, {x + 3, y + 3, 44}, frame);
  s.box({-23, -23, 42}, {23, 23, 47}, seat);
  s.box({-23, 17, 47}, {23, 22, 92}, seat);
  if (arms)
    for (float x : {-25.0f, 21.0f}) s.box({x, -20, 60}, {x + 4, 20, 64}, frame);
  return s;
}

// The umpire's chair: four legs to a platform at 180 cm, a seat with a back,
// a ladder at the side; the later ones under a shade.
Solid UmpireChairSolid(int index) {
  Solid s;
  const Colour frames[7] = {{40, 90, 60, 255},    {30, 60, 110, 255}, {120, 120, 125, 255}, {90, 60, 40, 255},
                            {200, 200, 200, 255}, {40, 90, 60, 255},  {30, 60, 110, 255}};
  const Colour frame = frames[index % 7], seat = Shade(frame, 1.3f);
  for (float x : {-40.0f, 35.0f})
    for (float y : {-40.0f, 35.0f}) s.box({x, y, 0}, {x + 5, y + 5, 180}, frame);
  s.box({-45, -45, 176}, {45, 45, 184}, seat);
  s.box({-28, -26, 184}, {28, 26, 190}, seat);
  s.box({-28, 24, 190}, {28, 30, 250}, seat);
  for (float x : {-28.0f, 24.0f}) s.box({x, -25, 205}, {x + 4, 25, 209}, frame);
  // the ladder on the umpire's right
  for (float y : {-20.0f, 16.0f}) s.box({46, y, 0}, {50, y + 4, 180}, frame);
  for (int r = 1; r < 6; ++r) s.box({46, -20, float(r) * 30 - 2}, {50, 20, float(r) * 30 + 2}, frame);
  if (index >= 4) {
    for (float x : {-42.0f, 38.0f}) s.box({x, 30, 184}, {x + 4, 34, 300}, frame);
    s.box({-55, -45, 300}, {55, 40, 306}, Shade(seat, 1.1f));
  }
  return s;
}

Solid Umbrella(Colour cloth, float radius, float height) {
  Solid s;
  s.cylinder(0, 0, 0, height, 3, 3, 6, {200, 200, 200, 255});
  s.cylinder(0, 0, height - 60, height, radius, 0, 8, cloth);
  s.box({-25, -25, 0}, {25, 25, 6}, {80, 80, 80, 255});
  return s;
}

std::vector<std::pair<std::string, chunkwriter::AtomicGroupRecord>> Props() {
  std::vector<std::pair<std::string, chunkwriter::AtomicGroupRecord>> out;
  const Colour green{40, 110, 70, 255}, blue{40, 70, 150, 255}, wood{150, 105, 60, 255}, metal{130, 130, 135, 255};
  out.push_back({"chair02", OneSolid(ChairSolid(blue, metal, false))});
  out.push_back({"chair03", OneSolid(ChairSolid({200, 60, 50, 255}, metal, false))});
  out.push_back({"chair04", OneSolid(ChairSolid(green, metal, true))});
  out.push_back({"chair05", OneSolid(ChairSolid(wood, {90, 60, 35, 255}, false))});
  out.push_back({"chair07", OneSolid(ChairSolid({230, 230, 230, 255}, metal, true))});
  for (int i = 0; i < 7; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "uchair%02d", i + 1);
    out.push_back({name, OneSolid(UmpireChairSolid(i))});
  }
  {
    // a players' bench facing -y
    Solid s;
    for (float x : {-95.0f, 90.0f}) s.box({x, -20, 0}, {x + 5, 20, 44}, metal);
    s.box({-100, -22, 42}, {100, 22, 47}, green);
    s.box({-100, 18, 47}, {100, 23, 90}, green);
    out.push_back({"bench02", OneSolid(s)});
  }
  {
    // the ball machine: a box on wheels, its barrel and a hopper of balls
    Solid s;
    for (float x : {-28.0f, 24.0f}) s.box({x, -24, 0}, {x + 4, 24, 18}, {30, 30, 30, 255});
    s.box({-30, -30, 15}, {30, 30, 70}, {40, 60, 140, 255});
    s.box({-22, -22, 70}, {22, 22, 100}, {200, 200, 205, 255});
    s.box({-12, -16, 100}, {12, 16, 108}, {220, 235, 60, 255});
    s.bar({0, -20, 60}, {0, -55, 75}, 10, {30, 30, 30, 255});
    // drawn only: the collect training feeds its balls from inside the hopper
    chunkwriter::AtomicGroupRecord machine = OneSolid(s);
    for (auto& atomic : machine.atomics) atomic.flags = 4;
    out.push_back({"bmac01", std::move(machine)});
  }
  out.push_back({"shade01", OneSolid(Umbrella({230, 230, 220, 255}, 140, 250))});
  out.push_back({"shade02", OneSolid(Umbrella({200, 50, 40, 255}, 170, 260))});
  {
    // a shelter: four posts and a roof
    Solid s;
    for (float x : {-150.0f, 145.0f})
      for (float y : {-100.0f, 95.0f}) s.box({x, y, 0}, {x + 5, y + 5, 240}, metal);
    s.box({-160, -110, 240}, {160, 110, 248}, {230, 230, 220, 255});
    out.push_back({"shade05", OneSolid(s)});
  }
  {
    Solid s;  // a box of balls
    s.box({-30, -20, 0}, {30, 20, 40}, {40, 100, 60, 255});
    s.box({-27, -17, 40}, {27, 17, 44}, {215, 230, 60, 255});
    out.push_back({"cbox01", OneSolid(s)});
  }
  {
    Solid s;  // a water bottle
    s.cylinder(0, 0, 0, 22, 4, 4, 8, {120, 170, 230, 255});
    s.cylinder(0, 0, 22, 27, 4, 1.5f, 8, {230, 230, 230, 255});
    out.push_back({"wbot01", OneSolid(s)});
  }
  {
    Solid s;  // a practice net's posts
    for (float y : {-kDoublesHalf, kDoublesHalf}) s.box({-5, y - 5, 0}, {5, y + 5, kPostHeight}, {40, 40, 40, 255});
    out.push_back({"netp01", OneSolid(s)});
  }
  {
    Solid s;  // sports bags
    s.box({-40, -15, 0}, {40, 15, 30}, {30, 30, 90, 255});
    s.bar({-20, 0, 30}, {20, 0, 30}, 4, {20, 20, 20, 255});
    out.push_back({"sbag01", OneSolid(s)});
    Solid t;
    t.box({-50, -16, 0}, {50, 16, 32}, {160, 30, 40, 255});
    t.box({-52, -17, 10}, {52, 17, 14}, {230, 230, 230, 255});
    out.push_back({"sbag03", OneSolid(t)});
  }
  // people as props, with their pictures in the accessories' folder
  out.push_back({"bboy", Person({Posture::kKid, Gesture::kNone, -1, 0.85f, "bboy"}, 1)});
  out.push_back({"bgirl", Person({Posture::kKid, Gesture::kNone, -1, 0.82f, "bgirl"}, 1)});
  out.push_back({"umpire", Person({Posture::kStanding, Gesture::kNone, -1, 1.0f, "umpire"}, 1)});
  return out;
}

// ---- pictures -----------------------------------------------------------------------------------

using Paint = std::function<std::uint32_t(float x, float y)>;  // 0xAARRGGBB at the texel centre, x and y in 0..1

ddswriter::Picture Draw(std::uint32_t w, std::uint32_t h, const Paint& paint) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = paint((float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h));
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  return p;
}

std::uint32_t Argb(Colour c, std::uint8_t alpha = 255) {
  return std::uint32_t(alpha) << 24 | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
}

float Noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed = 0) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFF) / 255.0f;
}

// A person's picture: the four colours of the texture's quarters.
ddswriter::Picture PersonPicture(Colour shirt, Colour trousers, Colour skin, Colour hair) {
  return Draw(16, 16, [=](float x, float y) {
    const Colour c = y < 0.5f ? (x < 0.5f ? shirt : trousers) : (x < 0.5f ? skin : hair);
    return Argb(c);
  });
}

// The court's surface parts: 1..4 the court's quarters, 5 and 6 behind the
// baselines, 7 and 8 along the sides. Each texture spans its part.
struct SurfaceLook {
  Colour court, runoff;
  bool stripes;  // mown grass
  float grain;   // how much the surface's grain shows
};

SurfaceLook SurfaceLookOf(int type, int look) {
  switch (type) {
    case 0: {  // carpet
      const Colour courts[3] = {{60, 100, 165, 255}, {150, 50, 55, 255}, {55, 120, 80, 255}};
      const Colour runs[3] = {{50, 82, 140, 255}, {60, 60, 70, 255}, {45, 95, 65, 255}};
      return {courts[look], runs[look], false, 0.05f};
    }
    case 1: {  // synthetic
      const Colour courts[3] = {{45, 85, 165, 255}, {60, 130, 80, 255}, {85, 70, 150, 255}};
      const Colour runs[3] = {{60, 125, 85, 255}, {45, 95, 60, 255}, {55, 110, 150, 255}};
      return {courts[look], runs[look], false, 0.07f};
    }
    case 2: {  // clay
      const Colour courts[3] = {{200, 100, 60, 255}, {190, 120, 75, 255}, {175, 95, 65, 255}};
      return {courts[look], Shade(courts[look], 0.92f), false, 0.16f};
    }
    default: {  // grass
      const Colour courts[3] = {{85, 150, 60, 255}, {95, 160, 70, 255}, {75, 135, 60, 255}};
      return {courts[look], Shade(courts[look], 0.95f), true, 0.08f};
    }
  }
}

// Lengths along x of the parts (the stripes run across x, 132 cm each).
constexpr float kPartLength[8] = {1188.5f, 1188.5f, 1188.5f, 1188.5f, 640.0f, 640.0f, 2377.0f, 2377.0f};

ddswriter::Picture SurfacePicture(int type, int look, int part) {
  const SurfaceLook s = SurfaceLookOf(type, look);
  const Colour base = part <= 4 ? s.court : s.runoff;
  // clay is worn near the baselines
  const float stripes = std::round(kPartLength[part - 1] / 132.0f);
  return Draw(64, 64, [=](float x, float y) {
    float f =
        1 + s.grain * (Noise(std::uint32_t(x * 64), std::uint32_t(y * 64), std::uint32_t(type * 31 + part)) - 0.5f);
    if (s.stripes) f *= int(std::floor(x * stripes)) % 2 ? 1.06f : 0.94f;
    if (type == 2 && part <= 4) {
      const float end = part <= 2 ? x : 1 - x;  // quarters 1 and 2 lie on the -x half, their x 0 at the baseline
      f *= 1 - 0.08f * std::max(0.0f, 1 - end * 6);
    }
    return Argb(Shade(base, f));
  });
}

// Three spectators side by side in the group's colours, each in front of
// the back of a seat; kind 0 sits still, kind 1 claps (the hands meeting in
// front of the chest), kind 2 waves both arms over the head. The pictures
// carry no alpha (the pack's pictures have none): the seat backs fill the
// space round the spectators.
Colour SkinOf(int i) {
  const Colour skins[4] = {{238, 200, 170, 255}, {205, 150, 110, 255}, {140, 95, 65, 255}, {225, 185, 150, 255}};
  return skins[i % 4];
}
Colour HairOf(int i) {
  const Colour hairs[5] = {
      {60, 40, 25, 255}, {25, 20, 20, 255}, {180, 140, 70, 255}, {120, 70, 40, 255}, {150, 150, 150, 255}};
  return hairs[i % 5];
}

// Behind a spectator or an empty seat: the seat's back and the dark rows.
std::uint32_t SeatBehind(float px, float py) {
  if (py > 0.42f && py < 0.9f && std::abs(px) < 0.42f) return Argb({96, 100, 112, 255});
  if (py >= 0.9f && std::abs(px) < 0.46f) return Argb({78, 80, 90, 255});
  return Argb({52, 54, 60, 255});
}

ddswriter::Picture ClapPicture(int set, int group, int kind, int frame, int frames) {
  // set 0: red, blue, yellow and green groups; set 1 (the full houses):
  // white, orange, light blue and purple, the fans' colours
  const Colour shirts[2][4] = {{{200, 50, 45, 255}, {45, 80, 170, 255}, {225, 195, 50, 255}, {50, 140, 70, 255}},
                               {{235, 235, 230, 255}, {235, 130, 40, 255}, {110, 170, 225, 255}, {130, 60, 150, 255}}};
  const float phase = frames > 1 ? float(frame) / float(frames) : 0;
  return Draw(96, 48, [=](float x, float y) -> std::uint32_t {
    const int who = std::min(2, int(x * 3));
    const float px = x * 3 - float(who) - 0.5f;  // -0.5..0.5 across the spectator
    const float py = y;                          // 0 at the top
    const int id = set * 12 + group * 3 + who;
    const Colour shirt = Shade(shirts[set][group], 0.85f + 0.1f * float(who));
    const Colour skin = SkinOf(id), hair = HairOf(id * 7 + 3);
    // each spectator moves a little out of step with the others
    const float t = phase + 0.23f * float(who);
    const float hx = px, hy = py - 0.27f;
    if (hx * hx / 0.03f + hy * hy / 0.02f < 1) return Argb(hy < -0.07f || std::abs(hx) > 0.14f ? hair : skin);
    auto hand = [&](float cx, float cy) {
      const float dx = px - cx, dy = py - cy;
      return dx * dx + dy * dy < 0.006f;
    };
    auto arm = [&](float x0, float y0, float x1, float y1) {
      const float ax = x1 - x0, ay = y1 - y0, len = ax * ax + ay * ay;
      const float u = std::clamp(((px - x0) * ax + (py - y0) * ay) / len, 0.0f, 1.0f);
      const float dx = px - (x0 + u * ax), dy = py - (y0 + u * ay);
      return dx * dx + dy * dy < 0.005f;
    };
    for (int s : {-1, 1}) {
      float hxp, hyp;
      if (kind == 1) {  // clapping: the hands apart and together
        const float open = 0.5f + 0.5f * std::cos(2 * kPi * t);
        hxp = float(s) * (0.03f + 0.15f * open);
        hyp = 0.6f;
      } else if (kind == 2) {  // waving over the head
        const float swing = std::sin(2 * kPi * t);
        hxp = float(s) * 0.3f + 0.12f * swing;
        hyp = 0.07f + 0.05f * std::abs(swing);
      } else {  // still, the hands on the lap
        hxp = float(s) * 0.16f;
        hyp = 0.86f;
      }
      if (hand(hxp, hyp)) return Argb(skin);
      if (arm(float(s) * 0.3f, 0.5f, hxp, hyp)) return Argb(shirt);
    }
    if (py > 0.44f && std::abs(px) < 0.36f - 0.1f * std::max(0.0f, 0.55f - py))
      return Argb(Shade(shirt, py > 0.8f ? 0.8f : 1.0f));
    return SeatBehind(px, py);
  });
}

// Three empty seats.
ddswriter::Picture SeatPicture() {
  return Draw(96, 48, [](float x, float y) { return SeatBehind(x * 3 - std::floor(x * 3) - 0.5f, y); });
}

// A smudge, brightest along its middle, that the court effects tint with
// the surface's skid colour.
ddswriter::Picture SkidPicture() {
  return Draw(32, 16, [](float x, float y) {
    const float edge = std::max(0.0f, 1 - std::abs(y - 0.5f) * 2.2f);
    const float n = 0.7f + 0.3f * Noise(std::uint32_t(x * 32), std::uint32_t(y * 16), 9);
    const auto g = std::uint32_t(std::clamp(edge * n * 255, 0.0f, 255.0f));
    return 0xFF000000u | g << 16 | g << 8 | g;
  });
}

// The cords light, the holes dark (the prelight's alpha makes the mesh see-through).
ddswriter::Picture NetPicture() {
  return Draw(16, 16, [](float x, float y) {
    const bool cord = int(x * 16) % 8 == 0 || int(y * 16) % 8 == 0;
    return cord ? 0xFFFFFFFFu : 0xFF303030u;
  });
}

}  // namespace

chunkwriter::AtomicGroupRecord MarkerModel(const std::vector<PropMarker>& markers) {
  chunkwriter::AtomicGroupRecord r;
  for (const PropMarker& m : markers) {
    chunkwriter::FrameRecord f;
    const float c = std::cos(m.yaw * kPi / 180), s = std::sin(m.yaw * kPi / 180);
    // the yaw about the game's y is a turn about the model's z
    f.right[0] = c;
    f.right[1] = s;
    f.right[2] = 0;
    f.up[0] = -s;
    f.up[1] = c;
    f.up[2] = 0;
    const Vec3f p = ZUp(m.at);
    for (int i = 0; i < 3; ++i) f.position[i] = p[i];
    f.parent = 0;
    r.frames.push_back(f);
    Solid box;
    const float h = m.size / 2;
    box.box({-h, -h, 0}, {h, h, 10}, {255, 0, 255, 255});
    box.g.materials = {Plain()};
    r.geometries.push_back(std::move(box.g));
    // markers are never drawn
    r.atomics.push_back(
        {std::int32_t(r.frames.size() - 1), std::int32_t(r.geometries.size() - 1), 1, AtomicUserIdSubChunks(m.id)});
  }
  return r;
}

chunkwriter::AtomicGroupRecord CrowdModel(const std::vector<std::vector<SeatQuad>>& stands) {
  chunkwriter::AtomicGroupRecord r;
  for (const std::vector<SeatQuad>& stand : stands) {
    if (stand.empty()) continue;
    GeometryRecord g;
    g.targets.emplace_back();
    g.texCoords.emplace_back();
    std::vector<std::pair<int, int>> quads;
    for (const SeatQuad& seat : stand) {
      if (g.targets[0].positions.size() + 4 > 65535) break;
      Vec3f p[4];
      for (int i = 0; i < 4; ++i) p[i] = seat.corners[i];
      Vec2f uv[4] = {{0, 0}, {1.0f / 3, 0}, {1.0f / 3, 1}, {0, 1}};
      if (Dot(Cross(Sub(p[1], p[0]), Sub(p[2], p[0])), seat.facing) < 0) {
        std::swap(p[1], p[3]);
        std::swap(uv[1], uv[3]);
      }
      const auto first = static_cast<std::uint16_t>(g.targets[0].positions.size());
      for (int i = 0; i < 4; ++i) {
        g.targets[0].positions.push_back(ZUp(p[i]));
        g.texCoords[0].push_back(uv[i]);
        g.prelight.push_back(seat.light);
      }
      const int t = int(g.triangles.size());
      g.triangles.push_back({first, std::uint16_t(first + 1), std::uint16_t(first + 2), 0});
      g.triangles.push_back({first, std::uint16_t(first + 2), std::uint16_t(first + 3), 0});
      quads.push_back({t, t + 1});
    }
    g.materials = {Plain()};
    g.extensions = QuadListSubChunks(std::int32_t(g.triangles.size()), quads);
    r.geometries.push_back(std::move(g));
    r.atomics.push_back({0, std::int32_t(r.geometries.size() - 1), 5, {}});
  }
  return r;
}

chunkwriter::AtomicGroupRecord CourtSurfaceModel(const CourtMeasures& c, Colour light) {
  struct Part {
    float x0, z0, x1, z1;
  };
  const Part parts[8] = {
      {-c.halfLength, -c.halfWidth, 0, 0},
      {-c.halfLength, 0, 0, c.halfWidth},
      {0, -c.halfWidth, c.halfLength, 0},
      {0, 0, c.halfLength, c.halfWidth},
      {-c.runX, -c.runZ, -c.halfLength, c.runZ},
      {c.halfLength, -c.runZ, c.runX, c.runZ},
      {-c.halfLength, -c.runZ, c.halfLength, -c.halfWidth},
      {-c.halfLength, c.halfWidth, c.halfLength, c.runZ},
  };
  GeometryRecord g;
  g.targets.emplace_back();
  g.texCoords.emplace_back();
  constexpr float kCell = 300;
  for (int n = 0; n < 8; ++n) {
    const Part& p = parts[n];
    const int nx = std::max(1, int((p.x1 - p.x0) / kCell + 0.5f)), nz = std::max(1, int((p.z1 - p.z0) / kCell + 0.5f));
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < nz; ++j) {
        const float u0 = float(i) / float(nx), u1 = float(i + 1) / float(nx);
        const float v0 = float(j) / float(nz), v1 = float(j + 1) / float(nz);
        const float xa = p.x0 + (p.x1 - p.x0) * u0, xb = p.x0 + (p.x1 - p.x0) * u1;
        const float za = p.z0 + (p.z1 - p.z0) * v0, zb = p.z0 + (p.z1 - p.z0) * v1;
        const auto first = static_cast<std::uint16_t>(g.targets[0].positions.size());
        // corners in the game's axes, wound to face up (as the venues' floors)
        const Vec3f corners[4] = {{xa, 0, za}, {xa, 0, zb}, {xb, 0, zb}, {xb, 0, za}};
        const Vec2f uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        for (int k = 0; k < 4; ++k) {
          g.targets[0].positions.push_back(ZUp(corners[k]));
          g.texCoords[0].push_back(uv[k]);
          g.prelight.push_back(light);
        }
        g.triangles.push_back({first, std::uint16_t(first + 1), std::uint16_t(first + 2), std::int16_t(n)});
        g.triangles.push_back({first, std::uint16_t(first + 2), std::uint16_t(first + 3), std::int16_t(n)});
      }
  }
  for (int n = 1; n <= 8; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "court%02d", n);
    chunkwriter::MaterialRecord m;
    m.extensions = MaterialNameSubChunks(name);
    g.materials.push_back(m);
  }
  return Group({std::move(g)});
}

chunkwriter::AtomicGroupRecord CourtLinesModel() {
  Solid s;
  constexpr float kTop = 1.0f, w = 2.5f;
  // a strip from (x0, z0) to (x1, z1) of the game's axes
  auto strip = [&](float x0, float z0, float x1, float z1) { s.box(ZUp({x0, 0, z1}), ZUp({x1, kTop, z0}), kWhite); };
  for (float z : {-kHalfWidth, kHalfWidth, -kSingles, kSingles}) strip(-kHalfLength, z - w, kHalfLength, z + w);
  for (float x : {-kHalfLength, kHalfLength}) strip(x - 2 * w, -kHalfWidth, x + 2 * w, kHalfWidth);
  for (float x : {-kService, kService}) strip(x - w, -kSingles, x + w, kSingles);
  strip(-kService, -w, kService, w);
  strip(-kHalfLength, -w, -kHalfLength + 10, w);
  strip(kHalfLength - 10, -w, kHalfLength, w);
  return OneSolid(s);
}

chunkwriter::AtomicGroupRecord PersonModel(const std::string& name) {
  auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  if (name == "ballboy1" || name == "ballboy2") return Person({Posture::kKid, Gesture::kNone, -1, 0.85f, name}, 1);
  if (name == "balgirl1" || name == "balgirl2") return Person({Posture::kKid, Gesture::kNone, -1, 0.82f, name}, 1);
  if (starts("mumpire") || starts("fumpire"))
    return Person({Posture::kHigh, Gesture::kNone, -1, name[0] == 'f' ? 0.95f : 1.0f, name}, 1);
  if (starts("mguard") || starts("fguard"))
    return Person({Posture::kSeated, Gesture::kNone, -1, name[0] == 'f' ? 0.95f : 1.0f, name.substr(0, 6) + "1a"}, 1);
  if (starts("mnetg") || starts("fnetg"))
    return Person({Posture::kSeated, Gesture::kNetCall, -1, name[0] == 'f' ? 0.95f : 1.0f, "mguard1a"}, 4);
  // line judges: set ("mg01") and pose ("l", "r", "s", "sl", "sr")
  if (name.size() >= 5 && (name[0] == 'm' || name[0] == 'f') && name[1] == 'g' && std::isdigit(name[2])) {
    const std::string pose = name.substr(4);
    const Gesture g = pose == "l"    ? Gesture::kLeftOut
                      : pose == "r"  ? Gesture::kRightOut
                      : pose == "s"  ? Gesture::kServe
                      : pose == "sl" ? Gesture::kServeLeft
                      : pose == "sr" ? Gesture::kServeRight
                                     : Gesture::kNone;
    if (g != Gesture::kNone) return Person({Posture::kStanding, g, 1, name[0] == 'f' ? 0.95f : 1.0f, "mguard1a"}, 4);
  }
  return {};
}

chunkwriter::AtomicGroupRecord NetModel(const std::string& name) {
  int index = 0;
  char half = 0;
  if (std::sscanf(name.c_str(), "net%2d_%c", &index, &half) < 1 || index < 1 || index > 12) return {};
  if (half != 0 && half != 'a' && half != 'b') return {};
  const NetLook look = NetLookOf(index - 1, half);
  return Group({NetGeometry(look, half != 0 ? int(std::size(kShake)) : 1)});
}

std::vector<DressingModel> CourtDressingModels() {
  std::vector<DressingModel> out;
  out.push_back({"accessor\\lines01.dff", CourtLinesModel()});
  for (auto& [name, model] : Props()) out.push_back({"accessor\\" + name + ".dff", std::move(model)});
  char name[32];
  for (int i = 1; i <= 12; ++i)
    for (const char* half : {"_a", "_b"}) {
      std::snprintf(name, sizeof name, "net%02d%s", i, half);
      out.push_back({std::string("accessor\\") + name + ".dff", NetModel(name)});
    }
  out.push_back({"accessor\\net01.dff", NetModel("net01")});
  std::vector<std::string> people = {"ballboy1", "ballboy2", "balgirl1", "balgirl2", "mumpire1", "mumpire2",
                                     "fumpire1", "fumpire2", "mguard3",  "mguard4",  "fguard3",  "fguard4",
                                     "mnetg01",  "mnetg02",  "fnetg01",  "fnetg02"};
  for (const char* set : {"mg01", "mg02", "fg01", "fg02"})
    for (const char* pose : {"l", "r", "s", "sl", "sr"}) people.push_back(std::string(set) + pose);
  for (const std::string& person : people) out.push_back({"npc\\" + person + ".dff", PersonModel(person)});
  return out;
}

bool AddCourtDressing(PackFiles& files) {
  for (const DressingModel& m : CourtDressingModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, m.model);
    files.push_back({m.path, w.take()});
  }
  char name[32];
  bool ok = true;
  // the officials' uniforms: two cuts of three colours, men's and women's
  const Colour uniforms[6] = {{40, 55, 110, 255},   {30, 95, 65, 255},  {120, 30, 40, 255},
                              {230, 230, 225, 255}, {90, 90, 100, 255}, {200, 120, 40, 255}};
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "%cguard%d%c", i < 6 ? 'm' : 'f', (i % 6) / 3 + 1, char('a' + i % 3));
    const Colour shirt = uniforms[(i % 6 + i / 6) % 6];
    const Colour trousers = (i % 6) / 3 == 0 ? Colour{235, 235, 230, 255} : Colour{45, 45, 55, 255};
    ok &= AddBmpPictureIn(files, "npc\\textures\\", name, PersonPicture(shirt, trousers, SkinOf(i), HairOf(i)));
  }
  struct Own {
    const char* name;
    Colour shirt, trousers;
  };
  const Own own[] = {
      {"ballboy1", {40, 110, 190, 255}, {235, 235, 235, 255}}, {"ballboy2", {200, 60, 40, 255}, {40, 40, 60, 255}},
      {"balgirl1", {40, 150, 120, 255}, {235, 235, 235, 255}}, {"balgirl2", {220, 120, 170, 255}, {40, 40, 60, 255}},
      {"mumpire1", {35, 40, 70, 255}, {180, 170, 150, 255}},   {"mumpire2", {230, 230, 225, 255}, {40, 40, 50, 255}},
      {"fumpire1", {90, 30, 50, 255}, {40, 40, 50, 255}},      {"fumpire2", {230, 230, 225, 255}, {35, 40, 70, 255}}};
  for (std::size_t i = 0; i < std::size(own); ++i)
    ok &= AddBmpPictureIn(files, "npc\\textures\\", own[i].name,
                          PersonPicture(own[i].shirt, own[i].trousers, SkinOf(int(i) + 1), HairOf(int(i) + 2)));
  ok &= AddBmpPictureIn(files, "accessor\\textures\\", "netmesh", NetPicture());
  for (std::size_t i : {0u, 2u, 4u})
    ok &= AddBmpPictureIn(files, "accessor\\textures\\",
                          i == 0   ? "bboy"
                          : i == 2 ? "bgirl"
                                   : "umpire",
                          PersonPicture(own[i].shirt, own[i].trousers, SkinOf(int(i) + 1), HairOf(int(i) + 2)));

  // the surfaces: set court type x 3 + slot, part by part
  const char* sets[12] = {"ca01", "ca02", "ca03", "ca04", "ca05", "ca06",
                          "cl01", "cl02", "cl03", "la01", "la02", "la03"};
  for (int s = 0; s < 12; ++s)
    for (int part = 1; part <= 8; ++part) {
      std::snprintf(name, sizeof name, "%s_%02d", sets[s], part);
      ok &= AddBmpPictureIn(files, "stadium\\textures\\", name, SurfacePicture(s / 3, s % 3, part));
    }
  for (const char* skid : {"caskid", "clskid", "grskid"})
    ok &= AddBmpPictureIn(files, "effects\\textures\\", skid, SkidPicture());

  // the crowd: the empty seat and the clapping frames of both sets
  ok &= AddBmpPictureIn(files, "spect\\textures\\", "seat00", SeatPicture());
  const int frames[2][3] = {{1, 7, 11}, {1, 8, 12}};
  for (int set = 0; set < 2; ++set)
    for (int group = 0; group < 4; ++group)
      for (int kind = 0; kind < 3; ++kind)
        for (int f = 0; f < frames[set][kind]; ++f) {
          std::snprintf(name, sizeof name, "%c%dclap%02d", char('a' + 4 * set + group), kind, f);
          ok &= AddBmpPictureIn(files, "spect\\textures\\", name, ClapPicture(set, group, kind, f, frames[set][kind]));
        }
  return ok;
}

}  // namespace makedata
