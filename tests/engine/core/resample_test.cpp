/*
 * Checks ResampleImage on small pictures whose right answer can be worked out by hand: copies,
 * uniform colours, halving, odd factors and palettised sources. The fixture starts an engine on a
 * counting memory table, so a test can make an allocation fail and then compare the number of live
 * blocks. A source is usually a TightImage; the result comes back through Resampled, is read with
 * At, and must be destroyed by the test. The last test leaves resampling and checks the copies
 * between images and rasters, and the format query, against a fake device.
 */
#include "engine/core/image/resample.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::StartedEngine;
using test_support::TestMemory;
using Rgba = std::vector<std::uint8_t>;

// The engine allocates through TestMemory's table, so memory_ is declared before engine_ and
// outlives it; TearDown also drops the engine before either member is destroyed.
class ResampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<StartedEngine>(std::function<void()>{}, kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  void TearDown() override { engine_.reset(); }
  test_support::FakeDevice& device() { return engine_->device(); }
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

// Exactly width x height x 4 bytes, so that ASan sees any read past the rows.
struct TightImage {
  Image* image;
  std::vector<std::uint8_t> pixels;
  // The Image record comes from the engine but its pixels live in the vector, with no padding
  // between rows. Do not copy a TightImage: both copies would destroy the same record.
  TightImage(std::int32_t w, std::int32_t h) : image(CreateImage(w, h, 32)), pixels(std::size_t(w) * h * 4) {
    image->stride = w * 4;
    image->pixels = pixels.data();
  }
  ~TightImage() { DestroyImage(image); }
  // Expects at least four bytes in c. In a 3 x 2 picture, pixel (1, 1) starts at byte (1 * 3 + 1)
  // * 4 = 16.
  void set(std::int32_t x, std::int32_t y, const Rgba& c) {
    std::memcpy(&pixels[(y * image->width + x) * 4], c.data(), 4);
  }
};

// Steps by stride rather than width, so it also fits results with padded rows, but it assumes
// 32-bit pixels. The value is a copy and stays usable after the image is destroyed.
Rgba At(const Image* image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* p = image->pixels + y * image->stride + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// ASSERT_NE would not compile here because it returns without a value, so a null result is
// reported and still handed to the caller.
Image* Resampled(const Image* source, std::int32_t w, std::int32_t h) {
  Image* out = ResampleImage(source, w, h);
  EXPECT_NE(out, nullptr);
  return out;
}

TEST_F(ResampleTest, SameSizeCopiesAndUniformPicturesStayUniform) {
  TightImage source(3, 2);
  // Each pixel gets its own red and green: number 4 lands at (1, 1) as {160, 251, 7, 200}. A
  // swapped row or column would therefore show.
  for (int i = 0; i < 6; ++i) source.set(i % 3, i / 3, {std::uint8_t(i * 40), std::uint8_t(255 - i), 7, 200});
  Image* same = Resampled(source.image, 3, 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(At(same, i % 3, i / 3), At(source.image, i % 3, i / 3));
  DestroyImage(same);

  TightImage flat(7, 5);
  for (int i = 0; i < 35; ++i) flat.set(i % 7, i / 7, {200, 200, 200, 200});
  // The sizes shrink both ways, enlarge both ways, and stretch one axis while shrinking the other.
  // Weights that do not add up to one would move the 200.
  const std::int32_t sizes[][2] = {{1, 1}, {3, 2}, {13, 11}, {64, 3}, {2, 40}};
  for (const auto& size : sizes) {
    Image* out = Resampled(flat.image, size[0], size[1]);
    for (std::int32_t y = 0; y < size[1]; ++y) {
      for (std::int32_t x = 0; x < size[0]; ++x) ASSERT_EQ(At(out, x, y), (Rgba{200, 200, 200, 200}));
    }
    DestroyImage(out);
  }
}

TEST_F(ResampleTest, OnePixelFillsAnyEnlargement) {
  TightImage one(1, 1);
  one.set(0, 0, {9, 8, 7, 6});
  // 40000 wide is more than 32768 times the source: a step below 2.
  const std::int32_t sizes[][2] = {{4, 4}, {40000, 1}, {1, 40000}};
  for (const auto& size : sizes) {
    Image* out = Resampled(one.image, size[0], size[1]);
    for (std::int32_t y = 0; y < size[1]; ++y) {
      for (std::int32_t x = 0; x < size[0]; ++x) ASSERT_EQ(At(out, x, y), (Rgba{9, 8, 7, 6}));
    }
    DestroyImage(out);
  }
}

TEST_F(ResampleTest, HalvingWeighsEachTwoByTwoBlock) {
  TightImage source(4, 4);
  // Red changes between columns 1 and 2, right on a block border, so halving must not mix it.
  // Green is 0, 80, 160, 240 down the rows.
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 4; ++x)
      source.set(x, y, {std::uint8_t(x < 2 ? 0 : 255), std::uint8_t(y * 80), 0, 255});
  }
  Image* out = Resampled(source.image, 2, 2);
  EXPECT_EQ(At(out, 0, 0)[0], 0);
  EXPECT_EQ(At(out, 1, 0)[0], 255);
  // Rows 0 and 1 (0 and 80) with weights 1 and just under 1: a hair below 40.
  EXPECT_EQ(At(out, 0, 0)[1], 40);
  // Rows 2 and 3 average to (160 + 240) / 2 = 200.
  EXPECT_EQ(At(out, 0, 1)[1], 200);
  DestroyImage(out);
}

TEST_F(ResampleTest, NonIntegerFactorsKeepTheCornersExact) {
  // Four uniform quadrants of 6 x 6; every corner of any result lies in one.
  TightImage source(12, 12);
  const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 128}};
  for (std::int32_t y = 0; y < 12; ++y) {
    for (std::int32_t x = 0; x < 12; ++x) source.set(x, y, colours[(y / 6) * 2 + x / 6]);
  }
  // Even at 3 pixels across, one result pixel spans 12 / 3 = 4 source pixels, less than the 6 of a
  // quadrant, so the corners must come out unmixed.
  const std::int32_t sizes[][2] = {{17, 29}, {5, 7}, {9, 4}, {3, 3}, {31, 5}, {1000, 13}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    Image* out = Resampled(source.image, size[0], size[1]);
    EXPECT_EQ(At(out, 0, 0), colours[0]);
    EXPECT_EQ(At(out, size[0] - 1, 0), colours[1]);
    EXPECT_EQ(At(out, 0, size[1] - 1), colours[2]);
    EXPECT_EQ(At(out, size[0] - 1, size[1] - 1), colours[3]);
    DestroyImage(out);
  }
}

