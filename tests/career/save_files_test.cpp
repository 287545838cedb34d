// Every save file written and read back, every refused field, and profile
// writes cut short after each of their files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "engine/plugins/random.h"
#include "game/sim/game_rules.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

using test_support::MemoryStorage;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Holds one complete profile, a character, a career image and a ranking that contains the same
// player, together with the in-memory storage that the save manager writes to. The tests read and
// damage files directly through storage.folders, and make writes fail through its counters.
class SaveFiles : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  void SetUp() override {
    EngineFixture::SetUp();
    saves.bind(&storage, 'M');
    ranking = std::make_unique<RankingList>();
    ranking->attach(&names, nullptr);
    ranking->generate(4242);
    character.reset();
    const char16_t n[] = u"Pat Example";
    WideName name;
    name.set(n, 11);
    character.setName(&name);
    character.setAttributes(GetPredefinedPlayer(13));
    character.appearance.set(13, 4);
    character.setMoney(12345);
    character.setRank(41);
    ranking->setPlayer(name, character.attributes, character.appearance, 5000);
    // Multiplying by 7 runs through all 256 byte values before repeating, so shifted or missing
    // bytes show up in a comparison.
    for (std::size_t i = 0; i < career.bytes.size(); ++i) career.bytes[i] = static_cast<std::uint8_t>(i * 7);
  }
  // The caller must keep at + 4 inside the buffer, as the copy is unchecked. memcpy also allows an
  // offset that is not aligned.
  static void put32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

  // Members are destroyed in reverse order: the save manager goes before the storage it is bound
  // to, and the ranking before the names it is attached to.
  MemoryStorage storage;
  SaveManager saves;
  NameGenerator names;
  std::unique_ptr<RankingList> ranking;
  CharacterRecord character;
  CareerImage career;
};

TEST_F(SaveFiles, EveryProfileAndSettingsFileIsWrittenAndReadBackEqual) {
  ASSERT_EQ(saves.beginAccess(), 0);
  EXPECT_TRUE(saves.isSlotEmpty(2));
  // Slots count from 0 and their folders from 1, so slot 2 is written to folder 3.
  ASSERT_EQ(saves.saveProfile(2, &character, &career, ranking.get()), 0);
  EXPECT_FALSE(saves.isSlotEmpty(2));
  EXPECT_EQ(storage.folders["3"].size(), 3u);  // no temporary file is left
  EXPECT_EQ(storage.folders["3"]["character.dat"].size(), 240u);
  // 76 bytes before the records, 200 records of 128, a 4-byte origin and two orders of 100 4-byte
  // entries: 76 + 25600 + 4 + 800 is 26480.
  EXPECT_EQ(storage.folders["3"]["rankinglist.dat"].size(), 26480u);

  CharacterRecord c;
  CareerImage k;
  auto r = std::make_unique<RankingList>();
  r->attach(&names, nullptr);
  ASSERT_EQ(saves.loadProfile(2, &c, &k, r.get()), 0);
  EXPECT_EQ(c, character);
  EXPECT_EQ(k, career);
  EXPECT_EQ(*r, *ranking);
  EXPECT_EQ(storage.current(), "");

  GameRules rules;
  rules.setGamesPerSet(5);
  SoundOptions sound;
  sound.setMusicVolume(40);
  ScreenOffset screen;
  screen.setX(5);
  ControlOptions controls;
  controls.setAssignment(2, 3);
  StadiumLocks locks;
  locks.unlock(21);
  ASSERT_EQ(saves.saveOptions(rules, sound, screen, controls, locks), 0);
  GameRules rules2;
  SoundOptions sound2;
  ScreenOffset screen2;
  ControlOptions controls2;
  StadiumLocks locks2;
  ASSERT_EQ(saves.loadOptions(rules2, sound2, screen2, controls2, locks2), 0);
  EXPECT_EQ(rules2, rules);
  EXPECT_EQ(sound2.musicVolume, 40);
  EXPECT_EQ(screen2.x, 0);  // offsets are not stored
  EXPECT_EQ(controls2.assignments, controls.assignments);
  EXPECT_EQ(locks2.flags, locks.flags);

  // A missing "game.dat" alone gives 1; the boot then writes all four again.
  storage.folders["Settings"].erase("game.dat");
  EXPECT_EQ(saves.loadOptions(rules2, sound2, screen2, controls2, locks2), 1);
  // One missing file resets everything, not only the rules: the stored music volume of 40 goes
  // back to 100.
  saves.loadSettingsAtBoot(rules2, sound2, screen2, controls2, locks2);
  EXPECT_EQ(storage.folders["Settings"].size(), 4u);
  EXPECT_EQ(rules2, GameRules{});
  EXPECT_EQ(sound2.musicVolume, 100);
  EXPECT_EQ(saves.endAccess(), 0);

  ASSERT_EQ(saves.deleteProfile(2), 0);
  EXPECT_TRUE(saves.isSlotEmpty(2));
  EXPECT_EQ(saves.loadProfile(8, &c, nullptr, nullptr), -1);
  EXPECT_TRUE(saves.isSlotEmpty(-1));
}

