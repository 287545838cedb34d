/*
 * Builds the game's effect, event and scene tables in memory and checks tables of that shape. On
 * the first request, samples and events are turned into effect rows, event rows are bound to their
 * step lists, and each scene's id list is closed with an end entry. The result is one static
 * object whose view hands out spans into its own vectors, so it stays in place once built. The
 * checks take tables from a caller, walk them up to the end marker, and return a result code, with
 * a message for faults tied to a particular row or step.
 */
#include "sound/sound_tables.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// The phrase codes of an umpire voice, by phrase index k.
constexpr std::array<const char*, 27> kPhraseCodes = {"01", "16", "02", "17", "03", "18", "04",     "19",     "15",
                                                      "27", "05", "28", "29", "30", "12", "13",     "14",     "26",
                                                      "20", "21", "22", "23", "24", "25", "Team3e", "Team4e", "com_E"};

// Linear search by text. The position found is the k of UmpirePhrase, so reordering kPhraseCodes
// changes which id each speech file gets.
int phraseIndex(const char* code) {
  for (std::size_t k = 0; k < kPhraseCodes.size(); ++k)
    if (std::strcmp(kPhraseCodes[k], code) == 0) return static_cast<int>(k);
  // A call that names an unlisted code would still get an id: with k = -1, UmpirePhrase wraps to
  // 0x010D + voice, which belongs to other samples. Every code used in callPhrases must therefore
  // be in kPhraseCodes.
  return -1;
}

// The nine names that follow a naming call's first phrase.
constexpr std::array<const char*, 9> kNames = {"20", "21", "22", "23", "24", "25", "Team3e", "Team4e", "com_E"};

// The phrase codes of umpire call m: one or two.
std::vector<const char*> callPhrases(int m) {
  // Indexed directly by m, in the order the phrases are spoken. Call 0 is "02" then "16".
  static constexpr std::array<std::array<const char*, 2>, 14> kScores = {{{"02", "16"},
                                                                          {"03", "16"},
                                                                          {"04", "16"},
                                                                          {"01", "17"},
                                                                          {"02", "15"},
                                                                          {"03", "17"},
                                                                          {"04", "17"},
                                                                          {"01", "18"},
                                                                          {"02", "18"},
                                                                          {"03", "15"},
                                                                          {"04", "18"},
                                                                          {"01", "19"},
                                                                          {"02", "19"},
                                                                          {"03", "19"}}};
  // The tests run upward, so each one relies on the ranges before it being gone. m must be 0..53:
  // a negative value would index before kScores and 54 would read past kNames.
  if (m <= 13) return {kScores[m][0], kScores[m][1]};
  if (m == 14) return {"27"};
  // Four blocks of nine calls pair a fixed first phrase with each name: 15..23, 27..35, 36..44 and
  // 45..53. Call 17 gives kNames[2], so "05" then "22".
  if (m <= 23) return {"05", kNames[m - 15]};
  if (m == 24) return {"28", "29"};
  if (m == 25) return {"28", "30"};
  if (m == 26) return {"30"};
  if (m <= 35) return {"12", kNames[m - 27]};
  if (m <= 44) return {"13", kNames[m - 36]};
  return {"14", kNames[m - 45]};
}

// The crowd sizes in the order of their samples (stadium, midsize, small).
struct CrowdSize {
  std::uint32_t base;      // loop; +1 left ohh, +2 intro, +3 right ohh, +4 out
  std::uint32_t reaction;  // event ids
  std::uint32_t ohh;
  std::int32_t fadeIn;  // change per update of the loop's fade-in
  const char* ohhLeft;
  const char* ohhRight;
};
// The bases lie six apart while five ids are used, which leaves one id free after each size. The
// array order also fixes the file number (Aud01 to Aud03) and the audience bank paired with each
// entry.
constexpr std::array<CrowdSize, 3> kCrowds = {{
    {0xC3, 0x0300, 0x0306, 200, "audience\\Ohh_stadium_02_L.wav", "audience\\Ohh_stadium_02_R.wav"},
    {0xC9, 0x0302, 0x0308, 250, "audience\\Ohh_med_02b_L.wav", "audience\\Ohh_med_02b_R.wav"},
    {0xCF, 0x0304, 0x030A, 250, "audience\\Ohh_small_02_L.wav", "audience\\Ohh_small_02_R.wav"},
}};

