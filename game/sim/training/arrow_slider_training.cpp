/*
 * Runs a training in which a returned ball must first bounce on a target and then pass a slider.
 * The feed timer drives the cycle: the slider moves to its new aim, then a ball is fed. A player's
 * hit arms the slider and clears the value, the first bounce sets the value from the target, and
 * the slider's update decides when it is added to hits_. newTarget derives the target, arrow point
 * and slider aim from one random offset, so the three always change together.
 */
#include "game/sim/training/arrow_slider_training.h"

#include "engine/plugins/random.h"
#include "game/scene/stadium/stadium.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-870, 60, 0}, {400, 50, -240}, {0, 50, 10}, 15, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
constexpr TrainingTable kTable = {
    4, {1000, 1500, 2000, 3000}, {180, 180, 150, 120}, {28, 29}, 14, 4.0f, 0.5f, kIntro, true, true};

// Indexed by level_, which must stay within 0 to 3.
constexpr int kSpread[4] = {200, 226, 260, 300};
constexpr Vec3 kMachine{-1500, 100, 0};
constexpr int kPointsSound = 159;

}  // namespace

ArrowSliderTraining::ArrowSliderTraining() : FedTraining(kTable) {}

float ArrowSliderTraining::lateralSpread() const { return static_cast<float>(kSpread[level_]); }

int ArrowSliderTraining::loadProps(DataPathSource& source) {
  if (slider_.load(source, 2) != 0 || arrows_.load(source) != 0 || flash_.load(source) != 0) return -1;
  return 0;
}

void ArrowSliderTraining::unloadProps() {
  slider_.unload();
  arrows_.unload();
  flash_.unload();
}

void ArrowSliderTraining::newTarget() {
  const int spread = kSpread[level_];
  // A spread of 200 gives -100 to 99. For z = 50 the arrows point to -150 and the slider aims at
  // 200.
  const int z = static_cast<int>((NextRandom() >> 1) % static_cast<std::uint32_t>(spread)) - spread / 2;
  target_ = {-700, level_ == 0 ? 200.0f : 150.0f, static_cast<float>(z)};
  arrowPoint_ = {1000, 0, -3.0f * static_cast<float>(z)};
  sliderAim_ = 4.0f * static_cast<float>(z);
}

int ArrowSliderTraining::buildGame() {
  newTarget();
  if (flash_.create(audio_) != 0) return -1;
  // the first target is the large one at every level
  flash_.place(-700, 200, target_.z);
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  arrows_.bind(world, scene_.propShadows);
  slider_.init(world, scene_.propShadows, {-1200, 0, 0}, 0, audio_);
  slider_.place(0, 0, 0);
  slider_.setArmed(0);
  reaimPending_ = 1;
  feedTimer_ = 0;
  bounces_ = value_ = 0;
  current_ = 0;
  lastHit_ = -1;
  return 0;
}

int ArrowSliderTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  // Starting at 3 shortens the first wait: the slider moves after about one second and the first
  // ball comes after about three, against six between later feeds.
  feedTimer_ = 3.0f;
  return 0;
}

int ArrowSliderTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) {
    startGameMusic();
    arrows_.show(arrowPoint_, 4.0f);
  }
  return 0;
}

int ArrowSliderTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  feedTimer_ += dt;
  // reaimPending_ makes this run once per feed, in the two seconds before the ball. The slider is
  // disarmed here until a player hits.
  if (feedTimer_ > 4.0f && reaimPending_) {
    reaimPending_ = 0;
    slider_.moveTo(sliderAim_, 0, sliderAim_ / 15, 1.5f);
    slider_.setArmed(0);
  }
  if (feedTimer_ > 6.0f && !pointOver_) {
    reaimPending_ = 1;
    feedTimer_ = 0;
    feed(kMachine, {500, 100, 0.7f * arrowPoint_.z}, 23);
  }
  updateSprites(dt);
  updateBallFades(dt);
  flash_.update(dt);
  arrows_.update(dt);
  // Everything is made solid first and then opened near the live balls; the other order would undo
  // the openings.
  slider_.setSolid();
  forEachLiveBall([&](int, const Vec3& at) { slider_.clearSolidNear(at); });
  const Vec3 ball = ballMetres(current_);
  if (slider_.update(ball, dt) == 1 && value_ != 0) {
    const float spin = static_cast<float>(static_cast<int>(NextRandom() & 255) - 128);
    spawnMarkerAt({ball.x + 0.5f, ball.y, ball.z}, pointsTexture(value_ - 1), spin, 8);
    playSound(kPointsSound, {ball.x * 100, ball.y * 100, ball.z * 100}, 0.9f);
    hits_ += value_;
  }
  runClock(dt);
  return 0;
}

void ArrowSliderTraining::updateFrame(float dt) {
  // In play updateMode already advances these props, so going on here would advance them twice.
  if (!isIntroRunning()) return;
  flash_.update(dt);
  arrows_.update(dt);
  slider_.update(ballMetres(current_), dt);
}

void ArrowSliderTraining::onBallBounce(int ball) {
  if (ball != current_) return;
  // A player's hit sets bounces_ back to zero, so later bounces of the same return cannot change
  // the value. The arrows are shown again even after a miss.
  if (bounces_ == 0) {
    value_ = flash_.hitTest(ballMetres(ball));
    if (value_ > 0) {
      newTarget();
      flash_.moveTo(target_.x, target_.y, target_.z, 2.0f);
    }
    arrows_.show(arrowPoint_, 4.0f);
  }
  ++bounces_;
}

void ArrowSliderTraining::onBallHitByPlayer(int ball, int) {
  lastHit_ = ball;
  bounces_ = 0;
  value_ = 0;
  slider_.setArmed(1);
}

int ArrowSliderTraining::render() {
  flash_.render();
  PlayMode::render();
  slider_.render();
  arrows_.render();
  return 0;
}
