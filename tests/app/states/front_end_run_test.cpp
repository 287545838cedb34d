// The real program from the boot into the menus, headless on the fixed frame
// clock: the sponsor logo, the main menu and a popup, the quit box, both
// options pages edited, the options left (so saved), and the quit box's yes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "app/storage/storage_device.h"
#include "career/character_record.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "game/sim/game_rules.h"
#include "game/sim/player_attributes.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::Describe;
using test_support::Near;
using test_support::ProgramResult;
using test_support::ProgramRun;
using test_support::ReadShot;
using test_support::Shot;

// Waits are times of the program's clock: the boot's three pictures take 7.5 s
// and the logo 2.5 s more, all of it in sleeps that cost nothing here.
constexpr const char* kMenuScript =
    "wait 7000\n"
    "shot frontend_logo\n"
    "wait 10700\n"
    "shot main_menu\n"
    "wait 10800\n"
    "key Return\n"
    "wait 11500\n"
    "shot main_menu_popup\n"
    "wait 11600\n"
    "key Escape\n"
    "wait 11800\n"
    "key Escape\n"
    "wait 12100\n"
    "shot quit_box\n"
    "# no: back to the list, down to the options\n"
    "wait 12200\n"
    "key Escape\n"
    "wait 12400\n"
    "key Down\n"
    "wait 12500\n"
    "key Down\n"
    "wait 12600\n"
    "key Down\n"
    "wait 12700\n"
    "key Return\n"
    "# the game settings: games per set up by one\n"
    "wait 13100\n"
    "key Return\n"
    "wait 13300\n"
    "key Down\n"
    "wait 13400\n"
    "key Right\n"
    "wait 13600\n"
    "shot options_game\n"
    "wait 13700\n"
    "key Up\n"
    "wait 13800\n"
    "key Return\n"
    "# the sound settings: the music two steps down\n"
    "wait 13900\n"
    "key Right\n"
    "wait 14000\n"
    "key Return\n"
    "wait 14200\n"
    "key Down\n"
    "wait 14300\n"
    "key Left\n"
    "wait 14400\n"
    "key Left\n"
    "wait 14600\n"
    "shot options_sound\n"
    "wait 14700\n"
    "key Up\n"
    "wait 14800\n"
    "key Return\n"
    "# out of the hub (saved), then yes in the quit box\n"
    "wait 14900\n"
    "key Escape\n"
    "wait 16200\n"
    "key Escape\n"
    "wait 16500\n"
    "key Return\n"
    "# neither shot nor close comes when the quit ended the program\n"
    "wait 17000\n"
    "shot after_quit\n"
    "wait 25000\n"
    "close\n";

struct Saved {
  bool read = false;
  GameRules rules;
  SoundOptions sound;
};

Saved ReadSaved(const fs::path& folder) {
  Saved s;
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return s;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return s;
  ScreenOffset screen;
  ControlOptions controls;
  StadiumLocks locks;
  s.read = saves.loadOptions(s.rules, s.sound, screen, controls, locks) == 0;
  saves.endAccess();
  return s;
}

// --- the game played end to end ---------------------------------------------------------------

// Waits are from the step before. The boot and the logo take about 10 s of
// the program's clock; the menus then need a frame or two between keys.
constexpr const char* kToTheMainMenu = "wait 11000\n";

// In a match Escape opens the pause menu on its quit question, which the
// keyboard's first mapping answers: Z (the normal shot) is yes. A shot
// followed at once by a key would show the key's frame: a pause between.
constexpr const char* kLeaveTheMatch =
    "wait 200\n"
    "key Escape\n"
    "wait 1000\n"
    "key Z\n"
    "wait 5000\n";

// Back on the main menu: the quit box and its yes; nothing follows.
constexpr const char* kQuitFromTheMainMenu =
    "wait 600\n"
    "key Escape\n"
    "wait 600\n"
    "key Return\n"
    "wait 2000\n"
    "shot after_quit\n"
    "wait 5000\n"
    "close\n";

// The player set-up: the keyboard's player joins and takes the character,
// the outfit and the name under the cursor, a press each.
constexpr const char* kPlayerSetUp =
    "key Return\n"
    "wait 600\n"
    "key Return\n"
    "wait 600\n"
    "key Return\n"
    "wait 600\n"
    "key Return\n";

using Files = std::map<std::string, std::string>;

Files ReadFolder(const fs::path& folder) {
  Files files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), folder).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// A career slot and the settings, written by the game's own writers before
// the program starts.
bool WriteSaves(const fs::path& folder) {
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return false;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return false;
  CharacterRecord character;
  character.attributes = GetPredefinedPlayer(3);
  character.appearance.set(3, 0);
  CareerImage challenge;
  RankingList ranking;
  GameRules rules;
  rules.setGamesPerSet(3);
  const bool ok = saves.saveProfile(0, &character, &challenge, &ranking) == 0 &&
                  saves.saveOptions(rules, SoundOptions{}, ScreenOffset{}, ControlOptions{}, StadiumLocks{}) == 0;
  saves.endAccess();
  return ok;
}

