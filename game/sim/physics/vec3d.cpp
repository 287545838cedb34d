/*
 * Holds the arithmetic behind the double-precision vectors and 3x3 matrices, the rounding into
 * engine frames, and two plane-angle helpers. Vector mutators change the object and return it so
 * calls can chain, while the const matrix operations build a new result. The factorisation steps
 * fit together: Cholesky3 leaves L in the lower triangle, and InvertLowerTriangular reads nothing
 * above the diagonal, so it accepts that result as it stands.
 */
#include "game/sim/physics/vec3d.h"

#include <cmath>

#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"

Vec3d& Vec3d::scale(double s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

Vec3d& Vec3d::add(const Vec3d& b) {
  x += b.x;
  y += b.y;
  z += b.z;
  return *this;
}

Vec3d& Vec3d::normalize() {
  const double len = std::sqrt(lengthSquared());
  if (len > 0) scale(1.0 / len);
  return *this;
}

Vec3d& Vec3d::clear() {
  x = y = z = 0;
  return *this;
}

Vec3d RotateVec3d(const Vec3d& v, double angle, const Vec3d& axis) {
  Vec3d n = axis;
  n.normalize();
  // Rodrigues' formula written out as a matrix. A quarter turn of (1, 0, 0) about +z has c = 0, s
  // = 1, t = 1 and gives (0, 1, 0).
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  return {(c + t * n.x * n.x) * v.x + (t * n.x * n.y - s * n.z) * v.y + (t * n.x * n.z + s * n.y) * v.z,
          (t * n.x * n.y + s * n.z) * v.x + (c + t * n.y * n.y) * v.y + (t * n.y * n.z - s * n.x) * v.z,
          (t * n.x * n.z - s * n.y) * v.x + (t * n.y * n.z + s * n.x) * v.y + (c + t * n.z * n.z) * v.z};
}

bool IsInsideEllipse(const Vec3d& axis1, const Vec3d& axis2, const Vec3d& centre, const Vec3d& point, double half1,
                     double half2) {
  const Vec3d d = SubVec3d(point, centre);
  // The offset measured along the axis in units of its half length. With half lengths 4 and 2,
  // offsets 2 and 1 give 0.25 + 0.25 = 0.5, which is inside.
  const double q1 = DotVec3d(d, axis1) / LengthVec3d(axis1) / half1;
  const double q2 = DotVec3d(d, axis2) / LengthVec3d(axis2) / half2;
  return q1 * q1 + q2 * q2 < 1;
}

Mat3d Mat3d::identity() { return diagonal(1, 1, 1); }

Mat3d Mat3d::diagonal(double a, double b, double c) {
  Mat3d r;
  r.m[0][0] = a;
  r.m[1][1] = b;
  r.m[2][2] = c;
  return r;
}

Mat3d Mat3d::multiply(const Mat3d& b) const {
  Mat3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
  return r;
}

Mat3d Mat3d::add(const Mat3d& b) const {
  Mat3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j] + b.m[i][j];
  return r;
}

Mat3d Mat3d::scale(double s) const {
  Mat3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][j] * s;
  return r;
}

Mat3d Mat3d::transpose() const {
  Mat3d r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  return r;
}

void Mat3d::setColumn(int c, const Vec3d& v) {
  m[0][c] = v.x;
  m[1][c] = v.y;
  m[2][c] = v.z;
}

void Mat3d::orthonormalize() {
  // Column 0 keeps its direction, column 1 merely fixes the plane, and the old column 2 is
  // discarded. If the first two are parallel the cross product is zero, and so are the new columns
  // 1 and 2.
  Vec3d a = column(0);
  a.normalize();
  Vec3d c = CrossVec3d(a, column(1));
  c.normalize();
  Vec3d b = CrossVec3d(c, a);
  b.normalize();
  setColumn(0, a);
  setColumn(1, b);
  setColumn(2, c);
}

