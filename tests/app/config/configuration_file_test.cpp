/*
 * Checks the configuration on disk: the exact byte layout, what loading does with absent or
 * unusable files, and what saving leaves behind when it fails. The tests write or damage a file
 * under the artifact folder, run load or save through a fake display chooser, and read the raw
 * bytes back. Paths are cleared before use because leftovers from an earlier run would change the
 * result. One test lowers a process-wide limit and has to put it back before going on.
 */
#include "config_fixtures.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

TEST(ConfigurationFile, RoundTripIsByteExact) {
  const auto path = artifact("config_roundtrip_drix.cfg");
  std::filesystem::remove(path);
  FakeChooser chooser;

  Configuration first;
  // The failed load still matters: it fills in the default mapping and port that the save below
  // writes out.
  EXPECT_EQ(first.load(path.c_str(), chooser), -1);  // missing: defaults
  first.setUseEax(1);
  ASSERT_EQ(first.save(path.c_str(), chooser), 0);

  const std::vector<uint8_t> bytes = readFile(path);
  // The size is 116 bytes up to the slots, 6 slots of 17 words (408 bytes), and 4 port words: 116
  // + 408 + 16 = 540.
  ASSERT_EQ(bytes.size(), 540u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DRIX");
  // The version 0x33002 that the fake chooser supplied, lowest byte first.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<uint8_t>{0x02, 0x30, 0x03, 0x00}));
  EXPECT_EQ(word(bytes, 8), 1);   // adapter
  EXPECT_EQ(word(bytes, 12), 3);  // mode
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[16]), "Test adapter");
  EXPECT_EQ(word(bytes, 96), 640);
  EXPECT_EQ(word(bytes, 100), 480);
  EXPECT_EQ(word(bytes, 104), 32);
  EXPECT_EQ(word(bytes, 108), 1);
  EXPECT_EQ(word(bytes, 112), 1);  // EAX
  EXPECT_EQ(word(bytes, 116), 0);
  // Slot 0 starts at 116 and the Normal shot is its word 5, so 116 + 5 * 4 = 136.
  EXPECT_EQ(word(bytes, 136), 26);  // slot 0 Normal shot "Z"
  EXPECT_EQ(word(bytes, 116 + 60), kMoveKeys);
  EXPECT_EQ(word(bytes, 116 + 64), kKeyBackspace);
  // One slot further on, 68 bytes, the same word 5 lies at 204.
  EXPECT_EQ(word(bytes, 116 + 68 + 20), -1);  // slot 1 undefined
  EXPECT_EQ(word(bytes, 524), 1);
  EXPECT_EQ(word(bytes, 528), 0);
  EXPECT_EQ(word(bytes, 532), 0);
  EXPECT_EQ(word(bytes, 536), 0);

  Configuration second;
  FakeChooser reader;
  EXPECT_EQ(second.load(path.c_str(), reader), 0);
  EXPECT_TRUE(second.isLoaded());
  EXPECT_EQ(reader.restored.adapter, 1);
  EXPECT_EQ(reader.restored.mode, 3);
  EXPECT_EQ(second.useEax(), 1);
  ASSERT_EQ(second.save(path.c_str(), chooser), 0);
  // Saving over the existing file must neither append nor alter anything, as the chooser hands out
  // the same display choice again.
  EXPECT_EQ(readFile(path), bytes);
}

TEST(ConfigurationFile, UserSettingsSurviveSaveAndLoad) {
  const auto path = artifact("config_user_drix.cfg");
  const ConfigBytes written = encodeConfigImage(userImage());
  writeFile(path, written.data(), written.size());
  FakeChooser chooser;
  Configuration c;
  ASSERT_EQ(c.load(path.c_str(), chooser), 0);
  // The display part survives as well because a load keeps what was read, whatever the chooser
  // does with it.
  EXPECT_EQ(encodeConfigImage(c.image()), written);
}

TEST(ConfigurationFile, MissingOrShortFilesGiveTheDefaults) {
  const ConfigBytes good = encodeConfigImage(userImage());
  struct Case {
    const char* what;
    // Sizes at the very top of the range serve as markers, as no test file could be that long.
    std::size_t size;  // bytes of the good image written; SIZE_MAX: no file
  };
  // A named pipe or a folder in its place must not hold the start.
  constexpr std::size_t kPipe = SIZE_MAX - 1, kFolder = SIZE_MAX - 2;
  const Case cases[] = {
      {"missing", SIZE_MAX}, {"empty", 0}, {"539 bytes", 539}, {"named pipe", kPipe}, {"folder", kFolder}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = artifact("config_short_drix.cfg");
    // A folder may stand at this path after an interrupted run, and remove_all clears a folder as
    // well as a file or pipe.
    std::filesystem::remove_all(path);
    if (c.size == kPipe)
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (c.size == kFolder)
      std::filesystem::create_directory(path);
    else if (c.size != SIZE_MAX)
      writeFile(path, good.data(), c.size);
    FakeChooser chooser;
    Configuration config;
    EXPECT_EQ(config.load(path.c_str(), chooser), -1);
    expectDefaults(config);
    std::filesystem::remove_all(path);
  }
}

// The file-size limit stops the write part-way, as a full disk would: the
// settings saved before must still load, and nothing else stays beside them.
TEST(ConfigurationFile, ASaveStoppedPartWayKeepsThePreviousSettings) {
  const auto folder = artifact("config_cut");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto path = folder / "drix.cfg";
  const ConfigBytes before = encodeConfigImage(userImage());
  writeFile(path, before.data(), before.size());

  FakeChooser chooser;
  Configuration c;
  ASSERT_EQ(c.load(path.c_str(), chooser), 0);
  // Changes one setting, so that the new contents differ from the old and a partial overwrite
  // could not go unnoticed.
  c.setUseEax(0);
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that save
  // can report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 100 bytes is well short of the 540 needed. Only the soft limit is lowered, so it can be raised
  // again afterwards.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = c.save(path.c_str(), chooser);
  // Limit and handler go back before the first check, since later file writes in this process
  // would otherwise be cut off too.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(readFile(path), std::vector<uint8_t>(before.begin(), before.end()));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A temporary file left in the folder would appear here as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"drix.cfg"});
  std::filesystem::remove_all(folder);
}

TEST(ConfigurationFile, SaveFailures) {
  FakeChooser good;
  Configuration unwritable;
  // The parent folder does not exist, because artifact creates just the base folder.
  EXPECT_EQ(unwritable.save(artifact("no_such_folder/drix.cfg").c_str(), good), -1);

  const auto path = artifact("config_nosave_drix.cfg");
  std::filesystem::remove(path);
  FakeChooser chooser;
  chooser.saveFails = true;
  Configuration c;
  EXPECT_EQ(c.save(path.c_str(), chooser), -1);
  // When the chooser has no choice to give, save must not leave even an empty file.
  EXPECT_FALSE(std::filesystem::exists(path));
}
