// The match records: "game.dat" and its rules, the set-up records, the set
// score, names and the predefined players.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/plugins/random.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_setup.h"
#include "game/sim/player_attributes.h"
#include "game/sim/set_score.h"
#include "game/sim/wide_name.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

using test_support::MemoryStorage;

namespace {

// Builds the image of a rules file: 32-bit integers at offsets 0, 4, 8 and 16, and one byte each
// at 12 and 13. Whatever is not written, bytes 14 and 15 and everything from 20 on, keeps the
// filler 0xEE, which later shows whether padding came from the file.
std::vector<std::uint8_t> RulesFile(int difficulty, int games, int sets, int deuce, int tiebreak, int ball,
                                    std::size_t size = 20) {
  std::vector<std::uint8_t> b(size, 0xEE);
  auto put = [&](std::size_t at, int v) {
    // Low byte first, so 7 becomes 07 00 00 00 and -1 four bytes of FF. The bound on at + i lets a
    // short image be built without writing past the vector: at size 19 the ball size gets only
    // bytes 16 to 18.
    for (int i = 0; i < 4 && at + i < size; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, difficulty);
  put(4, games);
  put(8, sets);
  if (size > 12) b[12] = static_cast<std::uint8_t>(deuce);
  if (size > 13) b[13] = static_cast<std::uint8_t>(tiebreak);
  put(16, ball);
  return b;
}

// Leaves padding as a default-constructed GameRules has it, so a comparison with a record loaded
// from a file has to deal with the padding separately.
GameRules Rules(int difficulty, int games, int sets, int deuce, int tiebreak, int ball) {
  GameRules r;
  r.difficulty = difficulty;
  r.gamesPerSet = games;
  r.sets = sets;
  r.deuce = static_cast<std::uint8_t>(deuce);
  r.tiebreak = static_cast<std::uint8_t>(tiebreak);
  r.ballSize = ball;
  return r;
}

// A field out of range and a file too short both end in the complete set of defaults, but the
// first answers 0 and the second -1. A result of 0 therefore does not mean that the file's values
// were used.
TEST(GameRulesFile, LoadTakesAValidFileWholeAndFallsBackToDefaultsAsAWhole) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;  // empty: no file
    int result;
    GameRules rules;  // padding as the file held it where the file was taken
  };
  const GameRules defaults = Rules(1, 3, 1, 0, 0, 0);
  // The tiebreak byte 255 must come back as 255: a flag byte is neither range-checked nor reduced
  // to 1.
  const GameRules fromFile = Rules(2, 7, 5, 1, 255, 2);
  const Case cases[] = {
      {"valid, games 7 kept", RulesFile(2, 7, 5, 1, 255, 2), 0, fromFile},
      {"lowest values", RulesFile(0, 2, 1, 0, 0, 0), 0, Rules(0, 2, 1, 0, 0, 0)},
      {"difficulty 3", RulesFile(3, 7, 5, 1, 1, 2), 0, defaults},
      {"difficulty -1", RulesFile(-1, 7, 5, 1, 1, 2), 0, defaults},
      {"games 1", RulesFile(2, 1, 5, 1, 1, 2), 0, defaults},
      {"games 9", RulesFile(2, 9, 5, 1, 1, 2), 0, defaults},
      {"sets 0", RulesFile(2, 7, 0, 1, 1, 2), 0, defaults},
      {"sets 6", RulesFile(2, 7, 6, 1, 1, 2), 0, defaults},
      {"ball size 3", RulesFile(2, 7, 5, 1, 1, 3), 0, defaults},
      {"ball size -1", RulesFile(2, 7, 5, 1, 1, -1), 0, defaults},
      {"short by one byte", RulesFile(2, 7, 5, 1, 1, 2, 19), -1, defaults},
      {"empty", std::vector<std::uint8_t>{}, -1, defaults},
      {"longer: the first 20 bytes", RulesFile(2, 7, 5, 1, 255, 2, 32), 0, fromFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryStorage storage;
    storage.folders["Settings"];
    // The case named "empty" still stores an entry, so load meets a file of zero bytes there; a
    // file that is absent altogether is covered by the next test.
    if (!c.file.empty() || std::string(c.what) == "empty") storage.folders["Settings"]["game.dat"] = c.file;
    ASSERT_EQ(storage.openFolder('M', "Settings", true), 0);
    GameRules rules = Rules(0, 5, 3, 1, 1, 1);  // not the defaults, so a fallback shows
    EXPECT_EQ(rules.load(storage), c.result);
    GameRules expected = c.rules;
    // Padding is taken from the loaded record so that the comparison judges only the rules
    // themselves.
    expected.padding = rules.padding;
    EXPECT_EQ(rules, expected);
    // The filler at offset 14 must arrive in padding[0], which shows the record was taken byte for
    // byte, padding included.
    if (c.result == 0 && c.rules == fromFile) {
      EXPECT_EQ(rules.padding[0], 0xEE);
    }
  }
}

TEST(GameRulesFile, MissingFileGivesDefaultsAndSaveWritesTheTwentyBytesBack) {
  MemoryStorage storage;
  ASSERT_EQ(storage.createFolder('M', "Settings", 0), 0);
  // Every field but the tiebreak differs from the defaults, so a load that left the record alone
  // would be noticed.
  GameRules rules = Rules(2, 5, 3, 1, 0, 1);
  EXPECT_EQ(rules.load(storage), -1);
  EXPECT_EQ(rules, Rules(1, 3, 1, 0, 0, 0));

  rules = Rules(2, 7, 5, 1, 0, 2);
  // Two different bytes prove that save writes the padding at offsets 14 and 15 in order, and that
  // load brings it back.
  rules.padding = {0x12, 0x34};
  ASSERT_EQ(rules.save(storage), 0);
  EXPECT_EQ(storage.folders["Settings"]["game.dat"],
            (std::vector<std::uint8_t>{2, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0x12, 0x34, 2, 0, 0, 0}));
  GameRules back;
  ASSERT_EQ(back.load(storage), 0);
  EXPECT_EQ(back, rules);

  // With no write allowed to succeed, the first one fails and save has to report it.
  storage.writesBeforeFailure = 0;
  EXPECT_EQ(rules.save(storage), -1);
}

TEST(GameRulesSetters, CountsAreRangeCheckedWhileDifficultyAndBallSizeAreClampedWhenRead) {
  GameRules r;
  // Games per set accept 2 to 7 and sets 1 to 5, so 1 is good only for sets, and 6 and 7 only for
  // games.
  const struct {
    int value, gamesResult, setsResult;
  } cases[] = {{0, -1, -1}, {1, -1, 0}, {2, 0, 0}, {5, 0, 0}, {6, 0, -1}, {7, 0, -1}, {8, -1, -1}};
  for (const auto& c : cases) {
    // Starting each row from the defaults makes a refusal visible: the field must still hold 3
    // games or 1 set.
    r.reset();
    EXPECT_EQ(r.setGamesPerSet(c.value), c.gamesResult) << c.value;
    EXPECT_EQ(r.gamesPerSet, c.gamesResult == 0 ? c.value : 3);
    EXPECT_EQ(r.setSets(c.value), c.setsResult) << c.value;
    EXPECT_EQ(r.sets, c.setsResult == 0 ? c.value : 1);
  }
  // The setters store any value and the getters limit it to 0..2: 1000 stays 1000 in the field but
  // reads as 2.
  const struct { int stored, read; } clamps[] = {{-7, 0}, {0, 0}, {2, 2}, {3, 2}, {1000, 2}};
  for (const auto& c : clamps) {
    r.setDifficulty(c.stored);
    r.setBallSize(c.stored);
    EXPECT_EQ(r.difficulty, c.stored);
    EXPECT_EQ(r.difficultyLevel(), c.read);
    EXPECT_EQ(r.ballSizeIndex(), c.read);
  }
  r.reset();
  r.setDeuce(1);
  EXPECT_EQ(r.dump(), "GameCnt: 3\nSetCnt: 1\nDeuce: True\nTieBreak: False\n");
}

TEST(WideNameSet, CopiesUpToThirtyUnitsAndRefusesOtherCountsUnchanged) {
  // The text has 36 units and the array pads it with zeros. Unit 29 is '3' and unit 30 is '4', so
  // the zero expected at index 30 after a copy of 30 must come from set itself.
  const char16_t text[40] = u"Abcdefghijklmnopqrstuvwxyz0123456789";
  WideName name;
  ASSERT_EQ(name.set(u"Old", 3), 0);
  const WideName old = name;
  for (int count : {-1, -30, 31, 64}) {
    EXPECT_EQ(name.set(text, count), -1) << count;
    EXPECT_EQ(name, old) << count;
  }
  ASSERT_EQ(name.set(text, 30), 0);
  EXPECT_EQ(name.length, 30);
  EXPECT_EQ(name.text[29], u'3');
  EXPECT_EQ(name.text[30], 0);
  EXPECT_TRUE(name.isValid());
  // A shorter name over a longer one must end after two units, or the old "cdef" would still be
  // read behind "Ab".
  ASSERT_EQ(name.set(text, 2), 0);
  EXPECT_EQ(std::u16string(name.text.data()), u"Ab");
  // A null source is not refused like a bad count: it succeeds and empties the name, whatever the
  // count says.
  ASSERT_EQ(name.set(nullptr, 5), 0);
  EXPECT_EQ(name, WideName{});
}

TEST(RecordBindings, PairsBindOneCollaboratorAndClearBothWordsAndTheNameBlockClearsEveryName) {
  int a = 0, b = 0;
  WordPair<int*, int*> pair{&a, &b};
  BindPair(pair, &b);
  EXPECT_EQ(pair.first, &b);
  EXPECT_EQ(pair.second, nullptr);  // the word beside the collaborator does not survive a binding
  // The second word may also be a plain integer; binding must bring it from 7 to 0 just as it
  // nulls a pointer.
  WordPair<int*, std::int32_t> counted{nullptr, 7};
  BindPair(counted, &a);
  EXPECT_EQ(counted.first, &a);
  EXPECT_EQ(counted.second, 0);
  ClearPair(counted);
  EXPECT_EQ(counted.first, nullptr);
  EXPECT_EQ(counted.second, 0);

  std::array<WideName, kNameBlockNames> names;
  // Each name is filled first, so one that the clearing skipped would still show its length of 4.
  for (WideName& n : names) ASSERT_EQ(n.set(u"Name", 4), 0);
  std::int32_t count = 12;
  ClearNameBlock(count, std::span<WideName, kNameBlockNames>(names));
  EXPECT_EQ(count, 0);
  for (const WideName& n : names) {
    EXPECT_EQ(n.length, 0);
    EXPECT_EQ(n.text[0], 0);
  }
}

TEST(PredefinedPlayers, RowsAreClampedAndShareTheirSkillRows) {
  // Comparing addresses shows that an index beyond the ends gives the very row at that end: 25
  // gives row 19 and -3 gives row 0.
  EXPECT_EQ(&GetPredefinedPlayer(25), &GetPredefinedPlayer(19));
  EXPECT_EQ(&GetPredefinedPlayer(-3), &GetPredefinedPlayer(0));
  // Each row from 0 to 9 is paired with one from 10 to 19, and each of the twenty appears once;
  // the two of a pair must have equal skills.
  const int pairs[][2] = {{0, 18}, {1, 13}, {2, 17}, {3, 14}, {4, 10}, {5, 12}, {6, 16}, {7, 15}, {8, 11}, {9, 19}};
  for (const auto& p : pairs) EXPECT_EQ(GetPredefinedPlayer(p[0]).skills, GetPredefinedPlayer(p[1]).skills);
  for (int i = 0; i < 20; ++i) {
    const PlayerAttributes& row = GetPredefinedPlayer(i);
    EXPECT_EQ(row.character, i);
    EXPECT_EQ(row.outfit, i % 10);
    EXPECT_EQ(GetPredefinedSex(i), i < 10 ? 1 : 0);
    EXPECT_EQ(row.skills[0], 100.0f);
  }
  EXPECT_EQ(GetPredefinedPlayer(7).skills[1], 98.0f);
  EXPECT_EQ(GetPredefinedPlayer(11).skills[12], 95.0f);
}

TEST(PlayerAttributesTables, CharacterOutsideTheTableIsClampedInTheModelGetters) {
  // Characters beyond 19 get the models of 19, and negative ones those of 0. Where there is no
  // head name the preset is -1; EXPECT_STREQ takes two null pointers as equal, so these rows need
  // no branch.
  const struct {
    int character;
    const char *body0, *body1, *head;
    int preset;
  } cases[] = {
      {3, "maleh04", "malel04", "pony04", 2}, {10, "femh01", "feml01", "pony03", 1},
      {18, "femh06", "feml06", "pony02", 0},  {19, "femh02", "feml02", nullptr, -1},
      {57, "femh02", "feml02", nullptr, -1},  {-5, "maleh01", "malel01", nullptr, -1},
  };
  for (const auto& c : cases) {
    PlayerAttributes a;
    a.character = c.character;
    EXPECT_STREQ(a.getBodyName(0), c.body0) << c.character;
    EXPECT_STREQ(a.getBodyName(1), c.body1) << c.character;
    EXPECT_STREQ(a.getHeadName(), c.head) << c.character;
    EXPECT_EQ(a.getHairPreset(), c.preset) << c.character;
  }
}

TEST(PlayerAttributesSkills, RandomizeDrawsPerSkillAndAnEmptyRangeGivesTheBase) {
  // The random plugin has to be attached before randomize and NextRandom can draw.
  test_support::StartedEngine engine([] { AttachRandomPlugin(); });
  ASSERT_TRUE(engine.ok());
  PlayerAttributes a;
  // A draw is reduced modulo the range, so 0 would divide by zero; an empty or negative range has
  // to yield the base for each skill.
  for (int range : {0, -5}) {
    a.randomize(40, range);
    for (float s : a.skills) EXPECT_EQ(s, 40.0f) << range;
  }
  SeedRandom(99);
  a.randomize(20, 60);
  // Seeding again replays the same sequence, so the loop checks one draw per skill, in order. A
  // draw of 125 gives 20 + 125 % 60 = 25.
  SeedRandom(99);
  for (float s : a.skills) EXPECT_EQ(s, static_cast<float>(20 + NextRandom() % 60));

  a.skills.fill(50);
  a.skills[0] = 130;
  a.skills[1] = -4;
  a.clampSkills();
  EXPECT_EQ(a.skills[0], 100.0f);
  EXPECT_EQ(a.skills[1], 0.0f);
  // Only skills above the limit change: the 100 drops to 60 while the 50s stay, which is why
  // halving then gives 25 for skill 2.
  a.clampSkillsTo(60);
  EXPECT_EQ(a.skills[0], 60.0f);
  a.scaleSkills(0.5f);
  EXPECT_EQ(a.skills[2], 25.0f);
  a.skills.fill(13);
  EXPECT_FLOAT_EQ(a.getAverage(), 13.0f);
  a.reset();
  EXPECT_EQ(a, (PlayerAttributes{1, 0, 0, {}}));
}

TEST(SetScoreResult, SetsAreWonByMoreGamesAndTheSecondSideWinsTies) {
  SetScore s;
  s.reset();
  EXPECT_FALSE(s.isPlayed());
  // The arguments are side, set and games. Sides other than 0 and 1 are refused, and so is set
  // index 5, as a match has at most five sets.
  EXPECT_EQ(s.setGames(2, 0, 1), -1);
  EXPECT_EQ(s.setGames(0, 5, 1), -1);
  EXPECT_EQ(s.setGames(-1, 0, 1), -1);
  // Only sets won are counted, not games in total. In the fourth case the first side takes sets
  // one and three and wins 2 to 1; 3:3 leaves 0 to 0, and a tie goes to the second side.
  const struct {
    std::vector<std::array<int, 2>> sets;
    bool second;
  } cases[] = {
      {{{6, 4}}, false},
      {{{4, 6}}, true},
      {{{6, 4}, {4, 6}}, true},  // one set each
      {{{6, 4}, {3, 6}, {7, 5}}, false},
      {{{3, 3}}, true},  // an equal set counts for nobody
  };
  for (const auto& c : cases) {
    // Without the reset a shorter case would be scored with sets left over from a longer one
    // before it.
    s.reset();
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      s.setGames(0, static_cast<int>(i), c.sets[i][0]);
      s.setGames(1, static_cast<int>(i), c.sets[i][1]);
    }
    EXPECT_TRUE(s.isPlayed());
    EXPECT_EQ(s.secondSideWins(), c.second);
    EXPECT_EQ(s.firstSideWins(), !c.second);
  }
}

