/*
 * Assembles WAVE files and bank records byte by byte, low byte first, whatever the host's byte
 * order. Wave16 turns samples into bytes and hands them to Wave, whose result AppendRecord can add
 * to a bank. PutU16 and PutU32 overwrite bytes in place.
 */
#include "tools/soundwriter/soundwriter.h"

#include <cstring>

namespace soundwriter {

namespace {

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void appendMark(std::vector<std::uint8_t>& out, const char* mark) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(mark[i]));
}

}  // namespace

// Does not grow the vector: at() throws std::out_of_range when the field does not fit.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out.at(at) = static_cast<std::uint8_t>(v);
  out.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> Wave(std::span<const std::uint8_t> sampleBytes, const WaveFormat& format) {
  // Bytes per sample frame: 2 channels of 16 bits give 4.
  const std::uint16_t block = static_cast<std::uint16_t>(format.channels * (format.bitsPerSample / 8));
  std::vector<std::uint8_t> out;
  out.reserve(kWaveHeaderSize + sampleBytes.size());
  appendMark(out, "RIFF");
  // Counts what follows this size field: the 44-byte header less its first 8 bytes, plus the data.
  // 100 data bytes give 136.
  appendU32(out, static_cast<std::uint32_t>(36 + sampleBytes.size()));
  appendMark(out, "WAVE");
  appendMark(out, "fmt ");
  appendU32(out, 16);
  appendU16(out, format.formatTag);
  appendU16(out, format.channels);
  appendU32(out, format.samplesPerSecond);
  appendU32(out, format.samplesPerSecond * block);
  appendU16(out, block);
  appendU16(out, format.bitsPerSample);
  appendMark(out, "data");
  appendU32(out, static_cast<std::uint32_t>(sampleBytes.size()));
  out.insert(out.end(), sampleBytes.begin(), sampleBytes.end());
  return out;
}

std::vector<std::uint8_t> Wave16(std::span<const std::int16_t> samples, const WaveFormat& format) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  // The cast keeps the bit pattern, so -2 is stored as FE FF.
  for (std::int16_t s : samples) appendU16(bytes, static_cast<std::uint16_t>(s));
  return Wave(bytes, format);
}

// Records follow one another without padding, so the next one starts 8 + N bytes on.
void AppendRecord(std::vector<std::uint8_t>& bank, std::uint32_t id, std::span<const std::uint8_t> wave) {
  appendU32(bank, id);
  appendU32(bank, static_cast<std::uint32_t>(wave.size()));
  bank.insert(bank.end(), wave.begin(), wave.end());
}

}  // namespace soundwriter
