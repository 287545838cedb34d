/*
 * Checks how settings chosen slot by slot become a match set-up, and how many humans the session
 * options allow. validDoubles makes settings that pass the check, and the tests change them from
 * there. The path is set, confirm, then applyTo, which writes by side and gives -1 while the
 * settings are unconfirmed or have been broken since. The options tests set game mode, match mode
 * and kind, and compare getMaxPlayers with a table while a stub port selector reports as many
 * controllers as the test tells it to.
 */
#include <gtest/gtest.h>

#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "port_selector.h"

namespace {

// Doubles of four men on sides 0..3, slot 0 a human on port 2.
MatchSettings validDoubles(GameRules* rules, int mode = 1) {
  MatchSettings s;
  s.reset(rules, mode, 1, 55.0f);
  s.setStadium(3);
  s.setCourtType(2);
  const int characters[2][4] = {{0, 1, 2, 3}, {0, 11, 2, 13}};
  for (int slot = 0; slot < 4; ++slot) {
    // The comparison picks the row: 0 for mode 1, 1 for mode 2, where slots 1 and 3 become women.
    s.setCharacter(slot, characters[mode == 2][slot]);
    s.setOutfit(slot, slot + 4);
    // Slots 0..3 go to sides 3, 2, 1, 0: each side is used once, and no slot has its own number as
    // side, so mixing up the two shows in the applyTo test.
    s.setSide(slot, 3 - slot);
  }
  s.setPlayerType(0, 0);
  s.setPort(0, 2);
  return s;
}

TEST(MatchSettingsValidation, EachRuleOfTheCheckRefusesTheSettings) {
  GameRules rules;
  struct Case {
    const char* what;
    int mode;
    // A plain function pointer is enough, because none of the lambdas captures anything.
    void (*edit)(MatchSettings&);
    bool valid;
  } cases[] = {
      {"valid doubles", 1, [](MatchSettings&) {}, true},
      {"valid mixed doubles", 2, [](MatchSettings&) {}, true},
      {"mixed doubles with three men", 2, [](MatchSettings& s) { s.setCharacter(1, 4); }, false},
      {"doubles with a woman", 1, [](MatchSettings& s) { s.setCharacter(3, 12); }, false},
      {"two slots on one side", 1, [](MatchSettings& s) { s.setSide(1, 3); }, false},
      {"a computer slot without a port", 1, [](MatchSettings& s) { s.setPort(1, -1); }, true},
      {"a human slot without a port", 1, [](MatchSettings& s) { s.setPlayerType(1, 0); }, false},
      {"no stadium", 1, [](MatchSettings& s) { s.reset(s.rules(), 1, 0, 0); }, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's edit and confirm cannot reach the next.
    MatchSettings s = validDoubles(&rules, c.mode);
    c.edit(s);
    EXPECT_EQ(s.isValid(), c.valid) << c.what;
    EXPECT_EQ(s.confirm(), c.valid ? 0 : -1) << c.what;
    EXPECT_EQ(s.isReady(), c.valid) << c.what;
  }
  // The same values as the first valid case, so the null rules alone cause the refusal.
  MatchSettings noRules = validDoubles(nullptr);
  EXPECT_FALSE(noRules.isValid());
}

TEST(MatchSettingsSetters, RefuseSlotsOutsideTheModeAndValuesOutsideTheirRanges) {
  GameRules rules;
  MatchSettings s;
  s.reset(&rules, 0, 0, 80.0f);
  EXPECT_EQ(s.getSlotCount(), 2);
  EXPECT_EQ(s.setCharacter(2, 1), -1);  // singles uses two slots
  EXPECT_EQ(s.setCharacter(1, 20), -1);
  EXPECT_EQ(s.setOutfit(1, 16), -1);
  EXPECT_EQ(s.setPort(1, 4), -1);
  EXPECT_EQ(s.setSide(0, 4), -1);
  EXPECT_EQ(s.setStadium(32), -1);
  EXPECT_EQ(s.setCourtType(-1), -1);
  // The refused 20 left no trace: the slot still reads -1, which is also the answer for a slot
  // outside the mode.
  EXPECT_EQ(s.getCharacter(1), -1);
  EXPECT_EQ(s.getCharacter(5), -1);
  EXPECT_EQ(s.setPlayerType(1, 7), 0);  // any value is kept
  EXPECT_EQ(s.playerType(1), 7);
  SavedPlayer bad;
  // setOutfit refused the same 16 above; inside a record it makes the whole record refused, and
  // the slot goes on without one.
  bad.attributes.outfit = 16;
  EXPECT_EQ(s.setPlayerRecord(0, bad), -1);
  EXPECT_FALSE(s.usesOwnRecord(0));
}

TEST(MatchSettingsApply, WritesTheSetUpInSideOrderAndRefusesAfterABreakingSetter) {
  GameRules rules;
  MatchSettings s = validDoubles(&rules);
  SavedPlayer mine;
  mine.attributes = GetPredefinedPlayer(2);
  mine.attributes.outfit = 9;
  // Read back at side 1 below, since slot 2 plays on side 3 - 2 = 1.
  mine.attributes.skills[4] = 12.5f;
  mine.appearance.set(2, 9);
  const char16_t text[] = u"Ann";
  mine.name.set(text, 3);
  ASSERT_EQ(s.setPlayerRecord(2, mine), 0);
  EXPECT_EQ(s.getCharacter(2), 2);

  MatchSetup setup;
  EXPECT_EQ(s.applyTo(setup), -1) << "not confirmed";
  ASSERT_EQ(s.confirm(), 0);
  ASSERT_EQ(s.applyTo(setup), 0);
  EXPECT_EQ(setup.mode, 1);
  EXPECT_EQ(setup.rules, &rules);
  EXPECT_EQ(setup.stadium, 3);
  EXPECT_EQ(setup.courtType, 2);
  EXPECT_EQ(setup.matchKind, 0);
  EXPECT_EQ(setup.scaledSkills, 1);
  EXPECT_FLOAT_EQ(setup.seating, 55.0f);
  // settings slot k plays on side 3 - k
  EXPECT_EQ(setup.type[3], 0);
  EXPECT_EQ(setup.port[3], 2);
  EXPECT_EQ(setup.attributes[1]->skills[4], 12.5f) << "own record of slot 2";
  EXPECT_EQ(*setup.name[1], mine.name);
  // Side 0 is slot 3, which has no record of its own and so gets predefined player 3. Its outfit
  // is 3 + 4 = 7, hence the appearance built below.
  EXPECT_EQ(*setup.attributes[0], GetPredefinedPlayer(3));
  PlayerAppearance built;
  built.set(3, 7);
  EXPECT_EQ(*setup.appearance[0], built);

  // a later setter breaks the confirmed settings: nothing is written
  MatchSetup untouched;
  // The 9 is a marker: finding it after the refused call shows that the stadium was not written.
  untouched.setStadium(9);
  // Slot 1 already stands on side 2, so two slots now share it.
  s.setSide(0, 2);
  EXPECT_EQ(s.applyTo(untouched), -1);
  EXPECT_EQ(untouched.stadium, 9);
  EXPECT_EQ(untouched.rules, nullptr);
}

class FixedPorts final : public PortSelector {
 public:
  // Written by the tests between calls; the limit has to follow it without a new bind.
  int connected = 0;
  int connectedCount() const override { return connected; }
  int activePort() const override { return -1; }
  int disablePort(int) override { return 0; }
  int enablePort(int) override { return 0; }
  bool isDisabled(int) const override { return false; }
};

TEST(SessionOptionsBinding, UnboundOptionsAllowOneHumanAndKeepTheirEditedRules) {
  GameRules saved;
  saved.setSets(5);
  FixedPorts ports;
  ports.connected = 4;
  SessionOptions options;
  EXPECT_EQ(options.getMaxPlayers(), 1);  // both words are clear when made
  options.bind(&saved, &ports);
  options.reset();
  options.setGameMode(SessionOptions::kQuickGame);
  options.setMatchKind(1);
  EXPECT_EQ(options.getMaxPlayers(), 4);
  options.unbind();
  EXPECT_EQ(options.getMaxPlayers(), 1);
  options.getRules().setSets(3);
  ASSERT_EQ(options.reset(), 0);
  EXPECT_EQ(options.getRules().sets, 3);  // no saved rules to copy from
}

TEST(SessionOptionsPlayers, TheMostHumansByControllersGameModeMatchModeAndKind) {
  GameRules saved;
  saved.setSets(5);
  FixedPorts ports;
  SessionOptions options;
  options.bind(&saved, &ports);
  options.setPlayerCount(9);
  ASSERT_EQ(options.reset(), 0);
  EXPECT_EQ(options.playerCount(), 1);
  EXPECT_EQ(options.getRules(), saved);

  struct Case {
    int gameMode, matchMode, kind;
    int max[5];  // with 0..4 controllers
  } cases[] = {
      {0, 0, 0, {1, 1, 2, 2, 2}},  // arcade: two human slots in every mode
      {0, 1, 0, {1, 1, 2, 2, 2}}, {0, 2, 0, {1, 1, 2, 2, 2}},
      {1, 0, 0, {1, 1, 2, 2, 2}},  // a singles match has two places
      {1, 1, 0, {1, 1, 2, 3, 4}}, {1, 2, 0, {1, 1, 2, 3, 4}},
      {1, 0, 1, {1, 1, 2, 3, 4}},  // a tournament has room for everybody
      {2, 0, 0, {1, 1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    options.setGameMode(c.gameMode);
    options.setMatchMode(c.matchMode);
    options.setMatchKind(c.kind);
    for (int n = 0; n <= 4; ++n) {
      ports.connected = n;
      EXPECT_EQ(options.getMaxPlayers(), c.max[n]) << c.gameMode << c.matchMode << c.kind << " with " << n;
      // 4 is the largest entry in the table, so after the clamp the count must equal the limit
      // itself.
      options.setPlayerCount(4);
      options.clampPlayers();
      EXPECT_EQ(options.playerCount(), c.max[n]);
    }
  }
}

}  // namespace
