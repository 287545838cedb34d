// The one way saved data is read and written: eight profile slots "1".."8"
// of three files each and the "Settings" folder of options, on the save
// storage device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class StorageDevice;
class RankingList;
struct CharacterRecord;
struct GameRules;
struct SoundOptions;
struct ScreenOffset;
struct ControlOptions;
struct StadiumLocks;

// The career profile's image, kept as it is.
struct CareerImage {
  static constexpr std::size_t kFileBytes = 2080;
  std::array<std::uint8_t, kFileBytes> bytes{};
  bool operator==(const CareerImage&) const = default;
};

class SaveManager {
 public:
  static constexpr int kSlots = 8;
  static constexpr std::uint64_t kBlockBytes = 1048576;
  static constexpr int kBlocksForSave = 6;

  void bind(StorageDevice* device, int deviceId) {
    device_ = device;
    deviceId_ = deviceId;
  }

  int beginAccess();
  int endAccess();

  // Reads into the caller's records only when every file read and checked;
  // a failed read leaves them as they were. Fails too while an interrupted
  // save cannot be finished, as the files are then partly old, partly new.
  int loadProfile(int slot, CharacterRecord* character, CareerImage* challenge, RankingList* ranking);
  // With all three records the profile changes as a whole: the files are
  // written under temporary names and then renamed, and a save cut short
  // after its last temporary file is finished by the next load.
  int saveProfile(int slot, const CharacterRecord* character, const CareerImage* challenge, const RankingList* ranking);
  int deleteProfile(int slot);
  bool isSlotEmpty(int slot);
  // A character record written and read back in a folder of its own, beside
  // the slots and never one of them, which is removed again: 0 when the
  // bytes came back as written (readBack gets the record when it is one the
  // career accepts), -1 otherwise.
  static constexpr const char* kScratchFolder = "Scratch";
  int roundTripScratch(const CharacterRecord& record, CharacterRecord* readBack);
  int profileTitle(int slot, char16_t* out);

  int freeBlocks();
  bool hasRoomForSave() { return freeBlocks() >= kBlocksForSave; }

  // -1 when the folder or any of sound, screen, controls and stadium
  // failed; 1 when only "game.dat" failed; else 0.
  int loadOptions(GameRules& rules, SoundOptions& sound, ScreenOffset& screen, ControlOptions& controls,
                  StadiumLocks& locks);
  int saveOptions(const GameRules& rules, const SoundOptions& sound, const ScreenOffset& screen,
                  const ControlOptions& controls, const StadiumLocks& locks);
  int saveStadiumLocks(const StadiumLocks& locks);
  // At start-up: the defaults, then the stored options; options that do not
  // load whole are written again as the defaults.
  void loadSettingsAtBoot(GameRules& rules, SoundOptions& sound, ScreenOffset& screen, ControlOptions& controls,
                          StadiumLocks& locks);

  // Memory units: this device has none.
  bool isDeviceReady();
  bool isUnitPresent(int) { return false; }
  int unitFreeBlocks(int) { return -1; }
  const char* unitName(int) { return nullptr; }
  int loadFromUnit(int, CharacterRecord*) { return -1; }
  int transferToUnit(int, int) { return -1; }
  int openStorageManager(int, int) { return -1; }

  static const char* slotName(int slot);

 private:
  bool finishInterruptedSave();
  StorageDevice* device_ = nullptr;
  int deviceId_ = 0;
};
