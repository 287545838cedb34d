// The venue's camera positions for the presentation: fixed points and the
// paths the intro flies the view camera along, each as an eye path and a
// path it looks at.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"
#include "engine/plugins/spline.h"
#include "handles/engine_handles.h"

class DataPathSource;

struct CameraPoint {
  float x, y, z;
  float lookHeight;
  float angle;  // field of view, degrees
};

class CameraSplinePath {
 public:
  static constexpr std::int32_t kSmooth = kSplineEased;
  static constexpr std::int32_t kLinear = kSplineUniform;

  // "stadium\cam" + name + ".spl"; the handle's result, -1 when the path
  // cannot be built or the file read (the path then stays empty).
  int load(DataPathSource& source, const char* name);
  void release() { spline_.release(); }
  bool isLoaded() const { return spline_.isValid(); }
  Spline* spline() const { return spline_.spline(); }

  // t is clamped to 0..1. Gives the point (or, when only the direction is
  // asked for, the direction); null for an empty path, and for a linear one
  // of fewer than two control points.
  Vec3* evaluate(float t, Vec3* point, Vec3* direction) const;

  std::int32_t mode = kSmooth;

 private:
  SplineHandle spline_;
};

struct CameraSplineEntry {
  CameraSplinePath camera;
  CameraSplinePath target;
  float duration = 0;      // seconds
  std::int32_t angle = 0;  // field of view, degrees

  bool isComplete() const { return camera.isLoaded() && target.isLoaded(); }
  void release() {
    camera.release();
    target.release();
    duration = 0;
    angle = 0;
  }
};
