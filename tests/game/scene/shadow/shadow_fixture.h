// The shadow tests' device: the engine with the game's extensions on the
// Direct3D 8 layer (the shadows render into textures), and box models to
// cast with, placed upright on the court.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/stream.h"
#include "game/scene/game_extensions.h"
#include "handles/engine_handles.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "tests/game/scene/stadium/dressing_fixture.h"
#include "tests/support/game/game_engine.h"
#include "tools/makedata/d3d8_session.h"

namespace shadow_test {

// A box of the given half sizes standing on the ground at (x, z); tall along y.
inline std::vector<std::uint8_t> BoxBytes(float halfX, float halfZ, float height,
                                          chunkwriter::Colour colour = {200, 60, 40, 255}) {
  // Authored z up: model y becomes -z once stood upright.
  return dressing_test::ModelBytes({dressing_test::Box({-halfX, -halfZ, 0}, {halfX, halfZ, height}, colour)});
}

inline bool ReadModel(AtomicGroupHandle& holder, std::vector<std::uint8_t> bytes) {
  StreamMemory memory{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
  BinaryStream* stream = OpenStream(kStreamMemory, kStreamRead, &memory);
  const bool ok = stream != nullptr && holder.readStream(stream, false) == 0;
  if (stream != nullptr) CloseStream(stream, nullptr);
  return ok;
}

// Upright at (x, y, z), turned yaw degrees about y.
inline void Place(const AtomicGroupHandle& holder, const Vec3& at, float yaw = 0) {
  holder.rotateUpright(kCombineReplace);
  const Vec3 up{0, 1, 0};
  Frame* frame = static_cast<Frame*>(holder.group()->header.frame);
  if (yaw != 0) RotateFrame(frame, &up, yaw, kCombinePostConcat);
  TranslateFrame(frame, &at, kCombinePostConcat);
  GetFrameWorldMatrix(frame);
}

class ShadowDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    makedata::D3D8SessionOptions options;
    options.width = 320;
    options.height = 240;
    options.attach = [this] { attached_ = test_support::AttachEngineAndGamePlugins(); };
    options.started = StartGameExtensions;
    session_.emplace(options);
    ASSERT_TRUE(session_->ok());
    ASSERT_TRUE(attached_);
  }
  void TearDown() override {
    d3d8test::ClearFailures();
    session_.reset();
  }

  // A box caster standing at (x, 0, z).
  AtomicGroup* box(AtomicGroupHandle& holder, float x, float z, float half = 40, float height = 120) {
    if (!ReadModel(holder, BoxBytes(half, half, height))) return nullptr;
    Place(holder, {x, 0, z});
    return holder.group();
  }

 private:
  bool attached_ = false;
  std::optional<makedata::D3D8Session> session_;
};

}  // namespace shadow_test
