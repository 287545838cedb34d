/*
 * Drives PackFileSystem through the engine's file function table, on small packs that packwriter
 * builds in a scratch folder. The fixture installs the default functions and writes two loose
 * files, but leaves mounting to the test, since some tests alter the table or the pack image
 * first. Once a pack is mounted, the same table entries serve packed and disk files, and the first
 * bytes of a handle tell which side answered. The table and the mounted pack are global, so
 * teardown unmounts before it deletes the folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/pack/pack_file_system.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"
#include "tools/packwriter/packwriter.h"

namespace fs = std::filesystem;
using packwriter::PackSource;

namespace {

const char kReadme[] = "line one\r\nline two\r\nlast";

// Stored unsorted, with '/' separators, a leading '\' and mixed case.
std::vector<PackSource> fixtureFiles() {
  return {
      {"readme.txt", packwriter::Bytes(kReadme)},
      {"Textures/Ball.bmp", packwriter::Bytes("ball-bitmap")},
      {"\\Menu\\Font0.ff", packwriter::Bytes("font zero")},
      {"ten.bin", packwriter::Bytes("0123456789")},
      {"anim\\Anims1.ANL", packwriter::Bytes("animations")},
      {"empty.dat", {}},
  };
}

// The buffer is deliberately small, so that longer entries take several reads: the 11 bytes of
// "ball-bitmap" arrive as 7, then 4, and a read of 0 ends the loop.
std::string readAll(FileFunctionTable* t, void* f) {
  std::string out;
  char buf[7];
  std::size_t n;
  while ((n = t->read(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed anew for each test, because the table outlives a test and one of them puts its own
    // functions into it.
    InstallMemoryFunctions(nullptr);
    InstallStringFunctions();
    InstallFileFunctions();
    table = GetFileFunctions();
    std::string templ = (fs::temp_directory_path() / "cm-pack-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so templ holds the real folder name only
    // after this call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    packPath = dir + "/drix.pak";
    prefix = dir + "/data\\";
    fs::create_directories(dir + "/data/textures");
    std::ofstream(dir + "/data/loose.txt") << "from disk";
    // The pack holds an entry of this name with other contents, so the text read back shows
    // whether the pack or the disk served it.
    std::ofstream(dir + "/data/textures/ball.bmp") << "disk-ball";
  }
  void TearDown() override {
    // Needed after each test: a pack left mounted would make the next mount fail. With nothing
    // mounted, the call just returns 0.
    PackFileSystem::unmount();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void writePack(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(packPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void mountFixture() {
    ASSERT_TRUE(packwriter::WritePack(packPath, fixtureFiles()));
    ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
  }
  void* open(const std::string& rest) { return table->open((prefix + rest).c_str(), "rb"); }
  // Looks at the handle's first four bytes, which are PACK for a file served from the pack. A null
  // handle gives false without being read.
  static bool isPackHandle(void* f) { return f && std::memcmp(f, "PACK", 4) == 0; }

  FileFunctionTable* table = nullptr;
  std::string dir, packPath, prefix;
};

TEST_F(PackTest, LookupFindsEntriesWithoutCaseAndSeparatorDifferencesAndFallsThroughToDisk) {
  mountFixture();
  struct Case {
    std::string path;
    const char* expect;  // null: nothing opens
    bool packed;
  } cases[] = {
      {prefix + "textures\\ball.bmp", "ball-bitmap", true},
      {prefix + "TEXTURES/BALL.BMP", "ball-bitmap", true},
      {prefix + "menu/font0.ff", "font zero", true},
      {prefix + "ANIM\\anims1.anl", "animations", true},
      {prefix + "readme.txt", kReadme, true},
      // The prefix compares with case: a capitalised prefix is a disk path.
      {dir + "/DATA\\textures\\ball.bmp", "disk-ball", false},
      {prefix + "loose.txt", "from disk", false},
      // Only whole names match: neither a shortened nor a lengthened name.
      {prefix + "textures\\ba", nullptr, false},
      {prefix + "readme.txt.bak", nullptr, false},
      {prefix + "readme", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    void* f = table->open(c.path.c_str(), "rb");
    // A name missing from the pack is still tried on the disk, so null here means that neither
    // side has it.
    if (!c.expect) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(isPackHandle(f), c.packed);
    EXPECT_EQ(readAll(table, f), c.expect);
    EXPECT_EQ(table->close(f), 0);
  }
  // This font is in the pack and not on the disk. Mounting leaves the table's exists entry
  // unchanged, so FileExists must reach the pack by another route.
  EXPECT_TRUE(FileExists((prefix + "Menu\\FONT0.ff").c_str()));
  EXPECT_FALSE(FileExists((prefix + "menu\\font1.ff").c_str()));
}

TEST_F(PackTest, DefaultPrefixIsThePackPathWithoutItsExtension) {
  ASSERT_TRUE(packwriter::WritePack(packPath, fixtureFiles()));
  // With a null prefix the mount derives one: "drix.pak" loses its extension and gains a
  // backslash, so the entry ten.bin answers to "drix\ten.bin" in the same folder.
  ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), nullptr), 1);
  void* f = table->open((dir + "/drix\\ten.bin").c_str(), "rb");
  EXPECT_TRUE(isPackHandle(f));
  table->close(f);
}

TEST_F(PackTest, ReadStopsAtTheEntryEndSetsTheEndFlagAndCountsItems) {
  mountFixture();
  void* f = open("ten.bin");
  char buf[100];
  EXPECT_EQ(table->eof(f), 0);
  EXPECT_EQ(table->read(buf, 1, 100, f), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_NE(table->eof(f), 0);
  EXPECT_EQ(table->read(buf, 1, 100, f), 0u);

  // Items, not bytes: 4-byte items from 10 bytes are two whole items.
  ASSERT_EQ(table->seek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(table->read(buf, 2, 3, f), 3u);
  EXPECT_EQ(std::string(buf, 6), "012345");
  // Six bytes are gone and four are left, so one of the five items asked for comes back, and
  // falling short sets the end flag.
  EXPECT_EQ(table->read(buf, 4, 5, f), 1u);
  EXPECT_NE(table->eof(f), 0);

  // Reading exactly to the end sets the flag too; an empty entry is at its end at once.
  ASSERT_EQ(table->seek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(table->read(buf, 10, 1, f), 1u);
  EXPECT_NE(table->eof(f), 0);
  table->close(f);
  void* e = open("empty.dat");
  ASSERT_TRUE(isPackHandle(e));
  EXPECT_EQ(table->read(buf, 1, 1, e), 0u);
  EXPECT_NE(table->eof(e), 0);
  table->close(e);
}

TEST_F(PackTest, GetsTurnsCrLfIntoLfAndAdvancesByWhatItRead) {
  mountFixture();
  void* f = open("readme.txt");
  char line[64];
  // The line takes ten bytes from the entry but stores nine characters, as the CR is dropped. The
  // position must move by ten, which the single-byte read below checks.
  ASSERT_NE(table->gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line one\n");
  // The next byte is the start of the second line, not the line feed again.
  char c = 0;
  ASSERT_EQ(table->read(&c, 1, 1, f), 1u);
  EXPECT_EQ(c, 'l');
  ASSERT_NE(table->gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ine two\n");
  ASSERT_NE(table->gets(line, sizeof line, f), nullptr);
  // The last line has no line feed: it is returned as it stands and sets the end flag, and only
  // the call after it returns null.
  EXPECT_STREQ(line, "last");
  EXPECT_NE(table->eof(f), 0);
  EXPECT_EQ(table->gets(line, sizeof line, f), nullptr);

  // A buffer shorter than the line reads it in pieces and loses nothing.
  ASSERT_EQ(table->seek(f, 0, SEEK_SET), 0);
  // Four bytes hold three characters and the terminator. The pieces are "lin", "e o", "ne\r" and
  // "\n", so each CR LF pair is split between two calls and both of its bytes survive.
  std::string joined;
  while (table->gets(line, 4, f)) joined += line;
  EXPECT_EQ(joined, "line one\r\nline two\r\nlast");

  // A buffer of one byte holds no character: a loop of reads must still end,
  // and the entry's position stays where it was.
  ASSERT_EQ(table->seek(f, 5, SEEK_SET), 0);
  int calls = 0;
  // Filled beforehand so that the terminator written by the failing call can be seen.
  line[0] = 'x';
  // The limit of 100 turns an endless loop into a failed check instead of a hanging test.
  while (table->gets(line, 1, f) && ++calls < 100) {
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(line[0], '\0');
  EXPECT_EQ(table->eof(f), 0);
  ASSERT_EQ(table->read(&c, 1, 1, f), 1u);
  EXPECT_EQ(c, 'o');
  table->close(f);
}

TEST_F(PackTest, SeeksAreSignedClampedToTheEntryAndClearTheEndFlag) {
  mountFixture();
  void* f = open("ten.bin");
  char b = 0;
  ASSERT_EQ(table->seek(f, 7, SEEK_SET), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '7');
  // Reading the byte at 7 left the position at 8, so three back is 5. An offset taken as unsigned
  // would land past the end instead.
  ASSERT_EQ(table->seek(f, -3, SEEK_CUR), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '5');
  ASSERT_EQ(table->seek(f, -1, SEEK_END), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '9');
  EXPECT_NE(table->eof(f), 0);

  // After the end, a seek clears the flag and reading goes on.
  ASSERT_EQ(table->seek(f, 2, SEEK_SET), 0);
  EXPECT_EQ(table->eof(f), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '2');

  // Out of range: clamped to the entry, never into the neighbouring data.
  ASSERT_EQ(table->seek(f, -100, SEEK_CUR), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '0');
  ASSERT_EQ(table->seek(f, 1000, SEEK_SET), 0);
  char buf[8];
  EXPECT_EQ(table->read(buf, 1, 8, f), 0u);
  EXPECT_NE(table->eof(f), 0);
  ASSERT_EQ(table->seek(f, 5, SEEK_END), 0);
  EXPECT_EQ(table->read(buf, 1, 8, f), 0u);

  // An unknown origin fails and moves nothing.
  ASSERT_EQ(table->seek(f, 4, SEEK_SET), 0);
  // 7 is none of SEEK_SET, SEEK_CUR and SEEK_END. The position must stay at 4, as the next read
  // shows.
  EXPECT_NE(table->seek(f, 1, 7), 0);
  ASSERT_EQ(table->read(&b, 1, 1, f), 1u);
  EXPECT_EQ(b, '4');
  table->close(f);
}

TEST_F(PackTest, TwoPackedFilesReadAlternately) {
  mountFixture();
  void* a = open("textures/ball.bmp");
  void* b = open("ten.bin");
  std::string sa, sb;
  char c;
  // Each handle keeps its own position, even though both files come from one pack. Ten rounds read
  // all of ten.bin but leave the final "p" of the 11-byte "ball-bitmap" unread.
  for (int i = 0; i < 10; ++i) {
    if (table->read(&c, 1, 1, a) == 1) sa += c;
    if (table->read(&c, 1, 1, b) == 1) sb += c;
  }
  EXPECT_EQ(sa, "ball-bitma");
  EXPECT_EQ(sb, "0123456789");
  table->close(a);
  table->close(b);
}

TEST_F(PackTest, MountAndUnmountRestoreTheTableBitForBit) {
  // A table with entries of its own, so that "restored" cannot mean "defaults".
  table->write = [](const void*, std::size_t, std::size_t, void*) -> std::size_t { return 42; };
  table->flush = [](void*) -> int { return 7; };
  const FileFunctionTable before = *table;
  mountFixture();
  // Mounting takes over the six entries from open to seek. The other five must keep their earlier
  // values, including the two functions set above.
  EXPECT_NE(table->open, before.open);
  EXPECT_NE(table->close, before.close);
  EXPECT_NE(table->read, before.read);
  EXPECT_NE(table->gets, before.gets);
  EXPECT_NE(table->eof, before.eof);
  EXPECT_NE(table->seek, before.seek);
  EXPECT_EQ(table->exists, before.exists);
  EXPECT_EQ(table->write, before.write);
  EXPECT_EQ(table->puts, before.puts);
  EXPECT_EQ(table->flush, before.flush);
  EXPECT_EQ(table->tell, before.tell);
  // The refused mount must also leave the saved table alone. If it saved the current one, the
  // unmount below would put the pack's own functions back.
  EXPECT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 0);  // one pack at a time
  ASSERT_EQ(PackFileSystem::unmount(), 1);
  EXPECT_EQ(std::memcmp(&before, table, sizeof before), 0);
  EXPECT_EQ(PackFileSystem::unmount(), 0);
  InstallFileFunctions();
}

TEST_F(PackTest, UnmountWaitsForOpenFilesAndADoubleCloseIsHarmless) {
  mountFixture();
  void* a = open("ten.bin");
  void* b = open("readme.txt");
  ASSERT_TRUE(isPackHandle(a) && isPackHandle(b));
  EXPECT_EQ(table->close(a), 0);
  // If the second close lowered the count of open files again, the unmount below would succeed
  // while b is still in use.
  EXPECT_EQ(table->close(a), EOF);  // recognised, counted once
  char c;
  EXPECT_EQ(table->read(&c, 1, 1, a), 0u);
  // A refused unmount changes nothing: b goes on reading, and closing it lets the next unmount
  // through.
  EXPECT_EQ(PackFileSystem::unmount(), 0);  // b is still open
  EXPECT_TRUE(isPackHandle(b));
  EXPECT_EQ(table->read(&c, 1, 1, b), 1u);
  EXPECT_EQ(table->close(b), 0);
  EXPECT_EQ(PackFileSystem::unmount(), 1);
}

TEST_F(PackTest, APackedPathOpenedForWritingGoesToTheDisk) {
  mountFixture();
  // A mode that can write skips the pack, even "r+b", which also reads. That mode needs an
  // existing file, which the fixture's loose ball.bmp provides.
  for (const char* mode : {"wb", "ab", "r+b"}) {
    SCOPED_TRACE(mode);
    void* f = table->open((prefix + "textures\\ball.bmp").c_str(), mode);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(isPackHandle(f));
    table->close(f);
  }
}

TEST_F(PackTest, EmptyDirectoryMountsAndServesNothing) {
  // A pack with no entries is valid: it mounts, and lookups fall through to the disk.
  ASSERT_TRUE(packwriter::WritePack(packPath, {}));
  ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
  EXPECT_EQ(PackFileSystem::entryCount(), 0);
  void* f = open("loose.txt");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(isPackHandle(f));
  table->close(f);
  EXPECT_EQ(open("ten.bin"), nullptr);
}

TEST_F(PackTest, DirectorySizeRemainderIsIgnored) {
  packwriter::PackImage image;
  ASSERT_TRUE(packwriter::BuildPack(fixtureFiles(), {}, image));
  // The directory size is stored at byte 8 of the header, and an entry takes 64 bytes. 130 is two
  // entries and 2 bytes over, so two of the six files are counted.
  packwriter::PutU32(image.bytes, 8, 130);
  writePack(image.bytes);
  ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
  EXPECT_EQ(PackFileSystem::entryCount(), 2);
}

TEST_F(PackTest, CorruptPacksAreRefusedAndLeaveTheTableAlone) {
  packwriter::PackImage good;
  ASSERT_TRUE(packwriter::BuildPack(fixtureFiles(), {}, good));
  // Start of the first directory entry. The name fills its bytes 0 to 55, the data offset is at 56
  // and the data size at 60; the patches below rely on this layout.
  const std::size_t e0 = good.entryAt(0);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Each case changes a fresh copy of the good image, so a case has only its own damage.
  auto patched = [&](auto change) {
    std::vector<std::uint8_t> b = good.bytes;
    change(b);
    return b;
  };
  using packwriter::PutU32;
  const std::uint32_t size = static_cast<std::uint32_t>(good.bytes.size());
  // The wrapping directory offset shows why sums need care: 0xFFFFFFF0 plus six entries of 64
  // bytes is 368 in 32 bits, which looks like a place inside the file.
  Case cases[] = {
      {"wrong tag", patched([](auto& b) { b[3] = 'X'; })},
      {"shorter than the header", {'P', 'A', 'C', 'K', 0, 0}},
      {"empty file", {}},
      {"directory offset past the end", patched([&](auto& b) { PutU32(b, 4, size + 1); })},
      {"directory running past the end", patched([&](auto& b) { PutU32(b, 8, good.directorySize + 64); })},
      {"directory offset wrapping", patched([&](auto& b) { PutU32(b, 4, 0xFFFFFFF0u); })},
      {"entry data past the end", patched([&](auto& b) { PutU32(b, e0 + 60, size); })},
      {"entry offset past the end", patched([&](auto& b) {
         // With a size of 0 there is no data to overrun, so the offset needs its own check: the
         // space left, size - (size + 5), would wrap to a huge unsigned number.
         PutU32(b, e0 + 56, size + 5);
         PutU32(b, e0 + 60, 0);
       })},
      {"entry offset and size wrapping", patched([&](auto& b) {
         // In 32 bits 16 + 0xFFFFFFF8 is 8, so a check of the plain sum would accept this entry.
         PutU32(b, e0 + 56, 16);
         PutU32(b, e0 + 60, 0xFFFFFFF8u);
       })},
      {"name without terminator", patched([&](auto& b) { std::memset(b.data() + e0, 'a', 56); })},
  };
  const FileFunctionTable before = *table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writePack(c.bytes);
    EXPECT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 0);
    EXPECT_FALSE(PackFileSystem::isMounted());
    // A refused mount must not have replaced even one entry, or later file calls would go to a
    // pack that is not there.
    EXPECT_EQ(std::memcmp(&before, table, sizeof before), 0);
  }
  EXPECT_EQ(PackFileSystem::mount((dir + "/missing.pak").c_str(), prefix.c_str()), 0);
  // The unpatched image mounts.
  writePack(good.bytes);
  // Shows that the refusals above came from the patches: a base image that could not mount would
  // pass all those cases too.
  EXPECT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
}

TEST_F(PackTest, DirectoryBeforeTheDataAndSortedInputAlsoWork) {
  packwriter::PackLayout layout;
  layout.directoryFirst = true;
  layout.sortByName = true;
  ASSERT_TRUE(packwriter::WritePack(packPath, fixtureFiles(), layout));
  ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
  for (const PackSource& s : fixtureFiles()) {
    // The prefix already ends in a backslash, so a leading one in the stored name is dropped
    // before the two are joined.
    std::string name = s.name[0] == '\\' ? s.name.substr(1) : s.name;
    SCOPED_TRACE(name);
    void* f = open(name);
    ASSERT_TRUE(isPackHandle(f));
    EXPECT_EQ(readAll(table, f), std::string(s.data.begin(), s.data.end()));
    table->close(f);
  }
}

TEST_F(PackTest, ManyEntriesAreAllFoundByBinarySearch) {
  std::vector<PackSource> files;
  // Added from 299 down to 0, so the stored order is the reverse of the name order.
  for (int i = 299; i >= 0; --i) {
    char name[32];
    // Multiples of three are spelled like "\dir\file003.bin", the others like "Dir/File004.BIN".
    // Sorted by raw spelling they would fall into two groups, and a binary search for the plain
    // lower-case name would miss entries.
    std::snprintf(name, sizeof name, i % 3 ? "Dir/File%03d.BIN" : "\\dir\\file%03d.bin", i);
    files.push_back({name, packwriter::Bytes(std::to_string(i))});
  }
  ASSERT_TRUE(packwriter::WritePack(packPath, files));
  ASSERT_EQ(PackFileSystem::mount(packPath.c_str(), prefix.c_str()), 1);
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "dir\\file%03d.bin", i);
    void* f = open(name);
    ASSERT_TRUE(isPackHandle(f)) << name;
    // The contents are the entry's own number, so a search that lands on a neighbour is caught as
    // well as one that finds nothing.
    EXPECT_EQ(readAll(table, f), std::to_string(i));
    table->close(f);
  }
}

}  // namespace
