/*
 * Sends small batches of 3D vertices through transform, clipping and culling and checks the 2D
 * primitives that reach a fake device. TransformImm3DVertices opens a batch, one or more render
 * calls draw from it, and EndImm3D closes it. The fixture copies what the device logged straight
 * after a render call, because the log points into pipeline memory. Geometry is checked by turning
 * screen vertices back into camera space and comparing them with the input there, so most tests do
 * not depend on the order in which planes are clipped. Later tests cover batch lifetime, render
 * states, pipeline slots and the 16-bit index limit.
 */
#include "engine/core/pipeline/imm3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm_nodes.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/core/pipeline/render_state_vector.h"
#include "tests/support/engine_fixture.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

using test_support::Primitive2DCall;

// Width and height differ, so swapping the two scales would move the vertices. A point lands at x
// = 3 + 200 * x / z and y = 5 + 100 * y / z, the 3 and 5 being the raster offsets set in SetUp.
constexpr float kWidth = 200, kHeight = 100;
constexpr float kNear = 1, kFar = 10;

// The defaults give opaque white and zero texture coordinates, for tests that look only at
// positions or indices.
Imm3DVertex V(float x, float y, float z, std::uint32_t colour = 0xFFFFFFFF, float u = 0, float v = 0) {
  return {x, y, z, 0, 0, 1, colour, u, v};
}

// A primitive the device received, copied while its storage was alive.
struct Drawn {
  std::int32_t type;
  std::vector<Imm2DVertex> vertices;
  std::vector<std::uint16_t> indices;  // empty when unindexed
};

// The camera's view matrix is the identity, so object space is camera space:
// in view where 0 <= x <= z, 0 <= y <= z and near <= z <= far.
class Imm3DTest : public test_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    frame_ = CreateFrame();
    camera_ = CreateCamera();
    raster_ =
        CreateRaster(static_cast<std::int32_t>(kWidth), static_cast<std::int32_t>(kHeight), 32, kRasterTypeCamera);
    ASSERT_NE(raster_, nullptr);
    // Offsets that are not zero and not equal make a forgotten or swapped offset visible in the
    // results. Unproject has to subtract the same two numbers.
    raster_->xOffset = 3;
    raster_->yOffset = 5;
    SetCameraFrame(camera_, frame_);
    SetCameraFrameBuffer(camera_, raster_);
    SetCameraNearClipPlane(camera_, kNear);
    SetCameraFarClipPlane(camera_, kFar);
    ASSERT_EQ(BeginCameraUpdate(camera_), camera_);
    // Written after the camera calls, so that whatever they did to the view matrix is replaced.
    // The parallel() helper writes it again after changing the projection for the same reason.
    SetMatrixIdentity(&camera_->viewMatrix);
    // The fake device answers states nobody set with 0, which would mean flat shading.
    SetRenderState(kRenderStateShadeMode, RenderStateValue(2));
    // Errors and draws left by the setup itself are thrown away, so a test sees only its own.
    ClearError();
    device().primitives2D.clear();
  }
  void TearDown() override {
    // Closes a batch a test may have left open. With none open it just returns false, as the
    // lifecycle test shows.
    EndImm3D();
    EndCameraUpdate(camera_);
    // The raster is detached before it is destroyed, so the camera does not hold a dead pointer in
    // between.
    SetCameraFrameBuffer(camera_, nullptr);
    DestroyRaster(raster_);
    DestroyCamera(camera_);
    DestroyFrame(frame_);
    EngineFixture::TearDown();
  }
  // After this call the visible range is 0 to 1 in x and y at any depth. A test must transform its
  // vertices again before drawing with the new projection.
  void parallel() {
    SetCameraProjection(camera_, kCameraParallel);
    SetMatrixIdentity(&camera_->viewMatrix);
  }
  // The device's draws since the last call.
  std::vector<Drawn> drawn() {
    std::vector<Drawn> out;
    for (const Primitive2DCall& call : device().primitives2D) {
      // Copies the vertices out of the pointer range the device was given. That storage may be
      // gone after the next pipeline call, so keeping the pointers would not do.
      Drawn d{call.primitiveType, {call.vertices, call.vertices + call.vertexCount}, {}};
      if (call.indices != nullptr) d.indices.assign(call.indices, call.indices + call.indexCount);
      out.push_back(std::move(d));
    }
    device().primitives2D.clear();
    return out;
  }
  // Render calls copy what the device got right away (the fake keeps
  // pointers into the pipeline heap).
  std::vector<Drawn> render(std::int32_t type, std::vector<std::uint16_t> indices = {}) {
    // An empty index list selects the unindexed call, so this helper cannot ask for an indexed
    // draw of zero indices.
    const bool ok = indices.empty()
                        ? RenderImm3DPrimitive(type)
                        : RenderImm3DIndexedPrimitive(type, indices.data(), static_cast<std::uint32_t>(indices.size()));
    EXPECT_TRUE(ok) << ErrorCode();
    return drawn();
  }

  Frame* frame_ = nullptr;
  Camera* camera_ = nullptr;
  Raster* raster_ = nullptr;
};

