// One foot as the court effects read it from a player model's foot tracking.
#pragma once

#include "engine/core/maths/vector.h"

class PlayerModel;

struct FootSample {
  bool down = true;
  float speed = 0.0f;  // metres per second
  float angle = 0.0f;  // degrees
  Vec3 position{0, 0, 0};
  bool hasDirection = false;
  Vec3 direction{0, 0, 0};
};

// Index 1 the right foot, 0 the left, as the tracking numbers them.
struct FeetSample {
  int animation = -1;
  FootSample feet[2];
};

FeetSample SampleFeet(const PlayerModel& model);
