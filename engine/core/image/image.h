// Images: device-independent pictures of 4, 8 or 32 bits per pixel in main
// memory, their depth conversions, alpha from colour or from a mask picture,
// the gamma tables, the image search path and the registry of image file
// formats through which pictures are read and written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/plugin.h"

struct Image {
  std::uint32_t flags;
  std::int32_t width;
  std::int32_t height;
  std::int32_t depth;     // 4, 8 or 32
  std::int32_t stride;    // bytes from one row to the next
  std::uint8_t* pixels;   // row 0 is the top row
  std::uint8_t* palette;  // 4-byte RGBA entries for depths 4 (16) and 8 (256)
};

// Image flags.
inline constexpr std::uint32_t kImageOwnsPixels = 1;
inline constexpr std::uint32_t kImageGammaCorrected = 2;

using ImageReader = Image* (*)(const char* path);
using ImageWriter = Image* (*)(Image* image, const char* path);

struct ImageFormat {
  char lowerExtension[20];  // "." and up to 18 characters, lower case
  char upperExtension[20];
  ImageReader reader;
  ImageWriter writer;
  ImageFormat* next;
};

inline constexpr std::uint32_t kImageModuleId = 0x406;

struct ImageModuleData {
  FreeList* images;
  char* path;
  std::size_t pathCapacity;
  std::uint8_t gammaTable[256];
  std::uint8_t inverseGammaTable[256];
  float gamma;
  char* nameBuffer;
  std::size_t nameCapacity;
  FreeList* formats;
  ImageFormat* formatList;
};

// Core codes of the image functions (shared, stored with source 0).
inline constexpr std::uint32_t ErrBadDepth = 0x80000008u;
inline constexpr std::uint32_t ErrUnsupportedConversion = 0x80000009u;
inline constexpr std::uint32_t ErrImageSizeMismatch = 0x8000000Au;

extern PluginRegistry g_imagePluginRegistry;

void* OpenImageModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseImageModule(void* instance, std::int32_t offset, std::int32_t size);

Image* CreateImage(std::int32_t width, std::int32_t height, std::int32_t depth);
bool DestroyImage(Image* image);
Image* AllocateImagePixels(Image* image);
Image* FreeImagePixels(Image* image);
// Bytes per row of an image of this width and depth (rows padded to 4 bytes).
std::int32_t GetImageStride(std::int32_t width, std::int32_t depth);
// Palette entries of a palettised depth (16 or 256), 0 for others.
inline std::int32_t GetImagePaletteSize(std::int32_t depth) { return depth == 4 ? 16 : depth == 8 ? 256 : 0; }

Image* SetImageAlphaFromColour(Image* image);
// The image keeps its pixels when the mask cannot be applied.
Image* ApplyImageMask(Image* image, const Image* mask);

const char* SetImagePath(const char* path);
const char* GetImagePath();
// try returns null to stop the search, non-null to go on.
using ImagePathTry = const char* (*)(const char* fileName, void* userData);
const char* SearchImagePath(const char* name, std::size_t extraRoom, ImagePathTry tryName, void* userData);
const char* FindImageExtension(const char* baseName);
bool RegisterImageFormat(const char* extension, ImageReader reader, ImageWriter writer);
// The registered entry whose stored extension (".bmp" or ".BMP") is exactly
// the one given, or null.
const ImageFormat* FindImageFormat(const char* extensionWithDot);
Image* ReadImage(const char* fileName, const char* maskName);

// Converts the overlap of the two pictures (the smaller width and height).
Image* ConvertImage(Image* destination, const Image* source);
Image* GammaCorrectImage(Image* image);
bool SetImageGamma(float gamma);
float GetImageGamma();
const std::uint8_t* GetGammaTable();
const std::uint8_t* GetInverseGammaTable();
