// The engine's render-state codes 1..28 over the deferred cache: the maps
// from engine values to Direct3D values, the values the engine last set, the
// states set at device creation and sent again after a reset.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"

namespace {

// The state the whole unit works from, held mostly as engine values, not Direct3D ones. Most
// setters compare against it and return early when nothing changed, the getters answer from it
// without asking the device, and RestoreDeviceRenderStates replays it after a reset. A device
// state changed without updating it makes a later setter skip a send that was needed.
D3D8EngineStates s_kept{};

// Engine value -> Direct3D value. Values come from files and callers alike:
// anything past a table's end is refused.
constexpr std::array<DWORD, 7> kPrimitiveMap = {
    0, D3DPT_LINELIST, D3DPT_LINESTRIP, D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN, D3DPT_POINTLIST};
// Slot 0 is a placeholder so that engine codes 1 to 3 can index directly. It still lies inside the
// table, so Map lets 0 through.
constexpr std::array<DWORD, 4> kCullMap = {0, D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW};
// Engine address modes have the same numbers as D3DTEXTUREADDRESS (1 wrap, 2 mirror, 3 clamp, 4
// border), so this table mainly serves as the range check: 5 and above are refused.
constexpr std::array<DWORD, 5> kAddressMap = {0, 1, 2, 3, 4};
struct Filters {
  DWORD min;
  DWORD mag;
  DWORD mip;
};
// Indexed by engine filter mode. Modes 1 and 2 use no mipmaps, 3 and 4 take the nearest level, 5
// and 6 blend between levels; within each pair the first samples by point and the second linearly.
// Mode 4, for example, is linear min and mag with point mip.
constexpr std::array<Filters, 7> kFilterMap = {{{0, 0, 0},
                                                {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE},
                                                {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE},
                                                {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_POINT},
                                                {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
                                                {D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_LINEAR},
                                                {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR}}};
// Has nine entries like kStencilOpMap because SetStencil takes a pointer to either one; changing
// the length of one alone would no longer compile there.
constexpr std::array<DWORD, 9> kCompareMap = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<DWORD, 9> kStencilOpMap = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// Stops at 2, D3DSHADE_GOURAUD, so Phong (3) is refused.
constexpr std::array<DWORD, 3> kShadeMap = {0, 1, 2};
// Slot 0 is a real value here, no fog. Index 1 is linear fog, the type that SetDeviceFogType and
// RestoreDeviceRenderStates test for before sending a start and end.
constexpr std::array<DWORD, 4> kFogMap = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
// Ends at 11, D3DBLEND_SRCALPHASAT; the two combined BOTH... factors, 12 and 13, are refused.
constexpr std::array<DWORD, 12> kBlendMap = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

template <std::size_t N>
bool Map(const std::array<DWORD, N>& map, std::uint32_t value, DWORD* out) {
  // On refusal *out is left as it was, so callers must check the result before using it.
  if (value >= N) return false;
  *out = map[value];
  return true;
}

const D3DCAPS8& Caps() { return D3D8().caps; }
bool HasTableFog() { return (Caps().RasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0; }
// Table fog wins when the device has both kinds. The setter, the creation code and the restore
// code all pick the state through here, so they address the same one.
DWORD FogModeState() { return HasTableFog() ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE; }
// Returns an index into kFilterMap, not a Direct3D filter: 2 is linear without mipmaps, 1 is point
// without mipmaps.
DWORD DefaultFilterMode() { return (Caps().TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) ? 2 : 1; }

// Indexes the table without a check, so mode must already be known to be below 7. It does not
// touch the kept filter mode; callers record that themselves.
void SendFilters(std::uint32_t stage, std::uint32_t mode) {
  const Filters& f = kFilterMap[mode];
  SetDeviceTextureStageState(stage, D3DTSS_MINFILTER, f.min);
  SetDeviceTextureStageState(stage, D3DTSS_MAGFILTER, f.mag);
  SetDeviceTextureStageState(stage, D3DTSS_MIPFILTER, f.mip);
}

void SendZ() {
  // Direct3D writes no depth while ZENABLE is off, so writing without testing needs the depth
  // buffer on with a comparison that passes everything. With zTest false and zWrite true this
  // sends ZENABLE 1, ZFUNC ALWAYS, ZWRITEENABLE 1; depth is turned off when both flags are false.
  SetDeviceRenderState(D3DRS_ZENABLE, (s_kept.zTest || s_kept.zWrite) ? 1 : 0);
  SetDeviceRenderState(D3DRS_ZFUNC, s_kept.zTest ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
  SetDeviceRenderState(D3DRS_ZWRITEENABLE, s_kept.zWrite ? 1 : 0);
}

// Blending and alpha testing follow vertex alpha and the stage-0 raster's
// alpha.
void SendAlpha() {
  // Either source of alpha is enough to turn blending and testing on. SendFixedStates sets the
  // test to "greater than 0", so while this is on, pixels whose alpha is 0 are dropped before they
  // reach the colour or depth buffer.
  const bool on = s_kept.vertexAlpha || s_kept.textureAlpha;
  SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, on ? 1 : 0);
  SetDeviceRenderState(D3DRS_ALPHATESTENABLE, on ? 1 : 0);
  // Stage 0 alpha is texture times diffuse when both carry alpha, otherwise whichever one does.
  // The single-source cases set just the argument their operation reads; the other keeps its old
  // value without effect.
  if (s_kept.textureAlpha && s_kept.vertexAlpha) {
    SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetDeviceTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetDeviceTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  } else if (s_kept.textureAlpha) {
    SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    SetDeviceTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  } else if (s_kept.vertexAlpha) {
    SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    SetDeviceTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  } else {
    SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

// The alpha flag is read from the parent's extension, so a sub-raster answers as its parent does.
// A null raster or a missing extension counts as opaque.
bool RasterHasAlpha(const Raster* raster) {
  const D3D8RasterExtension* ext = raster != nullptr ? GetD3D8RasterExtension(raster->parent) : nullptr;
  return ext != nullptr && ext->hasAlpha != 0;
}

// Binds the stage's raster (or nothing) with its colour and alpha operations.
void BindStage(Raster* raster, std::uint32_t stage) {
  // The texture goes straight to the device, while the stage states below go through the deferred
  // cache. A raster that has no texture is handled like no raster at all.
  IDirect3DDevice8* device = D3D8().device;
  IDirect3DBaseTexture8* texture = raster != nullptr ? GetD3D8RasterTexture(raster) : nullptr;
  if (device != nullptr) device->SetTexture(stage, texture);
  if (texture != nullptr) {
    const D3D8RasterExtension* ext = GetD3D8RasterExtension(raster->parent);
    // A paletted texture is drawn with whichever palette is current on the device, so its own
    // palette number is selected along with it.
    if (ext != nullptr && ext->palette != nullptr && device != nullptr) {
      device->SetCurrentTexturePalette(ext->palette->number);
    }
    SetDeviceTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetDeviceTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 0 multiplies the texture by the vertex colour; later stages multiply theirs by the
    // result of the stage before (D3DTA_CURRENT). SendAlpha handles the alpha half for stage 0
    // alone.
    if (stage == 0) {
      SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
      SendAlpha();
      return;
    }
    SetDeviceTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // textureAlpha describes the stage-0 raster, so it must be up to date before a later stage is
    // bound. If both rasters have alpha the two are multiplied; if this one has none, the alpha so
    // far is passed on unchanged; with no alpha in use the operation is disabled.
    if (s_kept.textureAlpha && RasterHasAlpha(raster)) {
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    } else if (s_kept.textureAlpha || s_kept.vertexAlpha) {
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    } else {
      SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    return;
  }
  // Without a texture, stage 0 must still produce a colour, so it passes the vertex colour
  // through.
  if (stage == 0) {
    SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SendAlpha();
    return;
  }
  // A disabled colour operation ends the texture cascade at this stage, so higher stages do not
  // contribute either.
  SetDeviceTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// The mode is checked before the kept value is touched, so a refused mode changes nothing. The
// stage is not checked here: callers pass 0 or a stage they have already tested.
bool SetAddress(std::uint32_t stage, std::uint32_t mode, bool u) {
  DWORD value = 0;
  if (!Map(kAddressMap, mode, &value)) return false;
  std::uint32_t& kept = u ? s_kept.addressU[stage] : s_kept.addressV[stage];
  if (kept == mode) return true;
  kept = mode;
  SetDeviceTextureStageState(stage, u ? D3DTSS_ADDRESSU : D3DTSS_ADDRESSV, value);
  return true;
}

// With raw true the value goes to the device as it is; with raw false it is looked up in map,
// which must then not be null. The engine value is what gets kept, and unlike the other setters
// this one sends even when the value is unchanged.
bool SetStencil(std::uint32_t& kept, DWORD state, std::uint32_t value, bool raw,
                const std::array<DWORD, 9>* map = nullptr) {
  DWORD d3d = value;
  if (!raw && !Map(*map, value, &d3d)) return false;
  kept = value;
  SetDeviceRenderState(state, d3d);
  return true;
}

// Engine states carry integers inside a pointer argument; this takes the low 32 bits back out.
std::uint32_t Word(void* value) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value)); }

// Writes a whole pointer-sized word, whatever the state's natural type, so out must point at
// storage that large. A null out becomes the getter's failure result.
bool Put(void* out, std::uintptr_t value) {
  if (out == nullptr) return false;
  *static_cast<std::uintptr_t*>(out) = value;
  return true;
}

// Linear fog's start and end from the current camera: eye distances where
// the device fogs by w, depth-buffer values where it has only table fog.
void SendFogRange() {
  const Camera* camera = D3D8().currentCamera;
  // With no current camera there are no planes to work from, and the fog range on the device stays
  // as it was.
  if (camera == nullptr) return;
  const float d = camera->fogPlane;
  const float n = camera->nearPlane;
  const float f = camera->farPlane;
  float start = d;
  float end = f;
  // Table fog without W fog compares depth-buffer values from 0 to 1, so the eye distance has to
  // be converted and the end becomes 1, the far plane.
  if (HasTableFog() && (Caps().RasterCaps & D3DPRASTERCAPS_WFOG) == 0) {
    // A camera with near == far has no depth range to fog over.
    if (f - n == 0.0f) return;
    // Depth is linear in distance for a parallel camera but not for a perspective one. With near
    // 1, far 100 and a fog plane at 50, parallel gives 49 / 99, about 0.495, while perspective
    // gives 100 * 49 / (50 * 99), about 0.99. A fog plane at or below 0 would break the
    // perspective division, so it starts at 0.
    if (camera->projection == kCameraParallel) {
      start = (d - n) / (f - n);
    } else {
      start = d > 0.0f ? f * (d - n) / (d * (f - n)) : 0.0f;
    }
    // A fog plane in front of the near plane or beyond the far plane falls outside the depth range
    // and is pulled back to its edge.
    start = std::clamp(start, 0.0f, 1.0f);
    end = 1.0f;
  }
  // Direct3D 8 render states are DWORDs; float states expect the float's bit pattern, not a
  // converted integer.
  SetDeviceRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start));
  SetDeviceRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end));
}

