// The sample models drawn through the Direct3D 8 world pipelines on the real
// layer: instanced into pooled buffers, lit by device lights, and drawn the
// same after a device reset.
#include <cmath>

#include "engine/d3d8/d3d8_reset.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/mesh.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

TEST_F(WorldRenderTest, SampleModelsDrawLitAndTexturedThroughTheDefaultPipeline) {
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.35f, 0.35f, 0.35f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.75f, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  const std::vector<std::uint32_t> pixels = drawFrame();
  savePicture("models.png", pixels);
  int covered = 0, dark = 0;
  for (std::uint32_t p : pixels) {
    if (MostChannelDiff(p, 0xFF304050) <= 8) continue;
    ++covered;
    dark += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 60;
  }
  EXPECT_GT(covered, 800) << "the models fill part of the view";
  EXPECT_LT(dark, covered / 10) << "lit models are not black";
}

// The same models with their meshes rebuilt as triangle strips cover the
// same pixels in the same colours.
TEST_F(WorldRenderTest, SampleModelsBuiltAsStripsDrawAsTheirLists) {
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.35f, 0.35f, 0.35f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.75f, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  const std::vector<std::uint32_t> lists = drawFrame();
  int rebuilt = 0;
  for (AtomicGroup* group : groups_) {
    ForEachAtomic(
        group,
        [](Atomic* atomic, void* count) {
          Geometry* geometry = atomic->geometry;
          geometry->flags |= kGeometryStrips;
          LockGeometry(geometry, kGeometryLockTriangles);
          if (UnlockGeometry(geometry) != nullptr && geometry->mesh->flags == kMeshFlagStrips)
            ++*static_cast<int*>(count);
          return atomic;
        },
        &rebuilt);
  }
  EXPECT_GE(rebuilt, 3);
  const std::vector<std::uint32_t> strips = drawFrame();
  savePicture("models_strips.png", strips);
  int covered = 0, differ = 0;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (MostChannelDiff(lists[i], 0xFF304050) <= 8 && MostChannelDiff(strips[i], 0xFF304050) <= 8) continue;
    ++covered;
    differ += MostChannelDiff(lists[i], strips[i]) > 8;
  }
  EXPECT_GT(covered, 800);
  EXPECT_LE(differ, covered / 200) << "of " << covered << " covered pixels";
}

// A black model (neither lit nor prelit) drawn with a texture leaves the
// texture stage as it found it: a lit model with the same texture drawn next
// is still textured.
TEST_F(WorldRenderTest, ALitModelAfterABlackOneWithTheSameTextureIsStillTextured) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  addLight(kLightAmbient, {0.9f, 0.9f, 0.9f, 1});
  Atomic* chairs[2] = {};
  for (int i = 0; i < 2; ++i) {
    AtomicGroup* group = readModel("accessor\\chair01.dff");
    ASSERT_NE(group, nullptr);
    const Vec3 at{i == 0 ? -60.0f : 60.0f, -40, 260}, up{0, 1, 0}, across{1, 0, 0};
    // authored z up, as the stadium's props: stood upright first
    RotateFrame(GetGroupFrame(group), &across, -90, kCombineReplace);
    RotateFrame(GetGroupFrame(group), &up, 200, kCombinePostConcat);
    TranslateFrame(GetGroupFrame(group), &at, kCombinePostConcat);
    ForEachAtomic(
        group, [](Atomic* a, void* out) { return *static_cast<Atomic**>(out) = a; }, &chairs[i]);
    ASSERT_NE(chairs[i], nullptr);
  }
  Geometry* black = chairs[0]->geometry;
  black->flags &= ~0x20u;
  for (std::int32_t m = 0; m < black->materials.count; ++m)
    SetMaterialTexture(black->materials.materials[m], chairs[1]->geometry->materials.materials[m]->texture);
  auto draw = [&](bool both) {
    clearCamera(0xFF304050);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    if (both) {
      EXPECT_NE(DefaultAtomicRender(chairs[0]), nullptr);
    }
    EXPECT_NE(DefaultAtomicRender(chairs[1]), nullptr);
    EndCameraUpdate(camera_);
    return backBuffer();
  };
  const std::vector<std::uint32_t> alone = draw(false), after = draw(true);
  int lit = 0, differ = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) {
    if (alone[i] == 0xFF304050) continue;  // where the lit chair is not
    ++lit;
    differ += MostChannelDiff(alone[i], after[i]) > 4;
  }
  EXPECT_GT(lit, 100);
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

TEST_F(WorldRenderTest, CourtWorldWithModelsDrawsThroughTheDefaultPipelines) {
  ASSERT_NO_FATAL_FAILURE(readCourtWorld());
  lookDownTheCourt();
  // The models, large enough to be seen from the stands, near the net.
  ASSERT_NO_FATAL_FAILURE(placeSampleModels({-900, 60, -200}, 3.0f));
  addLight(kLightAmbient, {0.4f, 0.4f, 0.4f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.7f, 1}, {0, 0, 0}, {0.5f, -0.8f, -0.3f});
  const std::uint32_t sky = 0xFF8CB4E0;
  const std::vector<std::uint32_t> pixels = drawFrame(sky);
  savePicture("court.png", pixels);
  // The court's blue surface fills the middle of the view, its white lines
  // and the green ground show, and the sky stays above.
  int blue = 0, white = 0, green = 0;
  for (std::uint32_t p : pixels) {
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    blue += b > r + 30 && b > g + 10 && p != sky;
    white += r > 200 && g > 200 && b > 200;
    green += g > r + 20 && g > b + 10;
  }
  EXPECT_GT(blue, int(pixels.size() / 8));
  EXPECT_GT(white, 40);
  EXPECT_GT(green, int(pixels.size() / 20));
  EXPECT_EQ(pixels[std::size_t(kWindowWidth / 2)], sky) << "the top row is sky";
}

}  // namespace
