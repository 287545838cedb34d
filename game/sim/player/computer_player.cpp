/*
 * Plays a tennis player by producing the control values a human would give. Each update runs one
 * step of a behaviour state machine, singles or doubles, which writes movement, buttons and
 * shotTarget, and the base class then plays those values like any other controls. A placement
 * picks the starting behaviour and clears the controls. From there a point runs through serve or
 * return, then recover, judge, approach or intercept, and press until it ends or the ball is let
 * go. The context supplies the ball, the opponents and the difficulty, and NextRandom supplies the
 * variation, so adding, dropping or reordering a draw changes every later decision.
 */
#include "game/sim/player/computer_player.h"

#include <algorithm>
#include <cmath>

#include "engine/plugins/random.h"
#include "game/sim/controller_context.h"

namespace {

// Difficulty tables: easy, medium, hard.
constexpr float kApproachReach[3] = {470, 520, 770};
// Distances for near(), which decides when a running player starts a shot. Like the other tables
// these are indexed directly with context.difficulty(), which must therefore be 0, 1 or 2.
constexpr float kInterceptReach[3] = {340, 420, 570};
constexpr float kRecoverReach[3] = {200, 370, 650};
constexpr float kDoublesRecoverReach[3] = {200, 370, 550};
constexpr float kJudgeDepth[3] = {200, 370, 650};
// Exclusive upper bounds for Mod, and shotTargetPoint scales the drawn value again by a fraction.
// On hard, a draw of 200 with a fraction of 0.5 shifts the target by 100 in x.
constexpr int kRallySpreadX[3] = {450, 370, 300};
constexpr int kRallySpreadZ[3] = {200, 120, 80};
constexpr int kReadySpreadX[3] = {100, 50, 20};
constexpr int kReadySpreadZ[3] = {90, 70, 50};
// Added to the limits in goingOut, so a larger margin means more balls that are really out get
// played.
constexpr float kOutMargin[3] = {300, 150, 100};
constexpr float kSideMargin[3] = {110, 60, 10};
// Delay before moving to a serve is scale * (base + v) with v from 0 to just under 0.25: about
// 0.15 to 0.225 on easy, 0.022 to 0.05 on hard.
constexpr float kReactionScale[3] = {0.3f, 0.2f, 0.11f};
constexpr float kReactionBase[3] = {0.5f, 0.4f, 0.2f};
constexpr float kServeHoldBase[3] = {0.7f, 0.8f, 0.9f};
constexpr float kServeHoldRange[3] = {0.5f, 0.3f, 0.2f};
// Chance that a singles return looks at where the opponent stands, instead of going straight to
// zone 1.
constexpr float kTacticalReturn[3] = {0.1f, 0.5f, 0.9f};
// Odds of one in n: a lob whatever the opponents do, and below it a lob when no opponent is in the
// deep row.
constexpr std::uint32_t kLobAny[3] = {12, 18, 24};
constexpr std::uint32_t kLobNobodyDeep[3] = {4, 3, 2};
// Percentages for leaving tactic 0, 1 or 2 in initCommon; the remainder goes to the other possible
// tactic.
constexpr int kStyleFrom0[3] = {30, 50, 60};
constexpr int kStyleFrom1[3] = {70, 60, 50};
constexpr int kStyleFrom2[3] = {40, 55, 70};

int Bit() { return static_cast<int>(NextRandom() & 1); }
// For n of 0 the result is 0 and no random number is consumed.
int Mod(std::uint32_t n) { return n > 0 ? static_cast<int>(NextRandom() % n) : 0; }
// A fraction 0 <= u < 1 from 16 random bits.
float Fraction() { return static_cast<float>(NextRandom() & 0xFFFF) / 65536.0f; }

// A null pointer becomes the origin, so callers that must tell "unknown" from the middle of the
// court test the pointer themselves.
Vec3 At(const float* p) { return p != nullptr ? Vec3{p[0], p[1], p[2]} : Vec3{0, 0, 0}; }
// Distance on the ground; height is ignored.
float Ground(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// A null partner means that the partner, if there is one, is not run by this class; several
// doubles decisions depend on that. The tactic drawn here is a first value which initCommon may
// replace at a placement.
int ComputerPlayer::initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                                 MatchEventListener* listener, ComputerPlayer* partner, TennisPlayer* opponent0,
                                 TennisPlayer* opponent1, int slot) {
  partnerLink = partner;
  opponentLinks[0] = opponent0;
  opponentLinks[1] = opponent1;
  tactic = Mod(3);
  const int result = TennisPlayer::initForMatch(model, attributes, recorder, listener);
  setIndex(slot);
  behaviour = kServePreparation;
  clearControls();
  return result;
}

// Without links the player finds its partner and opponents through the context alone.
int ComputerPlayer::initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                                 MatchEventListener* listener) {
  return initForMatch(model, attributes, recorder, listener, nullptr, nullptr, nullptr, -1);
}

// The controls passed in are ignored: the object hands itself to the base class as the controls.
// The decision has to come first so that the base class acts on this step's values and not the
// previous ones.
int ComputerPlayer::update(float dt, const PlayerControls& /*controls*/, ControllerContext& context) {
  if (body.doubles)
    doublesStep(dt, context);
  else
    singlesStep(dt, context);
  return TennisPlayer::update(dt, *this, context);
}

// --- placements ---------------------------------------------------------------------------

