// The game installed as a desktop program: `cmake --install` into a scratch
// prefix, which is then made read-only; the installed program is started as a
// player starts it (from its bin/, with a home of the test's own), plays, saves
// a career, is started again and finds it, and writes nothing under the prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/storage/storage_device.h"
#include "career/character_record.h"
#include "career/save_manager.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::Describe;
using test_support::ProgramResult;
using test_support::ProgramRun;
using test_support::ReadShot;

// Every file under a folder with its size and time of change.
std::map<std::string, std::string> Listing(const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[fs::relative(e.path(), folder).string()] = std::to_string(st.st_size) + " " + std::to_string(st.st_mode) + " " +
                                                   std::to_string(st.st_mtim.tv_sec) + "." +
                                                   std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

void MakeReadOnly(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void MakeWritable(const fs::path& folder) {
  std::error_code ec;
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
}

bool ReadSlot(const fs::path& folder, int slot, CharacterRecord& record) {
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return false;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return false;
  const bool read = saves.loadProfile(slot, &record, nullptr, nullptr) == 0;
  saves.endAccess();
  return read;
}

// Times of the program's clock; each step waits from the one before. The
// boot and the logo take about 11 s; keys need 200 ms between them.
std::string Keys(const std::string& name, int n, int after = 200) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "key " + name + "\nwait " + std::to_string(after) + "\n";
  return s;
}

// A new career in slot 1 named "Ace", a buy in the shop (a day, which the
// career saves), then out of the career and the program.
const std::string kNewCareer = "wait 11500\n" + Keys("Down", 2) + Keys("Return", 1, 700) + Keys("Up", 1) +
                               Keys("Return", 1, 4400) + Keys("Return", 1, 700) +  // slot 1, empty
                               Keys("Return", 1, 300) + Keys("A", 1) +             // the character, the name keyboard
                               Keys("Return", 1) +                                 // "A"
                               Keys("Down", 3) + Keys("Right", 2) + Keys("Return", 1) +      // "c"
                               Keys("Right", 2) + Keys("Return", 1) +                        // "e"
                               Keys("Down", 3) + Keys("Left", 2) + Keys("Return", 1, 300) +  // END
                               Keys("Return", 1, 800) +                // the looks: the career starts
                               Keys("Right", 5) + Keys("Return", 1) +  // the shop
                               Keys("Return", 1) + Keys("Down", 5) + Keys("Return", 1, 300) +  // a buy: a day passes
                               Keys("Escape", 2) + Keys("Left", 4) + "wait 400\n" +            // back on the tabs
                               Keys("Escape", 1, 300) + Keys("Return", 1, 1500) +              // out of the career
                               Keys("Escape", 1, 300) + Keys("Return", 1, 1000) +
                               "wait 8000\nclose\n";  // and of the program

// A quick match played and left, then the career loaded from the load page
// into its tabs, and the program's quit.
const std::string kPlayAndLoad =
    "wait 11000\n" + Keys("Down", 1, 300) + Keys("Return", 1, 800) +             // the quick game's popup
    Keys("Return", 1, 700) + Keys("Return", 1, 600) + Keys("Return", 1, 600) +   // choice, settings, court
    Keys("Return", 5, 600) + "wait 11400\nshot installed_match\nwait 200\n" +    // the set-up; the match
    Keys("Escape", 1, 1000) + Keys("Z", 1, 5000) +                               // left through its pause menu
    "wait 600\n" + Keys("Down", 1) + Keys("Return", 1, 700) + Keys("Down", 1) +  // the career's load
    Keys("Return", 1, 4400) + "shot installed_career_load\nwait 200\n" + Keys("Return", 1, 800) +
    Keys("Right", 1, 600) + "shot installed_career\nwait 200\n" + Keys("Escape", 1, 300) + Keys("Return", 1, 1500) +
    Keys("Escape", 1, 300) + Keys("Return", 1, 1000) + "wait 8000\nclose\n";

}  // namespace

