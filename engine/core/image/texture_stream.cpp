// The texture chunk (type 6) and the texture dictionary chunk (type 22),
// whose textures are the device's native texture chunks (type 21).
#include <cstring>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"

namespace {

constexpr std::uint32_t kStructSize = 4;
constexpr std::uint32_t kNameBuffer = 128;
// Lies just above the 16 bits kept in filterAddressing, so it shares their word without touching
// them; ReadTextureChunk masks it off again.
constexpr std::uint32_t kOwnMipLevelsBit = 0x10000;

bool CallDevice(StandardFunctionSlot slot, void* first, void* second, std::int32_t third) {
  return GetEngineInstance()->standardFunctions[slot](first, second, third) != 0;
}

// The 4-byte struct of chunks 6 and 22; a longer struct has its excess
// skipped, a shorter one is refused.
bool ReadStructWord(BinaryStream* stream, std::uint32_t* word) {
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkStruct, &length, &version)) return false;
  if (length < kStructSize) {
    return SetError(ErrShortRead);
  }
  std::uint8_t bytes[4];
  if (ReadStream(stream, bytes, 4) != 4) return false;
  *word = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) | (std::uint32_t(bytes[2]) << 16) |
          (std::uint32_t(bytes[3]) << 24);
  // The excess is skipped so that the next chunk search starts at a header and not in the middle
  // of this struct.
  return length == kStructSize || SkipStream(stream, length - kStructSize) != nullptr;
}

BinaryStream* WriteWord(BinaryStream* stream, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return WriteStream(stream, bytes, 4);
}

// False without a raster or when the raster has the automatic mipmap flag; the bit then stays
// clear, and reading turns automatic mipmapping on if the filter is a mipmapped one.
bool HasOwnMipLevels(const Texture* texture) {
  return texture->raster != nullptr && (GetRasterFormat(texture->raster) & kRasterFormatAutoMipmap) == 0;
}

// Whether the device can give the native size of every texture; the sizes
// are summed into *total.
struct NativeSizes {
  std::uint64_t total;
  bool ok;
};

Texture* AddNativeSize(Texture* texture, void* data) {
  auto* sizes = static_cast<NativeSizes*>(data);
  std::int32_t size = 0;
  if (!CallDevice(StdGetNativeTextureSize, &size, texture, 0) || size <= 0) {
    sizes->ok = false;
    return nullptr;
  }
  const std::int32_t plugins = GetPluginDataSize(&g_texturePluginRegistry, texture);
  // Two headers per texture: the native chunk's own and that of the plug-in data inside it. A
  // native size of 1000 with 20 plug-in bytes adds 1000 + 12 + 20 + 12 = 1044. The 64-bit sum lets
  // GetTextureDictionaryChunkSize notice a total too large for a length field.
  sizes->total += std::uint64_t(size) + kChunkHeaderSize + std::uint64_t(plugins) + kChunkHeaderSize;
  return texture;
}

struct WriteContext {
  BinaryStream* stream;
  bool ok;
};

Texture* WriteNative(Texture* texture, void* data) {
  auto* context = static_cast<WriteContext*>(data);
  std::int32_t size = 0;
  if (!CallDevice(StdGetNativeTextureSize, &size, texture, 0) || size <= 0) {
    context->ok = false;
    return nullptr;
  }
  const std::int32_t plugins = GetPluginDataSize(&g_texturePluginRegistry, texture);
  // Leaves out the chunk's own header but counts the plug-in data's: 1032 where AddNativeSize
  // added 1044. The 32-bit sum has room because WriteTextureDictionary has already refused a total
  // that does not fit.
  const std::uint32_t length =
      static_cast<std::uint32_t>(size) + kChunkHeaderSize + static_cast<std::uint32_t>(plugins);
  context->ok = WriteChunkHeader(context->stream, kChunkNativeTexture, length, kChunkWriteVersion, kChunkWriteBuild) &&
                CallDevice(StdWriteNativeTexture, context->stream, texture, size) &&
                WritePluginData(&g_texturePluginRegistry, context->stream, texture) != nullptr;
  return context->ok ? texture : nullptr;
}

}  // namespace

// Texture chunk -------------------------------------------------------------------

std::uint32_t GetTextureChunkSize(const Texture* texture) {
  const std::uint32_t name = static_cast<std::uint32_t>(std::strlen(texture->name)) & ~3u;
  const std::uint32_t mask = static_cast<std::uint32_t>(std::strlen(texture->maskName)) & ~3u;
  return 60 + name + mask + static_cast<std::uint32_t>(GetPluginDataSize(&g_texturePluginRegistry, texture));
}

Texture* WriteTextureChunk(const Texture* texture, BinaryStream* stream) {
  std::uint32_t word = texture->filterAddressing;
  if (HasOwnMipLevels(texture)) word |= kOwnMipLevelsBit;
  // The steps run in file order and stop at the first failure; what went out before it stays in
  // the stream. Together they must write as many bytes as GetTextureChunkSize has put in the
  // header.
  if (WriteChunkHeader(stream, kChunkTexture, GetTextureChunkSize(texture), kChunkWriteVersion, kChunkWriteBuild) ==
          nullptr ||
      WriteChunkHeader(stream, kChunkStruct, kStructSize, kChunkWriteVersion, kChunkWriteBuild) == nullptr ||
      WriteWord(stream, word) == nullptr || WriteStringChunk(texture->name, stream) == nullptr ||
      WriteStringChunk(texture->maskName, stream) == nullptr ||
      WritePluginData(&g_texturePluginRegistry, stream, texture) == nullptr) {
    return nullptr;
  }
  return const_cast<Texture*>(texture);
}

