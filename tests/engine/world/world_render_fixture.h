// A started engine with the world plug-in on the real Direct3D 8 layer, a
// camera placed in a world (an empty one or the sample
// court), and the sample models read with patterned textures.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_world.h"

// Sets up a scene, draws it and hands back the pixels, so that a test only has to say what is in
// it. A test first makes or reads a world, then adds models and lights, and calls drawFrame. The
// world comes first because readModel adds a group only to a world that already exists, and
// addLight passes the world on unchecked. Groups and lights are recorded as they are made, and
// TearDown works from those lists, so tests must not destroy them themselves.
class WorldRenderTest : public RasterTest {
 protected:
  void attachPlugins() override { ASSERT_TRUE(AttachWorldPlugin()); }
  std::uint32_t arenaSize() const override { return 0x100000; }

  void SetUp() override {
    RasterTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so the failure has to be
    // tested for here before going on.
    if (HasFatalFailure()) return;
    SetTextureReadCallback(PatternTexture);
  }

  void TearDown() override {
    // Everything leaves the world before anything is destroyed, and the world goes before the base
    // TearDown runs, so the world never holds a destroyed group or light.
    if (world_ != nullptr) {
      RemoveCameraFromWorld(world_, camera_);
      for (AtomicGroup* g : groups_) RemoveGroupFromWorld(world_, g);
      for (Light* light : lights_) RemoveLightFromWorld(world_, light);
    }
    for (AtomicGroup* g : groups_) DestroyAtomicGroup(g);
    groups_.clear();
    for (Light* light : lights_) {
      // The frame has to be fetched before it is detached, as the light is the only record of the
      // frame addLight made for it.
      Frame* frame = GetLightFrame(light);
      SetLightFrame(light, nullptr);
      DestroyLight(light);
      if (frame != nullptr) DestroyFrame(frame);
    }
    lights_.clear();
    if (world_ != nullptr) DestroyWorld(world_);
    world_ = nullptr;
    RasterTest::TearDown();
  }

  // An empty world around the models, or the sample court world; the camera
  // is placed in it. Both are in centimetres.
  void makeEmptyWorld() {
    // The upper corner comes first, then the lower one. The box is 10000 cm, or 100 m, along each
    // side.
    const BoundingBox box{{5000, 5000, 5000}, {-5000, -5000, -5000}};
    world_ = CreateWorld(&box);
    ASSERT_NE(world_, nullptr);
    SetCameraNearClipPlane(camera_, 10);
    SetCameraFarClipPlane(camera_, 5000);
    world_->flags |= kWorldLighting;
    ASSERT_NE(AddCameraToWorld(world_, camera_), nullptr);
  }

  void readCourtWorld() {
    chunkwriter::ChunkWriter w;
    chunkwriter::worldChunk(w, makedata::CourtWorld());
    std::vector<std::uint8_t> bytes = w.take();
    // The stream reads straight from the vector's memory, so bytes has to outlive it.
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream stream;
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
    std::uint32_t length = 0, version = 0;
    // If the chunk is not found the world stays null, and the assertion reports it only after the
    // stream is closed.
    if (FindChunk(&stream, kChunkWorld, &length, &version)) world_ = ReadWorld(&stream, &length);
    CloseStream(&stream, nullptr);
    ASSERT_NE(world_, nullptr);
    ASSERT_NE(AddCameraToWorld(world_, camera_), nullptr);
  }

  // From behind one baseline of the court world, high, looking down the court.
  void lookDownTheCourt() {
    // The view falls 0.42 for each 1 along x, so from a height of 900 it meets height 0 about 2140
    // further on, near x = -260.
    LookAlong(frame_, {-2400, 900, 0}, {1.0f, -0.42f, 0});
    const Vec2 window{0.55f, 0.42f};
    SetCameraViewWindow(camera_, &window);
    SetCameraNearClipPlane(camera_, 50);
    SetCameraFarClipPlane(camera_, 12000);
  }

