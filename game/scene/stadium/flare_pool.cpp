/*
 * Keeps light glows in parallel arrays and turns them into camera-facing squares each frame.
 * Rendering prepares a matrix and six vertices for each flare and hands the world's depth-sorted
 * list a pointer to a slot; the list later calls back to draw that slot. Slots, matrices, vertices
 * and textures stay in the pool, so it must not be moved, released or rendered again between
 * queueing and the flush. A reset supplies the world before anything can be queued.
 */
#include "game/scene/stadium/flare_pool.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "game/scene/drawing/depth_sorted_draw_list.h"

namespace {

// Textured, with the flags every batch carries.
constexpr std::uint32_t kFlareTransformFlags = 25;

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

struct Corner {
  float x, z, u, v;
};
// Two triangles covering -1 to 1 in x and z, so a flare's size is half its side: size 50 gives a
// square 100 across. u follows z and v follows x.
constexpr Corner kCorners[6] = {{1, 1, 1, 1},  {-1, 1, 1, 0},  {1, -1, 0, 1},
                                {-1, 1, 1, 0}, {-1, -1, 0, 0}, {1, -1, 0, 1}};

}  // namespace

void FlarePool::reset(World* world) {
  release();
  world_ = world;
}

int FlarePool::add(DataPathSource& app, const char* textureName, const Vec3& position, const Vec3& aimPoint,
                   float offset, float size, std::int32_t fade, float strength) {
  if (count_ >= kCapacity) return 0;
  std::string folder;
  if (textureName == nullptr || app.dataPath(folder, "effects\\textures\\") != 0) return -1;
  TextureHandle& texture = textures_[std::size_t(count_)];
  texture.release();
  if (texture.readFromPath(folder.c_str(), textureName, nullptr) != 0) return -1;
  const auto i = std::size_t(count_);
  positions_[i] = position;
  // The axis is left at its full length, because the fade divides by it.
  directions_[i] = aimPoint - position;
  offsets_[i] = offset;
  sizes_[i] = size;
  fades_[i] = fade;
  strengths_[i] = std::clamp(strength, 0.0f, 1.0f);
  // The count grows only after the texture was read, so a failed add leaves the slot to the next
  // flare.
  ++count_;
  return 0;
}

float FlarePool::alpha(std::int32_t fade, float strength, const Vec3& direction, const Vec3& toCamera) {
  // For a constant flare the strength is the opacity itself; for a fading one it sets how wide the
  // glow is seen.
  if (fade != kFade) return strength;
  // At strength 0 the fade below is 0/0 seen along the axis: nothing shows.
  if (!(strength > 0.0f)) return 0.0f;
  const float lengths = GetVectorLength(&direction) * GetVectorLength(&toCamera);
  // A flare without an axis, or the camera on it, has no angle to fade by.
  const float cosine = lengths > 0.0f ? DotVec3(direction, toCamera) / lengths : 1.0f;
  // The cosine is mapped to 0..1, cut by 1 - strength and stretched back to full. At strength 0.5,
  // a camera on the axis gives 1, one 60 degrees off gives 0.25 / 0.5 = 0.5, and one 90 degrees
  // off gives 0.
  const float a = (cosine + 1.0f) * 0.5f - (1.0f - strength);
  if (!(a > 0.0f)) return 0.0f;
  return std::min(a / strength, 1.0f);
}

