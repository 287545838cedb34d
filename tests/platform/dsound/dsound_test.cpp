// DirectSound and EAX on the software mixer, rendered offline: levels, pan,
// 3D gains, deferred settings, cones, buffer rules and the reverb tail.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/dsound/eax.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// RMS amplitude of the two output channels as a fraction of 16-bit full scale, so a full-scale
// square wave would read about 1.0 and silence reads exactly 0.
struct Levels {
  double left = 0, right = 0;
};

// RMS per channel of frames [from, from + count) of a render, full scale 1.0.
Levels Rms(const std::vector<std::int16_t>& pcm, std::size_t from, std::size_t count) {
  // Samples are interleaved, so frame i has its left sample at 2 * i and its right one at 2 * i +
  // 1. The sums are doubles because a few squared 16-bit samples already overflow an int. The
  // caller must keep from + count within pcm.size() / 2 and pass a count above zero, since the
  // sums are divided by it.
  double l = 0, r = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    l += double(pcm[2 * i]) * pcm[2 * i];
    r += double(pcm[2 * i + 1]) * pcm[2 * i + 1];
  }
  return {std::sqrt(l / count) / 32768.0, std::sqrt(r / count) / 32768.0};
}

// Fills in the derived fields so that they agree with each other: 2 channels of 16 bits give a
// block of 4 bytes, and at 44,100 Hz 176,400 bytes per second. It checks nothing, which lets the
// refusal tests build 24-bit or three-channel formats with it.
WAVEFORMATEX Pcm(WORD channels, WORD bits, DWORD rate) {
  const WORD block = static_cast<WORD>(channels * bits / 8);
  return {WAVE_FORMAT_PCM, channels, rate, rate * block, block, bits, 0};
}

// Gives each test its own visible window, a device at the exclusive level and a primary buffer
// with its listener, all on the offline mixer. Time advances when a test calls Render, so cursors
// and levels can be checked to the frame. Objects passed to own() are released in TearDown, which
// then compares the live object count with the one taken in SetUp.
class DirectSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static runs SDL's start-up once per process and keeps the outcome, so after a failed
    // start each later test stops at the assertion below as well.
    static const bool started = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(started) << SDL_GetError();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Test.Sound";
    // TearDown destroys the window but leaves the class registered, so later tests register the
    // same name again. The result is therefore ignored, and the check on the window handle
    // decides.
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, "Test.Sound", "sound", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    ShowWindow(hwnd_, SW_SHOW);
    // The baseline is taken before the first DirectSound object of the test exists. Taken later,
    // it would include the fixture's own objects and the leak check in TearDown would no longer
    // balance.
    baseObjects_ = dsoundtest::LiveObjectCount();
    // The switch comes before the device is created, so that this device mixes for Render and not
    // for an SDL audio output.
    dsoundtest::UseOfflineMixer(true);
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(hwnd_, DSSCL_EXCLUSIVE), DS_OK);
    // DSBCAPS_CTRL3D is what makes the listener interface available on the next line; a primary
    // buffer created without it answers E_NOINTERFACE. A primary buffer is described with neither
    // a size nor a format, and either one is refused.
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
    ASSERT_EQ(ds_->CreateSoundBuffer(&d, &primary_, nullptr), DS_OK);
    ASSERT_EQ(primary_->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener_)), DS_OK);
  }

  // Releases the test's objects before the listener, the primary buffer and the device, and only
  // then counts what is still alive. The null checks matter because a failed assertion in SetUp
  // leaves the later pointers unset while TearDown still runs.
  void TearDown() override {
    for (IUnknown* u : owned_) u->Release();
    if (listener_) listener_->Release();
    if (primary_) primary_->Release();
    if (ds_) ds_->Release();
    EXPECT_EQ(dsoundtest::LiveObjectCount(), baseObjects_) << "a DirectSound object leaked";
    dsoundtest::ResetAll();
    DestroyWindow(hwnd_);
    MSG m;
    // Destroying the window can leave messages queued. They are removed without being dispatched,
    // so the next test does not start with input from this one.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Takes over one reference and returns the same pointer, so calls can be nested. TearDown
  // releases each entry exactly once without a null check: p must not be null, and a test that
  // releases an owned object by hand must first take it out of owned_.
  template <typename T>
  T* own(T* p) {
    owned_.push_back(p);
    return p;
  }

  // Creates a secondary buffer that the fixture owns, so the caller must not release it. The size
  // is in bytes, not frames: 8,820 bytes of mono 16-bit sound at 44,100 Hz last 0.1 s. The check
  // is an EXPECT because gtest's fatal assertions need a function returning void; on failure the
  // result is null.
  IDirectSoundBuffer* make(DWORD flags, WORD channels, WORD bits, DWORD rate, DWORD bytes) {
    WAVEFORMATEX f = Pcm(channels, bits, rate);
    DSBUFFERDESC d{sizeof(DSBUFFERDESC), flags, bytes, 0, &f, GUID_NULL};
    IDirectSoundBuffer* b = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    return b ? own(b) : nullptr;
  }

  // A mono 16-bit sine of `hz` and peak `amp` filling the whole buffer.
  static void FillSine(IDirectSoundBuffer* b, double hz, double amp, DWORD rate) {
    // With DSBLOCK_ENTIREBUFFER the zero offset and length are not used, and the whole buffer
    // comes back as the first part, so only p1 is written. The buffer sizes used here hold whole
    // cycles (8,820 bytes are 4,410 samples, 100 cycles of 1 kHz), so a looping buffer has no jump
    // at its seam.
    void* p1;
    void* p2;
    DWORD n1, n2;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    auto* s = static_cast<std::int16_t*>(p1);
    // n1 counts bytes, hence the halving for 16-bit samples. At amp 0.5, 1 kHz and 44,100 Hz,
    // sample 11 lies almost at the crest and becomes 16,383.
    for (DWORD i = 0; i < n1 / 2; ++i)
      s[i] = static_cast<std::int16_t>(std::lrint(amp * 32767 * std::sin(2 * kPi * hz * i / rate)));
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  }

  // A looping 1 kHz mono 3D source at peak 0.5.
  IDirectSound3DBuffer* source3D(IDirectSoundBuffer** buffer = nullptr, DWORD extra = 0) {
    // A tenth of a second, 8,820 bytes. The buffer is mono and has no pan control because
    // DSBCAPS_CTRL3D is refused together with either stereo or DSBCAPS_CTRLPAN.
    IDirectSoundBuffer* b = make(DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | extra, 1, 16, 44100, 44100 * 2 / 10);
    FillSine(b, 1000, 0.5, 44100);
    IDirectSound3DBuffer* b3 = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    // Both the buffer and its 3D interface now belong to the fixture. A caller that passes buffer
    // gets a borrowed pointer, useful for stopping the source again.
    own(b3);
    if (buffer) *buffer = b;
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    return b3;
  }

  HWND hwnd_ = nullptr;
  IDirectSound8* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSound3DListener* listener_ = nullptr;
  // One reference per entry, released front to back in TearDown.
  std::vector<IUnknown*> owned_;
  std::size_t baseObjects_ = 0;
};

// The RMS of a sine is its peak divided by the square root of 2, so the 0.5 peak passed to
// FillSine gives about 0.3536. Expected levels are this value times a gain; a test that fills with
// another peak cannot use it.
constexpr double kSineRms = 0.5 / 1.4142135623730951;

TEST_F(DirectSoundTest, VolumeAndPanGiveTheExpectedLevelPerChannel) {
  // Volume and pan are in hundredths of a decibel, so the gain is 10^(value / 2000): -600 gives
  // about 0.501 and -2000 gives 0.1. Pan attenuates only the channel it moves away from. With
  // volume -2000 and pan 1000, the right stays at 0.1 and the left drops a further 10 dB to about
  // 0.032.
  struct Case {
    LONG volume, pan;
    double left, right;  // expected gains
  } cases[] = {
      {0, 0, 1, 1},
      {-600, 0, std::pow(10, -0.3), std::pow(10, -0.3)},
      {0, -2000, 1, 0.1},
      {0, 2000, 0.1, 1},
      {-2000, 1000, 0.1 * std::pow(10, -0.5), 0.1},
      {0, DSBPAN_RIGHT, 0, 1},
      {DSBVOLUME_MIN, 0, 0, 0},
  };
  IDirectSoundBuffer* b = make(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 1, 16, 44100, 44100 * 2 / 10);
  FillSine(b, 1000, 0.5, 44100);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    // The buffer keeps looping from case to case, so a render may start anywhere in it. 4,410
    // frames are 100 whole cycles of 1 kHz, which makes the RMS independent of the starting phase.
    const Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
    EXPECT_NEAR(l.left, kSineRms * c.left, 0.002);
    EXPECT_NEAR(l.right, kSineRms * c.right, 0.002);
  }
}

TEST_F(DirectSoundTest, PrimaryVolumeAndPanScaleEveryBuffer) {
  // Asks for volume and pan control on a primary buffer that SetUp already created with
  // DSBCAPS_CTRL3D alone. The request succeeds but hands back the existing object, so the new
  // flags have no effect.
  DSBUFFERDESC d{
      sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 0, 0, nullptr, GUID_NULL};
  // A second request shares the one primary buffer; its controls are the first request's.
  IDirectSoundBuffer* again = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&d, &again, nullptr), DS_OK);
  EXPECT_EQ(again, primary_);
  // The second creation returned the same pointer with a reference of its own, which must be
  // released in addition to the fixture's.
  own(again);
  EXPECT_EQ(primary_->SetVolume(-2000), DSERR_CONTROLUNAVAIL);
  IDirectSoundBuffer* b = make(0, 1, 16, 44100, 8820);
  FillSine(b, 1000, 0.5, 44100);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  const Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
  // The refused volume change must leave no trace: had -2000 been applied to the mix, this level
  // would be a tenth of kSineRms.
  EXPECT_NEAR(l.left, kSineRms, 0.002);
}

