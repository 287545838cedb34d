/*
 * Plays a round in which a robot throws balls and the trainee knocks bricks out of a floating
 * wall. loadProps picks each slot's type from the level's layout, and buildGame, which relies on
 * those types, places the models and counts what can be broken. In play updateMode moves the
 * robot, lets it throw, then animates and colours the wall; onBallHitProp marks hits, which those
 * last steps turn into shaking and fading. The round ends when the clock runs out or remaining_
 * reaches 0.
 */
#include "game/sim/training/brick_wall_training.h"

#include <algorithm>
#include <cmath>

#include "engine/core/frame/render_state.h"
#include "engine/plugins/random.h"
#include "engine/world/atomic.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/training/training_props.h"
#include "sound/audio_facade.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-670, 60, 0}, {400, 100, -840}, {-50, 40, 10}, 15, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};
// No required score: the level is passed when no breakable brick is left.
constexpr TrainingTable kTable = {3, {0, 0, 0, 0}, {150, 120, 90, 60}, {26, 0}, 15, 2.0f, 1.5f, kIntro, true, true};

// Each layout is four rows of five slots, starting with the row at firstRowX. Level 0 holds 5
// ordinary, 3 solid and 4 bonus bricks, so remaining_ starts at 9 and wallValue_ at 5 * 100 + 4 *
// 500 = 2500.
constexpr int kLayouts[4][BrickWallTraining::kSlots] = {
    {0, 3, 1, 3, 0, 0, 3, 1, 3, 0, 0, 1, 1, 1, 0, 0, 2, 2, 2, 0},
    {3, 0, 0, 0, 3, 0, 3, 1, 3, 0, 0, 1, 2, 1, 0, 0, 2, 1, 2, 0},
    {2, 0, 0, 0, 2, 1, 3, 1, 3, 1, 3, 3, 1, 3, 3, 0, 2, 2, 2, 0},
    {1, 2, 2, 2, 1, 3, 3, 1, 3, 3, 1, 3, 1, 3, 1, 2, 2, 2, 2, 2},
};
struct Placement {
  float firstRowX, rowStep, columnSpacing, throwSpread;
};
constexpr Placement kPlacement[4] = {
    {-750, 150, 220, 200}, {-850, 200, 220, 300}, {-950, 200, 230, 400}, {-900, 200, 250, 500}};

constexpr int kSolidSound = 148, kBrickSound = 149, kHum[2] = {150, 151};
constexpr std::uint8_t kCollides = 0x01, kDrawn = 0x04;
constexpr std::uint32_t kModulated = 0x40;
constexpr std::uint32_t kSourceAlpha = 5, kInverseSourceAlpha = 6, kOne = 2;

const char* BodyName(int type) { return type == BrickWallTraining::kSolid ? "arka_sol" : "arka_ba"; }
const char* GlowName(int type) {
  return type == BrickWallTraining::kSolid ? "arka_shl" : type == BrickWallTraining::kBonus ? "arka_re" : "arka_bl";
}
void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }
// One shake of a knocked or flashing brick: -4..3.
float Shake() { return static_cast<float>(static_cast<int>((NextRandom() >> 5) & 7) - 4); }
// Clamps before the cast, because converting a float too large or too small for a byte is
// undefined.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

BrickWallTraining::BrickWallTraining() : FedTraining(kTable) {}

int BrickWallTraining::layout(int level, int slot) {
  if (slot < 0 || slot >= kSlots) return kEmpty;
  return kLayouts[std::clamp(level, 0, 3)][slot];
}

float BrickWallTraining::throwSpread() const { return kPlacement[level_].throwSpread; }

int BrickWallTraining::loadProps(DataPathSource& source) {
  for (int i = 0; i < kSlots; ++i) {
    Brick& b = bricks_[i];
    b.type = layout(level_, i);
    // Empty slots load no models, so the code that places, moves or draws bricks tests type first.
    if (b.type == kEmpty) continue;
    if (LoadPropModel(b.body, source, BodyName(b.type)) != 0 || LoadPropModel(b.glow, source, GlowName(b.type)) != 0 ||
        LoadPropModel(b.collision, source, "arka_col") != 0)
      return -1;
  }
  for (auto& g : generators_)
    if (LoadPropModel(g[0], source, "gene01") != 0 || LoadPropModel(g[1], source, "gene02") != 0) return -1;
  for (auto& g : generators_)
    for (ModelHolder& h : g) h.model.setGeometryFlags(kModulated);
  return robot_.load(source);
}

