/*
 * Checks how Windows-shaped paths become host paths, both as strings from ResolvePath and through
 * files opened by PlatformFopen. The first fixture builds a small tree whose names have known
 * case, and the plain tests cover paths that are refused by their form alone. The second fixture
 * adds an installed layout on top, where a path under the program's folder is sent on to the data
 * or the user's folder. That redirection rests on process-wide state and on environment variables,
 * which the fixture saves and puts back.
 */
#include "platform/win32/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("cm_path_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "Textures");
    // The files hold different letters, so one character read back tells which file was opened.
    std::ofstream(root_ / "data" / "x.bin") << "X";
    std::ofstream(root_ / "data" / "Textures" / "Ball.bmp") << "B";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string win(const std::string& rel) {
    std::string p = root_.string() + "\\" + rel;
    return p;
  }
  fs::path root_;
};

// The result must carry the names as they are on disk, joined by single forward slashes, even
// where the input doubles its separators.
TEST_F(PathTest, ResolvesEachComponentWithoutRegardToCase) {
  struct Case {
    const char* given;
    const char* found;
  } cases[] = {
      {"Data\\x.BIN", "data/x.bin"},
      {"data/X.bin", "data/x.bin"},
      {"DATA\\textures\\BALL.BMP", "data/Textures/Ball.bmp"},
      {"data\\\\textures//ball.bmp", "data/Textures/Ball.bmp"},
  };
  for (const auto& c : cases) {
    auto host = platform::ResolvePath(win(c.given));
    ASSERT_TRUE(host) << c.given;
    EXPECT_EQ(*host, (root_ / c.found).string()) << c.given;
  }
}

// Two folders whose names differ only in case: an exact match wins, else the
// smaller name ("Data" before "data"), whatever order the folder lists them in.
TEST_F(PathTest, NamesDifferingOnlyInCaseResolveTheSameWayEveryTime) {
  fs::create_directories(root_ / "Data");
  std::ofstream(root_ / "Data" / "x.bin") << "Y";
  // "DATA" and "dATA" match neither folder exactly, so the choice falls to the smaller name: "D"
  // sorts before "d". This needs a host file system that keeps both folders apart.
  struct Case {
    const char* given;
    const char* found;
  } cases[] = {
      {"DATA\\x.bin", "Data/x.bin"},
      {"dATA\\x.bin", "Data/x.bin"},
      {"data\\x.bin", "data/x.bin"},
      {"Data\\x.bin", "Data/x.bin"},
  };
  for (const auto& c : cases) {
    auto host = platform::ResolvePath(win(c.given));
    ASSERT_TRUE(host) << c.given;
    EXPECT_EQ(*host, (root_ / c.found).string()) << c.given;
  }
}

TEST_F(PathTest, FopenOpensOnlyFilesAndAPipeDoesNotBlock) {
  ASSERT_EQ(::mkfifo((root_ / "data" / "drix.pak").c_str(), 0600), 0);
  // Writing modes are tried too, since opening a pipe for writing alone waits for a reader.
  for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
    // Cleared first, so that the EACCES seen below was set by this call and not by an earlier one.
    errno = 0;
    EXPECT_EQ(PlatformFopen(win("data\\drix.pak").c_str(), mode), nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
  }
  EXPECT_EQ(PlatformFopen(win("data").c_str(), "rb"), nullptr) << "a folder";
  std::FILE* f = PlatformFopen(win("data\\new.bin").c_str(), "wb");
  ASSERT_NE(f, nullptr) << "a new file is still created";
  EXPECT_EQ(std::fputs("N", f), 1);
  std::fclose(f);
  EXPECT_EQ(fs::file_size(root_ / "data" / "new.bin"), 1u);
}