// Looks the kept values up without a check, relying on them being within the tables. SetStencil
// keeps a value only after its lookup succeeded, and InitDeviceRenderStates starts from valid
// ones.
void SendStencil() {
  SetDeviceRenderState(D3DRS_STENCILENABLE, s_kept.stencilEnable);
  SetDeviceRenderState(D3DRS_STENCILFAIL, kStencilOpMap[s_kept.stencilFail]);
  SetDeviceRenderState(D3DRS_STENCILZFAIL, kStencilOpMap[s_kept.stencilZFail]);
  SetDeviceRenderState(D3DRS_STENCILPASS, kStencilOpMap[s_kept.stencilPass]);
  SetDeviceRenderState(D3DRS_STENCILFUNC, kCompareMap[s_kept.stencilFunction]);
  SetDeviceRenderState(D3DRS_STENCILREF, s_kept.stencilReference);
  SetDeviceRenderState(D3DRS_STENCILMASK, s_kept.stencilMask);
  SetDeviceRenderState(D3DRS_STENCILWRITEMASK, s_kept.stencilWriteMask);
}

// The states that are the same at creation and after a reset.
void SendFixedStates() {
  SetDeviceRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  SetDeviceRenderState(D3DRS_ALPHAREF, 0);
  SetDeviceRenderState(D3DRS_LIGHTING, 0);
  // Stage 0 is left as it would be with no raster bound: vertex colour, no alpha operation.
  // RestoreDeviceRenderStates must therefore send its alpha states and rebind its rasters after
  // this call, or this would overwrite them.
  SetDeviceTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  SetDeviceTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  SetDeviceTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  SetDeviceTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  SetDeviceRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  SetDeviceRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  SetDeviceRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  SetDeviceRenderState(D3DRS_DITHERENABLE, (Caps().RasterCaps & D3DPRASTERCAPS_DITHER) ? 1 : 0);
  SetDeviceRenderState(D3DRS_SPECULARENABLE, 0);
  SetDeviceRenderState(D3DRS_LOCALVIEWER, 0);
  SetDeviceRenderState(D3DRS_NORMALIZENORMALS, 0);
  SetDeviceRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
}

}  // namespace

