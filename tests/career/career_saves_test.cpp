// A career's files: across a restart on the hard disk, through a kill in
// the middle of a save, damaged field by field, and written alike by the
// same seed and actions.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <span>

#include "app/storage/storage_device.h"
#include "career/character_record.h"
#include "career/ranking_list.h"
#include "tests/career/career_fixture.h"

namespace fs = std::filesystem;

namespace {

// Gives a test a folder of its own, deleted with all its files when the object goes. The path ends
// in a slash, so callers append names straight to it. It stays empty when mkdtemp fails, which is
// why the tests check it before use.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string
    // and holds the real name afterwards.
    std::string templ = (fs::temp_directory_path() / "cm-career-XXXXXX").string();
    if (mkdtemp(templ.data())) path = templ + "/";
  }
  ~TempFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

// One session of the game on a program folder: a device and a world made
// anew, as after a restart.
struct Session {
  // The world is built on the device, so the device is initialised first. Members are destroyed in
  // reverse order, so the world also goes while the disk still exists; keep disk declared above
  // world.
  explicit Session(const std::string& folder) {
    disk.init(folder.c_str());
    world = std::make_unique<test_support::CareerWorld>(disk, disk.deviceId());
  }
  HardDiskStorage disk;
  std::unique_ptr<test_support::CareerWorld> world;
};

// The three parts of a saved slot, compared by value. The ranking sits behind a pointer, so the
// comparison dereferences it; a defaulted operator would compare addresses and never find two
// separate reads equal.
struct SlotContent {
  CharacterRecord character;
  CareerImage career;
  std::unique_ptr<RankingList> ranking = std::make_unique<RankingList>();
  bool operator==(const SlotContent& o) const {
    return character == o.character && career == o.career && *ranking == *o.ranking;
  }
};

// What slot 0 of a program folder holds, read by a save manager of its own.
bool readSlot(const std::string& folder, SlotContent& out) {
  // A fresh device and manager are used so that the answer comes from the files and not from a
  // running session's memory. False means that the device did not start or that loadProfile
  // refused the slot; access is closed again in both load outcomes.
  HardDiskStorage disk;
  if (disk.init(folder.c_str()) != 0) return false;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  saves.beginAccess();
  const bool ok = saves.loadProfile(0, &out.character, &out.career, out.ranking.get()) == 0;
  saves.endAccess();
  return ok;
}

// Plays one day, copies the save folder, plays a second day in the running game, then loads the
// copy in a new session and plays that same second day there. Both the loaded state and the day
// that follows it must match.
TEST_F(CareerTest, ACareerComesBackWholeAfterARestart) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  TempFolder copy;
  CareerRecord before;
  std::unique_ptr<RankingList> listBefore;
  CharacterRecord characterBefore;
  WideName nameBefore;
  CareerRecord afterNextDay;
  std::unique_ptr<RankingList> listAfterNextDay;
  {
    Session first(folder.path);
    CareerProfile& p = first.world->profile;
    ASSERT_EQ(first.world->start(16, u"Restarter", 0, 91), 0);
    ASSERT_EQ(p.setShopCategory(0), 0);
    ASSERT_EQ(p.buyItem(3), 0);  // a day with an item bought
    EXPECT_FALSE(p.lastSaveFailed());
    // Save slot 0 lives in the folder named "1": folder names count from one.
    ASSERT_TRUE(fs::exists(folder.path + "SaveGame/1/challenge.dat"));
    before = p.record();
    listBefore = std::make_unique<RankingList>(*first.world->ranking);
    ASSERT_EQ(first.world->ranking->nameAt(1, 0, &nameBefore), 0);
    SlotContent saved;
    ASSERT_TRUE(readSlot(folder.path, saved));
    characterBefore = saved.character;
    // The copy must be taken before the next purchase. The first session goes on saving into its
    // own folder, so only the copy still holds the state after day one.
    fs::copy(folder.path + "SaveGame", copy.path + "SaveGame", fs::copy_options::recursive);
    // the next day of the running game
    SeedRandom(1234);
    ASSERT_EQ(p.buyItem(4), 0);
    afterNextDay = p.record();
    listAfterNextDay = std::make_unique<RankingList>(*first.world->ranking);
  }
  Session second(copy.path);
  CareerProfile& p = second.world->profile;
  // The profile is prepared in this order before loading: rules, port, slot, then load. The rules
  // come first because a load keeps some of what the options hold.
  p.beginSetup(&second.world->rules);
  ASSERT_EQ(p.setPort(1), 0);
  ASSERT_EQ(p.setSaveSlot(0), 0);
  ASSERT_EQ(p.load(), 0);
  EXPECT_EQ(p.record(), before);
  EXPECT_EQ(*second.world->ranking, *listBefore);
  EXPECT_TRUE(p.isItemOwned(3));
  WideName name;
  ASSERT_EQ(second.world->ranking->nameAt(1, 0, &name), 0);
  EXPECT_EQ(name, nameBefore);
  SlotContent saved;
  ASSERT_TRUE(readSlot(copy.path, saved));
  EXPECT_EQ(saved.character, characterBefore);
  // the day after, from both
  SeedRandom(1234);
  ASSERT_EQ(p.buyItem(4), 0);
  EXPECT_EQ(p.record(), afterNextDay);
  EXPECT_EQ(*second.world->ranking, *listAfterNextDay);
}