TEST_F(ResampleTest, PalettisedPicturesExpandFirstAndGammaTravels) {
  Image* indexed = CreateImage(2, 1, 8);
  AllocateImagePixels(indexed);
  std::memset(indexed->palette, 0, 1024);
  // Entry 5 starts at byte 20 and holds 10, 20, 30, 255. The other entries are zero, so a wrong
  // index gives a different colour.
  std::memcpy(indexed->palette + 4 * 5, "\x0A\x14\x1E\xFF", 4);
  indexed->pixels[0] = indexed->pixels[1] = 5;
  indexed->flags |= kImageGammaCorrected;
  Image* out = Resampled(indexed, 3, 3);
  EXPECT_EQ(out->depth, 32);
  EXPECT_EQ(At(out, 2, 2), (Rgba{10, 20, 30, 255}));
  EXPECT_TRUE(out->flags & kImageGammaCorrected);
  DestroyImage(out);
  DestroyImage(indexed);
  const std::size_t live = memory_.liveBlocks();
  // The one allocation still allowed goes to the record of the TightImage below; the first one
  // inside ResampleImage then fails and must leave nothing behind.
  memory_.failAfter(1);
  TightImage small(2, 2);
  EXPECT_EQ(ResampleImage(small.image, 3, 3), nullptr);
  memory_.failNone();
  EXPECT_EQ(memory_.liveBlocks(), live + 1);  // only the test's own record
}

TEST_F(ResampleTest, GlueCallsTheDeviceAndCarriesTheGammaFlag) {
  Raster* raster = CreateRaster(4, 4, 32, kRasterTypeTexture);
  ASSERT_NE(raster, nullptr);
  Image* image = CreateImage(4, 4, 32);
  image->flags |= kImageGammaCorrected;
  ASSERT_EQ(CopyImageToRaster(raster, image), raster);
  EXPECT_TRUE(raster->privateFlags & kRasterPrivateGammaCorrected);
  Image* back = CreateImage(4, 4, 32);
  ASSERT_EQ(CopyRasterToImage(back, raster), back);
  EXPECT_TRUE(back->flags & kImageGammaCorrected);
  // From here the device refuses the transfer, and the copy must pass that on as null.
  device().setStandardResult(StdSetRasterFromImage, false);
  EXPECT_EQ(CopyImageToRaster(raster, image), nullptr);

  device().onStandard(StdFindImageRasterFormat, [](void* first, void*, std::int32_t flags) {
    auto* description = static_cast<Raster*>(first);
    description->width = 64;
    description->height = 32;
    description->depth = 16;
    description->type = static_cast<std::uint8_t>(flags & 7);
    description->format = 0x83;
    return true;
  });
  std::int32_t w = 0, h = 0, d = 0;
  std::uint32_t f = 0;
  ASSERT_EQ(GetImageRasterFormat(image, kRasterTypeTexture | kRasterFormatMipmap, &w, &h, &d, &f), image);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(d, 16);
  // The format byte goes above the type: 0x83 << 8 | 4 = 0x8304, where 4 is what the handler kept
  // of the flags with & 7.
  EXPECT_EQ(f, 0x8304u);
  device().setStandardResult(StdFindImageRasterFormat, false);
  EXPECT_EQ(GetImageRasterFormat(image, kRasterTypeTexture, &w, &h, &d, &f), nullptr);
  DestroyImage(image);
  DestroyImage(back);
  DestroyRaster(raster);
}

}  // namespace
