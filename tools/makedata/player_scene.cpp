/*
 * Sets up what is needed to draw a posed player on a court: a world read from a stream with its
 * own camera and lights, and a player model loaded through the game's own loaders. CourtView has
 * to be opened before it is aimed, and a frame runs from begin, through the players' render, to
 * end. PosedPlayer is read first, then placed and given an animation, then moved on by advance and
 * drawn. Both classes own what they load, and both release it before loading again, so one object
 * can be reused.
 */
#include "tools/makedata/player_scene.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/player/player_model.h"
#include "tools/makedata/sample_player.h"

namespace makedata {

// The direction may have any length except zero, since it is divided by its own length.
void LookAlong(Frame* frame, const Vec3& position, Vec3 direction) {
  Vec3 at = direction * (1.0f / std::sqrt(DotVec3(direction, direction)));
  Vec3 right = CrossVec3(Vec3{0, 1, 0}, at);
  // A direction within about 0.06 degrees of vertical leaves no usable cross product with y, so x
  // stands in as right. Looking straight down, (0, -1, 0), then gives an up vector of (0, 0, 1).
  if (DotVec3(right, right) < 1e-6f) right = Vec3{1, 0, 0};
  right = right * (1.0f / std::sqrt(DotVec3(right, right)));
  Matrix m;
  SetMatrixIdentity(&m);
  m.right = right;
  m.up = CrossVec3(at, right);
  m.at = at;
  m.pos = position;
  // The axes are no longer the identity set above, so the flags must not go on describing it.
  m.flags = 0;
  TransformFrame(frame, &m, kCombineReplace);
}

bool CourtView::open(int width, int height, const char* worldPath) {
  close();
  width_ = width;
  height_ = height;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, worldPath);
  if (stream == nullptr) return false;
  std::uint32_t length = 0;
  if (FindChunk(stream, kChunkWorld, &length, nullptr)) world_ = ReadWorld(stream, &length);
  CloseStream(stream, nullptr);
  camera_ = CreateCamera();
  colour_ = CreateRaster(width, height, 0, kRasterTypeCamera);
  depth_ = CreateRaster(width, height, 0, kRasterTypeZBuffer);
  Frame* eye = CreateFrame();
  // A world chunk that was not found shows up here as a null world_. The eye frame is not attached
  // to the camera yet, so close() cannot reach it and it is destroyed separately.
  if (world_ == nullptr || camera_ == nullptr || colour_ == nullptr || depth_ == nullptr || eye == nullptr) {
    if (eye != nullptr) DestroyFrame(eye);
    close();
    return false;
  }
  SetCameraFrame(camera_, eye);
  SetCameraFrameBuffer(camera_, colour_);
  SetCameraZBuffer(camera_, depth_);
  SetCameraNearClipPlane(camera_, 10);
  SetCameraFarClipPlane(camera_, 8000);
  AddCameraToWorld(world_, camera_);
  // A soft ambient and a sun from high over the far side of the net.
  const LightColor colours[2] = {{0.45f, 0.45f, 0.45f, 1}, {0.75f, 0.75f, 0.68f, 1}};
  for (int i = 0; i < 2; ++i) {
    lights_[i] = CreateLight(i == 0 ? kLightAmbient : kLightDirectional);
    // A light that cannot be created is left out and does not make the opening fail.
    if (lights_[i] == nullptr) continue;
    Frame* frame = CreateFrame();
    LookAlong(frame, {0, 0, 0}, {-0.5f, -0.75f, -0.45f});
    SetLightFrame(lights_[i], frame);
    SetLightColor(lights_[i], &colours[i]);
    AddLightToWorld(world_, lights_[i]);
  }
  return true;
}