// The primitives of a draw as index lists (lines of 2, triangles of 3).
std::vector<std::vector<std::uint16_t>> Primitives(const Drawn& d, std::uint32_t per) {
  std::vector<std::vector<std::uint16_t>> out;
  // An unindexed draw is read as if its indices were 0, 1, 2 and so on, which lets the checks
  // treat both kinds alike.
  const std::uint32_t n = d.indices.empty() ? static_cast<std::uint32_t>(d.vertices.size()) : d.indices.size();
  // Entries that do not fill a primitive are left out: 7 indices taken by threes give k = 0 and 3,
  // then 6 + 3 passes 7 and the loop ends.
  for (std::uint32_t k = 0; k + per <= n; k += per) {
    std::vector<std::uint16_t> p;
    for (std::uint32_t j = 0; j < per; ++j) p.push_back(d.indices.empty() ? k + j : d.indices[k + j]);
    out.push_back(p);
  }
  return out;
}

// Double precision keeps the rounding of the checks themselves far below their tolerances, so what
// is measured is the float error of the pipeline.
struct Vec3d {
  double x, y, z;
};
Vec3d Sub(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3d Cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Camera space back from a screen vertex of a perspective camera.
Vec3d Unproject(const Imm2DVertex& s) {
  // rhw is 1 / z for a perspective camera. The point (1, 3, 4) arrives as (53, 80) with rhw 0.25,
  // and 50 / 200 * 4 = 1 and 75 / 100 * 4 = 3 give it back.
  const double z = 1.0 / s.rhw;
  return {(s.x - 3) / kWidth * z, (s.y - 5) / kHeight * z, z};
}

double Channel(std::uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Every vertex the device got must lie in the view volume, on the input
// triangle, and carry the colour and texture coordinates of its place there.
void ExpectClippedInsideAndInterpolated(const std::vector<Drawn>& draws, const std::array<Imm3DVertex, 3>& in) {
  // An empty list of draws passes without any check, so callers compare the triangle count as
  // well. A failed ASSERT leaves only this helper, not the calling test.
  const Vec3d a{in[0].x, in[0].y, in[0].z}, b{in[1].x, in[1].y, in[1].z}, c{in[2].x, in[2].y, in[2].z};
  const Vec3d normal = Cross(Sub(b, a), Sub(c, a));
  // The squared length of the normal. Dividing by it below turns the dot products into weights,
  // and its square root scales a dot product into a distance from the plane.
  const double area2 = Dot(normal, normal);
  for (const Drawn& d : draws) {
    ASSERT_EQ(d.type, kPrimitiveTriList);
    for (const auto& tri : Primitives(d, 3)) {
      for (std::uint16_t i : tri) {
        ASSERT_LT(i, d.vertices.size());
        const Imm2DVertex& s = d.vertices[i];
        const Vec3d p = Unproject(s);
        // The view widens with z, so the tolerance grows with it.
        const double eps = 1e-3 * p.z;
        EXPECT_GE(p.z, kNear - 1e-4);
        EXPECT_LE(p.z, kFar + 1e-3);
        EXPECT_GE(p.x, -eps);
        EXPECT_LE(p.x, p.z + eps);
        EXPECT_GE(p.y, -eps);
        EXPECT_LE(p.y, p.z + eps);
        EXPECT_GE(s.z, 0.0f);
        EXPECT_LE(s.z, 1.0f);
        // Barycentric coordinates of p in the input triangle.
        const double wa = Dot(Cross(Sub(b, p), Sub(c, p)), normal) / area2;
        // The weights are signed: a point outside the triangle gives at least one negative weight,
        // which the check on the smallest of the three catches. They add up to 1, so the third
        // follows from the other two.
        const double wb = Dot(Cross(Sub(c, p), Sub(a, p)), normal) / area2;
        const double wc = 1 - wa - wb;
        EXPECT_NEAR(Dot(Sub(p, a), normal) / std::sqrt(area2), 0, 1e-3) << "on the triangle's plane";
        EXPECT_GE(std::min({wa, wb, wc}), -1e-3) << "inside the input triangle";
        EXPECT_NEAR(s.u, wa * in[0].u + wb * in[1].u + wc * in[2].u, 2e-3);
        EXPECT_NEAR(s.v, wa * in[0].v + wb * in[1].v + wc * in[2].v, 2e-3);
        for (int shift : {0, 8, 16, 24}) {
          const double want =
              wa * Channel(in[0].colour, shift) + wb * Channel(in[1].colour, shift) + wc * Channel(in[2].colour, shift);
          // Colours are stored in 8 bits after a clip, and a vertex cut by several planes is
          // rounded more than once, so a few steps of difference are allowed.
          EXPECT_NEAR(Channel(s.colour, shift), want, 3.5) << "channel at bit " << shift;
        }
      }
    }
  }
}

std::size_t TriangleCount(const std::vector<Drawn>& draws) {
  std::size_t n = 0;
  for (const Drawn& d : draws) n += Primitives(d, 3).size();
  return n;
}

TEST_F(Imm3DTest, TrianglesCrossingEachPlaneAndCornersAreClippedToTheViewWithInterpolatedValues) {
  struct Case {
    const char* what;
    std::array<Imm3DVertex, 3> tri;  // p1 "up" and p2 "right" of p0, so the front faces the camera
    std::size_t triangles;
  };
  const std::uint32_t red = 0xFFFF0000, green = 0x8000FF00, blue = 0x400000FF;
  auto tri = [&](Vec3 p0, Vec3 p1, Vec3 p2) {
    // Each corner has its own colour and alpha, and the texture coordinates are chosen so that u
    // is the weight of p2 and v the weight of p1. A new vertex mixed from the wrong pair or with
    // the wrong factor therefore shows.
    return std::array<Imm3DVertex, 3>{V(p0.x, p0.y, p0.z, red, 0, 0), V(p1.x, p1.y, p1.z, green, 0, 1),
                                      V(p2.x, p2.y, p2.z, blue, 1, 0)};
  };
  // A clipped polygon with n corners makes n - 2 triangles. One corner cut off by one plane leaves
  // a quadrilateral, so 2. When x and y low both cut the same corner, the view's own corner joins
  // the outline, giving five corners and 3 triangles, and the near plane adds one more.
  const std::vector<Case> cases = {
      {"inside", tri({1, 1, 4}, {1, 3, 4}, {3, 1, 4}), 1},
      {"near", tri({0.2f, 0.2f, 0.5f}, {0.5f, 2.5f, 3}, {2.5f, 0.5f, 3}), 2},
      {"far", tri({1, 1, 12}, {1, 4, 6}, {4, 1, 6}), 2},
      {"y low", tri({1, -1, 4}, {1, 3, 4}, {3, 1, 4}), 2},
      {"y high", tri({1, 1, 4}, {1, 5, 4}, {3, 1, 4}), 2},
      {"x low", tri({-1, 1, 4}, {1, 3, 4}, {3, 1, 4}), 2},
      {"x high", tri({1, 1, 4}, {1, 3, 4}, {5, 1, 4}), 2},
      {"x low and y low corner", tri({-1, -1, 4}, {1, 3, 4}, {3, 1, 4}), 3},
      {"near, x low and y low corner", tri({-0.3f, -0.3f, 0.5f}, {1, 3, 4}, {3, 1, 4}), 4},
      {"wholly beyond far", tri({1, 1, 12}, {1, 4, 12}, {4, 1, 12}), 0},
      {"wholly left of the view", tri({-3, 1, 4}, {-3, 3, 4}, {-1, 1, 4}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<Imm3DVertex, 3> vertices = c.tri;
    ASSERT_NE(TransformImm3DVertices(vertices.data(), 3, nullptr, kImm3DTextured), nullptr);
    const std::vector<Drawn> draws = render(kPrimitiveTriList);
    EXPECT_EQ(TriangleCount(draws), c.triangles);
    ExpectClippedInsideAndInterpolated(draws, c.tri);
    // Compared with the untouched copy in the case table, since the array handed to the transform
    // is the one that could have been overwritten.
    EXPECT_EQ(vertices[0].x, c.tri[0].x) << "the caller's vertices are never written";
    EndImm3D();
  }
}

TEST_F(Imm3DTest, ANearCrossingMakesAQuadWithNewVerticesOnTheNearPlane) {
  std::array<Imm3DVertex, 3> v = {V(0.2f, 0.2f, 0.5f), V(0.5f, 2.5f, 3), V(2.5f, 0.5f, 3)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, 0), nullptr);
  const std::vector<Drawn> draws = render(kPrimitiveTriList);
  ASSERT_EQ(draws.size(), 1u);
  const Drawn& d = draws[0];
  EXPECT_EQ(d.vertices.size(), 5u) << "two vertices appended";
  ASSERT_EQ(d.indices.size(), 6u);
  // New vertices go after the three originals, so they are 3 and 4. On the edge from 0 to 1, z
  // runs from 0.5 to 3 and meets 1 at t = 0.2, which makes the point (0.26, 0.66, 1).
  for (std::uint16_t i : {std::uint16_t{3}, std::uint16_t{4}}) {
    // Compared exactly: a value interpolated to nearly the near depth is not enough here.
    EXPECT_EQ(d.vertices[i].z, GetNearScreenZ()) << "exactly the device's near screen z";
    EXPECT_FLOAT_EQ(1.0f / d.vertices[i].rhw, kNear);
  }
  const std::vector<std::uint16_t> used(d.indices.begin(), d.indices.end());
  EXPECT_EQ(std::count(used.begin(), used.end(), 0), 0) << "the vertex in front of the near plane is gone";
}

TEST_F(Imm3DTest, AVertexMadeOnTheXLowPlaneGetsTheScreenOffsetExactly) {
  std::array<Imm3DVertex, 3> v = {V(-1, 1, 4), V(1, 3, 4), V(3, 1, 4)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, 0), nullptr);
  const std::vector<Drawn> draws = render(kPrimitiveTriList);
  ASSERT_EQ(draws.size(), 1u);
  int onPlane = 0;
  // Both edges leaving vertex 0 cross x = 0, where the screen position is the offset 3 alone.
  // Exact equality means that no rounding from the division by z may remain.
  for (std::size_t i = 3; i < draws[0].vertices.size(); ++i) onPlane += draws[0].vertices[i].x == 3.0f;
  EXPECT_EQ(onPlane, 2);
}

TEST(ClipColour, InterpolatesEachChannelWithoutSpilling) {
  // Half of 255 is 127.5, which rounds to 128, or 0x80. The falling blue channel must not borrow
  // from green above it, and the equal alphas stay 0xFF.
  EXPECT_EQ(InterpolateClipColour(0xFF0000FF, 0xFF000000, 0.5f), 0xFF000080u);
  // Factor 0 has to return the first colour unchanged and factor 1 the second, even where one
  // channel rises while the others fall.
  EXPECT_EQ(InterpolateClipColour(0x00FFFFFF, 0xFF000000, 0.0f), 0x00FFFFFFu);
  EXPECT_EQ(InterpolateClipColour(0x10203040, 0x10203040, 0.7f), 0x10203040u);
  EXPECT_EQ(InterpolateClipColour(0x000000FF, 0x00000000, 1.0f), 0x00000000u);
}

TEST_F(Imm3DTest, LinesCrossingEachPlaneAreClippedToTheView) {
  struct Case {
    const char* what;
    Vec3 a, b;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"inside", {1, 1, 4}, {3, 2, 4}, true},
      {"near", {0.2f, 0.2f, 0.5f}, {1, 1, 4}, true},
      {"far", {1, 1, 4}, {2, 2, 15}, true},
      {"y low", {1, -2, 4}, {1, 2, 4}, true},
      {"y high", {1, 1, 4}, {1, 6, 4}, true},
      {"x low", {-2, 1, 4}, {2, 1, 4}, true},
      {"x high", {1, 1, 4}, {7, 1, 4}, true},
      {"corner", {-1, -1, 4}, {3, 3, 4}, true},
      {"through the view", {-4, 2, 4}, {8, 2, 4}, true},
      {"outside", {-3, 1, 4}, {-1, 2, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<Imm3DVertex, 2> v = {V(c.a.x, c.a.y, c.a.z, 0xFF0000FF, 0, 0), V(c.b.x, c.b.y, c.b.z, 0xFFFF0000, 1, 1)};
    // Colour runs from blue to red and u from 0 to 1 along the line, so the place of a clipped end
    // can be told from its values alone.
    ASSERT_NE(TransformImm3DVertices(v.data(), 2, nullptr, kImm3DTextured), nullptr);
    const std::vector<Drawn> draws = render(kPrimitiveLineList);
    std::size_t lines = 0;
    const Vec3d a{c.a.x, c.a.y, c.a.z}, d = Sub(Vec3d{c.b.x, c.b.y, c.b.z}, a);
    for (const Drawn& dr : draws) {
      for (const auto& line : Primitives(dr, 2)) {
        ++lines;
        for (std::uint16_t i : line) {
          const Imm2DVertex& s = dr.vertices[i];
          const Vec3d p = Unproject(s);
          const double eps = 1e-3 * p.z;
          EXPECT_GE(p.z, kNear - 1e-4);
          EXPECT_LE(p.z, kFar + 1e-3);
          EXPECT_GE(p.x, -eps);
          EXPECT_LE(p.x, p.z + eps);
          EXPECT_GE(p.y, -eps);
          EXPECT_LE(p.y, p.z + eps);
          // The fraction of the way from a to b at which p lies. In the case "through the view" x
          // goes from -4 to 8 at z = 4, so the ends are cut at 1/3 and 2/3, and blue is 170 and 85
          // there.
          const double t = Dot(Sub(p, a), d) / Dot(d, d);
          const Vec3d on = {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
          EXPECT_NEAR(std::sqrt(Dot(Sub(p, on), Sub(p, on))), 0, 1e-3) << "on the input line";
          EXPECT_NEAR(s.u, t, 2e-3);
          EXPECT_NEAR(Channel(s.colour, 0), 255 * (1 - t), 2.5);
          EXPECT_NEAR(Channel(s.colour, 16), 255 * t, 2.5);
        }
      }
    }
    // However many planes cut it, a line stays one line or vanishes, unlike a triangle, which can
    // turn into several.
    EXPECT_EQ(lines, c.drawn ? 1u : 0u);
    EndImm3D();
  }
}

TEST_F(Imm3DTest, ALineCrossingTheNearPlaneComesBackReversedUnlessFlatShaded) {
  // i0 outside: (i1, new). Flat shading starts the line at the new vertex,
  // which carries i0's colour.
  std::array<Imm3DVertex, 2> v = {V(0.2f, 0.2f, 0.5f, 0xFF112233), V(1, 1, 4, 0xFF445566)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 2, nullptr, 0), nullptr);
  std::vector<Drawn> draws = render(kPrimitiveLineList);
  ASSERT_EQ(draws.size(), 1u);
  // Vertex 1 is the surviving end and 2 the one appended on the near plane. The direction is
  // turned, which does not matter while colours are blended.
  EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{1, 2}));

  // Value 1 selects flat shading. The same batch is drawn again without a new transform, so the
  // choice of order has to be made at render time.
  SetRenderState(kRenderStateShadeMode, RenderStateValue(1));
  draws = render(kPrimitiveLineList);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].indices, (std::vector<std::uint16_t>{2, 1}));
  // With flat shading the new vertex takes the outside vertex's colour whole, because the first
  // vertex decides the colour of the line.
  EXPECT_EQ(draws[0].vertices[2].colour, 0xFF112233u);
}

