// The resource arena: its heap's fits, splits and merges, eviction by frame,
// owners' slots and callbacks, and entries made outside it.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "tests/support/engine_fixture.h"

namespace {

constexpr std::uint32_t kHeader = sizeof(ResourceEntry);

std::map<const ResourceEntry*, int> g_destroyed;
void CountDestroy(ResourceEntry* entry) { ++g_destroyed[entry]; }

// The caller's size whose block is exactly `block` bytes.
std::uint32_t SizeForBlock(std::uint32_t block) { return block - kHeader; }

}  // namespace

class ArenaTest : public test_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_destroyed.clear();
    reinit(4096);
  }

  // A fresh arena of the given size in place of the module's.
  void reinit(std::uint32_t size) {
    arena_ = GetResourceArena();
    ASSERT_NE(arena_, nullptr);
    for (ResourceEntry* list : {arena_->current, arena_->older}) {
      while (list->next != list) FreeResourceEntry(list->next);
    }
    EngineFree(arena_->memory);
    ASSERT_NE(InitResourceArena(arena_, size), nullptr);
  }

  std::vector<std::pair<std::uint32_t, bool>> blocks() const {
    std::vector<std::pair<std::uint32_t, bool>> out;
    for (ArenaBlock* b = reinterpret_cast<ArenaHeap*>(arena_->memory)->first; b != nullptr; b = b->next) {
      out.push_back({b->size, b->inUse != 0});
    }
    return out;
  }
  std::uint32_t whole() const { return reinterpret_cast<ArenaHeap*>(arena_->memory)->first->size; }

  ResourceEntry* allocate(const std::string& name, std::uint32_t size, ResourceEntryDestroy destroy = CountDestroy) {
    ResourceEntry* e = AllocateResourceEntry(nullptr, &slots_[name], size, destroy);
    return e;
  }

  ResourceArena* arena_ = nullptr;
  std::map<std::string, ResourceEntry*> slots_;
};

TEST_F(ArenaTest, HeapFitsSplitsAndMerges) {
  const std::uint32_t S = whole();
  using Blocks = std::vector<std::pair<std::uint32_t, bool>>;
  struct HeapCase {
    const char* name;
    std::vector<std::pair<char, std::uint32_t>> steps;  // 'a' allocate entry k of that block size, 'f' free entry k
    Blocks expected;
  };
  const std::vector<HeapCase> cases = {
      {"one byte takes the header and one granule",
       {{'a', kHeader + 1}},
       {{(kHeader + 1 + 31) / 32 * 32, true}, {0, false}}},
      {"a block 64 bytes larger is used whole", {{'a', S - 64}}, {{S, true}}},
      {"a block 96 bytes larger is split", {{'a', S - 96}}, {{S - 96, true}, {64, false}}},
      {"freeing the middle then the first merges them",
       {{'a', 64}, {'a', 64}, {'a', 64}, {'f', 1}, {'f', 0}},
       {{160, false}, {64, true}, {S - 3 * 96, false}}},
      {"freeing the last in use merges everything", {{'a', 64}, {'a', 64}, {'f', 0}, {'f', 1}}, {{S, false}}},
      {"the smallest hole that fits is taken",
       {{'a', 128}, {'a', 64}, {'a', 64}, {'a', 64}, {'f', 0}, {'f', 2}, {'a', 64}},
       {{128, false}, {64, true}, {64, true}, {64, true}, {S - 128 - 3 * 64 - 4 * 32, false}}},
  };
  for (const HeapCase& c : cases) {
    SCOPED_TRACE(c.name);
    reinit(4096);
    std::vector<ResourceEntry*> entries;
    for (auto [op, value] : c.steps) {
      if (op == 'a') {
        entries.push_back(AllocateResourceEntry(nullptr, nullptr, SizeForBlock(value), nullptr));
        ASSERT_NE(entries.back(), nullptr);
      } else {
        FreeResourceEntry(entries[value]);
      }
    }
    Blocks expected = c.expected;
    // A zero-sized tail stands for "whatever remains".
    if (!expected.empty() && expected.back().first == 0) expected.back().first = blocks().back().first;
    EXPECT_EQ(blocks(), expected);
  }
}

TEST_F(ArenaTest, EvictsTheOldestFrameFirstAndClearsItsOwners) {
  const std::uint32_t quarter = (whole() - 3 * 32) / 4 / 32 * 32;
  ASSERT_NE(allocate("first", SizeForBlock(quarter)), nullptr);
  ASSERT_NE(allocate("second", SizeForBlock(quarter), nullptr), nullptr);
  StartResourceFrame();
  ASSERT_NE(allocate("third", SizeForBlock(quarter)), nullptr);
  ASSERT_NE(allocate("fourth", SizeForBlock(quarter)), nullptr);
  ResourceEntry* first = slots_["first"];
  MarkResourceEntryUsed(slots_["second"]);  // used in this frame after all
  EXPECT_EQ(arena_->used, 4 * SizeForBlock(quarter));

  // Room for one more: the oldest entry of the older frame goes.
  ASSERT_NE(allocate("fifth", SizeForBlock(quarter)), nullptr);
  EXPECT_EQ(slots_["first"], nullptr);
  EXPECT_EQ(g_destroyed[first], 1);
  EXPECT_NE(slots_["second"], nullptr);
  EXPECT_NE(slots_["third"], nullptr);
  EXPECT_EQ(arena_->evictedThisFrame, 0u);

  // Now only this frame's entries are left: the earliest used goes, and
  // counts as thrashing; an entry without callback still loses its slot.
  ResourceEntry* third = slots_["third"];
  ASSERT_NE(allocate("sixth", SizeForBlock(quarter)), nullptr);
  EXPECT_EQ(slots_["third"], nullptr);
  EXPECT_EQ(g_destroyed[third], 1);
  EXPECT_EQ(arena_->evictedThisFrame, SizeForBlock(quarter));
  // Then the fourth, and the second, which has no callback but loses its slot.
  ResourceEntry* fourth = slots_["fourth"];
  ASSERT_NE(allocate("seventh", SizeForBlock(quarter)), nullptr);
  EXPECT_EQ(slots_["fourth"], nullptr);
  EXPECT_EQ(g_destroyed[fourth], 1);
  ResourceEntry* second = slots_["second"];
  ASSERT_NE(second, nullptr);
  ASSERT_NE(allocate("eighth", SizeForBlock(quarter)), nullptr);
  EXPECT_EQ(slots_["second"], nullptr);
  EXPECT_EQ(g_destroyed.count(second), 0u);
}

