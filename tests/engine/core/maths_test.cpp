// Vectors, table square roots, matrices, quaternions and bounding boxes.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/quat.h"
#include "engine/core/maths/vector.h"
#include "tests/support/engine_fixture.h"

using test_support::ClearError;
using test_support::ErrorCode;

namespace {

// Zeroes the whole record before SetMatrixIdentity fills it, so a flag bit the setter leaves alone
// starts at zero. RotateNinetyAboutZ depends on this when it expects a flag word of exactly 0x43.
Matrix Identity() {
  Matrix m{};
  SetMatrixIdentity(&m);
  return m;
}

// Calls DefaultTransformPoints directly rather than the replaceable TransformPoints, so expected
// values do not depend on which routine SetTransformFunctions has installed.
Vec3 Apply(const Matrix& m, Vec3 p) {
  Vec3 out;
  DefaultTransformPoints(&out, &p, 1, &m);
  return out;
}

// EXPECT_NEAR accepts a difference equal to the tolerance, so passing 0 asks for components that
// compare equal; +0 and -0 still match.
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares component by component, so q and -q count as different although they are the same
// rotation. Expected values must therefore carry the right sign.
void ExpectNear(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f) {
  ExpectNear(a.v, b.v, tolerance);
  EXPECT_NEAR(a.w, b.w, tolerance);
}

// A general matrix: rotated, scaled unevenly and moved, with no flags.
Matrix General() {
  // Each post-concatenated step acts after the ones before it: a point is rotated, then scaled,
  // then moved. Since the move comes last it is not scaled, and pos ends as exactly (4, -1, 2.5).
  Matrix m = Identity();
  const Vec3 axis{1.0f, 2.0f, 3.0f};
  RotateMatrix(&m, &axis, 37.0f, kCombineReplace);
  const Vec3 scale{2.0f, 0.5f, 1.5f};
  ScaleMatrix(&m, &scale, kCombinePostConcat);
  const Vec3 move{4.0f, -1.0f, 2.5f};
  TranslateMatrix(&m, &move, kCombinePostConcat);
  // With the flags cleared, functions that take short cuts on the flags have to treat the matrix
  // as a general one.
  m.flags = 0;
  return m;
}

}  // namespace

