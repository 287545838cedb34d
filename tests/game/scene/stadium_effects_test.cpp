// The stadium's effects on the fake device: the projection's depth range, the
// fade of a flare and what its pool queues, the fog types the device takes,
// the world's sun, the depth-sorted filter, render callbacks on whole models,
// the frames of environment maps and the sky model's files and textures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/cloud_layer.h"
#include "game/scene/stadium/environment_maps.h"
#include "game/scene/stadium/flare_pool.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/spot_effect.h"
#include "game/scene/stadium/stadium_fog.h"
#include "scene_fixture.h"

namespace {

// A data folder of the test's own; "effects\textures\..." and
// "stadium\..." map to files under it.
class TempData : public DataPathSource {
 public:
  // The process id in the folder's name keeps test processes that run at the same time out of each
  // other's files.
  TempData() {
    root_ = std::filesystem::temp_directory_path() / ("stadium_effects_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "stadium");
  }
  ~TempData() { std::filesystem::remove_all(root_); }
  // Joins the root and the name, then turns each backslash into a slash, so "stadium\sky.dff" ends
  // as root/stadium/sky.dff. It returns 0 whether or not such a file exists; a missing one shows
  // only when the loader tries to open it.
  int dataPath(std::string& out, std::string_view name) override {
    out = root_.string() + "/" + std::string(name);
    for (char& c : out)
      if (c == '\\') c = '/';
    return 0;
  }
  // Only the "stadium" folder exists under the root, so a name has to lie there or at the top. A
  // failed open is not reported here and would show later as a model that does not load.
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

// Textures "read" by name without files: any name but those starting with
// "missing" gives a texture of that name.
Texture* MakeTexture(const char* name, const char*) {
  // Only the first 7 characters count, so "missingflare", "missingspot" and "missingclouds" each
  // fail like a texture that cannot be read.
  if (std::strncmp(name, "missing", 7) == 0) return nullptr;
  Texture* t = CreateTexture(nullptr);
  if (t != nullptr) SetTextureName(t, name);
  return t;
}

// n triangles of their own, one atomic each, on frames of their own at
// x = 100 i.
chunkwriter::AtomicGroupRecord Atomics(int n) {
  chunkwriter::AtomicGroupRecord r;
  // Emptied first so that frame i, geometry i and atomic i go together by index.
  r.frames.clear();
  for (int i = 0; i < n; ++i) {
    chunkwriter::FrameRecord f;
    f.position[0] = 100.0f * float(i);
    // Frame 0 is the root and the others hang directly below it. The root sits at x = 0, so a
    // child's own x is also its place in the world.
    f.parent = i == 0 ? -1 : 0;
    r.frames.push_back(f);
    chunkwriter::GeometryRecord g;
    g.targets.push_back({{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {}, std::nullopt});
    g.triangles = {{0, 1, 2, 0}};
    // One material for each geometry, so a texture or a frame put on one atomic's material leaves
    // the others alone.
    g.materials = {chunkwriter::MaterialRecord{}};
    r.geometries.push_back(g);
    r.atomics.push_back({i, i, 5, {}});
  }
  return r;
}

std::vector<std::uint8_t> GroupBytes(const chunkwriter::AtomicGroupRecord& r) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

// Holds a world, a camera on a frame of its own, and the groups and lights that the helpers make.
// Tests take groups and lights from group() and light(), which record them, so TearDown can undo
// them in the order their links need.
class StadiumEffectsTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
    // about here before the engine is used.
    if (HasFatalFailure()) return;
    // Kept before it is replaced, so that TearDown can put it back. It stays null when SetUp stops
    // earlier, and TearDown then leaves the callback alone.
    oldRead_ = GetTextureReadCallback();
    SetTextureReadCallback(MakeTexture);
    const BoundingBox box{{5000, 5000, 5000}, {-5000, -5000, -5000}};
    world_ = CreateWorld(&box);
    ASSERT_NE(world_, nullptr);
    camera_ = CreateCamera();
    eye_ = CreateFrame();
    SetCameraFrame(camera_, eye_);
  }
  void TearDown() override {
    // The engine must not keep pointing at a camera that is destroyed below. The instance can be
    // null when the base SetUp failed.
    if (GetEngineInstance() != nullptr) GetEngineInstance()->currentCamera = nullptr;
    for (AtomicGroup* g : groups_) {
      // Some tests add their group to the world and others do not, so only a group that is in one
      // is taken out before it is destroyed.
      if (GetGroupWorld(g) != nullptr) RemoveGroupFromWorld(world_, g);
      DestroyAtomicGroup(g);
    }
    for (Light* l : lights_) {
      RemoveLightFromWorld(world_, l);
      // The frame is fetched before the light lets go of it, since afterwards there is no way to
      // reach it for destruction.
      Frame* f = GetLightFrame(l);
      SetLightFrame(l, nullptr);
      DestroyLight(l);
      if (f != nullptr) DestroyFrame(f);
    }
    if (camera_ != nullptr) {
      // Camera and frame are parted first, so that neither is destroyed while the other still
      // refers to it.
      SetCameraFrame(camera_, nullptr);
      DestroyCamera(camera_);
    }
    if (eye_ != nullptr) DestroyFrame(eye_);
    // The world goes after its groups and lights have been taken out.
    if (world_ != nullptr) DestroyWorld(world_);
    if (oldRead_ != nullptr) SetTextureReadCallback(oldRead_);
    GameEngineTest::TearDown();
  }
  // Places the eye and makes the camera current. The translation replaces the frame's matrix, so
  // repeated calls do not add up and the camera keeps its unturned view direction.
  void lookFrom(Vec3 eye) {
    TranslateFrame(eye_, &eye, kCombineReplace);
    GetEngineInstance()->currentCamera = camera_;
  }
  AtomicGroup* group(const chunkwriter::AtomicGroupRecord& r) {
    AtomicGroup* g = scene_test::ReadGroup(r);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The caller gets
    // the null and has to stop by itself.
    EXPECT_NE(g, nullptr);
    if (g != nullptr) groups_.push_back(g);
    return g;
  }
  // Makes a light on a new frame of its own and adds it to the world at once; TearDown undoes
  // both.
  Light* light(std::int32_t type) {
    Light* l = CreateLight(type);
    EXPECT_NE(l, nullptr);
    SetLightFrame(l, CreateFrame());
    AddLightToWorld(world_, l);
    lights_.push_back(l);
    return l;
  }

  TextureReadCallback oldRead_ = nullptr;
  World* world_ = nullptr;
  Camera* camera_ = nullptr;
  Frame* eye_ = nullptr;
  // Destroyed by TearDown, so a test must not destroy a group listed here itself.
  std::vector<AtomicGroup*> groups_;
  std::vector<Light*> lights_;
  TempData data_;
};

TEST(StadiumRenderHelpers, ProjectionDepthRangeSetsTheTwoDepthTerms) {
  D3DMATRIX m{};
  // Each element gets a value of its own, 10r + c + 1 from 1 to 34, so an element that is
  // overwritten or swapped shows up.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = float(10 * r + c + 1);
  const D3DMATRIX before = m;
  ASSERT_EQ(SetProjectionDepthRange(&m, 1.0f, 500.0f), &m);
  // With near 1 and far 500 the terms are far / (far - near) = 500/499 and -near * far / (far -
  // near) = -500/499.
  EXPECT_FLOAT_EQ(m.m[2][2], 500.0f / 499.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -500.0f / 499.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The other fourteen elements have to come through unchanged.
      if ((r == 2 || r == 3) && c == 2) continue;
      EXPECT_EQ(m.m[r][c], before.m[r][c]) << r << c;
    }
  }
  // Equal near and far would divide by zero, so the call answers null instead.
  EXPECT_EQ(SetProjectionDepthRange(&m, 5.0f, 5.0f), nullptr) << "no range";
}

TEST(StadiumRenderHelpers, FlareAlphaFadesWithTheAngleToItsAxis) {
  const Vec3 axis{0, 0, 10};
  // A vector 300 long in the x-z plane, turned by the given angle away from +z. Neither it nor the
  // axis, 10 long, is a unit vector, so the fade may not depend on their lengths.
  auto at = [](float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return Vec3{300 * std::sin(r), 0, 300 * std::cos(r)};
  };
  // With an axis, the fade rows fit (cos + 2s - 1) / (2s), floored at 0, for strength s. Strength
  // 1 at 90 degrees gives (0 + 1) / 2 = 0.5, and strength 0.5 leaves the plain cosine, 0.5 at 60
  // degrees. The constant rows return their strength at either angle.
  struct Case {
    std::int32_t fade;
    float strength;
    Vec3 direction, toCamera;
    float alpha;
  } cases[] = {
      {FlarePool::kFade, 1.0f, axis, at(0), 1.0f},    // along its axis: full
      {FlarePool::kFade, 1.0f, axis, at(180), 0.0f},  // from behind: gone
      {FlarePool::kFade, 1.0f, axis, at(90), 0.5f},
      {FlarePool::kFade, 0.5f, axis, at(0), 1.0f},
      {FlarePool::kFade, 0.5f, axis, at(60), 0.5f},  // cos 60
      {FlarePool::kFade, 0.5f, axis, at(89), std::cos(89 * 3.14159265f / 180)},
      {FlarePool::kFade, 0.5f, axis, at(91), 0.0f},  // only within 90 degrees
      {FlarePool::kFade, 0.5f, axis, at(150), 0.0f},
      {FlarePool::kFade, 0.0f, axis, at(0), 0.0f},        // 0/0: nothing shows
      {FlarePool::kFade, 0.8f, {0, 0, 0}, at(40), 1.0f},  // no axis: nothing to fade by
      {FlarePool::kConst, 0.3f, axis, at(180), 0.3f},
      {FlarePool::kConst, 0.3f, axis, at(0), 0.3f},
  };
  for (const Case& c : cases) {
    const float a = FlarePool::alpha(c.fade, c.strength, c.direction, c.toCamera);
    // Strength 0 seen along the axis comes to 0/0, and this check names a NaN directly.
    EXPECT_FALSE(std::isnan(a));
    EXPECT_NEAR(a, c.alpha, 1e-4f) << c.fade << " " << c.strength << " " << c.toCamera.x << "," << c.toCamera.z;
  }
}

TEST_F(StadiumEffectsTest, FlarePoolTakesAHundredAndQueuesThemFacingTheCamera) {
  // The list has to be set up on the world before anything renders; the next test shows that
  // without it nothing is queued.
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world_, IsDepthSortedAtomic), 0);
  FlarePool pool;
  pool.reset(world_);
  EXPECT_FALSE(pool.hasFlares());
  // A texture that cannot be read gives -1 and takes up no place in the pool.
  EXPECT_EQ(pool.add(data_, "missingflare", {0, 0, 0}, {0, 0, 1}, 0, 1, FlarePool::kFade, 1), -1);
  EXPECT_EQ(pool.count(), 0);
  // A floodlight at (0, 1000, 2000) shining at the court centre.
  ASSERT_EQ(pool.add(data_, "flare01", {0, 1000, 2000}, {0, 0, 0}, 50, 80, FlarePool::kFade, 1), 0);
  // The same light again with no shift towards the eye and a strength of 7, which is above the
  // allowed range.
  ASSERT_EQ(pool.add(data_, "flare01", {0, 1000, 2000}, {0, 0, 0}, 0, 80, FlarePool::kConst, 7), 0);
  EXPECT_TRUE(pool.hasFlares());

  // Seen from the court (on its axis) and from behind the light.
  struct View {
    Vec3 eye;
    // The expected alpha from 0 to 255, which goes into the top byte of the vertex colour.
    std::uint32_t fadeAlpha;
  };
  // From the origin the way to the eye is the way the light shines, so the alpha is 255. From (0,
  // 2000, 4000) it is exactly the opposite way, so it is 0.
  for (const View& v : {View{{0, 0, 0}, 255}, View{{0, 2000, 4000}, 0}}) {
    lookFrom(v.eye);
    // A flare faded to alpha 0 is still queued, so both views count 2.
    ASSERT_EQ(pool.render(), 2);
    EXPECT_EQ(pool.queuedVertices(0)[0].colour, v.fadeAlpha << 24 | 0xFFFFFF);
    EXPECT_EQ(pool.queuedVertices(1)[0].colour, 0xFFFFFFFFu) << "const, strength clamped to 1";
    // The square (its x and z) faces the camera: its normal, the matrix's y
    // axis, lies along the camera's view, and it sits 50 towards the eye.
    const Matrix& m = pool.queuedMatrix(0);
    const Vec3 view = GetFrameWorldMatrix(eye_)->at;
    // The view vector has length 1, so a product of 80, the flare's size, means that the whole
    // axis lies along the view. The sign does not matter, hence fabs. The other two axes have to
    // be perpendicular to it.
    EXPECT_NEAR(std::fabs(DotVec3(m.up, view)), 80.0f, 0.05f);
    EXPECT_NEAR(DotVec3(m.right, view), 0.0f, 0.05f);
    EXPECT_NEAR(DotVec3(m.at, view), 0.0f, 0.05f);
    Vec3 toEye = v.eye - Vec3{0, 1000, 2000};
    NormalizeVector(&toEye, &toEye);
    // From the origin the unit vector to the eye is about (0, -0.447, -0.894), so a shift of 50
    // puts the flare near (0, 977.6, 1955.3).
    const Vec3 shifted = m.pos - (Vec3{0, 1000, 2000} + toEye * 50);
    // This is a squared distance, so 0.01 allows an error of 0.1 units.
    EXPECT_NEAR(DotVec3(shifted, shifted), 0.0f, 0.01f);
    EXPECT_EQ(DepthSortedDrawList::get(world_)->used, 2);
    // The flush must empty the list, since the second view expects to find 2 entries in use again
    // and not 4.
    EXPECT_EQ(DepthSortedDrawList::flush(world_), 0);
  }

  // Full: the hundred-and-first is refused with 0 and changes nothing.
  for (int i = 2; i < FlarePool::kCapacity; ++i)
    ASSERT_EQ(pool.add(data_, "flare01", {float(i), 0, 0}, {0, 0, 0}, 0, 1, FlarePool::kConst, 1), 0);
  EXPECT_EQ(pool.count(), 100);
  // A full pool answers 0, the same as a success, so only the unchanged count shows the refusal.
  EXPECT_EQ(pool.add(data_, "flare01", {0, 0, 0}, {0, 0, 1}, 0, 1, FlarePool::kConst, 1), 0);
  EXPECT_EQ(pool.count(), 100);
  // The list holds 101: the flares after it stay out of this frame.
  lookFrom({0, 0, 0});
  EXPECT_EQ(pool.render(), 100);
  EXPECT_EQ(DepthSortedDrawList::flush(world_), 0);
  pool.release();
  EXPECT_FALSE(pool.hasFlares());
  EXPECT_EQ(pool.render(), 0);
}

