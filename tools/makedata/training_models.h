// The training boxes of the box training: "tbox", "tbox2" and "tbox3", plain cubes
// in centimetres whose first morph target gives the box body's collision vertices.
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

}  // namespace makedata
