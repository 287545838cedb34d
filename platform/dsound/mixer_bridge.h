// How the other platform APIs (DirectShow's audio renderer) play into the one
// process-wide mixer on an SDL2 audio stream, and the focus and failure state
// they share with the DirectSound layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/win32/wintypes.h"

namespace platform::dsound {

inline constexpr int kMixRate = 44100;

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
void AttachStream(StreamSource* stream);
void DetachStream(StreamSource* stream);

// Which top-level window has the focus, as an SDL window id (0: none of ours).
// Kept from SDL focus events and from the window layer on the game thread.
std::uint32_t WindowFocusId(HWND hwnd);  // the SDL id of hwnd's top-level window, 0 if none
bool FocusIs(std::uint32_t windowId);    // any thread
void RefreshFocus(HWND hwnd);            // game thread: asks the window layer

// Injected failures, by call name (see dsound_testhooks.h); mixer lock held.
bool TakeFailure(const char* call, HRESULT& result);

}  // namespace platform::dsound
