// Random bytes as a DDS file through both readers. The software reader's
// picture is written again with the project's DDS writer and read back,
// which must give the same pixels; the engine reader runs with and without
// the device's compressed formats (first byte, bit 0), and what it makes is
// locked, read and released. Every engine block allocated for the input
// must be gone afterwards.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "fuzz/support/check.h"
#include "fuzz/support/d3d8_engine.h"
#include "fuzz/support/memory_reader.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tools/ddswriter/ddswriter.h"

namespace {

using fuzz::Check;

using Reader = fuzz::MemoryReader;

void SoftwareRoundTrip(const std::uint8_t* data, std::size_t size) {
  Image* image = nullptr;
  {
    Reader reader(data, size);
    image = SoftwareDdsReader::readStream(&reader.stream);
  }
  if (image == nullptr) return;
  Check(image->depth == 32 && image->width > 0 && image->height > 0, "an accepted file gives no 32-bit picture");
  ddswriter::Picture picture{std::uint32_t(image->width), std::uint32_t(image->height), {}};
  for (std::int32_t y = 0; y < image->height; ++y) {
    const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    picture.rgba.insert(picture.rgba.end(), row, row + 4 * image->width);
  }
  const std::vector<std::uint8_t> again = ddswriter::ArgbFile(picture, true).bytes();
  Reader reader(again.data(), again.size());
  Image* back = SoftwareDdsReader::readStream(&reader.stream);
  Check(back != nullptr, "a written picture is refused");
  Check(back->width == image->width && back->height == image->height, "a written picture reads back at another size");
  for (std::int32_t y = 0; y < image->height; ++y) {
    Check(std::memcmp(back->pixels + std::size_t(y) * back->stride, image->pixels + std::size_t(y) * image->stride,
                      std::size_t(image->width) * 4) == 0,
          "a written picture reads back in other colours");
  }
  DestroyImage(back);
  DestroyImage(image);
}

void EngineRead(const std::uint8_t* data, std::size_t size, bool noDxt) {
  d3d8test::ForceNoDxt(noDxt);
  Texture* texture = nullptr;
  {
    Reader reader(data, size);
    texture = ReadDdsStream("fuzz", &reader.stream);
  }
  d3d8test::ForceNoDxt(false);
  if (texture == nullptr) return;
  Raster* raster = texture->raster;
  Check(raster != nullptr && raster->width > 0 && raster->height > 0, "a texture without a raster");
  const std::int32_t levels = GetRasterMipLevelCount(raster);
  Check(levels >= 1, "a texture raster without levels");
  for (std::int32_t i = 0; i < levels; ++i) {
    if (LockRaster(raster, static_cast<std::uint32_t>(i), kRasterLockRead) != nullptr) UnlockRaster(raster);
  }
  ReleaseTexture(texture);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::D3D8Engine engine;
  if (!engine.ok() || size < 1 || size > (1u << 20)) return 0;
  const std::size_t live = engine.memory().liveBlocks();
  SoftwareRoundTrip(data + 1, size - 1);
  EngineRead(data + 1, size - 1, (data[0] & 1) != 0);
  Check(engine.memory().liveBlocks() == live, "engine blocks left behind by a read");
  return 0;
}
