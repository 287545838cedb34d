/*
 * Gives the effects a camera rotation for turning flat quads towards the viewer, and a random
 * fraction for varying them.
 */
#include "game/scene/effects/effects_common.h"

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/plugins/random.h"

namespace effects {

bool CameraTurn(Matrix* turn, Vec3* cameraPosition) {
  const Camera* camera = GetEngineInstance()->currentCamera;
  Frame* eye = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  if (eye == nullptr) return false;
  *turn = *GetFrameWorldMatrix(eye);
  // The position must be copied out before it is cleared from the matrix. On failure neither
  // output is written.
  if (cameraPosition != nullptr) *cameraPosition = turn->pos;
  turn->pos = Vec3{0, 0, 0};
  const Vec3 xAxis{1, 0, 0};
  RotateMatrix(turn, &xAxis, 90.0f, kCombinePreConcat);
  return true;
}

float RandomFraction() { return float(NextRandom() & 0xFFFFu) / 65535.0f; }

}  // namespace effects