// Owns all storage behind the view. Scenes point into bankNames and lists, event rows into events,
// and view into effects and scenes. A copy would keep pointing into the original, so an instance
// must not be copied or moved after build.
struct Tables {
  std::vector<EffectRow> effects;
  std::vector<std::vector<EventStep>> events;  // owned by the table; rows point into it
  std::vector<std::vector<ArenaEntry>> lists;
  std::vector<SceneInfo> scenes;
  std::vector<std::string> bankNames;
  SoundTables view;
};

// Appends rows to a Tables object that must outlive it. Samples and events may be added in any
// order, but bindEvents has to follow the last event, since until then event rows carry an empty
// list.
class Builder {
 public:
  explicit Builder(Tables& t) : t_(t) {}

  void sample(std::uint32_t id, const char* path, int duplicates, bool is3D = true, bool loop = false) {
    EffectRow row{};
    row.id = id;
    // Cuts off anything beyond 63 characters without notice. The longest path in use, the
    // synthetic screetch1b file, has 60.
    std::snprintf(row.path, sizeof row.path, "%s", path);
    row.duplicates = duplicates;
    row.loop = loop;
    row.is3D = is3D;
    t_.effects.push_back(row);
  }
  // A run of consecutive ids whose files differ by a number: pattern holds one %d.
  void run(std::uint32_t first, const char* pattern, int from, int to, int duplicates) {
    // Both ends are included, and the id counts from the first file number rather than from the
    // number itself. The run at 0x00DC over files 4 to 9 puts shouting04 at 0x00DC and shouting09
    // at 0x00E1.
    for (int n = from; n <= to; ++n) {
      char path[64];
      std::snprintf(path, sizeof path, pattern, n);
      sample(first + static_cast<std::uint32_t>(n - from), path, duplicates);
    }
  }
  // Takes the steps by value and moves them into the table. The row's path stays empty and its
  // duplicates zero, which is how event rows are told from sample rows along with the event flag.
  void event(std::uint32_t id, std::vector<EventStep> steps) {
    t_.events.push_back(std::move(steps));
    EffectRow row{};
    row.id = id;
    row.event = 1;
    t_.effects.push_back(row);
    // Positions are stored instead of pointers because both vectors may still reallocate as rows
    // and events are added.
    pendingEvents_.push_back({t_.effects.size() - 1, t_.events.size() - 1});
  }
  // Rows point into the event storage only once it has stopped growing.
  void bindEvents() {
    for (auto [row, list] : pendingEvents_) t_.effects[row].eventList = EventList(t_.events[list]);
  }

 private:
  Tables& t_;
  std::vector<std::pair<std::size_t, std::size_t>> pendingEvents_;
};

