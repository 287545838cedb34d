// Venues for the stadium tests: a scratch data folder whose "stadium\" files
// a test writes (the sample court's world, scripts, camera paths), and the
// generated sample pack mounted under "data\" when the build made one.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/support/bmp_bytes.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/spline_writer.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/sample_world.h"

namespace stadium_test {

// "stadium\x.bsp" becomes folder/stadium/x.bsp.
class ScratchData : public DataPathSource {
 public:
  ScratchData() {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("stadium_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(root_ / "stadium" / "textures");
    std::filesystem::create_directories(root_ / "effects" / "textures");
  }
  ~ScratchData() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;

  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = root_.string() + "/" + relative;
    if (out.size() > kMaxPathLength) {
      out.clear();
      return -1;
    }
    return 0;
  }
  // name relative to the data folder, '\' separators
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void write(const std::string& name, const std::string& text) {
    write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  void remove(const std::string& name) {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::filesystem::remove(root_ / relative);
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// The generated pack's files through the data path the game uses.
class PackData : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// The sample court's world with its sectors' trees; needs a started engine.
inline std::vector<std::uint8_t> CourtWorldBytes() {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(makedata::WorldWithTrees(makedata::CourtWorld(), &bytes));
  return bytes;
}

inline std::vector<std::uint8_t> SplineBytes(const char* name, std::vector<chunkwriter::Vec3f> points,
                                             std::int32_t type = chunkwriter::kSplineOpen) {
  chunkwriter::ChunkWriter w;
  chunkwriter::splineChunk(w, {name, type, std::move(points)});
  return w.take();
}

// A small picture of one colour.
inline std::vector<std::uint8_t> PictureBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  test_support::BmpBytes bmp;
  bmp.width = bmp.height = 4;
  for (int i = 0; i < 16; ++i) bmp.pixels.insert(bmp.pixels.end(), {blue, green, red});
  return bmp.bytes();
}

// A sky of two atomics, z up: a dome-like box and a skyline strip in front.
inline std::vector<std::uint8_t> SkyBytes() {
  chunkwriter::AtomicGroupRecord r;
  for (float h : {400.0f, 60.0f}) {
    chunkwriter::GeometryRecord g;
    g.targets.push_back({{{-450, -450, 0}, {450, -450, 0}, {-450, 450, h}, {450, 450, h}}, {}, std::nullopt});
    g.triangles = {{0, 1, 2, 0}, {1, 3, 2, 0}, {0, 2, 1, 0}, {1, 2, 3, 0}};
    g.materials = {chunkwriter::MaterialRecord{}};
    r.geometries.push_back(g);
  }
  r.atomics.push_back({0, 0, 5, {}});
  r.atomics.push_back({0, 1, 5, {}});
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

class StadiumTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
  }
  void TearDown() override {
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    GameEngineTest::TearDown();
  }
  // false (and the test skips) when the build made no sample pack
  bool mountPack() {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) return false;
    mounted_ = PackFileSystem::mount(pack.c_str(), "data\\") == 1;
    return mounted_;
  }

  ScratchData scratch;
  PackData pack;

 private:
  bool mounted_ = false;
};

}  // namespace stadium_test
