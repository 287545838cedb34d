// Bytes as "challenge.dat" beside a valid "character.dat" and
// "rankinglist.dat" of a career the project's writer made, through the
// career profile's load. A loaded career encodes to bytes that load to the
// same career, and lives through a day.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "career/career_profile.h"
#include "career/career_records.h"
#include "fuzz/support/check.h"
#include "tests/support/career_play.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_storage.h"

namespace {

struct Base {
  test_support::MemoryStorage storage;
  Base() {
    static test_support::StartedEngine engine([] { AttachRandomPlugin(); });
    test_support::CareerWorld world(storage);
    world.start(4, u"Fuzz Player", 0, 0xF00D);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  static Base base;
  test_support::MemoryStorage storage;
  storage.folders = base.storage.folders;
  storage.folders["1"]["challenge.dat"].assign(data, data + size);
  const auto before = storage.folders;
  auto world = test_support::LoadingWorld(storage);
  const CareerRecord empty = world->profile.record();
  if (world->profile.load() != 0) {
    fuzz::Check(world->profile.record() == empty, "a refused load changed the profile");
    fuzz::Check(storage.folders == before, "a refused load wrote to the slot");
    return 0;
  }
  const CareerRecord loaded = world->profile.record();
  fuzz::Check(loaded.pending == 0 && loaded.position >= 0 && loaded.position <= 99, "a loaded career out of range");

  // encoded again, the career loads as it is
  CareerImage image;
  EncodeCareer(loaded, image);
  test_support::MemoryStorage again;
  again.folders = base.storage.folders;
  again.folders["1"]["challenge.dat"].assign(image.bytes.begin(), image.bytes.end());
  auto second = test_support::LoadingWorld(again);
  fuzz::Check(second->profile.load() == 0, "an encoded career does not load");
  fuzz::Check(second->profile.record() == loaded, "an encoded career loads differently");

  // and it lives through a day
  const int ended = world->profile.advanceDays(0, 1, false, false);
  fuzz::Check(ended == 0 || ended == 1, "the day cycle gave an unknown result");
  const CareerRecord& after = world->profile.record();
  fuzz::Check(after.endState >= 0 && after.endState <= 2 && after.daysPlayed == loaded.daysPlayed + 1,
              "the day cycle left the career out of range");
  return 0;
}
