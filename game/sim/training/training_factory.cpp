/*
 * Turns a mode number into a newly built training game, which the caller then owns. Only the
 * constructor runs here; load() and setUp() remain for the caller.
 */
#include "game/sim/training/training_factory.h"

#include "game/sim/training/arrow_slider_training.h"
#include "game/sim/training/bonus_training.h"
#include "game/sim/training/box_training.h"
#include "game/sim/training/brick_wall_training.h"
#include "game/sim/training/collect_training.h"
#include "game/sim/training/dims_training.h"
#include "game/sim/training/robot_training.h"
#include "game/sim/training/slider_training.h"

// Each call builds a separate game, so two calls with the same number share no object. The caller
// must test for null before use.
std::unique_ptr<TrainingMode> MakeTrainingMode(int mode) {
  switch (mode) {
    case 0: return std::make_unique<BoxTraining>();
    case 1: return std::make_unique<SliderTraining>();
    case 2: return std::make_unique<RobotTraining>();
    case 3: return std::make_unique<BrickWallTraining>();
    case 4: return std::make_unique<ArrowSliderTraining>();
    case 5: return std::make_unique<DimsTraining>();
    case 6: return std::make_unique<BonusTraining>();
    case 7: return std::make_unique<CollectTraining>();
    default: return nullptr;
  }
}
