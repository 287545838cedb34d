/*
 * Creates, copies, destroys and reads cameras, and derives from each one the view matrix,
 * world-space frustum and depth mapping. The setters that change the view store their values and
 * mark the attached frame dirty; the matrix and frustum follow when the frame system synchronises
 * and calls SyncCameraToFrame. The depth scale and shift don't depend on the frame, so they are
 * recomputed at once when a clip plane or the projection changes. DefaultCameraBeginUpdate
 * synchronises dirty frames before it calls the device, so rendering starts from current data.
 * Cameras come from a free list that exists only between OpenCameraModule and CloseCameraModule.
 */
#include "engine/core/frame/camera.h"

#include <cmath>
#include <cstring>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"

// The free list takes its entry size from this registry when the module opens, so anything that
// enlarges a camera has to be registered before then.
PluginRegistry g_cameraPluginRegistry = MakePluginRegistry(static_cast<std::int32_t>(sizeof(Camera)));

namespace {

// Negative while the module is closed; CameraFreeList then gives null and CreateCamera fails with
// ErrWrongStatus.
std::int32_t s_cameraOffset = -1;

FreeList* CameraFreeList() {
  return s_cameraOffset < 0 ? nullptr : GetEngineModuleData<CameraModuleData>(s_cameraOffset)->cameras;
}

bool CallDevice(StandardFunctionSlot slot, void* first, void* second, std::int32_t third) {
  return GetEngineInstance()->standardFunctions[slot](first, second, third) != 0;
}

// Zero is refused because both StoreViewWindow and ComputeViewMatrix divide by the window size.
// Negative sizes pass.
bool ValidWindow(const Vec2& w) { return w.x != 0 && w.y != 0 && std::isfinite(w.x) && std::isfinite(w.y); }

// Whether depth mapping stays finite: a perspective camera maps 1/depth.
bool ValidDepthRange(std::int32_t projection, float nearPlane, float farPlane) {
  // Equal planes would make the divisor b - a in UpdateCameraZScale zero. A near plane beyond the
  // far one is accepted.
  if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane == farPlane) return false;
  return projection != kCameraPerspective || (nearPlane != 0 && farPlane != 0);
}

// A camera without a frame needs no mark: AttachObjectToFrame marks the frame when one is attached
// later.
void MarkCameraFrame(Camera* camera) {
  if (camera->header.frame != nullptr) MarkFrameDirty(static_cast<Frame*>(camera->header.frame));
}

void StoreViewWindow(Camera* camera, const Vec2& window) {
  camera->viewWindow = window;
  camera->recipViewWindow = {1.0f / window.x, 1.0f / window.y};
}

// Signs of the two window axes for corner k = 0..3.
constexpr float kCornerSx[4] = {1, -1, -1, 1};
// The corners go round the window: (+,+), (-,+), (-,-), (+,-). Consecutive corners share an edge,
// which the side planes in BuildFrustum rely on.
constexpr float kCornerSy[4] = {1, 1, -1, -1};

void SetPlane(FrustumPlane* plane, Vec3 normal, Vec3 through) {
  normal = normal * FastInverseSqrt(DotVec3(normal, normal));
  plane->normal = normal;
  plane->distance = DotVec3(normal, through);
  plane->signX = normal.x >= 0 ? 1 : 0;
  plane->signY = normal.y >= 0 ? 1 : 0;
  plane->signZ = normal.z >= 0 ? 1 : 0;
}

