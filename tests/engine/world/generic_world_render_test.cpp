// The generic world pipelines against the Direct3D 8 ones on the real layer:
// the same scene drawn through both, and each kind of light computed in
// software and by the device.
#include <cmath>

#include "engine/d3d8/d3d8_device.h"
#include "engine/world/d3d8_world.h"
#include "engine/world/generic_world.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

class GenericWorldRenderTest : public WorldRenderTest {
 protected:
  void useGeneric(bool generic) {
    WorldPipelineSlots* slots = GetWorldPipelineSlots();
    ASSERT_NE(slots, nullptr);
    ASSERT_NE(slots->genericAtomic, nullptr);
    ASSERT_TRUE(SetDefaultAtomicPipeline(generic ? slots->genericAtomic : nullptr));
    ASSERT_TRUE(SetDefaultWorldSectorPipeline(generic ? slots->genericWorldSector : nullptr));
  }

  void removeLights() {
    for (Light* light : lights_) {
      RemoveLightFromWorld(world_, light);
      Frame* frame = GetLightFrame(light);
      SetLightFrame(light, nullptr);
      DestroyLight(light);
      if (frame != nullptr) DestroyFrame(frame);
    }
    lights_.clear();
  }

  static double MeanBrightness(const std::vector<std::uint32_t>& pixels) {
    double sum = 0;
    for (std::uint32_t p : pixels) sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
    return sum / double(pixels.size());
  }

  struct Difference {
    int covered = 0;  // pixels either picture drew
    int differ = 0;   // of them, those apart by more than the tolerance
    double mean = 0;  // mean largest channel difference over covered pixels
  };
  static Difference Compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                            std::uint32_t background, int tolerance) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == background && b[i] == background) continue;
      ++d.covered;
      const int diff = MostChannelDiff(a[i], b[i]);
      sum += diff;
      d.differ += diff > tolerance;
    }
    d.mean = d.covered > 0 ? sum / d.covered : 0;
    return d;
  }
};

TEST_F(GenericWorldRenderTest, GenericAndDirect3D8PipelinesDrawTheCourtWithModelsAlike) {
  ASSERT_NO_FATAL_FAILURE(readCourtWorld());
  lookDownTheCourt();
  ASSERT_NO_FATAL_FAILURE(placeSampleModels({-900, 60, -200}, 3.0f));
  addLight(kLightAmbient, {0.4f, 0.4f, 0.4f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.7f, 1}, {0, 0, 0}, {0.5f, -0.8f, -0.3f});
  const std::uint32_t sky = 0xFF8CB4E0;
  const std::vector<std::uint32_t> device = drawFrame(sky);
  ASSERT_NO_FATAL_FAILURE(useGeneric(true));
  const std::vector<std::uint32_t> generic = drawFrame(sky);
  savePicture("court_generic.png", generic);
  // The sectors now hold the generic pipelines' data, not device buffers.
  int generic_sectors = 0;
  ForEachWorldSector(
      world_,
      [](WorldSector* s, void* n) {
        auto* entry = static_cast<ResourceEntry*>(s->resourceEntry);
        *static_cast<int*>(n) += entry != nullptr && entry->destroy == nullptr;
        return s;
      },
      &generic_sectors);
  EXPECT_GT(generic_sectors, 0);
  for (AtomicGroup* g : groups_) {
    ForEachAtomic(
        g,
        [](Atomic* a, void*) {
          auto* entry = static_cast<ResourceEntry*>(a->geometry->resourceEntry);
          EXPECT_TRUE(entry != nullptr && entry->destroy == nullptr) << "drawn through the generic atomic pipeline";
          return a;
        },
        nullptr);
  }
  const Difference d = Compare(device, generic, sky, 24);
  EXPECT_GT(d.covered, int(device.size() / 2));
  // Edges of triangles may fall a pixel apart between the two rasterisers.
  EXPECT_LT(d.differ, d.covered / 50) << "mean " << d.mean;
  EXPECT_LT(d.mean, 4.0);
}

