// What a tennis player reads of its controller, whether a human's port or a computer opponent.
#pragma once

class PlayerControls {
 public:
  virtual ~PlayerControls() = default;
  virtual int port() const = 0;        // 0..3, -1 when none
  virtual int moveX() const = 0;       // -10..10, right positive
  virtual int moveY() const = 0;       // -10..10, up positive
  virtual int normalShot() const = 0;  // 0 or 10 (an axis value on analogue sources)
  virtual int lobShot() const = 0;
  virtual int curve() const = 0;    // Curve right minus Curve left
  virtual int spin() const = 0;     // Top spin minus Back spin
  virtual int special() const = 0;  // menu value: 10, or -10 for Escape during play
};