// Hands out the live state, not a copy. Writing through the reference sends nothing to the device,
// and a later setter given the same value will then return early.
D3D8EngineStates& D3D8Engine() { return s_kept; }

// Code 0 lies inside the table and passes Map, so the extra test for 0 is what refuses it. On
// failure *out is not written.
bool MapPrimitiveType(std::uint32_t engine, D3DPRIMITIVETYPE* out) {
  DWORD value = 0;
  if (out == nullptr || !Map(kPrimitiveMap, engine, &value) || value == 0) return false;
  *out = static_cast<D3DPRIMITIVETYPE>(value);
  return true;
}

bool SetDeviceTextureRaster(Raster* raster, std::uint32_t stage) {
  if (stage >= kTextureStageCount) return false;
  if (stage == 0) {
    // Worked out before the early return below and before BindStage, which reads textureAlpha.
    // This way a change in the alpha flag of a raster that is already bound still reaches the
    // blend states.
    const bool alpha = raster != nullptr && GetD3D8RasterTexture(raster) != nullptr && RasterHasAlpha(raster);
    if (alpha != s_kept.textureAlpha) {
      s_kept.textureAlpha = alpha;
      SendAlpha();
    }
  }
  // Compares pointers, not contents, which is why a raster that goes away has to be taken out
  // through ForgetDeviceStageRaster.
  if (raster == s_kept.stageRaster[stage]) return true;
  BindStage(raster, stage);
  s_kept.stageRaster[stage] = raster;
  return true;
}

