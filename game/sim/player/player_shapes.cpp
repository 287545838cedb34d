/*
 * Stores markers of the last shot, dividing incoming centimetres by 100 for the shapes while
 * playerPosition stays in centimetres.
 */
#include "game/sim/player/player_shapes.h"

void PlayerShapes::clear() {
  for (int i = 0; i < 4; ++i) {
    boxes[i].set({0, 0, 0}, 0.1, 0.1, 0.1);
    boxValid[i] = false;
  }
  player.set({0, 0, 0}, 1, 0.4, 0.2);
  playerValid = false;
  playerPosition = {0, 0, 0};
}

void PlayerShapes::setBox(int which, const Vec3& p) {
  // An index outside 0..3 leaves the boxes unchanged.
  if (which < 0 || which >= 4) return;
  boxes[which].set({p.x / 100.0, p.y / 100.0, p.z / 100.0}, 0.1, 0.1, 0.1);
  boxValid[which] = true;
}

void PlayerShapes::setPlayer(const Vec3& p) {
  player.set({p.x / 100.0, p.y / 100.0, p.z / 100.0}, 1, 0.4, 0.2);
  playerValid = true;
  playerPosition = p;
}
