// A training of its own for the states' tests: two seconds of clock, passed
// with no score, its briefing and play begun by the intro as every training's.
#pragma once

#include "game/sim/training/training_mode.h"

namespace game_test {

inline constexpr IntroKey kShortIntro[] = {{0, 1, {0, 0, 0}, {-800, 300, -640}, {0, 0, 0}, 0.5f, {0, 0}},
                                           {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}}};
inline constexpr TrainingTable kShortTraining = {0, {0, 0, 0, 0}, {2, 2, 2, 2}, {0, 0}, 0, 1,
                                                 1, kShortIntro,  false,        false};

class ShortTraining final : public TrainingMode {
 public:
  ShortTraining() : TrainingMode(kShortTraining) {}

 protected:
  int onIntroKey(int key) override {
    introKeyCommon(key);
    return 0;
  }
  int updateMode(float dt) override {
    if (updateIntro(dt)) return 0;
    runClock(dt);
    return 0;
  }
};

}  // namespace game_test