// Null means either an empty stage or a stage number out of range.
Raster* GetDeviceStageRaster(std::uint32_t stage) {
  return stage < kTextureStageCount ? s_kept.stageRaster[stage] : nullptr;
}

// Unbinds the raster from whichever stages hold it. If a stage kept the old pointer, a new raster
// allocated at the same address would look already bound and SetDeviceTextureRaster would skip it.
void ForgetDeviceStageRaster(const Raster* raster) {
  for (std::uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
    if (s_kept.stageRaster[stage] == raster) SetDeviceTextureRaster(nullptr, stage);
  }
}

bool SetDeviceTexture(const D3D8TextureParts* texture, std::uint32_t stage) {
  if (stage >= kTextureStageCount) return false;
  if (texture == nullptr) {
    SetDeviceTextureRaster(nullptr, stage);
    // An anisotropic texture replaced the stage's min and mag filters, so dropping back to 1 also
    // has to send the kept ordinary filter again.
    if (s_kept.anisotropy[stage] > 1) {
      s_kept.anisotropy[stage] = 1;
      SetDeviceTextureStageState(stage, D3DTSS_MAXANISOTROPY, 1);
      if (s_kept.filterMode[stage] < kFilterMap.size()) SendFilters(stage, s_kept.filterMode[stage]);
    }
    return true;
  }
  // The low byte is the filter mode, bits 8 to 11 the U address mode and bits 12 to 15 the V
  // address mode. 0x3106 means filter 6, U wrap (1) and V clamp (3).
  const std::uint32_t word = texture->filterAddressing;
  const std::uint32_t filter = word & 0xFF;
  // All three fields are checked before anything is set, so a refused texture leaves the stage
  // untouched. It is also why the results of SetAddress can be ignored below.
  if (filter >= kFilterMap.size() || ((word >> 8) & 0xF) >= kAddressMap.size() ||
      ((word >> 12) & 0xF) >= kAddressMap.size()) {
    return false;
  }
  SetDeviceTextureRaster(texture->raster, stage);
  SetAddress(stage, (word >> 8) & 0xF, true);
  SetAddress(stage, (word >> 12) & 0xF, false);
  const D3D8RasterExtension* ext =
      texture->raster != nullptr ? GetD3D8RasterExtension(texture->raster->parent) : nullptr;
  // A missing extension or a stored level of 0 both count as 1, meaning no anisotropic filtering.
  const std::uint32_t anisotropy = ext != nullptr ? std::max<std::uint32_t>(ext->maxAnisotropy, 1) : 1;
  if (anisotropy != s_kept.anisotropy[stage]) {
    s_kept.anisotropy[stage] = anisotropy;
    SetDeviceTextureStageState(stage, D3DTSS_MAXANISOTROPY, anisotropy);
    // A changed level always rewrites the filters, because anisotropic and ordinary filtering
    // share the same device states. At 2 or more the texture's own filter mode gives way to
    // anisotropic min and mag with blended mip levels.
    if (anisotropy < 2) {
      SendFilters(stage, filter);
      s_kept.filterMode[stage] = filter;
      s_kept.filterKnown[stage] = true;
    } else {
      SetDeviceTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
      SetDeviceTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
      SetDeviceTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    }
  } else if (!s_kept.filterKnown[stage] || filter != s_kept.filterMode[stage]) {
    // While the stage stays anisotropic the mode is just recorded; sending it would switch the
    // anisotropic filters off.
    if (anisotropy < 2) SendFilters(stage, filter);
    s_kept.filterMode[stage] = filter;
    s_kept.filterKnown[stage] = true;
  }
  return true;
}