// Voices add up; what passes full scale is clipped, as on a sound card, and
// what stays under it passes whole.
TEST_F(DirectSoundTest, VoicesAddUpAndOnlyWhatPassesFullScaleClips) {
  // Voices in phase add their peaks: 2 at 0.45 and 3 at 0.3 both reach 0.9 and stay whole, while 2
  // at 0.6 reach 1.2 and 4 at 0.4 reach 1.6, beyond full scale.
  struct Case {
    int voices;
    double peak;  // of each, in phase
    bool clips;
  } cases[] = {{1, 0.9, false}, {2, 0.45, false}, {3, 0.3, false}, {2, 0.6, true}, {4, 0.4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.voices << " voices at " << c.peak);
    std::vector<IDirectSoundBuffer*> voices;
    for (int i = 0; i < c.voices; ++i) {
      IDirectSoundBuffer* b = make(0, 1, 16, 44100, 8820);
      FillSine(b, 1000, c.peak, 44100);
      voices.push_back(b);
    }
    // Playback starts only after the buffers are filled, with no render in between, so the voices
    // begin on the same output frame and stay in phase. If they were offset, their peaks would not
    // add up to voices * peak.
    for (IDirectSoundBuffer* b : voices) ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    const std::vector<std::int16_t> pcm = dsoundtest::Render(4410);
    // The fixture holds the buffers until TearDown, so without this stop they would go on looping
    // and be added to the next case.
    for (IDirectSoundBuffer* b : voices) ASSERT_EQ(b->Stop(), DS_OK);
    int full = 0, top = 0;
    for (std::int16_t v : pcm) {
      // Counts samples resting on either limit, over both channels. At a summed peak of 1.2 about
      // 37 % of a sine lies beyond full scale, so some 3,000 of the 8,820 samples are pinned and
      // the threshold of 100 is met with ease.
      full += v == 32767 || v == -32768;
      top = std::max(top, std::abs(int(v)));
    }
    if (c.clips) {
      EXPECT_GT(full, 100);
    } else {
      EXPECT_EQ(full, 0);
      // For a sum of 0.9 the top sample should be near 29,490. The tolerance of 40 covers the
      // rounding of each voice and a crest that falls between two samples.
      EXPECT_NEAR(top, c.voices * c.peak * 32767, 40);
    }
  }
}

TEST_F(DirectSoundTest, FrequencySetsThePlaybackRateAndANonLoopingBufferStopsAtItsEnd) {
  // 2,205 frames at 22,050 Hz last 4,410 output frames; at 44,100 Hz half that.
  struct Case {
    // The two frame counts bracket the expected end closely: at 22,050 Hz the end is at 4,410,
    // between 4,400 and 4,420, and at 44,100 Hz at 2,205, between 2,200 and 2,210. An error of
    // more than a few frames in the rate fails one side or the other.
    DWORD frequency;
    std::size_t stillPlayingAt, stoppedBy;
  } cases[] = {{22050, 4400, 4420}, {44100, 2200, 2210}, {DSBFREQUENCY_ORIGINAL, 4400, 4420}};
  IDirectSoundBuffer* b = make(DSBCAPS_CTRLFREQUENCY, 1, 16, 22050, 2205 * 2);
  FillSine(b, 500, 0.5, 22050);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
    // Rewinds before playing, so a case does not depend on where the one before it left the
    // cursor.
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    DWORD status = 0;
    auto pcm = dsoundtest::Render(c.stillPlayingAt);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOCSOFTWARE));
    EXPECT_GT(Rms(pcm, c.stillPlayingAt - 100, 100).left, 0.1);
    // Renders past the bracket, to frame 4,520 in the first case (20 + 100 more frames). The
    // status must have cleared by then, and the last 50 frames must be exactly zero.
    pcm = dsoundtest::Render(c.stoppedBy - c.stillPlayingAt + 100);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(Rms(pcm, pcm.size() / 2 - 50, 50).left, 0.0);
    // Starting from 1 shows that the zeros checked below were written by the call. A buffer that
    // ran out reports both cursors back at its beginning.
    DWORD play = 1, write = 1;
    ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
  }
  DWORD f = 0;
  ASSERT_EQ(b->GetFrequency(&f), DS_OK);
  // The last case set DSBFREQUENCY_ORIGINAL. The getter answers the rate of the buffer's format,
  // not the constant that was passed.
  EXPECT_EQ(f, 22050u);
}

TEST_F(DirectSoundTest, PlayCursorFollowsRenderedFramesAndStopKeepsIt) {
  // Stereo 16-bit frames are 4 bytes, so 1,000 rendered frames move the play cursor to byte 4,000.
  // The buffer holds one second, 176,400 bytes.
  IDirectSoundBuffer* b = make(DSBCAPS_CTRLFREQUENCY, 2, 16, 44100, 44100 * 4);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  dsoundtest::Render(1000);
  DWORD play = 0, write = 0;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 4000u);
  // While playing, the write cursor runs ahead of the play cursor. After Stop the two coincide, as
  // the check further down expects.
  EXPECT_GT(write, play);
  ASSERT_EQ(b->Stop(), DS_OK);
  dsoundtest::Render(1000);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 4000u);
  EXPECT_EQ(write, play);
  ASSERT_EQ(b->SetFrequency(88200), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // At 88,200 Hz, 500 output frames consume 1,000 buffer frames. Playback resumes at the kept
  // position, so the cursor goes from 4,000 to 8,000.
  dsoundtest::Render(500);
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 8000u);
  // Looping wraps around the end.
  ASSERT_EQ(b->SetCurrentPosition(44100 * 4 - 400), DS_OK);
  // 100 output frames at double rate consume 800 bytes: 400 up to the end of the buffer and 400
  // more from its start.
  dsoundtest::Render(100);
  ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  EXPECT_EQ(play, 400u);
  // 1,000 + 1,000 + 500 + 100 frames. The render made while the buffer was stopped counts too,
  // since the counter follows the output and not the buffer.
  EXPECT_EQ(dsoundtest::RenderedFrames(), 2600u);
}

TEST_F(DirectSoundTest, SourcesAroundTheListenerGiveDistanceGainAndPan) {
  // Distance gain is min / (min + rolloff * (distance - min)), with a minimum distance of 1 and no
  // gain above 1: at 2 with rolloff 2 that is 1 / (1 + 2). The source at (1, 0, 1.732) is also 2
  // away, giving 0.5 on the near side; its sine of 30 degrees takes half of that from the far
  // side, leaving 0.25.
  struct Case {
    const char* where;
    D3DVECTOR position;
    float rolloff;
    double left, right;
  } cases[] = {
      {"left", {-1, 0, 0}, 1, 1, 0},
      {"right", {1, 0, 0}, 1, 0, 1},
      {"front", {0, 0, 1}, 1, 1, 1},
      {"behind", {0, 0, -1}, 1, 1, 1},
      {"front at 2", {0, 0, 2}, 1, 0.5, 0.5},
      {"front at 10", {0, 0, 10}, 1, 0.1, 0.1},
      {"inside min distance", {0, 0, 0.5f}, 1, 1, 1},
      {"at 2 with rolloff 2", {0, 0, 2}, 2, 1.0 / 3, 1.0 / 3},
      {"at 10 with rolloff 0", {0, 0, 10}, 0, 1, 1},
      {"right at 2, 30 degrees up front", {1, 0, 1.7320508f}, 1, 0.25, 0.5},
  };
  IDirectSound3DBuffer* s = source3D();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Rolloff belongs to the listener and persists, so it is set in each case. Otherwise the row
    // after "at 10 with rolloff 0" would inherit the missing fall-off.
    ASSERT_EQ(listener_->SetRolloffFactor(c.rolloff, DS3D_IMMEDIATE), DS_OK);
    ASSERT_EQ(s->SetPosition(c.position.x, c.position.y, c.position.z, DS3D_IMMEDIATE), DS_OK);
    const Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
    EXPECT_NEAR(l.left, kSineRms * c.left, 0.003);
    EXPECT_NEAR(l.right, kSineRms * c.right, 0.003);
  }
}

TEST_F(DirectSoundTest, TheListenersFrameTurnsAndMovesWithIt) {
  IDirectSound3DBuffer* s = source3D();
  ASSERT_EQ(s->SetPosition(10, 0, 2, DS3D_IMMEDIATE), DS_OK);
  // Standing at (10, 0, 0) turned left to face -x: the source at +z is on the listener's right, 2 away.
  ASSERT_EQ(listener_->SetPosition(10, 0, 0, DS3D_IMMEDIATE), DS_OK);
  // The arguments are the front vector, then the top vector. Right is top x front in this
  // left-handed system: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so the source at z = 2 lies fully to
  // the right. With the top at -y the product becomes (0, 0, -1) and the source changes sides.
  ASSERT_EQ(listener_->SetOrientation(-1, 0, 0, 0, 1, 0, DS3D_IMMEDIATE), DS_OK);
  Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, 0, 0.001);
  EXPECT_NEAR(l.right, kSineRms * 0.5, 0.003);
  // Upside down (top -y), left and right change places.
  ASSERT_EQ(listener_->SetOrientation(-1, 0, 0, 0, -1, 0, DS3D_IMMEDIATE), DS_OK);
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, kSineRms * 0.5, 0.003);
  EXPECT_NEAR(l.right, 0, 0.001);
  // Head-relative sources ignore where the listener stands.
  ASSERT_EQ(s->SetMode(DS3DMODE_HEADRELATIVE, DS3D_IMMEDIATE), DS_OK);
  // The listener is still at (10, 0, 0), facing -x and upside down. A source at x = 1 heard on the
  // right at full level shows that neither the position nor the orientation enters in this mode.
  ASSERT_EQ(s->SetPosition(1, 0, 0, DS3D_IMMEDIATE), DS_OK);
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, 0, 0.001);
  EXPECT_NEAR(l.right, kSineRms, 0.003);
  // Without 3D processing the buffer plays centred at full level.
  ASSERT_EQ(s->SetMode(DS3DMODE_DISABLE, DS3D_IMMEDIATE), DS_OK);
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, kSineRms, 0.003);
  EXPECT_NEAR(l.right, kSineRms, 0.003);
}

