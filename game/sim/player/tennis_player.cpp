/*
 * Runs one player as a state machine. update advances the model's clock, runs the sub-steps for
 * running, torso, timers, shots and serve, handles the current state and then updates animation,
 * zones, aim and meter, so these act on what the state decided in the same call. initForMatch
 * binds the model and learns the shot table before any of this, and the position methods set up
 * each point. playReaction places the player and enters a state that ignores the controls. In a
 * replay, replayPreStep and replayUpdate advance the clock, the animation and the zones without
 * running the state machine.
 */
#include "game/sim/player/tennis_player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/plugins/random.h"
#include "game/sim/controller_context.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"

namespace {

constexpr float kBlend = AnimControl::kBlendRate;
// The usual play rate, to which swingSpeedReturn brings a struck stroke back.
constexpr float kSpeed = 1.3f;

// 0..360 from the first component towards the second.
float Bearing(float a, float b) {
  // Equal points have no direction and give 0. Bearing(1, 0) is 0 and Bearing(0, 1) is 90.
  if (a == 0 && b == 0) return 0;
  return NormalizeDegrees(std::atan2(b, a) * 180.0f / std::numbers::pi_v<float>);
}

bool Between(float a, float lo, float hi) { return a >= lo && a <= hi; }

}  // namespace

void TennisPlayer::onReplayMessage(const std::uint8_t* message) { animation.applyMessage(message); }

// Keeps the index in aim equal to the player's own. initForMatch sets index to -1, so call this
// after it.
void TennisPlayer::setIndex(int i) {
  index = i;
  aim.playerIndex = i;
}

// Returns -1 when the model or attributes are missing, the shot table cannot be learnt or the
// serve leaves the meter no time. The binding comes first because table.setup reads the model from
// body.
int TennisPlayer::initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                               MatchEventListener* listener) {
  body.bind(model, attributes, recorder, listener);
  index = -1;
  setState(kReady);
  serveIdleTime = serveTotalTime = 0;
  style = 0;
  if (attributes != nullptr && attributes->skillAt(40) > 80) style = 1;
  // For a computer player a coin toss replaces the style taken from the skill.
  if (isComputer()) style = static_cast<int>(NextRandom() & 1);
  runTime = twistRamp = torsoTwist = 0;
  zones.setupReach();
  animation.reset(&body);
  shapes.clear();
  if (model == nullptr || attributes == nullptr) return -1;
  if (table.setup(body) != 0) return -1;
  // The meter runs from the toss to the hit; a hit at or before the toss
  // would give it no time (and a period it divides by that is not positive).
  const float period = (table.hitTime(ShotTable::kServeRow) - 0.64f) / 1.2f;
  if (!(period > 0)) return -1;
  meter.setPeriod(period);
  return 0;
}

int TennisPlayer::update(float dt, const PlayerControls& controls, ControllerContext& context) {
  if (body.model == nullptr || body.attributes == nullptr) return -1;
  body.model->advanceClock(dt);
  timeInState += dt;
  // Read before the sub-steps can change the animation, but stored only after them. During the
  // sub-steps stepStartAnimation_ therefore still holds the animation from the start of the
  // previous update, which lets them tell a continuing run from a new one.
  const int startAnimation = animation.current;
  // A reaction takes no input: only its own timer and the animation go on.
  if (state != kReaction) {
    runSpeedStep(dt);
    runHeadingStep(controls);
    torsoTwistStep(dt, context);
    timersStep(dt);
    tryReleaseShot(controls, context);
    practiceSwing(controls, context);
    if (state == kServing) {
      serveIdleTime += dt;
      serveTotalTime += dt;
    }
    serveStart(controls, context);
    serveWalk(controls);
    swingSpeedReturn(dt);
    serveLookAt(context);
    // Once the serve is struck the receiver may run in any direction; until then ready answers
    // some directions with a side step.
    if (context.serveStruck()) receiving = 0;
  }
  stepStartAnimation_ = startAnimation;
  switch (state) {
    case kReady: ready(dt, controls); break;
    case kRunning: running(controls); break;
    case kServing: serving(context); break;
    case kWaiting: waiting(controls, context); break;
    case kSwinging: swinging(dt, controls, context); break;
    case kReaction:
      reactionTime += dt;
      // After 2.2 s the face fades back to neutral; the flag makes this happen once per reaction.
      if (!reactionStarted && reactionTime >= 2.2f) {
        reactionStarted = 1;
        body.model->fadeToMorphTarget(0, 0.4f);
      }
      break;
    default: break;
  }
  animation.update();
  zones.update(body, context);
  aim.update(body, dt, controls, context);
  meter.update(body, dt, controls, context);
  return 0;
}

