// Vectors and the table square roots. The tables hold, per exponent parity and
// the top 11 mantissa bits (rounded), the root's bit pattern less the bias that
// halving the exponent adds back, so a root is one add and a shift.
#include "engine/core/maths/vector.h"

#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/maths/matrix.h"

namespace {

// Placed in the instance at the offset given to OpenVectorModule. The block is the instance's; the
// two tables are separate allocations released on close.
struct VectorModuleData {
  std::uint32_t* sqrtTable;
  std::uint32_t* inverseSqrtTable;
  TransformRoutine points;
  TransformRoutine vectors;
};

static_assert(sizeof(VectorModuleData) <= kVectorModuleDataSize);

// The open module's block in the instance; null while the module is closed.
VectorModuleData* g_vectorData = nullptr;

constexpr std::uint32_t kTableBytes = kSqrtTableEntries * sizeof(std::uint32_t);

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
inline float FromBits(std::uint32_t u) { return std::bit_cast<float>(u); }

// Normal positive numbers only: exponent field neither 0 nor 255, sign clear.
inline bool IsTableInput(std::uint32_t bits) {
  const std::uint32_t exponent = bits & 0x7F800000u;
  return (bits & 0x80000000u) == 0 && exponent != 0 && exponent != 0x7F800000u;
}

// Keeps the lowest exponent bit and the top 11 mantissa bits, giving 0 to 4095. The biased
// exponent of 1.0 is odd, so entries from 2048 cover [1,2) and those below cover [2,4).
inline std::uint32_t TableIndex(std::uint32_t rounded) { return (rounded & 0xFFFFFFu) >> 12; }

// Extended precision, then one rounding to single, as the tables were always made.
inline std::uint32_t RootBits(float v) { return Bits(static_cast<float>(std::sqrt(static_cast<long double>(v)))); }
inline std::uint32_t InverseRootBits(float v) {
  return Bits(static_cast<float>(1.0L / std::sqrt(static_cast<long double>(v))));
}

// Takes what the table cannot index: zero, denormals, negatives, infinity and NaN. NaN passes
// through and positive infinity stays infinite.
inline float SqrtOutsideTable(float value) {
  if (std::isnan(value)) return value;
  // No real root below zero: 0 keeps rounding noise in sums of squares harmless.
  if (!(value > 0.0f)) return 0.0f;
  return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

inline float InverseSqrtOutsideTable(float value) {
  if (std::isnan(value)) return value;
  // Zero gives 0 instead of infinity, so normalising a zero vector yields a zero vector, not NaN.
  if (!(value > 0.0f) || std::isinf(value)) return 0.0f;
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(value)));
}

}  // namespace

// Each entry is the root of its sample point less half that sample's exponent field, which
// FastSqrt adds back. Entry 2048 samples 1.0 and holds 0x3F800000 - 0x1FC00000 = 0x1FC00000; entry
// 0 samples 2.0, whose halved field is 0x20000000.
std::uint32_t SqrtTableEntry(int index) {
  if (index >= 2048) {
    const float a = FromBits(0x3F800000u + static_cast<std::uint32_t>(index - 2048) * 0x1000u);
    return RootBits(a) - 0x1FC00000u;
  }
  const float b = FromBits(0x40000000u + static_cast<std::uint32_t>(index) * 0x1000u);
  return RootBits(b) - 0x20000000u;
}

// The biases swap places against SqrtTableEntry because FastInverseSqrt adds half of the
// complemented exponent field: for 1.0 that is 0x20000000, and for 2.0 it is 0x1FC00000.
std::uint32_t InverseSqrtTableEntry(int index) {
  if (index >= 2048) {
    const float a = FromBits(0x3F800000u + static_cast<std::uint32_t>(index - 2048) * 0x1000u);
    return InverseRootBits(a) - 0x20000000u;
  }
  const float b = FromBits(0x40000000u + static_cast<std::uint32_t>(index) * 0x1000u);
  return InverseRootBits(b) - 0x1FC00000u;
}

float FastSqrt(float value) {
  const std::uint32_t bits = Bits(value);
  if (!IsTableInput(bits)) return SqrtOutsideTable(value);
  // Adds half a table step to round to the nearest entry. A carry can run into the exponent, so
  // the index and the exponent must both come from t, not from bits.
  const std::uint32_t t = bits + 0x800u;
  const std::uint32_t index = TableIndex(t);
  // Before the module opens (or after it closes) the entry is computed directly:
  // the same value the table would hold.
  const std::uint32_t entry = g_vectorData && g_vectorData->sqrtTable ? g_vectorData->sqrtTable[index]
                                                                      : SqrtTableEntry(static_cast<int>(index));
  // For 4.0, the index is 2048 and the entry 0x1FC00000; the halved exponent field 0x20400000
  // brings the sum to 0x40000000, which is 2.0.
  return FromBits(entry + ((t & 0x7F800000u) >> 1));
}

float FastInverseSqrt(float value) {
  const std::uint32_t bits = Bits(value);
  if (!IsTableInput(bits)) return InverseSqrtOutsideTable(value);
  const std::uint32_t t = bits + 0x800u;
  const std::uint32_t index = TableIndex(t);
  const std::uint32_t entry = g_vectorData && g_vectorData->inverseSqrtTable
                                  ? g_vectorData->inverseSqrtTable[index]
                                  : InverseSqrtTableEntry(static_cast<int>(index));
  // Complementing the exponent negates it. For 4.0, entry 0x1F800000 plus 0x1F800000 gives
  // 0x3F000000, which is 0.5.
  return FromBits(entry + ((~t & 0x7F800000u) >> 1));
}