TEST_F(StadiumEffectsTest, FlaresWithoutAWorldListOrCameraQueueNothing) {
  FlarePool pool;
  pool.reset(world_);  // the world has no depth-sorted list
  ASSERT_EQ(pool.add(data_, "flare01", {0, 0, 0}, {0, 0, 1}, 0, 1, FlarePool::kConst, 1), 0);
  // Nothing has made a camera current yet in this test.
  EXPECT_EQ(pool.render(), 0) << "no camera";
  lookFrom({0, 0, -100});
  // Now a camera is current, so the missing list is the only reason left.
  EXPECT_EQ(pool.render(), 0) << "no list";
}

TEST_F(StadiumEffectsTest, SpotEffectLoadsOnceAndFollowsTheCamera) {
  SpotEffectSprite spot;
  EXPECT_EQ(spot.load(data_, "missingspot"), -1);
  EXPECT_FALSE(spot.hasTexture());
  ASSERT_EQ(spot.load(data_, "spot01"), 0);
  // The size stays 0 until setParams gives one.
  EXPECT_EQ(spot.size(), 0.0f);
  // Strength 0.6, size 900, height 5, and an offset of (100, -200) from the camera in x and z.
  spot.setParams(0.6f, 900, 5, 100, -200);
  // 1 tells an already loaded sprite from a success (0) and a failure (-1). The size read next
  // shows that the parameters survive the refused load.
  EXPECT_EQ(spot.load(data_, "spot02"), 1) << "a second one changes nothing";
  EXPECT_EQ(spot.size(), 900.0f);
  lookFrom({300, 700, 400});
  spot.update(eye_);
  const Matrix& m = spot.matrix();
  // x and z are the camera's plus the offset, 300 + 100 and 400 - 200. The height is the 5 given
  // and not the camera's 700.
  EXPECT_FLOAT_EQ(m.pos.x, 400);
  EXPECT_FLOAT_EQ(m.pos.y, 5);
  EXPECT_FLOAT_EQ(m.pos.z, 200);
  // The size is carried by the length of the matrix's axes.
  EXPECT_FLOAT_EQ(m.right.x, 900);
  EXPECT_FLOAT_EQ(m.up.y, 900);
  // Never drawn without size or strength.
  spot.setParams(0.6f, 0, 5, 0, 0);
  EXPECT_FALSE(spot.render());
  spot.setParams(0, 900, 5, 0, 0);
  EXPECT_FALSE(spot.render());
  spot.release();
  EXPECT_FALSE(spot.hasTexture());
  // Valid size and strength again, so that only the missing texture can stop the drawing.
  spot.setParams(0.6f, 900, 5, 0, 0);
  EXPECT_FALSE(spot.render()) << "no texture";
}

