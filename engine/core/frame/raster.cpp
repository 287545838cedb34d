/*
 * Hands out raster records from a free list and leaves the work on their contents to the device,
 * reached through the engine instance's table of standard functions. Creating a raster takes a
 * record, lets the device set it up and then runs the plug-in constructors; destroying it undoes
 * these steps in reverse. The module data, found through a stored offset, also holds the stack of
 * render contexts, whose bottom entry is an empty raster. Creation, destruction and the context
 * stack work only while the module is open, and drawing held back is flushed before calls that
 * could disturb it.
 */
#include "engine/core/frame/raster.h"

#include <limits>

#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/engine.h"

PluginRegistry g_rasterPluginRegistry = MakePluginRegistry(static_cast<std::int32_t>(sizeof(Raster)));

namespace {

// Negative while the module is closed; OpenRasterModule sets it last, once everything has been
// allocated.
std::int32_t s_rasterOffset = -1;

RasterModuleData* RasterData() {
  return s_rasterOffset < 0 ? nullptr : GetEngineModuleData<RasterModuleData>(s_rasterOffset);
}

// What first, second and third mean depends on the slot. A zero result is a refusal, and no error
// is recorded here for it.
bool CallDevice(StandardFunctionSlot slot, void* first, void* second, std::int32_t third) {
  return GetEngineInstance()->standardFunctions[slot](first, second, third) != 0;
}

// The module's data, or null after one recorded error when the module is
// closed (before StartEngine or after StopEngine).
RasterModuleData* OpenRasterData() {
  RasterModuleData* data = RasterData();
  if (data == nullptr) SetError(ErrWrongStatus);
  return data;
}

// Offsets are stored in 16 bits: 32767 still fits, 32768 does not.
bool FitsOffset(std::int32_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

// The free list and the empty raster both take their record size from the registry at this moment,
// so a later change of that size would not reach them. On failure nothing stays allocated and the
// module counts as closed.
void* OpenRasterModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<RasterModuleData>(instance, offset);
  data->rasters = CreateFreeList(g_rasterPluginRegistry.size, 20, 0);
  if (data->rasters == nullptr) return nullptr;
  const auto size = static_cast<std::size_t>(g_rasterPluginRegistry.size);
  data->emptyRaster = static_cast<Raster*>(EngineCalloc(1, size));
  if (data->emptyRaster == nullptr) {
    SetError(ErrOutOfMemory);
    DestroyFreeList(data->rasters);
    data->rasters = nullptr;
    return nullptr;
  }
  data->emptyRaster->flags = kRasterFlagNoPixels;
  for (Raster*& slot : data->contextStack) slot = nullptr;
  // Slot 0 stays put, since a pop at depth 0 is refused; popping the last pushed raster therefore
  // gives the device the empty one.
  data->contextStack[0] = data->emptyRaster;
  data->depth = 0;
  s_rasterOffset = offset;
  return instance;
}

void* CloseRasterModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<RasterModuleData>(instance, offset);
  EngineFree(data->emptyRaster);
  data->emptyRaster = nullptr;
  if (data->rasters != nullptr) DestroyFreeList(data->rasters);
  data->rasters = nullptr;
  s_rasterOffset = -1;
  return instance;
}

Raster* CreateRaster(std::int32_t width, std::int32_t height, std::int32_t depth, std::uint32_t flags) {
  RasterModuleData* data = OpenRasterData();
  if (data == nullptr) return nullptr;
  auto* raster = static_cast<Raster*>(EngineAllocEntry(data->rasters));
  if (raster == nullptr) return nullptr;
  // A raster made on its own is its own parent, which lets MakeSubRaster find the topmost raster
  // in one step.
  raster->parent = raster;
  raster->pixels = nullptr;
  raster->palette = nullptr;
  raster->width = width;
  raster->height = height;
  raster->depth = depth;
  raster->stride = 0;
  raster->xOffset = 0;
  raster->yOffset = 0;
  raster->type = 0;
  raster->flags = 0;
  raster->privateFlags = 0;
  raster->format = 0;
  // The caller's flags reach the device as an argument; the record's own flags start at zero.
  if (!CallDevice(StdCreateRaster, nullptr, raster, static_cast<std::int32_t>(flags))) {
    EngineFreeEntry(data->rasters, raster);
    return nullptr;
  }
  // The device has already accepted the raster here, so it must let go before the record returns
  // to the free list.
  if (ConstructPlugins(&g_rasterPluginRegistry, raster) == nullptr) {
    CallDevice(StdDestroyRaster, nullptr, raster, 0);
    EngineFreeEntry(data->rasters, raster);
    return nullptr;
  }
  return raster;
}

bool DestroyRaster(Raster* raster) {
  if (raster == nullptr) {
    return SetError(ErrNullArgument);
  }
  RunDrawBarrier();  // drawing held back may still name it
  RasterModuleData* data = OpenRasterData();
  if (data == nullptr) return false;
  // A later pop must never hand the device a freed raster: its stack entries
  // fall back to the empty raster.
  for (std::int32_t i = 1; i <= data->depth; ++i) {
    if (data->contextStack[i] == raster) data->contextStack[i] = data->emptyRaster;
  }
  // Plug-in destructors run first, while the device's side of the raster still exists.
  DestructPlugins(&g_rasterPluginRegistry, raster);
  CallDevice(StdDestroyRaster, nullptr, raster, 0);
  EngineFreeEntry(data->rasters, raster);
  return true;
}