// --- sub-steps ------------------------------------------------------------------

void TennisPlayer::runSpeedStep(float dt) {
  // The speed climbs in a straight line from 550 to the top speed. With a top of 750 and 0.5 s of
  // acceleration, 0.25 s into the run gives 650.
  if (animation.current != anim::kRun) return;
  const float acceleration = body.tuning.accelerationTime;
  if (stepStartAnimation_ == anim::kRun) {
    runTime = std::min(runTime + dt, acceleration);
  } else {
    // A new run starts the climb again.
    runTime = 0;
  }
  const float top = body.tuning.topSpeed;
  // An acceleration time near 0 means top speed at once and avoids the division.
  const float speed = acceleration < 0.001f ? top : 550 + (top - 550) * runTime / acceleration;
  animation.setRunSpeed(speed);
}

void TennisPlayer::runHeadingStep(const PlayerControls& controls) {
  if (animation.current != anim::kRun) return;
  const float a = body.moveAngle(controls);
  // A negative angle means no direction is held, so the last target stays.
  if (a < 0) return;
  // Rounds to the nearest of eight directions: 100 gives 45 * floor(122.5 / 45) = 90. From 337.5
  // on the formula would give 360, hence the separate 0.
  const float snapped = a >= 337.5f ? 0.0f : 45.0f * std::floor((a + 22.5f) / 45.0f);
  animation.setTargetYaw(snapped);
}

// Turns the upper body towards the ball while running. The ramp fades the twist in over 0.3 s and
// out again after the run, so that the torso does not snap.
void TennisPlayer::torsoTwistStep(float dt, const ControllerContext& context) {
  const bool run = animation.current == anim::kRun;
  if (run) {
    twistRamp = stepStartAnimation_ == anim::kRun ? std::min(twistRamp + dt, 0.3f) : 0.0f;
    float twist = 0;
    if (const float* ball = context.ballPosition()) {
      const Vec3 p = body.position();
      // On side 1 a ball straight across the net gives 90, the facing towards the net. On side 0
      // it gives 270, and the half turn below brings it to 90 as well.
      float bearing = Bearing(p.z - ball[2], p.x - ball[0]);
      if (body.side == 0) {
        bearing += 180;
        if (bearing > 360) bearing -= 360;
      }
      const float t = PlayerBody::angleDifference(body.facing(), bearing), at = std::fabs(t);
      const float sign = t < 0 ? -1.0f : 1.0f;
      // Up to 60 degrees the torso follows the ball, up to 90 it holds 60, and by 140 it is back
      // at 0, since the player cannot look behind. At 115 the twist is 60 * (1 - 25 / 50) = 30.
      if (at <= 60) {
        twist = t;
      } else if (at <= 90) {
        twist = 60 * sign;
      } else {
        twist = 60 * sign * (1 - std::min(at - 90, 50.0f) / 50);
      }
    }
    torsoTwist = twist * twistRamp / 0.3f;
    animation.setTorsoTwist(torsoTwist);
  } else {
    // torsoTwist keeps its last running value here and only the ramp shrinks it.
    twistRamp = std::max(twistRamp - dt, 0.0f);
    animation.setTorsoTwist(torsoTwist * twistRamp / 0.3f);
  }
}

void TennisPlayer::timersStep(float dt) {
  timeSinceHit += dt;
  // Stops at the strike, so swingTime then keeps the time the swing took to reach the ball.
  if (state == kSwinging && !shot.struck) shot.swingTime += dt;
}

