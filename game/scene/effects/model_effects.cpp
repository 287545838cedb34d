/*
 * Draws ghosts of a moving model, animated splash sprites and a fading trail behind the ball. The
 * ghosts and the trail have no geometry of their own: they move the live model's frame, change its
 * material alpha and render it again, with ModelColours and GhostSkeletons putting colours and
 * bones back. AfterImage records its history inside render, whereas BallTrail records in update
 * and only draws in render. SplashSprite keeps its own quads in a ring of slots, filled by start
 * and animated by update.
 */
#include "game/scene/effects/model_effects.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/skin.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/effects/effects_common.h"
#include "game/scene/stadium/render_helpers.h"
#include "handles/handle_utils.h"

using effects::SetState;

namespace {
constexpr std::uint32_t kSplashTransformFlags = 27;

Frame* GroupFrame(AtomicGroup* group) { return group != nullptr ? GetGroupFrame(group) : nullptr; }

void SetGeometryFlags(AtomicGroup* group, std::uint32_t bits, bool on) {
  ForEachAtomic(group, on ? SetGeometryFlagCallback : ClearGeometryFlagCallback, &bits);
}

// Every material of a model with its own colour, so that a ghost or a copy
// fades the model's colours rather than painting them over.
class ModelColours {
 public:
  // Colours are all gathered before any is changed, so a material shared by several atomics is
  // saved more than once but with its true colour each time. The materials must outlive this
  // object.
  explicit ModelColours(AtomicGroup* group) { ForEachAtomic(group, Collect, this); }
  ~ModelColours() { restore(); }
  ModelColours(const ModelColours&) = delete;
  ModelColours& operator=(const ModelColours&) = delete;
  void setAlpha(std::uint8_t alpha) {
    for (auto& [material, colour] : saved_) material->color = RGBA{colour.red, colour.green, colour.blue, alpha};
  }
  void restore() {
    for (auto& [material, colour] : saved_) material->color = colour;
  }

 private:
  static Atomic* Collect(Atomic* atomic, void* data) {
    auto* self = static_cast<ModelColours*>(data);
    if (Geometry* g = atomic->geometry)
      for (std::int32_t i = 0; i < g->materials.count; ++i)
        if (Material* m = g->materials.materials[i]) self->saved_.emplace_back(m, m->color);
    return atomic;
  }
  std::vector<std::pair<Material*, RGBA>> saved_;
};

// A skinned model whose skeleton is kept in world space does not follow its
// frame: for a ghost at another frame matrix its bones move by the same step,
// and are put back after.
class GhostSkeletons {
 public:
  GhostSkeletons(AtomicGroup* group, const Matrix& current) : current_(current) { ForEachAtomic(group, Collect, this); }
  ~GhostSkeletons() { restore(); }
  GhostSkeletons(const GhostSkeletons&) = delete;
  GhostSkeletons& operator=(const GhostSkeletons&) = delete;
  // Each bone is taken out of the current frame and into the ghost's: with the model at x 12 and
  // the ghost at 10, a bone at 13 goes to 11. The saved matrices are the source, so a second ghost
  // does not add to the first. If the current matrix has no inverse, the bones stay as they were.
  void moveTo(const Matrix& ghost) {
    restore();
    Matrix inverse, step;
    if (InvertMatrix(&inverse, &current_) == nullptr) return;
    MultiplyMatrix(&step, &inverse, &ghost);
    for (Saved& s : saved_)
      for (std::int32_t b = 0; b < s.hierarchy->nodeCount; ++b)
        MultiplyMatrix(&s.hierarchy->matrices[b], &s.matrices[std::size_t(b)], &step);
  }
  void restore() {
    for (Saved& s : saved_) std::copy(s.matrices.begin(), s.matrices.end(), s.hierarchy->matrices);
  }

 private:
  struct Saved {
    AnimHierarchy* hierarchy;
    std::vector<Matrix> matrices;
  };
  static Atomic* Collect(Atomic* atomic, void* data) {
    auto* self = static_cast<GhostSkeletons*>(data);
    AnimHierarchy* h = GetSkinHierarchy(atomic);
    // Hierarchies without matrices or in local space need no moving.
    if (h == nullptr || h->matrices == nullptr || (h->flags & (kHierarchyNoMatrices | kHierarchyLocalSpace)) != 0)
      return atomic;
    // Atomics can share a hierarchy, and one saved copy of it is enough.
    for (const Saved& s : self->saved_)
      if (s.hierarchy == h) return atomic;
    self->saved_.push_back({h, std::vector<Matrix>(h->matrices, h->matrices + h->nodeCount)});
    return atomic;
  }
  Matrix current_;
  std::vector<Saved> saved_;
};

Atomic* FirstAtomic(Atomic* atomic, void* found) {
  *static_cast<Atomic**>(found) = atomic;
  // Null ends the walk, leaving the first atomic in found.
  return nullptr;
}

void PlaceFrame(Frame* frame, const Matrix& m) {
  TransformFrame(frame, &m, kCombineReplace);
  MarkFrameDirty(frame);
}

bool CompareTrailDistance(const BallTrail::Copy& a, const BallTrail::Copy& b) { return a.distance > b.distance; }
}  // namespace

