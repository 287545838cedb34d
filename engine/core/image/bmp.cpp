/*
 * Converts between BMP streams and images, one padded file row at a time. Reading parses and
 * bounds the headers before an image is allocated, then fills the palette, skips to the pixel data
 * and passes each row, plain or run-length coded, to UnpackBmpRow, which does the pixel
 * conversion. Writing does not use the source depth in the file: pixels go out as 24-bit
 * uncompressed rows, bottom row first, with no palette. The path functions only open and close a
 * stream around the stream versions. A read that fails partway destroys the image, so a caller
 * gets a whole picture or null.
 */
#include "engine/core/image/bmp.h"

#include <cstring>

#include "engine/core/image/image.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;
// Also holds the largest palette in one read: 256 entries of 4 bytes are exactly 1024.
constexpr std::uint32_t kWorkBufferSize = 1024;

// The load and store helpers assemble little-endian values byte by byte, so neither the alignment
// of p nor the byte order of the host matters.
std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void Store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Store32(std::uint8_t* p, std::uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

// A short read counts as failure, so callers never parse a half-filled buffer.
bool ReadAll(BinaryStream* stream, void* buffer, std::uint32_t length) {
  return ReadStream(stream, buffer, length) == length;
}

// Bytes of one padded file row. A 15-bit pixel takes a whole 16-bit word.
std::uint32_t FileRowLength(std::int32_t bits, std::int32_t width) {
  if (bits == 15) bits = 16;
  // Bits are rounded up to whole bytes, then bytes up to a multiple of four: 5 pixels of 24 bits
  // are 120 bits, 15 bytes, and a stored row of 16.
  const std::uint64_t bytes = (std::uint64_t(bits) * std::uint64_t(width) + 7) / 8;
  return static_cast<std::uint32_t>((bytes + 3) & ~std::uint64_t{3});
}

bool KnownBitCount(std::int32_t bits) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

// Header fields after checking. dataOffset counts from the signature, headerSize includes its own
// four bytes, and paletteEntries is zero above 8 bits per pixel.
struct BmpHeader {
  std::uint32_t dataOffset;
  std::uint32_t headerSize;
  std::int32_t width;
  std::int32_t height;  // rows; topDown says in which order they are stored
  bool topDown;
  std::int32_t bits;
  std::uint32_t compression;
  std::uint32_t paletteEntries;
};

// Signature and both headers; the stream is left after the info header.
bool ReadBmpHeader(BinaryStream* stream, BmpHeader* header) {
  // The 14-byte file header plus the 4-byte size that opens the info header.
  std::uint8_t start[18];
  if (!ReadAll(stream, start, 4) || start[0] != 'B' || start[1] != 'M') return false;
  if (!ReadAll(stream, start + 4, 14)) return false;
  header->dataOffset = Load32(start + 10);
  header->headerSize = Load32(start + 14);
  const std::uint32_t size = header->headerSize;
  // Besides the 12-byte form nothing below 40 is accepted. This keeps size - 4 from wrapping and
  // guarantees that the fields read from work below were filled in.
  if (size != kCoreHeaderSize && size < kInfoHeaderSize) {
    return SetError(ErrUnsupportedConversion);
  }
  // A longer header (later versions of the format) is read as far as the
  // work buffer holds; the rest is skipped.
  std::uint8_t work[kWorkBufferSize];
  // The size field is already consumed, so offsets into work are four less than offsets in the
  // header: the width, at header offset 4, is at work + 0.
  const std::uint32_t rest = size - 4;
  const std::uint32_t kept = rest < kWorkBufferSize ? rest : kWorkBufferSize;
  if (!ReadAll(stream, work, kept)) return false;
  if (rest > kept && SkipStream(stream, rest - kept) == nullptr) return false;
  // Kept in 64 bits so that negating the lowest 32-bit height cannot overflow.
  std::int64_t height;
  if (size == kCoreHeaderSize) {
    header->width = static_cast<std::int16_t>(Load16(work));
    height = static_cast<std::int16_t>(Load16(work + 2));
    header->bits = Load16(work + 6);
    header->compression = 0;
  } else {
    header->width = static_cast<std::int32_t>(Load32(work));
    height = static_cast<std::int32_t>(Load32(work + 4));
    header->bits = Load16(work + 10);
    header->compression = Load32(work + 12);
  }
  if (!KnownBitCount(header->bits)) {
    return SetError(ErrBadDepth);
  }
  if (header->compression == 2) {
    return SetError(ErrUnsupportedConversion);  // RLE4
  }
  // At 24 bits the compression field is let through, and the reader treats such rows as plain.
  if (header->compression != 0 && header->bits != 24 && header->compression != 1) {
    return SetError(ErrUnsupportedConversion);
  }
  header->topDown = height < 0;
  if (height < 0) height = -height;
  // Both the sides and their product are bounded before anything is allocated: 16384 x 1024 is
  // exactly the pixel limit and passes, 16384 x 1025 does not.
  if (header->width <= 0 || height <= 0 || header->width > kBmpMaxSide || height > kBmpMaxSide ||
      std::int64_t{header->width} * height > kBmpMaxPixels) {
    return SetError(ErrUnsupportedConversion);  // BMP size
  }
  header->height = static_cast<std::int32_t>(height);
  header->paletteEntries = 0;
  if (header->bits <= 8) {
    // Palette entries are 3 bytes after the core header and 4 after the
    // 40-byte one; after any other header their size is not known.
    if (size != kCoreHeaderSize && size != kInfoHeaderSize) return SetError(ErrUnsupportedConversion);
    // A 4-bit file has 16 entries unless its header lists fewer. A count of zero, or one above the
    // maximum, leaves the full 16, so the palette read cannot outgrow the work buffer.
    header->paletteEntries = 1u << header->bits;
    const std::uint32_t used = size == kCoreHeaderSize ? 0 : Load32(work + 28);
    if (used > 0 && used < header->paletteEntries) header->paletteEntries = used;
  }
  return true;
}

std::int32_t ImageDepthFor(std::int32_t bits) { return bits <= 4 ? 4 : bits == 8 ? 8 : 32; }

// Image row of the i-th row in the file.
std::int32_t ImageRowOf(const BmpHeader& header, std::int32_t i) { return header.topDown ? i : header.height - 1 - i; }

// Expands byte pairs into row and hands each finished row to UnpackBmpRow. Ends at the
// end-of-bitmap code or after header.height rows, whichever comes first; rows not reached keep the
// zeros the caller stored. Truncated data gives false.
bool DecodeRle8(BinaryStream* stream, const BmpHeader& header, Image* image, std::uint8_t* row,
                std::uint32_t rowLength) {
  for (std::int32_t i = 0; i < header.height; ++i) {
    // A line that ends early leaves index 0 in the rest of its row instead of pixels of the row
    // before.
    std::memset(row, 0, rowLength);
    std::uint32_t at = 0;
    for (;;) {
      std::uint8_t pair[2];
      if (!ReadAll(stream, pair, 2)) return false;
      // A non-zero first byte is a run length: the pair 3, 7 stores the index 7 three times.
      if (pair[0] > 0) {
        // Runs and literals that would pass the end of the row are cut.
        for (std::uint32_t n = 0; n < pair[0] && at < rowLength; ++n) row[at++] = pair[1];
        continue;
      }
      // A zero followed by 3 or more announces that many literal bytes, padded to an even count.
      // For 0, 5 six bytes are read and five used; the largest count, 255, reads 256 and just
      // fits.
      if (pair[1] >= 3) {
        std::uint8_t literal[256];
        const std::uint32_t count = pair[1] + (pair[1] & 1u);
        if (!ReadAll(stream, literal, count)) return false;
        for (std::uint32_t n = 0; n < pair[1] && at < rowLength; ++n) row[at++] = literal[n];
        continue;
      }
      if (pair[1] == 2) return false;  // delta: not supported
      // End of line and end of bitmap both store the current row first, so the last row is kept
      // whichever code closes it.
      if (!UnpackBmpRow(image, ImageRowOf(header, i), row, header.bits)) return false;
      if (pair[1] == 1) return true;  // end of bitmap
      break;                          // end of line
    }
  }
  return true;
}

}  // namespace