// The ids have gaps and do not rise steadily, which is harmless because rows are found by id and
// not by position. The same numbers are repeated in the scene lists and crowd events, so a changed
// id must be changed there too.
void addSamples(Builder& b) {
  b.run(0x0000, "ground\\ball\\grass\\Ground_ball_grass%d.wav", 1, 3, 2);
  b.run(0x0003, "ground\\ball\\gravel\\Ground_ball_gravel%d.wav", 1, 3, 2);
  b.run(0x000C, "ground\\player\\grass\\Ground_foot_grass%d.wav", 1, 3, 2);
  b.run(0x0010, "ground\\player\\gravel\\Ground_foot_gravel%d.wav", 1, 3, 2);
  b.run(0x0014, "ground\\player\\gravel\\Ground_foot_gravel_slide%d.wav", 1, 2, 4);
  b.sample(0x0016, "ground\\player\\gravel\\Ground_foot_gravel_stop1.wav", 2);
  b.run(0x0018, "ground\\player\\synthetic\\Ground_foot_synthetic%d.wav", 1, 4, 2);
  b.run(0x001C, "ground\\player\\synthetic\\Ground_foot_synthetic_hard%d.wav", 1, 4, 2);
  b.sample(0x0020, "ground\\player\\synthetic\\Ground_foot_synthetic_screetch1b.wav", 2);
  b.sample(0x0021, "ground\\player\\synthetic\\Ground_foot_synthetic_screetch2b.wav", 2);
  b.sample(0x0022, "ground\\player\\synthetic\\Ground_foot_synthetic_screetch3.wav", 2);
  b.sample(0x0023, "ground\\player\\synthetic\\Ground_foot_synthetic_screetch4.wav", 2);
  b.run(0x0024, "ground\\player\\Ground_falling%d.wav", 1, 3, 2);
  b.run(0x0027, "stroke\\Racket_stroke_serve%d.wav", 1, 3, 2);
  b.run(0x002B, "stroke\\Racket_stroke_maximum%d.wav", 1, 3, 2);
  b.run(0x002F, "stroke\\Racket_stroke_medium%d.wav", 1, 3, 2);
  b.run(0x0037, "stroke\\Racket_stroke_bad%d.wav", 1, 3, 2);
  b.run(0x003F, "objects\\Ball_object_net%d.wav", 1, 2, 2);
  b.run(0x0043, "objects\\Ball_object_pole_metal%d.wav", 1, 2, 2);
  b.sample(0x0053, "objects\\Ball_object_barrier_wood1.wav", 2);
  b.run(0x0061, "objects\\Ball_object_fence_metal%d.wav", 1, 3, 2);
  b.sample(0x008F, "court\\Court_beep.wav", 1);
  b.sample(0x0090, "training\\robot\\shoot01a.wav", 1);
  b.sample(0x0091, "training\\robot\\shoot01b.wav", 1);
  b.sample(0x0092, "training\\robot\\motor02.wav", 1);
  b.sample(0x0093, "training\\robot\\turn.wav", 1);
  // The same file as 0x0091 under a second id: the TRobot scene lists 0x0091, the TGeneric scene
  // lists this one.
  b.sample(0x00A3, "training\\robot\\shoot01b.wav", 1);
  b.sample(0x0094, "training\\arka\\Elec03b.wav", 3);
  b.sample(0x0095, "training\\arka\\Hit07b.wav", 3);
  b.run(0x0096, "training\\arka\\hum%02d.wav", 1, 2, 1);
  b.run(0x0098, "training\\slider\\pass%02d.wav", 1, 3, 4);
  b.sample(0x009B, "training\\slider\\move.wav", 4);
  b.sample(0x00B2, "training\\slider\\Hit_edge.wav", 4);
  b.sample(0x009C, "training\\target\\hit_Target.wav", 1);
  b.sample(0x009F, "training\\points\\points2.wav", 1);
  b.sample(0x00A4, "training\\collect\\collectPoints.wav", 1);
  b.sample(0x00A5, "training\\collect\\collectFlash.wav", 2);
  b.sample(0x00B3, "training\\collect\\collectLostBall.wav", 1);
  b.sample(0x00A6, "training\\bonus\\Hit_Bonus_01.wav", 3);
  b.sample(0x00A7, "training\\bonus\\Hit_Bonus_02.wav", 3);
  b.sample(0x00A8, "training\\bonus\\Hit_Bonus_04.wav", 3);
  b.sample(0x00A9, "training\\bonus\\Hit_Bonus_03.wav", 3);
  b.sample(0x00AA, "training\\bonus\\flash01.wav", 5);
  b.run(0x00AB, "training\\box\\TBHit%02d.wav", 1, 3, 3);
  b.run(0x00AE, "training\\box\\TBGround%02d.wav", 1, 4, 3);
  b.sample(0x00B4, "menu\\buttonA.wav", 1, false);
  b.sample(0x00B5, "menu\\buttonB.wav", 1, false);
  b.sample(0x00B6, "menu\\cursor01.wav", 2, false);
  b.sample(0x00B7, "menu\\ok01.wav", 2, false);
  b.sample(0x00B8, "menu\\cancel01.wav", 2, false);
  b.sample(0x00B9, "menu\\bad01.wav", 1, false);
  b.sample(0x00BA, "menu\\bad01.wav", 2, false);
  // One file per voice, 034 to 734, at 0x00BB..0x00C2. The next id, 0x00C3, already starts the
  // first crowd size.
  for (int v = 0; v < 8; ++v) {
    char path[64];
    std::snprintf(path, sizeof path, "speech\\%d34.wav", v);
    b.sample(0x00BB + v, path, 1);
  }
  // s counts from 1 because the file names do. Loop, intro and out have two duplicates, matching
  // the two sides at which the reaction event plays them; each ohh file is played once, at one
  // side, and has one.
  for (int s = 1; s <= 3; ++s) {
    const CrowdSize& c = kCrowds[s - 1];
    char path[64];
    std::snprintf(path, sizeof path, "audience\\Aud0%dloop1.wav", s);
    b.sample(c.base, path, 2, true, true);
    b.sample(c.base + 1, c.ohhLeft, 1);
    std::snprintf(path, sizeof path, "audience\\Aud0%dIntro1.wav", s);
    b.sample(c.base + 2, path, 2);
    b.sample(c.base + 3, c.ohhRight, 1);
    std::snprintf(path, sizeof path, "audience\\Aud0%dOut1.wav", s);
    b.sample(c.base + 4, path, 2);
  }
  b.run(0x00D5, "audience\\shouting%02d.wav", 1, 3, 2);
  b.run(0x00D8, "audience\\whistle%02d.wav", 1, 4, 2);
  b.run(0x00DC, "audience\\shouting%02d.wav", 4, 9, 2);
  b.run(0x00F5, "ambient\\city_engine%02d.wav", 1, 4, 1);
  b.run(0x00F9, "ambient\\city_horn%02d.wav", 1, 3, 1);
  b.sample(0x00FC, "ambient\\city_siren01.wav", 1);
  b.run(0x00FD, "ambient\\donkey%02d.wav", 1, 2, 1);
  b.run(0x00FF, "ambient\\camel%d.wav", 1, 4, 1);
  b.run(0x0103, "ambient\\seagull%02d.wav", 1, 3, 3);
  b.sample(0x0106, "ambient\\ship_horn01.wav", 1);
  b.sample(0x0107, "ambient\\cricket1.wav", 3);
  b.sample(0x0108, "ambient\\stadium_bg_01.wav", 2);
  b.sample(0x0109, "ambient\\city_bg_01.wav", 2);
  b.run(0x010A, "ambient\\bird01-%d.wav", 1, 7, 2);
  b.sample(0x0112, "lineguards\\out01.wav", 1);
  b.sample(0x0113, "lineguards\\let01.wav", 1);
  b.sample(0x0114, "lineguards\\fault01.wav", 1);
  // Fills 0x0115..0x01EC without a gap, voice varying fastest as in UmpirePhrase. Phrase 2 of
  // voice 3 is speech\302.wav at 0x0128.
  for (int k = 0; k < 27; ++k)
    for (int v = 0; v < 8; ++v) {
      char path[64];
      std::snprintf(path, sizeof path, "speech\\%d%s.wav", v, kPhraseCodes[k]);
      b.sample(UmpirePhrase(k, v), path, 1);
    }
  // The position j in this array, not the folder number, decides the ids. Each set takes eight,
  // from 0x01ED up to 0x022C, and sceneLists repeats the same arithmetic.
  static constexpr std::array<const char*, 8> kGruntSets = {"002", "004", "006", "008", "001", "003", "005", "007"};
  for (int j = 0; j < 8; ++j)
    for (int n = 1; n <= 8; ++n) {
      char path[64];
      std::snprintf(path, sizeof path, "grunts\\%s\\00%d.wav", kGruntSets[j], n);
      b.sample(0x01ED + 8 * j + n - 1, path, 1);
    }
}

