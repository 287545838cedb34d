// Device data of the world pipelines on the real layer: the vertex-buffer
// pool's ranges, device lights made from engine lights, and a frame drawn
// the same after a device reset.
#include <cmath>

#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/world/d3d8_world.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

constexpr DWORD kFormat24 = D3DFVF_XYZ | D3DFVF_NORMAL;  // 24 bytes a vertex

TEST_F(WorldRenderTest, PoolHandsOutRangesOfSharedBuffersAndMergesThemBack) {
  EXPECT_EQ(GetVertexFormatSize(kFormat24), 24u);
  EXPECT_EQ(GetVertexFormatSize(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2), 32u);
  IDirect3DVertexBuffer8 *a = nullptr, *b = nullptr, *c = nullptr, *big = nullptr;
  std::uint32_t baseA = 9, baseB = 9, baseC = 9, baseBig = 9;
  ASSERT_TRUE(AcquirePooledVertexBuffer(kFormat24, 1200, &a, &baseA));
  ASSERT_TRUE(AcquirePooledVertexBuffer(kFormat24, 1200, &b, &baseB));
  ASSERT_TRUE(AcquirePooledVertexBuffer(kFormat24, 1200, &c, &baseC));
  EXPECT_EQ(a, b);
  EXPECT_EQ(baseA, 0u);
  EXPECT_EQ(baseB, 50u);
  EXPECT_EQ(baseC, 100u);
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_TRUE(SUCCEEDED(a->GetDesc(&desc)));
  EXPECT_EQ(desc.Size, 131064u);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // A request larger than a pool buffer gets one of its own size.
  ASSERT_TRUE(AcquirePooledVertexBuffer(kFormat24, 24 * 5470, &big, &baseBig));
  ASSERT_TRUE(SUCCEEDED(big->GetDesc(&desc)));
  EXPECT_EQ(desc.Size, 24u * 5470);
  EXPECT_EQ(CountFreeVertexRanges(kFormat24), 1) << "the big buffer is used up, the first one has its tail";
  // Released first, third, second: one range again, from index 0.
  ReleasePooledVertexBuffer(kFormat24, 1200, a, baseA);
  ReleasePooledVertexBuffer(kFormat24, 1200, c, baseC);
  ReleasePooledVertexBuffer(kFormat24, 1200, b, baseB);
  EXPECT_EQ(CountFreeVertexRanges(kFormat24), 1) << "merged with each other and with the buffer's tail";
  IDirect3DVertexBuffer8* again = nullptr;
  std::uint32_t baseAgain = 9;
  ASSERT_TRUE(AcquirePooledVertexBuffer(kFormat24, 131064, &again, &baseAgain));
  EXPECT_EQ(again, a);
  EXPECT_EQ(baseAgain, 0u) << "the three ranges and the tail merged into the whole buffer";
  // A size that is no whole number of vertices would leave the next range's
  // base between two vertices: refused.
  IDirect3DVertexBuffer8* odd = nullptr;
  std::uint32_t baseOdd = 9;
  EXPECT_FALSE(AcquirePooledVertexBuffer(kFormat24, 1201, &odd, &baseOdd));
  EXPECT_EQ(odd, nullptr);
}

TEST_F(WorldRenderTest, SpotConesBecomeDeviceAnglesAndARadiusOfZeroSetsNothing) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  constexpr float kPi = 3.1415927f;
  struct Case {
    std::int32_t type;
    float cone;
    float phi, theta;
  };
  for (const Case& c : {Case{kLightSpot, kPi / 2, kPi, kPi - 0.001f}, Case{kLightSpot, kPi / 4, kPi / 2, kPi / 2},
                        // Wider than a quarter turn: the full cone is kept at pi.
                        Case{kLightSpot, 0.8f * kPi, kPi, kPi - 0.001f}, Case{kLightSoftSpot, kPi / 4, kPi / 2, 0},
                        Case{kLightSoftSpot, 0.9f * kPi, kPi, 0}}) {
    SCOPED_TRACE(c.cone);
    Light* light = addLight(c.type, {1, 1, 1, 1}, {0, 2, 0}, {0, -1, 0}, 4.0f);
    ASSERT_NE(SetLightConeAngle(light, c.cone), nullptr);
    ASSERT_TRUE(SetLocalD3D8Light(light));
    const D3DLIGHT8* set = GetLastD3D8Light();
    EXPECT_EQ(set->Type, D3DLIGHT_SPOT);
    EXPECT_NEAR(set->Phi, c.phi, 1e-5f);
    EXPECT_NEAR(set->Theta, c.theta, 1e-5f);
    EXPECT_LE(set->Phi, kPi);
    EXPECT_NEAR(set->Attenuation2, 5.0f / 16.0f, 1e-6f);
  }
  Light* none = addLight(kLightPoint, {1, 1, 1, 1}, {0, 2, 0});
  SetLightRadius(none, 0.0f);
  EXPECT_FALSE(SetLocalD3D8Light(none));
}