void BrickWallTraining::unloadProps() {
  for (Brick& b : bricks_) {
    for (ModelHolder* h : {&b.body, &b.glow, &b.collision}) ReleasePropModel(*h);
    b.type = kEmpty;
    b.present = b.knocked = 0;
  }
  for (auto& g : generators_)
    for (ModelHolder& h : g) ReleasePropModel(h);
  robot_.unload();
}

int BrickWallTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  robot_.init(world, scene_.propShadows, scene_.dust, {-1500, 0, -700}, audio_, 1);
  robot_.setAcceleration(2000);
  robot_.setDeceleration(1600);
  robot_.setMaxSpeed(400);
  robot_.setBrakeDistance(50);
  robot_.setTurnRate(90);
  robot_.setElevation(10);
  robot_.setFireDelay(0.2f);
  robot_.moveTo({-1500, 0, 0});

  remaining_ = wallValue_ = 0;
  const Placement& at = kPlacement[level_];
  for (int i = 0; i < kSlots; ++i) {
    Brick& b = bricks_[i];
    b.present = b.knocked = 0;
    b.level = 0;
    if (b.type == kEmpty) continue;
    // Solid bricks cannot be broken, so counting them would make remaining_ == 0 unreachable.
    // level starts at 1 for the others, meaning fully visible, and at 0 for a solid one, meaning
    // no flash.
    if (b.type != kSolid) {
      ++remaining_;
      wallValue_ += b.type == kOrdinary ? 100 : 500;
      b.level = 1.0f;
    }
    b.present = 1;
    const int row = i / 5, column = i % 5;
    // Slot 5 on level 0 is row 1, column 0: x = -750 + 150 = -600 and z = 220 * 2 = 440. Column 2
    // is on the centre line.
    b.base = {at.firstRowX + at.rowStep * static_cast<float>(row), 50,
              at.columnSpacing * static_cast<float>(2 - column)};
    if (world != nullptr) {
      b.body.model.addToWorld(world);
      b.collision.model.addToWorld(world);
    }
    if (scene_.propShadows != nullptr) AddPropShadowCaster(*scene_.propShadows, &b.body.model);
    for (ModelHolder* h : {&b.body, &b.glow, &b.collision}) h->model.setGeometryFlags(kModulated);
    // the game draws body and glow itself; only the box is met by the ball
    b.body.model.clearAtomicFlags(kCollides | kDrawn);
    b.glow.model.clearAtomicFlags(kCollides | kDrawn);
    b.collision.model.clearAtomicFlags(kDrawn);
    b.collision.model.setAtomicFlags(kCollides);
    SetPropId(b.collision, kFirstBrickId + i);
    for (ModelHolder* h : {&b.body, &b.glow, &b.collision}) {
      h->model.rotateUpright(kCombineReplace);
      TranslateModel(h->model, b.base, false);
    }
  }
  const Vec3 stands[2] = {{-900, 0, 750}, {-900, 0, -750}};
  for (int g = 0; g < 2; ++g) {
    for (int part = 0; part < 2; ++part) {
      const AtomicGroupHandle& m = generators_[g][part].model;
      m.rotateUpright(kCombineReplace);
      if (g == 1) RotateModelY(m, 180);
      TranslateModel(m, stands[g], false);
    }
    if (world != nullptr) generators_[g][0].model.addToWorld(world);
    if (scene_.propShadows != nullptr) AddPropShadowCaster(*scene_.propShadows, &generators_[g][0].model);
  }
  animationTime_ = 0;
  throwTimer_ = 0;
  bounces_ = movePending_ = moved_ = earlyThrow_ = 0;
  current_ = 0;
  lastHit_ = -1;
  return 0;
}

int BrickWallTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  // Starting at 1 s with a move pending, the robot sets off after about 1 s, and the first throw
  // follows once 3 s have passed and it stands idle.
  throwTimer_ = 1.0f;
  movePending_ = 1;
  if (audio_ != nullptr) {
    audio_->playLoop(kHum[0], &hum_[0], 0, -100, -200, 0.9f);
    audio_->playLoop(kHum[1], &hum_[1], 0, -100, 200, 0.9f);
  }
  return 0;
}