// Sets U and V of stage 0 together. Checking the mode first means neither axis changes on a bad
// value.
bool SetDeviceTextureAddress(std::uint32_t mode) {
  if (mode >= kAddressMap.size()) return false;
  SetAddress(0, mode, true);
  SetAddress(0, mode, false);
  return true;
}
bool SetDeviceTextureAddressU(std::uint32_t mode) { return SetAddress(0, mode, true); }
bool SetDeviceTextureAddressV(std::uint32_t mode) { return SetAddress(0, mode, false); }

bool SetDeviceTextureFilter(std::uint32_t mode) {
  if (mode >= kFilterMap.size()) return false;
  if (s_kept.anisotropy[0] > 1) {
    s_kept.anisotropy[0] = 1;
    SetDeviceTextureStageState(0, D3DTSS_MAXANISOTROPY, 1);
    // Forces the send below. With anisotropy 4 and a kept mode of 2, asking for mode 2 would
    // otherwise match and return, leaving the anisotropic filters on the device.
    s_kept.filterKnown[0] = false;
  }
  if (s_kept.filterKnown[0] && s_kept.filterMode[0] == mode) return true;
  SendFilters(0, mode);
  s_kept.filterMode[0] = mode;
  s_kept.filterKnown[0] = true;
  return true;
}

bool SetDeviceSrcBlend(std::uint32_t blend) {
  DWORD value = 0;
  if (!Map(kBlendMap, blend, &value)) return false;
  // Range is tested before equality, so an invalid value is reported as an error even if it
  // happens to match what is kept.
  if (s_kept.srcBlend == blend) return true;
  s_kept.srcBlend = blend;
  SetDeviceRenderState(D3DRS_SRCBLEND, value);
  return true;
}

bool SetDeviceDestBlend(std::uint32_t blend) {
  DWORD value = 0;
  if (!Map(kBlendMap, blend, &value)) return false;
  if (s_kept.destBlend == blend) return true;
  s_kept.destBlend = blend;
  SetDeviceRenderState(D3DRS_DESTBLEND, value);
  return true;
}

bool SetDeviceZWrite(bool on) {
  if (s_kept.zWrite == on) return true;
  s_kept.zWrite = on;
  // Sends all three depth states, since ZENABLE depends on the write and test flags together.
  SendZ();
  return true;
}

bool SetDeviceZTest(bool on) {
  if (s_kept.zTest == on) return true;
  s_kept.zTest = on;
  SendZ();
  return true;
}

bool SetDeviceShadeMode(std::uint32_t mode) {
  DWORD value = 0;
  if (!Map(kShadeMap, mode, &value)) return false;
  if (s_kept.shadeMode == mode) return true;
  s_kept.shadeMode = mode;
  SetDeviceRenderState(D3DRS_SHADEMODE, value);
  return true;
}

bool SetDeviceVertexAlpha(bool on) {
  if (s_kept.vertexAlpha == on) return true;
  s_kept.vertexAlpha = on;
  SendAlpha();
  return true;
}

bool GetDeviceVertexAlpha() { return s_kept.vertexAlpha; }
bool GetDeviceZWrite() { return s_kept.zWrite; }
std::uint32_t GetDeviceFogColour() { return s_kept.fogColour; }

// Sends the alpha states again from the kept flags. SetDeviceVertexAlpha cannot do this, as it
// returns early when its flag is unchanged.
void ResendDeviceAlphaStates() { SendAlpha(); }

bool SetDeviceCullMode(std::uint32_t mode) {
  DWORD value = 0;
  if (!Map(kCullMap, mode, &value)) return false;
  if (s_kept.cullMode == mode) return true;
  s_kept.cullMode = mode;
  SetDeviceRenderState(D3DRS_CULLMODE, value);
  return true;
}

bool SetDeviceFogEnable(bool on) {
  // Fog the device cannot draw stays off, without an error.
  const bool can = (Caps().RasterCaps & (D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE)) != 0;
  // The effective value is kept, not the requested one, so on a device without fog the getter
  // reports fog as off even after it was asked for.
  const bool value = on && can;
  if (s_kept.fogEnable == value) return true;
  s_kept.fogEnable = value;
  SetDeviceRenderState(D3DRS_FOGENABLE, value ? 1 : 0);
  return true;
}

bool SetDeviceFogColour(std::uint32_t colour) {
  if (s_kept.fogColour == colour) return true;
  s_kept.fogColour = colour;
  SetDeviceRenderState(D3DRS_FOGCOLOR, colour);
  return true;
}

