// The sample court world seen through a camera on the real device: the world
// is walked sector by sector through the camera's frustum list, and a sector
// render callback draws each sector's prelit triangles with immediate-mode 3D
// (the world pipelines come later). The picture is saved for a look.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/sample_world.h"

namespace {

// A sample court world is written to memory as chunks, read back, and rendered through the camera,
// and the back buffer is then judged by counting pixels of the expected colours. RenderWorld hands
// sectors to DrawSector, which draws them in immediate mode and raises this counter, so the test
// can tell that some were really drawn. The camera has to be in the world and inside an update
// while that happens.
int s_sectorsDrawn = 0;

WorldSector* DrawSector(WorldSector* sector) {
  if (sector->triangleCount == 0 || sector->mesh == nullptr) return sector;
  std::vector<Imm3DVertex> vertices(sector->vertexCount);
  for (std::uint16_t v = 0; v < sector->vertexCount; ++v) {
    const Vec3& p = sector->positions[v];
    const RGBA& c = sector->prelight[v];
    // Packs the prelight colour as ARGB: red 0x30, green 0x40, blue 0x50 and alpha 0xFF become
    // 0xFF304050. The casts come before the shifts because an alpha of 255 shifted by 24 does not
    // fit a signed int.
    vertices[v] = {p.x,
                   p.y,
                   p.z,
                   0,
                   0,
                   0,
                   std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue,
                   0,
                   0};
  }
  // One transform serves all meshes of the sector, whose indices refer to this vertex array;
  // EndImm3D closes it after the last mesh.
  if (TransformImm3DVertices(vertices.data(), sector->vertexCount, nullptr, 0) == nullptr) return nullptr;
  for (std::uint16_t m = 0; m < sector->mesh->meshCount; ++m) {
    const Mesh& mesh = GetMeshes(sector->mesh)[m];
    RenderImm3DIndexedPrimitive(kPrimitiveTriList, mesh.indices, mesh.indexCount);
  }
  EndImm3D();
  ++s_sectorsDrawn;
  return sector;
}

class CourtWorldPictureTest : public RasterTest {
 protected:
  void SetUp() override {
    // Calls the engine fixture's SetUp directly and opens the engine by hand, because the world
    // plug-in has to be attached between InitEngine and OpenEngine. Keeping reached_ in step lets
    // shutDown undo just the stages that succeeded.
    D3D8EngineTest::SetUp();
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x10000));
    reached_ = 1;
    ASSERT_TRUE(AttachWorldPlugin());
    ASSERT_TRUE(OpenEngine(platform_));
    reached_ = 2;
    ASSERT_TRUE(startEngine());
    ASSERT_NO_FATAL_FAILURE(makeCamera());
  }
};

TEST_F(CourtWorldPictureTest, CourtSeenFromBehindTheBaseline) {
  chunkwriter::ChunkWriter w;
  chunkwriter::worldChunk(w, makedata::CourtWorld());
  std::vector<std::uint8_t> bytes = w.take();
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  ASSERT_TRUE(FindChunk(stream, kChunkWorld, &length, &version));
  World* world = ReadWorld(stream, &length);
  // Closed before the check, so a failed read does not leave the stream open.
  CloseStream(stream, nullptr);
  ASSERT_NE(world, nullptr);
  SetWorldSectorRenderCallback(world, DrawSector);

  // 14 m up, 14 m behind a baseline's centre, looking down the court (+x).
  const Vec3 right{1, 0, 0}, up{0, 1, 0};
  const Vec3 place{-2600, 1400, 0};
  RotateFrame(frame_, &right, 28.0f, kCombineReplace);
  RotateFrame(frame_, &up, 90.0f, kCombinePostConcat);
  TranslateFrame(frame_, &place, kCombinePostConcat);
  // Keeps the 4:3 shape of the 160x120 window, so the court is not stretched.
  const Vec2 window{0.5f, 0.375f};
  SetCameraViewWindow(camera_, &window);
  SetCameraNearClipPlane(camera_, 50);
  SetCameraFarClipPlane(camera_, 20000);
  AddCameraToWorld(world, camera_);

  clearCamera(0xFF80A0D0);
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  SetRenderState(kRenderStateTextureRaster, nullptr);
  s_sectorsDrawn = 0;
  RenderWorld(world);
  EndCameraUpdate(camera_);
  const std::vector<std::uint32_t> pixels = backBuffer();

  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    win32test::Picture out;
    out.width = kWindowWidth;
    out.height = kWindowHeight;
    out.pixels.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) out.pixels[i] = pixels[i] & 0xFFFFFF;
    win32test::SavePng(std::string(dir) + "/court_world.png", out);
  }
  EXPECT_GT(s_sectorsDrawn, 0);
  // The court's blue fills the middle of the picture; the white lines show on it.
  auto near = [](std::uint32_t p, int r, int g, int b) {
    return std::abs(int((p >> 16) & 255) - r) < 40 && std::abs(int((p >> 8) & 255) - g) < 40 &&
           std::abs(int(p & 255) - b) < 40;
  };
  int court = 0, white = 0;
  for (std::uint32_t p : pixels) {
    court += near(p, 70, 110, 170);
    white += near(p, 245, 245, 245);
  }
  // An eighth of 160 * 120 pixels is 2400.
  EXPECT_GT(court, int(pixels.size() / 8));
  EXPECT_GT(white, 20);
  RemoveCameraFromWorld(world, camera_);
  DestroyWorld(world);
}

}  // namespace
