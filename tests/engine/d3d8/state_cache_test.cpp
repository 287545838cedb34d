// The cached device-state wrappers, the vertex-buffer pool with its dynamic
// buffers, and the frustum tests, on the real layer.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

namespace {

// Checks which device calls the cached wrappers let through. The fixture starts the engine, then
// turns the call log on and empties it, so start-up calls are not counted. A test makes wrapper
// calls and CountCalls counts the log entries that begin with a given text; a total that stays
// level after a repeated call means the wrapper skipped it. Totals run on through a test until it
// clears the log. The closing bracket in SetTransform(2) matters, since without it the entries for
// 256 would match too.
int CountCalls(const std::string& prefix) {
  const auto& log = d3d8test::CallLog();
  return static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

Matrix Translation(float x) {
  Matrix m{};
  m.right = {1, 0, 0};
  m.up = {0, 1, 0};
  m.at = {0, 0, 1};
  m.pos = {x, 0, 0};
  return m;
}

}  // namespace

class StateCacheTest : public D3D8EngineTest {
 protected:
  void SetUp() override {
    D3D8EngineTest::SetUp();
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // device that did not start.
    ASSERT_TRUE(startEngine());
    d3d8test::EnableCallLog(true);
    d3d8test::ClearCallLog();
  }
};

TEST_F(StateCacheTest, TransformsAreSentOnlyWhenTheyChange) {
  const Matrix a = Translation(2);
  EXPECT_TRUE(SetDeviceWorldMatrix(&a));
  EXPECT_TRUE(SetDeviceWorldMatrix(&a));
  EXPECT_EQ(CountCalls("SetTransform(256)"), 1);
  // Null stands for identity: the first null replaces the translation and is sent, and the second
  // null and the explicit identity match what is cached. Three calls add one send, from 1 to 2.
  EXPECT_TRUE(SetDeviceWorldMatrix(nullptr));
  EXPECT_TRUE(SetDeviceWorldMatrix(nullptr));
  Matrix identity{};
  SetMatrixIdentity(&identity);
  EXPECT_TRUE(SetDeviceWorldMatrix(&identity));
  EXPECT_EQ(CountCalls("SetTransform(256)"), 2);

  D3DMATRIX view{};
  view._11 = view._22 = view._33 = view._44 = 2;
  EXPECT_TRUE(SetDeviceTransform(D3DTS_VIEW, &view));
  EXPECT_TRUE(SetDeviceTransform(D3DTS_VIEW, &view));
  EXPECT_EQ(CountCalls("SetTransform(2)"), 1);
  D3DMATRIX read{};
  GetDeviceTransform(D3DTS_VIEW, &read);
  EXPECT_EQ(read._11, 2.0f);
  GetDeviceTransform(D3DTS_TEXTURE0, &read);
  EXPECT_EQ(read._11, 1.0f);
  EXPECT_EQ(read._12, 0.0f);

  // 259 is the last world matrix accepted and 260 the first refused; the zero count shows that the
  // refusal comes before the device is called.
  EXPECT_TRUE(SetDeviceTransform(259, &view));
  EXPECT_FALSE(SetDeviceTransform(260, &view));
  EXPECT_EQ(CountCalls("SetTransform(260)"), 0);
}

TEST_F(StateCacheTest, AFailedCallLeavesTheCacheUnknown) {
  IDirect3DVertexBuffer8* buffer = D3D8Cache().dynamic[0].buffer;
  IDirect3DIndexBuffer8* indices = D3D8ImmIndices().buffer2D;
  // The name serves both to inject the failure and to count log entries, so it must be the device
  // method's own name. The setter passes the same values each time; otherwise the cache could not
  // skip the last call.
  struct FailCase {
    const char* call;
    std::function<bool()> set;
  };
  const std::vector<FailCase> cases = {
      {"SetStreamSource", [&] { return SetDeviceStreamSource(0, buffer, 28); }},
      {"SetIndices", [&] { return SetDeviceIndices(indices, 4); }},
      {"SetVertexShader", [] { return SetDeviceVertexShader(D3DFVF_XYZ); }},
      {"SetTransform",
       [] {
         // Must differ from the cached projection, or the first set would be skipped and the
         // injected failure not reached.
         D3DMATRIX m{};
         m._11 = 3;
         return SetDeviceTransform(D3DTS_PROJECTION, &m);
       }},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.call);
    // The failure serves one call: the second set succeeds although nothing withdraws it.
    d3d8test::InjectFailure(c.call, D3DERR_INVALIDCALL);
    EXPECT_FALSE(c.set());
    d3d8test::ClearCallLog();
    EXPECT_TRUE(c.set());  // sent again, not skipped
    EXPECT_EQ(CountCalls(c.call), 1);
    EXPECT_TRUE(c.set());  // now known
    EXPECT_EQ(CountCalls(c.call), 1);
  }
}

