// Every venue as the match draws it, on the Direct3D 8 layer: from the TV
// camera's stand at (3200, 1025, 0) towards the court, under its sky with its
// lights, fog, flares, spot effect and reflections
// (build/test-artifacts/venue_stad01.png .. venue_stad32.png), and the light
// editor's gizmos over a venue (light_editor.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Include/keyboard_mouse_reader.h"
#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/game_extensions.h"
#include "game/scene/stadium/debug_lines.h"
#include "game/scene/stadium/environment_maps.h"
#include "game/scene/stadium/light_editor.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"
#include "venue_fixture.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr RGBA kClear{255, 0, 255, 255};  // what nothing drawn looks like

class VenuePicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    camera_ = CreateCamera();
    colour_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
    depth_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
    ASSERT_TRUE(camera_ != nullptr && colour_ != nullptr && depth_ != nullptr);
    SetCameraFrame(camera_, CreateFrame());
    SetCameraFrameBuffer(camera_, colour_);
    SetCameraZBuffer(camera_, depth_);
    // The far plane first: the new camera's is 10, and a near plane equal to
    // it is refused (the camera then keeps its 0.05, and depth fights).
    SetCameraFarClipPlane(camera_, 30000);
    SetCameraNearClipPlane(camera_, 10);
    ASSERT_EQ(camera_->nearPlane, 10.0f);
    const Vec2 window{0.57735f, 0.57735f * kHeight / kWidth};  // 60 degrees across
    SetCameraViewWindow(camera_, &window);
    ASSERT_EQ(stadium_.loadSky(data_), 0);
    ASSERT_EQ(stadium_.loadCrowdTextures(data_), 0);
  }
  void TearDown() override {
    closeVenue();
    stadium_.unloadSky();
    stadium_.releaseCrowdTextures();
    if (camera_ != nullptr) {
      Frame* frame = GetCameraFrame(camera_);
      SetCameraFrame(camera_, nullptr);
      DestroyCamera(camera_);
      DestroyFrame(frame);
    }
    if (colour_ != nullptr) DestroyRaster(colour_);
    if (depth_ != nullptr) DestroyRaster(depth_);
    stopSamplePack();
  }

  // Loads the venue as the match's loading state does: a men's match on the
  // venue's first court type, the crowd of a full seating.
  bool openVenue(int row) {
    closeVenue();
    const StadiumInfo* info = Stadium::info(row);
    StadiumLoadParams params;
    params.menOnly = row % 2;
    params.courtType = info->defaultCourt;
    if (stadium_.load(data_, info, &params) != 0) return false;
    if (info->crowdStyle == 1)
      stadium_.setupCrowd(1, 0xDEADBABE, 1.0f, 1.0f);
    else
      stadium_.setupCrowd(0, 0xDEADBABE, 100 * 0.0037499529f, 0.2f);
    // as the training loader draws the training courts' lines
    if (row >= 24) stadium_.props().dressLines(EdgeLineColour());
    World* world = stadium_.world();
    AddCameraToWorld(world, camera_);
    inWorld_ = true;
    EXPECT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
    Light* sun = FindDirectionalLight(world);
    environment_.setFrames(GetCameraFrame(camera_), sun != nullptr ? GetLightFrame(sun) : GetCameraFrame(camera_));
    environment_.bindWorld(world);
    return true;
  }
  void closeVenue() {
    if (!stadium_.isLoaded()) return;
    if (inWorld_) RemoveCameraFromWorld(stadium_.world(), camera_);
    inWorld_ = false;
    environment_.release();
    stadium_.unload();
  }
  // The TV camera hides the stand it stands in.
  void hideTvStands() {
    for (Atomic* a : scene_test::AtomicsOf(stadium_.model()))
      if (AtomicUserId::get(a) == 3000) a->header.flags &= ~kAtomicRender;
  }
  void look(const Vec3& eye, const Vec3& target) { makedata::LookAlong(GetCameraFrame(camera_), eye, target - eye); }

  // One match frame: the stadium, the flares and the depth-sorted list under
  // the fog, the spot effect; then what the caller draws on top.
  template <class Extra>
  std::vector<std::uint32_t> frame(Extra extra) {
    EXPECT_NE(ClearCamera(camera_, &kClear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera_), nullptr);
    environment_.update();
    EXPECT_EQ(stadium_.render(), 1);
    if (stadium_.flares().hasFlares()) stadium_.flares().render();
    stadium_.fog().enable(camera_);
    DepthSortedDrawList::flush(stadium_.world());
    stadium_.fog().disable();
    if (stadium_.spotEffect().hasTexture()) stadium_.spotEffect().render();
    extra();
    EndCameraUpdate(camera_);
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    EXPECT_EQ(int(w), kWidth);
    return pixels;
  }
  std::vector<std::uint32_t> frame() {
    return frame([] {});
  }

  static void Save(const std::string& name, const std::vector<std::uint32_t>& pixels) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = kWidth;
    out.height = int(pixels.size()) / kWidth;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y) {
    return pixels[std::size_t(y) * kWidth + std::size_t(x)] & 0xFFFFFF;
  }
  static int Uncovered(const std::vector<std::uint32_t>& pixels) {
    int n = 0;
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFF) == 0xFF00FF;
    return n;
  }

  bool inWorld_ = false;
  stadium_test::PackData data_;
  Stadium stadium_;
  EnvironmentMaps environment_;
  Camera* camera_ = nullptr;
  Raster* colour_ = nullptr;
  Raster* depth_ = nullptr;
};

