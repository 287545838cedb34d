// Music through the filter graph, rendered offline: a generated WMA track
// against its own decode, the controls, seeking, events, volume, and files
// that are missing, empty, cut short or broken.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_testhooks.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/dsound/eax.h"
#include "platform/win32/windows.h"
#include "tools/makedata/music.h"

namespace {

namespace fs = std::filesystem;
// Counted in frames, not samples: dsoundtest::Render(kStep) gives back 2 * kStep 16-bit values,
// left and right in turn. Offsets into the reference are written as multiples of it, so 10 * kStep
// is frame 22050, or 0.5 s at 44100 Hz.
constexpr std::size_t kStep = 2205;  // the music player's update, 50 ms

// The track decoded straight with FFmpeg, interleaved: what the graph must play.
std::vector<float> Decode(const std::string& path) {
  // Stays empty if the file can't be opened; SetUpTestSuite's size check then fails the whole
  // suite.
  std::vector<float> out;
  AVFormatContext* f = nullptr;
  if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return out;
  avformat_find_stream_info(f, nullptr);
  const AVCodec* dec = nullptr;
  const int s = av_find_best_stream(f, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
  AVCodecContext* c = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(c, f->streams[s]->codecpar);
  avcodec_open2(c, dec, nullptr);
  AVPacket* p = av_packet_alloc();
  AVFrame* fr = av_frame_alloc();
  auto take = [&] {
    while (avcodec_receive_frame(c, fr) == 0) {
      // The decoder must deliver planar float, one array per channel, because the loop below reads
      // data[0] and data[1] as separate float arrays and weaves them into left, right, left,
      // right.
      EXPECT_EQ(fr->format, AV_SAMPLE_FMT_FLTP);
      for (int i = 0; i < fr->nb_samples; ++i) {
        out.push_back(reinterpret_cast<float*>(fr->data[0])[i]);
        out.push_back(reinterpret_cast<float*>(fr->data[1])[i]);
      }
    }
  };
  // Frames are drained after each packet, since a decoder whose output isn't collected may refuse
  // the next packet. Packets of other streams are dropped, but still unreferenced.
  while (av_read_frame(f, p) >= 0) {
    if (p->stream_index == s) avcodec_send_packet(c, p);
    av_packet_unref(p);
    take();
  }
  // A null packet tells the decoder that the input is over, so it hands out the frames it was
  // still holding. Without this the reference would lack the end of the track, and the frame
  // counts taken from it would be short.
  avcodec_send_packet(c, nullptr);
  take();
  av_frame_free(&fr);
  av_packet_free(&p);
  avcodec_free_context(&c);
  avformat_close_input(&f);
  return out;
}

// Loudness relative to full scale, from 0 to 1. The result is exactly 0.0 only when the samples
// are all zero, which lets the tests compare with EXPECT_EQ to demand true silence. An empty
// vector gives 0 rather than a division by zero.
double Rms(const std::vector<std::int16_t>& pcm) {
  double sum = 0;
  for (std::int16_t v : pcm) sum += double(v) * v;
  return pcm.empty() ? 0 : std::sqrt(sum / pcm.size()) / 32768;
}

// Fixture around one filter graph. The track file and its reference decode are made once and
// shared by the tests, which only read them; the graph, its interfaces and the source are made
// anew for each test. A test normally calls load(), runs the graph, pulls sound with
// dsoundtest::Render and compares it with Expected() for the same frames.
class MusicTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folders, which TearDownTestSuite deletes whole.
    dir_ = fs::temp_directory_path() / ("cm_music_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "Music");
    const makedata::MusicTrack track{"t.wma", 3.0, 120, 60, false, 1};
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(makedata::EncodeWma(makedata::SynthesiseTrack(track, 44100), 44100, bytes, error)) << error;
    Write("Music/track.wma", bytes);
    reference_ = new std::vector<float>(Decode((dir_ / "Music/track.wma").string()));
    // 2 * 44100 * 2 = 176400 floats, so more than two seconds of stereo. The tests that seek to
    // one and two seconds rely on this length, and an empty result from Decode() stops here too.
    ASSERT_GT(reference_->size(), 2u * 44100 * 2);
  }
  static void TearDownTestSuite() {
    delete reference_;
    fs::remove_all(dir_);
  }
  // The name is relative to the fixture folder, and an existing file of that name is replaced.
  static void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream o(dir_ / name, std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::vector<std::uint8_t> TrackBytes() {
    std::ifstream i(dir_ / "Music/track.wma", std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
  }
  // A Windows-shaped path under the fixture folder, case and separators as the game writes them.
  static std::u16string WinPath(const std::string& rest) {
    // The backslash is joined onto a native folder path, so the code under test has to cope with
    // both separators in one string. Each byte becomes one UTF-16 unit, which holds for ASCII
    // names.
    std::string s = dir_.string() + "\\" + rest;
    return std::u16string(s.begin(), s.end());
  }

  void SetUp() override {
    // Taken before the graph exists, so that TearDown can ask for exactly this count again once
    // the test has let go of its objects.
    baseLive_ = dshowtest::LiveObjectCount();
    // With the offline mixer, sound advances only by the frames a test asks Render for, which
    // makes positions and completions exact and independent of the clock.
    dsoundtest::UseOfflineMixer(true);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    // Each QueryInterface adds a reference of its own to the graph object, so all five pointers
    // have to be released in TearDown.
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events_)), S_OK);
    ASSERT_EQ(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_)), S_OK);
  }
  void TearDown() override {
    // Null when the test never loaded a track, or when it released the source itself and cleared
    // the pointer.
    if (source_) source_->Release();
    // The null check matters because GoogleTest runs TearDown even when an ASSERT in SetUp stopped
    // half-way, leaving the later pointers unset.
    for (IUnknown* u : std::initializer_list<IUnknown*>{audio_, events_, seeking_, control_, graph_})
      if (u) u->Release();
    CoUninitialize();
    // Compared only after the fixture's references are gone. A test that forgets to release a pin,
    // an enumerator or a filter therefore fails here, not at the line that forgot it.
    EXPECT_EQ(dshowtest::LiveObjectCount(), baseLive_) << "a filter graph object leaked";
    dshowtest::ResetAll();
    dsoundtest::ResetAll();
  }

  // AddSourceFilter and Render of its first pin.
  HRESULT load(const std::u16string& path) {
    // Stores the new source in source_ without releasing an earlier one, so a test that loads
    // twice must first release the old filter. The pointer stays set when Render fails below,
    // which lets a test try the same source again.
    HRESULT hr = graph_->AddSourceFilter(path.c_str(), path.c_str(), &source_);
    if (FAILED(hr)) return hr;
    IEnumPins* pins = nullptr;
    EXPECT_EQ(source_->EnumPins(&pins), S_OK);
    IPin* pin = nullptr;
    ULONG got = 0;
    EXPECT_EQ(pins->Next(1, &pin, &got), S_OK);
    pins->Release();
    hr = graph_->Render(pin);
    pin->Release();
    return hr;
  }
  // Empties the event queue without waiting and counts the completions in it. Events are consumed,
  // so a second call reports only what arrived since the first; other event codes are dropped.
  int completions() {
    int n = 0;
    LONG code;
    LONG_PTR p1, p2;
    while (events_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
      // DirectShow's contract: the parameters of an event fetched with GetEvent are given back
      // with FreeEventParams, whatever its code.
      events_->FreeEventParams(code, p1, p2);
      if (code == EC_COMPLETE) ++n;
    }
    return n;
  }
  // Frames [from, from + n) of the reference, as 16-bit samples the mixer would make of them.
  static std::vector<std::int16_t> Expected(std::size_t from, std::size_t n, float gain = 1.0f) {
    // Starts as silence, so frames past the end of the reference are expected to be zero.
    std::vector<std::int16_t> e(2 * n, 0);
    // Works on single samples: frame `from` begins at index 2 * from. A float of 0.5 becomes
    // 16384, while 1.0 would be 32768 and is clamped to 32767, the largest 16-bit value.
    for (std::size_t i = 0; i < 2 * n && 2 * from + i < reference_->size(); ++i)
      e[i] = static_cast<std::int16_t>(
          std::lrint(std::clamp((*reference_)[2 * from + i] * gain * 32768.0f, -32768.0f, 32767.0f)));
    return e;
  }
  // Largest distance between samples at the same index, over the length the two have in common.
  // The tests accept 1, which leaves room for a different rounding of the same float. The
  // subtraction is done in int, so opposite extremes don't overflow.
  static int MaxDifference(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
  }

  static fs::path dir_;
  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
  static std::vector<float>* reference_;
  std::size_t baseLive_ = 0;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IMediaEventEx* events_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  // Holds the reference that AddSourceFilter returned; the graph's own hold on the filter is
  // separate.
  IBaseFilter* source_ = nullptr;
};