// Starts from one good save and damages a single field or length per case. A bad value in either
// file must fail the whole load with all three outputs untouched, so results may be handed over
// only after both files have passed their checks.
TEST_F(SaveFiles, EachRefusedFieldFailsTheReadAndLeavesTheRecordsAsTheyWere) {
  ASSERT_EQ(saves.saveProfile(0, &character, &career, ranking.get()), 0);
  const Bytes goodCharacter = storage.folders["1"]["character.dat"];
  const Bytes goodRanking = storage.folders["1"]["rankinglist.dat"];
  const std::uint32_t origin = ranking->origin();
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Bytes&)> damage;
  };
  // Record 5 starts at 76 + 640 = 716. The men's order follows 25676 bytes of header and records
  // and the 4-byte origin; the women's order starts 400 bytes later.
  const std::size_t r5 = 76 + 5 * 128, menOrder = 25680, womenOrder = 26080;
  // Offsets are bytes into the file. The character's name length is at 0 and its 2-byte characters
  // start at 4, so 4 + 2 * 11 is the terminator. Hexadecimal values put into skills, talent and
  // points are float bits: 0x42C80000 is 100.0, 0x7F800000 and 0xFF800000 are the infinities,
  // 0x7FC00000 and 0xFFC00000 are not numbers. An order entry is the origin plus 128 times the
  // record index. Men are records 0 to 99 and women 100 to 199, so 150 is wrong for the men and
  // 200 for both.
  const Case cases[] = {
      {"character file one byte short", "character.dat", [](Bytes& b) { b.pop_back(); }},
      {"name length 31", "character.dat", [](Bytes& b) { put32(b, 0, 31); }},
      {"name length -1", "character.dat", [](Bytes& b) { put32(b, 0, 0xFFFFFFFF); }},
      {"name not terminated", "character.dat", [](Bytes& b) { b[4 + 2 * 11] = 'x'; }},
      {"sex 2", "character.dat", [](Bytes& b) { put32(b, 68, 2); }},
      {"character 20", "character.dat", [](Bytes& b) { put32(b, 72, 20); }},
      {"outfit 16", "character.dat", [](Bytes& b) { put32(b, 76, 16); }},
      {"skill not a number", "character.dat", [](Bytes& b) { put32(b, 80, 0x7FC00000); }},
      {"appearance body 6", "character.dat", [](Bytes& b) { put32(b, 132, 6); }},
      {"appearance shoes 62", "character.dat", [](Bytes& b) { put32(b, 132 + 16, 62); }},
      {"appearance racket -1", "character.dat", [](Bytes& b) { put32(b, 132 + 40, 0xFFFFFFFF); }},
      {"start date past 2^63", "character.dat", [](Bytes& b) { put32(b, 188, 0x80000000); }},
      {"current month 13", "character.dat", [](Bytes& b) { put32(b, 204 + 12, 13); }},
      {"rank 100", "character.dat", [](Bytes& b) { put32(b, 228, 100); }},
      {"end state 3", "character.dat", [](Bytes& b) { put32(b, 236, 3); }},
      {"ranking file one byte short", "rankinglist.dat", [](Bytes& b) { b.pop_back(); }},
      {"list name length 40", "rankinglist.dat", [](Bytes& b) { put32(b, 8, 40); }},
      {"identity not its index", "rankinglist.dat", [&](Bytes& b) { put32(b, r5, 6); }},
      {"player identity off record 0", "rankinglist.dat", [&](Bytes& b) { put32(b, r5, 0xFFFFFFFF); }},
      {"talent 100", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 4, 0x42C80000); }},
      {"talent infinite", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 4, 0x7F800000); }},
      {"points not a number", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 124, 0xFFC00000); }},
      {"ranked character -1", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 12, 0xFFFFFFFF); }},
      {"ranked skill infinite", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 8 + 12 + 8, 0xFF800000); }},
      {"ranked appearance face 20", "rankinglist.dat", [&](Bytes& b) { put32(b, r5 + 72 + 8, 20); }},
      {"order entry not a multiple of 128", "rankinglist.dat",
       [&](Bytes& b) { put32(b, menOrder, origin + 128 * 3 + 4); }},
      {"men's entry names a woman", "rankinglist.dat", [&](Bytes& b) { put32(b, menOrder, origin + 128 * 150); }},
      {"women's entry names a man", "rankinglist.dat", [&](Bytes& b) { put32(b, womenOrder + 8, origin); }},
      {"entry past the records", "rankinglist.dat", [&](Bytes& b) { put32(b, womenOrder, origin + 128 * 200); }},
      {"entry before the origin", "rankinglist.dat", [&](Bytes& b) { put32(b, menOrder, origin - 128); }},
      {"duplicated entry", "rankinglist.dat",
       [&](Bytes& b) { std::memcpy(b.data() + menOrder + 4, b.data() + menOrder, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage.folders["1"]["character.dat"] = goodCharacter;
    storage.folders["1"]["rankinglist.dat"] = goodRanking;
    c.damage(storage.folders["1"][c.file]);
    CharacterRecord readCharacter;
    // A value unlike the default exposes a failed load that resets the record.
    readCharacter.setMoney(-77);
    const CharacterRecord before = readCharacter;
    CareerImage readCareer;
    auto readRanking = std::make_unique<RankingList>();
    readRanking->attach(&names, nullptr);
    const auto rankingBefore = std::make_unique<RankingList>(*readRanking);
    EXPECT_EQ(saves.loadProfile(0, &readCharacter, &readCareer, readRanking.get()), -1);
    EXPECT_EQ(readCharacter, before);
    EXPECT_EQ(readCareer, CareerImage{});
    EXPECT_EQ(*readRanking, *rankingBefore);
    EXPECT_EQ(storage.current(), "");
  }
  // A longer character file is read; a profile of the character file alone
  // shows the player but does not load as a career.
  storage.folders["1"]["character.dat"] = goodCharacter;
  // Growing from 240 to 300 adds zero bytes after the last field; extra length is accepted
  // although one missing byte is refused.
  storage.folders["1"]["character.dat"].resize(300);
  storage.folders["1"]["rankinglist.dat"] = goodRanking;
  storage.folders["1"].erase("challenge.dat");
  CharacterRecord shown;
  // Null career and ranking pointers ask for the character alone, so the missing challenge.dat
  // does not matter here, but it does once the other two are requested.
  EXPECT_EQ(saves.loadProfile(0, &shown, nullptr, nullptr), 0);
  EXPECT_EQ(shown, character);
  CareerImage k;
  auto r = std::make_unique<RankingList>();
  EXPECT_EQ(saves.loadProfile(0, &shown, &k, r.get()), -1);
}

TEST_F(SaveFiles, ARankingWrittenAgainstAnotherOriginLoadsInTheSameOrder) {
  RankingList::Image image = ranking->encode();
  const std::uint32_t shift = 0x10000000;
  // The loop shifts 201 words, the origin and the 200 order entries. Only the difference between
  // entry and origin selects a record, so the decoded order stays the same.
  for (std::size_t at = 25676; at < image.size(); at += 4) {
    std::uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    v += shift;
    std::memcpy(image.data() + at, &v, 4);
  }
  auto other = std::make_unique<RankingList>();
  other->attach(&names, nullptr);
  ASSERT_TRUE(other->decode(image));
  EXPECT_EQ(*other, *ranking);
}

TEST_F(SaveFiles, AProfileWriteCutShortAfterAnyOfItsStepsLeavesTheOldOrTheNewProfileWhole) {
  ASSERT_EQ(saves.saveProfile(4, &character, &career, ranking.get()), 0);
  CharacterRecord newer = character;
  // All three files must differ between the old and the new profile, or a mixture of the two could
  // pass unnoticed.
  newer.setMoney(999);
  CareerImage newerCareer = career;
  newerCareer.bytes[0] ^= 0xFF;
  auto newerRanking = std::make_unique<RankingList>(*ranking);
  newerRanking->addPointsAt(1, 50, 777);
  // Three temporary files, then three renames; the device stops for good
  // after the given steps, or fails that one step alone and goes on.
  for (int n = 0; n < 2 * 7; ++n) {
    const bool once = n >= 7;
    const int step = n % 7;
    SCOPED_TRACE(testing::Message() << step << (once ? " once" : ""));
    ASSERT_EQ(saves.saveProfile(4, &character, &career, ranking.get()), 0);
    // The complete save above counted its own writes, so the counter restarts before the failing
    // one.
    storage.writes = 0;
    storage.writesBeforeFailure = step;
    storage.failsOnce = once;
    // Steps 3 to 5 return -1 although the new profile survives: the caller learns that the save is
    // unfinished, and the load below completes it.
    EXPECT_EQ(saves.saveProfile(4, &newer, &newerCareer, newerRanking.get()), step == 6 ? 0 : -1);
    // A temporary file that failed, or came before one that did, is gone when the call returns;
    // after a refused rename they all stay, for the next load to finish the save.
    if (step < 3) {
      for (const auto& [name, bytes] : storage.folders["5"]) EXPECT_EQ(name.find(".new"), std::string::npos) << name;
    }
    storage.writesBeforeFailure = -1;  // the program starts again
    storage.failsOnce = false;

    CharacterRecord c;
    CareerImage k;
    auto r = std::make_unique<RankingList>();
    r->attach(&names, nullptr);
    // Loading first carries out the renames still waiting, so when the device stops at step 4, one
    // file is already new and the other two are moved into place before reading.
    ASSERT_EQ(saves.loadProfile(4, &c, &k, r.get()), 0);
    const bool isNew = step >= 3;  // once the last temporary file exists the save completes
    EXPECT_EQ(c, isNew ? newer : character);
    EXPECT_EQ(k, isNew ? newerCareer : career);
    EXPECT_EQ(*r, isNew ? *newerRanking : *ranking);
    EXPECT_EQ(storage.folders["5"].size(), 3u);
  }
}

TEST_F(SaveFiles, AFirstSaveCutShortLeavesTheSlotListedEmptyOrItsWholeProfile) {
  // Three temporary files, then three renames; the device stops for good
  // after the given steps, as a kill or a full disk stops it.
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    storage.folders.clear();
    storage.writes = 0;
    storage.writesBeforeFailure = step;
    EXPECT_EQ(saves.saveProfile(4, &character, &career, ranking.get()), -1);
    storage.writesBeforeFailure = -1;  // the program starts again
    ASSERT_TRUE(storage.folders.count("5")) << "the slot's folder is made first";
    const bool finished = step >= 3;  // once the last temporary file exists the save completes
    // Asked before any load, so the slot query itself must count a save whose renames are pending
    // as a profile, and one without all its temporary files as empty.
    EXPECT_EQ(saves.isSlotEmpty(4), !finished);
    EXPECT_TRUE(storage.current().empty());
    CharacterRecord c;
    EXPECT_EQ(saves.loadProfile(4, &c, nullptr, nullptr), finished ? 0 : -1);
    if (finished) {
      EXPECT_EQ(c, character);
    }
  }
  // A folder holding a damaged profile still lists as a profile.
  storage.folders.clear();
  storage.folders["5"]["character.dat"] = {1, 2, 3};
  // Listing does not validate: three bytes of character.dat are enough, so a damaged slot is not
  // reported as empty.
  EXPECT_FALSE(saves.isSlotEmpty(4));
}