// Expects the stream just after the texture chunk's own header. The word has the filter in its low
// byte and two addressing fields of four bits above it; a zero upper field is filled from the
// lower, so 0x0102 becomes 0x1102.
Texture* ReadTextureChunk(BinaryStream* stream) {
  std::uint32_t word = 0;
  if (!ReadStructWord(stream, &word)) return nullptr;
  // One addressing mode for both directions
  if ((word & 0xF000) == 0) word |= (word & 0x0F00) << 4;
  char name[kNameBuffer];
  char mask[kNameBuffer];
  // Both strings are cut to 127 characters and a terminator, but ReadStringChunk consumes their
  // chunks whole, so the stream stays in step.
  if (ReadStringChunk(name, stream, kNameBuffer) == nullptr || ReadStringChunk(mask, stream, kNameBuffer) == nullptr) {
    return nullptr;
  }
  // The module flags hold only while this texture is read, on every path.
  const bool mipmapping = GetTextureMipmapping();
  const bool autoMipmapping = GetTextureAutoMipmapping();
  const std::uint32_t filter = word & 0xFF;
  // Filter values 3 to 6 count as mipmapped. The word 0x1106 turns both flags on, 0x11106 has the
  // own-levels bit and turns automatic mipmapping off, and 0x1102 turns both off.
  const bool mipmapped = filter >= 3 && filter <= 6;
  SetTextureMipmapping(mipmapped);
  SetTextureAutoMipmapping(mipmapped && (word & kOwnMipLevelsBit) == 0);
  bool justRead = false;
  Texture* texture = ReadTextureReporting(name, mask, &justRead);
  SetTextureMipmapping(mipmapping);
  SetTextureAutoMipmapping(autoMipmapping);
  if (texture == nullptr) {
    // The plug-in data is passed over even without a texture, so that the stream is not left
    // standing in front of it.
    SkipPluginData(stream);
    return nullptr;
  }
  // A texture not reported as just read keeps its own filter and addressing.
  if (justRead) texture->filterAddressing = word & 0xFFFF;
  if (ReadPluginData(&g_texturePluginRegistry, stream, texture) == nullptr) {
    ReleaseTexture(texture);
    return nullptr;
  }
  return texture;
}

// Dictionary chunk -------------------------------------------------------------------

std::uint32_t GetTextureDictionaryChunkSize(const TextureDictionary* dictionary) {
  NativeSizes sizes{0, true};
  ForEachTextureInDictionary(const_cast<TextureDictionary*>(dictionary), AddNativeSize, &sizes);
  if (!sizes.ok) return 0;
  const std::uint64_t total = 16 + sizes.total +
                              std::uint64_t(GetPluginDataSize(&g_textureDictionaryPluginRegistry, dictionary)) +
                              kChunkHeaderSize;
  return total > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(total);
}

TextureDictionary* WriteTextureDictionary(const TextureDictionary* dictionary, BinaryStream* stream) {
  auto* d = const_cast<TextureDictionary*>(dictionary);
  // The length goes out ahead of the textures, so their sizes are gathered first; a texture the
  // device cannot size ends the write before a byte reaches the stream.
  const std::uint32_t size = GetTextureDictionaryChunkSize(dictionary);
  if (size == 0) return nullptr;
  std::int32_t count = 0;
  // Called through its own type: a cast of the generic counter is undefined behaviour.
  ForEachTextureInDictionary(
      d, [](Texture* texture, void* counter) { return static_cast<Texture*>(CountObjectCallback(texture, counter)); },
      &count);
  if (WriteChunkHeader(stream, kChunkTextureDictionary, size, kChunkWriteVersion, kChunkWriteBuild) == nullptr ||
      WriteChunkHeader(stream, kChunkStruct, kStructSize, kChunkWriteVersion, kChunkWriteBuild) == nullptr ||
      WriteWord(stream, static_cast<std::uint32_t>(count)) == nullptr) {
    return nullptr;
  }
  // Starts as true so that a dictionary without textures, for which WriteNative does not run,
  // still succeeds.
  WriteContext context{stream, true};
  ForEachTextureInDictionary(d, WriteNative, &context);
  if (!context.ok || WritePluginData(&g_textureDictionaryPluginRegistry, stream, dictionary) == nullptr) return nullptr;
  return d;
}

// Expects the stream just after the dictionary chunk's own header. One failing texture gives up
// the whole dictionary, so the caller gets a complete one or null.
TextureDictionary* ReadTextureDictionary(BinaryStream* stream) {
  std::uint32_t count = 0;
  if (!ReadStructWord(stream, &count)) return nullptr;
  TextureDictionary* dictionary = CreateTextureDictionary();
  if (dictionary == nullptr) return nullptr;
  bool ok = true;
  for (std::uint32_t i = 0; ok && i < count; ++i) {
    std::uint32_t length = 0, version = 0;
    Texture* texture = nullptr;
    ok = FindChunk(stream, kChunkNativeTexture, &length, &version) &&
         CallDevice(StdReadNativeTexture, stream, &texture, static_cast<std::int32_t>(length)) && texture != nullptr;
    if (!ok) break;
    // The dictionary takes over the reference the read gave.
    if (ReadPluginData(&g_texturePluginRegistry, stream, texture) == nullptr) {
      // The texture is not in the dictionary yet, so destroying the dictionary below would not
      // drop this reference.
      ReleaseTexture(texture);
      ok = false;
      break;
    }
    AddTextureToDictionary(dictionary, texture);
    ReleaseTexture(texture);
  }
  if (ok) ok = ReadPluginData(&g_textureDictionaryPluginRegistry, stream, dictionary) != nullptr;
  if (!ok) {
    DestroyTextureDictionary(dictionary);
    return nullptr;
  }
  return dictionary;
}
