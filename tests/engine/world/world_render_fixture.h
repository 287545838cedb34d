// A started engine with the world plug-in on the real Direct3D 8 layer, a
// camera looking down +z, the sample models read with patterned textures,
// and a world made current so that its global lights reach the models.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/chunk.h"
#include "engine/core/stream.h"
#include "engine/core/texture.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/makedata/sample_models.h"

class WorldRenderTest : public RasterTest {
 protected:
  void attachPlugins() override { ASSERT_TRUE(AttachWorldPlugin()); }
  std::uint32_t arenaSize() const override { return 0x100000; }

  void SetUp() override {
    RasterTest::SetUp();
    if (HasFatalFailure()) return;
    SetTextureReadCallback(PatternTexture);
    // A world of no sectors that holds the lights: what the lighting reads.
    world_ = World{};
    world_.flags = kWorldLighting;
    for (ListLink* l : {&world_.groups, &world_.localLights, &world_.globalLights}) RingInit(l);
    GetEngineInstance()->currentWorld = &world_;
  }

  void TearDown() override {
    for (AtomicGroup* g : groups_) DestroyAtomicGroup(g);
    groups_.clear();
    for (Light* light : lights_) {
      RingUnlink(&light->worldLink);
      Frame* frame = GetLightFrame(light);
      SetLightFrame(light, nullptr);
      DestroyLight(light);
      if (frame != nullptr) DestroyFrame(frame);
    }
    lights_.clear();
    if (GetEngineInstance() != nullptr) GetEngineInstance()->currentWorld = nullptr;
    RasterTest::TearDown();
  }

  // A texture of the name: checks of a colour taken from the name.
  static Texture* PatternTexture(const char* name, const char*) {
    std::uint32_t hash = 2166136261u;
    for (const char* c = name; *c != 0; ++c) hash = (hash ^ std::uint8_t(*c)) * 16777619u;
    const std::uint32_t colour = 0xFF000000u | (hash & 0x00FFFFFFu) | 0x00404040u;
    Raster* raster = CreateRaster(16, 16, 0, kRasterTypeTexture | kRasterFormat8888);
    if (raster == nullptr) return nullptr;
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    for (int y = 0; y < 16 && p != nullptr; ++y) {
      for (int x = 0; x < 16; ++x) {
        const std::uint32_t v = ((x / 4 + y / 4) % 2) != 0 ? colour : 0xFFFFFFFFu;
        std::memcpy(p + y * raster->stride + x * 4, &v, 4);
      }
    }
    UnlockRaster(raster);
    Texture* texture = CreateTexture(raster);
    if (texture != nullptr) {
      SetTextureName(texture, name);
      texture->filterAddressing = 0x1102;
    }
    return texture;
  }

  AtomicGroup* readModel(const std::string& path) {
    for (const makedata::SampleModel& model : makedata::SampleModels()) {
      if (model.path != path) continue;
      chunkwriter::ChunkWriter w;
      chunkwriter::atomicGroupChunk(w, model.group);
      std::vector<std::uint8_t> bytes = w.take();
      StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
      BinaryStream stream;
      InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
      std::uint32_t length = 0, version = 0;
      AtomicGroup* group = nullptr;
      if (FindChunk(&stream, kChunkAtomicGroup, &length, &version)) group = ReadAtomicGroup(&stream, &length);
      CloseStream(&stream, nullptr);
      if (group != nullptr) groups_.push_back(group);
      return group;
    }
    return nullptr;
  }

  // The sample models side by side, 2.5 m in front of the camera.
  void placeSampleModels() {
    struct Place {
      const char* path;
      Vec3 at;
      float turn, scale;
    };
    for (const Place& p : {Place{"accessor\\rck01.dff", {-0.75f, -0.05f, 2.5f}, 30, 1.4f},
                           Place{"accessor\\ball.dff", {-0.05f, -0.2f, 2.2f}, 0, 5.0f},
                           Place{"accessor\\chair01.dff", {0.6f, -0.55f, 2.6f}, 200, 1.0f}}) {
      AtomicGroup* group = readModel(p.path);
      ASSERT_NE(group, nullptr) << p.path;
      Frame* frame = GetGroupFrame(group);
      const Vec3 scale{p.scale, p.scale, p.scale}, up{0, 1, 0};
      ScaleFrame(frame, &scale, kCombineReplace);
      RotateFrame(frame, &up, p.turn, kCombinePostConcat);
      TranslateFrame(frame, &p.at, kCombinePostConcat);
    }
  }

  Light* addLight(std::int32_t type, LightColor colour, Vec3 position = {0, 0, 0}, Vec3 pointAt = {0, 0, 1}) {
    Light* light = CreateLight(type);
    EXPECT_NE(light, nullptr);
    Frame* frame = CreateFrame();
    // The frame's at vector is the light's direction.
    Vec3 at = pointAt;
    const float l = std::sqrt(DotVec3(at, at));
    at = at * (1.0f / l);
    Vec3 right = CrossVec3(Vec3{0, 1, 0}, at);
    if (DotVec3(right, right) < 1e-6f) right = Vec3{1, 0, 0};
    right = right * (1.0f / std::sqrt(DotVec3(right, right)));
    Matrix* m = GetFrameModelMatrix(frame);
    m->right = right;
    m->up = CrossVec3(at, right);
    m->at = at;
    m->pos = position;
    m->flags = 0;
    SetLightFrame(light, frame);
    SetLightColor(light, &colour);
    RingInsertFront(IsLocalLight(light) ? &world_.localLights : &world_.globalLights, &light->worldLink);
    lights_.push_back(light);
    return light;
  }

  std::vector<std::uint32_t> drawFrame(std::uint32_t background = 0xFF304050) {
    clearCamera(background);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    for (AtomicGroup* g : groups_) EXPECT_NE(RenderAtomicGroup(g), nullptr);
    EndCameraUpdate(camera_);
    return backBuffer();
  }

  void savePicture(const char* name, const std::vector<std::uint32_t>& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWindowWidth;
    out.height = kWindowHeight;
    out.pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) out.pixels[i] = pixels[i] & 0xFFFFFF;
    win32test::SavePng(std::string(dir) + "/" + name, out);
  }

  static int MostChannelDiff(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
  }

  World world_{};
  std::vector<AtomicGroup*> groups_;
  std::vector<Light*> lights_;
};
