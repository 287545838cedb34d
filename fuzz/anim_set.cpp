// Bytes as a packed animation set: byte 0 picks the group (0 the animations of
// play, 1 the ceremonies, else all), the rest is the file that
// AnimationSet::loadGroupPacked reads. Every animation read is played on the
// sample skeleton and its contact tag looked up; the set is written again
// (each animation, then its tag chunk) and loaded from that, which must give
// the same animations, tags and bytes; then both are unloaded and no engine
// block may remain.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data_path_source.h"
#include "engine/plugins/animation.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/tag_list.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/game_data_writers.h"
#include "tools/makedata/sample_player.h"

namespace {

using fuzz::Check;

struct Engine {
  test_support::TestMemory memory;
  test_support::StartedGameEngine engine{test_support::TestMemory::table(), kEngineDirectAllocation};
  AnimHierarchy* skeleton = nullptr;
};

// Every name asked for is the one file the input was written to.
class SandboxPath : public DataPathSource {
 public:
  explicit SandboxPath(std::string path) : path_(std::move(path)) {}
  int dataPath(std::string& out, std::string_view name) override {
    Check(name == "anim\\fuzz.anl", "the set's path");
    out = path_;
    return 0;
  }

 private:
  std::string path_;
};

void Play(AnimHierarchy* skeleton, Animation* a) {
  if (!SetCurrentAnimation(skeleton, a)) return;
  for (int step = 0; step < 4; ++step) {
    AddAnimationTime(skeleton, 0.07f);
    UpdateHierarchyMatrices(skeleton);
  }
  SetAnimationTime(skeleton, 0.01f);
  UpdateHierarchyMatrices(skeleton);
}

// The set as the project's writers write it.
std::vector<std::uint8_t> Written(const AnimationSet& set, int first, int last) {
  std::vector<std::uint8_t> bytes;
  for (int id = first; id <= last; ++id) {
    std::vector<std::uint8_t> chunk;
    Check(makedata::Written(chunk, [&](BinaryStream* s) { return WriteAnimation(set.animation(id), s); }),
          "an animation read does not write");
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    Check(makedata::AppendTagChunk(set.tags(id), bytes), "a tag list read does not write");
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = [] {
    auto* e = new Engine;
    Check(e->engine.ok(), "engine did not start");
    e->skeleton = makedata::CreateSampleSkeleton();
    Check(e->skeleton != nullptr, "the sample skeleton");
    return e;
  }();
  if (size < 1) return 0;
  const std::uint32_t group = data[0] == 0 ? AnimationSet::kGroupPlay : data[0] == 1 ? AnimationSet::kGroupCeremony : 3;
  const std::size_t before = engine->memory.liveBlocks();
  SandboxPath source(fuzz::SandboxFile("set.anl", data + 1, size - 1));
  {
    AnimationSet set;
    if (set.loadGroupPacked(source, "fuzz", group) == 0) {
      Check(set.isGroupLoaded(group), "a loaded group is marked");
      int first = 0, last = 0;
      AnimationSet::groupRange(group, &first, &last);
      for (int id = first; id <= last; ++id) {
        Check(set.animation(id) != nullptr, "every animation of a loaded group is there");
        Play(engine->skeleton, set.animation(id));
        TagList::find(set.tags(id), 1);
      }
      const std::vector<std::uint8_t> bytes = Written(set, first, last);
      SandboxPath again(fuzz::SandboxFile("again.anl", bytes.data(), bytes.size()));
      AnimationSet copy;
      Check(copy.loadGroupPacked(again, "fuzz", group) == 0, "a set written again does not load");
      for (int id = first; id <= last; ++id) {
        const Animation* a = set.animation(id);
        const Animation* b = copy.animation(id);
        Check(a->keyCount == b->keyCount && a->scheme->id == b->scheme->id && a->duration == b->duration,
              "an animation read back differs");
        const TagList* s = set.tags(id);
        const TagList* t = copy.tags(id);
        Check((s == nullptr) == (t == nullptr) && (s == nullptr || s->count == t->count), "tags read back differ");
      }
      Check(Written(copy, first, last) == bytes, "a set written twice differs");
    } else {
      Check(!set.isGroupLoaded(group), "a failed load leaves the group unmarked");
      for (int id = 0; id < kAnimationCount; ++id)
        Check(set.animation(id) == nullptr && set.tags(id) == nullptr, "a failed load keeps nothing");
    }
  }
  Check(engine->memory.liveBlocks() == before, "engine blocks left behind");
  return 0;
}
