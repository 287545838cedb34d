// The game's clock as the shell keeps it: milliseconds since start (the
// 32-bit system clock, which wraps) and the time of the last frame step.
#pragma once

#include <cstdint>

class GameClock {
 public:
  virtual std::uint32_t clockMilliseconds() = 0;
  // Seconds.
  virtual float frameTime() = 0;

 protected:
  ~GameClock() = default;
};
