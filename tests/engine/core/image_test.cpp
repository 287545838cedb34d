/*
 * Checks image pixel storage, gamma, alpha, depth conversion, masking, path search and the format
 * registry by making tiny pictures and reading their bytes back. A fresh engine runs around each
 * test, with its memory taken from a counting allocator. The format tests swap the file table's
 * existence check for a lookup in a set of names, and fake readers log the paths they get, so no
 * real file is needed. The gamma setting and the search path belong to the engine, not to one
 * picture, so tests that change them set them back on their last line.
 */
#include "engine/core/image/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/filefuncs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::StartedEngine;
using test_support::TestMemory;

// One allocation per engine object, counted, so that a test can see that
// nothing it made is left behind.
class CountedEngine : public ::testing::Test {
 protected:
  // The engine gets its memory through the counting table, which is what makes forced allocation
  // failures and block counts possible in the tests below.
  void SetUp() override {
    engine_ = std::make_unique<StartedEngine>(std::function<void()>{}, kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  // The engine is shut down here, while the fixture object and its memory_ are still whole.
  // GoogleTest runs this even when the assertion in SetUp failed.
  void TearDown() override { engine_.reset(); }
  TestMemory memory_;
  // Declared after memory_ and so destroyed before it, which means the allocator outlives the
  // engine that uses it.
  std::unique_ptr<StartedEngine> engine_;
};
using EngineFixture = CountedEngine;

std::uint32_t LastError() { return GetEngineErrorSlot()->code; }

// The caller owns the result and must destroy it. The check is an EXPECT because ASSERT macros
// return without a value and cannot be used in a function that returns one. The pixels are not
// cleared here, so a test has to write what it later compares.
Image* MakeImage(std::int32_t w, std::int32_t h, std::int32_t depth) {
  Image* image = CreateImage(w, h, depth);
  EXPECT_NE(AllocateImagePixels(image), nullptr);
  return image;
}

// Valid for depth 32 only, where a pixel is four bytes in the order red, green, blue, alpha. Rows
// are found through stride, which counts bytes and may exceed the width.
void SetPixel(Image* image, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b,
              std::uint8_t a) {
  std::uint8_t* p = image->pixels + y * image->stride + 4 * x;
  p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

std::vector<std::uint8_t> Pixel(const Image* image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = image->pixels + y * image->stride + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

using ImageTest = EngineFixture;

// Depth 4 still takes a whole byte per pixel: a width of 5 is padded to the next multiple of 4,
// giving 8, and three rows put the palette at byte 24. At depth 32 a row is 3 * 4 = 12 bytes and
// there is no palette.
TEST_F(ImageTest, PixelBlockHoldsPaddedRowsThenThePalette) {
  Image* image = MakeImage(5, 3, 4);
  EXPECT_EQ(image->stride, 8);
  EXPECT_EQ(image->palette, image->pixels + 8 * 3);
  EXPECT_EQ(image->flags & kImageOwnsPixels, kImageOwnsPixels);
  Image* wide = MakeImage(3, 2, 32);
  EXPECT_EQ(wide->stride, 12);
  EXPECT_EQ(wide->palette, nullptr);
  DestroyImage(image);
  DestroyImage(wide);
}

TEST_F(ImageTest, PixelsBeyondTwoGigabytesAreRefusedWhateverTheirStrideWrapsTo) {
  struct Case {
    std::int32_t width, height, depth;
  };
  // Rows of 4 GiB and 4 GiB + 4 wrap a 32-bit stride to 0 and 4; the others are plainly too large.
  const Case cases[] = {
      {1 << 30, 1, 32}, {(1 << 30) + 1, 1, 32}, {1 << 30, 0, 32}, {0x7FFFFFFF, 1, 8}, {0x10000, 0x8000, 32}};
  // The case of height 0 needs no bytes at all, yet must be refused for its row size alone.
  // 0x7FFFFFFF bytes at depth 8 pad up to exactly 2 GiB, one more than a signed 32-bit stride
  // holds, and 0x10000 x 0x8000 x 4 bytes is 8 GiB.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.depth);
    Image* image = CreateImage(c.width, c.height, c.depth);
    ASSERT_NE(image, nullptr);
    test_support::ClearError();
    EXPECT_EQ(AllocateImagePixels(image), nullptr);
    EXPECT_EQ(LastError(), ErrOutOfMemory);
    // A refused allocation must leave the picture without pixels, and such a picture can still be
    // destroyed.
    EXPECT_EQ(image->pixels, nullptr);
    DestroyImage(image);
  }
}

TEST_F(ImageTest, GammaTablesFollowTheExponent) {
  // Before a gamma is set both tables must be the identity, so correcting a picture then would
  // change nothing.
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(GetGammaTable()[i], i);
    ASSERT_EQ(GetInverseGammaTable()[i], i);
  }
  ASSERT_TRUE(SetImageGamma(2.0f));
  // With exponent 2 the table holds 255 * (i / 255)^(1/2) and the inverse 255 * (i / 255)^2. For
  // 128 that is 180.7, rounded to 181, and 64.25, rounded to 64. The ends 0 and 255 stay fixed.
  EXPECT_EQ(GetGammaTable()[128], 181);
  EXPECT_EQ(GetInverseGammaTable()[128], 64);
  EXPECT_EQ(GetGammaTable()[0], 0);
  EXPECT_EQ(GetGammaTable()[255], 255);

  Image* image = MakeImage(1, 1, 32);
  SetPixel(image, 0, 0, 128, 0, 255, 77);
  ASSERT_EQ(GammaCorrectImage(image), image);
  // Alpha is not a colour, so 77 passes through while 128 becomes 181. The correction works in
  // place and returns the same picture.
  EXPECT_EQ(Pixel(image, 0, 0), (std::vector<std::uint8_t>{181, 0, 255, 77}));
  EXPECT_TRUE(image->flags & kImageGammaCorrected);
  DestroyImage(image);
  SetImageGamma(1.0f);
}

TEST_F(ImageTest, GammaRefusesUnknownDepthsAndMissingData) {
  // Neither picture has pixels. For this one the depth must be what is reported, so its error code
  // is checked, while the depth 8 picture below only has to be refused.
  Image* odd = CreateImage(1, 1, 16);
  EXPECT_EQ(GammaCorrectImage(odd), nullptr);
  EXPECT_EQ(LastError(), ErrBadDepth);
  Image* bare = CreateImage(1, 1, 8);
  EXPECT_EQ(GammaCorrectImage(bare), nullptr);
  DestroyImage(odd);
  DestroyImage(bare);
}

TEST_F(ImageTest, AlphaFromColourIsTheLargestChannel) {
  Image* image = MakeImage(2, 1, 32);
  SetPixel(image, 0, 0, 10, 200, 30, 0);
  SetPixel(image, 1, 0, 0, 0, 0, 255);
  SetImageAlphaFromColour(image);
  EXPECT_EQ(Pixel(image, 0, 0)[3], 200);
  // The old alpha of 255 takes no part in the maximum: a black pixel ends with alpha 0.
  EXPECT_EQ(Pixel(image, 1, 0)[3], 0);
  Image* indexed = MakeImage(1, 1, 4);
  // An indexed picture keeps its colours in the palette, so alpha has to be written to the 16
  // entries there and not to the index bytes. The largest of 1, 2 and 9 is 9.
  for (int i = 0; i < 16; ++i) std::memcpy(indexed->palette + 4 * i, "\x01\x02\x09\x00", 4);
  SetImageAlphaFromColour(indexed);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(indexed->palette[4 * i + 3], 9);
  DestroyImage(image);
  DestroyImage(indexed);
}

TEST_F(ImageTest, ConvertCopiesOnlyTheOverlapOfTheTwoPictures) {
  // A larger destination must not read past the smaller source (ASan).
  Image* source = MakeImage(2, 2, 8);
  // Entry i has red equal to i, so the red byte of a converted pixel tells which index it came
  // from.
  for (int i = 0; i < 256; ++i)
    std::memcpy(source->palette + 4 * i, std::vector<std::uint8_t>{std::uint8_t(i), 1, 2, 3}.data(), 4);
  source->pixels[0] = 7, source->pixels[1] = 8;
  source->pixels[source->stride] = 9, source->pixels[source->stride + 1] = 10;
  Image* big = MakeImage(5, 4, 32);
  // The fill marks the four destination rows, so any pixel outside the 2 x 2 overlap that gets
  // written shows up as something other than 0xEE.
  std::memset(big->pixels, 0xEE, big->stride * 4);
  ASSERT_EQ(ConvertImage(big, source), big);
  EXPECT_EQ(Pixel(big, 0, 0), (std::vector<std::uint8_t>{7, 1, 2, 3}));
  EXPECT_EQ(Pixel(big, 1, 1), (std::vector<std::uint8_t>{10, 1, 2, 3}));
  EXPECT_EQ(Pixel(big, 2, 0), (std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(Pixel(big, 0, 2), (std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 0xEE}));
  DestroyImage(big);
  DestroyImage(source);
}

TEST_F(ImageTest, ConvertByDepthPair) {
  struct Case {
    std::int32_t from, to;
    bool ok;
  } cases[] = {{4, 8, true},   {4, 32, true},  {8, 32, true}, {8, 8, true},
               {32, 32, true}, {32, 8, false}, {8, 4, false}, {32, 4, false}};
  // Conversion may keep the depth or widen it but not narrow it, since nothing here builds a
  // palette out of colours. For 32 to 32 only success is checked.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    Image* source = MakeImage(3, 1, c.from);
    Image* destination = MakeImage(3, 1, c.to);
    std::memset(source->pixels, 0, source->stride);
    if (source->palette != nullptr) {
      for (int i = 0; i < GetImagePaletteSize(c.from); ++i) {
        const std::uint8_t entry[4] = {std::uint8_t(i), std::uint8_t(i * 2), 5, 255};
        std::memcpy(source->palette + 4 * i, entry, 4);
      }
    }
    // A depth-4 index byte above 15 is taken modulo the 16 entries.
    source->pixels[0] = c.from == 4 ? 0x13 : 3;
    source->pixels[1] = 1;
    EXPECT_EQ(ConvertImage(destination, source) != nullptr, c.ok);
    if (!c.ok) {
      EXPECT_EQ(LastError(), ErrUnsupportedConversion);
    } else if (c.to == 32 && c.from != 32) {
      // Byte 0x13 is 19, and 19 modulo 16 is 3, so depths 4 and 8 both look up entry 3, which is
      // (3, 6, 5, 255).
      EXPECT_EQ(Pixel(destination, 0, 0), (std::vector<std::uint8_t>{3, 6, 5, 255}));
      EXPECT_EQ(Pixel(destination, 1, 0), (std::vector<std::uint8_t>{1, 2, 5, 255}));
    } else if (c.to == 8) {
      // Going from 4 to 8 must store the reduced index 3, not the raw 0x13, because a 256-entry
      // palette would take 0x13 as entry 19.
      EXPECT_EQ(destination->pixels[0], 3);
      EXPECT_EQ(destination->pixels[1], 1);
    }
    DestroyImage(source);
    DestroyImage(destination);
  }
}

TEST_F(ImageTest, MaskGivesAlphaAndExpandsPalettisedPictures) {
  Image* image = MakeImage(2, 1, 8);
  std::memset(image->palette, 0, 1024);
  const std::uint8_t red[4] = {255, 0, 0, 255};
  std::memcpy(image->palette + 4 * 3, red, 4);
  image->pixels[0] = 3, image->pixels[1] = 3;
  Image* mask = MakeImage(2, 1, 4);
  std::memset(mask->palette, 0, 64);
  // Only entry 2 of the mask has any alpha, so 90 in the result proves that the mask was looked up
  // through its own palette.
  mask->palette[4 * 2 + 3] = 90;
  mask->pixels[0] = 2;
  mask->pixels[1] = 0x12;  // index 2 once masked to the 16 entries
  ASSERT_EQ(ApplyImageMask(image, mask), image);
  EXPECT_EQ(image->depth, 32);
  EXPECT_EQ(image->palette, nullptr);
  // Colour comes from the picture's palette entry 3 and alpha from the mask, so red's own 255 is
  // replaced by 90. The picture is now depth 32 and must have lost its palette.
  EXPECT_EQ(Pixel(image, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 90}));
  EXPECT_EQ(Pixel(image, 1, 0), (std::vector<std::uint8_t>{255, 0, 0, 90}));
  DestroyImage(image);
  DestroyImage(mask);
}

TEST_F(ImageTest, MaskOfAnotherSizeOrFailingAllocationLeavesTheImage) {
  Image* image = MakeImage(1, 1, 8);
  image->pixels[0] = 4;
  Image* wide = MakeImage(2, 1, 32);
  EXPECT_EQ(ApplyImageMask(image, wide), nullptr);
  EXPECT_EQ(LastError(), ErrImageSizeMismatch);
  EXPECT_EQ(image->depth, 8);
  EXPECT_EQ(image->pixels[0], 4);
  // The 32-bit pixels cannot be made: the old ones are still there.
  Image* mask = MakeImage(1, 1, 32);
  // Expanding an indexed picture needs a new block. It has to be obtained before the old pixels or
  // the depth are touched, or a failure would leave the picture half converted.
  memory_.failAfter(0, true);
  EXPECT_EQ(ApplyImageMask(image, mask), nullptr);
  memory_.failNone();
  EXPECT_EQ(image->depth, 8);
  EXPECT_EQ(image->pixels[0], 4);
  DestroyImage(mask);
  DestroyImage(image);
  DestroyImage(wide);
}

// Path search ------------------------------------------------------------------

const char* Record(const char* name, void* data) {
  // A non-null return lets the search go on to the next path entry. StopAtFirst below returns null
  // to end it.
  static_cast<std::vector<std::string>*>(data)->push_back(name);
  return name;
}

TEST_F(ImageTest, SearchTriesEachPathEntryGluedToTheName) {
  struct Case {
    const char* path;
    const char* name;
    std::vector<std::string> tried;
  } cases[] = {
      {"a\\;b\\", "x.bmp", {"a\\x.bmp", "b\\x.bmp"}},
      {"a\\;b\\", "C:\\x.bmp", {"C:\\x.bmp"}},
      {"a\\;b\\", "\\x.bmp", {"\\x.bmp"}},
      {"", "x.bmp", {"x.bmp"}},
      {"tex", "x.bmp", {"texx.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + std::string(" + ") + c.name);
    ASSERT_NE(SetImagePath(c.path), nullptr);
    EXPECT_STREQ(GetImagePath(), c.path);
    std::vector<std::string> tried;
    // Both sides are plain pointers, so this compares addresses: a search that runs to its end
    // hands back the caller's own name, not the joined buffer. The entries are joined without
    // adding a separator, which is why "tex" gives "texx.bmp", and a name with a drive or a
    // leading backslash skips the path.
    EXPECT_EQ(SearchImagePath(c.name, 5, Record, &tried), c.name);
    EXPECT_EQ(tried, c.tried);
  }
  // A long path grows the buffers.
  const std::string longEntry(600, 'p');
  ASSERT_NE(SetImagePath((longEntry + "\\").c_str()), nullptr);
  std::vector<std::string> tried;
  SearchImagePath("x", 20, Record, &tried);
  ASSERT_EQ(tried.size(), 1u);
  EXPECT_EQ(tried[0], longEntry + "\\x");
  SetImagePath("");
}

const char* StopAtFirst(const char* name, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(name);
  return nullptr;
}

TEST_F(ImageTest, SearchStopsWhenTheTryFunctionSaysSo) {
  SetImagePath("a\\;b\\;c\\");
  std::vector<std::string> tried;
  SearchImagePath("x", 0, StopAtFirst, &tried);
  EXPECT_EQ(tried, (std::vector<std::string>{"a\\x"}));
  SetImagePath("");
}

// Formats: a fake file table and readers that record what they were asked.
std::set<std::string> g_files;
std::vector<std::string> g_reads;
bool FakeExists(const char* name) { return g_files.count(name) != 0; }

// A path containing "wide" gives a picture two pixels across, which provides a size mismatch on
// demand. The first pixel's largest channel is 150, the alpha that the mask test expects.
Image* FakeReader(const char* path) {
  g_reads.push_back(path);
  const std::string p = path;
  const bool wide = p.find("wide") != std::string::npos;
  Image* image = MakeImage(wide ? 2 : 1, 1, 32);
  SetPixel(image, 0, 0, 100, 150, 50, 255);
  if (wide) SetPixel(image, 1, 0, 1, 2, 3, 4);
  return image;
}
// Serves only as a second address to compare with FakeReader; the test that registers it does not
// read a picture.
Image* OtherReader(const char*) { return nullptr; }
Image* FakeWriter(Image* image, const char*) { return image; }

class ImageFormatTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_files.clear();
    g_reads.clear();
    // The whole table is copied once the engine is up, and TearDown puts it back before the engine
    // stops, so shutdown sees the functions it had at the start.
    saved_ = *GetFileFunctions();
    GetFileFunctions()->exists = FakeExists;
  }
  void TearDown() override {
    *GetFileFunctions() = saved_;
    EngineFixture::TearDown();
  }
  FileFunctionTable saved_{};
};

TEST_F(ImageFormatTest, ReadingGoesByTheStoredExtensionForms) {
  ASSERT_TRUE(RegisterImageFormat("bmp", FakeReader, FakeWriter));
  g_files = {"x.bmp", "x.BMP", "x.Bmp", "dir.v\\x", "plain"};
  struct Case {
    const char* name;
    bool read;
  } cases[] = {{"x.bmp", true},  {"x.BMP", true},     {"x.Bmp", false},
               {"plain", false}, {"dir.v\\x", false}, {"missing.bmp", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the all-lower and all-upper forms are stored, so "x.Bmp" fails although the file
    // exists. The dot in "dir.v\x" belongs to the directory and is no extension.
    Image* image = ReadImage(c.name, nullptr);
    EXPECT_EQ(image != nullptr, c.read);
    // In the four refused cases this receives null, which DestroyImage has to accept.
    DestroyImage(image);
  }
}

TEST_F(ImageFormatTest, RegisteringAgainKeepsWhatIsNotReplaced) {
  ASSERT_TRUE(RegisterImageFormat("BMP", FakeReader, FakeWriter));
  // A format is matched without regard to case, so this changes the existing entry. The null
  // writer means keep the old one.
  ASSERT_TRUE(RegisterImageFormat("bmp", OtherReader, nullptr));
  const ImageFormat* format = FindImageFormat(".bmp");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format, FindImageFormat(".BMP"));
  EXPECT_EQ(format->reader, OtherReader);
  EXPECT_EQ(format->writer, FakeWriter);
  EXPECT_STREQ(format->upperExtension, ".BMP");
  ASSERT_TRUE(RegisterImageFormat("averyveryverylongextension", FakeReader, nullptr));
  // The 26-letter extension must still be found by its dot and first 18 letters.
  EXPECT_NE(FindImageFormat(".averyveryverylonge"), nullptr);
}

TEST_F(ImageFormatTest, ExtensionLookupTriesNewestFormatsFirstAndLowerCaseFirst) {
  RegisterImageFormat("bmp", FakeReader, nullptr);
  RegisterImageFormat("dds", FakeReader, nullptr);
  SetImagePath("a\\;b\\");
  g_files = {"a\\grass.BMP", "a\\grass.bmp", "b\\grass.dds", "b\\stone.DDS"};
  // Path entries form the outer loop: "a\" holds no grass.dds, so its grass.bmp wins before "b\"
  // is looked at, and lower case is tried before ".BMP".
  EXPECT_STREQ(FindImageExtension("grass"), ".bmp");
  EXPECT_STREQ(FindImageExtension("stone"), ".DDS");
  EXPECT_EQ(FindImageExtension("nothing"), nullptr);
  // The first path entry that holds a file wins, whatever its format.
  g_files = {"a\\grass.BMP", "b\\grass.dds"};
  EXPECT_STREQ(FindImageExtension("grass"), ".BMP");
  SetImagePath("");
}

TEST_F(ImageFormatTest, MaskPictureAppliesItsColourAsAlpha) {
  RegisterImageFormat("bmp", FakeReader, nullptr);
  g_files = {"a.bmp", "m.bmp", "wide.bmp"};
  Image* image = ReadImage("a.bmp", "m.bmp");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Pixel(image, 0, 0), (std::vector<std::uint8_t>{100, 150, 50, 150}));
  DestroyImage(image);
  EXPECT_EQ(g_reads, (std::vector<std::string>{"a.bmp", "m.bmp"}));
  // A mask of another size fails the read and releases both pictures.
  const std::size_t live = memory_.liveBlocks();
  EXPECT_EQ(ReadImage("a.bmp", "wide.bmp"), nullptr);
  // Compared with the count taken just before, not with zero, because the running engine may hold
  // blocks of its own.
  EXPECT_EQ(memory_.liveBlocks(), live);
  EXPECT_EQ(LastError(), ErrImageSizeMismatch);
  // A mask that cannot be read fails the whole read instead of giving an unmasked picture. An
  // empty mask name, below, counts as no mask.
  EXPECT_EQ(ReadImage("a.bmp", "missing.bmp"), nullptr);
  Image* unmasked = ReadImage("a.bmp", "");
  ASSERT_NE(unmasked, nullptr);
  EXPECT_EQ(Pixel(unmasked, 0, 0)[3], 255);
  DestroyImage(unmasked);
}

}  // namespace
