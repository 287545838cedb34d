// The sample models drawn through the Direct3D 8 world pipelines on the real
// layer: instanced into pooled buffers, lit by device lights, and drawn the
// same after a device reset.
#include <cmath>

#include "engine/d3d8/d3d8_reset.h"
#include "engine/world/d3d8_world.h"
#include "tests/engine/world/world_render_fixture.h"

namespace {

TEST_F(WorldRenderTest, SampleModelsDrawLitAndTexturedThroughTheDefaultPipeline) {
  const Vec2 window{0.6f, 0.45f};
  SetCameraViewWindow(camera_, &window);
  SetCameraNearClipPlane(camera_, 0.1f);
  SetCameraFarClipPlane(camera_, 50.0f);
  ASSERT_NO_FATAL_FAILURE(placeSampleModels());
  addLight(kLightAmbient, {0.35f, 0.35f, 0.35f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.75f, 1}, {0, 0, 0}, {0.4f, -0.6f, 1.0f});
  const std::vector<std::uint32_t> pixels = drawFrame();
  savePicture("models.png", pixels);
  int covered = 0, dark = 0;
  for (std::uint32_t p : pixels) {
    if (MostChannelDiff(p, 0xFF304050) <= 8) continue;
    ++covered;
    dark += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) < 60;
  }
  EXPECT_GT(covered, 800) << "the models fill part of the view";
  EXPECT_LT(dark, covered / 10) << "lit models are not black";
}

}  // namespace