fs::path MusicTest::dir_;
std::vector<float>* MusicTest::reference_ = nullptr;

TEST_F(MusicTest, ATrackPlaysToItsEndAsDecodedWithOneCompletion) {
  // The file on disk is Music/track.wma, so this load also needs the lookup to ignore case and
  // accept backslashes.
  ASSERT_EQ(load(WinPath("MUSIC\\Track.WMA")), S_OK);
  const std::size_t frames = reference_->size() / 2;
  LONGLONG duration = 0;
  ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
  // Durations are in units of 100 ns. One frame is 1e7 / 44100, about 227 units, and that is the
  // whole tolerance.
  EXPECT_NEAR(double(duration), double(frames) * 1e7 / 44100, 1e7 / 44100);
  ASSERT_EQ(control_->Run(), S_OK);
  std::vector<std::int16_t> played;
  int done = 0;
  std::size_t completedAt = 0;
  // Runs at least four steps beyond the last frame, so that a second completion or leftover sound
  // would be caught.
  for (std::size_t at = 0; at < frames + 4 * kStep; at += kStep) {
    const auto pcm = dsoundtest::Render(kStep);
    played.insert(played.end(), pcm.begin(), pcm.end());
    const int n = completions();
    // The end of the block in which the first completion was seen, since events are only looked at
    // between blocks.
    if (n && !done) completedAt = at + kStep;
    done += n;
  }
  EXPECT_EQ(done, 1);
  EXPECT_GE(completedAt, frames);
  // A track ending inside a block completes less than kStep after its last frame. If it ends
  // exactly on a block border, the completion may come with the following block, at frames +
  // kStep, and the extra 1 admits that case.
  EXPECT_LT(completedAt, frames + kStep + 1);
  EXPECT_LE(MaxDifference(std::vector<std::int16_t>(played.begin(), played.begin() + 2 * frames), Expected(0, frames)),
            1);
  // Everything after the last frame must be exact silence, not merely quiet.
  EXPECT_EQ(Rms(std::vector<std::int16_t>(played.begin() + 2 * frames, played.end())), 0.0);
  LONGLONG position = 0;
  ASSERT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
  // The position rests at the duration after the end; the extra steps rendered don't move it on.
  EXPECT_EQ(position, duration);
}