// Tries the palette route first and otherwise needs a 32-bit image. The caller guarantees that
// imageRow is inside the image, that its pixels are allocated and that fileRow holds a full row
// for image->width; none of this is checked here.
bool UnpackBmpRow(Image* image, std::int32_t imageRow, const std::uint8_t* fileRow, std::int32_t bits) {
  std::uint8_t* out = image->pixels + std::size_t(imageRow) * image->stride;
  const std::int32_t width = image->width;
  const std::int32_t depth = image->depth;
  const bool indexed = depth == 4 || depth == 8;
  auto putIndex = [&](std::int32_t x, std::uint32_t index) {
    // Indexed images hold one byte per pixel, at depth 4 too; a 32-bit image gets the four palette
    // bytes themselves.
    if (indexed) {
      out[x] = static_cast<std::uint8_t>(index);
    } else {
      std::memcpy(out + 4 * x, image->palette + 4 * index, 4);
    }
  };
  auto putRgb = [&](std::int32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    out[4 * x] = r;
    out[4 * x + 1] = g;
    out[4 * x + 2] = b;
    // Alpha is set opaque; the fourth byte of a 32-bit file pixel is not used.
    out[4 * x + 3] = 255;
  };
  // 8-bit indices may exceed 15, so they are kept out of a depth 4 image and end in the depth
  // error below.
  const bool toPalette = bits == 1 || bits == 4 || (bits == 8 && depth != 4);
  if (toPalette && (indexed || (depth == 32 && image->palette != nullptr))) {
    for (std::int32_t x = 0; x < width; ++x) {
      std::uint32_t index;
      if (bits == 1) {
        // The leftmost pixel is the highest bit: x = 10 takes byte 1 shifted right by 5.
        index = (fileRow[x >> 3] >> (7 - (x & 7))) & 1u;
      } else if (bits == 4) {
        // The even pixel of each pair is in the high half of the byte.
        index = (fileRow[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0Fu;
      } else {
        index = fileRow[x];
      }
      putIndex(x, index);
    }
    return true;
  }
  if (depth != 32) {
    return SetError(ErrBadDepth);
  }
  switch (bits) {
    case 15:
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t w = Load16(fileRow + 2 * x);
        // Five bits per channel go to the top of each byte with the low bits zero: 0x7C00 becomes
        // red 0xF8, and full white becomes 0xF8 in all channels, not 0xFF.
        putRgb(x, (w >> 7) & 0xF8, (w >> 2) & 0xF8, (w << 3) & 0xF8);
      }
      return true;
    case 16:
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t w = Load16(fileRow + 2 * x);
        // Here green has six bits, hence the mask 0xFC.
        putRgb(x, (w >> 8) & 0xF8, (w >> 3) & 0xFC, (w << 3) & 0xF8);
      }
      return true;
    case 24:
      // The file stores blue, green, red, so the channels are taken in reverse.
      for (std::int32_t x = 0; x < width; ++x) putRgb(x, fileRow[3 * x + 2], fileRow[3 * x + 1], fileRow[3 * x]);
      return true;
    case 32:
      for (std::int32_t x = 0; x < width; ++x) putRgb(x, fileRow[4 * x + 2], fileRow[4 * x + 1], fileRow[4 * x]);
      return true;
    default: return SetError(ErrBadDepth);
  }
}