TEST_F(DirectSoundTest, MaxDistanceEndsTheFallOffOrMutesWhenAsked) {
  IDirectSoundBuffer* plain = nullptr;
  IDirectSound3DBuffer* s = source3D(&plain);
  ASSERT_EQ(s->SetMaxDistance(5, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s->SetPosition(0, 0, 100, DS3D_IMMEDIATE), DS_OK);
  // Beyond the maximum distance the gain stays at its value there: 1/5 for a source 100 away,
  // where the plain fall-off would give 1/100.
  EXPECT_NEAR(Rms(dsoundtest::Render(4410), 0, 4410).left, kSineRms / 5, 0.002);
  // The first source would keep looping at a fifth of its level and spoil the check for exact
  // silence below.
  ASSERT_EQ(plain->Stop(), DS_OK);
  IDirectSound3DBuffer* muted = source3D(nullptr, DSBCAPS_MUTE3DATMAXDISTANCE);
  ASSERT_EQ(muted->SetMaxDistance(5, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(muted->SetPosition(0, 0, 6, DS3D_IMMEDIATE), DS_OK);
  EXPECT_EQ(Rms(dsoundtest::Render(4410), 0, 4410).left, 0.0);
}

TEST_F(DirectSoundTest, DeferredSettingsAreHeardOnlyAfterTheCommit) {
  IDirectSound3DBuffer* s = source3D();
  // The starting point is applied at once, on the left. The move to the right and the zero rolloff
  // that follow are left pending.
  ASSERT_EQ(s->SetPosition(-1, 0, 0, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s->SetPosition(1, 0, 0, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(listener_->SetRolloffFactor(0, DS3D_DEFERRED), DS_OK);
  // An immediate setting must take effect without carrying the pending ones along. The source is
  // still 1 away on the left with rolloff 1, so a minimum of 0.5 gives 0.5 / (0.5 + 0.5) = 0.5.
  ASSERT_EQ(s->SetMinDistance(0.5f, DS3D_IMMEDIATE), DS_OK);  // alone, at once
  D3DVECTOR p{};
  ASSERT_EQ(s->GetPosition(&p), DS_OK);
  EXPECT_EQ(p.x, 1.0f);  // the value set is answered before it is heard
  Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, kSineRms * 0.5, 0.003);  // still left, 1 away with min 0.5
  EXPECT_NEAR(l.right, 0, 0.001);
  // One commit on the listener applies what is pending both on the listener and on the source.
  // With rolloff 0 there is no fall-off, so the level returns to full, now on the right.
  ASSERT_EQ(listener_->CommitDeferredSettings(), DS_OK);
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, 0, 0.001);
  EXPECT_NEAR(l.right, kSineRms, 0.003);  // rolloff 0 now applies too
}

TEST_F(DirectSoundTest, ConeGivesFullInsideOutsideVolumeBeyondAndLinearMillibelsBetween) {
  // The angles set below are full widths, 90 and 180 degrees, so the limits lie at 45 and 90
  // degrees off the axis. 67.5 is midway, where half of the -2000 outside volume applies:
  // 10^(-1000 / 2000), about 0.316. A blend linear in amplitude would give 0.55 instead.
  struct Case {
    const char* facing;
    D3DVECTOR orientation;
    double gain;
  } cases[] = {
      {"towards the listener", {0, 0, -1}, 1},
      {"turned away", {0, 0, 1}, 0.1},
      {"sideways", {1, 0, 0}, 0.1},
      {"half-way between the angles",
       {std::sin(float(67.5 * kPi / 180)), 0, -std::cos(float(67.5 * kPi / 180))},
       std::pow(10, -0.5)},
  };
  IDirectSound3DBuffer* s = source3D();
  // The source stands at the minimum distance, straight ahead, so distance and pan both leave a
  // gain of 1 and the measured level comes from the cone alone.
  ASSERT_EQ(s->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s->SetConeAngles(90, 180, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s->SetConeOutsideVolume(-2000, DS3D_IMMEDIATE), DS_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facing);
    ASSERT_EQ(s->SetConeOrientation(c.orientation.x, c.orientation.y, c.orientation.z, DS3D_IMMEDIATE), DS_OK);
    const Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
    EXPECT_NEAR(l.left, kSineRms * c.gain, 0.003);
    EXPECT_NEAR(l.right, kSineRms * c.gain, 0.003);
  }
}

TEST_F(DirectSoundTest, ThreeDDefaultsAreDirectSounds) {
  IDirectSound3DBuffer* s = source3D();
  DS3DBUFFER b{};
  // These records carry their own size, which the caller fills in before the call so that the
  // callee knows how much it may write.
  b.dwSize = sizeof b;
  ASSERT_EQ(s->GetAllParameters(&b), DS_OK);
  EXPECT_EQ(b.dwInsideConeAngle, 360u);
  EXPECT_EQ(b.dwOutsideConeAngle, 360u);
  EXPECT_EQ(b.lConeOutsideVolume, 0);
  // The expected gains in the other 3D tests rest on these defaults: minimum distance 1, rolloff
  // 1, a listener facing +z with +y up, and a cone of 360 degrees that leaves no outside.
  EXPECT_EQ(b.flMinDistance, 1.0f);
  EXPECT_EQ(b.flMaxDistance, 1e9f);
  EXPECT_EQ(b.vConeOrientation.z, 1.0f);
  EXPECT_EQ(b.dwMode, DWORD(DS3DMODE_NORMAL));
  DS3DLISTENER l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(listener_->GetAllParameters(&l), DS_OK);
  EXPECT_EQ(l.vOrientFront.z, 1.0f);
  EXPECT_EQ(l.vOrientTop.y, 1.0f);
  EXPECT_EQ(l.flRolloffFactor, 1.0f);
  EXPECT_EQ(l.flDistanceFactor, 1.0f);
  EXPECT_EQ(l.flDopplerFactor, 1.0f);
}

// Each property's setter, its getter and the all-parameters record name the
// same field, for the 3D buffer and for the listener.
TEST_F(DirectSoundTest, EveryThreeDPropertyReadsBackThroughItsGetterAndTheRecord) {
  IDirectSound3DBuffer* s = source3D();
  // The settings are deferred and never committed, yet the getters must answer them. The values
  // differ between fields, so a setter or getter that touched the wrong field would show.
  ASSERT_EQ(s->SetPosition(1, 2, 3, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetVelocity(4, 5, 6, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetConeAngles(30, 200, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetConeOrientation(0, 1, 0, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetConeOutsideVolume(-1500, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetMinDistance(2.5f, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetMaxDistance(75, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(s->SetMode(DS3DMODE_HEADRELATIVE, DS3D_DEFERRED), DS_OK);
  D3DVECTOR v{};
  DWORD inside = 0, outside = 0, mode = 0;
  LONG volume = 0;
  D3DVALUE f = 0;
  ASSERT_EQ(s->GetPosition(&v), DS_OK);
  EXPECT_EQ(v.z, 3.0f);
  ASSERT_EQ(s->GetVelocity(&v), DS_OK);
  EXPECT_EQ(v.x, 4.0f);
  // Either output of GetConeAngles may be null, so one angle can be asked for alone. The
  // listener's GetOrientation differs and refuses a null for the top vector.
  ASSERT_EQ(s->GetConeAngles(&inside, nullptr), DS_OK);
  ASSERT_EQ(s->GetConeAngles(nullptr, &outside), DS_OK);
  EXPECT_EQ(inside, 30u);
  EXPECT_EQ(outside, 200u);
  ASSERT_EQ(s->GetConeOrientation(&v), DS_OK);
  EXPECT_EQ(v.y, 1.0f);
  ASSERT_EQ(s->GetConeOutsideVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -1500);
  ASSERT_EQ(s->GetMinDistance(&f), DS_OK);
  EXPECT_EQ(f, 2.5f);
  ASSERT_EQ(s->GetMaxDistance(&f), DS_OK);
  EXPECT_EQ(f, 75.0f);
  ASSERT_EQ(s->GetMode(&mode), DS_OK);
  EXPECT_EQ(mode, DWORD(DS3DMODE_HEADRELATIVE));
  DS3DBUFFER b{};
  b.dwSize = sizeof b;
  ASSERT_EQ(s->GetAllParameters(&b), DS_OK);
  EXPECT_EQ(b.vPosition.y, 2.0f);
  EXPECT_EQ(b.vVelocity.z, 6.0f);
  EXPECT_EQ(b.dwInsideConeAngle, 30u);
  EXPECT_EQ(b.dwOutsideConeAngle, 200u);
  EXPECT_EQ(b.vConeOrientation.y, 1.0f);
  EXPECT_EQ(b.lConeOutsideVolume, -1500);
  EXPECT_EQ(b.flMinDistance, 2.5f);
  EXPECT_EQ(b.flMaxDistance, 75.0f);
  EXPECT_EQ(b.dwMode, DWORD(DS3DMODE_HEADRELATIVE));
  // The record goes back in whole; a cone whose inside passes its outside is
  // refused and changes nothing.
  b.flMaxDistance = 50;
  b.vPosition = {-7, 0, 0};
  // The record just read, with two fields changed, must be accepted as it is. The velocity and
  // cone fields go back with the values they already had.
  ASSERT_EQ(s->SetAllParameters(&b, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(s->GetMaxDistance(&f), DS_OK);
  EXPECT_EQ(f, 50.0f);
  ASSERT_EQ(s->GetPosition(&v), DS_OK);
  EXPECT_EQ(v.x, -7.0f);
  EXPECT_EQ(s->SetConeAngles(300, 200, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  ASSERT_EQ(s->GetConeAngles(&inside, &outside), DS_OK);
  // The inside angle is still 30, so the refused pair (300, 200) was rejected as a whole.
  EXPECT_EQ(inside, 30u);

  ASSERT_EQ(listener_->SetPosition(1, 1, 1, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(listener_->SetVelocity(0, 0, 9, DS3D_DEFERRED), DS_OK);
  // Front +x and top +z are at right angles, which makes a valid frame different from the default
  // one.
  ASSERT_EQ(listener_->SetOrientation(1, 0, 0, 0, 0, 1, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(listener_->SetDistanceFactor(0.5f, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(listener_->SetRolloffFactor(2, DS3D_DEFERRED), DS_OK);
  ASSERT_EQ(listener_->SetDopplerFactor(3, DS3D_DEFERRED), DS_OK);
  D3DVECTOR front{}, top{};
  ASSERT_EQ(listener_->GetPosition(&v), DS_OK);
  EXPECT_EQ(v.y, 1.0f);
  ASSERT_EQ(listener_->GetVelocity(&v), DS_OK);
  EXPECT_EQ(v.z, 9.0f);
  ASSERT_EQ(listener_->GetOrientation(&front, &top), DS_OK);
  EXPECT_EQ(front.x, 1.0f);
  EXPECT_EQ(top.z, 1.0f);
  EXPECT_EQ(listener_->GetOrientation(&front, nullptr), DSERR_INVALIDPARAM);
  ASSERT_EQ(listener_->GetDistanceFactor(&f), DS_OK);
  EXPECT_EQ(f, 0.5f);
  ASSERT_EQ(listener_->GetRolloffFactor(&f), DS_OK);
  EXPECT_EQ(f, 2.0f);
  ASSERT_EQ(listener_->GetDopplerFactor(&f), DS_OK);
  EXPECT_EQ(f, 3.0f);
  DS3DLISTENER l{};
  l.dwSize = sizeof l;
  ASSERT_EQ(listener_->GetAllParameters(&l), DS_OK);
  EXPECT_EQ(l.vPosition.x, 1.0f);
  EXPECT_EQ(l.vVelocity.z, 9.0f);
  EXPECT_EQ(l.vOrientFront.x, 1.0f);
  EXPECT_EQ(l.vOrientTop.z, 1.0f);
  EXPECT_EQ(l.flDistanceFactor, 0.5f);
  EXPECT_EQ(l.flRolloffFactor, 2.0f);
  EXPECT_EQ(l.flDopplerFactor, 3.0f);
  // Zero is a legal rolloff and turns the fall-off with distance off; the range that is refused
  // starts above 10.
  l.flRolloffFactor = 0;
  ASSERT_EQ(listener_->SetAllParameters(&l, DS3D_IMMEDIATE), DS_OK);
  ASSERT_EQ(listener_->GetRolloffFactor(&f), DS_OK);
  EXPECT_EQ(f, 0.0f);
  // Front and top along one line span no frame.
  EXPECT_EQ(listener_->SetOrientation(0, 0, 1, 0, 0, 2, DS3D_IMMEDIATE), DSERR_INVALIDPARAM);
  ASSERT_EQ(listener_->GetOrientation(&front, &top), DS_OK);
  // Still the front set earlier, so the refused orientation did not replace half of the frame.
  EXPECT_EQ(front.x, 1.0f);
}

TEST_F(DirectSoundTest, LockAcrossTheEndReturnsTwoParts) {
  IDirectSoundBuffer* b = make(0, 1, 16, 44100, 1000);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 400 bytes from offset 800 of a 1,000-byte buffer split into 200 up to the end and 200 from the
  // start. The second part begins at offset 0, which is why p1 - p2 is 800 below.
  ASSERT_EQ(b->Lock(800, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 200u);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1) - static_cast<std::uint8_t*>(p2), 800);
  // The buffer starts silent.
  EXPECT_EQ(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(p2), static_cast<std::uint8_t*>(p2) + 200),
            std::vector<std::uint8_t>(200, 0));
  ASSERT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // This range fits before the end. p2 still holds the address from the lock above, so the null
  // check below shows that the call clears the second part.
  ASSERT_EQ(b->Lock(200, 400, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 400u);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(p2, nullptr);
  ASSERT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
  // A lock that wraps needs somewhere to put the second part.
  EXPECT_EQ(b->Lock(800, 400, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
  // An 8-bit buffer starts at its silence, 0x80.
  IDirectSoundBuffer* b8 = make(0, 2, 8, 11025, 64);
  ASSERT_EQ(b8->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(n1, 64u);
  EXPECT_EQ(static_cast<std::uint8_t*>(p1)[63], 0x80);
  ASSERT_EQ(b8->Unlock(p1, n1, p2, n2), DS_OK);
}

TEST_F(DirectSoundTest, DuplicatesShareTheSamplesAndPlayOnTheirOwn) {
  IDirectSoundBuffer* original = make(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 1, 16, 44100, 17640);
  // Set before duplicating, to show that the duplicate starts with the original's pan. The
  // duplicate then changes its own pan without moving the original, as the levels below confirm.
  ASSERT_EQ(original->SetPan(DSBPAN_LEFT), DS_OK);
  IDirectSoundBuffer* dup = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &dup), DS_OK);
  own(dup);
  LONG pan = 0;
  ASSERT_EQ(dup->GetPan(&pan), DS_OK);
  EXPECT_EQ(pan, DSBPAN_LEFT);
  ASSERT_EQ(dup->SetPan(DSBPAN_RIGHT), DS_OK);
  // Written through the original after duplicating: the duplicate hears it.
  FillSine(original, 1000, 0.5, 44100);
  ASSERT_EQ(dup->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, 0, 0.001);
  EXPECT_NEAR(l.right, kSineRms, 0.002);
  ASSERT_EQ(original->Play(0, 0, 0), DS_OK);
  ASSERT_EQ(dup->Stop(), DS_OK);
  // The original now plays alone for 2,205 frames and reaches byte 4,410. The duplicate was
  // stopped after 4,410 frames and stays at byte 8,820, so the two cursors are independent.
  l = Rms(dsoundtest::Render(2205), 0, 2205);
  EXPECT_NEAR(l.left, kSineRms, 0.002);
  EXPECT_NEAR(l.right, 0, 0.001);
  DWORD a = 0, b = 0;
  ASSERT_EQ(original->GetCurrentPosition(&a, nullptr), DS_OK);
  ASSERT_EQ(dup->GetCurrentPosition(&b, nullptr), DS_OK);
  EXPECT_EQ(a, 4410u);
  EXPECT_EQ(b, 8820u);
  // Releasing the original leaves the duplicate's samples in place.
  owned_.erase(std::find(owned_.begin(), owned_.end(), original));
  original->Release();
  ASSERT_EQ(dup->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_NEAR(Rms(dsoundtest::Render(4410), 0, 4410).right, kSineRms, 0.002);
}

TEST_F(DirectSoundTest, EveryRefusedArgumentIsRefused) {
  WAVEFORMATEX mono = Pcm(1, 16, 22050);
  WAVEFORMATEX stereo = Pcm(2, 16, 22050);
  WAVEFORMATEX adpcm = mono;
  // Only the tag differs from the valid mono format, so the expected DSERR_BADFORMAT can come from
  // nothing else. badBlock is made the same way, with a block of 4 where mono 16-bit needs 2.
  adpcm.wFormatTag = 2;
  WAVEFORMATEX bits24 = Pcm(1, 24, 22050);
  WAVEFORMATEX threeChannels = Pcm(3, 16, 22050);
  WAVEFORMATEX slow = Pcm(1, 16, 99);
  WAVEFORMATEX fast = Pcm(1, 16, 200001);
  WAVEFORMATEX badBlock = mono;
  badBlock.nBlockAlign = 4;
  // Returns just the result and releases a buffer that was created after all, so rows expecting
  // DS_OK leak nothing. The size argument lets rows try other description sizes: one ending before
  // guid3DAlgorithm is accepted, while 12 is refused.
  auto create = [&](DWORD flags, DWORD bytes, WAVEFORMATEX* f, DWORD size = sizeof(DSBUFFERDESC)) {
    DSBUFFERDESC d{size, flags, bytes, 0, f, GUID_NULL};
    IDirectSoundBuffer* b = nullptr;
    const HRESULT hr = ds_->CreateSoundBuffer(&d, &b, nullptr);
    if (b) b->Release();
    return hr;
  };
  // This buffer has no control flags and the next one has volume, pan and frequency. A row on
  // plain therefore tests a missing control, and a row on full tests the range of a value whose
  // control is present.
  IDirectSoundBuffer* plain = make(0, 1, 16, 22050, 1000);
  IDirectSoundBuffer* full = make(DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY, 1, 16, 22050, 1000);
  // Voice priorities and the terminate flags of Play are accepted only on a buffer created with
  // DSBCAPS_LOCDEFER, so their rows need this one.
  IDirectSoundBuffer* deferred = make(DSBCAPS_LOCDEFER, 1, 16, 22050, 1000);
  IDirectSound3DBuffer* s3 = source3D();
  void* p;
  DWORD n;
  // The lambdas capture by reference and run in table order in the loop at the end, not here.
  // Accepted calls leave their effect on the shared objects, such as the primary format or the
  // playing state, so new rows must not assume fresh ones.
  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    HRESULT expected;
  } cases[] = {
      {"no description",
       [&] {
         IDirectSoundBuffer* b = nullptr;
         return ds_->CreateSoundBuffer(nullptr, &b, nullptr);
       },
       DSERR_INVALIDPARAM},
      {"description size", [&] { return create(0, 1000, &mono, 12); }, DSERR_INVALIDPARAM},
      {"older description size is fine",
       [&] { return create(0, 1000, &mono, offsetof(DSBUFFERDESC, guid3DAlgorithm)); }, DS_OK},
      {"aggregation",
       [&] {
         // The description is valid, so the non-null outer pointer is the one reason left for
         // refusal. The device merely serves as such a pointer.
         DSBUFFERDESC d{sizeof d, 0, 1000, 0, &mono, GUID_NULL};
         IDirectSoundBuffer* b = nullptr;
         return ds_->CreateSoundBuffer(&d, &b, reinterpret_cast<IUnknown*>(ds_));
       },
       DSERR_NOAGGREGATION},
      {"no format", [&] { return create(0, 1000, nullptr); }, DSERR_INVALIDPARAM},
      {"not PCM", [&] { return create(0, 1000, &adpcm); }, DSERR_BADFORMAT},
      {"24 bits", [&] { return create(0, 1000, &bits24); }, DSERR_BADFORMAT},
      {"3 channels", [&] { return create(0, 1000, &threeChannels); }, DSERR_BADFORMAT},
      {"99 Hz", [&] { return create(0, 1000, &slow); }, DSERR_INVALIDPARAM},
      {"200,001 Hz", [&] { return create(0, 1000, &fast); }, DSERR_INVALIDPARAM},
      {"block align", [&] { return create(0, 1000, &badBlock); }, DSERR_INVALIDPARAM},
      {"3 bytes", [&] { return create(0, 3, &mono); }, DSERR_INVALIDPARAM},
      {"4 bytes is fine", [&] { return create(0, 4, &mono); }, DS_OK},
      {"above the largest size", [&] { return create(0, DSBSIZE_MAX + 1, &mono); }, DSERR_INVALIDPARAM},
      {"3D stereo", [&] { return create(DSBCAPS_CTRL3D, 1000, &stereo); }, DSERR_INVALIDPARAM},
      {"3D with pan", [&] { return create(DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN, 1000, &mono); }, DSERR_INVALIDPARAM},
      {"two locations", [&] { return create(DSBCAPS_LOCDEFER | DSBCAPS_LOCSOFTWARE, 1000, &mono); },
       DSERR_INVALIDPARAM},
      {"hardware secondary", [&] { return create(DSBCAPS_LOCHARDWARE, 1000, &mono); }, DSERR_INVALIDCALL},
      {"effects", [&] { return create(DSBCAPS_CTRLFX, 1000, &mono); }, DSERR_CONTROLUNAVAIL},
      {"primary with a size", [&] { return create(DSBCAPS_PRIMARYBUFFER, 1000, nullptr); }, DSERR_INVALIDPARAM},
      {"primary with a format", [&] { return create(DSBCAPS_PRIMARYBUFFER, 0, &stereo); }, DSERR_INVALIDPARAM},
      {"primary with frequency", [&] { return create(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLFREQUENCY, 0, nullptr); },
       DSERR_INVALIDPARAM},
      {"volume without its flag", [&] { return plain->SetVolume(-100); }, DSERR_CONTROLUNAVAIL},
      {"pan without its flag", [&] { return plain->SetPan(100); }, DSERR_CONTROLUNAVAIL},
      {"frequency without its flag", [&] { return plain->SetFrequency(11025); }, DSERR_CONTROLUNAVAIL},
      {"volume above 0", [&] { return full->SetVolume(1); }, DSERR_INVALIDPARAM},
      {"volume below -10000", [&] { return full->SetVolume(-10001); }, DSERR_INVALIDPARAM},
      {"pan beyond right", [&] { return full->SetPan(10001); }, DSERR_INVALIDPARAM},
      {"pan beyond left", [&] { return full->SetPan(-10001); }, DSERR_INVALIDPARAM},
      {"frequency 99", [&] { return full->SetFrequency(99); }, DSERR_INVALIDPARAM},
      {"frequency 200,001", [&] { return full->SetFrequency(200001); }, DSERR_INVALIDPARAM},
      {"position at the end", [&] { return plain->SetCurrentPosition(1000); }, DSERR_INVALIDPARAM},
      {"lock at the end", [&] { return plain->Lock(1000, 1, &p, &n, nullptr, nullptr, 0); }, DSERR_INVALIDPARAM},
      {"lock of 0 bytes", [&] { return plain->Lock(0, 0, &p, &n, nullptr, nullptr, 0); }, DSERR_INVALIDPARAM},
      {"lock larger than the buffer", [&] { return plain->Lock(0, 1001, &p, &n, nullptr, nullptr, 0); },
       DSERR_INVALIDPARAM},
      {"unlock outside", [&] { return plain->Unlock(&n, 4, nullptr, 0); }, DSERR_INVALIDPARAM},
      {"play reserved", [&] { return plain->Play(1, 0, 0); }, DSERR_INVALIDPARAM},
      {"priority without LOCDEFER", [&] { return plain->Play(0, 5, 0); }, DSERR_INVALIDPARAM},
      {"terminate without LOCDEFER", [&] { return plain->Play(0, 0, DSBPLAY_TERMINATEBY_TIME); }, DSERR_INVALIDPARAM},
      {"priority and terminate flags with LOCDEFER",
       [&] { return deferred->Play(0, 7, DSBPLAY_TERMINATEBY_TIME | DSBPLAY_TERMINATEBY_PRIORITY); }, DS_OK},
      {"hardware voice", [&] { return deferred->Play(0, 0, DSBPLAY_LOCHARDWARE); }, DSERR_INVALIDCALL},
      {"unknown play flag", [&] { return deferred->Play(0, 0, 0x100); }, DSERR_INVALIDPARAM},
      {"primary played once", [&] { return primary_->Play(0, 0, 0); }, DSERR_INVALIDPARAM},
      {"primary played looping", [&] { return primary_->Play(0, 0, DSBPLAY_LOOPING); }, DS_OK},
      {"primary locked", [&] { return primary_->Lock(0, 4, &p, &n, nullptr, nullptr, 0); }, DSERR_PRIOLEVELNEEDED},
      {"format of a secondary", [&] { return plain->SetFormat(&stereo); }, DSERR_INVALIDCALL},
      {"primary format not PCM", [&] { return primary_->SetFormat(&adpcm); }, DSERR_BADFORMAT},
      {"primary format", [&] { return primary_->SetFormat(&stereo); }, DS_OK},
      {"duplicate of the primary",
       [&] {
         IDirectSoundBuffer* d = nullptr;
         return ds_->DuplicateSoundBuffer(primary_, &d);
       },
       DSERR_INVALIDCALL},
      {"duplicate of nothing",
       [&] {
         IDirectSoundBuffer* d = nullptr;
         return ds_->DuplicateSoundBuffer(nullptr, &d);
       },
       DSERR_INVALIDPARAM},
      {"cone inside wider than outside", [&] { return s3->SetConeAngles(200, 100, DS3D_IMMEDIATE); },
       DSERR_INVALIDPARAM},
      {"cone above 360", [&] { return s3->SetConeAngles(0, 361, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"cone outside volume above 0", [&] { return s3->SetConeOutsideVolume(1, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"min distance 0", [&] { return s3->SetMinDistance(0, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"mode 3", [&] { return s3->SetMode(3, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"apply 2", [&] { return s3->SetPosition(0, 0, 0, 2); }, DSERR_INVALIDPARAM},
      {"position not a number", [&] { return s3->SetPosition(NAN, 0, 0, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"rolloff 10.5", [&] { return listener_->SetRolloffFactor(10.5f, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"distance factor 0", [&] { return listener_->SetDistanceFactor(0, DS3D_IMMEDIATE); }, DSERR_INVALIDPARAM},
      {"front parallel to top", [&] { return listener_->SetOrientation(0, 1, 0, 0, 2, 0, DS3D_IMMEDIATE); },
       DSERR_INVALIDPARAM},
      {"front of zero", [&] { return listener_->SetOrientation(0, 0, 0, 0, 1, 0, DS3D_IMMEDIATE); },
       DSERR_INVALIDPARAM},
      {"cooperative level 0", [&] { return ds_->SetCooperativeLevel(hwnd_, 0); }, DSERR_INVALIDPARAM},
      {"cooperative level without a window", [&] { return ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL); },
       DSERR_INVALIDPARAM},
      {"writing the primary", [&] { return ds_->SetCooperativeLevel(hwnd_, DSSCL_WRITEPRIMARY); }, DSERR_UNSUPPORTED},
      {"caps size",
       [&] {
         // dwSize stays zero, which is what gets refused.
         DSCAPS c{};
         return ds_->GetCaps(&c);
       },
       DSERR_INVALIDPARAM},
  };
  // EXPECT instead of ASSERT, so one wrong row does not hide those after it, and the label names
  // the row.
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
}

TEST_F(DirectSoundTest, BuffersNeedACooperativeLevelAndTheFormatNeedsPriority) {
  // A second device beside the fixture's, with no cooperative level set yet. A buffer cannot be
  // created in that state, however valid the description.
  IDirectSound8* fresh = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &fresh, nullptr), DS_OK);
  WAVEFORMATEX mono = Pcm(1, 16, 22050);
  DSBUFFERDESC d{sizeof d, 0, 1000, 0, &mono, GUID_NULL};
  IDirectSoundBuffer* b = nullptr;
  EXPECT_EQ(fresh->CreateSoundBuffer(&d, &b, nullptr), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(fresh->SetCooperativeLevel(hwnd_, DSSCL_NORMAL), DS_OK);
  // No DSBCAPS_CTRL3D here, so this primary buffer has no listener interface. It does not answer
  // IDirectSoundBuffer8 either, which secondary buffers do.
  DSBUFFERDESC pd{sizeof pd, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr, GUID_NULL};
  ASSERT_EQ(fresh->CreateSoundBuffer(&pd, &b, nullptr), DS_OK);
  WAVEFORMATEX stereo = Pcm(2, 16, 44100);
  EXPECT_EQ(b->SetFormat(&stereo), DSERR_PRIOLEVELNEEDED);
  IDirectSound3DListener* l = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&l)), E_NOINTERFACE);
  IDirectSoundBuffer8* b8 = nullptr;
  EXPECT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)), E_NOINTERFACE);
  // Raising the level on the device also counts for the primary buffer that already exists: the
  // format refused a few lines above is accepted on the same object.
  ASSERT_EQ(fresh->SetCooperativeLevel(hwnd_, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(b->SetFormat(&stereo), DS_OK);
  WAVEFORMATEX read{};
  DWORD written = 0;
  ASSERT_EQ(b->GetFormat(&read, sizeof read, &written), DS_OK);
  EXPECT_EQ(read.nSamplesPerSec, 44100u);
  EXPECT_EQ(written, sizeof(WAVEFORMATEX));
  b->Release();
  fresh->Release();
}

TEST_F(DirectSoundTest, ReferenceCountsAndInterfacesAreReal) {
  IDirectSoundBuffer* b = make(DSBCAPS_CTRL3D, 1, 16, 22050, 1000);
  IDirectSoundBuffer8* b8 = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&b8)), DS_OK);
  IDirectSound3DBuffer* b3 = nullptr;
  ASSERT_EQ(b8->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
  IKsPropertySet* ks = nullptr;
  ASSERT_EQ(b3->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks)), DS_OK);
  IUnknown* u1 = nullptr;
  IUnknown* u2 = nullptr;
  ASSERT_EQ(ks->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)), DS_OK);
  ASSERT_EQ(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)), DS_OK);
  // COM identifies an object by its IUnknown pointer, so asking through two different interfaces
  // must give the same address.
  EXPECT_EQ(u1, u2);  // one identity
  // One reference from creation, five from the queries (b8, b3, ks, u1, u2) and this one make 7,
  // counted jointly for all the interfaces. Releasing the five leaves 2, and the next Release
  // leaves the fixture's 1.
  EXPECT_EQ(b->AddRef(), 7u);
  for (IUnknown* i : std::initializer_list<IUnknown*>{b8, b3, ks, u1, u2}) i->Release();
  EXPECT_EQ(b->Release(), 1u);
  // A buffer without CTRL3D has no 3D interface; the device answers its own identities.
  IDirectSoundBuffer* flat = make(0, 1, 16, 22050, 1000);
  EXPECT_EQ(flat->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), E_NOINTERFACE);
  IDirectSound8* again = nullptr;
  ASSERT_EQ(ds_->QueryInterface(IID_IDirectSound8, reinterpret_cast<void**>(&again)), DS_OK);
  // The fixture's primary, listener and buffers are alive at this point, yet the device is down to
  // one reference. Buffers therefore do not count towards the device's references.
  EXPECT_EQ(again->Release(), 1u);
  // A buffer may outlive its device; it is silent then and goes away cleanly.
  IDirectSound8* other = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &other, nullptr), DS_OK);
  ASSERT_EQ(other->SetCooperativeLevel(hwnd_, DSSCL_PRIORITY), DS_OK);
  WAVEFORMATEX mono = Pcm(1, 16, 44100);
  DSBUFFERDESC d{sizeof d, 0, 8820, 0, &mono, GUID_NULL};
  // Not passed to own(), because the test releases it itself and checks the count that comes back.
  IDirectSoundBuffer* orphan = nullptr;
  ASSERT_EQ(other->CreateSoundBuffer(&d, &orphan, nullptr), DS_OK);
  FillSine(orphan, 1000, 0.5, 44100);
  ASSERT_EQ(orphan->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_GT(Rms(dsoundtest::Render(441), 0, 441).left, 0.3);
  // The last reference to the device goes while its buffer is still looping. The next render must
  // be exactly silent, and the buffer must still accept its own Release.
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(Rms(dsoundtest::Render(441), 0, 441).left, 0.0);
  EXPECT_EQ(orphan->Release(), 0u);
}

TEST_F(DirectSoundTest, CapsDescribeASoftwareMixer) {
  DSCAPS c{};
  c.dwSize = sizeof c;
  ASSERT_EQ(ds_->GetCaps(&c), DS_OK);
  // Compared for equality, so a flag too many fails as well as one missing; anything that promised
  // hardware mixing would be wrong here.
  const DWORD all = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                    DSCAPS_SECONDARY16BIT;
  EXPECT_EQ(c.dwFlags, all);
  // The same limits that buffer creation and SetFrequency enforce, where 99 and 200,001 are
  // refused.
  EXPECT_EQ(c.dwMinSecondarySampleRate, 100u);
  EXPECT_EQ(c.dwMaxSecondarySampleRate, 200000u);
  EXPECT_EQ(c.dwPrimaryBuffers, 1u);
  EXPECT_EQ(c.dwMaxHw3DAllBuffers, 0u);
  EXPECT_EQ(c.dwTotalHwMemBytes, 0u);
}

TEST_F(DirectSoundTest, BuffersOfAWindowWithoutFocusAreSilentUnlessGlobal) {
  // The two buffers are panned to opposite sides, so one render tells them apart: the left channel
  // carries the local buffer, the right one the global buffer.
  IDirectSoundBuffer* local = make(DSBCAPS_CTRLPAN, 1, 16, 44100, 8820);
  IDirectSoundBuffer* global = make(DSBCAPS_CTRLPAN | DSBCAPS_GLOBALFOCUS, 1, 16, 44100, 8820);
  FillSine(local, 1000, 0.5, 44100);
  FillSine(global, 1000, 0.5, 44100);
  ASSERT_EQ(local->SetPan(DSBPAN_LEFT), DS_OK);
  ASSERT_EQ(global->SetPan(DSBPAN_RIGHT), DS_OK);
  ASSERT_EQ(local->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(global->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  Levels l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, kSineRms, 0.002);
  EXPECT_NEAR(l.right, kSineRms, 0.002);
  // Another window of the program takes the focus.
  HWND other = CreateWindowExA(0, "Test.Sound", "other", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  // Showing the second window moves the focus away from hwnd_, the window given to
  // SetCooperativeLevel.
  ShowWindow(other, SW_SHOW);
  DWORD status = 0;
  ASSERT_EQ(local->GetStatus(&status), DS_OK);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);  // still playing, only not heard
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_EQ(l.left, 0.0);
  EXPECT_NEAR(l.right, kSineRms, 0.002);
  // An SDL focus event gives it back.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  // The event must name the SDL window behind hwnd_. It takes effect when the message loop below
  // pumps the queue, not when it is pushed.
  e.window.windowID = SDL_GetWindowID(PlatformSdlWindow(hwnd_));
  SDL_PushEvent(&e);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  l = Rms(dsoundtest::Render(4410), 0, 4410);
  EXPECT_NEAR(l.left, kSineRms, 0.002);
  // The fixture destroys only hwnd_, so this window has to be closed here.
  DestroyWindow(other);
}

// ---- EAX

class EaxTest : public DirectSoundTest {
 protected:
  // The base set-up runs first, since make() needs the device. The 128-byte buffer is never played
  // and only gives access to the property set; listener properties reach the whole device, so they
  // affect the separate buffers that burst() creates.
  void SetUp() override {
    DirectSoundTest::SetUp();
    IDirectSoundBuffer* b = make(DSBCAPS_STATIC | DSBCAPS_CTRL3D, 1, 16, 44100, 128);
    IDirectSound3DBuffer* b3 = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    own(b3);
    ASSERT_EQ(b3->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks_)), DS_OK);
    own(ks_);
  }
  // The room level is in hundredths of a decibel, from -10000 (no reverb) to 0. Without the
  // deferred bit in the property number the change applies at once.
  HRESULT setRoom(LONG room) {
    return ks_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ROOM, nullptr, 0, &room, sizeof room);
  }
  HRESULT setDecay(float seconds) {
    return ks_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_DECAYTIME, nullptr, 0, &seconds,
                    sizeof seconds);
  }
  // A 20 ms burst from a 3D source in front, then silence: the render from its start.
  std::vector<std::int16_t> burst(std::size_t frames) {
    // 882 frames are 20 ms, or 20 whole cycles. Each call makes a new buffer, and the buffer does
    // not loop, so whatever sounds after frame 882 comes from the reverb. A tail left by an
    // earlier burst would be included, so callers let it die away first.
    IDirectSoundBuffer* b = make(DSBCAPS_CTRL3D, 1, 16, 44100, 882 * 2);
    FillSine(b, 1000, 0.5, 44100);
    IDirectSound3DBuffer* b3 = nullptr;
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
    own(b3);
    // Straight ahead at the minimum distance, where the direct sound has full gain on both sides.
    EXPECT_EQ(b3->SetPosition(0, 0, 1, DS3D_IMMEDIATE), DS_OK);
    EXPECT_EQ(b->Play(0, 0, 0), DS_OK);
    return dsoundtest::Render(frames);
  }
  // Seconds from the burst's end until the tail falls 60 dB below its level just after.
  static double TailSeconds(const std::vector<std::int16_t>& pcm) {
    // The reference window starts 1,764 frames (40 ms) after the burst, and the time returned is
    // counted from there. Windows of 441 frames hold 10 whole cycles of 1 kHz, so the result moves
    // in steps of 0.01 s.
    const std::size_t window = 441, start = 882 + 441 * 4;
    const double first = Rms(pcm, start, window).left;
    for (std::size_t at = start; at + window <= pcm.size() / 2; at += window)
      if (Rms(pcm, at, window).left < first / 1000) return double(at - start) / 44100;
    // The level never fell by a factor of 1,000 within the render, or the first window was already
    // silent. The huge value makes the caller's comparison fail in both cases.
    return 1e9;
  }
  IKsPropertySet* ks_ = nullptr;
};

TEST_F(EaxTest, ListenerPropertiesAreSupportedStoredAndReadBack) {
  ULONG support = 0;
  ASSERT_EQ(ks_->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, &support),
            DS_OK);
  EXPECT_EQ(support, ULONG(KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET));
  // An unknown property set and an unknown number within a known set have different error codes.
  // EAX buffer properties belong to the first kind here.
  EXPECT_EQ(ks_->QuerySupport(DSPROPSETID_EAX20_BufferProperties, 1, &support), E_PROP_SET_UNSUPPORTED);
  EXPECT_EQ(ks_->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, 16, &support), E_PROP_ID_UNSUPPORTED);

  EAXLISTENERPROPERTIES read{};
  ULONG got = 0;
  ASSERT_EQ(ks_->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0, &read,
                     sizeof read, &got),
            DS_OK);
  EXPECT_EQ(got, sizeof read);
  // The defaults must be read before anything is set: room -1000 and a decay of 1.49 s.
  EXPECT_EQ(read.lRoom, -1000);
  EXPECT_FLOAT_EQ(read.flDecayTime, 1.49f);
  EXPECT_EQ(read.dwFlags, DWORD(EAXLISTENER_DEFAULTFLAGS));

  EAXLISTENERPROPERTIES all{-500, -200, 1.5f, 3.0f, 0.5f, -1000, 0.02f, 100, 0.04f, 7, 20.0f, 0.5f, -10.0f, 0};
  ASSERT_EQ(ks_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0, &all,
                     sizeof all),
            DS_OK);
  // Setting single properties after the full record must change just those two fields, so the
  // expected record is the one written with the two replaced.
  ASSERT_EQ(setRoom(-2500), DS_OK);
  ASSERT_EQ(setDecay(7.5f), DS_OK);
  ASSERT_EQ(ks_->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0, &read,
                     sizeof read, &got),
            DS_OK);
  EAXLISTENERPROPERTIES expected = all;
  expected.lRoom = -2500;
  expected.flDecayTime = 7.5f;
  // The record consists of 4-byte fields without padding, so a byte comparison covers them all.
  EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0);
  LONG room = 0;
  // The deferred bit is part of the property number. On a read it must not matter: the room value
  // comes back as usual.
  ASSERT_EQ(
      ks_->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ROOM | DSPROPERTY_EAXLISTENER_DEFERRED,
               nullptr, 0, &room, sizeof room, &got),
      DS_OK);
  EXPECT_EQ(room, -2500);
  EXPECT_EQ(got, 4u);
}

TEST_F(EaxTest, ValuesOutsideTheirRangesAreRefusedAndChangeNothing) {
  // Each edit pushes one field of an otherwise valid record past its range, so that field alone
  // can cause the refusal. The label names it if the value is accepted.
  struct Case {
    const char* field;
    std::function<void(EAXLISTENERPROPERTIES&)> edit;
  } cases[] = {
      {"room above 0", [](auto& p) { p.lRoom = 1; }},
      {"room below -10000", [](auto& p) { p.lRoom = -10001; }},
      {"room HF above 0", [](auto& p) { p.lRoomHF = 1; }},
      {"rolloff 10.5", [](auto& p) { p.flRoomRolloffFactor = 10.5f; }},
      {"decay 0.05", [](auto& p) { p.flDecayTime = 0.05f; }},
      {"decay 20.5", [](auto& p) { p.flDecayTime = 20.5f; }},
      {"decay not a number", [](auto& p) { p.flDecayTime = NAN; }},
      {"decay HF ratio 2.1", [](auto& p) { p.flDecayHFRatio = 2.1f; }},
      {"reflections 1001", [](auto& p) { p.lReflections = 1001; }},
      {"reflections delay 0.31", [](auto& p) { p.flReflectionsDelay = 0.31f; }},
      {"reverb 2001", [](auto& p) { p.lReverb = 2001; }},
      {"reverb delay 0.11", [](auto& p) { p.flReverbDelay = 0.11f; }},
      {"environment 26", [](auto& p) { p.dwEnvironment = 26; }},
      {"environment size 0.5", [](auto& p) { p.flEnvironmentSize = 0.5f; }},
      {"diffusion 1.1", [](auto& p) { p.flEnvironmentDiffusion = 1.1f; }},
      {"air absorption -101", [](auto& p) { p.flAirAbsorptionHF = -101.0f; }},
      {"reserved flags", [](auto& p) { p.dwFlags = 0x40; }},
  };
  EAXLISTENERPROPERTIES before{};
  ULONG got;
  ASSERT_EQ(ks_->Get(DSPROPSETID_EAX20_ListenerProperties, 1, nullptr, 0, &before, sizeof before, &got), DS_OK);
  for (const Case& c : cases) {
    // Starts from a fresh copy, so the bad value of one case does not carry over to the next.
    EAXLISTENERPROPERTIES p = before;
    c.edit(p);
    EXPECT_EQ(ks_->Set(DSPROPSETID_EAX20_ListenerProperties, 1, nullptr, 0, &p, sizeof p), DSERR_INVALIDPARAM)
        << c.field;
  }
  EXPECT_EQ(setRoom(100), DSERR_INVALIDPARAM);
  EXPECT_EQ(setDecay(0.0f), DSERR_INVALIDPARAM);
  // A record 4 bytes too short is refused as a whole; its leading fields are not taken.
  EXPECT_EQ(ks_->Set(DSPROPSETID_EAX20_ListenerProperties, 1, nullptr, 0, &before, sizeof before - 4),
            DSERR_INVALIDPARAM);
  EXPECT_EQ(ks_->Set(DSPROPSETID_EAX20_ListenerProperties, 99, nullptr, 0, &before, 4), E_PROP_ID_UNSUPPORTED);
  EAXLISTENERPROPERTIES after{};
  ASSERT_EQ(ks_->Get(DSPROPSETID_EAX20_ListenerProperties, 1, nullptr, 0, &after, sizeof after, &got), DS_OK);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof after), 0);
}

TEST_F(EaxTest, RoomOffLeavesTheSignalDry) {
  ASSERT_EQ(setRoom(-10000), DS_OK);
  const auto pcm = burst(44100);
  // The first 882 frames are the burst itself. The check from frame 900 leaves a margin of 18
  // frames and then demands exact zeros.
  EXPECT_GT(Rms(pcm, 0, 882).left, 0.3);
  EXPECT_EQ(Rms(pcm, 900, 44100 - 900).left, 0.0);
  // With a room it rings on; back at -10000 the tail rings out and then all is dry again.
  ASSERT_EQ(setRoom(-1000), DS_OK);
  EXPECT_GT(Rms(burst(44100), 900, 4410).left, 0.001);
  ASSERT_EQ(setRoom(-10000), DS_OK);
  dsoundtest::Render(5 * 44100);
  // Exact silence again after the burst: at -10000 the voice sends nothing into the reverb, and
  // the earlier tail has completely gone.
  EXPECT_EQ(Rms(burst(44100), 900, 44100 - 900).left, 0.0);
}

TEST_F(EaxTest, AHigherRoomAddsATailThatFollowsTheDecayTime) {
  ASSERT_EQ(setRoom(0), DS_OK);
  ASSERT_EQ(setDecay(0.5f), DS_OK);
  // The render must be longer than the decay, or TailSeconds would not find the 60 dB drop: 3 s
  // for a decay of 0.5 s, and 5 s for one of 2 s.
  const auto shortTail = burst(3 * 44100);
  const double tShort = TailSeconds(shortTail);
  ASSERT_EQ(setDecay(2.0f), DS_OK);
  dsoundtest::Render(5 * 44100);  // let the last tail die away
  const auto longTail = burst(5 * 44100);
  const double tLong = TailSeconds(longTail);
  // The window starts 10 ms after the burst, so the direct sound is not part of it.
  EXPECT_GT(Rms(shortTail, 882 + 441, 4410).left, 0.01);
  EXPECT_NEAR(tShort, 0.5, 0.2);
  EXPECT_NEAR(tLong, 2.0, 0.5);
  // A lower room sends less.
  ASSERT_EQ(setRoom(-2000), DS_OK);
  dsoundtest::Render(5 * 44100);
  const auto quiet = burst(44100);
  // Same decay and same window, with the room lowered from 0 to -2000: the tail should shrink by
  // 10^(-2000 / 2000), to a tenth.
  EXPECT_NEAR(Rms(quiet, 882 + 441, 4410).left / Rms(longTail, 882 + 441, 4410).left, 0.1, 0.02);
}

// ---- creation, the device list and failures

TEST(DirectSoundDevices, EnumerationStartsWithThePrimaryDriverAndItsGuidsOpenDevices) {
  struct Seen {
    std::vector<LPGUID> guids;
    std::vector<std::string> names;
  } seen;
  // Captures nothing, so it converts to the plain function pointer the API expects; its results
  // travel through the context pointer. Returning TRUE keeps the enumeration going.
  auto cb = [](LPGUID g, LPCSTR desc, LPCSTR, LPVOID ctx) -> BOOL {
    auto* s = static_cast<Seen*>(ctx);
    s->guids.push_back(g);
    s->names.push_back(desc);
    return TRUE;
  };
  ASSERT_EQ(DirectSoundEnumerateA(cb, &seen), DS_OK);
  ASSERT_FALSE(seen.guids.empty());
  // The first entry stands for the default device and has no GUID. The loop below therefore starts
  // at 1, where the pointers can be followed.
  EXPECT_EQ(seen.guids[0], nullptr);
  EXPECT_EQ(seen.names[0], "Primary Sound Driver");
  // There is no fixture behind these tests, so offline mixing is switched on here and the hooks
  // are reset at the end.
  dsoundtest::UseOfflineMixer(true);
  Seen again;
  ASSERT_EQ(DirectSoundEnumerateA(cb, &again), DS_OK);
  ASSERT_EQ(again.guids.size(), seen.guids.size());
  for (std::size_t i = 1; i < seen.guids.size(); ++i) {
    // Compares the pointers, not the values they point to. The GUIDs must stay at the same address
    // after the enumeration has returned, since the next call passes the stored pointer on.
    EXPECT_EQ(again.guids[i], seen.guids[i]) << "a GUID moved";
    IDirectSound8* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate8(seen.guids[i], &ds, nullptr), DS_OK);
    ds->Release();
  }
  const GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  IDirectSound8* ds = nullptr;
  EXPECT_EQ(DirectSoundCreate8(&unknown, &ds, nullptr), DSERR_NODRIVER);
  // A failed creation leaves the output null, so a caller cannot pick up a stale device.
  EXPECT_EQ(ds, nullptr);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, reinterpret_cast<IUnknown*>(&seen)), DSERR_NOAGGREGATION);
  EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  // Stopping the enumeration at the first entry.
  int calls = 0;
  ASSERT_EQ(DirectSoundEnumerateA(
                [](LPGUID, LPCSTR, LPCSTR, LPVOID c) -> BOOL {
                  ++*static_cast<int*>(c);
                  return FALSE;
                },
                &calls),
            DS_OK);
  // Returning FALSE ends the list after one entry, and the enumeration still reports DS_OK.
  EXPECT_EQ(calls, 1);
  dsoundtest::ResetAll();
}

TEST(DirectSoundDevices, TheEaxModuleCreatesDevicesUnlessItIsAbsent) {
  dsoundtest::UseOfflineMixer(true);
  HMODULE eax = LoadLibraryA("EAX.DLL");
  ASSERT_NE(eax, nullptr);
  auto create =
      reinterpret_cast<LPEAXDIRECTSOUNDCREATE8>(reinterpret_cast<void*>(GetProcAddress(eax, "EAXDirectSoundCreate8")));
  ASSERT_NE(create, nullptr);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(create(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->Release(), 0u);
  FreeLibrary(eax);
  dsoundtest::SetEaxModuleAbsent(true);
  // While the hook is on, both spellings must fail: the module name is matched without regard to
  // case and with or without its extension.
  EXPECT_EQ(LoadLibraryA("EAX.DLL"), nullptr);
  EXPECT_EQ(LoadLibraryA("eax"), nullptr);
  dsoundtest::SetEaxModuleAbsent(false);
  EXPECT_NE(LoadLibraryA("eax.dll"), nullptr);
  dsoundtest::ResetAll();
}

TEST(DirectSoundDevices, AnOutputSdlCannotOpenFailsCreation) {
  // Online: SDL's dummy driver opens; a driver that does not exist does not.
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied because the pointer from getenv may stop being valid once setenv changes the variable.
  // saved is used later only to tell a variable that was unset from one that was empty.
  const std::string driver = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  // The device has to go completely before the driver name changes, so that the next creation
  // opens the output anew and sees the new name.
  EXPECT_EQ(ds->Release(), 0u);
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
  // Creation must work again after the failure, so a failed opening may leave nothing behind that
  // blocks the next one.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  EXPECT_EQ(ds->Release(), 0u);
  if (saved)
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

TEST(DirectSoundDevices, BuffersComeAndGoWhileTheAudioCallbackMixes) {
  // Online on SDL's dummy driver, whose thread calls the mixer in real time.
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Test.Sound.Online";
  RegisterClassA(&wc);
  HWND hwnd =
      CreateWindowExA(0, "Test.Sound.Online", "online", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  // Taken before the device exists and compared once everything is released, as the fixture does
  // for the other tests.
  const std::size_t before = dsoundtest::LiveObjectCount();
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(hwnd, DSSCL_EXCLUSIVE), DS_OK);
  DSBUFFERDESC pd{sizeof pd, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  IDirectSound3DListener* listener = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listener)), DS_OK);
  WAVEFORMATEX f = Pcm(1, 16, 22050);
  DSBUFFERDESC d{sizeof d, DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCDEFER, 4410, 0, &f, GUID_NULL};
  std::vector<IDirectSoundBuffer*> live;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  // Runs for 150 ms of real time, not a set number of rounds. i varies the work: positions step
  // through seven places, and even rounds play once while odd ones loop, so some voices end by
  // themselves while others have to be cut off.
  for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
    IDirectSoundBuffer* dup = nullptr;
    ASSERT_EQ(ds->DuplicateSoundBuffer(b, &dup), DS_OK);
    for (IDirectSoundBuffer* x : {b, dup}) {
      IDirectSound3DBuffer* b3 = nullptr;
      ASSERT_EQ(x->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&b3)), DS_OK);
      b3->SetPosition(float(i % 7), 0, 1, DS3D_DEFERRED);
      // The buffer stays alive through x, and its pending position waits for the commit below, so
      // the 3D interface can go at once.
      b3->Release();
      x->Play(0, 0, i % 2 ? DSBPLAY_LOOPING : 0);
      live.push_back(x);
    }
    listener->CommitDeferredSettings();
    // Keeps at most 16 buffers, releasing the oldest first. An original therefore goes before its
    // duplicate, which may still be playing the shared samples on the audio thread.
    while (live.size() > 16) {  // released while they may be mixing
      live.front()->Release();
      live.erase(live.begin());
    }
    // Gives the audio thread time to mix between two rounds of changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (IDirectSoundBuffer* b : live) b->Release();
  listener->Release();
  primary->Release();
  EXPECT_EQ(ds->Release(), 0u);
  // Released buffers must really be gone, including those that were playing when their last
  // reference went.
  EXPECT_EQ(dsoundtest::LiveObjectCount(), before);
  DestroyWindow(hwnd);
  if (saved)
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(DirectSoundTest, InjectedFailuresAnswerOnceEach) {
  const HRESULT kFail = DSERR_GENERIC;
  WAVEFORMATEX mono = Pcm(1, 16, 44100);
  IDirectSoundBuffer* b = make(DSBCAPS_CTRL3D, 1, 16, 44100, 128);
  IKsPropertySet* ks = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks)), DS_OK);
  own(ks);
  void* p;
  DWORD n;
  ULONG s;
  LONG room = -100;
  struct Case {
    const char* call;
    std::function<HRESULT()> run;
  } cases[] = {
      {"DirectSoundCreate8",
       [&] {
         IDirectSound8* d = nullptr;
         const HRESULT hr = DirectSoundCreate8(nullptr, &d, nullptr);
         if (d) d->Release();
         return hr;
       }},
      {"PrimaryHardware",
       [&] {
         // DSBCAPS_LOCHARDWARE makes the injected hardware failure reach the caller. The request
         // itself is valid and shares the fixture's primary buffer, so the extra reference is
         // given back at once.
         DSBUFFERDESC d{sizeof d, DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D, 0, 0, nullptr,
                        GUID_NULL};
         IDirectSoundBuffer* pb = nullptr;
         const HRESULT hr = ds_->CreateSoundBuffer(&d, &pb, nullptr);
         if (pb) pb->Release();
         return hr;
       }},
      {"SetFormat", [&] { return primary_->SetFormat(&mono); }},
      {"CreateSoundBuffer",
       [&] {
         DSBUFFERDESC d{sizeof d, 0, 100, 0, &mono, GUID_NULL};
         IDirectSoundBuffer* nb = nullptr;
         const HRESULT hr = ds_->CreateSoundBuffer(&d, &nb, nullptr);
         if (nb) nb->Release();
         return hr;
       }},
      {"DuplicateSoundBuffer",
       [&] {
         IDirectSoundBuffer* d = nullptr;
         const HRESULT hr = ds_->DuplicateSoundBuffer(b, &d);
         if (d) d->Release();
         return hr;
       }},
      {"Lock",
       [&] {
         const HRESULT hr = b->Lock(0, 4, &p, &n, nullptr, nullptr, 0);
         // p and n are meaningful only after a successful lock, and a lock that succeeded is
         // closed again so the next run starts clean.
         if (SUCCEEDED(hr)) b->Unlock(p, n, nullptr, 0);
         return hr;
       }},
      {"QuerySupport", [&] { return ks->QuerySupport(DSPROPSETID_EAX20_ListenerProperties, 1, &s); }},
      {"Set", [&] { return ks->Set(DSPROPSETID_EAX20_ListenerProperties, 2, nullptr, 0, &room, 4); }},
  };
  for (const Case& c : cases) {
    // With these arguments the failure lets one call through, hits the second and is then used up.
    // Each row is therefore run three times, which is why the lambdas clean up after themselves.
    dsoundtest::InjectFailure(c.call, kFail, 1, 1);
    EXPECT_EQ(c.run(), DS_OK) << c.call << ": the skipped call";
    EXPECT_EQ(c.run(), kFail) << c.call;
    EXPECT_EQ(c.run(), DS_OK) << c.call << ": once only";
  }
  // Without LOCHARDWARE the primary is created though hardware fails.
  dsoundtest::InjectFailure("PrimaryHardware", kFail, 5);
  DSBUFFERDESC d{sizeof d, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* pb = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&d, &pb, nullptr), DS_OK);
  own(pb);
}

