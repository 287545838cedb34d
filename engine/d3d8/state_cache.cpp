// The cached device-state wrappers, the format checks and the frustum tests.
#include <cstring>
#include <initializer_list>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/matrix.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// The layer's one record of what the device was last told. The setters below compare a request
// with it and skip the device call when nothing would change, so a state sent straight to the
// device elsewhere leaves the record stale until ResetDeviceStateCache runs.
D3D8StateCache s_cache{};

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// Exact float comparison: 0 and -0 count as equal, and a NaN equals nothing, so a matrix that
// contains one is sent each time.
bool EqualMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (a.m[r][c] != b.m[r][c]) return false;
    }
  }
  return true;
}

IDirect3DDevice8* Device() { return D3D8().device; }

// Must run before the matrix list is purged or destroyed, because the entries belong to that list.
// Afterwards each slot is null, which the rest of the code reads as "device value unknown".
void ReturnCachedTransforms() {
  for (D3DMATRIX*& m : s_cache.transforms) {
    if (m != nullptr && s_cache.matrixList != nullptr) EngineFreeEntry(s_cache.matrixList, m);
    m = nullptr;
  }
}

void FreeLights() {
  EngineFree(s_cache.lights);
  s_cache.lights = nullptr;
  s_cache.lightCount = 0;
}

// Fetches the slot's matrix, allocating it on first use. A fresh entry has no meaningful contents
// until the caller fills it, and the result is null when there is no list or the allocation fails.
// The index is not checked here.
D3DMATRIX* CacheEntry(std::uint32_t index) {
  D3DMATRIX*& m = s_cache.transforms[index];
  if (m == nullptr && s_cache.matrixList != nullptr) m = static_cast<D3DMATRIX*>(EngineAllocEntry(s_cache.matrixList));
  return m;
}

// The one route by which transforms reach the device. The entry is obtained first, so a matrix
// that could not be remembered is not sent either, and it is written only after the device has
// accepted the matrix.
bool SendTransform(std::uint32_t index, const D3DMATRIX& matrix) {
  D3DMATRIX* entry = CacheEntry(index);
  if (entry == nullptr) return false;
  if (FAILED(Device()->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(index), &matrix))) {
    // Unknown now: a later set of the same matrix must reach the device.
    EngineFreeEntry(s_cache.matrixList, entry);
    s_cache.transforms[index] = nullptr;
    if (index == kWorldTransform) s_cache.worldIsIdentity = false;
    return false;
  }
  *entry = matrix;
  // Kept in step with the world slot, so that SetDeviceWorldMatrix can skip a repeated identity
  // without comparing sixteen floats.
  if (index == kWorldTransform) s_cache.worldIsIdentity = EqualMatrices(matrix, kIdentity);
  return true;
}

bool FrustumReady(const Camera* camera) { return camera != nullptr; }

}  // namespace

D3D8StateCache& D3D8Cache() { return s_cache; }
// Gives direct access to the cached colour. A change takes effect at the next SetDeviceMaterial
// call, which multiplies it into the material's ambient term; ResetDeviceStateCache leaves it as
// it is.
float* DeviceAmbientColour() { return s_cache.ambientColour; }

