/*
 * Turns a predicted ball path into one stroke request. setup has to succeed first: it poses the
 * model in each table row's animation and stores hit times, racket frames and root displacements
 * relative to a player at the origin. evaluate turns those frames to the body's heading and
 * position, intersects them with the path and fills the direct, stepped and sampled candidates.
 * choose then works from these stored candidates and builds the request from the first pass that
 * has a match, so evaluate must run again whenever the path or the body changes. The static
 * functions at the end derive curve, spin and elevation from the chosen stroke.
 */
#include "game/sim/player/shot_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/sim/controller_context.h"
#include "game/sim/physics/shapes.h"
#include "game/sim/player/anim_control.h"
#include "game/sim/player/player_body.h"

namespace {

constexpr int kContactTag = 1;
// The game's animation clock runs this far behind the engine's.
constexpr float kClockLead = 0.04f;

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Length(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// A vector turned by degrees about y, as the model's yaw turns it (+z towards +x).
Vec3 TurnY(const Vec3& v, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
  return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
}

RacketFrame Moved(RacketFrame f, const Vec3& by) {
  f.position = Add(f.position, by);
  return f;
}

}  // namespace

// The animations of the last two table rows, 17 and 18, give 0, so no pass mask can match them.
int ShotClassOfAnimation(int a) {
  if (a >= 22 && a <= 23) return 1;
  if (a >= 24 && a <= 29) return 2;
  if (a >= 30 && a <= 35) return 4;
  if (a >= 36 && a <= 41) return 8;
  if (a >= 42 && a <= 52) return 16;
  if (a >= 53 && a <= 54) return 32;
  if (a >= 55 && a <= 56) return 64;
  if (a >= 57 && a <= 60) return 128;
  return 0;
}

// clang-format off
const ShotTable::Row ShotTable::kTable[kRows] = {
    {22, 2.7f, 1, 0x30}, {23, 2.7f, 1, 0x30},
    {24, 2, 0.5f, 0x20}, {25, 2, 0.5f, 0x20}, {26, 2, 0.5f, 0x20}, {27, 2, 0.5f, 0x20}, {28, 2, 0.5f, 0x20},
    {29, 2, 0.5f, 0x20},
    {30, 2.4f, 0.2f, 0x31}, {31, 2.4f, 0.2f, 0x31}, {32, 2.4f, 0.2f, 0x31}, {33, 2.4f, 0.2f, 0x31},
    {34, 2.4f, 0.2f, 0x31}, {35, 2.4f, 0.2f, 0x31},
    {36, 2.4f, 0.2f, 0x32}, {37, 2.4f, 0.2f, 0x32}, {38, 2.4f, 0.2f, 0x32}, {39, 2.4f, 0.2f, 0x32},
    {40, 2.4f, 0.2f, 0x32}, {41, 2.4f, 0.2f, 0x32},
    {42, 1.7f, 1, 0x20}, {43, 1.7f, 1, 0x20}, {44, 1.7f, 1, 0x20}, {45, 1.7f, 1, 0x20}, {46, 1.7f, 1, 0x20},
    {47, 1.7f, 1, 0x20}, {48, 1.7f, 1, 0x20}, {49, 1.7f, 1, 0x20}, {50, 1.7f, 1, 0x20}, {51, 1.7f, 1, 0x20},
    {52, 1.7f, 1, 0x20},
    {53, 1.5f, 1, 0x20}, {54, 1.5f, 1, 0x20}, {55, 1.5f, 1, 0x20}, {56, 1.5f, 1, 0x20},
    {57, 1.4f, 1, 0x20}, {58, 1.4f, 1, 0x20}, {59, 1.4f, 1, 0x20}, {60, 1.4f, 1, 0x20},
    {17, 1.4f, 1, 0x00}, {18, 1.4f, 1, 0x00},
};
// clang-format on

int ShotTable::classIndex(int c) {
  // Turns a class bit into its position. Class 1 and unknown values share index 0, whose factor is
  // 0.
  switch (c) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    case 128: return 7;
    default: return 0;
  }
}

float ShotTable::classFactor(int c) {
  static constexpr float kFactor[8] = {0, 0.3f, 0.1f, 0.1f, 0.6f, 0.8f, 0.7f, 1.2f};
  return kFactor[classIndex(c)];
}

float ShotTable::hitTime(int row) const { return row >= 0 && row < kRows ? hitTimes[row] : -1.0f; }

