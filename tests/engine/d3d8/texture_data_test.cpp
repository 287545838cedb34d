// Pixel formats, pictures into and out of rasters, native textures, texture
// dictionaries and DDS files on the real layer.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/frame/render_state.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "tests/engine/d3d8/raster_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/ddswriter/ddswriter.h"

namespace {

using Rgba = std::vector<std::uint8_t>;

// Moves texels between pictures, rasters, native texture streams and DDS files and compares what
// comes back. TrueColour and Solid paint the inputs, Written captures a writer's bytes so that a
// test can damage and reopen them, and levelTexels reads a raster level back through a 32-bit
// picture. ImagePixel takes four bytes a pixel, so it suits 32-bit pictures only. The fixtures
// build on each other: one adds its own memory functions, another a temporary directory on the
// image path. Display depth, device capabilities, mipmapping and gamma are global, and the tests
// that change them set them back.
Rgba ImagePixel(const Image* image, int x, int y) {
  const std::uint8_t* p = image->pixels + y * image->stride + 4 * x;
  return {p[0], p[1], p[2], p[3]};
}

// Paints a 32-bit picture; the caller destroys it. The function must give at least four bytes, red
// first, since four are copied, and rows are found through the stride because it may exceed 4 x w.
Image* TrueColour(int w, int h, const std::function<Rgba(int, int)>& colour) {
  Image* image = CreateImage(w, h, 32);
  AllocateImagePixels(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) std::memcpy(image->pixels + y * image->stride + 4 * x, colour(x, y).data(), 4);
  }
  return image;
}

// Rows are packed without padding, w x h x 4 bytes: 8 x 8 gives 256.
ddswriter::Picture Solid(std::uint32_t w, std::uint32_t h, Rgba c) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), c.begin(), c.end());
  return p;
}

// Bytes written by a stream writer, and a memory stream over them.
struct Memory {
  std::vector<std::uint8_t> bytes;
  BinaryStream stream{};
  // Call it after bytes are replaced or resized, since the stream is given their address and
  // length of that moment. A copied Memory needs it too: its stream was opened on the bytes of the
  // source.
  void open() {
    StreamMemory m{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &m);
  }
};
template <typename Write>
Memory Written(Write write) {
  BinaryStream* s = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_TRUE(write(s));
  StreamMemory out{};
  // Closing with an output record hands over the buffer, so this function has to free it, after
  // the copy.
  CloseStream(s, &out);
  Memory m;
  m.bytes.assign(out.start, out.start + out.length);
  EngineFree(out.start);
  // Returning moves the vector or builds it in place, so the address given to the stream stays
  // valid.
  m.open();
  return m;
}

class TextureDataTest : public RasterTest {
 protected:
  void TearDown() override {
    // A fatal assertion leaves a test early, so the switch back is made here and not at the end of
    // the tests that force it.
    d3d8test::ForceNoDxt(false);
    RasterTest::TearDown();
  }
  // Null when the reader refuses the file; otherwise the caller releases the texture. The bytes go
  // when this function returns, so the texture has to hold its own copy.
  Texture* ddsTexture(const ddswriter::DdsFile& file, const char* name = "dds") {
    Memory m;
    m.bytes = file.bytes();
    m.open();
    return ReadDdsStream(name, &m.stream);
  }
  // The texels of level `level` as RGBA, through a picture of its size.
  std::vector<Rgba> levelTexels(Raster* raster, int level) {
    // Stays empty when the lock or the copy fails; otherwise the texel at x, y is found at y x
    // width + x.
    std::vector<Rgba> out;
    if (LockRaster(raster, level, kRasterLockRead) == nullptr) return out;
    // While a level is locked the raster's width and height are those of the level: level 1 of an
    // 8 x 8 raster gives a 4 x 4 picture.
    Image* image = CreateImage(raster->width, raster->height, 32);
    AllocateImagePixels(image);
    if (CopyRasterToImage(image, raster) != nullptr) {
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) out.push_back(ImagePixel(image, x, y));
      }
    }
    DestroyImage(image);
    UnlockRaster(raster);
    return out;
  }
};

TEST_F(TextureDataTest, PixelsPackAndUnpackByFormat) {
  const RGBA orange{255, 128, 0, 255};
  // Each channel keeps its top bits. In 565, 255 gives 31 and 128 gives 32, so 31 << 11 plus 32 <<
  // 5 is 0xFC00; in 555 the 128 gives 16, hence 0x7E00, and 1555 adds the alpha bit 0x8000. Format
  // 0 packs like 8888.
  struct Pack {
    std::uint32_t format, pixel;
  } packs[] = {{kRasterFormat555, 0x7E00},    {kRasterFormat565, 0xFC00},      {kRasterFormat1555, 0xFE00},
               {kRasterFormat4444, 0xFF80},   {kRasterFormat8888, 0xFFFF8000}, {0, 0xFFFF8000},
               {kRasterFormat888, 0xFFFF8000}};
  for (const Pack& p : packs) {
    std::uint32_t pixel = 0;
    ASSERT_TRUE(Slot(StdRgbaToPixel)(&pixel, const_cast<RGBA*>(&orange), std::int32_t(p.format)));
    EXPECT_EQ(pixel, p.pixel) << std::hex << p.format;
  }
  // Luminance is weighted and then scaled by alpha: pure red gives 255 x 30 / 100 = 76, and white
  // at alpha 128 gives 128.
  struct Case {
    std::uint32_t format;
    RGBA in;
    std::uint32_t pixel;
  } lums[] = {{kRasterFormatLum8, {255, 255, 255, 128}, 128}, {kRasterFormatLum8, {255, 0, 0, 255}, 76}};
  for (const Case& c : lums) {
    std::uint32_t pixel = 0;
    ASSERT_TRUE(Slot(StdRgbaToPixel)(&pixel, const_cast<RGBA*>(&c.in), std::int32_t(c.format)));
    EXPECT_EQ(pixel, c.pixel);
  }
  // Colour bits are shifted up and not stretched, so a full 5-bit channel gives 31 x 8 = 248 and a
  // full 4-bit one 240. Alpha differs: 15 gives 255, while 14 gives 14 x 16 = 224.
  struct Unpack {
    std::uint32_t format, pixel;
    Rgba out;
  } unpacks[] = {{kRasterFormat4444, 0xFFFF, {240, 240, 240, 255}},
                 {kRasterFormat4444, 0xEFFF, {240, 240, 240, 224}},
                 {kRasterFormat1555, 0x7FFF, {248, 248, 248, 0}},
                 {kRasterFormat565, 0xFFFF, {248, 252, 248, 255}},
                 {kRasterFormatLum8, 0x42, {0x42, 0x42, 0x42, 255}}};
  for (const Unpack& u : unpacks) {
    RGBA c{};
    std::uint32_t pixel = u.pixel;
    ASSERT_TRUE(Slot(StdPixelToRgba)(&c, &pixel, std::int32_t(u.format)));
    EXPECT_EQ((Rgba{c.red, c.green, c.blue, c.alpha}), u.out) << std::hex << u.pixel;
  }
  // Depth formats hold no colour.
  std::uint32_t pixel = 0;
  clearError();
  EXPECT_FALSE(Slot(StdRgbaToPixel)(&pixel, const_cast<RGBA*>(&orange), std::int32_t(kRasterFormat16)));
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrPixelFormat);
  EXPECT_EQ(GetPixelPacker(kRasterFormat32), nullptr);
}

