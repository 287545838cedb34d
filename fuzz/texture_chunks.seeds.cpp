// Seeds of texture_chunks: a texture chunk (first byte 0), dictionaries of
// textures in several formats and with mip levels, compressed ones among
// them (1), and native texture chunks alone (2), written by the engine's
// writers on the real device.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "fuzz/support/d3d8_engine.h"
#include "fuzz/support/seeds.h"
#include "tools/ddswriter/ddswriter.h"

namespace {

// Runs write on a new memory stream and gives the bytes it put there. Closing the stream hands
// over its buffer, which is freed once copied.
template <typename Write>
std::vector<std::uint8_t> Written(Write write) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  write(stream);
  StreamMemory out{};
  CloseStream(stream, &out);
  std::vector<std::uint8_t> bytes(out.start, out.start + out.length);
  EngineFree(out.start);
  return bytes;
}

// Makes a texture of the given raster format from a 32-bit image. The copy into the raster does
// the conversion, so the image can be destroyed straight after it.
Texture* Filled(const char* name, std::int32_t w, std::int32_t h, std::uint32_t flags) {
  Raster* raster = CreateRaster(w, h, 0, kRasterTypeTexture | flags);
  Image* image = CreateImage(w, h, 32);
  AllocateImagePixels(image);
  // The product is cut to a byte, so i = 9 gives 261 - 256 = 5. As 29 is odd, the pattern repeats
  // only after 256 bytes.
  for (std::int32_t i = 0; i < image->stride * h; ++i) image->pixels[i] = static_cast<std::uint8_t>(i * 29);
  CopyImageToRaster(raster, image);
  DestroyImage(image);
  Texture* texture = CreateTexture(raster);
  SetTextureName(texture, name);
  return texture;
}

Texture* FromDds(const char* name, const ddswriter::DdsFile& file) {
  std::vector<std::uint8_t> bytes = file.bytes();
  // The stream is given a pointer into bytes, so that vector must stay alive and unchanged until
  // the stream is closed.
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  Texture* texture = ReadDdsStream(name, &stream);
  CloseStream(&stream, nullptr);
  return texture;
}

// Four bytes a pixel, so 8 by 8 takes 256 bytes, filled with a wrapping pattern: i = 37 gives 259
// - 256 = 3.
ddswriter::Picture Picture(std::uint32_t w, std::uint32_t h) {
  ddswriter::Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<std::uint8_t>(i * 7);
  return p;
}

}  // namespace

// If the engine does not start no seed is added, and the seed program then ends with an error.
void fuzz::WriteSeeds(Seeds& seeds) {
  fuzz::D3D8Engine engine;
  if (!engine.ok()) return;
  Texture* ball = Filled("ball", 4, 4, kRasterFormat8888);
  ball->filterAddressing = 0x0106;
  SetTextureMaskName(ball, "ballmask");
  seeds.add("texture", {0}, Written([&](BinaryStream* s) { WriteTextureChunk(ball, s); }));

  std::vector<Texture*> textures = {
      ball,
      Filled("court", 16, 8, kRasterFormat565 | kRasterFormatMipmap),
      Filled("net", 8, 8, kRasterFormat4444),
      Filled("pad", 5, 3, kRasterFormat1555),
      FromDds("dust", ddswriter::DxtFile(1, Picture(8, 8), 4)),
      FromDds("shine", ddswriter::DxtFile(5, Picture(4, 4))),
  };
  TextureDictionary* dictionary = CreateTextureDictionary();
  for (Texture* t : textures) {
    // A DDS file that could not be read leaves a null pointer in the list.
    if (t == nullptr) continue;
    AddTextureToDictionary(dictionary, t);
    std::int32_t size = 0;
    // The size is needed first because it goes into the chunk header, which is written ahead of
    // the texture's data and its plug-in data.
    if (GetNativeTextureSize(&size, t, 0)) {
      seeds.add(std::string("native_") + t->name, {2}, Written([&](BinaryStream* s) {
                  WriteChunkHeader(s, kChunkNativeTexture, static_cast<std::uint32_t>(size) + 12, kChunkWriteVersion,
                                   kChunkWriteBuild);
                  WriteNativeTexture(s, t, size);
                  WritePluginData(&g_texturePluginRegistry, s, t);
                }));
    }
    // The loop is done with t here; the dictionary seed below reaches the textures through the
    // dictionary.
    ReleaseTexture(t);
  }
  seeds.add("dictionary", {1}, Written([&](BinaryStream* s) { WriteTextureDictionary(dictionary, s); }));
  TextureDictionary* empty = CreateTextureDictionary();
  seeds.add("dictionary_empty", {1}, Written([&](BinaryStream* s) { WriteTextureDictionary(empty, s); }));
  // Both dictionaries must go before the engine, which is destroyed when this function returns.
  DestroyTextureDictionary(empty);
  DestroyTextureDictionary(dictionary);
}
