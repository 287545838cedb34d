// Memory functions for tests: they count live blocks and bytes and can be
// told to fail, so leak-free failure paths can be checked.
#pragma once

#include <cstddef>

#include "engine/core/kernel/memory.h"

namespace test_support {

class TestMemory {
 public:
  // Installs nothing by itself; pass table() to InitEngine or InstallMemoryFunctions.
  TestMemory();
  ~TestMemory();

  static const MemoryFunctions* table();
  static TestMemory* current();

  // The next allocation after `successes` more successful ones fails, and so
  // does every later one while `failAll` is set. -1 disables.
  void failAfter(long successes, bool failAll = false);
  void failNone() { failAfter(-1); }

  std::size_t liveBlocks() const;
  std::size_t liveBytes() const;
  long allocations() const { return allocations_; }
  long failures() const { return failures_; }
  // The largest block asked for, granted or not: shows that a reader sized nothing from a claim.
  std::size_t largestRequest() const { return largest_; }

  // Used by the table's functions.
  void* allocate(std::size_t size);
  void release(void* block);
  void* reallocate(void* block, std::size_t size);

 private:
  bool shouldFail();
  long remaining_ = -1;
  bool failAll_ = false;
  long allocations_ = 0;
  long failures_ = 0;
  std::size_t largest_ = 0;
  struct Impl;
  Impl* impl_;
};

}  // namespace test_support
