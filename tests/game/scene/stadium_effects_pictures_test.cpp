// The stadium's effects drawn by the Direct3D 8 layer on the sample court:
// the device-state wrappers, the sky behind everything and beyond the far
// plane whether drawn before or after the world, flares that shine along
// their axis, a spot effect that is never drawn without size, the court's
// edge lines, and the floodlit court at
// night with all of them and fog (build/test-artifacts/stadium_night_court.png),
// and a floodlit venue at night loaded as a match loads it
// (build/test-artifacts/stadium_effects.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "Include/data_path_source.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/plugins/material_effects.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/game_extensions.h"
#include "game/scene/stadium/cloud_layer.h"
#include "game/scene/stadium/environment_maps.h"
#include "game/scene/stadium/flare_pool.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/spot_effect.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/stadium_fog.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "scene_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "tools/makedata/sample_world.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
using Pixels = std::vector<std::uint32_t>;

// The pack's files under "data\", and the test's own sky models in a
// folder of their own.
class TestData : public DataPathSource {
 public:
  TestData() {
    root_ = std::filesystem::temp_directory_path() / ("stadium_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
  }
  ~TestData() { std::filesystem::remove_all(root_); }
  int dataPath(std::string& out, std::string_view name) override {
    if (name.starts_with("stadium\\test")) {
      out = (root_ / std::string(name.substr(8))).string();
    } else {
      out = "data\\" + std::string(name);
    }
    return 0;
  }
  // "stadium\" + name + ".dff"
  void writeModel(const std::string& name, const chunkwriter::AtomicGroupRecord& r) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, r);
    const std::vector<std::uint8_t> bytes = w.take();
    std::ofstream(root_ / (name + ".dff"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

using Colour = chunkwriter::Colour;

// A dome of radius r around its centre, authored z up as the sky model is,
// seen from inside (both faces), its texture's v running from the horizon
// (1) to the top (0); the colours from the horizon up.
chunkwriter::AtomicGroupRecord Dome(float r, Colour horizon, Colour top) {
  chunkwriter::GeometryRecord g;
  std::vector<chunkwriter::Vec3f> p;
  std::vector<chunkwriter::Vec2f> uv;
  constexpr int kAround = 24, kUp = 8;
  for (int j = 0; j <= kUp; ++j) {
    const float e = float(j) / kUp * 1.5707963f - 0.15f;
    for (int i = 0; i <= kAround; ++i) {
      const float a = float(i) / kAround * 6.2831853f;
      p.push_back({r * std::cos(e) * std::cos(a), r * std::cos(e) * std::sin(a), r * std::sin(e)});
      uv.push_back({float(i) / kAround * 4, 1.0f - float(j) / kUp});
      const float t = float(j) / kUp;
      auto mix = [t](std::uint8_t a, std::uint8_t b) { return std::uint8_t(float(a) + (float(b) - float(a)) * t); };
      g.prelight.push_back(Colour{mix(horizon[0], top[0]), mix(horizon[1], top[1]), mix(horizon[2], top[2]), 255});
    }
  }
  for (int j = 0; j < kUp; ++j) {
    for (int i = 0; i < kAround; ++i) {
      const auto a = std::uint16_t(j * (kAround + 1) + i), b = std::uint16_t(a + 1), c = std::uint16_t(a + kAround + 1),
                 d = std::uint16_t(c + 1);
      g.triangles.insert(g.triangles.end(), {{a, b, c, 0}, {b, d, c, 0}, {a, c, b, 0}, {b, c, d, 0}});
    }
  }
  g.targets.push_back({p, {}, std::nullopt});
  g.texCoords = {uv};
  g.materials = {chunkwriter::MaterialRecord{}};
  chunkwriter::AtomicGroupRecord record;
  record.geometries.push_back(g);
  record.atomics.push_back({0, 0, 5, {}});
  return record;
}

// A prelit box from lo to hi.
chunkwriter::GeometryRecord Box(chunkwriter::Vec3f lo, chunkwriter::Vec3f hi, Colour colour) {
  chunkwriter::GeometryRecord g;
  std::vector<chunkwriter::Vec3f> p;
  for (int k = 0; k < 8; ++k) p.push_back({k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]});
  const std::uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    g.triangles.push_back({f[0], f[1], f[2], 0});
    g.triangles.push_back({f[0], f[2], f[3], 0});
  }
  g.targets.push_back({p, {}, std::nullopt});
  g.prelight = std::vector<Colour>(8, colour);
  g.materials = {chunkwriter::MaterialRecord{}};
  return g;
}

chunkwriter::AtomicGroupRecord Model(std::vector<chunkwriter::GeometryRecord> geometries) {
  chunkwriter::AtomicGroupRecord r;
  for (std::size_t i = 0; i < geometries.size(); ++i) r.atomics.push_back({0, std::int32_t(i), 5, {}});
  r.geometries = std::move(geometries);
  return r;
}

class StadiumEffectsPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    // The court's textures where the venues keep them, or where the sample
    // court kept them before.
    SetImagePath("data\\stadium\\textures\\;data\\effects\\textures\\");
    ASSERT_TRUE(view_.open(kWidth, kHeight));
    // The test's textures are found by name in a dictionary of their own.
    dictionary_ = CreateTextureDictionary();
    ASSERT_NE(dictionary_, nullptr);
    SetCurrentTextureDictionary(dictionary_);
    // A soft glow: white, its alpha falling off from the centre.
    texture("testglow", 64, [](float x, float y) {
      const float d = std::hypot(x - 0.5f, y - 0.5f) * 2.0f;
      const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
      return std::uint32_t(255.0f * a * a) << 24 | 0xFFFFFF;
    });
    // Night sky: deep blue with a few stars; a pale pink dawn for the test of depth.
    texture("testnight", 128, [](float x, float y) {
      const std::uint32_t h = std::uint32_t(x * 127) * 374761393u + std::uint32_t(y * 127) * 668265263u;
      const bool star = ((h ^ (h >> 13)) * 1274126177u) % 97 == 0 && y < 0.8f;
      return star ? 0xFFE0E8FFu
                  : 0xFF000000u | std::uint32_t(10 + 20 * y) << 16 | std::uint32_t(16 + 30 * y) << 8 |
                        std::uint32_t(40 + 50 * y);
    });
    texture("testdawn", 8, [](float, float) { return 0xFFF0A0C0u; });
    // The open sample court as its builder makes it, whatever stad01 holds
    // round it; the view's camera moves into it.
    chunkwriter::ChunkWriter w;
    chunkwriter::worldChunk(w, makedata::CourtWorld());
    std::vector<std::uint8_t> bytes = w.take();
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
    ASSERT_NE(stream, nullptr);
    std::uint32_t length = 0, version = 0;
    if (FindChunk(stream, kChunkWorld, &length, &version)) court_ = ReadWorld(stream, &length);
    CloseStream(stream, nullptr);
    ASSERT_NE(court_, nullptr);
    RemoveCameraFromWorld(view_.world(), view_.camera());
    AddCameraToWorld(court_, view_.camera());
  }
  void TearDown() override {
    SetCurrentTextureDictionary(nullptr);
    for (AtomicGroup* g : groups_) {
      if (GetGroupWorld(g) != nullptr) RemoveGroupFromWorld(GetGroupWorld(g), g);
      DestroyAtomicGroup(g);
    }
    if (court_ != nullptr) {
      RemoveCameraFromWorld(court_, view_.camera());
      AddCameraToWorld(view_.world(), view_.camera());
      DestroyWorld(court_);
    }
    if (dictionary_ != nullptr) DestroyTextureDictionary(dictionary_);
    view_.close();
    stopSamplePack();
  }

  void texture(const char* name, int side, const std::function<std::uint32_t(float, float)>& colour) {
    Raster* raster = CreateRaster(side, side, 0, kRasterTypeTexture | kRasterFormat8888);
    ASSERT_NE(raster, nullptr);
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const std::uint32_t v = colour((float(x) + 0.5f) / float(side), (float(y) + 0.5f) / float(side));
        std::memcpy(p + y * raster->stride + x * 4, &v, 4);
      }
    }
    UnlockRaster(raster);
    Texture* t = CreateTexture(raster);
    ASSERT_NE(t, nullptr);
    SetTextureName(t, name);
    AddTextureToDictionary(dictionary_, t);
    ReleaseTexture(t);  // the dictionary's reference stays
  }
  AtomicGroup* add(const chunkwriter::AtomicGroupRecord& r) {
    AtomicGroup* group = scene_test::ReadGroup(r);
    EXPECT_NE(group, nullptr);
    if (group == nullptr) return nullptr;
    groups_.push_back(group);
    AddGroupToWorld(court_, group);
    return group;
  }

  // Clear, begin, draw, end: what the frame holds then.
  Pixels frame(const std::function<void()>& draw, RGBA clear = {140, 180, 224, 255}) {
    EXPECT_NE(ClearCamera(view_.camera(), &clear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(view_.camera()), nullptr);
    draw();
    EndCameraUpdate(view_.camera());
    Pixels pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kWidth);
    return pixels;
  }
  void world() { RenderWorld(court_); }
  Vec3 eye() { return GetFrameWorldMatrix(GetCameraFrame(view_.camera()))->pos; }

  static void Save(const char* name, const Pixels& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Channel(std::uint32_t p, int shift) { return int((p >> shift) & 255); }
  static int Differs(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(Channel(a, s) - Channel(b, s)));
    return most;
  }
  static int Brightness(std::uint32_t p) { return Channel(p, 0) + Channel(p, 8) + Channel(p, 16); }
  static std::size_t At(int x, int y) { return std::size_t(y) * kWidth + std::size_t(x); }
  // Pixels that differ by more than `by`.
  static int Changed(const Pixels& a, const Pixels& b, int by = 8) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += Differs(a[i], b[i]) > by ? 1 : 0;
    return n;
  }

  makedata::CourtView view_;
  TextureDictionary* dictionary_ = nullptr;
  World* court_ = nullptr;
  std::vector<AtomicGroup*> groups_;
  TestData data_;
};