TEST_F(Imm3DTest, StripsFansAndPolylinesBecomeLists) {
  std::array<Imm3DVertex, 4> v = {V(1, 1, 4), V(1, 3, 4), V(3, 1, 4), V(3, 3, 4)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 4, nullptr, 0), nullptr);
  // Culling swaps triangles around; compare as sets of triangles.
  auto triangles = [&](std::int32_t type, std::vector<std::uint16_t> idx) {
    std::vector<std::vector<std::uint16_t>> out;
    for (const Drawn& d : render(type, idx)) {
      for (auto t : Primitives(d, 3)) out.push_back(t);
    }
    // Sorts the triangles but not the corners inside them, so a change of winding or of the
    // leading corner still fails the comparison.
    std::sort(out.begin(), out.end());
    return out;
  };
  // Winding: (0,1,2) faces the camera, (2,1,3) too; the fan's (0,2,3) faces away.
  EXPECT_EQ(triangles(kPrimitiveTriStrip, {}), (std::vector<std::vector<std::uint16_t>>{{0, 1, 2}, {2, 1, 3}}));
  // Indexed, the odd triangle turns too: (s1, s0, s2) after (s0, s1, s2) keeps facing the camera.
  EXPECT_EQ(triangles(kPrimitiveTriStrip, {2, 0, 3, 1}),
            (std::vector<std::vector<std::uint16_t>>{{2, 0, 3}, {3, 0, 1}}));
  EXPECT_EQ(triangles(kPrimitiveTriFan, {0, 1, 2, 3}), (std::vector<std::vector<std::uint16_t>>{{0, 1, 2}}));
  EXPECT_EQ(triangles(kPrimitiveTriFan, {0, 1, 3, 2}), (std::vector<std::vector<std::uint16_t>>{{0, 1, 3}, {0, 3, 2}}));
  const std::vector<Drawn> lines = render(kPrimitivePolyLine, {3, 0, 2, 1});
  ASSERT_EQ(lines.size(), 1u);
  // Four indices make three segments, and each inner index appears twice, once as an end and once
  // as a start.
  EXPECT_EQ(lines[0].indices, (std::vector<std::uint16_t>{3, 0, 0, 2, 2, 1}));
  // An indexed list is rounded down to whole primitives.
  std::vector<std::uint16_t> seven = {0, 1, 2, 2, 1, 3, 0};
  // Both whole triangles, (0, 1, 2) and (2, 1, 3), face the camera, so culling cannot hide a wrong
  // rounding. The seventh index is ignored.
  EXPECT_EQ(TriangleCount(render(kPrimitiveTriList, seven)), 2u);
  std::vector<std::uint16_t> five = {0, 1, 1, 2, 3};
  const std::vector<Drawn> two = render(kPrimitiveLineList, five);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0].indices.size(), 4u);
}

