// The arcade ladder over the front end's names and locks: the stage tables,
// the opponents' sides, characters, outfits and names, the stage written into
// the settings and the set-up, and the results moving the ladder on.
#include <gtest/gtest.h>

#include <set>

#include "engine/plugins/random.h"
#include "frontend/arcade/arcade_services.h"
#include "game/sim/match_setup.h"
#include "tests/support/engine_fixture.h"

namespace {

// The fixture joins the ladder to real names and locks instead of doubles, and runs inside a
// started engine because the names need the random plugin.
class ArcadeLadder : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  void SetUp() override {
    EngineFixture::SetUp();
    // The ladder writes into `settings` and reaches names and locks through `services`, so the
    // tests can look at all of them afterwards.
    arcade.bind(&settings, &services);
  }
  // Humans on sides 0 and 1 (as many as the mode has), on ports 0 and 1.
  void humans(int mode, int c0, int c1 = -1, int o0 = 0, int o1 = 1) {
    // The reset comes first: it sets the mode, and the mode decides how many humans the loop fills
    // in. In singles c1 and o1 go unused.
    arcade.reset(&rules, mode);
    const int characters[2] = {c0, c1}, outfits[2] = {o0, o1};
    for (int i = 0; i < arcade.getHumanCount(); ++i) {
      arcade.setPlayerType(i, 0);
      arcade.setSide(i, i);
      arcade.setPort(i, i);
      arcade.setCharacter(i, characters[i]);
      arcade.setOutfit(i, outfits[i]);
    }
  }
  // The games of the first set, humans' side first. Score(2, 0) is a won stage and Score(1, 2) a
  // lost one.
  static SetScore Score(int a, int b) {
    SetScore s;
    s.reset();
    s.setGames(0, 0, a);
    s.setGames(1, 0, b);
    return s;
  }

  GameRules rules;
  MatchSettings settings;
  NameGenerator names;
  StadiumLocks locks;
  // This holds references to `names` and `locks`, so it must be declared after them; members are
  // built in the order of declaration.
  FrontendArcadeServices services{names, locks};
  ArcadeSetup arcade;
};

TEST_F(ArcadeLadder, DifficultyAndTheStageTables) {
  humans(0, 0);
  EXPECT_EQ(arcade.getStadium(), -1) << "before the start";
  // A value out of range is refused and leaves the difficulty unset, at -1.
  EXPECT_EQ(arcade.setDifficulty(4), -1);
  EXPECT_EQ(arcade.setDifficulty(-1), -1);
  EXPECT_EQ(arcade.getDifficulty(), -1);
  ASSERT_EQ(arcade.setDifficulty(2), 0);
  ASSERT_EQ(arcade.start(), 0);
  const int stadiums[5] = {4, 7, 11, 13, 22}, courts[5] = {0, 1, 1, 2, 0};
  MatchSetup setup;
  for (int stage = 0; stage < 5; ++stage) {
    EXPECT_EQ(arcade.getStage(), stage);
    EXPECT_EQ(arcade.getStadium(), stadiums[stage]);
    EXPECT_EQ(arcade.getCourtType(), courts[stage]) << "stage 3 of difficulty 2: clay";
    setup.result = Score(2, 0);
    // The return value says whether another stage follows, so the fifth win gives -1 just as a
    // loss does.
    EXPECT_EQ(arcade.recordStageResult(setup), stage < 4 ? 0 : -1);
  }
  EXPECT_TRUE(arcade.isComplete());
  EXPECT_EQ(arcade.getStadium(), -1);
}

