// The match result page (score by sets, team captions, headings by game
// mode and round, match type, stadium and surface) and the training page
// (briefing lines by mode and level, gains, bars, level and type labels),
// filled as beginMatch and the training calls fill them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene/stadium_table.h"
#include "tests/game/hud/ig_menu_fixture.h"
#include "tools/makedata/texts.h"

namespace {

using hudtest::Text;

class ResultPages : public igtest::MenuTest {
 protected:
  // The label shows the entry of the text table.
  bool shows(const ui::TextLabel& l, int id) const {
    const ui::TextEntry* e = table_.find(id);
    return e != nullptr && l.text() == e->text;
  }
  void begin(test_support::SampleMatch& m) {
    menu_.beginMatch(&m.setup);
    step();
  }
  ui::MatchResultPage& page() { return menu_.matchPage(); }

  test_support::ScriptedScore score_;
  test_support::ScoreInstalled installed_{&score_};
};

TEST_F(ResultPages, TheScoreListsThePlayedSets) {
  test_support::SampleMatch m(0);
  begin(m);
  struct Case {
    std::vector<std::pair<int, int>> sets;
    const char16_t* shown;
  } cases[] = {
      {{{6, 4}, {3, 6}, {7, 5}}, u"6-4 3-6 7-5"},
      {{{6, 2}}, u"6-2"},
      {{{0, 0}, {2, 1}}, u" 2-1"},
      {{{7, 6}, {0, 6}, {12, 10}}, u"7-6 0-6 12-10"},
  };
  for (const Case& k : cases) {
    score_ = test_support::ScriptedScore{};
    for (std::size_t s = 0; s < k.sets.size(); ++s) score_.set(int(s), k.sets[s].first, k.sets[s].second);
    page().draw();
    EXPECT_EQ(Text(page().scoreLabel()), k.shown);
  }
  // shown with the result only
  EXPECT_FALSE(page().scoreLabel().isVisible());
  page().resultMode = true;
  page().draw();
  EXPECT_TRUE(page().scoreLabel().isVisible());
  EXPECT_TRUE(page().resultLabel().isVisible());
}

TEST_F(ResultPages, TeamCaptionsNameThePlayersOrTheComputer) {
  struct Case {
    int mode, kind;
    std::vector<int> humans;  // slots with a human, on ports 0, 1, ...
    const char16_t *left, *right;
  } cases[] = {
      // a singles career match, the human on port 0
      {0, 2, {0}, u"P1", u"COM"},
      {0, 0, {1}, u"COM", u"P1"},
      // two computer players on side 0 against a side with a human
      {1, 0, {2}, u"COM", u"TEAM 2"},
      {1, 0, {0, 3}, u"TEAM 1", u"TEAM 2"},
      // a tournament match numbers the teams by their entrants (1 and 2 here, + 1)
      {2, 2, {1}, u"TEAM 2", u"COM"},
  };
  for (const Case& k : cases) {
    test_support::SampleMatch m(k.mode);
    m.setup.setPlayerType(0, 1);
    m.setup.setPort(0, -1);
    m.setup.setMatchKind(k.kind);
    for (int s = 0; s < 4; ++s) m.setup.setEntrantId(s, 1 + s / 2);
    int port = 0;
    for (int slot : k.humans) {
      m.setup.setPlayerType(slot, 0);
      m.setup.setPort(slot, port++);
    }
    begin(m);
    EXPECT_EQ(Text(page().teamLabel(0)), k.left) << k.mode << " " << k.humans.size();
    EXPECT_EQ(Text(page().teamLabel(1)), k.right) << k.mode << " " << k.humans.size();
  }
}

TEST_F(ResultPages, HeadingsFollowTheGameModeAndTheRound) {
  struct Case {
    int gameMode;
    bool demo, tournament;
    int kind, difficulty, stage, round, rounds;
    int left, right;
  } cases[] = {
      // a quick-game tournament of three rounds: its final and its semi-final
      {1, false, true, 0, -1, -1, 2, 3, 81, 332},
      {1, false, true, 0, -1, -1, 1, 3, 81, 73},
      {1, false, false, 0, -1, -1, 1, 3, 81, 32},
      {0, false, false, 1, 2, 1, -1, -1, 63, 329},
      {2, false, false, 0, -1, -1, 0, 3, 33, 32},
      {2, false, false, 2, -1, -1, 0, 3, 327, 72},
      // an attract demo, whatever the mode
      {2, true, false, 2, -1, -1, 0, 3, 326, 32},
      {0, true, false, 0, 3, 4, -1, -1, 326, 32},
      // the next match, of a mode that leaves its headings, is no demo
      {0, false, false, 0, -1, -1, -1, -1, 32, 32},
  };
  for (const Case& k : cases) {
    ui::gameMode = k.gameMode;
    records_.tournament = k.tournament;
    records_.difficulty = k.difficulty;
    records_.stage = k.stage;
    records_.round = k.round;
    records_.rounds = k.rounds;
    test_support::SampleMatch m(0);
    m.setup.setMatchKind(k.kind);
    m.setup.setAttractDemo(k.demo ? 1 : 0);
    begin(m);
    EXPECT_TRUE(shows(page().leftHeading(), k.left)) << k.gameMode << " " << k.left;
    EXPECT_TRUE(shows(page().rightHeading(), k.right)) << k.gameMode << " " << k.right;
    EXPECT_EQ(menu_.demoPrompt().isVisible(), k.demo);
  }
}

TEST_F(ResultPages, MatchTypeStadiumAndSurface) {
  test_support::SampleMatch m(0);
  m.attributes[0].sex = 1;
  begin(m);
  EXPECT_EQ(Text(page().typeLabel()), u"Men's single");
  EXPECT_EQ(Text(page().surfaceLabel()), u"Clay");
  EXPECT_EQ(Text(page().stadiumLabel()), std::u16string(GetStadiumInfo(0)->displayName));
  EXPECT_EQ(Text(page().playerItem(0).literalCaption()), u"Anna Berg");

  // MatchSetup's stadium -1, a slot without record or name, a court type beyond the four
  test_support::SampleMatch bare(1);
  bare.setup.stadium = -1;
  bare.setup.courtType = 7;
  bare.setup.setAttributes(0, nullptr);
  bare.setup.setName(3, nullptr);
  begin(bare);
  EXPECT_EQ(Text(page().stadiumLabel()), u"Stadium");
  EXPECT_EQ(Text(page().typeLabel()), u"Men's single");
  EXPECT_EQ(Text(page().surfaceLabel()), u"Clay");
  EXPECT_EQ(Text(page().playerItem(3).literalCaption()), u"");
  bare.setup.stadium = 40;
  bare.setup.mode = 2;
  begin(bare);
  EXPECT_EQ(Text(page().stadiumLabel()), u"Stadium");
  EXPECT_EQ(Text(page().typeLabel()), u"Mixed double");
}

class TrainingPage : public ResultPages {
 protected:
  void SetUp() override {
    ResultPages::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    trainee_.skills.fill(50.0f);
    training_.attributes = &trainee_;
    records_.training = &training_;
    menu_.beginTraining();
  }
  ui::TrainingResultPage& page() { return menu_.trainingPage(); }
  std::vector<int> lines() {
    std::vector<int> ids;
    for (int i = 0; i < 6; ++i) {
      int found = -1;
      for (int id = 180; id < 340 && found < 0; ++id)
        if (shows(page().line(i), id)) found = id;
      ids.push_back(found);
    }
    return ids;
  }
  PlayerAttributes trainee_;
  TrainingSetup training_;
};

TEST_F(TrainingPage, TheBriefingLinesComeByModeAndLevel) {
  struct Case {
    int mode, level;
    std::vector<int> ids;
  } cases[] = {
      {2, 0, {320, 321, 204, 273, 206, 207}}, {2, 3, {202, 203, 204, 280, 206, 207}},
      {7, 3, {313, 314, 246, 247, 280, 249}}, {1, 0, {325, 197, 198, 272, 200, 201}},
      {3, 2, {208, 209, 210, 211, 282, 213}}, {5, 1, {220, 221, 222, 274, 224, 225}},
  };
  for (const Case& k : cases) {
    training_.mode = k.mode;
    training_.level = k.level;
    menu_.setTrainingBriefing(1);
    EXPECT_EQ(lines(), k.ids) << k.mode << " " << k.level;
  }
  // a level or mode outside the tables changes nothing, in every mode
  const std::vector<int> before = lines();
  for (auto [mode, level] : {std::pair{0, 4}, {3, -1}, {6, 9}, {7, 4}, {8, 0}, {-1, 0}}) {
    training_.mode = mode;
    training_.level = level;
    menu_.setTrainingBriefing(1);
    EXPECT_EQ(lines(), before) << mode << " " << level;
  }
}

// The trainee serves as in a match, a press to toss and another for the
// power, and the briefing must say so. The table holds the fonts' glyphs.
TEST_F(TrainingPage, TheServeBriefingTellsTheServeAsItPlays) {
  training_.mode = 0;
  training_.level = 0;
  menu_.setTrainingBriefing(1);
  std::u16string shown;
  for (int id : lines())
    if (const ui::TextEntry* e = table_.find(id))
      shown += std::u16string(e->text, std::size_t(e->length)) + makedata::RegularGlyphs(" ");
  EXPECT_NE(shown.find(makedata::RegularGlyphs("to toss")), std::u16string::npos);
  EXPECT_NE(shown.find(makedata::RegularGlyphs("again to hit")), std::u16string::npos);
  EXPECT_EQ(shown.find(makedata::RegularGlyphs("release")), std::u16string::npos);
}

TEST_F(TrainingPage, GainsAreTruncatedAndAFailedTrainingGainsNothing) {
  training_.mode = 4;
  training_.level = 1;
  // group A (skills 0..2) + 0.7 x 3 x 1.2 / 3 = 0.84; B (3, 7, 8, 12) + 0.7 x 12 / 4 = 2.1; C untouched
  records_.cell = {{0, 1.2f}, {1, 1.2f}, {2, 1.2f}, {3, 12.0f}, {4, 3.0f}, {5, 3.0f}, {6, 3.0f}};
  menu_.showTrainingResult(1, 35, 30);
  EXPECT_EQ(records_.lastGain, (std::pair<int, int>{4, 1}));
  const int expected[4] = {0, 2, 0, 2};
  for (int g = 0; g < 4; ++g) EXPECT_EQ(page().gain(g), expected[g]) << g;
  page().draw();
  EXPECT_EQ(Text(page().gainLabel(1)), u"+2");
  EXPECT_EQ(Text(page().pointsValue()), u"35");
  EXPECT_EQ(Text(page().neededValue()), u"30");
  EXPECT_EQ(Text(page().outcome()), u"Training Completed");
  EXPECT_EQ(trainee_.skills[3], 50.0f);  // the record itself is not changed

  menu_.showTrainingResult(0, 12, 30);
  page().draw();
  for (int g = 0; g < 4; ++g) EXPECT_EQ(Text(page().gainLabel(g)), u"+0") << g;
  EXPECT_EQ(Text(page().outcome()), u"Training Failed");

  // outside the gain table, or without the trainee, nothing is gained
  for (auto [mode, level] : {std::pair{8, 0}, {2, 4}, {-1, 1}}) {
    training_.mode = mode;
    training_.level = level;
    const int asked = records_.gainAsked;
    menu_.showTrainingResult(1, 40, 30);
    EXPECT_EQ(records_.gainAsked, asked);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(page().gain(g), 0);
  }
  training_.mode = 4;
  training_.level = 1;
  training_.attributes = nullptr;
  menu_.showTrainingResult(1, 40, 30);
  for (int g = 0; g < 4; ++g) EXPECT_EQ(page().gain(g), 0);
}

TEST_F(TrainingPage, BarsShowTheCareerPlayersLevel) {
  EXPECT_EQ(page().barLevel(0), 0);  // no career player: the bars stay empty
  PlayerAttributes career;
  career.skills.fill(10.0f);
  career.skills[1] = 80.0f;
  career.skills[2] = 61.0f;
  for (int s : {9, 10, 11}) career.skills[std::size_t(s)] = 104.0f;
  career.skills[4] = -20.0f;
  records_.career = &career;
  EXPECT_EQ(page().barLevel(0), 70);
  EXPECT_EQ(page().barLevel(1), 10);
  EXPECT_EQ(page().barLevel(2), 100);
  EXPECT_EQ(page().barLevel(3), 0);
}

TEST_F(TrainingPage, TheFourGroupNamesShareOneSizeAndEndBeforeTheirGains) {
  training_.mode = 4;
  training_.level = 1;
  records_.cell = {{3, 12.0f}};
  menu_.showTrainingResult(1, 35, 30);
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    page().draw();
    const float scale = page().groupLabel(0).scale();
    for (int g = 0; g < 4; ++g) {
      ui::TextLabel& name = page().groupLabel(g);
      ui::OwnedTextLabel& gain = page().gainLabel(g);
      EXPECT_EQ(name.scale(), scale) << g;
      // the name's right edge lies left of where the right-aligned gain starts
      const float nameEnd = name.rect().x + float(renderer_.textWidth(name.text(), name.length(), name.font(),
                                                                      name.scale(), name.spacing()));
      const float gainStart = gain.rect().x - float(gain.textWidth());
      EXPECT_LT(nameEnd, gainStart) << g;
    }
    return scale;
  };
  EXPECT_LE(check("sample names"), 0.2f);
  // one name too wide for its place shrinks all four alike
  static const std::u16string kWide = u"Concentration and composure";
  page().groupLabel(2).setText(kWide.data(), std::uint16_t(kWide.size()));
  EXPECT_LT(check("one wide name"), 0.2f);
}

TEST_F(TrainingPage, LevelAndTypeLabels) {
  training_.mode = 3;
  training_.level = 4;  // beyond what a set-up allows, yet a level label of its own
  page().draw();
  EXPECT_TRUE(shows(page().levelLabel(), 171));
  EXPECT_TRUE(shows(page().typeLabel(), 175));
  menu_.showTrainingResult(1, 10, 10);
  page().draw();
  EXPECT_TRUE(shows(page().typeLabel(), 253));
  training_.mode = 9;
  page().draw();
  EXPECT_TRUE(shows(page().typeLabel(), 253));
}

}  // namespace