bool SetDeviceFogType(std::uint32_t type) {
  DWORD value = 0;
  if (!Map(kFogMap, type, &value)) return false;
  if (s_kept.fogType == type) return true;
  s_kept.fogType = type;
  SetDeviceRenderState(FogModeState(), value);
  // Start and end matter to linear fog alone; the two exponential types use the density.
  if (type == 1) SendFogRange();
  return true;
}

bool SetDeviceFogDensity(float density) {
  // Compares bits rather than floats, so a NaN equals itself and is not sent again on each call,
  // while 0.0 and -0.0 count as different.
  if (std::bit_cast<std::uint32_t>(s_kept.fogDensity) == std::bit_cast<std::uint32_t>(density)) return true;
  s_kept.fogDensity = density;
  SetDeviceRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(density));
  return true;
}

bool SetDeviceStencilEnable(std::uint32_t on) {
  return SetStencil(s_kept.stencilEnable, D3DRS_STENCILENABLE, on, true);
}
bool SetDeviceStencilFail(std::uint32_t op) {
  return SetStencil(s_kept.stencilFail, D3DRS_STENCILFAIL, op, false, &kStencilOpMap);
}
bool SetDeviceStencilZFail(std::uint32_t op) {
  return SetStencil(s_kept.stencilZFail, D3DRS_STENCILZFAIL, op, false, &kStencilOpMap);
}
bool SetDeviceStencilPass(std::uint32_t op) {
  return SetStencil(s_kept.stencilPass, D3DRS_STENCILPASS, op, false, &kStencilOpMap);
}
bool SetDeviceStencilFunction(std::uint32_t function) {
  return SetStencil(s_kept.stencilFunction, D3DRS_STENCILFUNC, function, false, &kCompareMap);
}
bool SetDeviceStencilReference(std::uint32_t value) {
  return SetStencil(s_kept.stencilReference, D3DRS_STENCILREF, value, true);
}
bool SetDeviceStencilMask(std::uint32_t mask) { return SetStencil(s_kept.stencilMask, D3DRS_STENCILMASK, mask, true); }
bool SetDeviceStencilWriteMask(std::uint32_t mask) {
  return SetStencil(s_kept.stencilWriteMask, D3DRS_STENCILWRITEMASK, mask, true);
}

// Integer and flag states travel in the pointer itself; the raster state passes the object and the
// fog density passes the address of a float. The result is 1 when the setter accepted the value
// and 0 when it refused it or the code is unknown.
std::int32_t SetEngineRenderStateD3D8(std::int32_t state, void* value) {
  const std::uint32_t v = Word(value);
  switch (state) {
    case kRenderStateTextureRaster: return SetDeviceTextureRaster(static_cast<Raster*>(value), 0);
    case kRenderStateTextureAddress: return SetDeviceTextureAddress(v);
    case kRenderStateTextureAddressU: return SetDeviceTextureAddressU(v);
    case kRenderStateTextureAddressV: return SetDeviceTextureAddressV(v);
    // Nothing is sent for this state: asking for perspective on succeeds, asking for it off is
    // refused.
    case kRenderStateTexturePerspective: return v != 0;
    case kRenderStateZTestEnable: return SetDeviceZTest(v != 0);
    case kRenderStateShadeMode: return SetDeviceShadeMode(v);
    case kRenderStateZWriteEnable: return SetDeviceZWrite(v != 0);
    case kRenderStateTextureFilter: return SetDeviceTextureFilter(v);
    case kRenderStateSrcBlend: return SetDeviceSrcBlend(v);
    case kRenderStateDestBlend: return SetDeviceDestBlend(v);
    case kRenderStateVertexAlphaEnable: return SetDeviceVertexAlpha(v != 0);
    case kRenderStateBorderColour:
      if (s_kept.borderColour[0] != v) {
        s_kept.borderColour[0] = v;
        SetDeviceTextureStageState(0, D3DTSS_BORDERCOLOR, v);
      }
      return true;
    case kRenderStateFogEnable: return SetDeviceFogEnable(v != 0);
    case kRenderStateFogColour: return SetDeviceFogColour(v);
    case kRenderStateFogType: return SetDeviceFogType(v);
    case kRenderStateFogDensity: return value != nullptr && SetDeviceFogDensity(*static_cast<const float*>(value));
    // The reverse case: 0 is accepted without effect and any other value is refused.
    case kRenderStateSwitch19: return v == 0;
    case kRenderStateCullMode: return SetDeviceCullMode(v);
    case kRenderStateStencilEnable: return SetDeviceStencilEnable(v);
    case kRenderStateStencilFail: return SetDeviceStencilFail(v);
    case kRenderStateStencilZFail: return SetDeviceStencilZFail(v);
    case kRenderStateStencilPass: return SetDeviceStencilPass(v);
    case kRenderStateStencilFunction: return SetDeviceStencilFunction(v);
    case kRenderStateStencilReference: return SetDeviceStencilReference(v);
    case kRenderStateStencilMask: return SetDeviceStencilMask(v);
    case kRenderStateStencilWriteMask: return SetDeviceStencilWriteMask(v);
    default: return false;
  }
}

