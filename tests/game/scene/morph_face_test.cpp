// The face's blend between two expressions, and a face paired with a source
// of another vertex count.
#include "game/scene/player/morph_face.h"

#include <gtest/gtest.h>

#include "engine/world/geometry.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

class MorphFaceTest : public scene_test::GameEngineTest {
 protected:
  // Expression e puts vertex i at (i, e, 0).
  Geometry* source(int vertices, int expressions) {
    Geometry* g = CreateGeometry(vertices, 0, 0);
    for (int e = 1; e < expressions; ++e) AddMorphTarget(g);
    for (int e = 0; e < expressions; ++e)
      for (int i = 0; i < vertices; ++i) g->morphTargets[e].positions[i] = Vec3{float(i), float(e), 0};
    made_.push_back(g);
    return g;
  }
  Geometry* face(int vertices) {
    Geometry* g = CreateGeometry(vertices, 0, 0);
    for (int i = 0; i < vertices; ++i) g->morphTargets[0].positions[i] = Vec3{-1, -1, -1};
    made_.push_back(g);
    return g;
  }
  void TearDown() override {
    for (Geometry* g : made_) DestroyGeometry(g);
    GameEngineTest::TearDown();
  }
  std::vector<Geometry*> made_;
};

TEST_F(MorphFaceTest, BlendsTwoExpressions) {
  Geometry* s = source(6, 4);
  Geometry* f = face(6);
  const struct {
    int from, to;
    float weight, y;
  } cases[] = {{0, 0, 0, 0}, {0, 3, 0.25f, 0.75f}, {1, 2, 1, 2}, {1, 3, 7, 3}, {3, 1, -2, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    ASSERT_TRUE(ApplyMorphFace(s, f, c.from, c.to, c.weight));
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(f->morphTargets[0].positions[i].x, float(i));
      EXPECT_FLOAT_EQ(f->morphTargets[0].positions[i].y, c.y);
    }
  }
}

TEST_F(MorphFaceTest, RefusedWithoutTouchingTheFace) {
  Geometry* s = source(6, 4);
  const struct {
    const char* name;
    int faceVertices, from, to;
  } cases[] = {
      {"a face with fewer vertices", 4, 0, 1},
      {"a face with more vertices", 9, 0, 1},
      {"an expression equal to the count", 6, 0, 4},
      {"a negative expression", 6, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Geometry* f = face(c.faceVertices);
    EXPECT_FALSE(ApplyMorphFace(s, f, c.from, c.to, 0.5f));
    for (int i = 0; i < c.faceVertices; ++i) EXPECT_EQ(f->morphTargets[0].positions[i].x, -1);
  }
  EXPECT_FALSE(ApplyMorphFace(nullptr, face(6), 0, 0, 0));
}

}  // namespace