int BrickWallTraining::stopPlay() {
  // -1 marks a hum that is not playing, so a second stop does not touch a channel given up
  // earlier.
  for (int& channel : hum_) {
    if (audio_ != nullptr && channel >= 0) audio_->stopLoop(channel);
    channel = -1;
  }
  return TrainingMode::stopPlay();
}

void BrickWallTraining::onPointOver() {
  if (!finished_) return;
  // the result measures the score against the wall's whole value
  const bool passed = isPassed() != 0;
  listener_->onTrainingResult(passed ? 100 : 0, score(), wallValue_);
  if (audio_ != nullptr) audio_->crossFadeMusic(15, passed ? 4 : 3, false);
}

int BrickWallTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) startGameMusic();
  return 0;
}

int BrickWallTraining::updateMode(float dt) {
  ambienceStep(dt);
  if (updateIntro(dt)) return 0;
  throwTimer_ += dt;
  if (throwTimer_ > 2.0f && movePending_) {
    movePending_ = 0;
    robot_.moveTo({-1500, 0, static_cast<float>(static_cast<int>(NextRandom() % 1000) - 500)});
    moved_ = 1;
  }
  // A throw is due after 4 s, or sooner when the trainee has returned the ball and the robot has
  // been sent to a new spot. That move comes 2 s after the last throw, so an early throw still
  // leaves that gap, and the robot must have come to rest.
  if ((throwTimer_ > 4.0f || (moved_ && earlyThrow_)) && !pointOver_ && robot_.state() == TrainingRobot::kIdle) {
    moved_ = earlyThrow_ = 0;
    throwTimer_ = 0;
    robot_.fireAt({500, 100, RandomSigned() * throwSpread()});
    // The clock below waits for started_, so the time before the first throw is not counted.
    started_ = 1;
    bounces_ = 0;
    takeNextBall();
    movePending_ = 1;
    setRallyLive(1);
    setShotCount(1);
  }
  animateBricks(dt);
  updateSprites(dt);
  colourBricks();
  for (int g = 0; g < 2; ++g) {
    const float i = static_cast<float>(g);
    // Flickers between 52 and 91: 68 plus 0..7 at random plus a swing of up to 16 either way. The
    // offset in g keeps the two generators out of step.
    const int alpha = 68 + static_cast<int>(NextRandom() & 7) - static_cast<int>(-16 * std::sin(7 * (i + timeLeft_)));
    SetGroupMaterialColour(generators_[g][1].model, {255, 255, 255, Byte(static_cast<float>(alpha))});
  }
  updateBallFades(dt);
  robot_.update(dt, &context(0), &balls_[std::size_t(current_)].body);
  if (!pointOver_ && !isIntroRunning() && started_ && !finished_) {
    timeLeft_ -= dt;
    if (timeLeft_ < 0 || remaining_ == 0) {
      timeLeft_ = 0;
      finished_ = 1;
      endPoint(10, 1);
    }
  }
  return 0;
}

void BrickWallTraining::updateFrame(float dt) {
  // updateMode returns before animating while the intro runs, so the wall is moved from here then.
  // Without the test the bricks would be animated twice in play.
  if (isIntroRunning()) animateBricks(dt);
}

void BrickWallTraining::animateBricks(float dt) {
  animationTime_ += dt;
  for (int i = 0; i < kSlots; ++i) {
    Brick& b = bricks_[i];
    if (b.type == kEmpty) continue;
    // Adding the slot number to the phase keeps neighbours from bobbing together. The pose is
    // rebuilt from base each time, so bob, tilt and shakes do not add up; the collision model
    // stays at base.
    const float phase = 2 * animationTime_ + static_cast<float>(i);
    Vec3 at{b.base.x, b.base.y + 3 * std::sin(1.3f * phase), b.base.z};
    float tilt = 1.5f * std::cos(2 * phase);
    if (b.type != kSolid && b.knocked) {
      tilt += Shake() * b.level;
      at.y += Shake() * b.level;
      // A knocked brick fades in 0.5 s, while a solid one's flash lasts 1 s. level also scales the
      // shake, which dies away with it. present was cleared at the hit, so the brick cannot be
      // struck again after knocked returns to 0.
      b.level -= 2 * dt;
      if (b.level <= 0) b.level = 0, b.knocked = 0;
    } else if (b.type == kSolid && b.level > 0) {
      at.y += Shake() * b.level;
      b.level = std::max(b.level - dt, 0.0f);
    }
    for (ModelHolder* h : {&b.body, &b.glow}) {
      h->model.rotateUpright(kCombineReplace);
      RotateModelAbout(h->model, {1, 0, 0}, tilt);
      TranslateModel(h->model, at, false);
    }
  }
}

