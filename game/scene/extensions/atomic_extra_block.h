// Six reals on every atomic that the model files carry; kept, copied and
// written back with the model, read by nothing else.
#pragma once

#include <cstdint>

struct Atomic;

class AtomicExtraBlock {
 public:
  static constexpr int kValues = 6;

  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }
  // The six values, or null when not registered.
  static float* values(Atomic* atomic);

 private:
  static inline std::int32_t offset_ = -1;
};

inline std::int32_t RegisterAtomicExtraBlock() { return AtomicExtraBlock::registerExtension(); }