// ---- AfterImage ----------------------------------------------------------------

void AfterImage::bind(AtomicGroup* model) {
  model_ = model;
  enabled_ = false;
  count_ = 0;
  // Lets the material colour affect the drawing; without it the ghosts' alpha would not show.
  if (model_ != nullptr) SetGeometryFlags(model_, kGeometryModulate, true);
}

void AfterImage::setEnabled(bool enabled) {
  // Recording stops while disabled, so a change starts the count again and old matrices are not
  // drawn as ghosts.
  if (enabled != enabled_) count_ = 0;
  enabled_ = enabled;
}

// Each call is one step of history, so the two ghosts show the model one and two renders back, and
// the first two calls only record.
int AfterImage::render() {
  Frame* frame = GroupFrame(model_);
  if (frame == nullptr || !enabled_) return 0;
  history_[0] = history_[1];
  history_[1] = history_[2];
  history_[2] = *GetFrameModelMatrix(frame);
  ++count_;
  if (count_ <= 2) return 0;
  int drawn = 0;
  ModelColours colours(model_);
  // Built from the newest matrix, the one the bones currently match.
  GhostSkeletons skeletons(model_, history_[2]);
  for (int i = 0; i < 2; ++i) {
    PlaceFrame(frame, history_[std::size_t(i)]);
    skeletons.moveTo(history_[std::size_t(i)]);
    SetState(kRenderStateVertexAlphaEnable, 1);
    SetState(kRenderStateSrcBlend, 5);
    SetState(kRenderStateDestBlend, 6);
    colours.setAlpha(80);
    drawn += RenderAtomicGroup(model_) != nullptr ? 1 : 0;
    colours.restore();
  }
  return drawn;
}

// ---- SplashSprite -----------------------------------------------------------------

int SplashSprite::load(DataPathSource& source) {
  if (isLoaded()) return 1;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0 ||
      texture_.readFromPath(folder.c_str(), "splash", nullptr) != 0)
    return -1;
  next_ = 0;
  for (Slot& s : slots_) s.timer = -1.0f;
  return 0;
}

// The oldest slot is reused even if its splash is still playing. The coordinates set here span the
// whole sheet; update narrows them to one cell.
int SplashSprite::start(const Vec3& position) {
  const int i = next_;
  Slot& s = slots_[std::size_t(i)];
  const std::uint32_t white = 0xFFFFFFFFu;
  s.vertices = {Imm3DVertex{16, 5, 16, 0, 0, 0, white, 0, 0}, Imm3DVertex{-16, 5, 16, 0, 0, 0, white, 1, 0},
                Imm3DVertex{16, 5, -16, 0, 0, 0, white, 0, 1}, Imm3DVertex{-16, 5, -16, 0, 0, 0, white, 1, 1}};
  s.timer = 0.0f;
  s.position = position;
  next_ = (next_ + 1) % kSlots;
  return i;
}

void SplashSprite::update(float dt) {
  for (Slot& s : slots_) {
    if (s.timer < 0.0f) continue;
    s.timer += dt;
    // Eight frames at 25 a second last 0.32 s. A timer of 0.21 gives frame 5, in the right column
    // and third row: u 0.5, v 0.5.
    const int frame = static_cast<int>(std::floor(s.timer * 25.0f));
    if (frame >= 8) {
      s.timer = -1.0f;
      continue;
    }
    // A sheet of two columns and four rows.
    const float u = float(frame & 1) * 0.5f, v = float(frame >> 1) * 0.25f;
    const float us[4] = {u, u + 0.5f, u, u + 0.5f}, vs[4] = {v, v, v + 0.25f, v + 0.25f};
    for (std::size_t k = 0; k < 4; ++k) {
      s.vertices[k].u = us[k];
      s.vertices[k].v = vs[k];
    }
  }
}

int SplashSprite::render() {
  if (!isLoaded()) return 0;
  const Camera* camera = GetEngineInstance()->currentCamera;
  Frame* eye = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  if (eye == nullptr) return 0;
  Matrix turn = *GetFrameWorldMatrix(eye);
  turn.pos = Vec3{0, 0, 0};
  const Vec3 xAxis{1, 0, 0}, yAxis{0, 1, 0};
  std::uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
  SetState(kRenderStateCullMode, 1);
  SetRenderState(kRenderStateTextureRaster, texture_.raster());
  int drawn = 0;
  for (Slot& s : slots_) {
    if (s.timer < 0.0f) continue;
    Matrix m;
    SetMatrixIdentity(&m);
    // Every later step is put in front of this one, so the quad is spun about its normal, stood
    // up, turned to the camera and moved into place last.
    TranslateMatrix(&m, &s.position, kCombineReplace);
    TransformMatrix(&m, &turn, kCombinePreConcat);
    RotateMatrix(&m, &xAxis, 90.0f, kCombinePreConcat);
    RotateMatrix(&m, &yAxis, s.timer * 180.0f, kCombinePreConcat);
    if (TransformImm3DVertices(s.vertices.data(), 4, &m, kSplashTransformFlags) != nullptr) {
      drawn += RenderImm3DIndexedPrimitive(kPrimitiveTriList, indices, 6) ? 1 : 0;
      EndImm3D();
    }
  }
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 2);
  return drawn;
}

