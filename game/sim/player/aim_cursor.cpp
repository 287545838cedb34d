/*
 * Turns stick input into the point the next shot is aimed at, and runs the meter that sets the
 * serve's power. AimCursor::reset lays out a target box and a base point across the net, update
 * then moves an offset from that base towards the stick, and aimPoint adds the two, with random
 * scatter for some shots. reset has to come before update, which relies on its box and base.
 * PowerMeter works on its own: start sets it going, and update follows a curve until a button
 * press posts the reading to the ControllerContext.
 */
#include "game/sim/player/aim_cursor.h"

#include <algorithm>
#include <cmath>

#include "engine/plugins/random.h"
#include "game/sim/controller_context.h"
#include "game/sim/player/player_body.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"

namespace {

constexpr float kBaseline = 1176, kServiceLine = 647, kHalfWidth = 396;

bool ButtonDown(const PlayerControls& c) { return c.normalShot() != 0 || c.lobShot() != 0 || c.spin() != 0; }

}  // namespace

bool AimCursor::serving(const PlayerBody& body, const ControllerContext& context) {
  return body.server != 0 && !context.serveStruck();
}

void AimCursor::reset(const PlayerBody& body, const ControllerContext& context, int) {
  offset = {0, 0, 0};
  stickTargetX = stickTargetZ = 0;
  holdTime = 0;
  // Side 1 aims towards negative x. Its serve box runs from x = -647 to -100; the min and max
  // below keep the corners in order, as the clamp in update needs.
  const float toward = body.side == 1 ? -1.0f : 1.0f;
  const bool serve = serving(body, context);
  const float depth = serve ? kServiceLine : kBaseline;
  const float x0 = 100 * toward, x1 = depth * toward;
  boxMin = {std::min(x0, x1), 0, -kHalfWidth};
  boxMax = {std::max(x0, x1), 0, kHalfWidth};
  // For a serve, 775 lies beyond the box's 647, so the clamp in update brings the point back to
  // the service line.
  base = {775 * toward, 0, 0.6f * body.position().z};
  if (serve) base.z = body.half == 0 ? -200.0f : 200.0f;
}

bool AimCursor::insideBox(const Vec3& p, float scale) const {
  const float cx = (boxMin.x + boxMax.x) / 2, cz = (boxMin.z + boxMax.z) / 2;
  const float hx = (boxMax.x - boxMin.x) / 2 * scale, hz = (boxMax.z - boxMin.z) / 2 * scale;
  return std::fabs(p.x - cx) <= hx && std::fabs(p.z - cz) <= hz;
}

void AimCursor::update(const PlayerBody& body, float dt, const PlayerControls& controls,
                       const ControllerContext& context) {
  const float sx = body.stickX(controls), sy = body.stickY(controls);
  holdTime += dt;
  const float offsetLength = std::sqrt(offset.x * offset.x + offset.z * offset.z);
  // The hold time starts over only when the stick is at rest and the cursor is nearly back at its
  // base.
  if (offsetLength < 5.0f && sx == 0 && sy == 0) holdTime = 0;
  holdTime = std::min(holdTime, 0.33f);
  const float sign = body.mirror != 0 ? -1.0f : 1.0f;
  // The stick's y moves the cursor along the court and its x across it, up to 100 units per unit
  // of stick; mirror reverses both.
  stickTargetX = sign * static_cast<float>(controls.moveY()) * 100;
  stickTargetZ = sign * static_cast<float>(controls.moveX()) * 100;
  const bool serve = serving(body, context);
  float rate = 200;
  if (!serve) {
    // Holding slows the cursor: with an aimFactor of 1 the rate falls from 500 to 434 at the 0.33
    // cap. The floor of 0 below keeps a small factor from driving it away from its target.
    rate = 500 * body.tuning.aimFactor - 200 * holdTime;
    const Vec3 now{base.x + offset.x, 0, base.z + offset.z};
    if (!insideBox(now, 1.1f)) rate *= 0.64f;
    rate = std::max(rate, 0.0f);
  }
  const float qx = stickTargetX - offset.x, qz = stickTargetZ - offset.z;
  const float q = std::sqrt(qx * qx + qz * qz);
  float stepX = 0, stepZ = 0;
  if (q > 0) {
    stepX = qx / q * rate * dt * 3;
    stepZ = qz / q * rate * dt;
  }
  // A step longer than the remaining way would overshoot, so the cursor lands on the target
  // instead: with 2 units left along x, a rate of 200 and dt 0.02 give a step of 12, cut to 2.
  if (q < std::sqrt(stepX * stepX + stepZ * stepZ)) {
    stepX = qx;
    stepZ = qz;
  }
  offset.x += stepX;
  offset.z += stepZ;
  offset.y -= offset.y;
  // Keep base + offset inside the box, grown when not serving.
  const float scale = serve ? 1.0f : 1.3f;
  const float cx = (boxMin.x + boxMax.x) / 2, cz = (boxMin.z + boxMax.z) / 2;
  const float hx = (boxMax.x - boxMin.x) / 2 * scale, hz = (boxMax.z - boxMin.z) / 2 * scale;
  offset.x = std::clamp(base.x + offset.x, cx - hx, cx + hx) - base.x;
  offset.z = std::clamp(base.z + offset.z, cz - hz, cz + hz) - base.z;
}

Vec3 AimCursor::aimPoint(const PlayerBody& body, const ControllerContext& context, bool smash) const {
  Vec3 p{base.x + offset.x, base.y + offset.y, base.z + offset.z};
  const bool returnOfServe = body.server == 0 && context.shotCount() == 0;
  if (!smash && !returnOfServe) return p;
  // Both parts are at least 10, so the length cannot be zero. Dividing by it makes the shift
  // exactly scatter long: 30 and 40 with a scatter of 50 add 30 and 40.
  const float x = static_cast<float>(NextRandom() % 100 + 10);
  const float z = static_cast<float>(NextRandom() % 100 + 10);
  const float l = std::sqrt(x * x + z * z);
  const float scatter = smash ? body.tuning.smashScatter : body.tuning.returnScatter;
  p.x += x / l * scatter;
  p.z += z / l * scatter;
  return p;
}

void PowerMeter::setCurve(const PlayerAttributes* attributes) {
  blend = attributes != nullptr ? SkillValue(attributes->skillAt(40), 0, 0.5f) : 0;
}

void PowerMeter::start() {
  running = 1;
  elapsed = 0;
  currentValue = 0;
}

// Rises to 100 at half the period and falls back to 0, where it stays. Blend mixes a straight line
// into a fifth power: a quarter of the way through, blend 0 reads 3.125 and blend 0.5 reads
// 26.5625.
float PowerMeter::curve(float t) const {
  const float half = period / 2;
  if (!(half > 0)) return 0;
  const float b = t < half ? t / half : (period - std::min(t, period)) / half;
  const float b5 = b * b * b * b * b;
  return 100 * (b5 * (1 - blend) + b * blend);
}

void PowerMeter::update(const PlayerBody&, float dt, const PlayerControls& controls, ControllerContext& context) {
  if (running == 0) return;
  elapsed += dt;
  currentValue = curve(elapsed);
  // The press also stops the meter, so one start posts at most one value.
  if (ButtonDown(controls)) {
    currentValue = std::clamp(currentValue, 0.0f, 100.0f);
    context.postValue(currentValue);
    stop();
  }
}
