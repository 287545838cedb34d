// Writes what the sound library reads: canonical WAVE files (a 44-byte header
// with "data" last) and scene banks (records {u32 id, u32 N, N bytes of WAVE}).
// The sample data generator writes the game's banks with it; tests write
// fixtures, broken ones included, by patching what it returns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace soundwriter {

inline constexpr std::size_t kWaveHeaderSize = 44;
inline constexpr std::size_t kFormatTagOffset = 20;
inline constexpr std::size_t kDataMarkOffset = 36;

struct WaveFormat {
  std::uint16_t formatTag = 1;  // PCM
  std::uint16_t channels = 1;
  std::uint32_t samplesPerSecond = 22050;
  std::uint16_t bitsPerSample = 16;
};

// A WAVE file holding `sampleBytes` as its data chunk.
std::vector<std::uint8_t> Wave(std::span<const std::uint8_t> sampleBytes, const WaveFormat& format = {});
// The same from 16-bit samples.
std::vector<std::uint8_t> Wave16(std::span<const std::int16_t> samples, const WaveFormat& format = {});

// Appends one bank record.
void AppendRecord(std::vector<std::uint8_t>& bank, std::uint32_t id, std::span<const std::uint8_t> wave);

void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v);
void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v);

}  // namespace soundwriter
