/*
 * Loads spline paths from chunk streams and evaluates position and unit tangent along them. The
 * first open of the plug-in builds weight tables and solve matrices that all splines share, and
 * the last close frees them, so evaluation and the building of open paths need the plug-in open.
 * Reading a spline checks its head, loads the control points and solves them into path points
 * stored in the spline's own block. Evaluation uses only those path points and the tables; the
 * control points are kept for the callers that ask for them.
 */
#include "engine/plugins/spline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace {

// Entries 0 to 256 cover a span with both ends, so entry b + 1 exists for b up to 255.
constexpr int kTableSize = 257;
constexpr int kMinSolve = 4;
// The largest system solved. A longer path takes each point from a window of this many control
// points, since a control point's influence shrinks to roughly a quarter with each step away.
constexpr int kMaxSolve = 10;
// 32 bytes of name and two 4-byte integers.
constexpr std::uint32_t kHeadBytes = 40;

// The digit counts back from the newest of the four blended points: B0 weighs p[3] and B3 weighs
// p[0]. The D rows are the derivatives of the B rows. The order must match the values array in
// BuildTables.
enum Table { B0, B1, B2, B3, D0, D1, D2, D3, S0, S1, S2, S3, kTableCount };

std::int32_t g_splineOffset = -1;
std::int32_t g_openCount = 0;
float* g_tables = nullptr;  // kTableCount x kTableSize
// Indexed by system size k; the entries below kMinSolve stay null.
float* g_solve[kMaxSolve + 1] = {};

void RecordSplineError(std::uint32_t code) {
  const ErrorRecord record{static_cast<std::int32_t>(kSplinePluginId), code};
  SetEngineError(&record);
}

float TableAt(Table table, int index) { return g_tables[table * kTableSize + index]; }

// 6 x the inverse of a k x k matrix, in double so that the float result is
// rounded once.
bool SixTimesInverse(double* m, int k, float* out) {
  double inv[kMaxSolve * kMaxSolve] = {};
  // Starting from 6 times the identity gives 6 times the inverse. At a knot the curve is (a + 4b +
  // c) / 6, so the system to solve has rows 1 4 1 and a right side of 6 times the control point.
  for (int i = 0; i < k; ++i) inv[i * k + i] = 6.0;
  for (int col = 0; col < k; ++col) {
    int pivot = col;
    // Picks the largest remaining entry of the column as pivot, which limits rounding error and
    // avoids dividing by a zero that a row swap can remove.
    for (int r = col + 1; r < k; ++r)
      if (std::fabs(m[r * k + col]) > std::fabs(m[pivot * k + col])) pivot = r;
    if (m[pivot * k + col] == 0.0) return false;
    for (int j = 0; j < k; ++j) {
      std::swap(m[col * k + j], m[pivot * k + j]);
      std::swap(inv[col * k + j], inv[pivot * k + j]);
    }
    // Copied first, because the loop overwrites this entry while still dividing by it; f below is
    // copied for the same reason.
    const double p = m[col * k + col];
    for (int j = 0; j < k; ++j) {
      m[col * k + j] /= p;
      inv[col * k + j] /= p;
    }
    for (int r = 0; r < k; ++r) {
      if (r == col) continue;
      const double f = m[r * k + col];
      for (int j = 0; j < k; ++j) {
        m[r * k + j] -= f * m[col * k + j];
        inv[r * k + j] -= f * inv[col * k + j];
      }
    }
  }
  for (int i = 0; i < k * k; ++i) out[i] = static_cast<float>(inv[i]);
  return true;
}

// The end conditions make the curve start and end at the first and last point.
bool BuildOpenSolve(int k, float* out) {
  double m[kMaxSolve * kMaxSolve] = {};
  for (int i = 0; i < k; ++i) {
    m[i * k + i] = 4;
    if (i > 0) m[i * k + i - 1] = 1;
    if (i + 1 < k) m[i * k + i + 1] = 1;
  }
  // The end rows become 4 2 because the path is mirrored there: with path[0] equal to path[2], a +
  // 4b + c turns into 4b + 2c.
  m[0 * k + 1] = 2;
  m[(k - 1) * k + k - 2] = 2;
  return SixTimesInverse(m, k, out);
}