void ComputerPlayer::commonPlacement(const ControllerContext& context) {
  // Runs after the base class has placed the player. Clearing drops any button or direction still
  // held from before, which would otherwise act in the new position.
  clearControls();
  initCommon(context);
}

void ComputerPlayer::takeServePosition(const ControllerContext& context, int side, int half) {
  TennisPlayer::takeServePosition(context, side, half);
  commonPlacement(context);
  // One fraction sets both times, so a long wait goes with a long shuffle: u = 0.5 gives a wait of
  // 0.75 and a shuffle of 0.3. On easy the test stops before Bit(), so there is no shuffle and no
  // draw for it.
  const float u = Fraction();
  serveTimer = 0.5f * (1 + u);
  shuffle = 0;
  shuffleDirection = 0;
  shuffleTimer = -1;
  if (context.difficulty() > 0 && Bit()) {
    shuffle = 1;
    shuffleTimer = 0.2f * (1 + u);
    shuffleDirection = Bit() ? 10 : -10;
  }
  behaviour = kServePreparation;
}

void ComputerPlayer::takeServerPartnerPosition(const ControllerContext& context, int side, int half) {
  TennisPlayer::takeServerPartnerPosition(context, side, half);
  commonPlacement(context);
  behaviour = kServerPartner;
}

void ComputerPlayer::takeReceivePosition(const ControllerContext& context, int side, int half) {
  TennisPlayer::takeReceivePosition(context, side, half);
  commonPlacement(context);
  // The first pause before a side step is 0.3 to 0.8; receive() draws the later pauses from the
  // same range.
  fidgetTimer = 0.3f + 0.5f * Fraction();
  fidgetDirection = 0;
  fidgetStepTimer = 0;
  fidgetBalance = 0;
  behaviour = kReceive;
}

void ComputerPlayer::takeReceiverPartnerPosition(const ControllerContext& context, int side, int half) {
  TennisPlayer::takeReceiverPartnerPosition(context, side, half);
  commonPlacement(context);
  behaviour = kReceiverPartner;
}

void ComputerPlayer::takeTrainingPosition(const ControllerContext& context, float x, float z) {
  TennisPlayer::takeTrainingPosition(context, x, z);
  commonPlacement(context);
  behaviour = kReceive;
}

// Leaves the behaviour as it was; the controls are cleared and the tactic may change.
void ComputerPlayer::playReaction(const ControllerContext& context, int kind, int partner, int avoid) {
  TennisPlayer::playReaction(context, kind, partner, avoid);
  commonPlacement(context);
}

// --- the shared handlers ------------------------------------------------------------------

void ComputerPlayer::stop() {
  values[kMoveX] = 0;
  values[kMoveY] = 0;
}

// Neither step function leaves kLetGo, so the player stands with both buttons released until a
// placement sets a new behaviour.
void ComputerPlayer::letGo() { values[kMoveX] = values[kMoveY] = values[kNormal] = values[kLob] = 0; }

// Commits to a drive from where the player stands. Lobs in a rally come from pressDriveOrLob
// instead, which is used when the player had time to get ready.
void ComputerPlayer::shoot(const ControllerContext& context) {
  const int d = context.difficulty();
  stop();
  values[kNormal] = 10;
  // One draw after the other: the order of the draws is part of the run.
  const int zone = chooseTargetZone(context);
  const int sx = Mod(static_cast<std::uint32_t>(kRallySpreadX[d]));
  const int sz = Mod(static_cast<std::uint32_t>(kRallySpreadZ[d]));
  shotTarget = shotTargetPoint(zone, sx, sz, context);
  values[kCurve] = 0;
}

// Sets one button and clears the other, so a drive and a lob are not held together.
void ComputerPlayer::pressDriveOrLob(const ControllerContext& context, int zone) {
  if (chooseDriveOrLob(context, zone)) {
    values[kNormal] = 10;
    values[kCurve] = 0;
  } else {
    values[kLob] = 10;
    values[kNormal] = 0;
  }
}

