// The dressed venues of the sample pack, drawn by the Direct3D 8 layer as a
// match draws the stadium (build/test-artifacts/): lines, net, chairs,
// umpire, line and net judges and ball kids close up (court_dressing.png);
// the four court types on one venue (court_surfaces.png); one crowd in two
// clapping frames (crowd_a.png, crowd_b.png), and what the crowd costs the
// device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/player_scene.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
using Pixels = std::vector<std::uint32_t>;

class PackData : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

class CourtDressingPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(view_.open(kWidth, kHeight));
    ASSERT_EQ(stadium_.loadSky(data_), 0);
    ASSERT_EQ(stadium_.loadCrowdTextures(data_), 0);
  }
  void TearDown() override {
    closeVenue();
    stadium_.releaseCrowdTextures();
    stadium_.unloadSky();
    view_.close();
    stopSamplePack();
  }

  // As the match's loading state does: the venue, then its crowd.
  bool openVenue(const char* folder, const StadiumLoadParams& params, float seating = 100) {
    closeVenue();
    const StadiumInfo* info = Stadium::findInfo(folder);
    if (info == nullptr || stadium_.load(data_, info, &params) != 0) return false;
    if (info->crowdStyle == 1)
      stadium_.setupCrowd(1, 0xDEADBABE, 1.0f, 1.0f);
    else
      stadium_.setupCrowd(0, 0xDEADBABE, seating * 0.0037499529f, 0.2f);
    World* world = stadium_.world();
    EXPECT_EQ(DepthSortedDrawList::setupWorld(100, world, IsDepthSortedAtomic), 0);
    RemoveCameraFromWorld(view_.world(), view_.camera());
    AddCameraToWorld(world, view_.camera());
    return true;
  }
  void closeVenue() {
    if (!stadium_.isLoaded()) return;
    RemoveCameraFromWorld(stadium_.world(), view_.camera());
    AddCameraToWorld(view_.world(), view_.camera());
    stadium_.unload();
  }

  Pixels frame(const std::function<void()>& draw) {
    const RGBA clear{140, 180, 224, 255};
    EXPECT_NE(ClearCamera(view_.camera(), &clear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(view_.camera()), nullptr);
    draw();
    EndCameraUpdate(view_.camera());
    Pixels pixels;
    UINT w = 0, h = 0;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h));
    return pixels;
  }
  // The stadium as the match draws it, with the depth-sorted net.
  Pixels match() {
    return frame([&] {
      stadium_.render();
      DepthSortedDrawList::flush(stadium_.world());
    });
  }
  static void Save(const char* name, const Pixels& pixels, int width = kWidth) {
    const char* dir = std::getenv("CM_TEST_ARTIFACTS");
    if (dir == nullptr) return;
    win32test::Picture out;
    out.width = width;
    out.height = int(pixels.size()) / width;
    for (std::uint32_t p : pixels) out.pixels.push_back(p & 0xFFFFFF);
    EXPECT_TRUE(win32test::SavePng(std::string(dir) + "/" + name, out));
  }
  static int Differing(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
  }

  makedata::CourtView view_;
  PackData data_;
  Stadium stadium_;
};

TEST_F(CourtDressingPicturesTest, TheOfficialsNetAndLinesStandOnTheVenue) {
  StadiumLoadParams params;
  params.menOnly = 1;
  ASSERT_TRUE(openVenue("stad01", params));
  CourtObjects& dressing = stadium_.courtObjects();
  ASSERT_TRUE(dressing.isLoaded());
  ASSERT_TRUE(dressing.net().isLoaded());
  ASSERT_FALSE(dressing.umpire().isEmpty());

  // a serve call under way, the ball near the far baseline, the net just hit
  dressing.setBallPosition(Vec3{900, 80, -300});
  dressing.startCall(false, true, true);
  stadium_.shakeNet(Vec3{0, 60, -100});
  for (int i = 0; i < 3; ++i) stadium_.update(0.04f);
  view_.look({1250, 230, -1450}, {350, 110, -350}, 1500);
  const Pixels dressed = match();
  Save("court_dressing.png", dressed);

  // without the dressing the same view shows the bare court
  dressing.unload();
  const Pixels bare = match();
  EXPECT_GT(Differing(dressed, bare), kWidth * kHeight / 40) << "the officials, chairs and net show";
}

