// Bytes as "character.dat" of a career's slot, the other two files those of a
// career the project's writer made (a man's or a woman's): the first byte
// picks the career (bit 2) and the shop's category (bits 0-1), the second
// the item, the rest is the file. The look words go through
// CharacterRecord::decode with the load; a loaded career then wears the item,
// which saves the day, and the slot must load again with the look it wore:
// no look word a load accepts, nor an item worn on it, costs the career.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "career/career_profile.h"
#include "career/character_record.h"
#include "fuzz/support/check.h"
#include "tests/support/career_play.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

namespace {

using fuzz::Check;

struct Bases {
  test_support::MemoryStorage careers[2];
  Bases() {
    static test_support::StartedEngine engine([] { AttachRandomPlugin(); });
    test_support::CareerWorld man(careers[0]);
    man.start(4, u"Fuzz Player", 0, 0xF00D);
    test_support::CareerWorld woman(careers[1]);
    woman.start(13, u"Fuzz Playing", 0, 0xBEEF);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 2 + 2 * CharacterRecord::kFileBytes) return 0;
  static Bases bases;
  test_support::MemoryStorage storage;
  storage.folders = bases.careers[(data[0] >> 2) & 1].folders;
  storage.folders["1"]["character.dat"].assign(data + 2, data + size);
  auto world = test_support::LoadingWorld(storage);
  if (world->profile.load() != 0) return 0;
  const PlayerAppearance loaded = world->profile.playerAppearance();
  Check(loaded.isValid(), "a load kept a look out of range");

  // What a career's screens take from the look, before and after the item.
  loaded.textureNames();
  Check(world->profile.setShopCategory(data[0] & 3) == 0, "a shop category refused");
  const int worn = world->profile.wearItem(data[1]);
  const PlayerAppearance after = world->profile.playerAppearance();
  Check(worn == 0 || after == loaded, "a refused item changed the look");
  Check(after.isValid(), "an item made the look invalid");
  after.textureNames();

  auto again = test_support::LoadingWorld(storage);
  Check(again->profile.load() == 0, "the career saved after an item does not load");
  Check(again->profile.playerAppearance() == after, "the career loads with another look than it wore");
  return 0;
}