// Object by object: the lights of the last lit one that this one does not use
// go off; an unlit object in between only turns lighting off.
TEST_F(WorldRenderTest, LightsOfThePreviousObjectAloneAreSwitchedOff) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  Light* a = addLight(kLightPoint, {1, 0, 0, 1}, {0, 2, 0}, {0, -1, 0}, 4.0f);
  Light* b = addLight(kLightPoint, {0, 1, 0, 1}, {2, 2, 0}, {0, -1, 0}, 4.0f);
  Light* c = addLight(kLightPoint, {0, 0, 1, 1}, {-2, 2, 0}, {0, -1, 0}, 4.0f);
  auto on = [](Light* light) {
    BOOL enabled = FALSE;
    EXPECT_TRUE(SUCCEEDED(D3D8().device->GetLightEnable(DWORD(GetD3D8LightExtension(light)->index), &enabled)));
    return enabled != FALSE;
  };
  ASSERT_TRUE(SetLocalD3D8Light(a));
  ASSERT_TRUE(SetLocalD3D8Light(b));
  ApplyD3D8Lights(true);
  EXPECT_TRUE(on(a));
  EXPECT_TRUE(on(b));
  ASSERT_TRUE(SetLocalD3D8Light(b));
  ASSERT_TRUE(SetLocalD3D8Light(c));
  ApplyD3D8Lights(true);
  EXPECT_FALSE(on(a));
  EXPECT_TRUE(on(b));
  EXPECT_TRUE(on(c));
  ApplyD3D8Lights(false);
  DWORD lighting = 1;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 0u);
  EXPECT_TRUE(on(b));
  EXPECT_TRUE(on(c));
  ASSERT_TRUE(SetLocalD3D8Light(a));
  ApplyD3D8Lights(true);
  EXPECT_TRUE(on(a));
  EXPECT_FALSE(on(b));
  EXPECT_FALSE(on(c));
}

TEST_F(WorldRenderTest, AnUnlitModelAfterALitOneKeepsNoLightOfIt) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightDirectional, {1, 1, 1, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  const std::vector<std::uint32_t> lit = drawFrame();
  // The ball (prelit, not lit) drawn alone must look the same whether the
  // lit models were drawn before it or not.
  for (AtomicGroup* g : groups_) {
    ForEachAtomic(
        g,
        [](Atomic* a, void*) {
          if ((a->geometry->flags & 0x20) != 0) a->header.flags &= std::uint8_t(~kAtomicRender);
          return a;
        },
        nullptr);
  }
  const std::vector<std::uint32_t> alone = drawFrame();
  int ballDiffers = 0;
  for (std::size_t i = 0; i < lit.size(); ++i) {
    const bool ballPixel = MostChannelDiff(alone[i], 0xFF304050) > 8;
    ballDiffers += ballPixel && MostChannelDiff(alone[i], lit[i]) > 8;
  }
  EXPECT_EQ(ballDiffers, 0);
  DWORD lighting = 1;
  GetDeviceRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 0u);
}

