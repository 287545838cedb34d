// An array of vectors on an atomic group: a player body carries one per
// bone, the bone's offset from its parent.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"

struct AtomicGroup;
struct StandardKeyFrame;

// One allocation: the head, then the vectors.
struct VectorArray {
  std::int32_t count;
  Vec3* vectors;
};

class AtomicGroupVectors {
 public:
  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }

  // The group owns the array it is given; a different array it held before is freed.
  static void set(AtomicGroup* group, VectorArray* array);
  static VectorArray* get(const AtomicGroup* group);
  // n zeroed vectors; null for a negative or too large n or without memory.
  static VectorArray* create(std::int32_t n);
  static void free(VectorArray* array);
  static VectorArray* duplicate(const VectorArray* array);
  static void clear(VectorArray* array);
  // Vectors 1 .. min(count, keyCount) - 1 become the translations of the
  // matching keys; vector 0 (the root) is not copied. keyCount is the
  // buffer's length, the hierarchy's node count.
  static void copyInto(const VectorArray* array, StandardKeyFrame* keys, std::int32_t keyCount);

 private:
  static inline std::int32_t offset_ = -1;
};

inline std::int32_t RegisterAtomicGroupVectors() { return AtomicGroupVectors::registerExtension(); }