TEST_F(SaveFiles, AnOptionsSaveCutShortLeavesAllTheOldOptionsOrAllTheNew) {
  struct Options {
    GameRules rules;
    SoundOptions sound;
    ScreenOffset screen;
    ControlOptions controls;
    StadiumLocks locks;
  };
  Options old, newer;
  // At least one setting changes in each of the four stored files. The screen offset is left alone
  // and not compared, because it is not stored.
  newer.rules.setSets(5);
  newer.sound.setMusicVolume(30);
  newer.sound.setEffectsVolume(60);
  newer.controls.setAssignment(1, 2);
  newer.locks.unlock(22);
  const auto save = [&](const Options& o) {
    return saves.saveOptions(o.rules, o.sound, o.screen, o.controls, o.locks);
  };
  // Four temporary files, then four renames; the device stops for good after
  // the given steps, or fails that one step alone and goes on.
  for (int n = 0; n < 2 * 8; ++n) {
    const bool once = n >= 8;
    const int step = n % 8;
    SCOPED_TRACE(testing::Message() << step << (once ? " once" : ""));
    ASSERT_EQ(save(old), 0);
    storage.writes = 0;
    storage.writesBeforeFailure = step;
    storage.failsOnce = once;
    EXPECT_EQ(save(newer), -1);
    storage.writesBeforeFailure = -1;  // the program starts again
    storage.failsOnce = false;

    Options read;
    ASSERT_EQ(saves.loadOptions(read.rules, read.sound, read.screen, read.controls, read.locks), 0);
    const Options& expected = step >= 4 ? newer : old;  // all four temporary files written: finished
    EXPECT_EQ(read.rules, expected.rules);
    EXPECT_EQ(read.sound.musicVolume, expected.sound.musicVolume);
    EXPECT_EQ(read.sound.effectsVolume, expected.sound.effectsVolume);
    EXPECT_EQ(read.controls.assignments, expected.controls.assignments);
    EXPECT_EQ(read.locks.flags, expected.locks.flags);
    EXPECT_EQ(storage.folders["Settings"].size(), 4u) << "no temporary file is left";
  }
}

