#include "platform/dsound/internal/reverb.h"

#include <cmath>

#include "platform/dsound/internal/mixer.h"

namespace platform::dsound {

namespace {
// Mutually prime delays (frames at 44,100 Hz) so the combs' echoes do not pile up.
constexpr std::array<std::size_t, 4> kCombDelays = {1116, 1188, 1277, 1356};
constexpr std::array<std::size_t, 2> kAllpassDelays = {556, 441};
constexpr float kAllpassGain = 0.5f;
constexpr float kWet = 0.25f;  // the four combs summed stay near the dry level
}  // namespace

Reverb::Reverb() {
  for (std::size_t i = 0; i < combs_.size(); ++i) combs_[i].buffer.assign(kCombDelays[i], 0.0f);
  for (std::size_t i = 0; i < allpasses_.size(); ++i) {
    allpasses_[i].buffer.assign(kAllpassDelays[i], 0.0f);
    allpasses_[i].feedback = kAllpassGain;
  }
  configure(-10000, 1.49f);
}

void Reverb::configure(long room, float decayTime) {
  send_ = room <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(room) / 2000.0f);
  decay_ = decayTime;
  // Each comb loses 60 dB over the decay time: g = 10^(-3 * delay / (T * rate)).
  for (std::size_t i = 0; i < combs_.size(); ++i)
    combs_[i].feedback =
        std::pow(10.0f, -3.0f * static_cast<float>(kCombDelays[i]) / (decayTime * static_cast<float>(kMixRate)));
}

void Reverb::process(const float* send, float* stereo, std::size_t frames) {
  bool input = false;
  for (std::size_t i = 0; i < frames; ++i) {
    const float x = send[i];
    if (x != 0.0f) input = true;
    float sum = 0.0f;
    for (Line& c : combs_) {
      const float y = c.buffer[c.index];
      c.buffer[c.index] = x + y * c.feedback;
      if (++c.index == c.buffer.size()) c.index = 0;
      sum += y;
    }
    for (Line& a : allpasses_) {
      const float delayed = a.buffer[a.index];
      const float y = delayed - a.feedback * sum;
      a.buffer[a.index] = sum + a.feedback * y;
      if (++a.index == a.buffer.size()) a.index = 0;
      sum = y;
    }
    const float wet = sum * kWet;
    stereo[2 * i] += wet;
    stereo[2 * i + 1] += wet;
  }
  // The tail rings for about twice the decay time after the last input (-120 dB).
  if (input)
    ringing_ = static_cast<long>(2.0f * decay_ * kMixRate) + 4096;
  else
    ringing_ -= static_cast<long>(frames);
  if (ringing_ <= 0) {
    ringing_ = 0;
    for (Line& c : combs_) std::fill(c.buffer.begin(), c.buffer.end(), 0.0f);
    for (Line& a : allpasses_) std::fill(a.buffer.begin(), a.buffer.end(), 0.0f);
  }
}

}  // namespace platform::dsound
