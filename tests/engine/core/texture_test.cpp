/*
 * Checks how textures, their names, reference counts and dictionaries work together, and how both
 * are written to chunks and read back. The fixture starts an engine on a counting memory table and
 * gives its fake device handlers that store a texture as 36 bytes. Written collects what a writer
 * puts into a memory stream, and Reader opens those bytes again behind a chunk header. Tests that
 * need a texture source install ScriptedRead, which hands out g_readResult once and notes the
 * mipmap settings in force. A texture from named carries one reference that the test must release;
 * a dictionary adds its own.
 */
#include "engine/core/image/texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using test_support::StartedEngine;
using test_support::TestMemory;

// Rasters of the fake device carry their flags; its native texture body is
// the name (32 bytes) and the filter word, so that the dictionary chunk's
// framing is what is tested here.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With direct allocation a released object leaves the live block count at once, which several
    // tests here rely on.
    engine_ = std::make_unique<StartedEngine>(std::function<void()>{}, kEngineDirectAllocation, TestMemory::table());
    ASSERT_TRUE(engine_->ok());
    auto& d = engine_->device();
    // Splits the flags as the tests expect to find them in the raster: the type bits as they are,
    // the format bits moved down by 8 into one byte. Without this the mipmap flags given to named
    // would be lost.
    d.onStandard(StdCreateRaster, [](void*, void* second, std::int32_t flags) {
      auto* raster = static_cast<Raster*>(second);
      raster->type = static_cast<std::uint8_t>(flags & kRasterTypeMask);
      raster->format = static_cast<std::uint8_t>((flags & kRasterFormatMask) >> 8);
      return true;
    });
    d.onStandard(StdGetNativeTextureSize, [](void* first, void*, std::int32_t) {
      *static_cast<std::int32_t*>(first) = 36;
      return true;
    });
    d.onStandard(StdWriteNativeTexture, [](void* first, void* second, std::int32_t size) {
      auto* texture = static_cast<Texture*>(second);
      // The size handed to the writer must be the one that the size handler gave: 32 bytes of name
      // and 4 of filter word.
      EXPECT_EQ(size, 36);
      return WriteStream(static_cast<BinaryStream*>(first), texture->name, 32) != nullptr &&
             WriteStream(static_cast<BinaryStream*>(first), &texture->filterAddressing, 4) != nullptr;
    });
    d.onStandard(StdReadNativeTexture, [](void* first, void* second, std::int32_t length) {
      // The length given to the reader is 48, the 36 bytes of the body plus the size of one
      // 12-byte chunk header.
      EXPECT_EQ(length, 36 + 12);
      char name[32];
      std::uint32_t filter = 0;
      auto* stream = static_cast<BinaryStream*>(first);
      // A short read gives up before a texture is created, so there is nothing to release on
      // failure.
      if (ReadStream(stream, name, 32) != 32 || ReadStream(stream, &filter, 4) != 4) return false;
      Texture* texture = CreateTexture(CreateRaster(1, 1, 0, kRasterTypeTexture));
      // The 32 bytes read include the terminator, since a stored name has at most 31 characters.
      SetTextureName(texture, name);
      texture->filterAddressing = filter;
      *static_cast<Texture**>(second) = texture;
      return true;
    });
  }
  void TearDown() override { engine_.reset(); }

  // The caller owns the one reference of the new texture. The raster goes with the texture when
  // the last reference is released.
  Texture* named(const char* name, std::uint32_t rasterFlags = kRasterTypeTexture) {
    Texture* texture = CreateTexture(CreateRaster(4, 4, 0, rasterFlags));
    SetTextureName(texture, name);
    return texture;
  }
  std::uint32_t lastError() const { return GetEngineErrorSlot()->code; }

  // Declared before engine_, so that the table's memory is still there while the engine shuts
  // down.
  TestMemory memory_;
  std::unique_ptr<StartedEngine> engine_;
};

// Runs the writer on a fresh memory stream and returns a copy of its bytes. The close hands the
// buffer over, so it is freed here with EngineFree once the copy is made.
std::vector<std::uint8_t> Written(const std::function<bool(BinaryStream*)>& write) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_TRUE(write(stream));
  StreamMemory out{};
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

