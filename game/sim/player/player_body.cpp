/*
 * Answers where a player is, which way it faces and what its stick and buttons ask for, in terms
 * that hold for both ends of the court. bind supplies the model and attributes and derives the
 * tuning; setRole supplies the side that the stick queries and the fallback heading depend on.
 * Without a model the queries return fixed rest values.
 */
#include "game/sim/player/player_body.h"

#include <cmath>
#include <numbers>

#include "game/sim/controller_context.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"

// Non-finite input becomes 0, and -90 becomes 270. A tiny negative angle can round up to 360 when
// 360 is added, so the last line folds that back to 0.
float NormalizeDegrees(float a) {
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  return a >= 360.0f ? 0.0f : a;
}

void PlayerBody::bind(PlayerModelInterface* m, PlayerAttributes* a, ReplayBuffer* r, MatchEventListener* l) {
  model = m;
  attributes = a;
  recorder = r;
  listener = l;
  mirror = 1;
  drive = 1;
  computeTuning();
}

void PlayerBody::setRole(int isServer, int s, int h, int d, const float* court) {
  server = isServer;
  side = s;
  half = h;
  doubles = d;
  courtData = court;
  drive = 1;
  facingOffset = side == 1 ? 270.0f : 90.0f;
}

// Without attributes the earlier tuning stays in force. Aim factor and return scatter both come
// from skill 24.
void PlayerBody::computeTuning() {
  if (attributes == nullptr) return;
  const PlayerAttributes& a = *attributes;
  tuning.aimFactor = SkillValue(a.skillAt(24), 0.8f, 1.2f);
  tuning.turnValue = SkillValue(a.skillAt(36), 8, 11);
  tuning.topSpeed = SkillValue(a.skillAt(32), 550, 650);
  tuning.accelerationTime = SkillValue(a.skillAt(28), 0.3f, 0);
  tuning.returnScatter = SkillValue(a.skillAt(24), 80, 0);
  tuning.driveLift = SkillValue(a.skillAt(48), 1, 0);
  tuning.lobLift = SkillValue(a.skillAt(52), 1, 0);
  tuning.smashScatter = SkillValue(a.skillAt(56), 120, 0);
  tuning.curveFactor = SkillValue(a.skillAt(60), 0.82f, 1.0f);
}

Vec3 PlayerBody::position() const { return model != nullptr ? model->rootPosition() : Vec3{0, 0, 0}; }

float PlayerBody::facing() const { return model != nullptr ? NormalizeDegrees(model->facing() + 90) : 90.0f; }

float PlayerBody::heading() const {
  return model != nullptr ? NormalizeDegrees(model->yaw() + model->facing()) : facingOffset;
}

float PlayerBody::strokeHeading() const { return model != nullptr ? NormalizeDegrees(model->yaw()) : facingOffset; }

// With mirror at 1, side 1 reads the stick as it is and any other side reads it negated; stickY
// does the same, which together makes a half turn.
float PlayerBody::stickX(const PlayerControls& c) const {
  return static_cast<float>(mirror != side ? -c.moveX() : c.moveX());
}

float PlayerBody::stickY(const PlayerControls& c) const {
  return static_cast<float>(mirror != side ? -c.moveY() : c.moveY());
}

// Stick (0, -100) gives 270. The result is never negative, which leaves -1 free to mean no input.
float PlayerBody::moveAngle(const PlayerControls& c) const {
  constexpr float kTiny = 1.0f / 8388608.0f;
  float x = stickX(c), y = stickY(c);
  if (std::fabs(x) < kTiny) x = 0;
  if (std::fabs(y) < kTiny) y = 0;
  if (x == 0 && y == 0) return -1;
  return NormalizeDegrees(std::atan2(y, x) * 180.0f / std::numbers::pi_v<float>);
}

// Normal wins over lob, and lob over spin, when several are down. With none down, drive keeps its
// last value.
bool PlayerBody::shotButton(const PlayerControls& c) {
  if (c.normalShot() != 0) {
    drive = 1;
    return true;
  }
  if (c.lobShot() != 0) {
    drive = 0;
    return true;
  }
  if (c.spin() != 0) {
    drive = 1;
    return true;
  }
  return false;
}

// The distance includes height; exactly the minimum fails, exactly the reach passes.
bool PlayerBody::ballWithin(const ControllerContext& context, float reach, float minimum) const {
  const float* ball = context.ballPosition();
  if (ball == nullptr) return false;
  const Vec3 p = position();
  const float dx = p.x - ball[0], dy = p.y - ball[1], dz = p.z - ball[2];
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d > minimum && d <= reach;
}

// Signed shortest turn from b to a: 350 and 10 give -20.
float PlayerBody::angleDifference(float a, float b) {
  if (a > 180 && b == 0) b = 360;
  float d = a - b;
  while (d > 180) d -= 360;
  while (d < -180) d += 360;
  return d;
}