void ComputerPlayer::receive(float dt, const ControllerContext& context) {
  if (context.serveStruck()) {
    // Extends the line from the server through the serve's target to the receiver's own depth,
    // taking the server to stand 1300 from the net. With the server at z = 100 and a target at |x|
    // = 500, z = -200, the slope is -300 / 1800; a receiver at x = 1300 gets z = 2600 * -1/6 +
    // 100, about -333.
    const Vec3 q = At(context.shotTarget());
    const Vec3 s = At(context.opponentPosition(0));
    const float slope = (q.z - s.z) / (std::fabs(q.x) + 1300.0f);
    const Vec3 me = body.position();
    float p = me.x;
    // A serve landing within 400 of the net is met 300 further forward.
    if (std::fabs(q.x) < 400) p = p >= 0 ? p - 300 : p + 300;
    receivePoint = {p, 0, (std::fabs(p) + 1300.0f) * slope + s.z};
    const int d = context.difficulty();
    const float v = static_cast<float>(NextRandom() & 0x7FFF) / 131072.0f;
    reactionDelay = kReactionScale[d] * (kReactionBase[d] + v);
    reactionElapsed = 0;
    behaviour = kReactToServe;
    return;
  }
  // A side step in progress holds its direction until its timer runs out, then stops and starts a
  // new pause. The early returns keep a new step from being chosen meanwhile.
  if (fidgetDirection != 0 && fidgetStepTimer > 0) {
    setMoveX(fidgetDirection);
    fidgetStepTimer -= dt;
    if (fidgetStepTimer > 0) return;
    setMoveX(0);
    fidgetDirection = 0;
    fidgetTimer = 0.3f + 0.5f * Fraction();
    return;
  }
  if (fidgetTimer > 0) {
    fidgetTimer -= dt;
    return;
  }
  // In doubles the serving opponent is watched; before a server is known
  // there is nobody to watch and no step is taken.
  const float* watched = body.doubles
                             ? (context.server() >= 0 ? context.opponentPosition(context.server() % 2) : nullptr)
                             : context.opponentPosition(0);
  if (watched == nullptr) return;
  // Reacts to how far the server stands from the centre line, on either side. Between 230 and 320
  // nothing happens, and the test repeats each step until a side step starts.
  const float g = std::min(std::fabs(watched[2]), kSinglesHalfWidth + 40);
  int direction = 0;
  // fidgetBalance stays within -1 and 1: a step in one direction lowers it, one in the other
  // raises it, and each is allowed only while the balance does not already lean its way. This
  // keeps the receiver from drifting off its place.
  if (g < 230 && fidgetBalance >= 0) {
    direction = 10;
    --fidgetBalance;
  } else if (g > 320 && fidgetBalance <= 0) {
    direction = -10;
    ++fidgetBalance;
  }
  if (direction == 0) return;
  // Mirrored for the other half of the court, so that the step keeps its meaning relative to the
  // centre line.
  fidgetDirection = body.half == 1 ? -direction : direction;
  fidgetStepTimer = 0.3f;
}

void ComputerPlayer::reactToServe(float dt, const ControllerContext& context) {
  // First the reaction delay, then the run to the point fixed when the serve was struck, then the
  // button. The zone is chosen on arrival, since chooseReturnZone also sets lobReturn, which
  // selects the button below.
  if (reactionElapsed <= reactionDelay) {
    reactionElapsed += dt;
    return;
  }
  if (!moveTo(receivePoint, 100)) return;
  const int zone = chooseReturnZone(context);
  shotTarget = shotTargetPoint(zone, 0, 0, context);
  if (lobReturn)
    values[kLob] = 10;
  else
    values[kNormal] = 10;
  behaviour = kAfterReturn;
}

// Serve preparation and serving; true when the serve was struck this step
// (the caller chooses where to recover).
bool ComputerPlayer::servingStep(float dt, const ControllerContext& context) {
  const int d = context.difficulty();
  // Preparation counts down serveTimer, shuffles if that was chosen, and waits again for 0.3 to
  // 1.2. Clearing shuffle is what lets the next expiry reach the button press.
  if (behaviour == kServePreparation) {
    if (serveTimer > 0) {
      serveTimer -= dt;
    } else if (shuffle) {
      setMoveX(shuffleDirection);
      shuffleTimer -= dt;
      if (shuffleTimer <= 0) {
        shuffle = 0;
        serveTimer = 0.3f + 0.9f * Fraction();
      }
    } else {
      // The first of two presses. serveTimer is reused as the gap before the second: on hard, a
      // fraction of 0.5 gives 0.5 * 0.2 + 0.9 = 1.0.
      values[kNormal] = 10;
      serveTimer = Fraction() * kServeHoldRange[d] + kServeHoldBase[d];
      sideAimTimer = depthAimTimer = 0;
      sideAimPush = depthAimPush = 0;
      // Above easy, each aim direction has an even chance of a push with its own duration. A timer
      // left at 0 means no push on that axis.
      if (d > 0) {
        if (Bit()) {
          sideAimTimer = 0.3f + 0.9f * Fraction();
          sideAimPush = Bit() ? 10 : -10;
        }
        if (Bit()) {
          depthAimTimer = 0.1f + 0.3f * Fraction();
          depthAimPush = Bit() ? 10 : -10;
        }
      }
      behaviour = kServingState;
    }
    return false;
  }
  // Serving.
  if (context.serveStruck()) {
    // Releases everything, so that the serve's button and aim do not turn into a movement or a
    // shot.
    values[kNormal] = 0;
    values[kMoveX] = values[kMoveY] = 0;
    return true;
  }
  // The button is released while the timer runs, then pressed again and held until the serve is
  // struck.
  if (serveTimer > 0) {
    values[kNormal] = 0;
    serveTimer -= dt;
  } else {
    values[kNormal] = 10;
  }
  if (sideAimTimer > 0) {
    setMoveX(sideAimPush);
    sideAimTimer -= dt;
  } else {
    setMoveX(0);
  }
  if (depthAimTimer > 0) {
    setMoveY(depthAimPush);
    depthAimTimer -= dt;
  } else {
    setMoveY(0);
  }
  return false;
}

// --- singles ----------------------------------------------------------------------------------

