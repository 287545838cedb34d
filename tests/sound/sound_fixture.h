// A window and the offline mixer for tests of the sound library, the generated
// banks' folder, and helpers to write banks and tables of a test's own.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dsound/dsound_testhooks.h"
#include "platform/win32/windows.h"
#include "sound/sondrel.h"
#include "tools/soundwriter/soundwriter.h"

namespace soundtest {

inline std::string generatedSfx() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? std::string(bin) + "/Data/sfx/" : std::string();
}

inline bool haveGeneratedBanks() {
  return !generatedSfx().empty() && std::filesystem::exists(generatedSfx() + "scene1.m2s");
}

// RMS of both channels of a render, full scale 1.0.
inline double rms(const std::vector<std::int16_t>& pcm) {
  double sum = 0;
  for (std::int16_t s : pcm) sum += double(s) * s;
  return pcm.empty() ? 0.0 : std::sqrt(sum / pcm.size()) / 32768.0;
}

// Mono 16-bit samples of a constant level, so any play is audible.
inline std::vector<std::uint8_t> toneWave(std::size_t samples, std::int16_t level = 8000,
                                          soundwriter::WaveFormat format = {}) {
  std::vector<std::int16_t> pcm(samples * format.channels);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = (i / 20) % 2 ? level : static_cast<std::int16_t>(-level);
  return soundwriter::Wave16(pcm, format);
}

inline void writeFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Tables of a test's own: rows, lists and scenes kept alive together.
struct TestTables {
  std::vector<EffectRow> effects;
  std::vector<std::vector<ArenaEntry>> lists;
  std::vector<SceneInfo> scenes;
  std::vector<std::string> banks;
  std::vector<std::vector<EventStep>> eventLists;

  void sample(std::uint32_t id, int duplicates = 1, bool is3D = true, bool loop = false, const char* path = nullptr) {
    EffectRow row{};
    row.id = id;
    if (path)
      std::snprintf(row.path, sizeof row.path, "%s", path);
    else
      std::snprintf(row.path, sizeof row.path, "s%u.wav", id);
    row.duplicates = duplicates;
    row.is3D = is3D;
    row.loop = loop;
    effects.push_back(row);
  }
  void event(std::uint32_t id, std::vector<EventStep> steps) {
    eventLists.push_back(std::move(steps));
    EffectRow row{};
    row.id = id;
    row.event = 1;
    effects.push_back(row);
  }
  void scene(const std::string& bank, std::vector<std::uint32_t> ids) {
    std::vector<ArenaEntry> l;
    for (std::uint32_t id : ids) l.push_back({id, 0});
    l.push_back({kEffectEndId, 0});
    lists.push_back(std::move(l));
    banks.push_back(bank);
  }
  // Binds rows and scenes once everything is added.
  SoundTables finish() {
    std::size_t e = 0;
    for (EffectRow& row : effects)
      if (row.event) row.eventList = eventLists[e++];
    EffectRow end{};
    end.id = kEffectEndId;
    effects.push_back(end);
    scenes.clear();
    for (std::size_t i = 0; i < lists.size(); ++i) scenes.push_back({banks[i].c_str(), lists[i]});
    return {effects, scenes};
  }
};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool started = SDL_Init(SDL_INIT_VIDEO) == 0;
    ASSERT_TRUE(started) << SDL_GetError();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Test.Sondrel";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "Test.Sondrel", "sound", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // Buffers of a device in exclusive mode are heard while its window has the focus.
    ShowWindow(window_, SW_SHOW);
    baseObjects_ = dsoundtest::LiveObjectCount();
    dsoundtest::UseOfflineMixer(true);
    folder_ =
        std::filesystem::temp_directory_path() / ("sondrel_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  void TearDown() override {
    EXPECT_EQ(dsoundtest::LiveObjectCount(), baseObjects_) << "a DirectSound object leaked";
    dsoundtest::ResetAll();
    DestroyWindow(window_);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::filesystem::remove_all(folder_);
  }

  // A configuration without music (the tests of music set it themselves).
  static SoundConfig config(bool eax = true) {
    SoundConfig c;
    c.music = 0;
    c.defaultDevice = 1;
    c.eax = eax;
    return c;
  }

  std::string folderPrefix() const { return folder_.string() + "/"; }

  HWND window_ = nullptr;
  std::size_t baseObjects_ = 0;
  std::filesystem::path folder_;
};

}  // namespace soundtest
