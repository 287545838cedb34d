#include "career/save_manager.h"

#include <climits>
#include <memory>
#include <span>
#include <vector>

#include "career/character_record.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "game/sim/game_rules.h"
#include "save_storage.h"

namespace {

constexpr const char* kSlotNames[SaveManager::kSlots] = {"1", "2", "3", "4", "5", "6", "7", "8"};
constexpr const char* kSettings = "Settings";

// A file of a save that changes as a whole: written under its temporary
// name first, then renamed.
struct CommitFile {
  const char* name;
  const char* temporary;
  std::uint32_t bytes;
};
constexpr CommitFile kProfileFiles[3] = {
    {"character.dat", "character.new", CharacterRecord::kFileBytes},
    {"challenge.dat", "challenge.new", CareerImage::kFileBytes},
    {"rankinglist.dat", "rankinglist.new", RankingList::kFileBytes},
};
constexpr CommitFile kSettingsFiles[4] = {
    {GameRules::kFileName, "game.new", GameRules::kFileBytes},
    {SoundOptions::kFileName, "sound.new", 8},
    {ControlOptions::kFileName, "controls.new", 16},
    {StadiumLocks::kFileName, "stadium.new", 32},
};

bool validSlot(int slot) { return slot >= 0 && slot < SaveManager::kSlots; }

// Temporary files are written in order and renamed in the same order, so
// the last one exists only once all were written: then the save is
// finished; otherwise the old files are whole and the temporaries go. False
// while a rename is refused: the files are then half old, half new, and
// the temporaries stay for the next try.
bool FinishInterruptedCommit(StorageDevice& device, std::span<const CommitFile> files) {
  const CommitFile& last = files.back();
  std::vector<std::uint8_t> probe(last.bytes);
  if (device.readFolderFile(last.temporary, probe.data(), last.bytes) != 0) {
    for (const CommitFile& f : files) device.deleteFolderFile(f.temporary);
    return true;
  }
  for (const CommitFile& f : files) {
    probe.resize(f.bytes);
    // A temporary file already renamed is gone; one still there was refused.
    if (device.renameFolderFile(f.temporary, f.name) != 0 &&
        device.readFolderFile(f.temporary, probe.data(), f.bytes) == 0)
      return false;
  }
  return true;
}

// Writes the files of the current folder as one change: 0, or -1 with the
// old files whole (a write failed) or the temporaries left for the next load
// to finish (a rename failed).
int CommitFiles(StorageDevice& device, std::span<const CommitFile> files, std::span<const std::uint8_t* const> data) {
  int result = 0;
  for (std::size_t i = 0; i < files.size() && result == 0; ++i)
    result = device.writeFolderFile(files[i].temporary, data[i], files[i].bytes);
  if (result != 0) {
    for (const CommitFile& f : files) device.deleteFolderFile(f.temporary);
    return -1;
  }
  // The renames stop at the first that fails: renaming the later files
  // would take away the last temporary file, and the next load would then
  // throw the unrenamed ones away and keep a mix of old and new files.
  for (const CommitFile& f : files)
    if (device.renameFolderFile(f.temporary, f.name) != 0) return -1;
  return 0;
}

}  // namespace

const char* SaveManager::slotName(int slot) { return validSlot(slot) ? kSlotNames[slot] : nullptr; }

int SaveManager::beginAccess() {
  if (!device_) return -1;
  return device_->isMounted() ? 0 : device_->mount();
}

int SaveManager::endAccess() {
  if (!device_) return -1;
  return device_->isMounted() ? device_->unmount() : 0;
}

bool SaveManager::isDeviceReady() { return device_ && device_->isMounted(); }

bool SaveManager::finishInterruptedSave() { return FinishInterruptedCommit(*device_, kProfileFiles); }