void ComputerPlayer::singlesStep(float dt, ControllerContext& context) {
  // Cases fall into two kinds: those that hold a control and wait, and those that test the ball
  // and move on. A change of behaviour takes effect in the next step.
  const int d = context.difficulty();
  const bool live = context.rallyLive() != 0;
  const bool may = context.mayHit() != 0;
  switch (behaviour) {
    case kServePreparation: servingStep(dt, context); break;
    case kServingState:
      if (servingStep(dt, context)) {
        const int a = Mod(30);
        const int b = Mod(60);
        recover(1, a, b, context);
        behaviour = kRecover;
      }
      break;
    case kReceive: receive(dt, context); break;
    case kReactToServe: reactToServe(dt, context); break;
    case kPressed:
    case kAfterReturn:
      // Once hitting is no longer allowed, the buttons are released and the player recovers: after
      // a rally shot to a zone chosen by tactic, after a return to zone 4. Until then it stands
      // still, or steers the aim during the swing.
      if (!may) {
        values[kNormal] = values[kLob] = 0;
        if (behaviour == kPressed)
          recover(recoverZoneSingles(context), 0, 0, context);
        else
          recover(4, 0, 0, context);
        behaviour = kRecover;
      } else if (state == kSwinging) {
        steerAim(toOpponentCourt(shotTarget), 10, context);
      } else {
        stop();
      }
      break;
    case kApproach:
      // The order matters: a dead rally first, then a ball within reach, then running. On hard a
      // ball judged to go out is left; easy and medium play it.
      if (!live) {
        behaviour = kReadyToHit;
      } else if (near(context, kApproachReach[d])) {
        if (goingOut(context) && d == 2) {
          behaviour = kLetGo;
        } else {
          shoot(context);
          behaviour = kPressed;
        }
      } else if (moveTo(offsetBack(At(context.shotTarget()), 200), 150)) {
        behaviour = kReadyToHit;
      }
      break;
    case kRecover:
      // Easy finishes its run before looking at the ball again. The others break off for a ball
      // within reach, and here medium also leaves one that is going out.
      if (may && d > 0 && near(context, kRecoverReach[d]) && live) {
        if (goingOut(context)) {
          behaviour = kLetGo;
        } else {
          shoot(context);
          behaviour = kPressed;
        }
      } else if (moveArrived(positionTarget, 150)) {
        behaviour = kJudge;
      }
      break;
    case kReadyToHit:
      // The player is already in place, hence the generous distance, the smaller spread and the
      // choice between drive and lob.
      if (near(context, 1200) && live) {
        const int zone = chooseTargetZone(context);
        const int sx = Mod(static_cast<std::uint32_t>(kReadySpreadX[d]));
        const int sz = Mod(static_cast<std::uint32_t>(kReadySpreadZ[d]));
        shotTarget = shotTargetPoint(zone, sx, sz, context);
        pressDriveOrLob(context, zone);
        behaviour = kPressed;
      }
      break;
    case kJudge:
      // Waits until the ball may be hit. A ball landing behind the player, or a path crossing its
      // depth at z above 0 and up to kJudgeDepth, is approached; others are intercepted. On
      // medium, with the ball landing in front, z = 300 means approach and z = 500 intercept.
      if (may) {
        const float z = approachZ(context, body.position());
        behaviour = !landsInFront(context) || (z > 0 && z <= kJudgeDepth[d]) ? kApproach : kIntercept;
      }
      break;
    case kIntercept:
      if (!live) {
        behaviour = kReadyToHit;
      } else if (near(context, kInterceptReach[d])) {
        if (goingOut(context) && d == 2) {
          behaviour = kLetGo;
        } else {
          shoot(context);
          behaviour = kPressed;
        }
      } else {
        // Keeps its depth and moves sideways to where the ball's path crosses it, worked out
        // afresh each step.
        const Vec3 me = body.position();
        if (moveTo({me.x, me.y, approachZ(context, me)}, 150)) behaviour = kReadyToHit;
      }
      break;
    case kLetGo: letGo(); break;
    default: break;
  }
}

// --- doubles ----------------------------------------------------------------------------------

