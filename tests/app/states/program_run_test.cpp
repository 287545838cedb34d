// The real program, headless, started as a player starts it: each run in a
// folder of its own, on the fixed frame clock, driven by an input script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "app/storage/storage_device.h"
#include "career/option_records.h"
#include "career/save_manager.h"
#include "game/sim/game_rules.h"
#include "tests/support/pack_bytes.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::Describe;
using test_support::Near;
using test_support::ProgramResult;
using test_support::ProgramRun;
using test_support::ReadShot;

constexpr const char* kBootScript =
    "# the three boot pictures, each armed before it shows\n"
    "shot boot_legal\n"
    "wait 1000\n"
    "shot boot_publisher\n"
    "wait 2500\n"
    "shot boot_developer\n"
    "wait 2600\n"
    "close\n";

struct Settings {
  bool read = false;
  GameRules rules;
  SoundOptions sound;
  ScreenOffset screen;
  ControlOptions controls;
  StadiumLocks locks;
};

// The "Settings" save of a run's folder, through the game's own readers.
Settings ReadSettings(const fs::path& folder) {
  Settings s;
  HardDiskStorage disk;
  if (disk.init((folder.string() + "/").c_str()) != 0) return s;
  SaveManager saves;
  saves.bind(&disk, disk.deviceId());
  if (saves.beginAccess() != 0) return s;
  s.read = saves.loadOptions(s.rules, s.sound, s.screen, s.controls, s.locks) == 0;
  saves.endAccess();
  return s;
}

void ExpectDefaults(const Settings& s) {
  ASSERT_TRUE(s.read) << "no whole Settings save";
  EXPECT_EQ(s.rules.difficulty, 1);
  EXPECT_EQ(s.rules.gamesPerSet, 3);
  EXPECT_EQ(s.rules.sets, 1);
  EXPECT_EQ(s.rules.deuce, 0);
  EXPECT_EQ(s.rules.tiebreak, 0);
  EXPECT_EQ(s.sound.musicVolume, 100);
  EXPECT_EQ(s.sound.effectsVolume, 100);
  for (int stadium = 0; stadium < 32; ++stadium)
    EXPECT_EQ(s.locks.isLocked(stadium), stadium >= 20 && stadium <= 23) << "stadium " << stadium;
}

}  // namespace

TEST(ProgramRun, ABootShowsItsThreePicturesWritesTheDefaultSettingsAndEndsWithZero) {
  ProgramRun run;
  run.name = "boot";
  run.script = kBootScript;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ASSERT_EQ(r.shots.size(), 3u) << Describe(r);

  const fs::path shots = r.folder / "shots";
  const auto legal = ReadShot(shots / "boot_legal.png");
  const auto publisher = ReadShot(shots / "boot_publisher.png");
  const auto developer = ReadShot(shots / "boot_developer.png");
  ASSERT_GE(legal.width, 640);
  ASSERT_GE(legal.height, 480);
  ASSERT_EQ(publisher.width, legal.width);
  ASSERT_EQ(developer.width, legal.width);
  // Each picture as drawn: the legal page's dark ground and pale frame, the
  // publisher's orange diamond on teal, the developer's green ring and white
  // dot on plum.
  EXPECT_TRUE(Near(legal.atFraction(0.1f, 0.5f), 0x0E121C)) << std::hex << legal.atFraction(0.1f, 0.5f);
  EXPECT_TRUE(Near(legal.atFraction(24.5f / 640, 0.5f), 0x969EAC, 60));
  EXPECT_TRUE(Near(publisher.atFraction(0.5f, 110.0f / 480), 0xEE8024))
      << std::hex << publisher.atFraction(0.5f, 0.23f);
  EXPECT_TRUE(Near(publisher.atFraction(0.05f, 0.05f), 0x084A52, 40));
  EXPECT_TRUE(Near(developer.atFraction(0.5f, 180.0f / 480), 0xFAFAFA));
  EXPECT_TRUE(Near(developer.atFraction(426.0f / 640, 180.0f / 480), 0x5CD678));
  EXPECT_TRUE(Near(developer.atFraction(0.05f, 0.95f), 0x2C1034));

  ExpectDefaults(ReadSettings(r.folder));
  EXPECT_EQ(fs::file_size(r.folder / "drix.cfg"), 540u) << "the configuration is written after START";
}

TEST(ProgramRun, SeveralShotsArmedBeforeOneFrameEachSaveThatFrame) {
  ProgramRun run;
  run.name = "shots";
  // Armed before the first frame, the boot's legal picture.
  run.script = "shot first\nshot second\nshot third\nwait 1000\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ASSERT_EQ(r.shots.size(), 3u) << Describe(r);
  const auto first = ReadShot(r.folder / "shots" / "first.png");
  ASSERT_GE(first.width, 640);
  for (const char* name : {"second.png", "third.png"}) {
    const auto other = ReadShot(r.folder / "shots" / name);
    EXPECT_EQ(other.width, first.width) << name;
    EXPECT_TRUE(other.pixels == first.pixels) << name << " is not the same frame";
  }
}

