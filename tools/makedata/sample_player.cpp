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

#include "engine/core/frame/frame.h"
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

const Motion kMotions[2] = {{Idle, 2.0f, 4}, {Forehand, 1.2f, 12}};
enum MotionKind { kIdleMotion, kSwingMotion };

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

// The ids that play the cycles above: the idle and the practice swing.
MotionKind KindOf(int id) { return id == 6 ? kSwingMotion : kIdleMotion; }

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
  } else if (c.id == 53 || c.id == 54) {
    // A stumble recovers where it took the body, not back where it started.
    Swing recovered = Ready();
    recovered.carry = {hit.carry[0], 0, hit.carry[2]};
    m.keys.push_back({c.duration, recovered});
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

// Keys of every node at the engine times `times` (from kLead, rising), the
// pose at each by `at`; a first key at 0 repeats the pose at 0.04. With
// `between`, two further keys go inside each gap, so that the engine's
// interpolation follows the ease of the poses.
Animation* SampledAnimation(const std::function<Pose(float)>& at, const std::vector<float>& times, float duration,
                            bool between) {
  std::vector<float> all = {0.0f};
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (i > 0 && between) {
      const float a = times[i - 1], b = times[i];
      all.push_back(a + (b - a) / 3);
      all.push_back(a + 2 * (b - a) / 3);
    }
    all.push_back(times[i]);
  }
  const int n = int(all.size());
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, n * kNodes, 0, duration);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<StandardKeyFrame*>(a->keys);
  for (int k = 0; k < n; ++k) {
    const Pose pose = at(k == 0 ? kLead : all[std::size_t(k)]);
    for (int i = 0; i < kNodes; ++i) {
      StandardKeyFrame& key = keys[k * kNodes + i];
      key = PoseKey(i, pose);
      key.time = all[std::size_t(k)];
      key.previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[(k - 1) * kNodes + i]) : nullptr;
    }
  }
  return a;
}

Animation* MakeTimedAnimation(const TimedMotion& m) {
  std::vector<float> times;
  for (const auto& key : m.keys) times.push_back(key.first);
  return SampledAnimation([&m](float t) { return m(t); }, times, m.duration, true);
}

// --- the other motions --------------------------------------------------------

// The legs' bones, hip to knee and knee to ankle.
constexpr float kThigh = 42, kShin = 42;

// A leg reaching for a foot at `ahead` and `up` from its hip (the foot kept
// level), by the two bones' triangle.
void LegTo(Pose& p, bool left, float ahead, float up, float spread) {
  constexpr float kDeg = 180 / std::numbers::pi_v<float>;
  const float d = std::min(std::sqrt(ahead * ahead + up * up), kThigh + kShin - 0.01f);
  const float knee =
      std::acos(std::clamp((d * d - kThigh * kThigh - kShin * kShin) / (2 * kThigh * kShin), -1.0f, 1.0f));
  const float toward = std::atan2(ahead, -up);
  const float hip = (toward + std::atan2(kShin * std::sin(knee), kThigh + kShin * std::cos(knee))) * kDeg;
  const float k = knee * kDeg;
  p.turn[left ? kLeftThigh : kRightThigh] = Turns({Turn(kLeft, -hip), Turn(kAhead, left ? spread : -spread)});
  p.turn[left ? kLeftShin : kRightShin] = Turn(kLeft, k);
  p.turn[left ? kLeftFoot : kRightFoot] = Turn(kLeft, hip - k);
}

