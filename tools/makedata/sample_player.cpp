#include "tools/makedata/sample_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/kernel/frame.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/skin.h"
#include "engine/world/geometry.h"
#include "engine/world/world_plugin.h"
#include "game/scene/extensions/tag_list.h"
#include "game/scene/game_extensions.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/game_data_writers.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec2f;
using chunkwriter::Vec3f;

// --- the skeleton ------------------------------------------------------------

// Node indices in depth-first order: the skin's bone numbers and the palette's entries.
enum Node : int {
  kPelvis,
  kSpineLow,
  kSpineMid,
  kChest,
  kLeftUpperArm,
  kLeftForearm,
  kLeftHand,
  kRightUpperArm,
  kRightForearm,
  kRightHand,
  kNeck,
  kHead,
  kHeadLeft,
  kHeadRight,
  kLeftThigh,
  kLeftShin,
  kLeftFoot,
  kRightThigh,
  kRightShin,
  kRightFoot,
  kNodes
};
static_assert(kNodes == kPlayerNodeCount);

struct Bone {
  std::int32_t id;
  int parent;
  Vec3f joint;  // model space of the bind pose: x to the man's left, y up, z ahead
};

// Ids the game does not look up are numbered from 257.
constexpr Bone kBones[kNodes] = {
    {257, -1, {0, 95, 0}},
    {kBoneSpineLow, kPelvis, {0, 105, 0}},
    {kBoneSpineMid, kSpineLow, {0, 120, 0}},
    {kBoneChest, kSpineMid, {0, 135, 0}},
    {260, kChest, {19, 145, 0}},
    {261, kLeftUpperArm, {21, 117, 0}},
    {kBoneLeftHand, kLeftForearm, {22, 88, 0}},
    {262, kChest, {-19, 145, 0}},
    {263, kRightUpperArm, {-21, 117, 0}},
    {kBoneRightHand, kRightForearm, {-22, 88, 0}},
    {kBoneNeck, kChest, {0, 150, 0}},
    {kBoneHead, kNeck, {0, 158, 0}},
    {3, kHead, {3.5f, 171, 9}},
    {4, kHead, {-3.5f, 171, 9}},
    {264, kPelvis, {9, 92, 0}},
    {265, kLeftThigh, {9, 50, 1}},
    {kBoneLeftFoot, kLeftShin, {9, 8, 0}},
    {266, kPelvis, {-9, 92, 0}},
    {267, kRightThigh, {-9, 50, 1}},
    {kBoneRightFoot, kRightShin, {-9, 8, 0}},
};

