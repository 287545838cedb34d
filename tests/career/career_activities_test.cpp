// Trainings, partners and the shop of a career.
#include <gtest/gtest.h>

#include <set>

#include "career/item_catalogue.h"
#include "career/ranking_list.h"
#include "tests/career/career_fixture.h"

namespace {

// Follows what a career buys with money and days between its matches: trainings, hired partners
// and shop items. The tests start a career from a fixed seed, rewrite the saved record through
// reloadWith where they need certain money or levels, then call the profile and compare what it
// holds. A training goes through enter, fill and finish, with the money taken on entering and the
// days on finishing, while hiring, buying and wearing pass their one day within the call.
TEST_F(CareerTest, TrainingCostsDaysAndLevels) {
  ASSERT_EQ(world->start(6, u"Trainee", 0, 201), 0);
  reloadWith([](CareerRecord& r) {
    r.money = 1000000;
    // The stored level counts from 0 while trainingLevel() answers one more, so the eight
    // trainings get 0 to 3 twice over and run through the whole price table.
    for (int i = 0; i < 8; ++i) r.trainings[i].level = i % 4;
  });
  const int cost[4] = {3000, 5000, 15000, 35000}, days[4] = {5, 10, 15, 20};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(profile().trainingCost(i), cost[i % 4]);
    EXPECT_EQ(profile().trainingDays(i), days[i % 4]);
    EXPECT_EQ(profile().trainingLevel(i), i % 4 + 1);
  }
  for (int bad : {-1, 8}) {
    EXPECT_EQ(profile().trainingCost(bad), -1);
    EXPECT_EQ(profile().trainingLevel(bad), -1);
    EXPECT_FALSE(profile().canAffordTraining(bad));
    EXPECT_EQ(profile().enterTraining(bad), -1);
  }
  TrainingSetup setup;
  EXPECT_EQ(profile().fillTrainingSetup(setup), -1) << "nothing pending";
  EXPECT_EQ(profile().finishTraining(setup), -1);

  struct Step {
    int training;
    bool passed;
    int levelAfter;
  } steps[] = {
      {3, true, 3},   // level 3 passed stays at 3
      {3, true, 3},   // and costs the same again
      {1, false, 1},  // a failed training keeps its level
      {0, true, 1},
  };
  for (const Step& s : steps) {
    // Cost and days have to be read before the finish, because a pass can raise the level:
    // training 0 goes from 3,000 and 5 days to 5,000 and 10 days.
    const int money = profile().money(), day = profile().daysPlayed();
    const int c = profile().trainingCost(s.training), d = profile().trainingDays(s.training);
    ASSERT_EQ(profile().enterTraining(s.training), 0);
    EXPECT_EQ(profile().money(), money - c);
    EXPECT_EQ(profile().daysPlayed(), day) << "no time passes on entering";
    EXPECT_EQ(profile().enterTraining(s.training), -1) << "one activity at a time";
    ASSERT_EQ(profile().fillTrainingSetup(setup), 0);
    EXPECT_EQ(setup.mode, s.training);
    EXPECT_EQ(setup.level, profile().trainingLevel(s.training) - 1);
    EXPECT_EQ(setup.port, 1);
    // The addresses are compared, so the setup refers to the profile's own attributes and rules
    // and holds no copies.
    EXPECT_EQ(setup.attributes, &profile().playerAttributes());
    EXPECT_EQ(setup.rules, &profile().rules());
    setup.passed = s.passed ? 1 : 0;
    ASSERT_EQ(profile().finishTraining(setup), 0);
    EXPECT_EQ(profile().trainingLevel(s.training) - 1, s.levelAfter);
    EXPECT_EQ(profile().daysPlayed(), day + d) << "passed or failed, the days pass";
    EXPECT_EQ(profile().money(), money - c);
    EXPECT_EQ(profile().pendingActivity(), 0);
  }
  EXPECT_EQ(profile().trainingCost(3), 35000);
  EXPECT_EQ(profile().trainingDays(3), 20);
}

