/*
 * Supplies the callbacks of a key-frame scheme and registers them with the animation plug-in as
 * one table. The reader turns stream records into an array whose previous pointers lead backwards
 * inside that same array, and the writer turns those pointers back into byte distances.
 * interpolate derives the blend share from the key times and leaves the blending to SlerpKeys.
 * Conversion to a matrix and blending expect quaternions of unit length; multiplyByInverse divides
 * by the squared length itself.
 */
#include "game/scene/animation/rotation_key_frames.h"

#include <cmath>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

RotationKeyFrame* Key(void* key) { return static_cast<RotationKeyFrame*>(key); }

// The Hamilton product, where order matters: as a rotation the result applies b first, then a.
Quaternion Product(const Quaternion& a, const Quaternion& b) {
  Quaternion out;
  out.w = a.w * b.w - (a.v.x * b.v.x + a.v.y * b.v.y + a.v.z * b.v.z);
  out.v.x = a.w * b.v.x + b.w * a.v.x + (a.v.y * b.v.z - a.v.z * b.v.y);
  out.v.y = a.w * b.v.y + b.w * a.v.y + (a.v.z * b.v.x - a.v.x * b.v.z);
  out.v.z = a.w * b.v.z + b.w * a.v.z + (a.v.x * b.v.y - a.v.y * b.v.x);
  return out;
}

}  // namespace

int RegisterRotationKeyFrames() {
  // The callbacks are given by position, so their order must follow the fields of KeyFrameScheme.
  // The size is that of a key in memory, pointer included, and is separate from
  // kRotationKeyStreamSize.
  const KeyFrameScheme scheme{kRotationKeyFramesId,
                              static_cast<std::int32_t>(sizeof(RotationKeyFrame)),
                              RotationKeyFrames::toMatrix,
                              SlerpKeys,
                              RotationKeyFrames::interpolate,
                              RotationKeyFrames::add,
                              RotationKeyFrames::multiplyByInverse,
                              RotationKeyFrames::read,
                              RotationKeyFrames::write,
                              RotationKeyFrames::size};
  return RegisterKeyFrameScheme(&scheme) ? 0 : -1;
}

// Each axis is where the rotation takes that unit axis. A quarter turn about y (y = w = 0.7071)
// gives right {0, 0, -1}, up {0, 1, 0} and at {1, 0, 0}.
void RotationKeyFrames::toMatrix(Matrix* m, void* key) {
  const Quaternion& q = Key(key)->q;
  const float x = q.v.x, y = q.v.y, z = q.v.z, w = q.w;
  m->right = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
  m->up = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
  m->at = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
  m->pos = {0, 0, 0};
  // These flags declare the axes perpendicular and of length one, which holds for a unit
  // quaternion.
  m->flags = kMatrixNormal | kMatrixOrthogonal;
  m->pad1 = m->pad2 = m->pad3 = 0;
}

void SlerpKeys(void* out, void* a, void* b, float f) {
  const Quaternion& qa = Key(a)->q;
  Quaternion& qb = Key(b)->q;
  float c = qa.v.x * qb.v.x + qa.v.y * qb.v.y + qa.v.z * qb.v.z + qa.w * qb.w;
  if (c < 0.0f) {
    // q and -q are the same rotation, so flipping the stored key b leaves its meaning intact, and
    // the next blend of this pair finds c positive already.
    qb = Quaternion{{-qb.v.x, -qb.v.y, -qb.v.z}, -qb.w};
    c = -c;
  }
  float wa = 1.0f - f, wb = f;
  // Close to c = 1 the sine of theta nears zero and the division breaks down, so nearly equal
  // rotations keep the plain linear weights. The bound also keeps a c rounded slightly above 1
  // away from acos.
  if (c < 0.999f) {
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    // With theta at 45 degrees and f = 0.5, both weights are sin(22.5) / sin(45) = 0.541.
    wa = std::sin((1.0f - f) * theta) / s;
    wb = std::sin(f * theta) / s;
  }
  // The new rotation is complete before it is stored, so out may be the same key as a or b.
  Key(out)->q = Quaternion{{wa * qa.v.x + wb * qb.v.x, wa * qa.v.y + wb * qb.v.y, wa * qa.v.z + wb * qb.v.z},
                           wa * qa.w + wb * qb.w};
}

