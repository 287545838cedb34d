// BMP files: the reader and writer of the image format "bmp".
#pragma once

#include <cstdint>

struct BinaryStream;
struct Image;

// Depth 4 for files of 1 or 4 bits per pixel, 8 for 8 bits, 32 for 15, 16,
// 24 and 32 bits; rows stored bottom-up or (negative height) top-down.
Image* ReadBmpImage(const char* path);
// Always the 40-byte header at 24 bits per pixel; null when the file cannot
// be opened or a write falls short.
Image* WriteBmpImage(Image* image, const char* path);

// The same on an open stream (the caller closes it).
Image* ReadBmpImageFromStream(BinaryStream* stream);
// Form 1: the 40-byte info header; form 2: the 12-byte core header (sides up
// to 32767). Null on a failed write or a picture the form cannot hold.
Image* WriteBmpImageToStream(Image* image, BinaryStream* stream, std::int32_t form);

// One file row into an image row; false (error 0x80000008) for a pair of
// bit count and depth it cannot convert.
bool UnpackBmpRow(Image* image, std::int32_t imageRow, const std::uint8_t* fileRow, std::int32_t bitsPerPixel);

// Largest side and pixel count the reader accepts.
inline constexpr std::int32_t kBmpMaxSide = 16384;
inline constexpr std::int64_t kBmpMaxPixels = std::int64_t{1} << 24;
