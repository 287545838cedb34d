/*
 * Runs the game in which fed balls knock over targets on the far side. While no intro runs,
 * updateMode feeds a ball, saves the ball velocities, steps the targets and runs the clock, in
 * that order. Contacts arrive through onBallHitProp, which tests the level's targets, scores a hit
 * and raises another target. updateTargets brings one up when none is standing, so play cannot
 * stall. level_ selects the row of the count, position and feed tables.
 */
#include "game/sim/training/dims_training.h"

#include "engine/plugins/random.h"
#include "game/scene/stadium/stadium.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-670, 60, 0}, {500, 100, -840}, {-15, 40, 15}, 15, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
constexpr TrainingTable kTable = {
    5, {1000, 2000, 2500, 3000}, {60, 90, 120, 150}, {32, 29}, 15, 4.0f, 0.5f, kIntro, true, true};

constexpr int kCount[4] = {4, 4, 6, 8};
constexpr Vec3 kPositions[4][DimsTraining::kTargets] = {
    {{-620, 0, -90}, {-620, 0, 90}, {-400, 0, -210}, {-400, 0, 210}},
    {{-680, 0, -100}, {-680, 0, 100}, {-460, 0, -230}, {-460, 0, 230}},
    {{-450, 0, -300}, {-450, 0, 300}, {-650, 0, -210}, {-650, 0, 210}, {-790, 0, -90}, {-790, 0, 90}},
    {{-400, 0, -300},
     {-400, 0, 300},
     {-600, 0, -210},
     {-600, 0, 210},
     {-740, 0, -90},
     {-740, 0, 90},
     {-300, 0, -90},
     {-300, 0, 90}},
};
// The feed's aim: x, and how far it spreads sideways; its elevation.
struct Feed {
  float x, spread, elevation;
};
constexpr Feed kFeeds[4] = {{800, 0, 18}, {800, 100, 18}, {1100, 200, 24}, {1300, 300, 24}};
constexpr Vec3 kMachine{-1500, 100, 0};
constexpr int kPointsSound = 159;

}  // namespace

DimsTraining::DimsTraining() : FedTraining(kTable) {}

int DimsTraining::targetCount() const { return kCount[level_]; }

// Both indices are clamped, but levels 0 and 1 list only four positions and level 2 six; entries
// past the level's count are empty fillers.
Vec3 DimsTraining::targetPosition(int level, int i) {
  return kPositions[level < 0 ? 0 : level > 3 ? 3 : level][i < 0 ? 0 : i >= kTargets ? kTargets - 1 : i];
}

int DimsTraining::loadProps(DataPathSource& source) {
  for (int i = 0; i < kTargets; ++i)
    if (targets_[i].load(source, kFirstTargetId + i) != 0) return -1;
  return 0;
}

void DimsTraining::unloadProps() {
  for (DimsTarget& t : targets_) t.unload();
}

int DimsTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  for (int i = 0; i < targetCount(); ++i)
    targets_[i].init(world, scene_.propShadows, kPositions[level_][i], 0, 0, audio_);
  current_ = 0;
  lastHit_ = -1;
  feedTimer_ = 0;
  return 0;
}

int DimsTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  feedTimer_ = 0;
  return 0;
}

int DimsTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) startGameMusic();
  return 0;
}

int DimsTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  feedTimer_ += dt;
  // The timer keeps growing while pointOver_ is set, so an overdue feed goes out on the first
  // update after it clears.
  if (feedTimer_ > 3.0f && !pointOver_) {
    feedTimer_ = 0;
    const Feed& f = kFeeds[level_];
    const float z = f.spread > 0 ? f.spread * RandomSigned() : 0.0f;
    feed(kMachine, {f.x, 100, z}, f.elevation);
  }
  updateSprites(dt);
  updateBallFades(dt);
  // Must run every update: onBallHitProp hands hitTest this saved velocity, not the body's current
  // one.
  keepBallVelocities();
  updateTargets(dt);
  runClock(dt);
  return 0;
}

void DimsTraining::updateFrame(float dt) {
  // updateMode returns early during the intro, so the targets are stepped here then; the check
  // keeps them from being stepped twice in play.
  if (isIntroRunning()) updateTargets(dt);
}

void DimsTraining::updateTargets(float dt) {
  const int count = targetCount();
  int standing = 0;
  for (int i = 0; i < count; ++i) {
    targets_[i].update(dt, &context(0), &balls_[std::size_t(current_)].body);
    standing += targets_[i].isStanding() ? 1 : 0;
  }
  // The middle is index 2 of 4, 3 of 6 or 4 of 8.
  if (standing == 0) targets_[count / 2].setUp(1);
}

void DimsTraining::onBallHitProp(int ball, int accessoryId) {
  // A fed ball that the trainee has not hit yet keeps its rally live.
  if (current_ == lastHit_) setRallyLive(0);
  const Vec3 at = ballMetres(ball);
  if ((static_cast<std::uint32_t>(accessoryId) & 0xFF000000u) != 0) spawnPuff(at);
  const int count = targetCount();
  for (int i = 0; i < count; ++i) {
    TrainingBall& b = trainingBall(ball);
    if (targets_[i].hitTest(&b.body, b.velocity, accessoryId) != 1) continue;
    // The marker takes metres, the sound centimetres.
    spawnMarkerAt({at.x + 0.4f, at.y, at.z}, pointsTexture(0), 0, 4);
    playSound(kPointsSound, {at.x * 100, at.y * 100, at.z * 100}, 0.9f);
    ++hits_;
    // never the first target: its draw goes to the last, which comes up twice as often
    int r = static_cast<int>(NextRandom() % static_cast<std::uint32_t>(count));
    // With a count of 4, draws 0, 1, 2, 3 become 3, 1, 2, 3.
    if (r == 0) r = count - 1;
    targets_[r].setUp(1);
  }
}

int DimsTraining::render() {
  PlayMode::render();
  return 0;
}
