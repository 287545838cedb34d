// The string helpers, the bounded string defaults and the default file table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/kernel/cpu.h"
#include "engine/core/kernel/engine.h"

namespace {

// For tests that need the function tables: each one runs between InitEngine and TermEngine,
// without opening or starting the engine here. A failed InitEngine skips the test body.
class EngineTables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000)); }
  void TearDown() override { EXPECT_TRUE(TermEngine()); }
};

}  // namespace

TEST(EngineStrings, CompareNoCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"ABC", "abc", 0},   {"abc", "abd", -1},  {"Data\\X", "data\\x", 0},
      {"ab", "abc", -1},   {"b", "A", 1},       {"[", "a", -1},  // '[' is not folded: 0x5B < 'a'
      {"\xE9", "a", -1},                                         // bytes compare as signed values
      {nullptr, "abc", 0}, {"abc", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null"));
    const int r = CompareStringsNoCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since the table gives only the sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  // The result is the difference of the first folded characters that do not match, here -2, not
  // merely a sign.
  EXPECT_EQ(CompareStringsNoCase("a", "C"), 'a' - 'c');
}

TEST(EngineStrings, CaseChangeAndCharacterSearch) {
  // An array and not a pointer to the literal, because the case functions change the text in place
  // and return the same pointer.
  char text[] = "Mixed Case 09_z";
  EXPECT_EQ(UpperCaseString(text), text);
  EXPECT_STREQ(text, "MIXED CASE 09_Z");
  // Works on the text already put in upper case, so the capitals of the first string do not come
  // back.
  EXPECT_STREQ(LowerCaseString(text), "mixed case 09_z");
  EXPECT_EQ(UpperCaseString(nullptr), nullptr);
  EXPECT_EQ(LowerCaseString(nullptr), nullptr);

  const char* path = "a\\b\\c";
  EXPECT_EQ(FindFirstChar(path, '\\'), path + 1);
  EXPECT_EQ(FindLastChar(path, '\\'), path + 3);
  EXPECT_EQ(FindFirstChar(path, 'x'), nullptr);
  EXPECT_EQ(FindLastChar(path, 'x'), nullptr);
  // The terminator is part of the string.
  EXPECT_EQ(FindFirstChar(path, '\0'), path + 5);
  EXPECT_EQ(FindLastChar(path, '\0'), path + 5);
}

// Names read from files may be longer than the caller's buffer: the default
// print, copy and append entries cut them and always terminate.
TEST_F(EngineTables, DefaultStringEntriesAreBounded) {
  StringFunctionTable* s = GetStringFunctions();
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(s->copy(buffer, sizeof buffer, "averyverylongname"), buffer);
  // Eight bytes hold seven characters and the terminator.
  EXPECT_STREQ(buffer, "averyve");
  EXPECT_STREQ(s->copy(buffer, sizeof buffer, "abc"), "abc");
  // Three characters are already there, so four of the seven still fit; the next append finds the
  // buffer full and changes nothing.
  EXPECT_STREQ(s->append(buffer, sizeof buffer, "defghij"), "abcdefg");
  EXPECT_STREQ(s->append(buffer, sizeof buffer, "z"), "abcdefg");
  // Returns the length actually stored, 7, and not the 9 characters that the whole text would
  // need.
  EXPECT_EQ(s->print(buffer, sizeof buffer, "%s%d", "name", 12345), 7);
  EXPECT_STREQ(buffer, "name123");
  EXPECT_EQ(s->print(buffer, sizeof buffer, "%d", 42), 2);
  EXPECT_STREQ(buffer, "42");
  char untouched = 'q';
  // With a size of 0 there is no room even for the terminator, so nothing may be written.
  s->copy(&untouched, 0, "abc");
  EXPECT_EQ(untouched, 'q');

  EXPECT_EQ(s->compareNoCase("TEXTURE", "texture"), 0);
  EXPECT_EQ(s->length("four"), 4u);
  char scanned[16];
  int n = 0;
  // The 15 in the format leaves one of the 16 bytes for the terminator. The result counts the two
  // fields that were filled.
  EXPECT_EQ(s->scan("7 words", "%d %15s", &n, scanned), 2);
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(s->findSubstring("a.bmp", ".bmp"), ".bmp");
}

TEST_F(EngineTables, DefaultFileTableResolvesWindowsShapedPaths) {
  const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
  const std::string dir = artifacts != nullptr ? artifacts : "/tmp";
  const std::string host = dir + "/EngineFileTable.TXT";
  std::FILE* f = std::fopen(host.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("line one\nline two\n", f);
  std::fclose(f);

  FileFunctionTable* t = GetFileFunctions();
  // Backslashes and another case find the same file.
  const std::string windows = dir + "\\enginefiletable.txt";
  EXPECT_TRUE(t->exists(windows.c_str()));
  EXPECT_FALSE(t->exists((dir + "\\missing.txt").c_str()));
  void* handle = t->open(windows.c_str(), "rb");
  ASSERT_NE(handle, nullptr);
  char line[32];
  EXPECT_EQ(t->gets(line, sizeof line, handle), line);
  EXPECT_STREQ(line, "line one\n");
  // The first line is nine bytes with its newline. Offset 5 below is the start of its second word.
  EXPECT_EQ(t->tell(handle), 9);
  EXPECT_EQ(t->seek(handle, 5, SEEK_SET), 0);
  char word[3] = {};
  EXPECT_EQ(t->read(word, 1, 3, handle), 3u);
  // The three bytes are read without a terminator, hence the explicit length.
  EXPECT_EQ(std::string(word, 3), "one");
  EXPECT_EQ(t->seek(handle, 0, SEEK_END), 0);
  // The end-of-file state is set by a read that finds nothing, not by the seek, so this read has
  // to come before the eof check.
  EXPECT_EQ(t->read(word, 1, 1, handle), 0u);
  EXPECT_NE(t->eof(handle), 0);
  EXPECT_EQ(t->close(handle), 0);
  std::remove(host.c_str());
}

TEST_F(EngineTables, FileEntriesCanBeReplaced) {
  // Static, because a lambda without captures cannot use an ordinary local, and the table takes a
  // plain function pointer.
  static int opens = 0;
  FileFunctionTable* t = GetFileFunctions();
  // The whole table is copied and put back at the end, so that the replaced open does not stay in
  // place.
  const FileFunctionTable saved = *t;
  t->open = [](const char*, const char*) -> void* {
    ++opens;
    return nullptr;
  };
  // exists goes through entry 1.
  EXPECT_FALSE(FileExists("anything"));
  // Exactly one open shows that FileExists asks the table's entry instead of the file system.
  EXPECT_EQ(opens, 1);
  *t = saved;
}

TEST(EngineCpu, X86_64AlwaysHasMmxAndSse) {
#if defined(__x86_64__)
  // Both feature sets are part of the x86-64 baseline, so a false result here means that the
  // detection is wrong.
  EXPECT_TRUE(DetectMmx());
  EXPECT_TRUE(DetectSse());
#else
  GTEST_SKIP() << "feature bits differ off x86-64";
#endif
}