TEST_F(VenuePicturesTest, EveryVenueFromTheTvCamerasStand) {
  for (int row = 0; row < kStadiumCount; ++row) {
    const StadiumInfo* info = Stadium::info(row);
    SCOPED_TRACE(info->folder);
    ASSERT_TRUE(openVenue(row));
    hideTvStands();
    look({3200, 1025, 0}, {0, 0, 0});
    const std::vector<std::uint32_t> pixels = frame();
    Save(std::string("venue_") + info->folder + ".png", pixels);
    // the sky stays behind everything and leaves nothing uncovered; the
    // court lies at the centre of the view
    EXPECT_EQ(Uncovered(pixels), 0);
    EXPECT_NE(At(pixels, kWidth / 2, kHeight / 2), 0u);
  }
}

// Pixels of a and b whose channels differ by more than `levels`.
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int levels) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16})
      if (std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)) > levels) {
        ++n;
        break;
      }
  return n;
}

void SetShownFlag(AtomicGroup* group, bool shown) {
  for (Atomic* a : scene_test::AtomicsOf(group))
    a->header.flags = std::uint8_t(shown ? a->header.flags | kAtomicRender : a->header.flags & ~kAtomicRender);
}

TEST_F(VenuePicturesTest, TheFixedDressingMergedLooksAsItsPiecesInFewerDraws) {
  // a hall, the floodlit clay venue (lit chairs under local lights) and a
  // training court with its lines props
  for (const int row : {0, 7, 24}) {
    SCOPED_TRACE(Stadium::info(row)->folder);
    ASSERT_TRUE(openVenue(row));
    if (row >= 24) stadium_.props().dressLines(EdgeLineColour());
    const StaticDressing& merged = stadium_.staticDressing();
    ASSERT_NE(merged.group(), nullptr);
    ASSERT_GE(merged.pieceCount(), 2);
    // only the pieces meet the ball
    for (Atomic* a : scene_test::AtomicsOf(merged.group())) EXPECT_EQ(a->header.flags & kAtomicCollisionTest, 0);
    auto counted = [this](std::uint64_t& draws) {
      const d3d8test::CallCounts before = d3d8test::Counts();
      std::vector<std::uint32_t> pixels = frame();
      draws = d3d8test::Counts().draws - before.draws;
      return pixels;
    };
    // the whole court from above: every piece in view
    look({-2600, 900, 1500}, {100, 60, 0});
    std::uint64_t mergedDraws = 0, pieceDraws = 0;
    const std::vector<std::uint32_t> wide = counted(mergedDraws);
    EXPECT_TRUE(merged.drawsMerged());
    // the copy hidden: the pieces draw themselves, one by one
    SetShownFlag(merged.group(), false);
    const std::vector<std::uint32_t> wideAlone = counted(pieceDraws);
    EXPECT_FALSE(merged.drawsMerged());
    EXPECT_LE(mergedDraws + std::uint64_t(merged.pieceCount()) / 2, pieceDraws);
    // the same picture but where a vertex in world space rounds an edge
    // pixel the other way
    EXPECT_LE(Differing(wide, wideAlone, 2), 16);

    // close to one piece, the rest of the dressing behind it
    Atomic* piece = merged.pieces().front();
    const BoundingSphere s = *GetAtomicWorldBoundingSphere(piece);
    const float d = 3 * s.radius + 150;
    look({s.centre.x + d, s.centre.y + d, s.centre.z + d}, s.centre);
    const std::vector<std::uint32_t> alone = frame();
    SetShownFlag(merged.group(), true);
    const std::vector<std::uint32_t> together = frame();
    EXPECT_LE(Differing(together, alone, 2), 16);
    SetShownFlag(merged.group(), false);

    // A piece hidden stays hidden while the copy is shown.
    SetShownFlag(piece->group, false);
    const std::vector<std::uint32_t> hiddenAlone = frame();
    SetShownFlag(merged.group(), true);
    const std::vector<std::uint32_t> hiddenTogether = frame();
    EXPECT_GT(Differing(alone, hiddenAlone, 2), 200) << "the piece is in view";
    EXPECT_EQ(Differing(hiddenTogether, hiddenAlone, 0), 0);
    SetShownFlag(piece->group, true);
    EXPECT_EQ(Differing(frame(), together, 0), 0) << "shown again, merged again";
  }
}