// Exact where the squared length falls on a table sample: (3,4,0) gives 25, which is 1.5625 * 16,
// and so 5. Other lengths carry the table's rounding.
float GetVectorLength(const Vec3* v) { return FastSqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

float GetVector2DLength(const Vec2* v) { return FastSqrt(v->x * v->x + v->y * v->y); }

// Returns the reciprocal length, not the length. A zero vector gives a zero result and 0, with no
// error recorded.
float NormalizeVectorUnchecked(Vec3* out, const Vec3* in) {
  const Vec3 v = *in;
  const float reciprocal = FastInverseSqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  *out = v * reciprocal;
  return reciprocal;
}

// A zero vector writes a zero result, records the error and returns 0, which is what
// RotateQuaternion tests for. The input is copied first, so out may be in.
float NormalizeVector(Vec3* out, const Vec3* in) {
  const Vec3 v = *in;
  const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
  const float length = FastSqrt(squared);
  *out = v * FastInverseSqrt(squared);
  if (length == 0.0f) SetError(ErrZeroLengthVector);
  return length;
}

// Works forwards one element at a time, so out may equal in but must not begin at a later element
// of it. A count of zero or less writes nothing.
Vec3* DefaultTransformPoints(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* m) {
  for (std::int32_t i = 0; i < count; ++i) {
    const Vec3 p = in[i];  // whole input first: in and out may coincide
    out[i] = {p.x * m->right.x + p.y * m->up.x + p.z * m->at.x + m->pos.x,
              p.x * m->right.y + p.y * m->up.y + p.z * m->at.y + m->pos.y,
              p.x * m->right.z + p.y * m->up.z + p.z * m->at.z + m->pos.z};
  }
  return out;
}

// Leaves out the position row, so directions turn and scale but do not move. The overlap rule is
// that of DefaultTransformPoints.
Vec3* DefaultTransformVectors(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* m) {
  for (std::int32_t i = 0; i < count; ++i) {
    const Vec3 p = in[i];
    out[i] = {p.x * m->right.x + p.y * m->up.x + p.z * m->at.x, p.x * m->right.y + p.y * m->up.y + p.z * m->at.y,
              p.x * m->right.z + p.y * m->up.z + p.z * m->at.z};
  }
  return out;
}

Vec3* TransformPoints(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix) {
  const TransformRoutine routine = g_vectorData ? g_vectorData->points : DefaultTransformPoints;
  return routine(out, in, count, matrix);
}

Vec3* TransformVectors(Vec3* out, const Vec3* in, std::int32_t count, const Matrix* matrix) {
  const TransformRoutine routine = g_vectorData ? g_vectorData->vectors : DefaultTransformVectors;
  return routine(out, in, count, matrix);
}

// A null routine restores its default, each independently of the other. While the module is closed
// nothing is stored, yet the result is true.
bool SetTransformFunctions(TransformRoutine points, TransformRoutine vectors) {
  if (g_vectorData) {
    g_vectorData->points = points ? points : DefaultTransformPoints;
    g_vectorData->vectors = vectors ? vectors : DefaultTransformVectors;
  }
  return true;
}

// Clearing the pointer makes a repeated call do nothing and sends FastSqrt back to computing its
// entries.
bool FreeSqrtTable() {
  if (g_vectorData && g_vectorData->sqrtTable) {
    EngineFree(g_vectorData->sqrtTable);
    g_vectorData->sqrtTable = nullptr;
  }
  return true;
}

bool FreeInverseSqrtTable() {
  if (g_vectorData && g_vectorData->inverseSqrtTable) {
    EngineFree(g_vectorData->inverseSqrtTable);
    g_vectorData->inverseSqrtTable = nullptr;
  }
  return true;
}

void* OpenVectorModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = reinterpret_cast<VectorModuleData*>(static_cast<char*>(instance) + offset);
  data->sqrtTable = static_cast<std::uint32_t*>(EngineMalloc(kTableBytes));
  data->inverseSqrtTable = data->sqrtTable ? static_cast<std::uint32_t*>(EngineMalloc(kTableBytes)) : nullptr;
  // Covers both failures, since the second allocation is not tried when the first fails. The first
  // table is released here, so a failed opening leaks nothing.
  if (!data->inverseSqrtTable) {
    if (data->sqrtTable) EngineFree(data->sqrtTable);
    data->sqrtTable = nullptr;
    return SetError(ErrOutOfMemory);
  }
  for (int k = 0; k < kSqrtTableEntries; ++k) {
    data->sqrtTable[k] = SqrtTableEntry(k);
    data->inverseSqrtTable[k] = InverseSqrtTableEntry(k);
  }
  data->points = DefaultTransformPoints;
  data->vectors = DefaultTransformVectors;
  // Published only after the tables are filled and the routines set, because FastSqrt and
  // TransformPoints use the block as soon as this is non-null.
  g_vectorData = data;
  return instance;
}

// Both tables are reached through the global pointer, so it must be cleared after they are freed,
// not before.
void* CloseVectorModule(void* instance, std::int32_t, std::int32_t) {
  FreeSqrtTable();
  FreeInverseSqrtTable();
  g_vectorData = nullptr;
  return instance;
}