// A stride cycle at phase s (0..1): each foot on the ground for `stance` of
// the cycle, sliding back by `length` (the body's travel at the motion's
// speed), then lifted `lift` and swung ahead; the other foot half a cycle
// later. The root at `height` below its rest, bobbing by `bob`.
Pose Stride(float s, float length, float stance, float lift, float height, float bob, float arms, float elbows,
            float bend) {
  Pose p;
  const float root = height + bob * std::cos(4 * std::numbers::pi_v<float> * s);
  p.rootOffset = {0, root, 0};
  const float hip = 92 + root;
  for (bool left : {false, true}) {
    const float u = std::fmod(s + (left ? 0.5f : 0.0f), 1.0f);
    float ahead, up = 0;
    if (u < stance) {
      ahead = length / 2 - length * u / stance;
    } else {
      const float w = (u - stance) / (1 - stance);
      ahead = -length / 2 + length * w * w * (3 - 2 * w);
      up = lift * std::sin(std::numbers::pi_v<float> * w);
    }
    LegTo(p, left, ahead, 8 + up - hip, 2);
  }
  const float w = Wave(s);
  p.turn[kSpineLow] = Turn(kLeft, bend);
  p.turn[kChest] = Turn(kUp, -0.3f * arms * w);
  p.turn[kNeck] = Turn(kLeft, -0.8f * bend);
  Arm(p, false, 10, -arms * w, elbows);
  Arm(p, true, 10, arms * w, elbows);
  return p;
}

// A whole body by a few angles (degrees) and the root's place, eased
// between keys. The root's height follows the legs, so that the lower foot
// stays on the court, unless the body is lifted or lowered on purpose.
struct Stance {
  float bend = 3, lean = 0, twist = 0;  // the spine: forward, to his left, turned to his left
  float nod = -3, look = 0;             // the neck: down, turned to his left
  float raiseL = 8, swingL = 8, elbowL = 25;
  float raiseR = 10, swingR = 25, elbowR = 45, wristR = 0;
  float hipL = 10, kneeL = 20, hipR = 10, kneeR = 20, spread = 5;
  float yaw = 0;         // the whole body turned to his left about the vertical
  Vec3f carry{0, 0, 0};  // the root carried: x his left, up (lifted), ahead
};

// The angles of a stance, eased one by one.
constexpr float Stance::*kStanceAngles[] = {
    &Stance::bend,   &Stance::lean,   &Stance::twist,  &Stance::nod,    &Stance::look,   &Stance::raiseL,
    &Stance::swingL, &Stance::elbowL, &Stance::raiseR, &Stance::swingR, &Stance::elbowR, &Stance::wristR,
    &Stance::hipL,   &Stance::kneeL,  &Stance::hipR,   &Stance::kneeR,  &Stance::spread, &Stance::yaw};

Stance MixStance(const Stance& a, const Stance& b, float f) {
  const float e = f * f * (3 - 2 * f);
  auto mix = [e](float x, float y) { return x + (y - x) * e; };
  Stance s;
  for (float Stance::*angle : kStanceAngles) s.*angle = mix(a.*angle, b.*angle);
  for (std::size_t i = 0; i < 3; ++i) s.carry[i] = mix(a.carry[i], b.carry[i]);
  return s;
}

float LegReach(float hip, float knee) {
  constexpr float kRad = std::numbers::pi_v<float> / 180;
  return kThigh * std::cos(hip * kRad) + kShin * std::cos((hip - knee) * kRad);
}

Pose StancePose(const Stance& st) {
  Pose p;
  p.turn[kPelvis] = Turn(kUp, st.yaw);
  p.turn[kSpineLow] = Turns({Turn(kLeft, 0.4f * st.bend), Turn(kAhead, -0.4f * st.lean), Turn(kUp, 0.3f * st.twist)});
  p.turn[kSpineMid] =
      Turns({Turn(kLeft, 0.35f * st.bend), Turn(kAhead, -0.35f * st.lean), Turn(kUp, 0.35f * st.twist)});
  p.turn[kChest] = Turns({Turn(kLeft, 0.25f * st.bend), Turn(kAhead, -0.25f * st.lean), Turn(kUp, 0.35f * st.twist)});
  p.turn[kNeck] = Turns({Turn(kLeft, st.nod), Turn(kUp, st.look)});
  Arm(p, false, st.raiseL, st.swingL, st.elbowL);
  Arm(p, true, st.raiseR, st.swingR, st.elbowR);
  p.turn[kRightHand] = Turn(kAhead, st.wristR);
  Legs(p, st.hipL, st.kneeL, st.hipR, st.kneeR, st.spread);
  // The lower foot on the court: the hips 92 cm up at rest, the ankles 8.
  const float reach = std::max(LegReach(st.hipL, st.kneeL), LegReach(st.hipR, st.kneeR));
  p.rootOffset = {st.carry[0], reach - (kThigh + kShin) + st.carry[1], st.carry[2]};
  return p;
}

