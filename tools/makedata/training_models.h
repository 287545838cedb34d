// The training props of the accessory folder: the boxes of the box training
// ("tbox", "tbox2", "tbox3", plain cubes in centimetres whose first morph
// target gives the box body's collision vertices), and the robot, arrows,
// BONUS letters, dims boards and sliders of the other games. Every prop is
// authored z up, as the game stands props upright.
#pragma once

#include <vector>

#include "tools/makedata/pack_contents.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

struct TrainingBoxModel {
  SampleModel model;
  float halfExtent;  // centimetres
};

std::vector<TrainingBoxModel> TrainingBoxModels();
void AddTrainingBoxModels(PackFiles& files);

// The robot, arrows, letters, boards, tracks, sliders and flashes.
std::vector<SampleModel> TrainingPropModels();
void AddTrainingPropModels(PackFiles& files);

}  // namespace makedata