// Needs a current world matrix. The corners come first, because the planes and the box are all
// derived from them.
void BuildFrustum(Camera* camera, const Matrix* world) {
  const Vec3 r = world->right, u = world->up, a = world->at, p = world->pos;
  const Vec2 w = camera->viewWindow, o = camera->viewOffset;
  const float n = camera->nearPlane, f = camera->farPlane;
  Vec3* nearCorner = camera->frustumCorners;
  Vec3* farCorner = camera->frustumCorners + 4;
  if (camera->projection == kCameraParallel) {
    Vec3 local[8];
    for (int k = 0; k < 4; ++k) {
      // The cross-section keeps its size at every depth, while the offset shears it and cancels at
      // distance 1. With w.x = 1 and o.x = 0.5, corner 0 has x = 0.5 at depth 0 and x = 1 at depth
      // 1.
      local[k] = {kCornerSx[k] * w.x - o.x * (1 - n), kCornerSy[k] * w.y + o.y * (1 - n), n};
      local[k + 4] = {kCornerSx[k] * w.x - o.x * (1 - f), kCornerSy[k] * w.y + o.y * (1 - f), f};
    }
    TransformPoints(camera->frustumCorners, local, 8, world);
  } else {
    // p + t is the apex where the four side edges meet, and c is a window corner at distance 1, so
    // scaling c - t by a depth slides along an edge. With an identity world matrix, a 1 by 1
    // window and no offset, near = 0.05 puts corner 0 at (0.05, 0.05, 0.05).
    const Vec3 t = r * -o.x + u * o.y;
    for (int k = 0; k < 4; ++k) {
      const Vec3 c = a + r * (kCornerSx[k] * w.x) + u * (kCornerSy[k] * w.y);
      nearCorner[k] = p + t + (c - t) * n;
      farCorner[k] = p + t + (c - t) * f;
    }
  }

  FrustumPlane* planes = camera->frustumPlanes;
  // The frame's at vector is used without normalising, so it must have unit length for
  // TestSphereInFrustum to compare distances with a radius.
  planes[0].normal = a;
  planes[0].distance = DotVec3(a, farCorner[0]);
  const Vec3 back = a * -1.0f;
  planes[1].normal = back;
  planes[1].distance = DotVec3(back, nearCorner[0]);
  for (int i = 0; i < 2; ++i) {
    const Vec3 normal = planes[i].normal;
    planes[i].signX = normal.x >= 0 ? 1 : 0;
    planes[i].signY = normal.y >= 0 ? 1 : 0;
    planes[i].signZ = normal.z >= 0 ? 1 : 0;
  }
  // The operand order of each cross product decides which way the normal points. With an identity
  // world matrix, a 1 by 1 window, no offset and near < far, plane 2 holds corners 1 and 2 and
  // gets a normal of about (-0.707, 0, -0.707), pointing out of the frustum. Planes 3, 4 and 5
  // hold corner pairs 0-1, 3-0 and 2-3.
  SetPlane(&planes[2], CrossVec3(nearCorner[1] - farCorner[1], farCorner[2] - farCorner[1]), nearCorner[1]);
  SetPlane(&planes[3], CrossVec3(farCorner[0] - farCorner[1], nearCorner[1] - farCorner[1]), nearCorner[1]);
  if (camera->projection == kCameraParallel) {
    // Opposite sides are parallel.
    SetPlane(&planes[4], planes[2].normal * -1.0f, nearCorner[3]);
    SetPlane(&planes[5], planes[3].normal * -1.0f, nearCorner[3]);
  } else {
    SetPlane(&planes[4], CrossVec3(nearCorner[3] - farCorner[3], farCorner[0] - farCorner[3]), nearCorner[3]);
    SetPlane(&planes[5], CrossVec3(farCorner[2] - farCorner[3], nearCorner[3] - farCorner[3]), nearCorner[3]);
  }
  CalculateBoundingBox(&camera->frustumBox, camera->frustumCorners, 8);
}

// The view matrix's columns go down its rows: column c is (right[c], up[c], at[c]).
void SetColumn(Matrix* m, int c, Vec3 column, float position) {
  // Indexing starts at each row's x and reaches y and z from there, so c must stay within 0..2.
  float* rows[4] = {&m->right.x, &m->up.x, &m->at.x, &m->pos.x};
  rows[0][c] = column.x;
  rows[1][c] = column.y;
  rows[2][c] = column.z;
  rows[3][c] = position;
}

// Maps world points so that the window spans 0..1 on both axes, after division by depth for a
// perspective camera. The x scale is negative, so points towards the right vector land near 0.
// With window x = 1, no offset and a point 2 along right and 4 along at, x is 0.5 * 4 - 0.5 * 2 =
// 1, and 1 / 4 gives 0.25. The offset cancels at depth 1.
Matrix* ComputeViewMatrix(Matrix* view, const Matrix* world, const Vec2* window, const Vec2* offset, bool perspective) {
  const Vec3 r = world->right, u = world->up, a = world->at, p = world->pos;
  const float ex = -0.5f / window->x;
  const float fx = perspective ? 0.5f - ex * offset->x : -ex * offset->x;
  const Vec3 cx = r * ex + a * fx;
  SetColumn(view, 0, cx, 0.5f - (fx + DotVec3(cx, p)));
  const float ey = -0.5f / window->y;
  const float fy = perspective ? ey * offset->y + 0.5f : ey * offset->y;
  const Vec3 cy = u * ey + a * fy;
  SetColumn(view, 1, cy, 0.5f - (fy + DotVec3(cy, p)));
  // The third column yields plain depth along the at vector, measured from the camera's position.
  SetColumn(view, 2, a, -DotVec3(a, p));
  return OptimizeMatrix(view, nullptr);
}

