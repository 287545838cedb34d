#include "game/sim/training/training_factory.h"

std::unique_ptr<TrainingMode> MakeTrainingMode(int mode) {
  switch (mode) {
    default: return nullptr;
  }
}
