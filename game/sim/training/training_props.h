// What the training games stand on the court besides the robot: the frame
// operations every prop uses on its models, the holder of the props'
// textures, the floating direction arrow and the ground target that flashes
// its rings where a ball lands.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/vector.h"
#include "game/scene/player/accessory_model.h"
#include "handles/engine_handles.h"

class AudioFacade;
class DataPathSource;
class PropShadows;
struct World;

// Frame operations on a model; each does nothing for a model that holds nothing.
// replace: the position becomes the vector; otherwise it is added after.
void TranslateModel(const AtomicGroupHandle& model, const Vec3& by, bool replace);
// Degrees about (0, 1, 0), (1, 0, 0), (0, 0, 1) or the axis, combined after.
void RotateModelY(const AtomicGroupHandle& model, float degrees);
void RotateModelX(const AtomicGroupHandle& model, float degrees);
void RotateModelZ(const AtomicGroupHandle& model, float degrees);
void RotateModelAbout(const AtomicGroupHandle& model, const Vec3& axis, float degrees);
// Every material of every atomic takes the colour.
void SetGroupMaterialColour(const AtomicGroupHandle& model, const RGBA& colour);
// The prop's collision id where a contact reports it: the holder's word,
// which the play mode passes on, and every atomic's user id.
void SetPropId(ModelHolder& holder, std::int32_t id);
// An accessory model read for a prop; -1 when it does not load.
int LoadPropModel(ModelHolder& holder, DataPathSource& source, const char* name);
void ReleasePropModel(ModelHolder& holder);

// Three models released together.
class TrainingTextures {
 public:
  AtomicGroupHandle& model(int i) { return models_[i < 0 ? 0 : i > 2 ? 2 : i]; }
  void release();

 private:
  AtomicGroupHandle models_[3];
};

// The arrow that floats over the court where the robot is about to throw,
// pulsing in and out over its duration, with arrows on the ground below it.
class DirectionArrows {
 public:
  // "arrow01" and "arrows", neither tested for collision nor drawn by the
  // world; -1 when one does not load.
  int load(DataPathSource& source);
  void unload();
  void bind(World* world, PropShadows* shadows);
  // Centimetres; the pulse runs over the duration (seconds).
  void show(const Vec3& position, float duration);
  void update(float dt);
  void render();

  float alpha() const { return alpha_; }
  float pulse() const { return pulse_; }
  std::uint8_t alphaByte() const { return alphaByte_; }
  float shadowValue() const { return shadowValue_; }
  float bobPhase() const { return bob_; }
  const Vec3& position() const { return position_; }
  const AtomicGroupHandle& arrow() const { return arrow_.model; }
  const AtomicGroupHandle& groundArrows() const { return ground_.model; }

 private:
  ModelHolder arrow_, ground_;
  PropShadows* shadows_ = nullptr;
  float time_ = 0, duration_ = 0, rate_ = 0;
  float alpha_ = 0, pulse_ = 0, shadowValue_ = 0;
  std::uint8_t alphaByte_ = 0;
  Vec3 position_{0, 0, 0};
  float bob_ = 0;
};

// The target on the ground: a decal that grows in where it is placed, and
// three rings that flash where a ball lands in them.
class TargetFlash {
 public:
  // "target01", "tflash03", "tflash02", "tflash01"; the target stays
  // disabled until created. -1 when one does not load.
  int load(DataPathSource& source);
  void unload();
  // The four decal batches; -1 when one cannot be made (none kept).
  int create(AudioFacade* audio);
  // x, z and the radius, centimetres.
  void place(float x, float size, float z);
  void moveTo(float x, float size, float z, float duration);
  void update(float dt);
  void render();
  // The ring the ball (metres) lies in over the ground, 3 the centre, 0 a
  // miss; a hit flashes its ring and sounds.
  int hitTest(const Vec3& ball);

  bool enabled() const { return enabled_; }
  bool animating() const { return animating_; }
  float x() const { return position_[0]; }
  float size() const { return position_[1]; }
  float z() const { return position_[2]; }
  // The size the target is drawn at now.
  float shownSize() const { return shownSize_; }
  std::int32_t batch(int i) const { return batches_[i < 0 ? 0 : i > 3 ? 3 : i]; }

 private:
  TextureHandle textures_[4];
  std::int32_t batches_[4] = {-1, -1, -1, -1};
  float position_[3] = {0, 100, 0};
  float start_[3] = {0, 100, 0}, end_[3] = {0, 100, 0}, difference_[3] = {0, 0, 0};
  bool animating_ = false;
  float animationTime_ = 0, duration_ = 0;
  float effectTime_ = 0;
  float shownSize_ = 100;
  bool enabled_ = false;
  AudioFacade* audio_ = nullptr;
};