// The stream points into this object's own vector, so a Reader must stay where it was built: a
// copy would have a stream that still reads the bytes of the first one.
struct Reader {
  std::vector<std::uint8_t> bytes;
  BinaryStream stream;
  explicit Reader(std::vector<std::uint8_t> b) : bytes(std::move(b)) {
    StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  }
  // Past the chunk header of the given type.
  BinaryStream* body(std::uint32_t type) {
    std::uint32_t length, version;
    EXPECT_TRUE(FindChunk(&stream, type, &length, &version));
    return &stream;
  }
};

TEST_F(TextureTest, NewTexturesHaveOneReferenceAndTheDefaultWord) {
  Texture* texture = named("ball");
  EXPECT_EQ(texture->refCount, 1);
  EXPECT_EQ(texture->filterAddressing, 0x1101u);
  EXPECT_EQ(texture->dictionary, nullptr);
  const std::size_t live = memory_.liveBlocks();
  ReleaseTexture(texture);
  EXPECT_LT(memory_.liveBlocks(), live);  // texture and raster gone
}

TEST_F(TextureTest, NamesKeepThirtyOneCharacters) {
  Texture* texture = named("");
  // Thirty-one characters and the terminator fill the 32 bytes exactly, which is still no error.
  const std::string exact(31, 'a');
  SetTextureName(texture, exact.c_str());
  EXPECT_EQ(texture->name, exact);
  EXPECT_EQ(lastError(), ErrNone);
  // Thirty-three characters are cut to 31 and the error is set, but the shortened name is still
  // stored.
  SetTextureMaskName(texture, (exact + "bc").c_str());
  EXPECT_EQ(texture->maskName, exact);
  EXPECT_EQ(lastError(), ErrNameTooLong);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, SearchWithoutCurrentDictionaryFindsTheNewestAndAddsAReference) {
  SetCurrentTextureDictionary(nullptr);
  TextureDictionary* older = CreateTextureDictionary();
  TextureDictionary* newer = CreateTextureDictionary();
  Texture* a = named("Grass");
  Texture* b = named("Grass");
  AddTextureToDictionary(older, a);
  AddTextureToDictionary(newer, b);
  // Adding took a reference for the dictionary, so after this the dictionary alone keeps the
  // texture alive.
  ReleaseTexture(a);
  ReleaseTexture(b);
  ASSERT_EQ(b->refCount, 1);  // the dictionary's own
  // The name matches whatever its case, and a mask name that does not fit the texture does not
  // stop it from being found.
  Texture* found = ReadTexture("GRASS", "whatever");
  EXPECT_EQ(found, b);
  EXPECT_EQ(ReadTexture("grass", nullptr), b);
  EXPECT_EQ(b->refCount, 3);  // two readers and the dictionary
  // One release for each of the two reads; the dictionary's reference stays.
  ReleaseTexture(b);
  ReleaseTexture(b);
  // Destroying the current dictionary leaves none current, and searches go
  // through every dictionary again.
  SetCurrentTextureDictionary(newer);
  // This also frees b, which had no other holder, so the next search can only find the texture in
  // the older dictionary.
  DestroyTextureDictionary(newer);
  EXPECT_EQ(GetCurrentTextureDictionary(), nullptr);
  Texture* again = ReadTexture("grass", nullptr);
  EXPECT_EQ(again, a);
  ReleaseTexture(again);
  DestroyTextureDictionary(older);
}

TEST_F(TextureTest, ATextureOthersHoldOutlivesItsDictionaryDetached) {
  TextureDictionary* dictionary = CreateTextureDictionary();
  // Two fates are compared: kept has the test's reference as well as the dictionary's, while
  // cached is left with the dictionary's alone.
  Texture* kept = named("kept");
  Texture* cached = named("cached");
  AddTextureToDictionary(dictionary, kept);
  AddTextureToDictionary(dictionary, cached);
  ReleaseTexture(cached);  // only the dictionary holds it now
  EXPECT_EQ(FindTexture(dictionary, "CACHED"), cached);
  DestroyTextureDictionary(dictionary);
  // ASan sees any use of the freed dictionary or of the cached texture.
  EXPECT_EQ(kept->refCount, 1);
  EXPECT_EQ(kept->dictionary, nullptr);
  // A link that points to itself is in no list, so nothing in the texture still refers to the
  // freed dictionary.
  EXPECT_EQ(kept->dictionaryLink.next, &kept->dictionaryLink);
  ReleaseTexture(kept);
}