TEST_F(MusicTest, PauseAndStopKeepThePlaceAndSetPositionsRestarts) {
  ASSERT_EQ(load(WinPath("music/track.wma")), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  dsoundtest::Render(10 * kStep);
  ASSERT_EQ(control_->Pause(), S_OK);
  // Four steps pass while paused. The block after the next Run must still be the one at 10 *
  // kStep, so silent time doesn't use up music.
  EXPECT_EQ(Rms(dsoundtest::Render(4 * kStep)), 0.0);
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(10 * kStep, kStep)), 1);
  ASSERT_EQ(control_->Stop(), S_OK);
  // Starts at a value that is no valid state, so a GetState that wrote nothing couldn't pass.
  OAFilterState state = -1;
  ASSERT_EQ(control_->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(Rms(dsoundtest::Render(kStep)), 0.0);
  LONGLONG position = 0;
  ASSERT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
  // 11 * 2205 = 24255 frames, which is 0.55 s or 5500000 units. The paused blocks and the one
  // rendered after Stop are not counted.
  EXPECT_EQ(position, LONGLONG(11 * kStep) * 10000000 / 44100);
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(11 * kStep, kStep)), 1);
  // Back to the start, as the music player restarts a looping track.
  LONGLONG zero = 0;
  // The graph is running during this seek, and the very next block must begin at frame 0, with
  // nothing left over from the old place.
  ASSERT_EQ(seeking_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(0, kStep)), 1);
  // And into the middle.
  LONGLONG second = 10000000;
  // 10000000 units are one second, hence frame 44100 below.
  ASSERT_EQ(seeking_->SetPositions(&second, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(44100, kStep)), 1);
  GUID format{};
  ASSERT_EQ(seeking_->GetTimeFormat(&format), S_OK);
  EXPECT_TRUE(format == TIME_FORMAT_MEDIA_TIME);
  EXPECT_EQ(seeking_->SetTimeFormat(&TIME_FORMAT_NONE), E_INVALIDARG);
}