void ComputerPlayer::doublesStep(float dt, ControllerContext& context) {
  const int d = context.difficulty();
  const bool live = context.rallyLive() != 0;
  const bool may = context.mayHit() != 0;
  // True when the partner is also a ComputerPlayer. Some thresholds and zones below differ for a
  // partner that is known through the context alone.
  const bool link = partnerLink != nullptr;
  Vec3 partner{0, 0, 0};
  const bool hasPartner = partnerPosition(context, partner);
  const Vec3 me = body.position();
  const Vec3 target = At(context.shotTarget());
  switch (behaviour) {
    case kServePreparation: servingStep(dt, context); break;
    case kServingState:
      if (servingStep(dt, context)) {
        // Compares columns, not rows, to keep to the player's own side: in zone 2 with the partner
        // in zone 3 the difference is 2 - 0, so the player recovers to zone 5.
        const int diff = ownZone() % 3 - partnerZone(context) % 3;
        const int zone = diff > 0 ? 5 : diff < 0 ? 3 : 1;
        const int a = Mod(30);
        const int b = Mod(60);
        recover(zone, a, b, context);
        behaviour = kRecover;
      }
      break;
    case kReceive: receive(dt, context); break;
    case kReactToServe: reactToServe(dt, context); break;
    case kReceiverPartner:
    case kServerPartner:
      if (context.serveStruck()) {
        const int zone = partnerZone(context) != 0 ? 3 : 5;
        const int a = Mod(30);
        const int b = Mod(80);
        recover(zone, a, b, context);
        // The right-hand side still reads the old behaviour: the receiver's partner waits, the
        // server's partner recovers and then judges.
        behaviour = behaviour == kReceiverPartner ? kWait : kRecover;
      }
      break;
    case kPressed:
      if (!may) {
        values[kNormal] = values[kLob] = 0;
        recover(recoverZoneDoubles(context), 0, 0, context);
        behaviour = kRecover;
      } else if (state == kSwinging) {
        steerAim(toOpponentCourt(shotTarget), 10, context);
      } else {
        stop();
      }
      break;
    case kAfterReturn:
      if (!may) {
        values[kNormal] = values[kLob] = 0;
        const int zone = link ? 4 : (partnerZone(context) % 3 == 0 ? 2 : 0);
        recover(zone, 0, 0, context);
        behaviour = kRecover;
      } else if (state == kSwinging) {
        steerAim(toOpponentCourt(shotTarget), 10, context);
      } else {
        stop();
      }
      break;
    case kApproach:
      if (!live) {
        behaviour = kReadyToHit;
      } else if (near(context, kApproachReach[d])) {
        if (goingOut(context) && d > 0) {
          behaviour = kReadyToHit;
        } else {
          shoot(context);
          behaviour = kPressed;
        }
      } else if (moveTo(offsetBack(target, 200), 150)) {
        behaviour = kReadyToHit;
      }
      break;
    case kRecover:
      if (may && near(context, kDoublesRecoverReach[d]) && live) {
        // Of the two players, the one further from the middle of the court takes the ball; the
        // other moves to a covering zone and waits. Without a known partner both distances are
        // equal, which counts as not further.
        const float mine = std::hypot(me.x, me.z);
        const float theirs = hasPartner ? std::hypot(partner.x, partner.z) : mine;
        if (mine > theirs) {
          behaviour = kApproach;
        } else {
          const int zone = recoverZoneDoubles(context);
          const int a = Mod(30);
          const int b = Mod(80);
          recover(zone, a, b, context);
          behaviour = kWait;
        }
      } else if (moveArrived(positionTarget, 150)) {
        behaviour = kJudge;
      }
      break;
    case kReadyToHit:
      if (!live) {
        stop();
      } else if (near(context, 1200)) {
        const int zone = chooseTargetZone(context);
        const int sx = Mod(static_cast<std::uint32_t>(kReadySpreadX[d]));
        const int sz = Mod(static_cast<std::uint32_t>(kReadySpreadZ[d]));
        shotTarget = shotTargetPoint(zone, sx, sz, context);
        // Just the player nearer to the landing point presses. The other remains in this behaviour
        // and compares again next step, drawing a new target each time.
        const bool nearer = !hasPartner || Ground(me, target) < Ground(partner, target);
        if (nearer && !(goingOut(context) && d > 0)) {
          pressDriveOrLob(context, zone);
          behaviour = kPressed;
        }
      }
      break;
    case kJudge:
      if (may) {
        const float o = Ground(me, target);
        // Without a partner, o + 1 makes this player the nearer one, so it takes the first branch.
        const float m = hasPartner ? Ground(partner, target) : o + 1;
        const int t = ownZone() / 3, u = partnerZone(context) / 3;
        const float mineZ = approachZ(context, me);
        const float theirsZ = hasPartner ? approachZ(context, partner) : 0;
        // Row 0 is the deepest, so t < u means standing behind the partner. The nearer player
        // approaches, or lets an out ball go above easy. A deeper but more distant player
        // intercepts when the path suits it better than the partner.
        if (t < u || o < m) {
          if (o < m) {
            behaviour = goingOut(context) && d > 0 ? kLetGo : kApproach;
          } else if (mineZ < (link ? 600 : 400) && theirsZ > (link ? 400 : 600)) {
            behaviour = kIntercept;
          } else {
            recover(recoverZoneShared(context), 0, 0, context);
            behaviour = kWait;
          }
        } else if (link) {
          // The partner is nearer and not in front. This player still intercepts when the path is
          // below the limit or the ball comes to its row; otherwise it covers a zone and waits.
          // The limit is 400 instead of 600 when the partner is not linked.
          if (mineZ < 600 || ballComesToMyRow(context)) {
            behaviour = kIntercept;
          } else {
            recover(recoverZoneShared(context), 0, 0, context);
            behaviour = kWait;
          }
        } else if (mineZ < 400 || ballComesToMyRow(context)) {
          behaviour = goingOut(context) && d > 0 ? kLetGo : kIntercept;
        } else {
          recover(recoverZoneShared(context), 0, 0, context);
          behaviour = kWait;
        }
      }
      break;
    case kWait:
      if (ballComesToMyRow(context)) {
        behaviour = kIntercept;
      } else if (moveArrived(positionTarget, 150) && live && may) {
        behaviour = kJudge;
      }
      break;
    case kIntercept:
      if (!live) {
        behaviour = kReadyToHit;
      } else if (near(context, kInterceptReach[d])) {
        if (goingOut(context) && d == 2) {
          behaviour = kReadyToHit;
        } else {
          shoot(context);
          behaviour = kPressed;
        }
      } else {
        moveTo({me.x, me.y, approachZ(context, me)}, 150);
      }
      break;
    case kLetGo: letGo(); break;
    default: break;
  }
}

// --- targets and zones ------------------------------------------------------------------------

int ComputerPlayer::ownZone() const { return CourtZones::zoneOf(body.position()); }

