// Inside the DirectSound layer: the one process-wide mixer on an SDL2 audio
// stream, which the DirectSound devices and the DirectShow audio renderers
// play into, and the bits of state its callers share with it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/win32/wintypes.h"

namespace platform::dsound {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixBlock = 512;  // frames mixed per step

class DeviceCore;

// A source of ready 44,100 Hz stereo audio (the music renderers): not
// resampled, not spatialised, no reverb.
class StreamSource {
 public:
  virtual ~StreamSource() = default;
  // Adds `frames` frames into the interleaved accumulator. Called on the mixer
  // side with the mixer lock held; `offline` asks the source to wait for its
  // data instead of leaving a gap, so offline renders are deterministic.
  virtual void mixInto(float* stereo, std::size_t frames, bool offline) = 0;
};

// Every API call of the layer holds this lock while it touches mixer state;
// the audio callback holds it while it mixes.
std::mutex& MixerMutex();

// Keeps the output open while any device or renderer uses it. Acquire opens
// the SDL device on first use (by name; empty for the default) and fails when
// SDL cannot; offline, nothing is opened. Call without the mixer lock.
bool AcquireOutput(const std::string& sdlDeviceName);
void ReleaseOutput();

// Registered while alive; call with the mixer lock held.
void AttachDevice(DeviceCore* device);
void DetachDevice(DeviceCore* device);
void AttachStream(StreamSource* stream);
void DetachStream(StreamSource* stream);

// Mixes frames into out (interleaved 16-bit stereo); mixer lock held.
void MixLocked(std::int16_t* out, std::size_t frames);
bool OfflineMixing();

// Which top-level window has the focus, as an SDL window id (0: none of ours).
// Kept from SDL focus events and from the window layer on the game thread.
std::uint32_t WindowFocusId(HWND hwnd);  // the SDL id of hwnd's top-level window, 0 if none
bool FocusIs(std::uint32_t windowId);    // any thread
void RefreshFocus(HWND hwnd);            // game thread: asks the window layer

// Injected failures, by call name (see dsound_testhooks.h).
bool TakeFailure(const char* call, HRESULT& result);

// Live object count for leak checks.
void CountObject(int delta);

}  // namespace platform::dsound