// The rules come back from the save, except the ball size, which stays as the
// options have it now.
TEST_F(CareerTest, ALoadRestoresTheSavedRulesButKeepsTheBallSizeOfTheOptions) {
  // These values go into the save. Later the options are changed to 6 games and ball size 1 or 2,
  // so both fields differ from the saved 4 and 0, and the checks can tell which side each value
  // came from.
  world->rules.setGamesPerSet(4);
  world->rules.setBallSize(0);
  ASSERT_EQ(world->start(0, u"Sizer", 0, 93), 0);
  const GameRules saved = profile().rules();
  for (std::int32_t size : {1, 2}) {
    SCOPED_TRACE(size);
    world->rules.setGamesPerSet(6);
    world->rules.setBallSize(size);
    ASSERT_EQ(profile().beginSetup(&world->rules), 0);
    ASSERT_EQ(profile().setPort(1), 0);
    ASSERT_EQ(profile().setSaveSlot(0), 0);
    ASSERT_EQ(profile().load(), 0);
    EXPECT_EQ(profile().rules().gamesPerSet, saved.gamesPerSet);
    EXPECT_EQ(profile().rules().ballSize, size);
  }
}

// Overwrites the shared name table with one built from another seed, so the old name can only
// return if the load rebuilds the table from the career's own seed.
TEST_F(CareerTest, TheRankedPlayersNamesAreRebuiltFromTheSeedOnLoad) {
  ASSERT_EQ(world->start(0, u"Namer", 0, 92), 0);
  WideName before;
  ASSERT_EQ(ranking().nameAt(0, 5, &before), 0);
  world->names.build(999);  // another career's names
  ASSERT_EQ(profile().load(), 0);
  WideName after;
  ASSERT_EQ(ranking().nameAt(0, 5, &after), 0);
  EXPECT_EQ(after, before);
}

// Forks a child that runs `work`, kills it after a random delay below
// `maxMicros`, and reaps it.
void killMidway(const std::function<void()>& work, int maxMicros, unsigned& rng) {
  // The child gets a copy of the parent's memory, so whatever the work changes there is lost; only
  // its file writes reach the parent.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work();
    // Leaves without running destructors or exit handlers, so a child that finishes early does not
    // carry on as a second copy of the test program.
    _exit(0);
  }
  // A linear congruential step, kept in the caller's variable so that each call gets the next
  // delay. The low eight bits are dropped because they repeat with short periods. Starting from 7
  // the state becomes 3429651764, shifted 13397077, which modulo 10000 waits 7077 microseconds.
  rng = rng * 1103515245u + 12345u;
  usleep((rng >> 8) % static_cast<unsigned>(maxMicros));
  kill(child, SIGKILL);
  int status = 0;
  // Reaping the child before returning guarantees that it no longer writes when the caller reads
  // the slot. A child that had already exited stays a zombie until here, so the kill above cannot
  // hit another process.
  waitpid(child, &status, 0);
}