// Forgets what the device holds, so that the next request for shaders, stream or indices is sent
// whatever its value. It also creates the matrix list, without which no transform can be set. With
// keepLights the light array and its enabled flags survive.
void ResetDeviceStateCache(bool keepLights) {
  s_cache.vertexShader = kUnknownShader;
  s_cache.pixelShader = kUnknownShader;
  s_cache.streamBuffer = nullptr;
  s_cache.streamStride = 0;
  s_cache.streamKnown = false;
  s_cache.indexBuffer = nullptr;
  s_cache.baseVertexIndex = 0;
  s_cache.indicesKnown = false;
  // Entries go back before the list is purged below; the slots would otherwise keep pointers into
  // purged storage.
  ReturnCachedTransforms();
  if (s_cache.matrixList == nullptr)
    s_cache.matrixList = CreateFreeList(sizeof(D3DMATRIX), 15, 16);
  else
    PurgeFreeList(s_cache.matrixList);
  if (D3DMATRIX* world = CacheEntry(kWorldTransform)) *world = kIdentity;
  // Left false although the world slot was just filled with identity: the first identity request
  // through SetDeviceWorldMatrix then still reaches the device.
  s_cache.worldIsIdentity = false;
  if (!keepLights) FreeLights();
  std::memset(&s_cache.material, 0, sizeof s_cache.material);
  // The template supplies the material members that SetDeviceMaterial does not compute: opaque
  // black specular and emissive, and no specular power.
  s_cache.materialTemplate = {};
  s_cache.materialTemplate.Specular = {0, 0, 0, 1};
  s_cache.materialTemplate.Emissive = {0, 0, 0, 1};
  s_cache.materialTemplate.Power = 0;
}

// Entries first, then the list that owns them. Setting a transform that is not cached fails from
// here on, until ResetDeviceStateCache builds a new list.
void FreeDeviceStateCache() {
  ReturnCachedTransforms();
  if (s_cache.matrixList != nullptr) DestroyFreeList(s_cache.matrixList);
  s_cache.matrixList = nullptr;
  FreeLights();
}

bool SetDeviceVertexShader(DWORD shader) {
  // The second condition matters after a reset or a failed call, when the cache itself holds
  // kUnknownShader: a request for that same value must not pass as already set.
  if (s_cache.vertexShader == shader && shader != kUnknownShader) return true;
  if (FAILED(Device()->SetVertexShader(shader))) {
    s_cache.vertexShader = kUnknownShader;
    return false;
  }
  s_cache.vertexShader = shader;
  return true;
}

bool SetDevicePixelShader(DWORD shader) {
  if (s_cache.pixelShader == shader && shader != kUnknownShader) return true;
  if (FAILED(Device()->SetPixelShader(shader))) {
    s_cache.pixelShader = kUnknownShader;
    return false;
  }
  s_cache.pixelShader = shader;
  return true;
}

// A failed call leaves the cache unknown, so the next call is sent again.
bool SetDeviceStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (s_cache.streamKnown && s_cache.streamBuffer == buffer && s_cache.streamStride == stride) return true;
  const bool ok = SUCCEEDED(Device()->SetStreamSource(stream, buffer, stride));
  s_cache.streamBuffer = buffer;
  s_cache.streamStride = stride;
  s_cache.streamKnown = ok;
  return ok;
}

// Buffer and base index form one device setting, so a change of either sends both. A failed call
// is remembered as unknown, as for the stream source.
bool SetDeviceIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  if (s_cache.indicesKnown && s_cache.indexBuffer == buffer && s_cache.baseVertexIndex == baseVertexIndex) return true;
  const bool ok = SUCCEEDED(Device()->SetIndices(buffer, baseVertexIndex));
  s_cache.indexBuffer = buffer;
  s_cache.baseVertexIndex = baseVertexIndex;
  s_cache.indicesKnown = ok;
  return ok;
}

// A null matrix stands for identity. Indices outside the cache are refused, which is the bounds
// check that CacheEntry and SendTransform rely on.
bool SetDeviceTransform(std::uint32_t index, const D3DMATRIX* matrix) {
  if (index >= kTransformCacheSize) return false;
  const D3DMATRIX& wanted = matrix != nullptr ? *matrix : kIdentity;
  const D3DMATRIX* cached = s_cache.transforms[index];
  if (cached != nullptr && EqualMatrices(*cached, wanted)) {
    if (index == kWorldTransform) s_cache.worldIsIdentity = matrix == nullptr || EqualMatrices(wanted, kIdentity);
    return true;
  }
  return SendTransform(index, wanted);
}