// The engine's fog states as a device that refuses some fog types answers them.
std::set<std::uintptr_t> g_refusedFogTypes;
// The last value handed over for each state. The density is kept apart because it arrives as a
// pointer and not as the value itself.
std::map<std::int32_t, std::uintptr_t> g_states;
// -1 means that no density has been set since the case began.
float g_density = -1;
DeviceSetRenderStateFn g_deviceSet = nullptr;
// Stands in front of the device's own setter: it answers 0 for a refused fog type without
// recording it or passing it on, and records and forwards the rest.
std::int32_t RefusingSet(std::int32_t state, void* value) {
  if (state == kRenderStateFogType && g_refusedFogTypes.count(RenderStateInt(value)) != 0) return 0;
  if (state == kRenderStateFogDensity) {
    g_density = *static_cast<float*>(value);
  } else {
    g_states[state] = reinterpret_cast<std::uintptr_t>(value);
  }
  return g_deviceSet(state, value);
}

TEST_F(StadiumEffectsTest, FogTakesTheTypesTheDeviceAnswers) {
  // Types 3, 2 and 1 form a chain of fallbacks. When 3 is refused, 2 is used with its own density
  // 0.0002; when 2 is refused as well, 1 is used and no density is set; with none left the fog
  // stays off.
  struct Case {
    std::set<std::uintptr_t> refused;
    std::int32_t type;
    std::uintptr_t engineType;  // 0: fog stays off
    float density;
  } cases[] = {
      {{}, StadiumFog::kExponential2, 3, 0.0004f},
      {{}, StadiumFog::kExponential, 2, 0.0002f},
      {{}, StadiumFog::kLinear, 1, -1},
      {{3}, StadiumFog::kExponential2, 2, 0.0002f},
      {{2, 3}, StadiumFog::kExponential2, 1, -1},
      {{2, 3}, StadiumFog::kExponential, 1, -1},
      {{1, 2, 3}, StadiumFog::kExponential, 0, -1},
  };
  lookFrom({0, 0, 0});  // the engine sets states only while a camera is current
  DeviceRecord& device = GetEngineInstance()->device;
  g_deviceSet = device.setRenderState;
  // Only EXPECTs follow in the loop, and they do not return, so the line that puts the real setter
  // back is reached.
  device.setRenderState = RefusingSet;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    g_refusedFogTypes = c.refused;
    g_states.clear();
    g_density = -1;
    StadiumFog fog;
    fog.enable(camera_);
    // A fresh fog has no type set, so enabling it must not query the device.
    EXPECT_FALSE(fog.probed()) << "not asked while off";
    fog.set(c.type, 10, 20, 30, 3000, 0.0002f, 0.0004f);
    GetEngineInstance()->currentCamera = nullptr;
    fog.enable(camera_);
    EXPECT_FALSE(fog.probed()) << "not asked without a camera to draw into";
    GetEngineInstance()->currentCamera = camera_;
    fog.set(c.type, 10, 20, 30, 3000, 0.0002f, 0.0004f);
    fog.enable(camera_);
    EXPECT_TRUE(fog.probed());
    // After the probe, the answers have to match the refused set type by type.
    for (std::int32_t t = 1; t <= 3; ++t) EXPECT_EQ(fog.supported(t), c.refused.count(std::uintptr_t(t)) == 0);
    if (c.engineType == 0) {
      // count() and not [], which would insert a 0 and hide the difference between never set and
      // set to 0.
      EXPECT_EQ(g_states.count(kRenderStateFogEnable), 0u) << "stays off";
      continue;
    }
    EXPECT_EQ(g_states[kRenderStateFogEnable], 1u);
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E, with red in the highest of the three bytes.
    EXPECT_EQ(g_states[kRenderStateFogColour], 0x0A141Eu);
    // The map keeps the last write, so this is the type left in force after the probe's own tries.
    EXPECT_EQ(g_states[kRenderStateFogType], c.engineType);
    EXPECT_EQ(g_density, c.density);
    EXPECT_EQ(camera_->fogPlane, 3000.0f);
    fog.disable();
    EXPECT_EQ(g_states[kRenderStateFogEnable], 0u);
  }
  device.setRenderState = g_deviceSet;
}