// Quaternions as the standard keys hold them; (x, y, z) name the art's axes:
// x ahead, y to the left, z up.
struct Q {
  float x = 0, y = 0, z = 0, w = 1;
};
Q Mul(const Q& a, const Q& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Q Turn(int axis, float degrees) {
  const float h = degrees * std::numbers::pi_v<float> / 360.0f;
  Q q;
  (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(h);
  q.w = std::cos(h);
  return q;
}
constexpr int kAhead = 0, kLeft = 1, kUp = 2;
// The hands' quarter turn, signed so that their z takes the place of their y.
constexpr float kHandQuarterTurn = -90;
// The turns applied in order, first to last.
Q Turns(std::initializer_list<Q> turns) {
  Q q;
  for (const Q& t : turns) q = Mul(t, q);
  return q;
}

// The root's rest rotation takes the art's (ahead, left, up) to (z, x, y); the
// hands carry the same turn and a quarter turn about their own x, so that a
// held racket, modelled along its z, points ahead along their z.
constexpr Q kRootRest{0.5f, 0.5f, 0.5f, -0.5f};

Q BindRotation(int i) {
  if (i == kPelvis) return kRootRest;
  if (i == kLeftHand || i == kRightHand) return Mul(kRootRest, Turn(kAhead, kHandQuarterTurn));
  return Q{};
}
Vec3f BindTranslation(int i) {
  const Bone& b = kBones[i];
  if (b.parent < 0) return b.joint;
  // Every parent is turned by the rest rotation alone: model (x, y, z) is art (z, x, y).
  const Vec3f& p = kBones[b.parent].joint;
  return {b.joint[2] - p[2], b.joint[0] - p[0], b.joint[1] - p[1]};
}

StandardKeyFrame BindKey(int i) {
  const Q q = BindRotation(i);
  const Vec3f t = BindTranslation(i);
  StandardKeyFrame k{};
  k.q = {{q.x, q.y, q.z}, q.w};
  k.t = {t[0], t[1], t[2]};
  return k;
}

// Bind-pose matrices in model space, by the engine's own key conversion.
std::array<Matrix, kNodes> BindMatrices() {
  std::array<Matrix, kNodes> world{};
  for (int i = 0; i < kNodes; ++i) {
    StandardKeyFrame k = BindKey(i);
    Matrix local;
    StandardKeyToMatrix(&local, &k);
    if (kBones[i].parent < 0) {
      world[i] = local;
    } else {
      MultiplyMatrix(&world[i], &local, &world[kBones[i].parent]);
    }
  }
  return world;
}

// Push before a node that has a later sibling; pop after a leaf.
std::array<std::uint32_t, kNodes> NodeFlags() {
  std::array<std::uint32_t, kNodes> flags{};
  for (int i = 0; i < kNodes; ++i) {
    bool leaf = true;
    for (int j = i + 1; j < kNodes; ++j) leaf = leaf && kBones[j].parent != i;
    for (int j = i + 1; j < kNodes; ++j)
      if (kBones[j].parent == kBones[i].parent) flags[i] |= kHierarchyPushParent;
    if (leaf) flags[i] |= kHierarchyPopParent;
  }
  return flags;
}

// --- poses and animations -----------------------------------------------------

// Turns of each node away from its bind rotation, in its own axes, and the
// root's offset in model space.
struct Pose {
  std::array<Q, kNodes> turn{};
  Vec3f rootOffset{0, 0, 0};
};

float Wave(float s, float phase = 0) { return std::sin(2 * std::numbers::pi_v<float> * (s + phase)); }

void Legs(Pose& p, float hipL, float kneeL, float hipR, float kneeR, float spread) {
  p.turn[kLeftThigh] = Turns({Turn(kLeft, -hipL), Turn(kAhead, spread)});
  p.turn[kLeftShin] = Turn(kLeft, kneeL);
  p.turn[kLeftFoot] = Turn(kLeft, hipL - kneeL);
  p.turn[kRightThigh] = Turns({Turn(kLeft, -hipR), Turn(kAhead, -spread)});
  p.turn[kRightShin] = Turn(kLeft, kneeR);
  p.turn[kRightFoot] = Turn(kLeft, hipR - kneeR);
}

// An arm raised sideways by `raise`, swung ahead by `swing` and bent at the elbow.
void Arm(Pose& p, bool right, float raise, float swing, float elbow) {
  const float side = right ? -1.0f : 1.0f;
  p.turn[right ? kRightUpperArm : kLeftUpperArm] = Turns({Turn(kAhead, side * raise), Turn(kUp, -side * swing)});
  p.turn[right ? kRightForearm : kLeftForearm] = Turn(kLeft, -elbow);
}

// Standing at ease, breathing.
Pose Idle(float s) {
  Pose p;
  const float b = Wave(s);
  p.turn[kSpineMid] = Turn(kLeft, 3 + 1.5f * b);
  p.turn[kNeck] = Turn(kLeft, -3 - 1.5f * b);
  Arm(p, false, 8, 8 + 3 * b, 25);
  Arm(p, true, 10, 25 + 3 * b, 45);
  Legs(p, 10, 20, 10, 20, 5);
  p.rootOffset = {0, -2.5f - 0.6f * b, 0};
  return p;
}

// One stride of each leg, the arms swinging against them.
Pose Run(float s) {
  Pose p;
  const float w = Wave(s), c = Wave(s, 0.25f);
  p.turn[kPelvis] = Turn(kUp, 8 * w);
  p.turn[kSpineLow] = Turn(kLeft, 10);
  p.turn[kChest] = Turn(kUp, -14 * w);
  p.turn[kNeck] = Turn(kLeft, -8);
  Legs(p, 38 * w, 25 + 35 * std::max(0.0f, -c), -38 * w, 25 + 35 * std::max(0.0f, c), 2);
  Arm(p, false, 10, -35 * w, 85);
  Arm(p, true, 10, 35 * w, 85);
  p.rootOffset = {0, -6 + 4 * std::abs(c), 0};
  return p;
}

// The forehand's phases: ready, racket back, contact, follow-through.
struct Stroke {
  float body, hips, raise, swing, elbow, wrist, raiseL, swingL, elbowL, knees, drop;
};
constexpr Stroke kReady{0, 0, 12, 25, 45, 0, 10, 10, 30, 22, 3};
constexpr Stroke kBack{-65, -25, 35, 0, 40, -30, 40, 45, 20, 30, 6};
constexpr Stroke kHit{0, 0, 25, 25, 10, -80, 30, -20, 50, 26, 5};
constexpr Stroke kFollow{60, 25, 70, 50, 95, 30, 15, -30, 70, 22, 3};

Stroke Between(const Stroke& a, const Stroke& b, float f) {
  f = f * f * (3 - 2 * f);
  auto mix = [f](float x, float y) { return x + (y - x) * f; };
  return {mix(a.body, b.body),     mix(a.hips, b.hips),   mix(a.raise, b.raise),   mix(a.swing, b.swing),
          mix(a.elbow, b.elbow),   mix(a.wrist, b.wrist), mix(a.raiseL, b.raiseL), mix(a.swingL, b.swingL),
          mix(a.elbowL, b.elbowL), mix(a.knees, b.knees), mix(a.drop, b.drop)};
}

// Phase fractions at the key times of the backswing, contact and follow-through.
constexpr float kBackAt = 4.0f / 12, kHitAt = 7.0f / 12, kFollowAt = 10.0f / 12;

Pose Forehand(float s) {
  const Stroke k = s < kBackAt     ? Between(kReady, kBack, s / kBackAt)
                   : s < kHitAt    ? Between(kBack, kHit, (s - kBackAt) / (kHitAt - kBackAt))
                   : s < kFollowAt ? Between(kHit, kFollow, (s - kHitAt) / (kFollowAt - kHitAt))
                                   : Between(kFollow, kReady, (s - kFollowAt) / (1 - kFollowAt));
  Pose p;
  p.turn[kPelvis] = Turn(kUp, k.hips);
  p.turn[kSpineLow] = Turns({Turn(kLeft, 6), Turn(kUp, 0.25f * k.body)});
  p.turn[kSpineMid] = Turn(kUp, 0.35f * k.body);
  p.turn[kChest] = Turn(kUp, 0.4f * k.body);
  p.turn[kNeck] = Turn(kUp, -0.6f * (k.body + k.hips));
  Arm(p, true, k.raise, k.swing, k.elbow);
  p.turn[kRightHand] = Turn(kAhead, k.wrist);
  Arm(p, false, k.raiseL, k.swingL, k.elbowL);
  // The feet stay planted while the hips turn.
  Legs(p, 0.5f * k.knees, k.knees, 0.5f * k.knees, k.knees, 6);
  p.turn[kLeftFoot] = Mul(p.turn[kLeftFoot], Turn(kUp, -k.hips));
  p.turn[kRightFoot] = Mul(p.turn[kRightFoot], Turn(kUp, -k.hips));
  p.rootOffset = {0, -k.drop, 0};
  return p;
}

// A key pose of a stroke: the phases of the forehand above, the spine bowed
// forward, and the body carried sideways and ahead (the root's travel).
struct Swing {
  Stroke k;
  float bend = 0;
  Vec3f carry{0, 0, 0};
};

Swing MixSwing(const Swing& a, const Swing& b, float f) {
  Swing out;
  out.k = Between(a.k, b.k, f);
  f = f * f * (3 - 2 * f);
  out.bend = a.bend + (b.bend - a.bend) * f;
  for (int i = 0; i < 3; ++i) out.carry[i] = a.carry[i] + (b.carry[i] - a.carry[i]) * f;
  return out;
}

Pose SwingPose(const Swing& w) {
  const Stroke& k = w.k;
  Pose p;
  p.turn[kPelvis] = Turn(kUp, k.hips);
  p.turn[kSpineLow] = Turns({Turn(kLeft, 6 + 0.4f * w.bend), Turn(kUp, 0.25f * k.body)});
  p.turn[kSpineMid] = Turns({Turn(kLeft, 0.35f * w.bend), Turn(kUp, 0.35f * k.body)});
  p.turn[kChest] = Turns({Turn(kLeft, 0.25f * w.bend), Turn(kUp, 0.4f * k.body)});
  p.turn[kNeck] = Turns({Turn(kLeft, -0.6f * w.bend), Turn(kUp, -0.6f * (k.body + k.hips))});
  Arm(p, true, k.raise, k.swing, k.elbow);
  p.turn[kRightHand] = Turn(kAhead, k.wrist);
  Arm(p, false, k.raiseL, k.swingL, k.elbowL);
  Legs(p, 0.5f * k.knees, k.knees, 0.5f * k.knees, k.knees, 6);
  p.turn[kLeftFoot] = Mul(p.turn[kLeftFoot], Turn(kUp, -k.hips));
  p.turn[kRightFoot] = Mul(p.turn[kRightFoot], Turn(kUp, -k.hips));
  p.rootOffset = {w.carry[0], w.carry[1] - k.drop, w.carry[2]};
  return p;
}

// The game's animation clock runs 0.04 s ahead of its own: the cycle runs from
// 0.04 to the duration, and a first key at 0 repeats the pose at 0.04.
constexpr float kLead = 0.04f;

struct Motion {
  std::function<Pose(float)> pose;
  float cycle;  // seconds
  int steps;    // keys of each node across the cycle, less one
};

const Motion kMotions[3] = {{Idle, 2.0f, 4}, {Run, 0.6f, 6}, {Forehand, 1.2f, 12}};
enum MotionKind { kIdleMotion, kRunMotion, kSwingMotion };

Animation* MakeAnimation(const Motion& m) {
  const int times = m.steps + 2;
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, times * kNodes, 0, kLead + m.cycle);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<StandardKeyFrame*>(a->keys);
  for (int k = 0; k < times; ++k) {
    const float s = k == 0 ? 0.0f : float(k - 1) / float(m.steps);
    const Pose pose = m.pose(s);
    for (int i = 0; i < kNodes; ++i) {
      StandardKeyFrame& key = keys[k * kNodes + i];
      key = BindKey(i);
      const Q bind = BindRotation(i);
      const Q q = Mul(bind, pose.turn[i]);
      key.q = {{q.x, q.y, q.z}, q.w};
      if (i == kPelvis) key.t = key.t + Vec3{pose.rootOffset[0], pose.rootOffset[1], pose.rootOffset[2]};
      key.time = k == 0 ? 0.0f : kLead + m.cycle * s;
      key.previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[(k - 1) * kNodes + i]) : nullptr;
    }
  }
  return a;
}

