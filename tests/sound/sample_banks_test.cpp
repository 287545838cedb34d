// The generated sound banks, read as files: every bank holds the records of
// its scene's samples in list order, each a WAVE the rows' flags fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/sound_tables.h"
#include "sound/wave.h"

namespace fs = std::filesystem;

namespace {

// Empty when CM_BIN_DIR is not set, which the test takes as a reason to skip.
fs::path sfxDir() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? fs::path(bin) / "Data" / "sfx" : fs::path();
}

// A missing file gives an empty vector, which then fails the size checks of the walk.
std::vector<std::uint8_t> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian number; the caller makes sure four bytes are there. The top byte is made
// unsigned before the shift, since a value of 0x80 or more shifted by 24 does not fit a signed
// int.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(SampleBanks, EveryBankHoldsItsListsSamplesInOrder) {
  if (sfxDir().empty() || !fs::exists(sfxDir() / "scene1.m2s")) GTEST_SKIP() << "no generated data";
  const SoundTables& tables = ShippedSoundTables();
  for (int s = 0; s < kSceneCount; ++s) {
    const SceneInfo& scene = tables.scenes[s];
    SCOPED_TRACE(scene.bank);
    const std::vector<std::uint8_t> bank = slurp(sfxDir() / scene.bank);
    // Position of the next record: a 4-byte id, a 4-byte size, then that many bytes of WAVE.
    std::size_t at = 0;
    for (const ArenaEntry& entry : scene.list) {
      if (entry.id == kEffectEndId) break;
      const EffectRow* row = FindEffectRow(tables.effects, entry.id);
      ASSERT_NE(row, nullptr);
      // Events have no record in the bank, so the position stays where it is.
      if (row->event) continue;
      ASSERT_LE(at + 8, bank.size());
      EXPECT_EQ(u32(bank, at), entry.id);
      const std::uint32_t n = u32(bank, at + 4);
      ASSERT_LE(at + 8 + n, bank.size());
      WaveHeader h{};
      ASSERT_EQ(ParseWave(std::span(bank).subspan(at + 8, n), h), SN_PARSE_OK);
      EXPECT_EQ(h.dataOffset, 44u);  // canonical: "data" last
      EXPECT_EQ(h.dataSize, n - 44);
      EXPECT_EQ(h.channels, 1);
      EXPECT_EQ(h.bitsPerSample, 16);
      EXPECT_EQ(h.samplesPerSecond, 22050u);
      // Loops start their second copy 22,000 bytes in, the hums 11,000.
      if (row->loop) {
        EXPECT_GT(h.dataSize, 22000u) << entry.id;
      }
      if (entry.id == 0x108 || entry.id == 0x109) {
        EXPECT_GT(h.dataSize, 11000u);
      }
      at += 8 + n;
    }
    // The walk must end exactly at the end of the file, so a surplus record or stray bytes fail
    // here.
    EXPECT_EQ(at, bank.size());
  }
}

}  // namespace
