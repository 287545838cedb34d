#include "model_fixture.h"

#include "engine/core/kernel/chunk.h"
#include "engine/world/world_plugin.h"

namespace world_test {

void WorldEngineTest::SetUp() {
  engine_ = std::make_unique<test_support::StartedEngine>([] { ASSERT_TRUE(AttachWorldPlugin()); },
                                                          kEngineDirectAllocation, test_support::TestMemory::table());
  ASSERT_TRUE(engine_->ok());
  SetTextureReadCallback(FakeTextureRead);
  // Textures read stay in the current dictionary; read them once now, so that
  // counts of live blocks compare like with like.
  for (const char* name : {"racket", "ball", "wood", "court", "grass"}) ReleaseTexture(ReadTexture(name, ""));
  test_support::ClearError();
}

void WorldEngineTest::TearDown() { engine_.reset(); }

ByteReader::ByteReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {
  StreamMemory memory{bytes_.data(), static_cast<std::uint32_t>(bytes_.size())};
  stream_ = OpenStream(kStreamMemory, kStreamRead, &memory);
}

ByteReader::~ByteReader() {
  if (stream_ != nullptr) CloseStream(stream_, nullptr);
}

}  // namespace world_test
