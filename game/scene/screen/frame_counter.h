// Frames rendered, latched once a second for the frame-rate texts.
#pragma once

#include <cstdint>

class GameClock;

class FrameCounter {
 public:
  void clear() { count_ = latched_ = lastLatch_ = 0; }
  void countFrame() { ++count_; }
  // When more than a second of the game clock has passed since the last
  // latch: the count is latched and starts again; true then.
  bool latch(GameClock& clock);
  bool latchAt(std::uint32_t nowMs);
  std::int32_t latchedCount() const { return latched_; }
  std::int32_t count() const { return count_; }

 private:
  std::int32_t count_ = 0;
  std::int32_t latched_ = 0;
  std::uint32_t lastLatch_ = 0;
};
