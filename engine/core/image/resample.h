// Pictures and rasters joined through the device's standard functions, and
// 32-bit pictures scaled with a box filter in 16.16 fixed point.
#pragma once

#include <cstdint>

struct Image;
struct Raster;

// Raster private flags bit 0: the pixels are gamma-corrected.
inline constexpr std::uint8_t kRasterPrivateGammaCorrected = 1;

Image* CopyRasterToImage(Image* image, Raster* raster);
Raster* CopyImageToRaster(Raster* raster, Image* image);
// The raster the device would make for the picture: its size, depth and
// creation flags (format bits and type, as CreateRaster takes them).
Image* GetImageRasterFormat(Image* image, std::uint32_t flags, std::int32_t* width, std::int32_t* height,
                            std::int32_t* depth, std::uint32_t* rasterFlags);

// Fills the whole destination from the source (both 32-bit, different
// images). Spans never reach past the source, whatever the two sizes.
Image* ResampleImageInto(Image* destination, const Image* source);
// A new 32-bit picture of that size from a picture of any depth.
Image* ResampleImage(const Image* image, std::int32_t width, std::int32_t height);
