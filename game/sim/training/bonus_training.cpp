/*
 * Runs a training in which balls knock down a row of letters. updateMode feeds the balls and runs
 * a timer for each letter, which flashes a fallen letter ever faster and then raises it again.
 * updateFrame watches for the moment when none stands, awards the bonus and raises the whole row.
 * The two work together through down_, paused_ and bonus_: the bonus holds back feeding and cuts
 * each letter's flashing to a single flare.
 */
#include "game/sim/training/bonus_training.h"

#include <string>

#include "Include/data_path_source.h"
#include "engine/plugins/random.h"
#include "game/scene/stadium/stadium.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-670, 60, 0}, {300, 200, 240}, {-30, 26, -10}, 15, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
constexpr TrainingTable kTable = {
    6, {2000, 2500, 3000, 4000}, {180, 150, 150, 180}, {32, 29}, 14, 3.5f, 1.5f, kIntro, true, true};

constexpr Vec3 kMachine{-1500, 100, 0};
constexpr int kPointsSound = 159, kFlashSound = 170;
constexpr float kDownTime = 10.0f;
constexpr int kFlashes = 14;

}  // namespace

BonusTraining::BonusTraining() : FedTraining(kTable) {}

int BonusTraining::loadProps(DataPathSource& source) {
  // The load index runs backwards, so letter 0 takes 4 and letter 1 takes 3, while buildGame
  // places them by rising z from -300 in steps of 150.
  for (int i = 0; i < kLetters; ++i)
    if (letters_[i].load(source, 4 - i) != 0) return -1;
  if (arrows_.load(source) != 0) return -1;
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  // A texture that is already valid is kept, so a repeated load does not read it again.
  if (!flare_.isValid() && flare_.readFromPath(folder.c_str(), "flare02", nullptr) != 0) return -1;
  return 0;
}

void BonusTraining::unloadProps() {
  for (BonusLetter& l : letters_) l.unload();
  arrows_.unload();
  flare_.release();
}

int BonusTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  for (int i = 0; i < kLetters; ++i) {
    letters_[i].init(world, scene_.propShadows, {-740, 0, -300 + 150.0f * static_cast<float>(i)}, 0, 0, audio_);
    down_[i] = Down{};
  }
  current_ = 0;
  lastHit_ = -1;
  paused_ = 0;
  bonusTimer_ = 0;
  feedTimer_ = 0;
  earlyFeed_ = 0;
  arrows_.bind(world, scene_.propShadows);
  bonus_ = 0;
  introSeen_ = 1;
  return 0;
}

int BonusTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  feedTimer_ = 3.0f;
  return 0;
}

int BonusTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) startGameMusic();
  return 0;
}

int BonusTraining::standingLetters() const {
  int n = 0;
  for (const BonusLetter& l : letters_) n += l.isUp() ? 1 : 0;
  return n;
}

void BonusTraining::raiseAll() {
  for (BonusLetter& l : letters_) l.setUp(1);
}

int BonusTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  feedTimer_ += dt;
  // A player's hit sets earlyFeed_ and brings the next ball forward. The request is kept while a
  // bonus or a finished point blocks feeding.
  if ((feedTimer_ > 6.0f || earlyFeed_) && !paused_ && !pointOver_) {
    earlyFeed_ = 0;
    feedTimer_ = 0;
    const float z = level_ == 0 ? 0.0f : static_cast<float>(static_cast<int>(NextRandom() % 768) - 384);
    const Vec3 aim{900, 100, z};
    if (level_ == 1) arrows_.show(aim, 1.0f);
    feed(kMachine, aim, 18);
  }
  for (int b = 0; b < kBalls; ++b) {
    const Vec3 at = ballMetres(b);
    for (BonusLetter& l : letters_) l.setBallPosition(at.x, at.y, at.z, b);
  }
  // The timer is also advanced for standing letters, but only a fallen one can start flashing.
  // Subtracting the wait or interval, instead of zeroing the timer, carries the remainder into the
  // next phase.
  for (int i = 0; i < kLetters; ++i) {
    Down& d = down_[i];
    const Vec3& at = letters_[i].position();
    d.timer += dt;
    if (d.flashes == 0) {
      if (!letters_[i].isUp() && d.timer > kDownTime) {
        d.timer -= kDownTime;
        d.flashes = 1;
      }
    } else if (d.flarePending) {
      placeGlowMarker({at.x + 10, at.y + 180, at.z}, flare_.raster(), 0, i);
      flashGlowMarker(i);
      d.flarePending = 0;
      if (bonus_)
        d.flashes = 0;
      else
        playSound(kFlashSound, {at.x + 10, 0, at.z});
    }
    if (d.flashes != 0) {
      // The gap shrinks from 0.65 s at count 1 to 0 at count 14. The gaps add up to 4.55 s, so a
      // letter left alone stands up about 14.55 s after its fall.
      const float interval = 0.7f - 0.05f * static_cast<float>(d.flashes);
      if (d.timer > interval) {
        d.timer -= interval;
        if (++d.flashes > kFlashes) {
          letters_[i].setUp(1);
          d.flashes = 0;
        } else {
          d.flarePending = 1;
        }
      }
    }
  }
  for (BonusLetter& l : letters_) l.update(dt, &context(0), &balls_[std::size_t(current_)].body);
  updateSprites(dt);
  updateBallFades(dt);
  keepBallVelocities();
  runClock(dt);
  return 0;
}

void BonusTraining::updateFrame(float dt) {
  if (isIntroRunning()) {
    // This branch comes before the count of standing letters, so a row still down during the intro
    // cannot earn the bonus; the introSeen_ branch guards the first frame of play likewise.
    for (BonusLetter& l : letters_) l.update(dt, &context(0), &balls_[std::size_t(current_)].body);
  } else if (introSeen_) {
    // the first frame of play: the letters stand up
    introSeen_ = 0;
    raiseAll();
  } else if (standingLetters() == 0) {
    // A zero timer marks the first frame of the bonus, so the five points are added once although
    // the row stays down for two seconds.
    if (bonusTimer_ == 0) {
      paused_ = 1;
      bonus_ = 1;
      spawnMarkerAt({0, 1.0f, 0}, pointsTexture(3), 0, 4);
      playSound(kPointsSound, {0, 100, 0}, 0.9f);
      hits_ += 5;
      // they flare one after another
      for (int i = 0; i < kLetters; ++i) down_[i] = {kDownTime - 0.03f * static_cast<float>(i), 0, 0};
    }
    bonusTimer_ += dt;
    if (bonusTimer_ > 2.0f) {
      raiseAll();
      paused_ = 0;
      bonus_ = 0;
      bonusTimer_ = 0;
    }
  }
  arrows_.update(dt);
}

void BonusTraining::onBallHitProp(int ball, int accessoryId) {
  TrainingBall& b = trainingBall(ball);
  if ((static_cast<std::uint32_t>(accessoryId) & 0xFF000000u) != 0) spawnPuff(ballMetres(ball));
  for (int i = 0; i < kLetters; ++i) {
    // Read before hitTest, which may knock the letter over; otherwise a letter felled by this very
    // contact would look as if it had already been down.
    const bool fallen = !letters_[i].isUp();
    const int knocked = letters_[i].hitTest(&b.body, b.velocity, accessoryId);
    // a ball on a fallen letter's post starts its wait again
    if (knocked == 1 || (fallen && accessoryId == letters_[i].collisionId())) down_[i] = Down{};
  }
}

void BonusTraining::onBallHitByPlayer(int ball, int) {
  earlyFeed_ = 1;
  lastHit_ = ball;
}

int BonusTraining::render() {
  PlayMode::render();
  arrows_.render();
  return 0;
}