// ---- BallTrail ----------------------------------------------------------------------

void BallTrail::init(AtomicGroup* ball, float baseScale) {
  ball_ = ball;
  if (ball_ != nullptr) {
    SetGeometryFlags(ball_, kGeometryLighting | kGeometryModulate, true);
    SetGeometryFlags(ball_, kGeometryPrelit, false);
  }
  baseScale_ = baseScale;
  reset();
}

// The trail starts disabled, and after being enabled it still needs more than three updates before
// render draws.
void BallTrail::reset() {
  strength_ = 0.5f;
  count_ = 0;
  lastStep_ = 0.0f;
  enabled_ = false;
}

void BallTrail::setStrength(float s) { strength_ = std::clamp(s, 0.0f, 1.0f); }

float BallTrail::StrengthForSpeed(float metresPerSecond) {
  // 7 m/s or less gives 0, 14.5 gives 0.5, and 22 or more gives 1.
  return std::clamp(metresPerSecond - 7.0f, 0.0f, 15.0f) / 15.0f;
}

void BallTrail::update(float dt) {
  Frame* frame = GroupFrame(ball_);
  if (frame == nullptr) return;
  lastStep_ = dt;
  for (std::size_t i = 0; i + 1 < history_.size(); ++i) history_[i] = history_[i + 1];
  history_.back() = GetFrameModelMatrix(frame)->pos;
  ++count_;
  // The copies below read history entries 0 to 3, so four positions must have been recorded.
  if (count_ <= 3) return;
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < 2; ++i) {
      // Two copies per gap, one on the older point and one halfway to the next. From b = 0 to 5
      // the scale rises from 0.8 to 0.925 of the base. At strength 0.5 alpha rises from 25 to 89,
      // and at full strength it peaks near 153, well within a byte.
      const int b = 2 * n + i;
      const float g = float(i) * 0.5f;
      Copy& c = copies_[std::size_t(b)];
      c.position = history_[std::size_t(n)] * (1.0f - g) + history_[std::size_t(n + 1)] * g;
      c.scale = (1.0f - (1.0f - float(b) * 0.125f) * 0.2f) * baseScale_;
      c.alpha = std::uint8_t((float(b) * 0.125f * strength_ * 0.8f + 0.1f) * 255.0f);
    }
}

int BallTrail::render() {
  Frame* frame = GroupFrame(ball_);
  if (frame == nullptr || !enabled_ || count_ <= 3) return 0;
  const Camera* camera = GetEngineInstance()->currentCamera;
  Frame* eye = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  if (eye == nullptr) return 0;
  const Matrix saved = *GetFrameModelMatrix(frame);
  // The first atomic's callback is saved for the whole group and later set on all of it, so the
  // atomics need to share one.
  Atomic* first = nullptr;
  ForEachAtomic(ball_, FirstAtomic, &first);
  const AtomicRenderCallback savedCallback = first != nullptr ? first->render : nullptr;
  SetGroupRenderCallback(ball_, nullptr);

  const Matrix view = *GetFrameWorldMatrix(eye);
  // Sorting works on a copy, which leaves copies_ in order of age.
  std::array<Copy, kCopies> order = copies_;
  for (Copy& c : order) {
    const Vec3 d = c.position - view.pos;
    c.distance = DotVec3(d, d);
  }
  std::stable_sort(order.begin(), order.end(), CompareTrailDistance);
  Matrix facing = view;
  facing.pos = Vec3{0, 0, 0};
  const Vec3 yAxis{0, 1, 0};
  RotateMatrix(&facing, &yAxis, -90.0f, kCombinePreConcat);
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  int drawn = 0;
  ModelColours colours(ball_);
  for (const Copy& c : order) {
    Matrix m;
    SetMatrixIdentity(&m);
    const Vec3 scale{c.scale, c.scale, c.scale};
    ScaleMatrix(&m, &scale, kCombineReplace);
    TransformMatrix(&m, &facing, kCombinePostConcat);
    TranslateMatrix(&m, &c.position, kCombinePostConcat);
    PlaceFrame(frame, m);
    // All copies draw with the same materials, so alpha has to be set just before each one.
    colours.setAlpha(c.alpha);
    drawn += RenderAtomicGroup(ball_) != nullptr ? 1 : 0;
  }
  colours.restore();
  // update reads the ball's position from this frame, so leaving it at the last copy would feed
  // the trail its own output.
  PlaceFrame(frame, saved);
  // A null callback gives the engine's default.
  SetGroupRenderCallback(ball_, savedCallback);
  return drawn;
}
