// Matrices. Every operation that builds a result from its own operands works on
// a local copy, so a destination may be one of the operands.
#include "engine/core/maths/matrix.h"

#include <cmath>
#include <initializer_list>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"

namespace {

// Lives inside the instance's own memory, at the offset given to OpenMatrixModule, and is not
// allocated separately.
struct MatrixModuleData {
  FreeList* list;
  std::uint32_t identityFlag;
  MatrixMultiplyRoutine multiply;
  MatrixTolerances tolerances;
};

// With 8-byte pointers the struct takes 40 bytes including padding and the constant is 3 * 8 + 4 *
// 4 = 40, so a new field needs a larger constant too.
static_assert(sizeof(MatrixModuleData) <= kMatrixModuleDataSize);

// Null while the module is closed: products then use the default routine, and CreateMatrix
// refuses.
MatrixModuleData* g_matrixData = nullptr;

constexpr MatrixTolerances kDefaultTolerances = {0.01f, 0.01f, 0.01f};

// A range test is enough because the modes are the consecutive values 0 to 2.
inline bool ValidMode(std::int32_t mode) { return mode >= kCombineReplace && mode <= kCombinePostConcat; }

// Leaves the flag and pad words of dst alone, so the owner's bits survive and each caller decides
// what the type bits become.
inline void SetRows(Matrix* dst, const Matrix& src) {
  dst->right = src.right;
  dst->up = src.up;
  dst->at = src.at;
  dst->pos = src.pos;
}

// The product of the rows alone (flags untouched); r may not alias a or b.
inline void MultiplyRows(Matrix* r, const Matrix& a, const Matrix& b) {
  // Each row of a is carried through b's axes as a row vector. Only the position row also takes
  // b.pos, because the fourth column is implied to be 0, 0, 0, 1.
  auto row = [&](Vec3 v) { return b.right * v.x + b.up * v.y + b.at * v.z; };
  r->right = row(a.right);
  r->up = row(a.up);
  r->at = row(a.at);
  r->pos = row(a.pos) + b.pos;
}

// a b, taking the identity short cuts; the result's flag word is the caller's business.
inline Matrix Product(const Matrix& a, const Matrix& b) {
  // The flag is believed without looking at the rows. Code that edits rows directly must clear it,
  // as UpdateMatrix does, or the edit is ignored in products.
  if (a.flags & kMatrixIdentity) return b;
  if (b.flags & kMatrixIdentity) return a;
  // Starting from a copy of a gives the flag and pad words defined values, since a multiply
  // routine may write only the rows, as the default does.
  Matrix r = a;
  const MatrixMultiplyRoutine routine = g_matrixData ? g_matrixData->multiply : MultiplyMatrixDefault;
  routine(&r, &a, &b);
  return r;
}

inline Matrix Identity() {
  Matrix m{};
  m.right = {1.0f, 0.0f, 0.0f};
  m.up = {0.0f, 1.0f, 0.0f};
  m.at = {0.0f, 0.0f, 1.0f};
  m.pos = {0.0f, 0.0f, 0.0f};
  m.flags = kMatrixTypeFlags;
  return m;
}

inline float SquaredLength(Vec3 v) { return DotVec3(v, v); }

}  // namespace

// Replaces the whole flag word, so the owner's bits are lost here, unlike in the rotate, scale and
// translate calls.
Matrix* SetMatrixIdentity(Matrix* m) {
  const Matrix id = Identity();
  SetRows(m, id);
  m->flags = id.flags;
  return m;
}

// Entries come from the module's free list, so the module must be open; otherwise ErrWrongStatus
// is recorded and null returned.
Matrix* CreateMatrix() {
  if (!g_matrixData) {
    return SetError(ErrWrongStatus);
  }
  auto* m = static_cast<Matrix*>(EngineAllocEntry(g_matrixData->list));
  if (!m) return nullptr;
  *m = Identity();
  return m;
}

// Null, or a call after the module has closed, does nothing and still gives true.
bool DestroyMatrix(Matrix* m) {
  if (m && g_matrixData) EngineFreeEntry(g_matrixData->list, m);
  return true;
}

// Builds the rows in a local first, because dst may be a or b and MultiplyRows reads its operands
// while writing. The flags of dst are not updated.
Matrix* MultiplyMatrixDefault(Matrix* dst, const Matrix* a, const Matrix* b) {
  Matrix r;
  MultiplyRows(&r, *a, *b);
  SetRows(dst, r);
  return dst;
}

