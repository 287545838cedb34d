// Seeds of bmp: files from the engine's writer in both header forms, and the
// forms it does not write (palettised, RLE8, 15, 16 and 32 bits, top-down)
// laid out field by field.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/seeds.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/engine_fixture.h"

using test_support::BmpBytes;
using test_support::BmpPalette;

namespace {

// The form goes straight to the writer, and the seeds below use 1 and 2. Closing the stream hands
// its block over through out, so the bytes are copied before EngineFree releases it.
std::vector<std::uint8_t> Written(Image* image, std::int32_t form) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  WriteBmpImageToStream(image, stream, form);
  StreamMemory out{};
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedEngine engine;
  Image* picture = CreateImage(5, 3, 32);
  AllocateImagePixels(picture);
  // Fills whole rows by stride. The values wrap at 256, so byte 20 is 260 and is stored as 4.
  for (std::int32_t i = 0; i < picture->stride * 3; ++i) picture->pixels[i] = static_cast<std::uint8_t>(i * 13);
  seeds.add("written_24bit", Written(picture, 1));
  seeds.add("written_core_header", Written(picture, 2));
  DestroyImage(picture);

  Image* indexed = CreateImage(3, 2, 4);
  AllocateImagePixels(indexed);
  // 16 colours of 4 bytes make the 64 palette bytes. Every pixel is index 3, which is bytes 12 to
  // 15 of the palette: 48, 52, 56 and 60.
  for (int i = 0; i < 64; ++i) indexed->palette[i] = static_cast<std::uint8_t>(i * 4);
  std::memset(indexed->pixels, 3, static_cast<std::size_t>(indexed->stride) * 2);
  seeds.add("written_from_palette", Written(indexed, 1));
  DestroyImage(indexed);

  BmpBytes f;
  // Rows are padded to four bytes and the highest bit is the leftmost pixel: 0xA0 gives 1, 0, 1
  // and 0x40 gives 0, 1, 0. With a positive height the first row stored is the bottom one.
  f.bits = 1, f.width = 3, f.height = 2, f.palette = BmpPalette(2), f.pixels = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  seeds.add("1bit", f.bytes());
  f = {};
  f.bits = 4, f.width = 3, f.palette = BmpPalette(16), f.pixels = {0x5F, 0x20, 0, 0};
  seeds.add("4bit", f.bytes());
  f = {};
  f.bits = 8, f.width = 2, f.coloursUsed = 20, f.palette = BmpPalette(20), f.gap = {0, 0, 0, 0};
  // Index 19 is the last entry of the 20-colour palette; the two zeros pad the row.
  f.pixels = {19, 4, 0, 0};
  seeds.add("8bit_20_colours", f.bytes());
  f = {};
  // The 12-byte header goes with palette entries of three bytes, not four.
  f.headerSize = 12, f.bits = 8, f.palette = BmpPalette(256, 3), f.pixels = {7, 0, 0, 0};
  seeds.add("core_8bit", f.bytes());
  f = {};
  f.bits = 8, f.width = 5, f.height = 2, f.compression = 1, f.coloursUsed = 16, f.palette = BmpPalette(16);
  // {3, 9} repeats index 9 three times, {0, 3, 1, 2, 3, 0} holds three literal pixels and a pad
  // byte, {0, 0} ends the line, {2, 4} gives two pixels of index 4 and {0, 1} ends the picture.
  f.pixels = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 4, 0, 1};
  seeds.add("rle8", f.bytes());
  f = {};
  f.bits = 15, f.width = 2, f.pixels = {0x00, 0x7C, 0x1F, 0x03, 0, 0, 0, 0};
  seeds.add("15bit", f.bytes());
  f = {};
  f.bits = 16, f.width = 2, f.pixels = {0xE0, 0x07, 0x1F, 0xF8};
  seeds.add("16bit", f.bytes());
  f = {};
  f.bits = 32, f.height = 2, f.pixels = {10, 20, 30, 40, 50, 60, 70, 80};
  seeds.add("32bit", f.bytes());
  f = {};
  // A negative height stores the top row first, so 1, 2, 3 is the upper pixel; the zero after it
  // pads the row to four bytes.
  f.bits = 24, f.height = -2, f.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
  seeds.add("top_down", f.bytes());
}
