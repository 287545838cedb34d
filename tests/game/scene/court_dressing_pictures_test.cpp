// The court dressing on a venue of the sample pack, drawn by the Direct3D 8
// layer as a match draws the stadium: lines, net, chairs, umpire, line and
// net judges and ball kids close up (build/test-artifacts/court_dressing.png).
// The dressing's models are the test's own small ones; the venue is stad01.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/camera.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/game_extensions.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/game/scene/stadium/dressing_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
using Pixels = std::vector<std::uint32_t>;

// The test's dressing where it wrote a file, the pack's files otherwise.
class DressedData : public DataPathSource {
 public:
  DressedData() {
    root_ = std::filesystem::temp_directory_path() / ("court_dressing_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "accessor");
    std::filesystem::create_directories(root_ / "npc" / "textures");
  }
  ~DressedData() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    if (std::filesystem::exists(root_ / relative)) {
      out = (root_ / relative).string();
    } else {
      out = "data\\" + std::string(name);
    }
    return 0;
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string relative = name;
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

class CourtDressingPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(view_.open(kWidth, kHeight));
    dressing_test::WriteDressing(
        [this](const std::string& n, const std::vector<std::uint8_t>& b) { data_.write(n, b); });
  }
  void TearDown() override {
    view_.close();
    stopSamplePack();
  }

  Pixels frame(const std::function<void()>& draw) {
    const RGBA clear{140, 180, 224, 255};
    EXPECT_NE(ClearCamera(view_.camera(), &clear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(view_.camera()), nullptr);
    draw();
    EndCameraUpdate(view_.camera());
    Pixels pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
  static void Save(const char* name, const Pixels& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }

  makedata::CourtView view_;
  DressedData data_;
};

TEST_F(CourtDressingPicturesTest, TheOfficialsNetAndLinesStandOnTheVenue) {
  Stadium stadium;
  StadiumLoadParams params;
  params.menOnly = 1;
  if (stadium.load(data_, Stadium::findInfo("stad01"), &params) != 0) GTEST_SKIP() << "the pack has no venues";
  CourtObjects& dressing = stadium.courtObjects();
  ASSERT_TRUE(dressing.isLoaded());
  ASSERT_TRUE(dressing.net().isLoaded());
  ASSERT_FALSE(dressing.umpire().isEmpty());
  World* world = stadium.world();
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
  Camera* camera = view_.camera();
  RemoveCameraFromWorld(view_.world(), camera);
  AddCameraToWorld(world, camera);

  // a serve call under way, the ball near the far baseline
  dressing.setBallPosition(Vec3{900, 80, -300});
  dressing.startCall(false, true, true);
  stadium.shakeNet(Vec3{0, 60, -100});
  for (int i = 0; i < 8; ++i) stadium.update(0.04f);
  auto draw = [&] {
    return frame([&] {
      stadium.render();
      DepthSortedDrawList::flush(world);
    });
  };
  view_.look({1500, 420, -1900}, {100, 90, -150}, 2600);
  const Pixels dressed = draw();
  Save("court_dressing.png", dressed);

  // without the dressing the same view shows the bare court
  stadium.courtObjects().unload();
  const Pixels bare = draw();
  int changed = 0;
  for (std::size_t i = 0; i < dressed.size() && i < bare.size(); ++i)
    changed += (dressed[i] & 0xFFFFFF) != (bare[i] & 0xFFFFFF) ? 1 : 0;
  EXPECT_GT(changed, kWidth * kHeight / 50) << "the officials, chairs and net show";

  RemoveCameraFromWorld(world, camera);
  AddCameraToWorld(view_.world(), camera);
  stadium.unload();
}

}  // namespace