// Lets the player swing for show while the rally is live but the ball is not theirs to hit. It
// needs a ready player who faces the net and whose last hit is at least 0.8 s ago.
void TennisPlayer::practiceSwing(const PlayerControls& controls, const ControllerContext& context) {
  if (state != kReady || timeSinceHit < 0.8f) return;
  if (controls.normalShot() == 0 && controls.lobShot() == 0 && controls.spin() == 0) return;
  if (context.mayHit() != 0 || context.rallyLive() != 1) return;
  const float f = body.facing();
  if (!(f > 85 && f < 95)) return;
  const float* opponent = context.opponentPosition(0);
  if (opponent == nullptr) return;
  const float z = body.position().z;
  // The sides face each other, so the same z difference means opposite hands.
  const bool right = body.side == 0 ? opponent[2] > z : opponent[2] < z;
  animation.playNow(right ? anim::kSoftFhh : anim::kSoftBhm, 0, kBlend, kSpeed, 0, 0);
}

// Moves the server along the baseline between two limits in z: 20 to 356 for half 0, -356 to -20
// for the other half.
void TennisPlayer::serveWalk(const PlayerControls& controls) {
  const int c = animation.current;
  if (state != kServing || c == anim::kServe || c == anim::kServe2) return;
  const float a = body.moveAngle(controls);
  const bool back = Between(a, 160, 225), forward = a >= 0 && (a <= 20 || a >= 315);
  const float lo = body.half == 0 ? 20.0f : -356.0f, hi = body.half == 0 ? 356.0f : -20.0f;
  const float z = body.position().z;
  // Which limit a walk heads for: on side 0 the back walk lowers z.
  auto towardsLow = [&](bool walkBack) { return body.side == 0 ? walkBack : !walkBack; };
  // Walking counts as activity and restarts the idle time; serveTotalTime runs on.
  if (back || forward) serveIdleTime = 0;
  if (c == anim::kSWalkB || c == anim::kSWalkF) {
    serveIdleTime = 0;
    const bool walkBack = c == anim::kSWalkB;
    // A walk ends when its direction is released or its limit is reached.
    const bool passed = towardsLow(walkBack) ? z <= lo : z >= hi;
    if (!(walkBack ? back : forward) || passed) animation.playNow(anim::kServeI, 0, kBlend, kSpeed, 0, 0);
  } else if (back || forward) {
    // Starting needs 20 cm more room than going on. On side 0, half 0, a back walk does not start
    // at z = 35, but one already under way goes on to 20. Without the margin a walk at the limit
    // would start and stop over and over.
    const bool room = towardsLow(back) ? z > lo + 20 : z < hi - 20;
    // The last argument keeps the animation's root motion, which is what moves the player.
    if (room) animation.playNow(back ? anim::kSWalkB : anim::kSWalkF, 0, kBlend, kSpeed, 1, 1);
  }
}

void TennisPlayer::swingSpeedReturn(float dt) {
  if (state != kReady && state != kRunning && state != kSwinging) return;
  if (!shot.struck) return;
  const int c = animation.current;
  if (!(anim::IsStroke(c) || anim::IsFall(c))) return;
  const float s = body.model->speed();
  // An exact comparison works because min and max below end on kSpeed itself.
  if (s == kSpeed) return;
  const float step = 1.4f * dt;
  animation.setSpeed(s < kSpeed ? std::min(s + step, kSpeed) : std::max(s - step, kSpeed));
}

void TennisPlayer::serveLookAt(const ControllerContext& context) {
  if (!context.serveStruck()) return;
  const float* ball = context.ballPosition();
  animation.enableLookAt(1);
  if (ball != nullptr) animation.setLookTarget(ball);
}

// --- states ------------------------------------------------------------------------