// The linked object is preferred and the context is the fallback. On false, out is left unchanged.
bool ComputerPlayer::partnerPosition(const ControllerContext& context, Vec3& out) const {
  if (partnerLink != nullptr && partnerLink->body.model != nullptr) {
    out = partnerLink->body.position();
    return true;
  }
  if (!context.isDoubles() || context.partnerPosition() == nullptr) return false;
  out = At(context.partnerPosition());
  return true;
}

// An unknown partner counts as being in zone 4, the middle.
int ComputerPlayer::partnerZone(const ControllerContext& context) const {
  Vec3 p;
  return partnerPosition(context, p) ? CourtZones::zoneOf(p) : 4;
}

// Marks the zones where opponents stand; two in the same zone leave a single mark. Zones are
// numbered 3 * row + column, row 0 deepest and row 2 nearest the net.
std::array<int, 9> ComputerPlayer::occupancy(const ControllerContext& context) const {
  std::array<int, 9> o{};
  const int count = context.isDoubles() ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    const float* p = context.opponentPosition(i);
    if (p != nullptr) o[static_cast<std::size_t>(CourtZones::zoneOf(At(p)))] = 1;
  }
  return o;
}

// In doubles the tactic is 2 beside an unlinked partner, otherwise 0 or 1 at random. In singles
// half the calls keep the tactic and the rest move to a different one: from 0 on hard, r = 59
// gives 1 and r = 60 gives 2.
void ComputerPlayer::initCommon(const ControllerContext& context) {
  if (context.isDoubles()) {
    tactic = partnerLink == nullptr ? 2 : Bit();
    return;
  }
  if (!Bit()) return;
  const int d = context.difficulty();
  const int r = Mod(100);
  switch (tactic) {
    case 0: tactic = r < kStyleFrom0[d] ? 1 : 2; break;
    case 1: tactic = r < kStyleFrom1[d] ? 0 : 2; break;
    default: tactic = r < kStyleFrom2[d] ? 1 : 0; break;
  }
}

int ComputerPlayer::chooseTargetZone(const ControllerContext& context) {
  const std::array<int, 9> o = occupancy(context);
  auto columnFree = [&](int c) { return !o[std::size_t(c)] && !o[std::size_t(c + 3)] && !o[std::size_t(c + 6)]; };
  auto rowFree = [&](int k) {
    return !o[std::size_t(3 * k)] && !o[std::size_t(3 * k + 1)] && !o[std::size_t(3 * k + 2)];
  };
  // The side of a row away from the opponents: one in column 0 gives column 2, one in column 2
  // gives column 0, and with both sides free the middle is taken.
  auto away = [&](int row) {
    const int base = 3 * row;
    return columnFree(0) ? (columnFree(2) ? base + 1 : base) : base + 2;
  };
  // Takes the first opponent found, searching the middle row first, and picks the other side of
  // the same row: zone 3 gives 5. From the middle column the side is random.
  auto opposite = [&]() {
    for (int row : {1, 0, 2})
      for (int c = 0; c < 3; ++c) {
        if (!o[std::size_t(3 * row + c)]) continue;
        if (c == 0) return 3 * row + 2;
        if (c == 2) return 3 * row;
        return 3 * row + (Bit() ? 2 : 0);
      }
    return 4;
  };
  auto cross = [&]() {
    if (context.isDoubles()) return 4;
    const int a = Bit();
    int z0 = -1;
    for (int z = 0; z < 9 && z0 < 0; ++z)
      if (o[std::size_t(z)]) z0 = z;
    if (z0 < 0) return 4;  // nobody known to play across from
    // Indexed by the opponent's zone: from zone 0 the target is 2 or 8 depending on a. The -1
    // entries are not read, because zone 4 is handled before the lookup.
    static constexpr int kA1[9] = {2, 6, 0, 2, -1, 0, 2, 0, 0};
    static constexpr int kA0[9] = {8, 8, 6, 8, -1, 6, 8, 2, 6};
    if (z0 == 4) return a ? (Bit() ? 6 : 0) : (Bit() ? 8 : 2);
    return a ? kA1[z0] : kA0[z0];
  };
  // r runs from 0 to 99, so r <= 50 covers 51 of 100 cases. Tactic 0 prefers the deep row, 1 plays
  // against the opponent's position, 2 prefers the row at the net.
  const int r = Mod(100);
  switch (tactic) {
    case 0:
      if (r <= 50) return away(0);
      if (r <= 80) return away(1);
      return rowFree(2) ? away(2) : away(0);
    case 1:
      if (r <= 50) return opposite();
      if (r > 70) return cross();
      return away(2);
    default:
      if (r <= 50) return away(2);
      if (r <= 80) return Mod(9);
      return cross();
  }
}

int ComputerPlayer::chooseReturnZone(const ControllerContext& context) {
  lobReturn = 0;
  if (context.isDoubles()) return 1;
  const int d = context.difficulty();
  // Both fractions are drawn before the opponent's zone is tested, so the number of draws does not
  // depend on where the opponent stands.
  if (Fraction() >= kTacticalReturn[d]) return 1;
  const float* opponent = context.opponentPosition(0);
  const int z0 = opponent != nullptr ? CourtZones::zoneOf(At(opponent)) : 4;
  const float u2 = Fraction();
  if (z0 != 0 && z0 != 2) return 1;
  // With the opponent in a deep corner, the return goes in about equal parts to the other deep
  // corner, with a curve to the middle row on the same side, or as a lob to the far side of the
  // front row. steerAim uses up curveWanted.
  if (u2 < 0.33f) return z0 == 0 ? 2 : 0;
  if (u2 > 0.66f) {
    curveWanted = 1;
    return z0 == 0 ? 3 : 5;
  }
  lobReturn = 1;
  return z0 == 0 ? 8 : 6;
}

