/*
 * Checks the reduction of 32-bit pictures to a palette. Each test paints an image from a colour
 * function, adds it to the quantizer, builds a palette and then usually maps pixels back to
 * palette indices. That order matters, because mapping and lookup use the entries that the build
 * assigned. The fixture keeps one quantizer and the images on a started engine and releases them
 * before the engine goes. Small pictures are checked for exact entries and indices, larger
 * gradients for bounds on the colour error.
 */
#include "engine/core/image/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/image/image.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::StartedEngine;
using test_support::TestMemory;

class QuantizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<StartedEngine>(std::function<void()>{}, kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
    ASSERT_TRUE(CreateQuantizer(&q_));
  }
  void TearDown() override {
    // The quantizer and the images go first, while the engine that they were created under is
    // still running.
    DestroyQuantizer(&q_);
    images_.clear();
    engine_.reset();
  }
  // Paints a w by h image. The colour function returns four bytes in the order red, green, blue,
  // alpha, and rows are addressed through the stride, which need not equal 4 * w. The fixture
  // keeps ownership, so the returned pointer is good until TearDown.
  Image* picture(std::int32_t w, std::int32_t h, const std::function<std::vector<std::uint8_t>(int, int)>& colour) {
    Image* image = CreateImage(w, h, 32);
    AllocateImagePixels(image);
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x)
        std::memcpy(image->pixels + y * image->stride + 4 * x, colour(x, y).data(), 4);
    }
    images_.emplace_back(image, DestroyImage);
    return image;
  }
  // Writes one byte per pixel with rows exactly width bytes apart, so the index of pixel (x, y) is
  // at y * width + x.
  std::vector<std::uint8_t> mapped(const Image* image) {
    std::vector<std::uint8_t> out(std::size_t(image->width) * image->height);
    EXPECT_TRUE(MapImageToPalette(out.data(), image->width, 8, false, &q_, image));
    return out;
  }
  // Declared before the engine, so it is constructed first and destroyed last; the engine
  // allocates through its table.
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
  PaletteQuantizer q_{};
  std::vector<std::unique_ptr<Image, bool (*)(Image*)>> images_;
};