int SaveManager::loadProfile(int slot, CharacterRecord* character, CareerImage* challenge, RankingList* ranking) {
  if (!validSlot(slot) || !device_ || !character) return -1;
  if (device_->openFolder(deviceId_, kSlotNames[slot], false) != 0) return -1;
  if (!finishInterruptedSave()) {
    device_->closeFolder();
    return -1;
  }
  int result = -1;
  std::array<std::uint8_t, CharacterRecord::kFileBytes> characterBytes{};
  CharacterRecord readCharacter;
  if (device_->readFolderFile(kProfileFiles[0].name, characterBytes.data(), kProfileFiles[0].bytes) == 0 &&
      readCharacter.decode(characterBytes)) {
    if (challenge && ranking) {
      auto careerBytes = std::make_unique<CareerImage>();
      auto rankingBytes = std::make_unique<RankingList::Image>();
      auto readRanking = std::make_unique<RankingList>(*ranking);
      if (device_->readFolderFile(kProfileFiles[1].name, careerBytes->bytes.data(), kProfileFiles[1].bytes) == 0 &&
          device_->readFolderFile(kProfileFiles[2].name, rankingBytes->data(), kProfileFiles[2].bytes) == 0 &&
          readRanking->decode(*rankingBytes)) {
        *character = readCharacter;
        *challenge = *careerBytes;
        *ranking = *readRanking;
        result = 0;
      }
    } else {
      *character = readCharacter;
      result = 0;
    }
  }
  device_->closeFolder();
  return result;
}

int SaveManager::saveProfile(int slot, const CharacterRecord* character, const CareerImage* challenge,
                             const RankingList* ranking) {
  if (!validSlot(slot) || !device_ || !character) return -1;
  if (device_->createFolder(deviceId_, kSlotNames[slot], 0) != 0) return -1;
  finishInterruptedSave();
  const auto characterBytes = character->encode();
  int result = 0;
  if (!challenge || !ranking) {
    result = device_->writeFolderFile(kProfileFiles[0].name, characterBytes.data(), kProfileFiles[0].bytes);
  } else {
    const auto rankingBytes = std::make_unique<RankingList::Image>(ranking->encode());
    const std::uint8_t* data[3] = {characterBytes.data(), challenge->bytes.data(), rankingBytes->data()};
    result = CommitFiles(*device_, kProfileFiles, data);
  }
  device_->closeFolder();
  return result == 0 ? 0 : -1;
}

int SaveManager::roundTripScratch(const CharacterRecord& record, CharacterRecord* readBack) {
  if (!device_ || !readBack || beginAccess() != 0) return -1;
  if (device_->createFolder(deviceId_, kScratchFolder, 0) != 0) return -1;
  const auto bytes = record.encode();
  std::array<std::uint8_t, CharacterRecord::kFileBytes> read{};
  const bool ok = device_->writeFolderFile(kProfileFiles[0].name, bytes.data(), kProfileFiles[0].bytes) == 0 &&
                  device_->readFolderFile(kProfileFiles[0].name, read.data(), kProfileFiles[0].bytes) == 0;
  device_->closeFolder();
  device_->deleteFolders(deviceId_, kScratchFolder, true);
  if (!ok || read != bytes) return -1;
  // A record the career would refuse (an empty one is) comes back as bytes only.
  CharacterRecord decoded;
  if (decoded.decode(read)) *readBack = decoded;
  return 0;
}

int SaveManager::deleteProfile(int slot) {
  if (!validSlot(slot) || !device_) return -1;
  device_->deleteFolders(deviceId_, kSlotNames[slot], false);
  return 0;
}

bool SaveManager::isSlotEmpty(int slot) {
  if (!validSlot(slot) || !device_) return true;
  if (!device_->folderExists(deviceId_, kSlotNames[slot], false)) return true;
  // A folder without a profile (a first save cut short) holds no career: no
  // profile file, and not the last temporary file a load would finish.
  if (device_->openFolder(deviceId_, kSlotNames[slot], false) != 0) return false;
  bool profile = false;
  for (const CommitFile& f : kProfileFiles) profile = profile || device_->readFolderFile(f.name, nullptr, 0) == 0;
  const CommitFile& last = kProfileFiles[2];
  std::vector<std::uint8_t> probe(last.bytes);
  profile = profile || device_->readFolderFile(last.temporary, probe.data(), last.bytes) == 0;
  device_->closeFolder();
  return !profile;
}