// Positions are counted from where the stream stands on entry, so the BMP need not be at the
// stream's beginning. The stream is left open on success and failure alike.
Image* ReadBmpImageFromStream(BinaryStream* stream) {
  BmpHeader header{};
  if (!ReadBmpHeader(stream, &header)) return nullptr;
  // Plain rows are all stored: a memory stream that cannot hold them sizes
  // no picture from the header's sides.
  const std::uint64_t rowBytes = std::uint64_t(FileRowLength(header.bits, header.width)) * header.height;
  if (!(header.compression == 1 && header.bits != 24) && MemoryStreamLacks(stream, rowBytes)) {
    return SetError(ErrEndOfData);
  }
  Image* image = CreateImage(header.width, header.height, ImageDepthFor(header.bits));
  if (image == nullptr) return nullptr;
  if (AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  // Palette entries the file does not list, and rows an RLE file ends early
  // on, read as zero; plain rows are all written.
  if (image->palette != nullptr) std::memset(image->palette, 0, std::size_t(GetImagePaletteSize(image->depth)) * 4);
  if (header.compression == 1 && header.bits != 24) {
    std::memset(image->pixels, 0, std::size_t(image->stride) * image->height);
  }
  bool ok = true;
  // Bytes read so far, to compare with dataOffset: 54 after a 40-byte header, and 1078 once a full
  // 256-entry palette is added.
  std::uint64_t consumed = kFileHeaderSize + header.headerSize;
  if (header.paletteEntries > 0) {
    const std::uint32_t entrySize = header.headerSize == kCoreHeaderSize ? 3 : 4;
    std::uint8_t work[kWorkBufferSize];
    ok = ReadAll(stream, work, header.paletteEntries * entrySize);
    for (std::uint32_t i = 0; ok && i < header.paletteEntries; ++i) {
      const std::uint8_t* entry = work + i * entrySize;
      std::uint8_t* to = image->palette + 4 * i;
      // Entries are stored blue first; a fourth byte, if present, is dropped and alpha is set
      // opaque.
      to[0] = entry[2];
      to[1] = entry[1];
      to[2] = entry[0];
      to[3] = 255;
    }
    consumed += std::uint64_t(header.paletteEntries) * entrySize;
  }
  // Pixel data that would start inside what was already read is refused.
  if (ok) ok = header.dataOffset >= consumed && SkipStream(stream, header.dataOffset - consumed) != nullptr;
  const std::uint32_t rowLength = FileRowLength(header.bits, header.width);
  std::uint8_t* row = nullptr;
  if (ok) {
    // One buffer serves all rows, so the extra memory does not grow with the height.
    row = static_cast<std::uint8_t*>(EngineMalloc(rowLength));
    if (row == nullptr) {
      SetError(ErrOutOfMemory);
      ok = false;
    }
  }
  if (ok) {
    if (header.compression == 1 && header.bits != 24) {
      ok = DecodeRle8(stream, header, image, row, rowLength);
    } else {
      for (std::int32_t i = 0; ok && i < header.height; ++i) {
        ok = ReadAll(stream, row, rowLength) && UnpackBmpRow(image, ImageRowOf(header, i), row, header.bits);
      }
    }
  }
  EngineFree(row);
  if (!ok) {
    DestroyImage(image);
    return nullptr;
  }
  return image;
}

Image* ReadBmpImage(const char* path) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return nullptr;
  Image* image = ReadBmpImageFromStream(stream);
  CloseStream(stream, nullptr);
  return image;
}