// What the ids without a motion of their own copy.
MotionKind KindOf(int id) {
  if (id == 6) return kSwingMotion;
  if (id == 11 || (id >= 12 && id <= 15) || id == 95) return kRunMotion;
  return kIdleMotion;
}

// --- strokes ------------------------------------------------------------------

// Where each node is for a pose, by the engine's own key conversion.
std::array<Matrix, kNodes> PoseMatrices(const Pose& pose) {
  std::array<Matrix, kNodes> world{};
  for (int i = 0; i < kNodes; ++i) {
    StandardKeyFrame k = BindKey(i);
    const Q q = Mul(BindRotation(i), pose.turn[i]);
    k.q = {{q.x, q.y, q.z}, q.w};
    if (i == kPelvis) k.t = k.t + Vec3{pose.rootOffset[0], pose.rootOffset[1], pose.rootOffset[2]};
    Matrix local;
    StandardKeyToMatrix(&local, &k);
    if (kBones[i].parent < 0) {
      world[i] = local;
    } else {
      MultiplyMatrix(&world[i], &local, &world[kBones[i].parent]);
    }
  }
  return world;
}

Vec3 RacketPoint(const Pose& pose) {
  const Matrix m = PoseMatrices(pose)[kRightHand];
  return m.at * kRacketPointReach + m.pos;
}

