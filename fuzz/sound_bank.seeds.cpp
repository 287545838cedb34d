// Seeds of sound_bank: the sample data's banks of a few scenes, each behind
// the byte that picks its scene.
#include "fuzz/support/seeds.h"
#include "sound/sound_tables.h"
#include "tools/makedata/sound_banks.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  // Line judges, a training scene of one sample, the stadium hum, the menu,
  // and a carpet court.
  for (int scene : {16, 27, 43, 30, 2}) {
    const std::vector<std::uint8_t> bank = makedata::SceneBank(scene);
    seeds.add("scene" + std::to_string(scene), {static_cast<std::uint8_t>(scene)}, bank);
  }
  // An empty bank: its first record is missing.
  seeds.add("empty", {0}, std::vector<std::uint8_t>{});
}
