/*
 * Chains the plug-in attach calls so that each runs only if the one before it succeeded; a failure
 * returns 0 at once and undoes none of the earlier attaches.
 */
#include "engine/plugins/attach.h"

#include "engine/plugins/animation.h"
#include "engine/plugins/collision.h"
#include "engine/plugins/material_effects.h"
#include "engine/plugins/random.h"
#include "engine/plugins/skin.h"
#include "engine/plugins/spline.h"
#include "engine/world/world_plugin.h"

int AttachEnginePlugins() {
  if (!AttachWorldPlugin()) return 0;
  if (!AttachSkinPlugin()) return 0;
  if (!AttachAnimationPlugin()) return 0;
  if (!AttachSplinePlugin()) return 0;
  if (!AttachRandomPlugin()) return 0;
  if (!AttachCollisionPlugin()) return 0;
  if (!AttachMaterialEffectsPlugin()) return 0;
  return 1;
}