// clang-format off
// id, racket point at contact (x his left, y up, z ahead), contact tag, duration, body carried.
constexpr StrokeContact kStrokes[kStrokeContactCount] = {
    {17, {-20, 220, 35}, 1.10f, 1.70f, {0, 0, 10}},      // serve
    {18, {-15, 230, 45}, 1.20f, 1.90f, {0, 0, 15}},      // serve2
    {22, {-25, 218, 35}, 0.70f, 1.24f, {0, 0, 0}},       // smash2
    {23, {-10, 222, 50}, 0.66f, 1.20f, {0, 0, 10}},      // smash3
    {24, {-20, 110, 75}, 0.40f, 0.84f, {0, -8, 15}},     // blockm
    {25, {20, 110, 75}, 0.40f, 0.84f, {0, -8, 15}},      // mblock
    {26, {-10, 160, 70}, 0.40f, 0.84f, {0, 0, 15}},      // blockh
    {27, {-15, 55, 80}, 0.42f, 0.90f, {0, -30, 15}},     // blockl
    {28, {35, 60, 70}, 0.42f, 0.90f, {0, -30, 10}},      // loblock_l
    {29, {-35, 60, 70}, 0.42f, 0.90f, {0, -30, 10}},     // loblock_r
    {30, {70, 55, 45}, 0.74f, 1.24f, {0, -36, 5}},       // hardbhl
    {31, {75, 95, 45}, 0.74f, 1.24f, {0, -8, 5}},        // hardbhm
    {32, {70, 150, 40}, 0.74f, 1.24f, {0, 0, 5}},        // hardbhh
    {33, {65, 58, 55}, 0.64f, 1.10f, {0, -34, 5}},       // softbhl
    {34, {70, 100, 55}, 0.40f, 0.76f, {0, -6, 5}},       // softbhm, a short practice swing
    {35, {65, 145, 50}, 0.64f, 1.10f, {0, 0, 5}},        // softbhh
    {36, {-75, 55, 45}, 0.74f, 1.24f, {0, -36, 5}},      // hardfhl
    {37, {-80, 95, 45}, 0.74f, 1.24f, {0, -8, 5}},       // hardfhm
    {38, {-70, 150, 40}, 0.74f, 1.24f, {0, 0, 5}},       // hardfhh
    {39, {-70, 58, 55}, 0.64f, 1.10f, {0, -34, 5}},      // softfhl
    {40, {-75, 100, 55}, 0.64f, 1.10f, {0, -6, 5}},      // softfhm
    {41, {-65, 145, 50}, 0.40f, 0.76f, {0, 0, 5}},       // softfhh, a short practice swing
    {42, {135, 45, 40}, 0.70f, 1.30f, {60, -35, 10}},    // breachl
    {43, {145, 100, 35}, 0.70f, 1.30f, {65, -15, 10}},   // breachm
    {44, {130, 160, 30}, 0.70f, 1.30f, {70, -10, 5}},    // breachh
    {45, {155, 45, 60}, 0.74f, 1.36f, {80, -40, 25}},    // breachl2
    {46, {160, 95, 55}, 0.74f, 1.36f, {85, -20, 25}},    // breachm2
    {47, {145, 155, 50}, 0.74f, 1.36f, {80, -10, 20}},   // breachh2
    {48, {-135, 50, 40}, 0.70f, 1.30f, {-65, -40, 10}},  // freachl
    {49, {-145, 100, 35}, 0.70f, 1.30f, {-65, -15, 10}}, // freachm
    {50, {-130, 160, 30}, 0.70f, 1.30f, {-70, -10, 5}},  // freachh
    {51, {-30, 45, 140}, 0.70f, 1.30f, {-10, -35, 65}},  // frontrl
    {52, {-30, 150, 130}, 0.70f, 1.30f, {-10, -10, 60}}, // frontrh
    {53, {-175, 60, 60}, 0.72f, 1.50f, {-95, -40, 20}},  // fstumble
    {54, {175, 60, 60}, 0.72f, 1.50f, {95, -40, 20}},    // bstumble
    {55, {-60, 105, -45}, 0.60f, 1.10f, {0, -8, -10}},   // reversef
    {56, {60, 105, -45}, 0.60f, 1.10f, {0, -8, -10}},    // reverseb
    {57, {215, 40, 40}, 0.66f, 1.70f, {140, -55, 10}},   // hfall_l
    {58, {-215, 40, 40}, 0.66f, 1.70f, {-140, -55, 10}}, // hfall_r
    {59, {235, 30, 15}, 0.70f, 1.80f, {160, -62, -5}},   // rolll2
    {60, {-235, 30, 15}, 0.70f, 1.80f, {-160, -62, -5}}, // rollr2
};
// clang-format on

float Distance(const Vec3& a, const Vec3& b) {
  const Vec3 d = a - b;
  return std::sqrt(DotVec3(d, d));
}

