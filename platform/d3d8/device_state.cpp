// The state caches: render states, stage states, transforms, lights, material,
// textures, streams and shaders, with the defaults a new or reset device has.
#include <bit>
#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"

namespace d3d8 {
namespace {

DWORD FloatBits(float f) { return std::bit_cast<DWORD>(f); }

bool IsTransformState(DWORD s) { return s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= 16 && s <= 23) || (s >= 256 && s <= 511); }

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

}  // namespace

void Device::releaseBindings() {
  for (auto& t : state_.textures) {
    if (t) dynamic_cast<TextureHolder*>(t)->holderRelease();
    t = nullptr;
  }
  if (state_.stream) static_cast<VertexBufferImpl*>(state_.stream)->internalRelease();
  if (state_.indices) static_cast<IndexBufferImpl*>(state_.indices)->internalRelease();
  state_.stream = nullptr;
  state_.indices = nullptr;
}

void Device::resetState() {
  releaseBindings();
  DeviceState& s = state_;
  s.renderStates.fill(0);
  auto& rs = s.renderStates;
  rs[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGSTART] = FloatBits(0.0f);
  rs[D3DRS_FOGEND] = FloatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_SOFTWAREVERTEXPROCESSING] = (behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
  rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_PATCHSEGMENTS] = FloatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

  for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage) {
    auto& ts = s.stageStates[stage];
    ts.fill(0);
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = stage;
    ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  s.transforms.clear();
  s.material = {};
  s.lights.clear();
  s.streamStride = 0;
  s.baseVertexIndex = 0;
  s.vertexShader = 0;
  s.pixelShader = 0;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  D3D8_ENTER("SetTransform", state);
  if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  state_.transforms[state] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  D3D8_ENTER("GetTransform", state);
  if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  auto it = state_.transforms.find(state);
  *matrix = it == state_.transforms.end() ? kIdentity : it->second;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  D3D8_ENTER("SetMaterial");
  if (!material) return D3DERR_INVALIDCALL;
  state_.material = *material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  D3D8_ENTER("GetMaterial");
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  D3D8_ENTER("SetLight", index);
  if (!light || index > 0xFFFF) return D3DERR_INVALIDCALL;
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (index >= state_.lights.size()) state_.lights.resize(index + 1);
  state_.lights[index].light = *light;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  D3D8_ENTER("GetLight", index);
  if (!light || index >= state_.lights.size()) return D3DERR_INVALIDCALL;
  *light = state_.lights[index].light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  D3D8_ENTER("LightEnable", index, enable);
  if (index > 0xFFFF) return D3DERR_INVALIDCALL;
  // Enabling a light never set gives it the default light: white, directional, down +z.
  if (index >= state_.lights.size()) {
    state_.lights.resize(index + 1);
    D3DLIGHT8& l = state_.lights[index].light;
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {1, 1, 1, 0};
    l.Direction = {0, 0, 1};
  }
  state_.lights[index].enabled = enable != FALSE;
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  D3D8_ENTER("GetLightEnable", index);
  if (!enable || index >= state_.lights.size()) return D3DERR_INVALIDCALL;
  *enable = state_.lights[index].enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  D3D8_ENTER("SetRenderState", state, value);
  if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  state_.renderStates[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  D3D8_ENTER("GetRenderState", state);
  if (!value || state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[state];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  D3D8_ENTER("SetTexture", stage, texture);
  if (stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
  TextureHolder* holder = nullptr;
  if (texture) {
    holder = dynamic_cast<TextureHolder*>(texture);
    if (!holder || holder->storage().device() != this) return D3DERR_INVALIDCALL;
    if (holder->storage().pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    holder->holderAddRef();
  }
  if (IDirect3DBaseTexture8* old = state_.textures[stage]) dynamic_cast<TextureHolder*>(old)->holderRelease();
  state_.textures[stage] = texture;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  D3D8_ENTER("GetTexture", stage);
  if (!texture || stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage];
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  D3D8_ENTER("SetTextureStageState", stage, type, value);
  if (stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  state_.stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  D3D8_ENTER("GetTextureStageState", stage, type);
  if (!value || stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  D3D8_ENTER("ValidateDevice");
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  D3D8_ENTER("SetVertexShader", handle);
  state_.vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  D3D8_ENTER("GetVertexShader");
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.vertexShader;
  return D3D_OK;
}

// PixelShaderVersion is 0: no pixel shader can be made, and only shader 0 set.
HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  D3D8_ENTER("CreatePixelShader", function);
  if (handle) *handle = 0;
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  D3D8_ENTER("SetPixelShader", handle);
  if (handle != 0) return D3DERR_INVALIDCALL;
  state_.pixelShader = 0;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  D3D8_ENTER("GetPixelShader");
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = state_.pixelShader;
  return D3D_OK;
}

HRESULT Device::DeletePixelShader(DWORD handle) {
  D3D8_ENTER("DeletePixelShader", handle);
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, const void*, DWORD count) {
  D3D8_ENTER("SetPixelShaderConstant", reg, count);
  return D3DERR_INVALIDCALL;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  D3D8_ENTER("SetStreamSource", stream, buffer, stride);
  if (stream != 0) return D3DERR_INVALIDCALL;
  auto* vb = buffer ? dynamic_cast<VertexBufferImpl*>(buffer) : nullptr;
  if (buffer && (!vb || vb->storage().device() != this)) return D3DERR_INVALIDCALL;
  if (vb) vb->internalAddRef();
  if (state_.stream) static_cast<VertexBufferImpl*>(state_.stream)->internalRelease();
  state_.stream = buffer;
  state_.streamStride = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  D3D8_ENTER("GetStreamSource", stream);
  if (stream != 0 || !buffer || !stride) return D3DERR_INVALIDCALL;
  *buffer = state_.stream;
  if (*buffer) (*buffer)->AddRef();
  *stride = state_.streamStride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  D3D8_ENTER("SetIndices", buffer, baseVertexIndex);
  auto* ib = buffer ? dynamic_cast<IndexBufferImpl*>(buffer) : nullptr;
  if (buffer && (!ib || ib->storage().device() != this)) return D3DERR_INVALIDCALL;
  if (ib) ib->internalAddRef();
  if (state_.indices) static_cast<IndexBufferImpl*>(state_.indices)->internalRelease();
  state_.indices = buffer;
  state_.baseVertexIndex = baseVertexIndex;
  return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) {
  D3D8_ENTER("GetIndices");
  if (!buffer || !baseVertexIndex) return D3DERR_INVALIDCALL;
  *buffer = state_.indices;
  if (*buffer) (*buffer)->AddRef();
  *baseVertexIndex = state_.baseVertexIndex;
  return D3D_OK;
}

// The fixed-function drawing comes with the GLSL backend; until then draws are refused.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  D3D8_ENTER("DrawPrimitive", type, startVertex, primitiveCount);
  return D3DERR_INVALIDCALL;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  D3D8_ENTER("DrawIndexedPrimitive", type, minIndex, numVertices, startIndex, primitiveCount);
  return D3DERR_INVALIDCALL;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void*, UINT stride) {
  D3D8_ENTER("DrawPrimitiveUP", type, primitiveCount, stride);
  return D3DERR_INVALIDCALL;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       const void*, D3DFORMAT indexFormat, const void*, UINT stride) {
  D3D8_ENTER("DrawIndexedPrimitiveUP", type, minIndex, numVertices, primitiveCount, indexFormat, stride);
  return D3DERR_INVALIDCALL;
}

}  // namespace d3d8