int SaveManager::profileTitle(int, char16_t*) {
  // The hard disk keeps no folder titles, so callers use their own captions.
  return -1;
}

int SaveManager::freeBlocks() {
  if (!device_) return -1;
  std::uint64_t total = 0, used = 0, free = 0;
  if (device_->space(deviceId_, &total, &used, &free) != 0) return -1;
  const std::uint32_t capacity = device_->capacity(deviceId_);
  if (capacity == 0) return -1;
  const std::uint64_t blocks = free / capacity;
  return blocks > INT_MAX ? INT_MAX : static_cast<int>(blocks);
}

int SaveManager::loadOptions(GameRules& rules, SoundOptions& sound, ScreenOffset& screen, ControlOptions& controls,
                             StadiumLocks& locks) {
  if (!device_ || device_->openFolder(deviceId_, kSettings, false) != 0) return -1;
  if (!FinishInterruptedCommit(*device_, kSettingsFiles)) {
    device_->closeFolder();
    return -1;
  }
  const int game = rules.load(*device_);
  bool failed = sound.load(*device_) != 0;
  failed = screen.load(*device_) != 0 || failed;
  failed = controls.load(*device_) != 0 || failed;
  failed = locks.load(*device_) != 0 || failed;
  device_->closeFolder();
  if (failed) return -1;
  return game != 0 ? 1 : 0;
}

int SaveManager::saveOptions(const GameRules& rules, const SoundOptions& sound, const ScreenOffset& screen,
                             const ControlOptions& controls, const StadiumLocks& locks) {
  if (!device_ || freeBlocks() < kBlocksForSave) return -1;
  if (device_->createFolder(deviceId_, kSettings, 0) != 0) return -1;
  // One change, as the career's: a kill or a full disk leaves the old
  // options or the new ones, never a mix.
  FinishInterruptedCommit(*device_, kSettingsFiles);
  const auto game = rules.encode();
  const auto volumes = sound.encode();
  const auto assignments = controls.encode();
  const auto stadiums = locks.encode();
  const std::uint8_t* data[4] = {game.data(), volumes.data(), assignments.data(), stadiums.data()};
  static_assert(sizeof volumes == 8 && sizeof assignments == 16 && sizeof stadiums == 32);
  const bool failed = screen.save(*device_) != 0 || CommitFiles(*device_, kSettingsFiles, data) != 0;
  device_->closeFolder();
  return failed ? -1 : 0;
}

int SaveManager::saveStadiumLocks(const StadiumLocks& locks) {
  if (!device_ || freeBlocks() < kBlocksForSave) return -1;
  if (device_->createFolder(deviceId_, kSettings, 0) != 0) return -1;
  // A save cut short is finished first, so that its stadium file cannot
  // replace this one later.
  FinishInterruptedCommit(*device_, kSettingsFiles);
  const int result = locks.save(*device_);
  device_->closeFolder();
  return result == 0 ? 0 : -1;
}

void SaveManager::loadSettingsAtBoot(GameRules& rules, SoundOptions& sound, ScreenOffset& screen,
                                     ControlOptions& controls, StadiumLocks& locks) {
  auto defaults = [&] {
    rules.reset();
    sound.reset();
    screen.reset();
    controls.reset();
    locks.reset();
  };
  defaults();
  if (beginAccess() != 0) return;
  if (loadOptions(rules, sound, screen, controls, locks) != 0) {
    defaults();
    saveOptions(rules, sound, screen, controls, locks);
  }
  endAccess();
}