// Places raster inside parent, with rect relative to parent. With parent at xOffset 100 and width
// 64, x = 10 and w = 54 end exactly at 64 and give xOffset 110; w = 55 is refused.
Raster* MakeSubRaster(Raster* raster, Raster* parent, const RasterRect* rect) {
  if (raster == nullptr || parent == nullptr || rect == nullptr) {
    return SetError(ErrNullArgument);
  }
  // Only a raster flagged as having no pixels can be placed; another gives null with no error
  // recorded here.
  if ((raster->flags & kRasterFlagNoPixels) == 0) return nullptr;
  // Summed in 64 bits, so a huge x plus w cannot wrap round and pass the test.
  const std::int64_t right = std::int64_t{rect->x} + rect->w;
  const std::int64_t bottom = std::int64_t{rect->y} + rect->h;
  const bool inside = rect->x >= 0 && rect->y >= 0 && rect->w >= 0 && rect->h >= 0 &&
                      (raster == parent || (right <= parent->width && bottom <= parent->height));
  const std::int32_t x = parent->xOffset + rect->x;
  const std::int32_t y = parent->yOffset + rect->y;
  if (!inside || !FitsOffset(x) || !FitsOffset(y)) {
    return SetError(ErrBadMode);  // Sub-raster rectangle outside its parent
  }
  // The device reads the new placement from the record; a refusal puts the
  // old one back, so that a failed call changes nothing.
  const Raster before = *raster;
  raster->width = rect->w;
  raster->height = rect->h;
  raster->xOffset = static_cast<std::int16_t>(x);
  raster->yOffset = static_cast<std::int16_t>(y);
  if (!CallDevice(StdMakeSubRaster, raster, parent, 0)) {
    raster->width = before.width;
    raster->height = before.height;
    raster->xOffset = before.xOffset;
    raster->yOffset = before.yOffset;
    return nullptr;
  }
  // Names the topmost raster, not the direct parent: with B inside A and C inside B, C's parent is
  // A, matching offsets that add up from A. Set after the device agrees, so a refusal has no
  // parent to restore.
  raster->parent = parent->parent;
  return raster;
}

void GetRasterOffset(const Raster* raster, std::int16_t* x, std::int16_t* y) {
  if (x != nullptr) *x = raster->xOffset;
  if (y != nullptr) *y = raster->yOffset;
}

std::uint8_t* LockRaster(Raster* raster, std::uint32_t level, std::int32_t lockMode) {
  void* pixels = nullptr;
  // The level's low eight bits travel above the lock mode: level 2 with mode 1 gives 513.
  const std::int32_t mode = lockMode + static_cast<std::int32_t>((level & 0xFF) << 8);
  RunDrawBarrier();
  if (!CallDevice(StdLockRaster, &pixels, raster, mode)) return nullptr;
  return static_cast<std::uint8_t*>(pixels);
}

Raster* UnlockRaster(Raster* raster) { return CallDevice(StdUnlockRaster, nullptr, raster, 0) ? raster : nullptr; }

std::uint8_t* LockRasterPalette(Raster* raster, std::int32_t lockMode) {
  void* palette = nullptr;
  if (!CallDevice(StdLockRasterPalette, &palette, raster, lockMode)) return nullptr;
  return static_cast<std::uint8_t*>(palette);
}

Raster* UnlockRasterPalette(Raster* raster) {
  if (!CallDevice(StdUnlockRasterPalette, nullptr, raster, 0)) return nullptr;
  // Reached only when the device agreed, so a refused unlock keeps the lock bits.
  raster->privateFlags &= static_cast<std::uint8_t>(~kRasterPaletteLockBits);
  return raster;
}

// Gives 1 without asking the device when the format has no mipmaps, and -1 when the device
// refuses.
std::int32_t GetRasterMipLevelCount(Raster* raster) {
  if ((raster->format & kRasterFormatByteMipmap) == 0) return 1;
  std::int32_t count = 0;
  if (!CallDevice(StdGetRasterMipLevelCount, &count, raster, 0)) return -1;
  return count;
}

Raster* PushRasterContext(Raster* raster) {
  RasterModuleData* data = OpenRasterData();
  if (data == nullptr) return nullptr;
  // Slot 0 is taken by the empty raster, so one push fewer than the number of slots fits.
  if (data->depth >= kRasterContextSlots - 1) {
    return SetError(ErrWrongStatus);
  }
  RunDrawBarrier();
  if (!CallDevice(StdSetRasterContext, nullptr, raster, 0)) return nullptr;
  // Pushed after the device accepted it, so a refusal leaves the stack unchanged.
  data->contextStack[++data->depth] = raster;
  return raster;
}

// Gives the raster taken off and makes the one below current: after pushing A then B, the first
// pop gives B and sets A. The entry is gone even when the device refuses.
Raster* PopRasterContext() {
  RasterModuleData* data = OpenRasterData();
  if (data == nullptr) return nullptr;
  if (data->depth <= 0) {
    return SetError(ErrWrongStatus);
  }
  RunDrawBarrier();
  Raster* top = data->contextStack[data->depth];
  data->contextStack[data->depth] = nullptr;
  --data->depth;
  if (!CallDevice(StdSetRasterContext, nullptr, data->contextStack[data->depth], 0)) return nullptr;
  return top;
}

Raster* ShowRaster(Raster* raster, void* window, std::int32_t flags) {
  RunDrawBarrier();
  // Every presented frame is a new frame of the resource arena.
  StartResourceFrame();
  return CallDevice(StdShowRaster, raster, window, flags) ? raster : nullptr;
}

Raster* RenderRasterScaled(Raster* raster, const RasterRect* rect) {
  RunDrawBarrier();
  return CallDevice(StdRenderRasterScaled, raster, const_cast<RasterRect*>(rect), 0) ? raster : nullptr;
}
