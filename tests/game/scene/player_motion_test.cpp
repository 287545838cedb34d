// The player model's animation and motion on the sample man: loops, ends,
// blends, turns, the look-at, the feet, root travel, runs moved at their
// stride, and animations the model refuses to play.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "engine/core/frame/frame.h"
#include "engine/plugins/animation.h"
#include "game/scene/animation/rotation_key_frames.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/player/player_model.h"
#include "tests/game/scene/player_model_fixture.h"

namespace {

// Ids of the tests' own animation set.
enum TestClip {
  kLoop = 0,      // usable length 1.0, the root 100 cm ahead at its end
  kRotation = 1,  // rotation keys
  kShort = 2,     // no usable length
  kRoll = 3,      // 1.0 s, the root 200 cm ahead at its end
  kRest = 4,
  kOneKey = 5,  // one key per node: the skeleton refuses it
};

// Two keys per node of the sample idle's first pose, at 0 and `duration`,
// the root carried `travel` cm along the model's z.
Animation* Clip(const Animation* idle, std::int32_t nodes, float duration, float travel, int keysPerNode = 2) {
  Animation* a = CreateAnimation(kStandardKeyFrameScheme, keysPerNode * nodes, 0, duration);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<StandardKeyFrame*>(a->keys);
  const auto* from = static_cast<const StandardKeyFrame*>(idle->keys);
  for (int k = 0; k < keysPerNode; ++k)
    for (std::int32_t i = 0; i < nodes; ++i) {
      StandardKeyFrame& key = keys[k * nodes + i];
      key.q = from[i].q;
      key.t = from[i].t;
      key.time = k == 0 ? 0 : duration;
      key.previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[(k - 1) * nodes + i]) : nullptr;
      if (i == 0 && k > 0) key.t.z += travel;
    }
  return a;
}

Animation* RotationClip(std::int32_t nodes) {
  Animation* a = CreateAnimation(kRotationKeyFramesId, 2 * nodes, 0, 1.04f);
  if (a == nullptr) return nullptr;
  auto* keys = static_cast<RotationKeyFrame*>(a->keys);
  for (std::int32_t k = 0; k < 2; ++k)
    for (std::int32_t i = 0; i < nodes; ++i) {
      RotationKeyFrame& key = keys[k * nodes + i];
      key.q = Quaternion{{0, 0, 0}, 1};
      key.time = k == 0 ? 0 : 1.04f;
      key.previous = k > 0 ? reinterpret_cast<KeyFrameHeader*>(&keys[i]) : nullptr;
    }
  return a;
}

float Length(const Vec3& v) { return std::sqrt(DotVec3(v, v)); }

// Where the loop's root is at an animation time (the engine's clock runs 0.04 s ahead).
float LoopTravel(float t) { return 100 * (t + 0.04f) / 1.04f; }

class PlayerMotionTest : public player_test::PlayerModelTest {
 protected:
  void SetUp() override {
    PlayerModelTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(build(model_));
    const std::int32_t n = model_.hierarchy()->nodeCount;
    const Animation* idle = set().animation(player_test::kIdle);
    ASSERT_NE(idle, nullptr);
    std::vector<std::uint8_t> bytes;
    for (int id = 0; id <= 60; ++id) {
      Animation* a = id == kLoop       ? Clip(idle, n, 1.04f, 100)
                     : id == kRotation ? RotationClip(n)
                     : id == kShort    ? Clip(idle, n, 0.03f, 0)
                     : id == kRoll     ? Clip(idle, n, 1.04f, 200)
                     : id == kOneKey   ? Clip(idle, n, 1.04f, 0, 1)
                                       : Clip(idle, n, 1.04f, 0);
      ASSERT_NE(a, nullptr);
      const std::vector<std::uint8_t> chunk =
          scene_test::WrittenBytes([&](BinaryStream* s) { return WriteAnimation(a, s); });
      DestroyAnimation(a);
      ASSERT_FALSE(chunk.empty()) << id;
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    put("anim\\clips.anl", bytes);
    ASSERT_EQ(clips_.loadGroupPacked(source(), "clips", AnimationSet::kGroupPlay), 0);
    ASSERT_EQ(model_.setup(&clips_), 0);
  }
  void TearDown() override {
    model_.destroy();
    clips_.unloadGroup(AnimationSet::kGroupPlay);
    PlayerModelTest::TearDown();
  }
  void run(float dt, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      model_.advanceClock(dt);
      model_.update();
    }
  }

  AnimationSet clips_;
  PlayerModel model_;
};