TEST_F(StadiumEffectsPicturesTest, DeviceStateWrappersReachTheDeviceCache) {
  view_.look({-2600, 500, 0}, {0, 0, 0}, 3000);
  frame([&] {
    const std::uint32_t test = GetAlphaTestEnable(), ref = GetAlphaRef(), func = GetAlphaFunc();
    EXPECT_EQ(SetAlphaTestEnable(1), 1);
    EXPECT_EQ(SetAlphaRef(192), 1);
    EXPECT_EQ(SetAlphaFuncGreaterEqual(), 1);
    EXPECT_EQ(GetAlphaTestEnable(), 1u);
    EXPECT_EQ(GetAlphaRef(), 192u);
    EXPECT_EQ(GetAlphaFunc(), 7u);
    EXPECT_EQ(SetAlphaTestEnable(test), 1);
    EXPECT_EQ(SetAlphaRef(ref), 1);
    EXPECT_EQ(SetAlphaFunc(func), 1);
    EXPECT_EQ(GetAlphaRef(), ref);
    EXPECT_EQ(SetZBias(7), 1);
    DWORD value = 0;
    EXPECT_TRUE(GetDeviceRenderState(D3DRS_ZBIAS, &value));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(SetZBias(0), 1);
    EXPECT_EQ(SetLastPixel(true), 1);
    EXPECT_TRUE(GetDeviceRenderState(D3DRS_LASTPIXEL, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(SetLastPixel(false), 1);
    // The camera's projection, changed and put back.
    D3DMATRIX projection{}, changed{}, read{};
    GetProjectionTransform(&projection);
    EXPECT_NE(projection.m[2][3], 0.0f) << "a perspective projection is set";
    changed = projection;
    SetProjectionDepthRange(&changed, 1, 500);
    EXPECT_EQ(SetProjectionTransform(&changed), 1);
    EXPECT_FLOAT_EQ(GetProjectionTransform(&read)->m[2][2], 500.0f / 499.0f);
    EXPECT_EQ(SetProjectionTransform(&projection), 1);
    EXPECT_EQ(GetProjectionTransform(&read)->m[2][2], projection.m[2][2]);
  });
}

TEST_F(StadiumEffectsPicturesTest, SkyStaysBehindEverythingAndBeyondTheFarPlane) {
  data_.writeModel("testsky", Dome(450, {255, 255, 255, 255}, {255, 255, 255, 255}));
  CloudLayer sky;
  ASSERT_EQ(sky.loadModel(data_, "testsky"), 0);
  sky.showFirstAtomic(true);  // the dome is the model's only atomic
  ASSERT_EQ(sky.setTexture(data_, "testdawn"), 0);
  // A tall box 2000 beyond the dome, in the sky's way.
  add(Model({Box({-2200, 0, -300}, {-2000, 1500, 300}, {30, 30, 30, 255})}));
  view_.look({1500, 300, 0}, {-2100, 500, 0}, 3000);
  const RGBA clear{0, 0, 0, 255};
  const Pixels court = frame([&] { world(); }, clear);
  const Pixels withSky = frame(
      [&] {
        EXPECT_EQ(sky.render(eye()), 0);
        world();
      },
      clear);
  Save("stadium_sky.png", withSky);
  // Where the court shows nothing (above the stands) the sky does; wherever
  // the world drew, it covers the sky, the far box too.
  const std::uint32_t dawn = 0xF0A0C0;
  int open = 0, covered = 0, drawn = 0;
  for (std::size_t i = 0; i < court.size(); ++i) {
    if ((court[i] & 0xFFFFFF) == 0) {
      open += Differs(withSky[i], dawn) < 24 ? 1 : 0;
    } else {
      ++drawn;
      covered += Differs(withSky[i], court[i]) < 4 ? 1 : 0;
    }
  }
  EXPECT_GT(open, kWidth * kHeight / 8);
  EXPECT_GT(drawn, kWidth * kHeight / 4);
  EXPECT_GE(covered, drawn * 99 / 100);
  // The box's centre in particular.
  const int boxX = kWidth / 2, boxY = kHeight / 2 - 40;
  EXPECT_EQ(withSky[At(boxX, boxY)] & 0xFFFFFF, court[At(boxX, boxY)] & 0xFFFFFF);
  // Drawn after the world, as the stadium draws it, the sky fills only what
  // the world left: the same frame.
  const Pixels skyLast = frame(
      [&] {
        world();
        EXPECT_EQ(sky.render(eye()), 0);
      },
      clear);
  EXPECT_EQ(Changed(skyLast, withSky, 0), 0);

  // The camera's far plane closer than the dome does not cut it.
  SetCameraFarClipPlane(view_.camera(), 300);
  const Pixels near = frame([&] { EXPECT_EQ(sky.render(eye()), 0); }, clear);
  SetCameraFarClipPlane(view_.camera(), 8000);
  int dawnPixels = 0;
  for (std::uint32_t p : near) dawnPixels += Differs(p, dawn) < 24 ? 1 : 0;
  EXPECT_GT(dawnPixels, kWidth * kHeight * 3 / 4);
  // depth test and writes back on, the projection as it was
  frame([&] {
    D3DMATRIX before{}, after{};
    GetProjectionTransform(&before);
    sky.render(eye());
    GetProjectionTransform(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    void* z = nullptr;
    GetRenderState(kRenderStateZWriteEnable, &z);
    EXPECT_EQ(RenderStateInt(z), 1u);
    GetRenderState(kRenderStateZTestEnable, &z);
    EXPECT_EQ(RenderStateInt(z), 1u);
  });
  sky.releaseModel();
}

TEST_F(StadiumEffectsPicturesTest, AFadeFlareShinesAlongItsAxisOnly) {
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, court_, IsDepthSortedAtomic), 0);
  FlarePool flares;
  flares.reset(court_);
  // Over the court centre, aimed at +x.
  const Vec3 at{0, 300, 0};
  ASSERT_EQ(flares.add(data_, "testglow", at, {1000, 300, 0}, 0, 150, FlarePool::kFade, 1.0f), 0);
  // On black, without the court: what shows is the flare alone.
  auto light = [&](Vec3 from) {
    view_.look(from, at, 2000);
    const Pixels p = frame(
        [&] {
          flares.render();
          DepthSortedDrawList::flush(court_);
        },
        {0, 0, 0, 255});
    long sum = 0;
    for (std::uint32_t c : p) sum += Brightness(c);
    return sum;
  };
  const long front = light({1500, 300, 0}), side = light({0, 300, 1500}), behind = light({-1500, 300, 0});
  EXPECT_GT(front, 255L * 3 * 800) << "bright along its axis";
  EXPECT_EQ(behind, 0) << "gone from behind";
  EXPECT_GT(side, front * 35 / 100) << "half as bright from the side";
  EXPECT_LT(side, front * 65 / 100);
  flares.release();
}

TEST_F(StadiumEffectsPicturesTest, SpotEffectOfSizeZeroIsNeverDrawn) {
  SpotEffectSprite spot;
  ASSERT_EQ(spot.load(data_, "testglow"), 0);
  view_.look({-2600, 900, 0}, {0, 0, 0}, 3000);
  auto draw = [&](float strength, float size) {
    spot.setParams(strength, size, 2, 2600, 0);
    return frame([&] {
      world();
      spot.update(GetCameraFrame(view_.camera()));
      spot.render();
    });
  };
  const Pixels bare = frame([&] { world(); });
  EXPECT_EQ(Changed(draw(1.0f, 0), bare), 0);
  EXPECT_EQ(Changed(draw(0, 800), bare), 0);
  const Pixels shown = draw(0.8f, 800);
  EXPECT_GT(Changed(shown, bare), 5000) << "over the court centre";
  long gain = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) gain += Brightness(shown[i]) - Brightness(bare[i]);
  EXPECT_GT(gain, 0) << "it only adds light";
  spot.release();
}

