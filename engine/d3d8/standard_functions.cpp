// The standard-function table: (slot, operation) pairs in the order the layer
// has always filled them. A slot whose operation is not built yet holds
// NoStandardFunction; adding one is one line here.
#include <iterator>

#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_standard.h"
#include "engine/d3d8/d3d8_texture_data.h"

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
    {StdRgbaToPixel, RgbaToPixel},
    {StdPixelToRgba, PixelToRgba},
    {StdSetRasterFromImage, SetD3D8RasterFromImage},
    {StdGetImageFromRaster, GetImageFromD3D8Raster},
    {StdDestroyRaster, DestroyD3D8Raster},
    {StdCreateRaster, CreateD3D8Raster},
    {StdFindImageRasterFormat, FindD3D8ImageRasterFormat},
    {StdSetTextureRaster, SetD3D8TextureRaster},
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
    {StdGetNativeTextureSize, GetNativeTextureSize},
    {StdWriteNativeTexture, WriteNativeTexture},
    {StdReadNativeTexture, ReadNativeTexture},
    {StdGetRasterMipLevelCount, GetD3D8RasterMipLevelCount},
};
static_assert(std::size(kSlots) == 27);

}  // namespace

bool GetD3D8StandardFunctions(StandardFunction* slots, std::int32_t count) {
  if (slots == nullptr || count < 0) return false;
  // Level 0 written into a raster with automatic mip levels makes the others.
  SetD3D8MipGenerator(GenerateD3D8MipLevels);
  for (std::int32_t i = 0; i < count; ++i) slots[i] = NoStandardFunction;
  for (auto it = std::rbegin(kSlots); it != std::rend(kSlots); ++it) {
    if (it->slot < count) slots[it->slot] = it->operation;
  }
  return true;
}
