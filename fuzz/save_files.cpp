// Bytes as one of the save files (the first byte chooses which) beside the
// other files of a valid save, through the save manager's loaders. Whatever
// loads is saved again and must load back the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "career/option_records.h"
#include "fuzz/support/check.h"
#include "fuzz/support/saved_world.h"
#include "game/sim/game_rules.h"
#include "tests/support/memory_storage.h"

namespace {

// Overwrites one file of a valid save with input bytes and drives the save manager's loaders over
// the result. Byte values modulo 7 select the path: 0 to 2 go to fuzzProfile and index the profile
// names, 3 to 6 go to fuzzSettings and index the settings names after 3 is taken off. Each path
// saves a complete set into memory storage first, so that the replaced file has proper neighbours,
// then loads, saves again and compares. The saved world is built once and shared by all the inputs
// of a process.
constexpr const char* kProfileFiles[] = {"character.dat", "challenge.dat", "rankinglist.dat"};
constexpr const char* kSettingsFiles[] = {"game.dat", "sound.dat", "controls.dat", "stadium.dat"};

struct Options {
  GameRules rules;
  SoundOptions sound;
  ScreenOffset screen;
  ControlOptions controls;
  StadiumLocks locks;
  // Compares the listed fields only; the screen offset takes no part.
  bool operator==(const Options& o) const {
    return rules == o.rules && sound.musicVolume == o.sound.musicVolume &&
           sound.effectsVolume == o.sound.effectsVolume && controls.assignments == o.controls.assignments &&
           locks.flags == o.locks.flags;
  }
};

void fuzzProfile(fuzz::SavedWorld& world, int file, const std::uint8_t* data, std::size_t size) {
  test_support::MemoryStorage storage;
  SaveManager saves;
  saves.bind(&storage, 'M');
  fuzz::Check(saves.saveProfile(0, &world.character, &world.career, world.ranking.get()) == 0, "seed save failed");
  // Slot 0 is stored in folder "1". The assignment replaces the whole file, so an empty input
  // leaves an empty file rather than a missing one.
  storage.folders["1"][kProfileFiles[file]].assign(data, data + size);

  CharacterRecord character;
  CareerImage career;
  auto ranking = std::make_unique<RankingList>();
  ranking->attach(&world.names, nullptr);
  // Null career and ranking ask for the character alone. A full load implies that this one
  // succeeds, but not the reverse.
  const bool shown = saves.loadProfile(0, &character, nullptr, nullptr) == 0;
  const bool loaded = saves.loadProfile(0, &character, &career, ranking.get()) == 0;
  fuzz::Check(!loaded || shown, "a profile loads but its slot does not show");
  // Checked ahead of the early return, so it covers failed loads too.
  fuzz::Check(storage.current().empty(), "a folder stays current after a load");
  if (!loaded) return;
  ranking->rebase(&world.names, nullptr);
  WideName name;
  for (int p = 0; p < 100; ++p) ranking->nameAt(p % 2, p, &name);

  // The copy goes to slot 1, leaving the damaged slot 0 out of the second load.
  fuzz::Check(saves.saveProfile(1, &character, &career, ranking.get()) == 0, "a loaded profile does not save");
  CharacterRecord character2;
  CareerImage career2;
  auto ranking2 = std::make_unique<RankingList>();
  ranking2->attach(&world.names, nullptr);
  fuzz::Check(saves.loadProfile(1, &character2, &career2, ranking2.get()) == 0, "a saved profile does not load");
  fuzz::Check(character2 == character && career2 == career && *ranking2 == *ranking,
              "a profile saved again loads differently");
}

void fuzzSettings(int file, const std::uint8_t* data, std::size_t size) {
  test_support::MemoryStorage storage;
  SaveManager saves;
  saves.bind(&storage, 'M');
  Options defaults;
  fuzz::Check(
      saves.saveOptions(defaults.rules, defaults.sound, defaults.screen, defaults.controls, defaults.locks) == 0,
      "seed options save failed");
  storage.folders["Settings"][kSettingsFiles[file]].assign(data, data + size);
  Options read;
  const int result = saves.loadOptions(read.rules, read.sound, read.screen, read.controls, read.locks);
  // There is no return on a failed load: whatever the result, the objects must hold values in
  // range and be fit to save.
  fuzz::Check(result >= -1 && result <= 1, "options load gave an unknown result");
  fuzz::Check(read.rules.difficultyLevel() >= 0 && read.rules.difficultyLevel() <= 2, "difficulty out of range");
  fuzz::Check(read.sound.musicVolume >= 0 && read.sound.musicVolume <= 100, "volume out of range");
  fuzz::Check(saves.saveOptions(read.rules, read.sound, read.screen, read.controls, read.locks) == 0,
              "loaded options do not save");
  Options again;
  fuzz::Check(saves.loadOptions(again.rules, again.sound, again.screen, again.controls, again.locks) == 0,
              "saved options do not load");
  fuzz::Check(again == read, "options saved again load differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 40000) return 0;
  static fuzz::SavedWorld world;
  // A first byte of 12 gives 5, which is settings index 2, controls.dat.
  const int which = data[0] % 7;
  if (which < 3) {
    fuzzProfile(world, which, data + 1, size - 1);
  } else {
    fuzzSettings(which - 3, data + 1, size - 1);
  }
  return 0;
}
