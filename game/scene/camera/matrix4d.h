// 4x4 double matrices in row-vector convention (a point is a row vector
// multiplied from the left; the translation is the last row), for the TV
// camera's view projection, which needs more precision than the engine's
// single-precision matrices give over a stadium's distances.
#pragma once

#include "game/sim/physics/vec3d.h"

struct Matrix4d {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static Matrix4d identity() { return {}; }
};

// a x b: b applied after a.
Matrix4d MultiplyMatrix4d(const Matrix4d& a, const Matrix4d& b);
// Gauss-Jordan with partial pivoting; false (out unchanged) for a singular matrix.
bool InvertMatrix4d(const Matrix4d& a, Matrix4d* out);
// The row vector (p, 1) times m: x, y, z and w.
void TransformPoint4d(const Matrix4d& m, const Vec3d& p, double out[4]);
