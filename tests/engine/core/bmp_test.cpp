/*
 * Checks the engine's BMP reader and writer byte by byte, on an engine started afresh for each
 * test with counted memory. The reading half builds files in memory with BmpBytes, passes them
 * through ReadFromBytes and compares the result through PixelOf, which hides whether a picture is
 * indexed or 32-bit. Refused files must give a null image and leave as many live blocks as before.
 * The writing half captures the output with WriteToBytes, compares it with hand-worked bytes and
 * feeds it back to the reader. The last tests go through real files and through a stream that runs
 * out of room.
 */
#include "engine/core/image/bmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/image/image.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/bmp_bytes.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::BmpBytes;
using test_support::StartedEngine;
using test_support::TestMemory;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::vector<std::uint8_t>;

// Runs the engine on TestMemory's allocation table, which is what lets the tests count live blocks
// and see the largest request.
class BmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<StartedEngine>(std::function<void()>{}, kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  void TearDown() override { engine_.reset(); }
  // Declared before engine_, so it is destroyed after it and still exists while an engine gives
  // its memory back.
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

// Returns the reader's image, which the caller must destroy, or null when the file was refused.
// The stream is closed either way, so it adds nothing to a count of live blocks taken around the
// call. The const_cast is there because StreamMemory holds a mutable pointer; the stream is opened
// for reading only.
Image* ReadFromBytes(const Bytes& bytes) {
  StreamMemory memory{const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  Image* image = ReadBmpImageFromStream(stream);
  CloseStream(stream, nullptr);
  return image;
}

// Gives the pixel as red, green, blue, alpha, with y counted from the top row. Below depth 32 each
// pixel is one whole index byte, at depth 4 too, and the index picks a four-byte palette entry.
Rgba PixelOf(const Image* image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = image->pixels + y * image->stride;
  if (image->depth == 32) return {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
  const std::uint8_t* e = image->palette + 4 * row[x];
  return {e[0], e[1], e[2], e[3]};
}

// The colour expected for index i of a BmpPalette. The products wrap at 256: Entry(15) is 150, 44,
// 194, 255, since 300 - 256 = 44 and 450 - 256 = 194.
Rgba Entry(int i) { return {std::uint8_t(i * 10), std::uint8_t(i * 20), std::uint8_t(i * 30), 255}; }

// `depth` is that of the image in memory, not of the file: files of 1 and 4 bits become 4, 8 stays
// 8, and 15 bits or more become 32.
struct ReadCase {
  const char* name;
  BmpBytes file;
  std::int32_t depth;
  std::vector<Rgba> rows;  // pixels from the top row, left to right
};

std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  {
    // 1 bit, 3 x 2, colours used 0: two palette entries; bottom row first.
    BmpBytes f;
    f.bits = 1, f.width = 3, f.height = 2, f.palette = test_support::BmpPalette(2);
    // Each row takes four bytes, as rows are padded to a multiple of four. The highest bit is the
    // leftmost pixel, so 101 is the bottom row and 010 the top one.
    f.pixels = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0};
    cases.push_back({"1-bit", f, 4, {Entry(0), Entry(1), Entry(0), Entry(1), Entry(0), Entry(1)}});
  }
  {
    BmpBytes f;
    f.bits = 4, f.width = 3, f.height = 1, f.palette = test_support::BmpPalette(16);
    // The high half of a byte comes first: 0x5F gives 5 then 15, and 0x20 gives 2 and an unused
    // half.
    f.pixels = {0x5F, 0x20, 0, 0};
    cases.push_back({"4-bit", f, 4, {Entry(5), Entry(15), Entry(2)}});
  }
  {
    // 8 bits with 20 colours and a gap the data offset skips.
    BmpBytes f;
    f.bits = 8, f.width = 2, f.height = 1, f.coloursUsed = 20, f.palette = test_support::BmpPalette(20),
    f.gap = Bytes(6, 0xCC);
    // Index 19 is the last of the 20 colours. A reader that ignored the data offset would take its
    // pixels from the 0xCC gap.
    f.pixels = {19, 4, 0, 0};
    cases.push_back({"8-bit, 20 colours", f, 8, {Entry(19), Entry(4)}});
  }
  {
    // Core header: 3-byte entries, all 256 of them (768 bytes).
    BmpBytes f;
    f.headerSize = 12, f.bits = 8, f.width = 1, f.height = 1, f.palette = test_support::BmpPalette(256, 3);
    f.pixels = {7, 0, 0, 0};
    cases.push_back({"12-byte header, 8-bit", f, 8, {Entry(7)}});
  }
  {
    BmpBytes f;
    f.headerSize = 12, f.bits = 24, f.width = 1, f.height = 2;
    // File pixels are stored blue, green, red, with one pad byte after each three-byte row. The
    // first row stored is the bottom one, so 4, 5, 6 appears on top as 6, 5, 4.
    f.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    cases.push_back({"12-byte header, 24-bit", f, 32, {{6, 5, 4, 255}, {3, 2, 1, 255}}});
  }
  {
    // RLE8 with every escape it supports: a run, an odd literal with its pad
    // byte, end of line, and end of bitmap on the last row.
    BmpBytes f;
    f.bits = 8, f.width = 5, f.height = 2, f.compression = 1, f.coloursUsed = 16,
    f.palette = test_support::BmpPalette(16);
    // The literal announces 3 bytes but only 2 columns are left. Its third byte and the pad must
    // still be consumed, or the end-of-line pair after them would be read out of step.
    f.pixels = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0,  // bottom row: 9 9 9 then 1 2 ... cut at 5
                2, 4, 0, 1};                   // top row: 4 4, the rest zero
    cases.push_back(
        {"RLE8",
         f,
         8,
         {Entry(4), Entry(4), Entry(0), Entry(0), Entry(0), Entry(9), Entry(9), Entry(9), Entry(1), Entry(2)}});
  }
  {
    // A run and a literal that would pass the end of the row are cut there.
    BmpBytes f;
    f.bits = 8, f.width = 2, f.height = 2, f.compression = 1, f.coloursUsed = 16,
    f.palette = test_support::BmpPalette(16);
    // The run of 200 leaves two pixels of 3 in the bottom row. The literal of 5 keeps 1 and 2, yet
    // its five bytes and the pad are all passed over before the closing 0, 1.
    f.pixels = {200, 3, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1};
    cases.push_back({"RLE8 cut", f, 8, {Entry(1), Entry(2), Entry(3), Entry(3)}});
  }
  {
    BmpBytes f;
    f.bits = 15, f.width = 2, f.height = 1;
    // Words are little-endian with five bits a channel, and each channel is shifted up by 3: 31
    // becomes 248. In 0x031F green is 24, giving 192, and blue is 31, giving 248.
    f.pixels = {0x00, 0x7C, 0x1F, 0x03, 0, 0, 0, 0};  // 0x7C00 red; 0x031F
    cases.push_back({"15-bit", f, 32, {{248, 0, 0, 255}, {0, 192, 248, 255}}});
  }
  {
    // 17 pixels of two bytes: 34 bytes padded to 36 per row (not 15 x 17 bits).
    BmpBytes f;
    f.bits = 15, f.width = 17, f.height = 2;
    f.pixels.assign(72, 0);
    f.pixels[0] = 0x1F;        // bottom row, first pixel blue
    f.pixels[36 + 32] = 0x1F;  // top row, last pixel blue
    std::vector<Rgba> rows(34, Rgba{0, 0, 0, 255});
    rows[16] = {0, 0, 248, 255};
    rows[17] = {0, 0, 248, 255};
    cases.push_back({"15-bit rows of whole words", f, 32, rows});
  }
  {
    BmpBytes f;
    f.bits = 16, f.width = 2, f.height = 1;
    // Green has six bits here and is shifted up by 2, so its full value 63 becomes 252, while the
    // full five-bit red and blue become 248.
    f.pixels = {0xE0, 0x07, 0x1F, 0xF8};  // 0x07E0 green; 0xF81F
    cases.push_back({"16-bit", f, 32, {{0, 252, 0, 255}, {248, 0, 248, 255}}});
  }
  {
    BmpBytes f;
    f.bits = 24, f.width = 2, f.height = 1, f.compression = 1;  // read as plain rows
    f.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    cases.push_back({"24-bit, compression 1", f, 32, {{3, 2, 1, 255}, {6, 5, 4, 255}}});
  }
  {
    BmpBytes f;
    f.bits = 32, f.width = 1, f.height = 2;
    // The fourth byte of each pixel, 40 and 80, is ignored: alpha reads back as 255.
    f.pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    cases.push_back({"32-bit, alpha dropped", f, 32, {{70, 60, 50, 255}, {30, 20, 10, 255}}});
  }
  {
    BmpBytes f;
    f.bits = 24, f.width = 1, f.height = -2;  // top-down
    f.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    cases.push_back({"top-down", f, 32, {{3, 2, 1, 255}, {6, 5, 4, 255}}});
  }
  {
    BmpBytes f;
    f.headerSize = 124, f.bits = 24, f.width = 1, f.height = 1;  // a later header version
    f.pixels = {9, 8, 7, 0};
    cases.push_back({"124-byte header", f, 32, {{7, 8, 9, 255}}});
  }
  return cases;
}