// Inputs and roots here are exactly representable, so the comparison allows no error. The inverse
// of 9 must be the very float that 1.0f / 3.0f gives.
TEST(FastSqrt, ExactAtTableValues) {
  const struct {
    float in, root;
  } cases[] = {{4.0f, 2.0f}, {9.0f, 3.0f}, {25.0f, 5.0f}, {100.0f, 10.0f}, {0.25f, 0.5f}, {1.0f, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(FastSqrt(c.in), c.root) << c.in;
    EXPECT_EQ(FastInverseSqrt(c.in), 1.0f / c.root) << c.in;
  }
  EXPECT_EQ(FastSqrt(0.0f), 0.0f);
  // The inverse root of zero is defined as 0, not infinity, so a caller that scales by it gets
  // zeros.
  EXPECT_EQ(FastInverseSqrt(0.0f), 0.0f);
}

TEST(FastSqrt, WithinTwoToMinus13OverRandomFloats) {
  std::mt19937 rng(1234);
  // Every normal positive exponent, random mantissas.
  std::uniform_int_distribution<std::uint32_t> bits(0x00800000u, 0x7F7FFFFFu);
  const double bound = std::ldexp(1.0, -13);
  for (int i = 0; i < 1000000; ++i) {
    // Drawing bit patterns rather than values makes every exponent equally likely. Drawing evenly
    // by value would almost never produce a small number.
    const float v = std::bit_cast<float>(bits(rng));
    const double exact = std::sqrt(static_cast<double>(v));
    // The error is relative: for v = 4 the root may be off by less than 2 / 8192, about 0.00024.
    // ASSERT stops at the first bad value instead of reporting up to a million.
    ASSERT_LT(std::fabs(FastSqrt(v) - exact) / exact, bound) << v;
    ASSERT_LT(std::fabs(FastInverseSqrt(v) - 1.0 / exact) * exact, bound) << v;
  }
}

TEST(FastSqrt, InputsOutsideTheTables) {
  // This is 2^-149 * 2^12 = 2^-137, below the smallest normal float, 2^-126, and so outside the
  // range of the random test. EXPECT_FLOAT_EQ then allows it only 4 units in the last place.
  const float denormal = std::numeric_limits<float>::denorm_min() * 4096.0f;
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(FastSqrt(-0.0f), 0.0f);
  EXPECT_EQ(FastInverseSqrt(-0.0f), 0.0f);
  EXPECT_FLOAT_EQ(FastSqrt(denormal), std::sqrt(denormal));
  EXPECT_FLOAT_EQ(FastInverseSqrt(denormal), 1.0f / std::sqrt(denormal));
  // A negative input yields 0 from both functions, unlike std::sqrt, which yields NaN. Only a NaN
  // input is expected to come back as NaN.
  EXPECT_EQ(FastSqrt(-4.0f), 0.0f);
  EXPECT_EQ(FastInverseSqrt(-4.0f), 0.0f);
  EXPECT_EQ(FastSqrt(inf), inf);
  EXPECT_EQ(FastInverseSqrt(inf), 0.0f);
  EXPECT_TRUE(std::isnan(FastSqrt(std::nanf(""))));
}

// Adds nothing to EngineFixture. GoogleTest does not let TEST and TEST_F share a suite name, so
// the tests that use the fixture need one of their own.
class MathsWithEngine : public test_support::EngineFixture {};

TEST(FastSqrt, OpenModuleTablesGiveTheSameRootsAsTheDirectPath) {
  std::vector<std::uint32_t> before;
  for (std::uint32_t k = 0; k < 8192; ++k) {
    // The inputs run from just above 0.25 (0x3E800000) to just below 1.0: 8192 steps of 0x800 span
    // 0x1000000, which is two whole exponents. Adding 0x123 keeps each input off the start of its
    // step.
    const float v = std::bit_cast<float>(0x3E800000u + k * 0x800u + 0x123u);
    // The XOR packs both results into one word, so a changed bit in either root shows up unless
    // the other changes in the same place.
    before.push_back(std::bit_cast<std::uint32_t>(FastSqrt(v)) ^ std::bit_cast<std::uint32_t>(FastInverseSqrt(v)));
  }
  // The engine must start after the first loop, or both passes would read the opened tables and
  // the comparison would prove nothing.
  test_support::StartedEngine engine;
  ASSERT_TRUE(engine.ok());
  for (std::uint32_t k = 0; k < 8192; ++k) {
    const float v = std::bit_cast<float>(0x3E800000u + k * 0x800u + 0x123u);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(FastSqrt(v)) ^ std::bit_cast<std::uint32_t>(FastInverseSqrt(v)), before[k]);
  }
}

TEST_F(MathsWithEngine, NormalizeVector) {
  const Vec3 v{3.0f, 0.0f, 4.0f};
  Vec3 out;
  EXPECT_NEAR(NormalizeVector(&out, &v), 5.0f, 1e-3f);
  ExpectNear(out, {0.6f, 0.0f, 0.8f}, 1e-3f);
  EXPECT_EQ(ErrorCode(), ErrNone);

  const Vec3 zero{0.0f, 0.0f, 0.0f};
  // A zero vector is not divided: the length returned is 0, the output is zero and the error code
  // is set. The no-error check above has to come before this call.
  EXPECT_EQ(NormalizeVector(&out, &zero), 0.0f);
  ExpectNear(out, zero, 0.0f);
  EXPECT_EQ(ErrorCode(), ErrZeroLengthVector);

  Vec3 same = v;  // in place
  // The unchecked form returns the reciprocal of the length, 1 / 5 = 0.2, where NormalizeVector
  // returns the length itself.
  EXPECT_NEAR(NormalizeVectorUnchecked(&same, &same), 0.2f, 1e-4f);
  ExpectNear(same, {0.6f, 0.0f, 0.8f}, 1e-3f);
}