TEST_F(Imm3DTest, TooFewVerticesForOnePrimitiveDrawNothing) {
  std::array<Imm3DVertex, 2> v = {V(1, 1, 4), V(1, 3, 4)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 2, nullptr, 0), nullptr);
  // The helper also expects the call itself to succeed: too few vertices mean an empty draw, not
  // an error.
  EXPECT_TRUE(render(kPrimitiveTriStrip).empty());
  EXPECT_TRUE(render(kPrimitiveTriFan).empty());
  std::array<Imm3DVertex, 1> one = {V(1, 1, 4)};
  // A new transform replaces the open batch without EndImm3D. The index lists below therefore use
  // only index 0, the one vertex there is.
  ASSERT_NE(TransformImm3DVertices(one.data(), 1, nullptr, 0), nullptr);
  EXPECT_TRUE(render(kPrimitivePolyLine).empty());
  std::vector<std::uint16_t> pair = {0, 0};
  EXPECT_TRUE(render(kPrimitiveTriStrip, pair).empty());
  std::vector<std::uint16_t> single = {0};
  EXPECT_TRUE(render(kPrimitivePolyLine, single).empty());
}

TEST_F(Imm3DTest, CullingIsByScreenWindingAndParallelKeepsAZeroCross) {
  // Triangles 1 and 3 face away; triangle 2 is degenerate (zero screen area).
  std::array<Imm3DVertex, 5> v = {V(1, 1, 4), V(1, 3, 4), V(3, 1, 4), V(2, 2, 4), V(3, 3, 4)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 5, nullptr, 0), nullptr);
  std::vector<std::uint16_t> idx = {0, 1, 2, 0, 2, 1, 0, 3, 4, 2, 1, 4};
  // The two that remain are (0, 1, 2) and (2, 1, 4), which turn the same way on the screen.
  // Triangle (0, 3, 4) lies on one straight line and is dropped by a perspective camera.
  EXPECT_EQ(TriangleCount(render(kPrimitiveTriList, idx)), 2u);
  std::vector<std::uint16_t> away = {0, 2, 1};
  EXPECT_TRUE(render(kPrimitiveTriList, away).empty());

  parallel();
  // The first two corners coincide, so one edge is zero and the cross product is exactly zero. A
  // perspective camera drops such a triangle, but a parallel one must keep it.
  std::array<Imm3DVertex, 3> p = {V(0.1f, 0.1f, 4), V(0.1f, 0.1f, 4), V(0.5f, 0.5f, 4)};
  ASSERT_NE(TransformImm3DVertices(p.data(), 3, nullptr, 0), nullptr);
  EXPECT_EQ(TriangleCount(render(kPrimitiveTriList)), 1u) << "+0 cross product is kept";
}