// Row 0 of 6 x the inverse of the cyclic k x k matrix: the weight of the
// control point at each offset (column j is offset j, column k - j offset -j).
bool BuildCyclicWeights(int k, float* out) {
  // The entries are added, not assigned, because neighbours coincide in small systems: k = 1 gives
  // the single entry 6, and k = 2 gives rows 4 2 and 2 4.
  double m[kMaxSolve * kMaxSolve] = {};
  for (int i = 0; i < k; ++i) {
    m[i * k + i] += 4;
    m[i * k + (i + 1) % k] += 1;
    m[i * k + (i + k - 1) % k] += 1;
  }
  float inv[kMaxSolve * kMaxSolve];
  if (!SixTimesInverse(m, k, inv)) return false;
  for (int j = 0; j < k; ++j) out[j] = inv[j];
  return true;
}

void FreeSolves() {
  for (float*& s : g_solve) {
    EngineFree(s);
    s = nullptr;
  }
}

// On failure the solve matrices are already freed, but g_tables is left for the caller to free.
bool BuildTables() {
  g_tables = static_cast<float*>(EngineMalloc(sizeof(float) * kTableCount * kTableSize));
  if (!g_tables) return false;
  for (int i = 0; i < kTableSize; ++i) {
    // The factor is 1/256, so entry 256 has u equal to exactly 1.
    const float u = static_cast<float>(i) * 0.00390625f;
    const float v = 1 - u;
    const float values[kTableCount] = {
        u * u * u / 6,
        (-3 * u * u * u + 3 * u * u + 3 * u + 1) / 6,
        (3 * u * u * u - 6 * u * u + 4) / 6,
        v * v * v / 6,
        u * u / 2,
        (-3 * u * u + 2 * u + 1) / 2,
        (3 * u * u - 4 * u) / 2,
        -(v * v) / 2,
        u,
        1 - 3 * u,
        3 * u - 2,
        v,
    };
    for (int t = 0; t < kTableCount; ++t) g_tables[t * kTableSize + i] = values[t];
  }
  for (int k = kMinSolve; k <= kMaxSolve; ++k) {
    g_solve[k] = static_cast<float*>(EngineMalloc(sizeof(float) * k * k));
    if (!g_solve[k] || !BuildOpenSolve(k, g_solve[k])) {
      FreeSolves();
      return false;
    }
  }
  return true;
}

// Interpolates linearly between entries b and b + 1, so b must lie in 0..255; f = 1 yields the
// upper entry.
float Weight(Table table, int b, float f) {
  return TableAt(table, b) + (TableAt(table, b + 1) - TableAt(table, b)) * f;
}

Vec3 Blend(const Vec3* p, float w3, float w2, float w1, float w0) {
  return p[0] * w3 + p[1] * w2 + p[2] * w1 + p[3] * w0;
}

}  // namespace

int AttachSplinePlugin() {
  g_splineOffset = RegisterEnginePlugin(0, kSplinePluginId, OpenSplinePlugin, CloseSplinePlugin);
  return g_splineOffset >= 0 ? 1 : 0;
}

void* OpenSplinePlugin(void* instance, std::int32_t, std::int32_t) {
  if (g_openCount == 0) {
    if (!BuildTables()) {
      // The open count is still 0 here, so a later open tries the whole build again.
      EngineFree(g_tables);
      g_tables = nullptr;
      RecordSplineError(ErrSplineTables);
      return nullptr;
    }
  }
  ++g_openCount;
  return instance;
}

void* CloseSplinePlugin(void* instance, std::int32_t, std::int32_t) {
  if (g_openCount > 0 && --g_openCount == 0) {
    FreeSolves();
    EngineFree(g_tables);
    g_tables = nullptr;
  }
  return instance;
}