TEST_F(ArenaTest, RefusesWhatItCanNeverHold) {
  ASSERT_NE(allocate("kept", 100), nullptr);
  ClearEngineError();
  ResourceEntry* sentinel = reinterpret_cast<ResourceEntry*>(0x1);
  slots_["huge"] = sentinel;
  EXPECT_EQ(allocate("huge", 4096), nullptr);
  EXPECT_EQ(slots_["huge"], nullptr);
  EXPECT_NE(slots_["kept"], nullptr);  // nothing was evicted in vain
  ASSERT_NE(GetEngineErrorSlot(), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrArenaFull);
  EXPECT_EQ(allocate("max", 0xFFFFFFFFu), nullptr);

  // An arena of size 0 holds nothing; one too small for a block is refused.
  reinit(0);
  EXPECT_EQ(allocate("none", 1), nullptr);
  ResourceArena tiny{};
  ClearEngineError();
  EXPECT_EQ(InitResourceArena(&tiny, 64), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrArenaFull);
}

TEST_F(ArenaTest, EntriesMadeOutsideTheArenaNeverJoinItsLists) {
  auto* native = static_cast<ResourceEntry*>(EngineCalloc(1, sizeof(ResourceEntry) + 16));
  ResourceEntry* owner = native;
  native->ownerSlot = &owner;
  native->destroy = CountDestroy;
  ASSERT_NE(allocate("arena", 100), nullptr);
  MarkResourceEntryUsed(native);
  EXPECT_EQ(native->next, nullptr);
  EXPECT_EQ(FreeResourceEntry(native), 1);
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(g_destroyed[native], 1);
  // The arena is whole: its entry frees back into one block.
  FreeResourceEntry(slots_["arena"]);
  EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(ArenaTest, PresentingARasterStartsAFrame) {
  ASSERT_NE(allocate("shown", 100), nullptr);
  EXPECT_EQ(arena_->current->next, slots_["shown"]);
  Raster* raster = CreateRaster(4, 4, 0, kRasterTypeCamera);
  ASSERT_NE(raster, nullptr);
  EXPECT_NE(ShowRaster(raster, nullptr, 0), nullptr);
  EXPECT_EQ(arena_->older->next, slots_["shown"]);
  EXPECT_EQ(arena_->current->next, arena_->current);
  DestroyRaster(raster);
}

namespace {

// A plug-in that keeps its objects in a free list of its own, as the world
// modules keep their atomics: whatever is left of them goes with the list
// when the plug-in closes, and plug-ins close before the arena.
struct ArenaOwner {
  ResourceEntry* entry;
};
FreeList* g_owners = nullptr;
ArenaOwner* g_owner = nullptr;
int g_destroyedWhileOwned = 0;
bool g_slotClearedBeforeOwnersWent = false;

void* OpenOwners(void* instance, std::int32_t, std::int32_t) {
  g_owners = CreateFreeList(sizeof(ArenaOwner), 4, 0);
  return g_owners != nullptr ? instance : nullptr;
}
void* CloseOwners(void* instance, std::int32_t, std::int32_t) {
  g_slotClearedBeforeOwnersWent = g_owner != nullptr && g_owner->entry == nullptr;
  DestroyFreeList(g_owners);
  g_owners = nullptr;
  g_owner = nullptr;
  return instance;
}
void DestroyWhileOwned(ResourceEntry*) {
  if (g_owners != nullptr) ++g_destroyedWhileOwned;
}

}  // namespace

TEST(ArenaShutdown, AnEntryGoesWhileThePlugInRecordHoldingItsSlotStillExists) {
  g_destroyedWhileOwned = 0;
  g_slotClearedBeforeOwnersWent = false;
  test_support::StartedEngine engine([] { RegisterEnginePlugin(0, 0x7A01, OpenOwners, CloseOwners); });
  ASSERT_TRUE(engine.ok());
  g_owner = static_cast<ArenaOwner*>(EngineAllocEntry(g_owners));
  ASSERT_NE(g_owner, nullptr);
  ASSERT_NE(AllocateResourceEntry(g_owner, &g_owner->entry, 64, DestroyWhileOwned), nullptr);
  // Stopped with the owner still alive: the arena must not clear a slot in freed memory.
  engine.shutDown();
  EXPECT_EQ(g_destroyedWhileOwned, 1);
  EXPECT_TRUE(g_slotClearedBeforeOwnersWent);
}
