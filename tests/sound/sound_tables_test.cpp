/*
 * Pins down the shipped sound tables and the two checkers for tables of that kind. One group of
 * tests reads ShippedSoundTables: a scene lists effect ids, FindEffectRow turns an id into a row,
 * and the row is either a sample with a path or an event with steps. The other group feeds
 * hand-made tables to CheckEffectTable and CheckArenaList and compares result codes and messages.
 * Expected numbers are written out, so a deliberate change to these table values must be repeated
 * here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "sound/sound_tables.h"

namespace {

const SoundTables& shipped() { return ShippedSoundTables(); }

// Counts the entries before the end entry. The walk has no other bound, so the scene's list must
// hold kEffectEndId.
int listSize(int scene) {
  int n = 0;
  while (shipped().scenes[scene].list[n].id != kEffectEndId) ++n;
  return n;
}

TEST(SoundTables, ShippedTablesPassTheirChecks) {
  std::string info;
  EXPECT_EQ(CheckEffectTable(shipped().effects, info), SN_OK) << info;
  ASSERT_EQ(shipped().effects.size(), 875u);  // 874 rows and the end row
  EXPECT_EQ(shipped().effects.back().id, kEffectEndId);
  int samples = 0, events = 0;
  // first(874) leaves the end row out, so it counts as neither kind; the two totals below add up
  // to 874.
  for (const EffectRow& row : shipped().effects.first(874)) (row.event ? events : samples)++;
  EXPECT_EQ(samples, 436);
  EXPECT_EQ(events, 438);
  ASSERT_EQ(shipped().scenes.size(), 48u);  // 47 scenes and the closing entry
  EXPECT_EQ(shipped().scenes[47].bank, nullptr);
  for (int s = 0; s < kSceneCount; ++s) {
    EXPECT_EQ(CheckArenaList(shipped().scenes[s].list, info), SN_OK) << "scene " << s << ": " << info;
    for (int i = 0; i < listSize(s); ++i)
      EXPECT_NE(FindEffectRow(shipped().effects, shipped().scenes[s].list[i].id), nullptr)
          << "scene " << s << " entry " << i;
  }
}

TEST(SoundTables, SceneBanksAndListSizes) {
  struct Case {
    int scene;
    const char* bank;
    int entries;
    std::uint32_t first, last;
  };
  // first and last are the ids at the two ends in list order, not the lowest and highest: scene 2
  // runs from 0x18 to 0x05. The last id of a Ref bank is 0x312 + 8 * 26 plus its distance from
  // scene 8, so scene 8 ends at 0x3E2 and scene 15 at 0x3E9.
  const Case cases[] = {
      {0, "scene1.m2s", 26, 0x24, 0xB8},
      {1, "courtGravel.m2s", 9, 0x03, 0x16},
      {2, "courtCarpet1.m2s", 15, 0x18, 0x05},
      {3, "courtCarpet2.m2s", 15, 0x18, 0x05},
      {4, "courtGrass1.m2s", 6, 0x0C, 0x02},
      {5, "Audience_stadium.m2s", 20, 0xC3, 0x306},
      {6, "Audience_midsize.m2s", 20, 0xC9, 0x308},
      {7, "Audience_small.m2s", 20, 0xCF, 0x30A},
      {8, "Ref1.m2s", 81, 0x125, 0x312 + 8 * 26},
      {15, "Ref8.m2s", 81, 0x12C, 0x312 + 8 * 26 + 7},
      {16, "LineGuards1.m2s", 4, 0x112, 0x8F},
      {17, "VoxFPlayer1.m2s", 8, 0x20D, 0x214},
      {21, "VoxMPlayer1.m2s", 8, 0x1ED, 0x1F4},
      {24, "VoxMPlayer4.m2s", 8, 0x205, 0x20C},
      {25, "TRobot.m2s", 4, 0x90, 0x93},
      {27, "TTarget.m2s", 1, 0x9C, 0x9C},
      {29, "TGeneric.m2s", 3, 0xA3, 0x9C},
      {30, "menu.m2s", 7, 0xB4, 0xBA},
      {34, "presentation1.m2s", 1, 0xBB, 0xBB},
      {41, "presentation8.m2s", 1, 0xC2, 0xC2},
      {42, "AmbiCITY01.m2s", 9, 0x109, 0xFC},
      {43, "AmbiSTAD01.m2s", 1, 0x108, 0x108},
      {44, "AmbiBIRD01.m2s", 7, 0x10A, 0x110},
      {45, "AmbiHARBOR01.m2s", 4, 0x103, 0x106},
      {46, "AmbiDESERT01.m2s", 7, 0xFD, 0x107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    EXPECT_STREQ(shipped().scenes[c.scene].bank, c.bank);
    // Ends the test on a wrong length, because the index of the last entry below is taken from
    // c.entries.
    ASSERT_EQ(listSize(c.scene), c.entries);
    EXPECT_EQ(shipped().scenes[c.scene].list[0].id, c.first);
    EXPECT_EQ(shipped().scenes[c.scene].list[c.entries - 1].id, c.last);
  }
  // The 13 shared shouts and whistles follow the five crowd samples.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(shipped().scenes[5].list[5 + i].id, 0xD5u + i);
}

TEST(SoundTables, SampleRowsCarryTheirFilesAndFlags) {
  struct Case {
    std::uint32_t id;
    const char* path;
    int duplicates;
    bool loop, is3D;
  };
  const Case cases[] = {
      {0x0000, "ground\\ball\\grass\\Ground_ball_grass1.wav", 2, false, true},
      {0x0015, "ground\\player\\gravel\\Ground_foot_gravel_slide2.wav", 4, false, true},
      {0x0021, "ground\\player\\synthetic\\Ground_foot_synthetic_screetch2b.wav", 2, false, true},
      {0x0039, "stroke\\Racket_stroke_bad3.wav", 2, false, true},
      {0x00A3, "training\\robot\\shoot01b.wav", 1, false, true},
      {0x00A8, "training\\bonus\\Hit_Bonus_04.wav", 3, false, true},
      {0x00AA, "training\\bonus\\flash01.wav", 5, false, true},
      {0x00B9, "menu\\bad01.wav", 1, false, false},
      {0x00BA, "menu\\bad01.wav", 2, false, false},
      {0x00BB, "speech\\034.wav", 1, false, true},
      {0x00C3, "audience\\Aud01loop1.wav", 2, true, true},
      {0x00C4, "audience\\Ohh_stadium_02_L.wav", 1, false, true},
      {0x00D3, "audience\\Aud03Out1.wav", 2, false, true},
      {0x00DC, "audience\\shouting04.wav", 2, false, true},
      {0x0102, "ambient\\camel4.wav", 1, false, true},
      {0x0107, "ambient\\cricket1.wav", 3, false, true},
      {0x0110, "ambient\\bird01-7.wav", 2, false, true},
      {0x0115, "speech\\001.wav", 1, false, true},
      {0x01EC, "speech\\7com_E.wav", 1, false, true},
      {0x01ED, "grunts\\002\\001.wav", 1, false, true},
      {0x022C, "grunts\\007\\008.wav", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const EffectRow* row = FindEffectRow(shipped().effects, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->path, c.path);
    EXPECT_EQ(row->duplicates, c.duplicates);
    EXPECT_EQ(row->loop != 0, c.loop);
    EXPECT_EQ(row->is3D != 0, c.is3D);
    EXPECT_FALSE(row->event);
  }
  // Gaps between the ids in use: the lookup must give null, not a neighbouring row. 0xC8, for one,
  // lies between the stadium samples from 0xC3 and the midsize ones from 0xC9.
  for (std::uint32_t missing : {0x06u, 0x2Au, 0xC8u, 0x111u, 0x301u, 0x4C2u})
    EXPECT_EQ(FindEffectRow(shipped().effects, missing), nullptr);
}

// Copies the steps of an event row. An id without a row records a failure and gives an empty
// vector instead of reading through null; the calling test carries on.
std::vector<EventStep> stepsOf(std::uint32_t id) {
  const EffectRow* row = FindEffectRow(ShippedSoundTables().effects, id);
  EXPECT_TRUE(row && row->event);
  return row ? std::vector<EventStep>(row->eventList.begin(), row->eventList.end()) : std::vector<EventStep>{};
}

TEST(SoundTables, UmpireCallsPlayTheirPhrasesInTurnAtTheListener) {
  struct Case {
    int m, voice;
    std::vector<int> phrases;  // phrase indexes k
  };
  // k of the codes: 01 0, 16 1, 02 2, 17 3, 15 8, 27 9, 05 10, 28 11, 29 12, 30 13, 12 14, 14 16, 20 18, com_E 26
  const Case cases[] = {
      {0, 0, {2, 1}},    {3, 5, {0, 3}},    {4, 1, {2, 8}}, {14, 2, {9}},      {15, 3, {10, 18}},
      {23, 4, {10, 26}}, {24, 6, {11, 12}}, {26, 7, {13}},  {27, 0, {14, 18}}, {53, 7, {16, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    // Call and voice select the event, phrase index and the same voice each sample. Call 0 in
    // voice 0 has phrases 2 and 1, so three steps are expected: UmpirePhrase(2, 0),
    // UmpirePhrase(1, 0) and the end step.
    const std::vector<EventStep> steps = stepsOf(UmpireCallEvent(c.m, c.voice));
    ASSERT_EQ(steps.size(), c.phrases.size() + 1);
    for (std::size_t i = 0; i < c.phrases.size(); ++i) {
      EXPECT_EQ(steps[i].kind, kEventPlayAtListener);
      EXPECT_EQ(steps[i].wait, kWaitForVoices);
      EXPECT_EQ(static_cast<std::uint32_t>(steps[i].p1), UmpirePhrase(c.phrases[i], c.voice));
      EXPECT_EQ(steps[i].p4, 2);
      EXPECT_EQ(steps[i].p5, 0);
    }
    EXPECT_EQ(steps.back().kind, kEventEnd);
  }
}

// Samples sit at like offsets from the first id of each size: 0xC3 stadium, 0xC9 midsize, 0xCF
// small. Step 0 holds offset 2 in both the stadium and the small list, hence 0xC5 and 0xD1; the
// midsize ohh uses offsets 3 and 1, hence 0xCC and 0xCA.
TEST(SoundTables, CrowdListsUseTheirSizesSamples) {
  const std::vector<EventStep> stadium = stepsOf(0x0300);
  ASSERT_EQ(stadium.size(), 9u);
  EXPECT_EQ(stadium[0].wait, 3);
  EXPECT_EQ(stadium[0].p1, 0xC5);
  EXPECT_EQ(stadium[2].p5, -5000);
  EXPECT_EQ(stadium[4].kind, kEventFadeVolume);
  EXPECT_EQ(stadium[4].wait, kWaitForStop);
  EXPECT_EQ(stadium[4].p3, 200);
  EXPECT_EQ(stadium[7].wait, 56);
  EXPECT_EQ(stadium[7].p2, -10000);
  const std::vector<EventStep> small = stepsOf(0x0304);
  EXPECT_EQ(small[0].p1, 0xD1);
  EXPECT_EQ(small[2].p1, 0xCF);
  EXPECT_EQ(small[4].p3, 250);
  EXPECT_EQ(small[5].p1, 0xD3);
  const std::vector<EventStep> ohh = stepsOf(0x0308);
  ASSERT_EQ(ohh.size(), 3u);
  EXPECT_EQ(ohh[0].p1, 0xCC);  // right ohh at x -15
  EXPECT_EQ(ohh[0].p2, -15);
  EXPECT_EQ(ohh[1].p1, 0xCA);
  EXPECT_EQ(ohh[1].wait, kWaitForVoices);
}

// Minimal sample row: zeroed, so event is 0, with a path and one duplicate. Given kEffectEndId it
// also serves as the end row.
EffectRow sampleRow(std::uint32_t id) {
  EffectRow row{};
  row.id = id;
  std::strcpy(row.path, "x.wav");
  row.duplicates = 1;
  return row;
}

TEST(SoundTableChecks, RefuseBrokenTables) {
  // The second number of a step is its wait, the third p1. A repeat goes back p1 steps, so from
  // step 1 a p1 of 1 lands on step 0, whose wait of 1 keeps the loop from spinning.
  static const EventStep kGood[] = {
      {kEventPlay2D, 1, 1, 0, 0, 0, 0}, {kEventRepeat, 0, 1, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}};
  static const EventStep kBeyond[] = {
      {kEventPlay2D, 1, 1, 0, 0, 0, 0}, {kEventRepeat, 0, 2, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}};
  // The same jump as in kGood, but both steps inside the loop have wait 0.
  static const EventStep kSpin[] = {
      {kEventPlay2D, 0, 1, 0, 0, 0, 0}, {kEventRepeat, 0, 1, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}};
  // With p1 0 the repeat lands on itself; the wait of 1 in step 0 lies outside that loop and does
  // not help.
  static const EventStep kSelf[] = {
      {kEventPlay2D, 1, 1, 0, 0, 0, 0}, {kEventRepeat, 0, 0, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}};
  static const EventStep kMove[] = {{kEventMove, 1, 1, 5, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}};
  static const EventStep kNoEnd[] = {{kEventPlay2D, 1, 1, 0, 0, 0, 0}};
  auto withEvent = [](std::span<const EventStep> list) {
    std::vector<EffectRow> rows{sampleRow(1)};
    EffectRow e{};
    e.id = 2;
    e.event = 1;
    e.eventList = list;
    rows.push_back(e);
    rows.push_back(sampleRow(kEffectEndId));
    return rows;
  };
  struct Case {
    const char* what;
    std::vector<EffectRow> rows;
    SondrelResult expected;
    const char* message;
  };
  // The ids are made distinct below, so the lack of an end row is what gets this table refused,
  // not a duplicate.
  std::vector<EffectRow> full(kMaxEffectRows, sampleRow(0));
  for (int i = 0; i < kMaxEffectRows; ++i) full[i].id = static_cast<std::uint32_t>(i);
  std::vector<EffectRow> lastFits = full;
  // Replaces the last row instead of adding one: the end row counts towards kMaxEffectRows and
  // sits here at index 1535.
  lastFits.back().id = kEffectEndId;
  // The message for duplicates counts rows from 0: id 7 stands in rows 1 and 2.
  const Case cases[] = {
      {"no end row", {sampleRow(1), sampleRow(2)}, SN_FAILED_NOENDMARKINSFXLIST, ""},
      {"1536 rows before the end", full, SN_FAILED_NOENDMARKINSFXLIST, ""},
      {"end row as row 1536", lastFits, SN_OK, ""},
      {"duplicate ids",
       {sampleRow(1), sampleRow(7), sampleRow(7), sampleRow(kEffectEndId)},
       SN_FAILED_DUPLICATEINSFXLIST,
       "SFX 1 and 2 refer to the same sample or event. (ID 0x0007)"},
      {"id beyond the id map", {sampleRow(1536), sampleRow(kEffectEndId)}, SN_FAILED_GENERIC, ""},
      {"good event list", withEvent(kGood), SN_OK, ""},
      {"repeat before the list start", withEvent(kBeyond), SN_FAILED_GENERIC, ""},
      {"repeat that never waits", withEvent(kSpin), SN_FAILED_GENERIC, ""},
      {"repeat of itself with wait 0", withEvent(kSelf), SN_FAILED_GENERIC, ""},
      {"move over no updates", withEvent(kMove), SN_FAILED_GENERIC, ""},
      {"list without an end step", withEvent(kNoEnd), SN_FAILED_GENERIC, ""},
      {"event row without a list (refused when a scene loads)", withEvent({}), SN_OK, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string info;
    EXPECT_EQ(CheckEffectTable(c.rows, info), c.expected);
    // An empty message leaves the text of a case open; generic failures must still give some text.
    if (*c.message) {
      EXPECT_EQ(info, c.message);
    }
    if (c.expected == SN_FAILED_GENERIC) {
      EXPECT_FALSE(info.empty());
    }
  }
}

// Unlike the effect table, a scene list may hold kMaxArenaEntries entries and the end entry on
// top. One entry more is reported as a missing end, although the end entry is there.
TEST(SoundTableChecks, SceneListsNeedAnEndAndUniqueIds) {
  std::vector<ArenaEntry> longest;
  for (std::uint32_t i = 0; i < kMaxArenaEntries; ++i) longest.push_back({i, 0});
  // Copied before longest gets its end entry; a later copy would carry an end in the middle.
  std::vector<ArenaEntry> tooLong = longest;
  tooLong.push_back({500, 0});
  longest.push_back({kEffectEndId, 0});
  tooLong.push_back({kEffectEndId, 0});
  std::string info;
  EXPECT_EQ(CheckArenaList(longest, info), SN_OK);
  EXPECT_EQ(CheckArenaList(tooLong, info), SN_FAILED_NOENDMARKINSCENELIST);
  const std::vector<ArenaEntry> noEnd{{1, 0}, {2, 0}};
  EXPECT_EQ(CheckArenaList(noEnd, info), SN_FAILED_NOENDMARKINSCENELIST);
  // Id 1 stands at indexes 1 and 3, and the message names those positions, not the id.
  const std::vector<ArenaEntry> twice{{4, 0}, {1, 0}, {2, 0}, {1, 0}, {kEffectEndId, 0}};
  EXPECT_EQ(CheckArenaList(twice, info), SN_FAILED_DUPLICATEINSCENELIST);
  EXPECT_EQ(info, "SFX 1 and 3 in arena list, refer to the same sample.");
}

}  // namespace
