// The player preview's studio on the Direct3D 8 layer over the sample pack:
// its slots, the model going into the studio and back, the lights, the copy
// into targets of other sizes and depths, and the portraits it takes
// (build/test-artifacts/player_preview.png: one player on each backdrop;
// portraits.png: the four players of a doubles match).
#include "game/scene/camera/player_preview.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/dds_reader.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/plugins/animation.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_loader.h"
#include "game/scene/player/player_model.h"
#include "handles/view_camera.h"
#include "picture_helpers.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kSize = 128;  // the size the boot makes the preview

// A raster's pixels as 0x00RRGGBB rows (32-bit rasters only; empty otherwise).
std::vector<std::uint32_t> PixelsOf(Raster* r) {
  std::vector<std::uint32_t> out;
  if (GetRasterDepth(r) != 32) return out;
  const std::uint8_t* p = LockRaster(r, 0, kRasterLockRead);
  if (p == nullptr) return out;
  for (int y = 0; y < r->height; ++y)
    for (int x = 0; x < r->width; ++x) {
      std::uint32_t c;
      std::memcpy(&c, p + std::size_t(y) * std::size_t(r->stride) + std::size_t(x) * 4, 4);
      out.push_back(c & 0xFFFFFF);
    }
  UnlockRaster(r);
  return out;
}

void Fill(Raster* r, std::uint8_t value) {
  std::uint8_t* p = LockRaster(r, 0, kRasterLockWrite);
  ASSERT_NE(p, nullptr);
  for (int y = 0; y < r->height; ++y)
    std::memset(p + std::size_t(y) * std::size_t(r->stride), value, std::size_t(r->stride));
  UnlockRaster(r);
}

class PlayerPreviewTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(640, 480);
    if (IsSkipped() || HasFatalFailure()) return;
    // the menu textures are DDS files, read as the game reads them
    ASSERT_EQ(InstallDdsReader(), 0);
    ASSERT_EQ(set_.loadGroupPacked(data_, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(preview_.create(kSize, kSize, data_), 0);
  }
  void TearDown() override {
    models_.clear();
    for (Raster* r : rasters_) preview_.destroyRaster(r);
    preview_.release();
    world_.release();
    set_.unloadGroup(AnimationSet::kGroupPlay);
    UninstallDdsReader();
    stopSamplePack();
  }
  PlayerModel* model(int body, int heads, int variant = 0) {
    models_.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = models_.back().get();
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", makedata::kPlayerHeadStems[0][body == 0 ? 0 : 1], heads);
    EXPECT_EQ(m->buildFromFiles(data_, makedata::kPlayerBodies[0][body], name, nullptr, -1, true), 0);
    EXPECT_EQ(m->setup(&set_), 0);
    m->selectHead(variant);
    return m;
  }
  Raster* raster() {
    rasters_.push_back(preview_.createRaster());
    EXPECT_NE(rasters_.back(), nullptr);
    return rasters_.back();
  }
  // Pixels that are neither the clear colour nor the backdrop's middle.
  static int Figure(const std::vector<std::uint32_t>& p, std::uint32_t backdrop) {
    int n = 0;
    for (std::uint32_t c : p) n += c != 0 && c != backdrop;
    return n;
  }

  stadium_test::PackData data_;
  AnimationSet set_;
  PlayerPreview preview_;
  WorldHandle world_;
  std::vector<std::unique_ptr<PlayerModel>> models_;
  std::vector<Raster*> rasters_;
};