TEST_F(WorldRenderTest, AFrameAfterADeviceResetDrawsTheSamePixels) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.3f, 0.3f, 0.3f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  // The chair morphs (between two equal targets): its vertices live in a
  // buffer of the device layer's, which a reset empties, not in the pool.
  Atomic* chair = nullptr;
  ForEachAtomic(
      groups_[2], [](Atomic* a, void* out) { return *static_cast<Atomic**>(out) = a; }, &chair);
  ASSERT_NE(chair, nullptr);
  ASSERT_EQ(AddMorphTarget(chair->geometry), 1);
  drawFrame();
  const std::vector<std::uint32_t> before = drawFrame();  // nothing left for this frame to write
  ASSERT_NE(chair->resourceEntry, nullptr);
  const auto* data =
      static_cast<InstanceHeader*>(GetResourceEntryData(static_cast<ResourceEntry*>(chair->resourceEntry)));
  ASSERT_EQ(GetInstancedMeshes(const_cast<InstanceHeader*>(data))[0].pooled, 0);
  ASSERT_TRUE(SUCCEEDED(ResetD3D8Device()));
  const std::vector<std::uint32_t> after = drawFrame();
  ASSERT_EQ(before.size(), after.size());
  int differ = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differ += MostChannelDiff(before[i], after[i]) > 4;
  EXPECT_EQ(differ, 0);
}

}  // namespace

namespace {

// The native data of a drawn geometry or world sector: written to bytes and
// read back through the owner's stream callbacks.
struct NativeOwner {
  void* object;
  void** slot;
  BinaryStream* (*write)(BinaryStream*, std::int32_t, const void*, std::int32_t, std::int32_t);
  BinaryStream* (*read)(BinaryStream*, std::int32_t, void*, std::int32_t, std::int32_t);
  std::int32_t (*size)(const void*, std::int32_t, std::int32_t);
};

NativeOwner OwnerOf(Geometry* g) {
  return {g, &g->resourceEntry, WriteGeometryNativeData, ReadGeometryNativeData, SizeGeometryNativeData};
}
NativeOwner OwnerOf(WorldSector* s) {
  return {s, &s->resourceEntry, WriteSectorNativeData, ReadSectorNativeData, SizeSectorNativeData};
}

std::vector<std::uint8_t> WriteNativeBytes(const NativeOwner& o) {
  StreamMemory empty{nullptr, 0};
  BinaryStream* out = OpenStream(kStreamMemory, kStreamWrite, &empty);
  EXPECT_NE(o.write(out, 0, o.object, 0, 0), nullptr);
  StreamMemory written{nullptr, 0};
  CloseStream(out, &written);
  std::vector<std::uint8_t> bytes(written.start, written.start + written.length);
  EngineFree(written.start);
  return bytes;
}

bool ReadNativeBytes(const NativeOwner& o, std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  const bool ok = o.read(&stream, std::int32_t(bytes.size()), o.object, 0, 0) != nullptr;
  CloseStream(&stream, nullptr);
  return ok;
}

// Writes the owner's native data, drops its instance data, refuses every
// broken field of the first mesh record (keeping nothing), then reads the
// good bytes back; the caller draws again and compares.
void WriteBreakAndReadBack(const NativeOwner& o, std::uint16_t serial) {
  const std::vector<std::uint8_t> bytes = WriteNativeBytes(o);
  ASSERT_EQ(std::int32_t(bytes.size()), o.size(o.object, 0, 0));
  ASSERT_GT(bytes.size(), 24u + 44u);
  FreeResourceEntry(static_cast<ResourceEntry*>(*o.slot));
  ASSERT_EQ(*o.slot, nullptr);

  constexpr std::size_t kRecord = 12 + 8 + 4;
  const std::size_t firstIndex = kRecord + 44 * bytes[12 + 8 + 2];
  struct Broken {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;
  };
  for (const Broken& b :
       {Broken{"platform", 12, 7, 4}, Broken{"record size", 16, 4, 4}, Broken{"mesh count", 12 + 8 + 2, 99, 1},
        Broken{"first vertex", kRecord + 0, 0xFFFF0, 4}, Broken{"stride", kRecord + 4, 7, 4},
        Broken{"vertex count", kRecord + 8, 0x7FFFFFFF, 4}, Broken{"index count", kRecord + 12, 1, 4},
        Broken{"material", kRecord + 16, 99, 4}, Broken{"vertex format", kRecord + 20, 0x4002, 4},
        Broken{"primitive type", kRecord + 24, 2, 4}, Broken{"an index", firstIndex, 0xFFFF, 2}}) {
    SCOPED_TRACE(b.what);
    std::vector<std::uint8_t> bad = bytes;
    for (int i = 0; i < b.width; ++i) bad[b.at + i] = std::uint8_t(b.value >> (8 * i));
    EXPECT_FALSE(ReadNativeBytes(o, bad));
    EXPECT_EQ(*o.slot, nullptr);
  }
  EXPECT_FALSE(ReadNativeBytes(o, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10)));
  EXPECT_EQ(*o.slot, nullptr);

