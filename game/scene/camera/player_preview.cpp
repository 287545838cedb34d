/*
 * Photographs a player model in a private world. The model is taken out of its own world, posed,
 * lit and drawn in front of a backdrop into the camera's raster, whose pixels are then copied into
 * the target raster. Rendering does nothing until create has succeeded, and a create that fails
 * cleans up through release, as the destructor does. The colour and depth rasters belong to this
 * class and not to the camera handle, which shapes the order of the teardown.
 */
#include "game/scene/camera/player_preview.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/plugins/random.h"
#include "engine/world/placement.h"
#include "game/scene/player/player_model.h"
#include "handles/view_camera.h"

const char* const PlayerPreview::kBackdropNames[kBackdrops] = {"backd01", "xcelcr", "xcelcb"};

namespace {

constexpr float kWorldHalfSize = 10000;
// Ten times kWorldHalfSize, far beyond the model, which pose places at the origin.
constexpr float kPointLightRadius = 100000;
constexpr Vec3 kLight1At{98.568f, 142.62f, 76.163f};
constexpr Vec3 kLight2At{-100.61f, 66.53f, 22.12f};
constexpr LightColor kAmbient{0.19607843f, 0.1764706f, 0.15686275f, 1};
constexpr LightColor kLight1{1, 1, 1, 1};
constexpr LightColor kLight2{0.5921569f, 0.78431374f, 1, 1};
constexpr LightColor kBlack{0, 0, 0, 1};
constexpr std::uint32_t kBackdropFlags = 25;  // textured, always-set bits
constexpr int kDeviceLights = 8;

// Integer states travel in the same pointer-sized argument that carries a raster for the texture
// state.
void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

Vec3 Scaled(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

}  // namespace

int PlayerPreview::create(std::int32_t width, std::int32_t height, DataPathSource& source) {
  if (isCreated() || width <= 0 || height <= 0) return -1;
  // The steps run inside a lambda so that each early return reaches the single cleanup below.
  const int result = [&]() -> int {
    if (camera_.create() != 0) return -1;
    if (const int r = world_.create(kWorldHalfSize, -kWorldHalfSize); r != 0) return r;
    const ui::IntRect rects[kBackdrops] = {{0, 0, 127, 127}, {0, 0, 4, 4}, {0, 0, 4, 4}};
    for (int i = 0; i < kBackdrops; ++i)
      if (const int r = backdrops_[std::size_t(i)].load(source, kBackdropNames[i], rects[i]); r != 0) return r;
    if (ambient_.create(kLightAmbient) != 0 || light1_.create(kLightPoint) != 0 || light2_.create(kLightPoint) != 0)
      return -1;
    light1_.setRadius(kPointLightRadius);
    light2_.setRadius(kPointLightRadius);
    TranslateFrame(light1_.frame(), &kLight1At, kCombinePostConcat);
    TranslateFrame(light2_.frame(), &kLight2At, kCombinePostConcat);
    camera_.addToWorld(world_.world());
    colour_ = CreateRaster(width, height, 0, kRasterTypeCameraTexture);
    depth_ = CreateRaster(width, height, 0, kRasterTypeZBuffer);
    if (colour_ == nullptr || depth_ == nullptr) return -1;
    SetCameraFrameBuffer(camera_.camera(), colour_);
    SetCameraZBuffer(camera_.camera(), depth_);
    SetCameraProjection(camera_.camera(), kCameraPerspective);
    width_ = width;
    height_ = height;
    return 0;
  }();
  // Emptied before the release below, which destroys whatever the slots hold.
  slots_.fill(nullptr);
  target_ = nullptr;
  if (result != 0) release();
  return result;
}

int PlayerPreview::release() {
  if (Camera* cam = camera_.camera()) {
    // the handle would destroy the rasters the camera holds; they are ours
    cam->frameBuffer = cam->zBuffer = nullptr;
    if (world_.isValid()) camera_.removeFromWorld(world_.world());
    camera_.destroy();
  }
  // The rasters go only after the camera that drew into them has been destroyed.
  if (depth_ != nullptr) DestroyRaster(depth_);
  if (colour_ != nullptr) DestroyRaster(colour_);
  depth_ = colour_ = nullptr;
  for (Raster*& slot : slots_) {
    if (slot != nullptr) DestroyRaster(slot);
    slot = nullptr;
  }
  target_ = nullptr;
  for (ui::MenuImage& image : backdrops_) image.release();
  ambient_.destroy();
  light1_.destroy();
  light2_.destroy();
  world_.release();
  width_ = height_ = 0;
  return 0;
}

Raster* PlayerPreview::createRaster() const {
  if (colour_ == nullptr) return nullptr;
  // Depth and pixel format come from colour_ so that the new raster can pass the layout check in
  // copyToTarget.
  return CreateRaster(width_, height_, GetRasterDepth(colour_),
                      kRasterTypeTexture | (GetRasterFormat(colour_) & kRasterFormatPixelMask));
}

void PlayerPreview::destroyRaster(Raster* raster) {
  if (raster == nullptr) return;
  // Goes through all the slots, since setPortraitRaster lets one raster sit in several.
  for (Raster*& slot : slots_)
    if (slot == raster) slot = nullptr;
  if (target_ == raster) target_ = nullptr;
  DestroyRaster(raster);
}

Raster* PlayerPreview::portraitRaster(int i) const {
  return i >= 0 && i < kPortraitSlots ? slots_[std::size_t(i)] : nullptr;
}

int PlayerPreview::setPortraitRaster(int i, Raster* raster) {
  if (i < 0 || i >= kPortraitSlots) return -1;
  // The raster replaced here is not destroyed; a caller who has to free it must fetch it first.
  slots_[std::size_t(i)] = raster;
  return 0;
}

const ui::MenuImage* PlayerPreview::backdrop(int i) const {
  return i >= 0 && i < kBackdrops ? &backdrops_[std::size_t(i)] : nullptr;
}

void PlayerPreview::fitViewWindow(const RasterRect* rect, float width, float aspect) {
  Camera* cam = camera_.camera();
  if (cam == nullptr) return;
  RasterRect size{0, 0, 0, 0};
  if (rect != nullptr) {
    size = *rect;
  } else if (cam->zBuffer != nullptr) {
    size = {0, 0, cam->zBuffer->width, cam->zBuffer->height};
  }
  // Without a rectangle or a depth raster the size is still 0 and the window stays as it was. The
  // negated test also turns away a NaN aspect.
  if (size.w <= 0 || size.h <= 0 || !(aspect > 0)) return;
  VideoModeInfo mode{};
  const bool fullScreen =
      GetVideoModeInfo(&mode, GetCurrentVideoMode()) != nullptr && (mode.flags & kVideoModeFullScreen) != 0;
  // Full screen takes the height from aspect alone. Otherwise the longer side of the raster gets
  // `width` and the other shrinks in proportion: 200 x 100 gives {width, width / 2}, 100 x 200
  // gives {width / 2, width}.
  Vec2 window{width, width / aspect};
  if (!fullScreen) {
    window = size.h < size.w ? Vec2{width, width * float(size.h) / float(size.w)}
                             : Vec2{width * float(size.w) / float(size.h), width};
  }
  SetCameraViewWindow(cam, &window);
}

void PlayerPreview::pose(PlayerModel& model, bool randomYaw) {
  fitViewWindow(nullptr, TanHalfAngle(20), 4.0f / 3.0f);
  // The model is placed, animated and updated before anything is measured, because the camera
  // below is set from its head bone.
  model.resetClock();
  model.place(0, 0, 0, 0);
  model.playAnimation(0, 0, 1, true, false);
  model.update();

  // clip range from the studio's size
  BoundingSphere sphere{{0, 0, 0}, 0};
  world_.boundingSphere(&sphere);
  // A radius of 1000 gives 866.5511 + 500 = 1366.5511, with the near plane at 2. A far distance of
  // 2 or less puts the near plane at a tenth of it, so that it stays in front.
  const float far = sphere.radius * 0.8665511f + sphere.radius / 2;
  camera_.setFarClip(far);
  camera_.setNearClip(2 < far ? 2 : far / 10);

  // The camera from the head bone, in its axes (x up, y ahead, z to the
  // left). A body without that bone is photographed from its root frame,
  // turned into the same axes at the height of the head.
  Frame* frame = camera_.frame();
  Matrix start{};
  if (const Matrix* head = model.boneMatrix(player_bone::kHead)) {
    start = *head;
  } else if (Frame* root = model.bodyFrame()) {
    const Matrix& r = *GetFrameWorldMatrix(root);
    // Bounds with no height fall back to 170; a top of 185 gives the same 170 after the 15 are
    // taken off.
    const float top = model.bounds().max.y > model.bounds().min.y ? model.bounds().max.y - 15 : 170;
    start = r;
    start.right = r.up;
    start.up = r.at;
    start.at = r.right;
    start.pos = r.pos + Scaled(r.up, top);
  } else {
    start.right = {0, 1, 0};
    start.up = {0, 0, 1};
    start.at = {1, 0, 0};
    start.pos = {0, 170, 0};
  }
  UpdateMatrix(&start);
  TransformFrame(frame, &start, kCombineReplace);
  // The mask gives 0..15, and the cast to signed comes before the subtraction so that 0 becomes -7
  // instead of wrapping. Without randomYaw no random number is drawn and the generator does not
  // advance.
  const float a = randomYaw ? float(std::int32_t(NextRandom() & 15u) - 7) : 0.0f;
  const Vec3 xAxis{1, 0, 0}, yAxis{0, 1, 0}, zAxis{0, 0, 1};
  // Each pre-concatenated step works in the axes the earlier steps left, so the order matters: the
  // offset below runs along axes already turned.
  RotateFrame(frame, &xAxis, a - 90, kCombinePreConcat);
  RotateFrame(frame, &zAxis, -90, kCombinePreConcat);
  const Vec3 back{30, 10, 150};
  TranslateFrame(frame, &back, kCombinePreConcat);
  // Turns the camera in place after the move. 180 degrees look back along the 150 units, and the
  // other 11 make up for the 30 sideways (atan(30 / 150) is about 11.3), so it faces roughly the
  // point it started from.
  RotateFrame(frame, &yAxis, 191, kCombinePreConcat);
  MarkFrameDirty(frame);
}

void PlayerPreview::drawBackdrop(int backdrop) const {
  const Matrix* view = GetFrameModelMatrix(camera_.frame());
  // The quad is 128 units square, 400 ahead of the camera and parallel to its view plane, so it
  // follows any yaw that pose chose.
  const Vec3 centre = view->pos + Scaled(view->at, 400);
  const Vec3 up = Scaled(view->up, 64), right = Scaled(view->right, 64);
  const Vec3 corners[4] = {centre + up + right, centre - up + right, centre - up - right, centre + up - right};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  Imm3DVertex v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = {corners[i].x, corners[i].y, corners[i].z, 0, 0, 0, 0xFFFFFFFF, uv[i][0], uv[i][1]};
  std::uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  // Only the address mode is saved and given back. The other states end at the fixed values set
  // below, whatever they were before, and the filter keeps the value set here.
  void* address = nullptr;
  GetRenderState(kRenderStateTextureAddress, &address);
  Raster* texture = backdrop >= 0 && backdrop < kBackdrops ? backdrops_[std::size_t(backdrop)].raster() : nullptr;
  SetState(kRenderStateCullMode, 1);
  SetState(kRenderStateTextureFilter, 4);
  SetState(kRenderStateVertexAlphaEnable, 1);
  // With depth test and depth write off, the quad leaves the depth buffer untouched, so a model
  // drawn afterwards covers it at any distance. It therefore has to be drawn first.
  SetState(kRenderStateZTestEnable, 0);
  SetState(kRenderStateZWriteEnable, 0);
  SetRenderState(kRenderStateTextureRaster, texture);
  // The corners are already in world space, hence the identity.
  Matrix identity{};
  identity.right = {1, 0, 0};
  identity.up = {0, 1, 0};
  identity.at = {0, 0, 1};
  UpdateMatrix(&identity);
  // EndImm3D is called only for a transform that succeeded.
  if (TransformImm3DVertices(v, 4, &identity, kBackdropFlags) != nullptr) {
    RenderImm3DIndexedPrimitive(kPrimitiveTriList, indices, 6);
    EndImm3D();
  }
  SetRenderState(kRenderStateTextureAddress, address);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateCullMode, 2);
  SetRenderState(kRenderStateTextureRaster, nullptr);
}