TEST_F(DirectSoundTest, ThreeDVoicesSendToTheReverbAndFlatOnesDoNot) {
  IDirectSoundBuffer* flat = make(0, 1, 16, 44100, 8820);
  IDirectSoundBuffer* spatial = nullptr;
  source3D(&spatial);
  ASSERT_EQ(flat->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Each reading is a snapshot, so f and s keep the state from before EAX is used. The test sits
  // on the plain fixture because it needs a device whose room has not been set.
  const dsoundtest::VoiceMix f = dsoundtest::ReadVoice(flat);
  const dsoundtest::VoiceMix s = dsoundtest::ReadVoice(spatial);
  EXPECT_TRUE(f.playing);
  EXPECT_EQ(f.reverbSend, 0.0f);
  EXPECT_EQ(s.reverbSend, 0.0f);  // dry until the program uses EAX
  IKsPropertySet* ks = nullptr;
  ASSERT_EQ(spatial->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks)), DS_OK);
  own(ks);
  LONG room = -1000;
  ASSERT_EQ(ks->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ROOM, nullptr, 0, &room, 4), DS_OK);
  // The send follows the room level: 10^(-1000 / 2000), about 0.316. The property was set through
  // the 3D buffer but belongs to the listener; the flat buffer still sends nothing.
  EXPECT_NEAR(dsoundtest::ReadVoice(spatial).reverbSend, std::pow(10.0f, -1000 / 2000.0f), 1e-4);
  EXPECT_EQ(dsoundtest::ReadVoice(flat).reverbSend, 0.0f);
  EXPECT_NEAR(s.left, 1.0f, 1e-4);
}

}  // namespace