TEST_F(PlayerMotionTest, TheAnimationCasesOfTheModel) {
  // A loop of usable length 1.0 at 0.9 advanced 2.35 s in one update wraps
  // three times; with root motion the position takes the frame's place.
  for (bool root : {true, false}) {
    SCOPED_TRACE(root ? "root motion" : "no root motion");
    model_.place(0, 0, 0, 0);
    ASSERT_TRUE(model_.playAnimation(kLoop, 0.9f, 1, true, root));
    EXPECT_FLOAT_EQ(model_.animationLength(-1), 1.0f);
    // The frame does not jump to the new animation's root.
    EXPECT_NEAR(model_.position().z, -LoopTravel(0.9f), 1e-3f);
    const Vec3 frame = model_.rootPosition();
    const Vec3 placed = model_.position();
    run(2.35f);
    EXPECT_NEAR(model_.animationTime(), 0.25f, 1e-4f);
    EXPECT_TRUE(model_.isPlaying());
    const Vec3 base = root ? frame : placed;
    EXPECT_NEAR(model_.position().z, base.z, 1e-2f);
    EXPECT_NEAR(model_.rootPosition().z, base.z + LoopTravel(0.25f), 1e-2f);
  }

  // Not looping: the end holds at length - 0.0001 and playing stops.
  ASSERT_TRUE(model_.playAnimation(kLoop, 0, 1, false, false));
  run(0.5f);
  EXPECT_NEAR(model_.animationTime(), 0.5f, 1e-5f);
  EXPECT_NEAR(model_.timeSinceStart(), 0.5f, 1e-5f);
  run(0.5f, 2);
  EXPECT_FLOAT_EQ(model_.animationTime(), 1.0f - 0.0001f);
  EXPECT_FALSE(model_.isPlaying());
  EXPECT_EQ(model_.timeSinceStart(), 0);

  // No usable length: the first pose holds.
  ASSERT_TRUE(model_.playAnimation(kShort, 0.5f, 1, true, false));
  run(0.1f, 3);
  EXPECT_EQ(model_.animationTime(), 0);

  // A blend at rate 8 leaves the new animation alone 0.125 s after it started.
  ASSERT_TRUE(model_.playAnimation(kRest, 0, 1, true, false));
  run(0.02f);
  ASSERT_TRUE(model_.blendToAnimation(kLoop, 0, 8, 1, true, false));
  EXPECT_TRUE(model_.isBlending());
  EXPECT_EQ(model_.blendWeight(), 1.0f);
  run(0.025f, 4);
  EXPECT_TRUE(model_.isBlending());
  EXPECT_NEAR(model_.blendWeight(), 0.2f, 1e-4f);
  run(0.025f, 2);
  EXPECT_FALSE(model_.isBlending());
  EXPECT_EQ(model_.blendWeight(), 0);

  // Turning in place from 350 towards 10 goes through 0.
  model_.setFacing(350);
  model_.setTargetYaw(10);
  model_.setTurnRate(1);
  model_.setTurnInPlace(true);
  run(0.1f);
  EXPECT_NEAR(model_.facing(), 352, 1e-3f);
  run(0.1f, 60);
  EXPECT_NEAR(AnimationClock::WrapHalf(model_.facing() - 10), 0, 0.1f);
  model_.setTurnInPlace(false);

  // The feet count as down until four samples have been taken.
  model_.resetFootTracking();
  for (int i = 0; i < 3; ++i) {
    run(0.02f);
    EXPECT_TRUE(model_.footDown(true) && model_.footDown(false)) << i;
    EXPECT_EQ(model_.footSpeed(true), 0);
  }

  // Refused: rotation keys, one key per node, an id the set lacks. Nothing changes.
  ASSERT_TRUE(model_.playAnimation(kLoop, 0.3f, 2, true, false));
  for (int id : {int(kRotation), int(kOneKey), 61, -1}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(model_.playAnimation(id, 0, 1, false, false));
    EXPECT_FALSE(model_.blendToAnimation(id, 0, 8, 1, false, false));
    EXPECT_EQ(model_.currentAnimation(), int(kLoop));
    EXPECT_EQ(model_.speed(), 2);
    EXPECT_FALSE(model_.isBlending());
  }
  EXPECT_EQ(model_.animationLength(61), 0);
}

