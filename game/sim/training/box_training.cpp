/*
 * Runs a serving exercise in which a box is knocked out of its zone across the net. The player's
 * stroke starts a timer; updateMode waits it out, lets a knocked box fade, then calls setUpServe,
 * which resets the ball and asks for the next box. checkBoxes scores by watching where the active
 * box has moved, so the ball events end rallies and make noise but give no points. Both placing
 * methods refuse while a box is active, and they depend on the bodies that buildGame sets up.
 */
#include "game/sim/training/box_training.h"

#include <cmath>
#include <cstdint>

#include "engine/plugins/random.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/shadow/projected_shadows.h"
#include "game/scene/shadow/shadow_loaders.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/training/training_props.h"

namespace {

constexpr IntroKey kIntro[] = {
    {0, 1, {-490, 60, -240}, {-800, 100, -640}, {-10, 20, 0}, 15.0f, {0, 0}},
    {1, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, {0, 0}},
};

constexpr const char* kModels[4] = {"tbox", "tbox2", "tbox3", "tbox3"};
// Half the edge length in metres, by level: buildGame doubles it for the body's size, and a placed
// box has its centre at this height. Level 0 gives 0.93, an edge of 1.86.
constexpr float kSizes[4] = {0.93f, 0.619f, 0.464f, 0.464f};
constexpr float kMasses[8] = {1.2f, 1.0f, 0.8f, 0.6f, 1.0f, 0.8f, 0.65f, 0.5f};
constexpr RGBA kColours[8] = {{245, 72, 41, 255}, {243, 158, 44, 255}, {158, 243, 44, 255}, {41, 143, 245, 255},
                              {0, 0, 0, 255},     {0, 0, 0, 255},      {0, 0, 0, 255},      {0, 0, 0, 255}};
constexpr std::int32_t kBoxUserId = 0x10000;

float Unit16() { return static_cast<float>(NextRandom() & 0xFFFF) / 65536.0f; }

}  // namespace

const TrainingTable BoxTraining::kTable{
    0, {1000, 1500, 2000, 2500}, {240, 210, 180, 180}, {33, 29}, 14, 4.0f, 0.5f, kIntro, false, false};

BoxTraining::BoxTraining() : TrainingMode(kTable) {}

float BoxTraining::sizeValue() const { return kSizes[level_]; }
float BoxTraining::mass(int box) { return kMasses[box < 0 || box > 7 ? 0 : box]; }
RGBA BoxTraining::colour(int box) { return kColours[box < 0 || box > 7 ? 0 : box]; }

// --- loading and set-up --------------------------------------------------------------------------

int BoxTraining::loadProps(DataPathSource& source) {
  for (Box& b : boxes_)
    for (ModelHolder* h : {&b.colourModel, &b.shadowModel}) {
      if (LoadPropModel(*h, source, kModels[level_]) != 0) return -1;
      SetGroupUserId(h->model.group(), kBoxUserId);
      h->model.setGeometryFlags(0x40);
    }
  return 0;
}

void BoxTraining::unloadProps() {
  for (Box& b : boxes_) {
    ReleasePropModel(b.colourModel);
    ReleasePropModel(b.shadowModel);
  }
}

int BoxTraining::buildGame() {
  World* world = stadium_ != nullptr ? stadium_->world() : nullptr;
  const float size = sizeValue();
  for (int i = 0; i < kBoxes; ++i) {
    Box& b = boxes_[std::size_t(i)];
    b.active = 0;
    b.side = 0;
    b.fade = 0;
    b.colour = i;
    // Three colliders and eight balls leave room in the physics for four boxes.
    if (i >= kPlacedBoxes) continue;
    b.body.body.size = 2.0 * size;
    b.body.reset();
    if (world != nullptr && b.colourModel.model.isValid()) {
      if (b.body.setup(world, stadium_->collisionWorld(), b.colourModel.model.group(), b.shadowModel.model.group()) !=
          0)
        return -1;
    } else {
      Vec3d corners[8];
      BoxBody::CubeVertices(size * 100.0, corners);
      if (b.body.setup(static_cast<StadiumCollision*>(nullptr), corners, 8, nullptr, nullptr, {0, 0, 0}) != 0)
        return -1;
    }
    if (physics_ != nullptr && physics_->addBody(&b.body) != 0) return -1;
    b.body.setPosition({-15.0, -1.93, -2.0});
    b.body.body.mass = kMasses[i];
    b.body.body.inverseMass = 1.0 / kMasses[i];
    b.body.active = 0;
    if (addBody(&b.body) != 0) return -1;
    if (scene_.propShadows != nullptr && b.shadowModel.model.isValid())
      AddPropShadowCaster(*scene_.propShadows, &b.shadowModel.model);
  }
  lastPlaced_ = 0;
  lastRandom_ = -1;
  nextSide_ = 0;
  firstServe_ = 1;
  boxHit_ = rallyRunning_ = serveReady_ = firstPlacementPending_ = serveSignal_ = 0;
  serveTimer_ = groundCooldown_ = 0;
  // Puts out box 0 for the intro. It has to follow the loop above, which clears active; placeAt
  // refuses while a box is marked active.
  placeAt({-490, 60, -240}, 0);
  return 0;
}

