// The TV camera in a dressed venue on the Direct3D 8 layer: a doubles rally
// framed from the camera's stand (build/test-artifacts/tv_camera.png), the
// screen positions it works with matching where the engine's camera draws
// the same points, and the ball with its blob shadow seen from it on every
// court surface (tv_ball_*.png).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/framework/dds_reader.h"
#include "engine/core/kernel/camera.h"
#include "engine/core/kernel/frame.h"
#include "engine/core/kernel/raster.h"
#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/camera/tv_camera.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/effects/model_effects.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_model.h"
#include "game/scene/shadow/blob_shadows.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "picture_helpers.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/support/game/sample_pack_test.h"
#include "tools/makedata/sample_player.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class TvCameraPicturesTest : public test_support::SamplePackTest {
 protected:
  void SetUp() override {
    startSamplePack(kWidth, kHeight);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(camera_.create(), 0);
    Raster* colour = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
    Raster* depth = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
    SetCameraFrameBuffer(camera_.camera(), colour);
    SetCameraZBuffer(camera_.camera(), depth);
    ASSERT_TRUE(colour != nullptr && depth != nullptr);
    camera_.setFarClip(30000);
    camera_.setNearClip(10);
    const Vec2 window{0.57735f, 0.57735f * 0.75f};  // the view camera's 60 degrees
    SetCameraViewWindow(camera_.camera(), &window);
    ASSERT_EQ(stadium_.loadSky(data_), 0);
    ASSERT_EQ(set_.loadGroupPacked(data_, "anims1", AnimationSet::kGroupPlay), 0);
  }
  void TearDown() override {
    for (auto& m : models_) m->removeFromWorld();
    models_.clear();
    for (ModelHolder& r : rackets_) r.model.destroy();
    if (stadium_.isLoaded()) camera_.removeFromWorld(stadium_.world());
    stadium_.unload();
    stadium_.unloadSky();
    set_.unloadGroup(AnimationSet::kGroupPlay);
    camera_.release();
    stopSamplePack();
  }

  // The venue as the match loads it, the TV camera set up as the play mode does.
  void openVenue(int row, const StadiumLoadParams* params = nullptr) {
    ASSERT_EQ(stadium_.load(data_, Stadium::info(row), params), 0);
    camera_.addToWorld(stadium_.world());
    ASSERT_EQ(DepthSortedDrawList::setupWorld(100, stadium_.world(), IsDepthSortedAtomic), 0);
    tv_.setFrame(camera_.frame());
    tv_.setCamera(&camera_);
    tv_.setAimX(20);
    ASSERT_EQ(tv_.setNearRadius(stadium_.cameraRadius()), 0);
    tv_.setPosition({3200, 1025, 0});
  }
  // A player at (x, z) facing the net, in its own body and racket.
  void addPlayer(int body, float x, float z) {
    const std::size_t i = models_.size();
    models_.push_back(std::make_unique<PlayerModel>());
    PlayerModel* m = models_.back().get();
    char heads[16];
    std::snprintf(heads, sizeof heads, "%s%02d", makedata::kPlayerHeadStems[0][body == 0 ? 0 : 1], int(i) + 2);
    ASSERT_EQ(m->buildFromFiles(data_, makedata::kPlayerBodies[0][body], heads, nullptr, -1, true), 0);
    ASSERT_EQ(m->setup(&set_), 0);
    if (i == 0) {
      ASSERT_EQ(LoadAccessoryModel(rackets_[0], data_, "rck01", true), 0);
    } else {
      ASSERT_EQ(ShareAccessoryModel(rackets_[i], rackets_[0]), 0);
    }
    m->setRacketSlot(0, &rackets_[i]);
    m->selectRacket(0, true);
    m->place(x, z, x < 0 ? 90.0f : 270.0f, 0);
    ASSERT_TRUE(m->playAnimation(0, 0.3f * float(i), 1, true, false));
    m->update();
    m->addToWorld(stadium_.world());
  }
  // The targets as the play mode hands them, one update per frame.
  void frameTargets(int frames) {
    ASSERT_EQ(tv_.setTargetCount(std::int32_t(models_.size())), 0);
    for (int f = 0; f < frames; ++f) {
      for (std::size_t i = 0; i < models_.size(); ++i)
        ASSERT_EQ(tv_.setTarget(models_[i]->rootPosition(), std::int32_t(i), 0), 0);
      tv_.update(0.02f, camera_.camera(), f == 0 ? 0 : 1);
    }
  }
  // The stand the camera stands in overlaps its near radius: not drawn.
  void hideNearStands() {
    for (Atomic* a : scene_test::AtomicsOf(stadium_.model()))
      if (AtomicUserId::get(a) == 3000 && tv_.overlapsNearRadius(*GetAtomicWorldBoundingSphere(a)))
        a->header.flags &= ~kAtomicRender;
  }
  template <class Extra>
  camera_test::Pixels draw(Extra extra) {
    const RGBA clear{255, 0, 255, 255};
    EXPECT_TRUE(camera_.clear(&clear, 3));
    EXPECT_TRUE(camera_.beginUpdate());
    EXPECT_EQ(stadium_.render(), 1);
    stadium_.fog().enable(camera_.camera());
    DepthSortedDrawList::flush(stadium_.world());
    stadium_.fog().disable();
    for (auto& m : models_) {
      EXPECT_EQ(m->render(true), 0);
      if (ModelHolder* r = m->currentRacketHolder(); r != nullptr && m->hasRacket()) r->model.render(true, false);
    }
    extra();
    EXPECT_TRUE(camera_.endUpdate());
    return camera_test::ReadBack();
  }

  stadium_test::PackData data_;
  Stadium stadium_;
  CameraHandle camera_;
  TvCamera tv_;
  AnimationSet set_;
  std::vector<std::unique_ptr<PlayerModel>> models_;
  ModelHolder rackets_[4];
};

