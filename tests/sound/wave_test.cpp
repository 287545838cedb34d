/*
 * Checks ParseWave against files built by soundwriter: one good header read field by field, then
 * headers damaged at a single spot, each with the parse code it must give.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sound/wave.h"
#include "tools/soundwriter/soundwriter.h"

namespace {

std::vector<std::uint8_t> canonical(std::size_t bytes = 100) {
  return soundwriter::Wave(std::vector<std::uint8_t>(bytes, 0x11));
}

TEST(ParseWave, ReadsTheFormatAndWhereTheSamplesStart) {
  soundwriter::WaveFormat format;
  format.channels = 2;
  format.samplesPerSecond = 44100;
  const std::vector<std::uint8_t> file = soundwriter::Wave(std::vector<std::uint8_t>(400, 0), format);
  WaveHeader h{};
  ASSERT_EQ(ParseWave(file, h), SN_PARSE_OK);
  EXPECT_EQ(h.fmtSize, 16u);
  EXPECT_EQ(h.formatTag, 1);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.samplesPerSecond, 44100u);
  // Two channels of 16 bits make a block of 4 bytes, and 44100 * 4 is 176400.
  EXPECT_EQ(h.averageBytesPerSecond, 176400u);
  EXPECT_EQ(h.blockAlign, 4);
  EXPECT_EQ(h.bitsPerSample, 16);
  EXPECT_EQ(h.dataSize, 400u);
  EXPECT_EQ(h.dataOffset, 44u);
}

TEST(ParseWave, BrokenHeadersGiveTheirParseCodes) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    SondrelParseResult expected;
  };
  // Overwrites four bytes in place, so the file keeps its length and the marks after them stay
  // where they were.
  auto patched = [](std::size_t at, const char* mark) {
    std::vector<std::uint8_t> f = canonical();
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(mark[i]);
    return f;
  };
  auto cutTo = [](std::size_t n) {
    std::vector<std::uint8_t> f = canonical();
    f.resize(n);
    return f;
  };
  // Only the tag changes; the remaining fmt fields still describe PCM.
  std::vector<std::uint8_t> adpcm = canonical();
  soundwriter::PutU16(adpcm, soundwriter::kFormatTagOffset, 2);
  // The cuts follow the layout: WAVE ends at byte 12, the fmt fields at 36, the data mark at 40
  // and its size at 44. So 34 loses part of the fmt fields and 42 half of the data size, while 44
  // passes without one sample byte present.
  const Case cases[] = {
      {"empty", {}, SN_PARSE_FAILED_NORIFFMARK},
      {"three bytes", {'R', 'I', 'F'}, SN_PARSE_FAILED_NORIFFMARK},
      {"no RIFF", patched(0, "RIFX"), SN_PARSE_FAILED_NORIFFMARK},
      {"no WAVE", patched(8, "WAVX"), SN_PARSE_FAILED_NOWAVEMARK},
      {"no fmt after WAVE", patched(12, "fmtx"), SN_PARSE_FAILED_NOfmtMARK},
      {"WAVE at the very end", cutTo(12), SN_PARSE_FAILED_NOfmtMARK},
      {"fmt fields cut short", cutTo(34), SN_PARSE_FAILED_NOfmtMARK},
      {"fmt fields end the file", cutTo(36), kSondrelParseNoDataChunk},
      {"format tag 2", adpcm, SN_PARSE_FAILED_NOTPCMWAVEDATA},
      {"no data chunk", patched(soundwriter::kDataMarkOffset, "date"), kSondrelParseNoDataChunk},
      {"data mark without its size", cutTo(42), kSondrelParseNoDataChunk},
      {"data size ends the part read", cutTo(44), SN_PARSE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveHeader h{};
    EXPECT_EQ(ParseWave(c.bytes, h), c.expected);
  }
}

}  // namespace
