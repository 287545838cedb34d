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
#include "tools/makedata/player_bodies.h"
#include "tools/makedata/player_skeleton.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec2f;
using chunkwriter::Vec3f;

using namespace player;
static_assert(kNodes == kPlayerNodeCount);

// --- poses and animations -----------------------------------------------------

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
      key = PoseKey(i, pose);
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
      key = PoseKey(i, pose);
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

std::vector<std::string> PlayerFiles() {
  std::vector<std::string> out;
  for (const auto& detail : kPlayerBodies)
    for (const char* body : detail) out.push_back(std::string("player\\") + body + ".chr");
  for (const auto& detail : kPlayerHeadStems)
    for (const char* stem : detail)
      for (int h = 1; h <= kPlayerHeadSets; ++h) {
        char name[32];
        std::snprintf(name, sizeof name, "player\\%s%02d.hds", stem, h);
        out.push_back(name);
      }
  for (const char* pony : kPonytails) out.push_back(std::string("player\\") + pony + ".dff");
  out.push_back(kShadowBodyPath);
  for (int r = 1; r <= kRacketCount; ++r) {
    char name[32];
    std::snprintf(name, sizeof name, "accessor\\rck%02d.dff", r);
    out.push_back(name);
  }
  for (const char* set : kAnimationSetPaths) out.push_back(set);
  std::sort(out.begin(), out.end());
  return out;
}

AnimHierarchy* CreateSampleSkeleton() {
  const std::array<std::uint32_t, kNodes> flags = NodeFlags();
  const std::array<std::int32_t, kNodes> ids = NodeIds();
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

  if (!AddPlayerModels(files)) return false;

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
