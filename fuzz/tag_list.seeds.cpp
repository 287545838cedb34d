// Seeds of tag_list: bodies as the list's writer writes them: none, the
// sample strokes' contact tags, a list of several keys, and the contact of
// the sample forehand alone.
#include <cstdint>
#include <vector>

#include "fuzz/support/seeds.h"
#include "game/scene/extensions/tag_list.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/sample_player.h"

namespace {

void AddList(fuzz::Seeds& seeds, const char* name, const std::vector<TagEntry>& entries) {
  TagList* list = TagList::create(static_cast<std::int32_t>(entries.size()));
  if (list == nullptr) return;
  for (std::size_t i = 0; i < entries.size(); ++i) list->entries[i] = entries[i];
  std::vector<std::uint8_t> bytes;
  if (makedata::Written(bytes, [&](BinaryStream* s) { return TagList::write(list, s); })) seeds.add(name, bytes);
  TagList::destroy(list);
}

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;
  AddList(seeds, "empty", {});
  AddList(seeds, "forehand", {{makedata::kForehandContact, makedata::kContactTagKey}});
  std::vector<TagEntry> strokes;
  for (int i = 0; i < makedata::kStrokeContactCount; ++i)
    strokes.push_back({makedata::StrokeContacts()[i].contact, makedata::kContactTagKey});
  AddList(seeds, "stroke_contacts", strokes);
  AddList(seeds, "several_keys", {{0.0f, 0}, {0.25f, 1}, {0.5f, 2}, {0.75f, 1}, {1.5f, 7}});
}