TEST_F(MusicTest, AfterTheEndARewindAndRunPlaysAgainAndCompletesAgain) {
  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  const std::size_t frames = reference_->size() / 2;
  ASSERT_EQ(control_->Run(), S_OK);
  // One step more than the track holds, so the end is passed and the completion is in the queue.
  dsoundtest::Render(frames + kStep);
  // Also takes the first completion out of the queue, so that the count at the end belongs to the
  // second run alone.
  EXPECT_EQ(completions(), 1);
  ASSERT_EQ(control_->Stop(), S_OK);
  LONGLONG zero = 0;
  ASSERT_EQ(seeking_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(0, kStep)), 1);
  // Together with the step just compared this is again frames + kStep, past the end a second time.
  dsoundtest::Render(frames);
  EXPECT_EQ(completions(), 1);
}

TEST_F(MusicTest, VolumeScalesTheMusicAndMinusTenThousandIsSilent) {
  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  dsoundtest::Render(10 * kStep);
  ASSERT_EQ(audio_->put_Volume(-10000), S_OK);
  EXPECT_EQ(Rms(dsoundtest::Render(kStep)), 0.0);
  // Volume is in hundredths of a decibel: -2000 is -20 dB, and 10^(-20/20) = 0.1, the gain given
  // to Expected(). The block is the one at 11 * kStep because the silent block before it still
  // moved the music on.
  ASSERT_EQ(audio_->put_Volume(-2000), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(11 * kStep, kStep, 0.1f)), 1);
  LONG volume = 0;
  ASSERT_EQ(audio_->get_Volume(&volume), S_OK);
  EXPECT_EQ(volume, -2000);
  // One step outside either end of the range -10000 to 0 is refused, not clamped.
  EXPECT_EQ(audio_->put_Volume(1), E_INVALIDARG);
  EXPECT_EQ(audio_->put_Volume(-10001), E_INVALIDARG);
}

TEST_F(MusicTest, MusicIgnoresTheSoundDevicesVolumesThreeDAndReverb) {
  // A sound device at silence, with a reverb room, playing nothing of its own.
  SDL_Init(SDL_INIT_VIDEO);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Test.Music";
  RegisterClassA(&wc);
  HWND hwnd = CreateWindowExA(0, "Test.Music", "music", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(hwnd, DSSCL_EXCLUSIVE), DS_OK);
  DSBUFFERDESC pd{sizeof pd, DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME, 0, 0, nullptr, GUID_NULL};
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
  ASSERT_EQ(primary->SetVolume(DSBVOLUME_MIN), DS_OK);
  // Mono 16-bit at 44100 Hz: 2 bytes a frame, 88200 bytes a second.
  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
  DSBUFFERDESC d{sizeof d, DSBCAPS_CTRL3D, 128, 0, &f, GUID_NULL};
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
  IKsPropertySet* ks = nullptr;
  ASSERT_EQ(b->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&ks)), DS_OK);
  LONG room = 0;
  ASSERT_EQ(ks->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ROOM, nullptr, 0, &room, 4), DS_OK);

  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  // Audible without the focus, as the music player asks of the renderer.
  IEnumFilters* list = nullptr;
  ASSERT_EQ(graph_->EnumFilters(&list), S_OK);
  IBaseFilter* filter = nullptr;
  IAMDirectSound* ams = nullptr;
  int renderers = 0;
  while (list->Next(1, &filter, nullptr) == S_OK) {
    CLSID clsid{};
    filter->GetClassID(&clsid);
    if (clsid == CLSID_DSoundRender) {
      ++renderers;
      // This reference outlives the filter's Release below, and `ams` is used again after the
      // loop.
      ASSERT_EQ(filter->QueryInterface(IID_IAMDirectSound, reinterpret_cast<void**>(&ams)), S_OK);
      ASSERT_EQ(ams->SetFocusWindow(hwnd, TRUE), S_OK);
    }
    filter->Release();
  }
  list->Release();
  EXPECT_EQ(renderers, 1);
  // Showing a second window takes the focus from the first, so the comparison after Run proves
  // that the music plays without it.
  HWND other = CreateWindowExA(0, "Test.Music", "other", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
  ShowWindow(other, SW_SHOW);

  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_LE(MaxDifference(dsoundtest::Render(4 * kStep), Expected(0, 4 * kStep)), 1);
  // Asked to mix only with the focus, it falls silent while the other window has it.
  ASSERT_EQ(ams->SetFocusWindow(hwnd, FALSE), S_OK);
  EXPECT_EQ(Rms(dsoundtest::Render(kStep)), 0.0);
  // Both values start out different from what is expected, so GetFocusWindow has to write them.
  HWND window = nullptr;
  BOOL withoutFocus = TRUE;
  ASSERT_EQ(ams->GetFocusWindow(&window, &withoutFocus), S_OK);
  EXPECT_EQ(window, hwnd);
  EXPECT_EQ(withoutFocus, FALSE);
  ams->Release();
  ks->Release();
  b->Release();
  primary->Release();
  ds->Release();
  DestroyWindow(other);
  DestroyWindow(hwnd);
}

