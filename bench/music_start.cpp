// Starting the 60 s sample track through the filter graph against decoding
// one second of the same file with FFmpeg, in one run: AddSourceFilter and
// Run must cost less than that second, and the whole start as the music
// player makes it (with Render, which waits for the first decoded samples,
// and the seek to the start) less than ten such seconds, far from the whole
// track's decoding. The time until the length is known is shown beside them.
#include <SDL2/SDL.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/compare.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/win32/windows.h"
#include "tools/makedata/music.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRepeats = 15;

// Frames decoded from the file's first second; the decoder is opened outside the timing.
struct OneSecond {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;

  bool open(const std::string& path) {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0) return false;
    codec = avcodec_alloc_context3(decoder);
    return avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
           avcodec_open2(codec, decoder, nullptr) >= 0;
  }
  std::int64_t decode() {
    std::int64_t frames = 0;
    while (frames < 44100 && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
        while (avcodec_receive_frame(codec, frame) == 0) {
          frames += frame->nb_samples;
          av_frame_unref(frame);
        }
      }
      av_packet_unref(packet);
    }
    return frames;
  }
  ~OneSecond() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

}  // namespace

int main() {
  av_log_set_level(AV_LOG_QUIET);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  dsoundtest::UseOfflineMixer(true);

  // The sample data's 60 s track, made as the data generator makes it.
  const makedata::MusicTrack* sixty = nullptr;
  for (const makedata::MusicTrack& t : makedata::MusicTracks())
    if (std::strcmp(t.file, "Mus_IG6.wma") == 0) sixty = &t;
  if (!sixty) return 1;
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!makedata::EncodeWma(makedata::SynthesiseTrack(*sixty, 44100), 44100, bytes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("cm-bench-music-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "Mus_IG6.wma").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::u16string wide(path.begin(), path.end());

  if (CoInitialize(nullptr) != S_OK) return 1;
  IGraphBuilder* graph = nullptr;
  IMediaControl* control = nullptr;
  IMediaSeeking* seeking = nullptr;
  if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                       reinterpret_cast<void**>(&graph)) != S_OK ||
      graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)) != S_OK ||
      graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)) != S_OK)
    return 1;

  bool ok = true;
  double best = 1e300, bestDecode = 1e300, bestWhole = 1e300, bestLength = 1e300;
  LONGLONG duration = 0;
  for (int r = 0; r < kRepeats && ok; ++r) {
    IBaseFilter* source = nullptr;
    IPin* pin = nullptr;
    double add = 0, render = 0, run = 0;
    const double whole = bench::Time([&] {
      add = bench::Time([&] { ok = graph->AddSourceFilter(wide.c_str(), wide.c_str(), &source) == S_OK; });
      IEnumPins* pins = nullptr;
      ok = ok && source->EnumPins(&pins) == S_OK && pins->Next(1, &pin, nullptr) == S_OK;
      if (pins) pins->Release();
      render = bench::Time([&] {
        LONGLONG zero = 0;
        ok = ok && graph->Render(pin) == S_OK &&
             seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning) == S_OK;
      });
      run = bench::Time([&] { ok = ok && control->Run() == S_OK; });
    });
    if (pin) pin->Release();
    // How long after the start the length is known (found off the caller's thread).
    const double length = whole + bench::Time([&] { ok = ok && seeking->GetDuration(&duration) == S_OK; });
    control->Stop();
    if (source) {
      graph->RemoveFilter(source);
      source->Release();
    }
    OneSecond second;
    ok = ok && second.open(path);
    std::int64_t decoded = 0;
    const double decode = bench::Time([&] { decoded = second.decode(); });
    ok = ok && decoded >= 44100;
    if (r == 0) continue;  // the first run loads the codecs
    best = std::min(best, add + run);
    bestDecode = std::min(bestDecode, decode);
    bestWhole = std::min(bestWhole, whole);
    bestLength = std::min(bestLength, length);
    (void)render;
  }
  seeking->Release();
  control->Release();
  graph->Release();
  CoUninitialize();
  fs::remove_all(dir);
  if (!ok) {
    std::fprintf(stderr, "the graph refused the track\n");
    return 1;
  }
  std::printf("AddSourceFilter + Run            %.3f ms\n", best * 1e3);
  std::printf("decoding one second              %.3f ms\n", bestDecode * 1e3);
  std::printf("ratio                            %.3f\n", best / bestDecode);
  std::printf("the whole start                  %.3f ms (a frame at 60 Hz: 16.7 ms)\n", bestWhole * 1e3);
  std::printf("ratio to one second's decoding   %.3f\n", bestWhole / bestDecode);
  std::printf("length known (GetDuration)       %.3f ms after the start: %.3f s\n", bestLength * 1e3,
              double(duration) / 1e7);
  return bench::ReportTarget(best < bestDecode && bestWhole < 10 * bestDecode);
}
