// The process-wide mixer: every attached device's playing buffers, their 3D
// gains and reverb, and the music streams, summed and clipped into one SDL2
// audio stream (or into a test's buffer, offline).
#include "platform/dsound/internal/mixer.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <vector>

#include "platform/dsound/dsound_testhooks.h"
#include "platform/dsound/internal/objects.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/settings.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"
#include "platform/win32/winuser.h"

namespace platform::dsound {

namespace {

// A failure to hand out by call name. The first `skip` matching calls pass, then `count` fail:
// with skip 1 and count 2, call one passes, calls two and three fail, and the entry is gone.
struct Failure {
  std::string call;
  HRESULT result;
  int count;
  int skip;
};

struct MixerState {
  std::vector<DeviceCore*> devices;
  std::vector<StreamSource*> streams;
  SDL_AudioDeviceID sdl = 0;
  int users = 0;
  bool offline = false;
  std::uint64_t rendered = 0;
  std::list<Failure> failures;
  // Scratch of one block.
  std::array<float, 2 * kMixBlock> mix{};
  std::array<float, 2 * kMixBlock> deviceMix{};
  std::array<float, kMixBlock> send{};
};

MixerState& State() {
  static MixerState state;
  return state;
}

std::atomic<std::uint32_t> g_focusId{0};
std::atomic<long> g_liveObjects{0};
bool g_focusListening = false;

// ALSA's error handler: its messages become the layer's diagnostics.
void AlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* format, ...) {
  if (!platform::SettingOn(platform::Setting::Debug) || format == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  OutputDebugStringA((std::string("audio: ") + text + "\n").c_str());
}

// Before SDL's ALSA back end probes: SDL loads the same library by the same
// name, so the handler set here is the one its probes report through. The
// library stays loaded for the life of the process.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto* setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(&AlsaMessage);
}

// Runs on SDL's audio thread. `len` is in bytes and a frame is two 16-bit samples, 4 bytes: 4096
// bytes ask for 1024 frames.
void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> lock(MixerMutex());
  MixLocked(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 4);
}

void OnSdlEvent(const SDL_Event& e, void*) {
  if (e.type != SDL_WINDOWEVENT) return;
  if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    g_focusId = e.window.windowID;
  } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    std::uint32_t id = e.window.windowID;
    // Clears the focus only if the window losing it still holds it. When window 7 has already
    // gained it, a late loss event for window 3 leaves 7 in place.
    g_focusId.compare_exchange_strong(id, 0);
  }
}

// Mixes one block of one device into deviceMix (cleared here).
void MixDevice(MixerState& s, DeviceCore& d, std::size_t frames) {
  std::fill_n(s.deviceMix.begin(), 2 * frames, 0.0f);
  // Asked once for the block, so clearing, sending and processing agree. It stays true while a
  // tail rings, so the reverb runs on after the last buffer stops.
  const bool reverb = d.reverb.active();
  if (reverb) std::fill_n(s.send.begin(), frames, 0.0f);
  bool any = false;
  for (Buffer* b : d.buffers) {
    if (!b->playing()) continue;
    VoiceGains g = b->gains();
    // `send` was not cleared in this case and may hold an earlier block.
    if (!reverb) g.send = 0.0f;
    b->mixInto(s.deviceMix.data(), s.send.data(), frames, g);
    any = true;
  }
  if (reverb) d.reverb.process(s.send.data(), s.deviceMix.data(), frames);
  if (!any && !reverb) return;
  for (std::size_t i = 0; i < 2 * frames; ++i) s.mix[i] += s.deviceMix[i];
}

}  // namespace

// Not recursive: a thread that holds it must not call a function here that locks it, such as
// AcquireOutput or Render.
std::mutex& MixerMutex() {
  static std::mutex mutex;
  return mutex;
}

bool OfflineMixing() { return State().offline; }