// If one operand is flagged identity, the other is copied whole, flags included. Otherwise the
// flag words are ANDed: two orthonormal operands (0x3 and 0x3) keep 0x3, while 0x3 with 0 gives 0.
// Owner bits also survive only when both operands have them.
Matrix* MultiplyMatrix(Matrix* dst, const Matrix* a, const Matrix* b) {
  const Matrix left = *a;
  const Matrix right = *b;
  if (left.flags & kMatrixIdentity) {
    *dst = right;
  } else if (right.flags & kMatrixIdentity) {
    *dst = left;
  } else {
    SetRows(dst, Product(left, right));
    dst->flags = left.flags & right.flags;
  }
  return dst;
}

// Null restores the default. While the module is closed nothing is stored, though the result is
// still true.
bool SetMatrixMultiplyFunction(MatrixMultiplyRoutine routine) {
  if (g_matrixData) g_matrixData->multiply = routine ? routine : MultiplyMatrixDefault;
  return true;
}

Matrix* InvertMatrix(Matrix* dst, const Matrix* src) {
  const Matrix s = *src;
  if (s.flags & kMatrixIdentity) {
    *dst = s;
    return dst;
  }
  Matrix r{};
  // With both bits set the axes are orthonormal, so the inverse is the transpose and needs no
  // division. For right (0,1,0), up (-1,0,0), at (0,0,1) and position (5,0,0), the inverse
  // position is (0,5,0).
  if ((s.flags & (kMatrixNormal | kMatrixOrthogonal)) == (kMatrixNormal | kMatrixOrthogonal)) {
    r.right = {s.right.x, s.up.x, s.at.x};
    r.up = {s.right.y, s.up.y, s.at.y};
    r.at = {s.right.z, s.up.z, s.at.z};
    r.pos = {-DotVec3(s.pos, s.right), -DotVec3(s.pos, s.up), -DotVec3(s.pos, s.at)};
    SetRows(dst, r);
    dst->flags = (dst->flags & ~kMatrixIdentity) | kMatrixNormal | kMatrixOrthogonal;
    return dst;
  }
  // General case: the columns of the inverse are the cross products of the rows.
  const Vec3 c0 = CrossVec3(s.up, s.at);
  const Vec3 c1 = CrossVec3(s.at, s.right);
  const Vec3 c2 = CrossVec3(s.right, s.up);
  // The determinant reuses the first cross product. A scale of (2,4,5) gives c0 = (20,0,0),
  // determinant 40 and k = 0.025, so right.x becomes 0.5.
  const float determinant = DotVec3(s.right, c0);
  if (determinant == 0.0f) {
    // No inverse exists: handing back the adjugate as if it were one would
    // silently corrupt every transform built on it.
    return SetError(ErrSingularMatrix);
  }
  const float k = 1.0f / determinant;
  r.right = Vec3{c0.x, c1.x, c2.x} * k;
  r.up = Vec3{c0.y, c1.y, c2.y} * k;
  r.at = Vec3{c0.z, c1.z, c2.z} * k;
  const Vec3 p = s.pos;
  // The inverse position is the old one taken through the inverted axes and negated, so those
  // three rows must be finished first.
  r.pos = (r.right * p.x + r.up * p.y + r.at * p.z) * -1.0f;
  SetRows(dst, r);
  // The inverse of a matrix without both shape bits has neither proven, so the
  // destination's earlier shape bits must not survive into it.
  dst->flags &= ~kMatrixTypeFlags;
  return dst;
}

