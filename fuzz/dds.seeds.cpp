// Seeds of dds: files from the project's DDS writer, each once for the
// device with compressed formats (first byte 0) and once without (1).
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/ddswriter/ddswriter.h"

namespace {

// Fills the picture row by row in RGBA order. Red and green rise without reaching 255 (at w = 16
// the last column gets 15 * 255 / 16 = 239), and alpha is 0 on every third diagonal and 200
// elsewhere.
ddswriter::Picture Gradient(std::uint32_t w, std::uint32_t h) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      p.rgba.insert(p.rgba.end(), {std::uint8_t(x * 255 / w), std::uint8_t(y * 255 / h), std::uint8_t(x ^ y),
                                   std::uint8_t((x + y) % 3 == 0 ? 0 : 200)});
    }
  }
  return p;
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  struct File {
    const char* name;
    ddswriter::DdsFile file;
  };
  // The sides of 5x3 and 30x30 are not multiples of 4, so DXT blocks at their edges are only
  // partly covered: 5x3 needs 2 by 1 blocks.
  std::vector<File> files = {
      {"dxt1_mips", ddswriter::DxtFile(1, Gradient(16, 16), 5)},
      {"dxt1_5x3", ddswriter::DxtFile(1, Gradient(5, 3))},
      {"dxt3_mips", ddswriter::DxtFile(3, Gradient(8, 8), 4)},
      {"dxt5_30x30", ddswriter::DxtFile(5, Gradient(30, 30), 2)},
      {"argb_mips", ddswriter::ArgbFile(Gradient(8, 4), true, 4)},
      {"xrgb", ddswriter::ArgbFile(Gradient(3, 5), false)},
  };
  for (const File& f : files) {
    const std::vector<std::uint8_t> bytes = f.file.bytes();
    seeds.add(std::string(f.name) + "_device", {0}, bytes);
    seeds.add(std::string(f.name) + "_no_dxt", {1}, bytes);
  }
}