void addEvents(Builder& b) {
  // Waits count after their step, so the second intro and both loops start three updates after the
  // first intro. Rising from -5000 to 0 takes 25 updates at 200 for the stadium crowd and 20 at
  // 250 for the others. The final fade needs at most 50 updates to fall from 0 to -10000 at 200
  // each, so its wait of 56 lets it finish before the end step.
  for (const CrowdSize& c : kCrowds) {
    // Converted to signed here because the braces of EventStep would reject an unsigned variable
    // as a narrowing conversion.
    const std::int32_t loop = c.base, intro = c.base + 2, out = c.base + 4;
    // The intro at both sides, the loop fading in at both sides and held until
    // the stop request, the out sound at both sides, the loop fading away.
    b.event(c.reaction, {{kEventPlay3D, 3, intro, -7, 0, 0, 0},
                         {kEventPlay3D, 0, intro, 7, 0, 0, 0},
                         {kEventPlay3D, 0, loop, -7, 0, 0, -5000},
                         {kEventPlay3D, 0, loop, 7, 0, 0, -5000},
                         {kEventFadeVolume, kWaitForStop, loop, 0, c.fadeIn, 0, 0},
                         {kEventPlay3D, 2, out, -7, 0, 0, 0},
                         {kEventPlay3D, 1, out, 7, 0, 0, 0},
                         {kEventFadeVolume, 56, loop, -10000, -200, 0, 0},
                         {kEventEnd, 0, 0, 0, 0, 0, 0}});
  }
  // The first step waits for nothing, so both sides start in the same update. The second holds the
  // event open until the voices have finished.
  for (const CrowdSize& c : kCrowds) {
    const std::int32_t left = c.base + 1, right = c.base + 3;
    b.event(c.ohh, {{kEventPlay3D, 0, right, -15, 0, 0, 0},
                    {kEventPlay3D, kWaitForVoices, left, 15, 0, 0, 0},
                    {kEventEnd, 0, 0, 0, 0, 0, 0}});
  }
  // One event for each call and voice, 432 in all, from 0x0312 to 0x04C1.
  for (int m = 0; m < 54; ++m)
    for (int v = 0; v < 8; ++v) {
      std::vector<EventStep> steps;
      // Each phrase waits for its voices, so the second is not spoken over the first. Call 0 in
      // voice 3 is event 0x0315 and plays 0x0128, then 0x0120. The 2 is the z offset from the
      // listener, and the last 0 the volume.
      for (const char* code : callPhrases(m))
        steps.push_back({kEventPlayAtListener, kWaitForVoices,
                         static_cast<std::int32_t>(UmpirePhrase(phraseIndex(code), v)), 0, 0, 2, 0});
      steps.push_back({kEventEnd, 0, 0, 0, 0, 0, 0});
      b.event(UmpireCallEvent(m, v), std::move(steps));
    }
}