Vec3d MulMat3dVec3d(const Mat3d& a, const Vec3d& v) {
  return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z, a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
          a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

Vec3d TransposedTimesVec3d(const Mat3d& a, const Vec3d& v) { return MulMat3dVec3d(a.transpose(), v); }

Mat3d CrossMatrix(const Vec3d& r) {
  Mat3d w;
  w.m[0][1] = -r.z;
  w.m[0][2] = r.y;
  w.m[1][0] = r.z;
  w.m[1][2] = -r.x;
  w.m[2][0] = -r.y;
  w.m[2][1] = r.x;
  return w;
}

void Cholesky3(Mat3d& a) {
  for (int i = 0; i < 3; ++i) {
    double sum = a.m[i][i];
    for (int k = 0; k < i; ++k) sum -= a.m[i][k] * a.m[i][k];
    // Needs what is left of the diagonal to be positive; otherwise the root is NaN or the division
    // below is by zero. For diagonal 4, 5 and off-diagonal 2 the first two rows become 2 and 1, 2.
    a.m[i][i] = std::sqrt(sum);
    for (int j = i + 1; j < 3; ++j) {
      double s = a.m[j][i];
      for (int k = 0; k < i; ++k) s -= a.m[j][k] * a.m[i][k];
      a.m[j][i] = s / a.m[i][i];
      a.m[i][j] = a.m[j][i];
    }
  }
}

void SplitTriangles(const Mat3d& a, Mat3d& lower, Mat3d& upper) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Both halves receive the diagonal. lower must not be the same object as a, or an entry
      // above the diagonal would be zeroed before upper copies it.
      lower.m[i][j] = j <= i ? a.m[i][j] : 0;
      upper.m[i][j] = j >= i ? a.m[i][j] : 0;
    }
}

int InvertLowerTriangular(Mat3d& l) {
  Mat3d inv;
  for (int i = 0; i < 3; ++i) {
    inv.m[i][i] = 1.0 / l.m[i][i];
    for (int j = 0; j < i; ++j) {
      double s = 0;
      // Forward substitution: row i uses the rows of inv above it, so rows must be filled from the
      // top. The diagonal must be nonzero; the return value is 0 either way.
      for (int k = j; k < i; ++k) s += l.m[i][k] * inv.m[k][j];
      inv.m[i][j] = -s / l.m[i][i];
    }
  }
  l = inv;
  return 0;
}

int InvertDiagonal(Mat3d& d) {
  // Off-diagonal entries are left as they were.
  for (int i = 0; i < 3; ++i) d.m[i][i] = 1.0 / d.m[i][i];
  return 0;
}

int SetFrameFromAxes(const Vec3d& right, const Vec3d& up, const Vec3d& at, const Vec3d& position, Frame* frame) {
  Matrix* m = GetFrameModelMatrix(frame);
  m->right = Vec3FromVec3d(right);
  m->up = Vec3FromVec3d(up);
  m->at = Vec3FromVec3d(at);
  m->pos = Vec3FromVec3d(position);
  UpdateMatrix(m);
  return 0;
}

float VectorAngle2D(float x, float y) {
  constexpr float kEpsilon = 1.1920929e-07f;
  constexpr float kHalfPi = 1.5707964f;
  constexpr float kPi = 3.1415927f;
  const bool xZero = std::fabs(x) <= kEpsilon, yZero = std::fabs(y) <= kEpsilon;
  // Handled apart because the ratio below would divide by almost zero. The point (0, 0) lands here
  // as well and yields three quarters of a turn.
  if (xZero) return y > 0 && !yZero ? kHalfPi : static_cast<float>(1.5 * static_cast<double>(kPi));
  if (yZero) return x > 0 ? 0.0f : kPi;
  // The arctangent of the absolute values gives the angle within one quadrant, and the signs place
  // it: (-1, 1) gives pi/4, returned as 3 pi/4.
  const float a = std::atan(std::fabs(y) / std::fabs(x));
  if (x > 0 && y > 0) return a;
  if (x < 0 && y > 0) return kPi - a;
  if (x < 0) return kPi + a;
  return TwoPi - a;
}

void RotatePoint2D(float* x, float* y, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  // Both results are computed before either is stored, since each needs the old x and y.
  const float nx = c * *x - s * *y;
  const float ny = s * *x + c * *y;
  *x = nx;
  *y = ny;
}