TEST_F(SaveFiles, ASaveTheNextLoadCannotFinishYetLoadsNothingAndIsFinishedLater) {
  ASSERT_EQ(saves.saveProfile(4, &character, &career, ranking.get()), 0);
  CharacterRecord newer = character;
  newer.setMoney(999);
  CareerImage newerCareer = career;
  newerCareer.bytes[0] ^= 0xFF;
  // All three temporary files written, the first rename refused.
  storage.writes = 0;
  // Three writes pass and the fourth fails, so the new profile exists only in its temporary files
  // beside the old one.
  storage.writesBeforeFailure = 3;
  storage.failsOnce = true;
  ASSERT_EQ(saves.saveProfile(4, &newer, &newerCareer, ranking.get()), -1);
  // The next load finishes the save but its second rename is refused too.
  storage.writes = 0;
  // failsOnce is still set. One rename succeeds and the next is refused, leaving new and old files
  // side by side, which must not be loaded as one profile.
  storage.writesBeforeFailure = 1;
  CharacterRecord c;
  CareerImage k;
  auto r = std::make_unique<RankingList>();
  r->attach(&names, nullptr);
  EXPECT_EQ(saves.loadProfile(4, &c, &k, r.get()), -1) << "half the files are new";
  EXPECT_EQ(c, CharacterRecord{});
  storage.writesBeforeFailure = -1;
  storage.failsOnce = false;
  ASSERT_EQ(saves.loadProfile(4, &c, &k, r.get()), 0);
  EXPECT_EQ(c, newer);
  EXPECT_EQ(k, newerCareer);
  EXPECT_EQ(storage.folders["5"].size(), 3u);
}