TEST_F(CareerTest, AKillInTheMiddleOfASaveLeavesOneCareerWhole) {
  TempFolder folder;
  ASSERT_FALSE(folder.path.empty());
  // careers A and B, as files
  SlotContent a, b;
  {
    // Both careers are started in slot 0, one over the other, and each is read back from disk
    // before the next replaces it.
    Session s(folder.path);
    ASSERT_EQ(s.world->start(2, u"Career A", 0, 101), 0);
    ASSERT_TRUE(readSlot(folder.path, a));
    ASSERT_EQ(s.world->start(12, u"Career B", 0, 102), 0);
    ASSERT_TRUE(readSlot(folder.path, b));
  }
  // The two must differ, or a mix of their files could not be told from a whole career.
  ASSERT_FALSE(a == b);
  // At most 50 kills, and no more than about three seconds of them.
  unsigned rng = 7;
  int sawA = 0, sawB = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // At least 10 kills are made however slow the machine is; after that the loop ends at 50 kills
  // or at the deadline, whichever comes first.
  for (int kill = 0; kill < 50 && (kill < 10 || std::chrono::steady_clock::now() < deadline); ++kill) {
    killMidway(
        [&] {
          // The child opens its own device and then swaps A and B without end, so only the kill
          // stops it. Slot 0 is not restored between rounds: each child starts from whatever the
          // last kill left.
          HardDiskStorage disk;
          disk.init(folder.path.c_str());
          SaveManager saves;
          saves.bind(&disk, disk.deviceId());
          saves.beginAccess();
          for (;;) {
            saves.saveProfile(0, &a.character, &a.career, a.ranking.get());
            saves.saveProfile(0, &b.character, &b.career, b.ranking.get());
          }
        },
        10000, rng);
    SlotContent now;
    ASSERT_TRUE(readSlot(folder.path, now)) << "kill " << kill;
    const bool isA = now == a, isB = now == b;
    ASSERT_TRUE(isA || isB) << "kill " << kill << " mixed the two careers";
    sawA += isA;
    sawB += isB;
  }
  EXPECT_GT(sawA + sawB, 0);

  // the first save of a new career over the old one, killed at any moment
  // within twice the time a whole start takes
  SlotContent fresh;
  // The delay bound for the second part, in microseconds, measured on this machine. A start that
  // takes 20 ms gives 2 x 20000 + 1000 = 41000. The extra 1000 also keeps the modulus in
  // killMidway above zero.
  int window = 0;
  {
    const auto t0 = std::chrono::steady_clock::now();
    Session s(folder.path);
    ASSERT_EQ(s.world->start(5, u"Career N", 0, 103), 0);
    const auto took = std::chrono::steady_clock::now() - t0;
    window = 2 * static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()) + 1000;
    ASSERT_TRUE(readSlot(folder.path, fresh));
  }
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int kill = 0; kill < 50 && (kill < 10 || std::chrono::steady_clock::now() < deadline); ++kill) {
    {
      HardDiskStorage disk;
      disk.init(folder.path.c_str());
      SaveManager saves;
      saves.bind(&disk, disk.deviceId());
      saves.beginAccess();
      // Career A is put back before every kill, so each round tests the first save over an old
      // career and not a save over an already finished new one.
      ASSERT_EQ(saves.saveProfile(0, &a.character, &a.career, a.ranking.get()), 0);
      saves.endAccess();
    }
    killMidway(
        [&] {
          // Uses the same arguments and seed as the run that produced "fresh", so a completed
          // start writes equal files. The slot must therefore hold either A or exactly that
          // career.
          Session s(folder.path);
          s.world->start(5, u"Career N", 0, 103);
        },
        window, rng);
    SlotContent now;
    ASSERT_TRUE(readSlot(folder.path, now)) << "kill " << kill;
    ASSERT_TRUE(now == a || now == fresh) << "kill " << kill;
  }
}

// Patches one field of a valid "challenge.dat".
struct Patch {
  const char* what;
  std::size_t offset;
  std::uint32_t value;
};

// Writes the word with its lowest byte first, whatever the host's byte order: 0x200 becomes 00 02
// 00 00.
void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The inverse of put32. Each byte is widened to unsigned before the shift, so moving the last one
// up by 24 bits cannot overflow a signed int.
std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return v;
}

