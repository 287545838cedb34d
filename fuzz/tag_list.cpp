// Bytes as the body of a tag-list chunk, as the animation set reads one after
// its animation. A list read has finite times only; written again by the
// list's writer it reads back the same entries and bytes, and the contact
// tag is found as the first entry of its key. A refused body leaves nothing.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "game/scene/extensions/tag_list.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/engine_bytes.h"

namespace {

using fuzz::Check;

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
};

TagList* Read(const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryReader r(data, size);
  TagList* list = TagList::read(&r.stream, static_cast<std::uint32_t>(size));
  // The whole body is passed whatever the outcome.
  std::uint8_t next = 0;
  Check(ReadStream(&r.stream, &next, 1) == 0, "a tag body was not passed whole");
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  static Engine* engine = new Engine;
  Check(engine->engine.ok(), "engine did not start");
  const std::size_t before = engine->memory.liveBlocks();
  TagList* list = Read(data, size);
  if (list != nullptr) {
    Check(list->count >= 0 && 8 + 8 * std::size_t(list->count) <= size, "a count past the body");
    for (std::int32_t i = 0; i < list->count; ++i) Check(std::isfinite(list->entries[i].time), "a time not finite");

    std::vector<std::uint8_t> written;
    Check(makedata::Written(written, [&](BinaryStream* s) { return TagList::write(list, s); }),
          "a list read does not write");
    Check(written.size() == std::size_t(TagList::streamSize(list)), "the written size is not the stream size");
    TagList* again = Read(written.data(), written.size());
    Check(again != nullptr && again->count == list->count, "a list written again does not read");
    for (std::int32_t i = 0; i < list->count; ++i)
      Check(again->entries[i].key == list->entries[i].key && again->entries[i].time == list->entries[i].time,
            "a list written again reads differently");
    std::vector<std::uint8_t> twice;
    Check(makedata::Written(twice, [&](BinaryStream* s) { return TagList::write(again, s); }) && twice == written,
          "a list written twice differs");

    const TagEntry* contact = TagList::find(list, 1);
    for (std::int32_t i = 0; i < list->count && list->entries + i != contact; ++i)
      Check(list->entries[i].key != 1, "find passed over an earlier entry of its key");
    TagList::destroy(again);
    TagList::destroy(list);
  }
  Check(engine->memory.liveBlocks() == before, "engine blocks left behind");
  return 0;
}