TEST_F(TextureTest, MovingBetweenDictionariesKeepsTheCount) {
  TextureDictionary* first = CreateTextureDictionary();
  TextureDictionary* second = CreateTextureDictionary();
  Texture* texture = named("t");
  AddTextureToDictionary(first, texture);
  // One reference for the test and one for the dictionary.
  EXPECT_EQ(texture->refCount, 2);
  // The move takes the texture out of the first dictionary and passes on that dictionary's
  // reference. Adding it to the same one again changes nothing, so the count stays at 2.
  AddTextureToDictionary(second, texture);
  AddTextureToDictionary(second, texture);
  EXPECT_EQ(texture->refCount, 2);
  EXPECT_EQ(FindTexture(first, "t"), nullptr);
  EXPECT_EQ(FindTexture(second, "t"), texture);
  // The first dictionary is empty by now, so destroying it must not touch the texture.
  DestroyTextureDictionary(first);
  EXPECT_EQ(texture->refCount, 2);
  DestroyTextureDictionary(second);
  EXPECT_EQ(texture->refCount, 1);
  ReleaseTexture(texture);
}

TEST_F(TextureTest, ForEachMayReleaseTheTextureItIsGiven) {
  TextureDictionary* dictionary = CreateTextureDictionary();
  for (const char* name : {"a", "b", "c"}) {
    Texture* t = named(name);
    AddTextureToDictionary(dictionary, t);
    // Leaves the dictionary's reference as the last one, so the release inside the callback really
    // frees the texture.
    ReleaseTexture(t);
  }
  std::vector<std::string> seen;
  struct Walk {
    std::vector<std::string>* seen;
  } walk{&seen};
  // The callback frees the texture it is given, so the walk must have the next link in hand before
  // the call. The name is copied before the release for the same reason.
  ForEachTextureInDictionary(
      dictionary,
      [](Texture* t, void* data) -> Texture* {
        static_cast<Walk*>(data)->seen->push_back(t->name);
        ReleaseTexture(t);
        return t;
      },
      &walk);
  // New textures go to the head of the list, so the walk meets the last one added first.
  EXPECT_EQ(seen, (std::vector<std::string>{"c", "b", "a"}));
  DestroyTextureDictionary(dictionary);
}

// The read callback is a plain function pointer, so what it hands out and what it saw are kept in
// globals.
Texture* g_readResult = nullptr;
bool g_mipmapSeen = false, g_autoSeen = false;
int g_reads = 0;
// Gives the prepared texture once and null after that, so a second read that succeeds must have
// found its texture in a dictionary. The two flags are noted as they stand during the read.
Texture* ScriptedRead(const char*, const char*) {
  ++g_reads;
  g_mipmapSeen = GetTextureMipmapping();
  g_autoSeen = GetTextureAutoMipmapping();
  Texture* t = g_readResult;
  g_readResult = nullptr;
  return t;
}

TEST_F(TextureTest, ReadCallbackResultJoinsTheCurrentDictionary) {
  SetTextureReadCallback(ScriptedRead);
  g_readResult = named("fresh");
  Texture* texture = ReadTexture("fresh", nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->dictionary, GetCurrentTextureDictionary());
  // The prepared texture is used up, so the callback returns null and the read reports that
  // nothing was found.
  EXPECT_EQ(ReadTexture("missing", nullptr), nullptr);
  EXPECT_EQ(lastError(), ErrTextureNotFound);
  // Gives back the reference that came with the prepared texture; the dictionary keeps its own.
  ReleaseTexture(texture);
}

// Levels 1 to 15 add an m and one hex digit, so 10 becomes ma. Level 0 and level 16 leave the
// names alone and still succeed, and an empty mask name stays empty.
TEST_F(TextureTest, MipLevelNamesAppendMAndTheHexDigit) {
  struct Case {
    std::uint8_t level;
    const char *mask, *name, *maskOut;
  } cases[] = {{1, "", "grassm1", ""},
               {10, "msk", "grassma", "mskma"},
               {15, "", "grassmf", ""},
               {0, "msk", "grass", "msk"},
               {16, "msk", "grass", "msk"}};
  for (const Case& c : cases) {
    // The names are changed in place, so both buffers have room to spare and are filled again for
    // each case.
    char name[256] = "grass", mask[256];
    std::strcpy(mask, c.mask);
    EXPECT_TRUE(MakeMipLevelNames(name, mask, c.level, kRasterTypeTexture));
    EXPECT_STREQ(name, c.name);
    EXPECT_STREQ(mask, c.maskOut);
  }
}