// The last look word (the top a skirt or shorts put back) out of range: the
// character file and a ranking row holding it are refused, and no item makes
// a look that the next load would refuse: shorts on such a look are refused
// before the day is saved, so the slot still loads.
TEST_F(CareerTest, ALookWordOutOfRangeIsRefusedAndNoItemSavesALookTheLoadRefuses) {
  ASSERT_EQ(world->start(13, u"Shorts", 0, 77), 0);  // a woman
  const auto& file = slot()["character.dat"];
  ASSERT_EQ(file.size(), CharacterRecord::kFileBytes);
  CharacterRecord saved;
  // The span has a fixed extent and must be given exactly that many bytes, hence the size check
  // before it.
  ASSERT_TRUE(saved.decode(std::span<const std::uint8_t, CharacterRecord::kFileBytes>(file.data(), file.size())));
  CharacterRecord bad = saved;
  bad.appearance.last = 4000;
  EXPECT_FALSE(CharacterRecord{}.decode(bad.encode()));
  bad.appearance.last = -2;
  EXPECT_FALSE(CharacterRecord{}.decode(bad.encode()));

  auto rows = std::make_unique<RankingList>(ranking());
  // The row is placed in a list that is otherwise valid, so the look is the one thing decode can
  // object to.
  rows->setPlayer(bad.name, bad.attributes, bad.appearance, 100);
  auto read = std::make_unique<RankingList>(ranking());
  EXPECT_FALSE(read->decode(rows->encode()));

  bad.appearance.last = 4000;
  // Hands the bad look straight to the profile, bypassing the decode that would refuse it, to
  // reach the check made when an item is worn.
  profile().takeCharacterRecord(bad);
  const int days = profile().daysPlayed();
  ASSERT_EQ(profile().setShopCategory(2), 0);
  EXPECT_EQ(profile().wearItem(9), -1) << "shorts would put the top back from the last word";
  EXPECT_EQ(profile().daysPlayed(), days);
  EXPECT_EQ(profile().playerAppearance(), bad.appearance);
  EXPECT_EQ(profile().load(), 0) << "the slot's career still loads";
  EXPECT_EQ(profile().playerAppearance(), saved.appearance);
}

