/*
 * Runs the engine's camera code against a fake device: clip planes and depth mapping, view matrix
 * and frustum, begin and end of an update, cloning, and reading cameras from chunk streams. Each
 * test starts its own engine, and the start callback registers a four-byte camera plug-in whose
 * callbacks report through the shared g_tag. Setting a window, offset or frame does not by itself
 * refresh the view matrix and the frustum corners, so a test synchronises the dirty frames before
 * it looks at them. The stream tests build bytes with the chunk writer, some of them damaged on
 * purpose, and read them back through a memory stream.
 */
#include "engine/core/frame/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/camera_writer.h"

namespace {

using test_support::FakeDevice;
using test_support::StartedEngine;
using test_support::TestMemory;

constexpr std::uint32_t kTagPluginId = 0xF0002;
// Shared between the plug-in callbacks, which have no access to the fixture, and the tests. The
// offset stays -1 until the plug-in is registered.
struct CameraTag {
  std::int32_t offset = -1;
  float nearSeenByRead = 0;  // the near plane when the plug-in data was read
  int copied = 0;
};
CameraTag g_tag;

// Reaches the plug-in's four bytes by adding the registered offset to the camera's address. This
// is valid only for cameras of an engine that registered the plug-in; the depth test restarts the
// engine without it and must not call this.
std::int32_t& Tag(Camera* camera) {
  return *reinterpret_cast<std::int32_t*>(reinterpret_cast<std::byte*>(camera) + g_tag.offset);
}

// Both pointers are the starts of whole cameras, so the same offset has to be added to each before
// the four bytes are copied.
void* TagCopy(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  ++g_tag.copied;
  std::memcpy(static_cast<std::byte*>(destination) + offset, static_cast<const std::byte*>(source) + offset, 4);
  return destination;
}

// Returning null tells the stream reader that the plug-in rejects its data, and the whole camera
// read then fails. The broken chunk case with a two-byte payload depends on this length check.
BinaryStream* TagRead(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset, std::int32_t) {
  if (length != 4) return nullptr;
  // Sampled before the plug-in data is consumed, to show whether the camera still holds its
  // defaults at this moment or already the values from the file.
  g_tag.nearSeenByRead = static_cast<Camera*>(object)->nearPlane;
  return ReadStreamInts(stream, reinterpret_cast<std::int32_t*>(static_cast<std::byte*>(object) + offset), 4);
}

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the engine starts, because the start callback below stores the new offset
    // in g_tag.
    g_tag = CameraTag{};
    // The plug-in is registered from the start callback so that its offset is known before a test
    // creates a camera. Allocations go through the TestMemory table, which is what lets the leak
    // checks count live blocks.
    engine_ = std::make_unique<StartedEngine>(
        [] {
          g_tag.offset = RegisterCameraPlugin(4, kTagPluginId, nullptr, nullptr, TagCopy);
          SetPluginStreamCallbacks(&g_cameraPluginRegistry, kTagPluginId, TagRead, nullptr, nullptr);
        },
        kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  void TearDown() override { engine_.reset(); }

  FakeDevice& device() { return engine_->device(); }

  // A camera on its own frame, synchronised.
  Camera* CameraAt(const Matrix& placement, std::int32_t projection = kCameraPerspective) {
    // The frame is placed and attached and the projection chosen before the one synchronisation,
    // so the returned camera already has a matching view matrix and frustum.
    Camera* camera = CreateCamera();
    Frame* frame = CreateFrame();
    TransformFrame(frame, &placement, kCombineReplace);
    SetCameraFrame(camera, frame);
    EXPECT_EQ(SetCameraProjection(camera, projection), camera);
    SyncDirtyFrames();
    return camera;
  }
  // The frame pointer is fetched first, since the camera cannot be asked for it once destroyed.
  // DestroyCamera leaves the frame to the caller, and a camera without a frame is accepted.
  void Destroy(Camera* camera) {
    Frame* frame = GetCameraFrame(camera);
    DestroyCamera(camera);
    if (frame != nullptr) DestroyFrame(frame);
  }

  // Declared before engine_, so it is built first and destroyed last: the engine must not outlive
  // the memory it allocates from.
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

Matrix Identity() {
  Matrix m;
  SetMatrixIdentity(&m);
  return m;
}

// Gives the point before any division by depth: z is the view depth, and for a perspective camera
// x and y are still multiplied by it, so callers divide them by z.
Vec3 ToView(const Camera* camera, Vec3 point) {
  Vec3 out;
  TransformPoints(&out, &point, 1, &camera->viewMatrix);
  return out;
}

TEST_F(CameraTest, NewCameraDefaults) {
  Camera* camera = CreateCamera();
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->header.type, kObjectTypeCamera);
  EXPECT_EQ(GetCameraFrame(camera), nullptr);
  EXPECT_EQ(camera->projection, kCameraPerspective);
  EXPECT_FLOAT_EQ(camera->nearPlane, 0.05f);
  EXPECT_FLOAT_EQ(camera->farPlane, 10.0f);
  EXPECT_FLOAT_EQ(camera->fogPlane, 5.0f);
  EXPECT_FLOAT_EQ(camera->viewWindow.x, 1);
  EXPECT_FLOAT_EQ(camera->viewWindow.y, 1);
  // The reciprocal is stored beside the window and has to follow it; other tests check that a
  // refused window leaves it alone and that a clone or a file read brings it along.
  EXPECT_FLOAT_EQ(camera->recipViewWindow.x, 1);
  EXPECT_FLOAT_EQ(camera->viewOffset.x, 0);
  EXPECT_EQ(camera->frameBuffer, nullptr);
  EXPECT_EQ(camera->zBuffer, nullptr);
  EXPECT_EQ(camera->beginUpdate, DefaultCameraBeginUpdate);
  EXPECT_EQ(camera->endUpdate, DefaultCameraEndUpdate);
  EXPECT_EQ(camera->viewMatrix.flags, 0u);
  DestroyCamera(camera);
}

// Depth maps to screen z as zScale * f(d) + zShift, where f(d) is 1/d for perspective and d for
// parallel. Near and far must land just inside the device's depth range, by one ten-thousandth of
// its width at each end.
TEST_F(CameraTest, ZScaleMapsNearAndFarInsideTheScreenRange) {
  struct Case {
    std::int32_t projection;
    float nearPlane, farPlane, screenNear, screenFar;
  };
  const Case cases[] = {
      {kCameraPerspective, 1, 100, 0, 1},
      {kCameraPerspective, 0.05f, 10, 0, 1},
      {kCameraParallel, 1, 100, 0, 1},
      {kCameraParallel, 0, 50, 0, 1},
      {kCameraPerspective, 2, 1000, 0.25f, 0.75f},
      {kCameraParallel, 2, 1000, 0.25f, 0.75f},
  };
  Camera* camera = CreateCamera();
  // Far is raised before near, so near stays below far after each step.
  SetCameraFarClipPlane(camera, 100);
  SetCameraNearClipPlane(camera, 1);
  // Screen range 0 to 1 with near 1 and far 100: the z span 0.9998 divided by the span of 1/d,
  // 0.01 - 1 = -0.99, gives about -1.0099. The sign is negative because 1/d falls as depth grows.
  EXPECT_FLOAT_EQ(camera->zScale, (0.9999f - 0.0001f) / (0.01f - 1.0f));
  DestroyCamera(camera);
  for (const Case& c : cases) {
    // The old engine has to be gone before the next one starts, so it is dropped first instead of
    // being replaced by the assignment.
    engine_.reset();
    // The callback asks FakeDevice::current() because engine_ is still null while the new engine
    // is being built, so device() cannot be used here.
    engine_ = std::make_unique<StartedEngine>([&] { FakeDevice::current()->setScreenZ(c.screenNear, c.screenFar); },
                                              kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
    Camera* camera = CreateCamera();
    ASSERT_EQ(SetCameraFarClipPlane(camera, c.farPlane), camera);
    // The projection goes before the near plane because near 0 is accepted only by a parallel
    // camera. In the row with near 0 and far 50 the opposite order would be refused.
    ASSERT_EQ(SetCameraProjection(camera, c.projection), camera);
    ASSERT_EQ(SetCameraNearClipPlane(camera, c.nearPlane), camera);
    const bool perspective = c.projection == kCameraPerspective;
    auto depthToZ = [&](float d) { return camera->zScale * (perspective ? 1 / d : d) + camera->zShift; };
    // For the range 0.25 to 0.75 the margin is 0.00005, so near should give 0.25005 and far
    // 0.74995. The tolerance of 1e-5 is smaller than the margin, so a missing margin would be
    // noticed.
    const float m = (c.screenFar - c.screenNear) * 0.0001f;
    EXPECT_NEAR(depthToZ(c.nearPlane), c.screenNear + m, 1e-5f) << c.projection << " " << c.nearPlane;
    EXPECT_NEAR(depthToZ(c.farPlane), c.screenFar - m, 1e-5f) << c.projection << " " << c.farPlane;
    DestroyCamera(camera);
  }
}

// A refused setter returns null and must leave the camera as it was, including the values derived
// from its fields, so the old state is checked again after the refusals.
TEST_F(CameraTest, SettersRefuseValuesWithoutAFiniteView) {
  Camera* camera = CreateCamera();
  const float scale = camera->zScale;
  EXPECT_EQ(SetCameraProjection(camera, 3), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, 0x80000003u);
  EXPECT_EQ(camera->projection, kCameraPerspective);
  // One zero component is enough for a refusal, since its reciprocal would be infinite.
  const Vec2 zero{0, 1};
  EXPECT_EQ(SetCameraViewWindow(camera, &zero), nullptr);
  EXPECT_FLOAT_EQ(camera->recipViewWindow.x, 1);
  // A perspective camera divides by the near depth, so 0 has no finite scale.
  EXPECT_EQ(SetCameraNearClipPlane(camera, 0), nullptr);
  EXPECT_EQ(SetCameraNearClipPlane(camera, 10), nullptr);  // equal to far
  // Equal to the default near plane: the span between 1/far and 1/near would be zero and the scale
  // would divide by it.
  EXPECT_EQ(SetCameraFarClipPlane(camera, 0.05f), nullptr);
  // NAN compares false with everything, so a plain "far is not above near" comparison can miss it.
  EXPECT_EQ(SetCameraFarClipPlane(camera, NAN), nullptr);
  EXPECT_FLOAT_EQ(camera->nearPlane, 0.05f);
  EXPECT_FLOAT_EQ(camera->zScale, scale);
  // A parallel camera may start at depth 0, but it cannot turn perspective then.
  ASSERT_EQ(SetCameraProjection(camera, kCameraParallel), camera);
  EXPECT_EQ(SetCameraNearClipPlane(camera, 0), camera);
  EXPECT_EQ(SetCameraProjection(camera, kCameraPerspective), nullptr);
  // The refused change of projection must not have computed its infinite scale into the camera
  // before failing.
  EXPECT_TRUE(std::isfinite(camera->zScale) && std::isfinite(camera->zShift));
  DestroyCamera(camera);
}

TEST_F(CameraTest, ViewMatrixMapsTheWindowOntoTheUnitSquare) {
  struct Case {
    const char* name;
    Matrix placement;
    Vec2 window;
    Vec2 offset;
  };
  Matrix turned = Identity();
  const Vec3 y{0, 1, 0};
  // The turn replaces the identity and the translation is concatenated after it, so the camera
  // turns about the origin first and then moves to (10, -3, 2).
  RotateMatrix(&turned, &y, 90, kCombineReplace);
  const Vec3 to{10, -3, 2};
  TranslateMatrix(&turned, &to, kCombinePostConcat);
  const std::vector<Case> cases = {
      {"origin", Identity(), {1, 1}, {0, 0}},
      {"wide window", Identity(), {2, 0.5f}, {0, 0}},
      {"placed and turned", turned, {1, 0.75f}, {0, 0}},
      {"eye offset", turned, {1, 1}, {0.5f, -0.25f}},
  };
  // Signs of the corners in the order the frustum stores them: (+,+), (-,+), (-,-), (+,-), first
  // for the near plane and then again for the far plane.
  const float sx[4] = {1, -1, -1, 1};
  const float sy[4] = {1, 1, -1, -1};
  for (std::int32_t projection : {kCameraPerspective, kCameraParallel}) {
    for (const Case& c : cases) {
      Camera* camera = CreateCamera();
      Frame* frame = CreateFrame();
      TransformFrame(frame, &c.placement, kCombineReplace);
      SetCameraFrame(camera, frame);
      SetCameraProjection(camera, projection);
      SetCameraViewWindow(camera, &c.window);
      SetCameraViewOffset(camera, &c.offset);
      SetCameraFarClipPlane(camera, 50);
      SetCameraNearClipPlane(camera, 2);
      // Needed after the setters: the corners and the view matrix compared below are brought up to
      // date here.
      SyncDirtyFrames();
      // Every frustum corner lands on its corner of the unit square, and
      // view depth is the distance along the at axis.
      for (int k = 0; k < 8; ++k) {
        const Vec3 v = ToView(camera, camera->frustumCorners[k]);
        const float depth = k < 4 ? 2.0f : 50.0f;
        EXPECT_NEAR(v.z, depth, 1e-3f) << c.name << " " << k;
        // Only perspective scales x and y by the depth, so only there are they divided by it; a
        // parallel camera gives the unit square directly.
        const float x = projection == kCameraPerspective ? v.x / v.z : v.x;
        const float yy = projection == kCameraPerspective ? v.y / v.z : v.y;
        // View coordinates run against the camera's own axes: sign +1 gives 0.5 - 0.5 = 0 and sign
        // -1 gives 0.5 + 0.5 = 1, so corner 0 lands at (0, 0) and corner 2 at (1, 1).
        EXPECT_NEAR(x, 0.5f - 0.5f * sx[k % 4], 1e-4f) << c.name << " " << projection << " corner " << k;
        EXPECT_NEAR(yy, 0.5f - 0.5f * sy[k % 4], 1e-4f) << c.name << " " << projection << " corner " << k;
      }
      Destroy(camera);
    }
  }

  Camera* camera = CameraAt(Identity());
  const Vec3 v = ToView(camera, {0, 0, 5});
  // A point on the axis falls in the middle of the unit square at any depth: here x and y are 2.5
  // at depth 5.
  EXPECT_NEAR(v.x / v.z, 0.5f, 1e-6f);
  EXPECT_NEAR(v.y / v.z, 0.5f, 1e-6f);
  const Vec3 corner0 = camera->frustumCorners[0];
  // With window 1 a perspective corner lies as far sideways as it is deep, 0.05 at the near plane
  // and 10 at the far plane, which also explains the box limits below.
  EXPECT_NEAR(corner0.x, 0.05f, 1e-6f);
  EXPECT_NEAR(corner0.y, 0.05f, 1e-6f);
  EXPECT_NEAR(corner0.z, 0.05f, 1e-6f);
  EXPECT_FLOAT_EQ(camera->frustumBox.max.z, 10);
  EXPECT_FLOAT_EQ(camera->frustumBox.min.x, -10);

  // The window changed alone, after the first synchronisation, reaches the
  // view matrix at the next one: (2, 2) at depth 1 is now corner 0.
  const Vec2 wider{2, 2};
  SetCameraViewWindow(camera, &wider);
  SyncDirtyFrames();
  const Vec3 edge = ToView(camera, {2, 2, 1});
  // With the old window of 1 the same point would give 0.5 - 0.5 * 2 = -0.5, so 0 shows that the
  // new window is in use.
  EXPECT_NEAR(edge.x / edge.z, 0, 1e-6f);
  EXPECT_NEAR(edge.y / edge.z, 0, 1e-6f);
  Destroy(camera);
}

TEST_F(CameraTest, SpheresAgainstTheFrustum) {
  struct Case {
    Vec3 centre;
    float radius;
    std::int32_t perspective;
    std::int32_t parallel;
  };
  // Camera at the origin looking along +z, window 1 x 1, near 0.05, far 10.
  const Case cases[] = {
      {{0, 0, 5}, 0.5f, kSphereInside, kSphereInside},           // on the axis between near and far
      {{0, 0, -3}, 0.5f, kSphereOutside, kSphereOutside},        // behind the camera
      {{0, 0, 0.05f}, 0.01f, kSphereCrossing, kSphereCrossing},  // across the near plane
      {{0, 0, 10}, 1, kSphereCrossing, kSphereCrossing},         // across the far plane
      {{0, 0, 12}, 1, kSphereOutside, kSphereOutside},           // beyond the far plane
      {{5, 0, 5}, 0.1f, kSphereCrossing, kSphereOutside},        // on the side plane of the perspective frustum
      {{20, 0, 5}, 1, kSphereOutside, kSphereOutside},          {{0, 0.8f, 5}, 0.1f, kSphereInside, kSphereInside},
      {{0, 3, 5}, 0.1f, kSphereInside, kSphereOutside},
  };
  Camera* perspective = CameraAt(Identity(), kCameraPerspective);
  Camera* parallel = CameraAt(Identity(), kCameraParallel);
  for (const Case& c : cases) {
    const BoundingSphere sphere{c.centre, c.radius};
    EXPECT_EQ(TestSphereInFrustum(perspective, &sphere), c.perspective)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    EXPECT_EQ(TestSphereInFrustum(parallel, &sphere), c.parallel)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
  }
  Destroy(perspective);
  Destroy(parallel);
}

TEST_F(CameraTest, UpdatesSynchroniseAndNeverLeaveAStaleCurrentCamera) {
  Camera* camera = CameraAt(Identity());
  Frame* frame = GetCameraFrame(camera);
  const Vec3 t{0, 0, -5};
  // The frame is moved after CameraAt has synchronised it, so the view matrix is stale until
  // BeginCameraUpdate refreshes it.
  TranslateFrame(frame, &t, kCombineReplace);
  EXPECT_EQ(BeginCameraUpdate(camera), camera);
  EXPECT_EQ(GetEngineInstance()->currentCamera, camera);
  EXPECT_NEAR(ToView(camera, {0, 0, 0}).z, 5, 1e-5f);  // the frame moved before the begin
  EXPECT_EQ(device().standardCallCount(StdBeginCameraUpdate), 1);
  EXPECT_EQ(EndCameraUpdate(camera), camera);
  EXPECT_EQ(GetEngineInstance()->currentCamera, nullptr);

  // When the device refuses the begin, the camera must not stay behind as the current one.
  device().setStandardResult(StdBeginCameraUpdate, false);
  EXPECT_EQ(BeginCameraUpdate(camera), nullptr);
  EXPECT_EQ(GetEngineInstance()->currentCamera, nullptr);
  device().setStandardResult(StdBeginCameraUpdate, true);

  ASSERT_EQ(BeginCameraUpdate(camera), camera);
  // A failed end is reported with null, but the camera stops being current all the same.
  device().setStandardResult(StdEndCameraUpdate, false);
  EXPECT_EQ(EndCameraUpdate(camera), nullptr);
  EXPECT_EQ(GetEngineInstance()->currentCamera, nullptr);
  device().setStandardResult(StdEndCameraUpdate, true);

  ASSERT_EQ(BeginCameraUpdate(camera), camera);
  // Destroyed between begin and end, the camera would otherwise leave a dangling current pointer.
  Destroy(camera);
  EXPECT_EQ(GetEngineInstance()->currentCamera, nullptr);

  // Stopping the engine frees every camera, the current one too: it must not
  // come back as current when the engine is opened again.
  camera = CameraAt(Identity());
  ASSERT_EQ(BeginCameraUpdate(camera), camera);
  // The camera and its frame are not destroyed by the test here, because stopping the engine
  // already frees them.
  engine_->shutDown();
  EXPECT_EQ(GetEngineInstance()->currentCamera, nullptr);
}

TEST_F(CameraTest, ClearAndShowGoThroughTheDevice) {
  Camera* camera = CreateCamera();
  Raster* frameBuffer = CreateRaster(64, 64, 0, kRasterTypeCamera);
  SetCameraFrameBuffer(camera, frameBuffer);
  const RGBA colour{1, 2, 3, 4};
  EXPECT_EQ(ClearCamera(camera, &colour, 3), camera);
  const auto& calls = device().standardCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().slot, StdClearCamera);
  // The device has to receive the camera, the caller's own colour pointer and the flags unchanged.
  EXPECT_EQ(calls.back().first, camera);
  EXPECT_EQ(calls.back().second, &colour);
  EXPECT_EQ(calls.back().third, 3);
  int window = 0;
  EXPECT_EQ(ShowCameraRaster(camera, &window, 1), camera);
  EXPECT_EQ(device().standardCalls().back().slot, StdShowRaster);
  // Showing hands over the camera's frame buffer as the first argument, not the camera.
  EXPECT_EQ(device().standardCalls().back().first, frameBuffer);
  // A device failure has to come back to the caller as null.
  device().setStandardResult(StdClearCamera, false);
  EXPECT_EQ(ClearCamera(camera, &colour, 1), nullptr);
  // The camera does not own its frame buffer, so the test destroys the raster itself, after the
  // camera that refers to it.
  DestroyCamera(camera);
  DestroyRaster(frameBuffer);
}

TEST_F(CameraTest, CloneSharesFrameAndRasters) {
  Camera* camera = CameraAt(Identity(), kCameraParallel);
  const Vec2 window{2, 3};
  SetCameraViewWindow(camera, &window);
  SetCameraFarClipPlane(camera, 40);
  SetCameraFogDistance(camera, 7);
  // Not a real raster: only the pointer value is compared. This works as long as cloning and
  // destroying a camera carry the pointer without following it.
  auto* raster = reinterpret_cast<Raster*>(0x10);
  SetCameraZBuffer(camera, raster);
  Tag(camera) = 42;
  Camera* copy = CloneCamera(camera);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetCameraFrame(copy), GetCameraFrame(camera));
  EXPECT_EQ(copy->projection, kCameraParallel);
  EXPECT_FLOAT_EQ(copy->viewWindow.y, 3);
  EXPECT_FLOAT_EQ(copy->recipViewWindow.y, 1.0f / 3);
  EXPECT_FLOAT_EQ(copy->farPlane, 40);
  EXPECT_FLOAT_EQ(copy->fogPlane, 7);
  EXPECT_FLOAT_EQ(copy->zScale, camera->zScale);
  EXPECT_EQ(copy->zBuffer, raster);
  // The tag reaches the clone through TagCopy, since the plug-in's bytes are known only to its own
  // callback.
  EXPECT_EQ(Tag(copy), 42);
  SyncDirtyFrames();
  // Both cameras hang on one frame, so one synchronisation must update both. Corner 4 is the first
  // corner of the far plane.
  EXPECT_FLOAT_EQ(copy->frustumCorners[4].y, camera->frustumCorners[4].y);
  // Only the copy goes here; the shared frame is still needed by the original and is destroyed
  // with it on the next line.
  DestroyCamera(copy);
  Destroy(camera);
}