TEST_F(Imm3DTest, BatchesFollowTheirLifecycleAndRefuseWhatTheyCannotDraw) {
  std::array<Imm3DVertex, 3> v = {V(1, 1, 4), V(1, 3, 4), V(3, 1, 4)};
  // Nothing has been transformed yet, so the call must report the missing batch instead of using
  // leftover storage.
  EXPECT_FALSE(RenderImm3DPrimitive(kPrimitiveTriList));
  EXPECT_EQ(ErrorCode(), ErrNoImm3DBatch);
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, 0), nullptr);
  ClearError();
  // Fails with the batch open and valid, so the error concerns the type. The batch stays usable,
  // as the next call shows.
  EXPECT_FALSE(RenderImm3DPrimitive(kPrimitivePointList));
  EXPECT_EQ(ErrorCode(), ErrBadPrimitiveType);
  EXPECT_TRUE(RenderImm3DTriangle(0, 1, 2));
  EXPECT_EQ(TriangleCount(drawn()), 1u);

  // A pipeline that resets the heap takes the batch's storage away.
  ResetPipelineHeap(GetPipelineHeap());
  ClearError();
  // The batch's vertices lived in the heap that was just reset, so the render call has to notice
  // this before it reads them.
  EXPECT_FALSE(RenderImm3DPrimitive(kPrimitiveTriList));
  EXPECT_EQ(ErrorCode(), ErrNoImm3DBatch);

  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, 0), nullptr);
  EXPECT_TRUE(EndImm3D());
  // The second call finds no batch to close and says so by returning false.
  EXPECT_FALSE(EndImm3D());
  ClearError();
  EXPECT_FALSE(RenderImm3DPrimitive(kPrimitiveTriList));
  EXPECT_EQ(ErrorCode(), ErrNoImm3DBatch);

  // 65535 vertices fit a 16-bit index; 65536 are refused, not drawn as none.
  std::vector<Imm3DVertex> many(65536, V(1, 1, 4));
  ClearError();
  EXPECT_EQ(TransformImm3DVertices(many.data(), 65536, nullptr, 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrTooManyVertices);
  EXPECT_NE(TransformImm3DVertices(many.data(), 65535, nullptr, 0), nullptr);

  // A batch wholly outside one plane stashes nothing: its render calls draw
  // nothing and read nothing of the batch before.
  std::array<Imm3DVertex, 3> left = {V(-3, 1, 4), V(-3, 3, 4), V(-1, 1, 4)};
  // The transform still succeeds here. Being out of view is a normal result, and a null
  // objectVertices is how the batch records that there is nothing to draw.
  ASSERT_NE(TransformImm3DVertices(left.data(), 3, nullptr, 0), nullptr);
  EXPECT_EQ(GetImm3DModuleData()->batch.render.objectVertices, nullptr);
  EXPECT_TRUE(render(kPrimitiveTriList).empty());
  std::array<Imm3DVertex, 1> none = {};
  // A count of zero takes the same route: accepted, with empty draws afterwards.
  ASSERT_NE(TransformImm3DVertices(none.data(), 0, nullptr, 0), nullptr);
  EXPECT_TRUE(render(kPrimitiveTriList).empty());
}

