/*
 * Checks splines read from chunks: the path solved from the control points, its evaluation and the
 * refusal of bad records. Records are written to memory by the chunk writer and read back through
 * the fixture, which returns null for a refused one; a spline that was read must be destroyed by
 * the test. Evaluated points are compared with the control points and with a separate B-spline sum
 * over the solved path. Tests that compare error codes clear the code between cases so that an old
 * one cannot pass for a new one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/spline.h"
#include "tests/support/engine_fixture.h"
#include "tools/chunkwriter/spline_writer.h"
#include "tools/makedata/camera_paths.h"

namespace {

using chunkwriter::SplineRecord;
using chunkwriter::Vec3f;

class SplineTest : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { ASSERT_EQ(AttachSplinePlugin(), 1); }

  // The chunk's body read from memory; the header is checked by the file reader.
  static Spline* read(const SplineRecord& record) {
    chunkwriter::ChunkWriter w;
    chunkwriter::splineChunk(w, record);
    std::vector<std::uint8_t> bytes = w.take();
    StreamMemory memory{bytes.data() + 12, static_cast<std::uint32_t>(bytes.size() - 12)};
    BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
    Spline* spline = ReadSplineStream(stream, memory.length);
    CloseStream(stream, nullptr);
    return spline;
  }
};

// A fixed seed repeats the same points from run to run. x and z lie in -1000..999 and y in 0..499,
// which the absolute tolerances below are chosen against.
std::vector<Vec3f> Points(int m, unsigned seed) {
  std::vector<Vec3f> out;
  std::srand(seed);
  for (int i = 0; i < m; ++i)
    out.push_back({float(std::rand() % 2000 - 1000), float(std::rand() % 500), float(std::rand() % 2000 - 1000)});
  return out;
}

// Success is reported by returning the address of the output, so the pointer itself is compared.
Vec3 At(const Spline* s, float t, std::int32_t mode = kSplineUniform, Vec3* tangent = nullptr) {
  Vec3 p{};
  EXPECT_EQ(EvaluateSpline(s, mode, t, &p, tangent), &p);
  return p;
}

void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The uniform cubic B-spline of the path points, evaluated directly.
Vec3 Reference(const Spline* s, double t) {
  const int spans = s->pathCount - 3;
  double x = t * spans;
  int d = static_cast<int>(x);
  // At t = 1 the index would be one past the last span; stepping back makes u = 1, the end of that
  // span.
  if (d >= spans) d = spans - 1;
  const double u = x - d, v = 1 - u;
  const double w[4] = {v * v * v / 6, (3 * u * u * u - 6 * u * u + 4) / 6, (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6,
                       u * u * u / 6};
  Vec3 p{0, 0, 0};
  for (int i = 0; i < 4; ++i) p = p + s->path[d + i] * static_cast<float>(w[i]);
  return p;
}

TEST_F(SplineTest, OpenAndClosedSplinesPassThroughTheirControlPointsAndFollowTheBasis) {
  for (std::int32_t type : {kSplineOpen, kSplineClosed}) {
    for (int m = 3; m <= 10; ++m) {
      SCOPED_TRACE(testing::Message() << "type " << type << " points " << m);
      const std::vector<Vec3f> g = Points(m, 100 * type + m);
      Spline* s = read({"path", type, g});
      // An open spline needs four control points, while a closed one is accepted with three here
      // and with a single one in the tangent test.
      if (type == kSplineOpen && m < 4) {
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(test_support::ErrorCode(), ErrNullArgument);
        test_support::ClearError();
        continue;
      }
      ASSERT_NE(s, nullptr);
      ASSERT_EQ(GetSplineControlPointCount(s), m);
      // A closed spline has one span more, from its last point back to the first. Control point i
      // therefore lies at i / (m - 1) on an open path and at i / m on a closed one.
      const int spans = type == kSplineOpen ? m - 1 : m;
      for (int i = 0; i < m; ++i) {
        const Vec3 want{g[i][0], g[i][1], g[i][2]};
        ExpectNear(At(s, float(i) / spans), want, 0.05f, "control point");
      }
      if (type == kSplineOpen)
        ExpectNear(At(s, 1.0f), Vec3{g[m - 1][0], g[m - 1][1], g[m - 1][2]}, 0.05f, "end");
      else
        ExpectNear(At(s, std::nextafter(1.0f, 0.0f)), At(s, 0.0f), 0.05f, "closed at its seam");
      for (float t : {0.1f, 0.25f, 0.5f, 0.77f, 0.999f}) ExpectNear(At(s, t), Reference(s, t), 0.05f, "basis");
      ExpectNear(At(s, 1.25f), At(s, 0.25f), 0.01f, "wraps");
      ExpectNear(At(s, -0.25f), At(s, 0.25f), 0.01f, "mirrored");
      // Easing keeps the middle in place and slows the start: 0.25 lands on 0.125, and 2 * t * t
      // gives both values.
      ExpectNear(At(s, 0.5f, kSplineEased), At(s, 0.5f), 0.01f, "eased middle");
      ExpectNear(At(s, 0.25f, kSplineEased), At(s, 0.125f), 0.01f, "eased quarter");
      DestroySpline(s);
    }
  }
}

TEST_F(SplineTest, TangentsAreUnitEvenOnAPathThatStandsStill) {
  Spline* s = read({"line", kSplineOpen, {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}}});
  ASSERT_NE(s, nullptr);
  Vec3 tangent{};
  At(s, 0.4f, kSplineUniform, &tangent);
  ExpectNear(tangent, Vec3{1, 0, 0}, 1e-3f, "along the line");
  DestroySpline(s);
  // With a single point the path has no direction and its derivative is zero, so plain normalising
  // would divide by zero; a unit tangent is still expected.
  s = read({"still", kSplineClosed, {{5, 5, 5}}});
  ASSERT_NE(s, nullptr);
  ExpectNear(At(s, 0.3f, kSplineUniform, &tangent), Vec3{5, 5, 5}, 1e-4f, "one point");
  EXPECT_NEAR(DotVec3(tangent, tangent), 1.0f, 1e-3f);
  DestroySpline(s);
}

TEST_F(SplineTest, ManyPointsUseTheTenPointSolveAroundEachPoint) {
  const std::vector<Vec3f> g = Points(12, 7);
  Spline* s = read({"long", kSplineOpen, g});
  ASSERT_NE(s, nullptr);
  Spline* first = read({"first", kSplineOpen, {g.begin(), g.begin() + 10}});
  // Twelve points are more than one solve covers. The two ten-point splines start one control
  // point apart, so their middle path points should match neighbouring ones of the long path.
  Spline* second = read({"second", kSplineOpen, {g.begin() + 1, g.begin() + 11}});
  // Path points 6 and 7 take the middle row over control points 0..9 and 1..10.
  ExpectNear(s->path[6], first->path[6], 1e-3f, "path 6");
  ExpectNear(s->path[7], second->path[6], 1e-3f, "path 7");
  DestroySpline(first);
  DestroySpline(second);
  DestroySpline(s);
}

TEST_F(SplineTest, BadInputIsRefusedAndOddParametersStayOnThePath) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    SplineRecord record;
    std::uint32_t error;
  };
  // A fourth member in a record overrides the stored count, so it can disagree with the points
  // that follow. In the last row every coordinate is finite, but the swings between 3e38 and -3e38
  // push the solved path beyond the largest float, about 3.4e38.
  const Case cases[] = {
      {"no points", {"x", kSplineClosed, {}}, ErrNullArgument},
      {"count beyond the chunk", {"x", kSplineOpen, Points(4, 1), 5}, ErrNullArgument},
      {"huge count", {"x", kSplineOpen, Points(4, 1), 0x7FFFFFFF}, ErrNullArgument},
      {"unknown type", {"x", 3, Points(4, 1)}, ErrSplineBadType},
      {"a NaN point", {"x", kSplineOpen, {{0, 0, 0}, {1, kNaN, 0}, {2, 0, 0}, {3, 0, 0}}}, ErrNullArgument},
      {"an infinite point", {"x", kSplineClosed, {{0, 0, 0}, {kInf, 0, 0}, {2, 0, 0}}}, ErrNullArgument},
      {"points whose path overflows",
       {"x", kSplineOpen, {{3e38f, 0, 0}, {-3e38f, 0, 0}, {3e38f, 0, 0}, {-3e38f, 0, 0}}},
       ErrNullArgument},
  };
  for (const Case& c : cases) {
    test_support::ClearError();
    EXPECT_EQ(read(c.record), nullptr) << c.what;
    EXPECT_EQ(test_support::ErrorCode(), c.error) << c.what;
  }
  Spline* s = read({"x", kSplineOpen, Points(4, 3)});
  ASSERT_NE(s, nullptr);
  // Converting NaN, infinity or 1e30 straight to a span index would be undefined, so the parameter
  // has to be brought into range first.
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       std::nextafter(1.0f, 0.0f), 1e30f};
  for (float t : odd) {
    const Vec3 p = At(s, t);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << t;
  }
  ExpectNear(At(s, std::numeric_limits<float>::quiet_NaN()), At(s, 0), 0, "NaN reads as 0");
  Vec3 out{};
  test_support::ClearError();
  EXPECT_EQ(EvaluateSpline(s, 12, 0.5f, &out, nullptr), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrSplineBadType);
  test_support::ClearError();
  // The spline has four control points, so 3 is the last valid index and 4 is the first one
  // refused.
  EXPECT_EQ(GetSplineControlPoint(s, 4, &out), nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrBadMode);
  EXPECT_EQ(GetSplineControlPoint(s, 3, &out), &out);
  DestroySpline(s);
}

TEST_F(SplineTest, SampleCameraPathsReadFromThePack) {
  const char* bin = std::getenv("CM_BIN_DIR");
  // The empty string stands in for an unset variable because a path cannot be built from a null
  // pointer; the next line then skips the test.
  const std::filesystem::path pack = std::filesystem::path(bin ? bin : "") / "Data" / "drix.pak";
  if (!bin || !std::filesystem::exists(pack)) GTEST_SKIP() << "no generated data";
  ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
  for (const makedata::SampleCameraPath& path : makedata::SampleCameraPaths()) {
    SCOPED_TRACE(path.path);
    Spline* s = ReadSplineFile(("data\\" + path.path).c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->type, kSplineOpen);
    ASSERT_GE(GetSplineControlPointCount(s), 4);
    EXPECT_STREQ(s->name, path.spline.name.c_str());
    // An open spline ends on its last control point, so the source record's last point can be
    // checked at t = 1.
    const Vec3f& last = path.spline.points.back();
    ExpectNear(At(s, 1.0f), Vec3{last[0], last[1], last[2]}, 0.05f, "ends at its last point");
    DestroySpline(s);
  }
  PackFileSystem::unmount();
}

}  // namespace
