// What the scene's drawing extensions look like on the sample court, drawn
// by the Direct3D 8 layer: transparent panes queued and drawn far to near
// (build/test-artifacts/depth_sorted.png) and decal quads at several stages
// of their fade (build/test-artifacts/decals.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/game_extensions.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "scene_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class ScenePicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    // The court's textures are the stadium's; the players' and the effects' are beside them.
    SetImagePath("data\\stadium\\textures\\;data\\effects\\textures\\");
    ASSERT_TRUE(view_.open(kWidth, kHeight));
  }
  void TearDown() override {
    for (AtomicGroup* g : groups_) {
      if (GetGroupWorld(g) != nullptr) RemoveGroupFromWorld(GetGroupWorld(g), g);
      DestroyAtomicGroup(g);
    }
    if (texture_ != nullptr) ReleaseTexture(texture_);
    view_.close();
    stopSamplePack();
  }

  // A pane of the colour standing on the court, 200 cm wide along z and 150
  // cm tall, facing +x.
  AtomicGroup* readGroup(const chunkwriter::AtomicGroupRecord& r) {
    AtomicGroup* group = scene_test::ReadGroup(r);
    EXPECT_NE(group, nullptr);
    if (group != nullptr) groups_.push_back(group);
    return group;
  }
  Atomic* pane(float x, float z, chunkwriter::Colour colour) {
    chunkwriter::AtomicGroupRecord r;
    chunkwriter::GeometryRecord g;
    const std::vector<chunkwriter::Vec3f> p = {
        {x, 25, z - 100}, {x, 25, z + 100}, {x, 175, z - 100}, {x, 175, z + 100}};
    g.targets.push_back({p, std::vector<chunkwriter::Vec3f>(4, {1, 0, 0}), std::nullopt});
    g.triangles = {{0, 2, 1, 0}, {1, 2, 3, 0}};
    chunkwriter::MaterialRecord m;
    m.colour = colour;
    g.materials = {m};
    g.flags = chunkwriter::GeometryFlags(g) | 0x20 | 0x40;  // lit, modulated by its colour
    r.geometries.push_back(g);
    r.atomics.push_back({0, 0, 5, {}});
    AtomicGroup* group = readGroup(r);
    if (group == nullptr) return nullptr;
    AddGroupToWorld(view_.world(), group);
    return scene_test::AtomicsOf(group)[0];
  }

  // The court, then the queue of its world.
  std::vector<std::uint32_t> frame() {
    EXPECT_TRUE(view_.begin());
    EXPECT_EQ(DepthSortedDrawList::flush(view_.world()), 0);
    EXPECT_TRUE(view_.end());
    return backBuffer();
  }
  // A ground of its own under the court's camera, then the decals.
  std::vector<std::uint32_t> groundFrame(AtomicGroup* ground, float now, int decals) {
    const RGBA sky{140, 180, 224, 255};
    EXPECT_NE(ClearCamera(view_.camera(), &sky, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(view_.camera()), nullptr);
    EXPECT_NE(RenderAtomicGroup(ground), nullptr);
    if (decals >= 0) {
      EXPECT_EQ(DecalBatches::render(decals, now), 0);
    }
    EndCameraUpdate(view_.camera());
    return backBuffer();
  }
  static std::vector<std::uint32_t> backBuffer() {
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
  static int Channel(std::uint32_t p, int shift) { return int((p >> shift) & 255); }
  static int Differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(Channel(a, s) - Channel(b, s)));
    return most;
  }

  makedata::CourtView view_;
  std::vector<AtomicGroup*> groups_;
  Texture* texture_ = nullptr;
};

bool Transparent(Atomic* a) {
  const std::uint32_t kind = (std::uint32_t(AtomicUserId::get(a)) >> 16) & 0xF;
  return kind == 1 || kind == 2;
}