void TennisPlayer::ready(float dt, const PlayerControls& controls) {
  const float a = body.moveAngle(controls);
  const int c = animation.current;
  PlayerModelInterface* model = body.model;
  if (a < 0) {
    // After 1.8 lengths of idle, each update has two chances in three of queueing a variation.
    // Looping is switched off so that the idle can end and give way to it.
    if (c == anim::kIdle && model->timeSinceStart() > 1.8f * model->animationLength(anim::kIdle) &&
        NextRandom() % 3 != 0) {
      animation.clearQueue();
      animation.enqueue((NextRandom() & 1) ? anim::kIdleB : anim::kIdleA, 0, kBlend, kSpeed, 0, 0);
      animation.setLooping(0);
    }
    return;
  }
  // A served player stays put until serveRecovery has run below 0.
  if (c == anim::kServe || c == anim::kServe2) {
    serveRecovery -= dt;
    if (serveRecovery >= 0) return;
    serveRecovery = -1;
  }
  // A halt or a fall cannot be broken off by running.
  if (c == anim::kNob3 || anim::IsFall(c)) return;

  const RunDirection r = RunDirectionOf(a);
  // A receiver answers these directions with a single side step and stays ready instead of
  // starting a run.
  if (receiving && r.sideStep != 0) {
    animation.playNow(r.sideStep, 0, kBlend, kSpeed, 0, 0);
    return;
  }
  if (zones.blocked(r.mask)) return;
  animation.setTurnInPlace(1);
  animation.setFacing(r.facing);
  const bool back = r.facing == 135 || r.facing == 180 || r.facing == 225;
  // A run away from the net enters the cycle at 0.44 s instead of at its start.
  animation.playNow(anim::kRun, back ? 0.44f : 0.0f, kBlend, 1.1f, 1, 0);
  runTime = 0;
  setState(kRunning);
}

// Each entry gives the facing, the mask tested against the zones and the side step, 0 for none. At
// 150 both of the first two ranges match and the first gives 135; 260 gives 225 for the same
// reason.
RunDirection RunDirectionOf(float a) {
  // The first range that holds the direction wins (boundaries included).
  struct Range {
    float lo, hi;
    RunDirection run;
  };
  static constexpr Range kRanges[] = {
      {110, 150, {135, 1, 0}}, {150, 210, {180, 1, anim::kStepL}}, {210, 260, {225, 1, 0}}, {260, 270, {270, 9, 0}},
      {30, 70, {45, 2, 0}},    {330, 30, {0, 2, anim::kStepR}},    {280, 330, {315, 2, 0}}, {270, 280, {270, 9, 0}},
      {70, 110, {90, 4, 0}},
  };
  for (const Range& r : kRanges) {
    // The range from 330 to 30 runs through 0, so its test joins the two ends with "or".
    const bool in = r.lo <= r.hi ? Between(a, r.lo, r.hi) : (a >= r.lo || a <= r.hi);
    if (in) return r.run;
  }
  return {90, 4, 0};
}