TEST_F(Imm3DTest, VertexAlphaFollowsTheBatchAndTexturesFollowTheDevice) {
  std::array<Imm3DVertex, 3> v = {V(1, 1, 4, 0x80FFFFFF), V(1, 3, 4, 0x80FFFFFF), V(3, 1, 4, 0x80FFFFFF)};
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  // A made-up address that is only passed along and compared. No code on this path may read
  // through it, and the state is set back to null at the end so that it does not stay in place
  // during shutdown.
  Raster* texture = reinterpret_cast<Raster*>(0x1000);
  SetRenderState(kRenderStateTextureRaster, texture);
  device().renderStateLog.clear();
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, kImm3DTextured), nullptr);
  ASSERT_EQ(TriangleCount(render(kPrimitiveTriList)), 1u);
  EXPECT_EQ(RenderStateInt(device().renderStates[kRenderStateVertexAlphaEnable]), 1u)
      << "the batch asked for vertex alpha; the device's state does not take it away";
  EXPECT_EQ(device().renderStates[kRenderStateTextureRaster], texture);
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, kImm3DNoVertexAlpha), nullptr);
  ASSERT_EQ(TriangleCount(render(kPrimitiveTriList)), 1u);
  // The flag turns vertex alpha off although the colours still carry an alpha of 0x80: the batch
  // flags decide, not the vertices.
  EXPECT_EQ(RenderStateInt(device().renderStates[kRenderStateVertexAlphaEnable]), 0u);
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

