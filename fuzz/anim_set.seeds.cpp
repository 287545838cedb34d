// Seeds of anim_set: the two packed sets of the sample pack, and sets of
// rotation-key animations written by the game's writers (with tags, without
// tag chunks, with a chunk of another kind between them). Byte 0: the group.
#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/plugins/animation.h"
#include "fuzz/support/seeds.h"
#include "game/scene/animation/rotation_key_frames.h"
#include "game/scene/extensions/extension_ids.h"
#include "game/scene/extensions/tag_list.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_player.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  {
    makedata::PackFiles files;
    if (makedata::AddSamplePlayer(files)) {
      for (const auto& f : files) {
        if (f.name == makedata::kAnimationSetPaths[0]) seeds.add("sample_anims1", {0}, f.data);
        if (f.name == makedata::kAnimationSetPaths[1]) seeds.add("sample_anims2", {1}, f.data);
      }
    }
  }
  test_support::StartedGameEngine engine;
  if (!engine.ok()) return;
  // Two nodes turning about y over a second, keyed three times each.
  Animation* a = CreateAnimation(kRotationKeyFramesId, 6, 0, 1.0f);
  if (a == nullptr) return;
  auto* k = static_cast<RotationKeyFrame*>(a->keys);
  for (int i = 0; i < 6; ++i) {
    const float s = 0.2f * float(i / 2);
    k[i] = RotationKeyFrame{i >= 2 ? reinterpret_cast<KeyFrameHeader*>(&k[i - 2]) : nullptr, 0.5f * float(i / 2),
                            Quaternion{{0, s, 0}, 1 - s * s / 2}};
  }
  std::vector<std::uint8_t> animation;
  makedata::Written(animation, [&](BinaryStream* s) { return WriteAnimation(a, s); });
  DestroyAnimation(a);
  TagList* tags = TagList::create(2);
  tags->entries[0] = {0.3f, 1};
  tags->entries[1] = {0.6f, 2};

  std::vector<std::uint8_t> tagged, untagged, mixed;
  for (int i = 0; i < 35; ++i) {
    tagged.insert(tagged.end(), animation.begin(), animation.end());
    makedata::AppendTagChunk(i % 3 == 0 ? tags : nullptr, tagged);
    untagged.insert(untagged.end(), animation.begin(), animation.end());
    mixed.insert(mixed.end(), animation.begin(), animation.end());
    if (i % 2 == 0) {
      makedata::AppendTagChunk(tags, mixed);
    } else {
      // a string chunk where the tags might be
      const std::uint8_t other[] = {2, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0x02, 0x0C, 'a', 'b', 'c', 0};
      mixed.insert(mixed.end(), std::begin(other), std::end(other));
    }
  }
  TagList::destroy(tags);
  seeds.add("rotation_tagged", {1}, tagged);
  seeds.add("rotation_untagged", {1}, untagged);
  seeds.add("rotation_mixed", {1}, mixed);
  seeds.add("rotation_short", {1}, std::vector<std::uint8_t>(tagged.begin(), tagged.begin() + long(tagged.size() / 2)));
}