TEST_F(StadiumEffectsPicturesTest, EdgeLinesKeepAThinLineModelVisibleFromAfar) {
  // A line 2 cm wide held across the court, far thinner than a pixel from
  // the camera: drawn alone it breaks up, with its edges it stays whole. It
  // is drawn after the world, since the edges write no depth, and floats
  // 10 cm up: the GL layer offsets the depth of faces, not of lines, so
  // edges lying on a surface would fight it.
  AtomicGroup* line = scene_test::ReadGroup(Model({Box({-600, 10, -400}, {-598, 10.5f, 400}, {255, 40, 40, 255})}));
  ASSERT_NE(line, nullptr);
  groups_.push_back(line);
  view_.look({1500, 400, 0}, {-600, 0, 0}, 2400);
  auto red = [](const Pixels& p) {
    int n = 0;
    for (std::uint32_t c : p) n += Channel(c, 16) > 150 && Channel(c, 8) < 110 && Channel(c, 0) < 110 ? 1 : 0;
    return n;
  };
  auto draw = [&] {
    world();
    RenderAtomicGroup(line);
  };
  const Pixels bare = frame(draw);
  SetGroupRenderCallback(line, RenderWithEdgeLines);
  SetEdgeLineColour({255, 40, 40, 255});
  const Pixels lined = frame(draw);
  // The callback is back in place for the next frame, the states as they were.
  for (Atomic* a : scene_test::AtomicsOf(line)) EXPECT_EQ(a->render, RenderWithEdgeLines);
  DWORD bias = 1, last = 1;
  EXPECT_TRUE(GetDeviceRenderState(D3DRS_ZBIAS, &bias));
  EXPECT_TRUE(GetDeviceRenderState(D3DRS_LASTPIXEL, &last));
  EXPECT_EQ(bias, 0u);
  EXPECT_EQ(last, 0u);
  SetGroupRenderCallback(line, nullptr);
  SetEdgeLineColour({255, 255, 255, 255});
  EXPECT_GT(red(lined), 150) << "a line across the view";
  EXPECT_GT(red(lined), red(bare) * 3 / 2);
}