TEST_F(Imm3DTest, SettingAPipelineToNullRestoresThePlatformOneOrTheGeneric) {
  Imm3DModuleData* d = GetImm3DModuleData();
  Pipeline* generic = d->genericRender[kImm3DSlotTriList];
  Pipeline* other = CreatePipeline();
  EXPECT_EQ(SetImm3DRenderPipeline(other, kPrimitiveTriList), other);
  EXPECT_EQ(SetImm3DRenderPipeline(nullptr, kPrimitiveTriList), generic);
  // Written straight into the table to stand for a platform pipeline. Null then chooses it ahead
  // of the generic one, and clearing the entry brings the generic one back.
  d->platformRender[kImm3DSlotTriList] = other;
  EXPECT_EQ(SetImm3DRenderPipeline(nullptr, kPrimitiveTriList), other);
  d->platformRender[kImm3DSlotTriList] = nullptr;
  EXPECT_EQ(SetImm3DRenderPipeline(nullptr, kPrimitiveTriList), generic);
  EXPECT_EQ(SetImm3DRenderPipeline(other, kPrimitivePointList), other) << "accepted, though never rendered";
  ClearError();
  EXPECT_EQ(SetImm3DRenderPipeline(other, 7), nullptr);
  EXPECT_EQ(ErrorCode(), ErrBadPrimitiveType);
  // Slots that held the test's pipeline are set back before it is destroyed, so none is left
  // pointing at it.
  SetImm3DRenderPipeline(nullptr, kPrimitivePointList);
  EXPECT_EQ(SetImm3DTransformPipeline(nullptr), d->genericTransform);
  DestroyPipeline(other);
}

