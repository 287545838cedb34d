#include "platform/win32/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("cm_path_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "data" / "Textures");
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
  for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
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
  for (const char* refused : {"..", "..\\x", "data\\..\\..\\x", "data/../../x", "./../x", "a\\b\\..\\..\\..\\c"})
    EXPECT_FALSE(platform::ResolvePath(refused)) << refused;
  for (const char* kept : {"data\\..\\x", "a\\b\\..\\c", ".\\x", "data\\.\\..\\x"})
    EXPECT_TRUE(platform::ResolvePath(kept)) << kept;
  errno = 0;
  EXPECT_EQ(PlatformFopen("data\\..\\..\\drix.cfg", "rb"), nullptr);
  EXPECT_EQ(errno, EACCES);
  // An absolute path names where it leads, as the program's own folder does.
  EXPECT_EQ(platform::ResolvePath("/tmp/../tmp"), std::optional<std::string>("/tmp/../tmp"));
}

TEST(Path, DriveLetterPathsAreRefused) {
  EXPECT_TRUE(platform::HasDriveLetter("C:\\dumped.sct"));
  EXPECT_TRUE(platform::HasDriveLetter("c:x"));
  EXPECT_FALSE(platform::HasDriveLetter("data\\c:x"));
  EXPECT_FALSE(platform::ResolvePath("C:\\dumped.sct"));
  errno = 0;
  EXPECT_EQ(PlatformFopen("C:\\dumped.sct", "wb"), nullptr);
  EXPECT_EQ(errno, EACCES);
}
