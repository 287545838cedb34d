// The loading screen, the frame counter and the menu backdrop: the counter by
// itself; the screen and the backdrop on the Direct3D 8 layer over the sample
// pack, the screen through the view camera (loading_screen.png after five
// ticks) and the backdrop through the menu camera in two morph positions
// side by side (menu_backdrop.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "game/scene/screen/frame_counter.h"
#include "game/scene/screen/loading_screen.h"
#include "game/scene/screen/menu_backdrop.h"
#include "game_clock.h"
#include "handles/view_camera.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/game/scene/player_model_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/screen_pictures.h"
#include "ui/menu_camera.h"

namespace {

// --- frame counter -------------------------------------------------------------------

class FixedClock : public GameClock {
 public:
  std::uint32_t now = 0;
  std::uint32_t clockMilliseconds() override { return now; }
  float frameTime() override { return 0.02f; }
};

TEST(FrameCounter, LatchesOnceMoreThanASecondHasPassedAlsoAcrossTheClocksWrap) {
  struct Case {
    std::uint32_t last, now;
    bool latches;
  };
  const Case cases[] = {
      {5000, 5999, false},
      {5000, 6000, false},
      {5000, 6001, true},
      // the sum "last + 1000" of a signed clock would overflow here
      {0x7FFFFF00u, 0x80000200u, false},
      {0x7FFFFF00u, 0x80000300u, true},
      // across the wrap of the 32-bit clock
      {0xFFFFFE00u, 0x000001E0u, false},
      {0xFFFFFE00u, 0x000001EAu, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.now));
    FrameCounter counter;
    counter.clear();
    FixedClock clock;
    clock.now = c.last + 2000;  // the first latch happens at `last`
    counter.latchAt(c.last);
    for (int i = 0; i < 7; ++i) counter.countFrame();
    clock.now = c.now;
    EXPECT_EQ(counter.latch(clock), c.latches);
    EXPECT_EQ(counter.latchedCount(), c.latches ? 7 : 0);
    EXPECT_EQ(counter.count(), c.latches ? 0 : 7);
  }
  FrameCounter counter;
  counter.clear();
  EXPECT_EQ(counter.latchedCount(), 0);
  EXPECT_FALSE(counter.latchAt(1000));
  EXPECT_TRUE(counter.latchAt(1001));
}

// --- the screen and the backdrop on the device ------------------------------------

constexpr int kW = 640, kH = 480;

class ScreenTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kW, kH);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(view_.create(nullptr, kW, kH, true), 0);
    view_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
    view_.setClipPlanes(8000, 20);
  }
  void TearDown() override {
    screen_.release();
    backdrop_.release();
    if (menu_ != nullptr) {
      Frame* frame = GetCameraFrame(menu_);
      SetCameraFrameBuffer(menu_, nullptr);
      SetCameraZBuffer(menu_, nullptr);
      SetCameraFrame(menu_, nullptr);
      DestroyCamera(menu_);
      if (frame != nullptr) DestroyFrame(frame);
    }
    view_.release();
    d3d8test::ClearFailures();
    stopSamplePack();
  }
  // The menu camera as the front end sets it up, on the view camera's rasters.
  Camera* menuCamera() {
    if (menu_ == nullptr) {
      menu_ = CreateCamera();
      SetCameraFrame(menu_, CreateFrame());
      ui::SetupMenuCamera(menu_);
      SetCameraFrameBuffer(menu_, view_.camera()->frameBuffer);
      SetCameraZBuffer(menu_, view_.camera()->zBuffer);
    }
    return menu_;
  }
  static std::vector<std::uint32_t> ReadBack() {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kW);
    return pixels;
  }
  // A tick whose frame stays in the back buffer to be read: its present is refused.
  std::vector<std::uint32_t> tickAndRead() {
    d3d8test::InjectFailure("Present", D3DERR_INVALIDCALL);
    EXPECT_EQ(screen_.tick(), 0);
    d3d8test::ClearFailures();
    return ReadBack();
  }
  static void Save(const char* name, const std::vector<std::uint32_t>& pixels, int width) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = width;
    out.height = int(pixels.size()) / width;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Brightness(std::uint32_t p) { return std::max({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}); }
  // The brightest pixel of a box of the frame.
  static int Brightest(const std::vector<std::uint32_t>& f, int x0, int y0, int x1, int y1) {
    int most = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) most = std::max(most, Brightness(f[std::size_t(y * kW + x)]));
    return most;
  }

  player_test::TestSource source_;
  ViewCamera view_;
  LoadingScreen screen_;
  MenuBackdrop backdrop_;
  Camera* menu_ = nullptr;
};