TEST_F(TvCameraPicturesTest, ADoublesRallyFramedInADressedVenue) {
  openVenue(2);
  // the near pair at the far end's service line and baseline, the far pair spread
  addPlayer(0, -1150, 260);
  addPlayer(1, -520, -230);
  addPlayer(3, 1120, -300);
  addPlayer(5, 480, 250);
  frameTargets(30);
  hideNearStands();
  const camera_test::Pixels p = draw([] {});
  camera_test::Save("tv_camera.png", p);
  ASSERT_EQ(p.width, kWidth);
  int uncovered = 0;
  for (std::uint32_t c : p.rgb) uncovered += (c & 0xFFFFFF) == 0xFF00FF;
  EXPECT_EQ(uncovered, 0);
  // the camera came forward from its stand and every player is in the frame
  EXPECT_GT(tv_.forwardSteps(), 0);
  EXPECT_LT(tv_.currentPosition().x, 3200);
  for (std::size_t i = 0; i < models_.size(); ++i) {
    const Vec3d s = TvCamera::ProjectPoint(tv_.right(), tv_.up(), tv_.at(), tv_.currentPosition(), 0.57735f,
                                           0.57735f * 0.75f, Vec3dFromVec3(models_[i]->rootPosition()));
    EXPECT_GT(s.x, 80) << i;
    EXPECT_LT(s.x, 560) << i;
    EXPECT_GT(s.y, 60) << i;
    EXPECT_LT(s.y, 420) << i;
  }
  // the near clip keeps the nearest player whole
  EXPECT_GE(tv_.nearClip(), 1);
  EXPECT_LT(camera_.camera()->nearPlane, tv_.currentPosition().x - 1120);
}

// Small squares at points of the court, each facing the camera, drawn by the
// engine: their centres are where the TV camera's projection puts the points.
TEST_F(TvCameraPicturesTest, ProjectedPositionsMatchWhereTheEngineDraws) {
  openVenue(0);
  struct Rally {
    std::vector<Vec3> targets;
  };
  const std::vector<Rally> rallies = {
      {{{-1176, 0, 0}, {1176, 0, 0}}},
      {{{-1176, 0, 300}, {-650, 0, -400}, {1176, 0, -300}, {650, 0, 400}}},
      {{{1100, 0, 200}, {-1300, 0, 0}}},
      {{{-250, 0, 100}, {250, 0, -100}}},
  };
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  for (const Rally& r : rallies) {
    ASSERT_EQ(tv_.setTargetCount(std::int32_t(r.targets.size())), 0);
    for (std::size_t i = 0; i < r.targets.size(); ++i) ASSERT_EQ(tv_.setTarget(r.targets[i], std::int32_t(i), 0), 0);
    tv_.update(0.02f, camera_.camera(), 0);
    const double wx = camera_.camera()->viewWindow.x, wy = camera_.camera()->viewWindow.y;
    const camera_test::Pixels p = draw([&] {
      for (std::size_t i = 0; i < r.targets.size(); ++i) {
        // 6 units across, in the view's plane at the point
        const Vec3d c = Vec3dFromVec3(r.targets[i]);
        auto corner = [&](double a, double b) {
          return Vec3FromVec3d(AddVec3d(c, AddVec3d(ScaleVec3d(tv_.right(), a), ScaleVec3d(tv_.up(), b))));
        };
        EXPECT_TRUE(camera_test::Quad(corner(-3, -3), corner(3, -3), corner(3, 3), corner(-3, 3), colours[i]));
      }
    });
    ASSERT_EQ(p.width, kWidth);
    for (std::size_t i = 0; i < r.targets.size(); ++i) {
      SCOPED_TRACE(i);
      double sx = 0, sy = 0;
      int n = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
          if (p.at(x, y) == (colours[i] & 0xFFFFFF)) {
            sx += x + 0.5;
            sy += y + 0.5;
            ++n;
          }
      ASSERT_GT(n, 0);
      const Vec3d s = TvCamera::ProjectPoint(tv_.right(), tv_.up(), tv_.at(), tv_.currentPosition(), wx, wy,
                                             Vec3dFromVec3(r.targets[i]));
      EXPECT_NEAR(sx / n, s.x, 1.0);
      EXPECT_NEAR(sy / n, s.y, 1.0);
    }
  }
}

