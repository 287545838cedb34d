/*
 * Runs a separate probe program through the shell and compares its exit code and whole output,
 * covering working folder, command line, entry arguments and teardown order, with fixed
 * expectations.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProcessEntry, WinMainFindsTheProgramFolderAndItsArgumentsAndSdlOutlivesStatics) {
  fs::path probeDir = fs::read_symlink("/proc/self/exe").parent_path() / "win32_probe";
  fs::path probe = probeDir / "win32_entry_probe";
  ASSERT_TRUE(fs::exists(probe));
  // Started from elsewhere, as a shortcut would start it.
  std::string cmd = "cd / && SDL_VIDEODRIVER=offscreen '" + probe.string() + "' a 'b c'";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose returns a wait status, so a normal exit must be confirmed before the exit code is read.
  int status = ::pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  // Symlinks are resolved here so that the expected text holds the folder's real path.
  std::string folder = fs::canonical(probeDir).string();
  EXPECT_EQ(out, "cwd=" + folder +
                     "\ncmd=a \"b c\"\nshow=1\ninstance=set\nprev=null\n"
                     "late static gone, SDL up\nearly static gone, SDL up\n");
}

}  // namespace