TEST_F(BmpTest, FixturesReadBackToExactPixels) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    Image* image = ReadFromBytes(c.file.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, c.depth);
    // Also keeps the index into c.rows below within its bounds, so a picture of the wrong size
    // stops the test before the comparison.
    ASSERT_EQ(image->width * image->height, static_cast<std::int32_t>(c.rows.size()));
    for (std::int32_t y = 0; y < image->height; ++y) {
      for (std::int32_t x = 0; x < image->width; ++x) {
        EXPECT_EQ(PixelOf(image, x, y), c.rows[y * image->width + x]) << "at " << x << "," << y;
      }
    }
    DestroyImage(image);
  }
}

// The two files differ only in how the top row ends: one has an end of line before the end of
// bitmap, the other goes straight to the end of bitmap. Both must give 3 3 above 1 1.
TEST_F(BmpTest, EndOfBitmapFillsTheCurrentRowLikeEndOfLine) {
  BmpBytes both;
  both.bits = 8, both.width = 2, both.height = 2, both.compression = 1, both.coloursUsed = 8;
  both.palette = test_support::BmpPalette(8);
  both.pixels = {2, 1, 0, 0, 2, 3, 0, 0, 0, 1};
  BmpBytes early = both;
  early.pixels = {2, 1, 0, 0, 2, 3, 0, 1};
  Image* a = ReadFromBytes(both.bytes());
  Image* b = ReadFromBytes(early.bytes());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 2; ++x) EXPECT_EQ(PixelOf(a, x, y), PixelOf(b, x, y));
  }
  EXPECT_EQ(PixelOf(b, 0, 0), Entry(3));
  EXPECT_EQ(PixelOf(b, 0, 1), Entry(1));
  DestroyImage(a);
  DestroyImage(b);
}