TEST_F(PathTest, MissingComponentsKeepTheirCaseSoFilesCanBeCreated) {
  // "DATA" exists and is corrected to "data". From "SaveGame" on nothing exists, so the rest is
  // kept as spelled, and a file created there gets the case the caller chose.
  auto host = platform::ResolvePath(win("DATA\\SaveGame\\Slot0.sav"));
  ASSERT_TRUE(host);
  EXPECT_EQ(*host, (root_ / "data" / "SaveGame" / "Slot0.sav").string());
}

TEST_F(PathTest, FopenFindsFilesThroughWindowsShapedPaths) {
  std::FILE* f = PlatformFopen(win("Data\\x.BIN").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'X');
  std::fclose(f);
}

// A relative path starts in the working directory, the program's folder: it
// may step up only as far as it went down.
TEST(Path, RelativePathsThatClimbAboveTheirStartAreRefused) {
  // The depth is counted along the path and may not drop below zero at any step. "data\..\..\x"
  // goes 1, 0, -1 and is refused, though it ends in a name; "a\b\..\c" goes 1, 2, 1, 2 and is
  // kept. A single dot adds no depth, so "./../x" is refused as well.
  for (const char* refused : {"..", "..\\x", "data\\..\\..\\x", "data/../../x", "./../x", "a\\b\\..\\..\\..\\c"})
    EXPECT_FALSE(platform::ResolvePath(refused)) << refused;
  for (const char* kept : {"data\\..\\x", "a\\b\\..\\c", ".\\x", "data\\.\\..\\x"})
    EXPECT_TRUE(platform::ResolvePath(kept)) << kept;
  errno = 0;
  EXPECT_EQ(PlatformFopen("data\\..\\..\\drix.cfg", "rb"), nullptr);
  // ResolvePath gives an empty result for a refused path, and PlatformFopen reports that to its
  // caller as EACCES.
  EXPECT_EQ(errno, EACCES);
  // An absolute path names where it leads, as the program's own folder does.
  EXPECT_EQ(platform::ResolvePath("/tmp/../tmp"), std::optional<std::string>("/tmp/../tmp"));
}

// A letter and a colon at the very start make a drive path, with or without a slash after them. In
// a later component, as in "data\c:x", they are part of a name.
TEST(Path, DriveLetterPathsAreRefused) {
  EXPECT_TRUE(platform::HasDriveLetter("C:\\dumped.sct"));
  EXPECT_TRUE(platform::HasDriveLetter("c:x"));
  EXPECT_FALSE(platform::HasDriveLetter("data\\c:x"));
  EXPECT_FALSE(platform::ResolvePath("C:\\dumped.sct"));
  errno = 0;
  EXPECT_EQ(PlatformFopen("C:\\dumped.sct", "wb"), nullptr);
  EXPECT_EQ(errno, EACCES);
}

