// Inside the DirectSound layer: the mixer's side that only the devices see.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dsound/mixer_bridge.h"

namespace platform::dsound {

inline constexpr int kMixBlock = 512;  // frames mixed per step

class DeviceCore;

// Registered while alive; call with the mixer lock held.
void AttachDevice(DeviceCore* device);
void DetachDevice(DeviceCore* device);

// Mixes frames into out (interleaved 16-bit stereo); mixer lock held.
void MixLocked(std::int16_t* out, std::size_t frames);
bool OfflineMixing();

// SDL's audio started, with the back end's own probing messages (ALSA
// writes one per place it looks for a card) kept to the layer's diagnostics.
bool StartSdlAudio();

// Live object count for leak checks.
void CountObject(int delta);

}  // namespace platform::dsound
