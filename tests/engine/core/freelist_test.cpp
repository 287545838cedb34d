// Free lists in both allocation modes: entry order and alignment, LIFO reuse,
// purge, the walk over entries in use, and failing memory without leaks.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "tests/support/test_memory.h"

using test_support::TestMemory;

namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void* Collect(void* entry, void* data) {
  static_cast<std::vector<void*>*>(data)->push_back(entry);
  return entry;
}

std::vector<void*> InUse(FreeList* list) {
  std::vector<void*> entries;
  ForEachFreeListEntry(list, Collect, &entries);
  return entries;
}

class FreeListTest : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  void SetUp() override { ASSERT_TRUE(InitEngine(TestMemory::table(), GetParam(), 0)); }
  void TearDown() override {
    EXPECT_TRUE(TermEngine());
    EXPECT_EQ(memory.liveBlocks(), 0u) << "leak";
  }
  bool direct() const { return GetParam() == kEngineDirectAllocation; }
  TestMemory memory;
};

// Block mode only: the layout of entries in a block.
class FreeListBlocks : public FreeListTest {};

}  // namespace

TEST_P(FreeListTest, EntriesAreAlignedAndComeBackLastInFirstOut) {
  // Alignment 4 and size 13: 16-byte entries, at multiples of 8 on 64-bit
  // (entries hold pointers).
  FreeList* list = CreateFreeList(13, 5, 4);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entrySize, 16u);
  std::vector<void*> entries;
  for (int i = 0; i < 12; ++i) {
    void* e = EngineAllocEntry(list);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Address(e) % 8, 0u);
    entries.push_back(e);
  }
  std::vector<void*> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

  ASSERT_NE(EngineFreeEntry(list, entries[7]), nullptr);
  if (!direct()) {
    ASSERT_NE(EngineFreeEntry(list, entries[3]), nullptr);
    EXPECT_EQ(EngineAllocEntry(list), entries[3]);
    EXPECT_EQ(EngineAllocEntry(list), entries[7]);
  } else {
    entries[7] = EngineAllocEntry(list);
  }
  for (void* e : entries) EngineFreeEntry(list, e);
  EXPECT_TRUE(DestroyFreeList(list));
}

TEST_P(FreeListTest, LargeAlignmentIsHonoured) {
  FreeList* list = CreateFreeList(24, 3, 64);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->entrySize, 64u);
  for (int i = 0; i < 7; ++i) {
    void* e = EngineAllocEntry(list);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Address(e) % 64, 0u);
    std::fill_n(static_cast<char*>(e), 64, 'x');  // the whole entry is usable
  }
  EXPECT_TRUE(DestroyFreeList(list));  // entries still in use go with it
}

TEST_P(FreeListTest, ForEachVisitsExactlyTheEntriesInUse) {
  FreeList* list = CreateFreeList(32, 4, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(InUse(list).empty()) << "a fresh list calls nothing";
  void* first = EngineAllocEntry(list);
  EXPECT_EQ(InUse(list), std::vector<void*>{first});

  std::vector<void*> entries{first};
  for (int i = 0; i < 9; ++i) entries.push_back(EngineAllocEntry(list));
  EngineFreeEntry(list, entries[2]);
  EngineFreeEntry(list, entries[5]);
  std::vector<void*> expected;
  for (int i = 0; i < 10; ++i) {
    if (i != 2 && i != 5) expected.push_back(entries[i]);
  }
  std::vector<void*> seen = InUse(list);
  if (!direct()) {
    // Block by block from the newest block, address order within a block.
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.begin() + 2));  // third block: 2 in use
  }
  std::sort(seen.begin(), seen.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  DestroyFreeList(list);
}

TEST_P(FreeListTest, FailingMemoryLeavesTheListUsableAndLeaksNothing) {
  // Creation fails at either of its two allocations.
  for (long successes : {0L, 1L}) {
    memory.failAfter(successes);
    EXPECT_EQ(CreateFreeList(16, 4, 0), nullptr);
  }
  FreeList* list = CreateFreeList(16, 4, 0);
  ASSERT_NE(list, nullptr);
  std::vector<void*> entries;
  for (int i = 0; i < 4; ++i) entries.push_back(EngineAllocEntry(list));
  // The next entry needs a new block (or allocation) and then a new stack.
  for (long successes : {0L, 1L}) {
    const std::size_t live = memory.liveBlocks();
    memory.failAfter(successes);
    void* e = EngineAllocEntry(list);
    memory.failNone();
    if (e != nullptr) {  // direct mode needs one allocation only
      EXPECT_TRUE(direct());
      EngineFreeEntry(list, e);
      continue;
    }
    EXPECT_EQ(memory.liveBlocks(), live);
  }
  void* e = EngineAllocEntry(list);
  ASSERT_NE(e, nullptr);
  entries.push_back(e);
  EXPECT_EQ(InUse(list).size(), entries.size());
  for (void* p : entries) EngineFreeEntry(list, p);
  DestroyFreeList(list);
}

