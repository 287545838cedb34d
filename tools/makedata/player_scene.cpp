#include "tools/makedata/player_scene.h"

#include <cmath>
#include <cstdio>

#include "engine/core/kernel/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/frame.h"
#include "engine/core/kernel/raster.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "tools/makedata/sample_player.h"

namespace makedata {

namespace {

AtomicGroup* ReadGroup(const char* path) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  AtomicGroup* group = nullptr;
  std::uint32_t length = 0;
  if (FindChunk(stream, kChunkAtomicGroup, &length, nullptr)) group = ReadAtomicGroup(stream, &length);
  CloseStream(stream, nullptr);
  return group;
}

// The first frame at or below `frame` that carries a hierarchy.
AnimHierarchy* FindHierarchy(Frame* frame) {
  if (AnimHierarchy* h = GetFrameHierarchy(frame)) return h;
  for (Frame* child = frame->firstChild; child != nullptr; child = child->nextSibling)
    if (AnimHierarchy* h = FindHierarchy(child)) return h;
  return nullptr;
}

// The translation of each node's frame, by its index in the hierarchy.
void CollectOffsets(Frame* frame, const AnimHierarchy* h, std::vector<Vec3>& out) {
  const std::int32_t index = GetHierarchyNodeIndex(h, GetFrameNodeId(frame));
  if (index >= 0 && std::size_t(index) < out.size()) out[std::size_t(index)] = frame->model.pos;
  for (Frame* child = frame->firstChild; child != nullptr; child = child->nextSibling) CollectOffsets(child, h, out);
}

}  // namespace

void LookAlong(Frame* frame, const Vec3& position, Vec3 direction) {
  Vec3 at = direction * (1.0f / std::sqrt(DotVec3(direction, direction)));
  Vec3 right = CrossVec3(Vec3{0, 1, 0}, at);
  if (DotVec3(right, right) < 1e-6f) right = Vec3{1, 0, 0};
  right = right * (1.0f / std::sqrt(DotVec3(right, right)));
  Matrix m;
  SetMatrixIdentity(&m);
  m.right = right;
  m.up = CrossVec3(at, right);
  m.at = at;
  m.pos = position;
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
    if (lights_[i] == nullptr) continue;
    Frame* frame = CreateFrame();
    LookAlong(frame, {0, 0, 0}, {-0.5f, -0.75f, -0.45f});
    SetLightFrame(lights_[i], frame);
    SetLightColor(lights_[i], &colours[i]);
    AddLightToWorld(world_, lights_[i]);
  }
  return true;
}