TEST_F(PlayerPreviewTest, SlotsAreFourAndTheRastersFollowTheCamerasFormat) {
  EXPECT_EQ(preview_.portraitRaster(4), nullptr);
  EXPECT_EQ(preview_.portraitRaster(-1), nullptr);
  EXPECT_EQ(preview_.setPortraitRaster(4, nullptr), -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(preview_.portraitRaster(i), nullptr);
  Raster* r = preview_.createRaster();  // the slot owns it from here
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(preview_.setPortraitRaster(2, r), 0);
  EXPECT_EQ(preview_.portraitRaster(2), r);
  EXPECT_EQ(r->width, kSize);
  EXPECT_EQ(r->height, kSize);
  EXPECT_EQ(GetRasterDepth(r), GetRasterDepth(preview_.colourRaster()));
  EXPECT_EQ(GetRasterType(r), kRasterTypeTexture);
  EXPECT_NE(preview_.backdrop(0), nullptr);
  EXPECT_EQ(preview_.backdrop(3), nullptr);
  // a second create is refused and keeps what is there
  EXPECT_EQ(preview_.create(kSize, kSize, data_), -1);
  EXPECT_EQ(preview_.portraitRaster(2), r);
  // the match state destroys its portraits when it leaves: the slot and the
  // target let go of them, so the release and the next render do not reach them
  preview_.setTargetRaster(r);
  preview_.destroyRaster(r);
  EXPECT_EQ(preview_.portraitRaster(2), nullptr);
  EXPECT_EQ(preview_.targetRaster(), nullptr);
}

// In a window the view window takes the shape of the picture: the longer side
// gets the full width, the shorter its share of it.
TEST_F(PlayerPreviewTest, TheViewWindowFollowsTheShapeOfThePicture) {
  const float w = TanHalfAngle(20);
  struct Case {
    const char* what;
    bool whole;
    RasterRect rect;
    float x, y;
  } cases[] = {
      {"wide", false, {0, 0, 200, 100}, w, w / 2},
      {"tall", false, {0, 0, 100, 200}, w / 2, w},
      {"four by three", false, {10, 20, 640, 480}, w, w * 0.75f},
      {"square", false, {0, 0, 64, 64}, w, w},
      {"the depth raster", true, {}, w, w},
  };
  Camera* cam = preview_.camera().camera();
  ASSERT_NE(cam, nullptr);
  for (const Case& c : cases) {
    preview_.fitViewWindow(c.whole ? nullptr : &c.rect, w, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(cam->viewWindow.x, c.x) << c.what;
    EXPECT_FLOAT_EQ(cam->viewWindow.y, c.y) << c.what;
  }
  // no size: the window stays
  const RasterRect empty{0, 0, 0, 50};
  preview_.fitViewWindow(&empty, 2 * w, 1.0f);
  EXPECT_FLOAT_EQ(cam->viewWindow.x, w);
}

TEST_F(PlayerPreviewTest, ACreateThatFailsLeavesNothing) {
  PlayerPreview other;
  EXPECT_EQ(other.create(-1, 64, data_), -1);  // no rasters of that size
  EXPECT_EQ(other.create(64, 0, data_), -1);
  EXPECT_FALSE(other.isCreated());
  EXPECT_FALSE(other.world().isValid());
  EXPECT_FALSE(other.ambientLight().isValid());
  EXPECT_EQ(other.colourRaster(), nullptr);
  EXPECT_EQ(other.createRaster(), nullptr);
}

TEST_F(PlayerPreviewTest, WithoutATargetTheModelStillVisitsTheStudioAndTheLightsEndBlack) {
  PlayerModel* m = model(0, 1);
  m->place(500, -300, 120, 0);
  ASSERT_EQ(preview_.renderModel(*m, 0, false), 0);
  // posed in the studio: at its origin, idle
  EXPECT_NEAR(m->rootPosition().x, 0, 1e-3);
  EXPECT_NEAR(m->rootPosition().z, 0, 1e-3);
  EXPECT_EQ(m->currentAnimation(), 0);
  // and out again, into no world, as it came
  EXPECT_EQ(GetGroupWorld(m->body()), nullptr);
  for (const LightHandle* l : {&preview_.ambientLight(), &preview_.pointLight(0), &preview_.pointLight(1)}) {
    EXPECT_EQ(GetLightWorld(l->light()), nullptr);
    EXPECT_EQ(l->light()->color.red, 0);
    EXPECT_EQ(l->light()->color.green, 0);
    EXPECT_EQ(l->light()->color.blue, 0);
  }
}

TEST_F(PlayerPreviewTest, AModelInAWorldIsInItAgainAfterwards) {
  ASSERT_EQ(world_.create(5000, -5000), 0);
  PlayerModel* m = model(1, 2);
  m->addToWorld(world_.world());
  preview_.setTargetRaster(raster());
  ASSERT_EQ(preview_.renderModel(*m, 1, true), 0);
  EXPECT_EQ(GetGroupWorld(m->body()), world_.world());
  m->removeFromWorld();
}

TEST_F(PlayerPreviewTest, TheCopyKeepsToTheCommonRectangleOfLikeRasters) {
  PlayerModel* m = model(0, 3);
  Raster* full = raster();
  preview_.setTargetRaster(full);
  ASSERT_EQ(preview_.renderModel(*m, 0, false), 0);
  const std::vector<std::uint32_t> picture = PixelsOf(full);
  ASSERT_EQ(picture.size(), std::size_t(kSize * kSize));

  // smaller, of the same format: the picture's top-left corner, nothing beyond
  const std::uint32_t format = GetRasterFormat(preview_.colourRaster()) & kRasterFormatPixelMask;
  Raster* small = CreateRaster(40, 30, GetRasterDepth(full), kRasterTypeTexture | format);
  ASSERT_NE(small, nullptr);
  rasters_.push_back(small);
  preview_.setTargetRaster(small);
  ASSERT_EQ(preview_.renderModel(*m, 0, false), 0);
  const std::vector<std::uint32_t> corner = PixelsOf(small);
  ASSERT_EQ(corner.size(), std::size_t(40 * 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(corner[std::size_t(y * 40 + x)], picture[std::size_t(y * kSize + x)]) << x << "," << y;

  // another depth: left as it was
  Raster* other = CreateRaster(kSize, kSize, 16, kRasterTypeTexture | kRasterFormat565);
  ASSERT_NE(other, nullptr);
  rasters_.push_back(other);
  Fill(other, 0x5A);
  preview_.setTargetRaster(other);
  ASSERT_EQ(preview_.renderModel(*m, 0, false), 0);
  const std::uint8_t* p = LockRaster(other, 0, kRasterLockRead);
  ASSERT_NE(p, nullptr);
  int changed = 0;
  for (int y = 0; y < other->height; ++y)
    for (int x = 0; x < other->width * 2; ++x) changed += p[std::size_t(y) * std::size_t(other->stride) + x] != 0x5A;
  UnlockRaster(other);
  EXPECT_EQ(changed, 0);
}

// Bone 1 renamed away: the camera is posed from the model's root frame and
// still finds the figure.
TEST_F(PlayerPreviewTest, ABodyWithoutTheHeadBoneIsPhotographedFromItsRootFrame) {
  PlayerModel* m = model(2, 4);
  AnimHierarchy* h = m->hierarchy();
  for (std::int32_t i = 0; i < h->nodeCount; ++i)
    if (h->nodes[i].nodeId == player_bone::kHead) h->nodes[i].nodeId = 10001;
  ASSERT_EQ(m->boneMatrix(player_bone::kHead), nullptr);
  Raster* target = raster();
  preview_.setTargetRaster(target);
  ASSERT_EQ(preview_.renderModel(*m, 0, false), 0);
  const std::vector<std::uint32_t> p = PixelsOf(target);
  ASSERT_FALSE(p.empty());
  EXPECT_GT(Figure(p, p[std::size_t(kSize * 8 + kSize / 2)]), kSize * kSize / 10);
}

// Pictures: the portraits scaled up side by side.
void Compose(win32test::Picture& out, const std::vector<std::uint32_t>& p, int left, int top, int scale) {
  for (int y = 0; y < kSize * scale; ++y)
    for (int x = 0; x < kSize * scale; ++x)
      out.pixels[std::size_t(top + y) * std::size_t(out.width) + std::size_t(left + x)] =
          p[std::size_t(y / scale) * kSize + std::size_t(x / scale)];
}
void SaveCanvas(const char* name, const win32test::Picture& out) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  if (dir != nullptr) {
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
}

TEST_F(PlayerPreviewTest, APortraitOnEachBackdrop) {
  win32test::Picture out;
  out.width = 832;
  out.height = 480;
  out.pixels.assign(std::size_t(out.width * out.height), 0x303030);
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(data_, &set_, nullptr), 0);
  PlayerModel* m = loader.modelForOutfit(10, 2, 0);
  ASSERT_NE(m, nullptr);
  for (int b = 0; b < 3; ++b) {
    Raster* target = raster();
    preview_.setTargetRaster(target);
    ASSERT_EQ(preview_.renderModel(*m, b, false), 0);
    const std::vector<std::uint32_t> p = PixelsOf(target);
    ASSERT_EQ(p.size(), std::size_t(kSize * kSize));
    // the backdrop lies behind the figure; the figure covers much of the picture
    const std::uint32_t behind = p[std::size_t(12 * kSize + 12)];
    EXPECT_NE(behind, 0u) << b;
    EXPECT_GT(Figure(p, behind), kSize * kSize / 8) << b;
    Compose(out, p, 16 + b * 272, 112, 2);
  }
  SaveCanvas("player_preview.png", out);
  loader.unloadAll();
}

// Dressed by the wardrobe: four characters in their outfits, as the match
// state photographs its players when it enters.
TEST_F(PlayerPreviewTest, TheFourPortraitsOfADoublesMatch) {
  PlayerLoader loader;
  ASSERT_EQ(loader.loadAll(data_, &set_, nullptr), 0);
  win32test::Picture out;
  out.width = 640;
  out.height = 560;
  out.pixels.assign(std::size_t(out.width * out.height), 0x202830);
  struct Player {
    int character, outfit;
  } players[4] = {{2, 1}, {7, 3}, {12, 0}, {16, 5}};
  std::vector<std::uint32_t> pictures[4];
  for (int i = 0; i < 4; ++i) {
    Raster* r = preview_.createRaster();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(preview_.setPortraitRaster(i, r), 0);  // as the match state fills them
    PlayerModel* m = loader.modelForOutfit(players[i].character, players[i].outfit, i % 2);
    ASSERT_NE(m, nullptr) << i;
    preview_.setTargetRaster(r);
    ASSERT_EQ(preview_.renderModel(*m, 0, true), 0);
    pictures[i] = PixelsOf(preview_.portraitRaster(i));
    ASSERT_EQ(pictures[i].size(), std::size_t(kSize * kSize));
    EXPECT_GT(Figure(pictures[i], pictures[i][std::size_t(12 * kSize + 12)]), kSize * kSize / 8) << i;
    Compose(out, pictures[i], 48 + (i % 2) * 288, 16 + (i / 2) * 272, 2);
  }
  // four players, four pictures
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
  SaveCanvas("portraits.png", out);
  preview_.setTargetRaster(nullptr);
  loader.unloadAll();
}

}  // namespace