// --- camera chunks --------------------------------------------------------

std::vector<std::uint8_t> CameraBytes(const chunkwriter::CameraRecord& record, std::size_t extra = 0,
                                      bool tagged = true) {
  // Layout of the result: a 12-byte camera header, a 12-byte struct header, the 32-byte record
  // plus any extra bytes, then the extension chunk. The broken chunk cases patch and cut by these
  // offsets.
  chunkwriter::ChunkWriter w;
  chunkwriter::cameraChunk(w, record, extra, [&](chunkwriter::ChunkWriter& c) {
    if (!tagged) {
      c.emptyExtension();
      return;
    }
    c.extensionChunk([](chunkwriter::ChunkWriter& e) {
      const std::int32_t value = 1234;
      e.subChunk(kTagPluginId, {reinterpret_cast<const std::uint8_t*>(&value), 4});
    });
  });
  return w.take();
}

// Finds the camera chunk and reads it inside its length; *left gets what the read left of it.
Camera* ReadCameraBytes(std::vector<std::uint8_t>& bytes, std::uint32_t* left = nullptr) {
  // The stream reads straight from the caller's vector, so the vector must stay alive and
  // unchanged until the stream is closed.
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  if (stream == nullptr) return nullptr;
  std::uint32_t length = 0, version = 0;
  Camera* camera = nullptr;
  // FindChunk stores the length of the chunk's body here, and ReadCamera counts it down by what it
  // consumes, so 0 at the end means that the chunk was read completely.
  if (FindChunk(stream, kChunkCamera, &length, &version)) camera = ReadCamera(stream, &length);
  if (left) *left = length;
  CloseStream(stream, nullptr);
  return camera;
}

