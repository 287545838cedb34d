/*
 * Exercises File on real files, in a temporary folder made afresh for each test and removed after
 * it. Several tests seed a file with put, change it through File, close it and compare the bytes
 * read back by get, so the result does not rest on File's own reading. Together they pin down
 * which flag values open accepts, which exception a failure throws, and how position, size and
 * short counts behave. One File object is often reused after a close or a failed open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/file/file.h"
#include "platform/win32/winbase.h"

namespace fs = std::filesystem;
using StdLib::File;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so it needs a writable string, and dir takes the name
    // only once the folder exists.
    std::string templ = (fs::temp_directory_path() / "cm-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
  }
  void TearDown() override {
    // The error_code overload keeps a failed clean-up from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const char* name) const { return dir + "/" + name; }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // test opens the file.
  void put(const char* name, const std::string& text) const { std::ofstream(path(name), std::ios::binary) << text; }
  // A missing file reads as an empty string here; tests that care about existence ask fs::exists.
  std::string get(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string dir;
};

TEST_F(FileTest, FlagValidity) {
  for (int flags : {0x49, 0x2A, 0x202, 0x442, 0x1022, 0x00, 0x03, 0x80, 0x12, 0x6003 & ~0x1000}) {
    // The trace prints the value in decimal: a failure for 0x49 is reported as 73.
    SCOPED_TRACE(flags);
    EXPECT_TRUE(File::validFlags(flags));
  }
  for (int flags : {0x600, 0x1001, 0x422, 0x0C, 0x30, 0x212, 0x482, 0x50, 0xF0, 0x1000, 0x400, 0x1202, 0x203, 0x1402}) {
    SCOPED_TRACE(flags);
    EXPECT_FALSE(File::validFlags(flags));
    // Refused before the system is asked: even a file that exists is not opened.
    put("exists", "x");
    File f;
    EXPECT_THROW(f.open(path("exists").c_str(), flags), InvalidArg);
    EXPECT_FALSE(f.isOpen());
  }
}

TEST_F(FileTest, ValidModesOpen) {
  put("read", "abc");
  put("trunc", "abcdef");
  put("append", "abc");
  File f;
  f.open(path("read").c_str(), 0x49);
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(f.flags(), 0x49);
  f.close();
  f.open(path("trunc").c_str(), 0x442);
  EXPECT_EQ(f.size(), 0u);
  f.close();
  f.open(path("new").c_str(), 0x2A);
  EXPECT_EQ(f.write("hello", 5), 5u);
  f.close();
  EXPECT_EQ(get("new"), "hello");
}

TEST_F(FileTest, OpenFailuresThrowTheirKind) {
  File f;
  EXPECT_THROW(f.open(path("missing").c_str(), 0x49), StdLib::File_NotFound);
  // Same failure, caught by the general type: callers may catch FileException without naming the
  // kind.
  EXPECT_THROW(f.open(path("missing").c_str(), 0x49), StdLib::FileException);
  EXPECT_FALSE(f.isOpen());
  put("there", "x");
  EXPECT_THROW(f.open(path("there").c_str(), 0x12), StdLib::File_Exists);
  // Creation 0x20 makes the missing file.
  f.open(path("missing").c_str(), 0x22);
  EXPECT_TRUE(f.isOpen());
  f.close();
  EXPECT_TRUE(fs::exists(path("missing")));
}

TEST_F(FileTest, AppendWritesAtTheEnd) {
  put("log", "abc");
  File f;
  f.open(path("log").c_str(), 0x202);
  // The position is already at the end before the first write, not moved there by it.
  EXPECT_EQ(f.tell(), 3u);
  EXPECT_EQ(f.write("de", 2), 2u);
  EXPECT_EQ(f.size(), 5u);
  f.close();
  EXPECT_EQ(get("log"), "abcde");
}

TEST_F(FileTest, TemporaryFileIsGoneAfterClose) {
  File f;
  f.open(path("scratch").c_str(), 0x1022);
  EXPECT_EQ(f.write("temporary", 9), 9u);
  EXPECT_TRUE(fs::exists(path("scratch")));
  f.close();
  EXPECT_FALSE(fs::exists(path("scratch")));
  EXPECT_EQ(GetFileAttributesA(path("scratch").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileTest, SeekTellTruncateReadAndShortCounts) {
  File f;
  f.open(path("data").c_str(), 0x23);
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  // The second argument picks the origin: 0 gives 4 from the start, 1 gives 4 + 2 = 6 from the
  // current position, 2 gives 10 - 3 = 7 from the end.
  EXPECT_EQ(f.seek(4, 0), 4u);
  EXPECT_EQ(f.seek(2, 1), 6u);
  EXPECT_EQ(f.seek(-3, 2), 7u);
  char buf[16] = {};
  EXPECT_EQ(f.read(buf, 16), 3u);  // short, not an error
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(f.seek(5, 0), 5u);
  // Cuts at the current position, 5, so the read below starts at the new end and gets 0 bytes.
  f.truncate();
  EXPECT_EQ(f.size(), 5u);
  EXPECT_EQ(f.read(buf, 4), 0u);
  f.close();
  EXPECT_EQ(get("data"), "01234");
}

TEST_F(FileTest, ClosedFileCloseIsHarmlessAndOtherOperationsThrow) {
  File f;
  EXPECT_EQ(f.close(), 0);
  f.open(path("c").c_str(), 0x22);
  // Non-zero means that this call closed an open file; 0 means there was nothing to close.
  EXPECT_NE(f.close(), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.flags(), 0);
  char b;
  EXPECT_THROW(f.size(), StdLib::File_General);
  EXPECT_THROW(f.seek(0, 0), StdLib::File_General);
  EXPECT_THROW(f.tell(), StdLib::File_General);
  EXPECT_THROW(f.truncate(), StdLib::File_General);
  EXPECT_THROW(f.read(&b, 1), StdLib::File_General);
  EXPECT_THROW(f.write(&b, 1), StdLib::File_General);
}

TEST_F(FileTest, WritingAReadOnlyOpenThrowsGeneral) {
  put("ro", "abc");
  File f;
  f.open(path("ro").c_str(), 0x49);
  EXPECT_THROW(f.write("x", 1), StdLib::File_General);
  // The file is open here, so it is the unknown origin 9 that is refused.
  EXPECT_THROW(f.seek(0, 9), StdLib::File_General);
}

}  // namespace
