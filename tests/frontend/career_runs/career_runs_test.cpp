// The career through the real program, headless on the fixed frame clock:
// a new career in slot 1 with a name typed on the name keyboard, a buy in
// the shop, the quit question and the program's quit; the program started
// again loads it into the same status bar and writes nothing; an event's
// match left through the pause menu is played and saved; and a slot
// whose summary is damaged shows "Unable to load" and is asked about before
// a new career may overwrite it, "no" leaving its bytes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/storage/storage_device.h"
#include "career/career_records.h"
#include "career/character_record.h"
#include "career/save_manager.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::Describe;
using test_support::Near;
using test_support::ProgramResult;
using test_support::ProgramRun;
using test_support::ReadShot;
using Files = std::map<std::string, std::vector<char>>;

// Keys at least 200 ms of the program's clock apart, so that every one
// reaches the menus as a press of its own. The times are from the program's
// start; a script's waits count from the step before, so each step waits
// the difference.
struct Script {
  std::string text;
  int t = 11500;  // the main menu takes input from here
  int written = 0;
  std::string waitUntil(int ms) {
    const int d = ms > written ? ms - written : 0;
    written = std::max(written, ms);
    return "wait " + std::to_string(d) + "\n";
  }
  Script& key(const char* name, int after = 200) {
    text += waitUntil(t) + "key " + name + "\n";
    t += after;
    return *this;
  }
  Script& keys(const char* name, int n) {
    for (int i = 0; i < n; ++i) key(name);
    return *this;
  }
  Script& shot(const char* name) {
    text += waitUntil(t) + "shot " + name + "\n";
    return *this;
  }
  Script& at(int ms) {
    t = ms;
    return *this;
  }
  Script& pause(int ms) {
    t += ms;
    return *this;
  }
  std::string end() { return text + waitUntil(t + 8000) + "close\n"; }
};

// From the main menu's list into the career popup's choice (0 new, 1 load);
// after a visit the list's focus is still on the career.
void IntoCareer(Script& s, int choice, bool again = false) {
  if (!again) s.keys("Down", 2);
  s.key("Return", 700);
  s.key(choice == 0 ? "Up" : "Down").key("Return");
}

// The slot page's or the load page's rows read once their notice has gone.
void PastTheNotice(Script& s) { s.pause(4200); }

// Out of the career's tabs through the quit question, then the program.
void QuitCareerAndProgram(Script& s) {
  s.key("Escape", 300).key("Return", 1500).key("Escape", 300).key("Return", 1000);
}

