// One player on court: it moves and turns its model by playing animations,
// decides when to swing, and posts its shots in its controller context. It is
// driven every simulation step with a controls object and its context; it never
// reads a device and never touches the ball.
#pragma once

#include "game/sim/player/aim_cursor.h"
#include "game/sim/player/anim_control.h"
#include "game/sim/player/court_zones.h"
#include "game/sim/player/player_body.h"
#include "game/sim/player/player_shapes.h"
#include "game/sim/player/shot_table.h"
#include "game/sim/replay_buffer.h"

class ControllerContext;
class PlayerControls;

// Where a run starts for a stick direction: the facing, the boundary bits that
// block it, and the side-step a receiver plays instead (0 none).
struct RunDirection {
  float facing;
  int mask;
  int sideStep;
};
RunDirection RunDirectionOf(float stickAngle);

// The swing under way.
struct ShotRecord {
  int willHit = 0;
  float swingTime = 0;
  int struck = 0;
  float waitAccumulator = 0;
  int reach = 0;
  float leanRateX = 0, leanRateZ = 0;
};

class TennisPlayer : public ReplayListener {
 public:
  enum State { kReady = 1, kRunning = 2, kServing = 3, kWaiting = 4, kSwinging = 5, kReaction = 6 };

  PlayerBody body;
  int index = -1;
  int state = kReady;
  float timeInState = 0;
  float serveIdleTime = 0;
  float serveTotalTime = 0;
  int style = 0;
  int waitAnimations[3] = {anim::kIdle01, anim::kIdle02, anim::kIdle03};
  int waitIndex = 0;
  int receiving = 0;
  float afterSwingTime = 0;
  float timeSinceHit = 0;
  int tossDone = 0;
  float runTime = 0;
  float twistRamp = 0;
  float torsoTwist = 0;
  float reactionTime = 0;
  int reactionStarted = 0;
  float serveRecovery = -1;
  ShotRecord shot;
  ShotRequest request;
  AnimControl animation;
  CourtZoneTracker zones;
  AimCursor aim;
  PowerMeter meter;
  ShotTable table;
  PlayerShapes shapes;
  // The serve's contact point and hit time, fixed when the serve starts.
  Vec3 serveContact{0, 0, 0};
  float serveHitTime = 0;

  void onReplayMessage(const std::uint8_t* message) override;
  virtual int initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                           MatchEventListener* listener);
  virtual int finishHook() { return 0; }
  virtual int update(float dt, const PlayerControls& controls, ControllerContext& context);
  virtual void setState(int s) {
    state = s;
    timeInState = 0;
  }
  virtual int isComputer() const { return 0; }
  virtual void takeServePosition(const ControllerContext& context, int side, int half);
  virtual void takeServerPartnerPosition(const ControllerContext& context, int side, int half);
  virtual void takeReceivePosition(const ControllerContext& context, int side, int half);
  virtual void takeReceiverPartnerPosition(const ControllerContext& context, int side, int half);
  virtual void takeTrainingPosition(const ControllerContext& context, float x, float z);
  virtual void playReaction(const ControllerContext& context, int kind, int partner, int avoid);
  virtual void haltRun();

  void setIndex(int i);
  void replayPreStep(float dt);
  void replayUpdate(float dt, const ControllerContext& context);

  int currentAnimation() const { return animation.current; }

 private:
  // The sub-steps of a step, in order.
  void runSpeedStep(float dt);
  void runHeadingStep(const PlayerControls& controls);
  void torsoTwistStep(float dt, const ControllerContext& context);
  void timersStep(float dt);
  void tryReleaseShot(const PlayerControls& controls, ControllerContext& context);
  void practiceSwing(const PlayerControls& controls, const ControllerContext& context);
  void serveStart(const PlayerControls& controls, const ControllerContext& context);
  void serveWalk(const PlayerControls& controls);
  void swingSpeedReturn(float dt);
  void serveLookAt(const ControllerContext& context);

  void ready(float dt, const PlayerControls& controls);
  void running(const PlayerControls& controls);
  void serving(ControllerContext& context);
  void waiting(const PlayerControls& controls, const ControllerContext& context);
  void swinging(float dt, const PlayerControls& controls, ControllerContext& context);

  void preparePoint(int server, int side, int half, const ControllerContext& context);
  void placeAt(float x, float z, int defaultAnimation, int loopDefault);
  void clearMotion();
  Vec3 racketPoint() const;

  int stepStartAnimation_ = -1;
};
