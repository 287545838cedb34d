// The chunk writer's layouts: back-patched nested lengths, the stamp, raw
// headers for broken fixtures, and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/chunkwriter/chunkwriter.h"

namespace {

using chunkwriter::ChunkWriter;

// Reads four little-endian bytes: FF FF 02 0C gives 0x0C02FFFF. The last byte is widened first so
// that its shift by 24 cannot reach an int's sign bit.
std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

TEST(ChunkWriter, NestedChunksGetTheirLengthsBackPatched) {
  ChunkWriter w;
  w.chunk(16, [](ChunkWriter& c) {
    c.structChunk([](ChunkWriter& s) { s.u32(1).f32(1.0f).u16(2).u8(3); });
    c.emptyExtension();
  });
  const auto& b = w.data();
  // A header is 12 bytes and the struct's payload 4 + 4 + 2 + 1 = 11, so the outer length is 47 -
  // 12 = 35. The struct's payload fills bytes 24 to 34, and the extension's header starts at 35
  // with no padding between.
  ASSERT_EQ(b.size(), 12u + (12u + 11u) + 12u);
  EXPECT_EQ(U32At(b, 0), 16u);
  EXPECT_EQ(U32At(b, 4), 35u);
  EXPECT_EQ(U32At(b, 8), 0x0C02FFFFu);
  EXPECT_EQ(U32At(b, 12), 1u);
  EXPECT_EQ(U32At(b, 16), 11u);
  EXPECT_EQ(U32At(b, 24), 1u);
  EXPECT_EQ(U32At(b, 28), 0x3F800000u);
  EXPECT_EQ(b[34], 3);
  EXPECT_EQ(U32At(b, 35), 3u);
  EXPECT_EQ(U32At(b, 39), 0u);
}

TEST(ChunkWriter, StampsStringsAndSubChunks) {
  EXPECT_EQ(chunkwriter::PackVersionStamp(0x33002, 0xFFFF), chunkwriter::kDefaultStamp);
  EXPECT_EQ(chunkwriter::PackVersionStamp(0x31000, 0), 0x04000000u);

  ChunkWriter w;
  w.stringChunk("abcd").wideStringChunk(u"hi");
  const auto& b = w.data();
  // The string is padded from 4 to 8 bytes, which puts its terminator at 12 + 4 = 16, while the
  // two wide characters take exactly 4 bytes and get none.
  ASSERT_EQ(b.size(), 20u + 16u);
  EXPECT_EQ(U32At(b, 4), 8u);
  EXPECT_EQ(b[16], 0);
  EXPECT_EQ(U32At(b, 20), 19u);
  EXPECT_EQ(U32At(b, 24), 4u);
  EXPECT_EQ(b[32], 'h');
  EXPECT_EQ(b[33], 0);

  ChunkWriter e;
  const std::uint8_t data[3] = {7, 8, 9};
  e.extensionChunk([&](ChunkWriter& c) { c.subChunk(0x120, data); });
  // The sub-chunk's own 12-byte header counts towards the extension: 12 + 3 = 15.
  EXPECT_EQ(U32At(e.data(), 4), 15u);
  EXPECT_EQ(U32At(e.data(), 12), 0x120u);
  EXPECT_EQ(U32At(e.data(), 16), 3u);
}

TEST(ChunkWriter, BrokenFixturesByRawHeadersAndPatches) {
  ChunkWriter w;
  const auto mark = w.beginChunk(15, 0x30F);
  w.fixedString("name", 8);
  w.endChunk(mark);
  w.patchU32(ChunkWriter::lengthOffset(mark), 0xFFFFFFFF);
  EXPECT_EQ(U32At(w.data(), 4), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(w.data(), 8), 0x30Fu);
  EXPECT_EQ(w.size(), 20u);
  // Four bytes from 18 would end at 22, past the 20 written.
  EXPECT_THROW(w.patchU32(18, 0), std::out_of_range);
}

TEST(ChunkWriter, WritesFiles) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  const std::string path = std::string(dir ? dir : ".") + "/chunkwriter_test.bin";
  ChunkWriter w;
  w.stringChunk("file");
  ASSERT_TRUE(w.writeFile(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Larger than the 20 bytes expected, so a file with extra bytes would also compare unequal.
  std::vector<std::uint8_t> back(64);
  back.resize(std::fread(back.data(), 1, back.size(), f));
  std::fclose(f);
  EXPECT_EQ(back, w.data());
  std::string error;
  EXPECT_FALSE(w.writeFile("/nonexistent-dir/x.bin", &error));
  EXPECT_FALSE(error.empty());
}