// --- placing the boxes ----------------------------------------------------------------------------

bool BoxTraining::anyBoxActive() const {
  for (const Box& b : boxes_)
    if (b.active) return true;
  return false;
}

bool BoxTraining::anyBoxFading() const {
  for (const Box& b : boxes_)
    if (!b.active && b.fade > 0) return true;
  return false;
}

// Clears the motion left from the box's last use, or it would come back still sliding or spinning.
// index selects the mass and is the box's own number.
void BoxTraining::setBodyAt(Box& b, const Vec3d& at, int index) {
  b.body.reset();
  b.body.setPosition(at);
  b.body.setVelocity({0, 0, 0});
  b.body.setAngularVelocity({0, 0, 0});
  b.body.setAngularMomentum({0, 0, 0});
  b.body.body.mass = kMasses[index];
  b.body.body.inverseMass = 1.0 / kMasses[index];
  b.body.active = 1;
}

int BoxTraining::placeAtRandom(int r, int side, bool fixed) {
  if (r < 0 || r >= kPlacedBoxes || anyBoxActive()) return 0;
  Box& b = boxes_[std::size_t(r)];
  b.active = 1;
  const float u1 = 4 * Unit16();
  const float u2 = 3 * Unit16();
  // A random box lands at x from -6 to just under -2 and z from 0.2 to just under 3.2. Draws of
  // 0.5 give u1 = 2 and u2 = 1.5, so (-4, 1.7): the fixed spot is the middle of the zone.
  Vec3d at = fixed ? Vec3d(-4.0, sizeValue(), 1.7) : Vec3d(u1 - 6.0, sizeValue(), u2 + 0.2);
  b.side = side == 1 ? 1 : 0;
  if (b.side) at.z = -at.z;
  setBodyAt(b, at, r);
  lastPlaced_ = r;
  return 1;
}

// The height in cm is ignored, since the box is raised by its half edge. {-490, 60, -240} gives x
// -4.9, z -2.4 and side 1. fade starts at 1, so the box is there at once instead of fading in.
int BoxTraining::placeAt(const Vec3& cm, int a) {
  if (a < 0 || a >= kPlacedBoxes || anyBoxActive()) return 0;
  Box& b = boxes_[std::size_t(a)];
  b.active = 1;
  b.side = cm.z < 0 ? 1 : 0;
  b.fade = 1.0f;
  setBodyAt(b, {cm.x / 100.0, sizeValue(), cm.z / 100.0}, a);
  lastPlaced_ = a;
  return 1;
}

// A repeat moves on to the next number, wrapping round: with 3 drawn last, another 3 becomes 0.
// The caller stores the result in lastRandom_ once the box has been placed, so a refused placement
// does not count as a draw.
int BoxTraining::drawBox() {
  int r = static_cast<int>(NextRandom() & 3);
  if (r == lastRandom_) r = (r + 1) & 3;
  return r;
}

// --- the flow ---------------------------------------------------------------------------------------

int BoxTraining::startPlay() {
  if (TrainingMode::startPlay() != 0) return -1;
  serveTimer_ = 0;
  return 0;
}

int BoxTraining::onIntroKey(int key) {
  introKeyCommon(key);
  if (key == -1) {
    serveReady_ = firstPlacementPending_ = 1;
    if (TennisPlayer* p = player(0)) p->takeServePosition(contexts_[0], 1, 0);
    startGameMusic();
  }
  return 0;
}