TEST_F(StadiumEffectsTest, TheLastDirectionalLightIsTheSun) {
  EXPECT_EQ(FindDirectionalLight(world_), nullptr);
  light(kLightAmbient);
  light(kLightPoint);
  EXPECT_EQ(FindDirectionalLight(world_), nullptr) << "no directional light";
  std::vector<Light*> suns = {light(kLightDirectional), light(kLightDirectional)};
  light(kLightSpot);
  // the world's light order decides which one is last
  Light* last = nullptr;
  ForEachWorldLight(
      world_,
      [](Light* l, void* d) {
        // Overwritten at each directional light, so the last one visited remains.
        if (l->header.subType == kLightDirectional) *static_cast<Light**>(d) = l;
        return l;
      },
      &last);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(FindDirectionalLight(world_), last);
  EXPECT_EQ(FindDirectionalLight(nullptr), nullptr);
}

TEST_F(StadiumEffectsTest, DepthSortedAtomicsAreThoseOfClassOneAndTwo) {
  AtomicGroup* g = group(Atomics(1));
  ASSERT_NE(g, nullptr);
  Atomic* a = scene_test::AtomicsOf(g)[0];
  // The class sits above the low 16 bits: 40000 and 65535 stay below it and 0x30000 is class 3.
  // 0x110000 has a higher bit set as well and still counts as class 1, so that bit is ignored.
  struct Case {
    std::int32_t id;
    bool sorted;
  } cases[] = {{0x10000, true}, {0x20005, true}, {0x1FFFF, true}, {0x30000, false}, {0, false},
               {3000, false},   {40000, false},  {65535, false},  {-1, false},      {0x110000, true}};
  for (const Case& c : cases) {
    AtomicUserId::set(a, c.id);
    EXPECT_EQ(IsDepthSortedAtomic(a), c.sorted) << std::hex << c.id;
  }
}