  ASSERT_TRUE(ReadNativeBytes(o, bytes));
  ASSERT_NE(*o.slot, nullptr);
  const auto* data = static_cast<InstanceHeader*>(GetResourceEntryData(static_cast<ResourceEntry*>(*o.slot)));
  EXPECT_EQ(data->serial, serial) << "the serial is the owner's";
}

int DifferentPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int differ = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)) > 4) {
        ++differ;
        break;
      }
  return differ;
}

TEST_F(WorldRenderTest, GeometryNativeDataWrittenAndReadBackDrawsTheSameAndBrokenFieldsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.3f, 0.3f, 0.3f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.8f, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  const std::vector<std::uint32_t> before = drawFrame();
  // The chair: one geometry, instanced by the first frame.
  Atomic* chair = nullptr;
  ForEachAtomic(
      groups_[2], [](Atomic* a, void* out) { return *static_cast<Atomic**>(out) = a; }, &chair);
  ASSERT_NE(chair, nullptr);
  Geometry* g = chair->geometry;
  ASSERT_NE(g->resourceEntry, nullptr);
  EXPECT_EQ(SizeGeometryNativeData(g, 0, 0), 0) << "a geometry that is not native stores none";
  EXPECT_TRUE(WriteNativeBytes(OwnerOf(g)).empty());
  g->flags |= kGeometryNative;
  ASSERT_NO_FATAL_FAILURE(WriteBreakAndReadBack(OwnerOf(g), g->mesh->serial));
  EXPECT_EQ(DifferentPixels(before, drawFrame()), 0);
  EXPECT_EQ(static_cast<ResourceEntry*>(g->resourceEntry)->destroy, DestroyInstanceData)
      << "the data read is kept across draws";
  // A second morph target (a native one has no arrays) or a lock leaves the
  // geometry's data what every atomic of it draws: nothing to build or refill
  // it from.
  ASSERT_EQ(AddMorphTarget(g), 1);
  ASSERT_EQ(g->morphTargets[0].positions, nullptr);
  for (int lock = 0; lock < 2; ++lock) {
    SCOPED_TRACE(lock);
    if (lock) UnlockGeometry(LockGeometry(g, kGeometryLockAll & ~kGeometryLockTriangles));
    EXPECT_EQ(DifferentPixels(before, drawFrame()), 0);
    EXPECT_NE(g->resourceEntry, nullptr);
    EXPECT_EQ(chair->resourceEntry, nullptr);
  }
}

TEST_F(WorldRenderTest, SectorNativeDataWrittenAndReadBackDrawsTheSameAndBrokenFieldsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(readCourtWorld());
  lookDownTheCourt();
  const std::uint32_t sky = 0xFF8CB4E0;
  const std::vector<std::uint32_t> before = drawFrame(sky);
  // The sector with the most triangles, instanced by the first frame.
  WorldSector* sector = nullptr;
  ForEachWorldSector(
      world_,
      [](WorldSector* s, void* out) {
        auto** best = static_cast<WorldSector**>(out);
        if (s->resourceEntry != nullptr && (*best == nullptr || s->triangleCount > (*best)->triangleCount)) *best = s;
        return s;
      },
      &sector);
  ASSERT_NE(sector, nullptr);
  EXPECT_EQ(SizeSectorNativeData(sector, 0, 0), 0) << "a world that is not native stores none";
  world_->flags |= kWorldNative;
  ASSERT_NO_FATAL_FAILURE(WriteBreakAndReadBack(OwnerOf(sector), sector->mesh->serial));
  EXPECT_EQ(DifferentPixels(before, drawFrame(sky)), 0);
  EXPECT_EQ(static_cast<ResourceEntry*>(sector->resourceEntry)->destroy, DestroyInstanceData);
}

}  // namespace