TEST_F(MathsWithEngine, CombineModesTable) {
  // Mode 0 makes M the operation's matrix T; mode 1 applies T first (T M),
  // mode 2 after M (M T). Checked on the image of one point.
  const Vec3 p{0.3f, -1.2f, 2.0f};
  const Vec3 axis{0.0f, 1.0f, 1.0f};
  const Vec3 scale{2.0f, 3.0f, -1.0f};
  const Vec3 move{1.0f, 2.0f, 3.0f};
  Matrix other = General();
  // The extra turn makes this matrix differ from the General() used as M, so the transform case
  // combines two distinct matrices.
  RotateMatrix(&other, &axis, 50.0f, kCombinePostConcat);

  struct Op {
    const char* name;
    Matrix* (*apply)(Matrix*, std::int32_t, const Matrix* other);
  };
  // Lambdas that convert to plain function pointers cannot capture locals, but they can name
  // statics, hence these copies.
  static const Vec3 kAxis = axis, kScale = scale, kMove = move;
  const Op ops[] = {
      {"rotate", [](Matrix* m, std::int32_t mode, const Matrix*) { return RotateMatrix(m, &kAxis, 30.0f, mode); }},
      {"scale", [](Matrix* m, std::int32_t mode, const Matrix*) { return ScaleMatrix(m, &kScale, mode); }},
      {"translate", [](Matrix* m, std::int32_t mode, const Matrix*) { return TranslateMatrix(m, &kMove, mode); }},
      {"transform", [](Matrix* m, std::int32_t mode, const Matrix* t) { return TransformMatrix(m, t, mode); }},
  };
  for (const Op& op : ops) {
    Matrix t = Identity();
    // Replace mode supplies the reference T for the other modes, so the checks for modes 1 and 2
    // hold only if mode 0 is right.
    op.apply(&t, kCombineReplace, &other);
    const Matrix m = General();
    for (std::int32_t mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(op.name) + " mode " + std::to_string(mode));
      Matrix r = m;
      ASSERT_EQ(op.apply(&r, mode, &other), &r);
      // In mode 1 the point goes through T and then M, in mode 2 through M and then T. Nesting
      // Apply calls gives the expected image without multiplying any matrices.
      const Vec3 expected = mode == 0 ? Apply(t, p) : mode == 1 ? Apply(m, Apply(t, p)) : Apply(t, Apply(m, p));
      ExpectNear(Apply(r, p), expected, 1e-4f);
      EXPECT_EQ(r.flags & kMatrixIdentity, 0u);
    }
    // Mode 3 is the first value out of range. memcmp covers the flags too, so even a cleared flag
    // bit would count as a change.
    Matrix r = m;
    ClearError();
    EXPECT_EQ(op.apply(&r, 3, &other), nullptr) << op.name;
    EXPECT_EQ(ErrorCode(), ErrBadMode);
    EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0) << op.name << ": an invalid mode changed the matrix";
  }
}

TEST_F(MathsWithEngine, RotateNinetyAboutZ) {
  Matrix m = Identity();
  const Vec3 z{0.0f, 0.0f, 1.0f};
  ASSERT_EQ(RotateMatrix(&m, &z, 90.0f, kCombineReplace), &m);
  // The rows are the images of the axes: a quarter turn about z takes x to y and y to -x.
  ExpectNear(m.right, {0.0f, 1.0f, 0.0f});
  ExpectNear(m.up, {-1.0f, 0.0f, 0.0f});
  ExpectNear(m.at, {0.0f, 0.0f, 1.0f});

  // Translation after the rotation: mode 1 moves along the rotated axes, mode 2 along the world's.
  const Vec3 move{1.0f, 0.0f, 0.0f};
  Matrix local = m, world = m;
  TranslateMatrix(&local, &move, kCombinePreConcat);
  TranslateMatrix(&world, &move, kCombinePostConcat);
  // In mode 1 the offset (1, 0, 0) passes through the rotation and lands on (0, 1, 0); in mode 2
  // it is added to pos unrotated.
  ExpectNear(local.pos, {0.0f, 1.0f, 0.0f});
  ExpectNear(world.pos, {1.0f, 0.0f, 0.0f});

  // On an identity-flagged matrix every mode gives the rotation itself, owner bits kept.
  for (std::int32_t mode : {1, 2}) {
    Matrix id = Identity();
    id.flags |= 0x40;
    RotateMatrix(&id, &z, 90.0f, mode);
    ExpectNear(id.right, {0.0f, 1.0f, 0.0f});
    // 0x43 is the owner bit 0x40 plus the shape bits 3 of a rigid matrix. The identity mark has to
    // go, because the matrix now rotates.
    EXPECT_EQ(id.flags, 0x43u);
  }
}