// Used only for its address, to be told from the default callback.
Atomic* Marked(Atomic* a) { return a; }

TEST_F(StadiumEffectsTest, GroupRenderCallbackReachesEveryAtomic) {
  AtomicGroup* g = group(Atomics(3));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(SetGroupRenderCallback(g, Marked), g);
  for (Atomic* a : scene_test::AtomicsOf(g)) EXPECT_EQ(a->render, Marked);
  // Null does not leave an atomic without a callback; it brings the default one back.
  SetGroupRenderCallback(g, nullptr);
  for (Atomic* a : scene_test::AtomicsOf(g)) EXPECT_EQ(a->render, DefaultAtomicRender);
  EXPECT_EQ(SetGroupRenderCallback(nullptr, Marked), nullptr);
}

// An environment-map material whose environment texture has the name (none
// for an empty name).
Material* EnvMaterial(Material* m, const char* name) {
  // The effect is chosen first, because the environment texture belongs to it.
  SetMaterialEffects(m, kEffectsEnvMap);
  if (name[0] != '\0') {
    Texture* t = CreateTexture(nullptr);
    SetTextureName(t, name);
    SetMaterialEnvMapTexture(m, t);
    // Gives back the reference from creation, so that the material alone keeps the texture.
    ReleaseTexture(t);
  }
  return m;
}
Material* FirstMaterial(Atomic* a) { return a->geometry->materials.materials[0]; }

