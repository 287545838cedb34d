// 3-vectors and 2-vectors of 32-bit floats, the table square roots and the
// replaceable routines that transform arrays of points and directions.
#pragma once

#include <cstdint>

struct Matrix;

struct Vec3 {
  float x;
  float y;
  float z;
};
static_assert(sizeof(Vec3) == 12);

struct Vec2 {
  float x;
  float y;
};

// Transforms count vectors of in into out (in and out may be the same array).
using TransformRoutine = Vec3* (*)(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);

// Plug-in id of the vector module.
inline constexpr std::int32_t kVectorModuleId = 0x401;
// Room the vector module asks for in the instance.
inline constexpr std::int32_t kVectorModuleDataSize = 4 * sizeof(void*);
// Entries of each square-root table.
inline constexpr int kSqrtTableEntries = 4096;

// Square root and inverse square root by table: relative error below 2^-13,
// exact at the powers of four and their neighbours that the tables hold.
// Zero, negative values and values without a normal exponent (denormals, inf,
// NaN) take an exact path instead: the tables only know normal numbers.
float FastSqrt(float value);
float FastInverseSqrt(float value);

float GetVectorLength(const Vec3* v);
float GetVector2DLength(const Vec2* v);
// out = in / |in|; returns 1/|in| (0 and the zero vector for a zero vector).
float NormalizeVectorUnchecked(Vec3* out, const Vec3* in);
// out = in / |in|; returns |in|; a zero vector records error 25.
float NormalizeVector(Vec3* out, const Vec3* in);

Vec3* TransformPoints(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);
Vec3* TransformVectors(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);
// Null restores the default routine of that kind.
bool SetTransformFunctions(TransformRoutine points, TransformRoutine vectors);
Vec3* DefaultTransformPoints(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);
Vec3* DefaultTransformVectors(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix);

// The table builders (entry k of the table as the vector module stores it).
std::uint32_t SqrtTableEntry(int index);
std::uint32_t InverseSqrtTableEntry(int index);

// Module open and close in the engine's (instance, offset, size) form.
void* OpenVectorModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseVectorModule(void* instance, std::int32_t offset, std::int32_t size);
bool FreeSqrtTable();
bool FreeInverseSqrtTable();

// Small inline helpers used throughout the engine.
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float DotVec3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 CrossVec3(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