TEST_F(CareerTest, APassedTrainingGainsItsCellAndIsClamped) {
  ASSERT_EQ(world->start(6, u"Gainer", 0, 202), 0);
  const PlayerAttributes before = profile().playerAttributes();
  EXPECT_EQ(world->playTraining(4, false), 0);
  PlayerAttributes expected = profile().playerAttributes();
  // Skill 0 is left out because it moves with the days that pass, and a failed training takes its
  // days too.
  for (int k = 1; k < 13; ++k) EXPECT_EQ(expected.skills[k], before.skills[k]) << "a failed training gains nothing";
  // Taken after the failed training, since the days of that one have already moved skill 0.
  const float tired = expected.skills[0];
  EXPECT_EQ(world->playTraining(4, true), 0);
  // 0.7 x 20 on skill 12 from training 4 at level 0
  EXPECT_FLOAT_EQ(profile().playerAttributes().skills[12], before.skills[12] + 14.0f);
  EXPECT_FLOAT_EQ(profile().playerAttributes().skills[7], before.skills[7]);
  EXPECT_LT(profile().playerAttributes().skills[0], tired + 0.7f * 4 + 0.01f);
  EXPECT_EQ(profile().trainingLevel(4), 2);
  // above 100 the gain is clamped
  reloadWith([](CareerRecord& r) { r.money = 1000000; });
  // Setting the level back before a pass keeps the training at its first price, 3,000, and the
  // gains add up because reloadWith edits the current record. After twelve passes skill 7 has hit
  // the limit, and the exact compare holds since the clamp stores 100 itself.
  for (int i = 0; i < 12; ++i) {
    reloadWith([](CareerRecord& r) { r.trainings[0].level = 0; });
    ASSERT_EQ(world->playTraining(0, true), 0);
  }
  EXPECT_EQ(profile().playerAttributes().skills[7], 100.0f);
}

TEST_F(CareerTest, PartnerOffersAndHiring) {
  for (std::uint32_t seed = 210; seed < 230; ++seed) {
    storage.folders.clear();
    ASSERT_EQ(world->start(seed % 20, u"Offered", 0, seed), 0);
    const int me = profile().worldRank() - 1;
    std::set<int> positions;
    for (int i = 0; i < 10; ++i) {
      const PartnerOffer& o = profile().record().offers[i];
      const int sex = i < 5 ? 1 : 0;
      // Offers 0 to 4 are men and 5 to 9 women, and i % 5 picks a band of twenty positions: offer
      // 7 comes from positions 40 to 59.
      const int position = profile().offerWorldRank(i) - 1;
      EXPECT_EQ(o.sex, sex);
      EXPECT_GE(position, 20 * (i % 5));
      EXPECT_LT(position, 20 * (i % 5) + 20);
      // Positions are compared without regard to sex: a man and a woman at the same position are
      // not offered together, and the player's own number is left out for both.
      EXPECT_NE(position, me);
      EXPECT_TRUE(positions.insert(position).second) << "each position once";
      EXPECT_EQ(ranking().idAt(sex, position), o.identity);
      EXPECT_GE(o.duration, 30);
      EXPECT_LE(o.duration, 59);
      // (101 - position) x days x 10: world number 1 for 59 days costs 59,590
      EXPECT_EQ(o.cost, (101 - position) * o.duration * 10);
      WideName name;
      ranking().nameAt(sex, position, &name);
      EXPECT_EQ(o.name, name);
      EXPECT_EQ(*profile().offerAttributes(i), ranking().recordAt(sex, position)->attributes);
    }
  }
  EXPECT_EQ((101 - 0) * 59 * 10, 59590);

  // Offers 0 and 5 come from the first twenty positions and cost at least (101 - 19) x 30 x 10 =
  // 24,600, so with 5,000 one too dear is sure to be found.
  reloadWith([](CareerRecord& r) { r.money = 5000; });
  const CareerRecord before = profile().record();
  for (int bad : {-1, 10, 11}) EXPECT_EQ(profile().hirePartner(bad), -1) << bad;
  int dear = -1;
  for (int i = 0; i < 10; ++i)
    if (!profile().canAffordOffer(i)) dear = i;
  ASSERT_GE(dear, 0);
  EXPECT_EQ(profile().hirePartner(dear), -1);
  EXPECT_EQ(profile().record(), before);
  reloadWith([](CareerRecord& r) { r.money = 100000; });
  // A copy, because the day that passes with hiring can bring new offers. The dearest possible
  // offer is 59,590, so 100,000 pays for this one whatever it costs.
  const PartnerOffer chosen = profile().record().offers[4];
  ASSERT_EQ(profile().hirePartner(4), 0);
  EXPECT_EQ(profile().record().partner, chosen);
  EXPECT_EQ(profile().money(), 100000 - chosen.cost);
  EXPECT_EQ(profile().daysPlayed(), 1);
  EXPECT_EQ(profile().record().hiringDay, 0);
  EXPECT_TRUE(profile().hasPartner());
}

