// The DirectSound mixer against a plain sum of the same voices, in one run:
// 64 playing voices (48 of them 3D, moving, with reverb), 10 s of audio.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/compare.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/dsound/eax.h"
#include "platform/win32/windows.h"

namespace {

constexpr int kVoices = 64;
constexpr int kVoices3D = 48;
// Counted in stereo frames. 441,000 is exactly 200 blocks of 2,205, so both loops end on a whole
// block.
constexpr std::size_t kFrames = 10 * 44100;
constexpr std::size_t kBlock = 2205;  // 50 ms, the game's update step

// Shared by both sides: PlainSum reads `samples` and `rate`, while Mixer uses the interfaces. `b3`
// stays null for a voice that is not 3D, and Mixer skips it by that.
struct Voice {
  IDirectSoundBuffer* buffer = nullptr;
  IDirectSound3DBuffer* b3 = nullptr;
  std::vector<std::int16_t> samples;
  DWORD rate = 0;
};

// Every voice read at its own rate (nearest sample), scaled and summed, clipped to 16 bits.
std::uint64_t PlainSum(const std::vector<Voice>& voices, std::vector<std::int16_t>& out) {
  std::vector<float> mix(2 * kBlock);
  std::uint64_t check = 0;
  std::vector<std::uint64_t> pos(voices.size(), 0);
  for (std::size_t done = 0; done < kFrames; done += kBlock) {
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (std::size_t v = 0; v < voices.size(); ++v) {
      const Voice& voice = voices[v];
      // Positions are 32.32 fixed point, the sample index in the upper half. A 44,100 Hz voice
      // steps by exactly 1 and a 22,050 Hz one by 0x80000000, half a sample, so each of its
      // samples is read twice.
      const std::uint64_t step = (std::uint64_t(voice.rate) << 32) / 44100;
      const std::uint64_t end = std::uint64_t(voice.samples.size()) << 32;
      const float gl = 0.5f, gr = 0.25f;
      std::uint64_t p = pos[v];
      for (std::size_t i = 0; i < kBlock; ++i) {
        const float s = voice.samples[p >> 32] * (1.0f / 32768.0f);
        mix[2 * i] += s * gl;
        mix[2 * i + 1] += s * gr;
        p += step;
        // One subtraction is enough, as a step is never more than one sample. It keeps the
        // fraction and holds `p` below `end`, so the index above stays inside the voice.
        if (p >= end) p -= end;
      }
      pos[v] = p;
    }
    // Many voices at an amplitude of 2000 can add up to more than 16 bits hold, so the sum is
    // clamped before it is rounded and narrowed.
    for (std::size_t i = 0; i < 2 * kBlock; ++i)
      out[i] = static_cast<std::int16_t>(std::lrint(std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f)));
    // One sample from the middle of each block goes into a checksum that main prints, which gives
    // the computed audio a visible use.
    check += static_cast<std::uint16_t>(out[kBlock]);
  }
  return check;
}