// Answers from the cache and does not ask the device. A slot that was never set, was forgotten
// after a failure or lies out of range reads as identity.
void GetDeviceTransform(std::uint32_t index, D3DMATRIX* out) {
  if (out == nullptr) return;
  const D3DMATRIX* cached = index < kTransformCacheSize ? s_cache.transforms[index] : nullptr;
  *out = cached != nullptr ? *cached : kIdentity;
}

// Takes an engine matrix, unlike SetDeviceTransform. Null or the identity flag selects the short
// path, where the flag alone is trusted and the vectors are not read.
bool SetDeviceWorldMatrix(const Matrix* matrix) {
  if (matrix == nullptr || (matrix->flags & kMatrixIdentity)) {
    if (s_cache.worldIsIdentity) return true;
    return SendTransform(kWorldTransform, kIdentity);
  }
  // The engine matrix keeps flags and padding beside its four vectors, so the fourth column is
  // written out as 0, 0, 0, 1. Right, up, at and position become rows 0 to 3, with the translation
  // in the last row.
  const D3DMATRIX m = {
      {{matrix->right.x, matrix->right.y, matrix->right.z, 0, matrix->up.x, matrix->up.y, matrix->up.z, 0, matrix->at.x,
        matrix->at.y, matrix->at.z, 0, matrix->pos.x, matrix->pos.y, matrix->pos.z, 1}}};
  const D3DMATRIX* cached = s_cache.transforms[kWorldTransform];
  if (!s_cache.worldIsIdentity && cached != nullptr && EqualMatrices(*cached, m)) return true;
  return SendTransform(kWorldTransform, m);
}

// Derives diffuse and ambient from the surface properties, the global ambient colour and, when
// modulating, the object's colour. Specular, emissive and power come from the template.
bool SetDeviceMaterial(const RGBA* colour, const SurfaceProperties* properties, bool modulate) {
  if (colour == nullptr || properties == nullptr) return false;
  constexpr float k = 1.0f / 255.0f;
  D3DMATERIAL8 m = s_cache.materialTemplate;
  const float* ambient = s_cache.ambientColour;
  // Full white would multiply by one, so it takes the cheaper branch below.
  const bool white = colour->red == 255 && colour->green == 255 && colour->blue == 255 && colour->alpha == 255;
  if (modulate && !white) {
    // The byte-to-unit scale is folded into the factor once. With a diffuse property of 0.5 and
    // red 128, d is 0.5 / 255 and the red term is about 0.251. Alpha is scaled but not weighted by
    // the property.
    const float d = properties->diffuse * k;
    m.Diffuse = {d * colour->red, d * colour->green, d * colour->blue, k * colour->alpha};
    const float a = k * properties->ambient;
    m.Ambient = {colour->red * ambient[0] * a, colour->green * ambient[1] * a, colour->blue * ambient[2] * a,
                 k * colour->alpha};
  } else {
    const float d = properties->diffuse;
    m.Diffuse = {d, d, d, 1};
    const float a = properties->ambient;
    if (a == 1.0f)
      m.Ambient = {ambient[0], ambient[1], ambient[2], 1};
    else
      m.Ambient = {ambient[0] * a, ambient[1] * a, ambient[2] * a, 1};
  }
  // Compares the two computed colours bit for bit; the other members come from the template and
  // take no part.
  if (std::memcmp(&m.Diffuse, &s_cache.material.Diffuse, sizeof m.Diffuse) == 0 &&
      std::memcmp(&m.Ambient, &s_cache.material.Ambient, sizeof m.Ambient) == 0) {
    return true;
  }
  if (FAILED(Device()->SetMaterial(&m))) {
    // Zeroed diffuse never matches a real material bit for bit once sent.
    std::memset(&s_cache.material, 0xFF, sizeof s_cache.material);
    return false;
  }
  s_cache.material = m;
  return true;
}