void RotationKeyFrames::interpolate(void* out, void* a, void* b, float time) {
  // Keys at one time (a node held still) would divide by zero: the first key holds.
  const float span = Key(b)->time - Key(a)->time;
  // Keys at 1.0 and 1.5 with a time of 1.125 give f = 0.25. f is not clamped, so the time should
  // lie between the two keys.
  const float f = span != 0.0f ? (time - Key(a)->time) / span : 0.0f;
  SlerpKeys(out, a, b, f);
}

void RotationKeyFrames::add(void* out, void* a, void* b) { Key(out)->q = Product(Key(a)->q, Key(b)->q); }

// Multiplies from the left, which undoes add: if key holds other * d, it ends up holding d.
void RotationKeyFrames::multiplyByInverse(void* key, void* other) {
  const Quaternion& o = Key(other)->q;
  const float n = o.v.x * o.v.x + o.v.y * o.v.y + o.v.z * o.v.z + o.w * o.w;
  // A zero rotation has no inverse: the key stays as it is.
  if (n == 0.0f) return;
  // Dividing by the squared length gives a true inverse for other lengths too: w = 2 alone has n =
  // 4 and becomes w = 0.5.
  const Quaternion inverse{{-o.v.x / n, -o.v.y / n, -o.v.z / n}, o.w / n};
  Key(key)->q = Product(inverse, Key(key)->q);
}

Animation* RotationKeyFrames::read(BinaryStream* stream, Animation* animation, std::uint32_t length) {
  const std::int32_t n = animation->keyCount;
  // Multiplied in 64 bits so that a large count cannot wrap past the check. Ten keys need 240
  // bytes; a longer chunk is accepted.
  if (n < 0 || static_cast<std::uint64_t>(n) * kRotationKeyStreamSize > length) return nullptr;
  void* keys = EngineCalloc(n > 0 ? static_cast<std::size_t>(n) : 1, sizeof(RotationKeyFrame));
  if (keys == nullptr) return nullptr;
  // The old keys go once the new array exists. Attached before it is filled, the new array stays
  // with the animation when a read below fails.
  EngineFree(animation->keys);
  animation->keys = keys;
  auto* k = static_cast<RotationKeyFrame*>(keys);
  for (std::int32_t i = 0; i < n; ++i) {
    float r[5];
    std::int32_t distance = 0;
    if (!ReadStreamReals(stream, r, sizeof r) || !ReadStreamInts(stream, &distance, sizeof distance)) return nullptr;
    if (!std::isfinite(r[0])) return nullptr;
    k[i].time = r[0];
    k[i].q = Quaternion{{r[1], r[2], r[3]}, r[4]};
    // The distance becomes a pointer: it must name a whole key earlier in the
    // array, which also ends every walk back through previous keys. The first
    // key has none before it.
    const auto d = static_cast<std::uint32_t>(distance);
    // A distance of 48 names key 48 / 24 = 2, while 50 leaves a remainder and is refused.
    const std::uint32_t index = d / kRotationKeyStreamSize;
    if (d % kRotationKeyStreamSize != 0 || index >= static_cast<std::uint32_t>(n)) return nullptr;
    if (i == 0) {
      k[i].previous = nullptr;
      continue;
    }
    if (index >= static_cast<std::uint32_t>(i)) return nullptr;
    k[i].previous = reinterpret_cast<KeyFrameHeader*>(&k[index]);
  }
  return animation;
}

const Animation* RotationKeyFrames::write(const Animation* animation, BinaryStream* stream) {
  const auto* k = static_cast<const RotationKeyFrame*>(animation->keys);
  for (std::int32_t i = 0; i < animation->keyCount; ++i) {
    // Time, x, y, z, w and then the distance: the same order as in read.
    const float r[5] = {k[i].time, k[i].q.v.x, k[i].q.v.y, k[i].q.v.z, k[i].q.w};
    // A link to key 2 is written as 2 * 24 = 48. Both a null and a link to key 0 give 0, and read
    // restores null for the first key alone, so later keys need a previous key to survive a round
    // trip.
    const std::int32_t distance =
        k[i].previous != nullptr
            ? static_cast<std::int32_t>(reinterpret_cast<const RotationKeyFrame*>(k[i].previous) - k) *
                  static_cast<std::int32_t>(kRotationKeyStreamSize)
            : 0;
    if (!WriteStreamReals(stream, r, sizeof r) || !WriteStreamInts(stream, &distance, sizeof distance)) return nullptr;
  }
  return animation;
}

std::int32_t RotationKeyFrames::size(const Animation* animation) {
  return animation->keyCount * static_cast<std::int32_t>(kRotationKeyStreamSize);
}
