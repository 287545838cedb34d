// Player models drawn on the sample court by the Direct3D 8 layer: the
// bodies (build/test-artifacts/player_bodies.png), the head variants
// (player_heads.png), the strokes and celebrations (player_motions.png) and
// the ponytails mid-swing (ponytail.png).
#include <gtest/gtest.h>

#include <array>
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
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/tag_list.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_model.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kWidth = 960, kHeight = 540;

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class PlayerPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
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
    stopSamplePack();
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
  static bool PackHas(const std::string& name) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + name).c_str());
    if (s != nullptr) CloseStream(s, nullptr);
    return s != nullptr;
  }
  void step(float seconds) {
    for (float t = 0; t < seconds; t += 0.02f)
      for (auto& m : models_) {
        m->advanceClock(0.02f);
        m->update();
      }
  }

  makedata::CourtView view_;
  PackSource source_;
  AnimationSet set_;
  std::vector<std::unique_ptr<PlayerModel>> models_;
  std::array<ModelHolder, 16> rackets_;
};

TEST_F(PlayerPicturesTest, BodiesStandSideBySide) {
  // Looking down -x from the near side of the court, each body in high detail
  // with its low-detail twin beside it, all facing the camera.
  view_.look({-250, 180, 0}, {-1000, 95, 0}, 1500);
  const std::vector<std::uint32_t> court = draw();
  const int n = 2 * makedata::kPlayerBodyCount;
  for (int i = 0; i < n; ++i) {
    const int b = i / 2, detail = i % 2;
    char heads[16];
    std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[detail][b == 0 ? 0 : 1], 1 + b);
    PlayerModel* m =
        add(makedata::kPlayerBodies[detail][b], heads, -1000, 110.0f * float(i) - 55.0f * float(n - 1), 90);
    ASSERT_TRUE(m->playAnimation(0, 0.2f * float(i), 1, true, false));
  }
  step(0.1f);
  const std::vector<std::uint32_t> pixels = draw();
  Save("player_bodies.png", pixels);
  // Each body covers the column where it stands (+z is to the left).
  for (int i = 0; i < n; ++i) {
    const int centre = kWidth / 2 - int(models_[std::size_t(i)]->rootPosition().z / 1500.0f * kWidth);
    EXPECT_GT(Covered(pixels, court, centre - 15, centre + 15), 700) << i;
  }
}

TEST_F(PlayerPicturesTest, MotionsAtTheirMomentsOfPlay) {
  // Eight figures across the court facing the camera: the serve's toss and
  // hit, a forehand, a backhand, a volley and a smash at their contacts, a
  // celebration and a stumble (carried out to the side) half-way through.
  struct Moment {
    int id;
    float time;  // animation time; -1: the contact tag, -2: half-way
  } moments[] = {{17, 0.64f}, {17, -1}, {37, -1}, {31, -1}, {24, -1}, {22, -1}, {81, -2}, {53, -2}};
  // The row sits right of the middle: the stumble carries its figure out to the left.
  view_.look({-250, 190, 0}, {-1000, 110, 0}, 1700);
  const std::vector<std::uint32_t> court = draw();
  const int n = int(std::size(moments));
  for (int i = 0; i < n; ++i) {
    char heads[16];
    std::snprintf(heads, sizeof heads, "maleh%02d", i % 8 + 1);
    PlayerModel* m = add("maleh", heads, -1000, 175.0f * float(i) - 87.5f * float(n - 1) - 60, 90);
    float t = moments[i].time;
    if (t == -1) {
      const TagEntry* tag = TagList::find(set_.tags(moments[i].id), 1);
      ASSERT_NE(tag, nullptr) << moments[i].id;
      t = tag->time - AnimationClock::kTimeOffset;
    } else if (t == -2) {
      t = m->animationLength(moments[i].id) / 2;
    }
    ASSERT_TRUE(m->playAnimation(moments[i].id, t, 1, false, false)) << moments[i].id;
    m->place(-1000, 175.0f * float(i) - 87.5f * float(n - 1) - 60, 90, 0);
    m->pose();
  }
  const std::vector<std::uint32_t> pixels = draw();
  Save("player_motions.png", pixels);
  // Each figure covers the column where its root is (+z is to the left).
  for (int i = 0; i < n; ++i) {
    const int centre = kWidth / 2 - int(models_[std::size_t(i)]->rootPosition().z / 1700.0f * kWidth);
    EXPECT_GT(Covered(pixels, court, centre - 40, centre + 40), 1000) << i;
  }
}

