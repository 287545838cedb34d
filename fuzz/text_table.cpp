// Random bytes as a text table. A table that loads is written again with
// the sample data's writer and must load to the same entries; a refused one
// is empty; no engine block outlives the table.
#include <cstdint>
#include <vector>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/texts.h"
#include "ui/text_table.h"

namespace {

using fuzz::Check;

// The memory is declared before the engine, so it is constructed first and destroyed last, and the
// engine's blocks are counted through its whole life.
struct Engine {
  test_support::TestMemory memory;
  test_support::StartedEngine engine{{}, kEngineDirectAllocation, test_support::TestMemory::table()};
};

// Gives the table's own result, 0 for a loaded table. The stream is closed on return while the
// table lives on in the caller.
int Load(ui::TextTable& table, const std::uint8_t* data, std::size_t size) {
  fuzz::MemoryReader r(data, size);
  return table.loadFromStream(&r.stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine e;
  if (!e.engine.ok() || size > (1u << 20)) return 0;
  // Counted before the inner block, whose end destroys both tables, so the comparison after it
  // sees only what they failed to free.
  const std::size_t live = e.memory.liveBlocks();
  {
    ui::TextTable table;
    if (Load(table, data, size) != 0) {
      Check(table.count() == 0 && table.entries() == nullptr, "a refused table keeps entries");
    } else {
      std::vector<makedata::TableRecord> records;
      std::int32_t largest = 0;
      for (std::int32_t i = 0; i < table.count(); ++i) {
        const ui::TextEntry& t = table.entries()[i];
        Check(t.length >= 0 && t.length <= ui::kTextMaxLength, "an entry longer than its room");
        // The records below hold id and font in 16 bits, so a wider value would be cut by the
        // casts and the tables would differ for the wrong reason.
        Check(t.id >= 0 && t.id <= 0xFFFF && t.font >= 0 && t.font <= 0xFFFF, "a field wider than 16 bits");
        // With ids 7, 7 find must give entry 0 for both: it may point before t, never after it.
        Check(table.find(t.id) != nullptr && table.find(t.id) <= &t, "find misses the first entry of an id");
        largest = t.font > largest ? t.font : largest;
        records.push_back({static_cast<std::uint16_t>(t.id), static_cast<std::uint16_t>(t.font),
                           std::u16string(t.text, t.text + t.length)});
      }
      // The running maximum starts at 0, so a table with no entries must report 0.
      Check(largest == table.largestFont(), "the largest font number is not the largest");
      const std::vector<std::uint8_t> again = makedata::WriteTextTable(records);
      ui::TextTable second;
      Check(Load(second, again.data(), again.size()) == 0, "a written table is refused");
      Check(second.count() == table.count(), "a written table reads back with another count");
      for (std::int32_t i = 0; i < table.count(); ++i) {
        const ui::TextEntry& a = table.entries()[i];
        const ui::TextEntry& b = second.entries()[i];
        Check(a.id == b.id && a.font == b.font && a.length == b.length &&
                  std::u16string(a.text, a.length) == std::u16string(b.text, b.length),
              "a written table reads back with other entries");
      }
    }
  }
  // An error recorded for this input must not be carried into the next, as the engine is static
  // and serves them all.
  ClearEngineError();
  Check(e.memory.liveBlocks() == live, "engine blocks left behind by a table");
  return 0;
}
