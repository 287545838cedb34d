// Immediate-mode 3D under a real camera update: the device's view and
// projection come from the camera, the generic pipelines use the camera's
// own matrices, and both draw the same picture of a textured, alpha-blended
// batch seen from a camera that is moved and turned.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/raster_fixture.h"

namespace {

int MostChannelDiff(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return most;
}

class ImmCameraTest : public RasterTest {
 protected:
  std::vector<std::uint32_t> drawFrame(Raster* texture) {
    // A wall of two triangles reaching out of the view on the left, and a
    // translucent triangle nearer the camera, partly in front of the near
    // plane's reach of nothing: all of it in world space around the origin.
    std::vector<Imm3DVertex> wall = {{-3, -1, 2, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                     {-3, 1.5f, 2, 0, 0, -1, 0xFFFFFF80, 0, 1},
                                     {1.5f, -1, 2, 0, 0, -1, 0xFF80FFFF, 1, 0},
                                     {1.5f, 1.5f, 2, 0, 0, -1, 0xFFFFFFFF, 1, 1}};
    std::vector<std::uint16_t> wallIndices = {0, 1, 2, 2, 1, 3};
    std::vector<Imm3DVertex> glass = {{-0.5f, -0.8f, 0.5f, 0, 0, -1, 0x90FF2020, 0, 0},
                                      {0, 1.2f, 0.5f, 0, 0, -1, 0x9020FF20, 0, 0},
                                      {1.2f, -0.6f, 0.5f, 0, 0, -1, 0x902020FF, 0, 0}};
    const RGBA colour{0x20, 0x30, 0x40, 0xFF};
    EXPECT_NE(ClearCamera(camera_, &colour, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    SetRenderState(kRenderStateShadeMode, RenderStateValue(2));
    SetRenderState(kRenderStateTextureRaster, texture);
    SetRenderState(kRenderStateTextureFilter, RenderStateValue(2));
    SetRenderState(kRenderStateTextureAddress, RenderStateValue(1));
    EXPECT_NE(TransformImm3DVertices(wall.data(), 4, nullptr, kImm3DTextured), nullptr);
    EXPECT_TRUE(RenderImm3DIndexedPrimitive(kPrimitiveTriList, wallIndices.data(), 6));
    SetRenderState(kRenderStateTextureRaster, nullptr);
    EXPECT_NE(TransformImm3DVertices(glass.data(), 3, nullptr, 0), nullptr);
    EXPECT_TRUE(RenderImm3DPrimitive(kPrimitiveTriFan));
    EndImm3D();
    EndCameraUpdate(camera_);
    return backBuffer();
  }
};

TEST_F(ImmCameraTest, GenericAndLayerPipelinesDrawTheSamePixelsThroughACameraUpdate) {
  // The camera 2 units back, a little to the right, turned 10 degrees.
  const Vec3 back{0.3f, 0.1f, -2.0f};
  const Vec3 up{0, 1, 0};
  RotateFrame(frame_, &up, 10.0f, kCombineReplace);
  TranslateFrame(frame_, &back, kCombinePostConcat);
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  SetCameraNearClipPlane(camera_, 0.2f);
  SetCameraFarClipPlane(camera_, 50.0f);
  Raster* texture = filledTexture(8, 8, kRasterFormat8888, [](int x, int y) {
    return ((x / 2 + y / 2) % 2) != 0 ? 0xFFFFFFFFu : (x < 4 ? 0xFFC02020u : 0x802020C0u);
  });

  Imm3DModuleData* d = GetImm3DModuleData();
  const std::vector<std::uint32_t> layer = drawFrame(texture);
  Pipeline* platform = d->currentTransform;
  SetImm3DTransformPipeline(d->genericTransform);
  SetImm3DRenderPipeline(d->genericRender[kImm3DSlotTriList], kPrimitiveTriList);
  SetImm3DRenderPipeline(d->genericRender[kImm3DSlotTriFan], kPrimitiveTriFan);
  const std::vector<std::uint32_t> generic = drawFrame(texture);
  SetImm3DTransformPipeline(platform);
  SetImm3DRenderPipeline(nullptr, kPrimitiveTriList);
  SetImm3DRenderPipeline(nullptr, kPrimitiveTriFan);

  if (const char* dir = std::getenv("CM_TEST_ARTIFACTS")) {
    win32test::Picture out;
    out.width = 2 * kWindowWidth + 4;
    out.height = kWindowHeight;
    out.pixels.assign(std::size_t(out.width) * out.height, 0xFFFFFF);
    for (int y = 0; y < kWindowHeight; ++y) {
      for (int x = 0; x < kWindowWidth; ++x) {
        out.pixels[std::size_t(y) * out.width + x] = generic[std::size_t(y) * kWindowWidth + x] & 0xFFFFFF;
        out.pixels[std::size_t(y) * out.width + kWindowWidth + 4 + x] =
            layer[std::size_t(y) * kWindowWidth + x] & 0xFFFFFF;
      }
    }
    win32test::SavePng(std::string(dir) + "/imm3d_camera.png", out);
  }
  ASSERT_EQ(layer.size(), generic.size());
  int differ = 0, covered = 0;
  for (std::size_t i = 0; i < layer.size(); ++i) {
    differ += MostChannelDiff(layer[i], generic[i]) > 8;
    covered += MostChannelDiff(layer[i], 0xFF203040) > 8;
  }
  EXPECT_GT(covered, int(layer.size() / 3)) << "the batch fills much of the view";
  EXPECT_LT(differ, int(layer.size() / 100)) << differ << " pixels differ";
}

}  // namespace
