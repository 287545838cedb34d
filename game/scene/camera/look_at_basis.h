// The double-precision look-at of the TV camera: from an up vector, an eye
// and a target point, the orthonormal right, up and at vectors of a view.
#pragma once

#include "game/sim/physics/vec3d.h"

class LookAtBasis {
 public:
  void setUp(const Vec3d& up) { up_ = up; }
  void setEye(const Vec3d& eye) { eye_ = eye; }
  void setTarget(const Vec3d& target) { target_ = target; }
  const Vec3d& up() const { return up_; }
  const Vec3d& eye() const { return eye_; }
  const Vec3d& target() const { return target_; }

  // at = towards the target, right = up x at, up = at x right, each
  // normalised; a zero-length vector stays (0, 0, 0).
  void lookAt(Vec3d* right, Vec3d* up, Vec3d* at) const;

 private:
  Vec3d up_{0, 1, 0};
  Vec3d eye_{0, 0, 0};
  Vec3d target_{0, 0, 1};
};
