// Double-precision 3-vectors and 3x3 matrices of the physics and the players,
// their conversions to the engine's single-precision types, and the two 2D
// heading functions of the court plane.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/maths/vector.h"

struct Frame;

inline constexpr float TwoPi = 6.2831855f;

struct Vec3d {
  double x = 0, y = 0, z = 0;
  Vec3d() = default;
  Vec3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  double lengthSquared() const { return x * x + y * y + z * z; }
  Vec3d& scale(double s);
  Vec3d& add(const Vec3d& b);
  // A zero vector stays zero.
  Vec3d& normalize();
  Vec3d& clear();
  bool operator==(const Vec3d&) const = default;
};

// Inline: the contact tests call them for every vertex of every triangle near a body.
inline Vec3d AddVec3d(const Vec3d& a, const Vec3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d SubVec3d(const Vec3d& a, const Vec3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d ScaleVec3d(const Vec3d& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double DotVec3d(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d CrossVec3d(const Vec3d& a, const Vec3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double LengthVec3d(const Vec3d& a) { return std::sqrt(a.lengthSquared()); }
inline Vec3 Vec3FromVec3d(const Vec3d& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
inline Vec3d Vec3dFromVec3(const Vec3& v) { return {v.x, v.y, v.z}; }

// Right-handed rotation of v by angle radians about axis (normalised first; a
// zero axis leaves cos(angle) v).
Vec3d RotateVec3d(const Vec3d& v, double angle, const Vec3d& axis);

// Whether point lies strictly inside the ellipse on centre with the two
// (not necessarily unit or perpendicular) axes and half lengths.
bool IsInsideEllipse(const Vec3d& axis1, const Vec3d& axis2, const Vec3d& centre, const Vec3d& point, double half1,
                     double half2);

// Row-major: m[row][column]. A body orientation's columns are its axes in world space.
struct Mat3d {
  double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  static Mat3d identity();
  static Mat3d diagonal(double a, double b, double c);
  Mat3d multiply(const Mat3d& b) const;
  Mat3d add(const Mat3d& b) const;
  Mat3d scale(double s) const;
  Mat3d transpose() const;
  Vec3d column(int c) const { return {m[0][c], m[1][c], m[2][c]}; }
  void setColumn(int c, const Vec3d& v);
  // Columns become a = col0 normalised, c = a x col1 normalised, b = c x a normalised.
  void orthonormalize();
  bool operator==(const Mat3d&) const = default;
};

Vec3d MulMat3dVec3d(const Mat3d& a, const Vec3d& v);
// A^T v; the same as A v for the symmetric inertia and collision matrices.
Vec3d TransposedTimesVec3d(const Mat3d& a, const Vec3d& v);
// The cross-product matrix of r: [r]x v = r x v.
Mat3d CrossMatrix(const Vec3d& r);
// In place: lower-triangular L with L L^T = A for symmetric positive-definite A;
// each entry below the diagonal is mirrored above it.
void Cholesky3(Mat3d& a);
void SplitTriangles(const Mat3d& a, Mat3d& lower, Mat3d& upper);
int InvertLowerTriangular(Mat3d& l);
int InvertDiagonal(Mat3d& d);

// The four vectors rounded into the frame's model matrix, marked as edited.
int SetFrameFromAxes(const Vec3d& right, const Vec3d& up, const Vec3d& at, const Vec3d& position, Frame* frame);

// Angle of (x, y) from +x toward +y in [0, 2 pi).
float VectorAngle2D(float x, float y);
// Counter-clockwise rotation of the point in place.
void RotatePoint2D(float* x, float* y, float angle);

struct TennisPlayerShape {
  std::int32_t words[3] = {0, 0, 0};
  void clear() { words[0] = words[1] = words[2] = 0; }
};
