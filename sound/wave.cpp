#include "sound/wave.h"

#include <cstring>

namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The first offset i with the four bytes of `mark` at i and i + 4 <= length.
std::size_t find(std::span<const std::uint8_t> data, const char* mark) {
  for (std::size_t i = 0; i + 4 <= data.size(); ++i)
    if (std::memcmp(data.data() + i, mark, 4) == 0) return i;
  return data.size();
}

}  // namespace

SondrelParseResult ParseWave(std::span<const std::uint8_t> data, WaveHeader& header) {
  const std::size_t length = data.size();
  if (length < 4 || std::memcmp(data.data(), "RIFF", 4) != 0) return SN_PARSE_FAILED_NORIFFMARK;
  const std::size_t i = find(data, "WAVE");
  if (i == length) return SN_PARSE_FAILED_NOWAVEMARK;
  // "fmt ", its size and the six PCM fields end 28 bytes after "WAVE".
  if (i + 8 > length || std::memcmp(data.data() + i + 4, "fmt ", 4) != 0) return SN_PARSE_FAILED_NOfmtMARK;
  if (i + 28 > length) return SN_PARSE_FAILED_NOfmtMARK;
  const std::uint8_t* f = data.data() + i + 8;
  WaveHeader h{};
  h.fmtSize = u32(f);
  h.formatTag = u16(f + 4);
  h.channels = u16(f + 6);
  h.samplesPerSecond = u32(f + 8);
  h.averageBytesPerSecond = u32(f + 12);
  h.blockAlign = u16(f + 16);
  h.bitsPerSample = u16(f + 18);
  if (h.formatTag != 1) return SN_PARSE_FAILED_NOTPCMWAVEDATA;
  const std::size_t j = find(data, "data");
  // The size must be there and the sample bytes must start inside the part read.
  if (j == length || j + 8 > length) return kSondrelParseNoDataChunk;
  h.dataSize = u32(data.data() + j + 4);
  h.dataOffset = static_cast<std::uint32_t>(j + 8);
  header = h;
  return SN_PARSE_OK;
}