TEST_F(ScreenTest, LoadingScreenTicksOnlyWhenShownAndShowsAtMostTenDots) {
  EXPECT_EQ(screen_.tick(), -1);  // no picture yet
  EXPECT_EQ(screen_.render(), -1);
  ASSERT_EQ(screen_.load(source_, &view_), 0);
  // Hidden, as the boot leaves it: nothing counted, nothing presented.
  screen_.setVisible(false);
  d3d8test::EnableCallLog(true);
  d3d8test::ClearCallLog();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(screen_.tick(), 0);
  const std::vector<std::string> log = d3d8test::CallLog();
  d3d8test::EnableCallLog(false);
  EXPECT_EQ(screen_.dots(), 0);
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& c) { return c.starts_with("Present"); }));
  EXPECT_EQ(screen_.render(), 0);  // nothing drawn while hidden

  ASSERT_EQ(screen_.setVisible(true), 0);
  // Outside a camera's update there is nothing to draw into.
  EXPECT_EQ(screen_.render(), -1);
  EXPECT_EQ(screen_.renderDots(3), -1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(screen_.tick(), 0);
  const std::vector<std::uint32_t> five = tickAndRead();
  EXPECT_EQ(screen_.dots(), 5);
  Save("loading_screen.png", five, kW);
  // The word at (54, 410), five dots from x = 230 on 16 apart, black elsewhere.
  EXPECT_GT(Brightest(five, 54, 410, 54 + makedata::kLoadingWidth, 410 + makedata::kLoadingHeight), 200);
  for (int d = 0; d < 10; ++d)
    EXPECT_EQ(Brightest(five, 230 + 16 * d + 6, 416, 230 + 16 * d + 10, 420) > 150, d < 5) << "dot " << d;
  EXPECT_LT(Brightest(five, 0, 0, kW, 400), 10);
  // The eleventh tick still shows ten.
  for (int i = 0; i < 5; ++i) screen_.tick();
  const std::vector<std::uint32_t> eleven = tickAndRead();
  EXPECT_EQ(screen_.dots(), 10);
  EXPECT_GT(Brightest(eleven, 230 + 16 * 9 + 6, 416, 230 + 16 * 9 + 10, 420), 150);
  EXPECT_LT(Brightest(eleven, 230 + 16 * 10, 410, kW, 430), 10);
  screen_.resetDots();
  EXPECT_EQ(screen_.dots(), 0);
}

TEST_F(ScreenTest, LoadingScreenWithoutItsPicturesFailsToLoad) {
  class Empty : public DataPathSource {
   public:
    int dataPath(std::string& out, std::string_view name) override {
      out = "data\\nowhere\\" + std::string(name);
      return 0;
    }
  } empty;
  EXPECT_EQ(screen_.load(empty, &view_), -1);
  EXPECT_EQ(screen_.tick(), -1);
}

Atomic* FirstAtomic(AtomicGroup* group) {
  if (group == nullptr) return nullptr;
  const std::vector<Atomic*> atomics = scene_test::AtomicsOf(group);
  return atomics.empty() ? nullptr : atomics.front();
}

