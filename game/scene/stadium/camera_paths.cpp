#include "game/scene/stadium/camera_paths.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "handles/handle_utils.h"

int CameraSplinePath::load(DataPathSource& source, const char* name) {
  if (spline_.isValid()) return -1;
  std::string path;
  // A path too long for the engine's buffers is a file that cannot be found.
  if (name == nullptr || BuildDataPath(path, source, "stadium", (std::string("cam") + name).c_str(), ".spl") != 0)
    return -1;
  return spline_.readFile(path.c_str());
}

Vec3* CameraSplinePath::evaluate(float t, Vec3* point, Vec3* direction) const {
  const Spline* s = spline_.spline();
  if (s == nullptr) return nullptr;
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  if (mode == kSmooth) {
    Vec3 at{};
    if (EvaluateSpline(s, kSmooth, t, &at, direction) == nullptr) return nullptr;
    if (point != nullptr) *point = at;
    return point != nullptr ? point : direction;
  }
  // A closed spline of one point would give its only point twice over.
  if (GetSplineControlPointCount(s) < 2) return nullptr;
  const Vec3 c0 = s->controlPoints[0], c1 = s->controlPoints[1];
  if (direction != nullptr) {
    const Vec3 d = c1 - c0;
    const float length = std::sqrt(DotVec3(d, d));
    *direction = length > 0 ? d * (1.0f / length) : Vec3{0, 0, 0};
  }
  if (point != nullptr) *point = c0 * (1.0f - t) + c1 * t;
  return point != nullptr ? point : direction;
}