void TennisPlayer::running(const PlayerControls& controls) {
  const float a = body.moveAngle(controls), f = body.facing();
  // Directions up to 100 degrees from the facing only steer the run. A sharper turn or a released
  // control ends it, and a new run can start from kReady in the next update.
  if (a >= 0 && std::fabs(PlayerBody::angleDifference(f, a)) <= 100) return;
  animation.setTurnInPlace(0);
  // A run of under 0.3 s skips the stop animations on the left and right and goes straight to
  // idle.
  const bool brief = timeInState < 0.3f;
  int stop = -1;
  // The ranges share their ends and the first match wins, so a facing of 170 goes to idle and 250
  // to the left stop.
  if (Between(f, 10, 170)) {
    stop = anim::kIdle;
  } else if (Between(f, 170, 250)) {
    stop = brief ? anim::kIdle : anim::kRunLStop;
  } else if (f < 10 || f > 290) {
    stop = brief ? anim::kIdle : anim::kRunRStop;
  } else if (Between(f, 250, 270)) {
    stop = anim::kRTurn180;
  } else {
    stop = anim::kLTurn180;
  }
  if (stop == anim::kIdle) {
    animation.playNow(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
  } else {
    animation.playNow(stop, 0, kBlend, kSpeed, 0, 0);
    // The stop animation plays once, so the looping idle is queued behind it.
    animation.enqueue(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
  }
  setState(kReady);
}

void TennisPlayer::waiting(const PlayerControls& controls, const ControllerContext& context) {
  if (body.moveAngle(controls) >= 0 || context.serveStruck()) {
    animation.clearQueue();
    animation.playNow(anim::kIdle, 0, kBlend, kSpeed, 0, 0);
    setState(kReady);
    return;
  }
  // One waiting animation and two idles per round; waitIndex then moves on through the three
  // animations.
  if (animation.queueCount == 0) {
    animation.enqueue(waitAnimations[waitIndex], 0, kBlend, kSpeed, 0, 0);
    animation.enqueue(anim::kIdle, 0, kBlend, kSpeed, 0, 0);
    animation.enqueue(anim::kIdle, 0, kBlend, kSpeed, 0, 0);
    waitIndex = (waitIndex + 1) % 3;
  }
}

void TennisPlayer::haltRun() {
  // Only a run longer than 0.4 s gets the halt animation; a shorter one goes on unchanged.
  if (state != kRunning || animation.current != anim::kRun || timeInState <= 0.4f) return;
  animation.clearQueue();
  animation.playNow(anim::kNob3, 0, kBlend, 0.8f, 0, 0);
  PlayerModelInterface* model = body.model;
  // Takes the run's direction over as the model's yaw before the target becomes 90, so that the
  // turn towards the net starts from where the player is heading.
  if (model != nullptr) model->setYaw(NormalizeDegrees(model->facing() + body.facingOffset));
  animation.setTurnInPlace(1);
  animation.setFacing(90);
  animation.setDefault(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
  setState(kReady);
}

// --- placements ------------------------------------------------------------------

void TennisPlayer::preparePoint(int server, int side, int half, const ControllerContext& context) {
  // The role comes first because zones.setCourt then takes its data from body.
  body.setRole(server, side, half, context.isDoubles(), context.court());
  animation.reset(&body);
  zones.setCourt(body);
  meter.setCurve(body.attributes);
  shapes.clear();
  animation.setTurnRate(body.tuning.turnValue);
  animation.setFacing(90);
  animation.setTurnInPlace(0);
}

void TennisPlayer::clearMotion() {
  runTime = twistRamp = torsoTwist = 0;
  timeSinceHit = 0;
  zones.clearMemory();
  // Negative means that no recovery from a serve is pending.
  serveRecovery = -1;
  shot = ShotRecord{};
}

void TennisPlayer::placeAt(float x, float z, int defaultAnimation, int loopDefault) {
  animation.place(x, z, body.facingOffset);
  animation.showMorphTarget(0);
  if (body.model != nullptr) body.model->setMorphActive(0);
  animation.setDefault(defaultAnimation, 0, kBlend, kSpeed, loopDefault, 0);
  animation.enableLookAt(0);
  // Starts without a blend, since the player has just jumped to a new place.
  animation.play(defaultAnimation, 0, kSpeed, loopDefault, 0);
  if (body.model != nullptr) {
    body.model->selectRacket(0, 1);
    // Brings the model up to date with its new placement and racket at once, without waiting for
    // the next frame.
    body.model->update();
  }
  clearMotion();
}

// Side 1 stands at positive x and side 0 at negative x; half 1 serves from negative z. The state
// is set after the placement, as in the other position methods.
void TennisPlayer::takeServePosition(const ControllerContext& context, int side, int half) {
  if (body.model == nullptr) return;
  preparePoint(1, side, half, context);
  placeAt(side == 1 ? 1300.0f : -1300.0f, half == 1 ? -300.0f : 300.0f, anim::kServeI, 0);
  serveIdleTime = serveTotalTime = 0;
  receiving = 0;
  setState(kServing);
}

void TennisPlayer::takeServerPartnerPosition(const ControllerContext& context, int side, int half) {
  if (body.model == nullptr) return;
  preparePoint(0, side, half, context);
  placeAt(side == 1 ? 1000.0f : -1000.0f, half == 1 ? -300.0f : 300.0f, anim::kIdle, 1);
  receiving = 0;
  setState(kReady);
}

void TennisPlayer::takeReceivePosition(const ControllerContext& context, int side, int half) {
  if (body.model == nullptr) return;
  // One of the six orders of the three waiting animations.
  static constexpr int kOrders[6][3] = {{3, 4, 5}, {3, 5, 4}, {4, 3, 5}, {4, 5, 3}, {5, 3, 4}, {5, 4, 3}};
  const int order = static_cast<int>(NextRandom() % 6);
  for (int i = 0; i < 3; ++i) waitAnimations[i] = kOrders[order][i];
  preparePoint(0, side, half, context);
  placeAt(side == 1 ? 1300.0f : -1300.0f, half == 1 ? -380.0f : 380.0f, anim::kIdle, 1);
  // The first animation plays at once with two idles behind it, so waiting goes on with the
  // second, at index 1.
  animation.playNow(waitAnimations[0], 0, kBlend, kSpeed, 0, 0);
  animation.enqueue(anim::kIdle, 0, kBlend, kSpeed, 0, 0);
  animation.enqueue(anim::kIdle, 0, kBlend, kSpeed, 0, 0);
  waitIndex = 1;
  receiving = 1;
  setState(kWaiting);
}

void TennisPlayer::takeReceiverPartnerPosition(const ControllerContext& context, int side, int half) {
  if (body.model == nullptr) return;
  preparePoint(0, side, half, context);
  placeAt(side == 1 ? 1000.0f : -1000.0f, half == 1 ? -300.0f : 300.0f, anim::kIdle, 1);
  receiving = 1;
  setState(kReady);
}

void TennisPlayer::takeTrainingPosition(const ControllerContext& context, float x, float z) {
  if (body.model == nullptr) return;
  preparePoint(0, x >= 0 ? 1 : 0, z >= 0 ? 1 : 0, context);
  placeAt(x, z, anim::kIdle, 1);
  receiving = 0;
  setState(kReady);
}

// Starts the animation after a point or a match, with a face, a place and a racket to suit. avoid
// names an animation not to use, such as one chosen for the other player. The side, half and
// position are read before preparePoint sets the role again.
void TennisPlayer::playReaction(const ControllerContext& context, int kind, int partner, int avoid) {
  PlayerModelInterface* model = body.model;
  if (model == nullptr) return;
  const int side = body.side, half = body.half;
  Vec3 p = body.position();
  preparePoint(0, side, half, context);
  const float sign = side == 1 ? 1.0f : -1.0f;
  if (!context.isDoubles()) {
    // In singles the player stays close to where the point ended: on side 0 an x of -1300 becomes
    // -900. In doubles the partners get fixed places 400 cm apart.
    p.z = std::clamp(p.z, -400.0f, 400.0f);
    p.x = side == 1 ? std::clamp(p.x, 400.0f, 900.0f) : std::clamp(p.x, -900.0f, -400.0f);
  } else {
    p.x = 900 * sign;
    p.z = partner ? 200.0f : -200.0f;
  }
  if (kind == 8) p.x = 1100 * sign;
  animation.place(p.x, p.z, body.facingOffset);

  // The face: a smile, a grimace or nothing.
  model->setMorphActive(1);
  animation.showMorphTarget(0);
  int face = 0;
  // Kinds 0 to 7 show a face seven times out of eight, 0 to 3 from one pair of targets and 4 to 7
  // from the other.
  if (kind >= 0 && kind <= 7 && NextRandom() % 8 != 0) {
    const int pair = static_cast<int>(NextRandom() & 1);
    face = kind <= 3 ? 5 + pair : 1 + pair;
  }
  model->fadeToMorphTarget(face, 0.5f);
  animation.setDefault(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
  animation.setTorsoTwist(0);
  animation.enableLookAt(0);

  // clang-format off
  static constexpr int kLose[] = {71, 72, 73, 74, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 75, 76, 77, 83};
  static constexpr int kLoseB[] = {71, 72, 74, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 75, 76, 77, 83};
  static constexpr int kWin4[] = {69, 75, 92, 81, 82, 83, 89, 90};
  static constexpr int kWin5[] = {69, 75, 92, 81, 82, 83, 89, 90, 91};
  static constexpr int kWin7[] = {69, 75, 84, 85, 86, 87, 88, 92, 82, 89, 90, 91};
  static constexpr int kWalk[] = {anim::kWalk};
  static constexpr int kTrophies[] = {anim::kTrophy, anim::kTrophyFm};
  // clang-format on
  struct List {
    const int* ids;
    int count;
  };
  List list{nullptr, 0};
  switch (kind) {
    case 0:
    // The counts must match the arrays above, as the draw uses them as its range.
    case 1: list = {kLose, 18}; break;
    case 2:
    case 3: list = {kLoseB, 17}; break;
    case 4: list = {kWin4, 8}; break;
    case 5:
    case 6: list = {kWin5, 9}; break;
    case 7: list = {kWin7, 12}; break;
    case 8: list = {kWalk, 1}; break;
    case 9: list = {kTrophies, 2}; break;
    default: break;
  }
  int chosen = anim::kIdle;
  if (list.count == 1) {
    chosen = list.ids[0];
  } else if (list.count > 1) {
    // A sex flag other than 0 or 1 counts as male.
    const int sex = body.attributes != nullptr && body.attributes->sex == 0 ? 0 : 1;
    auto suits = [&](int id) {
      if (id == anim::kTrophy) return sex == 1;
      if (id == anim::kTrophyFm || id == anim::kWing3) return sex == 0;
      return true;
    };
    auto acceptable = [&](int id) {
      // A trophy animation is allowed despite avoid, because each sex has only one.
      return suits(id) && (id != avoid || id == anim::kTrophy || id == anim::kTrophyFm);
    };
    // Has to hold the longest list, which is kLose with 18 entries.
    bool refused[18] = {};
    int refusedCount = 0;
    chosen = -1;
    // Draws until an entry is acceptable. Each refused entry is counted once however often it is
    // drawn, so the loop ends when the whole list has been refused.
    while (chosen < 0) {
      const int i = static_cast<int>(NextRandom() % static_cast<std::uint32_t>(list.count));
      if (acceptable(list.ids[i])) {
        chosen = list.ids[i];
        break;
      }
      if (!refused[i]) {
        refused[i] = true;
        if (++refusedCount == list.count) break;
      }
    }
    // Every entry refused: the first that suits, else the first.
    if (chosen < 0) {
      chosen = list.ids[0];
      for (int i = 0; i < list.count; ++i)
        if (suits(list.ids[i])) {
          chosen = list.ids[i];
          break;
        }
    }
  }
  // A walk gets a random rate from 0.8 to just under 1, so that players do not walk in step; a
  // draw of 5000 gives 0.9.
  const float speed = chosen == anim::kWalk ? 0.8f + 0.2f * static_cast<float>(NextRandom() % 10000) / 10000.0f : 0.8f;
  animation.play(chosen, 0, speed, 1, 1);
  int racket = -1;
  switch (chosen) {
    case anim::kPoppnt01: racket = 1; break;
    case anim::kPoppnt02: racket = 2; break;
    case anim::kPoppnt05: racket = 3; break;
    case anim::kPoppnt10: racket = 4; break;
    case anim::kWinM1: racket = 5; break;
    case anim::kWinP2: racket = 6; break;
    case anim::kWinP3: racket = 7; break;
    case anim::kWinS2: racket = 8; break;
    case anim::kWing3: racket = 9; break;
    default: break;
  }
  if (racket > 0) {
    // These animations need their own racket, held in the left hand. The others take the normal
    // one in the right hand, except for kind 9, which leaves the selection alone.
    model->selectRacket(racket, 0);
  } else if (kind != 9) {
    model->selectRacket(0, 1);
  }
  setState(kReaction);
  reactionTime = 0;
  reactionStarted = 0;
  // Also drops the last shot, so that nothing of it carries over into the next point.
  clearMotion();
}

void TennisPlayer::replayPreStep(float dt) {
  if (body.model != nullptr) body.model->advanceClock(dt);
}

// Zones are still updated so that they follow the replayed player.
void TennisPlayer::replayUpdate(float, const ControllerContext& context) {
  animation.replayUpdate();
  zones.update(body, context);
}