void BrickWallTraining::colourBricks() {
  for (int i = 0; i < kSlots; ++i) {
    Brick& b = bricks_[i];
    if (b.type == kEmpty) continue;
    // The sum lies between 44 and 67 before level scales it, so a solid brick, whose level is 0
    // until it is hit, shows no glow.
    const float glow = static_cast<float>(static_cast<int>(NextRandom() & 7) +
                                          static_cast<int>(8 * std::sin(static_cast<float>(i) + timeLeft_)) + 52);
    SetGroupMaterialColour(b.glow.model, {255, 255, 255, Byte(glow * b.level)});
    if (b.type == kSolid) continue;
    SetGroupMaterialColour(b.body.model, {255, 255, 255, Byte(b.level * 255)});
    if (scene_.propShadows != nullptr) scene_.propShadows->setCasterValue(&b.body.model, b.level);
  }
}

void BrickWallTraining::onBallHitProp(int ball, int accessoryId) {
  const Vec3 at = ballMetres(ball);
  if ((static_cast<std::uint32_t>(accessoryId) & 0xFF000000u) != 0) spawnPuff(at);
  const Vec3 cm{at.x * 100, at.y * 100, at.z * 100};
  bool hit = false;
  for (int i = 0; i < kSlots && !hit; ++i) {
    Brick& b = bricks_[i];
    if (b.type == kEmpty || b.collision.kind != accessoryId || !b.present || b.knocked) continue;
    hit = true;
    if (b.type == kSolid) {
      b.level = 1.0f;
      playSound(kSolidSound, cm);
      continue;
    }
    b.knocked = 1;
    // The collision goes at once, so later balls fly through while the brick is still fading.
    b.collision.model.clearAtomicFlags(kCollides);
    const bool bonus = b.type == kBonus;
    hits_ += bonus ? 5 : 1;
    const float spin = static_cast<float>(static_cast<int>(NextRandom() & 31) - 16);
    spawnMarkerAt({at.x + 0.5f, at.y + 1.0f, at.z}, pointsTexture(bonus ? 3 : 0), spin, 8);
    playSound(kBrickSound, cm);
    --remaining_;
    b.present = 0;
  }
  if (hit) endRallyOf(ball);
}

void BrickWallTraining::onBallBounce(int ball) {
  // Balls from earlier throws are ignored. The count restarts when the trainee hits the ball, so
  // the second bounce after the throw or after the return ends the rally.
  if (ball != current_) return;
  if (++bounces_ == 2) setRallyLive(0);
}

void BrickWallTraining::onBallHitByPlayer(int ball, int) {
  trainingBall(ball).fading = 1;
  lastHit_ = ball;
  bounces_ = 0;
  earlyThrow_ = 1;
}

int BrickWallTraining::render() {
  // buildGame took the drawn flag off these models, so this is where they appear. Bodies come
  // first with normal blending, which lets a knocked one fade through its alpha.
  SetState(kRenderStateSrcBlend, kSourceAlpha);
  SetState(kRenderStateDestBlend, kInverseSourceAlpha);
  for (const Brick& b : bricks_)
    if (b.type != kEmpty) b.body.model.render(false, false);
  // the glows add their light
  SetState(kRenderStateSrcBlend, kSourceAlpha);
  SetState(kRenderStateDestBlend, kOne);
  SetState(kRenderStateVertexAlphaEnable, 1);
  for (const Brick& b : bricks_)
    if (b.type != kEmpty) b.glow.model.render(false, false);
  for (const auto& g : generators_) g[1].model.render(false, false);
  // Render states stay set until changed, so normal blending is restored before PlayMode::render
  // draws the rest.
  SetState(kRenderStateSrcBlend, kSourceAlpha);
  SetState(kRenderStateDestBlend, kInverseSourceAlpha);
  SetState(kRenderStateVertexAlphaEnable, 0);
  PlayMode::render();
  return 0;
}
