/*
 * Turns the model clock into an animation time, a blend weight and a body yaw. advanceClock has to
 * run before advance and turn in an update, since both work from the step or time it sets. A
 * looping clip adds up steps, while one that does not loop is computed afresh from its start.
 */
#include "game/scene/player/animation_clock.h"

#include <cmath>

void AnimationClock::start(float animationTime, float speed, bool loop, bool rootMotion, float length) {
  startTime_ = time_;
  speed_ = speed;
  givenTime_ = animationTime;
  length_ = length;
  playing_ = true;
  loop_ = loop;
  rootMotion_ = rootMotion;
  blending_ = false;
  blendStart_ = 0;
  blendRate_ = 1;
  weight_ = 0;
  setTime(length > 0 ? animationTime : 0);
}

void AnimationClock::startBlend(float animationTime, float rate, float speed, bool loop, bool rootMotion,
                                float length) {
  start(animationTime, speed, loop, rootMotion, length);
  blending_ = true;
  blendStart_ = time_;
  blendRate_ = rate;
  weight_ = 1;
}

void AnimationClock::setSpeed(float speed) {
  if (!playing_) return;
  // Rebases the clip at the present moment. Otherwise a clip 1 second in at speed 1 would jump
  // from 1 to 2 when the speed became 2.
  givenTime_ = animationTime_;
  startTime_ = time_;
  speed_ = speed;
}

AnimationClock::Advance AnimationClock::advance() {
  Advance out;
  if (playing_ && time_ >= startTime_) {
    out.advanced = true;
    if (!(length_ > 0)) {
      // Nothing to play through: hold the first pose.
      setTime(0);
      if (!loop_) playing_ = false;
    } else if (loop_) {
      float t = animationTime_ + step_ * speed_;
      // With a length of 1, a t of 2.3 wraps twice to 0.3. Anything left after the tenth wrap
      // carries over to the next update.
      while (t > length_ && out.wraps < kMaxWrapsPerUpdate) {
        t -= length_;
        ++out.wraps;
      }
      out.resetRoot = out.wraps > 0 && rootMotion_;
      setTime(t);
    } else {
      const float t = givenTime_ + (time_ - startTime_) * speed_;
      if (t < length_) {
        setTime(t);
      } else {
        setTime(length_ - 0.0001f);
        playing_ = false;
      }
    }
  }
  if (blending_) {
    // At rate 4, 0.125 seconds into the blend, a is 0.5 and so is the weight; at 0.25 seconds the
    // weight reaches 0.
    float a = (time_ - blendStart_) * blendRate_;
    if (a >= 0) {
      if (a > 1) {
        a = 1;
        blending_ = false;
      }
      weight_ = 1 - a;
    }
  }
  return out;
}

void AnimationClock::setFacing(float yaw) { bodyYaw_ = targetYaw_ = NormaliseYaw(yaw); }

void AnimationClock::turn() {
  if (!turnInPlace_) return;
  // From 350 to 10 the plain difference is -340, which wraps to 20, so the body turns the short
  // way.
  const float d = WrapHalf(targetYaw_ - bodyYaw_);
  bodyYaw_ = NormaliseYaw(bodyYaw_ + turnRate_ * step_ * d);
}

float AnimationClock::NormaliseYaw(float yaw) {
  if (!std::isfinite(yaw)) return 0;
  yaw = std::fmod(yaw, 360.0f);
  if (yaw < 0) yaw += 360;
  // A tiny negative yaw plus 360 can round to exactly 360, which is returned as 0.
  return yaw >= 360 ? 0 : yaw;
}

// One correction is enough for the difference of two normalised yaws, which stays within 360
// either way.
float AnimationClock::WrapHalf(float angle) {
  if (angle > 180) angle -= 360;
  if (angle < -180) angle += 360;
  return angle;
}