TEST_F(TextureDataTest, EveryRasterFormatReturnsThePictureWithinItsPrecision) {
  // Channel values that every format can tell apart, and alphas on both
  // sides of the 1-bit threshold.
  Image* source = TrueColour(5, 3, [](int x, int y) {
    // With x up to 4 and y up to 2 no value leaves the byte: red ends at 240, green at 55, blue at
    // 200.
    return Rgba{std::uint8_t(x * 60), std::uint8_t(255 - y * 100), std::uint8_t(40 + x * 40),
                std::uint8_t(y == 1 ? 40 : 255)};
  });
  // The tolerances are the bits lost: 5-bit channels drop up to 7, 4-bit ones up to 15. Green 155
  // becomes 152 in 555 and 144 in 4444. For 1555 the alpha tolerance is not used, as its alpha is
  // compared with the threshold instead.
  struct Case {
    std::uint32_t format;
    int colourTolerance, alphaTolerance;
    bool opaque;  // the raster holds no alpha
  } cases[] = {{kRasterFormat8888, 0, 0, false},   {kRasterFormat888, 0, 0, true},
               {kRasterFormat565, 7, 0, true},     {kRasterFormat555, 7, 0, true},
               {kRasterFormat4444, 15, 15, false}, {kRasterFormat1555, 7, 255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format));
    Raster* raster = CreateRaster(5, 3, 0, kRasterTypeTexture | c.format);
    ASSERT_NE(raster, nullptr);
    created_.push_back(raster);
    EXPECT_EQ(GetRasterFormat(raster) & kRasterFormatPixelMask, c.format);
    ASSERT_EQ(CopyImageToRaster(raster, source), raster);
    Image* back = CreateImage(5, 3, 32);
    AllocateImagePixels(back);
    ASSERT_EQ(CopyRasterToImage(back, raster), back);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const Rgba want = ImagePixel(source, x, y), got = ImagePixel(back, x, y);
        for (int ch = 0; ch < 3; ++ch) EXPECT_LE(std::abs(want[ch] - got[ch]), c.colourTolerance) << x << "," << y;
        if (c.opaque) {
          EXPECT_EQ(got[3], 255);
        } else if (c.format == kRasterFormat1555) {
          EXPECT_EQ(got[3], want[3] >= 128 ? 255 : 0);
        } else {
          EXPECT_LE(std::abs(want[3] - got[3]), c.alphaTolerance);
        }
      }
    }
    EXPECT_EQ(HasRasterAlpha(raster), c.opaque ? 0 : 1);
    DestroyImage(back);
  }
  // A palettised picture through a 16-bit raster: its palette colours.
  Image* indexed = CreateImage(3, 1, 8);
  AllocateImagePixels(indexed);
  std::memset(indexed->palette, 0, 1024);
  // The palette has four bytes an entry. These values lose nothing in 565: 0xF8 is 31 x 8, 0x80 is
  // 32 x 4 and 0x10 is 2 x 8, so the comparison can be exact.
  std::memcpy(indexed->palette + 4 * 9, "\xF8\x80\x10\xFF", 4);
  indexed->pixels[0] = indexed->pixels[1] = indexed->pixels[2] = 9;
  Raster* raster = CreateRaster(3, 1, 0, kRasterTypeTexture | kRasterFormat565);
  created_.push_back(raster);
  ASSERT_EQ(CopyImageToRaster(raster, indexed), raster);
  EXPECT_EQ(levelTexels(raster, 0).at(2), (Rgba{0xF8, 0x80, 0x10, 255}));
  // Luminance rasters keep the grey of each colour.
  Raster* lum = CreateRaster(5, 3, 0, kRasterTypeTexture | kRasterFormatLum8);
  ASSERT_NE(lum, nullptr);
  created_.push_back(lum);
  // A device without luminance textures may give another format, and the grey is checked only when
  // it did not.
  if ((GetRasterFormat(lum) & kRasterFormatPixelMask) == kRasterFormatLum8) {
    ASSERT_EQ(CopyImageToRaster(lum, indexed), lum);
    // (248 x 30 + 128 x 59 + 16 x 11) / 100 is 15168 / 100, cut to 151.
    const std::uint8_t grey = static_cast<std::uint8_t>((0xF8 * 30 + 0x80 * 59 + 0x10 * 11) / 100);
    EXPECT_EQ(levelTexels(lum, 0).at(1), (Rgba{grey, grey, grey, 255}));
  }
  DestroyImage(indexed);
  DestroyImage(source);
}