// The positions of the backdrop's first atomic as the renderer blends them.
std::vector<Vec3> Blended(const Atomic* a) {
  const Geometry* g = a->geometry;
  const Interpolator& in = a->interpolator;
  const float t = in.position * in.recipTime;
  std::vector<Vec3> out;
  for (std::int32_t v = 0; v < g->vertexCount; ++v) {
    const Vec3& p = g->morphTargets[in.startTarget].positions[v];
    const Vec3& q = g->morphTargets[in.endTarget].positions[v];
    out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t});
  }
  return out;
}
float LargestMove(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float most = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::hypot(a[i].x - b[i].x, a[i].y - b[i].y, a[i].z - b[i].z));
  return most;
}

TEST_F(ScreenTest, BackdropMovesThroughItsTargetsAndWrapsSmoothly) {
  ASSERT_EQ(backdrop_.load(source_, menuCamera()), 0);
  EXPECT_EQ(backdrop_.load(source_, menuCamera()), 1);
  const int n = backdrop_.morphTargetCount();
  ASSERT_GE(n, 12);
  Atomic* first = FirstAtomic(backdrop_.model());
  ASSERT_NE(first, nullptr);
  // Half a target short of the last one's end: blending n - 1 into 0.
  backdrop_.update((float(n) - 0.5f) / MenuBackdrop::kTargetsPerSecond);
  EXPECT_EQ(first->interpolator.startTarget, n - 1);
  EXPECT_EQ(first->interpolator.endTarget, 0);
  EXPECT_NEAR(first->interpolator.position, 0.5f, 1e-3f);
  backdrop_.update(0.6f / MenuBackdrop::kTargetsPerSecond);
  EXPECT_EQ(first->interpolator.startTarget, 0);
  EXPECT_EQ(first->interpolator.endTarget, 1);
  EXPECT_NEAR(first->interpolator.position, 0.1f, 1e-3f);
  // Over a whole round in steps of a tenth of a target, the globe moves in
  // every step, and across the wrap no more than anywhere else.
  std::vector<float> moves;
  std::vector<Vec3> before = Blended(first);
  for (int step = 0; step < 10 * n; ++step) {
    backdrop_.update(0.1f / MenuBackdrop::kTargetsPerSecond);
    const std::vector<Vec3> now = Blended(first);
    moves.push_back(LargestMove(before, now));
    before = now;
  }
  std::vector<float> sorted = moves;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_GT(sorted.front(), 0.0f);
  EXPECT_LT(sorted.back(), 3 * sorted[sorted.size() / 2]);
}

TEST_F(ScreenTest, BackdropInTwoMorphPositionsBehindTheMenus) {
  ASSERT_EQ(backdrop_.load(source_, menuCamera()), 0);
  const RGBA ink{12, 16, 40, 255};
  std::vector<std::uint32_t> halves[2];
  for (int i = 0; i < 2; ++i) {
    backdrop_.update(i == 0 ? 0.0f : float(backdrop_.morphTargetCount()) / 4 / MenuBackdrop::kTargetsPerSecond);
    ASSERT_NE(ClearCamera(menuCamera(), &ink, 3), nullptr);
    ASSERT_NE(BeginCameraUpdate(menuCamera()), nullptr);
    backdrop_.render();
    EndCameraUpdate(menuCamera());
    halves[i] = ReadBack();
  }
  std::vector<std::uint32_t> both;
  for (int y = 0; y < kH; ++y)
    for (const auto& half : halves) both.insert(both.end(), half.begin() + y * kW, half.begin() + (y + 1) * kW);
  Save("menu_backdrop.png", both, 2 * kW);
  // The globe fills the middle of the screen and turns between the two.
  for (const auto& half : halves) {
    EXPECT_GT(Brightest(half, kW / 2 - 20, kH / 2 - 20, kW / 2 + 20, kH / 2 + 20), 60);
    EXPECT_LT(Brightest(half, 0, 0, 40, 40), 50);
  }
  int changed = 0;
  for (std::size_t p = 0; p < halves[0].size(); ++p) changed += halves[0][p] != halves[1][p];
  EXPECT_GT(changed, kW * kH / 50);
}

