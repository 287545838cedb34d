// The generated samples' levels: the mixer adds the voices of a match and
// clips what passes full scale, so what sounds together in a point must fit
// under it with room to spare.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/makedata/sound_banks.h"

namespace {

// The peak of a canonical 16-bit WAVE file (44-byte header), of full scale.
double Peak(const std::vector<std::uint8_t>& wav) {
  if (wav.size() < 44) return -1;
  int top = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8);
    top = std::max(top, std::abs(int(v)));
  }
  return top / 32768.0;
}

double Loudest(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> ranges, bool (*skip)(std::uint32_t)) {
  double loudest = 0;
  for (const auto& [first, last] : ranges)
    for (std::uint32_t id = first; id <= last; ++id) {
      if (skip != nullptr && skip(id)) continue;
      const double p = Peak(makedata::SynthesiseSample(id));
      EXPECT_GT(p, 0.05) << "sample " << id << " is not silent";
      loudest = std::max(loudest, p);
    }
  return loudest;
}

bool CrowdLoop(std::uint32_t id) { return (id - 0xC3) % 6 == 0; }
bool NotCrowdLoop(std::uint32_t id) { return !CrowdLoop(id); }

TEST(SampleSoundLevels, AReactionACallAndAStrokeOverTheLoopsStayUnderFullScale) {
  const double loop = Loudest({{0xC3, 0xD3}}, NotCrowdLoop);
  const double hum = Loudest({{0x108, 0x109}, {0xF5, 0xF8}}, nullptr);
  const double reaction = Loudest({{0xC3, 0xD3}, {0xD5, 0xE1}}, CrowdLoop);
  const double call = Loudest({{0x112, 0x1EC}, {0xBB, 0xC2}}, nullptr);
  const double stroke = Loudest({{0x00, 0x05}, {0x24, 0x39}, {0x3F, 0x44}, {0x61, 0x63}}, nullptr);
  const double grunt = Loudest({{0x1ED, 0x22C}}, nullptr);
  EXPECT_LT(loop + hum + reaction + call + stroke, 0.98);
  // a stroke's grunt and the ball's bounce under the crowd and the call
  EXPECT_LT(loop + hum + call + stroke + grunt, 0.98);
  // the menus' own sounds play alone with the music and may be louder
  EXPECT_LE(Loudest({{0xB4, 0xBA}}, nullptr), 0.7);
}

}  // namespace