TEST_F(StadiumEffectsPicturesTest, AnOutlineHeldInABufferDrawsAsTheBatchesDoWithoutAFramesUpload) {
  AtomicGroup* line = scene_test::ReadGroup(Model({Box({-600, 10, -400}, {-598, 10.5f, 400}, {255, 40, 40, 255})}));
  ASSERT_NE(line, nullptr);
  groups_.push_back(line);
  view_.look({1500, 400, 0}, {-600, 0, 0}, 2400);
  SetGroupRenderCallback(line, RenderWithEdgeLines);
  auto draw = [&] {
    world();
    RenderAtomicGroup(line);
  };
  auto uploaded = [&](Pixels& pixels) {
    const std::uint64_t before = d3d8test::BufferUploadBytes();
    pixels = frame(draw);
    return d3d8test::BufferUploadBytes() - before;
  };
  EdgeOutline outline;
  Pixels batched, held, heldAgain;
  for (const RGBA colour : {RGBA{255, 40, 40, 255}, RGBA{40, 255, 40, 255}}) {
    SCOPED_TRACE(int(colour.red));
    SetEdgeLineColour(colour);
    outline.release();
    const std::uint64_t batchBytes = uploaded(batched);
    outline.bind(line);
    const std::uint64_t firstHeldBytes = uploaded(held);
    const std::uint64_t heldBytes = uploaded(heldAgain);
    EXPECT_EQ(Changed(held, batched, 0), 0);
    EXPECT_EQ(Changed(heldAgain, batched, 0), 0);
    // A box's 12 triangles have 18 edges (12 sides and 6 diagonals), each
    // drawn once whichever triangles share it: 36 vertices of 16 bytes, sent
    // with the first frame that draws them and not again.
    EXPECT_EQ(firstHeldBytes, heldBytes + 36 * 16);
    EXPECT_GE(batchBytes, heldBytes + 36 * 16);
  }
  // A new colour reaches the held lines without a new binding.
  SetEdgeLineColour({255, 40, 40, 255});
  Pixels red;
  uploaded(red);
  EXPECT_GT(Changed(red, heldAgain, 60), 100) << "the lines turned red again";
  outline.release();
  Pixels redBatched;
  uploaded(redBatched);
  EXPECT_EQ(Changed(red, redBatched, 0), 0);
  SetGroupRenderCallback(line, nullptr);
  SetEdgeLineColour({255, 255, 255, 255});
}