// The backdrop's own camera as the front end makes it: perspective, 15
// degrees each way, at the origin of the backdrop's world. The point light
// lies within its radius of the globe, in front of it: the globe's near side
// faces it and is brighter with the light white than black. (A globe wound
// inside out shows the inside of its far half, which faces away from the
// light, and drew the same either way.)
TEST_F(ScreenTest, BackdropPointLightReachesTheGlobe) {
  Camera* camera = CreateCamera();
  ASSERT_NE(camera, nullptr);
  SetCameraFrame(camera, CreateFrame());
  SetCameraFrameBuffer(camera, view_.camera()->frameBuffer);
  SetCameraZBuffer(camera, view_.camera()->zBuffer);
  SetCameraFarClipPlane(camera, 2000.0f);
  const float t = std::tan(15.0f * 3.14159265f / 180.0f);
  const Vec2 window{t, 0.75f * t};
  SetCameraViewWindow(camera, &window);
  ASSERT_EQ(backdrop_.load(source_, camera), 0);
  const RGBA ink{0, 0, 0, 255};
  auto draw = [&] {
    EXPECT_NE(ClearCamera(camera, &ink, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera), nullptr);
    backdrop_.render();
    EndCameraUpdate(camera);
    return ReadBack();
  };
  const std::vector<std::uint32_t> lit = draw();
  backdrop_.pointLight().setColourRgb(0, 0, 0);
  const std::vector<std::uint32_t> unlit = draw();
  backdrop_.pointLight().setColourRgb(1, 1, 1);
  std::vector<std::uint32_t> both;
  for (int y = 0; y < kH; ++y)
    for (const auto* half : {&lit, &unlit})
      both.insert(both.end(), half->begin() + y * kW, half->begin() + (y + 1) * kW);
  Save("menu_backdrop_lit.png", both, 2 * kW);
  // Summed over the globe's middle: the lit globe is brighter by a thirtieth
  // at least (its colours from the prelight come near white where the
  // light falls, and the rest is cut there).
  long litSum = 0, unlitSum = 0;
  for (int y = kH / 4; y < 3 * kH / 4; ++y)
    for (int x = kW / 4; x < 3 * kW / 4; ++x) {
      litSum += Brightness(lit[std::size_t(y * kW + x)]);
      unlitSum += Brightness(unlit[std::size_t(y * kW + x)]);
    }
  EXPECT_GT(litSum * 30, unlitSum * 31) << "lit " << litSum << ", unlit " << unlitSum;
  backdrop_.release();
  Frame* frame = GetCameraFrame(camera);
  SetCameraFrame(camera, nullptr);
  SetCameraFrameBuffer(camera, nullptr);
  SetCameraZBuffer(camera, nullptr);
  DestroyCamera(camera);
  if (frame != nullptr) DestroyFrame(frame);
}

TEST_F(ScreenTest, BackdropWithoutAtomicsOrWithFewerThanTwoTargetsStaysStill) {
  struct Case {
    const char* name;
    chunkwriter::AtomicGroupRecord group;
    int load;  // a geometry without targets is refused with the whole model
  };
  chunkwriter::AtomicGroupRecord empty = makedata::BackdropModel(2);
  empty.atomics.clear();
  Case cases[] = {{"no atomics", empty, 0},
                  {"no targets", makedata::BackdropModel(0), -1},
                  {"one target", makedata::BackdropModel(1), 0}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, c.group);
    source_.put("effects\\back.dff", w.take());
    MenuBackdrop backdrop;
    ASSERT_EQ(backdrop.load(source_, menuCamera()), c.load);
    EXPECT_EQ(backdrop.isLoaded(), c.load == 0);
    for (float dt : {0.1f, 2.5f}) backdrop.update(dt);
    EXPECT_EQ(backdrop.time(), 0.0f);
    if (Atomic* a = FirstAtomic(backdrop.model())) {
      EXPECT_EQ(a->interpolator.startTarget, 0);
      EXPECT_EQ(a->interpolator.endTarget, 0);
    }
    ASSERT_NE(BeginCameraUpdate(menuCamera()), nullptr);
    backdrop.render();
    EndCameraUpdate(menuCamera());
  }
}

}  // namespace
