// Quaternions: conversion from a rotation matrix, axis-angle rotation with the
// combine modes, and the set-up of a spherical interpolation.
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"

struct Quaternion {
  Vec3 v;   // vector part
  float w;  // real part
};
static_assert(sizeof(Quaternion) == 16);

struct SlerpCache {
  Quaternion first;
  Quaternion second;  // negated when that is the shorter way
  float angle;
  std::int32_t nearlyEqual;
};

// Error source of the quaternion rotation.
inline constexpr std::int32_t kQuaternionRotationSource = 0x195;

bool ConvertMatrixToQuaternion(Quaternion* q, const Matrix* m);
// A zero axis records error 25 and gives null with q untouched.
Quaternion* RotateQuaternion(Quaternion* q, const Vec3* axis, float degrees, std::int32_t mode);
void SetupSlerp(const Quaternion* q1, const Quaternion* q2, SlerpCache* cache);

// The single-precision arc-cosine and sine kernel the slerp set-up uses.
float SlerpArcCos(float c);
float SlerpSineKernel(float a);