// Clears only the base struct; plug-in data behind it is left to ConstructPlugins. The projection
// and both clip planes must be set before UpdateCameraZScale reads them.
Camera* InitCamera(Camera* camera) {
  std::memset(camera, 0, sizeof *camera);
  camera->header.type = kObjectTypeCamera;
  InitFrameObjectLink(camera, SyncCameraToFrame);
  camera->projection = kCameraPerspective;
  camera->beginUpdate = DefaultCameraBeginUpdate;
  camera->endUpdate = DefaultCameraEndUpdate;
  StoreViewWindow(camera, {1, 1});
  camera->viewOffset = {0, 0};
  camera->nearPlane = 0.05f;
  camera->farPlane = 10.0f;
  camera->fogPlane = 5.0f;
  UpdateCameraZScale(camera);
  camera->viewMatrix.flags = 0;
  return camera;
}

// Copying avoids any alignment demand on the byte buffer. The bytes are taken in the host's order.
float FloatAt(const std::uint8_t* bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

}  // namespace

void* OpenCameraModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<CameraModuleData>(instance, offset);
  data->cameras = CreateFreeList(g_cameraPluginRegistry.size, 4, 4);
  if (data->cameras == nullptr) return nullptr;
  // Set only once the list exists, so a failed open leaves CreateCamera refusing.
  s_cameraOffset = offset;
  return instance;
}

// Accepts a null list. Neither plug-in destructors nor frame detaching run here for cameras that
// are still alive.
void* CloseCameraModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<CameraModuleData>(instance, offset);
  if (data->cameras != nullptr) DestroyFreeList(data->cameras);
  data->cameras = nullptr;
  // The cameras went with their list; none may stay current.
  static_cast<EngineInstance*>(instance)->currentCamera = nullptr;
  s_cameraOffset = -1;
  return instance;
}

