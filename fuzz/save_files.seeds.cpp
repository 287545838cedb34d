// Seeds of save_files: every save file as the save manager writes it, each
// behind the byte that chooses it.
#include "career/option_records.h"
#include "fuzz/support/saved_world.h"
#include "fuzz/support/seeds.h"
#include "game/sim/game_rules.h"
#include "tests/support/memory_storage.h"

// Saves one profile and one set of options through a single save manager into memory storage, then
// lifts the finished files out by name. The selector bytes 0 to 6 follow the order of the target's
// two name tables, profile files first, so a change of order there must be repeated here.
void fuzz::WriteSeeds(Seeds& seeds) {
  SavedWorld world;
  test_support::MemoryStorage storage;
  SaveManager saves;
  saves.bind(&storage, 'M');
  saves.saveProfile(0, &world.character, &world.career, world.ranking.get());
  GameRules rules;
  rules.setGamesPerSet(7);
  rules.setSets(5);
  SoundOptions sound;
  sound.setMusicVolume(35);
  ScreenOffset screen;
  ControlOptions controls;
  controls.setAssignment(1, 2);
  StadiumLocks locks;
  locks.unlock(22);
  saves.saveOptions(rules, sound, screen, controls, locks);

  // Profile slot 0 lands in folder "1"; the options share "Settings".
  auto& profile = storage.folders["1"];
  auto& settings = storage.folders["Settings"];
  seeds.add("character", {0}, profile["character.dat"]);
  seeds.add("challenge", {1}, profile["challenge.dat"]);
  seeds.add("rankinglist", {2}, profile["rankinglist.dat"]);
  seeds.add("game", {3}, settings["game.dat"]);
  seeds.add("sound", {4}, settings["sound.dat"]);
  seeds.add("controls", {5}, settings["controls.dat"]);
  seeds.add("stadium", {6}, settings["stadium.dat"]);
}