TEST(InstalledProgram, PlaysKeepsItsCareerInTheUsersFolderAndWritesNothingUnderThePrefix) {
  const fs::path bin = test_support::BuiltProgramFolder();
  if (bin.empty() || !fs::exists(bin / "Data" / "drix.pak")) GTEST_SKIP() << "no built game with its data";
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  const fs::path root = fs::path(artifacts ? artifacts : "/tmp").parent_path() / "tests" / "runs" /
                        ("installed-" + std::to_string(::getpid()));
  const fs::path prefix = root / "prefix", home = root / "home";
  if (fs::exists(prefix)) MakeWritable(prefix);
  fs::remove_all(root);
  fs::create_directories(home);

  // the freedesktop layout
  const std::string install = std::string("\"") + CM_CMAKE_COMMAND + "\" --install \"" + CM_BUILD_DIR +
                              "\" --prefix \"" + prefix.string() + "\" > \"" + (root / "install.txt").string() +
                              "\" 2>&1";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  const fs::path program = prefix / "bin" / "courtmarch";
  ASSERT_TRUE(fs::exists(program));
  EXPECT_TRUE(fs::exists(prefix / "share" / "courtmarch" / "drix.pak"));
  EXPECT_TRUE(fs::is_directory(prefix / "share" / "courtmarch" / "sfx"));
  EXPECT_FALSE(fs::exists(prefix / "share" / "courtmarch" / ".stamp"));
  std::ifstream desktop(prefix / "share" / "applications" / "courtmarch.desktop");
  const std::string entry((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
  EXPECT_NE(entry.find("Exec=courtmarch"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Icon=courtmarch"), std::string::npos) << entry;
  const auto icon = ReadShot(prefix / "share" / "icons" / "hicolor" / "64x64" / "apps" / "courtmarch.png");
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.height, 64);

  MakeReadOnly(prefix);
  const auto before = Listing(prefix);
  ProgramRun run;
  run.installed = program;
  run.frameMs = 40;
  run.timeoutSeconds = 300;
  // The user's folder is ~/.local/share/courtmarch, made when missing.
  run.environment = {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}};
  run.name = "installed-career";
  run.script = kNewCareer;
  const ProgramResult first = test_support::RunProgram(run);
  ASSERT_TRUE(first.started) << first.output;
  EXPECT_EQ(first.exitCode, 0) << Describe(first);
  const fs::path user = home / ".local" / "share" / "courtmarch";
  EXPECT_EQ(fs::file_size(user / "drix.cfg"), 540u);
  CharacterRecord saved;
  ASSERT_TRUE(ReadSlot(user, 0, saved)) << "the career is in the user's folder\n" << Describe(first);
  EXPECT_EQ(std::u16string(saved.name.text.data(), std::size_t(saved.name.length)), u"Ace");
  EXPECT_GE(saved.daysPlayed, 1) << "the buy played a day, and it was saved";

  run.name = "installed-again";
  run.script = kPlayAndLoad;
  const ProgramResult second = test_support::RunProgram(run);
  ASSERT_TRUE(second.started) << second.output;
  EXPECT_EQ(second.exitCode, 0) << Describe(second);
  EXPECT_TRUE(fs::exists(second.folder / "shots" / "installed_match.png")) << Describe(second);
  // The career's tabs show its status bar, rows 362 to 402 of the 480, lettered.
  const auto hub = ReadShot(second.folder / "shots" / "installed_career.png");
  ASSERT_GE(hub.width, 640) << Describe(second);
  int letters = 0;
  for (int y = hub.height * 362 / 480; y < hub.height * 402 / 480; ++y)
    for (int x = 0; x < hub.width; ++x) {
      const std::uint32_t c = hub.at(x, y);
      letters += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 0xA0 ? 1 : 0;
    }
  EXPECT_GT(letters, 1000) << "the career loaded into its tabs";
  CharacterRecord again;
  ASSERT_TRUE(ReadSlot(user, 0, again));
  EXPECT_EQ(again.daysPlayed, saved.daysPlayed) << "loading it changed nothing";

  EXPECT_EQ(Listing(prefix), before) << "the program wrote under its prefix";
  MakeWritable(prefix);
  fs::remove_all(root);
}