struct StanceMotion {
  std::vector<std::pair<float, Stance>> keys;  // engine times from kLead
  float duration;
  Pose operator()(float t) const {
    if (t <= keys.front().first) return StancePose(keys.front().second);
    for (std::size_t i = 1; i < keys.size(); ++i)
      if (t <= keys[i].first)
        return StancePose(MixStance(keys[i - 1].second, keys[i].second,
                                    (t - keys[i - 1].first) / (keys[i].first - keys[i - 1].first)));
    return StancePose(keys.back().second);
  }
};

// A stance changed by `edit`.
Stance With(Stance s, const std::function<void(Stance&)>& edit) {
  edit(s);
  return s;
}

// Knees bent, the racket held ahead in both hands' reach.
Stance ReadyStance() {
  return With({}, [](Stance& s) {
    s.bend = 16;
    s.nod = -12;
    s.raiseR = 15, s.swingR = 45, s.elbowR = 65;
    s.raiseL = 20, s.swingL = 50, s.elbowL = 75;
    s.hipL = s.hipR = 22, s.kneeL = s.kneeR = 45, s.spread = 9;
  });
}

// Key stances spread evenly over the motion (the first at kLead), ending
// after `duration`; `loop` ends on the first again.
StanceMotion Evenly(std::vector<Stance> stances, float duration, bool loop) {
  if (loop) stances.push_back(stances.front());
  StanceMotion m;
  m.duration = duration;
  const std::size_t n = stances.size();
  for (std::size_t i = 0; i < n; ++i)
    m.keys.push_back({kLead + (duration - kLead) * float(i) / float(n - 1), stances[i]});
  return m;
}