// The contact pose: the right arm and the turn of the body found so that the
// racket point meets the stroke's point, the body carried and lowered as the
// table says.
Swing SolveContact(const StrokeContact& c) {
  Swing w;
  w.carry = {c.carried[0], 0, c.carried[2]};
  const float drop = -c.carried[1];
  w.k = kHit;
  w.k.drop = drop;
  w.k.knees = 22 + 1.2f * drop;
  w.bend = 0.5f * drop;
  const bool left = c.point[0] > 10, behind = c.point[2]<0, overhead = c.point[1]> 200;
  const Vec3 target{c.point[0], c.point[1], c.point[2]};
  float* params[5] = {&w.k.raise, &w.k.swing, &w.k.elbow, &w.k.wrist, &w.k.body};
  const float lo[5] = {-40, -150, 0, -140, -100}, hi[5] = {175, 170, 150, 140, 100};
  auto cost = [&] {
    float e = Distance(RacketPoint(SwingPose(w)), target);
    // A light pull towards moderate angles keeps the pose natural.
    for (float* p : params) e += 0.002f * std::fabs(*p);
    return e;
  };
  Swing best = w;
  float bestCost = 1e30f;
  const float starts[4][5] = {{30, 20, 20, -60, 0}, {40, 110, 40, 0, 60}, {150, 30, 30, 0, 0}, {20, -90, 30, 40, -60}};
  for (const auto& start : starts) {
    for (int i = 0; i < 5; ++i) *params[i] = start[i];
    if (left) w.k.hips = 25;
    if (behind) w.k.hips = left ? 40 : -40;
    if (overhead) w.k.raiseL = 60;
    float now = cost();
    for (float step : {40.0f, 20.0f, 10.0f, 5.0f, 2.5f, 1.0f, 0.5f, 0.25f}) {
      for (bool better = true; better;) {
        better = false;
        for (int i = 0; i < 5; ++i)
          for (float d : {step, -step}) {
            const float was = *params[i];
            *params[i] = std::clamp(was + d, lo[i], hi[i]);
            const float e = cost();
            if (e + 1e-5f < now) {
              now = e;
              better = true;
            } else {
              *params[i] = was;
            }
          }
      }
    }
    if (now < bestCost) {
      bestCost = now;
      best = w;
    }
  }
  return best;
}

// A timed motion: key poses at engine times, eased between.
struct TimedMotion {
  std::vector<std::pair<float, Swing>> keys;
  float duration;
  Pose operator()(float t) const {
    if (t <= keys.front().first) return SwingPose(keys.front().second);
    for (std::size_t i = 1; i < keys.size(); ++i)
      if (t <= keys[i].first) {
        const float f = (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
        return SwingPose(MixSwing(keys[i - 1].second, keys[i].second, f));
      }
    return SwingPose(keys.back().second);
  }
};

Swing Ready() {
  Swing w;
  w.k = kReady;
  return w;
}

TimedMotion StrokeMotion(const StrokeContact& c) {
  const Swing hit = SolveContact(c);
  const float side = c.point[0] > 10 ? -1.0f : 1.0f;  // the backhand swings the other way
  const bool serve = c.id == 17 || c.id == 18, fall = c.id >= 57;
  Swing back = hit, follow = hit;
  // Racket back: the body turned away, the arm out to the side and behind.
  back.k.swing -= 60 * side;
  back.k.body -= 40 * side;
  back.k.raise = std::min(back.k.raise + 25, 175.0f);
  back.k.elbow = std::max(back.k.elbow - 10, 0.0f);
  back.k.wrist -= 25;
  back.k.drop *= 0.6f;
  back.carry = {hit.carry[0] * 0.3f, 0, hit.carry[2] * 0.3f};
  follow.k.swing += 45 * side;
  follow.k.body += 40 * side;
  follow.k.elbow = std::min(follow.k.elbow + 35, 150.0f);
  TimedMotion m;
  m.duration = c.duration;
  const float t = c.contact;
  if (serve) {
    // The toss from the left hand at 0.64 s of the game's clock, the racket
    // behind the head, the hit overhead, the arm across the body.
    Swing stance = Ready(), toss = Ready(), trophy = hit;
    toss.k.raiseL = 165;
    toss.k.swingL = 20;
    toss.k.elbowL = 5;
    toss.k.raise = 40;
    toss.k.swing = -40;
    toss.k.knees = 35;
    toss.k.drop = 8;
    trophy.k.raise = 150;
    trophy.k.swing = -30;
    trophy.k.elbow = 130;
    trophy.k.raiseL = 150;
    follow.k.raise = 20;
    follow.k.swing = 90;
    follow.k.elbow = 60;
    m.keys = {{kLead, stance}, {0.68f, toss},       {t - 0.18f, trophy},
              {t, hit},        {t + 0.25f, follow}, {c.duration, Ready()}};
    return m;
  }
  const float backAt = std::max(kLead + 0.05f, t - 0.30f);
  m.keys = {{kLead, Ready()}, {backAt, back}, {t, hit}, {std::min(t + 0.25f, c.duration - 0.1f), follow}};
  if (fall) {
    // Down on the court and staying there.
    Swing down = follow;
    down.k.drop += 25;
    down.bend += 25;
    m.keys.push_back({c.duration, down});
  } else {
    m.keys.push_back({c.duration, Ready()});
  }
  return m;
}

// Root travel: the body carried along x (his left) by `reach` over the motion.
TimedMotion Sideways(float reach, float duration, bool steady) {
  TimedMotion m;
  m.duration = duration;
  for (int k = 0; k <= 8; ++k) {
    const float s = float(k) / 8;
    Swing w = Ready();
    w.k.knees = 26 + 8 * std::fabs(Wave(s * 2));
    w.carry = {reach * (steady ? s : s * s * (3 - 2 * s)), 0, 0};
    m.keys.push_back({kLead + (duration - kLead) * s, w});
  }
  return m;
}

// Keys at the given engine times (the first at 0 repeats the pose at 0.04).
Animation* MakeTimedAnimation(const TimedMotion& m) {
  std::vector<float> times = {0.0f};
  for (const auto& [at, pose] : m.keys) times.push_back(at);
  // Eased in between: two further keys inside each gap.
  std::vector<float> all = {0.0f};
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (i > 1) {
      const float a = times[i - 1], b = times[i];
      all.push_back(a + (b - a) / 3);
      all.push_back(a + 2 * (b - a) / 3);
    }
    all.push_back(times[i]);
  }
  const int n = int(all.size());
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, n * kNodes, 0, m.duration);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<StandardKeyFrame*>(a->keys);
  for (int k = 0; k < n; ++k) {
    const Pose pose = m(k == 0 ? kLead : all[std::size_t(k)]);
    for (int i = 0; i < kNodes; ++i) {
      StandardKeyFrame& key = keys[k * kNodes + i];
      key = BindKey(i);
      const Q q = Mul(BindRotation(i), pose.turn[i]);
      key.q = {{q.x, q.y, q.z}, q.w};
      if (i == kPelvis) key.t = key.t + Vec3{pose.rootOffset[0], pose.rootOffset[1], pose.rootOffset[2]};
      key.time = all[std::size_t(k)];
      key.previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[(k - 1) * kNodes + i]) : nullptr;
    }
  }
  return a;
}

