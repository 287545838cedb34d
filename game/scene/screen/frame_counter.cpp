#include "game/scene/screen/frame_counter.h"

#include "game_clock.h"

bool FrameCounter::latch(GameClock& clock) { return latchAt(clock.clockMilliseconds()); }

bool FrameCounter::latchAt(std::uint32_t nowMs) {
  // The difference stays right across the wrap of the 32-bit clock, where
  // the sum "last + 1000" would overflow.
  if (nowMs - lastLatch_ <= 1000u) return false;
  latched_ = count_;
  count_ = 0;
  lastLatch_ = nowMs;
  return true;
}