TEST_P(FreeListTest, NonsenseSizesAndAlignmentsAreRefused) {
  struct Case {
    std::int32_t size, perBlock, alignment;
  };
  const std::size_t live = memory.liveBlocks();
  const Case refused[] = {
      {0, 10, 4},  {-8, 10, 4},  {16, 0, 4},         {16, -1, 4},
      {16, 10, 3}, {16, 10, 24}, {0x7fffffff, 2, 8}, {1 << 20, 1 << 12, 8},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.perBlock << " " << c.alignment);
    EXPECT_EQ(CreateFreeList(c.size, c.perBlock, c.alignment), nullptr);
  }
  EXPECT_EQ(memory.liveBlocks(), live);
  FreeList* list = CreateFreeList(1, 1, 1);  // alignment 1 counts as none
  ASSERT_NE(list, nullptr);
  DestroyFreeList(list);
}

TEST_P(FreeListBlocks, FirstAllocationsComeInAddressOrderFromTheFirstBlock) {
  FreeList* list = CreateFreeList(24, 4, 8);
  ASSERT_NE(list, nullptr);
  void* a = EngineAllocEntry(list);
  void* b = EngineAllocEntry(list);
  void* c = EngineAllocEntry(list);
  // The block's link word first, then the entries.
  EXPECT_EQ(Address(a), Address(list->firstBlock) + sizeof(void*));
  EXPECT_EQ(Address(b), Address(a) + 24);
  EXPECT_EQ(Address(c), Address(b) + 24);
  DestroyFreeList(list);
}

TEST_P(FreeListBlocks, PurgeReleasesOnlyFullyReturnedBlocks) {
  FreeList* list = CreateFreeList(16, 4, 0);
  ASSERT_NE(list, nullptr);
  std::vector<void*> entries;
  for (int i = 0; i < 12; ++i) entries.push_back(EngineAllocEntry(list));  // three blocks
  EXPECT_EQ(PurgeFreeList(list), 0) << "nothing free";

  // Block 2 (entries 4..7) fully returned, block 1 partly.
  for (int i : {6, 4, 1, 7, 5}) EngineFreeEntry(list, entries[i]);
  const std::size_t before = memory.liveBlocks();
  EXPECT_EQ(PurgeFreeList(list), static_cast<std::int32_t>(list->blockSize));
  EXPECT_EQ(memory.liveBlocks(), before - 1);
  EXPECT_EQ(list->totalEntries, 8u);
  EXPECT_EQ(list->top, 0);

  // The survivors are intact and the other block's free entry is reusable.
  std::vector<void*> seen = InUse(list);
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(EngineAllocEntry(list), entries[1]);
  EXPECT_EQ(PurgeAllFreeLists(), 0);
  for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) EngineFreeEntry(list, entries[i]);
  EXPECT_EQ(PurgeAllFreeLists(), static_cast<std::int32_t>(2 * list->blockSize));
  EXPECT_EQ(list->firstBlock, nullptr);
  DestroyFreeList(list);
}

// Memory whose blocks of one size lie 3 GB apart, in an order unlike the
// order they are asked for; everything else comes from malloc. Two such
// blocks differ by more than a 32-bit difference can hold, so a sort on a
// truncated address difference orders them wrongly.
class FarBlocks {
 public:
  static constexpr std::size_t kSpacing = std::size_t{3} << 30;
  static constexpr int kSlots = 8;

