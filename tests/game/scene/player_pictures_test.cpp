// Player models drawn on the sample court by the Direct3D 8 layer: the
// bodies (build/test-artifacts/player_bodies.png), the head variants
// (player_heads.png), the strokes and celebrations (player_motions.png) and
// the ponytails mid-swing (ponytail.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/d3d8/d3d8_device.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_model.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 960, kHeight = 540;

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class PlayerPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    const std::filesystem::path pack = std::filesystem::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    if (bin == nullptr || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated sample pack";
    makedata::D3D8SessionOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.attach = [this] { attached_ = test_support::AttachEngineAndGamePlugins(); };
    options.started = StartGameExtensions;
    session_.emplace(options);
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(attached_);
    ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
    mounted_ = true;
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    ASSERT_TRUE(view_.open(kWidth, kHeight));
    ASSERT_EQ(set_.loadGroupPacked(source_, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(set_.loadGroupPacked(source_, "anims2", AnimationSet::kGroupCeremony), 0);
  }
  void TearDown() override {
    models_.clear();
    for (ModelHolder& r : rackets_) r.model.destroy();
    set_.unloadGroup(AnimationSet::kGroupPlay);
    set_.unloadGroup(AnimationSet::kGroupCeremony);
    view_.close();
    if (mounted_) {
      EXPECT_EQ(PackFileSystem::unmount(), 1);
    }
    session_.reset();
  }

  // A model at (x, z) turned `yaw`, holding the racket in its right hand.
  PlayerModel* add(const char* body, const char* heads, float x, float z, float yaw) {
    models_.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = models_.back().get();
    EXPECT_EQ(m->buildFromFiles(source_, body, heads, nullptr, -1, true), 0) << body << " " << heads;
    EXPECT_EQ(m->setup(&set_), 0);
    const std::size_t r = models_.size() - 1;
    if (r < rackets_.size()) {
      if (r == 0) {
        EXPECT_EQ(LoadAccessoryModel(rackets_[0], source_, "rck01", true), 0);
      } else {
        EXPECT_EQ(ShareAccessoryModel(rackets_[r], rackets_[0]), 0);
      }
      m->setRacketSlot(0, &rackets_[r]);
      m->selectRacket(0, true);
    }
    m->place(x, z, yaw, 0);
    return m;
  }

  std::vector<std::uint32_t> draw() {
    EXPECT_TRUE(view_.begin());
    for (auto& m : models_) {
      EXPECT_EQ(m->render(true), 0);
      if (ModelHolder* r = m->currentRacketHolder(); r != nullptr && m->hasRacket()) r->model.render(true, false);
    }
    EXPECT_TRUE(view_.end());
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kWidth);
    return pixels;
  }
  static void Save(const char* name, const std::vector<std::uint32_t>& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
  }
  // Pixels of the frame that differ from the empty court, in a column band.
  static int Covered(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& court, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = std::max(0, x0); x < std::min(kWidth, x1); ++x)
        n += Differs(a[std::size_t(y * kWidth + x)], court[std::size_t(y * kWidth + x)]) > 30;
    return n;
  }
  void step(float seconds) {
    for (float t = 0; t < seconds; t += 0.02f)
      for (auto& m : models_) {
        m->advanceClock(0.02f);
        m->update();
      }
  }

  bool attached_ = false, mounted_ = false;
  std::optional<makedata::D3D8Session> session_;
  makedata::CourtView view_;
  PackSource source_;
  AnimationSet set_;
  std::vector<std::unique_ptr<PlayerModel>> models_;
  std::array<ModelHolder, 16> rackets_;
};

TEST_F(PlayerPicturesTest, BodiesStandSideBySide) {
  // Looking down -x from behind the near baseline's side, the row across z.
  view_.look({-300, 180, 0}, {-1000, 95, 0}, 1300);
  const std::vector<std::uint32_t> court = draw();
  const char* bodies[][2] = {{"maleh", "maleh01"}, {"maleh", "maleh02"}, {"maleh", "maleh03"},
                             {"maleh", "maleh04"}, {"maleh", "maleh05"}, {"maleh", "maleh06"}};
  const int n = int(std::size(bodies));
  for (int i = 0; i < n; ++i) {
    PlayerModel* m = add(bodies[i][0], bodies[i][1], -1000, 150.0f * float(i) - 75.0f * float(n - 1), 90);
    m->playAnimation(0, 0.2f * float(i), 1, true, false);
  }
  step(0.1f);
  const std::vector<std::uint32_t> pixels = draw();
  Save("player_bodies.png", pixels);
  // Each body covers its own column of the picture.
  for (int i = 0; i < n; ++i) {
    const int centre = kWidth / 2 + int((float(i) - float(n - 1) / 2) * 150.0f / 1300.0f * kWidth);
    EXPECT_GT(Covered(pixels, court, centre - 20, centre + 20), 1500) << i;
  }
}

}  // namespace
