/*
 * Reads struct chunks for the world objects, charging them to the caller's remaining limit, and
 * releases resource entries held in a slot.
 */
#include "engine/world/world_common.h"

#include "engine/core/kernel/arena.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"

bool FindWorldChunk(BinaryStream* stream, std::uint32_t type, std::uint32_t* length, std::uint32_t* limit) {
  std::uint32_t version = 0;
  if (!FindChunk(stream, type, length, &version, limit)) return false;
  *limit -= *length;
  return true;
}

bool ReadWorldStruct(BinaryStream* stream, std::uint32_t* limit, std::uint8_t* out, std::uint32_t minimum,
                     std::uint32_t wanted, std::uint32_t* bodyLength) {
  std::uint32_t length = 0;
  if (!FindWorldChunk(stream, 1, &length, limit)) return false;
  if (length < minimum) return SetWorldError(ErrShortRead);
  // With minimum 12, wanted 16 and a body of 20 bytes, 16 are read, bodyLength is 20 and 4 stay in
  // the stream.
  const std::uint32_t take = length < wanted ? length : wanted;
  if (ReadStream(stream, out, take) != take) return SetWorldError(ErrShortRead);
  *bodyLength = length;
  return true;
}

void FreeOwnedResourceEntry(void** slot) {
  if (*slot != nullptr) FreeResourceEntry(static_cast<ResourceEntry*>(*slot));
  *slot = nullptr;
}