// A match on screen, whether the camera shows the court or a replay's close
// view: the heads-up display's name plates, a red computer's and a blue
// human's capsule, at the top corners.
bool MatchOnScreen(const Shot& shot) {
  int red = 0, blue = 0;
  for (int y = 30; y < 65; ++y)
    for (int x = 0; x < shot.width; ++x) {
      if (x > shot.width / 3 && x < shot.width * 2 / 3) continue;
      const std::uint32_t c = shot.at(x, y);
      red += Near(c, 0xC03346, 30);
      blue += Near(c, 0x277A97, 30);
    }
  return red > 100 && blue > 100;
}

}  // namespace

TEST(FrontEndRun, TheMenusRunTheOptionsAreEditedAndSavedAndTheQuitBoxEndsTheProgram) {
  ProgramRun run;
  run.name = "menus";
  run.script = kMenuScript;
  // The menus cap their frame at 0.04 s: frames of that length take the
  // fewest to the end.
  run.frameMs = 40;
  // A loaded machine draws the software frames slowly.
  run.timeoutSeconds = 240;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_FALSE(r.timedOut);
  ASSERT_EQ(r.shots.size(), 6u) << "no frame after the quit box's yes\n" << Describe(r);

  const fs::path shots = r.folder / "shots";
  const auto logo = ReadShot(shots / "frontend_logo.png");
  ASSERT_GE(logo.width, 640);
  // The sponsor's ball on blue.
  EXPECT_TRUE(Near(logo.atFraction(0.05f, 0.05f), 0x173A82, 40)) << std::hex << logo.atFraction(0.05f, 0.05f);
  const auto menu = ReadShot(shots / "main_menu.png");
  const auto popup = ReadShot(shots / "main_menu_popup.png");
  const auto quit = ReadShot(shots / "quit_box.png");
  ASSERT_EQ(menu.width, logo.width);
  // The arcade entry's red and the popup's red choice beside it.
  EXPECT_TRUE(Near(menu.atFraction(360.0f / 640, 241.0f / 480), 0xC03346, 40))
      << std::hex << menu.atFraction(360.0f / 640, 241.0f / 480);
  EXPECT_FALSE(Near(menu.atFraction(515.0f / 640, 241.0f / 480), 0xC03346, 40)) << "no popup yet";
  EXPECT_TRUE(Near(popup.atFraction(515.0f / 640, 241.0f / 480), 0xC03346, 40))
      << std::hex << popup.atFraction(515.0f / 640, 241.0f / 480);
  // The quit box's red body over the middle.
  EXPECT_TRUE(Near(quit.atFraction(230.0f / 640, 240.0f / 480), 0xC9403A, 60))
      << std::hex << quit.atFraction(230.0f / 640, 240.0f / 480);

  const Saved saved = ReadSaved(r.folder);
  ASSERT_TRUE(saved.read) << "the hub wrote the Settings slot";
  EXPECT_EQ(saved.rules.gamesPerSet, 4);
  EXPECT_EQ(saved.sound.musicVolume, 86) << "two steps down from 100";
  EXPECT_EQ(saved.sound.effectsVolume, 100);

  // A second start finds them: the saved rules show on the game page.
  ProgramRun again;
  again.name = "menus-again";
  const fs::path first = r.folder;
  again.prepare = [first](const fs::path& folder) {
    fs::copy(first / "SaveGame", folder / "SaveGame", fs::copy_options::recursive);
  };
  again.script = "wait 10500\nclose\n";
  again.frameMs = 40;
  const ProgramResult r2 = test_support::RunProgram(again);
  ASSERT_TRUE(r2.started) << r2.output;
  EXPECT_EQ(r2.exitCode, 0) << Describe(r2);
  const Saved kept = ReadSaved(r2.folder);
  ASSERT_TRUE(kept.read);
  EXPECT_EQ(kept.rules.gamesPerSet, 4) << "loaded at the boot, not written over with defaults";
  EXPECT_EQ(kept.sound.musicVolume, 86);
}