// The reactions after a point, a game, a set and the match, lost ("opp") and
// won, and the ceremonies: each its own short scene of a few stances.
StanceMotion Reaction(int id) {
  const Stance ease;
  const Stance ready = ReadyStance();
  auto headDown = With(ease, [](Stance& s) { s.nod = 35, s.bend = 8; });
  auto handsOnHips =
      With(ease, [](Stance& s) { s.raiseL = s.raiseR = 45, s.swingL = s.swingR = -25, s.elbowL = s.elbowR = 110; });
  auto handsOnKnees = With(ease, [](Stance& s) {
    s.bend = 55, s.nod = -30, s.raiseL = s.raiseR = 5, s.swingL = s.swingR = 55, s.elbowL = s.elbowR = 10;
    s.hipL = s.hipR = 30, s.kneeL = s.kneeR = 45;
  });
  auto handsOnHead = With(ease, [](Stance& s) {
    s.raiseL = s.raiseR = 95, s.swingL = s.swingR = 35, s.elbowL = s.elbowR = 145, s.nod = -15;
  });
  auto kneel = With(ease, [](Stance& s) {
    s.hipL = 80, s.kneeL = 95, s.hipR = -10, s.kneeR = 95, s.bend = 10, s.carry = {0, -30, 0};
  });
  auto knees = With(ease, [](Stance& s) {
    s.hipL = s.hipR = -5, s.kneeL = s.kneeR = 90, s.carry = {0, -40, 0}, s.bend = 5;
  });
  auto fist = [](Stance s, bool right, float pump) {
    if (right) {
      s.raiseR = 30 + 20 * pump, s.swingR = 55, s.elbowR = 120 + 15 * pump;
    } else {
      s.raiseL = 30 + 20 * pump, s.swingL = 55, s.elbowL = 120 + 15 * pump;
    }
    return s;
  };
  auto armsUp = With(ease, [](Stance& s) {
    s.raiseL = s.raiseR = 160, s.swingL = s.swingR = 20, s.elbowL = s.elbowR = 15, s.nod = -20, s.bend = -5;
  });
  auto lookAround = [&](float look) { return With(ease, [look](Stance& s) { s.look = look; }); };
  switch (id) {
    // Points lost: ten ways of taking it.
    case 61: return Evenly({ease, headDown, headDown, ease}, 1.6f, false);
    case 62: return Evenly({ease, handsOnHips, handsOnHips, ease}, 1.8f, false);
    case 63:
      return Evenly({ease, With(ease, [](Stance& s) { s.nod = -35, s.raiseL = s.raiseR = 40; }), ease}, 1.6f, false);
    case 64: return Evenly({ease, lookAround(30), lookAround(-30), lookAround(30), lookAround(-30), ease}, 1.6f, false);
    case 65:
      return Evenly(
          {ease, With(ease, [](Stance& s) { s.bend = 35, s.raiseR = 5, s.swingR = 30, s.elbowR = 5, s.wristR = 40; }),
           With(ease, [](Stance& s) { s.bend = 35, s.raiseR = 5, s.swingR = 40, s.elbowR = 5, s.wristR = -20; }), ease},
          1.5f, false);
    case 66: return Evenly({ease, With(ease, [](Stance& s) { s.yaw = 70, s.nod = 20; }), ease}, 1.8f, false);
    case 67: return Evenly({ease, handsOnHead, handsOnHead, ease}, 1.7f, false);
    case 68:
      return Evenly(
          {ease, With(ease, [](Stance& s) { s.hipL = s.hipR = 60, s.kneeL = s.kneeR = 110, s.bend = 25; }), ease}, 1.5f,
          false);
    case 69:
      return Evenly({ease, With(ease, [](Stance& s) { s.swingR = -70, s.raiseR = 40, s.twist = 25; }),
                     With(ease, [](Stance& s) { s.swingR = 85, s.raiseR = 30, s.twist = -30; }), ease},
                    1.3f, false);
    case 70:
      return Evenly({ease,
                     With(headDown,
                          [](Stance& s) {
                            s.carry = {0, 0, -35};
                          }),
                     With(headDown,
                          [](Stance& s) {
                            s.carry = {0, 0, -70};
                          })},
                    2.0f, false);
    // Games lost.
    case 71: return Evenly({ease, kneel, kneel, ease}, 2.2f, false);
    case 72:
      return Evenly({ease, With(headDown, [](Stance& s) { s.raiseL = 40, s.swingL = 70, s.elbowL = 150; }), ease}, 2.0f,
                    false);
    case 73:
      return Evenly({ease,
                     With(ease,
                          [](Stance& s) {
                            s.yaw = 90, s.carry = {-20, 0, 0};
                          }),
                     With(headDown,
                          [](Stance& s) {
                            s.yaw = 180, s.carry = {-20, 0, -50};
                          })},
                    2.2f, false);
    case 74: return Evenly({ease, handsOnKnees, handsOnKnees, ease}, 2.0f, false);
    // Sets lost.
    case 75: return Evenly({ease, handsOnKnees, handsOnKnees, handsOnKnees, ease}, 2.6f, false);
    case 76:
      return Evenly(
          {ease, With(ease, [](Stance& s) { s.hipL = s.hipR = 85, s.kneeL = s.kneeR = 140, s.bend = 30, s.nod = 20; }),
           With(ease, [](Stance& s) { s.hipL = s.hipR = 85, s.kneeL = s.kneeR = 140, s.bend = 30, s.nod = 35; }), ease},
          2.6f, false);
    case 77: return Evenly({ease, With(handsOnHead, [](Stance& s) { s.nod = -35; }), handsOnHead, ease}, 2.4f, false);
    // The match lost: to the knees, the face covered, the handshake.
    case 78: return Evenly({ease, knees, With(knees, [](Stance& s) { s.nod = 40, s.bend = 30; })}, 2.6f, false);
    case 79:
      return Evenly(
          {ease,
           With(headDown,
                [](Stance& s) { s.raiseL = s.raiseR = 20, s.swingL = s.swingR = 75, s.elbowL = s.elbowR = 150; }),
           With(headDown,
                [](Stance& s) {
                  s.raiseL = s.raiseR = 20, s.swingL = s.swingR = 75, s.elbowL = s.elbowR = 150, s.bend = 35;
                })},
          2.6f, false);
    case 80:
      return Evenly({ease,
                     With(ease,
                          [](Stance& s) {
                            s.raiseR = 10, s.swingR = 80, s.elbowR = 25, s.carry = {0, 0, 30};
                          }),
                     With(ease,
                          [](Stance& s) {
                            s.raiseR = 15, s.swingR = 75, s.elbowR = 35, s.carry = {0, 0, 30};
                          }),
                     With(ease,
                          [](Stance& s) {
                            s.carry = {0, 0, 30};
                          })},
                    2.4f, false);
    // Points won: fists.
    case 81: return Evenly({ease, fist(ease, true, 0), fist(ease, true, 1), fist(ease, true, 0), ease}, 1.4f, false);
    case 82: return Evenly({ease, fist(ease, false, 0), fist(ease, false, 1), ease}, 1.3f, false);
    case 83:
      return Evenly({ready, fist(With(ready, [](Stance& s) { s.bend = 30, s.nod = -25; }), true, 1),
                     fist(With(ready, [](Stance& s) { s.bend = 35, s.nod = -25; }), true, 0), ready},
                    1.5f, false);
    // Games won.
    case 84:
      return Evenly(
          {ease, With(ease, [](Stance& s) { s.raiseR = 155, s.swingR = 15, s.elbowR = 10, s.nod = -15; }), ease}, 1.8f,
          false);
    case 85:
      return Evenly({ease, fist(fist(ease, true, 0), false, 0), fist(fist(ease, true, 1), false, 1),
                     fist(fist(ease, true, 0), false, 0), ease},
                    1.6f, false);
    case 86:
      return Evenly({ease,
                     With(fist(ease, true, 1),
                          [](Stance& s) {
                            s.carry = {0, 25, 0}, s.kneeL = s.kneeR = 50;
                          }),
                     fist(ease, true, 0), ease},
                    1.5f, false);
    case 87:
      return Evenly(
          {ease, With(ease, [](Stance& s) { s.raiseR = 120, s.swingR = 60, s.elbowR = 0, s.nod = -35; }), ease}, 1.7f,
          false);
    case 88:
      return Evenly({ease, With(fist(ease, false, 1), [](Stance& s) { s.wristR = 90, s.swingR = 60; }),
                     With(fist(ease, false, 0), [](Stance& s) { s.wristR = -90, s.swingR = 60; }), ease},
                    1.6f, false);
    // Sets won: both arms up, a jump, a shout.
    case 89: return Evenly({ease, armsUp, armsUp, ease}, 2.0f, false);
    case 90:
      return Evenly({ease,
                     With(armsUp,
                          [](Stance& s) {
                            s.carry = {0, 30, 0}, s.kneeL = s.kneeR = 60;
                          }),
                     armsUp, ease},
                    1.8f, false);
    case 91:
      return Evenly(
          {ease, With(fist(fist(ease, true, 1), false, 1), [](Stance& s) { s.bend = -15, s.nod = -35; }), ease}, 1.9f,
          false);
    // The match won: to the knees, arms raised.
    case 92:
      return Evenly({ease, armsUp,
                     With(armsUp,
                          [&](Stance& s) {
                            s.hipL = s.hipR = -5, s.kneeL = s.kneeR = 90, s.carry = {0, -40, 0};
                          })},
                    2.8f, false);
    // The trophy lifted high, twice; the finalist's held at the chest and shown.
    case 93: {
      auto hold =
          With(ease, [](Stance& s) { s.raiseL = s.raiseR = 30, s.swingL = s.swingR = 80, s.elbowL = s.elbowR = 100; });
      auto high = With(ease, [](Stance& s) {
        s.raiseL = s.raiseR = 165, s.swingL = s.swingR = 45, s.elbowL = s.elbowR = 35, s.nod = -25;
      });
      return Evenly({hold, high, hold, high, hold}, 3.0f, false);
    }
    case 94: {
      auto chest =
          With(ease, [](Stance& s) { s.raiseL = s.raiseR = 25, s.swingL = s.swingR = 75, s.elbowL = s.elbowR = 115; });
      auto show =
          With(chest, [](Stance& s) { s.raiseL = s.raiseR = 40, s.swingL = s.swingR = 85, s.elbowL = s.elbowR = 70; });
      return Evenly(
          {chest, show, With(show, [](Stance& s) { s.look = 30; }), With(show, [](Stance& s) { s.look = -30; }), chest},
          3.0f, false);
    }
    default: return Evenly({ease, ease}, 1.0f, false);
  }
}

