/*
 * Runs the volley game: the robot throws, the trainee answers, and the robot drives off before the
 * next throw. updateMode decides when prepareThrow may start; the player and bounce callbacks set
 * hitFlag_ and send the robot away. bounces_ counts per ball from the moment of firing and tells a
 * volley from a late hit. Levels 0 and 1 score at the racket, levels 2 and 3 where the ball lands.
 */
#include "game/sim/training/robot_training.h"

#include "engine/plugins/random.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/player/tennis_player.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-670, 60, 90}, {-200, 100, 180}, {-30, 7.5f, -25}, 15.0f, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};

}  // namespace

const TrainingTable RobotTraining::kTable{
    2, {1500, 2000, 3500, 5000}, {180, 120, 120, 120}, {29, 0}, 14, 4.0f, 0.5f, kIntro, true, true};

RobotTraining::RobotTraining() : TrainingMode(kTable) {}

int RobotTraining::loadProps(DataPathSource& source) {
  if (robot_.load(source) != 0 || flash_.load(source) != 0 || arrows_.load(source) != 0) return -1;
  return 0;
}

void RobotTraining::unloadProps() {
  robot_.unload();
  flash_.unload();
  arrows_.unload();
}

int RobotTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  arrows_.bind(world, scene_.propShadows);
  robot_.init(world, scene_.propShadows, scene_.dust, {-1800, 0, -800}, audio_, 1);
  robot_.moveTo({-700, 0, 0});
  hits_ = retarget_ = hitFlag_ = 0;
  bounces_.fill(0);
  current_ = 0;
  throwTimer_ = 0;
  // The flashing target is created only for the levels that score by landing.
  if (level_ >= 2) {
    if (flash_.create(audio_) != 0) return -1;
    flash_.place(-1100, 200, 0);
  }
  return 0;
}

int RobotTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  // Starting at 2 of the 5 seconds brings the first throw about 3 seconds into play, once the
  // robot is idle.
  throwTimer_ = 2.0f;
  return 0;
}

int RobotTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) startGameMusic();
  return 0;
}

void RobotTraining::sendRobotAway() {
  // The two draws in this order: x, then z.
  const float x = -static_cast<float>(NextRandom() & 1023) - 200;
  // The destination lies in x from -1223 to -200 and in z from -512 to 511.
  const float z = static_cast<float>(NextRandom() & 1023) - 512;
  destination_ = {x, 0, z};
  robot_.moveTo(destination_);
}

void RobotTraining::prepareThrow() {
  hitFlag_ = 0;
  throwTimer_ = 0;
  // The robot lets go of the old ball before current_ moves on to the next one.
  robot_.releaseBall();
  balls_[std::size_t(current_)].fading = 1;
  current_ = (current_ + 1) % kBalls;
  TrainingBall& b = balls_[std::size_t(current_)];
  b.fading = 0;
  b.fadeTimer = 0;
  b.fade = 1.0f;
  setMatchBall(current_);
  retarget_ = 0;
  throwTarget_ = {1100, 100, static_cast<float>(NextRandom() & 1023) - 512};
  robot_.fireAt(throwTarget_);
  if (level_ == 0) {
    const float x = robot_.position().x;
    // The arrows' x shifts by half the robot's distance from -700: with the robot at -900 it is
    // 700 - 200 / 2 = 600.
    arrows_.show({700 - (-700 - x) / 2, 100, throwTarget_.z}, 1.0f);
  }
  setRallyLive(1);
  setShotCount(1);
  started_ = 1;
}

int RobotTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  throwTimer_ += dt;
  // The count restarts when the ball is fired, so bounces from its earlier use do not count.
  if (robot_.takeFired()) bounces_[std::size_t(current_)] = 0;
  const bool answered = hitFlag_ && bounces_[std::size_t(current_)] >= 1;
  // A throw follows an answered ball that has bounced, or 5 seconds without one; either way the
  // robot must have finished its drive.
  if ((throwTimer_ > 5.0f || answered) && !pointOver_ && robot_.state() == TrainingRobot::kIdle) prepareThrow();
  updateSprites(dt);
  robot_.update(dt, &contexts_[0], &balls_[std::size_t(current_)].body);
  updateBallFades(dt);
  flash_.update(dt);
  arrows_.update(dt);
  runClock(dt);
  return 0;
}

void RobotTraining::updateFrame(float dt) {
  if (!isIntroRunning()) return;
  robot_.update(dt, &contexts_[0], &balls_[std::size_t(current_)].body);
  updateBallFades(dt);
  flash_.update(dt);
  arrows_.update(dt);
}

int RobotTraining::render() {
  flash_.render();
  PlayMode::render();
  arrows_.render();
  return 0;
}

void RobotTraining::onBallHitByPlayer(int ball, int) {
  throwTimer_ = 0;
  // A ball that has already bounced is no volley and earns nothing, though the robot still moves
  // on.
  if (level_ <= 1 && bounces_[std::size_t(ball & 7)] == 0) {
    ++hits_;
    const Vec3 at = traineeCm();
    const float spin = static_cast<float>(NextRandom() & 63) - 32;
    spawnMarkerAt({at.x / 100, at.y / 100, at.z / 100}, pointsTexture(0), spin, 8);
    playSound(159, at, 0.9f);
  }
  retarget_ = 1;
  sendRobotAway();
  hitFlag_ = 1;
}

void RobotTraining::onBallBounce(int ball) {
  int& count = bounces_[std::size_t(ball & 7)];
  if (ball == current_) setRallyLive(0);
  if (count == 0 && level_ >= 2) {
    const Vec3 at = ballMetres(ball);
    const int ring = flash_.hitTest(at);
    if (ring > 0) {
      // The ring number is the score: ring 2 adds 2 hits and shows texture 1.
      hits_ += ring;
      const float spin = static_cast<float>(NextRandom() & 63) - 32;
      spawnMarkerAt({at.x, at.y + 0.5f, at.z}, pointsTexture(ring - 1), spin, 8);
      playSound(159, {at.x * 100, at.y * 100, at.z * 100}, 0.9f);
      if (level_ == 3) flash_.moveTo(-1100, 200, static_cast<float>(NextRandom() & 511) - 256, 1.0f);
    }
  } else if (count > 0 && ball == current_ && !retarget_) {
    // The second bounce of an unanswered ball counts as answered, so the next throw need not wait
    // out the 5 seconds. retarget_ keeps later bounces from sending the robot off again.
    sendRobotAway();
    retarget_ = hitFlag_ = 1;
  }
  // Incremented last, because the tests above need the number of earlier bounces.
  ++count;
}

void RobotTraining::onBallHitBox(int ball, int) {
  if (ball == current_) setRallyLive(0);
}

void RobotTraining::onBallHitStadium(int ball) {
  if (ball == current_) setRallyLive(0);
}