// QuietAlsa has to come first, before SDL probes. Each success needs one SDL_QuitSubSystem, as SDL
// counts the initialisations.
bool StartSdlAudio() {
  QuietAlsa();
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

namespace {

// The player hears of a missing sound device once, however often it is tried.
void TellSilent() {
  static bool told = false;
  if (told) return;
  told = true;
  std::fprintf(stderr, "No audio device could be opened: the game runs silent.\n");
}

}  // namespace

// Only a true result adds a user, so ReleaseOutput must follow only a true result; an extra one
// would take away another user's hold.
bool AcquireOutput(const std::string& sdlDeviceName) {
  MixerState& s = State();
  {
    std::lock_guard<std::mutex> lock(MixerMutex());
    if (!g_focusListening) {
      PlatformAddEventListener(&OnSdlEvent, nullptr);
      g_focusListening = true;
    }
    // Offline nothing is opened; online the first user opens the device.
    if (s.offline || s.sdl != 0) {
      ++s.users;
      return true;
    }
  }
  if (!StartSdlAudio()) {
    TellSilent();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioCallback;
  const SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(sdlDeviceName.empty() ? nullptr : sdlDeviceName.c_str(), 0, &want, nullptr, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    TellSilent();
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(MixerMutex());
    s.sdl = id;
    ++s.users;
  }
  // SDL opens a device paused; callbacks start here, once `sdl` and `users` are set.
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void ReleaseOutput() {
  MixerState& s = State();
  SDL_AudioDeviceID close = 0;
  {
    std::lock_guard<std::mutex> lock(MixerMutex());
    if (s.users == 0) return;
    // Only the last user closes the device. Offline, `sdl` may be 0, and then there is nothing to
    // close.
    if (--s.users == 0 && s.sdl != 0) {
      close = s.sdl;
      s.sdl = 0;
    }
  }
  // Outside the lock: closing waits for a callback that may be waiting for it.
  if (close != 0) {
    SDL_CloseAudioDevice(close);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

// Takes no lock, so the caller holds the mixer lock: the audio callback walks this list. The
// pointer is not owned and must be detached before the core goes.
void AttachDevice(DeviceCore* device) {
  State().devices.push_back(device);
  device->attached = true;
}

void DetachDevice(DeviceCore* device) {
  auto& v = State().devices;
  v.erase(std::remove(v.begin(), v.end(), device), v.end());
  device->attached = false;
}

void AttachStream(StreamSource* stream) { State().streams.push_back(stream); }

void DetachStream(StreamSource* stream) {
  auto& v = State().streams;
  v.erase(std::remove(v.begin(), v.end(), stream), v.end());
}

// The caller holds the mixer lock. Requests longer than the scratch arrays go in blocks of
// kMixBlock frames; two and a half blocks take three rounds.
void MixLocked(std::int16_t* out, std::size_t frames) {
  MixerState& s = State();
  while (frames > 0) {
    const std::size_t n = std::min<std::size_t>(frames, kMixBlock);
    std::fill_n(s.mix.begin(), 2 * n, 0.0f);
    for (DeviceCore* d : s.devices) MixDevice(s, *d, n);
    for (StreamSource* st : s.streams) st->mixInto(s.mix.data(), n, s.offline);
    for (std::size_t i = 0; i < 2 * n; ++i) {
      // Clipped after everything is summed. 0.5 becomes 16384, -1.0 becomes -32768, and 1.0 would
      // be 32768, one too many for 16 bits, so it stops at 32767.
      const float v = std::clamp(s.mix[i] * 32768.0f, -32768.0f, 32767.0f);
      out[i] = static_cast<std::int16_t>(std::lrint(v));
    }
    out += 2 * n;
    frames -= n;
  }
}

std::uint32_t WindowFocusId(HWND hwnd) {
  HWND top = hwnd;
  for (HWND p = top ? GetParent(top) : nullptr; p; p = GetParent(p)) top = p;
  SDL_Window* w = top ? PlatformSdlWindow(top) : nullptr;
  return w ? SDL_GetWindowID(w) : 0;
}

// Without the test against 0, a window with no id would match whenever nothing has the focus.
bool FocusIs(std::uint32_t windowId) { return windowId != 0 && g_focusId.load() == windowId; }

void RefreshFocus(HWND hwnd) {
  const std::uint32_t id = WindowFocusId(hwnd);
  if (id == 0) return;
  const HWND fg = GetForegroundWindow();
  if (fg && WindowFocusId(fg) == id) {
    g_focusId = id;
  } else {
    // Gives up the focus only if this window is recorded as holding it; another window's id stays.
    std::uint32_t expected = id;
    g_focusId.compare_exchange_strong(expected, 0);
  }
}

// The first entry for this name decides alone: while it is skipping, later ones of the same name
// wait. `result` is written only when true is returned.
bool TakeFailure(const char* call, HRESULT& result) {
  std::list<Failure>& f = State().failures;
  for (auto it = f.begin(); it != f.end(); ++it) {
    if (it->call != call) continue;
    if (it->skip > 0) {
      --it->skip;
      return false;
    }
    result = it->result;
    if (--it->count <= 0) f.erase(it);
    return true;
  }
  return false;
}

void CountObject(int delta) { g_liveObjects += delta; }

}  // namespace platform::dsound

namespace dsoundtest {

using namespace platform::dsound;

void UseOfflineMixer(bool on) {
  std::lock_guard<std::mutex> lock(MixerMutex());
  State().offline = on;
  State().rendered = 0;
}

// Mixes on the calling thread through the same MixLocked as the audio callback. The result is
// interleaved, two samples a frame: 100 frames give 200 values.
std::vector<std::int16_t> Render(std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames);
  std::lock_guard<std::mutex> lock(MixerMutex());
  MixLocked(out.data(), frames);
  State().rendered += frames;
  return out;
}

std::uint64_t RenderedFrames() {
  std::lock_guard<std::mutex> lock(MixerMutex());
  return State().rendered;
}

void InjectFailure(const std::string& call, HRESULT result, int count, int skip) {
  std::lock_guard<std::mutex> lock(MixerMutex());
  State().failures.push_back({call, result, count, skip});
}

void ClearFailures() {
  std::lock_guard<std::mutex> lock(MixerMutex());
  State().failures.clear();
}

void SetEaxModuleAbsent(bool absent) { win32test::HideBuiltinModule("EAX.DLL", absent); }

VoiceMix ReadVoice(IDirectSoundBuffer* buffer) {
  VoiceMix v;
  if (!buffer) return v;
  std::lock_guard<std::mutex> lock(MixerMutex());
  // An unchecked cast: the pointer must be a buffer made by this layer.
  Buffer* b = Buffer::From(buffer);
  if (b->primary()) return v;
  const VoiceGains g = b->gains();
  v.playing = b->playing();
  v.left = g.left;
  v.right = g.right;
  v.reverbSend = g.send;
  return v;
}

std::size_t LiveObjectCount() { return static_cast<std::size_t>(g_liveObjects.load()); }

// Call without the mixer lock, which ClearFailures and UseOfflineMixer take. Attached devices,
// streams and the count of users stay as they are.
void ResetAll() {
  ClearFailures();
  SetEaxModuleAbsent(false);
  UseOfflineMixer(false);
}

}  // namespace dsoundtest
