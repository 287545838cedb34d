// Rasters on the real layer: clears, raster drawing, locks with mip levels,
// sub-rasters, formats, and what is refused.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/d3d8/d3d8_camera.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "tests/engine/d3d8/raster_fixture.h"

// Checks the raster layer on a real device by changing pixels one way and fetching them another:
// clears, draws and locks write, then the camera image, the texture's texels or a second lock is
// read. The Std* clear and draw functions take no target; they work on the raster pushed last with
// PushRasterContext, so a push comes before them and a pop after. Textures come from filledTexture
// or CreateRaster and are listed in created_. Refusals are judged by the result and, where a case
// names one, the engine error code.
TEST_F(RasterTest, ClearsACameraAndReadsItBack) {
  const RGBA colour{0x20, 0x80, 0xC0, 0xFF};
  ASSERT_NE(ClearCamera(camera_, &colour, 3), nullptr);
  // The clear colour is given as R, G, B, A bytes but read back with alpha on top: 20, 80, C0, FF
  // becomes 0xFF2080C0.
  EXPECT_EQ(pixel(0, 0), 0xFF2080C0u);
  EXPECT_EQ(pixel(kWindowWidth - 1, kWindowHeight - 1), 0xFF2080C0u);

  // A rectangle clear of the camera raster, cut to the raster.
  ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
  // Fields are x, y, width, height. Columns run from kWindowWidth - 4 for 50 and are cut after the
  // last one; rows -3 to 2 are cut to 0 to 2. The four probes below sit just inside and just
  // outside that area.
  RasterRect rect{kWindowWidth - 4, -3, 50, 6};
  EXPECT_TRUE(Slot(StdClearRasterRect)(nullptr, &rect, 0xFF00FF00));
  PopRasterContext();
  EXPECT_EQ(pixel(kWindowWidth - 1, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(kWindowWidth - 4, 2), 0xFF00FF00u);
  EXPECT_EQ(pixel(kWindowWidth - 5, 2), 0xFF2080C0u);
  EXPECT_EQ(pixel(kWindowWidth - 1, 3), 0xFF2080C0u);
}

TEST_F(RasterTest, DrawsATextureRasterPlainScaledAndFast) {
  // Top half opaque red, bottom half blue at half alpha.
  Raster* texture =
      filledTexture(4, 4, kRasterFormat8888, [](int, int y) { return y < 2 ? 0xFFFF0000u : 0x800000FFu; });
  clearCamera(0xFF000000u);
  ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
  // A zero width and height is enough for the plain and fast draws, which keep the source's 4 x 4
  // size. The scaled draw uses its rectangle's size, so each texel covers 4 x 4 pixels and the red
  // half ends at row 47.
  RasterRect plain{10, 10, 0, 0}, scaled{40, 40, 16, 16}, fast{80, 10, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRaster)(texture, &plain, 0));
  EXPECT_TRUE(Slot(StdRenderRasterScaled)(texture, &scaled, 0));
  EXPECT_TRUE(Slot(StdRenderRasterFast)(texture, &fast, 0));
  PopRasterContext();

  struct Probe {
    int x, y;
    std::uint32_t colour;
  };
  // Half-alpha blue over black gives about 0xFF * 0x80 / 0xFF = 0x80 blue, while the fast draw
  // keeps the full 0xFF. The black probes lie one pixel outside the drawn squares and catch a size
  // or offset that is off by one.
  const std::vector<Probe> probes = {
      {10, 10, 0xFFFF0000u}, {13, 11, 0xFFFF0000u}, {12, 12, 0xFF000080u},  // blended over black
      {9, 10, 0xFF000000u},  {14, 10, 0xFF000000u}, {10, 14, 0xFF000000u}, {40, 40, 0xFFFF0000u},
      {55, 42, 0xFFFF0000u}, {47, 54, 0xFF000080u},                                                // scaled to 16 x 16
      {56, 40, 0xFF000000u}, {40, 56, 0xFF000000u}, {80, 10, 0xFFFF0000u}, {83, 13, 0xFF0000FFu},  // fast: no blending
  };
  for (const Probe& p : probes) {
    const std::uint32_t got = pixel(p.x, p.y);
    EXPECT_TRUE(Near(got, p.colour)) << p.x << "," << p.y << " " << std::hex << got;
  }
}