std::int32_t GetEngineRenderStateD3D8(std::int32_t state, void* out) {
  switch (state) {
    case kRenderStateTextureRaster: return Put(out, reinterpret_cast<std::uintptr_t>(s_kept.stageRaster[0]));
    case kRenderStateTextureAddress:
      // One answer exists when both axes agree. If they differ, 0 is written and the call still
      // reports failure.
      if (s_kept.addressU[0] == s_kept.addressV[0]) return Put(out, s_kept.addressU[0]);
      Put(out, 0);
      return false;
    case kRenderStateTextureAddressU: return Put(out, s_kept.addressU[0]);
    case kRenderStateTextureAddressV: return Put(out, s_kept.addressV[0]);
    case kRenderStateZTestEnable: return Put(out, s_kept.zTest);
    case kRenderStateShadeMode: return Put(out, s_kept.shadeMode);
    case kRenderStateZWriteEnable: return Put(out, s_kept.zWrite);
    case kRenderStateTextureFilter: return Put(out, s_kept.filterMode[0]);
    case kRenderStateSrcBlend: return Put(out, s_kept.srcBlend);
    case kRenderStateDestBlend: return Put(out, s_kept.destBlend);
    case kRenderStateVertexAlphaEnable: return Put(out, s_kept.vertexAlpha);
    case kRenderStateBorderColour: return Put(out, s_kept.borderColour[0]);
    case kRenderStateFogEnable: return Put(out, s_kept.fogEnable);
    case kRenderStateFogColour: return Put(out, s_kept.fogColour);
    case kRenderStateFogType: return Put(out, s_kept.fogType);
    // Returns the float's bits in the word, whereas the setter expects a pointer to a float, so a
    // value read here cannot be handed straight back.
    case kRenderStateFogDensity: return Put(out, std::bit_cast<std::uint32_t>(s_kept.fogDensity));
    case kRenderStateCullMode: return Put(out, s_kept.cullMode);
    case kRenderStateStencilEnable: return Put(out, s_kept.stencilEnable);
    case kRenderStateStencilFail: return Put(out, s_kept.stencilFail);
    case kRenderStateStencilZFail: return Put(out, s_kept.stencilZFail);
    case kRenderStateStencilPass: return Put(out, s_kept.stencilPass);
    case kRenderStateStencilFunction: return Put(out, s_kept.stencilFunction);
    case kRenderStateStencilReference: return Put(out, s_kept.stencilReference);
    case kRenderStateStencilMask: return Put(out, s_kept.stencilMask);
    case kRenderStateStencilWriteMask: return Put(out, s_kept.stencilWriteMask);
    default:
      // 5, 18, 19 and anything outside 1..28.
      return false;
  }
}