TEST_F(StadiumEffectsTest, EnvironmentMapFramesFollowTheTextureNames) {
  Frame* global = CreateFrame();
  Frame* second = CreateFrame();
  // Set on the materials beforehand, so that one the binding leaves alone can be recognised.
  Frame* marker = CreateFrame();
  EnvironmentMaps maps;
  maps.setFrames(global, second);

  // One material each, on atomics of their own.
  const char* names[] = {"envgsteel", "ENVssun", "enveboard", "envxother", "glass01", "", "Enveboard"};
  AtomicGroup* g = group(Atomics(int(std::size(names))));
  ASSERT_NE(g, nullptr);
  std::vector<Atomic*> atomics = scene_test::AtomicsOf(g);
  std::vector<Material*> materials;
  for (std::size_t i = 0; i < atomics.size(); ++i) {
    materials.push_back(EnvMaterial(FirstMaterial(atomics[i]), names[i]));
    SetMaterialEnvMapFrame(materials.back(), marker);
  }
  // A world material (no atomic): its "e" takes the global frame.
  Material* worldOwn = EnvMaterial(CreateMaterial(), "enveworld");
  // Not an environment map: left alone even with such a name.
  Material* plain = CreateMaterial();
  SetMaterialEffects(plain, kEffectsDual);

  EXPECT_EQ(maps.bindMaterial(worldOwn, nullptr), global);
  EXPECT_EQ(maps.bindMaterial(plain, GetAtomicFrame(atomics[0])), nullptr);
  AddGroupToWorld(world_, g);
  maps.bindWorld(world_);
  // One frame for each of the two "enve" materials, even though their names differ only in case.
  ASSERT_EQ(maps.ownFrameCount(), 2);
  // After "env" in either case, the next letter decides: g takes the global frame, s the second
  // and e a frame of its own. Another letter, another name or no texture leaves the marker in
  // place.
  Frame* expected[] = {global, second, maps.ownFrame(0), marker, marker, marker, maps.ownFrame(1)};
  for (std::size_t i = 0; i < materials.size(); ++i)
    EXPECT_EQ(GetMaterialEnvMapFrame(materials[i]), expected[i]) << names[i];

  // The own frames look from the camera at their atomic.
  const Vec3 camera{0, 300, -1000};
  // The own frames take the camera's place from the global frame, so that one has to be moved
  // before update().
  TranslateFrame(global, &camera, kCombineReplace);
  maps.update();
  for (int k = 0; k < 2; ++k) {
    // The entries with own frames are 2 and 6 in the list of names.
    const std::size_t i = k == 0 ? 2 : 6;
    const Vec3 target = GetFrameWorldMatrix(GetAtomicFrame(atomics[i]))->pos;
    Vec3 look = target - camera;
    NormalizeVector(&look, &look);
    const Matrix* m = GetFrameWorldMatrix(maps.ownFrame(k));
    // Both are unit vectors, so a product of 1 means the same direction.
    EXPECT_NEAR(DotVec3(m->at, look), 1.0f, 1e-4f) << i;
    EXPECT_NEAR(m->right.y, 0.0f, 1e-4f) << "kept level";
  }

  // Past twenty own frames the rest share the global frame.
  AtomicGroup* many = group(Atomics(22));
  ASSERT_NE(many, nullptr);
  std::vector<Material*> more;
  for (Atomic* a : scene_test::AtomicsOf(many)) more.push_back(EnvMaterial(FirstMaterial(a), "enveglass"));
  // Setting the frames again also drops the own frames, so the count starts from zero.
  maps.setFrames(global, second);
  EXPECT_EQ(maps.ownFrameCount(), 0);
  // The first group has to leave the world, or its two "enve" materials would take own frames as
  // well and change the counts.
  RemoveGroupFromWorld(world_, g);
  AddGroupToWorld(world_, many);
  maps.bindWorld(world_);
  EXPECT_EQ(maps.ownFrameCount(), EnvironmentMaps::kMaxOwnFrames);
  int shared = 0;
  for (Material* m : more) shared += GetMaterialEnvMapFrame(m) == global ? 1 : 0;
  // 22 materials less the 20 own frames leave 2.
  EXPECT_EQ(shared, 2);
  maps.release();
  EXPECT_EQ(maps.ownFrameCount(), 0);

  // These two belong to no atomic, so no group destroys them.
  DestroyMaterial(worldOwn);
  DestroyMaterial(plain);
  for (Frame* f : {global, second, marker}) DestroyFrame(f);
}

