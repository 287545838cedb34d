/*
 * Exercises the hard disk save device against a real temporary folder, checking both its return
 * codes and the files it leaves. The device is given a program folder by init, creates the
 * SaveGame root in mount, and then serves two kinds of file: root files, addressed by device id,
 * and files in the one current folder, which createFolder or openFolder selects and closeFolder
 * lets go. Failing and killed writes are provoked with the process file-size limit. The closing
 * tests cover the file move call and the static device.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/storage/storage_device.h"
#include "platform/win32/winbase.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder and a device that is initialised but not mounted, so tests that
// need the root call mount themselves.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable string. The finished
    // name is then copied to dir.
    std::string templ = (fs::temp_directory_path() / "cm-storage-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    ASSERT_EQ(disk.init((dir + "/").c_str()), 0);
    id = disk.deviceId();
  }
  void TearDown() override {
    // The error_code overload reports a failed clean-up through ec instead of throwing out of
    // TearDown.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Reads a file with the standard library, past the device, so that a check does not depend on
  // the code it tests. A missing file gives an empty string.
  std::string slurp(const std::string& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The host path of the folder that root() names with a trailing backslash.
  std::string saves() const { return dir + "/SaveGame"; }
  // The names in a folder, sorted.
  static std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir;
  HardDiskStorage disk;
  int id = 0;
};

TEST_F(StorageTest, MountCreatesTheRootAndFailsWhenItCannot) {
  // init alone opens the device and sets its root; the folder on disk comes with mount.
  EXPECT_TRUE(disk.isOpen());
  EXPECT_FALSE(disk.isMounted());
  EXPECT_EQ(disk.root(), dir + "/SaveGame\\");
  ASSERT_EQ(disk.mount(), 0);
  EXPECT_TRUE(disk.isMounted());
  EXPECT_TRUE(fs::is_directory(saves()));
  EXPECT_EQ(disk.mount(), 0);  // an existing root is no error
  EXPECT_EQ(disk.unmount(), 0);
  EXPECT_FALSE(disk.isMounted());

  // A program "folder" that is a file: the root cannot be made.
  std::ofstream(dir + "/plain") << "x";
  // Its root would lie beneath a regular file, where no folder can be made, so mount has to fail
  // and leave the device unmounted.
  HardDiskStorage blocked;
  blocked.init((dir + "/plain/").c_str());
  EXPECT_EQ(blocked.mount(), -1);
  EXPECT_FALSE(blocked.isMounted());
}

TEST_F(StorageTest, DeviceIdentityNameAndCapacity) {
  EXPECT_TRUE(disk.isDevice(id));
  EXPECT_TRUE(disk.isDevice(id | 0x100));  // the low byte counts
  EXPECT_FALSE(disk.isDevice(id + 1));
  EXPECT_STREQ(disk.deviceName(id), "Hard disk");
  // An unknown device has no name, yet capacity below answers with the same number for it.
  EXPECT_EQ(disk.deviceName('Q'), nullptr);
  EXPECT_EQ(disk.capacity(id), 1048576u);
  EXPECT_EQ(disk.capacity('Q'), 1048576u);
  char root[4];
  // The root comes back twice: as the four bytes letter, colon, backslash and terminator in the
  // buffer, and as the same four bytes packed in the returned int. The memcmp compares the two in
  // memory order.
  const int packed = disk.deviceRoot(id, root);
  EXPECT_EQ(root[0], static_cast<char>(id));
  EXPECT_STREQ(root + 1, ":\\");
  EXPECT_EQ(std::memcmp(&packed, root, 4), 0);
  EXPECT_FALSE(disk.query10(0, 0, 0));
  EXPECT_FALSE(disk.query15(0, 0, 0, 0));
  EXPECT_FALSE(disk.folderTitle(id, 0, root));
}

TEST_F(StorageTest, SpaceReportsTheFileSystemOfTheSaves) {
  ASSERT_EQ(disk.mount(), 0);
  std::uint64_t total = 0, used = 0, free = 0;
  ASSERT_EQ(disk.space(id, &total, &used, &free), 0);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  EXPECT_EQ(used, total - free);
  EXPECT_EQ(disk.space('Q', &total, &used, &free), -1);
}

TEST_F(StorageTest, RootFilesRoundTrip) {
  ASSERT_EQ(disk.mount(), 0);
  const char data[] = "settings bytes";
  // sizeof counts the terminating zero, so 15 bytes are stored for 14 characters and the copy read
  // back can be compared as a C string.
  ASSERT_EQ(disk.writeFile(id, "game.dat", data, sizeof data), 0);
  EXPECT_TRUE(disk.fileExists(id, "game.dat"));
  // Lookups take wildcards and ignore case, so this pattern finds game.dat.
  EXPECT_TRUE(disk.fileExists(id, "GAME.*"));
  EXPECT_FALSE(disk.fileExists(id, "sound.dat"));
  char back[sizeof data] = {};
  ASSERT_EQ(disk.readFile(id, "game.dat", back, sizeof back), 0);
  EXPECT_STREQ(back, data);
  // A longer file is accepted; a shorter one is a failure that leaves the buffer alone.
  char part[4] = {};
  // Asks for 4 of the 15 stored bytes, which is allowed and gives the first four.
  EXPECT_EQ(disk.readFile(id, "game.dat", part, 4), 0);
  EXPECT_EQ(std::string(part, 4), "sett");
  char big[64];
  std::memset(big, '#', sizeof big);
  // 64 bytes are more than the file holds. The '#' filling shows whether a failed read wrote to
  // the buffer.
  EXPECT_EQ(disk.readFile(id, "game.dat", big, sizeof big), -1);
  EXPECT_EQ(std::string(big, sizeof big), std::string(sizeof big, '#'));
  EXPECT_EQ(disk.readFile(id, "missing.dat", back, 1), -1);
  // A size far beyond the file fails without a buffer of that size being made.
  EXPECT_EQ(disk.readFile(id, "game.dat", back, 0xFFFFFFFFu), -1);
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(saves()), {}), 1);

  EXPECT_FALSE(disk.deleteFile(id, "game.dat"));  // false on success
  EXPECT_TRUE(disk.deleteFile(id, "game.dat"));
  EXPECT_FALSE(disk.fileExists(id, "game.dat"));
}

TEST_F(StorageTest, AWriteThatFailsHalfWayLeavesThePreviousFileIntact) {
  ASSERT_EQ(disk.mount(), 0);
  const std::string old = "previous save";
  ASSERT_EQ(disk.writeFile(id, "big.dat", old.data(), static_cast<std::uint32_t>(old.size())), 0);
  // 256 KiB is four times the limit set below, so the write cannot finish.
  std::vector<char> huge(256 * 1024, 'n');

  // The file-size limit makes the write stop part-way, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write call returns an error that the device can handle.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = disk.writeFile(id, "big.dat", huge.data(), static_cast<std::uint32_t>(huge.size()));
  // Makes "1" the current folder, which writeFolderFile needs for its target.
  disk.createFolder(id, "1", 0);
  const int folderResult = disk.writeFolderFile("big.dat", huge.data(), static_cast<std::uint32_t>(huge.size()));
  // The limit and the signal handler belong to the whole process, so both are put back before any
  // check can end the test.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(folderResult, -1);
  EXPECT_EQ(slurp(saves() + "/big.dat"), old);
  EXPECT_EQ(entries(saves()), (std::vector<std::string>{"1", "big.dat"})) << "no partial file stays";
  EXPECT_EQ(entries(saves() + "/1"), std::vector<std::string>{});
}

// A write killed part-way (here by the file-size limit's signal, as by a
// crash or kill -9) leaves a partial file that no lookup finds and that goes
// when its folder is next opened.
TEST_F(StorageTest, PartialFilesOfAKilledWriteAreNeverFoundAndGoWhenTheFolderOpens) {
  ASSERT_EQ(disk.mount(), 0);
  ASSERT_EQ(disk.createFolder(id, "slot", 0), 0);
  // createFolder leaves the new folder current. It is closed here so that openFolder can be used
  // later in the test.
  disk.closeFolder();
  const std::string root = dir + "/";
  // The first pass cuts a write in the root, the second one in "slot".
  for (bool inFolder : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HardDiskStorage writer;
      writer.init(root.c_str());
      // The child opens the folder but does not mount: a mount clears the partial files of the
      // root, and the one from the first pass is still to be counted.
      if (inFolder) writer.openFolder(writer.deviceId(), "slot", true);
      struct rlimit small {
        4096, RLIM_INFINITY
      };
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &small);
      // Restores the default action, so the write is killed when it passes 4096 of its 65536
      // bytes.
      std::signal(SIGXFSZ, SIG_DFL);
      std::vector<char> huge(64 * 1024, 'n');
      if (inFolder)
        writer.writeFolderFile("game.dat", huge.data(), static_cast<std::uint32_t>(huge.size()));
      else
        writer.writeFile(writer.deviceId(), "game.dat", huge.data(), static_cast<std::uint32_t>(huge.size()));
      // Reached only if the write was not cut. _exit ends the child without running the parent's
      // test clean-up, and the parent then sees a normal exit and fails its check.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not cut";
  }
  // The two entries are "slot" and one partial file.
  ASSERT_EQ(entries(saves()).size(), 2u) << "the killed write left its partial file";
  ASSERT_EQ(entries(saves() + "/slot").size(), 1u);

  EXPECT_FALSE(disk.fileExists(id, "*.dat"));
  EXPECT_FALSE(disk.fileExists(id, "*game*"));
  // An empty name with prefix matching fits any folder, so "slot" is opened, and opening it
  // removes the partial file inside.
  EXPECT_EQ(disk.openFolder(id, "", false), 0) << "the partial file is no folder either";
  EXPECT_EQ(disk.currentFolder(), disk.root() + "slot\\");
  EXPECT_EQ(entries(saves() + "/slot"), std::vector<std::string>{});
  disk.closeFolder();
  // The second mount does the same for the root, leaving just the folder.
  ASSERT_EQ(disk.mount(), 0);
  EXPECT_EQ(entries(saves()), std::vector<std::string>{"slot"});
}

TEST_F(StorageTest, ASaveNamedLikeAnotherSavesTemporaryFileKeepsItsBytes) {
  ASSERT_EQ(disk.mount(), 0);
  // Each of these is a likely name for a temporary file of "x". If writing "x" went through such a
  // name, the other save would be overwritten or renamed away.
  for (const char* other : {"x.tmp", "x.new", "x~"}) {
    ASSERT_EQ(disk.writeFile(id, other, "mine", 4), 0) << other;
    ASSERT_EQ(disk.writeFile(id, "x", "theirs", 6), 0) << other;
    char back[4] = {};
    ASSERT_EQ(disk.readFile(id, other, back, 4), 0) << other;
    EXPECT_EQ(std::string(back, 4), "mine") << other;
  }
}

// Names come from the game's saved data: none may reach outside the save folder.
TEST_F(StorageTest, NamesThatLeaveTheirFolderAreRefused) {
  ASSERT_EQ(disk.mount(), 0);
  ASSERT_EQ(disk.writeFile(id, "inside", "x", 1), 0);
  fs::create_directory(dir + "/outside");
  std::ofstream(dir + "/outside/file") << "x";
  // Covers parent references, both kinds of separator, absolute paths and drive prefixes. Some
  // lead to a folder and file that do exist, so a refusal cannot be mistaken for a missing target.
  const char* names[] = {"..",   ".",   "..\\escape", "../escape",         "a\\b",       "a/b", "\\abs",
                         "/tmp", "C:x", "c:\\x",      "..\\outside\\file", "..\\outside"};
  char buffer[1] = {};
  for (const char* name : names) {
    EXPECT_EQ(disk.writeFile(id, name, "x", 1), -1) << name;
    EXPECT_EQ(disk.readFile(id, name, buffer, 1), -1) << name;
    EXPECT_FALSE(disk.fileExists(id, name)) << name;
    EXPECT_TRUE(disk.deleteFile(id, name)) << name << " (true is a failure)";
    EXPECT_FALSE(disk.folderExists(id, name, true)) << name;
    EXPECT_FALSE(disk.deleteFolders(id, name, true)) << name;
    EXPECT_FALSE(disk.deleteFolders(id, name, false)) << name;
    EXPECT_EQ(disk.openFolder(id, name, true), -1) << name;
    EXPECT_EQ(disk.createFolder(id, name, 0), -1) << name;
    // Should one of the calls above wrongly succeed, its folder would stay current and make the
    // later opens fail for another reason.
    disk.closeFolder();
  }
  // With a folder current, a -1 below comes from the name and not from the lack of a folder.
  ASSERT_EQ(disk.createFolder(id, "slot", 0), 0);
  for (const char* name : names) {
    EXPECT_EQ(disk.writeFolderFile(name, "x", 1), -1) << name;
    EXPECT_EQ(disk.readFolderFile(name, buffer, 1), -1) << name;
  }
  // Compares complete listings, so a stray file or a deletion anywhere in the tree shows.
  EXPECT_EQ(entries(dir), (std::vector<std::string>{"SaveGame", "outside"}));
  EXPECT_EQ(entries(saves()), (std::vector<std::string>{"inside", "slot"}));
  EXPECT_EQ(entries(dir + "/outside"), std::vector<std::string>{"file"});
}

TEST_F(StorageTest, CurrentFolderRules) {
  ASSERT_EQ(disk.mount(), 0);
  EXPECT_FALSE(disk.hasFolder());
  EXPECT_EQ(disk.writeFolderFile("x.dat", "x", 1), -1);  // no folder is current
  char c;
  EXPECT_EQ(disk.readFolderFile("x.dat", &c, 1), -1);

  ASSERT_EQ(disk.createFolder(id, "Settings", 0), 0);
  EXPECT_TRUE(disk.hasFolder());
  EXPECT_EQ(disk.currentFolder(), disk.root() + "Settings\\");
  EXPECT_EQ(disk.createFolder(id, "1", 0), -1);  // one at a time
  // Even the folder that is already current cannot be opened again before closeFolder, and the
  // failed call leaves it current.
  EXPECT_EQ(disk.openFolder(id, "Settings", true), -1);
  EXPECT_EQ(disk.currentFolder(), disk.root() + "Settings\\");
  ASSERT_EQ(disk.writeFolderFile("sound.dat", "vol", 3), 0);
  EXPECT_EQ(disk.closeFolder(), 0);
  EXPECT_FALSE(disk.hasFolder());
  EXPECT_EQ(slurp(saves() + "/Settings/sound.dat"), "vol");

  ASSERT_EQ(disk.createFolder(id, "Settings", 0), 0);  // an existing folder is taken
  disk.closeFolder();
  // Without the exact flag a name matches as a prefix, so "Sett" opens "Settings", and
  // currentFolder gives the full name found.
  ASSERT_EQ(disk.openFolder(id, "Sett", false), 0);
  EXPECT_EQ(disk.currentFolder(), disk.root() + "Settings\\");
  char back[3];
  ASSERT_EQ(disk.readFolderFile("sound.dat", back, 3), 0);
  EXPECT_EQ(std::string(back, 3), "vol");
  disk.closeFolder();
  EXPECT_EQ(disk.openFolder(id, "Sett", true), -1);
  EXPECT_EQ(disk.openFolder(id, "2", false), -1);
  EXPECT_FALSE(disk.hasFolder());
}

TEST_F(StorageTest, FolderFilesAreRenamedOverOthersAndDeleted) {
  ASSERT_EQ(disk.mount(), 0);
  EXPECT_EQ(disk.renameFolderFile("a", "b"), -1);  // no folder is current
  ASSERT_EQ(disk.createFolder(id, "1", 0), 0);
  ASSERT_EQ(disk.writeFolderFile("new.tmp", "new", 3), 0);
  ASSERT_EQ(disk.writeFolderFile("old.dat", "old", 3), 0);
  // The rename replaces an existing target, so a new file can be written beside the old one and
  // then take its place.
  ASSERT_EQ(disk.renameFolderFile("new.tmp", "old.dat"), 0);
  EXPECT_EQ(slurp(saves() + "/1/old.dat"), "new");
  EXPECT_FALSE(fs::exists(saves() + "/1/new.tmp"));
  EXPECT_EQ(disk.renameFolderFile("new.tmp", "old.dat"), -1);  // gone
  EXPECT_EQ(disk.deleteFolderFile("old.dat"), 0);
  EXPECT_FALSE(fs::exists(saves() + "/1/old.dat"));
  EXPECT_EQ(disk.deleteFolderFile("old.dat"), -1);
  disk.closeFolder();
}

TEST_F(StorageTest, PrefixAndExactFolderMatching) {
  ASSERT_EQ(disk.mount(), 0);
  for (const char* name : {"1", "Settings"}) {
    ASSERT_EQ(disk.createFolder(id, name, 0), 0);
    disk.closeFolder();
  }
  ASSERT_EQ(disk.writeFile(id, "Setup.txt", "f", 1), 0);  // a file is not a folder
  // Exact matching compares the whole name but ignores case, so "settings" is found. "Setu" fits
  // only Setup.txt, which is a file and does not count.
  struct Case {
    const char* name;
    bool exact;
    bool found;
  } cases[] = {
      {"Settings", true, true}, {"Settings", false, true},  {"Sett", false, true},
      {"Sett", true, false},    {"settings", true, true},   {"1", true, true},
      {"2", false, false},      {"Setup.txt", true, false}, {"Setu", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.exact ? " exact" : " prefix"));
    EXPECT_EQ(disk.folderExists(id, c.name, c.exact), c.found);
  }
}

TEST_F(StorageTest, DeleteFoldersRemovesThemWithTheirFiles) {
  ASSERT_EQ(disk.mount(), 0);
  // "10" starts with "1", so the prefix delete takes both, while "2" has to survive it.
  for (const char* name : {"1", "10", "2"}) {
    ASSERT_EQ(disk.createFolder(id, name, 0), 0);
    ASSERT_EQ(disk.writeFolderFile("character.dat", "c", 1), 0);
    // A name without a dot must be deleted too, since a folder that still holds a file cannot be
    // removed.
    ASSERT_EQ(disk.writeFolderFile("noextension", "n", 1), 0);
    disk.closeFolder();
  }
  // What a write killed in that folder left behind goes with it.
  std::ofstream(saves() + "/10/.~partial-character.dat") << "cut";
  // True means at least one folder was deleted. The same call further down finds none and gives
  // false.
  EXPECT_TRUE(disk.deleteFolders(id, "1", false));  // "1" and "10"
  EXPECT_FALSE(fs::exists(saves() + "/1"));
  EXPECT_FALSE(fs::exists(saves() + "/10"));
  EXPECT_TRUE(fs::exists(saves() + "/2/character.dat"));
  EXPECT_FALSE(disk.deleteFolders(id, "1", false));  // nothing matched
  EXPECT_TRUE(disk.deleteFolders(id, "2", true));
  EXPECT_FALSE(disk.folderExists(id, "2", true));
  // A folder that does not exist counts as deleted.
  EXPECT_EQ(DeleteFolderWithFiles(saves() + "\\gone"), 0);
}

TEST_F(StorageTest, AnEmptyPatternNeverReachesBeyondTheRoot) {
  // "*" also matches "." and ".."; deleting those would empty the program's folder.
  ASSERT_EQ(disk.mount(), 0);
  // Lies beside SaveGame, one level above the root, where a delete that followed ".." would reach
  // it.
  std::ofstream(dir + "/courtmarch") << "program";
  ASSERT_EQ(disk.createFolder(id, "3", 0), 0);
  disk.closeFolder();
  // The empty prefix matches "3", which is deleted; the root itself stays.
  EXPECT_TRUE(disk.deleteFolders(id, "", false));
  EXPECT_TRUE(fs::exists(dir + "/courtmarch"));
  EXPECT_TRUE(fs::is_directory(saves()));
  EXPECT_FALSE(disk.folderExists(id, "", false));
  EXPECT_EQ(disk.openFolder(id, "", false), -1);
}

TEST_F(StorageTest, MoveFileExReplacesOnlyWhenAsked) {
  std::ofstream(dir + "/a") << "new";
  std::ofstream(dir + "/b") << "old";
  // The source was created as "a" but is named with a backslash and a capital, so the call also
  // has to resolve Windows-style paths. Without the replace flag an existing target makes it fail
  // and keeps both files.
  EXPECT_FALSE(MoveFileExA((dir + "\\A").c_str(), (dir + "\\b").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(slurp(dir + "/b"), "old");
  EXPECT_TRUE(MoveFileExA((dir + "\\A").c_str(), (dir + "\\B").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(slurp(dir + "/b"), "new");
  EXPECT_FALSE(fs::exists(dir + "/a"));
  EXPECT_FALSE(MoveFileExA((dir + "/a").c_str(), (dir + "/c").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  fs::create_directory(dir + "/folder");
  // The replace flag covers files only: a folder as the target is refused and stays.
  EXPECT_FALSE(MoveFileExA((dir + "/b").c_str(), (dir + "/folder").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(fs::is_directory(dir + "/folder"));
}

TEST(StorageDeviceTest, TheStaticDeviceIsOpenAndRootedNextToTheProgram) {
  StorageDevice* device = GetStorageDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device, GetStorageDevice());
  auto* disk = static_cast<HardDiskStorage*>(device);
  EXPECT_TRUE(disk->isOpen());
  // On Linux /proc/self/exe links to the running program, which gives the expected folder whatever
  // the working directory is.
  const std::string exe = fs::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(disk->root(), exe + "/SaveGame\\");
  EXPECT_STREQ(device->deviceName(disk->deviceId()), "Hard disk");
}

}  // namespace