TEST_F(StateCacheTest, LightsAreComparedAndEnabledOnlyWhenKnown) {
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  EXPECT_TRUE(SetDeviceLight(1, &light));
  // One past the highest index set: light 1 makes it 2.
  EXPECT_EQ(D3D8Cache().lightCount, 2u);
  light.Specular = {1, 0, 0, 1};  // not compared
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 1);
  light.Direction = {0, 1, 0};
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 2);
  // A spot light whose cone alone changes is sent again, each angle on its own.
  light.Type = D3DLIGHT_SPOT;
  light.Range = 100;
  light.Theta = 0.5f;
  light.Phi = 1.0f;
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 3);
  light.Theta = 0.25f;
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 4);
  light.Phi = 1.5f;
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 5);
  EXPECT_TRUE(SetDeviceLight(1, &light));
  EXPECT_EQ(CountCalls("SetLight"), 5);

  // Only the first call is sent. The second repeats a known state, and indices 2 and 7 lie at or
  // above the light count of 2, so they answer true without a device call.
  EXPECT_TRUE(EnableDeviceLight(1, true));
  EXPECT_TRUE(EnableDeviceLight(1, true));
  EXPECT_TRUE(EnableDeviceLight(2, true));  // the count itself: never set
  EXPECT_TRUE(EnableDeviceLight(7, true));
  EXPECT_EQ(CountCalls("LightEnable"), 1);
}

TEST_F(StateCacheTest, PoolReusesBuffersOfTheSameSizeAndFormat) {
  IDirect3DVertexBuffer8* first = nullptr;
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ, 1200, &first));
  ASSERT_NE(first, nullptr);
  IDirect3DVertexBuffer8* kept = first;
  ASSERT_NE(ReturnVertexBuffer(first), nullptr);
  EXPECT_EQ(first, nullptr);  // the owner's slot is cleared

  IDirect3DVertexBuffer8* again = nullptr;
  d3d8test::ClearCallLog();
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ, 1200, &again));
  EXPECT_EQ(again, kept);
  EXPECT_EQ(CountCalls("CreateVertexBuffer"), 0);

  // Another format of the same size recycles the largest free entry.
  ReturnVertexBuffer(again);
  // The list is counted before and after: the new buffer goes into an entry already listed, so one
  // creation leaves the length unchanged.
  int entries = 0;
  for (D3D8VertexBufferEntry* e = D3D8Cache().pool; e != nullptr; e = e->next) ++entries;
  IDirect3DVertexBuffer8* other = nullptr;
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ | D3DFVF_DIFFUSE, 1200, &other));
  EXPECT_EQ(CountCalls("CreateVertexBuffer"), 1);
  int after = 0;
  for (D3D8VertexBufferEntry* e = D3D8Cache().pool; e != nullptr; e = e->next) ++after;
  EXPECT_EQ(after, entries);

  // A failed creation keeps the free entry's old buffer.
  ReturnVertexBuffer(other);
  IDirect3DVertexBuffer8* failed = nullptr;
  d3d8test::InjectFailure("CreateVertexBuffer", E_OUTOFMEMORY);
  EXPECT_FALSE(AcquireVertexBuffer(D3DFVF_XYZ, 64, &failed));
  EXPECT_EQ(failed, nullptr);
  IDirect3DVertexBuffer8* back = nullptr;
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ | D3DFVF_DIFFUSE, 1200, &back));
  EXPECT_NE(back, nullptr);
  ReturnVertexBuffer(back);
}

