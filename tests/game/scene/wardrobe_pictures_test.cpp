// The predefined characters and the outfits dressed by the player loader on
// the sample court, drawn through the view camera on the Direct3D 8 layer:
// each character in outfit 0 (build/test-artifacts/character_00.png ..
// character_19.png) and a man and a woman in each of the sixteen outfits
// (outfits.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/light.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/player_appearance.h"
#include "handles/view_camera.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kW = 640, kH = 480;

class PackSource : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class WardrobePicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kW, kH);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set_.loadGroupPacked(source_, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(view_.create(nullptr, kW, kH, true), 0);
    view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
    view_.setClipPlanes(8000, 20);
    ASSERT_EQ(court_.readFile("data\\stadium\\stad01.bsp"), 0);
    view_.handle().addToWorld(court_.world());
    ASSERT_EQ(ambient_.create(kLightAmbient), 0);
    ASSERT_EQ(sun_.create(kLightDirectional), 0);
    ambient_.setColourRgb(0.5f, 0.5f, 0.5f);
    sun_.setColourRgb(0.75f, 0.75f, 0.7f);
    makedata::LookAlong(sun_.frame(), {0, 0, 0}, {-0.5f, -0.75f, -0.45f});
    ambient_.addToWorld(court_.world());
    sun_.addToWorld(court_.world());
    ASSERT_EQ(loader_.loadAll(source_, &set_, nullptr), 0);
  }
  void TearDown() override {
    loader_.unloadAll();
    ambient_.release();
    sun_.release();
    if (court_.isValid()) view_.handle().removeFromWorld(court_.world());
    court_.release();
    view_.release();
    set_.unloadGroup(AnimationSet::kGroupPlay);
    stopSamplePack();
  }

  // The camera `distance` in front of a player standing at (x, 0, 0) and
  // facing it, looking at the height given.
  void look(float x, float distance, float height) {
    makedata::LookAlong(view_.handle().frame(), {x + distance, height + 8, 0}, {-distance, -8, 0});
  }
  // The preview model of the slot dressed as asked, standing at ease at (x, z) facing +x.
  PlayerModel* dress(int character, int outfit, int slot, float x, float z) {
    PlayerModel* m = loader_.modelForOutfit(character, outfit, slot);
    EXPECT_NE(m, nullptr) << character << "," << outfit;
    if (m == nullptr) return nullptr;
    m->playAnimation(0, 0.3f, 1, true, false);
    m->place(x, z, 90, 0);
    m->pose();
    return m;
  }
  std::vector<std::uint32_t> draw(std::initializer_list<PlayerModel*> models) {
    const RGBA sky{140, 180, 224, 255};
    EXPECT_TRUE(view_.handle().clear(&sky, 3));
    EXPECT_TRUE(view_.handle().beginUpdate());
    court_.render();
    for (PlayerModel* m : models) {
      if (m == nullptr) continue;
      m->render(true);
      if (ModelHolder* r = m->currentRacketHolder(); r != nullptr && m->hasRacket()) r->model.render(true, false);
    }
    EXPECT_TRUE(view_.handle().endUpdate());
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kW);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
  static void Save(const std::string& name, const std::vector<std::uint32_t>& pixels, int width) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = width;
    out.height = int(pixels.size()) / width;
    out.pixels = pixels;
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
  }
  // Pixels of a box that differ by more than 30 between two frames.
  static int Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x0, int y0, int x1,
                     int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += Differs(a[std::size_t(y * kW + x)], b[std::size_t(y * kW + x)]) > 30;
    return n;
  }

  PackSource source_;
  AnimationSet set_;
  ViewCamera view_;
  WorldHandle court_;
  LightHandle ambient_, sun_;
  PlayerLoader loader_;
};

TEST_F(WardrobePicturesTest, EveryCharacterInOutfitZero) {
  look(-1000, 270, 98);
  const std::vector<std::uint32_t> court = draw({});
  std::vector<std::vector<std::uint32_t>> frames;
  for (int c = 0; c < 20; ++c) {
    PlayerModel* m = dress(c, 0, 0, -1000, 0);
    ASSERT_NE(m, nullptr);
    frames.push_back(draw({m}));
    char name[32];
    std::snprintf(name, sizeof name, "character_%02d.png", c);
    Save(name, frames.back(), kW);
    // Upright and whole in the frame: the figure covers the middle from the
    // head's height to the feet.
    EXPECT_GT(Changed(frames.back(), court, kW / 2 - 30, 40, kW / 2 + 30, 120), 400) << c << ": the head";
    EXPECT_GT(Changed(frames.back(), court, kW / 2 - 40, 380, kW / 2 + 40, 460), 600) << c << ": the legs";
  }
  // Each character's head differs from every other's.
  const int x0 = kW / 2 - 45, y0 = 20, x1 = kW / 2 + 45, y1 = 120;
  for (int a = 0; a < 20; ++a)
    for (int b = a + 1; b < 20; ++b)
      EXPECT_GT(Changed(frames[std::size_t(a)], frames[std::size_t(b)], x0, y0, x1, y1), 40) << a << " and " << b;
}

TEST_F(WardrobePicturesTest, AManAndAWomanInEachOutfit) {
  // Each figure drawn alone, the middle half of its frame at half size a
  // tile of the sheet: the men's outfits in the top two rows, the women's
  // below.
  constexpr int kTileW = kW / 4, kTileH = kH / 2, kColumns = 8;
  std::vector<std::uint32_t> sheet(std::size_t(kColumns * kTileW) * 4 * kTileH, 0);
  look(-1000, 270, 98);
  const std::vector<std::uint32_t> court = draw({});
  for (int sex = 0; sex < 2; ++sex)
    for (int outfit = 0; outfit < 16; ++outfit) {
      SCOPED_TRACE(std::to_string(sex) + "," + std::to_string(outfit));
      const int character = sex == 0 ? 0 : 12;
      PlayerModel* m = dress(character, outfit, sex, -1000, 0);
      ASSERT_NE(m, nullptr);
      const std::vector<std::uint32_t> f = draw({m});
      EXPECT_GT(Changed(f, court, kW / 2 - 40, 200, kW / 2 + 40, 300), 2000) << "the body";
      const int tx = (outfit % kColumns) * kTileW, ty = (sex * 2 + outfit / kColumns) * kTileH;
      for (int y = 0; y < kTileH; ++y)
        for (int x = 0; x < kTileW; ++x) {
          // the average of the 2 x 2 pixels of the middle half
          std::uint32_t sum[3] = {0, 0, 0};
          for (int d = 0; d < 4; ++d) {
            const std::uint32_t p = f[std::size_t((2 * y + d / 2) * kW + kW / 4 + 2 * x + d % 2)];
            for (int c = 0; c < 3; ++c) sum[c] += p >> (8 * c) & 255;
          }
          sheet[std::size_t((ty + y) * kColumns * kTileW + tx + x)] =
              (sum[2] / 4) << 16 | (sum[1] / 4) << 8 | sum[0] / 4;
        }
    }
  Save("outfits.png", sheet, kColumns * kTileW);
}

}  // namespace
