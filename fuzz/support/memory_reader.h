// A read stream over a fuzz input (or bytes written from it), closed when it
// goes out of scope.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"

namespace fuzz {

struct MemoryReader {
  BinaryStream stream;
  MemoryReader(const std::uint8_t* data, std::size_t size) {
    StreamMemory memory{const_cast<std::uint8_t*>(data), static_cast<std::uint32_t>(size)};
    InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  }
  ~MemoryReader() { CloseStream(&stream, nullptr); }
  MemoryReader(const MemoryReader&) = delete;
  MemoryReader& operator=(const MemoryReader&) = delete;
  // Past the header of the first chunk of this type.
  bool find(std::uint32_t type) {
    std::uint32_t length = 0, version = 0;
    return FindChunk(&stream, type, &length, &version);
  }
};

}  // namespace fuzz
