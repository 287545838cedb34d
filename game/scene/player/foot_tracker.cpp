/*
 * Derives each foot's speed, ground contact, heading and direction of travel from a short history
 * of positions. track feeds it, with the newest sample at index 0 and the right foot in row 1.
 * Until the history is full, the queries give neutral answers: foot down, speed and angle 0, no
 * direction.
 */
#include "game/scene/player/foot_tracker.h"

#include <cmath>

namespace {

float Length(Vec3 v) { return std::sqrt(DotVec3(v, v)); }

}  // namespace

void FootTracker::reset() {
  for (auto& foot : samples_) foot.fill(Vec3{0, 0, 0});
  forward_.fill(Vec3{0, 0, 1});
  steps_.fill(0);
  count_ = 0;
  down_.fill(true);
  speed_.fill(0);
}

void FootTracker::track(const Vec3& right, const Vec3& left, const Vec3& rightForward, const Vec3& leftForward,
                        float step) {
  // Shifts from the oldest end, so each sample is copied before it is overwritten.
  for (auto& foot : samples_)
    for (int i = kSamples - 1; i > 0; --i) foot[std::size_t(i)] = foot[std::size_t(i - 1)];
  for (int i = kSamples - 1; i > 0; --i) steps_[std::size_t(i)] = steps_[std::size_t(i - 1)];
  samples_[1][0] = right;
  samples_[0][0] = left;
  forward_[1] = rightForward;
  forward_[0] = leftForward;
  steps_[0] = step;
  if (count_ < kSamples) ++count_;
  if (count_ < kSamples) return;

  float time = steps_[0] + steps_[1] + steps_[2];
  // Steps that add up to nothing would otherwise divide by zero below.
  if (!(time > 0)) time = 0.01f;
  for (int f = 0; f < kFeet; ++f) {
    const auto& s = samples_[std::size_t(f)];
    const float path = Length(s[0] - s[1]) + Length(s[1] - s[2]) + Length(s[2] - s[3]);
    // Uses the path walked, not the net displacement: three moves of 2 units in 0.06 seconds give
    // 6 x 0.01 / 0.06 = 1.
    speed_[std::size_t(f)] = path * 0.01f / time;
    down_[std::size_t(f)] = s[0].y <= heightThreshold_;
  }
}

bool FootTracker::footDown(int right) const { return count_ < kSamples || down_[std::size_t(Foot(right))]; }

float FootTracker::footSpeed(int right) const { return count_ < kSamples ? 0 : speed_[std::size_t(Foot(right))]; }

float FootTracker::footAngle(int right) const {
  if (count_ < kSamples) return 0;
  const Vec3& f = forward_[std::size_t(Foot(right))];
  // Converts to degrees: forward (0, 0, 1) gives 180 and (1, 0, 0) gives 90. The result runs from
  // -90 to 270 and is not normalised.
  return std::atan2(f.z, f.x) * 57.29577951308232f + 90;
}

bool FootTracker::footDirection(int right, Vec3* out) const {
  if (count_ < kSamples || out == nullptr) return false;
  const auto& s = samples_[std::size_t(Foot(right))];
  const Vec3 d = s[0] - s[1];
  // A foot that has not moved yields a zero vector, still with true.
  const float n = Length(d);
  *out = n > 0 ? d * (1 / n) : Vec3{0, 0, 0};
  return true;
}