TEST_F(RasterTest, LocksAMipLevelAndRestoresTheSize) {
  Raster* texture = CreateRaster(256, 128, 0, kRasterTypeTexture | kRasterFormat8888 | kRasterFormatMipmap);
  ASSERT_NE(texture, nullptr);
  created_.push_back(texture);
  // The chain halves down to 1 x 1 and its length follows the longer side: 256, 128, 64, 32, 16,
  // 8, 4, 2, 1 is nine levels.
  EXPECT_EQ(GetRasterMipLevelCount(texture), 9);
  // While a level is locked, the raster's own width, height and stride describe that level: 256 >>
  // 2 = 64 and 128 >> 2 = 32. The unlock must put the full size back.
  std::uint8_t* pixels = LockRaster(texture, 2, kRasterLockWrite);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(texture->width, 64);
  EXPECT_EQ(texture->height, 32);
  // The driver may pad rows beyond 64 * 4 = 256 bytes, so the loop below finds each row through
  // the stride.
  EXPECT_GE(texture->stride, 64 * 4);
  for (int y = 0; y < 32; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * texture->stride);
    for (int x = 0; x < 64; ++x) row[x] = 0xFF00FF00u;
  }
  ASSERT_NE(UnlockRaster(texture), nullptr);
  EXPECT_EQ(texture->width, 256);
  EXPECT_EQ(texture->height, 128);
  std::vector<std::uint32_t> texels;
  // Reads level 2 from the Direct3D texture itself, which shows that the write reached that level
  // and not the top one.
  ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(GetD3D8RasterTexture(texture), 0, 2, texels));
  ASSERT_EQ(texels.size(), 64u * 32u);
  EXPECT_EQ(texels.front(), 0xFF00FF00u);
  EXPECT_EQ(texels.back(), 0xFF00FF00u);
  // A level the texture does not have is refused.
  EXPECT_EQ(LockRaster(texture, 9, kRasterLockWrite), nullptr);
  EXPECT_EQ(texture->width, 256);
}

TEST_F(RasterTest, ASubRasterWritesOnlyItsRectangle) {
  Raster* texture = filledTexture(8, 8, kRasterFormat8888, [](int, int) { return 0xFF112233u; });
  // Created without size or pixels of its own; MakeSubRaster then ties it to a rectangle of the
  // texture.
  Raster* sub = CreateRaster(0, 0, 0, kRasterTypeTexture | kRasterDontAllocate);
  ASSERT_NE(sub, nullptr);
  // Goes to the front of the list, ahead of the texture whose pixels it shares.
  created_.insert(created_.begin(), sub);
  const RasterRect rect{2, 3, 3, 2};
  ASSERT_NE(MakeSubRaster(sub, texture, &rect), nullptr);
  std::uint8_t* pixels = LockRaster(sub, 0, kRasterLockWrite | kRasterLockRead);
  ASSERT_NE(pixels, nullptr);
  // The lock points at the rectangle's first texel, already holding the parent's colour, and not
  // at the parent's corner.
  EXPECT_EQ(*reinterpret_cast<std::uint32_t*>(pixels), 0xFF112233u);
  // Rows are stepped by sub->stride, which spans a whole row of the parent; stepping by 3 * 4
  // bytes would write into the wrong texels.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) reinterpret_cast<std::uint32_t*>(pixels + y * sub->stride)[x] = 0xFFAABBCCu;
  }
  ASSERT_NE(UnlockRaster(sub), nullptr);
  std::vector<std::uint32_t> texels;
  ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(GetD3D8RasterTexture(texture), 0, 0, texels));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // x 2 with width 3 covers columns 2 to 4, and y 3 with height 2 covers rows 3 and 4.
      // Checking all 64 texels also catches writes outside the rectangle.
      const bool inside = x >= 2 && x < 5 && y >= 3 && y < 5;
      EXPECT_EQ(texels[y * 8 + x], inside ? 0xFFAABBCCu : 0xFF112233u) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, EveryFormatRoundTripsColours) {
  struct FormatCase {
    std::uint32_t format;
    std::int32_t depth;
    // Packed in the raster's own format. For 4444, 0x80F0 is alpha 8, red 0, green F, blue 0, and
    // each digit is doubled to give 0x8800FF00.
    std::uint32_t pixel;  // as written
    std::uint32_t argb;   // as the texture holds it
  };
  const std::vector<FormatCase> cases = {
      {kRasterFormat1555, 16, 0xFC00, 0xFFFF0000u},     {kRasterFormat565, 16, 0x07E0, 0xFF00FF00u},
      {kRasterFormat4444, 16, 0x80F0, 0x8800FF00u},     {kRasterFormatLum8, 8, 0x80, 0xFF808080u},
      {kRasterFormat8888, 32, 0x40102030, 0x40102030u}, {kRasterFormat888, 32, 0x00A0B0C0, 0xFFA0B0C0u},
      {kRasterFormat555, 16, 0x001F, 0xFF0000FFu},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    Raster* raster = CreateRaster(4, 4, 0, kRasterTypeTexture | c.format);
    ASSERT_NE(raster, nullptr);
    created_.push_back(raster);
    EXPECT_EQ(raster->depth, c.depth);
    EXPECT_EQ(GetRasterFormat(raster), c.format);
    // a clear of the whole raster writes the packed pixel everywhere
    ASSERT_NE(PushRasterContext(raster), nullptr);
    // The 8-bit raster is not cleared here; it is filled through a lock below.
    if (c.depth != 8) {
      EXPECT_TRUE(Slot(StdClearRaster)(nullptr, nullptr, std::int32_t(c.pixel)));
    }
    PopRasterContext();
    if (c.depth == 8) {
      std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite);
      ASSERT_NE(p, nullptr);
      // One byte is one pixel here, so memset can write it; only the four pixels of each row are
      // touched, not the padding.
      for (int y = 0; y < 4; ++y) std::memset(p + y * raster->stride, int(c.pixel), 4);
      UnlockRaster(raster);
    }
    std::uint8_t* p = LockRaster(raster, 0, kRasterLockRead);
    ASSERT_NE(p, nullptr);
    std::uint32_t read = 0;
    // Takes the last texel, (3, 3), to show that the fill reached the far corner. Only depth / 8
    // bytes are copied, two for a 16-bit format, so read has to start at zero for its upper bytes
    // to compare equal.
    std::memcpy(&read, p + raster->stride * 3 + 3 * (c.depth / 8), std::size_t(c.depth / 8));
    EXPECT_EQ(read, c.pixel);
    UnlockRaster(raster);
    // drawn into the camera without blending, it shows the colour
    ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
    RasterRect at{20, 20, 0, 0};
    EXPECT_TRUE(Slot(StdRenderRasterFast)(raster, &at, 0));
    PopRasterContext();
    const std::uint32_t shown = pixel(22, 22);
    // The camera's pixel is expected opaque whatever alpha the texture holds: 0x8800FF00 from the
    // 4444 case must show as 0xFF00FF00.
    EXPECT_TRUE(Near(shown, 0xFF000000u | (c.argb & 0xFFFFFF))) << std::hex << shown << std::dec;
  }
}

