// Handles on atomic groups, worlds, lights and splines read from the sample
// pack: reads into full and empty handles, clones, placement in a world, and
// moves and double destroys freeing each object once.
#include <utility>

#include "engine/plugins/spline.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "handles/handle_utils.h"
#include "tests/handles/view/view_fixture.h"

namespace {

// The two paths also serve as wrong input for each other's handle: a group file holds no world and
// a world file holds no group.
constexpr const char* kChair = "data\\accessor\\chair01.dff";
constexpr const char* kCourt = "data\\stadium\\stad01.bsp";

// Unlike the fixture for texture handles, this one sets no image path; a test that reads textures
// by name sets it itself.
class WorldHandlesTest : public ViewEngineTest {
 protected:
  void SetUp() override {
    ViewEngineTest::SetUp();
    if (!mounted_) GTEST_SKIP() << "no generated sample pack";
  }
};

// Follows one chair through read, clone, changes to the clone, moves and destroys. An empty handle
// comes first, to show that each call on it returns a harmless value and that a failed read leaves
// it empty.
TEST_F(WorldHandlesTest, AtomicGroupReadsClonesAndCountsItsAtomics) {
  AtomicGroupHandle empty;
  EXPECT_EQ(empty.destroy(), 0);
  EXPECT_EQ(empty.atomicCount(), 0);
  EXPECT_EQ(empty.atomic(0), nullptr);
  EXPECT_FALSE(empty.render(true, false));
  EXPECT_EQ(empty.rotateUpright(kCombineReplace), nullptr);
  EXPECT_EQ(empty.readFile("data\\accessor\\missing.dff", false), -1);
  EXPECT_EQ(empty.readFile(kCourt, false), -1) << "no atomic group chunk";
  EXPECT_FALSE(empty.isValid());

  AtomicGroupHandle chair;
  ASSERT_EQ(chair.readFile(kChair, false), 0);
  // A full handle answers 1 here, while a missing or unsuitable file gives -1, so callers can tell
  // the two apart.
  EXPECT_EQ(chair.readFile(kChair, false), 1) << "full";
  EXPECT_EQ(GetTextureReadCallback(), DefaultTextureRead) << "the texture read is put back";
  const std::int32_t count = chair.atomicCount();
  ASSERT_GT(count, 0);
  // Valid indices run from 0 to count - 1; either side of that gives null, not a read out of
  // range.
  EXPECT_NE(chair.atomic(count - 1), nullptr);
  EXPECT_EQ(chair.atomic(count), nullptr) << "n equal to the count";
  EXPECT_EQ(chair.atomic(-1), nullptr);

  AtomicGroupHandle copy;
  EXPECT_EQ(copy.clone(empty), -1);
  ASSERT_EQ(copy.clone(chair), 0);
  EXPECT_EQ(copy.clone(chair), -1) << "full";
  EXPECT_EQ(copy.atomicCount(), count);
  EXPECT_NE(copy.group(), chair.group());

  // Flags and colours reach every atomic.
  copy.setAtomicFlags(0x40);
  copy.clearAtomicFlags(kAtomicRender);
  // The mask covers the flag just set and the render flag just cleared, so 0x40 alone proves both
  // changes on each atomic.
  for (std::int32_t n = 0; n < count; ++n) EXPECT_EQ(copy.atomic(n)->header.flags & 0x44, 0x40);
  copy.setGeometryFlags(0x100000);
  EXPECT_NE(copy.atomic(0)->geometry->flags & 0x100000, 0u);
  copy.clearGeometryFlags(0x100000);
  EXPECT_EQ(copy.atomic(0)->geometry->flags & 0x100000, 0u);
  const RGBA red{255, 0, 0, 255};
  copy.setMaterialColour(red);
  EXPECT_EQ(copy.atomic(0)->geometry->materials.materials[0]->color.green, 0);
  // Needed for the read by bare name that follows.
  ASSERT_NE(SetImagePath("data\\effects\\textures\\"), nullptr);
  TextureHandle circle;
  ASSERT_EQ(circle.read("flare01", nullptr), 0);
  copy.setTexture(circle.texture());
  for (std::int32_t n = 0; n < count; ++n) {
    const MaterialList& list = copy.atomic(n)->geometry->materials;
    // One atomic can have several materials, so the texture is checked on each of them and not
    // just on the first.
    for (std::int32_t m = 0; m < list.count; ++m) EXPECT_EQ(list.materials[m]->texture, circle.texture());
  }
  copy.setRenderCallback([](Atomic* a) { return a; });
  EXPECT_NE(copy.atomic(0)->render, DefaultAtomicRender);
  // Null stands for the engine's default render function, not for no rendering.
  copy.setRenderCallback(nullptr);
  EXPECT_EQ(copy.atomic(0)->render, DefaultAtomicRender);

  // Moves and destroys: each group freed once.
  AtomicGroupHandle moved(std::move(copy));
  EXPECT_FALSE(copy.isValid());
  // The move above emptied copy, so it can take over the chair's group without destroying
  // anything.
  copy = std::move(chair);
  EXPECT_EQ(copy.destroy(), 0);
  EXPECT_EQ(copy.destroy(), 0);
}

TEST_F(WorldHandlesTest, WorldReadsFromThePackAndHoldsGroupsLightsAndCameras) {
  WorldHandle empty;
  EXPECT_EQ(empty.destroy(), 0);
  EXPECT_FALSE(empty.render());
  EXPECT_EQ(empty.readFile(kChair), -1) << "no world chunk";

  WorldHandle court;
  ASSERT_EQ(court.readFile(kCourt), 0);
  EXPECT_EQ(court.readFile(kCourt), -1) << "full (file)";
  EXPECT_EQ(court.create(10, -10), -1) << "full";
  // The answer for a full handle differs by call: 1 from a stream, but -1 from a file or from
  // create.
  EXPECT_EQ(court.readStream(nullptr), 1) << "full (stream)";
  EXPECT_EQ(court.setFlags(court.flags() | 0x40), court.world()->flags);
  BoundingSphere sphere{};
  // The sphere encloses the world's box: its centre is the middle of the box and its radius half
  // the diagonal. A box of 20 x 10 x 20 has a diagonal of 30 and so a radius of 15.
  court.boundingSphere(&sphere);
  const BoundingBox& box = court.world()->box;
  EXPECT_NEAR(sphere.centre.y, (box.max.y + box.min.y) / 2, 1e-4f);
  const Vec3 diagonal = box.max - box.min;
  EXPECT_NEAR(sphere.radius, std::sqrt(DotVec3(diagonal, diagonal)) / 2, 1e-3f);

  // A group, a light and a camera placed once each, and taken out again
  // when destroyed.
  AtomicGroupHandle chair;
  ASSERT_EQ(chair.readFile(kChair, false), 0);
  chair.addToWorld(court.world());
  // Adding the group a second time must not place it twice, since destroying it takes it out just
  // once.
  chair.addToWorld(court.world());
  EXPECT_EQ(GetGroupWorld(chair.group()), court.world());
  LightHandle light;
  EXPECT_EQ(light.destroy(), 0);
  EXPECT_EQ(light.setRadius(3), nullptr);
  ASSERT_EQ(light.create(kLightPoint), 0);
  EXPECT_EQ(light.create(kLightPoint), 1) << "full";
  EXPECT_NE(light.frame(), nullptr);
  EXPECT_EQ(light.setColourRgb(1, 0.5f, 0.25f), light.light());
  // The call takes three components and makes the light's alpha 1.
  EXPECT_EQ(light.light()->color.alpha, 1.0f);
  EXPECT_EQ(light.setRadius(6), light.light());
  light.setFlags(kLightLightsAtomics);
  EXPECT_EQ(light.light()->header.flags, kLightLightsAtomics);
  light.addToWorld(court.world());
  light.addToWorld(court.world());
  EXPECT_EQ(GetLightWorld(light.light()), court.world());
  CameraHandle camera;
  ASSERT_EQ(camera.create(), 0);
  // Moves the camera to the middle of the world's box, as checked below on x and z.
  ASSERT_NE(camera.translate(court), nullptr);
  const Vec3 at = GetFrameModelMatrix(camera.frame())->pos;
  EXPECT_NEAR(at.x, (box.max.x + box.min.x) * 0.5f, 1e-4f);
  EXPECT_NEAR(at.z, (box.max.z + box.min.z) * 0.5f, 1e-4f);
  EXPECT_EQ(camera.addToWorld(court.world()), court.world());
  // The camera handle lives until the end of the test, but the world is destroyed before that, so
  // the camera has to be taken out by hand.
  EXPECT_EQ(camera.removeFromWorld(court.world()), court.world());

  // The group and the light go before the world, while there is still a world to be taken out of.
  EXPECT_EQ(chair.destroy(), 0);
  EXPECT_EQ(light.destroy(), 0);
  EXPECT_EQ(light.destroy(), 0);
  WorldHandle moved(std::move(court));
  EXPECT_FALSE(court.isValid());
  EXPECT_EQ(moved.destroy(), 0);

  WorldHandle made;
  // The first argument is the upper bound of the box and the second the lower one.
  ASSERT_EQ(made.create(20, -20), 0);
  EXPECT_EQ(made.world()->box.max.x, 20);
  EXPECT_EQ(made.world()->box.min.z, -20);
}

// An empty spline handle fails its destroy with -1, where the group, world and light handles
// return 0. That makes a second destroy, or one after a move, visible to the caller.
TEST_F(WorldHandlesTest, SplineReadsTheCameraPathAndAnEmptyDestroyFails) {
  SplineHandle empty;
  EXPECT_EQ(empty.destroy(), -1);
  EXPECT_EQ(empty.readFile("data\\stadium\\missing.spl"), -1);
  SplineHandle path;
  ASSERT_EQ(path.readFile("data\\stadium\\camintro.spl"), 0);
  EXPECT_EQ(path.readFile("data\\stadium\\camintro.spl"), -1) << "full";
  EXPECT_STREQ(path.spline()->name, "camintro");
  EXPECT_GT(GetSplineControlPointCount(path.spline()), 2);
  SplineHandle moved(std::move(path));
  EXPECT_EQ(path.destroy(), -1) << "moved from: empty";
  EXPECT_EQ(moved.destroy(), 0);
  EXPECT_EQ(moved.destroy(), -1);

  // Forgotten: the handle lets go and the caller destroys it.
  SplineHandle held;
  ASSERT_EQ(held.readFile("data\\stadium\\camintrot.spl"), 0);
  // Fetched before forgetting, because the handle cannot give the pointer back afterwards and the
  // spline would leak.
  Spline* spline = held.spline();
  EXPECT_EQ(held.forget(), 0);
  EXPECT_FALSE(held.isValid());
  EXPECT_EQ(DestroySpline(spline), 1);
}

// Checks the boxes vertex by vertex: each point must lie in its atomic's own box in model space
// and, once transformed, in the group's box in world space.
TEST_F(WorldHandlesTest, GroupBoxHoldsEveryVertexInWorldSpace) {
  AtomicGroupHandle chair;
  ASSERT_EQ(chair.readFile(kChair, false), 0);
  const Vec3 shift{300, 100, -200};
  // Different shifts on the three axes make a mixed-up or forgotten axis show.
  TranslateFrame(GetGroupFrame(chair.group()), &shift, kCombineReplace);
  BoundingBox box{};
  AtomicGroupBox(chair.group(), &box);
  for (std::int32_t n = 0; n < chair.atomicCount(); ++n) {
    Atomic* a = chair.atomic(n);
    BoundingBox own{};
    AtomicVertexBox(a, &own);
    const Geometry* g = a->geometry;
    for (std::int32_t v = 0; v < g->vertexCount; ++v) {
      const Vec3& p = g->morphTargets[0].positions[v];
      EXPECT_TRUE(IsPointInBoundingBox(&own, &p));
      Vec3 w{};
      // The atomic's own frame is used, not the group's, so any offset between the two is
      // included.
      TransformPoints(&w, &p, 1, GetFrameWorldMatrix(GetAtomicFrame(a)));
      // The small margin allows for rounding, as the box and this point may be computed in a
      // different order.
      EXPECT_TRUE(w.x <= box.max.x + 1e-2f && w.x >= box.min.x - 1e-2f && w.y <= box.max.y + 1e-2f &&
                  w.y >= box.min.y - 1e-2f && w.z <= box.max.z + 1e-2f && w.z >= box.min.z - 1e-2f);
    }
  }
  // the chair is authored z up, from its feet at z 0
  EXPECT_GE(box.min.z, -200 - 1e-2f) << "moved with the frame";
  EXPECT_NEAR(box.min.z, -200, 1.0f);
}

// At file scope because the callback is a plain function pointer, so its lambda cannot capture a
// local counter.
int g_rendered = 0;

// Rendering skips an atomic that is out of view or, when asked for flagged ones only, has its
// render flag clear. The camera stays at its starting place looking along positive z, so z = 300
// is in front and -300 behind.
TEST_F(WorldHandlesTest, RenderOfVisibleAtomicsSkipsThoseOutOfViewAndUnflagged) {
  ASSERT_EQ(view_.create(window_, kWindowWidth, kWindowHeight, true), 0);
  view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  // By the scaling of the far plane this reaches about 5000 * 1.366 = 6830, well short of the case
  // at 50000.
  view_.setClipPlanes(5000, 10);  // centimetres, as the chair
  AtomicGroupHandle chair;
  ASSERT_EQ(chair.readFile(kChair, false), 0);
  // Counts instead of drawing; returning the atomic reports success.
  chair.setRenderCallback([](Atomic* a) {
    ++g_rendered;
    return a;
  });
  const std::int32_t count = chair.atomicCount();
  struct Case {
    const char* what;
    Vec3 at;
    bool inUpdate, flaggedOnly;
    std::uint8_t flags;
    int rendered;
  } cases[] = {
      {"in front", {0, -30, 300}, true, false, 0, count},
      {"behind the camera", {0, -30, -300}, true, false, 0, 0},
      {"beyond the far plane", {0, 0, 50000}, true, false, 0, 0},
      {"no current camera", {0, -30, 300}, false, false, 0, 0},
      {"flagged only, flag clear", {0, -30, 300}, true, true, 0, 0},
      {"flagged only, flag set", {0, -30, 300}, true, true, kAtomicRender, count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TranslateFrame(GetGroupFrame(chair.group()), &c.at, kCombineReplace);
    // Cleared first, since the flags are then added to what is there: a case with 0 leaves the
    // render flag clear.
    chair.clearAtomicFlags(kAtomicRender);
    chair.setAtomicFlags(c.flags);
    g_rendered = 0;
    // Beginning an update makes the camera current. Without one there is no view to test against,
    // and nothing is rendered.
    if (c.inUpdate) {
      ASSERT_TRUE(view_.handle().beginUpdate());
    }
    // True even when nothing was rendered: skipping an atomic is not a failure.
    EXPECT_TRUE(chair.render(false, c.flaggedOnly));
    if (c.inUpdate) {
      ASSERT_TRUE(view_.handle().endUpdate());
    }
    EXPECT_EQ(g_rendered, c.rendered);
  }
  // A failing atomic render fails the whole render.
  chair.setRenderCallback([](Atomic*) -> Atomic* { return nullptr; });
  // Back in front of the camera, because an atomic out of view would be skipped and the failing
  // callback never run.
  TranslateFrame(GetGroupFrame(chair.group()), &cases[0].at, kCombineReplace);
  ASSERT_TRUE(view_.handle().beginUpdate());
  EXPECT_FALSE(chair.render(false, false));
  // The update is still open after the failed render and has to be closed before the fixture
  // releases the camera.
  ASSERT_TRUE(view_.handle().endUpdate());
}

}  // namespace