void CourtView::close() {
  for (Light*& light : lights_) {
    if (light == nullptr) continue;
    if (world_ != nullptr) RemoveLightFromWorld(world_, light);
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
  const float half = across / 2 / std::sqrt(DotVec3(d, d));
  const Vec2 window{half, half * float(height_) / float(width_)};
  SetCameraViewWindow(camera_, &window);
}

bool CourtView::begin() {
  const RGBA sky{140, 180, 224, 255};
  if (ClearCamera(camera_, &sky, 3) == nullptr || BeginCameraUpdate(camera_) == nullptr) return false;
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
  if (!ok) DestroyAnimations(animations);
  return animations;
}

void DestroyAnimations(std::vector<Animation*>& animations) {
  for (Animation* a : animations) DestroyAnimation(a);
  animations.clear();
}

bool PosedPlayer::read(int headSet) {
  char name[16];
  std::snprintf(name, sizeof name, "maleh%02d", headSet);
  return read("maleh", name, 0);
}

bool PosedPlayer::read(const char* bodyName, const char* headSet, int variant, int racket) {
  destroy();
  char path[64];
  std::snprintf(path, sizeof path, "data\\player\\%s.chr", bodyName);
  body_ = ReadGroup(path);
  std::snprintf(path, sizeof path, "data\\player\\%s.hds", headSet);
  AtomicGroup* heads = ReadGroup(path);
  std::snprintf(path, sizeof path, "data\\accessor\\rck%02d.dff", racket);
  racket_ = ReadGroup(path);
  hierarchy_ = body_ != nullptr ? FindHierarchy(GetGroupFrame(body_)) : nullptr;
  if (body_ == nullptr || heads == nullptr || racket_ == nullptr || hierarchy_ == nullptr) {
    if (heads != nullptr) DestroyAtomicGroup(heads);
    destroy();
    return false;
  }
  // The set's first head variant joins the body on its frame (the group lists
  // its atomics last read first); the others go with the head set.
  std::vector<Atomic*> atomics;
  auto collect = [](Atomic* a, void* data) {
    static_cast<std::vector<Atomic*>*>(data)->push_back(a);
    return a;
  };
  ForEachAtomic(heads, collect, &atomics);
  if (variant >= 0 && std::size_t(variant) < atomics.size()) {
    Atomic* head = atomics[atomics.size() - 1 - std::size_t(variant)];
    RemoveAtomicFromGroup(heads, head);
    SetAtomicFrame(head, GetGroupFrame(body_));
    AddAtomicToGroup(body_, head);
  }
  DestroyAtomicGroup(heads);
  // The face's expressions are a source for the drawn face, never drawn.
  atomics.clear();
  ForEachAtomic(body_, collect, &atomics);
  for (Atomic* a : atomics)
    if (a->geometry != nullptr && a->geometry->morphTargetCount > 1) {
      RemoveAtomicFromGroup(body_, a);
      if (expressions_ != nullptr) DestroyAtomic(expressions_);
      expressions_ = a;
    }
  offsets_.assign(std::size_t(hierarchy_->nodeCount), Vec3{0, 0, 0});
  CollectOffsets(GetGroupFrame(body_), hierarchy_, offsets_);
  SetHierarchyKeyFrameScheme(hierarchy_, kStandardKeyFrameScheme);
  AddChildFrame(GetGroupFrame(body_), GetGroupFrame(racket_));
  setSkinned(true);
  return true;
}

void PosedPlayer::destroy() {
  // The racket's frame hangs below the body's: it goes first.
  if (racket_ != nullptr) DestroyAtomicGroup(racket_);
  if (body_ != nullptr) DestroyAtomicGroup(body_);
  if (expressions_ != nullptr) DestroyAtomic(expressions_);
  expressions_ = nullptr;
  racket_ = body_ = nullptr;
  hierarchy_ = nullptr;
  offsets_.clear();
}

bool PosedPlayer::showExpression(int e) {
  if (expressions_ == nullptr || e < 0 || e >= expressions_->geometry->morphTargetCount) return false;
  const Geometry* source = expressions_->geometry;
  // The drawn face: the skinned atomic of the source's vertex count.
  struct Find {
    const Geometry* source;
    Atomic* face;
  } find{source, nullptr};
  ForEachAtomic(
      body_,
      [](Atomic* a, void* data) {
        auto* f = static_cast<Find*>(data);
        if (a->geometry->vertexCount == f->source->vertexCount && a->geometry->morphTargetCount == 1 &&
            GetGeometrySkin(a->geometry) != nullptr)
          f->face = a;
        return a;
      },
      &find);
  if (find.face == nullptr || LockGeometry(find.face->geometry, kGeometryLockAll) == nullptr) return false;
  for (std::int32_t v = 0; v < source->vertexCount; ++v)
    find.face->geometry->morphTargets[0].positions[v] = source->morphTargets[e].positions[v];
  UnlockGeometry(find.face->geometry);
  return true;
}

void PosedPlayer::place(const Vec3& at, float heading) {
  Frame* frame = GetGroupFrame(body_);
  const Vec3 up{0, 1, 0};
  RotateFrame(frame, &up, heading, kCombineReplace);
  TranslateFrame(frame, &at, kCombinePostConcat);
}

bool PosedPlayer::play(Animation* animation, float time) {
  if (!SetCurrentAnimation(hierarchy_, animation) || !SetAnimationTime(hierarchy_, time)) return false;
  return update();
}

bool PosedPlayer::advance(float seconds) { return AddAnimationTime(hierarchy_, seconds) && update(); }

void PosedPlayer::setSkinned(bool skinned) {
  skinned_ = skinned;
  ForEachAtomic(
      body_,
      [](Atomic* a, void* data) {
        auto* self = static_cast<PosedPlayer*>(data);
        if (GetGeometrySkin(a->geometry) == nullptr) return a;
        SetSkinHierarchy(a, self->skinned_ ? self->hierarchy_ : nullptr);
        if (self->skinned_) {
          UseSkinPipeline(a);
        } else {
          a->pipeline = nullptr;
        }
        return a;
      },
      this);
  if (!skinned_) update();
}

bool PosedPlayer::update() {
  const std::int32_t hand = GetHierarchyNodeIndex(hierarchy_, kBoneRightHand);
  if (hand < 0 || hierarchy_->matrices == nullptr) return false;
  Matrix held;
  if (skinned_) {
    for (std::int32_t i = 1; i < hierarchy_->nodeCount && std::size_t(i) < offsets_.size(); ++i)
      reinterpret_cast<StandardKeyFrame*>(hierarchy_->keys + std::size_t(i) * std::size_t(hierarchy_->maxKeySize))->t =
          offsets_[std::size_t(i)];
    if (!UpdateHierarchyMatrices(hierarchy_)) return false;
    held = hierarchy_->matrices[hand];
  } else {
    // The bind pose: the inverse of the skin's inverse bind matrix.
    const SkinData* skin = nullptr;
    ForEachAtomic(
        body_,
        [](Atomic* a, void* data) {
          auto* found = static_cast<const SkinData**>(data);
          if (*found == nullptr) *found = GetGeometrySkin(a->geometry);
          return a;
        },
        &skin);
    if (skin == nullptr || std::uint32_t(hand) >= skin->boneCount) return false;
    Matrix inverse = skin->inverseMatrices[hand];
    inverse.flags = 0;
    InvertMatrix(&held, &inverse);
  }
  // The game attaches the racket with an identity offset: its frame is the hand's.
  TransformFrame(GetGroupFrame(racket_), &held, kCombineReplace);
  return true;
}

bool PosedPlayer::render() { return RenderAtomicGroup(body_) != nullptr && RenderAtomicGroup(racket_) != nullptr; }

}  // namespace makedata
