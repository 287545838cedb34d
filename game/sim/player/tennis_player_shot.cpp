// The striking half of the player: committing to a stroke, timing the swing
// so that the racket meets the ball, the launch request at contact, and the
// serve with its toss and power meter.
#include <cmath>
#include <cstdio>

#include "game/sim/controller_context.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/player_controls.h"

namespace {

constexpr float kBlend = AnimControl::kBlendRate;
constexpr float kSpeed = 1.3f;
constexpr float kTossTime = 0.64f;

// Spin counts in either direction, since a negative value is nonzero too.
bool ButtonDown(const PlayerControls& c) { return c.normalShot() != 0 || c.lobShot() != 0 || c.spin() != 0; }

void Store(const Vec3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

}  // namespace

// Returns a point 50 units along the racket matrix's at axis from its origin. Without a model or a
// racket matrix it falls back to the body position, so callers always get a usable point.
Vec3 TennisPlayer::racketPoint() const {
  Matrix m;
  if (body.model == nullptr || !body.model->racketMatrix(&m)) return body.position();
  return {m.pos.x + 50 * m.at.x, m.pos.y + 50 * m.at.y, m.pos.z + 50 * m.at.z};
}

// Commits to a stroke from ready or running and hands over to swinging(). The table rates the
// strokes against the predicted ball samples, then picks one into a local request, so a failed
// choice leaves the previous request, shot record and state as they were.
void TennisPlayer::tryReleaseShot(const PlayerControls& controls, ControllerContext& context) {
  if (state != kReady && state != kRunning) return;
  if (!body.shotButton(controls)) return;
  if (anim::IsStroke(animation.current)) return;
  if (!context.mayHit() || !context.rallyLive()) return;
  if (!body.ballWithin(context, context.isDoubles() ? 1200.0f : 720.0f, 10.0f)) return;
  const Vec3* prediction = context.predictBall();
  table.evaluate(body, prediction, ControllerContext::kPredictionSamples);
  ShotRequest chosen;
  if (table.choose(body, context, animation.current, &chosen) == 0) return;
  request = chosen;
  char line[160];
  std::snprintf(line, sizeof line, "*SHOT* Params: hit: %d, speed %f, hittime %f, istime %f, wait %f\n",
                request.willHit, request.speed, request.hitTime, request.arrival, request.wait);

  shapes.setBox(PlayerShapes::kContact, request.contact);
  shapes.setBox(PlayerShapes::kStrokeRacket, table.racketFrame(body, request.shotIndex).position);
  shapes.setPlayer(body.position());
  aim.reset(body, context, request.animation);

  // In doubles the first partner to commit owns the ball; the second still swings.
  if (context.ballClaimed() != 0) {
    request.willHit = 0;
  } else {
    // A planned miss does not claim the ball, which leaves it open for the partner's own commit.
    context.setBallClaimed(request.willHit != 0 ? 1 : 0);
  }
  // A fresh record clears swingTime, struck and waitAccumulator, which swinging() relies on
  // starting from zero.
  shot = ShotRecord{};
  shot.willHit = request.willHit;
  shot.reach = request.reach;
  shot.leanRateX = request.leanX;
  shot.leanRateZ = request.leanZ;
  if (request.reach) {
    // A reaching stroke spreads its lean over the time left after the wait. With leanX 30, arrival
    // 0.75 and wait 0.25, the rate is 30 / 0.5 = 60. A negative wait counts as zero, and a time of
    // zero or less gives no lean instead of a division by zero.
    const float time = request.arrival - (request.wait > 0 ? request.wait : 0);
    shot.leanRateX = time > 0 ? request.leanX / time : 0;
    shot.leanRateZ = time > 0 ? request.leanZ / time : 0;
  }

  animation.setTurnInPlace(0);
  // A step plays first with the stroke queued behind it. Without a step, a wait of zero or less
  // starts the stroke now, or after its slow start; a positive wait holds the idle until
  // swinging() starts the stroke.
  if (request.step) {
    animation.playNow(request.stepAnimation, 0, kBlend, request.stepSpeed, 0, 0);
    animation.enqueue(request.animation, request.startTime, kBlend, request.speed, 0, 0);
  } else if (request.wait <= 0) {
    if (request.slowStart) {
      animation.playNowThenWait(request.slowStartAnimation, 0, request.slowStartLength, kBlend, request.slowStartRate);
      animation.enqueue(request.animation, request.startTime, kBlend, request.speed, 0, 0);
    } else {
      animation.playNow(request.animation, request.startTime, kBlend, request.speed, 0, 0);
    }
  } else if (animation.current != anim::kIdle) {
    animation.playNow(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
  } else {
    // The idle is already playing, so it is kept looping rather than restarted. swinging() counts
    // the wait only while the idle is the current animation.
    animation.clearQueue();
    animation.setLooping(1);
  }
  setState(kSwinging);
}

// Runs the swing in two phases split by shot.struck: before contact it waits, cancels or launches
// the shot, and afterwards it times the recovery. It compares shot.swingTime with the arrival time
// but does not advance it.
void TennisPlayer::swinging(float dt, const PlayerControls& controls, ControllerContext& context) {
  const Vec3 aimNow = aim.aimPoint(body, context, false);
  if (!shot.struck) shapes.setBox(PlayerShapes::kAim, aimNow);
  const int c = animation.current;
  if (shot.reach && anim::IsStroke(c)) animation.setMoveRates(shot.leanRateX, shot.leanRateZ);

  if (!shot.struck) {
    if (c == anim::kIdle) {
      if (context.ballTouched()) {
        setState(kReady);
        return;
      }
      if (request.wait > 0) {
        shot.waitAccumulator += dt;
        // The overshoot is added to the start time so the stroke stays in step with the ball. With
        // wait 0.20 and 0.21 accumulated, the animation starts 0.01 further in.
        if (shot.waitAccumulator >= request.wait)
          animation.playNow(request.animation, request.startTime + (shot.waitAccumulator - request.wait), kBlend,
                            request.speed, 0, 0);
      }
    }
    if ((c == anim::kStepL || c == anim::kStepR) && context.ballTouched()) {
      setState(kReady);
      return;
    }
    // A ball deflected well before the contact is not chased.
    if (context.ballTouched() && request.arrival - shot.swingTime > 0.3f) {
      // With arrival 0.8 and swingTime 0.4, 0.4 remains and the swing is dropped. At swingTime 0.6
      // only 0.2 remains, so the stroke plays on, but the contact step below launches nothing for
      // a touched ball.
      animation.clearQueue();
      animation.playNow(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
      setState(kReady);
      return;
    }
    if (shot.swingTime < request.arrival) return;

    float lateness = 0;
    bool launched = false;
    if (shot.willHit == 0) {
      if (body.listener != nullptr) body.listener->onCrowdReaction(nullptr, 1);
    } else if (!context.ballTouched()) {
      const bool smash = request.animation == anim::kSmash2 || request.animation == anim::kSmash3;
      const Vec3 target = aim.aimPoint(body, context, smash);
      const float elevation = ShotTable::elevation(body, request.contact, target, request, false, 100);
      const int spin = controls.spin();
      const float spinA = (spin > 0 ? 0.8f : spin < 0 ? -0.5f : 0.0f) * ShotTable::spinFactor(request);
      // The curve's sign depends on mirror and then flips for side 1. Curve 1 with mirror 0 and a
      // tuning factor of 1 gives -0.1 on side 0 and 0.1 on side 1, before the stroke's own curve
      // factor.
      float spinB =
          static_cast<float>(controls.curve()) * (body.mirror == 0 ? -1.0f : 1.0f) * body.tuning.curveFactor * 0.1f;
      if (body.side == 1) spinB = -spinB;
      spinB *= ShotTable::curveFactor(body, request);
      // Contact falls on the first step at or past the arrival time. With swingTime 0.51 and
      // arrival 0.50 the shot is 0.01 late; that goes out with the request and also counts towards
      // the recovery below.
      lateness = shot.swingTime - request.arrival;
      const int kind = smash ? 3 : body.drive ? 1 : 2;
      float hit[3], aimAt[3], through[3];
      Store(request.contact, hit);
      Store(target, aimAt);
      Store(request.through, through);
      context.requestShot(hit, aimAt, elevation, spinA, spinB, lateness, through, kind);
      float at[3];
      Store(body.position(), at);
      if (body.listener != nullptr) body.listener->onPlayerGrunt(index, at, 0);
      char line[64];
      std::snprintf(line, sizeof line, "*SHOT* hit angle: %f\n", body.facing());
      launched = true;
    }
    shapes.setBox(PlayerShapes::kContact, request.contact);
    shapes.setBox(PlayerShapes::kRacketAtContact, racketPoint());
    // Set for planned misses and touched balls as well, so the contact block runs once per swing.
    // Clearing reach stops the lean at the same moment.
    shot.struck = 1;
    shot.reach = 0;
    timeSinceHit = 0;
    afterSwingTime = launched ? lateness : 0;
    if (afterSwingTime >= 0.3f) setState(kReady);
    return;
  }
  afterSwingTime += dt;
  // Recovery ends after 0.3 or as soon as the stroke animation stops, whichever comes first.
  if (afterSwingTime >= 0.3f || !body.model->isPlaying()) setState(kReady);
}

void TennisPlayer::serveStart(const PlayerControls& controls, const ControllerContext& context) {
  const int c = animation.current;
  if (state != kServing || c == anim::kServe || c == anim::kServe2) return;
  // Without a button the serve still starts once serveIdleTime reaches 3 or serveTotalTime reaches
  // 8, so an idle server cannot hold up play.
  if (!ButtonDown(controls) && serveIdleTime < 3.0f && serveTotalTime < 8.0f) return;
  const int serve = style == 1 ? anim::kServe2 : anim::kServe;
  animation.playNow(serve, 0, kBlend, 1.2f, 0, 0);
  // Both serves take their contact from the first serve's row.
  serveContact = table.racketFrame(body, ShotTable::kServeRow).position;
  serveHitTime = table.hitTime(ShotTable::kServeRow);
  aim.reset(body, context, serve);
  // Both flags must be cleared here, because serving() uses them to toss once and strike once per
  // serve.
  tossDone = 0;
  shot.struck = 0;
}

// Drives the serve from the animation's own clock: the toss at kTossTime, the hit at serveHitTime.
// Until a serve animation is current it only keeps the waiting animation going.
void TennisPlayer::serving(ControllerContext& context) {
  const Vec3 aimNow = aim.aimPoint(body, context, false);
  shapes.setBox(PlayerShapes::kAim, aimNow);
  const int c = animation.current;
  PlayerModelInterface* model = body.model;
  if (c != anim::kServe && c != anim::kServe2) {
    // The empty-queue test keeps the same animation from being queued again on every step.
    if (!model->isPlaying() && animation.queueCount == 0) animation.enqueue(anim::kServeI, 0, kBlend, kSpeed, 0, 0);
    return;
  }
  const float t = model->animationTime();
  float contact[3];
  Store(serveContact, contact);
  if (!tossDone && t >= kTossTime) {
    meter.start();
    Matrix hand;
    Vec3 from = body.position();
    // The toss starts from the hand when its matrix is available, otherwise from the body
    // position.
    if (model->handMatrix(0, &hand)) from = hand.pos;
    float start[3];
    Store(from, start);
    context.requestToss(start, contact, style == 1 ? 89.0f : 88.0f, 0);
    tossDone = 1;
  }
  // Tested after the toss, so a long step that passes both times still requests the toss first and
  // starts the meter before its value is read.
  if (!shot.struck && t >= serveHitTime) {
    const Vec3 target = aim.aimPoint(body, context, false);
    const float power = meter.value();
    meter.stop();
    float aimAt[3];
    Store(target, aimAt);
    const float elevation = ShotTable::elevation(body, serveContact, target, request, true, power);
    context.requestShot(contact, aimAt, elevation, 0, 0, 0, contact, 0);
    float at[3];
    Store(body.position(), at);
    if (body.listener != nullptr) body.listener->onPlayerGrunt(index, at, 0);
    shot.struck = 1;
    // The state turns ready while the serve animation may still be playing, so the idle is set as
    // the default to follow it.
    animation.setDefault(anim::kIdle, 0, kBlend, kSpeed, 1, 0);
    serveRecovery = 0.2f;
    setState(kReady);
  }
}
