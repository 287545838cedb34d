// Test hooks of the DirectSound layer: offline rendering with no audio device,
// injected failures, what the mixer applies to a buffer, and live objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"

namespace dsoundtest {

// Offline: no SDL audio device is opened (DirectSoundCreate8 still succeeds)
// and the mixer advances only by Render, so a test hears exactly what it
// renders, deterministically. Set it before creating devices.
void UseOfflineMixer(bool on);
// Mixes the next `frames` frames of 44,100 Hz stereo from every device and
// music stream: interleaved left, right.
std::vector<std::int16_t> Render(std::size_t frames);
// Frames rendered offline since UseOfflineMixer(true): the mixer's clock.
std::uint64_t RenderedFrames();

// The next `count` calls of `call` (after `skip` successful ones) answer `result`.
// Calls: "DirectSoundCreate8", "PrimaryHardware" (a primary buffer asked for
// with DSBCAPS_LOCHARDWARE), "SetFormat", "CreateSoundBuffer",
// "DuplicateSoundBuffer", "Lock", "QuerySupport", "Set" (IKsPropertySet).
void InjectFailure(const std::string& call, HRESULT result, int count = 1, int skip = 0);
void ClearFailures();

// Makes LoadLibraryA("EAX.DLL") fail, as on a machine without the EAX library.
void SetEaxModuleAbsent(bool absent);

// What the mixer applies to a secondary buffer now: linear gains per channel
// (volume, pan, 3D distance, cone and azimuth, focus and the primary buffer's
// volume and pan together), the reverb send, and whether it plays.
struct VoiceMix {
  bool playing = false;
  float left = 0.0f;
  float right = 0.0f;
  float reverbSend = 0.0f;
};
VoiceMix ReadVoice(IDirectSoundBuffer* buffer);

// Devices, buffers and their interfaces alive now.
std::size_t LiveObjectCount();

// Online mixing again, no failures, the EAX module present.
void ResetAll();

}  // namespace dsoundtest
