// The player model's tests: the counted engine with the generated sample
// pack mounted and the animations of play loaded, and files of the tests' own
// served beside the pack's under the names the game asks for.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_model.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/makedata/sample_player.h"

namespace player_test {

inline constexpr int kIdle = 0;
inline constexpr int kRun = 11;
inline constexpr int kForehand = 37;

// The game's data names, with files of the tests' own in a temporary folder.
class TestSource : public DataPathSource {
 public:
  TestSource() {
    root_ = std::filesystem::temp_directory_path() / ("player_model_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
  }
  ~TestSource() { std::filesystem::remove_all(root_); }
  int dataPath(std::string& out, std::string_view name) override {
    const auto it = files_.find(std::string(name));
    out = it != files_.end() ? it->second : "data\\" + std::string(name);
    return 0;
  }
  void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string flat = name;
    for (char& c : flat)
      if (c == '\\') c = '_';
    const std::filesystem::path path = root_ / flat;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    files_[name] = path.string();
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::string> files_;
};

struct BodyCase {
  std::string body, heads;
  const char* ponytail = nullptr;
  int preset = -1;
};

// Every body, high detail and low, with every head set of its sex in the same
// detail, and the ponytail the game gives that head set.
inline std::vector<BodyCase> BodyCases() {
  std::vector<BodyCase> out;
  for (int detail = 0; detail < 2; ++detail)
    for (int b = 0; b < makedata::kPlayerBodyCount; ++b)
      for (int h = 1; h <= 8; ++h) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", makedata::kPlayerHeadStems[detail][b == 0 ? 0 : 1], h);
        BodyCase c{makedata::kPlayerBodies[detail][b], name};
        if (b == 0 && h == 4) c = {c.body, c.heads, "pony04", 2};
        if (b > 0 && h == 1) c = {c.body, c.heads, "pony03", 1};
        if (b > 0 && h == 6) c = {c.body, c.heads, "pony02", 0};
        out.push_back(c);
      }
  return out;
}

inline bool ReadHolder(AtomicGroupHandle& holder, std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* s = OpenStream(kStreamMemory, kStreamRead, &memory);
  const bool ok = s != nullptr && holder.readStream(s, false) == 0;
  if (s != nullptr) CloseStream(s, nullptr);
  return ok;
}

class PlayerModelTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
    ASSERT_EQ(set_.loadGroupPacked(source_, "anims1", AnimationSet::kGroupPlay), 0);
  }
  void TearDown() override {
    set_.unloadGroup(AnimationSet::kGroupPlay);
    set_.unloadGroup(AnimationSet::kGroupCeremony);
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    GameEngineTest::TearDown();
  }

  TestSource& source() { return source_; }
  AnimationSet& set() { return set_; }
  void put(const std::string& name, const std::vector<std::uint8_t>& bytes) { source_.put(name, bytes); }
  // The sample man with head set 1, set up.
  bool build(PlayerModel& model, const char* body = "maleh", const char* heads = "maleh01") {
    return model.buildFromFiles(source_, body, heads, nullptr, -1, false) == 0 && model.setup(&set_) == 0;
  }

 private:
  TestSource source_;
  AnimationSet set_;
  bool mounted_ = false;
};

}  // namespace player_test