void BoxTraining::checkBoxes(float dt) {
  for (int i = 0; i < kBoxes; ++i) {
    Box& b = boxes_[std::size_t(i)];
    RGBA c = kColours[i];
    c.alpha = static_cast<std::uint8_t>(b.fade * 255);
    SetGroupMaterialColour(b.colourModel.model, c);
    if (scene_.propShadows != nullptr && b.shadowModel.model.isValid())
      scene_.propShadows->setCasterValue(&b.shadowModel.model, b.fade);
    // Once the clock has run out the result is on screen: a box still
    // sliding out of its zone no longer scores.
    if (b.active && !finished_) {
      const Vec3d p = b.body.position();
      // The zone reaches 4 m from z = 0 on the box's own side and ends at x = -7; there is no test
      // towards the net. Random boxes start at z below 3.2 and x no less than -6, so inside it.
      const bool out = b.side == 0 ? (p.z > 4.0 || p.z < 0 || p.x < -7.0) : (p.z < -4.0 || p.z > 0 || p.x < -7.0);
      if (out) {
        const Vec3 at{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
        spawnMarkerAt({at.x + 1.0f, at.y, at.z}, pointsTexture(0), 0, 8);
        boxHit_ = 1;
        serveTimer_ = 0;
        ++hits_;
        b.active = 0;
        playSound(159, {at.x * 100, at.y * 100, at.z * 100}, 0.9f);
      }
    }
    // Fading in takes 0.5 s, fading out 2 s. The body stays active until the fade-out ends, so a
    // knocked box goes on sliding while it vanishes.
    if (b.active && b.fade < 1) {
      b.fade = std::min(b.fade + 2 * dt, 1.0f);
    } else if (!b.active && b.fade > 0) {
      b.fade -= 0.5f * dt;
      if (b.fade <= 0) {
        b.fade = 0;
        b.body.active = 0;
      }
    }
  }
}

void BoxTraining::setUpServe() {
  serveReady_ = boxHit_ = 0;
  if (!firstServe_) crossFade(2.0f);
  firstServe_ = 0;
  parkBall(0);
  TrainingBall& ball = balls_[0];
  ball.fading = 0;
  ball.fadeTimer = 0;
  ball.fade = 1.0f;
  ball.body.active = 1;
  setMatchBall(0);
  setRallyLive(0);
  setServeStruck(0);
  const int r = drawBox();
  // A box that was missed is still active, so placeAtRandom returns 0, the side does not change
  // and the trainee serves at the same box again. After a placement nextSide_ is the opposite of
  // the box's side.
  if (placeAtRandom(r, nextSide_, false)) {
    lastRandom_ = r;
    nextSide_ ^= 1;
  }
  if (TennisPlayer* p = player(0)) p->takeServePosition(contexts_[0], 1, nextSide_);
  serveSignal_ = firstPlacementPending_ = 0;
}

int BoxTraining::updateMode(float dt) {
  ambienceStep(dt);
  checkBoxes(dt);
  if (groundCooldown_ > 0) groundCooldown_ -= dt;
  if (updateIntro(dt)) return 0;
  if (rallyRunning_) {
    serveTimer_ += dt;
    // A miss is given 1.5 s from the serve, a hit 2 s from the moment the box left its zone,
    // because checkBoxes restarts the timer.
    if ((!boxHit_ && serveTimer_ > 1.5f) || (boxHit_ && serveTimer_ > 2.0f)) {
      rallyRunning_ = 0;
      serveReady_ = 1;
    }
  }
  if (serveReady_ && !anyBoxFading() && !pointOver_) setUpServe();
  // Covers a box that slides out after the next serve was already set up. The new one goes to the
  // same side, because nextSide_ ^ 1 is the side of the box just lost, and drawBox avoids the
  // number drawn last, which may still be fading.
  if (!firstPlacementPending_ && !anyBoxActive()) {
    const int r = drawBox();
    if (placeAtRandom(r, nextSide_ ^ 1, true)) lastRandom_ = r;
  }
  runClock(dt);
  return 0;
}

void BoxTraining::updateFrame(float dt) {
  updateBallFades(dt);
  updateSprites(dt);
  if (pointOver_ || isIntroRunning()) return;
  TennisPlayer* p = player(0);
  if (p == nullptr) return;
  if (p->meter.running) listener_->onServePower(p->meter.value());
  const Vec3 at = p->body.position();
  const float position[3] = {at.x, at.y, at.z};
  listener_->onPositionEvent(0, position);
  const int a = p->currentAnimation();
  if (!serveSignal_ && !contexts_[0].serveStruck() && (a == 17 || a == 18)) {
    serveSignal_ = 1;
    listener_->onValue(0);
  }
}

int BoxTraining::render() { return PlayMode::render(); }

// --- ball events ------------------------------------------------------------------------------------

void BoxTraining::onBallHitBox(int ball, int) {
  spawnPuff(ballMetres(ball));
  if (ball == matchBallIndex()) setRallyLive(0);
  const Vec3 at = ballMetres(ball);
  playSound(171 + static_cast<int>(NextRandom() % 3), {at.x * 100, at.y * 100, at.z * 100});
}

void BoxTraining::onBallHitStadium(int ball) {
  if (ball == matchBallIndex()) setRallyLive(0);
}

void BoxTraining::onBoxContact(void* data) {
  const auto value = reinterpret_cast<std::intptr_t>(data);
  // The pointer carries a plain number. Contacts of 192 or less are silent, and the 0.1 s cooldown
  // keeps a tumbling box from sounding on each step.
  if (value <= 192 || groundCooldown_ > 0) return;
  groundCooldown_ = 0.1f;
  const Vec3d p = boxes_[std::size_t(lastPlaced_)].body.position();
  playSound(174 + static_cast<int>(NextRandom() & 3),
            {static_cast<float>(p.x * 100), static_cast<float>(p.y * 100), static_cast<float>(p.z * 100)});
}

void BoxTraining::onBallHitByPlayer(int, int) {
  if (shotCount() == 1) {
    const float* v = contexts_[0].launchVelocity();
    listener_->onHitSpeed(v != nullptr ? std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) : 0.0f);
    balls_[0].body.active = 1;
  }
  // Holds back the fixed-spot placement in updateMode until setUpServe has run, so a box knocked
  // out by this serve is not replaced at once.
  firstPlacementPending_ = 1;
  serveTimer_ = 0;
  rallyRunning_ = 1;
}

void BoxTraining::onPlayerValue(int, float value) { listener_->onServePowerMark(value); }
