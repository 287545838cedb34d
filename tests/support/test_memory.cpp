/*
 * Forwards the functions of one constant table to the TestMemory built last, or to the C library
 * while none is registered. Each TestMemory keeps the address and requested size of its live
 * blocks in a map. Allocation and growth pass through one failure countdown before they reach
 * malloc or realloc, so a test can make a chosen request return null and then compare the live
 * counts.
 */
#include "tests/support/test_memory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace test_support {

struct TestMemory::Impl {
  std::unordered_map<void*, std::size_t> live;
};

namespace {
TestMemory* g_memory = nullptr;

void* Allocate(std::size_t size) { return g_memory != nullptr ? g_memory->allocate(size) : std::malloc(size); }
void Release(void* block) {
  if (g_memory != nullptr) {
    g_memory->release(block);
  } else {
    std::free(block);
  }
}
void* Reallocate(void* block, std::size_t size) {
  return g_memory != nullptr ? g_memory->reallocate(block, size) : std::realloc(block, size);
}
void* AllocateZeroed(std::size_t count, std::size_t size) {
  // Refuses a product that would wrap: with a 64-bit size_t, a count of 2^61 and a size of 8 would
  // multiply to 0.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  void* block = Allocate(count * size);
  if (block != nullptr) std::memset(block, 0, count * size);
  return block;
}
const MemoryFunctions kTable = {Allocate, Release, Reallocate, AllocateZeroed};
}  // namespace

TestMemory::TestMemory() : impl_(new Impl) { g_memory = this; }

TestMemory::~TestMemory() {
  // Blocks still live stay valid: they came from malloc, and the table's
  // functions fall back to the C library once no TestMemory is current.
  if (g_memory == this) g_memory = nullptr;
  delete impl_;
}

const MemoryFunctions* TestMemory::table() { return &kTable; }
TestMemory* TestMemory::current() { return g_memory; }

void TestMemory::failAfter(long successes, bool failAll) {
  remaining_ = successes;
  failAll_ = failAll;
}

bool TestMemory::shouldFail() {
  if (remaining_ < 0) return false;
  // failAfter(2) grants two requests while the count falls to 0, and the third fails. Without
  // failAll the count then becomes -1, which means off.
  if (remaining_ == 0) {
    if (!failAll_) remaining_ = -1;
    ++failures_;
    return true;
  }
  --remaining_;
  return false;
}

std::size_t TestMemory::liveBlocks() const { return impl_->live.size(); }

std::size_t TestMemory::liveBytes() const {
  std::size_t total = 0;
  for (auto& [block, size] : impl_->live) total += size;
  return total;
}

void* TestMemory::allocate(std::size_t size) {
  if (size > largest_) largest_ = size;
  if (shouldFail()) return nullptr;
  // A zero-size request takes one byte, so null can only mean failure; it is still recorded as 0
  // bytes.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) {
    impl_->live[block] = size;
    ++allocations_;
  }
  return block;
}

void TestMemory::release(void* block) {
  if (block == nullptr) return;
  impl_->live.erase(block);
  std::free(block);
}

void* TestMemory::reallocate(void* block, std::size_t size) {
  if (block == nullptr) return allocate(size);
  if (size > largest_) largest_ = size;
  // As with realloc, a refusal leaves the old block valid and still counted.
  if (shouldFail()) return nullptr;
  void* moved = std::realloc(block, size == 0 ? 1 : size);
  if (moved != nullptr) {
    impl_->live.erase(block);
    impl_->live[moved] = size;
  }
  return moved;
}

}  // namespace test_support