TEST_F(MathsWithEngine, ZeroAxisIsRefusedAndLeavesTheTargetAlone) {
  const Vec3 zero{0.0f, 0.0f, 0.0f};
  const Matrix m = General();
  Matrix r = m;
  EXPECT_EQ(RotateMatrix(&r, &zero, 45.0f, kCombinePreConcat), nullptr);
  EXPECT_EQ(ErrorCode(), ErrZeroLengthVector);
  EXPECT_EQ(std::memcmp(&r, &m, sizeof m), 0);

  Quaternion q{{0.1f, 0.2f, 0.3f}, 0.9f};
  const Quaternion before = q;
  // Even replace mode, which needs nothing from the old value, must leave the quaternion as it was
  // when the axis has no direction.
  EXPECT_EQ(RotateQuaternion(&q, &zero, 45.0f, kCombineReplace), nullptr);
  EXPECT_EQ(std::memcmp(&q, &before, sizeof q), 0);
}

TEST_F(MathsWithEngine, InvertBothWaysAndInPlace) {
  // Orthonormal (transpose path) and general (adjugate path): M M^-1 = I.
  Matrix rigid = Identity();
  const Vec3 axis{1.0f, -1.0f, 0.5f}, move{3.0f, 4.0f, -5.0f};
  RotateMatrix(&rigid, &axis, 70.0f, kCombineReplace);
  TranslateMatrix(&rigid, &move, kCombinePostConcat);
  // Makes sure the first source really carries the shape bits that select the transpose path;
  // without them both sources would take the general one.
  ASSERT_EQ(rigid.flags & 3u, 3u);
  const Matrix general = General();
  const Vec3 p{0.7f, -2.0f, 1.1f};
  // A braced list in a range-for needs one element type. &rigid is a Matrix* and &general a const
  // Matrix*, hence the cast.
  for (const Matrix* src : {static_cast<const Matrix*>(&rigid), &general}) {
    Matrix inv{};
    ASSERT_EQ(InvertMatrix(&inv, src), &inv);
    ExpectNear(Apply(inv, Apply(*src, p)), p, 1e-4f);
    Matrix same = *src;
    // With source and destination the same, the inverse must not read elements it has already
    // overwritten.
    ASSERT_EQ(InvertMatrix(&same, &same), &same);
    ExpectNear(Apply(same, Apply(*src, p)), p, 1e-4f);
  }
  Matrix inv{};
  inv.flags = 3;  // shape bits left over from an earlier use of the record
  InvertMatrix(&inv, &general);
  EXPECT_EQ(inv.flags & kMatrixTypeFlags, 0u) << "the inverse of a general matrix must not claim to be orthonormal";
}

TEST_F(MathsWithEngine, SingularMatrixHasNoInverse) {
  Matrix flat = Identity();
  // A zero y scale makes the determinant 1 * 0 * 1 = 0. The destination must then stay untouched,
  // flags included.
  const Vec3 squash{1.0f, 0.0f, 1.0f};
  ScaleMatrix(&flat, &squash, kCombineReplace);
  Matrix dst = General();
  const Matrix before = dst;
  EXPECT_EQ(InvertMatrix(&dst, &flat), nullptr);
  EXPECT_EQ(ErrorCode(), ErrSingularMatrix);
  EXPECT_EQ(std::memcmp(&dst, &before, sizeof dst), 0);
}

