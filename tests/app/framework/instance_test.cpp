/*
 * Checks that one copy of the game runs at a time, and that start-up failures become a message and
 * a result of -1. The rule is tested across processes, by running a probe program that shares this
 * process's lock folder, and inside one process, by building a second guard. GuardedMain is then
 * given functions that return or throw, and the fixture's recorded message boxes show what the
 * user would be told.
 */
#include "app/framework/exceptions.h"
#include "app/framework/game_app.h"
#include "app/framework/guarded_main.h"
#include "framework_fixture.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct ProbeResult {
  int exitCode;
  std::string out, err;
};

// Starts the game's entry as another process, with this process's lock folder.
ProbeResult runProbe() {
  // The probe is looked up beside the running test binary, so the working directory does not
  // matter.
  fs::path self = fs::read_symlink("/proc/self/exe");
  fs::path probe = self.parent_path() / "framework_instance_probe";
  // The process id in the names keeps test programs running side by side from overwriting each
  // other's output.
  fs::path out = fs::temp_directory_path() / ("probe-out-" + std::to_string(::getpid()));
  fs::path err = fs::temp_directory_path() / ("probe-err-" + std::to_string(::getpid()));
  std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CM_AUTODIALOG=1 '" + probe.string() + "' >'" +
                    out.string() + "' 2>'" + err.string() + "'";
  int status = std::system(cmd.c_str());
  auto slurp = [](const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  };
  // An exit code keeps only its low 8 bits, so the game's -1 arrives as 255. Anything but a normal
  // exit becomes -1000, which no exit code can equal.
  ProbeResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1000, slurp(out), slurp(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

class InstanceTest : public FrameworkTest {};

TEST_F(InstanceTest, ASecondInstanceIsRefusedWhileTheFirstKeepsRunning) {
  {
    // Alone it starts: past the guard, the start-up runs until it misses the
    // data pack, which the probe's folder does not have.
    ProbeResult alone = runProbe();
    // This run must come before the first game is built, while nobody holds the lock.
    EXPECT_EQ(alone.exitCode, 255) << alone.err;
    EXPECT_NE(alone.err.find("Could not open data file"), std::string::npos) << alone.err;
    EXPECT_EQ(alone.err.find("multiple instances"), std::string::npos) << alone.err;
  }
  GameApp first(nullptr, "", SW_SHOWNORMAL);
  // The second attempt shows that a refused copy does not release the lock on its way out.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ProbeResult second = runProbe();
    EXPECT_EQ(second.exitCode, 255);  // -1
    EXPECT_EQ(second.err, "Courtmarch: Cannot run multiple instances of game\n");
    EXPECT_EQ(second.out, "");
  }
  // The first one is untouched: it still owns the name and still works.
  EXPECT_EQ(InstanceGuard::current(), &first);
  EXPECT_NE(InstanceGuard::mutexHandle(), nullptr);
  EXPECT_EQ(first.stepStates(), 2);
}

// A lock that cannot be taken rules out no second copy: the program stops as
// a second copy does, with its own message, instead of running unguarded.
TEST_F(InstanceTest, WithoutTheLockTheProgramStopsAsASecondCopyWould) {
  // A regular file stands where the lock folder should be, so nothing can be created beneath it.
  const std::string plain = lockFolder_ + "/plain";
  std::ofstream(plain) << "x";
  ::setenv("XDG_RUNTIME_DIR", plain.c_str(), 1);
  try {
    InstanceGuard guard(nullptr, "", 0);
    ADD_FAILURE() << "the guard let the program run";
  } catch (const SingleInstance& e) {
    EXPECT_STREQ(e.what(), kInstanceLockFailed);
  }
  EXPECT_EQ(InstanceGuard::current(), nullptr);
  // The probe inherits the changed variable and so meets the same failure in its own process.
  ProbeResult probe = runProbe();
  EXPECT_EQ(probe.exitCode, 255);  // -1
  EXPECT_EQ(probe.err, std::string("Courtmarch: ") + kInstanceLockFailed + "\n");
  EXPECT_EQ(probe.out, "");
  ::setenv("XDG_RUNTIME_DIR", lockFolder_.c_str(), 1);
}

TEST_F(InstanceTest, OnlyOneGuardPerProcessAndTheNameIsFreedWithIt) {
  {
    InstanceGuard guard(nullptr, "-x \"a b\"", SW_SHOW);
    // The refused guard must leave the first one's data alone, which is why the command line and
    // show value are read after the throw.
    EXPECT_THROW(InstanceGuard(nullptr, "", 0), SingleInstance);
    EXPECT_EQ(InstanceGuard::commandLine(), "-x \"a b\"");
    EXPECT_EQ(InstanceGuard::showCommand(), SW_SHOW);
  }
  EXPECT_EQ(InstanceGuard::current(), nullptr);
  InstanceGuard again(nullptr, "", 0);
  EXPECT_EQ(InstanceGuard::current(), &again);
}

TEST_F(InstanceTest, GuardedMainTurnsExceptionsIntoMessagesAndMinusOne) {
  EXPECT_EQ(GuardedMain([] { return 7; }), 7);
  EXPECT_TRUE(boxes.empty());

  EXPECT_EQ(GuardedMain([]() -> int { throw SingleInstance(); }), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot run multiple instances of game");
  EXPECT_EQ(boxes[0].caption, "Courtmarch");
  // The mask drops the button bits and compares the icon alone.
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);

  // Emptied before each call, so that the count of 1 belongs to that call.
  boxes.clear();
  EXPECT_EQ(GuardedMain([]() -> int { throw std::runtime_error("disk on fire"); }), -1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("disk on fire"), std::string::npos);
  EXPECT_EQ(boxes[0].caption, "Error");

  boxes.clear();
  // A thrown int does not derive from std::exception, yet it must still end in one box and -1.
  EXPECT_EQ(GuardedMain([]() -> int { throw 42; }), -1);
  EXPECT_EQ(boxes.size(), 1u);
}

}  // namespace