// t is one minus the cosine and s the sine; the axis must already have unit length, which is not
// checked here. For the z axis at 90 degrees, t = s = 1 and the rows become (0,1,0), (-1,0,0),
// (0,0,1).
Matrix* RotateMatrixBySinCos(Matrix* m, const Vec3* unitAxis, float t, float s, std::int32_t mode) {
  if (!ValidMode(mode)) {
    return SetError(ErrBadMode);  // an invalid combination type
  }
  const float x = unitAxis->x, y = unitAxis->y, z = unitAxis->z;
  Matrix rot{};
  rot.right = {1.0f - (1.0f - x * x) * t, x * y * t + z * s, x * z * t - y * s};
  rot.up = {x * y * t - z * s, 1.0f - (1.0f - y * y) * t, y * z * t + x * s};
  rot.at = {x * z * t + y * s, y * z * t - x * s, 1.0f - (1.0f - z * z) * t};
  rot.pos = {0.0f, 0.0f, 0.0f};
  const Matrix old = *m;
  Matrix r;
  // Against an identity every mode gives the rotation itself, so no product is needed.
  if (mode == kCombineReplace || (old.flags & kMatrixIdentity)) {
    r = rot;
  } else {
    rot.flags = 0;
    r = mode == kCombinePreConcat ? Product(rot, old) : Product(old, rot);
  }
  SetRows(m, r);
  // Rotating an orthonormal matrix leaves it orthonormal, so the shape bits stay as they were and
  // only the identity bit goes.
  m->flags = old.flags & ~kMatrixIdentity;
  return m;
}

Matrix* RotateMatrix(Matrix* m, const Vec3* axis, float degrees, std::int32_t mode) {
  if (!ValidMode(mode)) {
    return SetError(ErrBadMode);  // an invalid combination type
  }
  const float squared = DotVec3(*axis, *axis);
  // Written as a negated comparison so that a NaN axis is refused as well.
  if (!(squared > 0.0f)) {
    // A zero axis names no rotation; building R from it would scale by cos.
    return SetError(ErrZeroLengthVector);
  }
  // The axis may have any length above zero: (0,0,2) has squared length 4, reciprocal root 0.5 and
  // unit axis (0,0,1).
  const Vec3 unit = *axis * FastInverseSqrt(squared);
  const float radians = degrees * 0.017453292f;
  return RotateMatrixBySinCos(m, &unit, 1.0f - std::cos(radians), std::sin(radians), mode);
}

Matrix* ScaleMatrix(Matrix* m, const Vec3* scale, std::int32_t mode) {
  if (!ValidMode(mode)) {
    return SetError(ErrBadMode);  // an invalid combination type
  }
  const Vec3 s = *scale;
  switch (mode) {
    case kCombineReplace:
      m->right = {s.x, 0.0f, 0.0f};
      m->up = {0.0f, s.y, 0.0f};
      m->at = {0.0f, 0.0f, s.z};
      m->pos = {0.0f, 0.0f, 0.0f};
      break;
    // Scaling first stretches the axes and leaves the position alone; the default branch, scaling
    // afterwards, multiplies the position too. With scale (2,1,1) and position (3,0,0), the
    // position stays at 3 here and becomes 6 there.
    case kCombinePreConcat:
      m->right = m->right * s.x;
      m->up = m->up * s.y;
      m->at = m->at * s.z;
      break;
    default:
      for (Vec3* row : {&m->right, &m->up, &m->at, &m->pos}) *row = {row->x * s.x, row->y * s.y, row->z * s.z};
      break;
  }
  // Unit length and orthogonality are no longer known, even for a scale of 1; OptimizeMatrix can
  // establish them again.
  m->flags &= ~kMatrixTypeFlags;
  return m;
}

Matrix* TranslateMatrix(Matrix* m, const Vec3* translation, std::int32_t mode) {
  if (!ValidMode(mode)) {
    return SetError(ErrBadMode);  // an invalid combination type
  }
  const Vec3 t = *translation;
  switch (mode) {
    case kCombineReplace: {
      const Matrix id = Identity();
      m->right = id.right;
      m->up = id.up;
      m->at = id.at;
      m->pos = t;
      m->flags |= kMatrixNormal | kMatrixOrthogonal;
      break;
    }
    // Moves along the matrix's own axes, where the default branch moves along the outer ones. With
    // right = (0,1,0), a translation of (1,0,0) adds (0,1,0) here and (1,0,0) there.
    case kCombinePreConcat: m->pos = m->pos + m->right * t.x + m->up * t.y + m->at * t.z; break;
    default: m->pos = m->pos + t; break;
  }
  // The axes keep their shape under translation, so only the identity bit is dropped.
  m->flags &= ~kMatrixIdentity;
  return m;
}

