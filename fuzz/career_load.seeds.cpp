// Seeds of career_load: "challenge.dat" as the career profile writes it, for
// the same player as the target's other files: a new career, one after 40
// days of tournaments and events, one with a hired partner, an ended one.
#include "fuzz/support/seeds.h"
#include "tests/support/career_play.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  static test_support::StartedEngine engine([] { AttachRandomPlugin(); });
  auto challenge = [&](const char* name, test_support::MemoryStorage& storage) {
    seeds.add(name, storage.folders["1"]["challenge.dat"]);
  };
  {
    test_support::MemoryStorage storage;
    test_support::CareerWorld world(storage);
    world.start(4, u"Fuzz Player", 0, 0xF00D);
    challenge("new", storage);
  }
  {
    test_support::MemoryStorage storage;
    test_support::CareerWorld world(storage);
    world.start(4, u"Forty Days", 0, 40);
    while (world.profile.daysPlayed() < 40 && world.profile.endState() == 0 && world.playActivity(true)) {
    }
    challenge("forty_days", storage);
  }
  {
    test_support::MemoryStorage storage;
    test_support::CareerWorld world(storage);
    world.start(4, u"Partnered", 0, 2);
    for (int i = world.profile.offerCount() - 1; i >= 0 && !world.profile.hasPartner(); --i)
      if (world.profile.canAffordOffer(i)) world.profile.hirePartner(i);
    challenge("partner", storage);
  }
  {
    test_support::MemoryStorage storage;
    test_support::CareerWorld world(storage);
    world.start(4, u"Ended", 0, 3);
    while (world.profile.endState() == 0 && world.playActivity(false)) {
    }
    challenge("ended", storage);
  }
}
