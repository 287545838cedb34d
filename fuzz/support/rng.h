// A small xorshift generator: a fuzz target's own choices (piece sizes, which
// entry next), repeatable from the input alone.
#pragma once

#include <cstdint>

namespace fuzz {

struct Rng {
  std::uint32_t s;
  std::uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

}  // namespace fuzz