// The common rectangle only, and only between rasters of one pixel layout: a
// target smaller than the picture or of another depth would otherwise be
// written past its rows, or filled with pixels it cannot read.
void PlayerPreview::copyToTarget() const {
  Raster* from = colour_;
  Raster* to = target_;
  if (from == nullptr || to == nullptr || from == to) return;
  if (GetRasterDepth(from) != GetRasterDepth(to) ||
      (GetRasterFormat(from) & kRasterFormatPixelMask) != (GetRasterFormat(to) & kRasterFormatPixelMask))
    return;
  const std::int32_t rows = std::min(GetRasterHeight(from), GetRasterHeight(to));
  // Bits per pixel are rounded up to whole bytes: 15 or 16 bits take 2 bytes, 32 take 4, so 100
  // pixels of 16 bits make 200 bytes a row.
  const std::int32_t bytes = std::min(GetRasterWidth(from), GetRasterWidth(to)) * ((GetRasterDepth(to) - 1) / 8 + 1);
  if (rows <= 0 || bytes <= 0) return;
  const std::uint8_t* src = LockRaster(from, 0, kRasterLockRead);
  if (src == nullptr) return;
  std::uint8_t* dst = LockRaster(to, 0, kRasterLockWrite);
  // The source is already locked here and must be unlocked on this way out too.
  if (dst == nullptr) {
    UnlockRaster(from);
    return;
  }
  const std::int32_t srcStride = GetRasterStride(from), dstStride = GetRasterStride(to);
  // Copied row by row, since the two strides may differ from each other and from the bytes wanted.
  for (std::int32_t y = 0; y < rows; ++y)
    std::memcpy(dst + std::size_t(y) * std::size_t(dstStride), src + std::size_t(y) * std::size_t(srcStride),
                std::size_t(bytes));
  UnlockRaster(to);
  UnlockRaster(from);
}

