// An engine with the world plug-in on the fake device, one allocation per
// object (so that leaks show as live blocks), and a texture read callback
// that knows a few names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/test_memory.h"
#include "tools/chunkwriter/chunkwriter.h"

namespace world_test {

// Names the texture callback finds; any other is not found.
inline bool KnownTexture(const char* name) {
  for (const char* known : {"racket", "ball", "wood", "court", "grass"}) {
    if (std::string(known) == name) return true;
  }
  return false;
}

inline Texture* FakeTextureRead(const char* name, const char*) {
  if (!KnownTexture(name)) return nullptr;
  Texture* texture = CreateTexture(nullptr);
  if (texture != nullptr) SetTextureName(texture, name);
  return texture;
}

class WorldEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Live blocks of the engine's memory functions.
  std::size_t live() const { return memory_.liveBlocks(); }
  test_support::TestMemory& memory() { return memory_; }

 private:
  test_support::TestMemory memory_;
  std::unique_ptr<test_support::StartedEngine> engine_;
};

// A read memory stream over bytes kept alive with it.
class ByteReader {
 public:
  explicit ByteReader(std::vector<std::uint8_t> bytes);
  ~ByteReader();
  BinaryStream* stream() { return stream_; }

 private:
  std::vector<std::uint8_t> bytes_;
  BinaryStream* stream_ = nullptr;
};

// Finds chunk `type` at the start of the bytes and runs read(stream, &length).
template <typename Read>
auto ReadChunkWith(const std::vector<std::uint8_t>& bytes, std::uint32_t type, Read read)
    -> decltype(read(nullptr, nullptr)) {
  ByteReader reader(bytes);
  std::uint32_t length = 0, version = 0;
  if (reader.stream() == nullptr || !FindChunk(reader.stream(), type, &length, &version)) return nullptr;
  return read(reader.stream(), &length);
}

}  // namespace world_test
