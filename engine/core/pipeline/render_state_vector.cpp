/*
 * Makes, fills and frees snapshots of render states. A new vector is filled by reading the device
 * state by state, with a preset for each read that fails, or by copying the module's shared
 * default vector. That default must have been given its values first, through the setter while the
 * engine is not yet started. Once the engine runs, the same setter works the other way and copies
 * the default out.
 */
#include "engine/core/pipeline/render_state_vector.h"

#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"

namespace {

// Reads one state word; a state the device refuses keeps the preset, so a
// failed read gives the default instead of garbage.
std::uintptr_t ReadState(std::int32_t code, std::uintptr_t preset, bool* ok = nullptr) {
  // After a failed read the preset is returned, not this word, so it does not matter what the call
  // left in it.
  void* word = RenderStateValue(preset);
  const bool read = GetRenderState(code, &word);
  if (ok != nullptr) *ok = read;
  return read ? reinterpret_cast<std::uintptr_t>(word) : preset;
}

void QueryDeviceStates(RenderStateVector* v) {
  const RenderStateVector& d = kDefaultRenderStateValues;
  // If all five switch reads fail, the presets give 0x1 | 0x2 | 0x4 = 0x7, the flags of the
  // default vector.
  std::uint32_t flags = 0;
  if (ReadState(kRenderStateTexturePerspective, 1) != 0) flags |= kRsvTexturePerspective;
  if (ReadState(kRenderStateZTestEnable, 1) != 0) flags |= kRsvZTest;
  if (ReadState(kRenderStateZWriteEnable, 1) != 0) flags |= kRsvZWrite;
  if (ReadState(kRenderStateSwitch19, 0) != 0) flags |= kRsvSwitch19;
  if (ReadState(kRenderStateVertexAlphaEnable, 0) != 0) flags |= kRsvVertexAlpha;
  v->flags = flags;
  v->shadeMode = static_cast<std::uint32_t>(ReadState(kRenderStateShadeMode, d.shadeMode));
  v->srcBlend = static_cast<std::uint32_t>(ReadState(kRenderStateSrcBlend, d.srcBlend));
  v->destBlend = static_cast<std::uint32_t>(ReadState(kRenderStateDestBlend, d.destBlend));
  // Only the pointer is stored; destroying the vector leaves the raster alone.
  v->textureRaster = reinterpret_cast<Raster*>(ReadState(kRenderStateTextureRaster, 0));
  bool same = false;
  // Only when the combined read succeeds does one value serve both axes; otherwise each axis is
  // read alone with its own default.
  const auto both = static_cast<std::uint32_t>(ReadState(kRenderStateTextureAddress, d.addressU, &same));
  if (same) {
    v->addressU = v->addressV = both;
  } else {
    v->addressU = static_cast<std::uint32_t>(ReadState(kRenderStateTextureAddressU, d.addressU));
    v->addressV = static_cast<std::uint32_t>(ReadState(kRenderStateTextureAddressV, d.addressV));
  }
  v->filter = static_cast<std::uint32_t>(ReadState(kRenderStateTextureFilter, d.filter));
  v->borderColour = static_cast<std::uint32_t>(ReadState(kRenderStateBorderColour, d.borderColour));
  v->fogType = static_cast<std::uint32_t>(ReadState(kRenderStateFogType, d.fogType));
  v->fogColour = static_cast<std::uint32_t>(ReadState(kRenderStateFogColour, d.fogColour));
  v->state18 = static_cast<std::uint32_t>(ReadState(kRenderStateReserved18, d.state18));
}

}  // namespace

RenderStateVector* CreateRenderStateVector(std::int32_t query) {
  if (GetEngineStatus() != EngineStarted) {
    return SetError(ErrEngineNotStarted);
  }
  auto* v = static_cast<RenderStateVector*>(EngineMalloc(sizeof(RenderStateVector)));
  if (v == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  // Both branches write every field, so a field added to the vector also needs a read in
  // QueryDeviceStates.
  if (query != 0) {
    QueryDeviceStates(v);
  } else {
    *v = *GetDefaultRenderStateVector();
  }
  return v;
}

void DestroyRenderStateVector(RenderStateVector* vector) {
  if (vector == nullptr) {
    SetError(ErrNullArgument);
    return;
  }
  EngineFree(vector);
}

RenderStateVector* SetDefaultRenderStateVector(RenderStateVector* vector) {
  if (vector == nullptr) {
    return SetError(ErrNullArgument);
  }
  RenderStateVector* own = GetDefaultRenderStateVector();
  if (GetEngineStatus() == EngineStarted) {
    // Passing the default vector itself now changes nothing; its constants can no longer be
    // restored this way.
    if (vector != own) *vector = *own;
    return vector;
  }
  if (vector != own) {
    return SetError(ErrEngineNotStarted);
  }
  *vector = kDefaultRenderStateValues;
  return vector;
}
