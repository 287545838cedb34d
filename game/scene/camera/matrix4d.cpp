/*
 * Multiplies, inverts and applies 4x4 matrices. Multiplication and inversion build their results
 * in locals, so the destination may be one of the inputs.
 */
#include "game/scene/camera/matrix4d.h"

#include <cmath>
#include <utility>

Matrix4d MultiplyMatrix4d(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

bool InvertMatrix4d(const Matrix4d& a, Matrix4d* out) {
  Matrix4d left = a, right;
  for (int c = 0; c < 4; ++c) {
    // the row with the largest magnitude in this column, from the diagonal down
    int pivot = -1;
    // Only a magnitude above 0 replaces this, so a column of zeros leaves pivot at -1 and counts
    // as singular.
    double best = 0;
    for (int r = c; r < 4; ++r)
      if (std::fabs(left.m[r][c]) > best) {
        best = std::fabs(left.m[r][c]);
        pivot = r;
      }
    if (pivot < 0) return false;
    if (pivot != c)
      for (int k = 0; k < 4; ++k) {
        std::swap(left.m[c][k], left.m[pivot][k]);
        std::swap(right.m[c][k], right.m[pivot][k]);
      }
    const double scale = 1.0 / left.m[c][c];
    for (int k = 0; k < 4; ++k) {
      left.m[c][k] *= scale;
      right.m[c][k] *= scale;
    }
    // Clears the column above the diagonal too, which makes back substitution unnecessary.
    for (int r = 0; r < 4; ++r) {
      if (r == c || left.m[r][c] == 0) continue;
      // Copied out because the loop overwrites this element when k reaches c.
      const double f = left.m[r][c];
      for (int k = 0; k < 4; ++k) {
        left.m[r][k] -= f * left.m[c][k];
        right.m[r][k] -= f * right.m[c][k];
      }
    }
  }
  *out = right;
  return true;
}

void TransformPoint4d(const Matrix4d& m, const Vec3d& p, double out[4]) {
  // w is handed over undivided; the caller does the perspective division.
  for (int j = 0; j < 4; ++j) out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
}
