/*
 * Copies a player model's foot tracking into plain values, which the effects then compare between
 * updates to find landings.
 */
#include "game/scene/effects/foot_sample.h"

#include "engine/core/frame/frame.h"
#include "game/scene/player/player_model.h"

FeetSample SampleFeet(const PlayerModel& model) {
  FeetSample s;
  s.animation = model.currentAnimation();
  for (int f = 0; f < 2; ++f) {
    const bool right = f == 1;
    // When the model gives no foot frame, the position stays at the origin while the other fields
    // are still filled.
    FootSample& foot = s.feet[f];
    foot.down = model.footDown(right);
    foot.speed = model.footSpeed(right);
    foot.angle = model.footAngle(right);
    // The marker the tracking follows: 10 above the foot bone's frame.
    if (Frame* frame = model.footFrame(right)) {
      const Vec3 marker{0, 10, 0};
      TransformPoints(&foot.position, &marker, 1, GetFrameModelMatrix(frame));
    }
    foot.hasDirection = model.footDirection(right, &foot.direction);
  }
  return s;
}