TEST_F(RasterTest, RefusesWhatItCannotDo) {
  struct Refusal {
    const char* name;
    // Returns true when the engine accepted the request, so each case must give false.
    std::function<bool()> call;
    std::uint32_t error;  // the engine error recorded (0: none looked at)
  };
  Raster* texture = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFFFFFFFFu; });
  Raster* texture565 = filledTexture(4, 4, kRasterFormat565, [](int, int) { return 0xF800u; });
  const std::vector<Refusal> cases = {
      {"format nibble past the table", [] { return CreateRaster(4, 4, 0, kRasterTypeTexture | 0xC00) != nullptr; },
       ErrRasterFormat},
      {"z-buffer with a format", [] { return CreateRaster(4, 4, 0, kRasterTypeZBuffer | kRasterFormat565) != nullptr; },
       ErrRasterFormat},
      {"unknown type", [] { return CreateRaster(4, 4, 0, 3) != nullptr; }, ErrRasterFormat},
      {"camera raster larger than the window",
       [] { return CreateRaster(kWindowWidth + 1, kWindowHeight, 0, kRasterTypeCamera) != nullptr; },
       ErrDeviceResource},
      {"second lock",
       [&] {
         // The first lock has to succeed, or the refusal of the second would prove nothing. The
         // unlock then releases that first lock, since the cases below use the same texture.
         EXPECT_NE(LockRaster(texture, 0, kRasterLockWrite), nullptr);
         const bool again = LockRaster(texture, 0, kRasterLockWrite) != nullptr;
         UnlockRaster(texture);
         return again;
       },
       ErrRasterNoLock},
      {"second unlock",
       [&] {
         EXPECT_NE(LockRaster(texture, 0, kRasterLockRead), nullptr);
         EXPECT_NE(UnlockRaster(texture), nullptr);
         return UnlockRaster(texture) != nullptr;
       },
       ErrRasterNotLocked},
      {"565 into an 8888 texture",
       [&] {
         PushRasterContext(texture);
         RasterRect at{0, 0, 0, 0};
         // The result is kept until after the pop, so the context stack is level again whether or
         // not the draw was refused.
         const bool ok = Slot(StdRenderRaster)(texture565, &at, 0) != 0;
         PopRasterContext();
         return ok;
       },
       ErrDeviceResource},
      {"palette of a raster without one", [&] { return LockRasterPalette(texture, kRasterLockWrite) != nullptr; },
       ErrRasterNoLock},
      {"null raster drawn",
       [&] {
         RasterRect at{0, 0, 0, 0};
         return Slot(StdRenderRaster)(nullptr, &at, 0) != 0;
       },
       0},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a code left by the case before could pass for this one's.
    clearError();
    EXPECT_FALSE(c.call());
    if (c.error != 0) {
      ASSERT_NE(GetEngineErrorSlot(), nullptr);
      EXPECT_EQ(GetEngineErrorSlot()->code, c.error);
    }
  }
  // ... while the 565 raster goes into the camera as a quad.
  ASSERT_NE(PushRasterContext(cameraRaster_), nullptr);
  // Shows that the 565 source itself is usable and only the 8888 texture target was refused it.
  // 0xF800 has all five red bits set, which gives 0xFFFF0000.
  RasterRect at{0, 0, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRaster)(texture565, &at, 0));
  PopRasterContext();
  EXPECT_TRUE(Near(pixel(1, 1), 0xFFFF0000u));
}

