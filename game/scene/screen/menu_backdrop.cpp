#include "game/scene/screen/menu_backdrop.h"

#include <cmath>
#include <string>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/kernel/engine.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "handles/handle_utils.h"

namespace {

constexpr std::int32_t kLightAmbientType = 2;
constexpr std::int32_t kLightPointType = 128;
constexpr std::uint8_t kLightsAtomics = 1;

}  // namespace

int MenuBackdrop::load(DataPathSource& source, Camera* camera) {
  if (model_.isValid()) return 1;
  std::string path;
  if (SetTexturePath(path, source, "effects", "back", ".dff") != 0) return -1;
  if (const int read = model_.readFile(path.c_str(), true); read != 0) return read;

  // the morph
  time_ = 0;
  targets_ = 0;
  if (Atomic* first = model_.atomic(0)) {
    first->interpolator.startTarget = 0;
    first->interpolator.endTarget = 1;
    first->interpolator.position = 0;
    if (first->geometry != nullptr) targets_ = first->geometry->morphTargetCount;
    // a single target has no second one to blend towards
    if (targets_ < 2) first->interpolator.endTarget = 0;
  }

  // the world, the camera and the lights
  if (world_.create(1000, -1000) != 0 || ambient_.create(kLightAmbientType) != 0 ||
      point_.create(kLightPointType) != 0) {
    release();
    return -1;
  }
  camera_ = camera;
  if (camera_ != nullptr) AddCameraToWorld(world_.world(), camera_);
  ambient_.setRadius(120);
  ambient_.setFlags(kLightsAtomics);
  ambient_.setColourRgb(0.1f, 0.1f, 0.1f);
  ambient_.addToWorld(world_.world());
  point_.setRadius(160);
  point_.setFlags(kLightsAtomics);
  point_.setColourRgb(1, 1, 1);
  point_.addToWorld(world_.world());
  const Vec3 at{30, 20, 40};
  TranslateFrame(point_.frame(), &at, kCombineReplace);
  model_.addToWorld(world_.world());
  return 0;
}

void MenuBackdrop::release() {
  if (world_.isValid()) {
    if (camera_ != nullptr) RemoveCameraFromWorld(world_.world(), camera_);
    ambient_.removeFromWorld();
    point_.removeFromWorld();
    model_.removeFromWorld();
  }
  camera_ = nullptr;
  ambient_.release();
  point_.release();
  world_.release();
  model_.release();
  time_ = 0;
  targets_ = 0;
}

void MenuBackdrop::update(float dt) {
  Atomic* first = model_.atomic(0);
  if (first == nullptr || targets_ < 2) return;
  time_ += dt * kTargetsPerSecond;
  // Whole turns are dropped so that the float keeps its fraction precise.
  time_ = std::isfinite(time_) ? std::fmod(time_, float(targets_)) : 0.0f;
  if (time_ < 0) time_ += float(targets_);
  const int c = int(time_);
  Interpolator& in = first->interpolator;
  in.startTarget = std::int16_t(c % targets_);
  in.endTarget = std::int16_t((c + 1) % targets_);
  in.position = time_ - float(c);
  in.flags |= kInterpolatorInstanceStale | kInterpolatorSphereStale;
  if (Frame* frame = GetAtomicFrame(first)) MarkFrameDirty(frame);
}

void MenuBackdrop::render() {
  Camera* camera = GetEngineInstance()->currentCamera;
  if (!model_.isValid() || camera == nullptr) return;
  Frame* frame = GetGroupFrame(model_.group());
  Frame* eye = GetCameraFrame(camera);
  if (frame == nullptr || eye == nullptr) return;
  const Matrix view = *GetFrameModelMatrix(eye);
  TransformFrame(frame, &view, kCombineReplace);
  const Vec3 ahead{view.at.x * kDistance, view.at.y * kDistance, view.at.z * kDistance};
  TranslateFrame(frame, &ahead, kCombinePostConcat);
  model_.render(true, false);
}
