// Rigid bodies and the two contact responses.
#include <gtest/gtest.h>

#include <cmath>

#include "game/sim/physics/ball_body.h"
#include "game/sim/physics/rigid_body.h"

namespace {

TEST(RigidBody, ZeroAngularMomentumKeepsTheOrientationAndStateRoundTrips) {
  RigidBody b;
  Mat3d r;
  r.setColumn(0, {0, 1, 0});
  r.setColumn(1, {-1, 0, 0});
  r.setColumn(2, {0, 0, 1});
  b.orientation = r;
  b.velocity = {1, 2, 3};
  for (int i = 0; i < 100; ++i) {
    b.computeForces();
    b.integrate(0.01);
  }
  EXPECT_EQ(b.orientation, r);
  EXPECT_NEAR(b.position.x, 0.99, 0.02);

  std::uint8_t block[RigidBody::kSavedSize];
  b.save(block);
  RigidBody c;
  c.restore(block);
  EXPECT_EQ(c.position, b.position);
  EXPECT_EQ(c.velocity, b.velocity);
  EXPECT_EQ(c.orientation, b.orientation);
}

TEST(RigidBody, ACentralHitPassesMomentumAlongTheNormalOnly) {
  RigidBody ball, box;
  ball.mass = 0.134;
  ball.position = {-0.5, 0.5, 0};
  ball.inverseWorldInertia = Mat3d::identity();
  box.position = {0.5, 0.5, 0};
  const Vec3d n{-1, 0, 0};  // from the box toward the ball
  ApplyCollisionImpulse({10, 0, 0}, {0, 0, 0}, {-0.5, 0.5, 0}, n, ball, box, 0.6, 1.0);
  EXPECT_EQ(box.angularMomentum, Vec3d());
  EXPECT_EQ(box.velocity.y, 0);
  EXPECT_EQ(box.velocity.z, 0);
  // j = 1.6 x 10 / (1/0.134 + 1)
  EXPECT_NEAR(box.velocity.x, 16 / (1 / 0.134 + 1), 1e-12);
  EXPECT_NEAR(ball.mass * (ball.velocity.x - 0) + box.velocity.x * 0 - (-box.velocity.x), 0, 1e-12);
}

TEST(RigidBody, StraightDownContactGivesAPurelyNormalImpulse) {
  BallFlight ball;
  ball.setup(0.134, 0.8, 0.0325, 3);
  ball.position = {0, 0.0325, 0};
  ball.velocity = {0, -5, 0};
  RigidBody still = StaticBody();
  const int steps = ResolveContact(ball.velocity, {}, 0, {0, 0, 0}, {0, 1, 0}, ball, still, 0.8, 0.1, 1.0);
  EXPECT_GT(steps, 0);
  EXPECT_LT(steps, kMaxCompressionSteps);
  EXPECT_EQ(ball.velocity.x, 0);
  EXPECT_EQ(ball.velocity.z, 0);
  // (1 + e) times the compression impulse, to within one impulse step
  EXPECT_NEAR(ball.velocity.y, 0.8 * 5, 0.02 / 0.134);

  // separating: nothing happens
  ball.velocity = {1, 2, 0};
  EXPECT_EQ(ResolveContact(ball.velocity, {}, 0, {0, 0, 0}, {0, 1, 0}, ball, still, 0.8, 0.1, 1.0), 0);
  EXPECT_EQ(ball.velocity, Vec3d(1, 2, 0));
}

TEST(RigidBody, FrictionSlowsASlidingContact) {
  BallFlight ball;
  ball.setup(0.134, 0.5, 0.0325, 3);
  ball.position = {0, 0.0325, 0};
  ball.velocity = {8, -3, 0};
  RigidBody still = StaticBody();
  ResolveContact(ball.velocity, {}, 0, {0, 0, 0}, {0, 1, 0}, ball, still, 0.5, 0.1, 1.0);
  EXPECT_GT(ball.velocity.y, 0);
  EXPECT_LT(ball.velocity.x, 8);
  EXPECT_GT(ball.velocity.x, 7);
}

TEST(RigidBody, AJammingContactEndsItsCompressionAtTheBound) {
  // A vertex almost under the centre of a heavy box sliding fast: friction lowers the
  // normal speed at every step faster than the normal impulse raises it.
  RigidBody box;
  box.size = 0.928;
  box.reset();
  box.mass = 30;
  box.inverseMass = 1.0 / 30;
  box.position = {0, 0.5, 0};
  const Vec3d point{0.05, 0.5 - 0.464, 0};
  RigidBody still = StaticBody();
  EXPECT_EQ(ResolveContact({30, -0.5, 0}, {}, 0, point, {0, 1, 0}, box, still, 0.7, 0.57, 1.0), kMaxCompressionSteps);
  EXPECT_TRUE(std::isfinite(box.velocity.x) && std::isfinite(box.angularVelocity.z));
  EXPECT_GT(box.velocity.y, 0);  // what it gathered still pushes the box off the court
  EXPECT_LT(box.velocity.x, 30);
}

// A target the restitution steps cannot reach (past about 1e14 a step of 0.01
// no longer moves the impulse at all): it ends at the same bound as the
// compression, with a finite push off the court.
TEST(RigidBody, ARestitutionOutOfReachEndsAtTheBound) {
  for (double restitution : {1e20, HUGE_VAL}) {
    SCOPED_TRACE(restitution);
    BallFlight ball;
    ball.setup(0.134, 0.8, 0.0325, 3);
    ball.position = {0, 0.0325, 0};
    ball.velocity = {0, -5, 0};
    RigidBody still = StaticBody();
    ResolveContact(ball.velocity, {}, 0, {0, 0, 0}, {0, 1, 0}, ball, still, restitution, 0.1, 1.0);
    EXPECT_TRUE(std::isfinite(ball.velocity.y));
    EXPECT_GT(ball.velocity.y, 5);
  }
}

TEST(BoxBody, AtRestOnTheCourtItTouchesButGetsNoResponse) {
  TriangleListCollision court;
  TriangleListCollision::AddQuad(court.world, {-500, 0, -500}, {-500, 0, 500}, {500, 0, 500}, {500, 0, -500});
  BoxBody box;
  Vec3d corners[8];
  BoxBody::CubeVertices(50, corners);
  box.body.size = 1;
  box.reset();
  box.setup(&court, corners, 8, nullptr, nullptr, {0, 0, 0});
  box.setPosition({0.1, 0.501, 0.3});
  box.setVelocity({});
  BoxContacts contacts;
  ASSERT_EQ(box.collideWorld(&contacts), 1);
  EXPECT_EQ(contacts.count, 4);  // the four lower corners, none on the court's seam
  EXPECT_FALSE(box.applyWorldContacts(&contacts));
  EXPECT_EQ(box.body.velocity, Vec3d());

  box.setPosition({0.1, 0.49, 0.3});
  EXPECT_EQ(box.collideWorld(&contacts), 0);  // 1 cm deep: penetration
  box.setPosition({0.1, 0.6, 0.3});
  EXPECT_EQ(box.collideWorld(&contacts), 2);

  // falling and turning: every contact gets the box's point velocity, applied or not
  box.setPosition({0.1, 0.501, 0.3});
  box.setVelocity({0, -2, 0});
  box.setAngularVelocity({0, 0, 1});
  ASSERT_EQ(box.collideWorld(&contacts), 1);
  EXPECT_TRUE(box.applyWorldContacts(&contacts));
  for (int i = 0; i < contacts.count; ++i) EXPECT_NE(contacts.contact[i].velocity[1], 0) << i;
  EXPECT_GT(box.body.velocity.y, 0);
}

}  // namespace
