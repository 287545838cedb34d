/*
 * Checks the DXT block decoders on hand-built blocks, then the DDS reader on whole files held in
 * memory. The decoder tests pass raw blocks and an RGBA buffer straight to the decode functions,
 * with no engine running. The reader tests need a started engine: each builds a file with
 * ddswriter, may spoil it, and sends its bytes through a memory stream to get an image or null.
 * The reader is stricter than the decoders, refusing for example a width of 6 that the decoders
 * would handle with partial blocks.
 */
#include "engine/core/image/dds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/image/image.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/ddswriter/ddswriter.h"

namespace {

using ddswriter::Bytes;
using ddswriter::ColourBlock;
using Rgba = std::vector<std::uint8_t>;

// 5:6:5 colours. The expected values below widen them by shifting alone, so a full 5-bit channel
// becomes 31 * 8 = 248 and a full 6-bit one 63 * 4 = 252, not 255.
constexpr std::uint16_t kRed = 0xF800, kBlue = 0x001F, kWhite = 0xFFFF, kBlack = 0x0000;

// An index pattern: every texel the same index.
std::vector<std::uint8_t> Same(std::uint8_t index) { return std::vector<std::uint8_t>(16, index); }

// Puts the 8 alpha bytes in front of the 8 colour bytes, the order of a DXT3 or DXT5 block.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Rows are tightly packed, 4 bytes a pixel. Nothing is range-checked, so x and y must lie inside
// the picture the buffer was sized for.
Rgba At(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
  const std::uint8_t* p = &pixels[(y * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(DxtDecode, Dxt1FourAndThreeColourModes) {
  // Texel (x, y) takes index x in every row, so one row shows all four palette entries.
  const std::uint8_t ramp[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  std::vector<std::uint8_t> pixels(4 * 4 * 4);
  // Red above blue: four opaque colours, thirds by integer division.
  EXPECT_FALSE(DecodeDxt1(4, 4, pixels.data(), ColourBlock(kRed, kBlue, ramp).data()));
  EXPECT_EQ(At(pixels, 4, 0, 0), (Rgba{248, 0, 0, 255}));
  EXPECT_EQ(At(pixels, 4, 1, 0), (Rgba{0, 0, 248, 255}));
  // Index 2 is two parts colour 0 and one part colour 1: (2 * 248 + 0) / 3 = 165 for red and 248 /
  // 3 = 82 for blue, both rounded down. Index 3 swaps the weights.
  EXPECT_EQ(At(pixels, 4, 2, 1), (Rgba{165, 0, 82, 255}));
  EXPECT_EQ(At(pixels, 4, 3, 3), (Rgba{82, 0, 165, 255}));
  // Blue above red as numbers the other way round: half colour and the
  // transparent black, reported.
  EXPECT_TRUE(DecodeDxt1(4, 4, pixels.data(), ColourBlock(kBlue, kRed, ramp).data()));
  // In three-colour mode index 2 is the plain average, (248 + 0) / 2 = 124.
  EXPECT_EQ(At(pixels, 4, 2, 0), (Rgba{124, 0, 124, 255}));
  EXPECT_EQ(At(pixels, 4, 3, 0), (Rgba{0, 0, 0, 0}));
  // Equal colours are the three-colour mode too, but without index 3 no
  // texel is transparent.
  EXPECT_FALSE(DecodeDxt1(4, 4, pixels.data(), ColourBlock(kWhite, kWhite, Same(2).data()).data()));
  EXPECT_EQ(At(pixels, 4, 1, 1), (Rgba{248, 252, 248, 255}));
}

// Alpha is stored as 4 bits a texel with the low nibble first, and widened by 17 so that 15
// becomes 255, 10 becomes 170 and 8 becomes 136.
TEST(DxtDecode, Dxt3AlphaNibblesAndAlwaysFourColours) {
  Bytes alpha(8, 0);
  alpha[0] = 0x0F;  // texel 0: 15, texel 1: 0
  alpha[1] = 0x8A;  // texel 2: 10, texel 3: 8
  // Colour 0 below colour 1: still four colours in DXT3.
  const Bytes block = Join({alpha, ColourBlock(kBlue, kRed, Same(3).data())});
  std::vector<std::uint8_t> pixels(64);
  DecodeDxt3(4, 4, pixels.data(), block.data());
  // Index 3 is one part blue and two parts red, giving 165 and 82. Under the DXT1 rule this colour
  // order would have given black here instead.
  EXPECT_EQ(At(pixels, 4, 0, 0), (Rgba{165, 0, 82, 255}));
  EXPECT_EQ(At(pixels, 4, 1, 0)[3], 0);
  EXPECT_EQ(At(pixels, 4, 2, 0)[3], 170);
  EXPECT_EQ(At(pixels, 4, 3, 0)[3], 136);
  EXPECT_EQ(At(pixels, 4, 0, 1)[3], 0);
}

// The order of the two alpha bytes selects the table. With 200 before 60 there are six blends in
// sevenths, the first being (6 * 200 + 60) / 7 = 180. With 60 before 200 there are four in fifths,
// the first being (4 * 60 + 200) / 5 = 88, and the last two indices mean 0 and 255.
TEST(DxtDecode, Dxt5AlphaTablesInBothModes) {
  struct Case {
    std::uint8_t a0, a1;
    std::uint8_t table[8];
  } cases[] = {{200, 60, {200, 60, 180, 160, 140, 120, 100, 80}},
               {60, 200, {60, 200, 88, 116, 144, 172, 0, 255}},
               // Equal bytes are not the first above the second: the six-value table.
               {100, 100, {100, 100, 100, 100, 100, 100, 0, 255}}};
  for (const Case& c : cases) {
    // Texel t takes index t % 8.
    std::uint64_t bits = 0;
    // Sixteen 3-bit indices fill 48 bits from the lowest up: texel 1 starts at bit 3, and texel 8
    // at bit 24 with index 0 again.
    for (int t = 0; t < 16; ++t) bits |= std::uint64_t(t % 8) << (3 * t);
    Bytes alpha = {c.a0, c.a1};
    // The 48 bits go out as six bytes, lowest first, completing the 8-byte alpha half after the
    // two end values.
    for (int i = 0; i < 6; ++i) alpha.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    const Bytes block = Join({alpha, ColourBlock(kBlack, kWhite, Same(0).data())});
    std::vector<std::uint8_t> pixels(64);
    DecodeDxt5(4, 4, pixels.data(), block.data());
    for (int t = 0; t < 16; ++t) EXPECT_EQ(At(pixels, 4, t % 4, t / 4)[3], c.table[t % 8]) << t;
    // Colour 0 below colour 1 and index 0: colour 0 (black), not a blend.
    EXPECT_EQ(At(pixels, 4, 0, 0)[0], 0);
  }
}

// Sides are rounded up to whole blocks but only texels inside the level may be written. A 7 x 9
// level takes 2 x 3 blocks, which is 48 bytes in DXT1, yet has 63 pixels rather than 96.
TEST(DxtDecode, SizesThatAreNotMultiplesOfFourUsePartialBlocks) {
  struct Case {
    int w, h;
  } cases[] = {{1, 1}, {2, 2}, {5, 3}, {4, 4}, {7, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // Blocks by position: block (bx, by) is red when bx is odd, else blue.
    const int across = (c.w + 3) / 4, down = (c.h + 3) / 4;
    Bytes blocks;
    for (int by = 0; by < down; ++by) {
      for (int bx = 0; bx < across; ++bx) {
        const Bytes b = ColourBlock(bx % 2 ? kRed : kBlue, kBlack, Same(0).data());
        blocks.insert(blocks.end(), b.begin(), b.end());
      }
    }
    EXPECT_EQ(blocks.size(), DxtLevelSize(1, c.w, c.h));
    // Exactly w x h pixels, so that ASan sees any texel written outside.
    std::vector<std::uint8_t> pixels(std::size_t(c.w) * c.h * 4);
    DecodeDxt1(c.w, c.h, pixels.data(), blocks.data());
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        EXPECT_EQ(At(pixels, c.w, x, y), ((x / 4) % 2 ? Rgba{248, 0, 0, 255} : Rgba{0, 0, 248, 255})) << x << "," << y;
      }
    }
    // Every byte of this picture is 200, alpha included, so the far corner checked below must come
    // back as 200 even when it sits in a partial block.
    Bytes wide =
        ddswriter::EncodeDxt(5, {std::uint32_t(c.w), std::uint32_t(c.h), Bytes(std::size_t(c.w) * c.h * 4, 200)});
    EXPECT_EQ(wide.size(), DxtLevelSize(5, c.w, c.h));
    DecodeDxt5(c.w, c.h, pixels.data(), wide.data());
    EXPECT_EQ(At(pixels, c.w, c.w - 1, c.h - 1)[3], 200);
  }
}

// Black below white selects three-colour mode, where index 3 is transparent. It counts only once
// the level is wide enough to include that texel.
TEST(DxtDecode, TransparencyCountsOnlyTexelsInsideTheLevel) {
  std::uint8_t indices[16] = {};
  indices[1] = 3;  // texel (1, 0): outside a 1 x 1 level
  const Bytes block = ColourBlock(kBlack, kWhite, indices);
  EXPECT_FALSE(Dxt1LevelHasAlpha(1, 1, block.data()));
  EXPECT_TRUE(Dxt1LevelHasAlpha(2, 1, block.data()));
  // White above black is four-colour mode, so index 3 is an opaque blend however often it occurs.
  const Bytes opaque = ColourBlock(kWhite, kBlack, Same(3).data());
  EXPECT_FALSE(Dxt1LevelHasAlpha(4, 4, opaque.data()));
}

// The game's reader ------------------------------------------------------------

class SoftwareDdsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<test_support::StartedEngine>(std::function<void()>{}, kEngineDirectAllocation,
                                                            test_support::TestMemory::table());
    ASSERT_TRUE(engine_->ok());
  }
  void TearDown() override { engine_.reset(); }
  // Returns null when the reader refuses the bytes; otherwise the caller owns the image and must
  // destroy it. The stream is closed on both paths, before its local descriptor goes out of scope,
  // so it does not disturb the block counts the tests compare.
  Image* read(const Bytes& bytes) {
    StreamMemory memory{const_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size())};
    BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
    Image* image = SoftwareDdsReader::readStream(stream);
    CloseStream(stream, nullptr);
    return image;
  }
  // Declared before the engine that allocates through it, so it is built first and destroyed last.
  test_support::TestMemory memory_;
  std::unique_ptr<test_support::StartedEngine> engine_;
};

// Yellow where x + y is even, black elsewhere, with one alpha throughout. Pixel 0 therefore has
// full red and pixel 1 none, which is what the reader test looks at.
ddswriter::Picture Checker(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const bool on = (x + y) % 2 == 0;
      p.rgba.insert(p.rgba.end(), {std::uint8_t(on ? 255 : 0), std::uint8_t(on ? 255 : 0), 0, alpha});
    }
  }
  return p;
}

