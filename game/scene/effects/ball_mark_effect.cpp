/*
 * Plays a short texture animation on the ground where a tracked ball comes down. Each ball has a
 * slot with a one-quad decal batch; a negative time means that no mark is running. trackBall() or
 * addMark() starts a mark, update() advances its texture and ends it, and render() draws the
 * batches.
 */
#include "game/scene/effects/ball_mark_effect.h"

#include <cstdio>
#include <string>

#include "data_path_source.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/stadium/render_helpers.h"

namespace {
constexpr float kBallLow = 10.0f;
constexpr float kMarkSize = 20.0f;
}  // namespace

int BallMarkEffect::load(DataPathSource& source) {
  if (loaded_) return -1;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  for (int f = 0; f < kFrames; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "plop%02d", f);
    TextureHandle& t = frames_[std::size_t(f)];
    if (t.readFromPath(folder.c_str(), name, nullptr) != 0) {
      unload();
      return -1;
    }
    t.setFilter(2);
  }
  for (Slot& s : slots_) {
    // Capacity 1 means that a new mark replaces the ball's old one.
    s.batch = DecalBatches::create(1, frames_[0].texture(), 0.0f, 1.0f, nullptr);
    if (s.batch < 0) {
      unload();
      return -1;
    }
  }
  reset(true);
  loaded_ = true;
  return 0;
}

void BallMarkEffect::unload() {
  for (Slot& s : slots_) {
    // The batches hold plain pointers to the textures, so they go before the textures are
    // released.
    if (s.batch >= 0) DecalBatches::destroy(s.batch);
    s = Slot{};
  }
  for (TextureHandle& t : frames_) t.release();
  loaded_ = enabled_ = false;
}

void BallMarkEffect::reset(bool enabled) {
  for (Slot& s : slots_) {
    s.samples = 0;
    s.time = -1.0f;
    DecalBatches::clear(s.batch);
  }
  enabled_ = enabled;
}

int BallMarkEffect::trackBall(int ball, const Vec3& position) {
  if (!valid(ball)) return -1;
  Slot& s = slots_[std::size_t(ball)];
  // The count rises after this test, so the third sample following a reset is the first that can
  // leave a mark. A ball that stays low gets a new one only when the last has ended.
  if (s.samples >= 2 && s.time < 0.0f && position.y < kBallLow) addMark(ball, position.x, position.z);
  ++s.samples;
  s.last = position;
  return 0;
}

int BallMarkEffect::addMark(int ball, float x, float z) {
  if (!valid(ball)) return -1;
  if (!enabled_) return 0;
  Slot& s = slots_[std::size_t(ball)];
  s.time = 0.0f;
  s.x = x;
  s.z = z;
  // The quad's time and the clock in render() are both 0, so the batch's own fade never starts.
  DecalBatches::addQuad(s.batch, 0.0f, x, z, 0.0f, kMarkSize, 1.0f);
  return 0;
}

void BallMarkEffect::update(float dt) {
  if (!enabled_) return;
  for (Slot& s : slots_) {
    if (s.time < 0.0f) continue;
    // Halfway through kDuration this gives half of kFrames. A time of exactly kDuration would
    // index one past the end; the remainder brings it back to 0.
    const int frame = static_cast<int>(s.time / kDuration * float(kFrames)) % kFrames;
    if (DecalBatch* b = DecalBatches::get(s.batch)) b->setTexture(frames_[std::size_t(frame)].texture());
    s.time += dt;
    if (s.time > kDuration) {
      s.time = -1.0f;
      DecalBatches::clear(s.batch);
    }
  }
}

void BallMarkEffect::render() {
  if (!loaded_) return;
  // Biases the marks' depth against the ground they lie on; the bias is put back to 0 for later
  // draws.
  SetZBias(11);
  for (const Slot& s : slots_) DecalBatches::render(s.batch, 0.0f);
  SetZBias(0);
}
