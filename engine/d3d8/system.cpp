// The device record and the answers to the engine's system requests.
#include <algorithm>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_standard.h"

namespace {

// Initialised by position, so the order must follow DeviceRecord. SysRegister hands out a copy of
// it; later changes to this object do not reach a copy already made.
DeviceRecord s_record = {
    1.0f,
    HandleD3D8SystemRequest,
    0.0f,
    1.0f,
    SetEngineRenderStateD3D8,
    GetEngineRenderStateD3D8,
    RenderImm2DLine,
    RenderImm2DTriangle,
    RenderImm2DPrimitiveD3D8,
    RenderImm2DIndexedPrimitiveD3D8,
    {nullptr, nullptr, nullptr, nullptr},
};

// Kept as handed over; the layer allocates through the engine instance.
const MemoryFunctions* s_engineMemory = nullptr;

// With no mode list the count is zero and no index passes. SysGetVideoModeCount builds the list on
// demand, so it should be asked before a mode is looked up or chosen.
bool ModeIndexValid(std::int32_t index) { return index >= 0 && index < D3D8().modeCount; }

// The null test must precede the adapter count, and the sign test must precede the cast, which
// would turn -1 into a huge unsigned index.
bool SubsystemIndexValid(std::int32_t index) {
  const D3D8DeviceState& s = D3D8();
  return s.d3d != nullptr && index >= 0 && static_cast<UINT>(index) < s.d3d->GetAdapterCount();
}

// The current mode becomes the first entry of the adapter's list (its
// windowed mode when it has one), so no depth, flags or index of the
// previous adapter stay behind.
bool SelectAdapter(std::int32_t index) {
  D3D8DeviceState& s = D3D8();
  // The adapter is fixed while the device runs; it can be changed only before SysStart or after
  // SysStop.
  if (s.started || !SubsystemIndexValid(index)) return false;
  s.adapter = static_cast<UINT>(index);
  TakeAdapterDisplayMode();
  if (!BuildVideoModeList()) return false;
  if (s.modeCount > 0) {
    s.currentMode = s.modes[0];
    s.currentModeDepth = GetFormatBitDepth(s.modes[0].format);
  }
  return true;
}

// A windowed device needs no action. In full screen the window is hidden when focus is lost and
// restored when it returns.
bool Focus(bool gained) {
  D3D8DeviceState& s = D3D8();
  if (s.device == nullptr) return false;
  if (s.present.Windowed) return true;
  ShowWindow(s.window, gained ? SW_RESTORE : SW_HIDE);
  return true;
}

}  // namespace

DeviceRecord* GetD3D8DeviceRecord() { return &s_record; }

// Single entry point for the engine's requests. The meaning of the three arguments depends on the
// request: first is usually the output, third an index, count or switch. Results are true or false
// as an integer, with values written through first.
std::int32_t HandleD3D8SystemRequest(std::int32_t request, void* first, void* second, std::int32_t third) {
  D3D8DeviceState& s = D3D8();
  switch (request) {
    case SysOpen: return OpenD3D8Device(static_cast<HWND*>(second));
    // Clears the immediate-mode hooks that SysRegister installed before the device behind them is
    // closed.
    case SysClose: SetImm3DPlatformHooks(nullptr); return CloseD3D8Device();
    // The stored result also locks the configuration: while started is true, neither mode nor
    // adapter can be changed.
    case SysStart: s.started = StartD3D8Device(); return s.started;
    case SysStop:
      FreeVideoModeList();
      s.started = false;
      return StopD3D8Device();
    case SysRegister:
      if (first == nullptr) return false;
      // The caller's memory must have room for a whole DeviceRecord.
      std::memcpy(first, &s_record, sizeof s_record);
      s_engineMemory = static_cast<const MemoryFunctions*>(second);
      SetImm3DPlatformHooks(GetD3D8Imm3DHooks());
      return RegisterD3D8RasterExtension();
    case SysGetVideoModeCount:
      if (first == nullptr) return false;
      // The list is built on the first question and reused while it has entries.
      if (s.modeCount == 0 && !BuildVideoModeList()) return false;
      *static_cast<std::int32_t*>(first) = s.modeCount;
      return true;
    case SysGetVideoModeInfo: {
      if (first == nullptr || !ModeIndexValid(third)) return false;
      const D3D8VideoMode& m = s.modes[third];
      auto* info = static_cast<VideoModeInfo*>(first);
      info->width = static_cast<std::int32_t>(m.width);
      info->height = static_cast<std::int32_t>(m.height);
      info->depth = GetFormatBitDepth(m.format);
      info->flags = static_cast<std::int32_t>(m.flags);
      return true;
    }
    case SysUseVideoMode:
      // Refused while the device runs. Otherwise index, mode and bit depth are updated together so
      // that they describe the same mode.
      if (s.started || !ModeIndexValid(third)) return false;
      s.currentModeIndex = third;
      s.currentMode = s.modes[third];
      s.currentModeDepth = GetFormatBitDepth(s.currentMode.format);
      return true;
    case SysFocus: return Focus(third != 0);
    case SysGetCurrentVideoMode:
      if (first == nullptr) return false;
      *static_cast<std::int32_t*>(first) = s.currentModeIndex;
      return true;
    // Here third is the number of slots in the caller's table, not an index.
    case SysGetStandardFunctions: return GetD3D8StandardFunctions(static_cast<StandardFunction*>(first), third);
    case SysGetSubsystemCount:
      if (first == nullptr || s.d3d == nullptr) return false;
      *static_cast<std::int32_t*>(first) = static_cast<std::int32_t>(s.d3d->GetAdapterCount());
      return true;
    case SysGetSubsystemInfo: {
      if (first == nullptr || !SubsystemIndexValid(third)) return false;
      D3DADAPTER_IDENTIFIER8 id{};
      if (FAILED(s.d3d->GetAdapterIdentifier(static_cast<UINT>(third), 0, &id))) return false;
      auto* info = static_cast<SubsystemInfo*>(first);
      // The length is bounded by the source array, and the copy by the destination less one byte
      // for the terminator. If the name field had 80 bytes, a longer description would be cut to
      // 79 characters.
      const std::size_t length = strnlen(id.Description, sizeof id.Description);
      const std::size_t kept = std::min(length, sizeof info->name - 1);
      std::memcpy(info->name, id.Description, kept);
      info->name[kept] = '\0';
      return true;
    }
    case SysGetCurrentSubsystem:
      if (first == nullptr) return false;
      *static_cast<std::int32_t*>(first) = static_cast<std::int32_t>(s.adapter);
      return true;
    case SysUseSubsystem: return SelectAdapter(third);
    case SysFinishStart: return FinishD3D8Start();
    // Reports the larger of the two limits: 2048 by 1024 gives 2048, so it does not promise that a
    // square of that size can be created.
    case SysGetMaxTextureSize:
      if (first == nullptr) return false;
      *static_cast<std::int32_t*>(first) =
          static_cast<std::int32_t>(std::max(s.caps.MaxTextureWidth, s.caps.MaxTextureHeight));
      return true;
    default:
      // SysPrepareStop, the reserved codes and anything unknown.
      return false;
  }
}