TEST_F(ScenePicturesTest, TransparentPanesBlendFarToNear) {
  // Looking down -x across the court at three panes, each farther one 100 cm
  // behind and 50 cm to the side; they join the world nearest first.
  view_.look({-400, 260, 0}, {-1000, 100, 0}, 650);
  const std::vector<std::uint32_t> court = frame();
  const chunkwriter::Colour colours[3] = {{235, 45, 40, 128}, {40, 205, 60, 128}, {245, 225, 30, 128}};
  Atomic* panes[3] = {};
  for (int i = 0; i < 3; ++i) {
    panes[i] = pane(-900 - 100 * float(i), 50 * float(i) - 50, colours[i]);
    ASSERT_NE(panes[i], nullptr);
    AtomicUserId::set(panes[i], 0x10000 + i);
  }
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, view_.world(), Transparent), 0);
  const std::vector<std::uint32_t> pixels = frame();
  Save("depth_sorted.png", pixels);
  // the queue was drawn and emptied
  EXPECT_EQ(DepthSortedDrawList::get(view_.world())->used, 0);

  // Each pane alone, for the colours the blend is made of.
  std::vector<std::uint32_t> alone[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) RemoveGroupFromWorld(view_.world(), panes[j]->group);
    AddGroupToWorld(view_.world(), panes[i]->group);
    alone[i] = frame();
  }
  // At the centre all three overlap: every farther pane shows through the
  // nearer ones (drawn first, so the depth test kept them), and the nearest
  // is on top.
  const std::size_t centre = std::size_t(kHeight / 2) * kWidth + kWidth / 2;
  EXPECT_GT(Differs(pixels[centre], court[centre]), 40);
  EXPECT_GT(Differs(pixels[centre], alone[0][centre]), 15);
  EXPECT_LT(Differs(pixels[centre], alone[0][centre]), Differs(pixels[centre], alone[2][centre]));
}

TEST_F(ScenePicturesTest, DecalsFadeOnTheGround) {
  // A soft round spot, opaque in the middle.
  Raster* raster = CreateRaster(32, 32, 0, kRasterTypeTexture | kRasterFormat8888);
  ASSERT_NE(raster, nullptr);
  std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
  ASSERT_NE(p, nullptr);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float d = std::hypot(float(x) - 15.5f, float(y) - 15.5f) / 15.5f;
      const auto a = std::uint32_t(255.0f * std::clamp(1.4f - 1.4f * d, 0.0f, 1.0f));
      const std::uint32_t v = a << 24 | 0xFFFFFF;
      std::memcpy(p + y * raster->stride + x * 4, &v, 4);
    }
  }
  UnlockRaster(raster);
  texture_ = CreateTexture(raster);
  ASSERT_NE(texture_, nullptr);

  // A clay ground of its own a little under y = 0, where the decals lie (a
  // ground at y = 0 would fight them for the depth test).
  chunkwriter::AtomicGroupRecord r;
  chunkwriter::GeometryRecord g;
  g.targets.push_back(
      {{{-3000, -10, -3000}, {3000, -10, -3000}, {-3000, -10, 3000}, {3000, -10, 3000}}, {}, std::nullopt});
  g.prelight = std::vector<chunkwriter::Colour>(4, {196, 110, 70, 255});
  g.triangles = {{0, 2, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 0}, {1, 3, 2, 0}};
  g.materials = {chunkwriter::MaterialRecord{}};
  r.geometries.push_back(g);
  r.atomics.push_back({0, 0, 5, {}});
  AtomicGroup* ground = readGroup(r);
  ASSERT_NE(ground, nullptr);

  view_.look({-1000, 650, -520}, {-1000, 0, 0}, 760);
  const std::vector<std::uint32_t> court = groundFrame(ground, 0, -1);
  const std::uint8_t brown[4] = {60, 35, 20, 255};
  const int kQuads = 12;
  const std::int32_t slot = DecalBatches::create(kQuads, texture_, 0, 0.1f, brown);
  ASSERT_GE(slot, 0);
  // Quad i was laid i seconds before now: it has lost a tenth of its opacity a second.
  for (int i = 0; i < kQuads; ++i)
    ASSERT_EQ(DecalBatches::addQuad(slot, 10.0f - float(i), -1330 + 60 * float(i), 0, 20 * float(i), 26, 1), 0);
  const std::vector<std::uint32_t> pixels = groundFrame(ground, 10, slot);
  Save("decals.png", pixels);

  // Along the row through the quads: separate marks, the fresher the darker.
  const std::size_t row = std::size_t(kHeight / 2) * kWidth;
  std::vector<int> marks;  // the strongest difference of each mark, left to right
  bool inside = false;
  for (int x = 0; x < kWidth; ++x) {
    const int d = Differs(pixels[row + std::size_t(x)], court[row + std::size_t(x)]);
    if (d > 6 && !inside) marks.push_back(0);
    inside = d > 6;
    if (inside) marks.back() = std::max(marks.back(), d);
  }
  ASSERT_GE(marks.size(), 8u);
  EXPECT_LE(marks.size(), 10u);  // the last two have faded away
  const bool fresherLeft = marks.front() > marks.back();
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    const int a = fresherLeft ? marks[i] : marks[marks.size() - 1 - i];
    const int b = fresherLeft ? marks[i + 1] : marks[marks.size() - 2 - i];
    EXPECT_GE(a + 2, b) << i;
  }
  EXPECT_GT(std::max(marks.front(), marks.back()), 60);
  EXPECT_EQ(DecalBatches::destroy(slot), 0);
}

}  // namespace
