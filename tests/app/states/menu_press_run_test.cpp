// One press in the menus is one step however long the program's frames are:
// the real program on the fixed frame clock at the lengths a loaded machine
// gives, the games-per-set row of the options stepped by a tap shorter than a
// frame, by a press of one frame and by a hold, and the rules read back from
// the Settings save the options hub writes on leaving.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "app/storage/storage_device.h"
#include "career/option_records.h"
#include "career/save_manager.h"
#include "game/sim/game_rules.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::Describe;
using test_support::ProgramResult;
using test_support::ProgramRun;

int SavedGamesPerSet(const fs::path& folder) {
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return -1;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return -1;
  GameRules rules;
  SoundOptions sound;
  ScreenOffset screen;
  ControlOptions controls;
  StadiumLocks locks;
  const bool read = saves.loadOptions(rules, sound, screen, controls, locks) == 0;
  saves.endAccess();
  return read ? rules.gamesPerSet : -1;
}

struct PressCase {
  const char* name;
  int frameMs;
  const char* press;  // script lines
  int gamesPerSet;    // from the default 3
};

// The menus advance their clock by at most 0.04 s a frame, so their
// animations take frames, not time: the waits between keys are counted in
// frames. The boot's holds take the program's time.
std::string Script(const PressCase& c) {
  const auto frames = [&](int n) { return "wait " + std::to_string(n * c.frameMs) + "\n"; };
  const std::string press = c.press;
  const std::string between = frames(30);
  return "wait 7600\n" + frames(120) +
         // down to the options, into the hub and its game page, down to the games row
         "key Down\n" + between + "key Down\n" + between + "key Down\n" + between + "key Return\n" + between +
         "key Return\n" + between + "key Down\n" + between + press + between +
         // back to the page's tabs and out of the hub, which saves
         "key Up\n" + between + "key Return\n" + between + "key Escape\n" + frames(60) + "close\n";
}

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class MenuPressRun : public ::testing::TestWithParam<PressCase> {};

TEST_P(MenuPressRun, StepsTheRowAsOftenAsThePressGives) {
  const PressCase& c = GetParam();
  ProgramRun run;
  run.name = std::string("menu-press-") + c.name;
  run.frameMs = c.frameMs;
  run.script = Script(c);
  run.timeoutSeconds = 240;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  EXPECT_EQ(SavedGamesPerSet(r.folder), c.gamesPerSet) << run.script;
}

// A hold of 2 s is 8 frames of 250 ms, 0.32 s of the menus' clock: the press
// and one repeat after 0.2 s; at 600 ms a frame it is 4 frames, 0.16 s, and
// no repeat yet.
INSTANTIATE_TEST_SUITE_P(LongFrames, MenuPressRun,
                         ::testing::Values(PressCase{"tap250", 250, "down Right\nup Right\n", 4},
                                           PressCase{"tap600", 600, "down Right\nup Right\n", 4},
                                           PressCase{"key250", 250, "key Right\n", 4},
                                           PressCase{"key600", 600, "key Right\n", 4},
                                           PressCase{"hold250", 250, "down Right\nwait 2000\nup Right\n", 5},
                                           PressCase{"hold600", 600, "down Right\nwait 2000\nup Right\n", 4}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

}  // namespace
