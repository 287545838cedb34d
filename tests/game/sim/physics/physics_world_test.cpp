// The physics world: registration, sub-steps, the net, the court, a falling
// box, the stadium queries' guards and determinism, on a small court of
// triangle lists and on the sample court.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sample_court_fixture.h"

namespace {

struct FakeBody : PhysicsBody {
  int size;
  std::vector<double> steps;
  explicit FakeBody(int s = 8) : size(s) {}
  const char* typeName() const override { return "Fake"; }
  int kind() const override { return 9; }
  int stateSize() const override { return size; }
  void saveState(std::uint8_t*) override {}
  void restoreState(const std::uint8_t*) override {}
  void integrate(double dt) override { steps.push_back(dt); }
};

TEST(PhysicsWorld, RegistrationRefusesA17thBodyAndAnOversizedState) {
  PhysicsWorld world;
  FakeBody big(1025), exact(1024);
  EXPECT_EQ(world.addBody(&big), -1);
  EXPECT_EQ(world.bodyCount(), 0);
  EXPECT_EQ(world.addBody(&exact), 0);
  std::vector<std::unique_ptr<FakeBody>> more;
  for (int i = 0; i < 15; ++i) {
    more.push_back(std::make_unique<FakeBody>());
    EXPECT_EQ(world.addBody(more.back().get()), 0);
  }
  FakeBody extra;
  EXPECT_EQ(world.addBody(&extra), -1);
  EXPECT_EQ(world.bodyCount(), 16);
  world.running = 1;
  world.clearBodies();
  EXPECT_EQ(world.bodyCount(), 0);
  EXPECT_EQ(world.running, 1);
  world.reset();
  EXPECT_EQ(world.running, 0);
}

TEST(PhysicsWorld, SubStepsAddUpToTheStepAndNothingRunsStoppedOrBackwards) {
  PhysicsWorld world;
  FakeBody body, sleeping;
  sleeping.active = 0;
  world.addBody(&body);
  world.addBody(&sleeping);
  world.step(0.02);
  EXPECT_TRUE(body.steps.empty());  // not running
  world.running = 1;
  for (double dt : {0.0, -0.02, std::nan("")}) world.step(dt);
  EXPECT_TRUE(body.steps.empty());

  world.step(0.02);
  ASSERT_EQ(body.steps.size(), 9u);
  for (double h : body.steps) EXPECT_NEAR(h, 1.0 / 450, 1e-15);
  body.steps.clear();
  world.step(static_cast<float>(0.02));
  ASSERT_EQ(body.steps.size(), 9u);
  EXPECT_NEAR(body.steps[8], 0.0022222217751873864, 1e-15);
  EXPECT_TRUE(sleeping.steps.empty());
}

// The same play on the court of triangle lists and on the sample court through
// the engine's queries (with its collision world, and with the stadium world
// alone).
class PhysicsOnCourt : public ::testing::TestWithParam<CourtKind> {};

INSTANTIATE_TEST_SUITE_P(Courts, PhysicsOnCourt,
                         ::testing::Values(CourtKind::kTriangleLists, CourtKind::kSampleCourt,
                                           CourtKind::kSampleCourtAlone),
                         [](const auto& info) { return std::string(CourtName(info.param)); });

TEST_P(PhysicsOnCourt, ABallIntoTheNetStopsThereAndOneOverItLandsInTheFarCourt) {
  struct Case {
    Vec3 from;
    Vec3d velocity;
    bool intoNet;
  } cases[] = {
      {{-6, 0.6f, 0.5f}, {25, 1, 0}, true}, {{6, 0.5f, -1}, {-20, 1.5, 0.5}, true},  // from the other side
      {{-3, 0.8f, 4}, {15, 0.5, 0}, true},  // near a post, where the net is highest
      {{-11, 1.2f, 1}, {30, 6, -1}, false}, {{11, 1, -3}, {-28, 5.5, 1.5}, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PhysicsCourt> w = MakeCourt(GetParam());
    BallBody ball;
    w->setUpBall(ball);
    RecordingListener listener;
    ball.listener = &listener;
    w->world.addBody(&ball);
    ball.place(c.from, c.velocity, 0, 0);
    w->run(1.5);
    const double side = c.from.x < 0 ? -1 : 1;
    if (c.intoNet) {
      ASSERT_GT(listener.count(kContactAtomic), 0) << c.from.x;
      for (const auto& r : listener.contacts)
        if (r.kind == kContactAtomic) {
          EXPECT_EQ(r.data, w->net());
          EXPECT_LT(std::fabs(r.ballPosition.x), ball.flight.radius + 0.01);  // at the net
        }
      EXPECT_GT(side * ball.flight.position.x, 0) << "stays on the hitter's side";
    } else {
      EXPECT_EQ(listener.count(kContactAtomic), 0);
      ASSERT_GT(listener.count(kContactGround), 0);
      Vec3d first;
      for (const auto& r : listener.contacts)
        if (r.kind == kContactGround) {
          first = r.ballPosition;
          break;
        }
      // inside the far doubles court
      EXPECT_LT(side * first.x, 0) << c.from.x;
      EXPECT_LT(std::fabs(first.x), 11.885);
      EXPECT_LT(std::fabs(first.z), 5.485);
    }
    EXPECT_TRUE(std::isfinite(ball.flight.position.x));
  }
}

TEST_P(PhysicsOnCourt, ABoxDroppedOnTheCourtComesToRest) {
  std::unique_ptr<PhysicsCourt> w = MakeCourt(GetParam());
  BoxBody box;
  w->setUpBox(box, 46.4);
  RecordingListener listener;
  box.listener = &listener;
  w->world.addBody(&box);
  box.setPosition({2, 1.5, -1});
  box.setAngularMomentum({0.3, 0.1, 0.2});
  box.setVelocity({1, 0, 0});
  w->run(4.0);
  const Vec3d settled = box.body.position;
  w->run(4.0);
  EXPECT_EQ(w->world.running, 1) << "never stopped by a contact it could not resolve";
  ASSERT_GT(listener.count(kContactBoxStadium), 0);
  // the first touch reports its vertical speed: 256 x |v.y| of a fall of about a metre
  std::intptr_t firstSpeed = 0;
  for (const auto& r : listener.contacts)
    if (r.kind == kContactBoxStadium && reinterpret_cast<std::intptr_t>(r.data) > 0) {
      firstSpeed = reinterpret_cast<std::intptr_t>(r.data);
      break;
    }
  EXPECT_GT(firstSpeed, 256 * 2);
  EXPECT_LT(firstSpeed, 256 * 8);
  // flat on a face, staying where it settled: what is left is the jitter of a resting contact
  EXPECT_NEAR(box.body.position.y, 0.464, 0.01);
  EXPECT_LT(LengthVec3d(SubVec3d(box.body.position, settled)), 0.05);
  double up = 0;
  for (int c = 0; c < 3; ++c) up = std::max(up, std::fabs(box.body.orientation.column(c).y));
  EXPECT_GT(up, 0.999);
  EXPECT_LT(LengthVec3d(box.body.velocity), 0.1);
}

TEST_P(PhysicsOnCourt, ABallStruckAtABoxIsReportedAndPushesIt) {
  std::unique_ptr<PhysicsCourt> w = MakeCourt(GetParam());
  BoxBody box;
  w->setUpBox(box, 46.4);
  BallBody ball;
  w->setUpBall(ball);
  RecordingListener listener;
  ball.listener = &listener;
  w->world.addBody(&ball);
  w->world.addBody(&box);
  box.setPosition({5, 0.465, 0});
  ball.place({2, 0.5f, 0}, {15, 0, 0}, 0, 0);
  w->run(0.5);
  ASSERT_GT(listener.count(kContactBox), 0);
  for (const auto& r : listener.contacts)
    if (r.kind == kContactBox) {
      EXPECT_EQ(r.data, &box);
    }
  EXPECT_LT(ball.flight.velocity.x, 0);  // bounced back off the face
  EXPECT_GT(box.body.position.x, 5);     // and the box took a push
}

TEST(PhysicsWorld, ABallStuckInABoxTakesTheFailurePathUntilTheWorldStops) {
  TestWorld w;
  BoxBody box;
  SetUpBox(box, &w.court.collision, 46.4);
  BallBody ball;
  SetUpMatchBall(ball, &w.court.collision);
  w.world.addBody(&ball);
  w.world.addBody(&box);
  box.setPosition({0, 0.465, 0});
  ball.place({0, 0.5f, 0.2f}, {0, 0, 2}, 0, 0);  // deep inside: no time within tolerance exists
  w.world.running = 1;
  w.world.step(0.02);
  EXPECT_EQ(w.world.running, 0);
  // reversed and sped up a tenth at every failed search
  EXPECT_GT(std::fabs(ball.flight.velocity.z), 2 * 1.1 * 1.1);
  const Vec3d stopped = ball.flight.position;
  w.world.step(0.02);
  EXPECT_EQ(ball.flight.position, stopped);
}

TEST(PhysicsWorld, DegenerateTrianglesAreSkippedAndAQueryKeepsEightContacts) {
  TriangleListCollision stadium;
  // a wall at x = 100 cm facing -x, eleven times over, and two broken triangles in front of it
  for (int i = 0; i < 11; ++i)
    TriangleListCollision::AddQuad(stadium.world, {100, 0, -100}, {100, 0, 100}, {100, 200, 100}, {100, 200, -100});
  StadiumTriangle flat = TriangleListCollision::MakeTriangle({100, 0, 0}, {100, 0, 0}, {100, 50, 0});
  StadiumTriangle broken = flat;
  broken.normal = {std::nan(""), 0, 0};
  stadium.world.insert(stadium.world.begin(), {flat, broken});

  BallBody ball;
  ball.setup(&stadium, nullptr, {0, 0, 0});
  // ends 0.01 cm inside its touching distance, coming from 1 cm back
  const double x = (100 - 3.25 + 0.01) / 100;
  ball.flight.setState({x - 0.01, 1, 0}, {1, 0, 0}, 0, 0);
  ball.afterSave();
  ball.flight.position = {x, 1, 0};
  BallContacts contacts;
  ASSERT_EQ(ball.collideWorld(&contacts), 1);
  EXPECT_EQ(contacts.count, BallContacts::kMax);
  for (int i = 0; i < contacts.count; ++i) {
    EXPECT_TRUE(IsUsableNormal(contacts.record[i].normal));
    EXPECT_NEAR(contacts.record[i].depth, 0.01, 1e-6);
  }

  // the world resolves them and the ball turns back, finite
  WorldCollider collider;
  collider.stadium = &stadium;
  PhysicsWorld world;
  world.addBody(&collider);
  world.addBody(&ball);
  world.queueContact(&ball, &collider, 4, &contacts, sizeof contacts);
  world.resolveContacts();
  EXPECT_LT(ball.flight.velocity.x, 0);
  EXPECT_TRUE(std::isfinite(ball.flight.velocity.y));
}

// One scripted rally: a ball struck at a box standing on the court.
std::vector<std::uint8_t> ScriptedRally(CourtKind kind) {
  std::unique_ptr<PhysicsCourt> w = MakeCourt(kind);
  BallBody ball;
  w->setUpBall(ball);
  BoxBody box;
  w->setUpBox(box, 61.9);
  w->world.addBody(&ball);
  w->world.addBody(&box);
  box.setPosition({6, 0.62, 0.3});
  ball.place({-8, 1, 0}, {20, 3, 0.1}, 0.4, 0.1);
  w->run(2.0);
  std::vector<std::uint8_t> state(BallFlight::kSavedSize + RigidBody::kSavedSize);
  ball.saveState(state.data());
  box.saveState(state.data() + BallFlight::kSavedSize);
  return state;
}

TEST_P(PhysicsOnCourt, TheSameScriptGivesTheSameStates) {
  const auto a = ScriptedRally(GetParam()), b = ScriptedRally(GetParam());
  EXPECT_EQ(a, b);
}

}  // namespace
