/*
 * Works by two cross products, so a slanted up vector gets straightened.
 */
#include "game/scene/camera/look_at_basis.h"

void LookAtBasis::lookAt(Vec3d* right, Vec3d* up, Vec3d* at) const {
  *at = SubVec3d(target_, eye_);
  at->normalize();
  *right = CrossVec3d(up_, *at);
  right->normalize();
  *up = CrossVec3d(*at, *right);
  up->normalize();
}
