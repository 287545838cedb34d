/*
 * Holds one venue's fog settings and turns them into engine render states. set stores the values
 * and switches fog on; enable and disable then bracket the drawing that should be fogged. The
 * first enable with a current camera finds out which fog types work, and that answer is kept
 * across venues.
 */
#include "game/scene/stadium/stadium_fog.h"

#include "engine/core/frame/camera.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"

void StadiumFog::set(std::int32_t type, std::uint8_t red, std::uint8_t green, std::uint8_t blue, float distance,
                     float density, float secondDensity) {
  type_ = type;
  colour_[0] = red;
  colour_[1] = green;
  colour_[2] = blue;
  distance_ = distance;
  density_ = density;
  secondDensity_ = secondDensity;
  enabled_ = true;
}

void StadiumFog::enable(Camera* camera) {
  if (!enabled_) return;
  // The engine takes states only while a camera is current: asked without
  // one, every type would read as unsupported for good.
  if (!probed_ && GetEngineInstance()->currentCamera == nullptr) return;
  if (!probed_) {
    for (std::int32_t t = 1; t <= 3; ++t) {
      // Each type is tried by setting it; the real type is set further down.
      supported_[t - 1] = SetRenderState(kRenderStateFogType, RenderStateValue(std::uintptr_t(t)));
      anySupported_ = anySupported_ || supported_[t - 1];
    }
    probed_ = true;
  }
  if (!anySupported_) return;
  if (camera != nullptr) SetCameraFogDistance(camera, distance_);
  SetRenderState(kRenderStateFogEnable, RenderStateValue(1));
  // Packed as red, green, blue: the default 128, 128, 128 becomes 0x808080.
  const std::uint32_t colour = std::uint32_t(colour_[0]) << 16 | std::uint32_t(colour_[1]) << 8 | colour_[2];
  SetRenderState(kRenderStateFogColour, RenderStateValue(colour));
  // Falls back from exponential squared to exponential, then linear. The exponential fallback uses
  // density_, not secondDensity_.
  if (type_ == kExponential2 && supported_[2]) {
    float density = secondDensity_;
    SetRenderState(kRenderStateFogDensity, &density);
    SetRenderState(kRenderStateFogType, RenderStateValue(3));
  } else if ((type_ == kExponential || type_ == kExponential2) && supported_[1]) {
    float density = density_;
    SetRenderState(kRenderStateFogDensity, &density);
    SetRenderState(kRenderStateFogType, RenderStateValue(2));
  } else {
    SetRenderState(kRenderStateFogType, RenderStateValue(1));
  }
}

void StadiumFog::disable() { SetRenderState(kRenderStateFogEnable, RenderStateValue(0)); }