void InitDeviceRenderStates() {
  ClearDeviceRenderStateCache();
  const std::uint32_t filter = DefaultFilterMode();
  // Also forgets the stage rasters, in step with the null SetTexture calls further down.
  s_kept = {};
  s_kept.fogType = 1;
  s_kept.fogColour = 0;
  s_kept.fogEnable = false;
  s_kept.fogDensity = 1.0f;
  s_kept.shadeMode = 2;
  s_kept.zTest = true;
  s_kept.zWrite = true;
  // The kept numbers must name the same settings as the device calls below: 5 and 6 are source
  // alpha and inverse source alpha, shade mode 2 is Gouraud, cull mode 2 is clockwise. If a pair
  // drifted apart, the first setter call with the kept value would be skipped.
  s_kept.srcBlend = 5;
  s_kept.destBlend = 6;
  s_kept.cullMode = 2;
  // What a fresh device holds for the stencil states.
  s_kept.stencilFail = 1;
  s_kept.stencilZFail = 1;
  s_kept.stencilPass = 1;
  // 8 is D3DCMP_ALWAYS, and the 1 in the operations above is D3DSTENCILOP_KEEP.
  s_kept.stencilFunction = 8;
  s_kept.stencilMask = 0xFFFFFFFFu;
  s_kept.stencilWriteMask = 0xFFFFFFFFu;
  for (std::uint32_t s = 0; s < kTextureStageCount; ++s) {
    s_kept.filterMode[s] = filter;
    s_kept.filterKnown[s] = true;
    s_kept.addressU[s] = 1;
    s_kept.addressV[s] = 1;
    s_kept.borderColour[s] = 0xFF000000u;
    s_kept.anisotropy[s] = 1;
  }

  IDirect3DDevice8* device = D3D8().device;
  SetDeviceRenderState(D3DRS_FOGENABLE, 0);
  SetDeviceRenderState(FogModeState(), D3DFOG_LINEAR);
  SetDeviceRenderState(D3DRS_FOGCOLOR, 0);
  SetDeviceRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  SetDeviceRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  SetDeviceRenderState(D3DRS_ZWRITEENABLE, 1);
  SetDeviceRenderState(D3DRS_ZENABLE, 1);
  for (std::uint32_t s = 0; s < kTextureStageCount; ++s) {
    if (device != nullptr) device->SetTexture(s, nullptr);
    SendFilters(s, filter);
    SetDeviceTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    SetDeviceTextureStageState(s, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    SetDeviceTextureStageState(s, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    SetDeviceTextureStageState(s, D3DTSS_BORDERCOLOR, 0xFF000000u);
    SetDeviceTextureStageState(s, D3DTSS_MAXANISOTROPY, 1);
  }
  SetDeviceRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  SetDeviceRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetDeviceRenderState(D3DRS_ALPHABLENDENABLE, 0);
  SetDeviceRenderState(D3DRS_ALPHATESTENABLE, 0);
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  SendFixedStates();
  FlushDeviceRenderStates();
}

// Every value the engine set is sent again: the kept values stay the truth,
// so a setter that finds its value kept never leaves the device behind.
void RestoreDeviceRenderStates() {
  ClearDeviceRenderStateCache();
  IDirect3DDevice8* device = D3D8().device;
  SetDeviceRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(s_kept.fogDensity));
  SetDeviceRenderState(D3DRS_FOGENABLE, s_kept.fogEnable ? 1 : 0);
  SetDeviceRenderState(FogModeState(), kFogMap[s_kept.fogType]);
  if (s_kept.fogType == 1) SendFogRange();
  SetDeviceRenderState(D3DRS_FOGCOLOR, s_kept.fogColour);
  SetDeviceRenderState(D3DRS_SHADEMODE, kShadeMap[s_kept.shadeMode]);
  SendZ();
  SendStencil();
  Raster* rasters[kTextureStageCount];
  for (std::uint32_t s = 0; s < kTextureStageCount; ++s) {
    // Set aside and cleared, so that the SetDeviceTextureRaster calls at the end see a difference
    // and really bind. With the old pointers left in place they would return early over empty
    // stages.
    rasters[s] = s_kept.stageRaster[s];
    s_kept.stageRaster[s] = nullptr;
    if (device != nullptr) device->SetTexture(s, nullptr);
    if (s_kept.filterKnown[s]) SendFilters(s, s_kept.filterMode[s]);
    SetDeviceTextureStageState(s, D3DTSS_ADDRESSU, kAddressMap[s_kept.addressU[s]]);
    SetDeviceTextureStageState(s, D3DTSS_ADDRESSV, kAddressMap[s_kept.addressV[s]]);
    SetDeviceTextureStageState(s, D3DTSS_BORDERCOLOR, s_kept.borderColour[s]);
    // Anisotropy is put back to 1 here and on the device, so the next SetDeviceTexture with a
    // higher level sees a change and sends its filters.
    s_kept.anisotropy[s] = 1;
    SetDeviceTextureStageState(s, D3DTSS_MAXANISOTROPY, 1);
    // Stage 0 is left out because SendFixedStates sets its operations. A later stage that had no
    // raster is not touched again by the rebinding, so it has to be disabled here.
    if (s > 0) {
      SetDeviceTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
      SetDeviceTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
  }
  SetDeviceRenderState(D3DRS_SRCBLEND, kBlendMap[s_kept.srcBlend]);
  SetDeviceRenderState(D3DRS_DESTBLEND, kBlendMap[s_kept.destBlend]);
  SetDeviceRenderState(D3DRS_CULLMODE, kCullMap[s_kept.cullMode]);
  SendFixedStates();
  // The stage rasters come back (their textures were restored before this),
  // with the alpha states that follow from them and from vertex alpha.
  s_kept.textureAlpha = false;
  // Needed for the case where stage 0 has no alpha raster: rebinding might then send no alpha
  // states, and vertex alpha would be lost.
  SendAlpha();
  // Stage 0 has to come first, because it sets textureAlpha, from which the later stages choose
  // their alpha operation.
  for (std::uint32_t s = 0; s < kTextureStageCount; ++s) SetDeviceTextureRaster(rasters[s], s);
  FlushDeviceRenderStates();
}