TEST_F(CareerTest, ADamagedCareerFileIsRefusedWholeAndNothingIsWritten) {
  ASSERT_EQ(world->start(3, u"Damaged", 0, 111), 0);
  // Gives the valid file a hired partner and 4 matches with 2 won, so that the partner patches hit
  // a filled record and 5 wins is more than the matches played.
  reloadWith([](CareerRecord& r) {
    r.partner = r.offers[2];
    r.statistics.matchesPlayed = 4;
    r.statistics.matchesWon = 2;
  });
  const std::vector<std::uint8_t> valid = slot()["challenge.dat"];
  // Bit patterns of a quiet NaN and of positive infinity as 32-bit floats, and of -1 as a 32-bit
  // integer.
  const std::uint32_t nan = 0x7FC00000u, inf = 0x7F800000u, minus1 = 0xFFFFFFFFu;
  constexpr std::size_t event0 = 396, tournament1 = 628 + 36, offer0 = 928, partner = 1772;
  // Offsets are sums of a record's start and a field within it: the second tournament starts at
  // 628 + 36 = 664, so its rounds are at 692. The two flags at 28 share one word, so their patches
  // mask in a single byte and keep the others. The shop count 92 is the women's clothing total,
  // given here to a man's career.
  const Patch patches[] = {
      {"difficulty 3", 16, 3},
      {"games per set 8", 20, 8},
      {"games per set 1", 20, 1},
      {"six sets", 24, 6},
      {"no sets", 24, 0},
      {"deuce flag 2", 28, (get32(valid, 28) & 0xFFFFFF00u) | 2u},
      {"tie-break flag 2", 28, (get32(valid, 28) & 0xFFFF00FFu) | 0x200u},
      {"last option 3", 32, 3},
      {"end state 3", 36, 3},
      {"end state -1", 36, minus1},
      {"start day of the month 0", 48, 0},
      {"today in month 13", 72, 13},
      {"today not the start after the days played", 60, get32(valid, 60) + 1},
      {"days played -1", 80, minus1},
      {"days played beyond today", 80, 5},
      {"position 100", 84, 100},
      {"position -1", 84, minus1},
      {"training 3 holding index 4", 328 + 3 * 8 + 4, 4},
      {"training level 4", 328, 4},
      {"event count 7", 620, 7},
      {"tournament count 9", 916, 9},
      {"offer count 5", 1768, 5},
      {"event kind 3", event0 + 8, 3},
      {"event court type 4", event0 + 12, 4},
      {"event stadium 24", event0 + 16, 24},
      {"event stadium -1", event0 + 16, minus1},
      {"event start day -1", event0 + 20, minus1},
      {"event start day beyond the days ahead", event0 + 20, 31},
      {"event duration 0", event0 + 24, 0},
      {"event duration of years", event0 + 24, 100000},
      {"event cost -1", event0, minus1},
      {"event prize -1", event0 + 4, minus1},
      {"tournament rounds 2", tournament1 + 28, 2},
      {"tournament rounds 6", tournament1 + 28, 6},
      {"tournament anchor 50", tournament1 + 32, 50},
      {"offer identity 100", offer0, 100},
      {"offer identity -1", offer0, minus1},
      {"offer duration 29", offer0 + 72, 29},
      {"offer duration 60", offer0 + 72, 60},
      {"offer sex 2", offer0 + 80, 2},
      {"offer name of 31 units", offer0 + 4, 31},
      {"hired partner identity 100", partner, 100},
      {"hired partner identity -2", partner, 0xFFFFFFFEu},
      {"hired partner duration 0", partner + 72, 0},
      {"hiring day after today", 1856, 1},
      {"matches played -1", 304, minus1},
      {"more matches won than played", 308, 5},
      {"events won -1", 316, minus1},
      {"points not a number", 320, nan},
      {"points infinite", 320, inf},
      {"a shop count of the other sex", 1860 + 8, 92},
      {"owned flag 2", 1876 + 30, 2},
  };
  const CareerRecord record = profile().record();
  const auto list = std::make_unique<RankingList>(ranking());
  for (const Patch& p : patches) {
    std::vector<std::uint8_t> bytes = valid;
    put32(bytes, p.offset, p.value);
    // A patch equal to the value already in the file would damage nothing and test nothing.
    ASSERT_NE(bytes, valid) << p.what;
    slot()["challenge.dat"] = bytes;
    // Taken after the damaged file is in place, so any difference later was made by the load
    // itself. The write counter is compared too, since rewriting equal bytes would leave the
    // folders equal.
    const auto folders = storage.folders;
    const int writes = storage.writes;
    EXPECT_EQ(profile().load(), -1) << p.what;
    EXPECT_EQ(profile().record(), record) << p.what;
    EXPECT_EQ(ranking(), *list) << p.what;
    EXPECT_EQ(storage.folders, folders) << p.what;
    EXPECT_EQ(storage.writes, writes) << p.what;
  }
  // the same file undamaged loads; padding and the collaborator words are ignored
  std::vector<std::uint8_t> bytes = valid;
  put32(bytes, 0, 0xDEADBEEF);
  bytes[926] = 0x55;
  bytes[offer0 + 82] = 0x66;
  put32(bytes, 100, 3);  // a pending activity is dropped
  slot()["challenge.dat"] = bytes;
  ASSERT_EQ(profile().load(), 0);
  EXPECT_EQ(profile().record(), record);
}

TEST_F(CareerTest, TheSameSeedAndActionsWriteTheSameFiles) {
  // Holds the files of two runs, each played for 30 days on emptied storage. The world is rebuilt
  // after a run so that nothing kept in memory can pass from the first to the second.
  std::map<std::string, test_support::MemoryStorage::Folder> runs[2];
  for (auto& run : runs) {
    storage.folders.clear();
    ASSERT_EQ(world->start(17, u"Twin", 0, 121), 0);
    while (profile().daysPlayed() < 30 && profile().endState() == 0) ASSERT_TRUE(world->playActivity(true));
    run = storage.folders;
    // The loop also stops when the career ends, so this makes sure that it did not end early.
    EXPECT_GE(profile().daysPlayed(), 30);
    world = std::make_unique<test_support::CareerWorld>(storage);
  }
  // Two empty folders would compare equal, so the files must be there first.
  EXPECT_GE(runs[0]["1"].size(), 3u);
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