  // A texture of the name: checks of a colour taken from the name.
  static Texture* PatternTexture(const char* name, const char*) {
    // This is the 32-bit FNV-1a hash, so a name gives the same colours on every run.
    std::uint32_t hash = 2166136261u;
    for (const char* c = name; *c != 0; ++c) hash = (hash ^ std::uint8_t(*c)) * 16777619u;
    // The alpha is opaque and bit 0x40 is set in each channel, which keeps the colour off black:
    // hash bits 0x102030 give 0xFF506070.
    const std::uint32_t colour = 0xFF000000u | (hash & 0x00FFFFFFu) | 0x00404040u;
    // The court's own textures are fine light detail under its prelight colours.
    const bool detail = std::strstr("court01 grass01 line01 post01 stand01", name) != nullptr;
    Raster* raster = CreateRaster(16, 16, 0, kRasterTypeTexture | kRasterFormat8888);
    if (raster == nullptr) return nullptr;
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    // If the lock fails the loop is skipped, and the texture is still made, with its texels
    // unwritten.
    for (int y = 0; y < 16 && p != nullptr; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Five bits of the hash, picked by position, give a grey from 0xE0 to 0xFF. At x 2, y 3
        // the shift is 6 + 15 = 21.
        const std::uint32_t grey = 0xE0u + ((hash >> ((x * 3 + y * 5) % 24)) & 0x1Fu);
        // Other names get a checkerboard of 4 by 4 texel squares: texel (0, 0) is white and (4, 0)
        // has the name's colour.
        const std::uint32_t v = detail                       ? 0xFF000000u | grey << 16 | grey << 8 | grey
                                : ((x / 4 + y / 4) % 2) != 0 ? colour
                                                             : 0xFFFFFFFFu;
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

  // Each call reads a fresh copy, so one path can be placed several times. The result is null for
  // an unknown path or a failed read; otherwise the group belongs to the fixture.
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
      if (group != nullptr) {
        groups_.push_back(group);
        if (world_ != nullptr) AddGroupToWorld(world_, group);
      }
      return group;
    }
    return nullptr;
  }

  // The sample models side by side, 2.5 m in front of a camera looking down
  // +z (or wherever `offset` moves them).
  void placeSampleModels(Vec3 offset = {0, 0, 0}, float grow = 1.0f) {
    struct Place {
      const char* path;
      Vec3 at;
      float turn, scale;
    };
    for (const Place& p :
         {Place{"accessor\\rck01.dff", {-75, -5, 250}, 30, 1.4f}, Place{"accessor\\ball.dff", {-5, -20, 220}, 0, 5.0f},
          Place{"accessor\\chair01.dff", {60, -55, 260}, 200, 1.0f}}) {
      AtomicGroup* group = readModel(p.path);
      ASSERT_NE(group, nullptr) << p.path;
      Frame* frame = GetGroupFrame(group);
      // Size and position grow together. With grow 2 the ball is scaled by 10 and sits at (-10,
      // -40, 440), so without an offset it looks the same size from the origin.
      const float k = p.scale * grow;
      const Vec3 scale{k, k, k}, up{0, 1, 0}, at = p.at * grow + offset;
      // Replacing drops the transform the frame was read with. The turns follow and the move comes
      // last, so a model turns about its own origin and its position is neither scaled nor
      // rotated.
      ScaleFrame(frame, &scale, kCombineReplace);
      // The racket is modelled along its z, as a hand holds it, and the chair
      // z up, as the stadium's props: both stood upright here.
      const Vec3 across{1, 0, 0};
      if (std::string_view(p.path).find("rck") != std::string_view::npos ||
          std::string_view(p.path).find("chair") != std::string_view::npos)
        RotateFrame(frame, &across, -90, kCombinePostConcat);
      RotateFrame(frame, &up, p.turn, kCombinePostConcat);
      TranslateFrame(frame, &at, kCombinePostConcat);
    }
  }

  static void LookAlong(Frame* frame, Vec3 position, Vec3 direction) {
    makedata::LookAlong(frame, position, direction);
  }

  Light* addLight(std::int32_t type, LightColor colour, Vec3 position = {0, 0, 0}, Vec3 pointAt = {0, 0, 1},
                  float radius = 0) {
    // The function returns a value, so the fatal ASSERT macros cannot be used in it; a failure is
    // recorded and the code runs on.
    Light* light = CreateLight(type);
    EXPECT_NE(light, nullptr);
    Frame* frame = CreateFrame();
    // The frame's at vector is the light's direction.
    LookAlong(frame, position, pointAt);
    SetLightFrame(light, frame);
    SetLightColor(light, &colour);
    // A radius of 0 leaves the light with the one it was created with.
    if (radius > 0) SetLightRadius(light, radius);
    EXPECT_NE(AddLightToWorld(world_, light), nullptr);
    lights_.push_back(light);
    return light;
  }

  std::vector<std::uint32_t> drawFrame(std::uint32_t background = 0xFF304050) {
    clearCamera(background);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    // The world has to be drawn between the begin and end of the camera update. Without a world
    // the result is just the cleared background.
    if (world_ != nullptr) {
      EXPECT_NE(RenderWorld(world_), nullptr);
    }
    EndCameraUpdate(camera_);
    return backBuffer();
  }

  void savePicture(const char* name, const std::vector<std::uint32_t>& pixels) {
    // Pictures are written only when this variable names a directory, so an ordinary run leaves no
    // files behind.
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
    // The three low bytes are compared and alpha is ignored: 0xFF102030 against 0x00102833 differs
    // by 0, 8 and 3, which gives 8.
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
    return most;
  }

  World* world_ = nullptr;
  // Both lists own what they point to, and TearDown empties them.
  std::vector<AtomicGroup*> groups_;
  std::vector<Light*> lights_;
};
