// Seeds of character_look: "character.dat" as the career writes it for the
// target's two careers, each with a headgear, a top, shorts and a racket
// chosen, and after a dress, a skirt and a top of the woman's.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tests/support/career_play.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  static test_support::StartedEngine engine([] { AttachRandomPlugin(); });
  struct Career {
    int character;
    const char16_t* name;
    std::uint32_t seed;
    std::uint8_t base;
    std::vector<std::pair<int, int>> worn;  // category, item, worn in turn before the seed's file is taken
  };
  const Career careers[] = {
      {4, u"Fuzz Player", 0xF00D, 0, {}},
      {4, u"Fuzz Player", 0xF00D, 0, {{0, 7}, {2, 45}}},
      {13, u"Fuzz Playing", 0xBEEF, 4, {}},
      {13, u"Fuzz Playing", 0xBEEF, 4, {{2, 19}, {2, 4}}},
      {13, u"Fuzz Playing", 0xBEEF, 4, {{2, 4}, {2, 42}, {2, 27}}},
  };
  // The items each seed wears in the target: shorts, a skirt, a headgear, a racket.
  const std::pair<int, int> items[] = {{2, 9}, {2, 42}, {0, 20}, {3, 4}};
  int n = 0;
  for (const Career& c : careers) {
    test_support::MemoryStorage storage;
    test_support::CareerWorld world(storage);
    world.start(c.character, c.name, 0, c.seed);
    for (const auto& [category, item] : c.worn) {
      world.profile.setShopCategory(category);
      world.profile.wearItem(item);
    }
    const std::vector<std::uint8_t>& file = storage.folders["1"]["character.dat"];
    for (const auto& [category, item] : items)
      seeds.add("look_" + std::to_string(n) + "_" + std::to_string(category) + "_" + std::to_string(item),
                {std::uint8_t(c.base | category), std::uint8_t(item)}, file);
    ++n;
  }
}