TEST_F(CameraTest, CameraChunksApplyTheirValuesAfterThePluginData) {
  chunkwriter::CameraRecord record;
  record.viewWindow[0] = 0.75f;
  record.viewWindow[1] = 0.5f;
  record.viewOffset[0] = 0.25f;
  record.nearPlane = 2;
  record.farPlane = 300;
  record.fogDistance = 150;
  record.projection = kCameraParallel;
  for (std::size_t extra : {std::size_t{0}, std::size_t{8}}) {
    auto bytes = CameraBytes(record, extra);
    // Starts at a wrong value, so that the 0 expected below can only come from the read.
    std::uint32_t left = 1;
    Camera* camera = ReadCameraBytes(bytes, &left);
    ASSERT_NE(camera, nullptr) << extra;
    EXPECT_EQ(left, 0u) << "the whole chunk was read";
    // With a 40-byte struct the 32 known bytes are read and the stream is
    // left at the extension chunk, whose data reaches the plug-in.
    EXPECT_EQ(Tag(camera), 1234) << extra;
    // The file says near 2, but the plug-in saw the default 0.05: its data is read before the
    // record's values are applied.
    EXPECT_FLOAT_EQ(g_tag.nearSeenByRead, 0.05f);
    EXPECT_EQ(camera->projection, kCameraParallel);
    EXPECT_FLOAT_EQ(camera->viewWindow.x, 0.75f);
    EXPECT_FLOAT_EQ(camera->recipViewWindow.y, 2);
    EXPECT_FLOAT_EQ(camera->viewOffset.x, 0.25f);
    EXPECT_FLOAT_EQ(camera->nearPlane, 2);
    EXPECT_FLOAT_EQ(camera->farPlane, 300);
    EXPECT_FLOAT_EQ(camera->fogPlane, 150);
    // For a parallel camera z is linear in depth, so far 300 must land at 1 - 0.0001. This holds
    // only if scale and shift were computed again from the planes and projection in the file.
    EXPECT_NEAR(camera->zScale * 300 + camera->zShift, 0.9999f, 1e-5f);
    DestroyCamera(camera);
  }
}