std::vector<ArenaEntry> ids(std::initializer_list<std::uint32_t> list) {
  std::vector<ArenaEntry> out;
  for (std::uint32_t id : list) out.push_back({id, 0});
  return out;
}
// Includes both first and last, so equal bounds add a single id.
void append(std::vector<ArenaEntry>& list, std::uint32_t first, std::uint32_t last) {
  for (std::uint32_t id = first; id <= last; ++id) list.push_back({id, 0});
}

// Every scene's list, in scene order, without the end entries.
std::vector<std::pair<std::string, std::vector<ArenaEntry>>> sceneLists() {
  // The position in this vector becomes the scene number: scene1 is 0, the audience banks are 5 to
  // 7, the Ref banks 8 to 15, the ambience banks 42 to 46. A scene inserted in the middle
  // renumbers those after it.
  std::vector<std::pair<std::string, std::vector<ArenaEntry>>> s;
  {
    std::vector<ArenaEntry> l;
    append(l, 0x24, 0x26);
    append(l, 0x61, 0x63);
    append(l, 0x53, 0x53);
    append(l, 0x43, 0x44);
    append(l, 0x3F, 0x40);
    append(l, 0x27, 0x29);
    append(l, 0x2B, 0x2D);
    append(l, 0x2F, 0x31);
    append(l, 0x37, 0x39);
    append(l, 0xB6, 0xB8);  // also in the menu scene: last, so a skip reads nothing
    s.emplace_back("scene1.m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0x03, 0x05);
    append(l, 0x10, 0x12);
    append(l, 0x14, 0x16);
    s.emplace_back("courtGravel.m2s", l);
  }
  // Both carpet banks hold the same twelve synthetic footstep ids and use the gravel ball sounds
  // for bounces.
  for (const char* bank : {"courtCarpet1.m2s", "courtCarpet2.m2s"}) {
    std::vector<ArenaEntry> l;
    append(l, 0x18, 0x23);
    append(l, 0x03, 0x05);
    s.emplace_back(bank, l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0x0C, 0x0E);
    append(l, 0x00, 0x02);
    s.emplace_back("courtGrass1.m2s", l);
  }
  static constexpr std::array<const char*, 3> kAudienceBanks = {"Audience_stadium.m2s", "Audience_midsize.m2s",
                                                                "Audience_small.m2s"};
  for (std::size_t i = 0; i < kCrowds.size(); ++i) {
    const CrowdSize& c = kCrowds[i];
    // An event's samples must be in the same list as the event. These five are the ones that the
    // reaction and ohh events name.
    std::vector<ArenaEntry> l = ids({c.base, c.base + 4, c.base + 2, c.base + 1, c.base + 3});
    append(l, 0xD5, 0xE1);
    l.push_back({c.reaction, 0});
    l.push_back({c.ohh, 0});
    s.emplace_back(kAudienceBanks[i], l);
  }
  // A permutation of 0..26, so each phrase is listed once. A repeated number would make
  // CheckArenaList refuse the scene.
  static constexpr std::array<int, 27> kPhraseOrder = {2,  3,  4,  5,  6,  7,  0,  1,  8,  9,  10, 18, 19, 20,
                                                       21, 22, 23, 24, 25, 26, 14, 15, 16, 17, 11, 12, 13};
  // The score calls are grouped by first phrase: 3, 7 and 11 begin with "01", then come those with
  // "02", "03" and "04". With the additions below, each of the 54 calls appears once.
  std::vector<int> callOrder = {3, 7, 11, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10};
  for (int m = 14; m <= 23; ++m) callOrder.push_back(m);
  for (int m = 27; m <= 53; ++m) callOrder.push_back(m);
  for (int m : {24, 25, 26}) callOrder.push_back(m);
  // Each voice's list holds its 27 phrases and 54 calls, 81 entries, well under the limit of 192.
  // No voice refers to another's samples.
  for (int v = 0; v < 8; ++v) {
    std::vector<ArenaEntry> l;
    for (int k : kPhraseOrder) l.push_back({UmpirePhrase(k, v), 0});
    for (int m : callOrder) l.push_back({UmpireCallEvent(m, v), 0});
    s.emplace_back("Ref" + std::to_string(v + 1) + ".m2s", l);
  }
  s.emplace_back("LineGuards1.m2s", ids({0x112, 0x113, 0x114, 0x8F}));
  // Female voices use grunt sets 001, 003, 005, 007 (j = 4..7), male 002..008 (j = 0..3).
  for (int i = 0; i < 8; ++i) {
    // Maps the bank order, female first, to the sample order, male first. Bank 0 takes j = 4 and
    // ids 0x020D..0x0214; bank 4 takes j = 0 and ids 0x01ED..0x01F4.
    const int j = i < 4 ? 4 + i : i - 4;
    std::vector<ArenaEntry> l;
    append(l, 0x01ED + 8 * j, 0x01ED + 8 * j + 7);
    s.emplace_back((i < 4 ? "VoxFPlayer" : "VoxMPlayer") + std::to_string(i % 4 + 1) + ".m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0x90, 0x93);
    s.emplace_back("TRobot.m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0x94, 0x97);
    s.emplace_back("TArka.m2s", l);
  }
  s.emplace_back("TTarget.m2s", ids({0x9C}));
  s.emplace_back("TRing.m2s", ids({0x98, 0x99, 0x9A, 0x9B, 0xB2}));
  s.emplace_back("TGeneric.m2s", ids({0xA3, 0x9F, 0x9C}));
  {
    std::vector<ArenaEntry> l;
    append(l, 0xB4, 0xBA);
    s.emplace_back("menu.m2s", l);
  }
  s.emplace_back("TCollect.m2s", ids({0xA4, 0xA5, 0xB3}));
  {
    std::vector<ArenaEntry> l;
    append(l, 0xA6, 0xAA);
    s.emplace_back("TBoard01.m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0xAB, 0xB1);
    s.emplace_back("TBox.m2s", l);
  }
  // The unsigned suffix matters: a plain int sum would be a narrowing conversion inside the braces
  // and would not compile.
  for (int i = 0; i < 8; ++i) s.emplace_back("presentation" + std::to_string(i + 1) + ".m2s", ids({0xBBu + i}));
  {
    std::vector<ArenaEntry> l = ids({0x109});
    append(l, 0xF5, 0xFC);
    s.emplace_back("AmbiCITY01.m2s", l);
  }
  s.emplace_back("AmbiSTAD01.m2s", ids({0x108}));
  {
    std::vector<ArenaEntry> l;
    append(l, 0x10A, 0x110);
    s.emplace_back("AmbiBIRD01.m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0x103, 0x106);
    s.emplace_back("AmbiHARBOR01.m2s", l);
  }
  {
    std::vector<ArenaEntry> l;
    append(l, 0xFD, 0x102);
    l.push_back({0x107, 0});
    s.emplace_back("AmbiDESERT01.m2s", l);
  }
  return s;
}

// Built where it stays: the rows and scenes point into its own storage.
void build(Tables& t) {
  Builder b(t);
  addSamples(b);
  addEvents(b);
  b.bindEvents();
  EffectRow end{};
  end.id = kEffectEndId;
  t.effects.push_back(end);
  auto lists = sceneLists();
  t.lists.reserve(lists.size());
  t.bankNames.reserve(lists.size());
  for (auto& [bank, list] : lists) {
    // Added before the list is moved, so the span taken later includes the end entry that
    // CheckArenaList looks for.
    list.push_back({kEffectEndId, 0});
    t.lists.push_back(std::move(list));
    t.bankNames.push_back(bank);
  }
  // Runs only after all names are stored. A short string can keep its characters inside the string
  // object itself, so a c_str() taken earlier would dangle if bankNames reallocated.
  for (std::size_t i = 0; i < t.lists.size(); ++i) t.scenes.push_back({t.bankNames[i].c_str(), t.lists[i]});
  t.scenes.push_back({nullptr, {}});  // the table's closing entry
  // Must come last, since a later push to effects or scenes could move the storage these spans
  // refer to.
  t.view = {t.effects, t.scenes};
}

// The derived type exists to run build from a constructor, on the static object in its final
// place. Construction happens once, on the first call, even with several threads, and the tables
// then last until the program ends.
const Tables& shipped() {
  struct Shipped : Tables {
    Shipped() { build(*this); }
  };
  static const Shipped tables;
  return tables;
}

// Cuts messages at 159 characters. The arguments go through C varargs unchecked, so callers cast
// sizes to int for %i and pass c_str() for %s.
std::string format(const char* fmt, auto... args) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, args...);
  return text;
}

}  // namespace

const SoundTables& ShippedSoundTables() { return shipped().view; }

// Testing for the end row first means that asking for kEffectEndId gives null, not the end row.
// The pointer refers into the caller's table and lasts only as long as that does.
const EffectRow* FindEffectRow(std::span<const EffectRow> effects, std::uint32_t id) {
  for (const EffectRow& row : effects) {
    if (row.id == kEffectEndId) break;
    if (row.id == id) return &row;
  }
  return nullptr;
}

// Succeeds at the first end step and ignores whatever follows it. On failure, why says what was
// wrong and at which step, except when no end step was found.
bool CheckEventList(EventList list, std::string& why) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const EventStep& step = list[i];
    if (step.kind == kEventEnd) return true;
    if (step.kind == kEventMove && step.p5 <= 0) {
      why = format("step %i moves over %i updates", static_cast<int>(i), step.p5);
      return false;
    }
    if (step.kind == kEventRepeat) {
      // p1 counts steps back from the repeat, so p1 equal to i returns to step 0 and anything
      // larger would leave the list. This also keeps the subtraction below from wrapping.
      if (step.p1 < 0 || static_cast<std::size_t>(step.p1) > i) {
        why = format("step %i repeats from outside the list", static_cast<int>(i));
        return false;
      }
      // Steps with wait 0 run in the same update: a turn of the loop must wait
      // somewhere, or one update would never end.
      bool waits = false;
      // Looks at the target step through the repeat itself: a repeat at step 5 with p1 = 3 needs a
      // nonzero wait in one of steps 2 to 5. The special wait words count, being nonzero.
      for (std::size_t j = i - static_cast<std::size_t>(step.p1); j <= i; ++j) waits = waits || list[j].wait != 0;
      if (!waits) {
        why = format("the repeat at step %i never waits", static_cast<int>(i));
        return false;
      }
    }
  }
  why = "no end step";
  return false;
}

