// The standard-function table: (slot, operation) pairs in the order the layer
// has always filled them. A slot whose operation is not built yet holds
// NoStandardFunction; adding one is one line here.
#include <iterator>

#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_standard.h"

namespace {

struct SlotOperation {
  std::int32_t slot;
  StandardFunction operation;
};

constexpr SlotOperation kSlots[] = {
    {StdBeginCameraUpdate, NoStandardFunction},
    {StdEndCameraUpdate, NoStandardFunction},
    {StdClearCamera, NoStandardFunction},
    {StdShowRaster, NoStandardFunction},
    {StdRgbaToPixel, NoStandardFunction},
    {StdPixelToRgba, NoStandardFunction},
    {StdSetRasterFromImage, NoStandardFunction},
    {StdGetImageFromRaster, NoStandardFunction},
    {StdDestroyRaster, NoStandardFunction},
    {StdCreateRaster, NoStandardFunction},
    {StdFindImageRasterFormat, NoStandardFunction},
    {StdSetTextureRaster, NoStandardFunction},
    {StdLockRaster, NoStandardFunction},
    {StdUnlockRaster, NoStandardFunction},
    {StdLockRasterPalette, NoStandardFunction},
    {StdUnlockRasterPalette, NoStandardFunction},
    {StdClearRaster, NoStandardFunction},
    {StdClearRasterRect, NoStandardFunction},
    {StdRenderRaster, NoStandardFunction},
    {StdRenderRasterScaled, NoStandardFunction},
    {StdRenderRasterFast, NoStandardFunction},
    {StdSetRasterContext, NoStandardFunction},
    {StdMakeSubRaster, NoStandardFunction},
    {StdGetNativeTextureSize, NoStandardFunction},
    {StdWriteNativeTexture, NoStandardFunction},
    {StdReadNativeTexture, NoStandardFunction},
    {StdGetRasterMipLevelCount, NoStandardFunction},
};
static_assert(std::size(kSlots) == 27);

}  // namespace

bool GetD3D8StandardFunctions(StandardFunction* slots, std::int32_t count) {
  if (slots == nullptr || count < 0) return false;
  for (std::int32_t i = 0; i < count; ++i) slots[i] = NoStandardFunction;
  for (auto it = std::rbegin(kSlots); it != std::rend(kSlots); ++it) {
    if (it->slot < count) slots[it->slot] = it->operation;
  }
  return true;
}
