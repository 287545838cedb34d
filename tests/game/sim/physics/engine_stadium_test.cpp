// The stadium through the engine's queries: atomics' triangles come into the
// stadium's space with their atomic and id, world triangles from the collision
// world, a stopped query stops, and the bodies' own models stay out of it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/frame/frame.h"
#include "sample_court_fixture.h"

namespace {

struct Seen {
  std::vector<StadiumTriangle> triangles;
  std::size_t stopAfter = 1000;
};

bool Collect(const StadiumTriangle& t, void* data) {
  auto* seen = static_cast<Seen*>(data);
  seen->triangles.push_back(t);
  return seen->triangles.size() < seen->stopAfter;
}

TEST(EngineStadium, AtomicTrianglesComeInTheStadiumsSpaceWithTheirAtomicAndId) {
  SampleCourtWorld court;
  // a second net turned a quarter about y and moved: along x at z = 200 cm
  AtomicGroup* moved = court.readModel(makedata::NetCollisionModels()[0].group);
  ASSERT_NE(moved, nullptr);
  const Vec3 up{0, 1, 0}, to{300, 0, 200}, across{1, 0, 0};
  RotateFrame(GetGroupFrame(moved), &across, -90, kCombineReplace);
  RotateFrame(GetGroupFrame(moved), &up, 90, kCombinePostConcat);
  TranslateFrame(GetGroupFrame(moved), &to, kCombinePostConcat);
  AddGroupToWorld(court.stadium(), moved);

  EngineStadiumCollision stadium;
  stadium.setup(court.stadium(), court.collisionWorld());
  Seen seen;
  stadium.forEachAtomicTriangle({600, 50, 200}, 10, Collect, &seen);
  ASSERT_FALSE(seen.triangles.empty());
  for (const StadiumTriangle& t : seen.triangles) {
    EXPECT_EQ(t.atomic, FirstAtomicOf(moved));
    EXPECT_EQ(t.userId, kDefaultAtomicUserId);
    for (const Vec3d& v : t.vertex) EXPECT_NEAR(v.z, 200, 1e-3);
    EXPECT_NEAR(std::fabs(t.normal.z), 1, 1e-3);
    EXPECT_NEAR(LengthVec3d(t.normal), 1, 1e-9);
  }
  stadium.userIdReader = [](const Atomic*) { return 40000; };
  Seen first;
  first.stopAfter = 1;
  stadium.forEachAtomicTriangle({0, 50, 0}, 10, Collect, &first);  // the net at its place
  ASSERT_EQ(first.triangles.size(), 1u) << "a stopped query stops";
  EXPECT_EQ(first.triangles[0].atomic, court.net());
  EXPECT_EQ(first.triangles[0].userId, 40000u);

  // the static court, facing up at its surface
  Seen ground;
  stadium.forEachWorldTriangle({500, 0, 300}, 5, Collect, &ground);
  ASSERT_FALSE(ground.triangles.empty());
  for (const StadiumTriangle& t : ground.triangles) {
    EXPECT_NEAR(t.normal.y, 1, 1e-3);
    EXPECT_EQ(t.atomic, nullptr);
  }
}

TEST(EngineStadium, TheBodiesOwnModelsAreNeverFoundByTheAtomicQuery) {
  SampleCourtWorld court;
  BallBody ball;
  court.setUpBall(ball);
  BoxBody box;
  court.setUpBox(box, 61.9);
  ASSERT_NE(ball.modelAtomic, nullptr);
  ASSERT_NE(box.collisionAtomic, nullptr);
  EXPECT_EQ(box.vertices.size(), 24u) << "the collision model's first morph target";
  for (const Vec3d& v : box.vertices)
    for (double c : {v.x, v.y, v.z}) EXPECT_NEAR(std::fabs(c), 61.9, 1e-3);
  ball.place({8, 1, 3}, {}, 0, 0);
  box.setPosition({-5, 1, -3});
  Seen seen;
  for (const Vec3d& at : {Vec3d(800, 100, 300), Vec3d(-500, 100, -300)})
    ball.engineStadium.forEachAtomicTriangle(at, 100, Collect, &seen);
  EXPECT_TRUE(seen.triangles.empty());
}

TEST(EngineStadium, ABoxFindsTheCourtWhereItWasMovedBeforeAnyFrameSync) {
  SampleCourtWorld court;
  BoxBody box;
  court.setUpBox(box, 46.4);
  // far from where the collision model was tied to the collision world's sectors
  box.setPosition({9, 0.464 + 0.001, 4});
  BoxContacts contacts;
  EXPECT_EQ(box.collideWorld(&contacts), 1);
  // a bottom corner stands on the court (each corner is three vertices of the model)
  EXPECT_GE(contacts.count, 4);
  for (int i = 0; i < contacts.count; ++i) EXPECT_NEAR(contacts.contact[i].distance, 0.001, 1e-4);
}

}  // namespace