TEST_F(Imm3DTest, AnIndexNodeGivenATypeItDoesNotKnowFailsWithoutDrawing) {
  Imm3DModuleData* d = GetImm3DModuleData();
  std::array<Imm3DVertex, 4> v = {V(1, 1, 4), V(1, 3, 4), V(3, 1, 4), V(3, 3, 4)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 4, nullptr, 0), nullptr);
  // Puts the triangle list pipeline into the line list slot. Its index node then meets a primitive
  // type it has no case for and must fail, drawing nothing.
  SetImm3DRenderPipeline(d->genericRender[kImm3DSlotTriList], kPrimitiveLineList);
  EXPECT_FALSE(RenderImm3DPrimitive(kPrimitiveLineList));
  EXPECT_TRUE(drawn().empty());
  SetImm3DRenderPipeline(nullptr, kPrimitiveLineList);
}

TEST_F(Imm3DTest, ATriangleWhoseNewVertexWouldPassIndex0xFFFFIsDroppedAndCounted) {
  // 65535 vertices: the first new vertex is 65535, the second would be 65536.
  std::vector<Imm3DVertex> many(65535, V(1, 1, 4));
  many[0] = V(0.2f, 0.2f, 0.5f);
  many[1] = V(0.5f, 2.5f, 3);
  many[2] = V(2.5f, 0.5f, 3);
  ASSERT_NE(TransformImm3DVertices(many.data(), 65535, nullptr, 0), nullptr);
  // The counter may already hold drops from earlier work, so the test compares the difference.
  const std::uint32_t dropped = GetClipDroppedPrimitiveCount();
  std::vector<std::uint16_t> near = {0, 1, 2};
  // Cutting off vertex 0 needs two new vertices, but only index 65535 still fits in 16 bits. The
  // whole triangle is dropped, since drawing part of it or wrapping to index 0 would show wrong
  // geometry.
  EXPECT_TRUE(render(kPrimitiveTriList, near).empty());
  EXPECT_EQ(GetClipDroppedPrimitiveCount(), dropped + 1);
  std::vector<std::uint16_t> inside = {65534, 1, 2};
  many[65534] = V(0.5f, 0.5f, 3);
  // The array was changed after the last transform, so the batch has to be made again before
  // vertex 65534 is seen at its new place.
  ASSERT_NE(TransformImm3DVertices(many.data(), 65535, nullptr, 0), nullptr);
  EXPECT_EQ(TriangleCount(render(kPrimitiveTriList, inside)), 1u) << "no new vertex needed";
}

TEST_F(Imm3DTest, AParallelCameraClipsToTheUnitSquare) {
  parallel();
  // Crossing x = 1: a quadrilateral, two triangles inside 0..1.
  std::array<Imm3DVertex, 3> v = {V(0.2f, 0.2f, 4, 0xFF0000FF, 0, 0), V(0.2f, 0.8f, 4, 0xFF0000FF, 0, 1),
                                  V(1.6f, 0.2f, 4, 0xFFFF0000, 1, 0)};
  ASSERT_NE(TransformImm3DVertices(v.data(), 3, nullptr, kImm3DTextured), nullptr);
  const std::vector<Drawn> draws = render(kPrimitiveTriList);
  ASSERT_EQ(TriangleCount(draws), 2u);
  for (const auto& tri : Primitives(draws[0], 3)) {
    for (std::uint16_t i : tri) {
      const Imm2DVertex& s = draws[0].vertices[i];
      const float x = (s.x - 3) / kWidth, y = (s.y - 5) / kHeight;
      EXPECT_GE(x, -1e-5f);
      EXPECT_LE(x, 1 + 1e-5f);
      EXPECT_GE(y, -1e-5f);
      EXPECT_LE(y, 1 + 1e-5f);
      // A parallel camera does not divide by depth, so rhw is 1 even though these vertices have z
      // = 4.
      EXPECT_EQ(s.rhw, 1.0f);
      if (i >= 3) {
        EXPECT_EQ(s.x, 3 + kWidth) << "made on x = 1";
        const float t = (1.0f - 0.2f) / 1.4f;  // from the inside vertex 0 towards 2
        // Both inside corners have x = 0.2 and u = 0, so the two edges meet x = 1 at the same
        // fraction, 0.8 / 1.4 or about 0.571, and one expected u serves both new vertices.
        EXPECT_NEAR(s.u, t, 1e-4);
      }
    }
  }
}

}  // namespace
