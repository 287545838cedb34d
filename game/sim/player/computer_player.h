// A tennis player that plays by itself. Every step a behaviour state machine
// writes stick and button values into its own controls, as a human's pad
// would, and the ordinary player update then acts on them: it presses the
// shot button when the ball comes near, steers the aim cursor towards a
// target it chose and walks to chosen court positions. Targets are chosen in
// a canonical frame in which the player's own half lies at x > 0.
#pragma once

#include <array>

#include "engine/core/maths/vector.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/player_controls.h"

class ComputerPlayer : public TennisPlayer, public PlayerControls {
 public:
  enum Behaviour {
    kServePreparation = 0,
    kReceive = 1,
    kReceiverPartner = 2,
    kServingState = 3,
    kPressed = 4,
    kApproach = 5,
    kRecover = 6,
    kReadyToHit = 7,
    kJudge = 8,
    kReactToServe = 9,
    kAfterReturn = 10,
    kWait = 11,
    kServerPartner = 12,
    kIntercept = 13,
    kLetGo = 14,
  };
  enum Control { kMoveX, kMoveY, kNormal, kLob, kCurve, kSpin, kSpecial, kControlCount };

  // Court constants, centimetres.
  static constexpr float kBaseline = 1176.0f;
  static constexpr float kSinglesHalfWidth = 396.0f;
  static constexpr float kDoublesHalfWidth = 545.0f;

  int behaviour = kServePreparation;
  int shuffle = 0;
  float serveTimer = 0;
  int shuffleDirection = 0;
  float shuffleTimer = -1;
  float sideAimTimer = 0, depthAimTimer = 0;
  int sideAimPush = 0, depthAimPush = 0;
  float fidgetTimer = 0;
  int fidgetDirection = 0;
  float fidgetStepTimer = 0;
  int fidgetBalance = 0;
  Vec3 receivePoint{0, 0, 0};
  float reactionElapsed = 0, reactionDelay = 0;
  int lobReturn = 0;
  int curveWanted = 0;
  // The playing style of the targets, 0..2 (not the serve style).
  int tactic = 0;
  Vec3 shotTarget{0, 0, 0};
  Vec3 positionTarget{0, 0, 0};
  ComputerPlayer* partnerLink = nullptr;
  TennisPlayer* opponentLinks[2] = {nullptr, nullptr};
  std::array<int, kControlCount> values{};

  // Partner and opponent links may be null; the index is the match slot.
  int initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                   MatchEventListener* listener, ComputerPlayer* partner, TennisPlayer* opponent0,
                   TennisPlayer* opponent1, int index);
  int initForMatch(PlayerModelInterface* model, PlayerAttributes* attributes, ReplayBuffer* recorder,
                   MatchEventListener* listener) override;

  // The controls are ignored: it plays on its own.
  int update(float dt, const PlayerControls& controls, ControllerContext& context) override;
  int isComputer() const override { return 1; }
  void takeServePosition(const ControllerContext& context, int side, int half) override;
  void takeServerPartnerPosition(const ControllerContext& context, int side, int half) override;
  void takeReceivePosition(const ControllerContext& context, int side, int half) override;
  void takeReceiverPartnerPosition(const ControllerContext& context, int side, int half) override;
  void takeTrainingPosition(const ControllerContext& context, float x, float z) override;
  void playReaction(const ControllerContext& context, int kind, int partner, int avoid) override;

  // --- its controls -----------------------------------------------------------------
  int port() const override { return -1; }
  int moveX() const override { return values[kMoveX]; }
  int moveY() const override { return values[kMoveY]; }
  int normalShot() const override { return values[kNormal]; }
  int lobShot() const override { return values[kLob]; }
  int curve() const override { return values[kCurve]; }
  int spin() const override { return values[kSpin]; }
  int special() const override { return values[kSpecial]; }
  void setMoveX(int v) { values[kMoveX] = body.mirror ? v : -v; }
  void setMoveY(int v) { values[kMoveY] = body.mirror ? v : -v; }
  void clearControls() { values.fill(0); }

  // --- targets, zones and the difficulty tables ---------------------------------------
  void initCommon(const ControllerContext& context);
  int chooseTargetZone(const ControllerContext& context);
  int chooseReturnZone(const ControllerContext& context);
  int chooseDriveOrLob(const ControllerContext& context, int zone);
  static Vec3 zoneCentre(int zone, const ControllerContext& context);
  Vec3 shotTargetPoint(int zone, int spreadX, int spreadZ, const ControllerContext& context) const;
  Vec3 positionPoint(int zone, int spreadX, int spreadZ, const ControllerContext& context) const;
  int recoverZoneSingles(const ControllerContext& context);
  int recoverZoneDoubles(const ControllerContext& context) const;
  int recoverZoneShared(const ControllerContext& context) const;
  int partnerZone(const ControllerContext& context) const;
  bool moveTo(const Vec3& courtPoint, float tolerance);
  bool goingOut(const ControllerContext& context) const;
  bool landsInFront(const ControllerContext& context) const;
  float approachZ(const ControllerContext& context, const Vec3& point) const;
  bool ballComesToMyRow(const ControllerContext& context) const;
  // Whether the aim point is within the tolerance of the target on the ground.
  bool steerAim(const Vec3& courtTarget, float tolerance, const ControllerContext& context);

  Vec3 toCourt(const Vec3& p) const { return body.side == 1 ? p : Vec3{-p.x, p.y, -p.z}; }
  Vec3 toOpponentCourt(const Vec3& p) const { return body.side == 1 ? Vec3{-p.x, p.y, -p.z} : p; }
  Vec3 offsetBack(const Vec3& p, float by) const { return {body.side == 1 ? p.x + by : p.x - by, p.y, p.z}; }
  // The zones of the opponents, 1 where one stands.
  std::array<int, 9> occupancy(const ControllerContext& context) const;

 private:
  void commonPlacement(const ControllerContext& context);
  void singlesStep(float dt, ControllerContext& context);
  void doublesStep(float dt, ControllerContext& context);
  bool servingStep(float dt, const ControllerContext& context);
  void receive(float dt, const ControllerContext& context);
  void reactToServe(float dt, const ControllerContext& context);
  void letGo();
  void stop();
  void shoot(const ControllerContext& context);
  void move(const Vec3& canonical, float tolerance) { moveTo(toCourt(canonical), tolerance); }
  bool moveArrived(const Vec3& canonical, float tolerance) { return moveTo(toCourt(canonical), tolerance); }
  void recover(int zone, int a, int b, const ControllerContext& context) {
    positionTarget = positionPoint(zone, a, b, context);
  }
  bool near(const ControllerContext& context, float reach) const { return body.ballWithin(context, reach, 10); }
  void pressDriveOrLob(const ControllerContext& context, int zone);
  // The partner's ground position: the link's body, else the context's.
  bool partnerPosition(const ControllerContext& context, Vec3& out) const;
  int ownZone() const;
};
