// The spline plug-in: camera paths read from files. The control points a
// path passes through are turned at load time into the control polygon of a
// uniform cubic B-spline, and evaluation blends four consecutive path points
// with weights from tables of 1/256 of a span.
#pragma once

#include <cstdint>

#include "engine/core/kernel/chunk.h"
#include "engine/core/maths/vector.h"

struct BinaryStream;

inline constexpr std::uint32_t kSplinePluginId = 0x102;
inline constexpr std::int32_t kSplineOpen = 1;
inline constexpr std::int32_t kSplineClosed = 2;
inline constexpr std::int32_t kSplineUniform = 10;
inline constexpr std::int32_t kSplineEased = 11;  // slow at both ends
// Plug-in codes (source kSplinePluginId).
inline constexpr std::uint32_t ErrSplineBadType = 1;
inline constexpr std::uint32_t ErrSplineTables = 3;

struct Spline {
  std::uint8_t objectType;  // kChunkSpline
  std::int32_t pathCount;   // control points + 2 (open) or + 3 (closed)
  std::int32_t type;        // kSplineOpen or kSplineClosed
  void* owned;              // freed with the spline when set
  Vec3* controlPoints;      // a block of its own
  char name[32];
  Vec3 path[1];  // pathCount points in the same block
};

int AttachSplinePlugin();
void* OpenSplinePlugin(void* instance, std::int32_t offset, std::int32_t size);
void* CloseSplinePlugin(void* instance, std::int32_t offset, std::int32_t size);

// Finds the first spline chunk of the file (skipping others).
Spline* ReadSplineFile(const char* fileName);
// Reads a chunk body of length bytes from the stream's position.
Spline* ReadSplineStream(BinaryStream* stream, std::uint32_t length);
Vec3* GetSplineControlPoint(const Spline* spline, std::int32_t index, Vec3* out);
std::int32_t GetSplineControlPointCount(const Spline* spline);
// t runs 0..1 over the path; beyond 1 it wraps and negative t is mirrored.
Vec3* EvaluateSpline(const Spline* spline, std::int32_t mode, float t, Vec3* point, Vec3* tangent);
int DestroySpline(Spline* spline);

// The path points built from m control points; false when they cannot be solved.
bool BuildOpenSplinePath(const Vec3* control, std::int32_t m, Vec3* path);
bool BuildClosedSplinePath(const Vec3* control, std::int32_t m, Vec3* path);
