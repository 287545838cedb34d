// The state caches: render states, stage states, transforms, lights, material,
// textures, streams and shaders, with the defaults a new or reset device has.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"
#include "platform/d3d8/internal/hooks.h"
#include "platform/d3d8/internal/render_states.h"

namespace d3d8 {
namespace {

// Accepts view, projection, the eight texture matrices (16 to 23) and the 256 world matrices (256
// to 511). A number between the groups, such as 24, is refused.
bool IsTransformState(DWORD s) {
  return s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= 16 && s <= 23) || (s >= 256 && s <= 511);
}

// The value of each transform that was never set. The map holds only matrices that were stored,
// and both SetTransform and GetTransform fall back to this one.
const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// draw() refuses types outside the enumeration before calling this, so the default is only there
// to give every path a value.
GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Lists use fresh vertices for each primitive, while strips and fans reuse earlier ones: 10
// triangles take 30 vertices as a list but 12 as a strip or fan.
UINT VertexCount(D3DPRIMITIVETYPE t, UINT primitives) {
  switch (t) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// Tells whether a stage state is part of the key counted by drawDirty_.key. The last test takes in
// D3DTSS_COLORARG0 and the states numbered above it, which include ALPHAARG0 and RESULTARG; the
// address and filter states lie in between and answer false.
bool StageStateFeedsKey(DWORD type) {
  return (type >= D3DTSS_COLOROP && type <= D3DTSS_ALPHAARG2) || type == D3DTSS_TEXCOORDINDEX ||
         type == D3DTSS_TEXTURETRANSFORMFLAGS || type >= D3DTSS_COLORARG0;
}

}  // namespace

// Gives back the references that SetTexture, SetStreamSource and SetIndices took. Each pointer is
// nulled as well, so calling this twice releases nothing twice.
void Device::releaseBindings() {
  for (auto& t : state_.textures) {
    if (t) t->holder()->holderRelease();
    t = nullptr;
  }
  if (state_.stream) state_.stream->internalRelease();
  if (state_.indices) state_.indices->internalRelease();
  state_.stream = nullptr;
  state_.indices = nullptr;
}

// Puts every cached state back to its default. It reads params_ and behaviour_, so both must
// already hold the settings of the new or reset device. The bindings go first, through
// releaseBindings(), because their references must be returned and not just overwritten.
void Device::resetState() {
  releaseBindings();
  DeviceState& s = state_;
  for (DWORD state = 0; state < kD3DRenderStateCount; ++state) {
    const RenderStateInfo& info = kRenderStates[state];
    // Some defaults depend on how the device was made. An entry marked AutoDepthStencil gets its
    // table value only if the device has an automatic depth buffer, and 0 otherwise; entries
    // without a condition get the table value.
    bool holds = true;
    if (info.onlyWith == OnlyWith::AutoDepthStencil) holds = params_.EnableAutoDepthStencil != FALSE;
    if (info.onlyWith == OnlyWith::SoftwareProcessing) holds = (behaviour_ & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    s.renderStates[state] = holds ? info.value : 0;
  }

  for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage) {
    auto& ts = s.stageStates[stage];
    // Zero is the default for the states not named below, such as the border colour and the mip
    // bias.
    ts.fill(0);
    // Only stage 0 works by default. A disabled colour operation ends the chain, as the loop in
    // ValidateDevice shows.
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts with the texture coordinate set of its own number.
    ts[D3DTSS_TEXCOORDINDEX] = stage;
    ts[D3DTSS_ADDRESSU] = ts[D3DTSS_ADDRESSV] = ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // An empty map means identity for every transform, since lookups that find nothing use
  // kIdentity.
  s.transforms.clear();
  s.material = {};
  s.lights.clear();
  s.streamStride = 0;
  s.baseVertexIndex = 0;
  // Only the selection is dropped. Shaders made by CreatePixelShader stay in pixelShaders_ and
  // their handles can be set again.
  s.vertexShader = 0;
  s.pixelShader = 0;
  s.pixelProgram = nullptr;
  s.pixelConstants.fill(0.0f);
  // Palettes are device state: a reset loses them and the application sends them again.
  s.palettes.clear();
  // Lies above kPaletteLimit, so it can't be the number of a palette the application has set.
  s.currentPalette = 0xFFFF;
  // The fields above were written without going through the setters, so none of their counters
  // moved; this marks everything at once.
  drawDirty_.all();
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  D3D8_ENTER("SetTransform", state);
  if (!matrix || !IsTransformState(state)) return D3DERR_INVALIDCALL;
  // The same matrix again changes nothing, and sends nothing again.
  auto it = state_.transforms.find(state);
  // An unset transform compares as identity, so setting identity first counts as no change and
  // stores no entry.
  const D3DMATRIX& held = it == state_.transforms.end() ? kIdentity : it->second;
  const bool changed = std::memcmp(&held, matrix, sizeof *matrix) != 0;
  CountStateCall(changed);
  if (!changed) return D3D_OK;
  if (it != state_.transforms.end())
    it->second = *matrix;
  else
    state_.transforms.emplace(state, *matrix);
  // Each group has its own counter, so a new projection leaves the others alone. The view matrix
  // moves two, transforms and view, while a world matrix moves only transforms.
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
  if (!IsTransformState(state)) return D3DERR_INVALIDCALL;
  auto it = state_.transforms.find(state);
  // Reading a transform that was never set gives identity and adds nothing to the map.
  return Answer(matrix, it == state_.transforms.end() ? kIdentity : it->second);
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* material) {
  D3D8_ENTER("SetMaterial");
  if (!material) return D3DERR_INVALIDCALL;
  // The comparison is by bytes, so 0.0 and -0.0 count as different. That costs one needless update
  // but never misses a real change.
  const bool changed = std::memcmp(&state_.material, material, sizeof *material) != 0;
  CountStateCall(changed);
  if (!changed) return D3D_OK;
  state_.material = *material;
  ++drawDirty_.material;
  return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* material) {
  D3D8_ENTER("GetMaterial");
  return Answer(material, state_.material);
}

// Every slot up to `index` exists; a slot never set holds the default light
// (white, directional, down +z), which is what enabling it gives.
void Device::growLights(DWORD index) {
  // The list only grows here: with 2 slots and index 5 it becomes 6 long, and slots 2 to 5 get the
  // default. Take references to a slot after this call, because a resize may move them.
  if (index < state_.lights.size()) return;
  gl::LightSlot slot;
  slot.light.Type = D3DLIGHT_DIRECTIONAL;
  slot.light.Diffuse = {1, 1, 1, 0};
  slot.light.Direction = {0, 0, 1};
  state_.lights.resize(std::size_t(index) + 1, slot);
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light) {
  D3D8_ENTER("SetLight", index);
  // The limit also bounds how far a single call can grow the list, to 65536 slots.
  if (!light || index > 0xFFFF) return D3DERR_INVALIDCALL;
  if (light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  growLights(index);
  gl::LightSlot& slot = state_.lights[index];
  const bool changed = std::memcmp(&slot.light, light, sizeof *light) != 0;
  CountStateCall(changed);
  if (!changed) return D3D_OK;
  // The key depends on a light's type only while the light is on. For a light that is off,
  // LightEnable moves the key counter later.
  if (slot.enabled && slot.light.Type != light->Type) ++drawDirty_.key;
  slot.light = *light;
  ++drawDirty_.lighting;
  return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light) {
  D3D8_ENTER("GetLight", index);
  // Unlike the setters, reading doesn't create slots: an index beyond the list is an error.
  if (index >= state_.lights.size()) return D3DERR_INVALIDCALL;
  return Answer(light, state_.lights[index].light);
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  D3D8_ENTER("LightEnable", index, enable);
  if (index > 0xFFFF) return D3DERR_INVALIDCALL;
  growLights(index);
  // Comparing with FALSE turns any non-zero BOOL into true, so enabling with 1 and then with 5
  // counts as no change.
  CountStateCall(state_.lights[index].enabled != (enable != FALSE));
  if (state_.lights[index].enabled != (enable != FALSE)) {
    state_.lights[index].enabled = enable != FALSE;
    ++drawDirty_.key;
    ++drawDirty_.lighting;
  }
  return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  D3D8_ENTER("GetLightEnable", index);
  if (index >= state_.lights.size()) return D3DERR_INVALIDCALL;
  return Answer(enable, state_.lights[index].enabled ? TRUE : FALSE);
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  D3D8_ENTER("SetRenderState", state, value);
  // This bound protects both the state array and the kRenderStates table, which share the index.
  if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  CountStateCall(state_.renderStates[state] != value);
  if (state_.renderStates[state] == value) return D3D_OK;
  state_.renderStates[state] = value;
  // The table says which part of the draw setup depends on the state, and only that counter moves.
  // A state that feeds nothing is still stored, so GetRenderState returns it.
  switch (kRenderStates[state].feeds) {
    case Feeds::Key: ++drawDirty_.key; break;
    case Feeds::Raster: ++drawDirty_.raster; break;
    case Feeds::Fog: ++drawDirty_.fog; break;
    case Feeds::Lighting: ++drawDirty_.lighting; break;
    case Feeds::Constants: ++drawDirty_.constants; break;
    case Feeds::Nothing: break;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  D3D8_ENTER("GetRenderState", state);
  if (state >= kD3DRenderStateCount) return D3DERR_INVALIDCALL;
  return Answer(value, state_.renderStates[state]);
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  D3D8_ENTER("SetTexture", stage, texture);
  if (stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
  TextureStorage* storage = StorageOf(texture);
  if (texture) {
    // A non-null texture must have storage that this device made; the system memory pool can't be
    // bound for drawing.
    if (!storage || storage->device() != this) return D3DERR_INVALIDCALL;
    if (storage->pool() == D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped. Setting the same texture again
    // would otherwise let its count fall first.
    storage->holder()->holderAddRef();
  }
  CountStateCall(storage != state_.textures[stage]);
  if (TextureStorage* old = state_.textures[stage]) old->holder()->holderRelease();
  // No dirty counter is needed, because draw() reads the bound textures afresh on each call.
  state_.textures[stage] = storage;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  D3D8_ENTER("GetTexture", stage);
  if (!texture || stage >= kD3DMaxTextureStages) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage] ? state_.textures[stage]->owner() : nullptr;
  // The caller gets a reference of its own and must release it; the binding keeps its separate
  // one.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  D3D8_ENTER("SetTextureStageState", stage, type, value);
  if (stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  CountStateCall(state_.stageStates[stage][type] != value);
  if (state_.stageStates[stage][type] == value) return D3D_OK;
  state_.stageStates[stage][type] = value;
  if (StageStateFeedsKey(type)) ++drawDirty_.key;  // the others are sampler state, looked up at each draw
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  D3D8_ENTER("GetTextureStageState", stage, type);
  if (stage >= kD3DMaxTextureStages || type >= kD3DTextureStageStateCount) return D3DERR_INVALIDCALL;
  return Answer(value, state_.stageStates[stage][type]);
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  D3D8_ENTER("ValidateDevice");
  // The count is cleared before the checks, so every error below reports zero passes.
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 0;
  // A pixel shader was checked when it was made; the stages' operations do not take part.
  if (state_.pixelProgram) {
    *passes = 1;
    return D3D_OK;
  }
  // Every enabled stage must use an operation of the caps, within the stages the programs cover.
  for (DWORD stage = 0; stage < kD3DMaxTextureStages; ++stage) {
    const auto& ts = state_.stageStates[stage];
    // The first disabled stage ends the chain, so whatever later stages hold isn't checked.
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    if (stage >= caps_.MaxTextureBlendStages) return D3DERR_TOOMANYOPERATIONS;
    // Operation n has bit n - 1 in the caps: D3DTOP_MODULATE is 4 and tests bit 3, the value 8.
    // The range test comes first to keep the shift within 32 bits.
    auto supported = [&](DWORD op) { return op >= 1 && op <= 26 && (caps_.TextureOpCaps & (1u << (op - 1))); };
    if (!supported(ts[D3DTSS_COLOROP])) return D3DERR_UNSUPPORTEDCOLOROPERATION;
    if (!supported(ts[D3DTSS_ALPHAOP])) return D3DERR_UNSUPPORTEDALPHAOPERATION;
    // The mask strips the complement and alpha-replicate modifiers, leaving the source. Sources up
    // to D3DTA_SPECULAR pass; D3DTA_TEMP is numbered above it and fails.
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
  CountStateCall(state_.vertexShader != handle);
  // The handle is kept without a check. draw() decodes it as a vertex format and refuses the draw
  // if the layout isn't valid.
  if (state_.vertexShader != handle) ++drawDirty_.key;
  state_.vertexShader = handle;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(DWORD* handle) {
  D3D8_ENTER("GetVertexShader");
  return Answer(handle, state_.vertexShader);
}

namespace {
// The longest code read when looking for the end token.
constexpr std::size_t kPixelShaderTokenLimit = 1u << 16;
}  // namespace

// A device whose caps report no pixel shaders makes none.
HRESULT Device::CreatePixelShader(const DWORD* function, DWORD* handle) {
  D3D8_ENTER("CreatePixelShader", function);
  if (!handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  // The low 16 bits of the version hold major and minor, so 1.4 reads as 0x104 and anything below
  // 0x100 means no pixel shaders.
  if (!function || (caps_.PixelShaderVersion & 0xFFFF) < 0x100) return D3DERR_INVALIDCALL;
  auto code = std::make_unique<gl::PixelShaderCode>();
  if (!gl::TranslatePixelShader(function, kPixelShaderTokenLimit, *code)) return D3DERR_INVALIDCALL;
  // A number is taken only once translation succeeds, so refused code uses up no handle.
  code->id = nextPixelShader_++;
  *handle = code->id;
  // The key is read through a reference into the code object. That object stays where it is when
  // the map takes over its pointer, so the key is still good.
  pixelShaders_.emplace(code->id, std::move(code));
  return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle) {
  D3D8_ENTER("SetPixelShader", handle);
  const gl::PixelShaderCode* code = nullptr;
  if (handle != 0) {
    auto it = pixelShaders_.find(handle);
    if (it == pixelShaders_.end()) return D3DERR_INVALIDCALL;
    // The map owns the code through a pointer, so this address stays valid while other shaders are
    // added, until DeletePixelShader erases the entry.
    code = it->second.get();
  }
  CountStateCall(code != state_.pixelProgram);
  if (code != state_.pixelProgram) ++drawDirty_.key;
  state_.pixelShader = handle;
  state_.pixelProgram = code;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(DWORD* handle) {
  D3D8_ENTER("GetPixelShader");
  return Answer(handle, state_.pixelShader);
}

// Deleting the shader that is set leaves none set.
HRESULT Device::DeletePixelShader(DWORD handle) {
  D3D8_ENTER("DeletePixelShader", handle);
  auto it = pixelShaders_.find(handle);
  if (it == pixelShaders_.end()) return D3DERR_INVALIDCALL;
  // The state must let go before the entry is erased, since pixelProgram points at the object the
  // map owns.
  if (state_.pixelProgram == it->second.get()) {
    state_.pixelShader = 0;
    state_.pixelProgram = nullptr;
    ++drawDirty_.key;
  }
  // The backend may not exist yet, in which case there is nothing to tell. The erase waits until
  // after this call.
  if (ff_) {
    context_.makeCurrent();
    ff_->forgetPixelShader(handle);
  }
  pixelShaders_.erase(it);
  return D3D_OK;
}

HRESULT Device::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
  D3D8_ENTER("SetPixelShaderConstant", reg, count);
  // Subtracting from the limit avoids the overflow that reg + count could have, and the test
  // before it keeps the subtraction from wrapping. With a limit of 8, reg 6 allows a count of 2
  // but not 3.
  if (!data || reg >= DWORD(gl::kPixelShaderConstants) || count > DWORD(gl::kPixelShaderConstants) - reg)
    return D3DERR_INVALIDCALL;
  // A register is four floats, or 16 bytes: reg 3 starts at float 12, and a count of 2 covers 32
  // bytes. A count of zero compares nothing and so changes nothing.
  const bool changed = std::memcmp(state_.pixelConstants.data() + 4 * reg, data, 16 * std::size_t(count)) != 0;
  CountStateCall(changed);
  if (!changed) return D3D_OK;
  std::memcpy(state_.pixelConstants.data() + 4 * reg, data, 16 * std::size_t(count));
  ++drawDirty_.constants;
  return D3D_OK;
}

namespace {
constexpr UINT kPaletteLimit = 16384;
}

// Without alpha palettes every entry's flags must be 0xFF, as Direct3D 8 asks.
HRESULT Device::SetPaletteEntries(UINT number, const PALETTEENTRY* entries) {
  D3D8_ENTER("SetPaletteEntries", number);
  if (!entries || number >= kPaletteLimit) return D3DERR_INVALIDCALL;
  if ((caps_.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) == 0) {
    // All 256 entries are checked before anything is stored, so a refused call leaves the old
    // palette as it was.
    for (int i = 0; i < 256; ++i)
      if (entries[i].peFlags != 0xFF) return D3DERR_INVALIDCALL;
  }
  std::array<PALETTEENTRY, 256>& palette = state_.palettes[number];
  std::copy(entries, entries + 256, palette.begin());
  return D3D_OK;
}

HRESULT Device::GetPaletteEntries(UINT number, PALETTEENTRY* entries) {
  D3D8_ENTER("GetPaletteEntries", number);
  const auto it = state_.palettes.find(number);
  if (!entries || it == state_.palettes.end()) return D3DERR_INVALIDCALL;
  std::copy(it->second.begin(), it->second.end(), entries);
  return D3D_OK;
}

HRESULT Device::SetCurrentTexturePalette(UINT number) {
  D3D8_ENTER("SetCurrentTexturePalette", number);
  // Only a palette that has been filled can be made current, so SetPaletteEntries must come first
  // for its number.
  if (state_.palettes.find(number) == state_.palettes.end()) return D3DERR_INVALIDCALL;
  state_.currentPalette = number;
  return D3D_OK;
}

HRESULT Device::GetCurrentTexturePalette(UINT* number) {
  D3D8_ENTER("GetCurrentTexturePalette");
  if (!number) return D3DERR_INVALIDCALL;
  *number = state_.currentPalette;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  D3D8_ENTER("SetStreamSource", stream, buffer, stride);
  // The device has a single vertex stream, number 0.
  if (stream != 0) return D3DERR_INVALIDCALL;
  auto* vb = buffer ? dynamic_cast<VertexBufferImpl*>(buffer) : nullptr;
  // The cast gives null for an interface that isn't this class, and a buffer made by another
  // device is refused too.
  if (buffer && (!vb || vb->storage().device() != this)) return D3DERR_INVALIDCALL;
  CountStateCall(vb != state_.stream || stride != state_.streamStride);
  // As with textures, the new buffer is held before the old one is let go, in case they are the
  // same.
  if (vb) vb->internalAddRef();
  if (state_.stream) state_.stream->internalRelease();
  state_.stream = vb;
  state_.streamStride = stride;
  return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) {
  D3D8_ENTER("GetStreamSource", stream);
  if (stream != 0 || !buffer || !stride) return D3DERR_INVALIDCALL;
  *buffer = state_.stream;
  // This is a public reference for the caller, apart from the internal one that the binding holds.
  if (*buffer) (*buffer)->AddRef();
  *stride = state_.streamStride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  D3D8_ENTER("SetIndices", buffer, baseVertexIndex);
  auto* ib = buffer ? dynamic_cast<IndexBufferImpl*>(buffer) : nullptr;
  if (buffer && (!ib || ib->storage().device() != this)) return D3DERR_INVALIDCALL;
  CountStateCall(ib != state_.indices || baseVertexIndex != state_.baseVertexIndex);
  if (ib) ib->internalAddRef();
  if (state_.indices) state_.indices->internalRelease();
  state_.indices = ib;
  // The base is stored with the binding and takes part only in indexed draws, where drawSources()
  // adds it to the vertex range.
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

// Every Direct3D rule of a draw is checked here; the backend gets a record it can trust.
HRESULT Device::draw(const DrawCall& call) {
  if (lostAnswers_ > 0 || needsReset_) return D3D_OK;  // a lost device draws nothing, quietly
  if (call.type < D3DPT_POINTLIST || call.type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  if (call.primitiveCount > caps_.MaxPrimitiveCount) return D3DERR_INVALIDCALL;
  const UINT count = VertexCount(call.type, call.primitiveCount);
  if (count == 0) return D3D_OK;
  if (!renderTarget_) return D3DERR_INVALIDCALL;
  // Decoding is repeated only when the format differs from the one decoded last. The validity test
  // below still runs on every draw, so a bad format keeps failing.
  if (state_.vertexShader != layoutFvf_) {
    layout_ = gl::DecodeFvf(state_.vertexShader);
    layoutFvf_ = state_.vertexShader;
  }
  if (!layout_.valid) return D3DERR_INVALIDCALL;

  context_.makeCurrent();
  gl::DrawRecord r;
  // The record points at the device's own state and layout instead of copying them, so neither may
  // change before the backend returns.
  r.state = &state_;
  r.layout = &layout_;
  r.mode = PrimitiveMode(call.type);
  r.count = GLsizei(count);
  // The sources are checked before any texture is touched, so a refused draw stops before that
  // work.
  if (HRESULT hr = drawSources(call, count, r); FAILED(hr)) return hr;

  // Every texture resident before the backend trusts its bindings: an upload rebinds.
  for (int i = 0; i < gl::kStages; ++i)
    if (TextureStorage* t = state_.textures[i]) r.textureKinds[i] = t->cube() ? gl::kTextureCube : gl::kTexture2D;
  // Kinds are recorded for all gl::kStages slots, but glName() is called only for the active
  // stages; a texture bound beyond them is left alone.
  const int active = gl::ActiveStages(state_);
  for (int i = 0; i < active; ++i)
    if (TextureStorage* t = state_.textures[i]) r.textures[i] = t->glName();
  r.colour = renderTarget_->attachment();
  r.depth = depthStencil_ ? depthStencil_->attachment() : gl::Attachment{};
  r.viewport = viewport_;
  // The counters are copied and not cleared: the setters only count upwards.
  r.dirty = drawDirty_;
  if (!ff_->draw(r)) return D3DERR_INVALIDCALL;
  // Only a draw that the backend accepted marks the target as rendered.
  renderTarget_->markRendered();
  return D3D_OK;
}

// Vertex and index sources, checked against the buffers before GL reads them.
HRESULT Device::drawSources(const DrawCall& call, UINT count, gl::DrawRecord& r) {
  r.indexed = call.indexed;
  // Data in user memory has no buffer length to check against, so the sizes follow from the
  // arguments. Indices count from the start of vertexData, not from minIndex: minIndex 10, 20
  // vertices and a stride of 24 give 30 * 24 = 720 bytes.
  if (call.vertexData) {
    const UINT vertices = call.indexed ? call.minIndex + call.numVertices : count;
    r.vertexData = call.vertexData;
    r.vertexBytes = std::size_t(vertices) * call.vertexStride;
    r.stride = call.vertexStride;
    if (call.indexed) {
      r.indexData = call.indexData;
      r.indexBytes = std::size_t(count) * (call.indexFormat == D3DFMT_INDEX32 ? 4 : 2);
      r.indexType = call.indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    }
    return D3D_OK;
  }
  VertexBufferImpl* vb = state_.stream;
  if (!vb || state_.streamStride == 0) return D3DERR_INVALIDCALL;
  const UINT stride = state_.streamStride;
  // The last vertex is read whole, whatever the stride says.
  const std::uint64_t length = vb->storage().length();
  // With a stride of 32 and a layout of 24, ten vertices need 9 * 32 + 24 = 312 bytes, not 320.
  // The argument must be at least 1, or the subtraction wraps; 64 bits keep the sums of UINT
  // values from overflowing.
  auto fits = [&](std::uint64_t vertices) { return (vertices - 1) * stride + layout_.stride <= length; };
  if (call.indexed) {
    IndexBufferImpl* ib = state_.indices;
    if (!ib) return D3DERR_INVALIDCALL;
    const UINT size = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
    // Start 100 and 36 indices of 2 bytes need (100 + 36) * 2 = 272 bytes.
    if ((std::uint64_t(call.startIndex) + count) * size > ib->storage().length()) return D3DERR_INVALIDCALL;
    // The end of the range includes the base: base 100, minIndex 0 and 24 vertices ask for 124.
    // The maximum with 1 keeps an empty range from wrapping inside fits().
    if (!fits(std::max<std::uint64_t>(1, std::uint64_t(state_.baseVertexIndex) + call.minIndex + call.numVertices)))
      return D3DERR_INVALIDCALL;
    r.indexBuffer = ib->storage().glName();
    // GL takes the start as a byte offset into the bound index buffer, so index 100 of 2 bytes
    // becomes 200.
    r.indexOffset = std::uintptr_t(call.startIndex) * size;
    r.indexType = size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    r.baseVertex = GLint(state_.baseVertexIndex);
  } else if (!fits(std::uint64_t(call.startVertex) + count)) {
    return D3DERR_INVALIDCALL;
  }
  r.vertexBuffer = vb->storage().glName();
  r.stride = stride;
  r.firstVertex = GLint(call.startVertex);
  return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  D3D8_ENTER("DrawPrimitive", type, startVertex, primitiveCount);
  // Fields not named keep their defaults. With no vertexData set, drawSources() takes the path
  // that reads the bound stream.
  return draw({.type = type, .primitiveCount = primitiveCount, .startVertex = startVertex});
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  D3D8_ENTER("DrawIndexedPrimitive", type, minIndex, numVertices, startIndex, primitiveCount);
  return draw({.type = type,
               .primitiveCount = primitiveCount,
               .indexed = true,
               .startIndex = startIndex,
               .minIndex = minIndex,
               .numVertices = numVertices});
}

// The user-pointer draws leave no stream (and no indices) bound, as Direct3D 8 does.
HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
  D3D8_ENTER("DrawPrimitiveUP", type, primitiveCount, stride);
  if (!vertexData || stride == 0) return D3DERR_INVALIDCALL;
  // Unbinding before the draw is harmless to it, since the vertices travel in the call record. The
  // stream is gone even if draw() then refuses the call.
  SetStreamSource(0, nullptr, 0);
  return draw({.type = type, .primitiveCount = primitiveCount, .vertexData = vertexData, .vertexStride = stride});
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                       const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                       UINT stride) {
  D3D8_ENTER("DrawIndexedPrimitiveUP", type, minIndex, numVertices, primitiveCount, indexFormat, stride);
  // The format is checked here because drawSources() treats whatever isn't D3DFMT_INDEX32 as
  // 16-bit.
  if (!vertexData || !indexData || stride == 0 || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  SetStreamSource(0, nullptr, 0);
  // This also sets the base vertex index back to 0.
  SetIndices(nullptr, 0);
  return draw({.type = type,
               .primitiveCount = primitiveCount,
               .indexed = true,
               .minIndex = minIndex,
               .numVertices = numVertices,
               .vertexData = vertexData,
               .vertexStride = stride,
               .indexData = indexData,
               .indexFormat = indexFormat});
}

}  // namespace d3d8
