// A ranking-list image read, rebased, sorted and simulated one day; the
// order must stay a sorted ranking within each sex's group, and the image
// written again must read back the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "fuzz/support/check.h"
#include "fuzz/support/saved_world.h"

namespace {

void checkRanking(const RankingList& list) {
  for (int sex : {0, 1}) {
    const auto& order = list.order(sex);
    for (int p = 0; p < RankingList::kPerSex; ++p) {
      fuzz::Check(order[p] / RankingList::kPerSex == (sex ? 0 : 1), "a record outside its group is ranked");
      if (p > 0)
        fuzz::Check(list.records()[order[p - 1]].points >= list.records()[order[p]].points,
                    "the ranking is not sorted");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != RankingList::kFileBytes) return 0;
  static fuzz::SavedWorld world;
  auto list = std::make_unique<RankingList>();
  list->attach(&world.names, nullptr);
  if (!list->decode(std::span<const std::uint8_t, RankingList::kFileBytes>(data, size))) return 0;
  list->rebase(&world.names, nullptr);

  auto again = std::make_unique<RankingList>();
  again->attach(&world.names, nullptr);
  fuzz::Check(again->decode(list->encode()), "an image written again does not read");
  fuzz::Check(*again == *list, "an image written again reads differently");

  list->sortAll();
  checkRanking(*list);
  SeedRandom(data[0] | data[size - 1] << 8);
  list->simulateDays(1);
  checkRanking(*list);
  WideName name;
  for (int p = 0; p < RankingList::kPerSex; ++p) list->nameAt(p % 2, p, &name);
  fuzz::Check(again->decode(list->encode()), "a simulated image does not read");
  return 0;
}