// An installed layout: PREFIX/bin/courtmarch, PREFIX/share/courtmarch and
// the user's folder, each made by the test.
class InstalledPathTest : public PathTest {
 protected:
  // The base class goes first because it empties and rebuilds the root that the layout is put
  // into.
  void SetUp() override {
    PathTest::SetUp();
    fs::create_directories(root_ / "prefix" / "bin");
    fs::create_directories(root_ / "prefix" / "share" / "courtmarch" / "sfx");
    std::ofstream(root_ / "prefix" / "share" / "courtmarch" / "drix.pak") << "P";
    fs::create_directories(root_ / "home" / ".local" / "share");
    // Just a path: no program file is created, so finding the folders must not depend on the file
    // being there.
    exe_ = (root_ / "prefix" / "bin" / "courtmarch").string();
    saved_ = platform::CurrentProgramFolders();
    for (const char* v : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = std::getenv(v);
      // The value is copied, since the pointer from getenv may stop being valid after setenv. An
      // empty optional records that the variable was unset, which is not the same as set to
      // nothing.
      env_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    // Undoes the process-wide change, so that later tests do not resolve their paths through a
    // layout that is about to be deleted.
    platform::SetProgramFolders(saved_);
    for (const auto& [name, value] : env_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    PathTest::TearDown();
  }
  std::string exe_;
  platform::ProgramFolders saved_;
  std::vector<std::pair<std::string, std::optional<std::string>>> env_;
};

TEST_F(InstalledPathTest, TheLayoutIsFoundAndTheUsersFolderFollowsXdgDataHome) {
  platform::ProgramFolders f = platform::FindProgramFolders(exe_);
  ASSERT_TRUE(f.installed());
  // The folders are kept with a trailing slash, so a relative name can be appended as it is.
  EXPECT_EQ(f.program, (root_ / "prefix" / "bin").string() + "/");
  EXPECT_EQ(f.data, (root_ / "prefix" / "share" / "courtmarch").string() + "/");
  EXPECT_EQ(f.user, (root_ / "home" / ".local" / "share" / "courtmarch").string() + "/");
  ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  EXPECT_EQ(platform::FindProgramFolders(exe_).user, (root_ / "xdg" / "courtmarch").string() + "/");
  ::setenv("XDG_DATA_HOME", "relative/path", 1);  // not absolute: ignored, as the standard says
  EXPECT_EQ(platform::FindProgramFolders(exe_).user, f.user);

  // A build's folder keeps everything beside the program: "Data" is there,
  // or the folder is not a bin/ beside a share/courtmarch/.
  fs::create_directories(root_ / "prefix" / "bin" / "data");
  // A data folder beside the program is enough to make it a build's folder, even with
  // share/courtmarch still in place.
  EXPECT_FALSE(platform::FindProgramFolders(exe_).installed());
  fs::remove(root_ / "prefix" / "bin" / "data");
  // Here the program's folder is "share" and not "bin", so the layout does not fit.
  EXPECT_FALSE(platform::FindProgramFolders((root_ / "prefix" / "share" / "x").string()).installed());
  fs::remove_all(root_ / "prefix" / "share");
  EXPECT_FALSE(platform::FindProgramFolders(exe_).installed());
}

TEST_F(InstalledPathTest, PathsUnderTheProgramsFolderGoToTheDataOrTheUsersFolder) {
  platform::ProgramFolders f = platform::FindProgramFolders(exe_);
  ASSERT_TRUE(f.installed());
  fs::create_directories(f.user);
  platform::SetProgramFolders(f);
  const std::string bin = f.program;
  struct Case {
    std::string given;
    std::string host;
  };
  // Under the program's folder a first component "Data", in whatever case, is replaced by the data
  // folder, and other names go to the user's folder. A relative name outside Data stays relative.
  // The last entry lies in ".../binx/", which merely begins with the same text as ".../bin/";
  // matching without the slash would wrongly redirect it.
  const Case cases[] = {
      {bin + "Data\\drix.pak", f.data + "drix.pak"},
      {bin + "DATA\\SFX", f.data + "sfx"},
      {"data\\drix.pak", f.data + "drix.pak"},  // relative: the working directory is the user's folder
      {".\\Data\\drix.pak", f.data + "drix.pak"},
      {bin + "drix.cfg", f.user + "drix.cfg"},
      {bin + "SaveGame\\1\\character.dat", f.user + "SaveGame/1/character.dat"},
      {"SaveGame\\Settings", "SaveGame/Settings"},
      {bin + "DataBase.txt", f.user + "DataBase.txt"},  // only a whole first component counts
      {(root_ / "elsewhere.txt").string(), (root_ / "elsewhere.txt").string()},
      {f.program.substr(0, f.program.size() - 1) + "x/drix.cfg",
       f.program.substr(0, f.program.size() - 1) + "x/drix.cfg"},
  };
  for (const Case& c : cases) {
    const auto host = platform::ResolvePath(c.given);
    ASSERT_TRUE(host) << c.given;
    EXPECT_EQ(*host, c.host) << c.given;
  }
  // The same redirection has to work for opening, with the case of the file name corrected in the
  // data folder.
  std::FILE* pack = PlatformFopen((bin + "Data\\DRIX.PAK").c_str(), "rb");
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(std::fgetc(pack), 'P');
  std::fclose(pack);
}