TEST(MatchSetupRecord, ResetAndSettersKeepTheirRanges) {
  // No reset is called here: construction alone must give the state checked next.
  MatchSetup m;
  EXPECT_EQ(m.getPort(0), -1);
  EXPECT_EQ(m.getPlayerType(3), 1);
  EXPECT_EQ(m.stadium, -1);
  EXPECT_EQ(m.seating, 100.0f);
  EXPECT_FALSE(m.result.isPlayed());
  EXPECT_EQ(m.setPort(4, 0), -1);
  EXPECT_EQ(m.setPort(-1, 0), -1);
  EXPECT_EQ(m.setPort(0, 4), -1);
  EXPECT_EQ(m.setPort(0, 3), 0);
  EXPECT_EQ(m.getPort(0), 3);
  EXPECT_EQ(m.setStadium(32), -1);
  EXPECT_EQ(m.setStadium(31), 0);
  EXPECT_EQ(m.setCourtType(4), -1);
  EXPECT_EQ(m.setMatchKind(3), -1);
  EXPECT_EQ(m.setPlayerType(1, 2), -1);
  // Unlike the setters above, seating does not refuse a value out of range but moves it to the
  // nearer end of 0..100.
  m.setSeating(140);
  EXPECT_EQ(m.seating, 100.0f);
  m.setSeating(-3);
  EXPECT_EQ(m.seating, 0.0f);
  EXPECT_EQ(m.getAttributes(7), nullptr);

  PlayerAttributes man, woman;
  woman.sex = 0;
  m.setPlayerType(0, 0);
  EXPECT_FALSE(m.allComputer());
  m.setPlayerType(0, 1);
  EXPECT_TRUE(m.allComputer());
  m.setPlayerType(2, 0);  // unused in singles
  EXPECT_TRUE(m.allComputer());
  // Mode 1 brings slot 2 into the check, and its type 0 set earlier now counts.
  m.mode = 1;
  EXPECT_FALSE(m.allComputer());
  m.mode = 0;
  m.setAttributes(0, &man);
  EXPECT_FALSE(m.allSexFlagSet());  // slot 1 has no row
  m.setAttributes(1, &man);
  EXPECT_TRUE(m.allSexFlagSet());
  // One row with sex 0 is enough to turn the answer to false.
  m.setAttributes(1, &woman);
  EXPECT_FALSE(m.allSexFlagSet());

  TrainingSetup t;
  EXPECT_EQ(t.mode, -1);
  // Modes end at 7 and both levels at 3; -1 stands for no mode chosen and is what reset returns
  // to.
  EXPECT_EQ(t.setMode(8), -1);
  EXPECT_EQ(t.setMode(7), 0);
  EXPECT_EQ(t.setLevel(4), -1);
  EXPECT_EQ(t.setSubLevel(4), -1);
  EXPECT_EQ(t.setSubLevel(3), 0);
  t.reset();
  EXPECT_EQ(t.mode, -1);
  EXPECT_EQ(t.rules, nullptr);
}

}  // namespace
