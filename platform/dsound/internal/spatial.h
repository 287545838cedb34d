// Gains of the mixer: hundredths of a decibel to linear, DirectSound's pan
// law, and a 3D source heard by the listener (distance, cone, azimuth).
#pragma once

#include "platform/dsound/internal/objects.h"

namespace platform::dsound {

// 10^(mB / 2000); -10000 and below is silence.
float MillibelGain(LONG millibels);
// The channel away from the pan is attenuated by |pan| hundredths of a decibel.
void PanGains(LONG pan, float& left, float& right);

struct Spatial {
  float gain = 1.0f;  // distance and cone together
  float left = 1.0f;
  float right = 1.0f;
};
Spatial Spatialise(const ListenerParams& listener, const Params3D& source, bool muteBeyondMax);

}  // namespace platform::dsound
