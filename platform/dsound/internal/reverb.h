// The mixer's reverb: a mono send through parallel feedback combs and series
// all-passes, whose level follows the EAX room and whose tail follows the
// decay time.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace platform::dsound {

class Reverb {
 public:
  Reverb();
  // room in hundredths of a decibel (-10000: off), decay time in seconds.
  void configure(long room, float decayTime);
  // Linear send level; 0 when the room is off.
  float sendLevel() const { return send_; }
  // True while there is anything to run: a send or a tail still ringing.
  bool active() const { return send_ > 0.0f || ringing_ > 0; }
  // Runs `frames` frames of send input and adds the wet signal to both channels.
  void process(const float* send, float* stereo, std::size_t frames);

 private:
  struct Line {
    std::vector<float> buffer;
    std::size_t index = 0;
    float feedback = 0.0f;
  };
  std::array<Line, 4> combs_;
  std::array<Line, 2> allpasses_;
  float send_ = 0.0f;
  float decay_ = 0.0f;
  long ringing_ = 0;  // frames left until the tail is inaudible
};

}  // namespace platform::dsound
