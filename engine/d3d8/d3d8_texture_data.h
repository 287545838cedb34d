// The Direct3D 8 device's pixel values and texture contents: packing RGBA
// colours into pixels of each raster format and back, rasters read into
// pictures and pictures written into rasters, the raster that suits a
// picture, the native texture chunk, and the engine's DDS texture reader.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"

struct BinaryStream;
struct Image;
struct Texture;

// Error of a format the conversions do not know, and of a raster depth.
inline constexpr std::uint32_t ErrPixelFormat = 0x8000000Du;
inline constexpr std::uint32_t ErrRasterDepth = 0x8000000Cu;

// A colour packed into a pixel of the format (bits 8-11 of the flags; 0
// counts as 8888) and back; false for a format not in the table.
bool PackD3D8Pixel(std::uint32_t flags, const RGBA& colour, std::uint32_t* pixel);
bool UnpackD3D8Pixel(std::uint32_t flags, std::uint32_t pixel, RGBA* colour);
using PixelPacker = std::uint32_t (*)(const std::uint8_t* rgba);
// The packing function of the format, null for other formats.
PixelPacker GetPixelPacker(std::uint32_t flags);
// A new picture of depth 4 or 8 quantised from a 32-bit one.
Image* PalettizeImageForRaster(const Image* image, std::int32_t depth);
// The raster format that suits a 32-bit or palettised picture for a normal,
// texture or camera-texture raster (format and palette bits only).
std::uint32_t ChooseImageFormat(const Image* image);

// The standard functions of slots 2, 3, 6, 7, 9 and 25 to 27.
std::int32_t RgbaToPixel(void* pixel, void* colour, std::int32_t flags);
std::int32_t PixelToRgba(void* colour, void* pixel, std::int32_t flags);
std::int32_t GetImageFromD3D8Raster(void* image, void* raster, std::int32_t unused);
std::int32_t SetD3D8RasterFromImage(void* raster, void* image, std::int32_t unused);
std::int32_t FindD3D8ImageRasterFormat(void* description, void* image, std::int32_t flags);
std::int32_t SetD3D8TextureRaster(void* texture, void* raster, std::int32_t unused);
std::int32_t GetNativeTextureSize(void* size, void* texture, std::int32_t unused);
std::int32_t WriteNativeTexture(void* stream, void* texture, std::int32_t size);
std::int32_t ReadNativeTexture(void* stream, void* texture, std::int32_t length);

// Regenerates the mip levels of a raster whose level 0 was written; the
// raster layer calls it on unlock.
bool GenerateD3D8MipLevels(Raster* raster);

// The engine's DDS reader: the file's levels straight into the device
// texture when the device holds its format, else the top level decoded.
Texture* ReadDdsTexture(const char* name, const char* maskName);
Texture* ReadDdsFile(const char* name, const char* path);
Texture* ReadDdsStream(const char* name, BinaryStream* stream);
