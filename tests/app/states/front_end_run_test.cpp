// The real program from the boot into the menus, headless on the fixed frame
// clock: the sponsor logo, the main menu and a popup, the quit box, both
// options pages edited, the options left (so saved), and the quit box's yes.
#include <gtest/gtest.h>

#include <string>

#include "app/storage/storage_device.h"
#include "frontend/option_records.h"
#include "frontend/save_manager.h"
#include "game/sim/game_rules.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProgramResult;
using test_support::ProgramRun;
using test_support::ReadShot;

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

std::string Describe(const ProgramResult& r) {
  return "exit " + std::to_string(r.exitCode) + (r.timedOut ? " (timed out)" : "") +
         (r.signalled ? " (signalled)" : "") + "\n" + r.output;
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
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
