// The timing of a player model's animation: the model clock, the animation
// time of the playing animation with its speed, loops and end, the blend
// weight from the pose the blend started from, and the body's turn in place.
// The model applies the poses; this only decides the times and weights.
#pragma once

class AnimationClock {
 public:
  // Engine time of an animation = its animation time + this; usable length
  // = duration - this.
  static constexpr float kTimeOffset = 0.04f;
  static constexpr int kMaxWrapsPerUpdate = 10;

  void resetClock() { step_ = time_ = 0; }
  void advanceClock(float dt) {
    step_ = dt;
    time_ += dt;
  }
  float step() const { return step_; }
  float time() const { return time_; }

  // Starts at `animationTime` without a blend; `length` is the animation's
  // usable length.
  void start(float animationTime, float speed, bool loop, bool rootMotion, float length);
  // The same, blended from the current pose over 1 / rate seconds.
  void startBlend(float animationTime, float rate, float speed, bool loop, bool rootMotion, float length);

  struct Advance {
    bool advanced = false;  // the animation time was set
    int wraps = 0;
    bool resetRoot = false;  // wrapped with root motion: the position takes the root offset
  };
  // One update's step of the animation time and the blend.
  Advance advance();

  // Only while playing; the time so far is kept, the new speed counts from now.
  void setSpeed(float speed);
  void setLooping(bool loop) { loop_ = loop; }

  float speed() const { return speed_; }
  bool isPlaying() const { return playing_; }
  bool isLooping() const { return loop_; }
  bool keepsRootMotion() const { return rootMotion_; }
  bool isBlending() const { return blending_; }
  float blendWeight() const { return weight_; }
  float animationTime() const { return animationTime_; }
  float startTime() const { return startTime_; }
  float timeSinceStart() const { return playing_ ? time_ - startTime_ : 0; }
  float length() const { return length_; }

  // Turning in place towards the target yaw at the turn rate (per second, of
  // the remaining angle).
  void setFacing(float yaw);
  void setTargetYaw(float yaw) { targetYaw_ = NormaliseYaw(yaw); }
  void setTurnRate(float rate) { turnRate_ = rate; }
  void setTurnInPlace(bool on) { turnInPlace_ = on; }
  float facing() const { return bodyYaw_; }
  float targetYaw() const { return targetYaw_; }
  float turnRate() const { return turnRate_; }
  bool turnsInPlace() const { return turnInPlace_; }
  // The body yaw's step of an update, when turning in place.
  void turn();

  // Into 0..360.
  static float NormaliseYaw(float yaw);
  // Into -180..180.
  static float WrapHalf(float angle);

 private:
  void setTime(float t) { animationTime_ = t; }

  float step_ = 0, time_ = 0;
  float speed_ = 1, startTime_ = 0;
  // The animation time given at the start (or at the last change of speed):
  // a clip that does not loop runs from it, not from the time last set.
  float givenTime_ = 0;
  float animationTime_ = 0, length_ = 0;
  bool playing_ = false, loop_ = false, rootMotion_ = false;
  bool blending_ = false;
  float blendStart_ = 0, blendRate_ = 1, weight_ = 0;
  float bodyYaw_ = 0, targetYaw_ = 0, turnRate_ = 0;
  bool turnInPlace_ = false;
};