// Around a reset an owner's slot is emptied and never written again: the
// owner may be gone (its slot memory another's) before the device is back.
TEST_F(StateCacheTest, AResetEmptiesOwnersSlotsAndWritesThemNoMore) {
  // The pool remembers the address of this variable, which is how the release can set it to null.
  // The variable must stay alive while it owns the buffer.
  IDirect3DVertexBuffer8* slot = nullptr;
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ, 1200, &slot));
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(ReleaseDefaultPoolResources());
  EXPECT_EQ(slot, nullptr) << "what the buffer held is gone";
  // Not a buffer and not dereferenced: it plays a value that the next user of the memory put
  // there, so a write to the slot shows.
  auto* reused = reinterpret_cast<IDirect3DVertexBuffer8*>(std::uintptr_t{0x1234});
  for (int tries = 0; tries < 2; ++tries) {  // a failed restore releases again
    slot = reused;
    ASSERT_TRUE(ReleaseDefaultPoolResources());
    EXPECT_EQ(slot, reused);
  }
  ASSERT_TRUE(RestoreDefaultPoolResources());
  EXPECT_EQ(slot, reused);
  IDirect3DVertexBuffer8* again = nullptr;
  ASSERT_TRUE(AcquireVertexBuffer(D3DFVF_XYZ, 1200, &again));
  EXPECT_NE(again, nullptr) << "the entry is free for the next owner";
  ReturnVertexBuffer(again);
}

TEST_F(StateCacheTest, DynamicLocksDiscardAppendAndRotate) {
  // The cases share the dynamic buffers and run in order. Lock three starts at byte 36 and takes
  // 24, so it ends at 60, where lock four begins to round. The offset must be a whole number of
  // strides because the caller gets it as a vertex index: 84 / 28 = 3.
  struct Lock {
    UINT stride;
    UINT count;
    int slot;   // the slot that answers
    UINT base;  // the base vertex index
    bool discard;
  };
  // Every slot starts empty: a whole slot, then one vertex that fits nowhere.
  const std::vector<Lock> locks = {
      {4, 0x10000, 0, 0, true},  // exactly 0x40000 bytes
      {28, 1, 1, 0, true},       // no room left in slot 0: next slot, discarded
      {12, 2, 1, 3, false},      // 28 rounded up to 36 = 3 x 12
      {28, 2, 1, 3, false},      // 60 rounded up to 84 = 3 x 28
      {4, 0x11000, 2, 0, true},  // larger than a slot: slot 2 grows and keeps its size
  };
  for (const Lock& l : locks) {
    SCOPED_TRACE(l.count);
    IDirect3DVertexBuffer8* buffer = nullptr;
    void* data = nullptr;
    // A start value no case expects, so an unwritten output fails.
    UINT base = 99;
    d3d8test::ClearCallLog();
    ASSERT_TRUE(LockDynamicVertexBuffer(l.stride, l.count, &buffer, &data, &base));
    EXPECT_EQ(D3D8Cache().currentDynamic, l.slot);
    EXPECT_EQ(buffer, D3D8Cache().dynamic[l.slot].buffer);
    EXPECT_EQ(base, l.base);
    const DWORD flags = l.discard ? (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK) : (D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    bool flagged = false;
    for (const std::string& c : d3d8test::CallLog()) {
      // The flags are the last argument in the log text. Comparing from the comma to the bracket
      // keeps a longer number with the same ending from matching.
      std::string tail = ",";
      tail += std::to_string(flags);
      tail += ')';
      if (c.rfind("VertexBuffer::Lock(", 0) == 0 && c.ends_with(tail)) flagged = true;
    }
    EXPECT_TRUE(flagged);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(UnlockVertexBuffer(buffer));
  }
  EXPECT_EQ(D3D8Cache().dynamic[2].size, 0x44000u);
  // A zero stride is refused before any output is written, since all three are null here.
  EXPECT_FALSE(LockDynamicVertexBuffer(0, 1, nullptr, nullptr, nullptr));
}

TEST_F(StateCacheTest, FrustumTestsTakeTouchingAsInside) {
  // A unit cube around the origin: plane k keeps p with normal . p <= 1.
  Camera camera{};
  const Vec3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < 6; ++i) {
    FrustumPlane& p = camera.frustumPlanes[i];
    p.normal = normals[i];
    p.distance = 1;
    p.signX = normals[i].x >= 0;
    p.signY = normals[i].y >= 0;
    p.signZ = normals[i].z >= 0;
  }
  struct SphereCase {
    BoundingSphere sphere;
    bool inside;
  };
  // Inside means wholly inside. Centre 0.5 plus radius 0.5 gives 1, which meets the limit of 1 and
  // passes; radius 0.75 gives 1.25 and fails although the centre is well within.
  const std::vector<SphereCase> spheres = {
      {{{0, 0, 0}, 0.5f}, true},
      {{{0.5f, 0, 0}, 0.5f}, true},  // touches the +x plane from inside
      {{{0.5f, 0, 0}, 0.75f}, false},
      {{{0, 0, -3}, 0.5f}, false},
  };
  for (const SphereCase& c : spheres) EXPECT_EQ(IsSphereInCameraFrustum(&camera, &c.sphere), c.inside);
  struct BoxCase {
    BoundingBox box;  // max, min
    bool inside;
  };
  // The third box has its low x at 0.5, but its high x of 1.5 passes the +x plane, so crossing
  // counts as outside.
  const std::vector<BoxCase> boxes = {
      {{{0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f}}, true},
      {{{1, 1, 1}, {-1, -1, -1}}, true},
      {{{1.5f, 0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}}, false},
  };
  for (const BoxCase& c : boxes) EXPECT_EQ(IsBoxInCameraFrustum(&camera, &c.box), c.inside);
}

