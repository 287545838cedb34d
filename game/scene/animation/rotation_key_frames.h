// A key-frame scheme whose keys carry a rotation only. An animation names
// the scheme in its header, so any animation file or packed set may use it.
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/quat.h"
#include "engine/plugins/animation.h"

struct BinaryStream;

struct RotationKeyFrame {
  KeyFrameHeader* previous;  // the same node's key before this one
  float time;
  Quaternion q;
};

// Bytes of one key in a stream: five reals and the previous key's distance.
inline constexpr std::uint32_t kRotationKeyStreamSize = 24;

// 0, or -1 when the animation plug-in refuses the scheme.
int RegisterRotationKeyFrames();

// The blend callback: out's rotation runs from a's (f = 0) to b's (f = 1)
// the short way (b's components change sign when the dot product is negative).
void SlerpKeys(void* out, void* a, void* b, float f);

// The scheme's callbacks. None of them touches the time or the previous key
// of the key it writes, except the reader.
struct RotationKeyFrames {
  static void toMatrix(Matrix* matrix, void* key);
  static void interpolate(void* out, void* a, void* b, float time);
  static void add(void* out, void* a, void* b);
  static void multiplyByInverse(void* key, void* other);
  static Animation* read(BinaryStream* stream, Animation* animation, std::uint32_t length);
  static const Animation* write(const Animation* animation, BinaryStream* stream);
  static std::int32_t size(const Animation* animation);
};