TEST_F(CourtDressingPicturesTest, TheFourCourtTypesOnOneVenue) {
  // a grass venue, so that every type may be chosen; four quarter pictures
  // in one: carpet, synthetic (top), clay, grass (bottom)
  Pixels all(std::size_t(kWidth) * kHeight, 0);
  Pixels quarters[4];
  for (int type = 0; type < 4; ++type) {
    StadiumLoadParams params;
    params.courtType = type;
    ASSERT_TRUE(openVenue("stad04", params));
    ASSERT_EQ(stadium_.courtSurface().courtType(), type);
    view_.look({-2300, 700, -1500}, {-200, 0, 0}, 3000);
    quarters[type] = match();
    const int ox = (type % 2) * kWidth / 2, oy = (type / 2) * kHeight / 2;
    for (int y = 0; y < kHeight / 2; ++y)
      for (int x = 0; x < kWidth / 2; ++x) {
        // the mean of the four pixels the quarter's pixel covers
        std::uint32_t r = 0, g = 0, b = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const std::uint32_t p = quarters[type][std::size_t(2 * y + dy) * kWidth + std::size_t(2 * x + dx)];
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
          }
        all[std::size_t(oy + y) * kWidth + std::size_t(ox + x)] = (r / 4) << 16 | (g / 4) << 8 | (b / 4);
      }
  }
  Save("court_surfaces.png", all);
  // the court at the middle of each view takes its type's colour
  auto centre = [&](const Pixels& p) { return p[std::size_t(kHeight * 3 / 5) * kWidth + kWidth / 2] & 0xFFFFFF; };
  const std::uint32_t clay = centre(quarters[2]), grass = centre(quarters[3]), carpet = centre(quarters[0]);
  EXPECT_GT((clay >> 16) & 0xFF, clay & 0xFF) << "clay is red-brown";
  EXPECT_GT((grass >> 8) & 0xFF, (grass >> 16) & 0xFF) << "grass is green";
  EXPECT_GT(carpet & 0xFF, (carpet >> 16) & 0xFF) << "this venue's carpet is blue";
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) EXPECT_GT(Differing(quarters[a], quarters[b]), kWidth * kHeight / 10) << a << b;
}

TEST_F(CourtDressingPicturesTest, OneCrowdInTwoClapFramesDiffersWhereTheCrowdIs) {
  StadiumLoadParams params;
  params.courtType = 2;
  ASSERT_TRUE(openVenue("stad19", params, 100));
  Crowd& crowd = stadium_.crowd();
  ASSERT_TRUE(crowd.hasModel());
  ASSERT_GT(crowd.takenSeats(), 100);
  view_.look({0, 350, 200}, {0, 480, 1700}, 2200);
  // as the match audio listener starts a reaction: kinds 1 and 2 by turns
  for (int g = 0; g < Crowd::kGroups; ++g) ASSERT_EQ(stadium_.setCrowdReaction(g, 1 + g % 2, 0, 30), 0);
  stadium_.update(0.0f);
  const Pixels a = match();
  Save("crowd_a.png", a);
  stadium_.update(0.1f);
  const Pixels b = match();
  Save("crowd_b.png", b);
  // where the crowd is: what changes when it is hidden
  crowd.model().clearAtomicFlags(kAtomicRender);
  const Pixels none = match();
  crowd.model().setAtomicFlags(kAtomicRender);
  int changed = 0, outside = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] & 0xFFFFFF) == (b[i] & 0xFFFFFF)) continue;
    ++changed;
    outside += (a[i] & 0xFFFFFF) == (none[i] & 0xFFFFFF) && (b[i] & 0xFFFFFF) == (none[i] & 0xFFFFFF);
  }
  EXPECT_GT(changed, kWidth * kHeight / 50) << "the spectators clap";
  EXPECT_EQ(outside, 0) << "nothing but the crowd moves";
  EXPECT_GT(Differing(a, none), kWidth * kHeight / 5) << "the crowd fills the stand";
}

TEST_F(CourtDressingPicturesTest, TheCrowdCostsTheSameTextureChangesWhateverTheSeats) {
  auto textureSets = [&](float seating) {
    StadiumLoadParams params;
    EXPECT_TRUE(openVenue("stad19", params, seating));
    view_.look({0, 300, -300}, {0, 450, 1800}, 4000);
    stadium_.update(0.04f);
    d3d8test::ClearCallLog();
    d3d8test::EnableCallLog(true);
    frame([&] { stadium_.crowd().model().render(true, false); });
    d3d8test::EnableCallLog(false);
    int sets = 0;
    for (const std::string& call : d3d8test::CallLog()) sets += call.rfind("SetTexture(", 0) == 0 ? 1 : 0;
    return std::pair{sets, stadium_.crowd().takenSeats()};
  };
  const auto [few, fewSeats] = textureSets(20);
  const auto [many, manySeats] = textureSets(100);
  ASSERT_LT(fewSeats * 2, manySeats);
  // at most one texture per material of each stand: the four groups and the
  // empty seat, however many seats are taken
  const int atomics = stadium_.crowd().model().atomicCount();
  EXPECT_LE(few, Crowd::kMaterials * atomics);
  EXPECT_LE(many, Crowd::kMaterials * atomics);
  EXPECT_LT(many, manySeats / 10);
}

}  // namespace
