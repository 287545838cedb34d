// Once a scene has been drawn, a frame of it allocates nothing: neither the
// engine (its memory table counts every block) nor the Direct3D 8 layer (the
// program's operator new counts every C++ allocation).
#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/frame/raster.h"
#include "tests/engine/world/world_render_fixture.h"
#include "tests/support/test_memory.h"

namespace {

std::atomic<long> g_news{0};

}  // namespace

// Replaced for the whole test program; they only count.
void* operator new(std::size_t size) {
  ++g_news;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

class FrameAllocationTest : public WorldRenderTest {
 protected:
  const MemoryFunctions* memoryFunctions() const override { return test_support::TestMemory::table(); }

  // Clear, the world, the present: what a frame of the game does.
  void frame() {
    const RGBA sky{0x8C, 0xB4, 0xE0, 0xFF};
    ASSERT_NE(ClearCamera(camera_, &sky, 3), nullptr);
    ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
    ASSERT_NE(RenderWorld(world_), nullptr);
    EndCameraUpdate(camera_);
    ASSERT_NE(ShowRaster(cameraRaster_, nullptr, 0), nullptr);
  }

  test_support::TestMemory memory_;
};

TEST_F(FrameAllocationTest, TheTenthFrameOfTheCourtWithModelsAllocatesNothing) {
  ASSERT_NO_FATAL_FAILURE(readCourtWorld());
  lookDownTheCourt();
  ASSERT_NO_FATAL_FAILURE(placeSampleModels({-900, 60, -200}, 3.0f));
  addLight(kLightAmbient, {0.4f, 0.4f, 0.4f, 1});
  addLight(kLightDirectional, {0.8f, 0.8f, 0.7f, 1}, {0, 0, 0}, {0.5f, -0.8f, -0.3f});
  for (int i = 0; i < 9; ++i) ASSERT_NO_FATAL_FAILURE(frame());

  const long engineBefore = memory_.allocations(), newsBefore = g_news;
  const d3d8test::CallCounts counts = [&] {
    const d3d8test::CallCounts before = d3d8test::Counts();
    frame();
    return d3d8test::Counts() - before;
  }();
  const long engineBlocks = memory_.allocations() - engineBefore, news = g_news - newsBefore;
  EXPECT_EQ(engineBlocks, 0) << "engine blocks allocated in the tenth frame";
  EXPECT_EQ(news, 0) << "C++ allocations in the tenth frame";
  // It was a frame of the scene, and the scene was already on the device.
  EXPECT_GT(counts.draws, 10u);
  EXPECT_EQ(counts.bufferUploads, 0u);
  EXPECT_EQ(counts.textureUploads, 0u);
}

}  // namespace