TEST_F(MathsWithEngine, MultiplyShortCutsAndAliasing) {
  Matrix id = Identity();
  id.flags |= 0x100;  // an owner bit
  const Matrix g = General();
  Matrix dst{};
  MultiplyMatrix(&dst, &id, &g);
  EXPECT_EQ(std::memcmp(&dst, &g, sizeof g), 0) << "identity on the left copies the right operand with its flags";

  Matrix a = General(), b = General();
  const Vec3 axis{0.0f, 0.0f, 1.0f};
  RotateMatrix(&b, &axis, 20.0f, kCombinePostConcat);
  // These flags are labels only, since neither matrix is orthonormal. The product keeps the bits
  // both operands have: 0x105 & 0x103 = 0x101.
  a.flags = 0x105;
  b.flags = 0x103;
  Matrix expected{};
  MultiplyMatrix(&expected, &a, &b);
  EXPECT_EQ(expected.flags, 0x101u);
  const Vec3 p{1.0f, 2.0f, 3.0f};
  ExpectNear(Apply(expected, p), Apply(b, Apply(a, p)), 1e-4f);
  Matrix left = a;
  // The destination doubles as the left operand here and as the right one below. Zero tolerance
  // demands the same result as with a separate destination.
  MultiplyMatrix(&left, &left, &b);
  ExpectNear(Apply(left, p), Apply(expected, p), 0.0f);
  Matrix right = b;
  MultiplyMatrix(&right, &a, &right);
  ExpectNear(Apply(right, p), Apply(expected, p), 0.0f);
}

TEST_F(MathsWithEngine, OptimizeSetsShapeBitsByTolerance) {
  Matrix m = General();
  OptimizeMatrix(&m, nullptr);
  EXPECT_EQ(m.flags & kMatrixTypeFlags, 0u);
  Matrix r = Identity();
  const Vec3 axis{0.0f, 1.0f, 0.0f};
  RotateMatrix(&r, &axis, 10.0f, kCombineReplace);
  // Clearing the flags forces OptimizeMatrix to work out the shape bits from the elements.
  r.flags = 0;
  OptimizeMatrix(&r, nullptr);
  EXPECT_EQ(r.flags & kMatrixTypeFlags, kMatrixNormal | kMatrixOrthogonal);
  r = Identity();
  // An offset of 0.01 is within the default tolerance, so the matrix still earns every type bit,
  // as an exact identity would.
  r.pos = {0.01f, 0.0f, 0.0f};
  r.flags = 0;
  OptimizeMatrix(&r, nullptr);
  EXPECT_EQ(r.flags & kMatrixTypeFlags, kMatrixTypeFlags);
  // UpdateMatrix drops the type bits without testing the elements: the matrix is as near to
  // identity as before, yet none remain.
  UpdateMatrix(&r);
  EXPECT_EQ(r.flags & kMatrixTypeFlags, 0u);
}

TEST_F(MathsWithEngine, CreateMatrixIsIdentityFromTheModule) {
  Matrix* m = CreateMatrix();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->flags, 0x20003u);
  ExpectNear(m->up, {0.0f, 1.0f, 0.0f}, 0.0f);
  EXPECT_TRUE(DestroyMatrix(m));
}

TEST(Quaternion, FromMatrixTable) {
  // The quaternion holds half the angle. For 90 degrees both sin 45 and cos 45 are h; for 120
  // about (1, 1, 1), w is cos 60 = 0.5 and each component is sin 60 / sqrt(3) = 0.5.
  const float h = std::sqrt(0.5f);
  const struct {
    Vec3 axis;
    float degrees;
    Quaternion expected;
  } cases[] = {
      {{1.0f, 0.0f, 0.0f}, 0.0f, {{0.0f, 0.0f, 0.0f}, 1.0f}},    // identity: trace path
      {{1.0f, 0.0f, 0.0f}, 180.0f, {{1.0f, 0.0f, 0.0f}, 0.0f}},  // x-major
      {{0.0f, 1.0f, 0.0f}, 180.0f, {{0.0f, 1.0f, 0.0f}, 0.0f}},  // y-major
      {{0.0f, 0.0f, 1.0f}, 180.0f, {{0.0f, 0.0f, 1.0f}, 0.0f}},  // z-major
      {{0.0f, 0.0f, 1.0f}, 90.0f, {{0.0f, 0.0f, h}, h}},
      {{1.0f, 1.0f, 1.0f}, 120.0f, {{0.5f, 0.5f, 0.5f}, 0.5f}},  // zero trace, equal diagonal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    Matrix m = Identity();
    RotateMatrix(&m, &c.axis, c.degrees, kCombineReplace);
    Quaternion q{};
    ASSERT_TRUE(ConvertMatrixToQuaternion(&q, &m));
    ExpectNear(q, c.expected, 2e-4f);
    // The same rotation built directly as a quaternion.
    Quaternion r{};
    if (c.degrees != 0.0f) {
      RotateQuaternion(&r, &c.axis, c.degrees, kCombineReplace);
      ExpectNear(r, c.expected, 2e-4f);
    }
  }
  Quaternion q{};
  EXPECT_FALSE(ConvertMatrixToQuaternion(&q, nullptr));
  EXPECT_FALSE(ConvertMatrixToQuaternion(nullptr, nullptr));
}