// The motion of an id that has one of its own; null for the copies.
Animation* OwnAnimation(int id, bool* failed) {
  TimedMotion m;
  if (const StrokeContact* c = FindStrokeContact(id)) {
    m = StrokeMotion(*c);
  } else if (id == 7 || id == 8) {
    m = Sideways(id == 7 ? kSideStep : -kSideStep, kSideStepDuration, false);
  } else if (id == 20 || id == 21) {
    // The serve walks: a steady stride to his left ("swalkb") or right, looped.
    m = Sideways(id == 20 ? 50.0f : -50.0f, 0.8f, true);
  } else {
    return nullptr;
  }
  Animation* a = MakeTimedAnimation(m);
  *failed = a == nullptr;
  return a;
}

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
  void tube(std::vector<Ring> rings, std::function<std::int16_t(int, int)> material, std::optional<Vec3f> first = {},
            std::optional<Vec3f> last = {}, int sides = 8) {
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
        ids[r].push_back(vertex(p, normal, {float(k) / float(sides), float(r) / float(rings.size() - 1)}, ring.bones));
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
      const std::uint16_t centre = vertex(pole, {0, up ? 1.0f : -1.0f, 0}, {0.5f, up ? 1.0f : 0.0f}, rings[r].bones);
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
};

chunkwriter::MaterialRecord Named(const char* name, Colour colour) {
  chunkwriter::MaterialRecord m;
  m.colour = colour;
  m.surface = Vec3f{1, 0, 1};
  m.extensions = MaterialNameSubChunks(name);
  return m;
}

// Lit by the scene's lights, each material in its own colour.
constexpr std::uint32_t kLitModulated = 0x20 | 0x40;

enum BodyMaterial : std::int16_t { kSkin, kShoes, kSocks, kTop, kBot, kBand };

SkinnedShape Body() {
  SkinnedShape s;
  s.geometry.materials = {Named("skin", {224, 178, 140, 255}),  Named("shoes", {70, 70, 80, 255}),
                          Named("socks", {250, 250, 250, 255}), Named("top", {205, 45, 40, 255}),
                          Named("bot", {245, 245, 245, 255}),   Named("band", {250, 220, 40, 255})};
  auto all = [](std::int16_t m) { return [m](int, int) { return m; }; };
  auto segments = [](std::vector<std::int16_t> m) { return [m](int j, int) { return m[std::size_t(j)]; }; };
  // Shorts: the ring at the crotch follows the pelvis, both thighs and the
  // spine (four bones), the waist two.
  s.tube(
      {{{0, 79, 0}, 15.5f, 10.5f, 0, {{kPelvis, 0.4f}, {kLeftThigh, 0.25f}, {kRightThigh, 0.25f}, {kSpineLow, 0.1f}}},
       {{0, 90, 0}, 16.5f, 11, 0, {{kPelvis, 1}}},
       {{0, 101, 0}, 15.5f, 10.5f, 0, {{kPelvis, 0.5f}, {kSpineLow, 0.5f}}}},
      all(kBot), Vec3f{0, 77, 0});
  s.tube({{{0, 99, 0}, 16.2f, 11, 0, {{kPelvis, 0.5f}, {kSpineLow, 0.5f}}},
          {{0, 112, 0}, 15.5f, 10, 0, {{kSpineLow, 0.5f}, {kSpineMid, 0.5f}}},
          {{0, 125, 0}, 17, 11, 0, {{kSpineMid, 0.5f}, {kChest, 0.5f}}},
          {{0, 139, 0}, 19.5f, 11, 0, {{kChest, 1}}},
          {{0, 147, 0}, 15, 9, 0.3f, {{kChest, 0.7f}, {kNeck, 0.3f}}}},
         all(kTop), {}, Vec3f{0, 150, 0});
  s.tube({{{0, 146, 0.5f}, 5.5f, 5.5f, 0, {{kChest, 0.5f}, {kNeck, 0.5f}}},
          {{0, 156, 0.5f}, 5, 5, 0, {{kNeck, 0.5f}, {kHead, 0.5f}}},
          {{0, 162, 0.5f}, 4.8f, 4.8f, 0, {{kHead, 1}}}},
         all(kSkin));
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
           segments({kTop, kSkin, kSkin, kBand}), Vec3f{x * 19.5f, 151, 0}, Vec3f{x * 21.7f, 93, 0.5f});
    s.box({x * 22 - 3.5f, 82.5f, -3.5f}, {x * 22 + 3.5f, 94, 4.5f}, kSkin, {{hand, 1}});
    const int thigh = side > 0 ? kLeftThigh : kRightThigh;
    const int shin = side > 0 ? kLeftShin : kRightShin;
    const int foot = side > 0 ? kLeftFoot : kRightFoot;
    s.tube({{{x * 9, 88, 0}, 8, 8, 0, {{thigh, 1}}},
            {{x * 9, 72, 0.5f}, 7.5f, 7.5f, 0, {{thigh, 1}}},
            {{x * 9, 50, 1}, 6, 6, 0, {{thigh, 0.5f}, {shin, 0.5f}}},
            {{x * 9, 26, 0}, 5, 5, 0, {{shin, 1}}},
            {{x * 9, 11, 0}, 4.5f, 4.5f, 0, {{shin, 0.5f}, {foot, 0.5f}}},
            {{x * 9, 7, 0}, 4.4f, 4.4f, 0, {{foot, 1}}}},
           segments({kBot, kSkin, kSkin, kSocks, kSocks}));
    s.box({x * 9 - 5, 0, -7}, {x * 9 + 5, 10, 19}, kShoes, {{foot, 1}});
  }
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLitModulated;
  return s;
}