Files SlotFiles(const fs::path& folder, int slot) {
  Files files;
  const fs::path dir = folder / "SaveGame" / std::to_string(slot);
  for (const char* name : {"character.dat", "challenge.dat", "rankinglist.dat"}) {
    std::ifstream in(dir / name, std::ios::binary);
    if (in) files[name] = std::vector<char>(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

bool ReadSummary(const fs::path& folder, int slot, CharacterRecord& record) {
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return false;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return false;
  const bool read = saves.loadProfile(slot, &record, nullptr, nullptr) == 0;
  saves.endAccess();
  return read;
}

ProgramResult RunCareer(const char* name, const std::string& script, const fs::path& savesFrom,
                        const std::function<void(const fs::path&)>& damage = nullptr) {
  ProgramRun run;
  run.name = name;
  run.script = script;
  run.frameMs = 40;
  run.timeoutSeconds = 300;
  run.prepare = [&](const fs::path& folder) {
    if (!savesFrom.empty()) fs::copy(savesFrom / "SaveGame", folder / "SaveGame", fs::copy_options::recursive);
    if (damage) damage(folder);
  };
  return test_support::RunProgram(run);
}

}  // namespace

TEST(CareerRuns, ACareerPlayedADayLoadsIdenticalAfterARestartAndADamagedSlotIsAskedAbout) {
  // 1: a new career in slot 1, "Ace" typed on the name keyboard, "nogear" bought
  Script s1;
  IntoCareer(s1, 0);
  PastTheNotice(s1);
  s1.key("Return", 700);                                  // slot 1, empty
  s1.key("Return", 300).key("A");                         // the character, then the name keyboard
  s1.key("Return");                                       // "A"
  s1.keys("Down", 3).keys("Right", 2).key("Return");      // "c"
  s1.keys("Right", 2).key("Return");                      // "e"
  s1.keys("Down", 3).keys("Left", 2).key("Return", 300);  // END
  s1.key("Return", 800);                                  // the looks: the career starts
  s1.keys("Right", 5).key("Return");                      // the shop
  s1.key("Return").keys("Down", 5).key("Return", 300);    // headgear's last item, "nogear"
  s1.key("Escape").key("Escape").keys("Left", 4).pause(400);
  s1.shot("e2e_career_before_quit").pause(200);
  QuitCareerAndProgram(s1);
  s1.shot("after_quit");
  const ProgramResult r1 = RunCareer("career-new", s1.end(), {});
  ASSERT_TRUE(r1.started) << r1.output;
  EXPECT_EQ(r1.exitCode, 0) << Describe(r1);
  ASSERT_EQ(r1.shots, std::vector<std::string>{"e2e_career_before_quit.png"}) << "no shot, or a frame after the quit\n"
                                                                              << Describe(r1);
  CharacterRecord saved;
  ASSERT_TRUE(ReadSummary(r1.folder, 0, saved)) << "slot 1 holds the career";
  EXPECT_EQ(std::u16string(saved.name.text.data(), std::size_t(saved.name.length)), u"Ace");
  EXPECT_GE(saved.daysPlayed, 1) << "the buy played a day, and it was saved";
  const Files first = SlotFiles(r1.folder, 1);
  ASSERT_EQ(first.size(), 3u);

  // 2: started again, the career loaded from slot 1 into the same status bar, nothing written
  Script s2;
  IntoCareer(s2, 1);
  PastTheNotice(s2);
  s2.shot("e2e_career_load").pause(200);
  s2.key("Return", 800).key("Right", 600);
  s2.shot("e2e_career_after_restart").pause(200);
  QuitCareerAndProgram(s2);
  const ProgramResult r2 = RunCareer("career-load", s2.end(), r1.folder);
  ASSERT_TRUE(r2.started) << r2.output;
  EXPECT_EQ(r2.exitCode, 0) << Describe(r2);
  const auto before = ReadShot(r1.folder / "shots" / "e2e_career_before_quit.png");
  const auto after = ReadShot(r2.folder / "shots" / "e2e_career_after_restart.png");
  ASSERT_GE(before.width, 640);
  ASSERT_EQ(after.width, before.width);
  ASSERT_EQ(after.height, before.height);
  // The status bar, rows 362 to 402 of the 480. Its strip lets the turning globe
  // through, which no two runs show alike: its letters are compared, as the
  // pixels brighter than anything of the globe under the strip. A changed
  // digit changes dozens; the few allowed are glyph edges over the globe.
  const int top = before.height * 362 / 480, bottom = before.height * 402 / 480;
  auto bright = [](std::uint32_t c) { return std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 0xA0; };
  int letters = 0, differing = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < before.width; ++x) {
      letters += bright(before.at(x, y)) ? 1 : 0;
      differing += bright(before.at(x, y)) != bright(after.at(x, y)) ? 1 : 0;
    }
  EXPECT_GT(letters, 1000) << "the status bar shows its texts";
  EXPECT_LE(differing, 8) << "the status bar's letters differ";
  EXPECT_EQ(SlotFiles(r2.folder, 1), first) << "loading wrote to the slot";

  // 3: an event entered and its match left through the pause menu: a match
  // played, nothing won, the day saved (this career then has nothing it may
  // enter and ends on its end screen, which is confirmed)
  Script s3;
  IntoCareer(s3, 1);
  PastTheNotice(s3);
  s3.key("Return", 800).keys("Right", 3).key("Return").key("Return");  // the events, the first one
  s3.pause(12000).shot("e2e_career_event_match").pause(8000);
  s3.key("Escape", 1000).key("Z", 7000);  // the pause menu's quit question, yes
  s3.shot("e2e_career_after_event").pause(200);
  s3.key("Return").key("Return", 1500);  // the end screen's box, then the screen
  s3.key("Escape", 300).key("Return", 1000);
  const ProgramResult r3 = RunCareer("career-event", s3.end(), r2.folder);
  ASSERT_TRUE(r3.started) << r3.output;
  EXPECT_EQ(r3.exitCode, 0) << Describe(r3);
  EXPECT_TRUE(fs::exists(r3.folder / "shots" / "e2e_career_event_match.png")) << Describe(r3);
  CharacterRecord played;
  ASSERT_TRUE(ReadSummary(r3.folder, 0, played));
  EXPECT_GT(played.daysPlayed, saved.daysPlayed) << "the event's days were played and saved";
  const Files afterEvent = SlotFiles(r3.folder, 1);
  ASSERT_EQ(afterEvent.count("challenge.dat"), 1u);
  CareerImage image;
  const std::vector<char>& challenge = afterEvent.at("challenge.dat");
  ASSERT_EQ(challenge.size(), image.bytes.size());
  std::copy(challenge.begin(), challenge.end(), image.bytes.begin());
  CareerRecord career;
  ASSERT_TRUE(DecodeCareer(image, played.attributes.character, career));
  EXPECT_EQ(career.statistics.matchesPlayed, 1);
  EXPECT_EQ(career.statistics.matchesWon, 0);

  // 4: slot 2 a copy of the career with its summary cut short
  auto damage = [](const fs::path& folder) {
    const fs::path two = folder / "SaveGame" / "2";
    fs::copy(folder / "SaveGame" / "1", two, fs::copy_options::recursive);
    fs::resize_file(two / "character.dat", fs::file_size(two / "character.dat") - 1);
  };
  Script s4;
  IntoCareer(s4, 1);
  PastTheNotice(s4);
  s4.key("Down").key("Return", 400);
  s4.shot("e2e_career_unable").pause(200);
  s4.key("Return").key("Escape", 1500);  // the box, then back to the main menu
  IntoCareer(s4, 0, true);
  PastTheNotice(s4);
  s4.key("Down").key("Return", 400);
  s4.shot("e2e_career_overwrite").pause(200);
  s4.key("Escape").key("Escape", 1500);  // no, then back to the main menu
  s4.key("Escape", 300).key("Return", 1000);
  const ProgramResult r4 = RunCareer("career-damaged", s4.end(), r2.folder, damage);
  ASSERT_TRUE(r4.started) << r4.output;
  EXPECT_EQ(r4.exitCode, 0) << Describe(r4);
  Files damaged = first;
  damaged["character.dat"].pop_back();
  EXPECT_EQ(SlotFiles(r4.folder, 2), damaged) << "the damaged slot's bytes changed";
  EXPECT_EQ(SlotFiles(r4.folder, 1), first);
  // both answers are boxes over the page: the popup's red body in the middle
  for (const char* shot : {"e2e_career_unable.png", "e2e_career_overwrite.png"}) {
    const auto box = ReadShot(r4.folder / "shots" / shot);
    ASSERT_GE(box.width, 640) << shot;
    EXPECT_TRUE(Near(box.atFraction(230.0f / 640, 240.0f / 480), 0xC9403A, 60))
        << shot << " " << std::hex << box.atFraction(230.0f / 640, 240.0f / 480);
  }
}