TEST(Quaternion, RotateCombinesLikeHamiltonProducts) {
  const Vec3 x{1.0f, 0.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
  Quaternion a{}, b{};
  RotateQuaternion(&a, &x, 90.0f, kCombineReplace);
  RotateQuaternion(&a, &z, 90.0f, kCombinePreConcat);  // a = qx qz
  RotateQuaternion(&b, &z, 90.0f, kCombineReplace);
  RotateQuaternion(&b, &x, 90.0f, kCombinePostConcat);  // b = qx qz
  ExpectNear(a, b);
  // Here w is h * h = 0.5, and the cross product of x and z gives y = -0.5. Multiplying in the
  // other order would give y = +0.5, so the sign proves the order.
  ExpectNear(a, {{0.5f, -0.5f, 0.5f}, 0.5f}, 1e-5f);
}

TEST_F(MathsWithEngine, RotateQuaternionErrors) {
  const Vec3 x{1.0f, 0.0f, 0.0f};
  EXPECT_EQ(RotateQuaternion(nullptr, &x, 10.0f, 0), nullptr);
  EXPECT_EQ(ErrorCode(), ErrNullArgument);
  ClearError();
  Quaternion q{};
  EXPECT_EQ(RotateQuaternion(&q, &x, 10.0f, 7), nullptr);
  EXPECT_EQ(ErrorCode(), ErrBadMode);
}

TEST(Slerp, SetupCases) {
  const Vec3 z{0.0f, 0.0f, 1.0f};
  Quaternion q{}, r{};
  RotateQuaternion(&q, &z, 40.0f, kCombineReplace);
  RotateQuaternion(&r, &z, 100.0f, kCombineReplace);
  const Quaternion minusQ{q.v * -1.0f, -q.w};
  SlerpCache cache{};

  // When the ends nearly coincide, dividing by the sine of the angle would blow up, so the cache
  // keeps both ends unscaled and sets nearlyEqual.
  SetupSlerp(&q, &q, &cache);  // with itself: nearly equal, unscaled
  EXPECT_EQ(cache.nearlyEqual, 1);
  ExpectNear(cache.first, q, 0.0f);
  ExpectNear(cache.second, q, 0.0f);

  SetupSlerp(&q, &minusQ, &cache);  // with its negation: q twice
  EXPECT_EQ(cache.nearlyEqual, 1);
  ExpectNear(cache.second, q, 0.0f);

  SetupSlerp(&q, &r, &cache);  // 60 degrees of rotation apart: 30 degrees between the quaternions
  const float angle = 30.0f * 3.14159265f / 180.0f;
  EXPECT_EQ(cache.nearlyEqual, 0);
  EXPECT_NEAR(cache.angle, angle, 2e-4f);
  // The cached ends are already divided by the sine of the angle. With 30 degrees k is 2, so both
  // quaternions are stored at twice their length.
  const float k = 1.0f / std::sin(angle);
  ExpectNear(cache.first, {q.v * k, q.w * k}, 1e-3f);
  ExpectNear(cache.second, {r.v * k, r.w * k}, 1e-3f);

  const Quaternion minusR{r.v * -1.0f, -r.w};
  SetupSlerp(&q, &minusR, &cache);  // the short way round: the second is negated back
  EXPECT_NEAR(cache.angle, angle, 2e-4f);
  ExpectNear(cache.second, {r.v * k, r.w * k}, 1e-3f);
}

TEST(Slerp, ArcCosineFollowsTheLibraryCurve) {
  // The step 1/512 is exact in binary, so the loop lands on 1.0f itself and the end of the range
  // is tested.
  for (float c = -1.0f; c <= 1.0f; c += 1.0f / 512.0f) EXPECT_NEAR(SlerpArcCos(c), std::acos(c), 2e-4f) << c;
  EXPECT_EQ(SlerpArcCos(1.0f), 0.0f);
  EXPECT_NEAR(SlerpArcCos(-1.0f), 3.14159265f, 1e-6f);
  EXPECT_NEAR(SlerpArcCos(1e-20f), 1.5707963f, 2e-7f);
  for (float a = 0.0f; a <= 1.5708f; a += 0.01f) EXPECT_NEAR(SlerpSineKernel(a), std::sin(a), 1e-6f) << a;
}

TEST(BoundingBox, PointsSurfaceAndEmpty) {
  const Vec3 points[] = {{1.0f, 5.0f, -2.0f}, {-3.0f, 2.0f, 0.0f}, {0.5f, 7.0f, 4.0f}};
  BoundingBox box{};
  ASSERT_EQ(CalculateBoundingBox(&box, points, 3), &box);
  ExpectNear(box.max, {1.0f, 7.0f, 4.0f}, 0.0f);
  ExpectNear(box.min, {-3.0f, 2.0f, -2.0f}, 0.0f);
  // surface lies on the x maximum and the y minimum, so it shows that the faces belong to the box;
  // outside passes the x maximum by only 0.01.
  const Vec3 surface{1.0f, 2.0f, 0.0f}, inside{0.0f, 3.0f, 1.0f}, outside{1.01f, 3.0f, 1.0f};
  EXPECT_TRUE(IsPointInBoundingBox(&box, &surface));
  EXPECT_TRUE(IsPointInBoundingBox(&box, &inside));
  EXPECT_FALSE(IsPointInBoundingBox(&box, &outside));

  // No points: the empty box, which holds nothing and grows to the first point added.
  BoundingBox empty{};
  ASSERT_EQ(CalculateBoundingBox(&empty, nullptr, 0), &empty);
  EXPECT_FALSE(IsPointInBoundingBox(&empty, &inside));
  AddPointToBoundingBox(&empty, &inside);
  ExpectNear(empty.max, inside, 0.0f);
  ExpectNear(empty.min, inside, 0.0f);
  // Initialising discards the old extent: the box held three points and now has both corners at
  // this one.
  InitBoundingBox(&box, &outside);
  ExpectNear(box.min, outside, 0.0f);
}

TEST_F(MathsWithEngine, TransformArraysInPlaceAndReplaceableRoutines) {
  const Matrix m = General();
  Vec3 points[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
  Vec3 expected[3];
  // The images must be taken now, because the in-place call below overwrites points.
  for (int i = 0; i < 3; ++i) expected[i] = Apply(m, points[i]);
  Vec3 directions[3] = {points[0], points[1], points[2]};
  TransformPoints(points, points, 3, &m);
  TransformVectors(directions, directions, 3, &m);
  for (int i = 0; i < 3; ++i) {
    ExpectNear(points[i], expected[i], 0.0f);
    // Vectors ignore the translation, so each result is the transformed point less pos.
    ExpectNear(directions[i], expected[i] - m.pos, 1e-5f);
  }
  static int calls = 0;
  // The stub counts calls and transforms nothing. Its counter is static because the lambda has to
  // convert to a plain function pointer.
  SetTransformFunctions(
      [](Vec3* out, const Vec3*, std::int32_t, const Matrix*) {
        ++calls;
        return out;
      },
      nullptr);
  TransformPoints(points, points, 3, &m);
  EXPECT_EQ(calls, 1);
  // The stub has to come out before the test ends, or it could stay in use for later transforms.
  SetTransformFunctions(nullptr, nullptr);
  TransformPoints(points, points, 0, &m);
  EXPECT_EQ(calls, 1);
}