TEST(ProgramRun, WithoutAnAudioDeviceTheGameSaysOnceThatItRunsSilentAndNothingOfTheBackEnd) {
  ProgramRun run;
  run.name = "silent";
  // ALSA asked for a device that does not exist: its probes fail as on a
  // machine without a sound card.
  run.environment = {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "courtmarch-no-such-device"}};
  run.script = "wait 3000\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  const std::string said = "the game runs silent";
  const std::size_t at = r.output.find(said);
  EXPECT_NE(at, std::string::npos) << r.output;
  if (at != std::string::npos) {
    EXPECT_EQ(r.output.find(said, at + 1), std::string::npos) << "said twice\n" << r.output;
  }
  EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << r.output;
}

// Started from a shell without a desktop, the game says what it needs rather
// than waiting in a start-up dialog that SDL's invisible back end holds.
TEST(ProgramRun, WithoutADisplayTheGameStopsAtOnceSayingSo) {
  ProgramRun run;
  run.name = "nodisplay";
  run.environment = {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"CM_AUTODIALOG", ""}};
  run.timeoutSeconds = 20;
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_FALSE(r.timedOut) << r.output;
  EXPECT_EQ(r.exitCode, -1) << Describe(r);
  EXPECT_NE(r.output.find("Courtmarch needs a display"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(r.folder / "drix.cfg")) << "nothing started";
}

TEST(ProgramRun, ClosedDuringTheThirdPictureItEndsWithZeroAndItsSettingsWritten) {
  ProgramRun run;
  run.name = "close";
  // The developer's logo shows after two holds of 2.5 s.
  run.script = "wait 5600\nshot closing\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ExpectDefaults(ReadSettings(r.folder));
  EXPECT_TRUE(r.shots.empty()) << "nothing is presented after the third picture";
}

TEST(ProgramRun, DamagedConfigurationAndSettingsAreReplacedByTheDefaults) {
  ProgramRun run;
  run.name = "damaged";
  run.prepare = [](const fs::path& folder) {
    std::ofstream(folder / "drix.cfg", std::ios::binary) << std::string(100, '\x7F');
    fs::create_directories(folder / "SaveGame" / "Settings");
    std::ofstream(folder / "SaveGame" / "Settings" / "game.dat", std::ios::binary) << std::string(20, '\xFF');
    std::ofstream(folder / "SaveGame" / "Settings" / "sound.dat", std::ios::binary) << "xy";
  };
  run.script = "wait 8000\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ExpectDefaults(ReadSettings(r.folder));
  ASSERT_EQ(fs::file_size(r.folder / "drix.cfg"), 540u);
  std::ifstream cfg(r.folder / "drix.cfg", std::ios::binary);
  char tag[4] = {};
  cfg.read(tag, 4);
  EXPECT_EQ(std::string(tag, 4), "DRIX");
}

