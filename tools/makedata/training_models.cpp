#include "tools/makedata/training_models.h"

#include <utility>

namespace makedata {

namespace {

chunkwriter::AtomicGroupRecord Cube(float h) {
  ShapeBuilder s;
  chunkwriter::MaterialRecord white;
  white.colour = {255, 255, 255, 255};
  s.geometry.materials = {white};
  s.box({-h, -h, -h}, {h, h, h}, 0);
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

}  // namespace

std::vector<TrainingBoxModel> TrainingBoxModels() {
  return {{{"accessor\\tbox.dff", Cube(93)}, 93},
          {{"accessor\\tbox2.dff", Cube(61.9f)}, 61.9f},
          {{"accessor\\tbox3.dff", Cube(46.4f)}, 46.4f}};
}

void AddTrainingBoxModels(PackFiles& files) {
  for (const TrainingBoxModel& box : TrainingBoxModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, box.model.group);
    files.push_back({box.model.path, w.take()});
  }
}

}  // namespace makedata
