// The save manager on the real hard-disk device, in a folder of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/storage/storage_device.h"
#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/save_manager.h"
#include "engine/plugins/random.h"
#include "game/sim/game_rules.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own temporary folder with a real device and a save manager bound to it. The
// engine part is set up first and torn down last.
class HardDiskSaves : public test_support::EngineFixture {
 protected:
  void attachPlugins() override { AttachRandomPlugin(); }
  void SetUp() override {
    EngineFixture::SetUp();
    std::string templ = (fs::temp_directory_path() / "cm-saves-XXXXXX").string();
    // A failure here skips the test body, but TearDown still runs; dir is then empty and nothing
    // is removed.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir = templ;
    ASSERT_EQ(disk.init((dir + "/").c_str()), 0);
    saves.bind(&disk, disk.deviceId());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
    EngineFixture::TearDown();
  }
  std::string dir;
  HardDiskStorage disk;
  SaveManager saves;
};

TEST_F(HardDiskSaves, EightProfilesAndTheSettingsRoundTrip) {
  ASSERT_EQ(saves.beginAccess(), 0);
  NameGenerator names;
  std::unique_ptr<RankingList> worlds[SaveManager::kSlots];
  CharacterRecord characters[SaveManager::kSlots];
  CareerImage career;
  // Every slot gets different content, so a slot mixed up with another shows. Slot 3 has list seed
  // 103, money 3000, predefined player 6 and career byte 4. The career image is shared and keeps
  // its earlier bytes, so slot 2 is saved with 1, 2 and 3 at its start.
  for (int slot = 0; slot < SaveManager::kSlots; ++slot) {
    worlds[slot] = std::make_unique<RankingList>();
    worlds[slot]->attach(&names, nullptr);
    worlds[slot]->generate(100 + slot);
    characters[slot].reset();
    characters[slot].setMoney(1000 * slot);
    characters[slot].setAttributes(GetPredefinedPlayer(slot * 2));
    career.bytes[slot] = static_cast<std::uint8_t>(slot + 1);
    ASSERT_EQ(saves.saveProfile(slot, &characters[slot], &career, worlds[slot].get()), 0) << slot;
  }
  for (int slot = 0; slot < SaveManager::kSlots; ++slot) {
    EXPECT_FALSE(saves.isSlotEmpty(slot));
    EXPECT_EQ(fs::file_size(dir + "/SaveGame/" + SaveManager::slotName(slot) + "/character.dat"), 240u);
    // Loading goes into fresh objects, so equality cannot come from values left by the save.
    CharacterRecord c;
    CareerImage k;
    auto r = std::make_unique<RankingList>();
    r->attach(&names, nullptr);
    ASSERT_EQ(saves.loadProfile(slot, &c, &k, r.get()), 0) << slot;
    EXPECT_EQ(c, characters[slot]);
    EXPECT_EQ(*r, *worlds[slot]);
    EXPECT_EQ(k.bytes[slot], slot + 1);
  }
  // Exactly three entries: a finished save leaves no working files beside the profile's own.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/SaveGame/3"), fs::directory_iterator{}), 3);

  GameRules rules;
  rules.setSets(3);
  SoundOptions sound;
  sound.setEffectsVolume(12);
  ScreenOffset screen;
  ControlOptions controls;
  controls.setAssignment(3, 1);
  StadiumLocks locks;
  locks.unlock(20);
  ASSERT_EQ(saves.saveOptions(rules, sound, screen, controls, locks), 0);
  // Fresh option objects receive the load; the changed fields, 12 for the volume among them, can
  // then only come from the file.
  GameRules rules2;
  SoundOptions sound2;
  ControlOptions controls2;
  StadiumLocks locks2;
  ASSERT_EQ(saves.loadOptions(rules2, sound2, screen, controls2, locks2), 0);
  EXPECT_EQ(rules2, rules);
  EXPECT_EQ(sound2.effectsVolume, 12);
  EXPECT_EQ(controls2.assignments, controls.assignments);
  EXPECT_EQ(locks2.flags, locks.flags);
  EXPECT_EQ(fs::file_size(dir + "/SaveGame/Settings/game.dat"), 20u);
  EXPECT_EQ(saves.deleteProfile(4), 0);
  EXPECT_TRUE(saves.isSlotEmpty(4));
  EXPECT_EQ(saves.endAccess(), 0);
}

}  // namespace