std::int32_t FlarePool::render() {
  queued_ = 0;
  const Camera* camera = GetEngineInstance()->currentCamera;
  Frame* eye = camera != nullptr ? GetCameraFrame(camera) : nullptr;
  if (eye == nullptr || world_ == nullptr) return 0;
  const Matrix view = *GetFrameWorldMatrix(eye);
  const Vec3 cameraPosition = view.pos;
  const Vec3 yAxis{0, 1, 0}, xAxis{1, 0, 0};
  // The camera's axes turned so that a square in x and z faces it.
  Matrix facing = view;
  // Without its position the camera matrix only turns the square; the flare's own position is
  // added after the multiplication.
  facing.pos = Vec3{0, 0, 0};
  RotateMatrix(&facing, &xAxis, 90.0f, kCombinePreConcat);
  for (std::int32_t i = 0; i < count_ && queued_ < kCapacity; ++i) {
    const auto f = std::size_t(i);
    Matrix m;
    SetMatrixIdentity(&m);
    const Vec3 scale{sizes_[f], sizes_[f], sizes_[f]};
    ScaleMatrix(&m, &scale, kCombineReplace);
    RotateMatrix(&m, &yAxis, -90.0f, kCombinePreConcat);
    MultiplyMatrix(&m, &m, &facing);
    TranslateMatrix(&m, &positions_[f], kCombinePostConcat);
    const Vec3 toCamera = cameraPosition - positions_[f];
    Vec3 towards{0, 0, 0};
    if (GetVectorLength(&toCamera) > 0.0f) NormalizeVector(&towards, &toCamera);
    // A positive offset draws the flare that far nearer the camera, a negative one farther away.
    // With the camera exactly on the flare there is no direction and no shift.
    const Vec3 shift = towards * offsets_[f];
    TranslateMatrix(&m, &shift, kCombinePostConcat);

    // The fade uses the flare's stored position, not the shifted one.
    const float a = alpha(fades_[f], strengths_[f], directions_[f], toCamera);
    const auto alphaByte = static_cast<std::uint32_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f);

    // queue
    const auto n = std::size_t(queued_);
    // The sort key is the squared distance to the shifted centre, the place where the square is
    // drawn.
    const Vec3 d = m.pos - cameraPosition;
    slots_[n] = Slot{this, i, queued_};
    // If the list refuses the entry, the loop ends with the count unchanged, so the return value
    // covers only flares the list took.
    if (DepthSortedDrawList::add(world_, DotVec3(d, d), drawQueued, &slots_[n]) != 0) break;
    matrices_[n] = m;
    for (int k = 0; k < 6; ++k)
      vertices_[n][std::size_t(k)] = Imm3DVertex{
          kCorners[k].x, 0, kCorners[k].z, 0, 0, 0, alphaByte << 24 | 0xFFFFFFu, kCorners[k].u, kCorners[k].v};
    ++queued_;
  }
  return queued_;
}

bool FlarePool::drawQueued(void* data) {
  const Slot* slot = static_cast<const Slot*>(data);
  return slot != nullptr && slot->pool->draw(*slot);
}

bool FlarePool::draw(const Slot& slot) {
  // Fog is the one state read beforehand and given back as it was; the others are set to fixed
  // values at the end.
  void* fog = nullptr;
  GetRenderState(kRenderStateFogEnable, &fog);
  SetState(kRenderStateFogEnable, 0);
  SetState(kRenderStateTextureAddress, 3);
  SetState(kRenderStateZTestEnable, 1);
  // Flares are tested against the depth buffer but leave no depth, so one glow does not cut out
  // another behind it.
  SetState(kRenderStateZWriteEnable, 0);
  SetState(kRenderStateTextureFilter, 2);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 2);  // additive
  SetState(kRenderStateVertexAlphaEnable, 1);
  SetState(kRenderStateCullMode, 1);
  SetRenderState(kRenderStateTextureRaster, textures_[std::size_t(slot.flare)].raster());
  bool ok = false;
  if (TransformImm3DVertices(vertices_[std::size_t(slot.slot)].data(), 6, &matrices_[std::size_t(slot.slot)],
                             kFlareTransformFlags) != nullptr) {
    ok = RenderImm3DPrimitive(kPrimitiveTriList);
    // The pipeline is closed only when the transform opened it.
    EndImm3D();
  }
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateCullMode, 2);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateSrcBlend, 5);
  SetState(kRenderStateDestBlend, 6);
  SetRenderState(kRenderStateFogEnable, fog);
  return ok;
}

void FlarePool::release() {
  for (TextureHandle& t : textures_) t.release();
  count_ = 0;
  queued_ = 0;
}