// Returns 1 for a drive and 0 for a lob. On hard with nobody deep, lobs come to 1/24 + 23/24 *
// 1/2, about 52 %.
int ComputerPlayer::chooseDriveOrLob(const ControllerContext& context, int /*zone*/) {
  const int d = context.difficulty();
  if (NextRandom() % kLobAny[d] == 1) return 0;
  const std::array<int, 9> o = occupancy(context);
  if (o[0] || o[1] || o[2]) return 1;
  return NextRandom() % kLobNobodyDeep[d] == 0 ? 0 : 1;
}

// The centre is given on the positive x half, at depths 1038, 600 and 200 for rows 0 to 2. Zones
// outside 0 to 8 are clamped.
Vec3 ComputerPlayer::zoneCentre(int zone, const ControllerContext& context) {
  const float w = context.isDoubles() ? kDoublesHalfWidth : kSinglesHalfWidth;
  const int row = std::clamp(zone, 0, 8) / 3, column = std::clamp(zone, 0, 8) % 3;
  static constexpr float kRowX[3] = {(1276.0f + 800.0f) / 2, 600.0f, 200.0f};
  const float z = column == 0 ? -(w + 170) / 2 : column == 1 ? 0.0f : (w + 170) / 2;
  return {kRowX[row], 0, z};
}

// The push moves the three depths to about 1118, 593 and 113.
Vec3 ComputerPlayer::shotTargetPoint(int zone, int spreadX, int spreadZ, const ControllerContext& context) const {
  Vec3 p = zoneCentre(zone, context);
  // Pushed 20 % away from the middle of the half, towards the lines.
  p.x = 636 + 1.2f * (p.x - 636);
  // One fraction scales both spreads, so the scatter lies on a line towards larger x and z. It is
  // drawn even when both spreads are 0, which keeps the count of draws constant.
  const float u = Fraction();
  if (spreadX > 0) p.x += u * static_cast<float>(spreadX);
  if (spreadZ > 0) p.z += u * static_cast<float>(spreadZ);
  return p;
}

Vec3 ComputerPlayer::positionPoint(int zone, int spreadX, int spreadZ, const ControllerContext& context) const {
  Vec3 p = zoneCentre(zone, context);
  // Standing places lie 200 behind the zone centres: 1238, 800 and 400.
  p.x += 200;
  const float u = Fraction();
  if (spreadX > 0) p.x += u * static_cast<float>(spreadX);
  if (spreadZ > 0) p.z += u * static_cast<float>(spreadZ);
  return p;
}

// b selects a pattern of zones, and c, the player's column, refines it. In singles with tactic 0,
// a player in zone 0 gets b = 2 and so zone 1 or 6 with even chance.
int ComputerPlayer::recoverZoneSingles(const ControllerContext& context) {
  const bool doubles = context.isDoubles() != 0;
  const int own = ownZone();
  const int row = own / 3, c = own % 3;
  int b = 0;
  if (!doubles) {
    static constexpr int kByRow[3] = {2, 0, 1};
    b = tactic == 0 ? kByRow[row] : 0;
  } else if (tactic != 0) {
    b = partnerLink == nullptr ? 1 : 0;
  } else if (partnerLink != nullptr) {
    static constexpr int kByRow[3] = {0, 0, 2};
    b = kByRow[row];
  } else {
    b = 1;
  }
  if (b == 0) {
    // Stays in the middle row. From the middle column the player moves to a side one time in four;
    // from a side it moves to the centre half the time.
    int zone = 3 + c;
    if (c == 1) {
      if (Mod(4) == 0) zone = Bit() ? 5 : 3;
    } else if (Bit()) {
      zone = 4;
    }
    if (doubles && zone == partnerZone(context) && zone == 3 && c == 0) zone = 4;
    return zone;
  }
  if (b == 1) {
    if (c == 1) return Mod(4) == 0 ? (Bit() ? 8 : 6) : 1;
    return Bit() ? 7 : c;
  }
  if (c == 1) return Mod(4) == 0 ? (Bit() ? 2 : 0) : 7;
  return Bit() ? 1 : c + 6;
}

namespace {
// An unknown opponent counts as the middle column, which pulls the mean to neither side.
float MeanOpponentColumn(const ControllerContext& context) {
  float sum = 0;
  for (int i = 0; i < 2; ++i) {
    const float* p = context.opponentPosition(i);
    sum += p != nullptr ? static_cast<float>(CourtZones::zoneOf(At(p)) % 3) : 1.0f;
  }
  return sum / 2;
}
// Picks the column of row e opposite the opponents' mean: m = 0.5 with e = 2 gives zone 8.
int ByMean(float m, int e) { return m < 1 ? 3 * e + 2 : m > 1 ? 3 * e : 3 * e + 1; }
}  // namespace