// Each kind of light on the lit sample models, in software and on the
// device. Local lights fall off a little differently (linear in software,
// the device's attenuation terms), so they are placed where the two stay
// close, and their tolerance is wider.
TEST_F(GenericWorldRenderTest, DeviceLightsOnLitModelsMatchTheSoftwareLighting) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  const std::uint32_t background = 0xFF304050;
  const std::vector<std::uint32_t> dark = drawFrame(background);
  struct Case {
    const char* name;
    std::int32_t type;
    Vec3 position, pointAt;
    float radius, cone;
    int tolerance;
    bool frameless = false;  // the frame taken away after a first frame: at the origin, facing +z
  };
  for (const Case& c : {
           Case{"ambient", kLightAmbient, {}, {0, 0, 1}, 0, 0, 6},
           Case{"directional", kLightDirectional, {}, {0.4f, -0.6f, 1.0f}, 0, 0, 10},
           Case{"point", kLightPoint, {0, 40, 140}, {0, 0, 1}, 420, 0, 24},
           Case{"spot", kLightSpot, {0, 60, 80}, {0, -0.3f, 1}, 420, 0.5f, 24},
           Case{"directional without a frame", kLightDirectional, {}, {0.4f, -0.6f, 1.0f}, 0, 0, 10, true},
           Case{"point without a frame", kLightPoint, {0, 40, 140}, {0, 0, 1}, 420, 0, 24, true},
       }) {
    SCOPED_TRACE(c.name);
    removeLights();
    Light* light = addLight(c.type, {0.9f, 0.8f, 0.7f, 1}, c.position, c.pointAt, c.radius);
    if (c.cone > 0) {
      ASSERT_NE(SetLightConeAngle(light, c.cone), nullptr);
    }
    if (c.frameless) {
      drawFrame(background);  // a local light is tied to the sectors it reaches
      Frame* frame = GetLightFrame(light);
      SetLightFrame(light, nullptr);
      DestroyFrame(frame);
    }
    ASSERT_NO_FATAL_FAILURE(useGeneric(false));
    const std::vector<std::uint32_t> device = drawFrame(background);
    ASSERT_NO_FATAL_FAILURE(useGeneric(true));
    const std::vector<std::uint32_t> software = drawFrame(background);
    EXPECT_GT(MeanBrightness(device), MeanBrightness(dark) + 5) << "the light reaches the models";
    const Difference d = Compare(device, software, background, c.tolerance);
    EXPECT_GT(d.covered, 800);
    EXPECT_LT(d.differ, d.covered / 50) << "mean " << d.mean;
  }
}

// With room for two device lights, only the first two of four qualifying
// lights are switched on.
TEST_F(GenericWorldRenderTest, MaxActiveLightsCutsTheLightsSwitchedOn) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const DWORD most = D3D8().caps.MaxActiveLights;
  D3D8().caps.MaxActiveLights = 2;
  OpenD3D8Lighting();
  for (int i = 0; i < 4; ++i) addLight(kLightDirectional, {0.2f, 0.2f, 0.2f, 1}, {}, {float(i), -1, 1});
  // The world is current while a camera updates.
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  EXPECT_TRUE(SetGlobalD3D8Lights(kLightLightsAtomics));
  ApplyD3D8Lights(true);
  EndCameraUpdate(camera_);
  // The order they were set up in is the world's list order.
  std::vector<std::int32_t> order;
  for (ListLink* l = world_->globalLights.next; l != &world_->globalLights; l = l->next)
    order.push_back(GetD3D8LightExtension(FromLink<Light>(l, offsetof(Light, worldLink)))->index);
  ASSERT_EQ(order.size(), 4u);
  for (std::size_t i = 0; i < order.size(); ++i) {
    BOOL on = FALSE;
    ASSERT_TRUE(SUCCEEDED(D3D8().device->GetLightEnable(DWORD(order[i]), &on)));
    EXPECT_EQ(on != FALSE, i < 2) << "light " << i;
  }
  D3D8().caps.MaxActiveLights = most;
  OpenD3D8Lighting();
}