  FarBlocks() {
    base_ = static_cast<std::byte*>(
        mmap(nullptr, kSpacing * kSlots, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    instance_ = this;
  }
  ~FarBlocks() {
    if (ok()) munmap(base_, kSpacing * kSlots);
    instance_ = nullptr;
  }
  bool ok() const { return base_ != MAP_FAILED; }
  const MemoryFunctions* table() const { return &kTable; }
  std::size_t blockSize = 0;  // the size that goes far
  int live = 0;

 private:
  static void* allocate(std::size_t size) {
    FarBlocks* f = instance_;
    if (size != f->blockSize || f->next_ == kSlots) return std::malloc(size);
    static constexpr int kOrder[kSlots] = {5, 0, 7, 2, 4, 1, 6, 3};
    std::byte* block = f->base_ + kOrder[f->next_++] * kSpacing;
    if (mprotect(block, size, PROT_READ | PROT_WRITE) != 0) return nullptr;
    ++f->live;
    return block;
  }
  static bool isFar(void* block) {
    auto* b = static_cast<std::byte*>(block);
    return b >= instance_->base_ && b < instance_->base_ + kSpacing * kSlots;
  }
  static void release(void* block) {
    if (block == nullptr || !isFar(block)) return std::free(block);
    --instance_->live;
    mprotect(block, instance_->blockSize, PROT_NONE);
  }
  static void* reallocate(void* block, std::size_t size) {
    return block != nullptr && isFar(block) ? nullptr : std::realloc(block, size);
  }
  static void* allocateZeroed(std::size_t count, std::size_t size) { return std::calloc(count, size); }
  static constexpr MemoryFunctions kTable = {allocate, release, reallocate, allocateZeroed};
  static inline FarBlocks* instance_ = nullptr;
  std::byte* base_ = nullptr;
  int next_ = 0;
};

TEST(FreeListPurge, KeepsLiveEntriesOfBlocksGigabytesApart) {
  FarBlocks far;
  if (!far.ok()) GTEST_SKIP() << "no room to reserve address space";
  ASSERT_TRUE(InitEngine(far.table(), 0, 0));
  FreeList* list = CreateFreeList(40, 2, 8);
  ASSERT_NE(list, nullptr);
  far.blockSize = list->blockSize;
  std::vector<void*> entries;
  for (int i = 0; i < 16; ++i) entries.push_back(EngineAllocEntry(list));
  ASSERT_EQ(far.live, FarBlocks::kSlots);
  // Keep one entry of every second block.
  for (int i = 0; i < 16; ++i) {
    if (i % 4 != 0) EngineFreeEntry(list, entries[i]);
  }
  EXPECT_EQ(PurgeFreeList(list), static_cast<std::int32_t>(4 * list->blockSize));
  EXPECT_EQ(far.live, FarBlocks::kSlots - 4);
  std::vector<void*> seen = InUse(list);
  std::sort(seen.begin(), seen.end());
  std::vector<void*> kept{entries[0], entries[4], entries[8], entries[12]};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(seen, kept);
  for (void* e : kept) std::fill_n(static_cast<char*>(e), 40, 'k');  // still ours
  DestroyFreeList(list);
  EXPECT_EQ(far.live, 0);
  EXPECT_TRUE(TermEngine());
}

TEST_P(FreeListBlocks, AnEntryReturnedTwiceNeitherOverrunsNorFreesALiveBlock) {
  FreeList* list = CreateFreeList(16, 3, 0);
  void* a = EngineAllocEntry(list);
  void* b = EngineAllocEntry(list);
  void* c = EngineAllocEntry(list);
  EngineFreeEntry(list, a);
  EngineFreeEntry(list, c);
#ifdef NDEBUG
  // Release builds do not look for a second return while the stack has room
  // (Debug builds stop there): the duplicate must still not make the block
  // look free while b is in use.
  EXPECT_NE(EngineFreeEntry(list, a), nullptr);
  EXPECT_EQ(EngineFreeEntry(list, c), nullptr) << "the stack is full: refused";
  EXPECT_EQ(PurgeFreeList(list), 0);
  EXPECT_EQ(InUse(list), std::vector<void*>{b});
  EngineFreeEntry(list, b);
#else
  EngineFreeEntry(list, b);
  EXPECT_EQ(EngineFreeEntry(list, c), nullptr) << "the stack is full: refused";
#endif
  EXPECT_EQ(PurgeFreeList(list), static_cast<std::int32_t>(list->blockSize));
  DestroyFreeList(list);
}

// Caught where it happens, before a second owner gets the entry.
TEST_P(FreeListTest, AnEntryReturnedTwiceStopsADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "looked for in Debug builds only";
#else
  FreeList* list = CreateFreeList(16, 3, 0);
  void* a = EngineAllocEntry(list);
  void* b = EngineAllocEntry(list);
  EngineFreeEntry(list, a);
  EXPECT_DEATH(EngineFreeEntry(list, a), "twice");
  EngineFreeEntry(list, b);
  DestroyFreeList(list);
#endif
}

INSTANTIATE_TEST_SUITE_P(BothModes, FreeListTest, ::testing::Values(0u, kEngineDirectAllocation),
                         [](const auto& info) { return info.param ? "Direct" : "Blocks"; });
INSTANTIATE_TEST_SUITE_P(Blocks, FreeListBlocks, ::testing::Values(0u));