// Works on a half-opened view and may be repeated, as each pointer is tested and then nulled.
// Lights and camera leave the world before it is destroyed, and the camera goes before the rasters
// it draws into.
void CourtView::close() {
  for (Light*& light : lights_) {
    if (light == nullptr) continue;
    if (world_ != nullptr) RemoveLightFromWorld(world_, light);
    // The frame is fetched before it is detached, as the light is the only holder of its pointer.
    Frame* frame = GetLightFrame(light);
    SetLightFrame(light, nullptr);
    DestroyLight(light);
    if (frame != nullptr) DestroyFrame(frame);
    light = nullptr;
  }
  if (camera_ != nullptr) {
    if (world_ != nullptr) RemoveCameraFromWorld(world_, camera_);
    Frame* frame = GetCameraFrame(camera_);
    SetCameraFrame(camera_, nullptr);
    DestroyCamera(camera_);
    if (frame != nullptr) DestroyFrame(frame);
  }
  if (colour_ != nullptr) DestroyRaster(colour_);
  if (depth_ != nullptr) DestroyRaster(depth_);
  if (world_ != nullptr) DestroyWorld(world_);
  camera_ = nullptr;
  colour_ = depth_ = nullptr;
  world_ = nullptr;
}

void CourtView::look(const Vec3& eye, const Vec3& target, float across) {
  const Vec3 d = target - eye;
  LookAlong(GetCameraFrame(camera_), eye, d);
  // The view window is half the visible width at distance 1. Seeing 400 across at a distance of
  // 1000 gives 0.2, and a 640 by 480 picture then gets 0.15 for the height. The eye and the target
  // must differ.
  const float half = across / 2 / std::sqrt(DotVec3(d, d));
  const Vec2 window{half, half * float(height_) / float(width_)};
  SetCameraViewWindow(camera_, &window);
}

bool CourtView::begin() {
  const RGBA sky{140, 180, 224, 255};
  if (ClearCamera(camera_, &sky, 3) == nullptr || BeginCameraUpdate(camera_) == nullptr) return false;
  // A scene that moved the camera into a world of its own (a venue) draws
  // that world itself: this one drawn first would stand in front of it.
  if (GetCameraWorld(camera_) != world_) return true;
  return RenderWorld(world_) != nullptr;
}

bool CourtView::end() { return EndCameraUpdate(camera_) != nullptr; }

std::vector<Animation*> ReadAnimationSet(const char* path) {
  std::vector<Animation*> animations;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return animations;
  std::uint32_t length = 0;
  bool ok = true;
  while (ok && FindChunk(stream, kAnimationChunkType, &length, nullptr)) {
    Animation* a = ReadAnimation(stream, length);
    ok = a != nullptr;
    if (ok) animations.push_back(a);
  }
  CloseStream(stream, nullptr);
  // One bad animation discards those already read, so a caller never gets a partial set whose
  // indices have shifted. Otherwise the caller owns the animations and frees them with
  // DestroyAnimations.
  if (!ok) DestroyAnimations(animations);
  return animations;
}

void DestroyAnimations(std::vector<Animation*>& animations) {
  for (Animation* a : animations) DestroyAnimation(a);
  animations.clear();
}

namespace {

// Only builds the path and looks nothing up: "abc" becomes "data\abc" and the result is 0 whether
// or not such a file exists.
class PackPaths : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

}  // namespace

// The model is given pointers to the animations and the racket. Being declared last it is
// destructed first, while both still exist.
struct PosedPlayer::Parts {
  PackPaths paths;
  AnimationSet animations;
  ModelHolder racket;
  PlayerModel model;
};

PosedPlayer::PosedPlayer() : parts_(new Parts) {}

PosedPlayer::~PosedPlayer() {
  destroy();
  delete parts_;
}

bool PosedPlayer::read(int headSet) {
  char heads[16];
  // Head set 1 gives "maleh01".
  std::snprintf(heads, sizeof heads, "maleh%02d", headSet);
  return read("maleh", heads, 0);
}