// The Direct3D 8 pipelines are the defaults; null keeps them while they
// exist and falls back to the generic ones after, which then draw the models.
TEST_F(GenericWorldRenderTest, NullSelectsThePlatformPipelineWhileThereIsOneAndThenTheGeneric) {
  WorldPipelineSlots* slots = GetWorldPipelineSlots();
  ASSERT_NE(slots, nullptr);
  ASSERT_NE(slots->platformAtomic, nullptr);
  ASSERT_NE(slots->genericMaterial, nullptr);
  EXPECT_EQ(slots->atomic, slots->platformAtomic);
  EXPECT_EQ(slots->worldSector, slots->platformWorldSector);
  EXPECT_EQ(slots->material, slots->genericMaterial);
  ASSERT_TRUE(SetDefaultAtomicPipeline(slots->genericAtomic));
  ASSERT_TRUE(SetDefaultAtomicPipeline(nullptr));
  EXPECT_EQ(slots->atomic, slots->platformAtomic);

  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.5f, 0.5f, 0.5f, 1});
  const std::vector<std::uint32_t> device = drawFrame();
  // Instance data made by the device pipeline goes before the generic
  // pipeline draws (each rebuilds what the other made).
  DestroyD3D8AtomicPipeline();
  EXPECT_EQ(slots->atomic, slots->genericAtomic);
  ASSERT_TRUE(SetDefaultAtomicPipeline(nullptr));
  EXPECT_EQ(slots->atomic, slots->genericAtomic);
  const Difference d = Compare(device, drawFrame(), 0xFF304050, 12);
  EXPECT_GT(d.covered, 800);
  EXPECT_LT(d.differ, d.covered / 50) << "mean " << d.mean;
  ASSERT_TRUE(CreateD3D8AtomicPipeline());
  EXPECT_EQ(slots->atomic, slots->platformAtomic);
}

// An interpolator naming a target the geometry lacks draws target 0, through
// either pipeline.
TEST_F(GenericWorldRenderTest, AnInterpolatorPastTheMorphTargetsDrawsTheFirst) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  AtomicGroup* group = readModel("accessor\\chair01.dff");
  ASSERT_NE(group, nullptr);
  const Vec3 at{0, -40, 240}, up{0, 1, 0}, across{1, 0, 0};
  // authored z up, as the stadium's props: stood upright first
  RotateFrame(GetGroupFrame(group), &across, -90, kCombineReplace);
  RotateFrame(GetGroupFrame(group), &up, 200, kCombinePostConcat);
  TranslateFrame(GetGroupFrame(group), &at, kCombinePostConcat);
  addLight(kLightAmbient, {0.6f, 0.6f, 0.6f, 1});
  Atomic* chair = nullptr;
  ForEachAtomic(
      group, [](Atomic* a, void* out) { return *static_cast<Atomic**>(out) = a; }, &chair);
  ASSERT_NE(chair, nullptr);
  Geometry* g = chair->geometry;
  const std::vector<std::uint32_t> one = drawFrame();
  // A second target far to the side: drawn, the chair would move out of view.
  ASSERT_EQ(AddMorphTarget(g), 1);
  for (std::int32_t v = 0; v < g->vertexCount; ++v) {
    g->morphTargets[1].positions[v] = g->morphTargets[0].positions[v] + Vec3{500, 0, 0};
    if (g->morphTargets[1].normals != nullptr) g->morphTargets[1].normals[v] = g->morphTargets[0].normals[v];
  }
  chair->interpolator.startTarget = 5;
  chair->interpolator.endTarget = 1;
  chair->interpolator.position = 1;
  chair->interpolator.recipTime = 1;
  chair->interpolator.flags |= kInterpolatorInstanceStale;
  for (bool generic : {false, true}) {
    SCOPED_TRACE(generic ? "generic" : "Direct3D 8");
    ASSERT_NO_FATAL_FAILURE(useGeneric(generic));
    const Difference d = Compare(one, drawFrame(), 0xFF304050, 12);
    EXPECT_GT(d.covered, 300);
    EXPECT_LT(d.differ, d.covered / 50) << "mean " << d.mean;
  }
}

}  // namespace
