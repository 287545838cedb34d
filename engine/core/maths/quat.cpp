// Quaternions. The slerp set-up keeps the classic single-precision arc-cosine
// and sine kernel (constants and evaluation order) so that interpolated poses
// come out the same on every target; the square root is the table one.
#include "engine/core/maths/quat.h"

#include <bit>
#include <cmath>

#include "engine/core/kernel/error.h"

namespace {

constexpr float kPi = 3.1415925026e+00f;
// Pi/2 is split into a rounded high part and the small remainder, which is added where it is not
// lost to rounding. kPi is likewise slightly low, and twice the remainder makes up the difference.
constexpr float kPiOver2Hi = 1.5707962513e+00f;
constexpr float kPiOver2Lo = 7.5497894159e-08f;
constexpr float kPS0 = 1.6666667163e-01f;
constexpr float kPS1 = -3.2556581497e-01f;
constexpr float kPS2 = 2.0121252537e-01f;
constexpr float kPS3 = -4.0055535734e-02f;
constexpr float kPS4 = 7.9153501429e-04f;
constexpr float kPS5 = 3.4793309169e-05f;
constexpr float kQS1 = -2.4033949375e+00f;
constexpr float kQS2 = 2.0209457874e+00f;
constexpr float kQS3 = -6.8828397989e-01f;
constexpr float kQS4 = 7.7038154006e-02f;

constexpr float kS1 = -1.6666667163e-01f;
constexpr float kS2 = 8.3333337680e-03f;
constexpr float kS3 = -1.9841270114e-04f;
constexpr float kS4 = 2.7557314297e-06f;
constexpr float kS5 = -2.5050759689e-08f;
constexpr float kS6 = 1.5896910177e-10f;

// P/Q approximates the correction in asin(x) = x + x * R(x * x); its leading coefficient, about
// 1/6, is the first series term.
inline float RationalP(float z) { return z * (kPS0 + z * (kPS1 + z * (kPS2 + z * (kPS3 + z * (kPS4 + z * kPS5))))); }
inline float RationalQ(float z) { return 1.0f + z * (kQS1 + z * (kQS2 + z * (kQS3 + z * kQS4))); }

inline Quaternion Scaled(const Quaternion& q, float k) { return {q.v * k, q.w * k}; }

}  // namespace

// Compares bit patterns as integers: with the sign masked off, they order floats by magnitude.
// 0x3F800000 is 1.0 and 0x3F000000 is 0.5. Inputs at or beyond 1 give 0, and at or beyond -1 give
// pi.
float SlerpArcCos(float x) {
  const std::int32_t hx = std::bit_cast<std::int32_t>(x);
  const std::int32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x3F800000) return hx > 0 ? 0.0f : kPi + 2.0f * kPiOver2Lo;
  if (ix < 0x3F000000) {
    // Below about 2^-57 the input cannot change the result, so pi/2 is returned.
    if (ix <= 0x23000000) return kPiOver2Hi + kPiOver2Lo;
    const float z = x * x;
    const float r = RationalP(z) / RationalQ(z);
    return kPiOver2Hi - (x - (kPiOver2Lo - x * r));
  }
  // From -0.5 down, uses acos(x) = pi - 2 asin(sqrt((1 + x) / 2)), keeping the approximation's
  // argument small. For x = -0.5, z is 0.25, s is 0.5 and the result 2 pi/3.
  if (hx < 0) {
    const float z = (1.0f + x) * 0.5f;
    const float s = FastSqrt(z);
    const float r = RationalP(z) / RationalQ(z);
    const float w = r * s - kPiOver2Lo;
    return kPi - 2.0f * (s + w);
  }
  const float z = (1.0f - x) * 0.5f;
  const float s = FastSqrt(z);
  // Clearing the low 12 bits makes df * df exact, so c recovers what s lost to rounding and
  // truncation.
  const float df = std::bit_cast<float>(std::bit_cast<std::uint32_t>(s) & 0xFFFFF000u);
  const float c = (z - df * df) / (s + df);
  const float r = RationalP(z) / RationalQ(z);
  const float w = r * s + c;
  return 2.0f * (df + w);
}

// An odd polynomial with no range reduction. SetupSlerp makes the cosine non-negative first, so
// its angles stay within 0 to pi/2.
float SlerpSineKernel(float a) {
  const float z = a * a;
  const float v = z * a;
  const float r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
  return a + v * (kS1 + z * r);
}

