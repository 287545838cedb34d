// Markers of a player's last shot for inspection: the contact point, the
// racket point at contact, the racket point of the chosen stroke, the aim
// point, and the player's position. Nothing in the game reads them.
#pragma once

#include "engine/core/maths/vector.h"
#include "game/sim/physics/shapes.h"

class PlayerShapes {
 public:
  enum Box { kContact = 0, kRacketAtContact = 1, kStrokeRacket = 2, kAim = 3 };

  BoxShape boxes[4];
  bool boxValid[4] = {false, false, false, false};
  CylinderShape player;
  bool playerValid = false;
  Vec3 playerPosition{0, 0, 0};

  void clear();
  // Centimetres in, metres kept.
  void setBox(int which, const Vec3& point);
  void setPlayer(const Vec3& position);
};
