// Dialogs 101 and 109 on a real X display: the test starts its own Xvfb on a
// display the server chooses and runs the screenshot helper there.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string FindProgram(const char* name) {
  const char* path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return {};
}

// Waits for a child; true with its status when it ended in time.
bool WaitFor(pid_t pid, int seconds, int* status) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct Xvfb {
  pid_t pid = -1;
  int display = -1;

  // The server picks a free display itself and writes its number to a pipe
  // once it takes connections: choosing a number here and waiting for its
  // socket let two copies of this test, started at once, share one server,
  // and the first to finish ended it under the other.
  bool start(const std::string& program) {
    int ready[2];
    if (::pipe(ready) != 0) return false;
    pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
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
    pid = child;
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (number.size() < 8 && ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    display = std::stoi(number);
    return true;
  }

  ~Xvfb() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      if (!WaitFor(pid, 10, &status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  }
};

bool IsPng(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  char head[8] = {};
  in.read(head, 8);
  return in && std::string(head + 1, 3) == "PNG" && fs::file_size(p) > 10000;
}

}  // namespace

TEST(DialogScreenshot, StartupAndControllerSetupFromARealWindow) {
  std::string xvfb = FindProgram("Xvfb");
  if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed: no screenshot of a real window is taken";
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  fs::path out = artifacts ? artifacts : fs::temp_directory_path();
  fs::create_directories(out);
  fs::remove(out / "dialog_101.png");
  fs::remove(out / "dialog_109.png");
  std::string helper = (fs::read_symlink("/proc/self/exe").parent_path() / "dialog_screenshot").string();
  ASSERT_EQ(::access(helper.c_str(), X_OK), 0) << helper;

  Xvfb server;
  ASSERT_TRUE(server.start(xvfb)) << "Xvfb did not start";
  pid_t child = ::fork();
  if (child == 0) {
    std::string d = ":" + std::to_string(server.display);
    ::setenv("DISPLAY", d.c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("CM_TEST_ARTIFACTS", out.c_str(), 1);
    ::unsetenv("CM_AUTODIALOG");
    // The X, D-Bus and GL client libraries keep memory past exit; the helper is
    // here for its pictures, and the dialogs' own memory is checked in-process.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execl(helper.c_str(), helper.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  if (!WaitFor(child, 120, &status)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    FAIL() << "the screenshot helper did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(IsPng(out / "dialog_101.png"));
  EXPECT_TRUE(IsPng(out / "dialog_109.png"));
}
