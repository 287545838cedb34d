/*
 * Loads a spline from a file into an empty handle and destroys it again on request.
 */
#include "engine/plugins/spline.h"
#include "handles/engine_handles.h"

int SplineHandle::readFile(const char* path) {
  if (isValid()) return -1;
  object_ = ReadSplineFile(path);
  return isValid() ? 0 : -1;
}

int SplineHandle::destroy() {
  if (!isValid()) return -1;
  DestroySpline(spline());
  object_ = nullptr;
  return 0;
}
