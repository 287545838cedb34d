// Who hears a foot or a slide touch the court. The footprints tell it on
// every surface; the play mode's event listener is one.
#pragma once

#include <cstdint>

class SurfaceContactListener {
 public:
  virtual ~SurfaceContactListener() = default;
  // position: centimetres; foot 1 the right, 0 the left; kind 0 a step,
  // 1 a slide that did not slide, 2 a slide.
  virtual void onSurfaceContact(const float* /*position*/, std::int32_t /*foot*/, std::int32_t /*kind*/) {}
};
