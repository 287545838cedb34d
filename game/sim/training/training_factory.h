// The training games by their mode number, as the training set-up names them:
// 0 box, 1 slider, 2 robot, 3 brick wall, 4 arrow slider, 5 dims, 6 bonus,
// 7 collect.
#pragma once

#include <memory>

#include "game/sim/training/training_mode.h"

// Null for a number outside 0..7 or a game not built.
std::unique_ptr<TrainingMode> MakeTrainingMode(int mode);
