/*
 * Loads menu models, poses and places them in the menu camera, and builds the lit world for them.
 * ModelView::draw drives a frame: it places the model at the widget's rectangle, writes the
 * widget's alpha into the materials, then calls the model's render, which for an AnimPlayer first
 * advances and poses the animation. The model is borrowed, and its frame and materials are
 * overwritten on each draw, so views sharing one model must place it again before rendering, as
 * draw does.
 */
#include "ui/models/menu_model.h"

#include <algorithm>
#include <string>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/plugins/animation.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "handles/handle_utils.h"
#include "ui/easing.h"
#include "ui/menu_camera.h"
#include "ui/widgets/quad_draw.h"

namespace ui {

namespace {

constexpr const char* kMenuFolder = "menu";
constexpr std::uint32_t kModulateMaterialColour = 0x40;
constexpr std::uint32_t kHierarchyMatrixBits = 0x3000;
// The last pose is held just short of the end, where the keys still
// interpolate.
constexpr float kHoldShort = 0.000001f;

// The first frame of the tree, depth first, that carries a hierarchy.
AnimHierarchy* FindHierarchy(Frame* frame, int depth = 0) {
  // The depth limit bounds the recursion; a hierarchy deeper than that is treated as absent.
  if (frame == nullptr || depth > 256) return nullptr;
  if (AnimHierarchy* h = GetFrameHierarchy(frame)) return h;
  struct Search {
    AnimHierarchy* found;
    int depth;
  } search{nullptr, depth + 1};
  ForEachChildFrame(
      frame,
      [](Frame* child, void* data) -> Frame* {
        auto* s = static_cast<Search*>(data);
        s->found = FindHierarchy(child, s->depth);
        // Returning null ends the walk over the children, so the first match is kept and not
        // overwritten by a later sibling.
        return s->found != nullptr ? nullptr : child;
      },
      &search);
  return search.found;
}

// Keeps each material's colour and gives it the alpha.
void FadeMaterials(const AtomicGroupHandle& group, float alpha) {
  const std::uint8_t a = static_cast<std::uint8_t>(quad::AlphaByte(alpha));
  for (std::int32_t i = 0; i < group.atomicCount(); ++i) {
    Atomic* atomic = group.atomic(i);
    if (atomic == nullptr || atomic->geometry == nullptr) continue;
    Geometry* g = atomic->geometry;
    // The flag makes the material colour count in rendering; without it the alpha written below
    // would have no effect.
    g->flags |= kModulateMaterialColour;
    for (std::int32_t m = 0; m < g->materials.count; ++m) {
      if (Material* material = g->materials.materials[m]) material->color.alpha = a;
    }
  }
}

}  // namespace

int ModelSlot::load(DataPath& dataPath, const char* name, bool withTextures) {
  // A filled slot is left alone, so showing another model takes a release first.
  if (group_.isValid()) return 1;
  std::string path;
  if (SetTexturePath(path, dataPath, kMenuFolder, name, ".dff") != 0) return -1;
  return group_.readFile(path.c_str(), withTextures);
}

int ModelSlot::render(bool whole) {
  if (!group_.isValid()) return 0;
  return group_.render(whole, false) ? 0 : -1;
}

int AnimPlayer::load(DataPath& dataPath, const char* name) {
  if (group_.isValid()) return 1;
  std::string path;
  if (SetTexturePath(path, dataPath, kMenuFolder, name, ".dff") != 0) return -1;
  if (const int r = group_.readFile(path.c_str(), true); r != 0) {
    group_.release();
    // A positive code would read as "already loaded" to the caller, so it is turned into -1.
    return r < 0 ? r : -1;
  }
  AnimHierarchy* h = FindHierarchy(GetGroupFrame(group_.group()));
  std::string animationPath;
  Animation* animation = nullptr;
  // The key-frame scheme has to be accepted before the animation file is read; if it is refused,
  // animation stays null and the load fails below.
  if (h != nullptr && SetHierarchyKeyFrameScheme(h, kStandardKeyFrameScheme)) {
    h->flags |= kHierarchyMatrixBits;
    AttachHierarchyToFrames(h);
    if (BuildDataPath(animationPath, dataPath, kMenuFolder, name, ".anm") == 0)
      animation = ReadAnimationFile(animationPath.c_str());
  }
  // Without an animation the player would have no duration to hold at.
  if (animation == nullptr || !SetCurrentAnimation(h, animation)) {
    if (animation != nullptr) DestroyAnimation(animation);
    group_.release();
    return -1;
  }
  hierarchy_ = h;
  animation_ = animation;
  time_ = 0.0f;
  return 0;
}

void AnimPlayer::release() {
  // The hierarchy lets go of the animation before it is destroyed, and the group goes last because
  // the hierarchy belongs to one of its frames.
  if (hierarchy_ != nullptr && hierarchy_->currentAnimation == animation_) hierarchy_->currentAnimation = nullptr;
  if (animation_ != nullptr) DestroyAnimation(animation_);
  animation_ = nullptr;
  hierarchy_ = nullptr;
  group_.release();
}

int AnimPlayer::update(bool whole) {
  if (!group_.isValid() || hierarchy_ == nullptr || animation_ == nullptr) return 0;
  if (useClock_) {
    time_ = uiClock;
  } else {
    time_ += uiFrameTime;
    // With a duration of 2 seconds, a step to 2.01 is pulled back to about 1.999999, and so again
    // each frame, which holds the last pose. The max keeps a near-zero duration from giving a
    // negative time.
    if (time_ > animation_->duration) time_ = std::max(0.0f, animation_->duration - kHoldShort);
  }
  SetAnimationTime(hierarchy_, time_);
  // The matrices are rebuilt from the new pose before rendering, otherwise the model would show
  // the previous one.
  UpdateHierarchyMatrices(hierarchy_);
  return group_.render(whole, false) ? 0 : -1;
}

void ModelView::setRotation(float x, float y, float z) {
  rotation_[0] = x;
  rotation_[1] = y;
  rotation_[2] = z;
  placeModel();
}

void ModelView::placeModel() {
  if (model_ == nullptr || !model_->isLoaded()) return;
  Frame* frame = GetGroupFrame(model_->group().group());
  if (frame == nullptr) return;
  // Starting from a reset frame keeps repeated calls from piling up. Each step is applied after
  // the ones before it: stand up, turn about y, x, then z, scale, and move last so that the offset
  // is neither turned nor scaled.
  ResetFrame(frame);
  const Vec3 xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
  if (upright_) RotateFrame(frame, &xAxis, -90.0f, kCombinePostConcat);
  RotateFrame(frame, &yAxis, rotation_[1], kCombinePostConcat);
  RotateFrame(frame, &xAxis, rotation_[0], kCombinePostConcat);
  RotateFrame(frame, &zAxis, rotation_[2], kCombinePostConcat);
  // At scale 1, one model unit is 40 / 320 = 0.125 camera units in x and y, the size of one screen
  // unit; depth is flattened to a quarter of that.
  const Vec3 scale{modelScale_ * kMenuViewHalfWidth / 320.0f, modelScale_ * kMenuViewHalfHeight / 240.0f,
                   modelScale_ * 0.03125f};
  ScaleFrame(frame, &scale, kCombinePostConcat);
  const Vec3 at{offset_[0], offset_[1], offset_[2]};
  TranslateFrame(frame, &at, kCombinePostConcat);
  MarkFrameDirty(frame);
}

int ModelView::draw() {
  if (model_ == nullptr) return 0;
  // The camera-plane position of the top-left corner.
  const Vec3 corner = ScreenToCamera(absoluteRect_.x, absoluteRect_.y);
  // Taken anew on each draw so the model follows a moving widget: a rectangle at (0, 0) gives
  // (280, -210). The depth in offset_[2] is kept.
  offset_[0] = corner.x;
  offset_[1] = corner.y;
  placeModel();
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  if (model_->isLoaded()) FadeMaterials(model_->group(), effectiveAlpha_);
  SetRenderState(kRenderStateCullMode, RenderStateValue(reverseCulling_ ? 3 : 2));
  model_->render(true);
  // Puts back culling mode 2, so a reversed model does not affect what is drawn next.
  SetRenderState(kRenderStateCullMode, RenderStateValue(2));
  return 0;
}

int MenuScene::create() {
  if (world_.isValid()) return 0;
  if (const int r = world_.create(100000.0f, -100000.0f); r != 0) return r;
  // ambient
  if (ambient_.create(kLightAmbient) != 0) {
    release();
    return -1;
  }
  ambient_.setColour(LightColor{0.2f, 0.2f, 0.2f, 1.0f});
  ambient_.addToWorld(world_.world());
  // directional, on its own turned frame
  if (directional_.create(kLightDirectional) != 0) {
    release();
    return -1;
  }
  directional_.setColour(LightColor{0.8f, 0.8f, 0.8f, 1.0f});
  if (Frame* frame = directional_.frame()) {
    ResetFrame(frame);
    const Vec3 yAxis{0, 1, 0}, xAxis{1, 0, 0}, at{0, 0, -100};
    RotateFrame(frame, &yAxis, 210.0f, kCombinePostConcat);
    RotateFrame(frame, &xAxis, 10.0f, kCombinePostConcat);
    TranslateFrame(frame, &at, kCombinePostConcat);
  }
  directional_.addToWorld(world_.world());
  return 0;
}

void MenuScene::release() {
  // The lights go before the world they were added to.
  directional_.release();
  ambient_.release();
  world_.release();
}

}  // namespace ui
