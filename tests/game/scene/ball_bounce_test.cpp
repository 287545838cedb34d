// A ball dropped on an atomic of the sample court bounces by the atomic's user
// id as the game's extension stores it: an atomic of id 40000 takes the low
// restitution, one with the default id the ball's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/world/atomic.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/sim/physics/physics_fixture.h"
#include "scene_fixture.h"
#include "tools/makedata/court_collision.h"
#include "tools/makedata/sample_world.h"

namespace {

// The user ids reach the physics through the reader the stadium collision takes.
constexpr AtomicUserIdReader kReader = AtomicUserId::get;

class BallBounceTest : public scene_test::GameEngineTest {
 protected:
  void SetUp() override {
    GameEngineTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(makedata::WorldWithTrees(makedata::CourtWorld(), &bytes));
    world_ = scene_test::ReadChunk(std::move(bytes), kChunkWorld,
                                   [](BinaryStream* s, std::uint32_t* limit) { return ReadWorld(s, limit); });
    ASSERT_NE(world_, nullptr);
    // A plate a metre over the court, 4 m square around (5, 3) m, facing both ways.
    chunkwriter::AtomicGroupRecord r;
    chunkwriter::GeometryRecord g;
    g.targets.push_back({{{300, 100, 100}, {700, 100, 100}, {300, 100, 500}, {700, 100, 500}}, {}, std::nullopt});
    g.triangles = {{0, 2, 1, 0}, {1, 2, 3, 0}, {0, 1, 2, 0}, {1, 3, 2, 0}};
    g.materials = {chunkwriter::MaterialRecord{}};
    r.geometries.push_back(g);
    r.atomics.push_back({0, 0, 5, {}});
    plate_ = scene_test::ReadGroup(r);
    ASSERT_NE(plate_, nullptr);
    AddGroupToWorld(world_, plate_);
  }
  void TearDown() override {
    if (plate_ != nullptr) {
      RemoveGroupFromWorld(world_, plate_);
      DestroyAtomicGroup(plate_);
    }
    if (world_ != nullptr) DestroyWorld(world_);
    GameEngineTest::TearDown();
  }

  // The highest the ball rises after its first touch of the plate, in metres.
  double reboundHeight() {
    PhysicsWorld physics;
    physics.reset();
    BallBody ball;
    EXPECT_EQ(ball.setup(world_, nullptr, nullptr), 0);
    ConfigureMatchBall(ball);
    ball.engineStadium.userIdReader = kReader;
    RecordingListener listener;
    ball.listener = &listener;
    // the colliders in the loaders' order, then the ball
    WorldCollider worldCollider;
    AtomicsCollider atomicsCollider;
    PlaneCollider plane;
    worldCollider.stadium = &ball.engineStadium;
    atomicsCollider.stadium = &ball.engineStadium;
    plane.plane.set({0, 1, 0}, 0);
    physics.addBody(&worldCollider);
    physics.addBody(&atomicsCollider);
    physics.addBody(&plane);
    physics.addBody(&ball);
    ball.place({5, 2.5f, 3}, {0, 0, 0}, 0, 0);
    physics.running = 1;
    double highest = -1;
    for (int i = 0; i < 100; ++i) {
      physics.step(0.02f);
      if (listener.count(kContactAtomic) > 0) highest = std::max(highest, ball.flight.position.y);
    }
    EXPECT_GT(listener.count(kContactAtomic), 0);
    return highest - 1.0;
  }

  World* world_ = nullptr;
  AtomicGroup* plate_ = nullptr;
};

TEST_F(BallBounceTest, AnAtomicOfId40000TakesTheLowRestitution) {
  Atomic* atomic = scene_test::AtomicsOf(plate_)[0];
  ASSERT_EQ(kReader(atomic), 0xFFFF);
  const double lively = reboundHeight();
  AtomicUserId::set(atomic, 40000);
  const double dead = reboundHeight();
  BallBody ball;
  ConfigureMatchBall(ball);
  EXPECT_EQ(ball.restitutionFor(static_cast<std::uint32_t>(kReader(atomic))), 0.2);
  // dropped 1.5 m: with the ball's own restitution it comes most of the way
  // back, with 0.2 a few centimetres
  EXPECT_GT(lively, 0.9);
  EXPECT_LT(dead, 0.15);
  EXPECT_GT(dead, 0.0);
}

}  // namespace