// The sample court's light baked for a floodlit night: bright over the
// court, falling off into the dark around it, a little warm.
void BakeNight(World* world) {
  world->flags &= ~0x20u;  // prelit only, as the stadium draws its world
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void*) {
        for (std::uint16_t v = 0; sector->prelight != nullptr && v < sector->vertexCount; ++v) {
          const Vec3& p = sector->positions[v];
          const float r = std::hypot(p.x / 1.3f, p.z) / 2000.0f;
          const float f = 0.12f + 0.9f * std::clamp(1.0f - r * r, 0.0f, 1.0f);
          RGBA& c = sector->prelight[v];
          c.red = std::uint8_t(std::min(255.0f, float(c.red) * f * 1.05f));
          c.green = std::uint8_t(std::min(255.0f, float(c.green) * f));
          c.blue = std::uint8_t(std::min(255.0f, float(c.blue) * f * 0.92f));
        }
        return sector;
      },
      nullptr);
}

TEST_F(StadiumEffectsPicturesTest, FloodlitCourtAtNightWithFlaresSpotAndFog) {
  BakeNight(court_);
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, court_, IsDepthSortedAtomic), 0);
  data_.writeModel("testnightsky", Dome(450, {255, 255, 255, 255}, {160, 160, 200, 255}));
  CloudLayer sky;
  ASSERT_EQ(sky.loadModel(data_, "testnightsky"), 0);
  sky.showFirstAtomic(true);
  ASSERT_EQ(sky.setTexture(data_, "testnight"), 0);

  // Four floodlight masts beyond the corners, each with a bank of three
  // lamps facing the court centre; a flare on every lamp.
  FlarePool flares;
  flares.reset(court_);
  const Colour mast{46, 48, 56, 255}, lamp{235, 235, 215, 255};
  for (float x : {-1900.0f, 1900.0f}) {
    for (float z : {-1500.0f, 1500.0f}) {
      const float h = 2300;
      const float ax = -x / std::hypot(x, z), az = -z / std::hypot(x, z);  // towards the centre
      std::vector<chunkwriter::GeometryRecord> parts = {
          Box({x - 25, 0, z - 25}, {x + 25, h, z + 25}, mast),
          Box({x - 150 * az - 20, h, z + 150 * ax - 20}, {x + 150 * az + 20, h + 90, z - 150 * ax + 20}, lamp)};
      add(Model(parts));
      for (int k = -1; k <= 1; ++k) {
        const Vec3 at{x + 100 * float(k) * az + 30 * ax, h + 45, z - 100 * float(k) * ax + 30 * az};
        ASSERT_EQ(flares.add(data_, "testglow", at, {0, 0, 0}, 80, 280, FlarePool::kFade, 0.9f), 0);
      }
    }
  }
  SpotEffectSprite spot;
  ASSERT_EQ(spot.load(data_, "testglow"), 0);
  StadiumFog fog;
  fog.set(StadiumFog::kExponential, 18, 24, 40, 3000, 0.00016f, 0);

  // From high behind one baseline, over the far end's masts.
  const Vec3 eyeAt{3600, 1150, 600};
  view_.look(eyeAt, {-600, 550, -100}, 5400);
  // High enough over the court not to fight it for depth from this far.
  spot.setParams(0.35f, 1500, 30, -eyeAt.x + 300, -eyeAt.z);
  auto draw = [&](bool withFog, bool withFlares) {
    return frame(
        [&] {
          spot.update(GetCameraFrame(view_.camera()));
          sky.render(eye());
          if (withFog) fog.enable(view_.camera());
          world();
          fog.disable();
          if (withFlares) flares.render();
          if (withFog) fog.enable(view_.camera());
          DepthSortedDrawList::flush(court_);
          fog.disable();
          if (withFlares) spot.render();
        },
        {4, 6, 16, 255});
  };
  const Pixels night = draw(true, true);
  Save("stadium_night_court.png", night);
  const Pixels clear = draw(false, true), dark = draw(true, false);

  // The flares: bright glows where there were none.
  int glows = 0;
  for (std::size_t i = 0; i < night.size(); ++i)
    glows += Brightness(night[i]) > 690 && Brightness(dark[i]) < 500 ? 1 : 0;
  EXPECT_GT(glows, 300);
  // The fog: the far end of the ground turns towards its dark blue.
  int fogged = 0;
  for (std::size_t i = 0; i < night.size(); ++i) fogged += Differs(night[i], clear[i]) > 12 ? 1 : 0;
  EXPECT_GT(fogged, kWidth * kHeight / 10);
  flares.release();
  spot.release();
  sky.releaseModel();
}

