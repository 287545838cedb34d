/*
 * Feeds balls from the stadium's ball machines and, after enough returns, shows a flashing spot
 * that the trainee must run onto to score. onBallHitByPlayer raises counter_ and places the spot,
 * collectTest awards it, and onBallBounce takes both away when the current ball bounces twice.
 * startPlay must find at least one machine. The spot is drawn as decals timed by decalClock_,
 * which update advances.
 */
#include "game/sim/training/collect_training.h"

#include <cmath>
#include <string>

#include "Include/data_path_source.h"
#include "engine/core/frame/frame.h"
#include "engine/core/maths/matrix.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "game/scene/drawing/decal_batches.h"
#include "game/scene/stadium/render_helpers.h"
#include "game/scene/stadium/stadium.h"
#include "game/scene/stadium/stadium_props.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-1500, 100, 0}, {-700, 800, 540}, {-5, -10, -200}, 7, {0, 0}},
    {0, 1, {870, 0, 240}, {1250, 100, 620}, {-110, 2, -40}, 5, {0, 0}},
    {0, 0, {0, 0, 0}, {0, 0, 0}, {-110, 2, -20}, 2, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
constexpr TrainingTable kTable = {
    7, {1500, 2000, 3000, 5000}, {120, 120, 150, 180}, {31, 29}, 15, 3.5f, 1.5f, kIntro, true, true};

struct Level {
  int returns;
  float feedX, feedZ, spotX, spotZ;
};
constexpr Level kLevels[4] = {
    {2, 100, 250, 0, 0}, {4, 300, 300, 300, 200}, {6, 400, 350, 400, 350}, {6, 500, 400, 600, 500}};
constexpr int kCollectSound = 164, kFlashSound = 165;
constexpr std::uint32_t kZBias = 15;

}  // namespace

CollectTraining::CollectTraining() : FedTraining(kTable) {}

int CollectTraining::returnsBeforeSpot() const { return kLevels[level_].returns; }

int CollectTraining::loadProps(DataPathSource& source) {
  std::string folder;
  if (source.dataPath(folder, "effects\\textures\\") != 0) return -1;
  if (!collectedTexture_.isValid() && collectedTexture_.readFromPath(folder.c_str(), "collec03", nullptr) != 0)
    return -1;
  if (!flashTexture_.isValid() && flashTexture_.readFromPath(folder.c_str(), "collec02", nullptr) != 0) return -1;
  return 0;
}

void CollectTraining::destroyBatches() {
  for (std::int32_t* b : {&flashBatch_, &collectedBatch_}) {
    if (*b >= 0) DecalBatches::destroy(*b);
    *b = -1;
  }
}

void CollectTraining::unloadProps() {
  // The batches were created with these textures, so they go first.
  destroyBatches();
  flashTexture_.release();
  collectedTexture_.release();
}

int CollectTraining::buildGame() {
  destroyBatches();
  flashBatch_ = DecalBatches::create(1, flashTexture_.texture(), 0, 1.2f, nullptr);
  collectedBatch_ = DecalBatches::create(1, collectedTexture_.texture(), 0.4f, 3.4f, nullptr);
  if (flashBatch_ < 0 || collectedBatch_ < 0) {
    destroyBatches();
    return -1;
  }
  spotActive_ = collected_ = 0;
  flashTimer_ = 0;
  counter_ = bounces_ = earlyFeed_ = 0;
  nextFeed_ = feedPoints_ = 0;
  feedTimer_ = 0;
  current_ = 0;
  lastHit_ = -1;
  return 0;
}

int CollectTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  // Halfway to the 6 s limit in updateMode, so the first ball comes after about 3 s.
  feedTimer_ = 3.0f;
  feedPoints_ = 0;
  if (stadium_ != nullptr) {
    const StadiumProps& props = stadium_->props();
    for (int i = 0; i < props.count() && feedPoints_ < kMaxFeedPoints; ++i) {
      const ModelHolder* h = props.model(i);
      if (h == nullptr || h->kind != kBallMachineKind || !h->model.isValid()) continue;
      const Matrix* at = GetFrameWorldMatrix(GetGroupFrame(h->model.group()));
      feedPoint_[feedPoints_++] = at->pos;
    }
  }
  // With no ball machine in the stadium there is nothing to feed from, so play is refused.
  return feedPoints_ > 0 ? 0 : -1;
}

int CollectTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == 1) {
    // the spot shown where the trainee will look for it
    spot_ = {870, 0, 240};
    spotActive_ = 1;
  } else if (key == 2) {
    spotActive_ = 0;
  } else if (key == -1) {
    spotActive_ = 0;
    listener_->onCounterShown(1);
    startGameMusic();
  }
  return 0;
}

int CollectTraining::update(float dt) {
  decalClock_ += dt;
  return TrainingMode::update(dt);
}

