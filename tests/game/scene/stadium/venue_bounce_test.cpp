// A ball dropped on each venue's court meets the venue's collision world
// through the stadium collision the physics holds, and bounces back up.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/physics/engine_stadium_collision.h"
#include "game/sim/physics/physics_fixture.h"
#include "venue_fixture.h"

namespace {

using namespace stadium_test;

// The highest the ball rises after its first touch of the court (metres),
// or -1 when it never touched it. The court lies at the ball's own ground
// height, so the touch is the ground's or the court's, whichever the step
// meets first.
double ReboundAfterDrop(EngineStadiumCollision& stadium, const Vec3& at) {
  PhysicsWorld physics;
  physics.reset();
  BallBody ball;
  SetUpMatchBall(ball, &stadium);
  RecordingListener listener;
  ball.listener = &listener;
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  worldCollider.stadium = &stadium;
  atomicsCollider.stadium = &stadium;
  physics.addBody(&worldCollider);
  physics.addBody(&atomicsCollider);
  physics.addBody(&ball);
  ball.place(at, {0, 0, 0}, 0, 0);
  physics.running = 1;
  double highest = -1;
  for (int i = 0; i < 150; ++i) {
    physics.step(0.02f);
    if (listener.count(kContactStadium) + listener.count(kContactGround) > 0)
      highest = std::max(highest, ball.flight.position.y);
  }
  return highest;
}

TEST_F(StadiumTest, ABallDroppedOnEveryVenuesCourtBounces) {
  if (!mountPack()) GTEST_SKIP() << "no generated sample pack";
  for (int row = 0; row < kStadiumCount; ++row) {
    SCOPED_TRACE(Stadium::info(row)->folder);
    Stadium stadium;
    ASSERT_EQ(stadium.load(pack, Stadium::info(row)), 0);
    ASSERT_NE(stadium.collisionWorld(), nullptr);
    EngineStadiumCollision collision;
    collision.setup(stadium.world(), stadium.collisionWorld());
    collision.userIdReader = AtomicUserId::get;
    // 1.5 m over the court on each side of the net
    for (const Vec3& at : {Vec3{5, 1.5f, 2}, Vec3{-8, 1.5f, -3}}) {
      const double rebound = ReboundAfterDrop(collision, at);
      EXPECT_GT(rebound, 0.5) << "from x = " << at.x;
      EXPECT_LT(rebound, 1.5);
      // where it lands the stadium's static geometry is the court, facing up
      std::vector<StadiumTriangle> found;
      collision.forEachWorldTriangle(
          {100.0 * at.x, 0, 100.0 * at.z}, 5,
          [](const StadiumTriangle& t, void* data) {
            static_cast<std::vector<StadiumTriangle>*>(data)->push_back(t);
            return true;
          },
          &found);
      ASSERT_FALSE(found.empty()) << "from x = " << at.x;
      for (const StadiumTriangle& t : found) {
        EXPECT_NEAR(t.normal.y, 1, 1e-3);
        for (const Vec3d& v : t.vertex) EXPECT_NEAR(v.y, 0, 0.5);
      }
    }
    stadium.unload();
  }
}

}  // namespace