Camera* CreateCamera() {
  FreeList* list = CameraFreeList();
  if (list == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* camera = static_cast<Camera*>(EngineAllocEntry(list));
  if (camera == nullptr) return nullptr;
  InitCamera(camera);
  // Until the plug-ins are constructed the camera has no frame, so on failure handing back the
  // entry is enough.
  if (ConstructPlugins(&g_cameraPluginRegistry, camera) == nullptr) {
    EngineFreeEntry(list, camera);
    return nullptr;
  }
  return camera;
}

// The copy shares the source's frame and rasters rather than duplicating them. The view matrix and
// frustum are not copied: attaching marks the frame dirty, so the next synchronisation fills them
// in.
Camera* CloneCamera(Camera* camera) {
  if (camera == nullptr) {
    return SetError(ErrNullArgument);
  }
  Camera* copy = CreateCamera();
  if (copy == nullptr) return nullptr;
  if (camera->header.frame != nullptr) AttachObjectToFrame(copy, static_cast<Frame*>(camera->header.frame));
  copy->beginUpdate = camera->beginUpdate;
  copy->endUpdate = camera->endUpdate;
  copy->viewWindow = camera->viewWindow;
  copy->recipViewWindow = camera->recipViewWindow;
  copy->viewOffset = camera->viewOffset;
  copy->nearPlane = camera->nearPlane;
  copy->farPlane = camera->farPlane;
  copy->fogPlane = camera->fogPlane;
  copy->frameBuffer = camera->frameBuffer;
  copy->zBuffer = camera->zBuffer;
  copy->projection = camera->projection;
  UpdateCameraZScale(copy);
  // Runs last, so plug-in copy hooks find the copy's own fields already filled in.
  CopyPlugins(&g_cameraPluginRegistry, copy, camera);
  return copy;
}

bool DestroyCamera(Camera* camera) {
  if (camera == nullptr) {
    return SetError(ErrNullArgument);
  }
  // Plug-in destructors run first, while the camera is still linked to its frame. The link and the
  // current-camera pointer must both be gone before the entry returns to the list.
  DestructPlugins(&g_cameraPluginRegistry, camera);
  DetachObjectFromFrame(camera);
  EngineInstance* instance = GetEngineInstance();
  if (instance->currentCamera == camera) instance->currentCamera = nullptr;
  EngineFreeEntry(CameraFreeList(), camera);
  return true;
}

Camera* SetCameraViewWindow(Camera* camera, const Vec2* window) {
  if (!ValidWindow(*window)) return SetError(ErrBadMode);  // invalid view window
  StoreViewWindow(camera, *window);
  MarkCameraFrame(camera);
  return camera;
}

Camera* SetCameraViewOffset(Camera* camera, const Vec2* offset) {
  camera->viewOffset = *offset;
  MarkCameraFrame(camera);
  return camera;
}

Camera* SetCameraNearClipPlane(Camera* camera, float nearPlane) {
  // The new value is checked against the present far plane, so the order matters when both move.
  // Going from 0.05 and 10 to 10 and 100, the far plane has to be set first, or near would equal
  // far and be refused.
  if (!ValidDepthRange(camera->projection, nearPlane, camera->farPlane))
    return SetError(ErrBadMode);  // invalid near clip plane
  camera->nearPlane = nearPlane;
  UpdateCameraZScale(camera);
  MarkCameraFrame(camera);
  return camera;
}

Camera* SetCameraFarClipPlane(Camera* camera, float farPlane) {
  if (!ValidDepthRange(camera->projection, camera->nearPlane, farPlane))
    return SetError(ErrBadMode);  // invalid far clip plane
  camera->farPlane = farPlane;
  UpdateCameraZScale(camera);
  MarkCameraFrame(camera);
  return camera;
}

Camera* SetCameraProjection(Camera* camera, std::int32_t projection) {
  if (projection != kCameraPerspective && projection != kCameraParallel) {
    return SetError(ErrBadMode);  // invalid projection type specified
  }
  // A parallel camera may have a plane at 0, which a perspective one can't, so switching to
  // perspective can fail until that plane is moved.
  if (!ValidDepthRange(projection, camera->nearPlane, camera->farPlane))
    return SetError(ErrBadMode);  // invalid clip planes
  camera->projection = projection;
  MarkCameraFrame(camera);
  UpdateCameraZScale(camera);
  return camera;
}

// Solves screen z = zScale * d + zShift, where d is the depth for a parallel camera and 1/depth
// otherwise, so that near and far land just inside the screen's z range. For a screen range of
// 0..1 and planes 0.05 and 10, a = 20 and b = 0.1, giving zScale of about -0.05024 and zShift of
// about 1.00492; near then maps to 0.0001 and far to 0.9999.
Camera* UpdateCameraZScale(Camera* camera) {
  const float n = GetNearScreenZ();
  const float f = GetFarScreenZ();
  float a = camera->nearPlane;
  float b = camera->farPlane;
  if (camera->projection != kCameraParallel) {
    a = 1.0f / a;
    b = 1.0f / b;
  }
  // A degenerate range keeps the last good mapping rather than infinities.
  if (!std::isfinite(a) || !std::isfinite(b) || a == b) return camera;
  // The margin is one ten-thousandth of the range at each end.
  const float m = (f - n) * 0.0001f;
  camera->zScale = ((f - m) - (n + m)) / (b - a);
  camera->zShift = ((n + m) + (f - m) - camera->zScale * (a + b)) * 0.5f;
  return camera;
}

Camera* BeginCameraUpdate(Camera* camera) { return camera->beginUpdate(camera); }
Camera* EndCameraUpdate(Camera* camera) { return camera->endUpdate(camera); }

Camera* DefaultCameraBeginUpdate(Camera* camera) {
  RunDrawBarrier();
  EngineInstance* instance = GetEngineInstance();
  Camera* previous = instance->currentCamera;
  // Set before the frames synchronise and the device is called, so the old value is kept to put
  // back if the device refuses.
  instance->currentCamera = camera;
  SyncDirtyFrames();
  if (!CallDevice(StdBeginCameraUpdate, nullptr, camera, 0)) {
    instance->currentCamera = previous;
    return nullptr;
  }
  return camera;
}

Camera* DefaultCameraEndUpdate(Camera* camera) {
  RunDrawBarrier();
  const bool ok = CallDevice(StdEndCameraUpdate, nullptr, camera, 0);
  EngineInstance* instance = GetEngineInstance();
  // Another camera may have become current in the meantime; its turn is left alone.
  if (instance->currentCamera == camera) instance->currentCamera = nullptr;
  return ok ? camera : nullptr;
}

Camera* ClearCamera(Camera* camera, const RGBA* colour, std::int32_t flags) {
  RunDrawBarrier();
  // The camera goes in the first argument here, unlike in the begin and end calls. The cast is
  // needed only because the slot takes plain void pointers.
  return CallDevice(StdClearCamera, camera, const_cast<RGBA*>(colour), flags) ? camera : nullptr;
}

Camera* ShowCameraRaster(Camera* camera, void* window, std::int32_t flags) {
  return ShowRaster(camera->frameBuffer, window, flags) != nullptr ? camera : nullptr;
}

Matrix* ComputePerspectiveViewMatrix(Matrix* view, const Matrix* world, const Vec2* window, const Vec2* offset) {
  return ComputeViewMatrix(view, world, window, offset, true);
}

Matrix* ComputeParallelViewMatrix(Matrix* view, const Matrix* world, const Vec2* window, const Vec2* offset) {
  return ComputeViewMatrix(view, world, window, offset, false);
}

void* SyncCameraToFrame(void* object) {
  auto* camera = static_cast<Camera*>(object);
  const auto* frame = static_cast<const Frame*>(camera->header.frame);
  if (frame == nullptr) return camera;
  // The frame walk recomputes a frame's world matrix before calling its objects, so it can be read
  // directly here.
  const Matrix* world = &frame->world;
  ComputeViewMatrix(&camera->viewMatrix, world, &camera->viewWindow, &camera->viewOffset,
                    camera->projection != kCameraParallel);
  BuildFrustum(camera, world);
  return camera;
}

// Uses the planes from the last synchronisation. For a far plane at depth 10 and a radius of 1, a
// centre at depth 11.5 gives d = 1.5 and is outside, 10.5 gives 0.5 and crosses, and 8 gives -2
// and is inside as far as that plane goes. Each plane is tested alone, so a sphere just beyond an
// edge or corner can still be reported as crossing.
std::int32_t TestSphereInFrustum(const Camera* camera, const BoundingSphere* sphere) {
  std::int32_t result = kSphereInside;
  for (const FrustumPlane& plane : camera->frustumPlanes) {
    const float d = DotVec3(plane.normal, sphere->centre) - plane.distance;
    if (d > sphere->radius) return kSphereOutside;
    if (d > -sphere->radius) result = kSphereCrossing;
  }
  return result;
}

Camera* ReadCamera(BinaryStream* stream, std::uint32_t* limit) {
  if (stream == nullptr) {
    return SetError(ErrNullArgument);
  }
  std::uint32_t length = 0;
  std::uint32_t version = 0;
  if (!FindChunk(stream, kChunkStruct, &length, &version, limit)) return nullptr;
  // Can't wrap below zero: FindChunk has already charged the header and made sure the body fits.
  if (limit != nullptr) *limit -= length;
  // The format's struct has 32 bytes; what a longer one carries is skipped.
  std::uint8_t bytes[kCameraStructSize] = {};
  // Fields missing from a shorter struct stay zero. With 28 bytes or fewer the projection reads as
  // 0 and the camera is refused below.
  const std::uint32_t wanted = length < kCameraStructSize ? length : kCameraStructSize;
  if (ReadStream(stream, bytes, wanted) != wanted) return nullptr;
  if (length > kCameraStructSize && SkipStream(stream, length - kCameraStructSize) == nullptr) return nullptr;

  const Vec2 window{FloatAt(bytes, 0), FloatAt(bytes, 4)};
  const Vec2 offset{FloatAt(bytes, 8), FloatAt(bytes, 12)};
  const float nearPlane = FloatAt(bytes, 16);
  const float farPlane = FloatAt(bytes, 20);
  const float fog = FloatAt(bytes, 24);
  std::int32_t projection;
  std::memcpy(&projection, bytes + 28, sizeof projection);
  // All values are checked before a camera is created, so a refusal has nothing to release.
  if (!ValidWindow(window) || !std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(fog)) {
    return SetError(ErrBadMode);  // invalid camera view
  }
  if (projection != kCameraPerspective && projection != kCameraParallel) {
    return SetError(ErrBadMode);  // invalid projection type specified
  }
  if (!ValidDepthRange(projection, nearPlane, farPlane)) return SetError(ErrBadMode);  // invalid clip planes

  Camera* camera = CreateCamera();
  if (camera == nullptr) return nullptr;
  // Plug-in readers run while the camera still holds the defaults from InitCamera, not the values
  // just read.
  if (ReadPluginData(&g_cameraPluginRegistry, stream, camera, limit) == nullptr) {
    DestroyCamera(camera);
    return nullptr;
  }
  // Applied together: the values were checked as a set, and one at a time a
  // near plane could meet the default far plane on the way.
  StoreViewWindow(camera, window);
  camera->viewOffset = offset;
  camera->nearPlane = nearPlane;
  camera->farPlane = farPlane;
  camera->fogPlane = fog;
  camera->projection = projection;
  // Follows both planes and the projection, which it reads. No frame is attached yet, so the
  // matrix and frustum wait until the caller attaches one.
  UpdateCameraZScale(camera);
  return camera;
}
