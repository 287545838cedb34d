// Row-vector 4x3 matrices (right, up, at, position) with a flag word, the
// combine modes shared by every transform call, and the matrix module.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"

struct Matrix {
  Vec3 right;
  std::uint32_t flags;
  Vec3 up;
  std::uint32_t pad1;
  Vec3 at;
  std::uint32_t pad2;
  Vec3 pos;
  std::uint32_t pad3;
};
static_assert(sizeof(Matrix) == 64);

// Flag bits; all others belong to the matrix's owner and are kept.
inline constexpr std::uint32_t kMatrixNormal = 0x1;      // axes have unit length
inline constexpr std::uint32_t kMatrixOrthogonal = 0x2;  // axes mutually orthogonal
inline constexpr std::uint32_t kMatrixIdentity = 0x20000;
inline constexpr std::uint32_t kMatrixTypeFlags = kMatrixNormal | kMatrixOrthogonal | kMatrixIdentity;

// How an operation's matrix T combines with the matrix M it is applied to.
enum CombineMode : std::int32_t {
  kCombineReplace = 0,     // M = T
  kCombinePreConcat = 1,   // M = T M: T applies first, in M's local space
  kCombinePostConcat = 2,  // M = M T: T applies after M
};

struct MatrixTolerances {
  float normal;
  float orthogonal;
  float identity;
};

// Plug-in id of the matrix module.
inline constexpr std::int32_t kMatrixModuleId = 0x402;
// Room the matrix module asks for in the instance.
inline constexpr std::int32_t kMatrixModuleDataSize = 3 * sizeof(void*) + 4 * sizeof(float);

// Core error code of an inverse asked of a matrix without one.
inline constexpr std::uint32_t ErrSingularMatrix = 26;

using MatrixMultiplyRoutine = Matrix* (*)(Matrix* dst, const Matrix* a, const Matrix* b);

Matrix* CreateMatrix();
bool DestroyMatrix(Matrix* m);
// A matrix record set to the identity (flags 0x20003).
Matrix* SetMatrixIdentity(Matrix* m);

// dst = a b (a applies first). dst may be a or b.
Matrix* MultiplyMatrix(Matrix* dst, const Matrix* a, const Matrix* b);
bool SetMatrixMultiplyFunction(MatrixMultiplyRoutine routine);
Matrix* MultiplyMatrixDefault(Matrix* dst, const Matrix* a, const Matrix* b);

// dst = src^-1; dst may be src. A singular matrix records ErrSingularMatrix,
// leaves dst as it was and gives null.
Matrix* InvertMatrix(Matrix* dst, const Matrix* src);

// A zero axis records error 25 and gives null with m untouched, as does an
// invalid mode (0x80000003).
Matrix* RotateMatrix(Matrix* m, const Vec3* axis, float degrees, std::int32_t mode);
Matrix* RotateMatrixBySinCos(Matrix* m, const Vec3* unitAxis, float oneMinusCos, float sine, std::int32_t mode);
Matrix* ScaleMatrix(Matrix* m, const Vec3* scale, std::int32_t mode);
Matrix* TranslateMatrix(Matrix* m, const Vec3* translation, std::int32_t mode);
// t may be m.
Matrix* TransformMatrix(Matrix* m, const Matrix* t, std::int32_t mode);

Matrix* OptimizeMatrix(Matrix* m, const MatrixTolerances* tolerances);
Matrix* UpdateMatrix(Matrix* m);

float GetMatrixDeterminant(const Matrix* m);
float GetMatrixIdentityError(const Matrix* m);
float GetMatrixNormalError(const Matrix* m);
float GetMatrixOrthogonalError(const Matrix* m);

void* OpenMatrixModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseMatrixModule(void* instance, std::int32_t offset, std::int32_t size);

// The routines the device installs when it finishes starting. On this target
// they compute exactly what the defaults compute (single precision, every
// input loaded before its result is stored), and the precision-control calls
// have nothing to do: SSE arithmetic on floats already rounds to 24 bits.
void SetFpuSinglePrecision();
void ReapplyFpuSinglePrecision();
void RestoreFpuControlWord();
Matrix* MultiplyMatrixX87(Matrix* dst, const Matrix* a, const Matrix* b);
Vec3* TransformPointsX87(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);
Vec3* TransformVectorsX87(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);