// Houston Circle, a floodlit venue at night with fog, loaded as the match
// loads it and drawn in the match state's order.
TEST_F(StadiumEffectsPicturesTest, FloodlitVenueAtNightFromTheCameraStand) {
  Stadium stadium;
  const StadiumInfo* info = Stadium::findInfo("stad08");
  ASSERT_NE(info, nullptr);
  // The sky at boot, before any venue.
  if (stadium.loadSky(data_) != 0 || stadium.load(data_, info) != 0) GTEST_SKIP() << "the pack has no venues";
  ASSERT_TRUE(stadium.flares().hasFlares());
  ASSERT_TRUE(stadium.fog().enabled());
  World* world = stadium.world();
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
  Camera* camera = view_.camera();
  RemoveCameraFromWorld(court_, camera);
  AddCameraToWorld(world, camera);
  Frame* eyeFrame = GetCameraFrame(camera);
  Light* sun = FindDirectionalLight(world);
  EnvironmentMaps maps;
  maps.setFrames(eyeFrame, sun != nullptr ? GetLightFrame(sun) : eyeFrame);
  maps.bindWorld(world);

  auto draw = [&](bool effects) {
    return frame(
        [&] {
          maps.update();
          stadium.render();
          if (effects && stadium.flares().hasFlares()) stadium.flares().render();
          stadium.fog().enable(camera);
          DepthSortedDrawList::flush(world);
          stadium.fog().disable();
          if (effects && stadium.spotEffect().hasTexture()) stadium.spotEffect().render();
        },
        {0, 0, 0, 255});
  };
  view_.look({3200, 1025, 0}, {-2600, 1300, 0}, 6600);
  const Pixels night = draw(true);
  Save("stadium_effects.png", night);
  const Pixels plain = draw(false);
  int glows = 0;
  for (std::size_t i = 0; i < night.size(); ++i)
    glows += Brightness(night[i]) > 690 && Brightness(plain[i]) < 600 ? 1 : 0;
  EXPECT_GT(glows, 200) << "the far masts' flares";

  RemoveCameraFromWorld(world, camera);
  AddCameraToWorld(court_, camera);
  stadium.unload();
  stadium.unloadSky();
  maps.release();
}

