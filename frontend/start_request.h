// How a menu page asks the front end to start play: a plain record, one
// pending request at most, no acknowledgement. The page fills the match or
// training records first, then posts; the front end's next update clears the
// start flag and reads the training flag to choose what to load.
#pragma once

#include <cstdint>

struct StartRequest {
  std::int32_t code = 0;      // stored by post unless -1 (every poster passes -1)
  std::uint8_t start = 0;     // a start is pending
  std::uint8_t training = 0;  // the pending start is a training, not a match

  // A match start: start 1, training 0, and the code unless it is -1. A
  // training's poster sets training to 1 after posting.
  void post(std::int32_t requestCode) {
    start = 1;
    training = 0;
    if (requestCode != -1) code = requestCode;
  }
  void reset() {
    code = 0;
    start = 0;
    training = 0;
  }
  // The front end's poll: true once for a pending start, which it clears;
  // the training flag stays until the next post.
  bool take() {
    if (start == 0) return false;
    start = 0;
    return true;
  }
};

extern StartRequest startRequest;
