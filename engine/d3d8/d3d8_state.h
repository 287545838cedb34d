// Cached wrappers over the Direct3D 8 device: every state the engine gives
// the device is remembered, and an unchanged value costs no device call. The
// device is never asked for its state. Also the vertex-buffer pool with its
// four rotating dynamic buffers, index buffers, format checks and the frustum
// tests.
#pragma once

#include <cstdint>

#include "engine/core/frame/surface.h"

#include "engine/core/frame/raster.h"
#include "engine/core/maths/bbox.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/d3d8/d3d8_device.h"

struct Camera;
struct Matrix;

// Direct3D transform-state indices 0..259 (view 2, projection 3, world 256).
inline constexpr std::uint32_t kTransformCacheSize = 260;
inline constexpr std::uint32_t kWorldTransform = 256;
// Handles and shaders the cache does not know.
inline constexpr DWORD kUnknownShader = 0xFFFFFFFFu;

// A cached light: the record last sent and whether it is enabled.
struct D3D8CachedLight {
  D3DLIGHT8 light;
  std::int32_t enabled;
};

struct D3D8VertexBufferEntry {
  DWORD vertexFormat;  // 0 for the dynamic buffers
  std::uint32_t size;
  std::int32_t inUse;
  IDirect3DVertexBuffer8* buffer;  // null after a release for reset
  IDirect3DVertexBuffer8** ownerSlot;
  D3D8VertexBufferEntry* next;
};

inline constexpr int kDynamicVertexBufferCount = 4;
inline constexpr std::uint32_t kDynamicVertexBufferSize = 0x40000;

struct D3D8DynamicVertexBuffer {
  std::uint32_t position;  // bytes written since the last discard
  std::uint32_t size;
  IDirect3DVertexBuffer8* buffer;
};

// The cache. Stream and index caches hold `known` false when a failed call
// left the device's value undecided.
struct D3D8StateCache {
  DWORD vertexShader;
  DWORD pixelShader;
  IDirect3DVertexBuffer8* streamBuffer;
  UINT streamStride;
  bool streamKnown;
  IDirect3DIndexBuffer8* indexBuffer;
  UINT baseVertexIndex;
  bool indicesKnown;
  D3DMATRIX* transforms[kTransformCacheSize];
  FreeList* matrixList;
  bool worldIsIdentity;
  D3D8CachedLight* lights;
  std::uint32_t lightCount;
  D3DMATERIAL8 material;
  D3DMATERIAL8 materialTemplate;
  float ambientColour[3];
  // Pool.
  FreeList* poolEntries;
  D3D8VertexBufferEntry* pool;
  D3D8DynamicVertexBuffer dynamic[kDynamicVertexBufferCount];
  std::int32_t currentDynamic;
};

D3D8StateCache& D3D8Cache();

// Forgets every cached value (at start). keepLights: the reset before a
// device reset keeps the light cache.
void ResetDeviceStateCache(bool keepLights = false);
// Frees the transform cache, its free list and the light cache (at stop).
void FreeDeviceStateCache();

void GetDeviceTransform(std::uint32_t index, D3DMATRIX* out);
bool EqualDeviceLights(const D3DLIGHT8* a, const D3DLIGHT8* b);
// Primitives drawn from n vertices (or indices) of a Direct3D primitive type.
UINT DevicePrimitiveCount(D3DPRIMITIVETYPE type, UINT n, bool indexed);

// Pool and dynamic buffers.
bool CreateDynamicVertexBuffers();
void ReturnDynamicVertexBuffers();
bool CreateVertexBufferPool();
void DestroyVertexBufferPool();
// Around a device reset: default-pool buffers go and come back empty; the
// slots of their owners stay empty, for the owner to take and fill a buffer
// again.
void ReleasePoolBuffers();
bool RestorePoolBuffers();

// Format checks on the HAL device of the selected adapter, with the current
// mode's format as adapter format.
bool SupportsDxt();
bool CheckDepthStencilFormat(D3DFORMAT format);
bool CheckTextureFormat(D3DFORMAT format);
bool CheckRenderTargetTextureFormat(D3DFORMAT format);

// The index buffers of immediate 2D and 3D (10000 indices each) with their
// write positions in indices.
inline constexpr UINT kImmIndexBufferIndices = 10000;
struct D3D8ImmIndexBuffers {
  IDirect3DIndexBuffer8* buffer2D;
  UINT position2D;
  IDirect3DIndexBuffer8* buffer3D;
  UINT position3D;
  bool want3D;  // the immediate 3D module is open: restore the 3D buffer after a
                // reset
};
D3D8ImmIndexBuffers& D3D8ImmIndices();
bool CreateImm2DIndexBuffer();
void ReleaseImm2DIndexBuffer();
bool CreateImm3DIndexBuffer();
void ReleaseImm3DIndexBuffer();
// Around a device reset: both go, and come back as they were.
void ReleaseImmIndexBuffersForReset();
bool RestoreImmIndexBuffers();
