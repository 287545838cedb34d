/*
 * Exercises the Win32 file calls against real files on a POSIX file system and checks both the
 * return values and the last-error codes. The fixture builds a small tree under the temp folder
 * before a test runs, and win() turns a relative Windows-shaped name into a path inside it. Wrong
 * case and backslashes are passed in on purpose, while std::filesystem looks at the same files by
 * their true host names. The last two tests use no tree and call the wildcard matcher and the
 * errno translation directly. GetLastError has to be read right after the call under test, since a
 * later call may replace it.
 */
#include "platform/win32/internal/kernel_object.h"
#include "platform/win32/windows.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
// Declared by hand rather than through a header, so the namespace and parameter types must stay
// equal to the definition's; a difference shows up only when linking.
bool WildcardMatch(const char* pattern, const char* name);
}

namespace {

namespace fs = std::filesystem;

class KernelFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two test runs apart. Tests within one process share the name, which is
    // why leftovers are removed before the tree is built.
    root_ = fs::temp_directory_path() / ("cm_kernel_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "SaveGame" / "Slot1");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // a test opens it. Each digit equals its own offset, so the text a read returns tells where it
    // started.
    std::ofstream(root_ / "SaveGame" / "Slot1" / "character.dat") << "0123456789";
    // The upper-case extension lets the find test show that *.dat ignores case on the disk side as
    // well.
    std::ofstream(root_ / "SaveGame" / "Slot1" / "Challenge.DAT") << "ab";
    std::ofstream(root_ / "SaveGame" / "Slot1" / "notes") << "";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Joins with a backslash although the root itself has forward slashes, so the calls under test
  // get paths that mix both.
  std::string win(const std::string& rel) const { return root_.string() + "\\" + rel; }
  fs::path root_;
};

// The steps share one file and run in order, each resting on what the earlier ones left. The third
// creates the file and writes 4 bytes, so the fourth finds it there and fails. The fifth opens it
// at size 4 and writes again from offset 0, so the sixth still sees 4, not 8. CREATE_ALWAYS then
// cuts it to 0.
TEST_F(KernelFilesTest, DispositionsCreateOpenAndTruncateAsOnWindows) {
  std::string path = win("SAVEGAME\\slot1\\new.dat");
  struct Step {
    DWORD disposition;
    bool opens;
    DWORD error;
    // Size right after the open and before the write; it is not looked at for a step that is
    // refused.
    ULONGLONG sizeAfter;
  } steps[] = {
      {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
      {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
      {CREATE_NEW, true, ERROR_SUCCESS, 0},
      {CREATE_NEW, false, ERROR_FILE_EXISTS, 4},
      {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 4},
      {OPEN_EXISTING, true, ERROR_SUCCESS, 4},
      {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
      {TRUNCATE_EXISTING, true, ERROR_SUCCESS, 0},
  };
  int i = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(i++);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, s.disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Checked on success too: ERROR_ALREADY_EXISTS beside a valid handle is how OPEN_ALWAYS and
    // CREATE_ALWAYS tell the caller that the file was there before.
    EXPECT_EQ(GetLastError(), s.error);
    ASSERT_EQ(h != INVALID_HANDLE_VALUE, s.opens);
    if (!s.opens) continue;
    EXPECT_EQ(GetFileSize(h, nullptr), s.sizeAfter);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "DRIX", 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_TRUE(fs::exists(root_ / "SaveGame" / "Slot1" / "new.dat"));  // created with the case given
}

// Follows the file position through one handle, so the order of the seeks and reads matters.
TEST_F(KernelFilesTest, ReadSeekTruncateAndAccess) {
  HANDLE h = CreateFileA(win("savegame/SLOT1/CHARACTER.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char buf[16] = {};
  DWORD n = 0;
  // From offset 3, four bytes are the digits 3 to 6.
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(ReadFile(h, buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "3456");
  // The file has 10 bytes, so two before the end is offset 8 and two bytes are left for the next
  // read.
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 8u);
  ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));  // end of file: success with a short count
  EXPECT_EQ(n, 2u);
  ASSERT_TRUE(ReadFile(h, buf, 16, &n, nullptr));
  EXPECT_EQ(n, 0u);
  // The position is 10 after the reads, so going back 20 would land at -10. The refused seek must
  // leave the position alone, which the query below confirms by still finding 10.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // With a high part given, distance and result are 64 bits wide. A move of 0 from the current
  // position is the way to ask where the handle stands.
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &high, FILE_CURRENT), 10u);
  EXPECT_EQ(high, 0);
  // Read-only handle: writing and truncating are refused.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);
  EXPECT_FALSE(CloseHandle(h));  // closed already
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Truncating needs write access: refused, and the file stays whole.
  EXPECT_EQ(CreateFileA(win("SaveGame\\Slot1\\character.dat").c_str(), GENERIC_READ, 0, nullptr, TRUNCATE_EXISTING, 0,
                        nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(fs::file_size(root_ / "SaveGame" / "Slot1" / "character.dat"), 10u);

  h = CreateFileA(win("SaveGame\\Slot1\\character.dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // SetEndOfFile cuts at the current position, so the seek decides the new size: 10 bytes become
  // 4.
  SetFilePointer(h, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  // GENERIC_WRITE alone does not bring read access with it.
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(h);
}

// Tells the kinds of refusal apart by their codes: a missing folder on the way gives
// ERROR_PATH_NOT_FOUND, where the test above gets ERROR_FILE_NOT_FOUND for a missing file in a
// folder that exists. A drive-letter path counts as denied, not as missing.
TEST_F(KernelFilesTest, RefusedAndMissingPathsGiveWindowsErrors) {
  struct Case {
    const char* path;
    DWORD error;
  } cases[] = {
      {"C:\\dumped.sct", ERROR_ACCESS_DENIED},
      {"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CreateFileA(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_EQ(CreateFileA(win("NoSuchFolder\\x.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(CreateFileA(win("SaveGame").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);  // a folder is not a file
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // No call handed out 0x42, so it has to be turned down as an unknown handle and not followed as
  // a pointer.
  EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x42), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A named pipe where a file should be would block an open until a writer
// comes; it is refused at once instead, in every access mode.
TEST_F(KernelFilesTest, OnlyFilesOpenAndAPipeDoesNotBlock) {
  const fs::path pipe = root_ / "SaveGame" / "pipe";
  // Mode 0600 lets the owner read and write, so the refusals below come from the kind of file and
  // not from its permissions.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The braces make the elements plain DWORDs; the list needs one common type for the loop to
  // deduce.
  for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ | GENERIC_WRITE}}) {
    for (DWORD disposition : {DWORD{OPEN_EXISTING}, DWORD{OPEN_ALWAYS}}) {
      EXPECT_EQ(CreateFileA(win("SaveGame\\pipe").c_str(), access, 0, nullptr, disposition, 0, nullptr),
                INVALID_HANDLE_VALUE)
          << access << " " << disposition;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
  }
  // A device can be opened and read on the host, but it is no regular file either.
  EXPECT_EQ(CreateFileA("/dev/null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(KernelFilesTest, FoldersAttributesAndDeletion) {
  // Masked, so other attribute bits may be set on a folder; the plain file below must give exactly
  // FILE_ATTRIBUTE_NORMAL.
  EXPECT_EQ(GetFileAttributesA(win("savegame").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesA(win("SaveGame\\Slot1\\notes").c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(win("SaveGame\\Slot9").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(CreateDirectoryA(win("SaveGame\\Slot2").c_str(), nullptr));
  // The other spelling must find the Slot2 just made. Without the case lookup a case-sensitive
  // host would make a second folder beside it.
  EXPECT_FALSE(CreateDirectoryA(win("SAVEGAME\\slot2").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Just the last component is made; a missing parent is an error and is not filled in.
  EXPECT_FALSE(CreateDirectoryA(win("Missing\\Slot2").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  EXPECT_FALSE(RemoveDirectoryA(win("SaveGame\\Slot1").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileA(win("SaveGame\\Slot1").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The second delete fails with "not found", which shows that the upper-case name removed the
  // real file.
  EXPECT_TRUE(DeleteFileA(win("SaveGame\\Slot1\\NOTES").c_str()));
  EXPECT_FALSE(DeleteFileA(win("SaveGame\\Slot1\\notes").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(RemoveDirectoryA(win("SaveGame\\Slot2").c_str()));

  // The name has to stay visible while the handle is open and vanish with the close, so the file
  // cannot be unlinked already at the open.
  HANDLE h = CreateFileA(win("SaveGame\\scratch.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs::exists(root_ / "SaveGame" / "scratch.tmp"));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(root_ / "SaveGame" / "scratch.tmp"));

  ULARGE_INTEGER avail{}, total{}, totalFree{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(win("SaveGame\\").c_str(), &avail, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
  // The space open to the caller can be smaller than the total free space, for instance when the
  // file system holds blocks back.
  EXPECT_LE(avail.QuadPart, totalFree.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExA(win("Nowhere\\").c_str(), &avail, nullptr, nullptr));
}

TEST_F(KernelFilesTest, FindListsMatchesSortedWithoutRegardToCase) {
  // Returns the names in the order the calls deliver them, since the order is part of what is
  // tested, or an empty list when nothing matches.
  auto list = [&](const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(win(pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    // Makes sure that the loop ended because the list ran out and not because of another error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  // Ignoring case, both names begin with "cha"; then "l" comes before "r", so Challenge.DAT is
  // first.
  EXPECT_EQ(list("savegame\\SLOT1\\*.dat"), (std::vector<std::string>{"Challenge.DAT", "character.dat"}));
  EXPECT_EQ(list("SaveGame\\Slot1\\*"),
            (std::vector<std::string>{".", "..", "Challenge.DAT", "character.dat", "notes"}));
  // The question mark stands for the one letter "h".
  EXPECT_EQ(list("SaveGame\\Slot1\\c?aracter.*"), std::vector<std::string>{"character.dat"});
  EXPECT_EQ(list("SaveGame\\*"), (std::vector<std::string>{".", "..", "Slot1"}));

  WIN32_FIND_DATAA fd;
  // No match in a folder that exists is "file not found"; the same pattern in a missing folder is
  // "path not found".
  EXPECT_EQ(FindFirstFileA(win("SaveGame\\Slot1\\*.sav").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA(win("Nowhere\\*.sav").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // A pattern without wildcards looks up a single file, here to read its size and attributes.
  HANDLE h = FindFirstFileA(win("SaveGame\\Slot1\\character.dat").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fd.nFileSizeLow, 10u);
  EXPECT_EQ(fd.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  // The refused CloseHandle must leave the find handle usable, or the FindClose after it would
  // fail.
  EXPECT_FALSE(CloseHandle(h));  // a find handle closes with FindClose only
  EXPECT_TRUE(FindClose(h));
}

// The rules that differ from a Unix glob are that "*.*" and "name.*" also match names without a
// dot, and that "*." matches a name without an extension. The pattern has to cover the whole name:
// "*.dat" does not match "a.dat.bak", and "a*b*c" fails on "aXbY" because no "c" is left. An empty
// pattern does not match "x".
TEST(Wildcards, WindowsRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},  {"*.*", "nodot", true},     {"*.dat", "A.DAT", true},  {"*.dat", "a.dat.bak", false},
      {"?.bin", "x.bin", true}, {"?.bin", "xy.bin", false}, {"slot*", "Slot12", true}, {"name.*", "name", true},
      {"a*b*c", "aXbYc", true}, {"a*b*c", "aXbY", false},   {"*.", "noext", true},     {"", "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ErrnoMapping, DiskFullAndExistingAndMissing) {
  using platform::kernel::ErrorFromErrno;
  EXPECT_EQ(ErrorFromErrno(ENOSPC), static_cast<DWORD>(ERROR_DISK_FULL));
  // CreateDirectoryA answers ERROR_ALREADY_EXISTS for a name that is taken, so this general
  // translation is not its final word.
  EXPECT_EQ(ErrorFromErrno(EEXIST), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ErrorFromErrno(EACCES), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ErrorFromErrno(ENOTEMPTY), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  // A missing file in an existing folder, and a file in a missing folder.
  EXPECT_EQ(ErrorFromErrno(ENOENT, "/tmp/cm-no-such-file"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // ENOENT is the same in both cases; the path given along with it is what lets the two be told
  // apart.
  EXPECT_EQ(ErrorFromErrno(ENOENT, "/tmp/cm-no-such-folder/x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

}  // namespace
