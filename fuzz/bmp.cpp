// Random bytes through the BMP reader. A picture it accepts is written again
// with the engine's writer and read back, which must give the same colours;
// every engine block allocated for the input must be gone afterwards.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"

namespace {

using fuzz::Check;

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{{}, kEngineDirectAllocation, test_support::TestMemory::table()};
};

Image* ReadBytes(const std::uint8_t* data, std::uint32_t size) {
  StreamMemory memory{const_cast<std::uint8_t*>(data), size};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  Image* image = ReadBmpImageFromStream(&stream);
  CloseStream(&stream, nullptr);
  return image;
}

const std::uint8_t* Colour(const Image* image, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
  if (image->depth == 32) return row + 4 * x;
  return image->palette + 4 * (row[x] & (image->depth == 4 ? 0x0F : 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine e;
  if (!e.engine.ok() || size > (1u << 20)) return 0;
  const std::size_t live = e.memory.liveBlocks();
  Image* image = ReadBytes(data, static_cast<std::uint32_t>(size));
  if (image != nullptr) {
    Check(image->width > 0 && image->height > 0, "an accepted picture has no pixels");
    Check(image->depth == 4 || image->depth == 8 || image->depth == 32, "an accepted picture of another depth");
    // Written through a stream that appends to a vector: a memory stream grows
    // by small steps, which costs more than the read for the largest pictures.
    std::vector<std::uint8_t> written;
    StreamCustom sink{nullptr, nullptr,
                      [](void* data, const void* bytes, std::uint32_t length) -> std::int32_t {
                        auto* out = static_cast<std::vector<std::uint8_t>*>(data);
                        out->insert(out->end(), static_cast<const std::uint8_t*>(bytes),
                                    static_cast<const std::uint8_t*>(bytes) + length);
                        return 1;
                      },
                      nullptr, &written};
    BinaryStream* out = OpenStream(kStreamCustom, kStreamWrite, &sink);
    Check(WriteBmpImageToStream(image, out, 1) == image, "an accepted picture cannot be written");
    CloseStream(out, nullptr);
    Image* again = ReadBytes(written.data(), static_cast<std::uint32_t>(written.size()));
    Check(again != nullptr, "a written picture is refused");
    Check(again->width == image->width && again->height == image->height && again->depth == 32,
          "a written picture reads back at another size");
    for (std::int32_t y = 0; y < image->height; ++y) {
      for (std::int32_t x = 0; x < image->width; ++x) {
        const std::uint8_t* a = Colour(image, x, y);
        const std::uint8_t* b = Colour(again, x, y);
        Check(std::memcmp(a, b, 3) == 0 && b[3] == 255, "a written picture reads back in other colours");
      }
    }
    DestroyImage(again);
    DestroyImage(image);
  }
  Check(e.memory.liveBlocks() == live, "engine blocks left behind by a read");
  return 0;
}