TEST_F(StadiumEffectsTest, SkyModelHidesItsSkylineAndTakesItsTexture) {
  data_.write("stadium/sky.dff", GroupBytes(Atomics(3)));
  // Four bytes are too few for a model, so this stands for a file that exists but cannot be read.
  data_.write("stadium/broken.dff", {1, 2, 3, 4});
  SetImagePath(std::string(400, 'x').c_str());  // the search path's buffer, grown once
  // Textures read go into no dictionary, so that those still held show.
  TextureDictionary* dictionary = GetCurrentTextureDictionary();
  SetCurrentTextureDictionary(nullptr);
  // Taken after the files are written and the path buffer has grown, so that neither counts as a
  // leak.
  const std::size_t before = live();
  {
    // The inner scope ends the layer's life before the objects are counted again.
    CloudLayer sky;
    EXPECT_EQ(sky.loadModel(data_, "nosky"), -1);
    EXPECT_EQ(sky.loadModel(data_, "broken"), -1);
    EXPECT_FALSE(sky.hasModel());
    ASSERT_EQ(sky.loadModel(data_, "sky"), 0);
    // A second load answers 1 and keeps the model already there.
    EXPECT_EQ(sky.loadModel(data_, "sky"), 1);
    std::vector<Atomic*> atomics = scene_test::AtomicsOf(sky.model().group());
    ASSERT_EQ(atomics.size(), 3u);
    // The group walks the file's atomics last first: the skyline, the
    // file's first, comes last.
    Atomic* skyline = atomics[2];
    EXPECT_EQ(GetFrameWorldMatrix(GetAtomicFrame(skyline))->pos.x, 0.0f) << "the file's first atomic";
    // Loading alone hides it; showFirstAtomic has not been called yet.
    EXPECT_NE(skyline->render, DefaultAtomicRender) << "the skyline is hidden";
    EXPECT_EQ(atomics[0]->render, DefaultAtomicRender);
    EXPECT_EQ(atomics[1]->render, DefaultAtomicRender);
    sky.showFirstAtomic(true);
    EXPECT_EQ(skyline->render, DefaultAtomicRender);
    sky.showFirstAtomic(false);
    EXPECT_NE(skyline->render, DefaultAtomicRender);

    ASSERT_EQ(sky.setTexture(data_, "clouds01"), 0);
    // The three materials share one texture object.
    for (Atomic* a : atomics) EXPECT_EQ(FirstMaterial(a)->texture, sky.texture().texture());
    EXPECT_EQ(sky.texture().texture()->filterAddressing & 0xFF, 2u);
    EXPECT_EQ(sky.setTexture(data_, "missingclouds"), -1);
    // The old texture is let go even when the new one cannot be read, so the materials must not
    // keep a pointer to it.
    for (Atomic* a : atomics) EXPECT_EQ(FirstMaterial(a)->texture, nullptr) << "no texture left behind";
    ASSERT_EQ(sky.setTexture(data_, "clouds02"), 0);
    sky.releaseTexture();
    for (Atomic* a : atomics) EXPECT_EQ(FirstMaterial(a)->texture, nullptr);
    // Set once more so that the model is released while a texture is still held; the count below
    // shows whether both go.
    ASSERT_EQ(sky.setTexture(data_, "clouds02"), 0);
    sky.releaseModel();
    EXPECT_FALSE(sky.hasModel());
  }
  EXPECT_EQ(live(), before) << "model and textures gone";
  SetCurrentTextureDictionary(dictionary);
}

}  // namespace
