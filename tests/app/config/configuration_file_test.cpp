#include "config_fixtures.h"

#include <cstdint>

TEST(ConfigurationFile, RoundTripIsByteExact) {
  const auto path = artifact("config_roundtrip_drix.cfg");
  std::filesystem::remove(path);
  FakeChooser chooser;

  Configuration first;
  EXPECT_EQ(first.load(path.c_str(), chooser), -1);  // missing: defaults
  first.setUseEax(1);
  ASSERT_EQ(first.save(path.c_str(), chooser), 0);

  const std::vector<uint8_t> bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 540u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "DRIX");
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
  EXPECT_EQ(word(bytes, 136), 26);  // slot 0 Normal shot "Z"
  EXPECT_EQ(word(bytes, 116 + 60), kMoveKeys);
  EXPECT_EQ(word(bytes, 116 + 64), kKeyBackspace);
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
  EXPECT_EQ(readFile(path), bytes);
}

TEST(ConfigurationFile, UserSettingsSurviveSaveAndLoad) {
  const auto path = artifact("config_user_drix.cfg");
  const ConfigBytes written = encodeConfigImage(userImage());
  writeFile(path, written.data(), written.size());
  FakeChooser chooser;
  Configuration c;
  ASSERT_EQ(c.load(path.c_str(), chooser), 0);
  EXPECT_EQ(encodeConfigImage(c.image()), written);
}

TEST(ConfigurationFile, MissingOrShortFilesGiveTheDefaults) {
  const ConfigBytes good = encodeConfigImage(userImage());
  struct Case {
    const char* what;
    std::size_t size;  // bytes of the good image written; SIZE_MAX: no file
  };
  const Case cases[] = {{"missing", SIZE_MAX}, {"empty", 0}, {"539 bytes", 539}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = artifact("config_short_drix.cfg");
    std::filesystem::remove(path);
    if (c.size != SIZE_MAX) writeFile(path, good.data(), c.size);
    FakeChooser chooser;
    Configuration config;
    EXPECT_EQ(config.load(path.c_str(), chooser), -1);
    expectDefaults(config);
  }
}

TEST(ConfigurationFile, SaveFailures) {
  FakeChooser good;
  Configuration unwritable;
  EXPECT_EQ(unwritable.save(artifact("no_such_folder/drix.cfg").c_str(), good), -1);

  const auto path = artifact("config_nosave_drix.cfg");
  std::filesystem::remove(path);
  FakeChooser chooser;
  chooser.saveFails = true;
  Configuration c;
  EXPECT_EQ(c.save(path.c_str(), chooser), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
}