int CollectTraining::updateMode(float dt) {
  ambienceStep(dt);
  // Runs before the intro test so that the spot shown by onIntroKey flashes too; collectTest comes
  // after it, so that spot cannot be scored.
  animateSpot(dt);
  if (updateIntro(dt)) return 0;
  feedTimer_ += dt;
  if ((feedTimer_ > 6.0f || earlyFeed_) && !pointOver_ && feedPoints_ > 0) {
    earlyFeed_ = 0;
    feedTimer_ = 0;
    const Vec3& machine = feedPoint_[nextFeed_];
    nextFeed_ = (nextFeed_ + 1) % feedPoints_;
    const Level& l = kLevels[level_];
    const float s1 = RandomSigned(), s2 = RandomSigned();
    // The aim is x 900, z 0 in centimetres, scattered by level: on level 0, s1 = -1 and s2 = 1
    // give x 800, z 250.
    feed({machine.x, machine.y + 50, machine.z}, {900 + s1 * l.feedX, 100, s2 * l.feedZ}, 18);
    bounces_ = 0;
  }
  collectTest();
  updateBallFades(dt);
  updateSprites(dt);
  runClock(dt);
  return 0;
}

void CollectTraining::updateFrame(float) {
  if (!pointOver_ && !isIntroRunning() && !finished_) listener_->onCounterValue(counter_);
}

void CollectTraining::animateSpot(float dt) {
  if (!spotActive_ && !collected_) return;
  flashTimer_ -= dt;
  // collectTest raises this flag later in a step, so the mark appears on the next one; clearing
  // the flag afterwards adds the mark just once.
  if (collected_) {
    DecalBatches::clear(flashBatch_);
    DecalBatches::addQuad(collectedBatch_, decalClock_, spot_.x, spot_.z, -90, kSpotRadius, 1.0f);
    collected_ = 0;
  }
  if (spotActive_ && flashTimer_ < 0) {
    // Adding 0.5 instead of setting it carries the remainder over, so the flashes keep an even
    // pace of two a second.
    flashTimer_ += 0.5f;
    DecalBatches::addQuad(flashBatch_, decalClock_, spot_.x, spot_.z, -90, kSpotRadius, 1.0f);
    playSound(kFlashSound, {spot_.x, 0, spot_.z});
  }
}

void CollectTraining::collectTest() {
  // Once the clock has run out the result stands: a spot reached in the
  // closing pause no longer counts.
  if (!spotActive_ || finished_) return;
  const Vec3 me = traineeCm();
  // Distance is measured along the ground; height does not matter.
  const float dx = me.x - spot_.x, dz = me.z - spot_.z;
  if (std::sqrt(dx * dx + dz * dz) >= kSpotRadius) return;
  collected_ = 1;
  playSound(kCollectSound, spot_);
  // Levels 0 to 3 add 1, 2, 3 and 5 hits.
  hits_ += level_ + 1 + (level_ == 3 ? 1 : 0);
  spotActive_ = 0;
  counter_ = 0;
  spawnMarkerAtCm(me, pointsTexture(level_), 0, 8);
}

void CollectTraining::onBallBounce(int ball) {
  if (ball != current_) return;
  if (++bounces_ >= 2) {
    counter_ = 0;
    spotActive_ = 0;
  }
}

void CollectTraining::onBallHitProp(int ball, int accessoryId) {
  if ((static_cast<std::uint32_t>(accessoryId) & 0xFF000000u) != 0) spawnPuff(ballMetres(ball));
}

void CollectTraining::onBallHitByPlayer(int ball, int) {
  bounces_ = 0;
  earlyFeed_ = 1;
  lastHit_ = ball;
  const int needed = returnsBeforeSpot();
  if (counter_ < needed) {
    ++counter_;
    return;
  }
  // On level 0 two returns bring counter_ to 2; the third sets it to 3 and shows the spot. Further
  // returns leave a standing spot where it is.
  counter_ = needed + 1;
  if (spotActive_) return;
  const Level& l = kLevels[level_];
  const float s1 = RandomSigned(), s2 = RandomSigned();
  // (s1 + 1) / 2 turns -1..1 into 0..1. On level 3, s1 = 0 gives x = 1200 - 300 = 900; on level 0
  // both spreads are 0, so the spot is at x 1200, z 0.
  spot_ = {1200 - (s1 + 1) / 2 * l.spotX, 0, s2 * l.spotZ};
  const float me = traineeCm().z;
  // on the other half from the trainee, who has to run for it
  if ((me > 0 && spot_.z > 0) || (me < 0 && spot_.z < 0)) spot_.z = -spot_.z;
  spotActive_ = 1;
  flashTimer_ = 0;
}

int CollectTraining::render() {
  PlayMode::render();
  // The decals lie on the court surface, and the bias keeps them from flickering against it. It
  // goes back to 0 so that later drawing is not affected.
  SetZBias(kZBias);
  DecalBatches::render(flashBatch_, decalClock_);
  DecalBatches::render(collectedBatch_, decalClock_);
  SetZBias(0);
  return 0;
}