TEST_F(TextureDataTest, RasterChoiceFollowsTheAlphaAndTheDisplayDepth) {
  const std::int32_t savedDepth = D3D8().currentModeDepth;
  // On a 32-bit display the choice is 8888 or, when opaque, 888. On a 16-bit one alphas up to 15
  // pass for on-off transparency and take 1555, 16 to 254 need 4444, and 255 everywhere takes 565.
  struct Case {
    std::uint8_t alpha;
    std::int32_t displayDepth;
    std::uint32_t format;
  } cases[] = {{8, 16, kRasterFormat1555},
               {8, 32, kRasterFormat8888},
               {128, 16, kRasterFormat4444},
               {128, 32, kRasterFormat8888},
               {255, 16, kRasterFormat565},
               {255, 32, kRasterFormat888},
               // The edges of the alphas that decide at once, and the last below them.
               {16, 16, kRasterFormat4444},
               {254, 16, kRasterFormat4444},
               {15, 16, kRasterFormat1555}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.alpha) + " on " + std::to_string(c.displayDepth));
    // Only the recorded depth changes, not the display mode, so the saved value has to be put back
    // by hand below.
    D3D8().currentModeDepth = c.displayDepth;
    // The alpha sits in the last column alone, so a scan that stops at the first pixel would call
    // the picture opaque.
    Image* image = TrueColour(3, 2, [&](int x, int) { return Rgba{10, 20, 30, std::uint8_t(x == 2 ? c.alpha : 255)}; });
    std::int32_t w = 0, h = 0, d = 0;
    std::uint32_t flags = 0;
    ASSERT_EQ(GetImageRasterFormat(image, kRasterTypeTexture | kRasterFormatMipmap, &w, &h, &d, &flags), image);
    EXPECT_EQ(flags & kRasterFormatPixelMask, c.format);
    EXPECT_EQ(flags & kRasterTypeMask, kRasterTypeTexture);
    EXPECT_TRUE(flags & kRasterFormatMipmap);
    EXPECT_EQ(w, 3);
    DestroyImage(image);
  }
  D3D8().currentModeDepth = savedDepth;
  // A palettised picture whose translucent entry no pixel uses is opaque.
  Image* indexed = CreateImage(2, 2, 8);
  AllocateImagePixels(indexed);
  std::memset(indexed->pixels, 1, indexed->stride * 2);
  for (int i = 0; i < 256; ++i) std::memcpy(indexed->palette + 4 * i, "\x10\x20\x30\xFF", 4);
  // Byte 3 of entry 7 is its alpha. One pixel set to 7 below is enough to change the answer from
  // 888 to 8888.
  indexed->palette[4 * 7 + 3] = 100;
  EXPECT_EQ(ChooseImageFormat(indexed), kRasterFormatPal8 | kRasterFormat888);
  indexed->pixels[0] = 7;
  EXPECT_EQ(ChooseImageFormat(indexed), kRasterFormatPal8 | kRasterFormat8888);
  // Types without images.
  Raster* description = static_cast<Raster*>(EngineCalloc(1, std::size_t(g_rasterPluginRegistry.size)));
  for (std::int32_t type : {3, 6, 7}) {
    clearError();
    EXPECT_FALSE(Slot(StdFindImageRasterFormat)(description, indexed, type));
    EXPECT_EQ(GetEngineErrorSlot()->code, ErrPixelFormat);
  }
  EngineFree(description);
  DestroyImage(indexed);
}

