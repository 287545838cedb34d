// Where the next shot goes: a point on the other side of the net that the
// stick moves inside a target box, and the serve-power meter.
#pragma once

#include "engine/core/maths/vector.h"

class ControllerContext;
class PlayerBody;
class PlayerControls;
struct PlayerAttributes;

class AimCursor {
 public:
  int playerIndex = -1;
  Vec3 base{0, 0, 0};
  Vec3 offset{0, 0, 0};
  float stickTargetX = 0;
  float spare = 0;
  float stickTargetZ = 0;
  Vec3 boxMin{0, 0, 0};
  Vec3 boxMax{0, 0, 0};
  float holdTime = 0;

  void reset(const PlayerBody& body, const ControllerContext& context, int serveAnimation);
  void update(const PlayerBody& body, float dt, const PlayerControls& controls, const ControllerContext& context);
  // base + offset, scattered for the return of serve and for a smash.
  Vec3 aimPoint(const PlayerBody& body, const ControllerContext& context, bool smash) const;

  // Whether the point lies in the box grown by the factor about its centre.
  bool insideBox(const Vec3& point, float scale) const;

 private:
  static bool serving(const PlayerBody& body, const ControllerContext& context);
};

class PowerMeter {
 public:
  int running = 0;
  float period = 1;
  float elapsed = 0;
  float currentValue = 0;
  float blend = 0;

  void setPeriod(float seconds) { period = seconds; }
  // The skill at byte 40 mapped to 0..0.5.
  void setCurve(const PlayerAttributes* attributes);
  void update(const PlayerBody& body, float dt, const PlayerControls& controls, ControllerContext& context);
  void start();
  void stop() { running = 0; }
  float value() const { return currentValue; }
  // The meter's reading `elapsed` seconds after its start, 0..100.
  float curve(float elapsed) const;
};