TEST_F(SoftwareDdsTest, ReadsTheTopLevelOfDxtAnd32BitFiles) {
  struct Case {
    const char* name;
    ddswriter::DdsFile file;
    std::uint8_t alpha;
  } cases[] = {
      {"DXT1", ddswriter::DxtFile(1, Checker(8, 4, 255), 3), 255},
      {"DXT3", ddswriter::DxtFile(3, Checker(4, 8, 136), 1), 136},
      {"DXT5", ddswriter::DxtFile(5, Checker(4, 4, 77)), 77},
      {"A8R8G8B8", ddswriter::ArgbFile(Checker(3, 2, 90), true), 90},
      // Without the alpha flag the fourth byte is not alpha.
      {"X8R8G8B8", ddswriter::ArgbFile(Checker(3, 2, 90), true), 255},
  };
  // Entry 4 is the X8R8G8B8 case, so this index must follow the order of the table. Its stored
  // alpha is 90, but the reader has to answer 255.
  cases[4].file.pixelFlags = 0x40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image* image = read(c.file.bytes());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, static_cast<std::int32_t>(c.file.width));
    EXPECT_EQ(image->depth, 32);
    // A lower bound, because red comes back as 248 from the 5-bit DXT formats and as 255 from the
    // 32-bit ones.
    EXPECT_GE(image->pixels[0], 248);
    EXPECT_EQ(image->pixels[4], 0);
    EXPECT_EQ(image->pixels[3], c.alpha);
    DestroyImage(image);
  }
}