TEST_F(ArcadeLadder, ValiditySidesCharactersAndNames) {
  // Characters 0 to 9 are the men and 10 to 19 the women. Doubles needs two of the same ten, mixed
  // one of each in either order, and 20 is no character.
  struct Case {
    int mode, c0, c1;
    bool valid;
  } cases[] = {{0, 3, -1, true}, {1, 0, 1, true},  {1, 0, 12, false}, {2, 0, 12, true},
               {2, 0, 1, false}, {2, 12, 0, true}, {0, 20, -1, false}};
  for (const Case& c : cases) {
    humans(c.mode, c.c0, c.c1);
    EXPECT_EQ(arcade.isValid(), c.valid) << c.mode << " " << c.c0 << " " << c.c1;
  }
  humans(1, 0, 1);
  arcade.setSide(1, 0);
  EXPECT_FALSE(arcade.isValid()) << "two humans on one side";
  humans(0, 0);
  EXPECT_EQ(arcade.setCharacter(1, 2), -1) << "one human in singles";
  arcade.setPort(0, 0);
  // No difficulty has been chosen in this test, and the ladder starts all the same.
  EXPECT_EQ(arcade.start(), 0);

  // Opponents by mode: singles slot 1; doubles 2 and 3; mixed led by a woman 3 and 2.
  struct Sides {
    // In mixed the man is the first opponent. When a woman leads, as in the last row, he takes
    // slot 3 and his partner slot 2. A -1 marks the second opponent that singles does not have.
    int mode, c0, c1, side0, side1, opp0, opp1;
  } sides[] = {{0, 4, -1, 1, -1, 0, -1},  {0, 12, -1, 1, -1, 10, -1}, {1, 4, 5, 2, 3, 0, 1},
               {1, 14, 15, 2, 3, 10, 11}, {2, 4, 12, 2, 3, 0, 10},    {2, 12, 4, 3, 2, 0, 10}};
  for (const Sides& s : sides) {
    humans(s.mode, s.c0, s.c1);
    ASSERT_EQ(arcade.start(), 0);
    SCOPED_TRACE(testing::Message() << "mode " << s.mode << " led by " << s.c0);
    EXPECT_EQ(arcade.getOpponentSide(0), s.side0);
    EXPECT_EQ(arcade.getOpponentSide(1), s.side1);
    EXPECT_EQ(arcade.getOpponentCharacter(0), s.opp0);
    EXPECT_EQ(arcade.getOpponentCharacter(1), s.opp1);
    WideName star;
    ASSERT_EQ(NameGenerator::starPlayerName(s.opp0, &star), 0);
    EXPECT_EQ(*arcade.getOpponentName(0), star);
  }
}