namespace {

// A native owner as a file gives it: counts and a mesh list without indices,
// and no vertex arrays; its device data would follow in extension 0x510.
void NativeMeshExtension(chunkwriter::ChunkWriter& c) {
  c.extensionChunk([](chunkwriter::ChunkWriter& e) {
    const chunkwriter::MeshRecord mesh{{0, 1, 2}, 0};
    chunkwriter::meshExtension(e, 0, std::span<const chunkwriter::MeshRecord>(&mesh, 1), false);
  });
}

std::vector<std::uint8_t> NativeGeometryBytes() {
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkGeometry, [](chunkwriter::ChunkWriter& c) {
    c.structChunk([](chunkwriter::ChunkWriter& s) {
      s.u32(kGeometryNative | kGeometryPrelit).i32(1).i32(3).i32(1).f32(1).f32(1).f32(1);
      s.f32(0).f32(0).f32(0).f32(100).u32(0).u32(0);  // the morph target: a sphere, no arrays
    });
    const chunkwriter::MaterialRecord material;
    chunkwriter::materialListChunk(c, std::span<const chunkwriter::MaterialRecord>(&material, 1), {});
    NativeMeshExtension(c);
  });
  return w.take();
}

std::vector<std::uint8_t> NativeWorldBytes() {
  chunkwriter::ChunkWriter w;
  w.chunk(chunkwriter::kChunkWorld, [](chunkwriter::ChunkWriter& c) {
    chunkwriter::WorldStruct s;
    s.triangles = 1;
    s.vertices = 3;
    s.flags |= kWorldNative;
    chunkwriter::worldStruct(c, s);
    const chunkwriter::MaterialRecord material;
    chunkwriter::materialListChunk(c, std::span<const chunkwriter::MaterialRecord>(&material, 1), {});
    // The arrays only give the sector its bounds: a native reader passes them by.
    chunkwriter::SectorRecord sector;
    sector.positions = {{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}};
    sector.prelight.assign(3, {255, 255, 255, 255});
    sector.uvs.assign(3, {0, 0});
    sector.triangleCountPatch = 1;
    chunkwriter::atomicSectorChunk(c, sector, s.flags, [](chunkwriter::ChunkWriter& e) { NativeMeshExtension(e); });
    c.emptyExtension();
  });
  return w.take();
}

template <typename Read>
auto ReadBytes(std::vector<std::uint8_t> bytes, std::uint32_t type, Read read) {
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  decltype(read(&stream, &length)) object = nullptr;
  if (FindChunk(&stream, type, &length, &version)) object = read(&stream, &length);
  CloseStream(&stream, nullptr);
  return object;
}

// A native geometry or world whose file carries no device data has nothing
// to build it from: both are drawn as nothing, frame after frame.
TEST_F(WorldRenderTest, NativeModelsAndWorldsWithoutTheirDeviceDataDrawNothing) {
  world_ = ReadBytes(NativeWorldBytes(), chunkwriter::kChunkWorld, ReadWorld);
  ASSERT_NE(world_, nullptr);
  ASSERT_NE(AddCameraToWorld(world_, camera_), nullptr);
  Geometry* g = ReadBytes(NativeGeometryBytes(), chunkwriter::kChunkGeometry, ReadGeometry);
  ASSERT_NE(g, nullptr);
  LookAlong(frame_, {0, 0, -200}, {0, 0, 1});
  SetCameraNearClipPlane(camera_, 10);
  SetCameraFarClipPlane(camera_, 5000);
  Atomic* atomic = CreateAtomic();
  Frame* frame = CreateFrame();
  ASSERT_NE(atomic, nullptr);
  SetAtomicGeometry(atomic, g, 0);
  DestroyGeometry(g);
  SetAtomicFrame(atomic, frame);
  for (int i = 0; i < 2; ++i) {
    clearCamera(0xFF304050);
    ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
    EXPECT_NE(RenderWorld(world_), nullptr);
    EXPECT_NE(DefaultAtomicRender(atomic), nullptr);
    EndCameraUpdate(camera_);
    for (std::uint32_t p : backBuffer()) ASSERT_LE(MostChannelDiff(p, 0xFF304050), 0);
  }
  SetAtomicFrame(atomic, nullptr);
  DestroyAtomic(atomic);
  DestroyFrame(frame);
}

}  // namespace

