/*
 * Runs the game of hitting returns through rings that slide between feeds. A feed clears the pass
 * count, the trainee's hit arms the sliders, and passTest counts the rings the ball goes through.
 * Four seconds after the feed the sliders are disarmed and sent to new places, and the next feed
 * follows after six. feedTimer_ and reaimPending_ drive this cycle, and level_ decides which pass
 * scores.
 */
#include "game/sim/training/slider_training.h"

#include <algorithm>
#include <cmath>

#include "engine/plugins/random.h"
#include "engine/world/world.h"
#include "game/scene/stadium/stadium.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-470, 60, 100}, {600, 300, 240}, {-20, 12, -40}, 15, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
constexpr TrainingTable kTable = {
    1, {1000, 2000, 3000, 3500}, {120, 120, 120, 120}, {28, 29}, 15, 4.0f, 0.5f, kIntro, true, true};

constexpr int kKinds[SliderTraining::kSliders] = {0, 0, 1, 3};
// The markers of the passes drift apart as they rise.
constexpr Vec3 kMarkerVelocity[4] = {{0, 20, 0}, {0, 10, 30}, {0, 10, -30}, {0, 40, 0}};
constexpr Vec3 kMachine{-1500, 100, 0}, kFeedAim{500, 100, 0};
constexpr int kPointsSound = 159;

}  // namespace

SliderTraining::SliderTraining() : FedTraining(kTable) {}

int SliderTraining::loadProps(DataPathSource& source) {
  for (int i = 0; i < kSliders; ++i)
    if (sliders_[i].load(source, kKinds[i]) != 0) return -1;
  return 0;
}

void SliderTraining::unloadProps() {
  for (SliderTarget& s : sliders_) s.unload();
}

int SliderTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  for (int i = 0; i < usedSliders(); ++i) {
    SliderTarget& s = sliders_[i];
    // The sliders stand 200 apart, from x = -200 away from the net.
    s.init(world, scene_.propShadows, {-200.0f * static_cast<float>(i + 1), 0, 0}, i, audio_);
    // The 40 asked for slider 0 is held to 20, the limit of its kind.
    s.place(0, i == 0 ? 40.0f : 0.0f, 0);
    s.setArmed(0);
  }
  current_ = 0;
  lastHit_ = -1;
  passes_ = reaimPending_ = 0;
  feedTimer_ = 0;
  return 0;
}

int SliderTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  // Half the six-second wait is already over, so the first feed comes about 3 seconds into play.
  feedTimer_ = 3.0f;
  return 0;
}

int SliderTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) startGameMusic();
  return 0;
}

int SliderTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  feedTimer_ += dt;
  // The flag is set by a feed, so the sliders are sent off once per feed and not before the first.
  if (feedTimer_ > 4.0f && reaimPending_) {
    reaimPending_ = 0;
    const float s = 300 * std::sin(7 * timeLeft_);
    for (int i = 0; i < usedSliders(); ++i) {
      const float n = static_cast<float>(i);
      // s lies within -300..300, so slider 0 reaches z = 250 * 300 * 0.0025 = 187.5 at most, and
      // each further slider 37.5 more. The moves take 1.5 s plus 0.5 s per index.
      sliders_[i].moveTo((50 * n + 250) * s * 0.0025f, i == 0 ? 40.0f : 0.0f, s / 15, 1.5f + 0.5f * n);
      sliders_[i].setArmed(0);
    }
  }
  if (feedTimer_ > 6.0f && !pointOver_) {
    passes_ = 0;
    reaimPending_ = 1;
    feedTimer_ = 0;
    feed(kMachine, kFeedAim, 18);
  }
  updateSprites(dt);
  updateBallFades(dt);
  for (int i = 0; i < usedSliders(); ++i) {
    SliderTarget& s = sliders_[i];
    // Solid first, then any live ball nearby clears it; this must precede passTest, whose update
    // reads the flag.
    s.setSolid();
    forEachLiveBall([&](int, const Vec3& at) { s.clearSolidNear(at); });
  }
  passTest(dt);
  runClock(dt);
  return 0;
}

void SliderTraining::updateFrame(float dt) {
  if (isIntroRunning()) passTest(dt);
}

void SliderTraining::passTest(float dt) {
  const Vec3 ball = ballMetres(current_);
  // Index order is also flight order, so a ball crossing two rings in one update counts them
  // correctly.
  for (int i = 0; i < usedSliders(); ++i) {
    if (sliders_[i].update(ball, dt) != 1) continue;
    const Vec3 p{ball.x, ball.y + 0.75f, ball.z};
    const float spin = static_cast<float>(static_cast<int>(NextRandom() & 127) - 32);
    // Only the pass numbered level_ + 1 scores: at level 2 the first two rings just count and the
    // third adds 3 hits. The fourth pass at level 3 adds 4 + 1 = 5.
    if (passes_ == level_) {
      playSound(kPointsSound, {p.x * 100, p.y * 100, p.z * 100}, 0.9f);
      spawnMovingMarker(p, pointsTexture(level_), spin, static_cast<float>(passes_ + 1), kMarkerVelocity[passes_]);
      hits_ += passes_ + 1 + (passes_ == 3 ? 1 : 0);
    }
    // Held at 3, the last index of kMarkerVelocity.
    passes_ = std::min(passes_ + 1, 3);
  }
}

void SliderTraining::onBallHitProp(int, int accessoryId) {
  // Each slider ignores ids that are not its own parts.
  for (int i = 0; i < usedSliders(); ++i) sliders_[i].onContact(accessoryId);
}

void SliderTraining::onBallHitByPlayer(int, int) {
  // Arming at the hit means that only a returned ball can pass a ring.
  for (int i = 0; i < usedSliders(); ++i) sliders_[i].setArmed(1);
}

int SliderTraining::render() {
  PlayMode::render();
  // The flash parts are not in the world, so they are drawn separately here.
  for (int i = 0; i < usedSliders(); ++i) sliders_[i].render();
  // the second world the balls meet
  if (stadium_ != nullptr && stadium_->collisionWorld() != nullptr) RenderWorld(stadium_->collisionWorld());
  return 0;
}
