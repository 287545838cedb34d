// Random chunk streams through the texture chunk, the texture dictionary
// chunk and the native texture chunk readers, on the real device. The first
// byte chooses the reader (0, 1, 2 by its value modulo 3); the rest is a
// chunk stream in which the reader's chunk is found. What was read is
// written again with the engine's writers and read back, which must give the
// same textures; every engine block allocated for the input must be gone.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "fuzz/support/check.h"
#include "fuzz/support/d3d8_engine.h"
#include "fuzz/support/memory_reader.h"

namespace {

using fuzz::Check;

using Reader = fuzz::MemoryReader;

// Ends a memory write stream and gives its bytes. Closing it with a StreamMemory hands over the
// buffer, which is copied and then freed with the engine's own allocator; otherwise it would count
// as a live block in the check at the end of the run. The stream must not be used afterwards.
std::vector<std::uint8_t> Taken(BinaryStream* stream) {
  StreamMemory out{};
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

// Texture chunks name textures that the read callback makes up.
Texture* MadeUp(const char* name, const char* mask) {
  Raster* raster = CreateRaster(2, 2, 0, kRasterTypeTexture);
  if (raster == nullptr) return nullptr;
  Texture* texture = CreateTexture(raster);
  if (texture == nullptr) {
    // No texture owns the raster yet, so it has to be freed here.
    DestroyRaster(raster);
    return nullptr;
  }
  SetTextureName(texture, name);
  SetTextureMaskName(texture, mask);
  return texture;
}

// What a texture must keep through writing and reading: names, filter and addressing word, raster
// format, level count and size. Pixels are not compared.
struct Summary {
  std::string name, mask;
  std::uint32_t filter = 0, format = 0;
  std::int32_t levels = 0, width = 0, height = 0;
  bool operator==(const Summary&) const = default;
};

// A texture without a raster keeps zeros in the raster fields, so it equals only another whose
// fields are zero too.
Summary Summarise(const Texture* t) {
  Summary s{t->name, t->maskName, t->filterAddressing, 0, 0, 0, 0};
  if (t->raster != nullptr) {
    s.format = GetRasterFormat(t->raster);
    s.levels = GetRasterMipLevelCount(t->raster);
    s.width = t->raster->width;
    s.height = t->raster->height;
  }
  return s;
}

std::vector<Summary> SummariseAll(TextureDictionary* dictionary) {
  std::vector<Summary> all;
  ForEachTextureInDictionary(
      dictionary,
      [](Texture* t, void* data) -> Texture* {
        // The lambda captures nothing, as it is passed as a plain function, so the vector travels
        // through the data pointer.
        static_cast<std::vector<Summary>*>(data)->push_back(Summarise(t));
        return t;
      },
      &all);
  return all;
}

// Reads a texture by name, writes it and reads it again. MadeUp would create a new texture for
// each call, so getting the same pointer back shows that the second read found the first one's
// texture in the current dictionary. Each of the two reads is matched by a release, though both
// pointers are equal.
void TextureChunk(const std::uint8_t* data, std::size_t size) {
  Texture* texture = nullptr;
  {
    Reader reader(data, size);
    if (!reader.find(kChunkTexture)) return;
    texture = ReadTextureChunk(&reader.stream);
  }
  if (texture == nullptr) return;
  BinaryStream* out = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  Check(WriteTextureChunk(texture, out) != nullptr, "a read texture chunk cannot be written");
  const std::vector<std::uint8_t> again = Taken(out);
  Reader reader(again.data(), again.size());
  Check(reader.find(kChunkTexture), "a written texture chunk is not found");
  Texture* back = ReadTextureChunk(&reader.stream);
  Check(back == texture, "a written texture chunk names another texture");
  ReleaseTexture(back);
  ReleaseTexture(texture);
}

// Writes a read dictionary and compares the textures of both in order. A dictionary that the
// writer refuses is accepted here, but its stream is still closed and its buffer freed through
// Taken before the result is looked at.
void DictionaryChunk(const std::uint8_t* data, std::size_t size) {
  TextureDictionary* dictionary = nullptr;
  {
    Reader reader(data, size);
    if (!reader.find(kChunkTextureDictionary)) return;
    dictionary = ReadTextureDictionary(&reader.stream);
  }
  if (dictionary == nullptr) return;
  BinaryStream* out = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  const bool written = WriteTextureDictionary(dictionary, out) != nullptr;
  const std::vector<std::uint8_t> again = Taken(out);
  if (written) {
    Reader reader(again.data(), again.size());
    Check(reader.find(kChunkTextureDictionary), "a written dictionary is not found");
    TextureDictionary* back = ReadTextureDictionary(&reader.stream);
    Check(back != nullptr, "a written dictionary is refused");
    // Read back at the head each time: the order turns round with every write.
    std::vector<Summary> first = SummariseAll(dictionary), second = SummariseAll(back);
    // Textures a, b, c come back as c, b, a, so one reversal makes the lists comparable.
    std::reverse(second.begin(), second.end());
    Check(first == second, "a written dictionary reads back with other textures");
    DestroyTextureDictionary(back);
  }
  DestroyTextureDictionary(dictionary);
}

// Takes one native texture through its size, its writer and its reader. A refused input ends the
// run early, and the leak check in the caller still applies to it.
void NativeChunk(const std::uint8_t* data, std::size_t size) {
  Texture* texture = nullptr;
  {
    Reader reader(data, size);
    if (!reader.find(kChunkNativeTexture)) return;
    if (!ReadNativeTexture(&reader.stream, &texture, 0)) return;
  }
  Check(texture != nullptr && texture->raster != nullptr, "a native texture without its raster");
  std::int32_t nativeSize = 0;
  Check(GetNativeTextureSize(&nativeSize, texture, 0), "a read native texture has no size");
  BinaryStream* out = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  Check(WriteNativeTexture(out, texture, nativeSize), "a read native texture cannot be written");
  const std::vector<std::uint8_t> again = Taken(out);
  Check(again.size() == std::size_t(nativeSize), "a native texture of another size than it says");
  // No find here, unlike in the other two readers: WriteNativeTexture puts out the body without a
  // chunk header, so reading starts at the first byte.
  Reader reader(again.data(), again.size());
  Texture* back = nullptr;
  Check(ReadNativeTexture(&reader.stream, &back, 0), "a written native texture is refused");
  Check(Summarise(back) == Summarise(texture), "a written native texture reads back as another");
  ReleaseTexture(back);
  ReleaseTexture(texture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::D3D8Engine engine;
  // Set once, after the engine above it has started. If either step failed this stays false and
  // each input is skipped.
  static const bool callback = engine.ok() && SetTextureReadCallback(MadeUp);
  if (!callback || size < 1 || size > (1u << 20)) return 0;
  const std::size_t live = engine.memory().liveBlocks();
  // The selector byte is not part of the stream: a first byte of 5 gives 2, the native reader,
  // which starts at the second byte.
  switch (data[0] % 3) {
    case 0: TextureChunk(data + 1, size - 1); break;
    case 1: DictionaryChunk(data + 1, size - 1); break;
    default: NativeChunk(data + 1, size - 1); break;
  }
  // Textures read by name stay in the current dictionary until it goes.
  DestroyTextureDictionary(GetCurrentTextureDictionary());
  // The next input needs a current dictionary to read into. The empty one also replaces, in the
  // block count, the one that was current when live was taken.
  SetCurrentTextureDictionary(CreateTextureDictionary());
  Check(engine.memory().liveBlocks() == live, "engine blocks left behind by a read");
  return 0;
}
