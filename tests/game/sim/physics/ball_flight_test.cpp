// Ball flight: the ground bounce, drag, spin, bounce and prediction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "physics_fixture.h"

namespace {

BallBody MakeBall() {
  BallBody ball;
  ball.setup(nullptr, nullptr, {0, 0, 0});
  return ball;
}

// Steps the flight alone until it first touches the ground; the highest point after that bounce.
double BounceHeight(BallFlight& f, double dt) {
  while (true) {
    f.computeForces();
    if (!f.integrate(dt)) break;
  }
  double top = f.position.y;
  for (int i = 0; i < 100000 && f.velocity.y > 0; ++i) {
    f.computeForces();
    f.integrate(dt);
    top = std::max(top, f.position.y);
  }
  return top;
}

TEST(BallFlight, GroundBounceReversesTheVerticalSpeedByRestitutionThenSpeedKept) {
  BallBody ball = MakeBall();
  BallFlight& f = ball.flight;
  f.setState({0, 1, 0}, {0, 0, 0}, 2, 0);
  const double dt = 1.0 / 450;
  while (true) {
    f.computeForces();
    const double vyBefore = f.velocity.y + f.acceleration.y * dt;
    if (!f.integrate(dt)) {
      EXPECT_DOUBLE_EQ(f.position.y, f.radius + 0.01);
      EXPECT_DOUBLE_EQ(f.velocity.y, -f.restitution * vyBefore * f.speedKept);
      EXPECT_EQ(f.velocity.x, 0);
      EXPECT_EQ(f.velocity.z, 0);
      EXPECT_EQ(f.spin[0], 2);  // no horizontal speed: the spin is kept
      break;
    }
  }

  // without drag the rebound rises to the height its speed gives
  BallFlight still = ball.flight;
  still.setup(0.15, 0.7416, 0.0325, 0);
  still.setState({0, 2, 0}, {0, 0, 0}, 0, 0);
  const double top = BounceHeight(still, dt) - (still.radius + 0.01);
  EXPECT_GT(top, 0.5);
  still.setState({0, 2, 0}, {0, 0, 0}, 0, 0);
  while (still.position.y > 0.5) {
    still.computeForces();
    still.integrate(dt);
  }
  // the speed at 0.5 m, above the near-ground damping: the bounce keeps e c4 of what is left of it
  const double k = still.restitution * still.speedKept;
  EXPECT_LT(top, k * k * 2);
  EXPECT_GT(top, k * k * 0.5);
}

TEST(BallFlight, DragFollowsTheAirConstants) {
  BallBody ball = MakeBall();
  BallFlight& f = ball.flight;
  f.gravity = 0;
  const Vec3d v{30, 0, 0};
  f.setState({0, 100, 0}, v, 0, 0);
  f.computeForces();
  const double c = 0.5 * 1.184 * std::numbers::pi * 0.0325 * 0.0325 * 0.6 / 0.15;
  EXPECT_NEAR(f.acceleration.x, -c * 30 * 30, 1e-12);
  EXPECT_EQ(f.acceleration.y, 0);

  // dv/dt = -c v^2: v(t) = v0 / (1 + c v0 t)
  for (int i = 0; i < 450; ++i) {
    f.computeForces();
    f.integrate(1.0 / 450);
  }
  EXPECT_NEAR(f.velocity.x, 30 / (1 + c * 30 * 1), 0.01);
}

// Within 0.11 m above its radius, a ball not rising at 0.1 m/s or more is slowed by 0.8 of its speed.
TEST(BallFlight, NearTheGroundASlowBallIsDamped) {
  BallBody ball = MakeBall();
  BallFlight& f = ball.flight;
  f.gravity = 0;
  const double c = 0.5 * 1.184 * std::numbers::pi * 0.0325 * 0.0325 * 0.6 / 0.15;
  const struct {
    const char* what;
    double height;  // above the radius
    double vy;
    bool damped;
  } cases[] = {
      {"5 cm up, rolling", 0.05, 0, true},  {"5 cm up, rising slowly", 0.05, 0.09, true},
      {"5 cm up, falling", 0.05, -1, true}, {"5 cm up, rising at 0.1", 0.05, 0.1, false},
      {"12 cm up", 0.12, 0, false},
  };
  for (const auto& k : cases) {
    const Vec3d v{2, k.vy, 0};
    f.setState({0, f.radius + k.height, 0}, v, 0, 0);
    f.computeForces();
    const double drag = -c * LengthVec3d(v);
    EXPECT_NEAR(f.acceleration.x, 2 * (drag - (k.damped ? 0.8 : 0)), 1e-9) << k.what;
    EXPECT_NEAR(f.acceleration.y, k.vy * (drag - (k.damped ? 0.8 : 0)), 1e-9) << k.what;
  }
}

double HeightAfter(double spin, double curve, double seconds) {
  BallBody ball = MakeBall();
  ball.flight.setState({0, 1, 0}, {20, 6, 0}, spin, curve);
  for (int i = 0; i < static_cast<int>(seconds * 450); ++i) {
    ball.flight.computeForces();
    ball.flight.integrate(1.0 / 450);
  }
  return ball.flight.position.y;
}

TEST(BallFlight, TopspinDipsAndASpinTurnedOverFloats) {
  const double plain = HeightAfter(0, 0, 0.4);
  EXPECT_GT(plain, 1);  // still in the air
  EXPECT_LT(HeightAfter(0.8, 0, 0.4), plain - 0.3);
  // the spin force goes with the square of the spin: its sign alone does not lift the ball
  EXPECT_DOUBLE_EQ(HeightAfter(-0.8, 0, 0.4), HeightAfter(0.8, 0, 0.4));
  // a curve of half a turn points the force up and back: the ball floats
  EXPECT_GT(HeightAfter(0.8, std::numbers::pi, 0.4), plain + 0.3);

  // spin of 5 moving forward: 0.5 speed 25 along u / |u|
  BallBody ball = MakeBall();
  ball.flight.drag = 0;
  ball.flight.gravity = 0;
  ball.flight.setState({0, 5, 0}, {3, 0, 4}, 5, 0);
  ball.flight.computeForces();
  const Vec3d u = Vec3d(3, -5, 4).normalize();
  EXPECT_NEAR(ball.flight.acceleration.x, 0.5 * 5 * 25 * u.x, 1e-9);
  EXPECT_NEAR(ball.flight.acceleration.y, 0.5 * 5 * 25 * u.y, 1e-9);
  // a quarter curve turns it sideways and adds (pi/2)^2 to the factor
  ball.flight.setState({0, 5, 0}, {0, 0, 4}, 5, std::numbers::pi / 2);
  ball.flight.computeForces();
  const double magnitude = 0.5 * 4 * (25 + std::numbers::pi * std::numbers::pi / 4);
  EXPECT_NEAR(LengthVec3d(ball.flight.acceleration), magnitude, 1e-9);
  // u = (0, -4, 4): the part along the flight stays, the downward part turns sideways
  EXPECT_NEAR(ball.flight.acceleration.y, 0, 1e-9);
  EXPECT_NEAR(ball.flight.acceleration.z, magnitude / std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(std::fabs(ball.flight.acceleration.x), magnitude / std::sqrt(2.0), 1e-9);
}

TEST(BallFlight, SpinFlattensTheReboundAndBothSignsSpeedItUp) {
  auto rebound = [](double spin) {
    BallFlight f;
    f.setup(0.15, 0.7416, 0.0325, 0.6);
    f.setState({0, 0.5, 0}, {10, -5, 0}, spin, 0);
    f.bounceOffPlane({0, 1, 0}, f.restitution);
    return f;
  };
  const BallFlight none = rebound(0), top = rebound(8), back = rebound(-8);
  auto angle = [](const BallFlight& f) { return std::atan2(f.velocity.y, f.velocity.x); };
  EXPECT_LT(angle(top), angle(none));
  EXPECT_GT(angle(back), angle(none));
  EXPECT_GT(LengthVec3d(top.velocity), LengthVec3d(none.velocity));
  EXPECT_GT(LengthVec3d(back.velocity), LengthVec3d(none.velocity));
  EXPECT_DOUBLE_EQ(top.spin[0], 8 * 0.05);
  // mirrored and scaled: no spin, speedKept 0.9
  EXPECT_NEAR(none.velocity.x, 10 * 0.7416 * 0.9, 1e-12);
  EXPECT_NEAR(none.velocity.y, 5 * 0.7416 * 0.9, 1e-12);

  BallFlight away;
  away.setup(0.15, 0.7416, 0.0325, 0.6);
  away.setState({0, 1, 0}, {1, 2, 0}, 0, 0);
  away.bounceOffPlane({0, 1, 0}, 0.5);
  EXPECT_EQ(away.velocity, Vec3d(1, 2, 0));
}

TEST(BallFlight, PredictionMatchesTheSimulatedLandingAndLeavesTheBallAlone) {
  TestWorld w;
  BallBody ball;
  SetUpMatchBall(ball, &w.court.collision);
  RecordingListener listener;
  ball.listener = &listener;
  w.world.addBody(&ball);
  ball.place({-11, 1.2f, 1}, {30, 6, -1}, 0.5, 0.2);

  Vec3 points[128];
  const std::vector<RecordedContact> before = listener.contacts;
  EXPECT_EQ(ball.predict(2.0, points, 128, false), 0);
  EXPECT_TRUE(listener.contacts.empty());
  EXPECT_EQ(ball.flight.position, Vec3d(-11, 1.2f, 1));
  EXPECT_EQ(ball.flight.velocity, Vec3d(30, 6, -1));

  ball.predict(2.0, points, 128, true);
  ASSERT_FALSE(listener.contacts.empty());
  EXPECT_EQ(listener.contacts[0].kind, kContactGround);
  const Vec3d predicted = listener.contacts[0].ballPosition;  // the step's landing point
  listener.contacts.clear();

  w.run(2.0);
  ASSERT_GT(listener.count(kContactGround), 0);
  Vec3d landed;
  for (const auto& c : listener.contacts)
    if (c.kind == kContactGround) {
      landed = c.ballPosition;
      break;
    }
  // within the travel of one prediction step (128 over 2 s) at the launch speed
  EXPECT_GT(landed.x, 0);
  EXPECT_NEAR(landed.x, predicted.x, 30 * 2.0 / 128);
  EXPECT_NEAR(landed.z, predicted.z, 0.05);
}

TEST(BallFlight, LaunchSpeedAndVelocityFromAngles) {
  double speed = -1;
  ASSERT_TRUE(SolveLaunchSpeed(1.25, 10, 0, &speed));
  EXPECT_NEAR(speed, 19.8, 0.05);
  struct Case {
    double drop, distance, angle;
  } failures[] = {{0, 10, 0}, {1, 10, 1.6}, {1, -1, 0}, {-1, 10, 0}, {1, 0, 0}, {0, 10, -0.5}};
  for (const Case& c : failures) {
    speed = 5;
    EXPECT_FALSE(SolveLaunchSpeed(c.drop, c.distance, c.angle, &speed)) << c.drop << " " << c.angle;
    EXPECT_EQ(speed, 0);
  }
  // rising 0.7 m over 20 m at 10 degrees: the flight from the speed found passes the aim
  ASSERT_TRUE(SolveLaunchSpeed(-0.7, 20, 10 * std::numbers::pi / 180, &speed));
  const double vx = speed * std::cos(10 * std::numbers::pi / 180), vy = speed * std::sin(10 * std::numbers::pi / 180);
  const double t = 20 / vx;
  EXPECT_NEAR(vy * t - 4.91 * t * t, 0.7, 1e-9);
  Vec3d v;
  ASSERT_TRUE(VelocityFromAngles(&v, 0, std::numbers::pi / 2, 10));
  EXPECT_NEAR(v.x, 10, 1e-12);
  EXPECT_NEAR(v.z, 0, 1e-12);
  VelocityFromAngles(&v, std::numbers::pi / 6, 0, 10);
  EXPECT_NEAR(v.y, 5, 1e-12);
  EXPECT_NEAR(v.z, 10 * std::cos(std::numbers::pi / 6), 1e-12);
}

TEST(BallFlight, PositionIsCleanedForNaNAndRunaways) {
  BallBody ball = MakeBall();
  ball.flight.position = {std::nan(""), 1e9, -1e9};
  EXPECT_EQ(ball.position(), Vec3d(0, 50000, -50000));
  EXPECT_EQ(ball.restitutionFor(40000 | 0x30000), 0.2);
  std::uint8_t sample[32] = {};
  ASSERT_EQ(ball.sampleSize(), 24);
  ball.writeSample(sample);
  double y;
  std::memcpy(&y, sample + 16, 8);
  EXPECT_EQ(y, 50000);
  EXPECT_EQ(ball.restitutionFor(kNetUserId), ball.flight.restitution);
}

}  // namespace