// Checks everything the format cannot hold before the first byte is written. Returns image on
// success; after a failed write the stream keeps the part already written. A height of zero yields
// headers only.
Image* WriteBmpImageToStream(Image* image, BinaryStream* stream, std::int32_t form) {
  const std::int32_t width = image->width;
  const std::int32_t height = image->height;
  const bool indexed = image->depth == 4 || image->depth == 8;
  if ((!indexed && image->depth != 32) || image->pixels == nullptr || (indexed && image->palette == nullptr) ||
      width < 0 || height < 0 || (form != 1 && form != 2) || (form == 2 && (width > 32767 || height > 32767))) {
    return SetError(ErrUnsupportedConversion);
  }
  const std::uint32_t infoSize = form == 1 ? kInfoHeaderSize : kCoreHeaderSize;
  // The same four-byte padding as in reading: a width of 5 gives (120 + 31) / 32 = 4 words, 16
  // bytes.
  const std::uint64_t rowLength = ((24 * std::uint64_t(width) + 31) / 32) * 4;
  const std::uint64_t fileSize = kFileHeaderSize + infoSize + rowLength * std::uint64_t(height);
  // The file size is stored in a 32-bit field.
  if (fileSize > 0xFFFFFFFFu) {
    return SetError(ErrUnsupportedConversion);  // BMP size
  }
  std::uint8_t head[kFileHeaderSize + kInfoHeaderSize] = {};
  head[0] = 'B';
  head[1] = 'M';
  Store32(head + 2, static_cast<std::uint32_t>(fileSize));
  // Pixels follow the headers directly, at 54 or 26, since 24-bit rows need no palette.
  Store32(head + 10, kFileHeaderSize + infoSize);
  std::uint8_t* info = head + kFileHeaderSize;
  Store32(info, infoSize);
  if (form == 1) {
    Store32(info + 4, static_cast<std::uint32_t>(width));
    // A positive height means bottom-up storage, which the descending row loop below must match.
    Store32(info + 8, static_cast<std::uint32_t>(height));
    Store16(info + 12, 1);
    Store16(info + 14, 24);
  } else {
    Store16(info + 4, static_cast<std::uint32_t>(width));
    Store16(info + 6, static_cast<std::uint32_t>(height));
    Store16(info + 8, 1);
    Store16(info + 10, 24);
  }
  if (WriteStream(stream, head, kFileHeaderSize + infoSize) == nullptr) return nullptr;
  // The buffer is zeroed once and only the first 3 * width bytes are rewritten, so the padding
  // stays zero. Without memory for it the rows are still written, one pixel at a time.
  auto* buffer = static_cast<std::uint8_t*>(EngineCalloc(rowLength == 0 ? 1 : rowLength, 1));
  const std::uint8_t zeros[4] = {};
  for (std::int32_t y = height - 1; y >= 0; --y) {
    const std::uint8_t* from = image->pixels + std::size_t(y) * image->stride;
    std::uint8_t pixel[3];
    for (std::int32_t x = 0; x < width; ++x) {
      // At depth 4 only the low four bits select a colour, which keeps the lookup within 16
      // entries.
      const std::uint8_t* rgba =
          indexed ? image->palette + 4 * (from[x] & (image->depth == 4 ? 0x0F : 0xFF)) : from + 4 * x;
      std::uint8_t* to = buffer != nullptr ? buffer + 3 * x : pixel;
      to[0] = rgba[2];
      to[1] = rgba[1];
      to[2] = rgba[0];
      if (buffer == nullptr && WriteStream(stream, pixel, 3) == nullptr) return nullptr;
    }
    // Without a buffer the pixels are already out and only the padding is due: one zero byte for a
    // width of 5, never more than three.
    const bool written = buffer != nullptr
                             ? WriteStream(stream, buffer, static_cast<std::uint32_t>(rowLength)) != nullptr
                             : WriteStream(stream, zeros, static_cast<std::uint32_t>(rowLength - 3 * width)) != nullptr;
    if (!written) {
      EngineFree(buffer);
      return nullptr;
    }
  }
  EngineFree(buffer);
  return image;
}

Image* WriteBmpImage(Image* image, const char* path) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamWrite, path);
  if (stream == nullptr) return nullptr;
  Image* written = WriteBmpImageToStream(image, stream, 1);
  // A file that could not be closed whole is not written either.
  if (!CloseStream(stream, nullptr)) written = nullptr;
  return written;
}