TEST_F(PlayerPicturesTest, HeadVariantsOfAMansAndAWomansSet) {
  // Close up, two rows: every head of a man's set on its body behind, every
  // head of a woman's set in front, each variant once.
  view_.look({-600, 175, 0}, {-1000, 160, 0}, 520);
  const std::vector<std::uint32_t> court = draw();
  const char* sets[2][2] = {{"maleh", "maleh03"}, {"femhb2", "femh05"}};
  int shown[2] = {0, 0};
  for (int row = 0; row < 2; ++row) {
    PlayerModel probe;
    ASSERT_EQ(probe.buildFromFiles(source_, sets[row][0], sets[row][1], nullptr, -1, false), 0);
    std::vector<int> variants;
    for (int h = 0; h < PlayerModel::kMaxHeads; ++h)
      if (probe.head(h) != nullptr) variants.push_back(h);
    probe.destroy();
    const int k = int(variants.size());
    const float x = row == 0 ? -1150.0f : -900.0f, spacing = row == 0 ? 80.0f : 55.0f;
    for (int v = 0; v < k; ++v) {
      PlayerModel* m = add(sets[row][0], sets[row][1], x, spacing * (float(v) - float(k - 1) / 2), 90);
      EXPECT_EQ(m->selectHead(variants[std::size_t(v)]), 0);
      EXPECT_EQ(m->selectedHead(), variants[std::size_t(v)]);
      m->selectRacket(1, true);  // an empty slot: hands free, faces clear
      m->playAnimation(0, 0.3f, 1, true, false);
      m->pose();
      ++shown[row];
    }
  }
  const std::vector<std::uint32_t> pixels = draw();
  Save("player_heads.png", pixels);
  EXPECT_GE(shown[0], 5);
  EXPECT_GE(shown[1], 5);
  EXPECT_GT(Covered(pixels, court, 0, kWidth), 20000);
}

TEST_F(PlayerPicturesTest, PonytailsMidSwing) {
  // The three presets on the heads that wear them, seen from behind and
  // above as they turn on the spot.
  struct Wearer {
    const char *body, *heads, *ponytail;
    int preset;
  } wearers[3] = {
      {"femhb2", "femh06", "pony02", 0}, {"femhb1", "femh01", "pony03", 1}, {"maleh", "maleh04", "pony04", 2}};
  view_.look({-1250, 230, 0}, {-1000, 150, 0}, 330);
  const std::vector<std::uint32_t> court = draw();
  for (int i = 0; i < 3; ++i) {
    models_.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = models_.back().get();
    ASSERT_EQ(
        m->buildFromFiles(source_, wearers[i].body, wearers[i].heads, wearers[i].ponytail, wearers[i].preset, true), 0);
    ASSERT_EQ(m->setup(&set_), 0);
    EXPECT_EQ(m->ponytail().segmentCount(), makedata::kPonytailSegments[wearers[i].preset]);
    m->place(-1000, 100.0f * float(i) - 100, 90, 0);
    ASSERT_TRUE(m->playAnimation(0, 0, 1, true, false));
  }
  step(1.0f);
  // A quick turn to the right and back swings them.
  float swing[3] = {0, 0, 0};
  for (int n = 0; n < 14; ++n)
    for (int i = 0; i < 3; ++i) {
      PlayerModel& m = *models_[std::size_t(i)];
      m.setYaw(90 + (n < 8 ? 9.0f * float(n) : 9.0f * float(14 - n)));
      m.advanceClock(0.02f);
      m.update();
      for (int s = 0; s < m.ponytail().segmentCount(); ++s)
        swing[i] = std::max(swing[i], std::fabs(m.ponytail().angle1(s)));
    }
  const std::vector<std::uint32_t> pixels = draw();
  Save("ponytail.png", pixels);
  // Without the ponytails, the same frame loses them.
  EXPECT_TRUE(view_.begin());
  for (auto& m : models_) RenderAtomicGroup(m->body());
  EXPECT_TRUE(view_.end());
  std::vector<std::uint32_t> bare;
  UINT w = 0, h = 0;
  ASSERT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, bare, w, h));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(wearers[i].ponytail);
    EXPECT_GT(swing[i], 5.0f);
    const int centre = kWidth / 2 - int(models_[std::size_t(i)]->rootPosition().z / 330.0f * kWidth);
    EXPECT_GT(Covered(pixels, bare, centre - 80, centre + 80), 40);
  }
}

}  // namespace