// Works in two passes because posing needs the times. The first loop checks the contact tags and
// fills hitTimes and sampleTime; the second poses the model at those times. The poses start from
// the origin at yaw 0, so the matrices read back are offsets from the player.
int ShotTable::setup(PlayerBody& body) {
  PlayerModelInterface* model = body.model;
  if (model == nullptr || !model->hasRacket()) return -1;
  for (int row = 0; row < kRows; ++row) {
    const int a = kTable[row].animation;
    float tag = 0;
    if (model->tagTime(a, kContactTag, &tag) != 0) return -1;
    // A contact that is no time within its stroke would make every rate meaningless.
    if (!std::isfinite(tag) || tag > model->animationLength(a)) return -1;
    // A contact at or before the clock's lead leaves no time to swing (and
    // would make every rate derived from the hit time meaningless).
    const float hit = tag - kClockLead;
    // Written as a negated test so that a NaN would be refused too.
    if (!(hit > 0)) return -1;
    hitTimes[row] = hit;
    // Ground strokes may also start part way in, to save time. With a hit time of 0.5 s the late
    // starts are at 0.4 s and 0.25 s, leaving 0.1 s and 0.25 s until contact.
    sampleCount[row] = a >= 30 && a <= 41 ? 2 : 0;
    sampleTime[row][0] = sampleCount[row] ? 0.8f * hit : 0;
    sampleTime[row][1] = sampleCount[row] ? 0.5f * hit : 0;
  }
  for (int row = 0; row < kRows; ++row) {
    const int a = kTable[row].animation;
    Matrix m;
    if (model->poseAtOrigin(a, hitTimes[row]) != 0 || !model->racketMatrix(&m)) return -1;
    RacketFrame& f = racketAtContact[row];
    f.right = m.right;
    f.up = m.up;
    f.at = m.at;
    f.position = Add(m.pos, Scale(m.at, 50));
    for (int s = 0; s < sampleCount[row]; ++s) {
      if (model->poseAtOrigin(a, sampleTime[row][s]) != 0) return -1;
      // How far the root has moved by the late start. evaluate subtracts it, since a stroke begun
      // there leaves that movement out.
      sampleDisplacement[row][s] = model->rootPosition();
    }
  }
  const int steps[2] = {anim::kStepL, anim::kStepR};
  for (int s = 0; s < 2; ++s) {
    stepLength[s] = model->animationLength(steps[s]);
    if (model->poseAtOrigin(steps[s], stepLength[s]) != 0) return -1;
    // The root position at the end of the step is how far the step carries the player; evaluate
    // adds it.
    stepDisplacement[s] = model->rootPosition();
  }
  return 0;
}

// Turns before it translates, because the stored position is an offset about the origin. A row out
// of range gives the default frame, and a missing model counts as standing at the origin.
RacketFrame ShotTable::racketFrame(const PlayerBody& body, int row) const {
  if (row < 0 || row >= kRows) return {};
  const float h = body.strokeHeading();
  const RacketFrame& f = racketAtContact[row];
  Vec3 at{0, 0, 0};
  if (body.model != nullptr) at = body.model->position();
  return {TurnY(f.right, h), TurnY(f.up, h), TurnY(f.at, h), Add(TurnY(f.position, h), at)};
}

