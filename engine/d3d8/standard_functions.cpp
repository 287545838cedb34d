// The standard-function table: (slot, operation) pairs in the order the layer
// has always filled them. A slot whose operation is not built yet holds
// NoStandardFunction; adding one is one line here.
#include <iterator>

#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_standard.h"

namespace {

struct SlotOperation {
  std::int32_t slot;
  StandardFunction operation;
};

constexpr SlotOperation kSlots[] = {
    {StdBeginCameraUpdate, BeginD3D8CameraUpdate},
    {StdEndCameraUpdate, EndD3D8CameraUpdate},
    {StdClearCamera, ClearD3D8Camera},
    {StdShowRaster, ShowD3D8Raster},
    {StdRgbaToPixel, NoStandardFunction},
    {StdPixelToRgba, NoStandardFunction},
    {StdSetRasterFromImage, NoStandardFunction},
    {StdGetImageFromRaster, NoStandardFunction},
    {StdDestroyRaster, DestroyD3D8Raster},
    {StdCreateRaster, CreateD3D8Raster},
    {StdFindImageRasterFormat, NoStandardFunction},
    {StdSetTextureRaster, NoStandardFunction},
    {StdLockRaster, LockD3D8Raster},
    {StdUnlockRaster, UnlockD3D8Raster},
    {StdLockRasterPalette, LockD3D8RasterPalette},
    {StdUnlockRasterPalette, UnlockD3D8RasterPalette},
    {StdClearRaster, ClearD3D8Raster},
    {StdClearRasterRect, ClearD3D8RasterRect},
    {StdRenderRaster, RenderD3D8Raster},
    {StdRenderRasterScaled, RenderD3D8RasterScaled},
    {StdRenderRasterFast, RenderD3D8RasterFast},
    {StdSetRasterContext, SetD3D8RasterContext},
    {StdMakeSubRaster, MakeD3D8SubRaster},
    {StdGetNativeTextureSize, NoStandardFunction},
    {StdWriteNativeTexture, NoStandardFunction},
    {StdReadNativeTexture, NoStandardFunction},
    {StdGetRasterMipLevelCount, GetD3D8RasterMipLevelCount},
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