// The path needs room for m + 2 points. Up to 10 control points are solved exactly as one system.
// Beyond that the ends use the outer rows and the middle slides row h along: with m = 12, points 0
// to 4 use rows 0 to 4 from control point 0, points 5 and 6 use row 5 from 0 and 1, and points 7
// to 11 use rows 5 to 9 from 2.
bool BuildOpenSplinePath(const Vec3* g, std::int32_t m, Vec3* path) {
  if (m < kMinSolve || !g_solve[kMinSolve]) return false;
  const int k = m < kMaxSolve ? m : kMaxSolve;
  const int h = k / 2;
  const float* solve = g_solve[k];
  for (int i = 0; i < m; ++i) {
    int r, first;
    if (i < h) {
      r = i;
      first = 0;
    } else if (i < m - h) {
      r = h;
      first = i - h;
    } else {
      r = k - m + i;
      first = m - k;
    }
    Vec3 sum{0, 0, 0};
    for (int j = 0; j < k; ++j) sum = sum + g[first + j] * solve[r * k + j];
    path[i + 1] = sum;
  }
  path[0] = path[2];
  path[m + 1] = path[m - 1];
  return true;
}

// The path needs room for m + 3 points. The weights are solved on each call, so this works from
// one point up and without the shared matrices.
bool BuildClosedSplinePath(const Vec3* g, std::int32_t m, Vec3* path) {
  if (m < 1) return false;
  const int k = m < kMaxSolve ? m : kMaxSolve;
  float w[kMaxSolve];
  if (!BuildCyclicWeights(k, w)) return false;
  // For k = 10 this gives 5 ahead and 4 behind, which with the point itself uses each weight once.
  const int ahead = k / 2;             // offsets +1 .. +ahead
  const int behind = (k + 1) / 2 - 1;  // offsets -1 .. -behind
  for (int i = 0; i < m; ++i) {
    Vec3 sum = g[i] * w[0];
    for (int j = 1; j <= ahead; ++j) sum = sum + g[(i + j) % m] * w[j];
    // The second modulo keeps the index positive: i = 0, j = 1, m = 12 gives -1, then 11.
    for (int j = 1; j <= behind; ++j) sum = sum + g[((i - j) % m + m) % m] * w[k - j];
    path[i + 1] = sum;
  }
  path[0] = path[m];
  // Must precede the next line: with m = 1 that line reads the path[2] written here.
  path[m + 1] = path[1];
  path[m + 2] = path[2];
  return true;
}

// Returns a spline the caller frees with DestroySpline, or null with everything allocated here
// released.
Spline* ReadSplineStream(BinaryStream* stream, std::uint32_t length) {
  struct Head {
    char name[32];
    std::int32_t count;
    std::int32_t type;
  } head;
  static_assert(sizeof(Head) == kHeadBytes);
  ClampLimitToStream(stream, &length);
  if (length < kHeadBytes || ReadStream(stream, head.name, sizeof head.name) != sizeof head.name ||
      !ReadStreamInts(stream, &head.count, 8))
    return nullptr;
  // A count the chunk cannot hold is refused before anything is sized from it.
  const std::uint64_t need = kHeadBytes + 12ull * static_cast<std::uint64_t>(head.count < 0 ? 0 : head.count);
  // The 64-bit size cannot wrap for a huge count. Passing this test also keeps m small enough for
  // the point count and byte sizes below.
  if (head.count < 1 || need > length) return SetError(ErrNullArgument);
  if (head.type != kSplineOpen && head.type != kSplineClosed) {
    RecordSplineError(ErrSplineBadType);
    return nullptr;
  }
  const std::int32_t m = head.count;
  if (head.type == kSplineOpen && m < kMinSolve) return SetError(ErrNullArgument);
  const std::size_t pointBytes = sizeof(Vec3) * static_cast<std::size_t>(m);
  Vec3* control = static_cast<Vec3*>(EngineMalloc(pointBytes));
  if (!control) return SetError(ErrOutOfMemory);
  if (!ReadStreamReals(stream, reinterpret_cast<float*>(control), static_cast<std::uint32_t>(pointBytes))) {
    EngineFree(control);
    return nullptr;
  }
  const std::int32_t n = m + (head.type == kSplineOpen ? 2 : 3);
  Spline* spline = static_cast<Spline*>(EngineMalloc(offsetof(Spline, path) + sizeof(Vec3) * n));
  if (!spline) {
    EngineFree(control);
    return SetError(ErrOutOfMemory);
  }
  spline->objectType = kChunkSpline;
  spline->pathCount = n;
  spline->type = head.type;
  spline->owned = nullptr;
  spline->controlPoints = control;
  std::memset(spline->name, 0, sizeof spline->name);
  // Bytes after the first null in the file's name field are dropped and stay zero.
  std::memcpy(spline->name, head.name, strnlen(head.name, sizeof head.name));
  const bool built = head.type == kSplineOpen ? BuildOpenSplinePath(control, m, spline->path)
                                              : BuildClosedSplinePath(control, m, spline->path);
  // A point far out enough makes the path overflow even where the points themselves are finite.
  auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  const bool usable =
      built && std::all_of(control, control + m, finite) && std::all_of(spline->path, spline->path + n, finite);
  if (!usable) {
    EngineFree(control);
    EngineFree(spline);
    return SetError(ErrNullArgument);
  }
  return spline;
}