TEST_F(StateCacheTest, MaterialsFollowTheColourAndAreSentOnceEach) {
  D3D8Cache().ambientColour[0] = 0.5f;
  D3D8Cache().ambientColour[1] = 1.0f;
  D3D8Cache().ambientColour[2] = 0.25f;
  const SurfaceProperties surface{0.5f, 0.0f, 0.8f};
  const RGBA orange{255, 102, 0, 51};
  const RGBA white{255, 255, 255, 255};
  struct MaterialCase {
    const RGBA* colour;
    bool modulate;
    D3DCOLORVALUE diffuse, ambient;
  };
  // Orange is 1, 0.4, 0 with alpha 0.2 (102 / 255 and 51 / 255). Modulated green is 0.8 x 0.4
  // diffuse and 0.4 x 0.5 x 1.0 ambient. Without modulation the colour drops out and alpha is 1.
  const MaterialCase cases[] = {
      {&orange, true, {0.8f, 0.8f * 0.4f, 0.0f, 0.2f}, {0.5f * 0.5f, 0.4f * 0.5f, 0.0f, 0.2f}},
      {&orange, false, {0.8f, 0.8f, 0.8f, 1.0f}, {0.25f, 0.5f, 0.125f, 1.0f}},
      {&white, true, {0.8f, 0.8f, 0.8f, 1.0f}, {0.25f, 0.5f, 0.125f, 1.0f}},  // white does not modulate
  };
  for (const MaterialCase& c : cases) {
    ASSERT_TRUE(SetDeviceMaterial(c.colour, &surface, c.modulate));
    const D3DMATERIAL8& m = D3D8Cache().material;
    EXPECT_FLOAT_EQ(m.Diffuse.r, c.diffuse.r);
    EXPECT_FLOAT_EQ(m.Diffuse.g, c.diffuse.g);
    EXPECT_FLOAT_EQ(m.Diffuse.b, c.diffuse.b);
    EXPECT_FLOAT_EQ(m.Diffuse.a, c.diffuse.a);
    EXPECT_FLOAT_EQ(m.Ambient.r, c.ambient.r);
    EXPECT_FLOAT_EQ(m.Ambient.g, c.ambient.g);
    EXPECT_FLOAT_EQ(m.Ambient.b, c.ambient.b);
    EXPECT_FLOAT_EQ(m.Ambient.a, c.ambient.a);
    EXPECT_EQ(m.Specular.a, 1.0f);
  }
  // the last two are the same material: two sends for three calls
  EXPECT_EQ(CountCalls("SetMaterial"), 2);
}
