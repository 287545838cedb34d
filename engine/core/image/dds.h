// DirectDraw surface files (.dds): the header, the DXT1 to DXT5 block
// decoders, and the software reader that decodes the top level of a DXT1,
// DXT3, DXT5 or 32-bit file into a 32-bit picture.
#pragma once

#include <cstddef>
#include <cstdint>

struct BinaryStream;
struct Image;

inline constexpr std::uint32_t kDdsMagic = 0x20534444;  // "DDS "
inline constexpr std::uint32_t kDdsHeaderSize = 124;

// Header flags.
inline constexpr std::uint32_t kDdsFlagCaps = 0x1;
inline constexpr std::uint32_t kDdsFlagHeight = 0x2;
inline constexpr std::uint32_t kDdsFlagWidth = 0x4;
inline constexpr std::uint32_t kDdsFlagPitch = 0x8;
inline constexpr std::uint32_t kDdsFlagPixelFormat = 0x1000;
inline constexpr std::uint32_t kDdsFlagMipMapCount = 0x20000;
inline constexpr std::uint32_t kDdsFlagLinearSize = 0x80000;
// Pixel-format flags.
inline constexpr std::uint32_t kDdsPixelAlpha = 0x1;
inline constexpr std::uint32_t kDdsPixelFourCC = 0x4;
inline constexpr std::uint32_t kDdsPixelRgb = 0x40;

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
  return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
         (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}
inline constexpr std::uint32_t kFourCCDxt1 = MakeFourCC('D', 'X', 'T', '1');
inline constexpr std::uint32_t kFourCCDxt2 = MakeFourCC('D', 'X', 'T', '2');
inline constexpr std::uint32_t kFourCCDxt3 = MakeFourCC('D', 'X', 'T', '3');
inline constexpr std::uint32_t kFourCCDxt4 = MakeFourCC('D', 'X', 'T', '4');
inline constexpr std::uint32_t kFourCCDxt5 = MakeFourCC('D', 'X', 'T', '5');

struct DdsPixelFormat {
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t fourCC;
  std::uint32_t rgbBitCount;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask;
};

struct DdsHeader {
  std::uint32_t size;
  std::uint32_t flags;
  std::uint32_t height;
  std::uint32_t width;
  std::uint32_t pitchOrLinearSize;
  std::uint32_t depth;
  std::uint32_t mipMapCount;
  std::uint32_t reserved[11];
  DdsPixelFormat pixelFormat;
  std::uint32_t caps[4];
  std::uint32_t reserved2;
};
static_assert(sizeof(DdsHeader) == kDdsHeaderSize);

// Largest side either reader accepts.
inline constexpr std::uint32_t kDdsMaxSide = 8192;

// The magic and the header, little-endian; false on a short read or
// another magic.
bool ReadDdsHeader(BinaryStream* stream, DdsHeader* header);
// The same from bytes (128 or more); for the readers' tests and the fuzzer.
bool ParseDdsHeader(const std::uint8_t* bytes, std::size_t size, DdsHeader* header);

// 1 for DXT1, 2 and 3 for DXT2/DXT3, 4 and 5 for DXT4/DXT5, 0 otherwise.
std::int32_t DxtIndex(std::uint32_t fourCC);
// Bytes of the blocks of one level: whole 4 x 4 blocks covering it.
std::uint64_t DxtLevelSize(std::int32_t dxt, std::uint32_t width, std::uint32_t height);

// Decode width x height texels (rows of width RGBA pixels) from the blocks
// covering them, DxtLevelSize bytes; texels of partial edge blocks that lie
// outside are dropped. DecodeDxt1 is true when a texel was transparent.
bool DecodeDxt1(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks);
void DecodeDxt3(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks);
void DecodeDxt5(std::int32_t width, std::int32_t height, std::uint8_t* pixels, const std::uint8_t* blocks);
// By index (1 to 5); true for a transparent DXT1 texel.
bool DecodeDxt(std::int32_t dxt, std::int32_t width, std::int32_t height, std::uint8_t* pixels,
               const std::uint8_t* blocks);
// True when some DXT1 block of the level uses its transparent colour on a
// texel inside the level.
bool Dxt1LevelHasAlpha(std::uint32_t width, std::uint32_t height, const std::uint8_t* blocks);

// The image reader registered for "dds" on a device without compressed
// textures.
class SoftwareDdsReader {
 public:
  static Image* read(const char* path);
  static Image* readStream(BinaryStream* stream);
  // 0 accepted, -1 refused.
  static int checkHeader(const DdsHeader& header);
  // Bytes of the top level the reader takes.
  static std::uint64_t dataSize(const DdsHeader& header);
  static void convert(const DdsHeader& header, const std::uint8_t* data, std::uint8_t* pixels);
  static void decodeDxt1(const DdsHeader& header, const std::uint8_t* blocks, std::uint8_t* pixels);
  static void decodeDxt3(const DdsHeader& header, const std::uint8_t* blocks, std::uint8_t* pixels);
  static void decodeDxt5(const DdsHeader& header, const std::uint8_t* blocks, std::uint8_t* pixels);
  static void decodeDxt5Alpha(std::uint8_t* pixels, const std::uint8_t* alphaBlock, std::int32_t rowLength,
                              std::uint32_t colourMask);
};
