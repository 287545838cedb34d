/*
 * Feeds good, broken and overstated tables to a text table and checks what lookups find
 * afterwards. The fixture's read passes bytes through an engine memory stream into one table that
 * lives for the whole test, so a later load must replace an earlier one. Two kinds of failure
 * differ: bad contents empty the table, while a file that cannot be opened leaves it untouched.
 * The test of an oversized count starts an engine of its own, to watch how much memory is
 * requested.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/menu/data_paths.h"
#include "tests/support/test_memory.h"
#include "tests/ui/ui_bytes.h"
#include "ui/text_table.h"

namespace {

using uitest::Record;
using uitest::TableBytes;

class TextTableTest : public test_support::EngineFixture {
 protected:
  int read(const uitest::Bytes& bytes) {
    return uitest::ReadFrom(bytes, [&](BinaryStream* s) { return table.loadFromStream(s); });
  }
  ui::TextTable table;
};

TEST_F(TextTableTest, RecordsLoadInFileOrderAndTheFirstOfAnIdIsFound) {
  // Id 7 comes twice: both records count towards the 4, but a lookup must return the first, Hi.
  // The largest font, 4, comes from the second record, so it is not simply the last one read.
  ASSERT_EQ(read(TableBytes({{7, 2, u"Hi"}, {65535, 4, u"max"}, {7, 1, u"second"}, {3, 1, u""}})), 0);
  EXPECT_EQ(table.count(), 4);
  EXPECT_EQ(table.largestFont(), 4);
  const ui::TextEntry* seven = table.find(7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->font, 2);
  EXPECT_EQ(std::u16string(seven->text, seven->length), u"Hi");
  ASSERT_NE(table.find(65535), nullptr);
  EXPECT_EQ(table.find(65535)->length, 3);
  EXPECT_EQ(table.find(3)->length, 0);
  EXPECT_EQ(table.find(8), nullptr);
  // Cut to 16 bits, -1 would become 65535, an id that is loaded here, and -65529 would become 7.
  EXPECT_EQ(table.find(-1), nullptr);
  EXPECT_EQ(table.find(-65529), nullptr) << "a negative id never matches the 16-bit 7";
}

TEST_F(TextTableTest, EmptyFileAndFullLengthTextsLoad) {
  ASSERT_EQ(read(TableBytes({})), 0);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.largestFont(), 0);
  EXPECT_EQ(table.find(0), nullptr);
  const std::u16string full(80, u'x');
  ASSERT_EQ(read(TableBytes({{1, 1, full}})), 0);
  EXPECT_EQ(std::u16string(table.find(1)->text, 80), full);
}

TEST_F(TextTableTest, BadFilesFailAndLeaveTheTableEmpty) {
  const struct {
    const char* what;
    uitest::Bytes bytes;
  } cases[] = {
      {"a text of 81 units", TableBytes({{1, 1, u"ok"}, {2, 1, std::u16string(81, u'y')}})},
      {"fewer records than the count", TableBytes({{1, 1, u"ok"}}, 2)},
      {"a text cut short",
       [] {
         uitest::Bytes b = TableBytes({{1, 1, u"abcdef"}});
         b.resize(b.size() - 3);
         return b;
       }()},
      {"a record header cut short",
       [] {
         uitest::Bytes b = TableBytes({{1, 1, u"a"}, {2, 3, u"b"}});
         // Four bytes are more than the last record's one-character text takes, so the cut reaches
         // its header.
         b.resize(b.size() - 4);
         return b;
       }()},
      {"no count at all", uitest::Bytes{0x01}},
  };
  for (const auto& c : cases) {
    // A good table first: a failed load must not leave any of it or of the new one.
    ASSERT_EQ(read(TableBytes({{9, 3, u"old"}})), 0);
    EXPECT_EQ(read(c.bytes), -1) << c.what;
    EXPECT_EQ(table.count(), 0) << c.what;
    EXPECT_EQ(table.largestFont(), 0) << c.what;
    EXPECT_EQ(table.find(1), nullptr) << c.what;
    EXPECT_EQ(table.find(9), nullptr) << c.what;
    // Clears the engine error a failed read may have set, so it does not carry into the next case.
    test_support::ClearError();
  }
}

// The largest count with no records behind it: no table is sized from it.
TEST(TextTableClaimTest, ACountTheStreamCannotHoldSizesNoTable) {
  // Declared before the engine so that it is destroyed after it, as the engine allocates through
  // its table.
  test_support::TestMemory memory;
  test_support::StartedEngine engine({}, 0, test_support::TestMemory::table());
  ASSERT_TRUE(engine.ok());
  ui::TextTable table;
  EXPECT_EQ(
      uitest::ReadFrom(TableBytes({{1, 1, u"ok"}}, 65535), [&](BinaryStream* s) { return table.loadFromStream(s); }),
      -1);
  EXPECT_EQ(table.count(), 0);
  // The limit is 1 MiB. Room for 65535 texts of 80 two-byte units would take about 10 MB, so
  // sizing by the claimed count would show here.
  EXPECT_LT(memory.largestRequest(), std::size_t{1} << 20);
}

TEST_F(TextTableTest, LoadsFromTheMenuFolderOfTheDataPathAndKeepsTheTableWhenTheFileIsMissing) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("text_table_" + std::to_string(::getpid()));
  fs::create_directories(dir / "menu");
  const uitest::Bytes bytes = TableBytes({{42, 1, u"Answer"}});
  std::FILE* f = std::fopen((dir / "menu" / "res.ffn").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::string asked;
  test_support::FunctionDataPath path([&](std::string& out, std::string_view name) {
    asked = std::string(name);
    std::string rel(name);
    // The table asks with a backslash in the name, which is turned into a slash so that the file
    // is found on platforms that separate folders that way.
    for (char& c : rel) c = c == '\\' ? '/' : c;
    out = (dir / rel).string();
    return 0;
  });
  ASSERT_EQ(table.load(path, "res"), 0);
  EXPECT_EQ(asked, "menu\\res.ffn");
  ASSERT_NE(table.find(42), nullptr);
  EXPECT_EQ(table.load(path, "absent"), -1);
  EXPECT_NE(table.find(42), nullptr) << "a file that cannot be opened leaves the table as it was";
  table.release();
  EXPECT_EQ(table.find(42), nullptr);
  EXPECT_EQ(table.count(), 0);
  fs::remove_all(dir);
}

}  // namespace