enum HeadMaterial : std::int16_t { kFace, kHair, kGear };

struct HeadLook {
  Colour skin, hair, gear;
};
constexpr HeadLook kHeadLooks[kPlayerHeadSets] = {
    {{224, 178, 140, 255}, {95, 60, 30, 255}, {205, 45, 40, 255}},
    {{236, 196, 160, 255}, {225, 190, 90, 255}, {40, 90, 200, 255}},
    {{150, 100, 70, 255}, {30, 25, 25, 255}, {250, 250, 250, 255}},
    {{224, 178, 140, 255}, {150, 70, 30, 255}, {40, 160, 60, 255}},
    {{200, 150, 110, 255}, {60, 40, 25, 255}, {250, 220, 40, 255}},
    {{236, 196, 160, 255}, {120, 120, 120, 255}, {20, 20, 20, 255}},
    {{110, 75, 55, 255}, {20, 20, 20, 255}, {205, 45, 40, 255}},
    {{224, 178, 140, 255}, {175, 120, 60, 255}, {250, 250, 250, 255}},
};

// A head on the neck, all of it following the head bone.
SkinnedShape Head(const HeadLook& look) {
  SkinnedShape s;
  s.geometry.materials = {Named("face", look.skin), Named("hair", look.hair), Named("gear", look.gear)};
  const Vec3f centre{0, 170, 1};
  const float rx = 9.5f, ry = 11.5f, rz = 10.5f;
  const Influences head{{kHead, 1}};
  std::vector<Ring> rings;
  for (float polar : {150.0f, 120.0f, 90.0f, 60.0f, 35.0f}) {
    const float a = polar * std::numbers::pi_v<float> / 180, sn = std::sin(a), cs = std::cos(a);
    rings.push_back({{centre[0], centre[1] + ry * cs, centre[2]}, rx * sn, rz * sn, cs, head});
  }
  // Hair on top and at the back (the sides facing -z) from the brow up.
  constexpr int kSides = 10;
  s.tube(
      rings,
      [](int j, int k) -> std::int16_t {
        const bool back = k >= kSides / 2 + 1 && k <= kSides - 2;
        return j >= 3 || (j >= 1 && back) ? kHair : kFace;
      },
      Vec3f{centre[0], centre[1] - ry, centre[2]}, Vec3f{centre[0], centre[1] + ry, centre[2]}, kSides);
  s.tube({{{0, 173, 1}, 9.3f, 10.3f, 0, head}, {{0, 177, 1}, 8.8f, 9.8f, 0, head}}, [](int, int) { return kGear; });
  s.box({-1.3f, 165.5f, 10.2f}, {1.3f, 170.5f, 13}, kFace, head);
  for (float x : {-3.6f, 3.6f}) s.box({x - 1.2f, 171, 9.2f}, {x + 1.2f, 173, 10.6f}, kHair, head);
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLitModulated;
  return s;
}

// --- writing ---------------------------------------------------------------------