int ComputerPlayer::recoverZoneDoubles(const ControllerContext& context) const {
  if (!context.isDoubles()) return 0;
  const float m = MeanOpponentColumn(context);
  if (partnerLink != nullptr) {
    const int e = tactic != 0 ? (ownZone() / 3 == 0 ? 2 : 1) : 2;
    return ByMean(m, e);
  }
  // Beside an unlinked partner the player takes the row behind it, or the middle row if the
  // partner is deepest. It goes to a side only when the partner holds the middle column: partner
  // in zone 7 and m = 0.5 give zone 3.
  const int pz = partnerZone(context);
  const int e = pz / 3 == 0 ? 1 : pz / 3 - 1;
  if (pz % 3 == 1) return m < 1 ? 3 * e : m > 1 ? 3 * e + 2 : 3 * e + 1;
  return 3 * e + 1;
}

int ComputerPlayer::recoverZoneShared(const ControllerContext& context) const {
  if (!context.isDoubles()) return 0;
  // As in recoverZoneDoubles, but an unlinked pair is arranged around the ball's landing zone: a
  // target in zone 8 gives row 1 and the middle, zone 4.
  const int t = CourtZones::zoneOf(At(context.shotTarget()));
  const float m = MeanOpponentColumn(context);
  int e;
  if (partnerLink != nullptr) {
    e = tactic == 0 ? 2 : 1;
  } else {
    e = t / 3 == 0 ? 1 : t / 3 - 1;
    if (t % 3 != 1) return 3 * e + 1;
  }
  return ByMean(m, e);
}

bool ComputerPlayer::moveTo(const Vec3& p, float tolerance) {
  const Vec3 me = body.position();
  // The signs follow the controls: a point at larger x needs a negative Y push, one at larger z a
  // negative X push. An axis within 100 is left alone, so the player does not jitter across the
  // line.
  const float dx = me.x - p.x, dz = me.z - p.z;
  if (std::hypot(dx, dz) < tolerance) {
    setMoveX(0);
    setMoveY(0);
    return true;
  }
  setMoveY(dx < -100 ? -10 : dx > 100 ? 10 : 0);
  setMoveX(dz < -100 ? -10 : dz > 100 ? 10 : 0);
  return false;
}

bool ComputerPlayer::goingOut(const ControllerContext& context) const {
  const float* t = context.shotTarget();
  if (t == nullptr) return false;
  const int d = context.difficulty();
  // With the margins, a singles ball counts as out beyond |z| = 510 on easy and 410 on hard, or
  // beyond |x| = 1500 and 1300.
  const float side = context.isDoubles() ? 550.0f : 400.0f;
  return std::fabs(t[0]) > 1200 + kOutMargin[d] || std::fabs(t[2]) > kSideMargin[d] + side;
}

bool ComputerPlayer::landsInFront(const ControllerContext& context) const {
  const float* t = context.shotTarget();
  if (t == nullptr) return false;
  const float x = body.position().x;
  // In front means towards the net, whichever half the player is on.
  return x <= 0 ? t[0] > x : t[0] < x;
}

float ComputerPlayer::approachZ(const ControllerContext& context, const Vec3& point) const {
  const float* origin = context.shotOrigin();
  if (origin == nullptr) return point.z;
  const Vec3 v = At(context.launchVelocity());
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // Before the first launch the velocity is zero: the line is the origin's.
  if (!(length > 0) || v.z == 0) return origin[2];
  // Goes sideways by the z share of the launch speed over the combined depth of both ends. From x
  // = -1000, z = 50 with velocity (48, 0, 14) the share is 0.28, and at x = 1000 the result is 50
  // + 0.28 * 2000 = 610.
  return origin[2] + v.z / length * (std::fabs(point.x) + std::fabs(origin[0]));
}

bool ComputerPlayer::ballComesToMyRow(const ControllerContext& context) const {
  const int c = ownZone() / 3;
  const int b = CourtZones::zoneOf(At(context.shotTarget())) / 3;
  const int e = CourtZones::zoneOf(At(context.ballPosition())) / 3;
  // The ball must land in this row or nearer the net, and must now be in this row or deeper than
  // its landing row. For a player in row 1, a target in row 2 with the ball in row 0 is true; a
  // target in row 0 is false.
  return b >= c && (e == c || e < b);
}

bool ComputerPlayer::steerAim(const Vec3& target, float tolerance, const ControllerContext& context) {
  const Vec3 a{aim.base.x + aim.offset.x, 0, aim.base.z + aim.offset.z};
  if (std::hypot(a.x - target.x, a.z - target.z) < tolerance) {
    stop();
    return true;
  }
  // Same signs as in moveTo, with 40 as the band in which an axis is left alone.
  setMoveY(target.x - a.x > 40 ? -10 : a.x - target.x > 40 ? 10 : 0);
  setMoveX(target.z - a.z > 40 ? -10 : a.z - target.z > 40 ? 10 : 0);
  // A one-time request: the curve takes the sideways push of this step, and the flag is spent even
  // if that push is 0.
  if (curveWanted) {
    curveWanted = 0;
    values[kCurve] = values[kMoveX];
  }
  const float* ball = context.ballPosition();
  // With the ball within 150 and the aim still more than 250 off in depth, a curve is added to the
  // side being pushed: a push of 10 gives 12. An existing curve is kept.
  if (ball != nullptr && values[kCurve] == 0 && std::fabs(a.x - target.x) > 250) {
    const Vec3 me = body.position();
    const float dx = me.x - ball[0], dy = me.y - ball[1], dz = me.z - ball[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 150)
      values[kCurve] = static_cast<int>(1.2f * static_cast<float>(values[kMoveX]));
  }
  return false;
}