TEST_F(TextureDataTest, APictureOfAnotherSizeIsResampledIntoTheLockedLevel) {
  Raster* raster = CreateRaster(8, 8, 0, kRasterTypeTexture | kRasterFormat8888 | kRasterFormatMipmap);
  ASSERT_NE(raster, nullptr);
  created_.push_back(raster);
  ASSERT_EQ(GetRasterMipLevelCount(raster), 4);
  // The borders lie at 4, so each 2 x 2 block holds one colour and halving blends nothing; the
  // results can be compared exactly.
  Image* quadrants = TrueColour(8, 8, [](int x, int y) {
    return x < 4 ? (y < 4 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255}) : Rgba{0, 0, 255, 255};
  });
  ASSERT_NE(LockRaster(raster, 1, kRasterLockWrite), nullptr);
  EXPECT_EQ(raster->width, 4);
  // The copy goes to whichever level is locked, here the 4 x 4 one, so the 8 x 8 picture has to
  // shrink.
  EXPECT_EQ(CopyImageToRaster(raster, quadrants), raster);
  UnlockRaster(raster);
  const std::vector<Rgba> level1 = levelTexels(raster, 1);
  ASSERT_EQ(level1.size(), 16u);
  EXPECT_EQ(level1[0], (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(level1[3], (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(level1[12], (Rgba{0, 255, 0, 255}));
  DestroyImage(quadrants);
}

TEST_F(TextureDataTest, ConversionsTheLayerCannotMakeReturnFalse) {
  Raster* raster = filledTexture(4, 4, kRasterFormat8888, [](int, int) { return 0xFF102030u; });
  // The copy out of a 32-bit raster makes neither 4-bit nor 8-bit pictures, and its error code
  // differs from that of a copy into a compressed raster.
  Image* four = CreateImage(4, 4, 4);
  AllocateImagePixels(four);
  clearError();
  EXPECT_EQ(CopyRasterToImage(four, raster), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrDeviceResource);
  Image* eight = CreateImage(4, 4, 8);
  AllocateImagePixels(eight);
  EXPECT_EQ(CopyRasterToImage(eight, raster), nullptr);
  // Compressed rasters hold blocks, not pixels: neither way converts.
  Texture* dxt = ddsTexture(ddswriter::DxtFile(1, Solid(8, 8, {255, 0, 0, 255}), 4));
  ASSERT_NE(dxt, nullptr);
  Image* picture = TrueColour(8, 8, [](int, int) { return Rgba{1, 2, 3, 255}; });
  clearError();
  EXPECT_EQ(CopyImageToRaster(dxt->raster, picture), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrPixelFormat);
  EXPECT_EQ(CopyRasterToImage(picture, dxt->raster), nullptr);
  // ... and nothing regenerates their levels.
  EXPECT_TRUE(GenerateD3D8MipLevels(dxt->raster));
  ReleaseTexture(dxt);
  DestroyImage(picture);
  DestroyImage(four);
  DestroyImage(eight);
}

// Native textures and dictionaries ------------------------------------------------

// A texture with distinct colours per level (red, green, blue, ... by level).
Texture* LevelledTexture(const char* name, std::uint32_t format, int side, bool mipmapped) {
  // Up to seven levels keep their colours in range: level 6 has red 240 and green 75. Blue is a
  // pattern within the level whose low three bits are 0, so five bits can hold it exactly.
  Raster* raster = CreateRaster(side, side, 0, kRasterTypeTexture | format | (mipmapped ? kRasterFormatMipmap : 0));
  if (raster == nullptr) return nullptr;
  const std::int32_t levels = GetRasterMipLevelCount(raster);
  for (std::int32_t i = 0; i < levels; ++i) {
    if (LockRaster(raster, i, kRasterLockWrite | 4) == nullptr) return nullptr;
    Image* image = TrueColour(raster->width, raster->height, [i](int x, int y) {
      return Rgba{std::uint8_t(i * 40), std::uint8_t(255 - i * 30), std::uint8_t((x * 16 + y * 8) & 0xF8), 255};
    });
    CopyImageToRaster(raster, image);
    UnlockRaster(raster);
    DestroyImage(image);
  }
  // The raster now belongs to the texture; callers release only the texture.
  Texture* texture = CreateTexture(raster);
  SetTextureName(texture, name);
  return texture;
}

TEST_F(TextureDataTest, NativeSizeCountsHeaderPaletteAndEveryLevel) {
  Texture* texture = LevelledTexture("court", kRasterFormat8888, 64, true);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(GetRasterMipLevelCount(texture->raster), 7);
  std::int32_t size = 0;
  ASSERT_TRUE(Slot(StdGetNativeTextureSize)(&size, texture, 0));
  std::int32_t levels = 0;
  // 4 x (4096 + 1024 + 256 + 64 + 16 + 4 + 1) = 21844 bytes. With 100 bytes of header and a 4-byte
  // length before each of the seven levels the size is 21972.
  for (int side = 64; side >= 1; side /= 2) levels += side * side * 4;
  EXPECT_EQ(size, 100 + levels + 7 * 4);
  // Without a raster nothing could be read back: refused.
  Raster* raster = texture->raster;
  // Taken away only for the two calls: it is put back before the release, which would otherwise
  // not reach it.
  texture->raster = nullptr;
  EXPECT_FALSE(Slot(StdGetNativeTextureSize)(&size, texture, 0));
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_FALSE(Slot(StdWriteNativeTexture)(stream, texture, 100));
  CloseStream(stream, nullptr);
  texture->raster = raster;
  ReleaseTexture(texture);
}

// Holds copies and no pointers, because the textures are destroyed with the dictionary before the
// second one is read.
struct Snapshot {
  std::string name;
  std::uint32_t filter;
  std::uint32_t format;
  std::int32_t levels;
  std::vector<std::vector<Rgba>> texels;
};

TEST_F(TextureDataTest, DictionaryWrittenAndReadBackHoldsTheSameTextures) {
  TextureDictionary* dictionary = CreateTextureDictionary();
  std::vector<Texture*> made = {LevelledTexture("court", kRasterFormat8888, 16, true),
                                LevelledTexture("net", kRasterFormat565, 8, false),
                                LevelledTexture("pad", kRasterFormat4444, 8, true)};
  // Two different values, so a reader that gave each texture the same setting would fail.
  made[0]->filterAddressing = 0x1106;
  made[2]->filterAddressing = 0x2203;
  Texture* ball = ddsTexture(ddswriter::DxtFile(1, Solid(8, 8, {0, 0, 255, 255}), 4), "ball");
  ASSERT_NE(ball, nullptr);
  made.push_back(ball);
  auto snapshot = [&](Texture* t) {
    Snapshot s{t->name, t->filterAddressing, GetRasterFormat(t->raster), GetRasterMipLevelCount(t->raster), {}};
    if (GetD3D8RasterExtension(t->raster)->fourCC == 0) {
      for (std::int32_t i = 0; i < s.levels; ++i) s.texels.push_back(levelTexels(t->raster, i));
    }
    return s;
  };
  std::vector<Snapshot> before;
  for (Texture* t : made) {
    ASSERT_NE(t, nullptr);
    AddTextureToDictionary(dictionary, t);
    // The dictionary keeps the texture alive, so t may still be read after this release and until
    // the dictionary is destroyed.
    ReleaseTexture(t);
    before.push_back(snapshot(t));
  }
  std::vector<std::uint8_t> ballBlocks;
  d3d8test::ReadTextureLevelRaw(GetD3D8RasterTexture(ball->raster), 0, 3, ballBlocks);
  Memory file = Written([&](BinaryStream* s) { return WriteTextureDictionary(dictionary, s) != nullptr; });
  // The dictionary's size leaves out its own chunk header of 12 bytes.
  EXPECT_EQ(file.bytes.size(), GetTextureDictionaryChunkSize(dictionary) + 12);
  // Destroyed before the read, so what is found afterwards can only come from the stream.
  DestroyTextureDictionary(dictionary);

  std::uint32_t length = 0, version = 0;
  ASSERT_TRUE(FindChunk(&file.stream, kChunkTextureDictionary, &length, &version));
  TextureDictionary* read = ReadTextureDictionary(&file.stream);
  ASSERT_NE(read, nullptr);
  for (const Snapshot& s : before) {
    SCOPED_TRACE(s.name);
    Texture* t = FindTexture(read, s.name.c_str());
    ASSERT_NE(t, nullptr);
    const Snapshot after = snapshot(t);
    EXPECT_EQ(after.filter, s.filter);
    EXPECT_EQ(after.format, s.format);
    EXPECT_EQ(after.levels, s.levels);
    EXPECT_EQ(after.texels, s.texels);
  }
  Texture* readBall = FindTexture(read, "ball");
  EXPECT_EQ(GetD3D8RasterExtension(readBall->raster)->fourCC, kFourCCDxt1);
  std::vector<std::uint8_t> readBlocks;
  d3d8test::ReadTextureLevelRaw(GetD3D8RasterTexture(readBall->raster), 0, 3, readBlocks);
  // Equal bytes show that the blocks were stored and loaded as they were, without decoding and
  // compressing again.
  EXPECT_EQ(readBlocks, ballBlocks);
  DestroyTextureDictionary(read);
}

TEST_F(TextureDataTest, CompressedNativeTexturesAreDecodedWithoutTheDeviceFormat) {
  struct Case {
    int dxt;
    Rgba colour;
    std::uint32_t format;
    Rgba decoded;  // what the blocks hold: a transparent DXT1 texel is black
  } cases[] = {{1, {255, 0, 0, 255}, kRasterFormat565, {255, 0, 0, 255}},
               {1, {255, 0, 0, 0}, kRasterFormat1555, {0, 0, 0, 0}},
               {5, {0, 255, 0, 128}, kRasterFormat4444, {0, 255, 0, 128}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dxt);
    d3d8test::ForceNoDxt(false);
    Texture* texture = ddsTexture(ddswriter::DxtFile(c.dxt, Solid(8, 8, c.colour), 4), "dxt");
    ASSERT_NE(texture, nullptr);
    std::int32_t size = 0;
    ASSERT_TRUE(Slot(StdGetNativeTextureSize)(&size, texture, 0));
    Memory file = Written([&](BinaryStream* s) { return Slot(StdWriteNativeTexture)(s, texture, size) != 0; });
    ReleaseTexture(texture);
    // Support goes away only after the texture is made and written, so the stream holds DXT blocks
    // that the reader must decode itself.
    d3d8test::ForceNoDxt(true);
    Texture* read = nullptr;
    ASSERT_TRUE(Slot(StdReadNativeTexture)(&file.stream, &read, size));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(GetD3D8RasterExtension(read->raster)->fourCC, 0u);
    EXPECT_EQ(GetRasterFormat(read->raster), c.format | kRasterFormatMipmap);
    EXPECT_EQ(GetRasterMipLevelCount(read->raster), 4);
    const std::vector<Rgba> level2 = levelTexels(read->raster, 2);
    // Level 2 of 8 x 8 is 2 x 2, smaller than a 4 x 4 block, so only four of the block's texels
    // are kept.
    ASSERT_EQ(level2.size(), 4u);
    // Four bits turn green 255 into 240, which is off by 15 and within the 17.
    for (int ch = 0; ch < 4; ++ch) EXPECT_LE(std::abs(level2[0][ch] - c.decoded[ch]), 17) << ch;
    ReleaseTexture(read);
  }
}

TEST_F(TextureDataTest, BrokenNativeTexturesAreRefusedAndLeaveNothing) {
  Texture* texture = LevelledTexture("t", kRasterFormat565, 8, true);
  std::int32_t size = 0;
  ASSERT_TRUE(Slot(StdGetNativeTextureSize)(&size, texture, 0));
  Memory good = Written([&](BinaryStream* s) { return Slot(StdWriteNativeTexture)(s, texture, size) != 0; });
  ReleaseTexture(texture);
  // Offsets count from the start of the chunk: 12 bytes of chunk header, 72 bytes up to the
  // raster's description, then sides, level count, type and compression, and at 100 the first
  // level's length. Numbers are little-endian: 0x7E is 126, where an 8 x 8 level of 565 takes 128.
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"platform id", 12, {7}},
      {"zero width", 12 + 72 + 8, {0, 0}},
      {"zero height", 12 + 72 + 10, {0, 0}},
      {"no levels", 12 + 72 + 13, {0}},
      {"compression 6", 12 + 72 + 15, {6}},
      {"camera type", 12 + 72 + 14, {2}},
      {"level size past the chunk", 12 + 72 + 16, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"level size not the device's", 12 + 72 + 16, {0x7E, 0, 0, 0}},
      {"old version", 8, {0, 0x10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memory broken = good;
    // Overwrites in place and keeps the length, so each case breaks one value of an otherwise
    // valid chunk.
    std::copy(c.bytes.begin(), c.bytes.end(), broken.bytes.begin() + std::ptrdiff_t(c.offset));
    broken.open();
    Texture* read = nullptr;
    EXPECT_FALSE(Slot(StdReadNativeTexture)(&broken.stream, &read, size));
    EXPECT_EQ(read, nullptr);
  }
  // The cuts fall inside the header, right before the first level's length, and one byte short of
  // the end.
  for (std::size_t cut : {std::size_t(40), std::size_t(100), good.bytes.size() - 1}) {
    Memory shorter = good;
    shorter.bytes.resize(cut);
    shorter.open();
    Texture* read = nullptr;
    EXPECT_FALSE(Slot(StdReadNativeTexture)(&shorter.stream, &read, size)) << cut;
  }
  // The fixture's tear-down checks that no Direct3D object is left alive.
}

// The largest sides over a level of a few bytes: refused before a raster or
// a decoded picture is sized from them.
class NativeTextureClaimTest : public TextureDataTest {
 protected:
  const MemoryFunctions* memoryFunctions() const override { return test_support::TestMemory::table(); }
  // A member, so it is still there while the fixture's tear-down runs.
  test_support::TestMemory memory_;
};

TEST_F(NativeTextureClaimTest, SidesTheChunkCannotHoldSizeNothing) {
  d3d8test::ForceNoDxt(false);
  Texture* texture = ddsTexture(ddswriter::DxtFile(1, Solid(8, 8, {255, 0, 0, 255})), "dxt");
  ASSERT_NE(texture, nullptr);
  std::int32_t size = 0;
  ASSERT_TRUE(Slot(StdGetNativeTextureSize)(&size, texture, 0));
  Memory file = Written([&](BinaryStream* s) { return Slot(StdWriteNativeTexture)(s, texture, size) != 0; });
  ReleaseTexture(texture);
  d3d8test::ForceNoDxt(true);
  const std::uint8_t sides[] = {0, 0x10, 0, 0x10};  // 4096 x 4096
  // Width and height are two 2-byte numbers at offset 92, so four bytes replace both. The level
  // data still belongs to 8 x 8: four blocks of 8 bytes.
  std::copy(std::begin(sides), std::end(sides), file.bytes.begin() + 12 + 72 + 8);
  file.open();
  Texture* read = nullptr;
  EXPECT_FALSE(Slot(StdReadNativeTexture)(&file.stream, &read, size));
  EXPECT_EQ(read, nullptr);
  // At two bytes a texel 4096 x 4096 would ask for 32 MiB, so a largest request under 1 MiB shows
  // that the sides were checked against the data first.
  EXPECT_LT(memory_.largestRequest(), std::size_t{1} << 20);
}

// DDS files ----------------------------------------------------------------------

TEST_F(TextureDataTest, DxtFilesGoStraightIntoTheDeviceTexture) {
  ddswriter::Picture opaque = Solid(256, 256, {200, 100, 50, 255});
  Texture* plain = ddsTexture(ddswriter::DxtFile(1, opaque, 9));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetRasterMipLevelCount(plain->raster), 9);
  EXPECT_EQ(plain->raster->depth, 16);
  EXPECT_EQ(GetRasterFormat(plain->raster), kRasterFormat565 | kRasterFormatMipmap);
  EXPECT_EQ(HasRasterAlpha(plain->raster), 0);
  // One transparent texel in the smallest level is enough.
  ddswriter::DdsFile punched = ddswriter::DxtFile(1, opaque, 9);
  // Texel 0 gets index 3 and the rest index 0. The first colour below is not greater than the
  // second, which puts a DXT1 block in its three-colour mode, where index 3 is transparent. The 1
  // x 1 level shows texel 0 alone.
  std::uint8_t indices[16] = {3};
  punched.levels[8] = ddswriter::ColourBlock(0x0000, 0xFFFF, indices);
  Texture* holed = ddsTexture(punched);
  ASSERT_NE(holed, nullptr);
  EXPECT_EQ(GetRasterFormat(holed->raster), kRasterFormat1555 | kRasterFormatMipmap);
  EXPECT_EQ(HasRasterAlpha(holed->raster), 1);
  Texture* dxt5 = ddsTexture(ddswriter::DxtFile(5, Solid(8, 8, {1, 2, 3, 4})));
  ASSERT_NE(dxt5, nullptr);
  EXPECT_EQ(GetRasterFormat(dxt5->raster), kRasterFormat4444);
  EXPECT_STREQ(dxt5->name, "dds");
  // A mip flag with no level count is a plain texture.
  ddswriter::DdsFile countless = ddswriter::DxtFile(1, Solid(8, 8, {9, 9, 9, 255}));
  countless.flags |= 0x20000;
  countless.mipMapCount = 0;
  Texture* single = ddsTexture(countless);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(GetRasterMipLevelCount(single->raster), 1);
  for (Texture* t : {plain, holed, dxt5, single}) ReleaseTexture(t);
}

// The largest sides over a few bytes of level: no device texture is made
// for them, on the device path of either kind.
TEST_F(TextureDataTest, DdsSidesTheStreamCannotHoldMakeNoDeviceTexture) {
  for (bool dxt : {true, false}) {
    SCOPED_TRACE(dxt);
    ddswriter::DdsFile f = dxt ? ddswriter::DxtFile(1, Solid(4, 4, {1, 2, 3, 255}))
                               : ddswriter::ArgbFile(Solid(4, 4, {1, 2, 3, 255}), true);
    f.width = f.height = 4096;
    d3d8test::ClearCallLog();
    d3d8test::EnableCallLog(true);
    EXPECT_EQ(ddsTexture(f), nullptr);
    d3d8test::EnableCallLog(false);
    for (const std::string& call : d3d8test::CallLog()) EXPECT_NE(call.rfind("CreateTexture", 0), 0u) << call;
  }
}

TEST_F(TextureDataTest, WithoutTheDeviceFormatTheTopLevelIsDecoded) {
  d3d8test::ForceNoDxt(true);
  // 30 x 30 DXT5: every texel decoded, the partial edge blocks too.
  Texture* texture = ddsTexture(ddswriter::DxtFile(5, Solid(30, 30, {0, 255, 0, 136}), 2));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(GetRasterFormat(texture->raster) & kRasterFormatPixelMask, kRasterFormat4444);
  const std::vector<Rgba> top = levelTexels(texture->raster, 0);
  ASSERT_EQ(top.size(), 900u);
  // Index 899 is the last texel, in a block that covers only 2 x 2 of the picture. Four bits take
  // 255 to 240 and 136 to 8 x 16 = 128.
  EXPECT_EQ(top[29 * 30 + 29], (Rgba{0, 240, 0, 128}));
  // The lower level comes from the decoded top level.
  const std::vector<Rgba> level1 = levelTexels(texture->raster, 1);
  ASSERT_FALSE(level1.empty());
  EXPECT_EQ(level1.back(), (Rgba{0, 240, 0, 128}));
  ReleaseTexture(texture);
  Texture* transparent = ddsTexture(ddswriter::DxtFile(1, Solid(4, 4, {0, 0, 0, 0})));
  ASSERT_NE(transparent, nullptr);
  EXPECT_EQ(GetRasterFormat(transparent->raster), kRasterFormat1555);
  ReleaseTexture(transparent);
}

TEST_F(TextureDataTest, UncompressedFilesByLayout) {
  // X8R8G8B8 goes by its own device format, and its fourth byte is no alpha.
  ddswriter::DdsFile x888 = ddswriter::ArgbFile(Solid(4, 2, {10, 20, 30, 7}), true);
  // With the alpha mask cleared below, the 7 in the fourth byte has no meaning, and the texel must
  // come back with alpha 255.
  x888.pixelFlags = 0x40;
  x888.masks[3] = 0;
  Texture* texture = ddsTexture(x888);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(GetRasterFormat(texture->raster), kRasterFormat888);
  EXPECT_EQ(levelTexels(texture->raster, 0)[5], (Rgba{10, 20, 30, 255}));
  ReleaseTexture(texture);
  // A pitch wider than the row is followed.
  ddswriter::DdsFile padded = ddswriter::ArgbFile(Solid(3, 2, {90, 80, 70, 60}), true);
  padded.pitchOrLinearSize = 16;
  // Each row is 3 x 4 = 12 bytes and the pitch 16, so four filler bytes follow each. Texel 3 opens
  // row 1; a reader that ignored the pitch would return the 0xEE filler there.
  padded.levels[0].insert(padded.levels[0].begin() + 12, 4, 0xEE);
  padded.levels[0].insert(padded.levels[0].end(), 4, 0xEE);
  texture = ddsTexture(padded);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(levelTexels(texture->raster, 0)[3], (Rgba{90, 80, 70, 60}));
  ReleaseTexture(texture);
  // Bit counts and masks not in the table are refused.
  ddswriter::DdsFile wrongMask = ddswriter::ArgbFile(Solid(2, 2, {1, 1, 1, 1}), true);
  wrongMask.masks[0] = 0xF800;
  EXPECT_EQ(ddsTexture(wrongMask), nullptr);
  ddswriter::DdsFile wrongBits = ddswriter::ArgbFile(Solid(2, 2, {1, 1, 1, 1}), true);
  wrongBits.bitCount = 24;
  EXPECT_EQ(ddsTexture(wrongBits), nullptr);
  // A short file is refused whatever its linear size claims.
  ddswriter::DdsFile cut = ddswriter::DxtFile(1, Solid(8, 8, {1, 1, 1, 255}), 4);
  cut.levels.pop_back();
  EXPECT_EQ(ddsTexture(cut), nullptr);
}

TEST_F(TextureDataTest, PowerOfTwoDevicesResampleOddSizes) {
  // Makes the device claim power-of-two textures only. The flag is cleared again before the first
  // assertion, so a failure cannot leave it set for other tests.
  D3D8().caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
  Texture* texture = ddsTexture(ddswriter::ArgbFile(Solid(100, 60, {40, 80, 120, 255}), false));
  // Decoded rows follow a pitch wider than the row, and a pitch the file does
  // not hold is refused.
  ddswriter::DdsFile padded = ddswriter::ArgbFile(Solid(3, 3, {90, 80, 70, 60}), true);
  padded.pitchOrLinearSize = 16;
  // From the last row up, as an insert moves what follows it: 36, 24, then 12 stay correct
  // positions.
  for (int row = 2; row >= 0; --row) padded.levels[0].insert(padded.levels[0].begin() + 12 * (row + 1), 4, 0xEE);
  Texture* decoded = ddsTexture(padded);
  padded.pitchOrLinearSize = 0x100000;
  Texture* tooWide = ddsTexture(padded);
  D3D8().caps.TextureCaps &= ~DWORD(D3DPTEXTURECAPS_POW2);
  ASSERT_NE(texture, nullptr);
  // Each side goes down to the next power of two: 100 to 64 and 60 to 32.
  EXPECT_EQ(texture->raster->width, 64);
  EXPECT_EQ(texture->raster->height, 32);
  EXPECT_EQ(levelTexels(texture->raster, 0)[100], (Rgba{40, 80, 120, 255}));
  ReleaseTexture(texture);
  ASSERT_NE(decoded, nullptr);
  for (const Rgba& texel : levelTexels(decoded->raster, 0)) EXPECT_EQ(texel, (Rgba{90, 80, 70, 60}));
  ReleaseTexture(decoded);
  EXPECT_EQ(tooWide, nullptr);
}

TEST_F(TextureDataTest, AMipmappedDdsTextureIsDrawnAtTheLevelItsSizeCalls) {
  // Level colours red, green, blue, white: 8 x 8 drawn 2 pixels wide samples level 2.
  ddswriter::DdsFile file = ddswriter::ArgbFile(Solid(8, 8, {255, 0, 0, 255}), false, 4);
  const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int i = 1; i < 4; ++i) {
    const ddswriter::DdsFile level = ddswriter::ArgbFile(Solid(8 >> i, 8 >> i, colours[i]), false);
    file.levels[i] = level.levels[0];
  }
  Texture* texture = ddsTexture(file);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(GetRasterMipLevelCount(texture->raster), 4);
  clearCamera(0xFF000000);
  ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  SetRenderState(kRenderStateTextureRaster, texture->raster);
  SetRenderState(kRenderStateTextureFilter, reinterpret_cast<void*>(std::intptr_t{3}));  // mip nearest
  SetRenderState(kRenderStateVertexAlphaEnable, reinterpret_cast<void*>(std::intptr_t{0}));
  const float z = GetNearScreenZ();
  auto quad = [&](float x, float y, float size) {
    Imm2DVertex v[4] = {{x, y, z, 1, 0xFFFFFFFF, 0, 0},
                        {x, y + size, z, 1, 0xFFFFFFFF, 0, 1},
                        {x + size, y, z, 1, 0xFFFFFFFF, 1, 0},
                        {x + size, y + size, z, 1, 0xFFFFFFFF, 1, 1}};
    EXPECT_TRUE(RenderImm2DPrimitive(4, v, 4));
  };
  // Eight texels over 8, 4 and 2 pixels are 1, 2 and 4 texels a pixel, whose base-2 logarithms 0,
  // 1 and 2 name the level: red, green, blue.
  quad(10, 10, 8);
  quad(40, 10, 4);
  quad(60, 10, 2);
  // Unset before the texture goes, so the render state does not keep a raster that no longer
  // exists.
  SetRenderState(kRenderStateTextureRaster, nullptr);
  EndCameraUpdate(camera_);
  EXPECT_TRUE(Near(pixel(13, 13), 0xFFFF0000u)) << std::hex << pixel(13, 13);
  EXPECT_TRUE(Near(pixel(41, 11), 0xFF00FF00u)) << std::hex << pixel(41, 11);
  EXPECT_TRUE(Near(pixel(60, 10), 0xFF0000FFu)) << std::hex << pixel(60, 10);
  ReleaseTexture(texture);
}

// Reading by name -----------------------------------------------------------------

class TextureFileTest : public TextureDataTest {
 protected:
  void SetUp() override {
    TextureDataTest::SetUp();
    // The process id keeps test runs side by side out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("texture_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
    RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr);
    SetImagePath((dir_.string() + "/").c_str());
  }
  void TearDown() override {
    // The path is global, so it is changed before the directory it names is removed.
    SetImagePath("");
    std::filesystem::remove_all(dir_);
    TextureDataTest::TearDown();
  }
  void bmp(const std::string& name, int w, int h, Rgba colour) {
    Image* image = TrueColour(w, h, [&](int, int) { return colour; });
    ASSERT_EQ(WriteBmpImage(image, (dir_ / (name + ".bmp")).string().c_str()), image);
    DestroyImage(image);
  }
  std::filesystem::path dir_;
};