// The stage tables' opponents are characters a human may play; nobody meets
// himself across the net: a clash gives way to the next of the same ten whom
// neither team has, and the name and outfit follow.
TEST_F(ArcadeLadder, AnOpponentTheHumansPlayGivesWayToTheNextFreeCharacter) {
  // At difficulty 0 the first stage's men are 0 and 1. With humans 0 and 1, the first opponent
  // passes over 1 to reach 2, and the second then finds 2 taken and becomes 3. Opponents without a
  // clash stay, like the man in the mixed row.
  struct Case {
    const char* what;
    int mode, c0, c1, opp0, opp1;
  } cases[] = {
      {"a partner who is the second opponent", 1, 0, 1, 2, 3},
      {"the leader who is the first opponent", 1, 1, 7, 0, 2},
      {"singles against oneself", 0, 0, -1, 1, -1},
      {"women's doubles", 1, 10, 11, 12, 13},
      {"mixed, the woman clashing", 2, 5, 10, 0, 11},
      {"the tens wrap round", 1, 9, 0, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    humans(c.mode, c.c0, c.c1);
    ASSERT_EQ(arcade.setDifficulty(0), 0);
    ASSERT_EQ(arcade.start(), 0);
    EXPECT_EQ(arcade.getOpponentCharacter(0), c.opp0);
    EXPECT_EQ(arcade.getOpponentCharacter(1), c.opp1);
    WideName star;
    ASSERT_EQ(NameGenerator::starPlayerName(c.opp0, &star), 0);
    const WideName& name = *arcade.getOpponentName(0);
    // Only the characters within the length are compared, not what may follow them in the array.
    EXPECT_EQ(std::u16string(name.text.data(), std::size_t(name.length)),
              std::u16string(star.text.data(), std::size_t(star.length)));
    EXPECT_EQ(arcade.getOpponentOutfit(0), GetPredefinedPlayer(c.opp0).outfit);
    MatchSetup setup;
    ASSERT_EQ(arcade.applyStage(setup), 0);
    // Singles fills two slots and doubles four. The set is smaller than that if a character
    // appears twice.
    const int players = arcade.getHumanCount() * 2;
    std::set<int> characters;
    for (int slot = 0; slot < players; ++slot) characters.insert(setup.getAttributes(slot)->character);
    EXPECT_EQ(int(characters.size()), players) << "four different players";
  }
}

TEST_F(ArcadeLadder, AStageBecomesTheSetUpWithOutfitsThatAllDiffer) {
  // Doubles of two men against characters 0 and 1, the humans wearing their
  // predefined outfits: both opponents must draw others.
  const int o0 = GetPredefinedPlayer(0).outfit, o1 = GetPredefinedPlayer(1).outfit;
  humans(1, 4, 5, o0, o1);
  ASSERT_EQ(arcade.setDifficulty(0), 0);
  ASSERT_EQ(arcade.start(), 0);
  MatchSetup setup;
  ASSERT_EQ(arcade.applyStage(setup), 0);
  EXPECT_EQ(setup.matchKind, 1);
  EXPECT_EQ(setup.final, 0);
  EXPECT_EQ(setup.stadium, 3);
  EXPECT_EQ(setup.courtType, 0);
  EXPECT_FLOAT_EQ(setup.seating, 80);
  std::set<int> outfits;
  // The outfits are read from the settings, which applyStage fills along with the set-up.
  for (int slot = 0; slot < 4; ++slot) outfits.insert(settings.outfit(slot));
  EXPECT_EQ(outfits.size(), 4u) << "every outfit differs";
  EXPECT_EQ(setup.type[0], 0);
  EXPECT_EQ(setup.type[2], 1);
  EXPECT_EQ(setup.type[3], 1);
  EXPECT_EQ(setup.port[0], 0);
  EXPECT_EQ(*setup.name[2], *arcade.getOpponentName(0));

  MatchSetup untouched;
  // This ladder has the same settings and services but was not started, so it has no stage to
  // apply.
  ArcadeSetup fresh;
  fresh.bind(&settings, &services);
  EXPECT_EQ(fresh.applyStage(untouched), -1) << "before the start";
}

// Each stage's opponents are other characters, and the match shows each under
// his own star name, not the first stage's.
TEST_F(ArcadeLadder, EachStagesOpponentsPlayUnderTheirOwnNames) {
  humans(1, 4, 5);
  ASSERT_EQ(arcade.setDifficulty(0), 0);
  ASSERT_EQ(arcade.start(), 0);
  // One set-up serves all five stages, so a name left over from the stage before would be noticed.
  MatchSetup setup;
  for (int stage = 0; stage < 5; ++stage) {
    SCOPED_TRACE(testing::Message() << "stage " << stage);
    ASSERT_EQ(arcade.applyStage(setup), 0);
    for (int i = 0; i < 2; ++i) {
      WideName star;
      ASSERT_EQ(NameGenerator::starPlayerName(arcade.getOpponentCharacter(i), &star), 0);
      EXPECT_EQ(*setup.name[2 + i], star);
      EXPECT_EQ(*arcade.getOpponentName(i), star);
    }
    setup.result = Score(2, 0);
    // The win moves the ladder on. The result is not checked because the last stage gives -1 even
    // when won.
    arcade.recordStageResult(setup);
  }
}

TEST_F(ArcadeLadder, LostStagesStayWonLadderUnlocksAndNamesRepeat) {
  humans(0, 0);
  ASSERT_EQ(arcade.setDifficulty(1), 0);
  ASSERT_EQ(arcade.start(), 0);
  ASSERT_TRUE(locks.isLocked(21));
  MatchSetup setup;
  setup.result = Score(1, 2);
  EXPECT_FALSE(arcade.canContinue(setup));
  EXPECT_EQ(arcade.recordStageResult(setup), -1);
  EXPECT_EQ(arcade.getStage(), 0) << "a lost stage is played again";
  // The result is kept although the stage was lost and the ladder stayed where it was.
  EXPECT_EQ(arcade.stageResult(0), setup.result);
  setup.result = Score(2, 1);
  EXPECT_TRUE(arcade.canContinue(setup));
  // Four wins lead to the fifth stage; the lock must hold until that one is won too.
  for (int stage = 0; stage < 4; ++stage) EXPECT_EQ(arcade.recordStageResult(setup), 0);
  EXPECT_FALSE(arcade.canContinue(setup)) << "no stage after the fifth";
  EXPECT_TRUE(locks.isLocked(21));
  EXPECT_EQ(arcade.recordStageResult(setup), -1) << "the ladder is over";
  EXPECT_FALSE(locks.isLocked(21)) << "20 + difficulty";
  EXPECT_EQ(arcade.recordStageResult(setup), -1);

  // Every ladder meets the same names, whatever was drawn before.
  humans(0, 0);
  // The two starts follow different seeds and must still give the same name code, so a start
  // cannot depend on the state of the generator it finds.
  SeedRandom(5);
  ASSERT_EQ(arcade.start(), 0);
  const std::uint32_t first = names.code(1, 0, 0);
  SeedRandom(99);
  ASSERT_EQ(arcade.start(), 0);
  EXPECT_EQ(names.code(1, 0, 0), first);
}

}  // namespace
