// A skinned bar drawn through the skin pipeline on the real Direct3D 8 layer:
// without a hierarchy in its bind pose, with one bent where its bones put it.
#include <cmath>
#include <vector>

#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/material.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

class SkinRenderTest : public WorldRenderTest {
 protected:
  void attachPlugins() override {
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(AttachAnimationPlugin());
    ASSERT_TRUE(AttachSkinPlugin());
  }
  void TearDown() override {
    if (hierarchy_) DestroyHierarchy(hierarchy_);
    WorldRenderTest::TearDown();
  }

  // A bar 1 m tall of two segments: the bottom follows bone 0, the middle
  // both bones by halves, the top bone 1 (whose bind position is 0.5 m up).
  AtomicGroup* skinnedBar() {
    Geometry* g = CreateGeometry(6, 4, kGeometryPrelit | kGeometryNormals);
    const float ys[3] = {-0.5f, 0.0f, 0.5f};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 2; ++c) {
        const int v = r * 2 + c;
        g->morphTargets[0].positions[v] = {c ? 0.08f : -0.08f, ys[r], 0};
        g->morphTargets[0].normals[v] = {0, 0, -1};
        g->prelight[v] = {230, 180, 60, 255};
      }
    g->morphTargets[0].sphere = {{0, 0, 0}, 2.0f};
    const std::uint16_t tris[4][3] = {{0, 2, 1}, {1, 2, 3}, {2, 4, 3}, {3, 4, 5}};
    Material* m = CreateMaterial();
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 3; ++k) g->triangles[t].vertex[k] = tris[t][k];
      SetTriangleMaterial(g, &g->triangles[t], m);
    }
    DestroyMaterial(m);
    const float w[24] = {1, 0, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const std::uint8_t b[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    Matrix inverse[2];
    SetMatrixIdentity(&inverse[0]);
    SetMatrixIdentity(&inverse[1]);
    SetGeometrySkin(g, CreateSkin(6, 2, w, b, inverse));
    UnlockGeometry(g);
    Atomic* a = CreateAtomic();
    SetAtomicGeometry(a, g, 0);
    DestroyGeometry(g);
    Frame* f = CreateFrame();
    const Vec3 at{0, 0, 2.5f};
    TranslateFrame(f, &at, kCombineReplace);
    AtomicGroup* group = CreateAtomicGroup();
    SetGroupFrame(group, f);
    SetAtomicFrame(a, f);
    AddAtomicToGroup(group, a);
    SelectSkinPipeline(a);
    groups_.push_back(group);
    return group;
  }

  // The bar with the camera framed on it, its one atomic and its frames synced.
  AtomicGroup* framedSkinnedBar(Atomic** atomic) {
    const Vec2 window{0.6f, 0.45f};
    SetCameraViewWindow(camera_, &window);
    SetCameraNearClipPlane(camera_, 0.1f);
    SetCameraFarClipPlane(camera_, 50.0f);
    AtomicGroup* group = skinnedBar();
    *atomic = nullptr;
    ForEachAtomic(
        group, [](Atomic* a, void* d) { return *static_cast<Atomic**>(d) = a, a; }, atomic);
    SyncDirtyFrames();
    return group;
  }

  // A hierarchy driving the atomic with bone 1 turned a quarter about z at
  // the bar's middle (it works in the atomic's space); bone 1's matrix.
  Matrix& bend(Atomic* atomic) {
    const std::int32_t ids[2] = {0, 1};
    const std::uint32_t flags[2] = {0, 0};
    hierarchy_ = CreateHierarchy(2, flags, ids, kHierarchyLocalSpace, sizeof(StandardKeyFrame));
    SetMatrixIdentity(&hierarchy_->matrices[0]);
    Matrix& bone = hierarchy_->matrices[1];
    SetMatrixIdentity(&bone);
    bone.right = {0, 1, 0};
    bone.up = {-1, 0, 0};
    bone.flags = 0;
    SetSkinHierarchy(atomic, hierarchy_);
    return bone;
  }

  std::vector<std::uint32_t> draw(AtomicGroup* group) {
    clearCamera(0xFF304050);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    RenderAtomicGroup(group);
    EndCameraUpdate(camera_);
    return backBuffer();
  }
  bool covered(const std::vector<std::uint32_t>& p, int x, int y) {
    return MostChannelDiff(p[std::size_t(y) * kWindowWidth + x], 0xFF304050) > 8;
  }
  AnimHierarchy* hierarchy_ = nullptr;
};