TEST_F(CameraTest, BrokenCameraChunksAreRefusedWithoutLeaks) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Starts from the default record and changes a single thing, so each case fails for the reason
  // in its name.
  auto with = [](auto change) {
    chunkwriter::CameraRecord record;
    change(record);
    return CameraBytes(record);
  };
  cases.push_back({"projection 3", with([](auto& r) { r.projection = 3; })});
  cases.push_back({"zero view window", with([](auto& r) { r.viewWindow[1] = 0; })});
  cases.push_back({"near equals far", with([](auto& r) { r.nearPlane = r.farPlane = 4; })});
  cases.push_back({"perspective near 0", with([](auto& r) { r.nearPlane = 0; })});
  cases.push_back({"infinite fog", with([](auto& r) { r.fogDistance = INFINITY; })});
  {
    auto bytes = CameraBytes({});
    // Both headers and only 20 of the record's 32 bytes remain, while the lengths in the headers
    // still promise the rest.
    bytes.resize(12 + 12 + 20);
    cases.push_back({"cut struct", bytes});
  }
  {
    auto bytes = CameraBytes({});
    // The record is complete, but the data ends where the extension chunk should begin.
    bytes.resize(12 + 12 + 32);
    cases.push_back({"no extension", bytes});
  }
  {
    auto bytes = CameraBytes({});
    // The struct header starts at byte 12 and its version word 8 bytes later. Written low byte
    // first, it becomes 0x30F, just below the oldest accepted 0x310, while the camera header
    // around it stays readable.
    bytes[12 + 8] = 0x0F;
    bytes[12 + 9] = 0x03;
    bytes[12 + 10] = 0;
    bytes[12 + 11] = 0;
    cases.push_back({"old struct version", bytes});
  }
  {
    chunkwriter::ChunkWriter w;
    w.chunk(chunkwriter::kChunkCamera, [](chunkwriter::ChunkWriter& c) {
      c.structChunk([](chunkwriter::ChunkWriter& s) { chunkwriter::cameraRecord(s, {}); });
      c.extensionChunk([](chunkwriter::ChunkWriter& e) {
        const std::uint8_t two[2] = {1, 2};
        e.subChunk(kTagPluginId, two);  // the plug-in wants 4 bytes
      });
    });
    cases.push_back({"plug-in refuses", w.take()});
  }
  {
    // The chunk's length ends after the struct: the extension that follows belongs to something else.
    auto bytes = CameraBytes({});
    // Bytes 4 to 7 hold the camera chunk's length. 12 + 32 = 44 covers just the struct chunk with
    // its header.
    bytes[4] = 12 + 32;
    bytes[5] = bytes[6] = bytes[7] = 0;
    cases.push_back({"extension beyond the camera chunk", bytes});
  }
  {
    // No struct chunk inside; the next object's struct must not be taken for it.
    chunkwriter::ChunkWriter w;
    w.chunk(chunkwriter::kChunkCamera, [](chunkwriter::ChunkWriter& c) { c.emptyExtension(); });
    w.structChunk([](chunkwriter::ChunkWriter& s) { chunkwriter::cameraRecord(s, {}); }).emptyExtension();
    cases.push_back({"camera chunk without its struct", w.take()});
  }
  for (Case& c : cases) {
    // Counted before each read, so anything the refused read allocated and did not give back shows
    // up as a difference.
    const std::size_t live = memory_.liveBlocks();
    EXPECT_EQ(ReadCameraBytes(c.bytes), nullptr) << c.name;
    EXPECT_EQ(memory_.liveBlocks(), live) << c.name;
  }
}

}  // namespace