// The ball in flight at the far baseline, as the match shows it: the model
// lit (the trail binds it so), its blob on the court below. What the ball
// and its blob change against the same picture without them is its
// footprint; their colour against the court behind is its contrast.
TEST_F(TvCameraPicturesTest, TheBallAndItsBlobStandOutAtTheFarBaselineOnEverySurface) {
  ASSERT_EQ(InstallDdsReader(), 0);
  BlobShadows blobs;
  ASSERT_EQ(blobs.load(data_), 0);
  stadium_.setBlobShadows(&blobs);
  ModelHolder ball;
  ASSERT_EQ(LoadAccessoryModel(ball, data_, "ball", true), 0);
  BallTrail trail;
  trail.init(ball.model.group(), 1.0f);
  ASSERT_GE(blobs.addCaster(ball.model.group(), nullptr, 1.5f), 0);
  struct Case {
    int row, court;
    const char* name;
  };
  const Case cases[] = {{3, kCourtCarpet, "carpet"},
                        {3, kCourtSynthetic, "synthetic"},
                        {3, kCourtClay, "clay"},
                        {3, kCourtGrass, "grass"},
                        {7, kCourtClay, "floodlit_clay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StadiumLoadParams params;
    params.courtType = c.court;
    openVenue(c.row, &params);
    // a singles rally: the camera frames both baselines
    const Vec3 ends[2] = {{-1176, 0, 0}, {1176, 0, 0}};
    ASSERT_EQ(tv_.setTargetCount(2), 0);
    for (int f = 0; f < 30; ++f) {
      for (int i = 0; i < 2; ++i) ASSERT_EQ(tv_.setTarget(ends[i], i, 0), 0);
      tv_.update(0.02f, camera_.camera(), f == 0 ? 0 : 1);
    }
    hideNearStands();
    Frame* frame = GetGroupFrame(ball.model.group());
    Matrix m;
    SetMatrixIdentity(&m);
    m.pos = Vec3{-1100, 60, 200};
    TransformFrame(frame, &m, kCombineReplace);
    // in the venue's world, as the match adds it
    auto drawn = [&](bool withBall) {
      if (withBall) AddGroupToWorld(stadium_.world(), ball.model.group());
      SyncDirtyFrames();
      const camera_test::Pixels p = draw([&] {
        if (withBall) blobs.render();
      });
      if (withBall) RemoveGroupFromWorld(stadium_.world(), ball.model.group());
      return p;
    };
    const camera_test::Pixels court = drawn(false);
    const camera_test::Pixels shown = drawn(true);
    camera_test::Save(std::string("tv_ball_") + c.name + ".png", shown);
    ASSERT_EQ(shown.width, kWidth);
    int ballPixels = 0, shadowPixels = 0;
    double ballContrast = 0;
    auto luma = [](std::uint32_t rgb) {
      return 0.299 * double(rgb >> 16 & 0xFF) + 0.587 * double(rgb >> 8 & 0xFF) + 0.114 * double(rgb & 0xFF);
    };
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t a = court.at(x, y), b = shown.at(x, y);
        if (a == b) continue;
        const double d = luma(b) - luma(a);
        if (d > 0) {
          ++ballPixels;
          ballContrast += d;
        } else if (d < -8) {
          ++shadowPixels;
        }
      }
    // several pixels, each clearly brighter than the court behind it
    EXPECT_GE(ballPixels, 6);
    EXPECT_GT(ballPixels > 0 ? ballContrast / ballPixels : 0, 40.0);
    EXPECT_GE(shadowPixels, 4) << "the blob shows on the court";
    if (stadium_.isLoaded()) camera_.removeFromWorld(stadium_.world());
    stadium_.unload();
  }
  stadium_.setBlobShadows(nullptr);
  ball.model.destroy();
  blobs.unload();
  UninstallDdsReader();
}

}  // namespace