TEST_F(MusicTest, TheNextTrackReusesTheRendererAfterTheOldSourceLeaves) {
  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  dsoundtest::Render(kStep);
  // The music player's change of track: a new source, then every filter out
  // and back in except the old source, then Render of the new source's pin.
  IBaseFilter* next = nullptr;
  const std::u16string path = WinPath("music\\track.wma");
  ASSERT_EQ(graph_->AddSourceFilter(path.c_str(), path.c_str(), &next), S_OK);
  // Stopped before the filters are taken out and reconnected; the Run at the end starts the new
  // track.
  ASSERT_EQ(control_->Stop(), S_OK);
  IEnumFilters* list = nullptr;
  ASSERT_EQ(graph_->EnumFilters(&list), S_OK);
  std::vector<IBaseFilter*> all;
  IBaseFilter* f = nullptr;
  while (list->Next(1, &f, nullptr) == S_OK) {
    // The reference that Next returned is kept in `all`, so a filter survives even when the graph
    // drops its own.
    ASSERT_EQ(graph_->RemoveFilter(f), S_OK);  // the snapshot stays valid meanwhile
    all.push_back(f);
  }
  list->Release();
  // The old source, the renderer that the first Render brought in, and the new source.
  EXPECT_EQ(all.size(), 3u);
  for (IBaseFilter* filter : all) {
    if (filter != source_) {
      FILTER_INFO info{};
      ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
      // A filter outside a graph reports none, so there is no graph reference to release here. Its
      // name is still there and is used to add it back.
      EXPECT_EQ(info.pGraph, nullptr);
      ASSERT_EQ(graph_->AddFilter(filter, info.achName), S_OK);
    }
    // Gives back the enumerator's reference for each filter, including the old source that isn't
    // added again.
    filter->Release();
  }
  source_->Release();
  // The fixture takes over the new source, so TearDown releases it.
  source_ = next;
  IEnumPins* pins = nullptr;
  ASSERT_EQ(next->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
  pins->Release();
  ASSERT_EQ(graph_->Render(pin), S_OK);
  // The first Render connected the pin, and a connected pin isn't rendered twice.
  EXPECT_EQ(graph_->Render(pin), VFW_E_ALREADY_CONNECTED);
  IPin* peer = nullptr;
  ASSERT_EQ(pin->ConnectedTo(&peer), S_OK);
  PIN_INFO info{};
  ASSERT_EQ(peer->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.dir, PINDIR_INPUT);
  CLSID clsid{};
  info.pFilter->GetClassID(&clsid);
  EXPECT_TRUE(clsid == CLSID_DSoundRender);
  // QueryPinInfo returns the filter with a reference added, which the caller has to release.
  info.pFilter->Release();
  peer->Release();
  pin->Release();
  ASSERT_EQ(graph_->EnumFilters(&list), S_OK);
  int count = 0;
  while (list->Next(1, &f, nullptr) == S_OK) {
    ++count;
    f->Release();
  }
  list->Release();
  EXPECT_EQ(count, 2);  // the new source and the one renderer
  ASSERT_EQ(control_->Run(), S_OK);
  // The reused renderer must start the new track at frame 0, not at the step the old one had
  // reached.
  EXPECT_LE(MaxDifference(dsoundtest::Render(kStep), Expected(0, kStep)), 1);
}

TEST_F(MusicTest, BadFilesFailCleanlyAndBrokenTracksEndAsComplete) {
  const std::vector<std::uint8_t> good = TrackBytes();
  Write("empty.wma", {});
  Write("text.wma", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c', '\n'});
  Write("cut.wma", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
  // The first 600 bytes are enough for the file to be recognised and added, but not to be
  // rendered; see the table below.
  Write("header.wma", std::vector<std::uint8_t>(good.begin(), good.begin() + 600));
  std::vector<std::uint8_t> broken = good;
  // Overwrites 4000 bytes from a third of the way in with a fixed pattern. The start of the file
  // stays whole, so it still opens, and the damage is the same on each run.
  for (std::size_t i = broken.size() / 3; i < broken.size() / 3 + 4000; ++i)
    broken[i] = static_cast<std::uint8_t>(i * 97);
  Write("broken.wma", broken);
  // Files that would have FFmpeg open the good track named inside them.
  const std::string list = "ffconcat version 1.0\nfile 'Music/track.wma'\n";
  Write("concat.wma", std::vector<std::uint8_t>(list.begin(), list.end()));
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:3,\nMusic/track.wma\n#EXT-X-ENDLIST\n";
  Write("playlist.wma", std::vector<std::uint8_t>(playlist.begin(), playlist.end()));

  struct Case {
    const char* file;
    HRESULT add;     // AddSourceFilter
    HRESULT render;  // Render, when added
  } refused[] = {
      {"missing.wma", HRESULT_FROM_WIN32_FILE_NOT_FOUND, 0},
      {"Music", HRESULT_FROM_WIN32_FILE_NOT_FOUND, 0},  // a folder
      {"empty.wma", VFW_E_UNKNOWN_FILE_TYPE, 0},
      {"text.wma", VFW_E_UNKNOWN_FILE_TYPE, 0},
      {"header.wma", S_OK, VFW_E_CANNOT_RENDER},
      {"concat.wma", VFW_E_UNKNOWN_FILE_TYPE, 0},
      {"playlist.wma", VFW_E_UNKNOWN_FILE_TYPE, 0},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.file);
    const std::u16string path = WinPath(c.file);
    IBaseFilter* f = nullptr;
    const HRESULT hr = graph_->AddSourceFilter(path.c_str(), nullptr, &f);
    EXPECT_EQ(hr, c.add);
    // A refused file must leave the output pointer null, so there is nothing to release or remove.
    if (FAILED(hr)) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    IEnumPins* pins = nullptr;
    ASSERT_EQ(f->EnumPins(&pins), S_OK);
    IPin* pin = nullptr;
    ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
    EXPECT_EQ(graph_->Render(pin), c.render);
    pin->Release();
    pins->Release();
    // Takes the filter out again, so the unplayable source doesn't stay in the graph for the cases
    // that follow.
    EXPECT_EQ(graph_->RemoveFilter(f), S_OK);
    f->Release();
  }
  // Cut short or broken mid-way: playback ends where decoding ends, with one completion.
  for (const char* file : {"cut.wma", "broken.wma"}) {
    SCOPED_TRACE(file);
    // Skipped for the first file. For the second, the previous source has to leave the graph and
    // be released before load() overwrites the pointer.
    if (source_) {
      graph_->RemoveFilter(source_);
      source_->Release();
      source_ = nullptr;
    }
    ASSERT_EQ(load(WinPath(file)), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
    // The duration is less than that of the whole track, so it follows what can be decoded and not
    // the length of the file these bytes came from.
    EXPECT_LT(duration, LONGLONG(reference_->size() / 2) * 10000000 / 44100);
    ASSERT_EQ(control_->Run(), S_OK);
    int done = 0;
    // At most 100 steps, or 5 s, which is longer than either file plays; a completion that never
    // comes fails the check below instead of hanging the test.
    for (int step = 0; step < 100 && !done; ++step) {
      dsoundtest::Render(kStep);
      done += completions();
    }
    EXPECT_EQ(done, 1);
    ASSERT_EQ(control_->Stop(), S_OK);
  }
}

TEST_F(MusicTest, InjectedFailuresOfAddRenderAndRun) {
  const std::u16string path = WinPath("music\\track.wma");
  // An injected failure is used up by one call: load() below adds the same file without trouble.
  dshowtest::InjectFailure("AddSourceFilter", E_FAIL);
  IBaseFilter* f = nullptr;
  EXPECT_EQ(graph_->AddSourceFilter(path.c_str(), nullptr, &f), E_FAIL);
  EXPECT_EQ(f, nullptr);
  dshowtest::InjectFailure("Render", VFW_E_CANNOT_RENDER);
  // Here the adding works and only Render fails, so source_ is set and its pin can be tried again.
  EXPECT_EQ(load(path), VFW_E_CANNOT_RENDER);
  IEnumPins* pins = nullptr;
  ASSERT_EQ(source_->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
  pins->Release();
  // The failed attempt left the pin unconnected; otherwise this would return
  // VFW_E_ALREADY_CONNECTED.
  EXPECT_EQ(graph_->Render(pin), S_OK);
  pin->Release();
  dshowtest::InjectFailure("Run", E_FAIL);
  EXPECT_EQ(control_->Run(), E_FAIL);
  OAFilterState state = -1;
  ASSERT_EQ(control_->GetState(0, &state), S_OK);
  // A failed Run leaves the graph stopped, and the next Run succeeds without any reset.
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(control_->Run(), S_OK);
}

// A mono 8-bit PCM WAVE of `seconds` at `rate` whose "fact" chunk claims `claimed` samples.
std::vector<std::uint8_t> PcmWave(std::uint32_t rate, std::uint32_t seconds, std::uint32_t claimed) {
  std::vector<std::uint8_t> w;
  // Copies exactly four characters, the size of a chunk tag, without the terminating zero.
  auto text = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  // Least significant byte first, as RIFF requires: 1000 is 0x3E8 and is written as E8 03 00 00.
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  text("RIFF");
  u32(0);
  text("WAVE");
  text("fmt ");
  u32(16);
  // Two 16-bit fields written as one 32-bit value; the low half comes first in the file, giving 01
  // 00 01 00.
  u32(1 | 1 << 16);  // PCM, mono
  u32(rate);
  // The second value is bytes per second, equal to the sample rate because a mono 8-bit frame is
  // one byte.
  u32(rate);
  u32(1 | 8 << 16);  // block align 1, 8 bits
  text("fact");
  u32(4);
  u32(claimed);
  text("data");
  // The true size of the data, whatever the "fact" chunk claims, so the two can be made to
  // disagree.
  u32(rate * seconds);
  // 8-bit PCM is unsigned with silence at 128, so 56 and 200 swing by 72 to either side.
  for (std::uint32_t i = 0; i < rate * seconds; ++i) w.push_back(i % 2 ? 200 : 56);
  return w;
}

TEST_F(MusicTest, LengthsAndRatesNoMusicHasAreRefused) {
  // 700 s at 1 kHz, past what is decoded when the file opens, claiming
  // 0xFFFFFFFF samples (50 days): the decoded length stands.
  Write("endless.wma", PcmWave(1000, 700, 0xFFFFFFFFu));
  ASSERT_EQ(load(WinPath("endless.wma")), S_OK);
  LONGLONG d = 0;
  ASSERT_EQ(seeking_->GetDuration(&d), S_OK);
  // The claim would come to over four million seconds. The result must lie between 600 s and the
  // 700 s that the data really holds.
  EXPECT_GE(d, LONGLONG(600) * 10000000);
  EXPECT_LE(d, LONGLONG(700) * 10000000);
  // At 2 Hz each frame of samples would decode to half an hour at once.
  Write("slow.wma", PcmWave(2, 3000, 6000));
  IBaseFilter* slow = nullptr;
  const std::u16string path = WinPath("slow.wma");
  ASSERT_EQ(graph_->AddSourceFilter(path.c_str(), nullptr, &slow), S_OK);
  IEnumPins* pins = nullptr;
  ASSERT_EQ(slow->EnumPins(&pins), S_OK);
  IPin* pin = nullptr;
  ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
  EXPECT_EQ(graph_->Render(pin), VFW_E_CANNOT_RENDER);
  pin->Release();
  pins->Release();
  slow->Release();
}

TEST_F(MusicTest, EventsWaitOnlyWhenAskedAndSeekingNeedsATrack) {
  LONG code;
  LONG_PTR p1, p2;
  EXPECT_EQ(events_->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // With a timeout of 5 ms and no event coming, the wait ends with the same E_ABORT as the call
  // that doesn't wait.
  EXPECT_EQ(events_->GetEvent(&code, &p1, &p2, 5), E_ABORT);
  LONGLONG d = 0;
  // Before a track is rendered, length and volume calls answer E_NOTIMPL; the seeks below are
  // therefore made after load().
  EXPECT_EQ(seeking_->GetDuration(&d), E_NOTIMPL);
  EXPECT_EQ(audio_->put_Volume(0), E_NOTIMPL);
  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  LONGLONG at = -1;
  EXPECT_EQ(seeking_->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
  // A stop position is refused even though the start position passed with it is valid.
  LONGLONG stop = 0;
  LONGLONG zero = 0;
  EXPECT_EQ(seeking_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
            E_INVALIDARG);
  // Beyond the end: completes at once when run.
  LONGLONG far = LONGLONG(1) << 40;
  ASSERT_EQ(seeking_->SetPositions(&far, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  ASSERT_EQ(control_->Run(), S_OK);
  dsoundtest::Render(kStep);
  EXPECT_EQ(completions(), 1);
}

TEST_F(MusicTest, RelativeSeeksCountFromThePlaceAndNoSeekPassesTheEnd) {
  ASSERT_EQ(load(WinPath("music\\track.wma")), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(seeking_->GetDuration(&duration), S_OK);
  constexpr LONGLONG kSecond = 10000000;
  // ReturnTime makes SetPositions write the place actually reached back into its argument; the
  // checks below read `by` for that reason.
  constexpr DWORD kAbsolute = AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime;
  const struct {
    const char* name;
    LONGLONG start;  // an absolute seek first
    DWORD how;
    LONGLONG by;
    LONGLONG expected;
  } cases[] = {
      {"relative", kSecond, AM_SEEKING_RelativePositioning, kSecond / 2, kSecond * 3 / 2},
      {"incremental", kSecond, AM_SEEKING_IncrementalPositioning, kSecond / 2, kSecond * 3 / 2},
      {"relative back", kSecond, AM_SEEKING_RelativePositioning, -kSecond / 2, kSecond / 2},
      {"past the end", 0, AM_SEEKING_AbsolutePositioning, 10 * kSecond, duration},
      {"the largest time", 0, AM_SEEKING_AbsolutePositioning, std::numeric_limits<LONGLONG>::max(), duration},
      {"the largest step", kSecond, AM_SEEKING_RelativePositioning, std::numeric_limits<LONGLONG>::max(), duration},
      {"a step past the end", 2 * kSecond, AM_SEEKING_IncrementalPositioning, 5 * kSecond, duration},
  };
  for (const auto& c : cases) {
    LONGLONG at = c.start;
    // Gives each case a known starting place, independent of where the previous one ended.
    ASSERT_EQ(seeking_->SetPositions(&at, kAbsolute, nullptr, AM_SEEKING_NoPositioning), S_OK) << c.name;
    LONGLONG by = c.by;
    ASSERT_EQ(seeking_->SetPositions(&by, c.how | AM_SEEKING_ReturnTime, nullptr, AM_SEEKING_NoPositioning), S_OK)
        << c.name;
    // Frames and time units do not divide evenly: within a frame of the time asked.
    EXPECT_LE(by, c.expected) << c.name;
    // The integer division gives 226, so `by` may fall short of the expected time by at most 226
    // units, just under one frame.
    EXPECT_GT(by, c.expected - kSecond / 44100 - 1) << c.name;
    LONGLONG position = -1;
    ASSERT_EQ(seeking_->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, by) << c.name;
  }
  // Before the start is refused, from wherever it counts.
  LONGLONG back = -10 * kSecond;
  EXPECT_EQ(seeking_->SetPositions(&back, AM_SEEKING_RelativePositioning, nullptr, AM_SEEKING_NoPositioning),
            E_INVALIDARG);
}

// Uses no fixture, because the first check needs a thread on which CoInitialize hasn't been
// called.
TEST(ComBasics, InitialisationIsCountedAndOnlyTheFilterGraphIsMade) {
  IUnknown* u = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
      CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE is still a success and counts, so it needs a CoUninitialize of its own at the end.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // The renderer can't be created directly; the other tests obtain it by rendering a pin.
  EXPECT_EQ(
      CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
      REGDB_E_CLASSNOTREG);
  // Any non-null outer object asks for aggregation. The address of `u` only serves as such a value
  // and is no real object.
  EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, reinterpret_cast<IUnknown*>(&u), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&u)),
            CLASS_E_NOAGGREGATION);
  IGraphBuilder* g = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&g)),
            S_OK);
  IMediaControl* c = nullptr;
  ASSERT_EQ(g->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&c)), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  ASSERT_EQ(c->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(g->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  // COM's identity rule: asking any interface of one object for IUnknown gives the same pointer,
  // so callers can tell whether two interfaces belong together.
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  c->Release();
  // The count reaches 0 only if the queries and releases above balance.
  EXPECT_EQ(g->Release(), 0u);
  // Two calls for the two successful initialisations; afterwards creation must fail as it did at
  // the start.
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(
      CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
      CO_E_NOTINITIALIZED);
}

}  // namespace
