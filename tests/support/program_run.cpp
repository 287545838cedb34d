/*
 * Runs a program as a child process in a folder of its own and brings back its output, its exit
 * state and the pictures it saved, with a reader for those pictures and a private X server to show
 * it on. RunProgram lays out the folder, forks, sets the child's environment, drains its pipe
 * until it ends or time runs out, then copies the pictures to the artifacts folder. CM_BIN_DIR
 * tells where built programs are, and CM_TEST_ARTIFACTS where results go, with the system's
 * temporary folder as the fallback.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Returns the first match in PATH order, or an empty string.
std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  const std::string all = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  // For "/usr/bin:/bin" the first colon is at 8, the second part runs from 9 to the end at 13, and
  // at = 14 ends the loop.
  while (at <= all.size()) {
    std::size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    const std::string candidate = all.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// True means the child has been reaped and status is set; on false it is still running, and the
// caller has to kill and reap it.
bool WaitFor(pid_t pid, int seconds, int* status) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The runs go beside the artifacts folder, not in it: out/test-artifacts gives out/tests/runs.
fs::path RunsRoot() {
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  fs::path base = artifacts ? fs::path(artifacts).parent_path() / "tests" : fs::temp_directory_path();
  return base / "runs";
}

fs::path Artifacts() {
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  return artifacts ? fs::path(artifacts) : fs::temp_directory_path();
}

}  // namespace

fs::path BuiltProgramFolder() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? fs::path(bin) : fs::path();
}

std::string Describe(const ProgramResult& r) {
  return "exit " + std::to_string(r.exitCode) + (r.timedOut ? " (timed out)" : "") +
         (r.signalled ? " (signalled)" : "") + "\n" + r.output;
}

// The tolerance is inclusive and applies to each channel, and the top byte is ignored: with 8,
// channels of 100 and 108 match while 100 and 109 do not.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

// started stays false when the program is missing or the pipe or fork fails. A failed exec happens
// in the child, so it shows up as a started run with exit code 127.
ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  const fs::path bin = BuiltProgramFolder();
  if (!run.installed.empty() ? !fs::exists(run.installed) : bin.empty() || !fs::exists(bin / run.program)) {
    result.output =
        run.installed.empty() ? "no built " + run.program + " (CM_BIN_DIR)" : "no " + run.installed.string();
    return result;
  }
  std::error_code ec;
  // The process id keeps tests running side by side apart. A second run of the same name in one
  // process clears the first one's folder, so read its files before that.
  const fs::path folder = RunsRoot() / (run.name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder, ec);
  fs::create_directories(folder / "xdg");
  fs::create_directories(folder / "shots");
  if (run.installed.empty()) {
    // A hard link keeps /proc/self/exe in this folder (a symbolic one would
    // lead the program back to the build's folder); a copy where it cannot.
    fs::create_hard_link(bin / run.program, folder / run.program, ec);
    if (ec) fs::copy_file(bin / run.program, folder / run.program, ec);
    // Data is a link, so a change made through it reaches the build's own files.
    fs::create_directory_symlink(bin / "Data", folder / "Data", ec);
  }
  result.folder = folder;
  // Runs once the program and Data are in place and before the child starts, so it can still alter
  // them; a non-empty run.script then overwrites a script.txt it left.
  if (run.prepare) run.prepare(folder);
  const fs::path script = folder / "script.txt";
  // The temporary stream closes at the end of the statement, so the script is complete on disk
  // before the fork.
  if (!run.script.empty()) std::ofstream(script, std::ios::binary) << run.script;

  int out[2];
  if (::pipe(out) != 0) return result;
  const pid_t child = ::fork();
  // The child sends both output streams into the one pipe. It sets or unsets the variables below
  // explicitly, so values inherited from the shell that started the tests do not leak into the
  // run.
  if (child == 0) {
    ::close(out[0]);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[1]);
    ::setenv("XDG_RUNTIME_DIR", (folder / "xdg").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (run.display.empty()) {
      ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
      ::setenv("CM_AUTODIALOG", "1", 1);
    } else {
      ::setenv("SDL_VIDEODRIVER", "x11", 1);
      ::setenv("DISPLAY", run.display.c_str(), 1);
      ::unsetenv("CM_AUTODIALOG");
    }
    ::unsetenv("CM_WINDOWED");
    ::unsetenv("CM_DEBUG");
    if (!run.script.empty())
      ::setenv("CM_INPUT_SCRIPT", script.c_str(), 1);
    else
      ::unsetenv("CM_INPUT_SCRIPT");
    ::setenv("CM_CAPTURE_DIR", (folder / "shots").c_str(), 1);
    if (run.frameMs > 0)
      ::setenv("CM_FIXED_FRAME_MS", std::to_string(run.frameMs).c_str(), 1);
    else
      ::unsetenv("CM_FIXED_FRAME_MS");
    // Applied last, so a run can override the settings above; an empty value removes the variable.
    for (const auto& [name, value] : run.environment) {
      if (value.empty())
        ::unsetenv(name.c_str());
      else
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // execl returns only on failure, and _exit then leaves without running the exit handlers and
    // stream flushes copied from the parent.
    const std::string program = run.installed.empty() ? (folder / run.program).string() : run.installed.string();
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  if (child < 0) {
    ::close(out[0]);
    return result;
  }
  result.started = true;
  // Read the output while waiting, so a talkative child never blocks on a full pipe.
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  int status = 0;
  bool ended = false;
  char buffer[4096];
  while (!ended) {
    pollfd p{out[0], POLLIN, 0};
    ::poll(&p, 1, 20);
    // The pipe does not block, so read fails once it is empty and the loop moves on to see whether
    // the child has ended.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, std::size_t(n));
    ended = ::waitpid(child, &status, WNOHANG) == child;
    // The kill is followed by a blocking wait, which reaps the child and leaves a status that also
    // counts as signalled.
    if (!ended && std::chrono::steady_clock::now() > until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      result.timedOut = true;
      ended = true;
    }
  }
  // Picks up what the child wrote between the last read and its end.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, std::size_t(n));
  ::close(out[0]);
  // The system keeps eight bits of an exit code; the signed cast turns 255 back into -1. A child
  // ended by a signal leaves exitCode at its default.
  if (WIFEXITED(status)) result.exitCode = static_cast<signed char>(WEXITSTATUS(status));
  result.signalled = WIFSIGNALED(status);

  for (const auto& entry : fs::directory_iterator(folder / "shots", ec)) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    // Pictures keep their names, so a later run's picture of the same name replaces this one.
    fs::copy_file(entry.path(), Artifacts() / name, fs::copy_options::overwrite_existing, ec);
    result.shots.push_back(name);
  }
  return result;
}

// The clamp keeps 1.0 inside: at width 640, 0.5 gives column 320 and 1.0 gives 639. The shot must
// hold pixels, since a width of 0 would give column -1.
std::uint32_t Shot::atFraction(float fx, float fy) const {
  const int x = std::min(width - 1, std::max(0, static_cast<int>(fx * width)));
  const int y = std::min(height - 1, std::max(0, static_cast<int>(fy * height)));
  return at(x, y);
}

// Reads a narrow kind of PNG: 8-bit RGB, stored deflate blocks and unfiltered rows. Anything else
// gives a shot without pixels, and checksums are not compared.
Shot ReadShot(const fs::path& path) {
  Shot shot;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto be32 = [&](std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
  };
  if (bytes.size() < 8 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return shot;
  std::vector<std::uint8_t> z;
  int width = 0, height = 0;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 + length.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = be32(at);
    if (at + 12 + length > bytes.size()) return shot;
    const std::string type(bytes.begin() + long(at + 4), bytes.begin() + long(at + 8));
    if (type == "IHDR" && length >= 13) {
      width = int(be32(at + 8));
      height = int(be32(at + 12));
      // Bit depth 8 and colour type 2, plain RGB. The size limit bounds the arithmetic and memory
      // further down.
      if (bytes[at + 16] != 8 || bytes[at + 17] != 2 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return shot;
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of one zlib stream and must be joined before decoding, as a
      // block may cross from one to the next.
      z.insert(z.end(), bytes.begin() + long(at + 8), bytes.begin() + long(at + 8 + length));
    }
    at += 12 + length;
  }
  std::vector<std::uint8_t> raw;
  // Skips the 2-byte zlib header. A stored block has a 5-byte header: the flags, the length and
  // the length's complement, low bytes first.
  for (std::size_t at = 2; at + 5 <= z.size();) {
    const bool last = (z[at] & 1) != 0;
    if ((z[at] >> 1 & 3) != 0) return shot;  // only stored blocks
    const std::size_t n = std::size_t(z[at + 1]) | std::size_t(z[at + 2]) << 8;
    at += 5;
    if (at + n > z.size()) return shot;
    raw.insert(raw.end(), z.begin() + long(at), z.begin() + long(at + n));
    at += n;
    if (last) break;
  }
  // Each row starts with a filter byte, so 640 pixels take 1921 bytes.
  const std::size_t row = 1 + std::size_t(width) * 3;
  if (raw.size() < row * std::size_t(height)) return shot;
  shot.width = width;
  shot.height = height;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* r = &raw[row * std::size_t(y)];
    // A fresh Shot is returned because this one already has its size and perhaps some rows.
    if (r[0] != 0) return Shot{};
    for (int x = 0; x < width; ++x)
      shot.pixels.push_back(std::uint32_t(r[1 + x * 3]) << 16 | std::uint32_t(r[2 + x * 3]) << 8 | r[3 + x * 3]);
  }
  return shot;
}

PrivateXServer::~PrivateXServer() {
  // Without a started server there is nothing to stop, and kill with 0 or -1 would signal a whole
  // group of processes.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  if (!WaitFor(pid_, 10, &status)) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool PrivateXServer::available() { return !FindProgram("Xvfb").empty(); }

bool PrivateXServer::start() {
  const std::string program = FindProgram("Xvfb");
  if (program.empty()) return false;
  // The server picks a free display and writes its number once it takes connections.
  int ready[2];
  if (::pipe(ready) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    // The pipe's descriptor stays open across exec, so the server can be given its number.
    const std::string fd = std::to_string(ready[1]);
    ::execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
            "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  if (child < 0) {
    ::close(ready[0]);
    return false;
  }
  // Stored before the display is known, so the destructor stops the server even when start returns
  // false.
  pid_ = child;
  std::string number;
  pollfd wait{ready[0], POLLIN, 0};
  char c = 0;
  while (number.size() < 8 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(ready[0]);
  // Empty when the server quit or stayed silent for ten seconds. At most eight characters are read
  // and digits alone pass, so stoi cannot throw.
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
  display_ = std::stoi(number);
  return true;
}

}  // namespace test_support