// Type and diffuse colour are compared first, then the geometry that the type uses: direction for
// a directional light, position and range for a point light, both plus the cone angles for a spot.
// Members not named here do not affect the answer. Both pointers must be valid.
bool EqualDeviceLights(const D3DLIGHT8* a, const D3DLIGHT8* b) {
  if (a->Type != b->Type || a->Diffuse.r != b->Diffuse.r || a->Diffuse.g != b->Diffuse.g ||
      a->Diffuse.b != b->Diffuse.b) {
    return false;
  }
  auto same = [](const D3DVECTOR& p, const D3DVECTOR& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
  switch (a->Type) {
    case D3DLIGHT_DIRECTIONAL: return same(a->Direction, b->Direction);
    case D3DLIGHT_POINT: return same(a->Position, b->Position) && a->Range == b->Range;
    case D3DLIGHT_SPOT:
      return same(a->Position, b->Position) && same(a->Direction, b->Direction) && a->Range == b->Range &&
             a->Theta == b->Theta && a->Phi == b->Phi;
    default: return true;
  }
}

bool SetDeviceLight(std::uint32_t index, const D3DLIGHT8* light) {
  if (light == nullptr) return false;
  if (index >= s_cache.lightCount) {
    // The array grows to just past the index: with 2 lights known and index 5 it becomes 6 long
    // and entries 2 to 5 are cleared. A cleared entry has type 0 and is disabled. The comparison
    // is skipped for a light that was not in the array before.
    const std::size_t count = std::size_t{index} + 1;
    // Held in a local until it is known to be non-null, so that a failed allocation leaves the
    // cached pointer and count unchanged.
    auto* grown = static_cast<D3D8CachedLight*>(EngineRealloc(s_cache.lights, count * sizeof(D3D8CachedLight)));
    if (grown == nullptr) {
      return SetError(ErrOutOfMemory);
    }
    for (std::size_t i = s_cache.lightCount; i < count; ++i) {
      std::memset(&grown[i], 0, sizeof grown[i]);
    }
    s_cache.lights = grown;
    s_cache.lightCount = static_cast<std::uint32_t>(count);
  } else if (EqualDeviceLights(&s_cache.lights[index].light, light)) {
    return true;
  }
  const bool ok = SUCCEEDED(Device()->SetLight(index, light));
  if (ok)
    s_cache.lights[index].light = *light;
  else
    std::memset(&s_cache.lights[index].light, 0,
                sizeof(D3DLIGHT8));  // type 0 never compares equal
  return ok;
}

// Only lights that were set are known; the count itself is past the array.
bool EnableDeviceLight(std::uint32_t index, bool enable) {
  if (index >= s_cache.lightCount) return true;
  D3D8CachedLight& cached = s_cache.lights[index];
  // The flag is stored as a number, so it is turned into a bool before comparing. It changes only
  // after the device has agreed, which lets a failed call be tried again.
  if ((cached.enabled != 0) == enable) return true;
  if (FAILED(Device()->LightEnable(index, enable ? TRUE : FALSE))) return false;
  cached.enabled = enable ? 1 : 0;
  return true;
}

// Converts a vertex or index count to the primitive count Direct3D expects; leftovers are dropped.
// Seven indices make 2 triangles as a list and 5 as a strip or fan. Indexed point lists give 0,
// since Direct3D 8 does not draw them.
UINT DevicePrimitiveCount(D3DPRIMITIVETYPE type, UINT n, bool indexed) {
  switch (type) {
    case D3DPT_POINTLIST: return indexed ? 0 : n;
    case D3DPT_LINELIST: return n / 2;
    case D3DPT_LINESTRIP: return n > 0 ? n - 1 : 0;
    case D3DPT_TRIANGLELIST: return n / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n > 2 ? n - 2 : 0;
    default: return 0;
  }
}

bool DrawDeviceIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                UINT indexCount) {
  // Render states are held back until a draw, so they must be flushed before the device call. The
  // flush happens even when the count turns out too small to draw, in which case the result is
  // false.
  FlushDeviceRenderStates();
  const UINT primitives = DevicePrimitiveCount(type, indexCount, true);
  if (primitives == 0) return false;
  return SUCCEEDED(Device()->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitives));
}