TEST(ProgramRun, AScriptLineThatDoesNotParseStopsTheProgramAtStartNamingTheLine) {
  ProgramRun run;
  run.name = "badscript";
  run.script = "wait 10\nkey Return\npress Z\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, -1) << Describe(r);
  EXPECT_NE(r.output.find("line 3"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(r.folder / "drix.cfg")) << "nothing started";
}

// CM_INPUT_SCRIPT naming what is not a script file: refused at once with a
// message naming it, before anything starts; none can hold the start or fill
// the memory.
TEST(ProgramRun, AnInputScriptThatIsNotASmallRegularFileStopsTheStartNamingIt) {
  struct Case {
    const char* what;
    const char* path;  // in the program's folder, the working directory
    std::function<void(const fs::path& folder)> make;
    const char* why;
  };
  const Case cases[] = {
      {"a folder", "script", [](const fs::path& f) { fs::create_directory(f / "script"); }, "not a regular file"},
      {"a named pipe", "script", [](const fs::path& f) { ::mkfifo((f / "script").c_str(), 0600); },
       "not a regular file"},
      {"a device of endless bytes", "/dev/zero", nullptr, "not a regular file"},
      {"a file of more than 1 MiB", "script",
       [](const fs::path& f) { std::ofstream(f / "script") << std::string(1 << 20, '#') << "\nclose\n"; },
       "larger than 1 MiB"},
      {"a missing file", "script", nullptr, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    run.name = "badscriptfile";
    run.prepare = c.make;
    run.environment = {{"CM_INPUT_SCRIPT", c.path}};
    run.timeoutSeconds = 20;
    const ProgramResult r = test_support::RunProgram(run);
    ASSERT_TRUE(r.started) << r.output;
    EXPECT_EQ(r.exitCode, -1) << Describe(r);
    EXPECT_NE(r.output.find(c.why), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(r.folder / "drix.cfg")) << "nothing started";
  }
}

// drix.cfg as two starts write it: the same bytes, with nothing of the
// program's memory beyond what its fields hold.
TEST(ProgramRun, TwoStartsWriteTheSameConfigurationByteForByte) {
  std::string written[2];
  for (int k = 0; k < 2; ++k) {
    ProgramRun run;
    run.name = k == 0 ? "config-first" : "config-second";
    run.script = "wait 500\nclose\n";
    const ProgramResult r = test_support::RunProgram(run);
    ASSERT_TRUE(r.started) << r.output;
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    written[k] = test_support::ReadWholeFile(r.folder / "drix.cfg");
  }
  ASSERT_EQ(written[0].size(), 540u);
  std::size_t differs = 0;
  while (differs < written[0].size() && written[0][differs] == written[1][differs]) ++differs;
  EXPECT_EQ(differs, written[0].size()) << "the files differ from byte " << differs;
  EXPECT_EQ(written[0], written[1]);
}

TEST(ProgramRun, UnderARealDisplayTheStartupDialogShowsStartsAndTheBootFollows) {
  if (!test_support::PrivateXServer::available()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::PrivateXServer x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  ProgramRun run;
  run.name = "dialog";
  run.display = x.display();
  // The dialog waits for its START (Enter presses the default button); the
  // first picture of the boot is shot when it shows.
  run.script = "wait 400\nkey Return\nshot boot_after_dialog\nwait 8000\nclose\n";
  // The X client libraries keep memory past exit.
  run.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ASSERT_EQ(r.shots.size(), 1u) << Describe(r);
  const auto legal = ReadShot(r.folder / "shots" / "boot_after_dialog.png");
  ASSERT_GE(legal.width, 640);
  EXPECT_TRUE(Near(legal.atFraction(0.1f, 0.5f), 0x0E121C));
  EXPECT_EQ(fs::file_size(r.folder / "drix.cfg"), 540u);
}

TEST(ProgramRun, ExitInTheStartupDialogEndsWithMinusOneWithoutAMessageOrAWindow) {
  if (!test_support::PrivateXServer::available()) GTEST_SKIP() << "Xvfb is not installed";
  test_support::PrivateXServer x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  ProgramRun run;
  run.name = "dialog-exit";
  run.display = x.display();
  // Escape answers the dialog as its EXIT does; no frame is ever shown.
  run.script = "wait 400\nkey Escape\nshot never\n";
  run.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, -1) << Describe(r);
  EXPECT_TRUE(r.shots.empty());
  EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("Failed to Initialise"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(r.folder / "drix.cfg")) << "the configuration is written only after START";
  EXPECT_FALSE(fs::exists(r.folder / "SaveGame" / "Settings"));
}

// A developer build whose boot hands over to the match quick start: four
// computers play on the sample venue; the shot catches the first rally.
TEST(ProgramRun, TheMatchQuickStartPlaysAMatchWithPlayersShadowsAndTheHeadsUpDisplay) {
  ProgramRun run;
  run.name = "quick_match";
  run.program = "courtmarch_quick_match";
  run.frameMs = 40;
  run.script = "wait 25000\nshot match_play\nwait 200\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ASSERT_EQ(r.shots.size(), 1u) << Describe(r);
  const auto play = ReadShot(r.folder / "shots" / "match_play.png");
  ASSERT_GE(play.width, 640);
  // The sample venue's blue carpet fills the middle of the picture; the
  // plates of the heads-up display (red "COM" capsules) stand top left.
  int carpet = 0, plate = 0;
  for (int y = 0; y < play.height; ++y)
    for (int x = 0; x < play.width; ++x) {
      const std::uint32_t c = play.at(x, y);
      const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
      if (blue > red + 40 && blue > green + 20) ++carpet;
      if (y < play.height / 6 && x < play.width / 3 && red > 150 && green < 80 && blue < 80) ++plate;
    }
  EXPECT_GT(carpet, play.width * play.height / 4) << "the court";
  EXPECT_GT(plate, 100) << "the heads-up display";
}

// A developer build whose boot hands over to the training quick start, which
// takes its game from "..\\..\\data\\training.txt" beside the program's folder:
// the brick wall, shot once its briefing has been passed with two presses and
// the clock runs.
TEST(ProgramRun, TheTrainingQuickStartPlaysTheChosenTrainingWithItsTargetsAndClock) {
  ProgramRun run;
  run.name = "quick_training";
  run.program = "courtmarch_quick_training";
  run.frameMs = 40;
  run.prepare = [](const fs::path& folder) {
    const fs::path data = folder.parent_path().parent_path() / "data";
    fs::create_directories(data);
    std::ofstream(data / "training.txt") << "3";
  };
  run.script = "wait 16000\nkey Return\nwait 3000\nkey Return\nwait 8000\nshot training_play\nwait 200\nclose\n";
  const ProgramResult r = test_support::RunProgram(run);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.exitCode, 0) << Describe(r);
  ASSERT_EQ(r.shots.size(), 1u) << Describe(r);
  const auto play = ReadShot(r.folder / "shots" / "training_play.png");
  ASSERT_GE(play.width, 640);
  // The green practice court fills the picture; the briefing box has gone.
  int court = 0;
  for (int y = play.height / 3; y < play.height; ++y)
    for (int x = 0; x < play.width; ++x) {
      const std::uint32_t c = play.at(x, y);
      const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
      if (green > red + 30 && green > blue + 30) ++court;
    }
  EXPECT_GT(court, play.width * play.height / 4) << "the court";
}
