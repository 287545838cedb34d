// Pictures of the trainings on their venues: the box in its zone with the
// trainee serving (training_box.png), the robot throwing over its target
// (training_robot.png), and every aid on one court (training_aids.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/world/placement.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/sim/training/box_training.h"
#include "game/sim/training/robot_training.h"
#include "game/sim/training/slider_target.h"
#include "game/sim/training/standing_targets.h"
#include "handles/view_camera.h"
#include "tests/game/scene/camera/picture_helpers.h"
#include "tests/game/sim/training/training_venue.h"

namespace {

using training_test::TrainingVenue;
// The height is 0.75 of the width, the same ratio that draw gives the view window.
constexpr int kWidth = 640, kHeight = 480;

class TrainingPictures : public training_test::TrainingPackTest {
 protected:
  void SetUp() override {
    startTrainingPack(kWidth, kHeight);
    // A skip or fatal failure inside the helper returns only from the helper, so it has to be
    // checked here before the pack is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(set.loadGroupPacked(pack, "anims1", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(view.create(nullptr, kWidth, kHeight, true), 0);
  }
  // GoogleTest calls this even when SetUp skipped or failed. It releases in the reverse order of
  // SetUp, with the pack last.
  void TearDown() override {
    view.release();
    set.unloadGroup(AnimationSet::kGroupPlay);
    stopTrainingPack();
  }
  // The stadium and what the mode draws, from eye to target.
  camera_test::Pixels draw(Stadium& stadium, const Vec3& eye, const Vec3& target, const std::function<void()>& extra) {
    // This sky colour passes none of the four colour tests below, as its red of 150 is too low for
    // each, so bare background adds nothing to their counts.
    static const RGBA kClear{150, 190, 230, 255};
    // The view outlives each test's stadium, so the camera joins the world for one picture only
    // and leaves it again before the stadium is unloaded.
    AddCameraToWorld(stadium.world(), view.camera());
    view.setViewWindow(nullptr, TanHalfAngle(40), 0.75f);
    view.handle().setFarClip(20000);
    view.handle().setNearClip(20);
    LookFrom(view.handle().frame(), eye, target);
    // Has to follow LookFrom, which moves the camera's frame, and come before the camera update
    // starts drawing with it.
    SyncDirtyFrames();
    Camera* camera = view.camera();
    // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
    EXPECT_NE(ClearCamera(camera, &kClear, 3), nullptr);
    EXPECT_NE(BeginCameraUpdate(camera), nullptr);
    stadium.render();
    // The sorted list is drawn after the stadium, and the caller's extra drawing comes last, still
    // inside the camera update.
    DepthSortedDrawList::flush(stadium.world());
    if (extra) extra();
    EndCameraUpdate(camera);
    RemoveCameraFromWorld(stadium.world(), view.camera());
    return camera_test::ReadBack();
  }
  static int Matching(const camera_test::Pixels& p, bool (*test)(std::uint32_t)) {
    int n = 0;
    // The mask drops the top byte, so the tests see only red, green and blue; each match adds 1.
    for (std::uint32_t c : p.rgb) n += test(c & 0xFFFFFF);
    return n;
  }
  training_test::TrainingPack packs() { return {&pack, &set}; }
  AnimationSet set;
  ViewCamera view;
};

bool Reddish(std::uint32_t c) {
  const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
  return r > 150 && g < 110 && b < 90;
}
// Overlaps with Reddish: 200, 100, 50 passes both. Each picture therefore asks only for the
// colours it expects.
bool Orange(std::uint32_t c) {
  const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
  return r > 170 && g > 80 && g < 160 && b < 70;
}
// The target's flashing centre.
bool PaleYellow(std::uint32_t c) {
  const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
  return r > 220 && g > 210 && b > 100 && b < 200;
}
// Blue below 90 keeps this apart from PaleYellow, which needs blue above 100.
bool Yellow(std::uint32_t c) {
  const int r = int(c >> 16) & 255, g = int(c >> 8) & 255, b = int(c) & 255;
  return r > 180 && g > 160 && b < 90;
}

TEST_F(TrainingPictures, TheBoxInItsZoneAndTheTraineeServing) {
  TrainingVenue v;
  ASSERT_EQ(v.build(packs(), 0, 0, 100, &view), 0);
  auto& game = static_cast<BoxTraining&>(*v.mode);
  bool serving = false;
  // The limit ends a run in which no serve comes; 3000 frames of 16 to 40 ms are at least 48 s of
  // play.
  for (int i = 0; i < 3000 && !serving; ++i) {
    v.step([&] {
      v.pad.clear();
      // SkipIntro returns true as long as the intro runs and then owns the button. The serve is
      // pressed only after that, and clearing the pad each frame means a press lasts only while it
      // is asked for.
      if (!training_test::SkipIntro(game, v.pad, v.clock) && v.trainee.state == TennisPlayer::kServing)
        v.pad.normal = 1;
    });
    // The venue's step does not update the player model, so the picture tests do it after each
    // step.
    v.body.update();
    // Just after the toss, the ball over the trainee's head.
    serving = (v.trainee.currentAnimation() == 17 || v.trainee.currentAnimation() == 18) && v.trainee.tossDone &&
              game.ball(0)->position().y > 2.6;
  }
  ASSERT_TRUE(serving);
  const camera_test::Pixels p = draw(v.stadium, {2000, 420, 500}, {-300, 40, -150}, [&] { v.mode->render(); });
  camera_test::Save("training_box.png", p);
  // The first box is box 0, red-orange, in the far service box.
  EXPECT_GT(Matching(p, Reddish), 200);
  // Comes before the fixture's TearDown, which unloads the animations the player model was set up
  // with.
  v.tearDown();
}

TEST_F(TrainingPictures, TheRobotThrowingOverItsTarget) {
  TrainingVenue v;
  ASSERT_EQ(v.build(packs(), 2, 2, 200, &view), 0);
  auto& game = static_cast<RobotTraining&>(*v.mode);
  // -1 means no throw yet. The frame that logs the firing sound sets 0 and counts itself, so the
  // loop ends five frames later, with the ball on its way.
  int sinceThrow = -1;
  for (int i = 0; i < 4000 && sinceThrow < 6; ++i) {
    // Only entries added by this step are searched, so the log is not read from its start every
    // frame.
    const std::size_t before = v.log.size();
    v.step([&] {
      v.pad.clear();
      training_test::SkipIntro(game, v.pad, v.clock);
    });
    v.body.update();
    for (std::size_t k = before; k < v.log.size() && sinceThrow < 0; ++k)
      if (v.log[k].rfind("sound 0x91 ", 0) == 0) sinceThrow = 0;
    if (sinceThrow >= 0) ++sinceThrow;
  }
  ASSERT_GE(sinceThrow, 6);
  // The rings flash where a ball would land.
  game.target().hitTest({-11.0f, 0, game.target().z() / 100});
  game.target().update(0.02f);
  const Vec3 robot = game.robot().position();
  const camera_test::Pixels p =
      draw(v.stadium, {robot.x + 1300, 380, robot.z + 700}, {robot.x, 60, robot.z}, [&] { v.mode->render(); });
  camera_test::Save("training_robot.png", p);
  // The robot's orange chassis and the target's flashing centre.
  EXPECT_GT(Matching(p, Orange), 100);
  EXPECT_GT(Matching(p, PaleYellow), 300);
  v.tearDown();
}

TEST_F(TrainingPictures, EveryAidOnOneCourt) {
  Stadium stadium;
  StadiumLoadParams params;
  params.courtType = 1;
  // Venues are numbered from 24 by training, so 29 is that of training 5, and court type 1 matches
  // the venue's table for it.
  ASSERT_EQ(stadium.load(pack, Stadium::info(29), &params), 0);
  World* world = stadium.world();
  DirectionArrows arrows;
  ASSERT_EQ(arrows.load(pack), 0);
  arrows.bind(world, nullptr);
  arrows.show({-150, 100, 150}, 2.0f);
  TargetFlash target;
  ASSERT_EQ(target.load(pack), 0);
  ASSERT_EQ(target.create(nullptr), 0);
  target.place(-1000, 200, 250);
  BonusLetter letters[5];
  for (int i = 0; i < 5; ++i) {
    // The letters are loaded in reverse: letter 4 stands at z -300 and letter 0 at z 300, 150
    // apart.
    ASSERT_EQ(letters[i].load(pack, 4 - i), 0);
    letters[i].init(world, nullptr, {-740, 0, -300 + 150.0f * float(i)}, 0, 1, nullptr);
  }
  DimsTarget dims[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dims[i].load(pack, 0x80000101 + i), 0);
    dims[i].init(world, nullptr, {-350, 0, -420 + 840.0f * float(i)}, 0, 1, nullptr);
  }
  SliderTarget sliders[3];
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sliders[i].load(pack, i), 0);
    sliders[i].init(world, nullptr, {-500.0f + 150 * float(i), 0, -250}, i, nullptr);
    sliders[i].place(-250 + 80.0f * float(i), 20, 0);
  }
  // 25 steps of 0.04 s run every aid for one second before the picture.
  for (int f = 0; f < 25; ++f) {
    arrows.update(0.04f);
    target.update(0.04f);
    for (auto& l : letters) l.update(0.04f, nullptr, nullptr);
    for (auto& d : dims) d.update(0.04f, nullptr, nullptr);
    for (auto& s : sliders) s.update({0, 0, 0}, 0.04f);
  }
  // Both hits come after the loop, so that second does not pass over their flash. The target was
  // placed at x -1000, z 250 in centimetres: the first hit is its very centre, the second 1.1 m
  // beside it.
  target.hitTest({-10.0f, 0, 2.5f});
  target.hitTest({-10.0f, 0, 3.6f});
  // The letters and dims were given the world and get no render call here; the target, sliders and
  // arrows are drawn by hand.
  const camera_test::Pixels p = draw(stadium, {900, 520, 0}, {-550, 40, 0}, [&] {
    target.render();
    for (auto& s : sliders) s.render();
    arrows.render();
  });
  camera_test::Save("training_aids.png", p);
  // The yellow letters, arrows and ring flash.
  EXPECT_GT(Matching(p, Yellow), 1000);
  // The aids go before the stadium, whose world several of them were given.
  for (auto& l : letters) l.unload();
  for (auto& d : dims) d.unload();
  for (auto& s : sliders) s.unload();
  arrows.unload();
  target.unload();
  stadium.unload();
}

}  // namespace
