/*
 * Reads a spline into an empty handle and destroys it; a call in the wrong state answers -1.
 */
#include "app/handles/engine_handles.h"
#include "engine/plugins/spline.h"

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
