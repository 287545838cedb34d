// The generated music, read as the game reads it: every track the music player
// names is in Data/music and plays through the filter graph for its length.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound_testhooks.h"
#include "sound/sondrel.h"
#include "tools/makedata/music.h"

namespace fs = std::filesystem;

namespace {

fs::path MusicDir() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? fs::path(bin) / "Data" / "music" : fs::path();
}

TEST(SampleMusic, EveryTrackOfThePlayerPlaysForItsLength) {
  if (MusicDir().empty() || !fs::exists(MusicDir() / "Mus_Main.wma")) GTEST_SKIP() << "no generated data";
  const auto tracks = makedata::MusicTracks();
  ASSERT_EQ(tracks.size(), std::size_t(kMusicTrackCount));
  dsoundtest::UseOfflineMixer(true);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IGraphBuilder* graph = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                             reinterpret_cast<void**>(&graph)),
            S_OK);
  IMediaSeeking* seeking = nullptr;
  ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)), S_OK);
  for (int t = 0; t < kMusicTrackCount; ++t) {
    SCOPED_TRACE(kMusicTrackTable[t]);
    EXPECT_STREQ(tracks[t].file, kMusicTrackTable[t]);
    // The path as the player builds it: the music folder with a backslash.
    const std::string path = MusicDir().string() + "\\" + kMusicTrackTable[t];
    const std::u16string wide(path.begin(), path.end());
    IBaseFilter* source = nullptr;
    ASSERT_EQ(graph->AddSourceFilter(wide.c_str(), wide.c_str(), &source), S_OK);
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    ASSERT_EQ(source->EnumPins(&pins), S_OK);
    ASSERT_EQ(pins->Next(1, &pin, nullptr), S_OK);
    ASSERT_EQ(graph->Render(pin), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_NEAR(duration / 1e7, tracks[t].seconds, 0.1);
    pin->Release();
    pins->Release();
    ASSERT_EQ(graph->RemoveFilter(source), S_OK);
    source->Release();
  }
  EXPECT_NEAR(tracks[2].seconds, 12.0, 0.5);  // the intro
  seeking->Release();
  graph->Release();
  CoUninitialize();
  dsoundtest::ResetAll();
}

}  // namespace