// The skin sub-chunk's body for a shape, by the skin plug-in's writer.
bool SkinBytes(const SkinnedShape& shape, std::vector<std::uint8_t>& bytes) {
  const auto vertices = static_cast<std::int32_t>(shape.weights.size() / 4);
  std::array<Matrix, kNodes> inverse = BindMatrices();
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
  std::array<std::int32_t, kNodes> ids{};
  for (int i = 0; i < kNodes; ++i) ids[i] = kBones[i].id;
  out.assign(kNodes + 1, {});
  for (int f = 0; f <= kNodes; ++f) {
    Frame* frame = CreateFrame();
    if (frame == nullptr) return false;
    if (f > 0) SetFrameNodeId(frame, ids[f - 1]);
    if (f == 1) {
      AnimHierarchy* h = CreateHierarchy(kNodes, flags.data(), ids.data(), kHierarchyLocalSpace,
                                         static_cast<std::int32_t>(kStandardKeyStreamSize));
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

// An atomic group of one skinned atomic on the group's frame.
std::vector<std::uint8_t> GroupBytes(const std::vector<chunkwriter::FrameRecord>& frames,
                                     const std::vector<std::vector<std::uint8_t>>& frameExtensions,
                                     const SkinnedShape& shape, const std::vector<std::uint8_t>& skin,
                                     std::optional<std::int32_t> userId) {
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkAtomicGroup, [&](chunkwriter::ChunkWriter& c) {
    c.structChunk([](chunkwriter::ChunkWriter& s) { s.i32(1).i32(0).i32(0); });
    chunkwriter::frameListChunk(c, frames, [&](chunkwriter::ChunkWriter& e, std::size_t i) {
      if (i < frameExtensions.size() && !frameExtensions[i].empty()) {
        e.bytes(frameExtensions[i].data(), frameExtensions[i].size());
      } else {
        e.emptyExtension();
      }
    });
    c.chunk(chunkwriter::kChunkGeometryList, [&](chunkwriter::ChunkWriter& l) {
      l.structChunk([](chunkwriter::ChunkWriter& s) { s.i32(1); });
      chunkwriter::geometryChunk(l, shape.geometry, [&](chunkwriter::ChunkWriter& e) {
        e.extensionChunk([&](chunkwriter::ChunkWriter& x) { x.subChunk(kSkinPluginId, skin); });
      });
    });
    chunkwriter::atomicChunk(c, {0, 0, 5}, nullptr, [&](chunkwriter::ChunkWriter& e) {
      if (!userId) {
        e.emptyExtension();
        return;
      }
      const std::vector<chunkwriter::SubChunkRecord> id = AtomicUserIdSubChunks(*userId);
      e.extensionChunk([&](chunkwriter::ChunkWriter& x) {
        for (const chunkwriter::SubChunkRecord& r : id) x.subChunk(r.pluginId, r.data);
      });
    });
    c.emptyExtension();
  });
  return w.take();
}

// For each id of the set: its animation chunk, then its tag chunk (the
// contact tag on strokes and serves, an empty chunk otherwise).
bool AnimationSetBytes(int firstId, int count, std::vector<std::uint8_t>& bytes) {
  Animation* made[3] = {};
  bool ok = true;
  for (int m = 0; m < 3 && ok; ++m) ok = (made[m] = MakeAnimation(kMotions[m])) != nullptr;
  for (int id = firstId; ok && id < firstId + count; ++id) {
    bool failed = false;
    Animation* own = OwnAnimation(id, &failed);
    ok = !failed;
    Animation* motion = own != nullptr ? own : made[KindOf(id)];
    std::vector<std::uint8_t> chunk;
    ok = ok && Written(chunk, [&](BinaryStream* s) { return WriteAnimation(motion, s); });
    if (own != nullptr) DestroyAnimation(own);
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    const StrokeContact* contact = FindStrokeContact(id);
    TagList* tags = contact != nullptr ? TagList::create(1) : nullptr;
    if (tags != nullptr) tags->entries[0] = {contact->contact, kContactTagKey};
    ok = ok && (contact == nullptr || tags != nullptr) && AppendTagChunk(tags, bytes);
    TagList::destroy(tags);
  }
  for (Animation* a : made)
    if (a != nullptr) DestroyAnimation(a);
  return ok;
}

}  // namespace

const StrokeContact* StrokeContacts() { return kStrokes; }

const StrokeContact* FindStrokeContact(int id) {
  for (const StrokeContact& c : kStrokes)
    if (c.id == id) return &c;
  return nullptr;
}

AnimHierarchy* CreateSampleSkeleton() {
  const std::array<std::uint32_t, kNodes> flags = NodeFlags();
  std::array<std::int32_t, kNodes> ids{};
  for (int i = 0; i < kNodes; ++i) ids[i] = kBones[i].id;
  return CreateHierarchy(kNodes, flags.data(), ids.data(), kHierarchyLocalSpace,
                         static_cast<std::int32_t>(kStandardKeyStreamSize));
}

bool AddSamplePlayer(PackFiles& files) {
  D3D8SessionOptions options;
  // The engine as the game attaches it, so that the game's extensions write their data.
  bool attached = false;
  options.attach = [&attached] { attached = AttachEnginePlugins() == 1 && AttachGameExtensions() == 0; };
  options.started = StartGameExtensions;
  D3D8Session session(options);
  auto fail = [](const char* what) {
    std::fprintf(stderr, "makedata: cannot make the sample player's %s\n", what);
    return false;
  };
  if (!session.ok() || !attached) return fail("engine");

  // The body: the group's frame, then one frame per bone in its bind pose.
  std::vector<chunkwriter::FrameRecord> frames = {chunkwriter::FrameRecord{}};
  for (int i = 0; i < kNodes; ++i) {
    StandardKeyFrame k = BindKey(i);
    Matrix local;
    StandardKeyToMatrix(&local, &k);
    frames.push_back(FrameOf(local, kBones[i].parent + 1));
  }
  std::vector<std::vector<std::uint8_t>> frameExtensions;
  if (!SkeletonFrameExtensions(frameExtensions)) return fail("skeleton");
  const SkinnedShape body = Body();
  std::vector<std::uint8_t> skin;
  if (!SkinBytes(body, skin)) return fail("body skin");
  files.push_back({kPlayerBodyPath, GroupBytes(frames, frameExtensions, body, skin, std::nullopt)});

  for (int h = 0; h < kPlayerHeadSets; ++h) {
    const SkinnedShape head = Head(kHeadLooks[h]);
    std::vector<std::uint8_t> headSkin;
    if (!SkinBytes(head, headSkin)) return fail("head skin");
    char path[32];
    std::snprintf(path, sizeof path, kPlayerHeadPathFormat, h + 1);
    files.push_back({path, GroupBytes({chunkwriter::FrameRecord{}}, {}, head, headSkin, kPlayerHeadUserId)});
  }

  int first = 0;
  for (int set = 0; set < 2; ++set) {
    std::vector<std::uint8_t> bytes;
    if (!AnimationSetBytes(first, kAnimationSetCounts[set], bytes)) return fail("animations");
    files.push_back({kAnimationSetPaths[set], std::move(bytes)});
    first += kAnimationSetCounts[set];
  }
  return true;
}

}  // namespace makedata