class NoKeys : public KeyboardMouseReader {
 public:
  bool keyDown(int index) const override { return index == held; }
  bool mouseButton(int) const override { return false; }
  int mouseX() const override { return 0; }
  int mouseY() const override { return 0; }
  int held = 0;
};

TEST_F(VenuePicturesTest, TheLightEditorsGizmosOverAVenue) {
  // a hall: its lamps are point and spot lights
  float modulators[8] = {}, colours[32] = {};
  stadium_.setLightEditArrays(modulators, colours);
  ASSERT_TRUE(openVenue(0));
  ASSERT_GT(stadium_.lightCount(), 0);
  LightEditor editor;
  editor.bind(stadium_.lights(), stadium_.lightCount(), modulators, colours);
  // select the first spot light
  NoKeys keys;
  DebugLineBuffer lines;
  for (int i = 0; i < stadium_.lightCount(); ++i) {
    const Light* l = stadium_.lights()[editor.selected()].light();
    if (l->header.subType == kLightSpot || l->header.subType == kLightSoftSpot) break;
    keys.held = LightEditor::kNextLight;
    editor.drawGizmos(keys, lines);
    keys.held = 0;
    editor.drawGizmos(keys, lines);
  }
  // lowered 3 m out of its lamp, as a developer would move it
  keys.held = LightEditor::kPosYDown;
  for (int i = 0; i < 30; ++i) editor.drawGizmos(keys, lines);
  keys.held = 0;
  lines.reset();
  editor.drawGizmos(keys, lines);
  ASSERT_GT(lines.count(), 2 * stadium_.lightCount());
  const Light* selected = stadium_.lights()[editor.selected()].light();
  const Vec3 p = GetLightFrame(selected)->model.pos;
  // close enough to see the selected light's cross; its radius circles sweep the hall
  look({p.x + 500, p.y - 250, p.z + 650}, p);
  const std::vector<std::uint32_t> plain = frame();
  DebugTextHandle text;
  ASSERT_EQ(text.create(nullptr, nullptr), 0);
  const std::vector<std::uint32_t> pixels = frame([&] {
    lines.draw();
    editor.printSelected(text);
  });
  Save("light_editor.png", pixels);
  // Nothing fights: the frame is the same with the near plane ten times as
  // far (the wall band 6 cm off the far wall, the scoreboard on its wall).
  SetCameraNearClipPlane(camera_, 100);
  const std::vector<std::uint32_t> nearer = frame([&] {
    lines.draw();
    editor.printSelected(text);
  });
  SetCameraNearClipPlane(camera_, 10);
  int fighting = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) fighting += (pixels[i] & 0xFFFFFF) != (nearer[i] & 0xFFFFFF);
  EXPECT_LT(fighting, 100) << "pixels that change with the near plane";
  int yellow = 0, red = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if ((pixels[i] & 0xFFFFFF) == (plain[i] & 0xFFFFFF)) continue;
    yellow += (pixels[i] & 0xFFFFFF) == LightEditor::kSelectedColour;
    red += (pixels[i] & 0xFFFFFF) == LightEditor::kRadiusColour;
  }
  EXPECT_GT(yellow, 100) << "the selected light's cross";
  EXPECT_GT(red, 100) << "its radius circles";
  // the readout at the text position (10, 10): six lines for a spot light
  int readout = 0;
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 200; ++x) readout += At(pixels, x, y) != At(plain, x, y);
  EXPECT_GT(readout, 1000);
}

}  // namespace