// The spot of a floodlit venue lies 3 cm over its court, as the script puts
// it: seen from the TV camera's stand and from the high camera with the
// nearest near plane the TV camera sets (1), it lights the court it covers
// whole, with no court showing through in holes (depth fighting, which
// changes from frame to frame as a flicker). Saves spot_effect_court.png.
TEST_F(StadiumEffectsPicturesTest, TheSpotThreeCentimetresOverTheCourtShowsNoHoles) {
  Stadium stadium;
  const StadiumInfo* info = Stadium::findInfo("stad08");
  ASSERT_NE(info, nullptr);
  if (stadium.loadSky(data_) != 0 || stadium.load(data_, info) != 0) GTEST_SKIP() << "the pack has no venues";
  SpotEffectSprite& spot = stadium.spotEffect();
  ASSERT_TRUE(spot.hasTexture());
  ASSERT_FLOAT_EQ(spot.height(), 3.0f);
  const float strength = spot.strength(), size = spot.size();
  World* world = stadium.world();
  ASSERT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
  Camera* camera = view_.camera();
  RemoveCameraFromWorld(court_, camera);
  AddCameraToWorld(world, camera);
  SetCameraFarClipPlane(camera, 20000);
  SetCameraNearClipPlane(camera, 1);
  auto draw = [&](bool withSpot) {
    return frame(
        [&] {
          stadium.render();
          DepthSortedDrawList::flush(world);
          if (withSpot) spot.render();
        },
        {0, 0, 0, 255});
  };
  struct Pose {
    const char* name;
    Vec3 eye, target;
    float across;
  };
  const Pose poses[] = {{"TV stand", {2400, 600, 0}, {0, 0, 0}, 2400}, {"high", {0, 2500, 1800}, {0, 0, 200}, 2400}};
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.name);
    view_.look(pose.eye, pose.target, pose.across);
    // centred under what the camera looks at
    spot.setParams(strength, size, 3.0f, pose.target.x - pose.eye.x, pose.target.z - pose.eye.z);
    const Pixels plain = draw(false);
    const Pixels lit = draw(true);
    if (&pose == &poses[0]) Save("spot_effect_court.png", lit);
    if (&pose == &poses[1]) Save("spot_effect_court_high.png", lit);
    auto on = [&](int x, int y) { return Differs(lit[At(x, y)], plain[At(x, y)]) > 3; };
    int covered = 0, holes = 0;
    for (int y = 4; y < kHeight - 4; ++y)
      for (int x = 4; x < kWidth - 4; ++x) {
        if (on(x, y)) {
          ++covered;
        } else if (on(x - 4, y) && on(x + 4, y) && on(x, y - 4) && on(x, y + 4)) {
          ++holes;
        }
      }
    EXPECT_GT(covered, 5000) << "the spot shows: " << covered;
    EXPECT_LT(holes, covered / 500) << "court showing through the spot: " << holes << " of " << covered;
  }
  RemoveCameraFromWorld(world, camera);
  AddCameraToWorld(court_, camera);
  stadium.unload();
  stadium.unloadSky();
}