namespace {

// A red triangle facing a camera on -z; its mesh list may start with a mesh
// of a material no triangle uses.
std::vector<std::uint8_t> TriangleBytes(bool emptyMeshFirst) {
  chunkwriter::GeometryRecord g;
  g.prelight.assign(3, {255, 0, 0, 255});
  g.triangles = {{0, 2, 1, 0}};
  g.targets = {chunkwriter::MorphTargetRecord{{{-50, -50, 0}, {50, -50, 0}, {0, 50, 0}}, {}, std::nullopt}};
  g.materials = {chunkwriter::MaterialRecord{}, chunkwriter::MaterialRecord{}};
  chunkwriter::ChunkWriter w;
  chunkwriter::geometryChunk(w, g, [&](chunkwriter::ChunkWriter& c) {
    c.extensionChunk([&](chunkwriter::ChunkWriter& e) {
      std::vector<chunkwriter::MeshRecord> meshes = {{{0, 2, 1}, 0}};
      if (emptyMeshFirst) meshes.insert(meshes.begin(), chunkwriter::MeshRecord{{}, 1});
      chunkwriter::meshExtension(e, 0, meshes, true);
    });
  });
  return w.take();
}

// A mesh without indices draws nothing and takes no buffers; the rest of the
// model is drawn as without it, morphing, and from its native data too.
TEST_F(WorldRenderTest, AnEmptyMeshLeavesTheRestOfTheModelDrawn) {
  ASSERT_NO_FATAL_FAILURE(makeEmptyWorld());
  LookAlong(frame_, {0, 0, -200}, {0, 0, 1});
  Frame* frame = CreateFrame();
  auto redPixels = [&](Atomic* atomic) {
    clearCamera(0xFF000000);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    EXPECT_NE(DefaultAtomicRender(atomic), nullptr);
    EndCameraUpdate(camera_);
    int red = 0;
    for (std::uint32_t p : backBuffer()) red += ((p >> 16) & 255) > 128;
    return red;
  };
  int plain = 0;
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    Geometry* g = ReadBytes(TriangleBytes(empty), chunkwriter::kChunkGeometry, ReadGeometry);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->mesh->meshCount, empty ? 2 : 1);
    Atomic* atomic = CreateAtomic();
    SetAtomicGeometry(atomic, g, 0);
    SetAtomicFrame(atomic, frame);
    if (!empty) {
      plain = redPixels(atomic);
      EXPECT_GT(plain, 100);
    } else {
      EXPECT_EQ(redPixels(atomic), plain);
      g->flags |= kGeometryNative;
      const std::vector<std::uint8_t> bytes = WriteNativeBytes(OwnerOf(g));
      FreeResourceEntry(static_cast<ResourceEntry*>(g->resourceEntry));
      EXPECT_TRUE(ReadNativeBytes(OwnerOf(g), bytes));
      EXPECT_EQ(redPixels(atomic), plain) << "from native data";
      g->flags &= ~std::uint32_t(kGeometryNative);
      FreeResourceEntry(static_cast<ResourceEntry*>(g->resourceEntry));
      ASSERT_EQ(AddMorphTarget(g), 1);
      for (int frameNumber = 0; frameNumber < 2; ++frameNumber) EXPECT_EQ(redPixels(atomic), plain) << "morphing";
    }
    SetAtomicFrame(atomic, nullptr);
    DestroyAtomic(atomic);
    DestroyGeometry(g);
  }
  DestroyFrame(frame);
}

}  // namespace