// The motion of a play or ceremony id beside the strokes, steps and serve
// walks; null when the id has none here.
Animation* OtherAnimation(int id, bool* failed) {
  const Stance ease;
  const Stance ready = ReadyStance();
  std::optional<StanceMotion> m;
  std::function<Pose(float)> cycle;
  float cycleLength = 0;
  int samples = 0;
  switch (id) {
    case 1:  // weight from foot to foot, looking about
      m = Evenly({With(ease, [](Stance& s) { s.lean = 4, s.look = 20, s.hipL = 4, s.kneeL = 8; }),
                  With(ease, [](Stance& s) { s.lean = -4, s.look = -20, s.hipR = 4, s.kneeR = 8; })},
                 2.4f, true);
      break;
    case 2:  // bouncing on the toes
      m = Evenly({With(ease, [](Stance& s) { s.kneeL = s.kneeR = 15, s.hipL = s.hipR = 7; }),
                  With(ease, [](Stance& s) { s.kneeL = s.kneeR = 34, s.hipL = s.hipR = 17; })},
                 0.8f, true);
      break;
    case 3:  // the ready position, swaying
      m = Evenly({ready, With(ready, [](Stance& s) { s.lean = 5, s.twist = 6; }), ready,
                  With(ready, [](Stance& s) { s.lean = -5, s.twist = -6; })},
                 1.2f, true);
      break;
    case 4:  // ready, turning the racket in the hand
      m = Evenly({ready, With(ready, [](Stance& s) { s.wristR = 35, s.nod = -5; }), ready,
                  With(ready, [](Stance& s) { s.wristR = -35, s.nod = -20; })},
                 1.8f, true);
      break;
    case 5:  // stretching the arms overhead
      m = Evenly(
          {ease, With(ease, [](Stance& s) { s.raiseL = s.raiseR = 150, s.elbowL = s.elbowR = 20, s.bend = -8; }), ease},
          2.5f, true);
      break;
    case 9:
    case 10: {  // a half turn in place, to his left (9) or right, stepping round
      const float turn = id == 9 ? 180.0f : -180.0f;
      auto step = [&](float yaw, bool left) {
        return With(ready, [=](Stance& s) {
          s.yaw = yaw;
          (left ? s.hipL : s.hipR) = 45, (left ? s.kneeL : s.kneeR) = 80;
        });
      };
      m = Evenly(
          {ready, step(turn / 3, true), step(2 * turn / 3, false), With(ready, [=](Stance& s) { s.yaw = turn; })},
          0.84f, false);
      break;
    }
    case 12:
    case 13: {  // a run brought to a stop on the left (12) or right foot, leaning back
      const bool left = id == 12;
      auto run =
          With(ease, [](Stance& s) { s.bend = 14, s.swingL = 30, s.elbowL = 85, s.swingR = -30, s.elbowR = 85; });
      auto plant = With(run, [=](Stance& s) {
        s.bend = -8;
        (left ? s.hipL : s.hipR) = 35, (left ? s.kneeL : s.kneeR) = 30;
        (left ? s.hipR : s.hipL) = -15, (left ? s.kneeR : s.kneeL) = 35;
        s.carry = {0, 0, 35};
      });
      m = Evenly({run, plant, With(ready, [](Stance& s) { s.carry = {0, 0, 50}; })}, 0.9f, false);
      break;
    }
    case 14:
    case 15: {  // running round through a half turn to his left (14) or right
      const float turn = id == 14 ? 180.0f : -180.0f, side = id == 14 ? 1.0f : -1.0f;
      auto run = [&](float yaw, Vec3f carry, bool left) {
        return With(ease, [=](Stance& s) {
          s.bend = 14, s.lean = 12 * side, s.yaw = yaw, s.carry = carry;
          s.swingL = left ? 35 : -35, s.swingR = -s.swingL, s.elbowL = s.elbowR = 85;
          (left ? s.hipL : s.hipR) = 40, (left ? s.kneeL : s.kneeR) = 70;
        });
      };
      m = Evenly({run(0, {0, 0, 0}, true), run(turn / 3, {side * 25, 0, 35}, false),
                  run(2 * turn / 3, {side * 55, 0, 30}, true), run(turn, {side * 70, 0, 5}, false)},
                 0.9f, false);
      break;
    }
    case 16:  // a shrug and a shake of the head
      m = Evenly({ease,
                  With(ease,
                       [](Stance& s) {
                         s.raiseL = s.raiseR = 35, s.swingL = s.swingR = 25, s.elbowL = s.elbowR = 80, s.look = 25;
                       }),
                  With(ease,
                       [](Stance& s) {
                         s.raiseL = s.raiseR = 35, s.swingL = s.swingR = 25, s.elbowL = s.elbowR = 80, s.look = -25;
                       }),
                  ease},
                 1.4f, false);
      break;
    case 19: {  // before the serve: side on, bouncing the ball from the left hand
      auto side = [](float hand) {
        return With({}, [=](Stance& s) {
          s.yaw = 70, s.twist = -20, s.bend = 12, s.raiseL = 12, s.swingL = 35 + hand, s.elbowL = 40 - hand;
          s.raiseR = 15, s.swingR = 35, s.elbowR = 70, s.hipL = s.hipR = 14, s.kneeL = s.kneeR = 28, s.spread = 12;
        });
      };
      m = Evenly({side(0), side(25), side(0), side(25)}, 2.0f, true);
      break;
    }
    case 11:  // the run: planted feet sliding back at 2 m/s
      cycle = [](float t) { return Stride((t - kLead) / 0.6f, 50, 0.4f, 28, -11, 1.5f, 35, 85, 10); };
      cycleLength = 0.6f;
      samples = 12;
      break;
    case 95:  // the walk: feet planted a little longer, at 0.9 m/s
      cycle = [](float t) { return Stride((t - kLead) / 1.1f, 60, 0.6f, 12, -7, 1.0f, 20, 20, 3); };
      cycleLength = 1.1f;
      samples = 12;
      break;
    default:
      if (id >= 61 && id <= 94) m = Reaction(id);
      break;
  }
  Animation* a = nullptr;
  if (cycle) {
    std::vector<float> times;
    for (int k = 0; k <= samples; ++k) times.push_back(kLead + cycleLength * float(k) / float(samples));
    a = SampledAnimation(cycle, times, kLead + cycleLength, false);
  } else if (m) {
    std::vector<float> times;
    for (const auto& key : m->keys) times.push_back(key.first);
    const StanceMotion motion = *m;
    a = SampledAnimation([motion](float t) { return motion(t); }, times, m->duration, true);
  } else {
    return nullptr;
  }
  *failed = a == nullptr;
  return a;
}

// The motion of an id that has one of its own; null for the idle and the
// practice swing, which play the cycles above.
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
    return OtherAnimation(id, failed);
  }
  Animation* a = MakeTimedAnimation(m);
  *failed = a == nullptr;
  return a;
}

// For each id of the set: its animation chunk, then its tag chunk (the
// contact tag on strokes and serves, an empty chunk otherwise).
bool AnimationSetBytes(int firstId, int count, std::vector<std::uint8_t>& bytes) {
  Animation* made[2] = {};
  bool ok = true;
  for (int m = 0; m < 2 && ok; ++m) ok = (made[m] = MakeAnimation(kMotions[m])) != nullptr;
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
