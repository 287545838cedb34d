/*
 * Checks the seeded name codes and the names composed from them. Two generators built from one
 * seed are compared code by code, and a third with another seed must differ somewhere. Build has
 * to succeed before codes or names are read, which the assertions enforce.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "career/name_generator.h"
#include "engine/plugins/random.h"
#include "tests/support/engine_fixture.h"

namespace {

class Names : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  static std::u16string text(const WideName& n) { return std::u16string(n.text.data(), n.length); }
};

TEST_F(Names, TheSameSeedGivesTheSameCodesAndCodesAreUniquePerSexAcrossMixes) {
  NameGenerator a, b, c;
  ASSERT_EQ(a.build(1234), 0);
  ASSERT_EQ(b.build(1234), 0);
  ASSERT_EQ(c.build(99), 0);
  bool differs = false;
  for (int sex = 0; sex < 2; ++sex) {
    // The set outlives the mix loop, so a code repeated in another mix of the same sex also fails:
    // 400 codes must differ. Each sex gets a new set.
    std::set<std::uint32_t> seen;
    for (int mix = 0; mix < 4; ++mix) {
      for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(a.code(sex, mix, i), b.code(sex, mix, i));
        differs |= a.code(sex, mix, i) != c.code(sex, mix, i);
        EXPECT_TRUE(seen.insert(a.code(sex, mix, i)).second) << "sex " << sex << " mix " << mix << " index " << i;
      }
    }
  }
  EXPECT_TRUE(differs);
}

TEST_F(Names, NamesAreAFirstNameASpaceAndASurnameOfTheCharactersMix) {
  NameGenerator g;
  ASSERT_EQ(g.build(7), 0);
  WideName n;
  std::set<std::u16string> women;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(g.nameFor(i, 12, &n), 0);  // a woman of mix 1 (the smallest pools are mix 2)
    const std::u16string s = text(n);
    EXPECT_EQ(std::count(s.begin(), s.end(), u' '), 1) << i;
    // A search that finds nothing would pass this check too, so it relies on the count of one
    // space above.
    EXPECT_GT(s.find(u' '), 1u);
    women.insert(s);
    ASSERT_EQ(g.nameFor(i, 10, &n), 0);  // mix 2: 9 pool entries
  }
  EXPECT_EQ(women.size(), 100u);
  EXPECT_EQ(g.nameFor(100, 0, &n), -1);
  EXPECT_EQ(g.nameFor(-1, 0, &n), -1);
  EXPECT_EQ(g.nameFor(0, 20, &n), -1);
  EXPECT_EQ(g.nameFor(0, 0, nullptr), -1);
  EXPECT_EQ(RankedPlayerName(g, 100, 3, &n), -1);
  EXPECT_EQ(text(n), u"INVALID");
  EXPECT_EQ(NameGenerator::starPlayerName(20, &n), -1);
  ASSERT_EQ(NameGenerator::starPlayerName(19, &n), 0);
  EXPECT_GT(n.length, 3);
}

}  // namespace