bool ShotTable::crossing(const Vec3* p, int count, const RacketFrame& frame, ShotCandidate* out) {
  *out = ShotCandidate{};
  if (p == nullptr || count < 2) return false;
  // The window the ball must pass in x: the racket point's rectangle, 80 cm
  // across its right axis and 100 cm along its forward axis.
  float lo = 1e30f, hi = -1e30f;
  for (int i = -1; i <= 1; i += 2)
    for (int j = -1; j <= 1; j += 2) {
      // With the racket's forward axis along x (right.x 0, at.x 1) the window is 50 cm either side
      // of the racket point; with the right axis along x it is 40 cm.
      const float x = frame.position.x + 40.0f * i * frame.right.x + 50.0f * j * frame.at.x;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
  // An early way out for a path whose ends both lie below the window; one entirely above it fails
  // in bracket.
  if (lo > p[0].x && lo > p[count - 1].x) return false;
  // Assumes x changes monotonically along the path.
  auto bracket = [&](float x, int* at) {
    // Bisects for the segment that holds x and returns its first index. For samples at 0, 100, 200
    // and 300 and x = 250 it moves a to 1, then to 2, and returns 2. Equal signs at both ends mean
    // the path does not reach x.
    int a = 0, b = count - 1;
    if ((p[a].x - x) * (p[b].x - x) > 0) return false;
    while (b - a > 1) {
      const int m = (a + b) / 2;
      if ((p[a].x - x) * (p[m].x - x) <= 0) {
        b = m;
      } else {
        a = m;
      }
    }
    *at = a;
    return true;
  };
  int i0 = 0, i1 = 0;
  // The path has to reach both edges of the window, so one that ends inside it gives no crossing.
  if (!bracket(lo, &i0) || !bracket(hi, &i1)) return false;
  // The added 1 includes the segment that holds the far edge; the limit keeps j + 1 within the
  // array.
  const int first = std::min(i0, i1), last = std::min(std::max(i0, i1) + 1, count - 1);
  const double plane = frame.position.x;
  for (int j = first; j < last; ++j) {
    const double a = p[j].x - plane, b = p[j + 1].x - plane;
    // Skips a segment with both ends on the same side of the plane, unless it starts exactly on
    // the plane.
    if ((a < 0) == (b < 0) && a != 0) continue;
    RayShape segment;
    segment.set({p[j].x / 100.0, p[j].y / 100.0, p[j].z / 100.0},
                {(p[j + 1].x - p[j].x) / 100.0, (p[j + 1].y - p[j].y) / 100.0, (p[j + 1].z - p[j].z) / 100.0});
    PlaneShape x;
    x.set({1, 0, 0}, plane / 100.0);
    double v = -1;
    if (!IntersectRayPlane(segment, x, &v) || v < 0 || v > 1) continue;
    const double index = j + v;
    Vec3 ball;
    if (j + 1 == count - 1 && v >= 1) {
      ball = p[count - 1];
    } else {
      const float f = static_cast<float>(v);
      ball = Add(p[j], Scale(Sub(p[j + 1], p[j]), f));
      // A ball under 10 cm at the crossing cannot be played, and later segments are not tried.
      if (ball.y < 10) return false;
    }
    // Tuned timings: the arrival counts 2/128 s per sample index although
    // sample k lies (k + 1)/64 s ahead.
    out->arrival = static_cast<float>(index * 2.0 / 128.0);
    out->ball = ball;
    out->offset = Sub(ball, frame.position);
    out->distance = Length(out->offset);
    // The fit is an ellipse around the racket point, 20 cm in height and 25 cm in z. An offset of
    // 10 and 15 gives 0.25 + 0.36 = 0.61 and is inside; 15 and 20 give 1.2 and are outside.
    const float dy = out->offset.y / 20.0f, dz = out->offset.z / 25.0f;
    out->inside = dy * dy + dz * dz < 1 ? 1 : 0;
    return true;
  }
  return false;
}

void ShotTable::evaluate(const PlayerBody& body, const Vec3* prediction, int count) {
  const float h = body.strokeHeading();
  // A speed factor only for a crossing ahead in time: an arrival of 0 gives none.
  auto factor = [](ShotCandidate& c, float strokeTime) { c.speedFactor = c.arrival > 0 ? strokeTime / c.arrival : 0; };
  for (int row = 0; row < kStrokes; ++row) {
    const RacketFrame frame = racketFrame(body, row);
    ShotCandidate& d = direct[row];
    // The factor is the play rate that brings contact and ball together: a hit time of 0.6 s for a
    // ball arriving in 0.4 s needs 1.5.
    if (crossing(prediction, count, frame, &d)) factor(d, hitTimes[row]);

    // Cleared for each row so that a candidate of an earlier evaluation cannot survive; crossing
    // clears the direct one itself.
    stepped[row] = ShotCandidate{};
    stepAnimation[row] = 0;
    if (kTable[row].flags & kStepVariant) {
      ShotCandidate c[2];
      bool valid[2];
      for (int s = 0; s < 2; ++s) {
        // The step moves the racket point by its displacement, and its length is added to the time
        // the stroke needs.
        valid[s] = crossing(prediction, count, Moved(frame, TurnY(stepDisplacement[s], h)), &c[s]);
        if (valid[s]) factor(c[s], hitTimes[row] + stepLength[s]);
      }
      int pick = -1;
      if (valid[0] && valid[1]) {
        // A fit inside the ellipse wins, the left step first; with neither inside, the nearer one
        // wins and a tie goes to the left.
        pick = c[0].inside ? 0 : c[1].inside ? 1 : (c[0].distance <= c[1].distance ? 0 : 1);
      } else if (valid[0] || valid[1]) {
        pick = valid[0] ? 0 : 1;
      }
      if (pick >= 0) {
        stepped[row] = c[pick];
        stepAnimation[row] = pick == 0 ? anim::kStepL : anim::kStepR;
      }
    }

    sampled[row] = ShotCandidate{};
    sampleIndex[row] = -1;
    int best = -1;
    ShotCandidate bestCandidate;
    for (int s = 0; s < sampleCount[row]; ++s) {
      ShotCandidate c;
      if (!crossing(prediction, count, Moved(frame, Scale(TurnY(sampleDisplacement[row][s], h), -1)), &c)) continue;
      factor(c, hitTimes[row] - sampleTime[row][s]);
      // Inside beats outside, and between equals the smaller distance wins.
      const bool better = best < 0 || (c.inside && !bestCandidate.inside) ||
                          (c.inside == bestCandidate.inside && c.distance < bestCandidate.distance);
      if (better) {
        best = s;
        bestCandidate = c;
      }
    }
    if (best >= 0) {
      sampled[row] = bestCandidate;
      sampleIndex[row] = best;
    }
  }
}

// Returns 1 with the request filled, or 0 with it untouched. Passes run in order and the first
// with an entry decides, so a later pass cannot win even with a better fit.
int ShotTable::choose(const PlayerBody& body, const ControllerContext&, int current, ShotRequest* request) const {
  struct Entry {
    int row, kind;
    const ShotCandidate* c;
  };
  enum Test { kNear, kWithin };
  struct Pass {
    Test test;
    float within;
    int mask;
    bool stepOnly;
    int willHit;
  };
  // The row order is the order of preference. kNear asks for a ball inside the ellipse, kWithin
  // for a distance below the limit in centimetres. The last two passes play a stroke that is
  // marked as not hitting. Bit 64 is in no mask, so those strokes are never chosen.
  static constexpr Pass kPasses[9] = {
      {kNear, 0, 1, false, 1},
      {kWithin, 70, 1, false, 1},
      {kNear, 0, 4 | 8, false, 1},
      {kNear, 0, 2 | 16 | 32 | 128, false, 1},
      {kNear, 0, 1 | 2 | 4 | 8, true, 1},
      {kWithin, 70, 1 | 2 | 4 | 8, true, 1},
      {kWithin, 70, 0xFF & ~64, false, 1},
      {kWithin, 100, 4 | 8 | 16 | 32, false, 0},
      {kWithin, 250, 128, false, 0},
  };
  const bool idle = current == anim::kIdle;
  for (const Pass& pass : kPasses) {
    if (pass.stepOnly && !idle) continue;
    Entry entries[20];
    int n = 0;
    auto gather = [&](int row, int kind, const ShotCandidate& c) {
      // The arrival test also drops candidates without a crossing, whose arrival is -1. At most 20
      // entries are kept, in row order.
      if (n >= 20 || c.arrival <= 0 || c.speedFactor > kTable[row].maxSpeed) return;
      if (!(ShotClassOfAnimation(kTable[row].animation) & pass.mask)) return;
      if (pass.test == kNear ? !c.inside : !(c.distance < pass.within)) return;
      entries[n++] = {row, kind, &c};
    };
    for (int row = 0; row < kStrokes; ++row) {
      if (pass.stepOnly) {
        gather(row, kStepped, stepped[row]);
      } else {
        gather(row, kDirect, direct[row]);
        if (sampleIndex[row] >= 0) gather(row, kSampled, sampled[row]);
      }
    }
    if (n == 0) continue;
    const Entry* pick = &entries[0];
    if (pass.test == kWithin) {
      for (int i = 1; i < n; ++i)
        if (entries[i].c->distance < pick->c->distance) pick = &entries[i];
    } else if (idle) {
      // The slowest fit that still needs normal speed or more; else the fastest.
      const Entry* atLeastOne = nullptr;
      // Factors 0.7, 1.2 and 1.6 pick 1.2; factors 0.6 and 0.8 pick 0.8.
      for (int i = 0; i < n; ++i) {
        const float f = entries[i].c->speedFactor;
        if (f >= 1.0f && (atLeastOne == nullptr || f < atLeastOne->c->speedFactor)) atLeastOne = &entries[i];
        if (f > pick->c->speedFactor) pick = &entries[i];
      }
      if (atLeastOne != nullptr) pick = atLeastOne;
    } else {
      // Outside idle the latest arrival wins, which leaves the most time before the ball.
      for (int i = 1; i < n; ++i)
        if (entries[i].c->arrival > pick->c->arrival) pick = &entries[i];
    }

    const Row& r = kTable[pick->row];
    const ShotCandidate& c = *pick->c;
    ShotRequest q;
    q.willHit = pass.willHit;
    q.shotIndex = pick->row;
    q.animation = r.animation;
    q.speed = c.speedFactor;
    q.startTime = pick->kind == kSampled ? sampleTime[pick->row][sampleIndex[pick->row]] : 0;
    q.arrival = c.arrival;
    // Counted from the start time, so a late start has a shorter way to contact.
    q.hitTime = hitTimes[pick->row] - q.startTime;
    q.contact = c.ball;
    // As far beyond the ball as the racket point lies before it.
    q.through = Add(c.ball, c.offset);
    q.wait = -1;
    q.reach = r.flags & kStroke ? 1 : 0;
    if (pick->kind == kStepped) {
      q.step = 1;
      q.stepAnimation = stepAnimation[pick->row];
      const float length = body.model != nullptr ? body.model->animationLength(q.stepAnimation) : 0;
      // Step and stroke share one rate: a 0.4 s step and a 0.5 s hit time for an arrival of 0.75 s
      // give 1.2.
      q.speed = q.stepSpeed = (length + q.hitTime) / c.arrival;
    } else if (c.speedFactor < 1.0f && c.arrival - q.hitTime >= 0.08f) {
      // Spare time of 0.08 s or more is not spent on a slower swing. With arrival 0.9 s and hit
      // time 0.5 s, a wait of 0.4 s lets the stroke play at normal speed; a smaller gap keeps the
      // reduced speed.
      const float m = c.arrival - q.hitTime;
      if ((r.flags & (kGroundBackhand | kGroundForehand)) && pick->kind == kSampled) {
        q.slowStart = 1;
        q.slowStartAnimation = r.animation;
        q.slowStartLength = 0.2f;
        q.slowStartRate = 0.2f / m;
      } else {
        q.wait = m;
      }
      q.speed = 1.0f;
    }
    // The lean covers at most 70 cm times the row's weight. Weight 0.2 allows 14 cm, so a distance
    // of 28 cm halves the offset. A distance of 0 takes the other branch and avoids the division.
    const float lean = 70.0f * r.weight;
    const float scale = lean < c.distance ? lean / c.distance : 1.0f;
    q.leanX = c.offset.x * scale;
    q.leanZ = c.offset.z * scale;
    *request = q;
    return 1;
  }
  return 0;
}

// A lob gets no curve; for a drive, the class factor reduces it, so a forehand keeps 0.9 of the
// tuning value.
float ShotTable::curveFactor(const PlayerBody& body, const ShotRequest& request) {
  if (body.drive == 0) return 0;
  return (1.0f - classFactor(ShotClassOfAnimation(request.animation))) * body.tuning.curveFactor;
}

float ShotTable::spinFactor(const ShotRequest& request) {
  const int c = ShotClassOfAnimation(request.animation);
  return c == 1 || c == 4 || c == 8 ? 1.0f : 0.0f;
}

float ShotTable::elevation(const PlayerBody& body, const Vec3& contact, const Vec3& aim, const ShotRequest& request,
                           bool serve, float power) {
  float e = 0;
  if (serve) {
    // Falls from 4 degrees at no power to -5 at full power; 50 gives -0.5.
    e = 4.0f - 9.0f * std::clamp(power, 0.0f, 100.0f) / 100.0f;
  } else {
    const float ax = std::fabs(contact.x);
    // The angle from the contact to a point 100 cm high at x = 0: from 1000 cm away and 50 cm up,
    // about 2.9 degrees. The guard avoids dividing by zero.
    const float net = ax < 1.19e-7f ? 0.0f : std::atan((100.0f - contact.y) / ax) * 180.0f / std::numbers::pi_v<float>;
    const int c = ShotClassOfAnimation(request.animation);
    const float k = classFactor(c);
    float g = 0;
    if (request.wait < 0 || request.slowStart) {
      g = c == 1 || c == 4 || c == 8 ? 0.0f : 0.3f * k;
    } else {
      // Speed 1 gives the full class factor, 2.4 gives 0.4 of it and 1.7 gives 0.7.
      const float f = (std::clamp(request.speed, 1.0f, 2.4f) - 1.0f) / 1.4f;
      g = ((1 - f) * 0.6f + 0.4f) * k;
    }
    if (body.drive) {
      float m = std::clamp(1.4f * net + 5.8f, -7.1f, 10.3f);
      const float aimX = std::fabs(aim.x);
      // A shorter aim is lifted by up to 4 degrees; an aim at 650 adds 2.
      if (aimX < 1300) m += (1300 - aimX) / 1300 * 4;
      e = m + 11 * g + 2 * body.tuning.driveLift;
    } else {
      e = 20 + 5 * g + 4 * body.tuning.lobLift;
    }
  }
  // A result that is not finite becomes 0, since clamp would let a NaN through.
  return std::isfinite(e) ? std::clamp(e, -10.0f, 80.0f) : 0.0f;
}