TEST_F(SkinRenderTest, BindPoseWithoutAHierarchyAndBentByItsBones) {
  Atomic* atomic = nullptr;
  AtomicGroup* group = framedSkinnedBar(&atomic);
  ASSERT_NE(atomic, nullptr);
  ASSERT_EQ(atomic->pipeline, GetSkinPipeline());

  const std::vector<std::uint32_t> bind = draw(group);
  savePicture("skin_bind.png", bind);
  const int cx = kWindowWidth / 2, top = kWindowHeight / 2 - 18;
  EXPECT_TRUE(covered(bind, cx, top)) << "the top of the upright bar";

  bend(atomic);
  ++GetEngineInstance()->renderFrameStamp;
  const std::vector<std::uint32_t> posed = draw(group);
  savePicture("skin_bent.png", posed);
  EXPECT_FALSE(covered(posed, cx, top)) << "the top has left the vertical";
  int aside = 0, bindAside = 0;
  for (int y = kWindowHeight / 2 - 4; y <= kWindowHeight / 2; ++y)
    for (int x = 0; x < kWindowWidth; ++x)
      if (std::abs(x - cx) > 10) aside += covered(posed, x, y), bindAside += covered(bind, x, y);
  EXPECT_EQ(bindAside, 0);
  EXPECT_GT(aside, 40) << "the top half lies across";
  EXPECT_TRUE(covered(posed, cx, kWindowHeight / 2 + 20)) << "the bottom stays";
}

// A caster seen from several lights draws its skin again in one pose: the
// vertices in the buffers are drawn as they are; a new pose is blended.
TEST_F(SkinRenderTest, AgainInTheSamePoseNothingIsUploadedAndANewPoseIsBlended) {
  Atomic* atomic = nullptr;
  AtomicGroup* group = framedSkinnedBar(&atomic);
  ASSERT_NE(atomic, nullptr);
  Matrix& bone = bend(atomic);
  const std::vector<std::uint32_t> bent = draw(group);
  const std::uint64_t uploaded = d3d8test::BufferUploadBytes();
  EXPECT_EQ(draw(group), bent);
  EXPECT_EQ(d3d8test::BufferUploadBytes(), uploaded) << "the same pose";

  SetMatrixIdentity(&bone);
  const std::vector<std::uint32_t> upright = draw(group);
  EXPECT_GT(d3d8test::BufferUploadBytes(), uploaded) << "a new pose";
  const int cx = kWindowWidth / 2, top = kWindowHeight / 2 - 18;
  EXPECT_FALSE(covered(bent, cx, top));
  EXPECT_TRUE(covered(upright, cx, top)) << "straightened";
}

// A native geometry keeps only its device data: there is no bind pose to
// blend from, so with a hierarchy it is not drawn (and never read through
// the positions it does not have); without one its data draws as read.
TEST_F(SkinRenderTest, ANativeGeometryWithAHierarchyIsNotBlendedFromPositionsItLacks) {
  Atomic* atomic = nullptr;
  AtomicGroup* group = framedSkinnedBar(&atomic);
  ASSERT_NE(atomic, nullptr);
  const int cx = kWindowWidth / 2, cy = kWindowHeight / 2;
  ASSERT_TRUE(covered(draw(group), cx, cy));

  // As a native geometry is read: device data, no vertex arrays.
  Geometry* g = atomic->geometry;
  g->flags |= kGeometryNative;
  ASSERT_EQ(AddMorphTarget(g), 1);
  ASSERT_EQ(g->morphTargets[0].positions, nullptr);
  EXPECT_TRUE(covered(draw(group), cx, cy)) << "without a hierarchy the device data draws";

  const std::int32_t ids[2] = {0, 1};
  hierarchy_ = CreateHierarchy(2, nullptr, ids, kHierarchyLocalSpace, sizeof(StandardKeyFrame));
  ASSERT_NE(hierarchy_, nullptr);
  for (int i = 0; i < 2; ++i) SetMatrixIdentity(&hierarchy_->matrices[i]);
  SetSkinHierarchy(atomic, hierarchy_);
  const std::vector<std::uint32_t> posed = draw(group);
  for (int y = 0; y < kWindowHeight; y += 4)
    for (int x = 0; x < kWindowWidth; x += 4) ASSERT_FALSE(covered(posed, x, y)) << x << ", " << y;
}

}  // namespace