TEST_F(PlayerMotionTest, LookWeightFollowsATargetFarEnoughAhead) {
  ASSERT_TRUE(model_.playAnimation(kRest, 0, 1, true, false));
  run(0.02f);
  const Vec3 head = model_.boneMatrix(player_bone::kHead)->pos;
  // Where the two bones on the head sit in its axes.
  Vec3 onHead[2];
  for (int k = 0; k < 2; ++k) {
    const Matrix* h = model_.boneMatrix(player_bone::kHead);
    const Matrix* on = model_.boneMatrix(k == 0 ? player_bone::kHeadRigid1 : player_bone::kHeadRigid2);
    ASSERT_NE(on, nullptr);
    const Vec3 d = on->pos - h->pos;
    onHead[k] = {DotVec3(d, h->right), DotVec3(d, h->up), DotVec3(d, h->at)};
  }
  model_.enableLookAt(true);
  model_.setLookTarget(head + Vec3{0, 0, 400});
  run(0.1f, 5);
  EXPECT_EQ(model_.lookWeight(), 0);
  model_.setLookTarget(head + Vec3{0, 0, 600});
  run(0.1f);
  EXPECT_NEAR(model_.lookWeight(), 0.3f, 1e-4f);
  // At full weight the head looks at a target up and to the side (its y
  // looks ahead, straight ahead at rest), keeps its place, and the bones on
  // it go with it.
  EXPECT_GT(model_.boneMatrix(player_bone::kHead)->up.z, 0.8f);
  run(0.1f, 10);
  EXPECT_EQ(model_.lookWeight(), 1.0f);
  const Vec3 target = head + Vec3{300, 100, 600};
  model_.setLookTarget(target);
  run(0.02f);
  const Matrix* turned = model_.boneMatrix(player_bone::kHead);
  EXPECT_NEAR(turned->pos.y, head.y, 1e-3f);
  const Vec3 toTarget = target - turned->pos;
  EXPECT_NEAR(DotVec3(turned->up, toTarget) / std::sqrt(DotVec3(toTarget, toTarget)), 1.0f, 1e-3f);
  EXPECT_NEAR(DotVec3(turned->right, Vec3{0, 0, 1}), 0, 0.35f);  // still upright
  for (int k = 0; k < 2; ++k) {
    const Vec3 d = model_.boneMatrix(k == 0 ? player_bone::kHeadRigid1 : player_bone::kHeadRigid2)->pos - turned->pos;
    const Vec3 local{DotVec3(d, turned->right), DotVec3(d, turned->up), DotVec3(d, turned->at)};
    EXPECT_LT(Length(local - onHead[k]), 1e-2f) << k;
  }
  // Behind him: the weight falls back at 3 per second.
  model_.setLookTarget(head + Vec3{0, 0, -600});
  run(0.1f);
  EXPECT_NEAR(model_.lookWeight(), 0.7f, 1e-4f);
  model_.enableLookAt(false);
  run(0.02f);
  EXPECT_EQ(model_.lookWeight(), 0);
}

TEST_F(PlayerMotionTest, RootTravelMovesTheBodyAlongItsHeading) {
  model_.place(100, 200, 90, 0);
  ASSERT_TRUE(model_.playAnimation(kRoll, 0, 1, false, false));
  run(0.02f);
  const Vec3 start = model_.rootPosition();
  run(0.02f, 25);
  // Half a second on, 200 x 0.5 / 1.04 cm along his heading (+z turned 90 degrees: +x).
  EXPECT_NEAR(model_.rootPosition().x - start.x, 200 * 0.5f / 1.04f, 0.05f);
  EXPECT_NEAR(model_.rootPosition().z - start.z, 0, 1.0f);
  EXPECT_NEAR(model_.position().x, 100, 1e-3f);
  // A request moves the placement in the next update.
  model_.requestForwardMove(50, 90);
  model_.requestMove(0, -100);
  run(0.1f);
  EXPECT_NEAR(model_.position().x, 105, 1e-3f);
  EXPECT_NEAR(model_.position().z, 190, 1e-3f);
  run(0.1f);
  EXPECT_NEAR(model_.position().x, 105, 1e-3f);
}

class SampleRunTest : public player_test::PlayerModelTest {};

// The marker under a foot, as the feet's tracking takes it.
Vec3 Marker(const PlayerModel& model, bool right) {
  const Vec3 marker{0, 10, 0};
  Vec3 out;
  TransformPoints(&out, &marker, 1, GetFrameModelMatrix(model.footFrame(right)));
  return out;
}

TEST_F(SampleRunTest, ARunMovedAtItsStrideKeepsEachFootInPlaceWhileDown) {
  PlayerModel model;
  ASSERT_TRUE(build(model));
  const float dt = 0.01f;
  // The stride speed: how fast a planted foot slides back with the body held.
  ASSERT_TRUE(model.playAnimation(player_test::kRun, 0, 1, true, false));
  float low = 1e9f;
  for (int i = 0; i < 200; ++i) {
    model.advanceClock(dt);
    model.update();
    low = std::min(low, Marker(model, true).y);
  }
  model.setFootThresholds(2.0f, low + 6);
  model.resetFootTracking();
  float slide = 0, down = 0;
  Vec3 last = Marker(model, true);
  for (int i = 0; i < 200; ++i) {
    model.advanceClock(dt);
    model.update();
    const Vec3 now = Marker(model, true);
    if (model.footDown(true) && i > 4) {
      slide += now.z - last.z;
      down += dt;
    }
    last = now;
  }
  ASSERT_GT(down, 0.1f);
  const float stride = -slide / down;
  if (!(stride > 50)) GTEST_SKIP() << "the pack's run swings its legs in place, without a planted foot";

  // Moved forward at that speed, each planted foot stays where it was set.
  model.place(0, 0, 0, 0);
  model.resetFootTracking();
  float worst = 0;
  bool wasDown[2] = {false, false};
  Vec3 planted[2];
  for (int i = 0; i < 300; ++i) {
    model.requestForwardMove(stride, 0);
    model.advanceClock(dt);
    model.update();
    for (int f = 0; f < 2; ++f) {
      const bool right = f == 0;
      const Vec3 at = Marker(model, right);
      const bool isDown = model.footDown(right) && i > 4;
      if (isDown && !wasDown[f]) planted[f] = at;
      if (isDown) worst = std::max(worst, std::fabs(at.z - planted[f].z));
      wasDown[f] = isDown;
    }
  }
  EXPECT_GT(model.position().z, stride * 2.5f);
  EXPECT_LT(worst, 12.0f);
}

}  // namespace