TEST_F(SaveFiles, FreeSpaceGatesOnlyTheOptionsSave) {
  GameRules rules;
  SoundOptions sound;
  ScreenOffset screen;
  ControlOptions controls;
  StadiumLocks locks;
  // The 1000 bytes do not fill a block and are dropped, giving 5, which is too few for the options
  // or lock saves but does not hold back a profile save.
  storage.freeBytes = 5 * SaveManager::kBlockBytes + 1000;
  EXPECT_EQ(saves.freeBlocks(), 5);
  EXPECT_FALSE(saves.hasRoomForSave());
  EXPECT_EQ(saves.saveOptions(rules, sound, screen, controls, locks), -1);
  EXPECT_EQ(saves.saveStadiumLocks(locks), -1);
  EXPECT_EQ(saves.saveProfile(0, &character, &career, ranking.get()), 0);
  // 60000 does not fit a signed 16-bit number, so the count must come back wider than that.
  storage.freeBytes = 60000 * SaveManager::kBlockBytes;
  EXPECT_EQ(saves.freeBlocks(), 60000);
  storage.spaceFails = true;
  EXPECT_EQ(saves.freeBlocks(), -1);
  EXPECT_EQ(saves.loadOptions(rules, sound, screen, controls, locks), -1);  // no "Settings" folder
  EXPECT_FALSE(saves.isUnitPresent(0));
  EXPECT_EQ(saves.transferToUnit(0, 0), -1);
  EXPECT_EQ(saves.profileTitle(0, nullptr), -1);

  // Without access the boot keeps the defaults and writes nothing.
  storage.spaceFails = false;
  storage.mountFails = true;
  // Changed first to show that the boot resets the rules even when the device cannot be opened.
  rules.setSets(5);
  saves.loadSettingsAtBoot(rules, sound, screen, controls, locks);
  EXPECT_EQ(rules, GameRules{});
  EXPECT_TRUE(locks.isLocked(20));
  EXPECT_EQ(storage.folders.count("Settings"), 0u);
  EXPECT_FALSE(saves.isDeviceReady());
}

}  // namespace
