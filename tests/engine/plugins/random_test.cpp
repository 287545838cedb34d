#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/plugins/random.h"
#include "tests/support/engine_fixture.h"

namespace {

class RandomTest : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { ASSERT_EQ(AttachRandomPlugin(), 1); }
  static std::array<std::uint32_t, 5> firstFive() {
    std::array<std::uint32_t, 5> out{};
    for (auto& v : out) v = NextRandom();
    return out;
  }
};

using Five = std::array<std::uint32_t, 5>;

TEST_F(RandomTest, EngineStartGivesTheDefaultSeedsSequence) {
  EXPECT_EQ(firstFive(), (Five{1373023817, 253234266, 2145093567, 898975974, 266244007}));
}

TEST_F(RandomTest, SeedsGiveTheirFixedSequences) {
  struct Case {
    std::uint32_t seed;
    Five expected;
  };
  const Case cases[] = {
      {kDefaultRandomSeed, {1373023817, 253234266, 2145093567, 898975974, 266244007}},
      {1, {2078917053, 143302914, 1027100827, 1953210302, 755253631}},
      {0, {1990395451, 1950343301, 404384196, 1972190027, 2046836396}},
  };
  for (const Case& c : cases) {
    SeedRandom(c.seed);
    EXPECT_EQ(firstFive(), c.expected) << "seed " << c.seed;
  }
}

// The pointer walk must equal the recurrence x(n) = x(n-31) + x(n-3) over
// many wraps of both pointers; the output is x(n) / 2. The first step writes
// word 3, so the seeded words are x(-31)..x(-1) from word 3 on, wrapping.
TEST_F(RandomTest, StepsFollowTheLaggedRecurrenceAndReseedingRepeats) {
  const std::uint32_t seed = 77;
  std::uint32_t table[31];
  table[0] = seed;
  for (int i = 1; i < 31; ++i) table[i] = table[i - 1] * 1103515245u + 12345u;
  std::vector<std::uint32_t> x;
  for (int i = 0; i < 31; ++i) x.push_back(table[(3 + i) % 31]);
  for (int n = 0; n < 310 + 200; ++n) x.push_back(x[x.size() - 31] + x[x.size() - 3]);
  for (int pass = 0; pass < 2; ++pass) {
    SeedRandom(seed);
    for (int n = 0; n < 200; ++n) ASSERT_EQ(NextRandom(), x[31 + 310 + n] >> 1) << "pass " << pass << " step " << n;
  }
}

}  // namespace