int PlayerPreview::renderModel(PlayerModel& model, int backdrop, bool randomYaw) {
  if (!model.isBuilt() || !isCreated()) return 0;
  // Noted before the model leaves its world, so that it can be put back at the end; a model that
  // was in none stays in none.
  World* former = GetGroupWorld(model.body());
  model.removeFromWorld();
  model.addToWorld(world_.world());

  pose(model, randomYaw);
  const RGBA black{0, 0, 0, 255};
  camera_.clear(&black, 3);
  ambient_.addToWorld(world_.world());
  light1_.addToWorld(world_.world());
  light2_.addToWorld(world_.world());
  ambient_.setColour(kAmbient);
  light1_.setColour(kLight1);
  light2_.setColour(kLight2);

  if (target_ != nullptr && colour_ != nullptr) {
    // Alpha 0, unlike the clear above, so pixels that neither the quad nor the model covers stay
    // transparent.
    const RGBA clear{0, 0, 0, 0};
    camera_.clear(&clear, 3);
    if (camera_.beginUpdate()) {
      drawBackdrop(backdrop);
      model.render(false);
      camera_.endUpdate();
      // Copied only after endUpdate, when the drawing is closed and the raster can be locked. If
      // beginUpdate fails, the target keeps its old picture and the cleanup below still runs.
      copyToTarget();
    }
  }

  ambient_.setColour(kBlack);
  light1_.setColour(kBlack);
  light2_.setColour(kBlack);
  // Switches device lights 0 to 7 off so that the studio's lighting does not carry over into the
  // next scene drawn.
  for (int i = 0; i < kDeviceLights; ++i) EnableDeviceLight(std::uint32_t(i), false);
  ambient_.removeFromWorld();
  light1_.removeFromWorld();
  light2_.removeFromWorld();
  model.removeFromWorld();
  if (former != nullptr) model.addToWorld(former);
  return 0;
}