TEST_F(RasterTest, EmptyRastersHoldNoResourceAndRasterCopiesAreCut) {
  for (std::uint32_t type :
       {kRasterTypeNormal, kRasterTypeZBuffer, kRasterTypeCamera, kRasterTypeTexture, kRasterTypeCameraTexture}) {
    // Counted before the creation, so an equal count afterwards proves that the empty raster made
    // no Direct3D object. It still gets a depth and the no-pixels flag.
    const std::size_t before = d3d8test::LiveObjectCount();
    Raster* empty = CreateRaster(0, 0, 0, type);
    ASSERT_NE(empty, nullptr) << type;
    EXPECT_GT(empty->depth, 0) << type;
    EXPECT_NE(empty->flags & kRasterFlagNoPixels, 0) << type;
    EXPECT_EQ(d3d8test::LiveObjectCount(), before) << type;
    EXPECT_TRUE(DestroyRaster(empty));
  }

  // A copy that hangs over the target's edge is cut to it.
  Raster* source = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFF0000FFu; });
  Raster* target = filledTexture(6, 6, kRasterFormat8888, [](int, int) { return 0xFF000000u; });
  ASSERT_NE(PushRasterContext(target), nullptr);
  // The 4 x 4 source would cover columns 4 to 7 and rows -2 to 1; on a 6 x 6 target columns 4 and
  // 5 and rows 0 and 1 remain. Texels are indexed as row * 6 + column, and the two black checks
  // lie just below and just left of that area.
  RasterRect at{4, -2, 0, 0};
  EXPECT_TRUE(Slot(StdRenderRaster)(source, &at, 0));
  PopRasterContext();
  std::vector<std::uint32_t> texels;
  ASSERT_TRUE(d3d8test::ReadTextureLevelTexels(GetD3D8RasterTexture(target), 0, 0, texels));
  EXPECT_EQ(texels[0 * 6 + 4], 0xFF0000FFu);
  EXPECT_EQ(texels[1 * 6 + 5], 0xFF0000FFu);
  EXPECT_EQ(texels[2 * 6 + 5], 0xFF000000u);
  EXPECT_EQ(texels[0 * 6 + 3], 0xFF000000u);
}

TEST_F(RasterTest, DestroyingARasterUnbindsItFromEveryStage) {
  Raster* texture = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFFFFFFFFu; });
  // Bound to two stages, so that clearing just the first one found would fail the test.
  ASSERT_TRUE(SetDeviceTextureRaster(texture, 2));
  ASSERT_TRUE(SetDeviceTextureRaster(texture, 0));
  // filledTexture put the raster at the end of created_; it is taken out because the test destroys
  // it itself, and the list must not keep a dead pointer.
  created_.pop_back();
  ASSERT_TRUE(DestroyRaster(texture));
  EXPECT_EQ(GetDeviceStageRaster(0), nullptr);
  EXPECT_EQ(GetDeviceStageRaster(2), nullptr);
}