TEST_F(TextureTest, TextureChunkSizesAndStructWord) {
  Texture* ball = named("ball");
  EXPECT_EQ(GetTextureChunkSize(ball), 64u);
  ball->filterAddressing = 0x0106;
  auto bytes = Written([&](BinaryStream* s) { return WriteTextureChunk(ball, s) != nullptr; });
  // The chunk size leaves out the chunk's own 12-byte header: 64 + 12 = 76.
  ASSERT_EQ(bytes.size(), 76u);
  EXPECT_EQ(bytes[0], 6);
  EXPECT_EQ(bytes[4], 64);
  // No automatic mip levels on the raster: bit 16 says the levels are its own.
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 0x10106);
  // The same filter word on a raster with automatic mip levels, where bit 16 must stay clear.
  Texture* automatic = named("ball", kRasterTypeTexture | kRasterFormatMipmap | kRasterFormatAutoMipmap);
  automatic->filterAddressing = 0x0106;
  bytes = Written([&](BinaryStream* s) { return WriteTextureChunk(automatic, s) != nullptr; });
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 0x0106);
  ReleaseTexture(ball);
  ReleaseTexture(automatic);
}

TEST_F(TextureTest, TextureChunkReadSetsTheFlagsForItsReadAndRestoresThem) {
  SetTextureReadCallback(ScriptedRead);
  // The low byte 6 asks for mipmapping, 1 and 2 do not. Bit 16 turns the automatic levels off. In
  // the stored word an empty top digit is filled from the one beside it: 0x0106 becomes 0x1106 and
  // 0x0201 becomes 0x2201, while 0x3302 stays.
  struct Case {
    std::uint32_t word;
    bool mipmap, automatic;
    std::uint32_t stored;
  } cases[] = {{0x0106, true, true, 0x1106},
               {0x10106, true, false, 0x1106},
               {0x0201, false, false, 0x2201},
               {0x3302, false, false, 0x3302}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Texture* source = named("t");
    // Bit 16 is left out because the texture does not store it: the writer derives it from the
    // raster's format, which is set to match below.
    source->filterAddressing = c.word & 0xFFFF;
    const std::uint32_t rasterFlags =
        kRasterTypeTexture | ((c.word & 0x10000) ? kRasterFormatMipmap : kRasterFormatMipmap | kRasterFormatAutoMipmap);
    source->raster->format = static_cast<std::uint8_t>(rasterFlags >> 8);
    Reader reader(Written([&](BinaryStream* s) { return WriteTextureChunk(source, s) != nullptr; }));
    ReleaseTexture(source);
    // Both settings start as true, so a case that turns them off for its read also shows whether
    // they are put back.
    SetTextureMipmapping(true);
    SetTextureAutoMipmapping(true);
    g_readResult = named("t");
    Texture* texture = ReadTextureChunk(reader.body(kChunkTexture));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(g_mipmapSeen, c.mipmap);
    EXPECT_EQ(g_autoSeen, c.automatic);
    EXPECT_EQ(texture->filterAddressing, c.stored);
    EXPECT_TRUE(GetTextureMipmapping());
    EXPECT_TRUE(GetTextureAutoMipmapping());
    // A texture found in a dictionary keeps its own word.
    Reader again(reader.bytes);
    Texture* found = ReadTextureChunk(again.body(kChunkTexture));
    // ScriptedRead has nothing more to give, so this texture can only come from the current
    // dictionary.
    EXPECT_EQ(found, texture);
    ReleaseTexture(found);
    ReleaseTexture(texture);
    // Each case needs a dictionary without a texture named t; otherwise the next read would find
    // the old one and not reach the callback.
    DestroyTextureDictionary(GetCurrentTextureDictionary());
    SetCurrentTextureDictionary(CreateTextureDictionary());
  }
  // Not found: null, flags restored, the extension skipped.
  SetTextureMipmapping(false);
  Texture* source = named("gone");
  source->filterAddressing = 0x0106;
  Reader reader(Written([&](BinaryStream* s) {
    return WriteTextureChunk(source, s) != nullptr && WriteStringChunk("after", s) != nullptr;
  }));
  ReleaseTexture(source);
  EXPECT_EQ(ReadTextureChunk(reader.body(kChunkTexture)), nullptr);
  EXPECT_TRUE(g_mipmapSeen);
  EXPECT_FALSE(GetTextureMipmapping());
  char after[16];
  // Reading the string that follows shows that the failed read still moved past the whole texture
  // chunk.
  EXPECT_STREQ(ReadStringChunk(after, &reader.stream, sizeof(after)), "after");
}