bool PosedPlayer::read(const char* body, const char* headSet, int variant, int racket) {
  destroy();
  Parts& p = *parts_;
  char racketName[16];
  std::snprintf(racketName, sizeof racketName, "rck%02d", racket);
  // The order matters: setup needs the loaded animations and the built model, and the racket is
  // loaded before its slot is filled. The chain stops at the first failure, and destroy() then
  // releases whatever was loaded up to there.
  const bool ok = p.animations.loadGroupPacked(p.paths, "anims1", AnimationSet::kGroupPlay) == 0 &&
                  p.animations.loadGroupPacked(p.paths, "anims2", AnimationSet::kGroupCeremony) == 0 &&
                  p.model.buildFromFiles(p.paths, body, headSet, nullptr, -1, true) == 0 &&
                  p.model.setup(&p.animations) == 0 && p.model.selectHead(variant) == 0 &&
                  LoadAccessoryModel(p.racket, p.paths, racketName, true) == 0 &&
                  p.model.setRacketSlot(0, &p.racket) == 0 && p.model.selectRacket(0, true) == 0;
  if (!ok) destroy();
  return ok;
}

// Also runs before each read, so it must cope with nothing being loaded. The model goes first
// because it refers to the racket and the animations.
void PosedPlayer::destroy() {
  Parts& p = *parts_;
  p.model.destroy();
  p.racket.model.destroy();
  p.animations.unloadGroup(AnimationSet::kGroupPlay);
  p.animations.unloadGroup(AnimationSet::kGroupCeremony);
}

void PosedPlayer::place(const Vec3& at, float heading) {
  // The model stands its lowest point on the height given: the origin goes there.
  PlayerModel& m = parts_->model;
  // With at.y 100 and a lowest point 95 below the origin, the height passed is 5, which puts the
  // origin back at 100.
  m.place(at.x, at.z, heading, at.y + m.bounds().min.y);
  m.pose();
}

bool PosedPlayer::play(int id, float time) {
  PlayerModel& m = parts_->model;
  // The offset turns engine time back into the game's animation time. When the animation cannot be
  // played, the pose is left as it was.
  if (!m.playAnimation(id, time - AnimationClock::kTimeOffset, 1, true, false)) return false;
  m.pose();
  return true;
}

bool PosedPlayer::advance(float seconds) {
  PlayerModel& m = parts_->model;
  if (!m.isBuilt()) return false;
  // The clock moves first so that the update works from the new time.
  m.advanceClock(seconds);
  m.update();
  return true;
}

bool PosedPlayer::showExpression(int e) {
  PlayerModel& m = parts_->model;
  // With four morph targets, 0 to 3 are accepted.
  if (m.morphSource() == nullptr || m.morphTarget() == nullptr || e < 0 || e >= m.morphTargetCount()) return false;
  return m.showMorphTarget(e) == 0;
}

void PosedPlayer::setSkinned(bool skinned) {
  PlayerModel& m = parts_->model;
  if (!m.isBuilt()) return;
  // The hierarchy pointer doubles as the switch: null takes the skeleton and the skin pipeline
  // away again. Atomics without skin data are passed over unchanged.
  ForEachAtomic(
      m.body(),
      [](Atomic* a, void* data) {
        auto* h = static_cast<AnimHierarchy*>(data);
        if (GetGeometrySkin(a->geometry) == nullptr) return a;
        SetSkinHierarchy(a, h);
        if (h != nullptr) {
          UseSkinPipeline(a);
        } else {
          a->pipeline = nullptr;
        }
        return a;
      },
      skinned ? m.hierarchy() : nullptr);
}

bool PosedPlayer::render() {
  Parts& p = *parts_;
  if (!p.model.isBuilt() || p.model.render(true) != 0) return false;
  // The two render calls report differently: the model returns 0 for success, the racket a true
  // value. A player without a racket counts as drawn.
  return !p.model.hasRacket() || p.racket.model.render(true, false);
}

// The model object itself stays the same across reads. What the three accessors below return
// belongs to the last build, so fetch it again after a read.
PlayerModel& PosedPlayer::model() { return parts_->model; }
AtomicGroup* PosedPlayer::body() const { return parts_->model.body(); }
Frame* PosedPlayer::racketFrame() const { return parts_->model.racketFrame(); }
AnimHierarchy* PosedPlayer::hierarchy() const { return parts_->model.hierarchy(); }

}  // namespace makedata
