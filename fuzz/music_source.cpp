// Random bytes as a music file: AddSourceFilter, Render and an offline play of
// at most four seconds. A track that plays must complete by its own duration;
// what it played, written again as WMA, must load again with that length.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/check.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_testhooks.h"
#include "platform/dsound/dsound_testhooks.h"
#include "tools/makedata/music.h"

namespace {

constexpr std::size_t kStep = 2205;  // 50 ms
constexpr int kMaxSteps = 80;        // 4 s

std::string TempFile(const char* tag) {
  return (std::filesystem::temp_directory_path() / ("cm_fuzz_music_" + std::to_string(::getpid()) + tag + ".wma"))
      .string();
}

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Played {
  bool rendered = false;
  LONGLONG duration = 0;
  std::vector<float> audio;  // what was heard, interleaved
};

// Loads and plays a file in a graph of its own; every object is gone afterwards.
Played Play(const std::string& path, bool keepAudio) {
  Played out;
  IGraphBuilder* graph = nullptr;
  fuzz::Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)) == S_OK,
              "no filter graph");
  const std::u16string wide(path.begin(), path.end());
  IBaseFilter* source = nullptr;
  if (SUCCEEDED(graph->AddSourceFilter(wide.c_str(), nullptr, &source))) {
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    fuzz::Check(source->EnumPins(&pins) == S_OK && pins->Next(1, &pin, nullptr) == S_OK, "a source without a pin");
    pins->Release();
    out.rendered = SUCCEEDED(graph->Render(pin));
    pin->Release();
    source->Release();
  }
  if (out.rendered) {
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEventEx* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events));
    fuzz::Check(seeking->GetDuration(&out.duration) == S_OK && out.duration > 0, "a rendered track without a length");
    fuzz::Check(control->Run() == S_OK, "Run failed");
    int completions = 0, steps = 0;
    for (; steps < kMaxSteps && completions == 0; ++steps) {
      const std::vector<std::int16_t> pcm = dsoundtest::Render(kStep);
      if (keepAudio)
        for (std::int16_t v : pcm) out.audio.push_back(v / 32768.0f);
      LONG code;
      LONG_PTR p1, p2;
      while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) completions += code == EC_COMPLETE;
    }
    const LONGLONG played = LONGLONG(steps) * kStep * 10000000 / 44100;
    // Done by its duration (plus the step it ends in), and exactly once.
    if (out.duration + 2 * LONGLONG(kStep) * 10000000 / 44100 <= played || completions > 0)
      fuzz::Check(completions == 1, "a track did not complete once by its duration");
    if (completions == 0) out.audio.clear();  // longer than the play: nothing to compare
    control->Release();
    seeking->Release();
    events->Release();
  }
  graph->Release();
  fuzz::Check(dshowtest::LiveObjectCount() == 0, "a filter graph object outlived its graph");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    dsoundtest::UseOfflineMixer(true);
    return CoInitialize(nullptr) == S_OK;
  }();
  fuzz::Check(ready, "COM did not start");
  const std::string path = TempFile("");
  if (!WriteFile(path, data, size)) return 0;
  const Played first = Play(path, true);
  std::remove(path.c_str());

  // What played, as the sample data's writer encodes it, loads again as long as it was.
  const std::size_t frames = first.audio.size() / 2;
  if (frames >= 4096 && frames <= 44100) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    fuzz::Check(makedata::EncodeWma(first.audio, 44100, bytes, error), "the writer refused decoded audio");
    const std::string again = TempFile("_again");
    fuzz::Check(WriteFile(again, bytes.data(), bytes.size()), "cannot write the re-encoded track");
    const Played second = Play(again, false);
    std::remove(again.c_str());
    fuzz::Check(second.rendered, "a re-encoded track does not render");
    const LONGLONG expected = LONGLONG(frames) * 10000000 / 44100;
    const LONGLONG frame = 4096LL * 10000000 / 44100;  // the codec's frame and its priming
    fuzz::Check(second.duration > expected - frame && second.duration < expected + frame,
                "a re-encoded track loads with another length");
  }
  return 0;
}