TEST(FrontEndRun, UnderARealDisplayTheRunStartsFromTheStartupDialog) {
  if (!test_support::PrivateXServer::available()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::PrivateXServer x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  ProgramRun run;
  run.name = "menus-dialog";
  run.display = x.display();
  run.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  // START first; the menus then come as headless.
  run.frameMs = 40;
  run.script =
      "wait 400\nkey Return\nwait 11000\nkey Escape\nwait 11400\nkey Return\nwait 12000\nshot never\nwait "
      "20000\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_TRUE(r.shots.empty()) << "the quit box's yes ended it before its shot";
}

// Quick game, a single match against the computer with the default settings:
// the match plays, is left through the pause menu's quit question, and the
// menus come back to the main menu. The saves written before are untouched.
TEST(FrontEndRun, AQuickGameMatchIsPlayedLeftAndTheMainMenuComesBack) {
  ProgramRun run;
  run.name = "e2e-quick";
  run.frameMs = 40;
  run.timeoutSeconds = 240;
  fs::path folder;
  Files before;
  run.prepare = [&](const fs::path& f) {
    folder = f;
    ASSERT_TRUE(WriteSaves(f));
    before = ReadFolder(f / "SaveGame");
  };
  run.script = std::string(kToTheMainMenu) +
               "key Down\nwait 300\nkey Return\nwait 800\n"  // the quick game's popup
               "key Return\nwait 700\n"                      // its first choice
               "key Return\nwait 600\n"                      // the settings: continue
               "key Return\nwait 600\n" +                    // the court
               kPlayerSetUp +
               "wait 600\nkey Return\n" +  // and the opponent

               "wait 12000\nshot e2e_match\nwait 8000\n" + kLeaveTheMatch + "shot e2e_menu_after_match\n" +
               kQuitFromTheMainMenu;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_FALSE(r.timedOut);
  const fs::path shots = r.folder / "shots";
  ASSERT_TRUE(fs::exists(shots / "e2e_match.png")) << Describe(r);
  EXPECT_TRUE(MatchOnScreen(ReadShot(shots / "e2e_match.png"))) << "a match on screen";
  const auto menu = ReadShot(shots / "e2e_menu_after_match.png");
  ASSERT_GE(menu.width, 640);
  // The quick-game entry's olive capsule on the list again.
  EXPECT_TRUE(Near(menu.atFraction(245.0f / 640, 282.0f / 480), 0x5B6330, 40))
      << std::hex << menu.atFraction(245.0f / 640, 282.0f / 480);
  EXPECT_FALSE(fs::exists(shots / "after_quit.png")) << "the quit box's yes ended the program";

  const Files after = ReadFolder(r.folder / "SaveGame");
  for (const auto& [name, bytes] : before)
    if (name.rfind("Settings", 0) != 0) {
      EXPECT_EQ(after.count(name) ? after.at(name) : "", bytes) << name;
    }
  const Saved saved = ReadSaved(r.folder);
  ASSERT_TRUE(saved.read) << "the settings still load";
  EXPECT_EQ(saved.rules.gamesPerSet, 3);
}

// Arcade: the first stage of the ladder is left through the pause menu; the
// ladder ends, its stadium locks are written, the main menu comes back.
TEST(FrontEndRun, AnArcadeLadderLeftInItsFirstStageWritesTheLocksAndReturns) {
  ProgramRun run;
  run.name = "e2e-arcade";
  run.frameMs = 40;
  run.timeoutSeconds = 240;
  fs::file_time_type locksBefore;
  run.prepare = [&](const fs::path& f) {
    ASSERT_TRUE(WriteSaves(f));
    locksBefore = fs::last_write_time(f / "SaveGame" / "Settings" / "stadium.dat");
  };
  run.script = std::string(kToTheMainMenu) +
               "key Return\nwait 800\nkey Return\nwait 700\n"  // the arcade's popup, its first choice
               "key Return\nwait 600\n" +                      // the difficulty
               kPlayerSetUp +
               "wait 20000\nshot e2e_arcade_match\n" + kLeaveTheMatch + "shot e2e_arcade_after\n" +
               kQuitFromTheMainMenu;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  const fs::path shots = r.folder / "shots";
  ASSERT_TRUE(fs::exists(shots / "e2e_arcade_match.png")) << Describe(r);
  EXPECT_TRUE(MatchOnScreen(ReadShot(shots / "e2e_arcade_match.png")));
  const auto menu = ReadShot(shots / "e2e_arcade_after.png");
  ASSERT_GE(menu.width, 640);
  EXPECT_TRUE(Near(menu.atFraction(245.0f / 640, 242.0f / 480), 0xC03346, 40))
      << "the arcade entry on the list again " << std::hex << menu.atFraction(245.0f / 640, 242.0f / 480);
  EXPECT_GT(fs::last_write_time(r.folder / "SaveGame" / "Settings" / "stadium.dat"), locksBefore)
      << "the ladder's end wrote the stadium locks";
  EXPECT_TRUE(ReadSaved(r.folder).read);
}

// Left alone for 40 s the main menu starts a match of four computers; its
// intro card names it, a press of A (Z) ends it, and the menu comes back.
TEST(FrontEndRun, AfterFortySecondsIdleTheDemoPlaysAndAPressReturnsToTheMenu) {
  ProgramRun run;
  run.name = "e2e-demo";
  run.frameMs = 40;
  run.timeoutSeconds = 240;
  run.script = std::string(kToTheMainMenu) + "wait 45000\nshot attract_demo\nwait 200\nkey Z\nwait 6000\n" +
               "shot attract_demo_after\n" + kQuitFromTheMainMenu;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  const fs::path shots = r.folder / "shots";
  const auto demo = ReadShot(shots / "attract_demo.png");
  const auto after = ReadShot(shots / "attract_demo_after.png");
  ASSERT_GE(demo.width, 640) << Describe(r);
  ASSERT_GE(after.width, 640) << Describe(r);
  // The intro card's blue title bar over the venue, where the menu has its list.
  EXPECT_TRUE(Near(demo.atFraction(300.0f / 640, 160.0f / 480), 0x5D87BA, 40))
      << std::hex << demo.atFraction(300.0f / 640, 160.0f / 480);
  EXPECT_TRUE(Near(after.atFraction(245.0f / 640, 242.0f / 480), 0xC03346, 40))
      << "the list again " << std::hex << after.atFraction(245.0f / 640, 242.0f / 480);
  EXPECT_FALSE(fs::exists(shots / "after_quit.png"));
}

// Quick game, a tournament of three rounds: the draw presents the human's
// first match, which is left through the pause menu; the rest of the draw is
// decided at once and the hub returns to the main menu.
TEST(FrontEndRun, AQuickTournamentLeftInItsFirstMatchIsDecidedAndTheMainMenuComesBack) {
  ProgramRun run;
  run.name = "e2e-tournament";
  run.frameMs = 40;
  run.timeoutSeconds = 240;
  run.script = std::string(kToTheMainMenu) +
               "key Down\nwait 300\nkey Return\nwait 800\n"  // the quick game's popup
               "key Return\nwait 700\n"                      // its first choice
               "key Down\nwait 300\nkey Right\nwait 300\n"   // the match type: tournament
               "key Up\nwait 300\nkey Return\nwait 600\n"    // continue
               "key Return\nwait 600\n" +                    // the court
               kPlayerSetUp +
               "wait 600\nkey Return\nwait 1200\nshot e2e_tournament_draw\n" +
               "wait 12000\nshot e2e_tournament_match\nwait 8000\n" + kLeaveTheMatch +
               "wait 2000\nshot e2e_tournament_after\n" + kQuitFromTheMainMenu;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  const fs::path shots = r.folder / "shots";
  const auto draw = ReadShot(shots / "e2e_tournament_draw.png");
  ASSERT_GE(draw.width, 640) << Describe(r);
  // Three rounds: the final's cell on the right of the bracket.
  EXPECT_TRUE(Near(draw.atFraction(500.0f / 640, 215.0f / 480), 0xC9CED2, 30))
      << std::hex << draw.atFraction(500.0f / 640, 215.0f / 480);
  EXPECT_TRUE(MatchOnScreen(ReadShot(shots / "e2e_tournament_match.png")));
  const auto after = ReadShot(shots / "e2e_tournament_after.png");
  ASSERT_GE(after.width, 640);
  EXPECT_TRUE(Near(after.atFraction(245.0f / 640, 282.0f / 480), 0x5B6330, 40))
      << "the list again " << std::hex << after.atFraction(245.0f / 640, 282.0f / 480);
  EXPECT_FALSE(fs::exists(shots / "after_quit.png"));
}

// The in-game pictures damaged in the pack: the demo the idle menu starts
// cannot load them, and the program says so and ends as a failure, not with
// 0 as if the player had quit.
TEST(FrontEndRun, APackDamagedUnderTheMenusIsToldAndEndsTheProgramWithMinusOne) {
  ProgramRun run;
  run.name = "e2e-damaged-pack";
  run.frameMs = 40;
  run.timeoutSeconds = 240;
  run.prepare = [](const fs::path& folder) {
    const fs::path built = fs::read_symlink(folder / "Data");
    fs::remove(folder / "Data");
    fs::create_directory(folder / "Data");
    for (const auto& e : fs::directory_iterator(built))
      if (e.path().filename() != "drix.pak") fs::create_symlink(e.path(), folder / "Data" / e.path().filename());
    std::string pack = test_support::ReadWholeFile(built / "drix.pak");
    const auto entry = test_support::FindPackEntry(pack, "menu\\textures\\igstart.dds");
    ASSERT_TRUE(entry.has_value());
    pack.replace(entry->offset, 4, 4, '\0');  // no longer a DDS file
    std::ofstream(folder / "Data" / "drix.pak", std::ios::binary) << pack;
  };
  run.script = std::string(kToTheMainMenu) + "wait 45000\nshot after_the_demo_failed\nwait 5000\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, -1) << Describe(r);
  EXPECT_NE(r.output.find("The game state FrontEndState failed"), std::string::npos) << r.output;
}