Spline* ReadSplineFile(const char* fileName) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, fileName);
  if (!stream) return nullptr;
  std::uint32_t length = 0, version = 0;
  Spline* spline = nullptr;
  if (FindChunk(stream, kChunkSpline, &length, &version)) spline = ReadSplineStream(stream, length);
  CloseStream(stream, nullptr);
  return spline;
}

std::int32_t GetSplineControlPointCount(const Spline* spline) {
  if (spline->type == kSplineOpen) return spline->pathCount - 2;
  if (spline->type == kSplineClosed) return spline->pathCount - 3;
  RecordSplineError(ErrSplineBadType);
  return 0;
}

Vec3* GetSplineControlPoint(const Spline* spline, std::int32_t index, Vec3* out) {
  if (index < 0 || index >= GetSplineControlPointCount(spline)) {
    return SetError(ErrBadMode);  // control point out of range
  }
  *out = spline->controlPoints[index];
  return out;
}

Vec3* EvaluateSpline(const Spline* spline, std::int32_t mode, float t, Vec3* point, Vec3* tangent) {
  // The sign is dropped, so -0.25 evaluates like 0.25; a NaN or infinite t counts as 0.
  float e = std::isfinite(t) ? std::fabs(t) : 0.0f;
  // An open path keeps exactly 1 as its end, while a closed one wraps it to 0, the same place.
  if (spline->type == kSplineClosed || e > 1) e -= std::trunc(e);
  if (mode == kSplineEased) {
    // Two parabolas that meet at 0.5: 0.25 becomes 0.125 and 0.75 becomes 0.875.
    e = e <= 0.5f ? 2 * e * e : 4 * e - 2 * e * e - 1;
  } else if (mode != kSplineUniform) {
    RecordSplineError(ErrSplineBadType);
    return nullptr;
  }
  // Five control points make 4 spans when open and 5 when closed.
  const int spans = spline->pathCount - 3;
  // These defaults stand for e = 1: the last span read at table entry 256.
  int d = spans - 1, b = 255;
  float f = 1;
  if (e != 1) {
    // With 4 spans and e = 0.3, x is 1.2: span 1, entry 51 and a fraction of about 0.2.
    const float x = e * static_cast<float>(spans);
    d = static_cast<int>(x);
    const float h = (x - static_cast<float>(d)) * 256;
    b = static_cast<int>(h);
    f = h - static_cast<float>(b);
    // Rounding just below the end can reach the next span or entry: stay on the last.
    if (d >= spans) {
      d = spans - 1;
      b = 255;
      f = 1;
    } else if (b > 255) {
      b = 255;
      f = 1;
    }
  }
  // Span d blends path[d] to path[d + 3]; for the last span that ends at the last path point.
  const Vec3* p = spline->path + d;
  *point = Blend(p, Weight(B3, b, f), Weight(B2, b, f), Weight(B1, b, f), Weight(B0, b, f));
  if (tangent) {
    Vec3 v = Blend(p, Weight(D3, b, f), Weight(D2, b, f), Weight(D1, b, f), Weight(D0, b, f));
    // The derivative can vanish, as at the start of an open path where path[0] equals path[2]; the
    // tangent is then 0, 1, 0.
    const float len2 = DotVec3(v, v);
    *tangent = len2 > 0 ? v * FastInverseSqrt(len2) : Vec3{0, 1, 0};
  }
  return point;
}

// The path points lie in the spline's own block and go with it.
int DestroySpline(Spline* spline) {
  EngineFree(spline->controlPoints);
  EngineFree(spline->owned);
  EngineFree(spline);
  return 1;
}