TEST_F(TextureFileTest, PlainTexturesComeFromTheFileFoundAlongThePath) {
  bmp("grass", 8, 4, {20, 200, 40, 255});
  // The mask gives the alpha from its red value: 128 here, where a weighted grey would give 38.
  bmp("grassmask", 8, 4, {128, 0, 0, 255});
  Texture* texture = ReadTexture("GRASS_missing", nullptr);
  EXPECT_EQ(texture, nullptr);
  texture = ReadTexture("grass", "grassmask");
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->name, "grass");
  EXPECT_STREQ(texture->maskName, "grassmask");
  EXPECT_EQ(GetRasterFormat(texture->raster) & kRasterFormatPixelMask, kRasterFormat8888);
  EXPECT_EQ(levelTexels(texture->raster, 0)[0], (Rgba{20, 200, 40, 128}));
  // Found again in the current dictionary: the same texture.
  EXPECT_EQ(ReadTexture("Grass", nullptr), texture);
  ReleaseTexture(texture);
  ReleaseTexture(texture);
  // A mask whose picture is missing fails the whole read.
  bmp("stone", 4, 4, {1, 2, 3, 255});
  clearError();
  EXPECT_EQ(ReadTexture("stone", "nomask"), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrTextureNotFound);
}

TEST_F(TextureFileTest, MipmappedTexturesReadEachLevelFromItsOwnFile) {
  bmp("court", 8, 8, {255, 0, 0, 255});
  bmp("courtm1", 4, 4, {0, 255, 0, 255});
  bmp("courtm2", 3, 3, {0, 0, 255, 255});  // resampled to 2 x 2
  bmp("courtm3", 1, 1, {255, 255, 255, 255});
  SetTextureMipmapping(true);
  Texture* texture = ReadTexture("court", nullptr);
  // Switched off right after the read, as the setting is global and an assertion below may leave
  // the test.
  SetTextureMipmapping(false);
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(GetRasterMipLevelCount(texture->raster), 4);
  EXPECT_EQ(levelTexels(texture->raster, 1)[0], (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(levelTexels(texture->raster, 2)[3], (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(levelTexels(texture->raster, 3)[0], (Rgba{255, 255, 255, 255}));
  ReleaseTexture(texture);
  // A missing level fails the read.
  bmp("lonely", 8, 8, {1, 1, 1, 255});
  SetTextureMipmapping(true);
  // There is no lonelym1, so the read fails with level 0 present. Mipmapping stays on for the next
  // read.
  EXPECT_EQ(ReadTexture("lonely", nullptr), nullptr);
  // With automatic levels the device makes them from level 0.
  SetTextureAutoMipmapping(true);
  Texture* automatic = ReadTexture("lonely", nullptr);
  SetTextureMipmapping(false);
  SetTextureAutoMipmapping(false);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(GetRasterMipLevelCount(automatic->raster), 4);
  EXPECT_EQ(levelTexels(automatic->raster, 3)[0], (Rgba{1, 1, 1, 255}));
  ReleaseTexture(automatic);
}

TEST_F(TextureFileTest, AutomaticLevelsAreGammaCorrectedOnceWhateverTheUnlocks) {
  bmp("grey", 8, 8, {128, 128, 128, 255});
  ASSERT_TRUE(SetImageGamma(2.0f));
  SetTextureMipmapping(true);
  SetTextureAutoMipmapping(true);
  Texture* texture = ReadTexture("grey", nullptr);
  SetTextureMipmapping(false);
  SetTextureAutoMipmapping(false);
  ASSERT_NE(texture, nullptr);
  // 128 through the gamma-2 table is 181, once.
  EXPECT_EQ(levelTexels(texture->raster, 0)[0][0], 181);
  // 255 x sqrt(128 / 255) is 181; corrected twice it would be 215, so level 1 shows whether texels
  // already corrected were corrected again.
  EXPECT_EQ(levelTexels(texture->raster, 1)[0][0], 181);
  // Level 0 unlocked after a write again makes the levels again, without
  // correcting what was corrected.
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(LockRaster(texture->raster, 0, kRasterLockWrite), nullptr);
    UnlockRaster(texture->raster);
  }
  EXPECT_EQ(levelTexels(texture->raster, 2)[0][0], 181);
  SetImageGamma(1.0f);
  ReleaseTexture(texture);
}

TEST_F(TextureFileTest, DdsFilesAreReadAsPicturesWhenRegistered) {
  // Blue 248 is 31 x 8, exact in five bits, so the decoded texel can be compared without a
  // tolerance.
  const ddswriter::DdsFile file = ddswriter::DxtFile(1, Solid(8, 8, {0, 0, 248, 255}), 4);
  const std::vector<std::uint8_t> bytes = file.bytes();
  std::FILE* f = std::fopen((dir_ / "ball.dds").string().c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  Texture* texture = ReadTexture("ball", nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(levelTexels(texture->raster, 0)[10], (Rgba{0, 0, 248, 255}));
  ReleaseTexture(texture);
  // The engine reader finds it along the path too.
  Texture* engineRead = ReadDdsTexture("ball", nullptr);
  ASSERT_NE(engineRead, nullptr);
  EXPECT_EQ(GetRasterMipLevelCount(engineRead->raster), 4);
  ReleaseTexture(engineRead);
  EXPECT_EQ(ReadDdsTexture("nothing", nullptr), nullptr);
  EXPECT_EQ(ReadDdsTexture(std::string(300, 'x').c_str(), nullptr), nullptr);
}

}  // namespace
