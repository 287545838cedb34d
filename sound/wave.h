// The WAVE reader of the sound library: the fields of a PCM "fmt " chunk and
// where the sample bytes start, from the first part of a file.
#pragma once

#include <cstdint>
#include <span>

#include "sound/sondrel_results.h"

struct WaveHeader {
  std::uint32_t fmtSize;
  std::uint16_t formatTag;
  std::uint16_t channels;
  std::uint32_t samplesPerSecond;
  std::uint32_t averageBytesPerSecond;
  std::uint16_t blockAlign;
  std::uint16_t bitsPerSample;
  std::uint32_t dataSize;
  std::uint32_t dataOffset;  // from the start of the file to the first sample byte
};

// "RIFF" at the start, "WAVE" followed by "fmt " and the PCM fields, "data"
// followed by its size; every field read lies inside `data`, and the sample
// bytes start inside it too. SN_PARSE_OK or the parser's failure code.
SondrelParseResult ParseWave(std::span<const std::uint8_t> data, WaveHeader& header);