Matrix* TransformMatrix(Matrix* m, const Matrix* t, std::int32_t mode) {
  if (!ValidMode(mode)) {
    return SetError(ErrBadMode);  // an invalid combination type
  }
  const Matrix old = *m;
  const Matrix other = *t;
  if (mode == kCombineReplace) {
    *m = other;
    return m;
  }
  SetRows(m, mode == kCombinePreConcat ? Product(other, old) : Product(old, other));
  // Clears the type bits instead of combining them as MultiplyMatrix does; m's owner bits stay.
  // Replace mode, above, takes t's whole flag word.
  m->flags = old.flags & ~kMatrixTypeFlags;
  return m;
}

// Compares squared lengths with 1, which avoids roots: one axis of length 2 alone gives (4 - 1)
// squared = 9.
float GetMatrixNormalError(const Matrix* m) {
  const float a = SquaredLength(m->right) - 1.0f;
  const float b = SquaredLength(m->up) - 1.0f;
  const float c = SquaredLength(m->at) - 1.0f;
  return a * a + b * b + c * c;
}

float GetMatrixOrthogonalError(const Matrix* m) {
  const float a = DotVec3(m->right, m->up);
  const float b = DotVec3(m->right, m->at);
  const float c = DotVec3(m->at, m->up);
  return a * a + b * b + c * c;
}

float GetMatrixIdentityError(const Matrix* m) {
  return SquaredLength(m->right - Vec3{1.0f, 0.0f, 0.0f}) + SquaredLength(m->up - Vec3{0.0f, 1.0f, 0.0f}) +
         SquaredLength(m->at - Vec3{0.0f, 0.0f, 1.0f}) + SquaredLength(m->pos);
}

float GetMatrixDeterminant(const Matrix* m) { return DotVec3(m->right, CrossVec3(m->up, m->at)); }

// Measures the rows and sets the type bits afresh, so stale bits are corrected either way. Null
// tolerances mean the module's, or the defaults while it is closed. Identity also requires the
// other two tests to pass.
Matrix* OptimizeMatrix(Matrix* m, const MatrixTolerances* tolerances) {
  const MatrixTolerances tol =
      tolerances ? *tolerances : (g_matrixData ? g_matrixData->tolerances : kDefaultTolerances);
  const bool normal = GetMatrixNormalError(m) <= tol.normal;
  const bool orthogonal = GetMatrixOrthogonalError(m) <= tol.orthogonal;
  const bool identity = normal && orthogonal && GetMatrixIdentityError(m) <= tol.identity;
  std::uint32_t flags = m->flags & ~kMatrixTypeFlags;
  if (normal) flags |= kMatrixNormal;
  if (orthogonal) flags |= kMatrixOrthogonal;
  if (identity) flags |= kMatrixIdentity;
  m->flags = flags;
  return m;
}

// To be called after writing rows directly: it withdraws the claims that the product and inverse
// short cuts rely on.
Matrix* UpdateMatrix(Matrix* m) {
  m->flags &= ~kMatrixTypeFlags;
  return m;
}

// The global is set last, so a failed list creation returns null without publishing a half-built
// block.
void* OpenMatrixModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = reinterpret_cast<MatrixModuleData*>(static_cast<char*>(instance) + offset);
  data->list = CreateFreeList(sizeof(Matrix), 50, 4);
  if (!data->list) return nullptr;
  data->identityFlag = kMatrixIdentity;
  data->multiply = MultiplyMatrixDefault;
  data->tolerances = kDefaultTolerances;
  g_matrixData = data;
  return instance;
}

void* CloseMatrixModule(void* instance, std::int32_t, std::int32_t) {
  if (g_matrixData) {
    DestroyFreeList(g_matrixData->list);
    g_matrixData->list = nullptr;
  }
  g_matrixData = nullptr;
  return instance;
}

void SetFpuSinglePrecision() {}
void ReapplyFpuSinglePrecision() {}
void RestoreFpuControlWord() {}

// Calls the default directly. Going through MultiplyMatrix would dispatch back to this routine
// once it is installed, and never return.
Matrix* MultiplyMatrixX87(Matrix* dst, const Matrix* a, const Matrix* b) { return MultiplyMatrixDefault(dst, a, b); }

Vec3* TransformPointsX87(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix) {
  return DefaultTransformPoints(out, in, count, matrix);
}

Vec3* TransformVectorsX87(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix) {
  return DefaultTransformVectors(out, in, count, matrix);
}