// Every case starts from a valid 1 x 1 picture of 24 bits and spoils it through `change`, so the
// refusal comes from that change alone.
TEST_F(BmpTest, RefusedFilesReleaseEverything) {
  struct Case {
    const char* name;
    std::function<void(BmpBytes&)> change;
    std::uint32_t error;  // 0: refused without an error of the reader
  };
  // Some cases need their numbers worked out. The overflowing size is 0x10000 x 0x10000 = 2^32
  // pixels, which wraps to 0 in 32 bits. The short rows announce three rows of four bytes but hold
  // one, and the short palette has 100 entries where 256 are due.
  const Case cases[] = {
      {"bits 0", [](BmpBytes& f) { f.bits = 0; }, ErrBadDepth},
      {"bits 2", [](BmpBytes& f) { f.bits = 2; }, ErrBadDepth},
      {"bits 3", [](BmpBytes& f) { f.bits = 3; }, ErrBadDepth},
      {"bits 5", [](BmpBytes& f) { f.bits = 5; }, ErrBadDepth},
      {"bits 6", [](BmpBytes& f) { f.bits = 6; }, ErrBadDepth},
      {"bits 7", [](BmpBytes& f) { f.bits = 7; }, ErrBadDepth},
      {"bits 12", [](BmpBytes& f) { f.bits = 12; }, ErrBadDepth},
      {"header size 0", [](BmpBytes& f) { f.headerSize = 0; }, ErrUnsupportedConversion},
      {"header size 3", [](BmpBytes& f) { f.headerSize = 3; }, ErrUnsupportedConversion},
      {"header size 13", [](BmpBytes& f) { f.headerSize = 13; }, ErrUnsupportedConversion},
      {"header size 39", [](BmpBytes& f) { f.headerSize = 39; }, ErrUnsupportedConversion},
      {"palette after a 124-byte header",
       [](BmpBytes& f) {
         f.headerSize = 124, f.bits = 8, f.palette = test_support::BmpPalette(256), f.pixels = {0, 0, 0, 0};
       },
       ErrUnsupportedConversion},
      {"palette after a 64-byte header",
       [](BmpBytes& f) {
         f.headerSize = 64, f.bits = 1, f.palette = test_support::BmpPalette(2), f.pixels = {0, 0, 0, 0};
       },
       ErrUnsupportedConversion},
      {"RLE4", [](BmpBytes& f) { f.bits = 4, f.compression = 2, f.palette = test_support::BmpPalette(16); },
       ErrUnsupportedConversion},
      {"bit fields", [](BmpBytes& f) { f.bits = 16, f.compression = 3; }, ErrUnsupportedConversion},
      {"compression 4", [](BmpBytes& f) { f.bits = 8, f.compression = 4, f.palette = test_support::BmpPalette(256); },
       ErrUnsupportedConversion},
      {"width 0", [](BmpBytes& f) { f.width = 0; }, ErrUnsupportedConversion},
      {"height 0", [](BmpBytes& f) { f.height = 0; }, ErrUnsupportedConversion},
      {"negative width", [](BmpBytes& f) { f.width = -3; }, ErrUnsupportedConversion},
      {"overflowing size", [](BmpBytes& f) { f.width = 0x10000, f.height = 0x10000; }, ErrUnsupportedConversion},
      {"data inside the headers", [](BmpBytes& f) { f.dataOffset = 20; }, 0},
      {"RLE8 delta",
       [](BmpBytes& f) {
         // The escape 0, 2 moves the position by the two bytes after it, here one right and one
         // along the rows; the reader refuses it instead of skipping pixels.
         f.bits = 8, f.compression = 1, f.coloursUsed = 4, f.palette = test_support::BmpPalette(4),
         f.pixels = {0, 2, 1, 1};
       },
       0},
      {"RLE8 without its end",
       [](BmpBytes& f) {
         // The run of one already fills the only pixel, yet without the closing 0, 1 the file is
         // still refused.
         f.bits = 8, f.compression = 1, f.coloursUsed = 4, f.palette = test_support::BmpPalette(4), f.pixels = {1, 1};
       },
       0},
      {"short rows", [](BmpBytes& f) { f.height = 3; }, 0},
      {"short palette", [](BmpBytes& f) { f.bits = 8, f.palette = test_support::BmpPalette(100), f.pixels = {}; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpBytes f;
    f.width = 1, f.height = 1, f.bits = 24, f.pixels = {1, 2, 3, 0};
    c.change(f);
    // The old engine has to go first: SetUp builds the new one before its assignment would destroy
    // the old, so two would otherwise be alive at once.
    TearDown();
    SetUp();
    // Taken after the restart, so the engine's own blocks are part of the baseline and only what
    // the reader leaves behind can change the count.
    const std::size_t live = memory_.liveBlocks();
    EXPECT_EQ(ReadFromBytes(f.bytes()), nullptr);
    EXPECT_EQ(memory_.liveBlocks(), live);
    if (c.error != 0) {
      EXPECT_EQ(GetEngineErrorSlot()->code, c.error);
    }
  }
  // Two failures before any picture header: a wrong second signature letter, and a file that ends
  // after three bytes.
  Bytes wrong = BmpBytes{}.bytes();
  wrong[1] = 'A';
  EXPECT_EQ(ReadFromBytes(wrong), nullptr);
  EXPECT_EQ(ReadFromBytes(Bytes{'B', 'M', 0}), nullptr);
}

// The largest sides with no rows behind them: no picture is sized from them.
TEST_F(BmpTest, SidesTheStreamCannotHoldSizeNoPicture) {
  BmpBytes f;
  // At 24 bits these sides need 4096 x 4096 x 3 bytes, about 50 million, while four follow the
  // headers. The limit of 1 MiB below shows that no buffer of that order was even asked for.
  f.width = 4096, f.height = 4096, f.bits = 24, f.pixels = {1, 2, 3, 0};
  EXPECT_EQ(ReadFromBytes(f.bytes()), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrEndOfData);
  EXPECT_LT(memory_.largestRequest(), std::size_t{1} << 20);
}

// Closing a memory stream opened for writing hands its buffer over in `out`; it is copied and then
// released with EngineFree. The image stays the caller's. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
Bytes WriteToBytes(Image* image, std::int32_t form = 1) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_EQ(WriteBmpImageToStream(image, stream, form), image);
  StreamMemory out{};
  CloseStream(stream, &out);
  Bytes bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

TEST_F(BmpTest, WriterLaysOutTwentyFourBitRows) {
  Image* one = CreateImage(1, 1, 32);
  AllocateImagePixels(one);
  std::memcpy(one->pixels, "\x11\x22\x33\x44", 4);
  const Bytes file = WriteToBytes(one);
  // 14 bytes of file header, 40 of picture header and one row of 3 bytes padded to 4 make 58. The
  // offsets checked next hold the file size, the data offset, the header size and the bits per
  // pixel.
  ASSERT_EQ(file.size(), 58u);
  EXPECT_EQ(file[2], 58);
  EXPECT_EQ(file[10], 54);
  EXPECT_EQ(file[14], 40);
  EXPECT_EQ(file[28], 24);
  // The colour bytes are reversed and the alpha 0x44 is dropped; the closing 0 is row padding.
  EXPECT_EQ(Bytes(file.begin() + 54, file.end()), (Bytes{0x33, 0x22, 0x11, 0}));

  // Three pixels wide: 9 bytes and 3 zeros per row; a 4-bit picture is
  // written through its palette; rows go bottom first.
  Image* indexed = CreateImage(3, 2, 4);
  AllocateImagePixels(indexed);
  std::memset(indexed->palette, 0, 64);
  std::memcpy(indexed->palette + 4, "\x0A\x0B\x0C\xFF", 4);
  std::memcpy(indexed->palette + 8, "\x01\x02\x03\xFF", 4);
  // Fills the top row with index 1 and the one below with index 2. In the file index 2 comes
  // first, as 3, 2, 1, and index 1 follows in the second 12 bytes.
  std::memset(indexed->pixels, 1, indexed->stride);
  std::memset(indexed->pixels + indexed->stride, 2, indexed->stride);
  const Bytes rows = WriteToBytes(indexed);
  ASSERT_EQ(rows.size(), 54u + 24u);
  EXPECT_EQ(Bytes(rows.begin() + 54, rows.begin() + 66), (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(rows.begin() + 66, rows.end()),
            (Bytes{0x0C, 0x0B, 0x0A, 0x0C, 0x0B, 0x0A, 0x0C, 0x0B, 0x0A, 0, 0, 0}));
  DestroyImage(one);
  DestroyImage(indexed);
}

TEST_F(BmpTest, WrittenFilesReadBackInBothHeaderForms) {
  Image* image = CreateImage(5, 3, 32);
  AllocateImagePixels(image);
  // Since 7 is odd, the byte values repeat only after 256 steps, so swapped channels or shifted
  // rows show up as differences.
  for (std::int32_t i = 0; i < image->stride * 3; ++i) image->pixels[i] = static_cast<std::uint8_t>(i * 7);
  for (std::int32_t form : {1, 2}) {
    SCOPED_TRACE(form);
    Image* back = ReadFromBytes(WriteToBytes(image, form));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 5);
    ASSERT_EQ(back->height, 3);
    for (std::int32_t y = 0; y < 3; ++y) {
      for (std::int32_t x = 0; x < 5; ++x) {
        Rgba want = PixelOf(image, x, y);
        // The file keeps no alpha, so the reader's 255 is expected in place of the pattern's
        // value.
        want[3] = 255;
        EXPECT_EQ(PixelOf(back, x, y), want);
      }
    }
    DestroyImage(back);
  }
  DestroyImage(image);
}

TEST_F(BmpTest, FilesGoThroughTheEngineFileFunctions) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bmp_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pic.bmp").string();
  Image* image = CreateImage(2, 2, 32);
  AllocateImagePixels(image);
  std::memset(image->pixels, 0x40, image->stride * 2);
  ASSERT_EQ(WriteBmpImage(image, path.c_str()), image);
  Image* back = ReadBmpImage(path.c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(PixelOf(back, 1, 1), (Rgba{0x40, 0x40, 0x40, 255}));
  EXPECT_EQ(ReadBmpImage((dir / "missing.bmp").string().c_str()), nullptr);
  // The writer does not create folders: a path whose parent is missing gives null.
  EXPECT_EQ(WriteBmpImage(image, (dir / "no" / "such" / "dir.bmp").string().c_str()), nullptr);
  DestroyImage(back);
  DestroyImage(image);
  std::filesystem::remove_all(dir);
}

// A custom stream that takes a given number of bytes, then refuses.
struct LimitedSink {
  std::uint32_t room;
};
// Takes a write whole or not at all. A refused write leaves `room` unchanged, so a smaller one
// after it may still succeed.
std::int32_t LimitedWrite(void* data, const void*, std::uint32_t length) {
  auto* sink = static_cast<LimitedSink*>(data);
  if (length > sink->room) return 0;
  sink->room -= length;
  return 1;
}

TEST_F(BmpTest, ShortWritesAreReported) {
  Image* image = CreateImage(4, 4, 32);
  AllocateImagePixels(image);
  std::memset(image->pixels, 0, image->stride * 4);
  // The full file takes 54 + 4 x 12 = 102 bytes. The rooms fail at the very start, inside the
  // headers, right after them, within the first row, and two bytes short of the end.
  for (std::uint32_t room : {0u, 20u, 54u, 60u, 100u}) {
    SCOPED_TRACE(room);
    LimitedSink sink{room};
    // The last member is the pointer LimitedWrite receives as `data`, so the sink must live until
    // the stream is closed.
    StreamCustom custom{nullptr, nullptr, LimitedWrite, nullptr, &sink};
    BinaryStream* stream = OpenStream(kStreamCustom, kStreamWrite, &custom);
    EXPECT_EQ(WriteBmpImageToStream(image, stream, 1), nullptr);
    CloseStream(stream, nullptr);
  }
  DestroyImage(image);
}

}  // namespace
