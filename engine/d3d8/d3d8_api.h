// What the device layer offers the layers above it: the device halves of the
// world, skinning and material-effects pipelines draw through these calls
// alone. Every state they set goes through the layer's caches, so an
// unchanged value costs no device call and the layer knows what the device
// holds after a draw that set states by hand.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/frame/surface.h"
#include "engine/core/maths/bbox.h"
#include "platform/d3d8/d3d8.h"

struct Camera;
struct Matrix;

// ---- the device
// Null while no device is open.
IDirect3DDevice8* GetD3D8Device();
const D3DCAPS8* GetDeviceCaps();
inline bool HasHardwareTnl() { return (GetDeviceCaps()->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0; }
bool IsSseAvailable();

// ---- shaders, streams, transforms, lights and material
bool SetDeviceVertexShader(DWORD shader);
bool SetDevicePixelShader(DWORD shader);
bool SetDeviceStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride);
bool SetDeviceIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex);
// matrix: 16 floats, or null for the identity. Indices from 260 are refused.
bool SetDeviceTransform(std::uint32_t index, const D3DMATRIX* matrix);
bool SetDeviceWorldMatrix(const Matrix* matrix);
bool SetDeviceMaterial(const RGBA* colour, const SurfaceProperties* properties, bool modulate);
// The ambient colour (red, green, blue) that the next material takes.
float* DeviceAmbientColour();
bool SetDeviceLight(std::uint32_t index, const D3DLIGHT8* light);
bool EnableDeviceLight(std::uint32_t index, bool enable);

// ---- draws
bool DrawDeviceIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                UINT indexCount);
bool DrawDevicePrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT vertexCount);

// ---- buffers
// Space for vertexCount vertices in one of the rotating dynamic buffers.
bool LockDynamicVertexBuffer(UINT stride, UINT vertexCount, IDirect3DVertexBuffer8** buffer, void** data,
                             UINT* baseVertexIndex);
bool UnlockVertexBuffer(IDirect3DVertexBuffer8* buffer);
// A pooled buffer for an owner that keeps it in *ownerSlot; a device reset
// empties the slot, for the owner to take and fill a buffer again.
bool AcquireVertexBuffer(DWORD vertexFormat, std::uint32_t size, IDirect3DVertexBuffer8** ownerSlot);
struct D3D8VertexBufferEntry;
D3D8VertexBufferEntry* ReturnVertexBuffer(IDirect3DVertexBuffer8* buffer);
bool CreateDeviceIndexBuffer(UINT indexCount, IDirect3DIndexBuffer8** buffer);

// ---- pixel shaders
bool CreateDevicePixelShader(const DWORD* byteCode, DWORD* handle);
HRESULT DeleteDevicePixelShader(DWORD handle);
bool SetDevicePixelShaderConstant(DWORD first, const void* data, DWORD count);

// ---- frustum tests: true when the volume lies wholly inside all six planes
// (touching a plane counts as inside).
bool IsSphereInCameraFrustum(const Camera* camera, const BoundingSphere* sphere);
bool IsBoxInCameraFrustum(const Camera* camera, const BoundingBox* box);

// ---- deferred render states (numbers 0..179; stages 0..3, types 0..31)
bool SetDeviceRenderState(std::uint32_t state, DWORD value);
bool GetDeviceRenderState(std::uint32_t state, DWORD* value);
bool SetDeviceTextureStageState(std::uint32_t stage, std::uint32_t type, DWORD value);
void FlushDeviceRenderStates();

// ---- the engine's states, each kept; a setter does nothing when the value is
// the one kept.
// What a stage needs of a texture: its raster (may be null) and its filter
// and addressing word (bits 0-7 filter mode, 8-11 address U, 12-15 address V).
struct D3D8TextureParts {
  Raster* raster;
  std::uint32_t filterAddressing;
};
// Null unsets the stage.
bool SetDeviceTexture(const D3D8TextureParts* texture, std::uint32_t stage);
Raster* GetDeviceStageRaster(std::uint32_t stage);
bool SetDeviceSrcBlend(std::uint32_t blend);
bool SetDeviceDestBlend(std::uint32_t blend);
bool SetDeviceZWrite(bool on);
bool GetDeviceZWrite();
bool SetDeviceVertexAlpha(bool on);
bool GetDeviceVertexAlpha();
bool SetDeviceFogColour(std::uint32_t colour);
std::uint32_t GetDeviceFogColour();
// Blending, alpha test and stage 0's alpha operation as the kept vertex and
// texture alpha ask, after a draw that set them by hand.
void ResendDeviceAlphaStates();

// ---- rasters
// Set by the owner of a texture raster that must be drawn in a pass of its
// own: two different rasters that both carry it are never combined in one
// multi-texture pass, and the drawing falls back to blended passes. The
// device never sets or clears it.
inline constexpr std::uint8_t kRasterSeparatePass = 0x20;
std::uint8_t HasRasterAlpha(const Raster* raster);