bool DrawDevicePrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT vertexCount) {
  FlushDeviceRenderStates();
  const UINT primitives = DevicePrimitiveCount(type, vertexCount, false);
  if (primitives == 0) return false;
  return SUCCEEDED(Device()->DrawPrimitive(type, startVertex, primitives));
}

bool CreateDevicePixelShader(const DWORD* byteCode, DWORD* handle) {
  return handle != nullptr && SUCCEEDED(Device()->CreatePixelShader(byteCode, handle));
}

HRESULT DeleteDevicePixelShader(DWORD handle) {
  // Forgotten before deletion: if the device later gave the same handle to a new shader, the cache
  // would otherwise take it for already set.
  if (s_cache.pixelShader == handle) s_cache.pixelShader = kUnknownShader;
  return Device()->DeletePixelShader(handle);
}

bool SetDevicePixelShaderConstant(DWORD first, const void* data, DWORD count) {
  return SUCCEEDED(Device()->SetPixelShaderConstant(first, data, count));
}

namespace {
// Asks whether the adapter supports a format alongside the current display mode, so the answer can
// differ after a mode or adapter change. Without a Direct3D object everything is unsupported.
bool CheckFormat(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
  const D3D8DeviceState& s = D3D8();
  if (s.d3d == nullptr) return false;
  return SUCCEEDED(s.d3d->CheckDeviceFormat(s.adapter, D3DDEVTYPE_HAL, s.currentMode.format, usage, type, format));
}
}  // namespace

// One supported DXT format is enough for a yes; a caller that needs a particular one must ask
// CheckTextureFormat.
bool SupportsDxt() {
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5}) {
    if (CheckTextureFormat(f)) return true;
  }
  return false;
}

bool CheckDepthStencilFormat(D3DFORMAT format) {
  const D3D8DeviceState& s = D3D8();
  // CheckFormat has to come first: it refuses a null Direct3D object, which the second call
  // dereferences. The match test passes the display format as both adapter and render-target
  // format.
  return CheckFormat(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format) &&
         SUCCEEDED(s.d3d->CheckDepthStencilMatch(s.adapter, D3DDEVTYPE_HAL, s.currentMode.format, s.currentMode.format,
                                                 format));
}

bool CheckTextureFormat(D3DFORMAT format) { return CheckFormat(0, D3DRTYPE_TEXTURE, format); }

bool CheckRenderTargetTextureFormat(D3DFORMAT format) {
  return CheckFormat(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format);
}

// Both tests take "touching a plane" as inside: the object needs no clipping
// there.
bool IsSphereInCameraFrustum(const Camera* camera, const BoundingSphere* sphere) {
  if (!FrustumReady(camera) || sphere == nullptr) return false;
  for (const FrustumPlane& plane : camera->frustumPlanes) {
    // Plane normals point out of the frustum, so the signed distance must be at most minus the
    // radius. With radius 2, a centre 2 units inside a plane passes and one 1.5 units inside
    // fails. This is a test for full containment, not for visibility.
    if (DotVec3(plane.normal, sphere->centre) - plane.distance > -sphere->radius) return false;
  }
  return true;
}

bool IsBoxInCameraFrustum(const Camera* camera, const BoundingBox* box) {
  if (!FrustumReady(camera) || box == nullptr) return false;
  for (const FrustumPlane& plane : camera->frustumPlanes) {
    // Picks one corner per plane by its sign flags. The flags must select the corner farthest
    // along the normal: if that one is not beyond the plane, the other seven are not either.
    const Vec3 corner = {plane.signX ? box->max.x : box->min.x, plane.signY ? box->max.y : box->min.y,
                         plane.signZ ? box->max.z : box->min.z};
    if (DotVec3(plane.normal, corner) > plane.distance) return false;
  }
  return true;
}