bool ConvertMatrixToQuaternion(Quaternion* q, const Matrix* m) {
  if (!q || !m) return false;
  const float d0 = m->right.x, d1 = m->up.y, d2 = m->at.z;
  const float trace = d0 + d1 + d2;
  // For a rotation matrix, trace + 1 is 4 w * w. The identity has trace 3, so s = 2, w = 1 and the
  // vector part is zero.
  if (trace > 0.0f) {
    const float s = FastSqrt(trace + 1.0f);
    const float f = 0.5f / s;
    q->w = s * 0.5f;
    q->v = {(m->up.z - m->at.y) * f, (m->at.x - m->right.z) * f, (m->right.y - m->up.x) * f};
    return true;
  }
  // With w small, the largest diagonal element picks the component to solve first, which keeps the
  // divisor s well away from zero. A half turn about x has diagonal (1,-1,-1), giving s = 2, v.x =
  // 1 and w = 0.
  enum { kX, kY, kZ } major;
  if (d0 > d1) {
    major = d2 >= d0 ? kZ : kX;
  } else {
    major = d1 > d2 ? kY : kZ;
  }
  if (major == kX) {
    const float s = FastSqrt(d0 - (d2 + d1) + 1.0f);
    const float f = 0.5f / s;
    q->v.x = s * 0.5f;
    q->w = (m->up.z - m->at.y) * f;
    q->v.y = (m->up.x + m->right.y) * f;
    q->v.z = (m->at.x + m->right.z) * f;
  } else if (major == kY) {
    const float s = FastSqrt(d1 - (d2 + d0) + 1.0f);
    const float f = 0.5f / s;
    q->v.y = s * 0.5f;
    q->w = (m->at.x - m->right.z) * f;
    q->v.z = (m->at.y + m->up.z) * f;
    q->v.x = (m->up.x + m->right.y) * f;
  } else {
    const float s = FastSqrt(d2 - (d1 + d0) + 1.0f);
    const float f = 0.5f / s;
    q->v.z = s * 0.5f;
    q->w = (m->right.y - m->up.x) * f;
    q->v.x = (m->at.x + m->right.z) * f;
    q->v.y = (m->at.y + m->up.z) * f;
  }
  return true;
}

Quaternion* RotateQuaternion(Quaternion* q, const Vec3* axis, float degrees, std::int32_t mode) {
  if (!q || !axis) {
    return SetError(ErrNullArgument);
  }
  if (mode < kCombineReplace || mode > kCombinePostConcat) {
    return SetError(ErrBadMode);  // Invalid combination type
  }
  Vec3 unit;
  if (NormalizeVector(&unit, axis) == 0.0f) return nullptr;  // zero axis: error 25 recorded
  // The constant is pi/360, because a quaternion holds half the angle: 90 degrees about z gives
  // v.z and w both about 0.7071.
  const float half = degrees * 0.008726646f;
  const Quaternion r = {unit * std::sin(half), std::cos(half)};
  // The combining cases write q->v before computing q->w, so they must read from a copy.
  const Quaternion old = *q;
  switch (mode) {
    case kCombineReplace: *q = r; break;
    // Has r act before the old rotation, matching the matrix meaning of this mode; the default
    // case has it act after.
    case kCombinePreConcat:  // q r
      q->v = r.v * old.w + old.v * r.w + CrossVec3(old.v, r.v);
      q->w = old.w * r.w - DotVec3(old.v, r.v);
      break;
    default:  // r q
      q->v = old.v * r.w + r.v * old.w + CrossVec3(r.v, old.v);
      q->w = r.w * old.w - DotVec3(r.v, old.v);
      break;
  }
  return q;
}

void SetupSlerp(const Quaternion* q1, const Quaternion* q2, SlerpCache* cache) {
  const Quaternion a = *q1;
  const Quaternion b = *q2;
  cache->first = a;
  float c = DotVec3(a.v, b.v) + a.w * b.w;
  // q and -q are the same rotation, so a negative cosine is turned positive by negating the second
  // end, which gives the shorter arc.
  if (c < 0.0f) {
    cache->second = Scaled(b, -1.0f);
    c = -c;
  } else {
    cache->second = b;
  }
  if (c > 1.0f) c = 1.0f;
  cache->angle = SlerpArcCos(c);
  cache->nearlyEqual = c >= 0.99999f ? 1 : 0;
  // Dividing both ends by the sine here leaves only the two weight sines for each interpolation
  // step. For c = 0.5 the sine is about 0.866 and k about 1.155. Nearly equal ends stay unscaled,
  // as their sine is close to zero, so users of the cache must check the flag.
  if (!cache->nearlyEqual) {
    const float k = 1.0f / SlerpSineKernel(cache->angle);
    cache->first = Scaled(cache->first, k);
    cache->second = Scaled(cache->second, k);
  }
}