TEST_F(TextureTest, DictionaryChunkRoundTripsItsTextures) {
  TextureDictionary* empty = CreateTextureDictionary();
  EXPECT_EQ(GetTextureDictionaryChunkSize(empty), 28u);
  DestroyTextureDictionary(empty);

  TextureDictionary* dictionary = CreateTextureDictionary();
  const char* names[] = {"court", "net", "ball"};
  std::uint32_t filter = 0x1102;
  for (const char* name : names) {
    Texture* t = named(name);
    // Gives each texture a different word, so that a mix-up between textures is seen in the words
    // as well as in the names.
    t->filterAddressing = filter++;
    AddTextureToDictionary(dictionary, t);
    ReleaseTexture(t);
  }
  const std::uint32_t size = GetTextureDictionaryChunkSize(dictionary);
  // Each texture takes 36 + 12 + 12 = 60 bytes, so three of them make 28 + 180 = 208; with the
  // chunk's own header the stream holds 220.
  EXPECT_EQ(size, 28u + 3 * (36 + 12 + 12));
  Reader reader(Written([&](BinaryStream* s) { return WriteTextureDictionary(dictionary, s) != nullptr; }));
  EXPECT_EQ(reader.bytes.size(), size + 12);
  DestroyTextureDictionary(dictionary);

  TextureDictionary* current = GetCurrentTextureDictionary();
  TextureDictionary* read = ReadTextureDictionary(reader.body(kChunkTextureDictionary));
  ASSERT_NE(read, nullptr);
  // Reading a dictionary must not make it the current one.
  EXPECT_EQ(GetCurrentTextureDictionary(), current);
  // Written newest first, read back each at the head: the file's reverse.
  std::vector<std::pair<std::string, std::uint32_t>> seen;
  ForEachTextureInDictionary(
      read,
      [](Texture* t, void* data) -> Texture* {
        static_cast<std::vector<std::pair<std::string, std::uint32_t>>*>(data)->emplace_back(t->name,
                                                                                             t->filterAddressing);
        // The dictionary just read is the one holder of its textures, so destroying it below frees
        // them.
        EXPECT_EQ(t->refCount, 1);
        return t;
      },
      &seen);
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, std::uint32_t>>{{"court", 0x1102}, {"net", 0x1103}, {"ball", 0x1104}}));
  const std::size_t live = memory_.liveBlocks();
  DestroyTextureDictionary(read);
  EXPECT_LT(memory_.liveBlocks(), live);
}

TEST_F(TextureTest, BrokenDictionaryChunksReleaseWhatWasRead) {
  TextureDictionary* dictionary = CreateTextureDictionary();
  for (const char* name : {"a", "b"}) {
    Texture* t = named(name);
    AddTextureToDictionary(dictionary, t);
    ReleaseTexture(t);
  }
  const auto bytes = Written([&](BinaryStream* s) { return WriteTextureDictionary(dictionary, s) != nullptr; });
  DestroyTextureDictionary(dictionary);
  // Taken after the source dictionary is gone, so that any block a failed read leaves behind
  // raises the count.
  const std::size_t live = memory_.liveBlocks();
  // Cut anywhere after the struct: every texture already read is released.
  for (std::size_t cut = 28; cut < bytes.size(); cut += 7) {
    Reader reader(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
    EXPECT_EQ(ReadTextureDictionary(reader.body(kChunkTextureDictionary)), nullptr) << cut;
    EXPECT_EQ(memory_.liveBlocks(), live) << cut;
  }
  // A device that cannot size a texture makes the write fail.
  TextureDictionary* other = CreateTextureDictionary();
  Texture* t = named("x");
  AddTextureToDictionary(other, t);
  ReleaseTexture(t);
  // Replaces the size handler from SetUp with a refusal. The chunk size then becomes 0 and the
  // write gives null, instead of a chunk with a wrong length.
  engine_->device().setStandardResult(StdGetNativeTextureSize, false);
  EXPECT_EQ(GetTextureDictionaryChunkSize(other), 0u);
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  EXPECT_EQ(WriteTextureDictionary(other, stream), nullptr);
  CloseStream(stream, nullptr);
  DestroyTextureDictionary(other);
}

}  // namespace