TEST_F(CareerTest, TheShopSellsOnceAndWearingNeedsNoOwnership) {
  ASSERT_EQ(world->start(13, u"Shopper", 0, 240), 0);  // a woman
  EXPECT_EQ(profile().setShopCategory(4), -1);
  ASSERT_EQ(profile().setShopCategory(2), 0);
  EXPECT_EQ(profile().shopItemCount(), 92);
  EXPECT_EQ(profile().shopItemIndex(91), 91);
  EXPECT_EQ(profile().shopItemIndex(92), -1);
  EXPECT_EQ(profile().shopItemPrice(0), 4500);
  EXPECT_EQ(profile().shopItemPrice(92), -1);
  EXPECT_EQ(profile().shopItemBonusKind(92), 0);
  EXPECT_EQ(profile().shopItemBonusValue(92), -1);
  ASSERT_EQ(profile().setShopCategory(1), 0);
  EXPECT_EQ(profile().shopItemBonusKind(3), 4);
  EXPECT_EQ(profile().shopItemBonusValue(3), 5);

  const PlayerAttributes skills = profile().playerAttributes();
  const int money = profile().money();
  ASSERT_EQ(profile().buyItem(3), 0);
  EXPECT_TRUE(profile().isItemOwned(3));
  EXPECT_EQ(profile().money(), money - 4000);
  EXPECT_EQ(profile().daysPlayed(), 1);
  EXPECT_EQ(profile().buyItem(3), -1) << "owned";
  EXPECT_EQ(profile().buyItem(27), -1);
  EXPECT_EQ(profile().daysPlayed(), 1);
  // buying changes no skill (the first only tires or rests with the days)
  for (int k = 1; k < 13; ++k) EXPECT_EQ(profile().playerAttributes().skills[k], skills.skills[k]);

  // item 20 of the headgear costs nothing; an item not owned is worn all the same
  ASSERT_EQ(profile().setShopCategory(0), 0);
  EXPECT_EQ(profile().shopItemPrice(20), 0);
  EXPECT_FALSE(profile().isItemOwned(5));
  ASSERT_EQ(profile().wearItem(5), 0);
  EXPECT_EQ(profile().playerAppearance().head, 3);
  EXPECT_EQ(profile().daysPlayed(), 2);
  ASSERT_EQ(profile().wearItem(20), 0);
  EXPECT_EQ(profile().playerAppearance().head, 0);
  EXPECT_EQ(profile().playerAppearance().headgear, 0);
  EXPECT_EQ(profile().daysPlayed(), 3);
  EXPECT_EQ(profile().wearItem(21), -1);
  EXPECT_EQ(profile().daysPlayed(), 3);
  // a skirt after a dress: body 2 with the remembered top
  ASSERT_EQ(profile().setShopCategory(2), 0);
  ASSERT_EQ(profile().wearItem(4), 0);  // a dress
  EXPECT_EQ(profile().playerAppearance().body, 1);
  // Read before the skirt is put on, as the check needs the top that was remembered while the
  // dress was worn.
  const int remembered = profile().playerAppearance().last;
  ASSERT_EQ(profile().wearItem(42), 0);  // a skirt
  EXPECT_EQ(profile().playerAppearance().body, 2);
  EXPECT_EQ(profile().playerAppearance().top, remembered);
}

}  // namespace
