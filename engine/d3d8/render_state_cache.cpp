// The deferred render-state and texture-stage-state cache.
#include "engine/d3d8/d3d8_renderstate.h"

namespace {

// One cached state: the value wanted for the next draw and the value last
// sent, each with a flag saying whether it is known at all.
struct CachedState {
  DWORD wanted;
  DWORD sent;
  bool wantedKnown;
  bool sentKnown;
  // True while the entry's index is in the dirty list. This keeps an index from being listed
  // twice, so a list with one slot per state cannot overflow.
  bool dirty;
};

constexpr std::uint32_t kStageStates = kTextureStageCount * kTextureStageTypeCount;

struct RenderStateCache {
  CachedState states[kRenderStateCount];
  std::uint32_t dirtyList[kRenderStateCount];
  std::uint32_t dirtyCount;
  CachedState stageStates[kStageStates];
  std::uint32_t stageDirtyList[kStageStates];
  std::uint32_t stageDirtyCount;
};

// Zeroed at start, so every known flag is false and the first value set for a state is always
// taken, even 0.
RenderStateCache s_cache{};

void Want(CachedState& entry, DWORD value, std::uint32_t index, std::uint32_t* list, std::uint32_t& count) {
  // Setting the value already wanted costs nothing. Any other value is only noted here and reaches
  // the device at the next flush.
  if (entry.wantedKnown && entry.wanted == value) return;
  entry.wanted = value;
  entry.wantedKnown = true;
  if (!entry.dirty) {
    entry.dirty = true;
    list[count++] = index;
  }
}

}  // namespace

bool SetDeviceRenderState(std::uint32_t state, DWORD value) {
  if (state >= kRenderStateCount) return false;
  Want(s_cache.states[state], value, state, s_cache.dirtyList, s_cache.dirtyCount);
  return true;
}

bool GetDeviceRenderState(std::uint32_t state, DWORD* value) {
  if (state >= kRenderStateCount || value == nullptr) return false;
  const CachedState& entry = s_cache.states[state];
  *value = entry.wantedKnown ? entry.wanted : 0xFFFFFFFFu;
  return entry.wantedKnown;
}

bool SetDeviceTextureStageState(std::uint32_t stage, std::uint32_t type, DWORD value) {
  if (stage >= kTextureStageCount || type >= kTextureStageTypeCount) return false;
  // Stage and type share one flat index, which the flush splits again by division and remainder.
  // With 32 types per stage, stage 1 and type 4 give 36, and 36 / 32 = 1 with remainder 4.
  const std::uint32_t index = stage * kTextureStageTypeCount + type;
  Want(s_cache.stageStates[index], value, index, s_cache.stageDirtyList, s_cache.stageDirtyCount);
  return true;
}

bool GetDeviceTextureStageState(std::uint32_t stage, std::uint32_t type, DWORD* value) {
  if (stage >= kTextureStageCount || type >= kTextureStageTypeCount || value == nullptr) return false;
  const CachedState& entry = s_cache.stageStates[stage * kTextureStageTypeCount + type];
  *value = entry.wantedKnown ? entry.wanted : 0xFFFFFFFFu;
  return entry.wantedKnown;
}

void FlushDeviceRenderStates() {
  IDirect3DDevice8* device = D3D8().device;
  for (std::uint32_t i = 0; i < s_cache.dirtyCount; ++i) {
    const std::uint32_t state = s_cache.dirtyList[i];
    CachedState& e = s_cache.states[state];
    e.dirty = false;
    // Compares with the last value sent, so a state changed from 1 to 0 and back to 1 between
    // draws makes no device call. The dirty flag is cleared before this test, because the entry
    // leaves the list either way.
    if (e.sentKnown && e.sent == e.wanted) continue;
    if (device != nullptr) device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), e.wanted);
    e.sent = e.wanted;
    e.sentKnown = true;
  }
  s_cache.dirtyCount = 0;
  for (std::uint32_t i = 0; i < s_cache.stageDirtyCount; ++i) {
    const std::uint32_t index = s_cache.stageDirtyList[i];
    CachedState& e = s_cache.stageStates[index];
    e.dirty = false;
    if (e.sentKnown && e.sent == e.wanted) continue;
    if (device != nullptr) {
      device->SetTextureStageState(index / kTextureStageTypeCount,
                                   static_cast<D3DTEXTURESTAGESTATETYPE>(index % kTextureStageTypeCount), e.wanted);
    }
    e.sent = e.wanted;
    e.sentKnown = true;
  }
  s_cache.stageDirtyCount = 0;
}

void ClearDeviceRenderStateCache() {
  // Forgets wanted and sent values alike, including changes not yet flushed. With sentKnown false,
  // the next value set for a state is sent whatever the device holds. The flags decide this, not
  // the filler value.
  for (CachedState& e : s_cache.states) e = {0xFFFFFFFFu, 0xFFFFFFFFu, false, false, false};
  for (CachedState& e : s_cache.stageStates) e = {0xFFFFFFFFu, 0xFFFFFFFFu, false, false, false};
  // The counts are reset along with the dirty flags; clearing one without the other would break
  // the rule that listed entries are the dirty ones.
  s_cache.dirtyCount = 0;
  s_cache.stageDirtyCount = 0;
}
