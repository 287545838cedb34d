/*
 * Checks the real build output: that the generated pack mounts and serves a known text file, and
 * that makedata is deterministic. Both tests find their input through CM_BIN_DIR and skip when it
 * is unset or the file is absent. The mount test installs the engine's functions first, because
 * mounting changes the installed file table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"

namespace fs = std::filesystem;

namespace {

// An unset variable becomes an empty string, since a std::string cannot be built from null.
std::string binDir() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? bin : "";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GeneratedPack, TheBuildsPackMountsUnderDataAndServesItsFiles) {
  const fs::path pack = fs::path(binDir()) / "Data" / "drix.pak";
  // The empty test matters: without a folder the path would be relative and could match a pack in
  // the working directory.
  if (binDir().empty() || !fs::exists(pack)) GTEST_SKIP() << "no generated data in " << binDir();
  InstallMemoryFunctions(nullptr);
  InstallStringFunctions();
  InstallFileFunctions();
  ASSERT_EQ(PackFileSystem::mount(pack.c_str(), "data\\"), 1);
  FileFunctionTable* t = GetFileFunctions();
  void* f = t->open("data\\readme.txt", "rb");
  ASSERT_NE(f, nullptr);
  char line[128];
  ASSERT_NE(t->gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "Courtmarch sample data\n");
  t->close(f);
  EXPECT_EQ(PackFileSystem::unmount(), 1);
}

TEST(GeneratedPack, MakedataWritesTheSameBytesOnEveryRun) {
  const fs::path tool = fs::path(binDir()) / "makedata";
  if (binDir().empty() || !fs::exists(tool)) GTEST_SKIP() << "no makedata in " << binDir();
  std::string templ = (fs::temp_directory_path() / "cm-makedata-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const fs::path a = fs::path(templ) / "a", b = fs::path(templ) / "b";
  ASSERT_EQ(std::system((tool.string() + " " + a.string()).c_str()), 0);
  // The build ran this same tool into the program's folder: that run is the
  // second, unless the tool was built again after it.
  fs::path second = fs::path(binDir()) / "Data" / "drix.pak";
  std::error_code ec;
  const auto made = fs::last_write_time(second, ec);
  // The first error is tested before the second call reuses ec; if either time is unreadable, the
  // tool runs again.
  const bool built = !ec && made >= fs::last_write_time(tool, ec) && !ec;
  if (!built) {
    ASSERT_EQ(std::system((tool.string() + " " + b.string()).c_str()), 0);
    second = b / "Data" / "drix.pak";
  }
  const std::string first = slurp(a / "Data" / "drix.pak");
  // Two unreadable files would both come back empty and compare equal.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, slurp(second));
  fs::remove_all(templ);
}

}  // namespace
