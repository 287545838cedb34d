// The stock models a venue places at the marker atomics of its ".spw" model:
// chairs, benches, shades, ball boxes, towels, the ball machine, the net and
// the lines of the training courts. A marker names its kind by its atomic
// user id (bit 0 asks for a random offset); every kind reads its model once
// and clones it for its other markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame/raster.h"
#include "game/scene/player/accessory_model.h"

class DataPathSource;
struct AtomicGroup;
struct World;

// The kind id of the lines model: no shadow, edge-line drawing.
inline constexpr std::int32_t kPropLinesKind = 1002;

class StadiumProps {
 public:
  static constexpr int kKinds = 20;
  static constexpr int kMaxModels = 100;

  StadiumProps() = default;
  StadiumProps(const StadiumProps&) = delete;
  StadiumProps& operator=(const StadiumProps&) = delete;
  ~StadiumProps() { release(); }

  // The first name of the kind's row; "chair01" outside 0..19.
  static const char* modelName(int index);
  // The kind id of row 0..19, 0 outside.
  static std::int32_t kindId(int index);
  // The row of a kind id (bit 0 ignored), -1 for none.
  static int kindIndex(std::int32_t id);

  // The models the kinds read ("accessor\\chair01.dff"..), as data paths.
  static void AppendFileNames(std::vector<std::string>& out);

  void countMarkers(AtomicGroup* markers);
  void loadModels(DataPathSource& source);
  void placeAtMarkers(AtomicGroup* markers);
  void addToWorld(World* world);
  void release();
  // The training courts draw their lines props (kind 1002) as the court
  // dressing draws its lines: in the edge colour, outlined.
  void dressLines(const RGBA& edgeColour) const;

  // Holders in use, loaded, cloned or left empty by a model that failed.
  int count() const { return modelCount_; }
  // Null outside 0..count-1; an empty holder's model is not valid.
  const ModelHolder* model(int i) const { return i >= 0 && i < modelCount_ ? &models_[i] : nullptr; }
  bool hasModels() const;
  int markerCount(int index) const { return index >= 0 && index < kKinds ? markerCounts_[index] : 0; }
  int totalMarkers() const { return totalMarkers_; }

 private:
  std::int32_t markerCounts_[kKinds]{};
  std::int32_t totalMarkers_ = 0;
  ModelHolder models_[kMaxModels];
  std::int32_t nextModel_[kKinds]{};
  // Holders a kind received; placement counts these down, never the markers.
  std::int32_t received_[kKinds]{};
  std::int32_t modelCount_ = 0;
};
