// The state caches: render states, stage states, transforms, lights, material,
// textures, streams and shaders, with the defaults a new or reset device has.
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"

namespace d3d8 {
namespace {

DWORD FloatBits(float f) { return std::bit_cast<DWORD>(f); }

bool IsTransformState(DWORD s) { return s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= 16 && s <= 23) || (s >= 256 && s <= 511); }

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// Which part of the drawing a state feeds: the program's code, the raster
// state, or a group of uniforms. States with no meaning here feed nothing.
enum : std::uint8_t { kFeedsNothing, kFeedsKey, kFeedsRaster, kFeedsFog, kFeedsLighting, kFeedsConstants, kFeedsKeyAndRaster };

std::uint8_t RenderStateFeeds(DWORD state) {
  switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_SPECULARENABLE:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SHADEMODE: return kFeedsKey;
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_ZBIAS:
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_COLORWRITEENABLE: return kFeedsRaster;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: return kFeedsFog;
    case D3DRS_AMBIENT: return kFeedsLighting;
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF:
    case D3DRS_POINTSIZE: return kFeedsConstants;
    default: return kFeedsNothing;
  }
}

bool StageStateFeedsKey(DWORD type) {
  return (type >= D3DTSS_COLOROP && type <= D3DTSS_ALPHAARG2) || type == D3DTSS_TEXCOORDINDEX ||
         type == D3DTSS_TEXTURETRANSFORMFLAGS || type >= D3DTSS_COLORARG0;
}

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
  drawDirty_.all();
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  D3D8_ENTER("SetTransform", state);
  if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  state_.transforms[state] = *matrix;
  if (state == D3DTS_PROJECTION) {
    ++drawDirty_.projection;
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    ++drawDirty_.textureTransforms;
  } else {
    ++drawDirty_.transforms;
    if (state == D3DTS_VIEW) ++drawDirty_.view;
  }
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
  ++drawDirty_.lighting;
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
  LightSlot& slot = state_.lights[index];
  if (slot.enabled && slot.light.Type != light->Type) drawDirty_.key = true;
  slot.light = *light;
  ++drawDirty_.lighting;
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
  if (state_.lights[index].enabled != (enable != FALSE)) {
    state_.lights[index].enabled = enable != FALSE;
    drawDirty_.key = true;
    ++drawDirty_.lighting;
  }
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
  if (state_.renderStates[state] == value) return D3D_OK;
  state_.renderStates[state] = value;
  switch (RenderStateFeeds(state)) {
    case kFeedsKey: drawDirty_.key = true; break;
    case kFeedsRaster: drawDirty_.raster = true; break;
    case kFeedsFog: ++drawDirty_.fog; break;
    case kFeedsLighting: ++drawDirty_.lighting; break;
    case kFeedsConstants: ++drawDirty_.constants; break;
    default: break;
  }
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
  if (state_.stageStates[stage][type] == value) return D3D_OK;
  state_.stageStates[stage][type] = value;
  if (StageStateFeedsKey(type))
    drawDirty_.key = true;
  else
    drawDirty_.samplers = true;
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
  *passes = 0;
  // Every enabled stage must use an operation of the caps, within the stages the programs cover.
  for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage) {
    const auto& ts = state_.stageStates[stage];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    if (stage >= caps_.MaxTextureBlendStages) return D3DERR_TOOMANYOPERATIONS;
    auto supported = [&](DWORD op) { return op >= 1 && op <= 26 && (caps_.TextureOpCaps & (1u << (op - 1))); };
    if (!supported(ts[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!supported(ts[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
    for (DWORD arg : {D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
      if ((ts[arg] & D3DTA_SELECTMASK) > D3DTA_SPECULAR) return D3DERR_UNSUPPORTEDCOLORARG;
    for (DWORD arg : {D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2})
      if ((ts[arg] & D3DTA_SELECTMASK) > D3DTA_SPECULAR) return D3DERR_UNSUPPORTEDALPHAARG;
    // Results always go to the current colour: the caps offer no temporary register.
    if ((ts[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) != D3DTA_CURRENT) return D3DERR_UNSUPPORTEDCOLORARG;
  }
  *passes = 1;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(DWORD handle) {
  D3D8_ENTER("SetVertexShader", handle);
  if (state_.vertexShader != handle) drawDirty_.key = true;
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

HRESULT Device::draw(const gl::DrawCall& call) {
  if (lostAnswers_ > 0 || needsReset_) return D3D_OK;  // a lost device draws nothing, quietly
  return ff_->draw(*this, call);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  D3D8_ENTER("DrawPrimitive", type, startVertex, primitiveCount);
  gl::DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.startVertex = startVertex;
  return draw(c);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  D3D8_ENTER("DrawIndexedPrimitive", type, minIndex, numVertices, startIndex, primitiveCount);
  gl::DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.startIndex = startIndex;
  return draw(c);
}

// The user-pointer draws leave no stream (and no indices) bound, as Direct3D 8 does.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
  D3D8_ENTER("DrawPrimitiveUP", type, primitiveCount, stride);
  if (!vertexData || stride == 0) return D3DERR_INVALIDCALL;
  SetStreamSource(0, nullptr, 0);
  gl::DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.vertexData = vertexData;
  c.vertexStride = stride;
  return draw(c);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                       UINT stride) {
  D3D8_ENTER("DrawIndexedPrimitiveUP", type, minIndex, numVertices, primitiveCount, indexFormat, stride);
  if (!vertexData || !indexData || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  SetStreamSource(0, nullptr, 0);
  SetIndices(nullptr, 0);
  gl::DrawCall c;
  c.type = type;
  c.primitiveCount = primitiveCount;
  c.indexed = true;
  c.minIndex = minIndex;
  c.numVertices = numVertices;
  c.vertexData = vertexData;
  c.vertexStride = stride;
  c.indexData = indexData;
  c.indexFormat = indexFormat;
  return draw(c);
}

}  // namespace d3d8
