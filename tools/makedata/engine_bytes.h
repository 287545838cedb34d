// The bytes one of the engine's writers puts into a memory stream.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

namespace makedata {

// write(stream) returns whether it succeeded; bytes are set only then.
template <typename Write>
bool Written(std::vector<std::uint8_t>& bytes, Write write) {
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamWrite, nullptr);
  if (stream == nullptr) return false;
  const bool ok = write(stream);
  StreamMemory out{};
  CloseStream(stream, &out);
  if (ok) bytes.assign(out.start, out.start + out.length);
  EngineFree(out.start);
  return ok;
}

}  // namespace makedata
