// Cameras: a view hanging on a frame. Whenever the frame moves, the camera's
// sync callback recomputes its view matrix, the frustum corners and planes in
// world space and the box around them. Rendering into a camera is bracketed
// by its begin- and end-update hooks.
#pragma once

#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"

struct BinaryStream;
struct Camera;

using CameraUpdateHook = Camera* (*)(Camera* camera);

enum CameraProjection : std::int32_t {
  kCameraPerspective = 1,
  kCameraParallel = 2,
};

inline constexpr std::uint8_t kObjectTypeCamera = 4;

struct FrustumPlane {
  Vec3 normal;         // points out of the frustum
  float distance;      // p is outside when normal . p - distance > 0
  std::uint8_t signX;  // 1 where the normal's component is zero or positive
  std::uint8_t signY;
  std::uint8_t signZ;
};

// Frustum plane order.
enum FrustumPlaneIndex : int {
  kFrustumFar = 0,
  kFrustumNear = 1,
};

struct Camera {
  ObjectHeader header;
  FrameObjectLink frameLink;
  std::int32_t projection;
  CameraUpdateHook beginUpdate;
  CameraUpdateHook endUpdate;
  Matrix viewMatrix;  // world to view space
  Raster* frameBuffer;
  Raster* zBuffer;
  Vec2 viewWindow;  // half width and height of the window at distance 1
  Vec2 recipViewWindow;
  Vec2 viewOffset;
  float nearPlane;
  float farPlane;
  float fogPlane;
  float zScale;
  float zShift;
  FrustumPlane frustumPlanes[6];  // far, near, then four sides
  BoundingBox frustumBox;
  Vec3 frustumCorners[8];  // near corners 0-3, then far corners 0-3
};

inline constexpr std::uint32_t kCameraModuleId = 0x405;

// Bytes of the camera struct chunk's body.
inline constexpr std::uint32_t kCameraStructSize = 32;

struct CameraModuleData {
  FreeList* cameras;
};

void* OpenCameraModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseCameraModule(void* instance, std::int32_t offset, std::int32_t size);

Camera* CreateCamera();
Camera* CloneCamera(Camera* camera);
// Also stops the camera being the engine's current camera. Its rasters stay.
bool DestroyCamera(Camera* camera);

inline Camera* SetCameraFrame(Camera* camera, Frame* frame) {
  return static_cast<Camera*>(AttachObjectToFrame(camera, frame));
}
inline Frame* GetCameraFrame(const Camera* camera) { return static_cast<Frame*>(camera->header.frame); }
inline Camera* SetCameraFrameBuffer(Camera* camera, Raster* raster) {
  camera->frameBuffer = raster;
  return camera;
}
inline Camera* SetCameraZBuffer(Camera* camera, Raster* raster) {
  camera->zBuffer = raster;
  return camera;
}
inline Camera* SetCameraFogDistance(Camera* camera, float distance) {
  camera->fogPlane = distance;
  return camera;
}

// Setters refuse (null, camera unchanged) values that would give the camera
// infinite or undefined derived data: a zero view window, near == far, and a
// perspective plane at 0.
Camera* SetCameraViewWindow(Camera* camera, const Vec2* window);
Camera* SetCameraViewOffset(Camera* camera, const Vec2* offset);
Camera* SetCameraNearClipPlane(Camera* camera, float nearPlane);
Camera* SetCameraFarClipPlane(Camera* camera, float farPlane);
Camera* SetCameraProjection(Camera* camera, std::int32_t projection);
Camera* UpdateCameraZScale(Camera* camera);

Camera* BeginCameraUpdate(Camera* camera);
Camera* EndCameraUpdate(Camera* camera);
// A failed begin leaves the current camera as it was; an end always ends the
// camera's turn as current camera, and gives null when the device refused.
Camera* DefaultCameraBeginUpdate(Camera* camera);
Camera* DefaultCameraEndUpdate(Camera* camera);
// flags bit 0 frame buffer, bit 1 z-buffer.
Camera* ClearCamera(Camera* camera, const RGBA* colour, std::int32_t flags);
Camera* ShowCameraRaster(Camera* camera, void* window, std::int32_t flags);

// The sync callback: view matrix, frustum, box from the frame's world matrix.
void* SyncCameraToFrame(void* camera);
Matrix* ComputePerspectiveViewMatrix(Matrix* view, const Matrix* world, const Vec2* window, const Vec2* offset);
Matrix* ComputeParallelViewMatrix(Matrix* view, const Matrix* world, const Vec2* window, const Vec2* offset);

enum FrustumTest : std::int32_t {
  kSphereOutside = 0,
  kSphereCrossing = 1,
  kSphereInside = 2,
};
std::int32_t TestSphereInFrustum(const Camera* camera, const BoundingSphere* sphere);

// Reads the body of a camera chunk (the stream is just after its header).
// With limit (the chunk's length, as FindChunk gave it) the struct and
// extension chunks must lie inside it, and *limit keeps what is left of it.
// On failure nothing stays allocated.
Camera* ReadCamera(BinaryStream* stream, std::uint32_t* limit = nullptr);