// Each case spoils one aspect of a valid 4 x 4 DXT1 file, so a refusal can be put down to that
// change. The huge case asks for 2^18 by 2^18 texels, a count that does not fit in 32 bits.
TEST_F(SoftwareDdsTest, RefusedHeadersAndShortFiles) {
  struct Case {
    const char* name;
    std::function<void(ddswriter::DdsFile&)> change;
  } cases[] = {
      {"no size flags", [](ddswriter::DdsFile& f) { f.flags = 0x80001; }},
      {"DXT2", [](ddswriter::DdsFile& f) { f.fourCC = kFourCCDxt2; }},
      {"other FourCC", [](ddswriter::DdsFile& f) { f.fourCC = MakeFourCC('A', 'T', 'I', '2'); }},
      {"no linear size flag", [](ddswriter::DdsFile& f) { f.flags = 0x1007; }},
      {"width 6", [](ddswriter::DdsFile& f) { f.width = 6; }},
      {"width 0", [](ddswriter::DdsFile& f) { f.width = 0; }},
      {"huge", [](ddswriter::DdsFile& f) { f.width = f.height = 0x40000; }},
      {"short data", [](ddswriter::DdsFile& f) { f.levels[0].resize(4); }},
      // A linear size smaller than the blocks does not shorten the read.
      {"linear size below the data",
       [](ddswriter::DdsFile& f) {
         // Height 8 needs two blocks, 16 bytes, while the file holds one. The stated size of 8
         // matches what is there, and the reader must still refuse.
         f.pitchOrLinearSize = 8;
         f.height = 8;
       }},
      {"RGB of 24 bits",
       [](ddswriter::DdsFile& f) {
         f.pixelFlags = 0x40;
         f.bitCount = 24;
       }},
      {"neither RGB nor FourCC", [](ddswriter::DdsFile& f) { f.pixelFlags = 0x200; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ddswriter::DdsFile f = ddswriter::DxtFile(1, Checker(4, 4, 255));
    c.change(f);
    // Counted before the read, so a buffer or image left behind by a refusal shows as a
    // difference.
    const std::size_t live = memory_.liveBlocks();
    EXPECT_EQ(read(f.bytes()), nullptr);
    EXPECT_EQ(memory_.liveBlocks(), live);
  }
  Bytes wrongMagic = ddswriter::DxtFile(1, Checker(4, 4, 255)).bytes();
  wrongMagic[3] = 'X';
  EXPECT_EQ(read(wrongMagic), nullptr);
}

// The largest sides with no data behind them: nothing is sized from them.
TEST_F(SoftwareDdsTest, SidesTheStreamCannotHoldSizeNoBuffer) {
  for (bool dxt : {true, false}) {
    ddswriter::DdsFile f =
        dxt ? ddswriter::DxtFile(1, Checker(4, 4, 255)) : ddswriter::ArgbFile(Checker(4, 4, 255), true);
    f.width = f.height = kDdsMaxSide;
    EXPECT_EQ(read(f.bytes()), nullptr) << dxt;
  }
  // No single request may reach 1 MiB, although the headers claim the largest sides allowed.
  EXPECT_LT(memory_.largestRequest(), std::size_t{1} << 20);
}

TEST_F(SoftwareDdsTest, TransparentDxt1TexelsAreCyanWithNoAlpha) {
  ddswriter::DdsFile f = ddswriter::DxtFile(1, Checker(4, 4, 255));
  // Replaces the encoder's block with one of the same 8 bytes, so the header still fits. The
  // decoder alone gives 0, 0, 0, 0 for such texels; the cyan comes from the reader.
  f.levels[0] = ColourBlock(kBlack, kWhite, Same(3).data());
  Image* image = read(f.bytes());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Rgba(image->pixels, image->pixels + 4), (Rgba{0, 255, 255, 0}));
  DestroyImage(image);
}

}  // namespace