// The mixer, with every 3D voice moved once per update as the game does.
std::uint64_t Mixer(const std::vector<Voice>& voices, IDirectSound3DListener* listener) {
  std::uint64_t check = 0;
  int update = 0;
  for (std::size_t done = 0; done < kFrames; done += kBlock, ++update) {
    for (std::size_t v = 0; v < voices.size(); ++v) {
      if (!voices[v].b3) continue;
      // Each 3D voice circles the origin at radius 8, 0.05 radians per update, with its index as
      // starting angle so that the voices are spread out.
      const float a = 0.05f * update + static_cast<float>(v);
      voices[v].b3->SetPosition(8 * std::cos(a), 1, 8 * std::sin(a), DS3D_DEFERRED);
    }
    // The deferred positions take effect together here, which must come before Render for the
    // block to be mixed with them.
    listener->CommitDeferredSettings();
    const std::vector<std::int16_t> out = dsoundtest::Render(kBlock);
    check += static_cast<std::uint16_t>(out[kBlock]);
  }
  return check;
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("SDL video failed: %s\ntarget_met 0\n", SDL_GetError());
    return 1;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Bench.Mix";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "Bench.Mix", "mix", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOW);

  dsoundtest::UseOfflineMixer(true);
  IDirectSound8* ds = nullptr;
  IDirectSoundBuffer* primary = nullptr;
  IDirectSound3DListener* listener = nullptr;
  // A primary buffer is described with size 0 and no format. It needs DSBCAPS_CTRL3D, or the
  // listener interface could not be had from it.
  DSBUFFERDESC pd{sizeof pd, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
  if (DirectSoundCreate8(nullptr, &ds, nullptr) != DS_OK || ds->SetCooperativeLevel(hwnd, DSSCL_EXCLUSIVE) != DS_OK ||
      ds->CreateSoundBuffer(&pd, &primary, nullptr) != DS_OK ||
      primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)) != DS_OK) {
    std::printf("device set-up failed\ntarget_met 0\n");
    return 1;
  }

  // Voices of 0.5 to 2 s at 22,050 and 44,100 Hz, looping; the 3D ones deferred, as the game makes them.
  std::vector<Voice> voices(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    Voice& voice = voices[v];
    voice.rate = v % 2 ? 22050 : 44100;
    // The lengths differ, so the loops wrap at different moments: voice 0 has 22,050 samples and
    // voice 63 has 11,025 + 63,000 = 74,025.
    voice.samples.resize(voice.rate / 2 + std::size_t(v) * 1000);
    for (std::size_t i = 0; i < voice.samples.size(); ++i)
      voice.samples[i] = static_cast<std::int16_t>(2000 * std::sin(0.01 * (v + 1) * double(i)));
    const bool is3D = v < kVoices3D;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, voice.rate, voice.rate * 2, 2, 16, 0};
    // Pan control is left to the flat voices because DirectSound does not combine it with 3D
    // control. DSBCAPS_LOCDEFER is what permits the DSBPLAY_TERMINATEBY_TIME flag in Play.
    const DWORD flags = is3D ? DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCDEFER
                             : DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCDEFER;
    DSBUFFERDESC d{sizeof d, flags, DWORD(voice.samples.size() * 2), 0, &f, GUID_NULL};
    void* p1;
    void* p2;
    DWORD n1, n2;
    if (ds->CreateSoundBuffer(&d, &voice.buffer, nullptr) != DS_OK ||
        voice.buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER) != DS_OK) {
      std::printf("buffer set-up failed\ntarget_met 0\n");
      return 1;
    }
    // Locking the entire buffer from offset 0 gives one unbroken region, so the first pointer
    // takes all the samples.
    std::copy(voice.samples.begin(), voice.samples.end(), static_cast<std::int16_t*>(p1));
    voice.buffer->Unlock(p1, n1, p2, n2);
    if (is3D) voice.buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&voice.b3));
    // Hundredths of a decibel: flat voices 48 to 63 run from -8000 on the left to 7000 on the
    // right, within the permitted 10,000 either way.
    if (!is3D) voice.buffer->SetPan((v - 56) * 1000);
    voice.buffer->SetVolume(-600);
    voice.buffer->Play(0, 0, DSBPLAY_LOOPING | DSBPLAY_TERMINATEBY_TIME);
  }
  // Reverb on, through the EAX listener set of the first 3D buffer.
  IKsPropertySet* ks = nullptr;
  voices[0].buffer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks));
  EAXLISTENERPROPERTIES room{-1000, -100, 0.0f, 2.0f, 0.83f, -2602, 0.007f, 200, 0.011f, 0, 7.5f, 1.0f, -5.0f, 0};
  // `ks` is still null if the interface could not be had, so it is tested before use.
  if (!ks || ks->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0, &room,
                     sizeof room) != DS_OK) {
    std::printf("reverb set-up failed\ntarget_met 0\n");
    return 1;
  }

  std::vector<std::int16_t> plainOut(2 * kBlock);
  std::uint64_t check = 0;
  const bench::BestTimes best = bench::BestOfAlternating(
      5, [&] { check += PlainSum(voices, plainOut); }, [&] { check += Mixer(voices, listener); });
  const double bestPlain = best.first, bestMix = best.second;

  const double ratio = bestMix / bestPlain;
  // Ten seconds of audio over the seconds taken: a best run of 0.25 s is 40 times real time.
  const double realTime = 10.0 / bestMix;
  std::printf("voices: %d (%d 3D, reverb on), audio: 10 s (checksum %llu)\n", kVoices, kVoices3D,
              static_cast<unsigned long long>(check));
  std::printf("plain sum: %.1f ms\n", bestPlain * 1000);
  std::printf("mixer: %.1f ms\n", bestMix * 1000);
  std::printf("ratio mixer/plain sum: %.2f\n", ratio);
  std::printf("mixer speed: %.1f x real time\n", realTime);
  // One limit is relative to this machine's plain sum, the other absolute. With 100 ms for the sum
  // and 350 ms for the mixer, the ratio is 3.5 and the speed 28.6, and both hold.
  const bool met = ratio <= 4.0 && realTime >= 20.0;
  std::printf("target: mixer <= 4.00 x plain sum and >= 20 x real time: %s\n", met ? "met" : "NOT met");
  const int status = bench::ReportTarget(met);

  if (ks) ks->Release();
  // Interfaces obtained from a buffer are released before the buffer itself, and the device goes
  // after all its buffers.
  for (Voice& v : voices) {
    if (v.b3) v.b3->Release();
    v.buffer->Release();
  }
  listener->Release();
  primary->Release();
  ds->Release();
  DestroyWindow(hwnd);
  return status;
}