SondrelResult CheckEffectTable(std::span<const EffectRow> effects, std::string& info) {
  // Bounds the search for the end row by the span and by kMaxEffectRows, so the end row may sit at
  // index 1535 at the latest.
  const std::size_t limit = effects.size() < kMaxEffectRows ? effects.size() : kMaxEffectRows;
  std::size_t count = 0;
  while (count < limit && effects[count].id != kEffectEndId) ++count;
  // Also the result for an empty table, where both numbers are zero. info is left as it was.
  if (count == limit) return SN_FAILED_NOENDMARKINSFXLIST;
  // Compares every pair, about 380,000 comparisons for the game's 874 rows. Having this done first
  // means the later messages name an id that belongs to one row only.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j)
      if (effects[i].id == effects[j].id) {
        info = format("SFX %i and %i refer to the same sample or event. (ID 0x%04x)", static_cast<int>(i),
                      static_cast<int>(j), effects[i].id);
        return SN_FAILED_DUPLICATEINSFXLIST;
      }
  // Ids index the id map; rows a scene could never use are refused here.
  for (std::size_t i = 0; i < count; ++i) {
    const EffectRow& row = effects[i];
    if (row.id >= static_cast<std::uint32_t>(kEffectIdCount)) {
      info = format("SFX %i has the ID 0x%04x, beyond the last ID 0x%04x.", static_cast<int>(i), row.id,
                    kEffectIdCount - 1);
      return SN_FAILED_GENERIC;
    }
    if (!row.event && (row.duplicates < 0 || row.duplicates > kMaxDuplicates)) {
      info = format("SFX %i asks for %i duplicates.", static_cast<int>(i), row.duplicates);
      return SN_FAILED_GENERIC;
    }
    std::string why;
    // CheckEventList answers false for an empty list, for want of an end step. The test for empty
    // is what lets an event row without a list pass here.
    if (row.event && !row.eventList.empty() && !CheckEventList(row.eventList, why)) {
      info = format("Event list of SFX %i (ID 0x%04x): %s.", static_cast<int>(i), row.id, why.c_str());
      return SN_FAILED_GENERIC;
    }
  }
  return SN_OK;
}

SondrelResult CheckArenaList(std::span<const ArenaEntry> list, std::string& info) {
  // One more than kMaxArenaEntries, to leave room for the end entry: 192 ids with the end at index
  // 192 pass, 193 ids do not.
  const std::size_t limit = list.size() < kMaxArenaEntries + 1 ? list.size() : kMaxArenaEntries + 1;
  std::size_t count = 0;
  while (count < limit && list[count].id != kEffectEndId) ++count;
  if (count == limit) return SN_FAILED_NOENDMARKINSCENELIST;
  // Only repeats within this one list are refused. The same id may stand in several scenes, as
  // 0x9C does, and whether an id has an effect row is not looked at here.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j)
      if (list[i].id == list[j].id) {
        info =
            format("SFX %i and %i in arena list, refer to the same sample.", static_cast<int>(i), static_cast<int>(j));
        return SN_FAILED_DUPLICATEINSCENELIST;
      }
  return SN_OK;
}