TEST_F(QuantizerTest, FewColoursGetOneEntryEachInTreeOrder) {
  // Ten colours, given in reverse tree order (red is the top key bit).
  Image* image = picture(10, 1, [](int x, int) {
    // Red runs from 216 at x = 0 down to 0 at x = 9. Steps of 24 are wider than an 8-unit cell, so
    // no two pixels share one.
    return std::vector<std::uint8_t>{std::uint8_t((9 - x) * 24), 0, 0, 255};
  });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[16 * 4];
  // The filler makes the later zero check meaningful: bytes 40 to 63, entries 10 to 15, must have
  // been cleared by the build.
  std::memset(palette, 0x55, sizeof(palette));
  EXPECT_EQ(BuildQuantizerPalette(palette, 16, &q_), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(palette[4 * i], i * 24) << i;
  for (int i = 40; i < 64; ++i) EXPECT_EQ(palette[i], 0) << i;
  const auto indices = mapped(image);
  // Entries rise with red, so the pixel at x = 0, the reddest, gets index 9.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(indices[x], 9 - x);
}

TEST_F(QuantizerTest, OneColourIsEntryZeroAndFullChannelsStay255) {
  Image* image = picture(3, 3, [](int, int) { return std::vector<std::uint8_t>{255, 255, 255, 255}; });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[256 * 4];
  EXPECT_EQ(BuildQuantizerPalette(palette, 256, &q_), 1);
  // The lower edge of the topmost 8-unit cell would be 248, so this shows that the entry comes
  // from the colours added and not from the cell's position.
  EXPECT_EQ(std::vector<std::uint8_t>(palette, palette + 4), (std::vector<std::uint8_t>{255, 255, 255, 255}));
  for (std::uint8_t index : mapped(image)) EXPECT_EQ(index, 0);
}

TEST_F(QuantizerTest, ColoursThatDifferOnlyInAlphaSplitAlongAlpha) {
  // Many cells along alpha, two clusters: two boxes, one per cluster.
  Image* image = picture(16, 1, [](int x, int) {
    // Alpha is 0 to 56 in the left half and 192 to 248 in the right half, with a wide gap between
    // the two for the split.
    return std::vector<std::uint8_t>{100, 100, 100, std::uint8_t(x < 8 ? x * 8 : 192 + (x - 8) * 8)};
  });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[2 * 4];
  EXPECT_EQ(BuildQuantizerPalette(palette, 2, &q_), 2);
  EXPECT_EQ(palette[0], 100);
  EXPECT_EQ(palette[4], 100);
  // A mean of the low cluster cannot pass 56, and the strict bound on the high one rules out an
  // entry that merely repeats its lowest alpha, 192.
  EXPECT_LT(palette[3], 64);
  EXPECT_GT(palette[7], 192);
  const auto indices = mapped(image);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(indices[x], x < 8 ? 0 : 1) << x;
}

TEST_F(QuantizerTest, PackedFourBitOutputPutsTheEvenPixelLow) {
  Image* image = picture(3, 2, [](int x, int) { return std::vector<std::uint8_t>{std::uint8_t(x * 100), 0, 0, 255}; });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[16 * 4];
  ASSERT_EQ(BuildQuantizerPalette(palette, 16, &q_), 3);
  // Three pixels at two per byte need 2 bytes a row, but the stride passed is 4, so the second row
  // starts at out[4].
  std::uint8_t out[2 * 4];
  std::memset(out, 0xEE, sizeof(out));
  ASSERT_TRUE(MapImageToPalette(out, 4, 4, true, &q_, image));
  // Pixel 0 has index 0 in the low half and pixel 1 has index 1 in the high half, which gives
  // 0x10.
  EXPECT_EQ(out[0], 0x10);
  // The third pixel has no partner, so the high half of its byte is masked out and nothing is
  // asked of it.
  EXPECT_EQ(out[1] & 0x0F, 2);
  EXPECT_EQ(out[4], 0x10);
}

TEST_F(QuantizerTest, ColoursNeverAddedMapToTheNearestCell) {
  Image* image = picture(2, 1, [](int x, int) {
    return x == 0 ? std::vector<std::uint8_t>{0, 0, 0, 255} : std::vector<std::uint8_t>{250, 250, 250, 255};
  });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[16 * 4];
  ASSERT_EQ(BuildQuantizerPalette(palette, 16, &q_), 2);
  const std::uint8_t dark[4] = {40, 30, 20, 255}, light[4] = {200, 180, 255, 240};
  // The squared distance to the black entry is 1600 + 900 + 400 = 2900, far less than to the light
  // one.
  EXPECT_EQ(LookupPaletteIndex(&q_, dark), 0);
  EXPECT_EQ(LookupPaletteIndex(&q_, light), 1);
}

TEST_F(QuantizerTest, MoreThanTheBoxArrayHoldsIsRefused) {
  Image* image = picture(2, 1, [](int x, int) { return std::vector<std::uint8_t>{std::uint8_t(x * 99), 0, 0, 255}; });
  AddImageToQuantizer(&q_, image, 1.0f);
  // Larger than either request, so a build that wrongly went ahead with 257 entries would still
  // stay inside the buffer.
  std::vector<std::uint8_t> palette(300 * 4);
  EXPECT_EQ(BuildQuantizerPalette(palette.data(), 257, &q_), 0);
  EXPECT_EQ(BuildQuantizerPalette(palette.data(), 0, &q_), 0);
}

// The distance of two colours, all four channels.
int Distance(const std::uint8_t* a, const std::uint8_t* b) {
  // A squared distance, at most 4 * 255 * 255 = 260100, so an int holds it. Callers that need a
  // length take the root.
  int d = 0;
  for (int i = 0; i < 4; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
  return d;
}

TEST_F(QuantizerTest, GradientOfTwoHundredFiftySixCellsMapsEveryPixelToItsNearestEntry) {
  // 16 x 16 cells of red and green, 4 pixels in each cell: a smooth picture
  // with exactly 256 colour cells.
  Image* image = picture(64, 64, [](int x, int y) {
    // Along each axis, coordinates 0 to 3 give 0, 2, 4 and 6 and share a cell; 4 gives 8 and
    // starts the next one.
    return std::vector<std::uint8_t>{std::uint8_t(x * 2), std::uint8_t(y * 2), 64, 255};
  });
  AddImageToQuantizer(&q_, image, 1.0f);
  std::uint8_t palette[256 * 4];
  // With as many entries as cells nothing has to be merged, so the entry count equals the leaf
  // count.
  ASSERT_EQ(BuildQuantizerPalette(palette, 256, &q_), CountQuantizerLeaves(&q_));
  const auto indices = mapped(image);
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      const std::uint8_t* pixel = image->pixels + y * image->stride + 4 * x;
      const std::uint8_t* entry = palette + 4 * indices[y * 64 + x];
      // Within the pixel's own 8-unit cell...
      for (int c = 0; c < 4; ++c) ASSERT_LT(std::abs(pixel[c] - entry[c]), 8) << x << "," << y;
      // ...and no entry is nearer than one cell's width.
      int nearest = 1 << 30;
      for (int i = 0; i < 256; ++i) nearest = std::min(nearest, Distance(pixel, palette + 4 * i));
      // A pixel at the edge of its cell may lie closer to a neighbour's entry. The slack of 3 * 64
      // is three squared cell widths.
      ASSERT_LE(Distance(pixel, entry), nearest + 3 * 64) << x << "," << y;
    }
  }
}

TEST_F(QuantizerTest, PhotoLikeGradientReducedTo256ColoursStaysClose) {
  // Far more cells than entries: every pixel lands on a box mean near it.
  Image* image = picture(96, 96, [](int x, int y) {
    // Red and green cover 0 to 255, while blue follows the diagonal from 81 to 175, which spreads
    // the colours over many cells.
    return std::vector<std::uint8_t>{std::uint8_t(x * 255 / 95), std::uint8_t(y * 255 / 95),
                                     std::uint8_t(128 + (x - y) / 2), 255};
  });
  AddImageToQuantizer(&q_, image, 1.0f);
  ASSERT_GT(CountQuantizerLeaves(&q_), 256);
  std::uint8_t palette[256 * 4];
  ASSERT_EQ(BuildQuantizerPalette(palette, 256, &q_), 256);
  const auto indices = mapped(image);
  std::set<std::uint8_t> used(indices.begin(), indices.end());
  // Guards against a build that reports 256 entries but leaves many of them without a pixel.
  EXPECT_GT(used.size(), 200u);
  double total = 0;
  for (std::int32_t y = 0; y < 96; ++y) {
    for (std::int32_t x = 0; x < 96; ++x) {
      const std::uint8_t* pixel = image->pixels + y * image->stride + 4 * x;
      const std::uint8_t* entry = palette + 4 * indices[y * 96 + x];
      // Bounds the worst single channel at three cell widths; the average taken below bounds the
      // picture as a whole.
      for (int c = 0; c < 4; ++c) ASSERT_LE(std::abs(pixel[c] - entry[c]), 24) << x << "," << y << " channel " << c;
      total += std::sqrt(Distance(pixel, entry));
    }
  }
  EXPECT_LT(total / (96 * 96), 10.0);
}

}  // namespace