// A shadow drawn on the court as the shadow quads draw it (z-bias 15, z write
// off, the court times one minus the shadow) round the foot of a box 1 m high,
// seen from 24 and 50 m with the nearest near plane the TV camera sets (1):
// the box's side stays as it was but for its lowest few centimetres, where
// the bias lifts the shadow over it. Saves shadow_box_foot.png.
TEST_F(StadiumEffectsPicturesTest, AShadowsZBiasLeavesTheSideOfABoxStandingInItAlone) {
  constexpr Colour kSide{200, 60, 200, 255};
  ASSERT_NE(add(Model({Box({-60, 0, -60}, {60, 100, 60}, kSide)})), nullptr);
  Camera* camera = view_.camera();
  SetCameraFarClipPlane(camera, 20000);
  SetCameraNearClipPlane(camera, 1);
  auto shadow = [] {
    Imm3DVertex v[6];
    const float corners[6][2] = {{-400, -400}, {400, -400}, {400, 400}, {-400, -400}, {400, 400}, {-400, 400}};
    for (int i = 0; i < 6; ++i) v[i] = {corners[i][0], 0, corners[i][1], 0, 1, 0, 0xFF808080, 0, 0};
    Matrix identity{};
    identity.right = {1, 0, 0};
    identity.up = {0, 1, 0};
    identity.at = {0, 0, 1};
    UpdateMatrix(&identity);
    SetRenderState(kRenderStateCullMode, RenderStateValue(1));
    SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
    SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(4));
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(1));
    SetRenderState(kRenderStateTextureRaster, nullptr);
    SetZBias(15);
    if (TransformImm3DVertices(v, 6, &identity, 25) != nullptr) {
      RenderImm3DPrimitive(kPrimitiveTriList);
      EndImm3D();
    }
    SetZBias(0);
    SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
    SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
    SetRenderState(kRenderStateCullMode, RenderStateValue(2));
    SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  };
  for (float distance : {2400.0f, 5000.0f}) {
    SCOPED_TRACE(distance);
    view_.look({distance, 600, 300}, {0, 50, 0}, 700);
    const Pixels plain = frame([&] { world(); });
    const Pixels shaded = frame([&] {
      world();
      shadow();
    });
    if (distance == 2400.0f) Save("shadow_box_foot.png", shaded);
    // Column by column: the box's pixels, and how far above its lowest one
    // the shadow reached.
    auto box = [&](int x, int y) { return Differs(plain[At(x, y)], 0xC83CC8) <= 12; };
    int side = 0, climb = 0, rows = 0;
    for (int x = 0; x < kWidth; ++x) {
      int lowest = -1, highest = kHeight;
      for (int y = 0; y < kHeight; ++y)
        if (box(x, y)) side += 1, lowest = std::max(lowest, y), highest = std::min(highest, y);
      if (lowest < 0) continue;
      rows = std::max(rows, lowest - highest + 1);
      for (int y = highest; y <= lowest; ++y)
        if (box(x, y) && Differs(shaded[At(x, y)], plain[At(x, y)]) > 8) climb = std::max(climb, lowest - y + 1);
    }
    ASSERT_GT(side, 500) << "the box shows";
    // One step of the depth buffer a unit: 15 lift the shadow over what stands
    // within a few centimetres of the court, here at the nearest near plane.
    EXPECT_LT(climb * 25, rows) << "the shadow climbs " << climb << " of the side's " << rows << " rows";
    // the court round it is shaded
    EXPECT_GT(Changed(plain, shaded), 2000);
  }
}

// The sample court's own reflections: its stands ("envgsteel", a material of
// the world) follow the camera, the scoreboard of its model ("enveboard") a
// frame of its own that looks from the camera at it.
TEST_F(StadiumEffectsPicturesTest, TheSampleCourtsReflectionsTakeTheirFrames) {
  Stadium stadium;
  if (stadium.load(data_, Stadium::findInfo("stad01")) != 0) GTEST_SKIP() << "the pack has no venues";
  ASSERT_NE(stadium.model(), nullptr);
  Frame* eyeFrame = GetCameraFrame(view_.camera());
  EnvironmentMaps maps;
  maps.setFrames(eyeFrame, eyeFrame);
  maps.bindWorld(stadium.world());
  struct Found {
    std::vector<Frame*> steel, board;
  } found;
  auto collect = [](Material* m, void* data) {
    const Texture* t = GetMaterialEffectsType(m) == kEffectsEnvMap ? GetMaterialEnvMapTexture(m) : nullptr;
    Found* f = static_cast<Found*>(data);
    if (t != nullptr && std::strcmp(t->name, "envgsteel") == 0) f->steel.push_back(GetMaterialEnvMapFrame(m));
    if (t != nullptr && std::strcmp(t->name, "enveboard") == 0) f->board.push_back(GetMaterialEnvMapFrame(m));
    return m;
  };
  ForEachWorldMaterial(stadium.world(), collect, &found);
  std::pair<MaterialCallback, void*> walk{collect, &found};
  ForEachAtomic(
      stadium.model(),
      [](Atomic* a, void* data) {
        auto* w = static_cast<std::pair<MaterialCallback, void*>*>(data);
        if (a->geometry != nullptr) ForEachGeometryMaterial(a->geometry, w->first, w->second);
        return a;
      },
      &walk);
  ASSERT_FALSE(found.steel.empty());
  ASSERT_FALSE(found.board.empty());
  for (Frame* f : found.steel) EXPECT_EQ(f, eyeFrame);
  ASSERT_GE(maps.ownFrameCount(), 1);
  for (Frame* f : found.board) EXPECT_EQ(f, maps.ownFrame(0));
  // Once drawn, the board's frame looks from the camera towards it.
  const Vec3 eye{-2600, 500, 300};
  view_.look(eye, {0, 0, 0}, 3000);
  maps.update();
  const Matrix* own = GetFrameWorldMatrix(maps.ownFrame(0));
  EXPECT_NEAR(own->pos.x, eye.x, 0.5f);
  EXPECT_NEAR(own->right.y, 0.0f, 1e-3f);
  stadium.unload();
  maps.release();
}

}  // namespace
