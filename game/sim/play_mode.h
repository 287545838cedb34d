// The frame every play mode runs on: one court stepped one fixed step at a
// time. It owns the balls, further bodies and players with their controls
// and contexts, steps the physics and turns its contacts into ball events for
// the derived mode's rules and for the listener, launches the shots the
// players request, records the rally and plays it back slowed, reads the
// pause, continue and game-over prompts, times the pause after a point, and
// steers the view camera (TV, intro splines, orbit, fixed points).
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"
#include "game/sim/controller_context.h"
#include "game/sim/input_mapper.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/physics/physics_body.h"
#include "game/sim/physics/vec3d.h"
#include "game/sim/replay_buffer.h"

class BallBody;
class IGMenuInterface;
class PhysicsWorld;
class PlayEffects;
class PlayerControls;
class PlayerModelInterface;
class PlayShell;
class Stadium;
class TennisPlayer;
class TvCamera;
class ViewCamera;
struct CameraPoint;
struct CameraSplineEntry;
struct Frame;
struct GameRules;

// The view of an orbit around a player: a base distance, height and angle,
// each moving at its own rate once switched on, the distance and height held
// inside their limits.
class OrbitCameraRig {
 public:
  void setup(Frame* camera, const PlayerModelInterface* target, float lookHeight);
  void setBase(float distance, float height, float angle);
  void setDistanceRate(float rate) { rateOn[0] = 1, rate_[0] = rate; }
  void setHeightRate(float rate) { rateOn[1] = 1, rate_[1] = rate; }
  void setAngleRate(float rate) { rateOn[2] = 1, rate_[2] = rate; }
  // Writes the camera's frame; the eye and the point looked at, centimetres.
  void update(float dt);

  float distance() const { return distance_; }
  float height() const { return height_; }
  float angle() const { return angle_; }
  const Vec3& eye() const { return eye_; }
  const Vec3& lookPoint() const { return look_; }

  Frame* camera = nullptr;
  const PlayerModelInterface* target = nullptr;
  float lookHeight = 150;
  float baseDistance = 100, baseHeight = 100, baseAngle = 0;
  int rateOn[3] = {0, 0, 0};
  float time = 0;
  float minDistance = 100, maxDistance = 500, minHeight = 50, maxHeight = 300;

 private:
  float rate_[3] = {0, 0, 0};
  float distance_ = 100, height_ = 100, angle_ = 0;
  Vec3 eye_{0, 0, 0}, look_{0, 0, 0};
};

// Where the next intro-spline step leaves the position along the spline: the
// splines together last the intro length. A duration that is not a positive
// finite number ends the spline at once (the result is above 1).
float AdvanceSplinePosition(float position, float dt, float duration, float splineTotal, float introLength);

// Writes the camera frame that looks from eye at target with y up (the
// engine's right axis points to the screen's left); nothing for a null frame.
void LookFrom(Frame* frame, const Vec3& eye, const Vec3& target);

class PlayMode : public ContactListener, public ReplayListener {
 public:
  static constexpr int kMaxBalls = 8;
  static constexpr int kMaxBodies = 8;
  static constexpr int kMaxPlayers = 4;
  static constexpr float kSkipMinimum = 0.4f;
  static constexpr int kSeekSteps = 40;
  static constexpr int kPlaybackSteps = 65;

  PlayMode();
  ~PlayMode() override = default;
  PlayMode(const PlayMode&) = delete;
  PlayMode& operator=(const PlayMode&) = delete;

  // --- the derived modes' operations -------------------------------------------
  void onContact(PhysicsBody* body, int kind, void* data) override;
  virtual void onBallBounce(int /*ball*/) {}
  // kind 1 stadium object, 2 net, 3 player body
  virtual void onBallHitObject(int /*ball*/, int /*kind*/) {}
  virtual void onBallHitBox(int /*ball*/, int /*body*/) {}
  virtual void onBallHitStadium(int /*ball*/) {}
  virtual void onBallHitProp(int /*ball*/, int /*accessoryId*/) {}
  virtual void onBallHitByPlayer(int /*ball*/, int /*player*/) {}
  virtual void onBoxContact(void* /*data*/) {}
  virtual int startPlay() { return 0; }
  virtual int stopPlay() { return 0; }
  virtual int updateMode(float /*dt*/) { return 0; }
  virtual void onPointOver() {}
  virtual void afterPoint() {}
  virtual void playIntro(float* /*duration*/) {}
  virtual void onIntroDone() {}
  virtual int onPauseMenu() { return 0; }
  virtual int onPauseResult(bool /*quit*/) { return 0; }
  virtual int onGameOverMenu() { return 0; }
  virtual int onGameOverResult(bool /*retry*/) { return 0; }
  virtual void onReplayStart() {}
  virtual void onReplayFinished() {}
  virtual void onPlayerValue(int /*player*/, float /*value*/) {}
  // Installs the embedded listener when none is set; 0.
  virtual int load();
  virtual int unload() { return 0; }
  virtual int update(float dt);
  virtual int render();

  void onReplayMessage(const std::uint8_t* message) override;

  // --- set-up ------------------------------------------------------------------
  // Any collaborator but the shell may be null; 0.
  int init(GameRules* rules, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera, PhysicsWorld* physics,
           PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay);
  // Null installs the embedded listener that does nothing.
  void setListener(MatchEventListener* listener);
  MatchEventListener* listener() const { return listener_; }
  bool hasDefaultListener() const { return listener_ == &defaultListener_; }
  // Each -1 beyond its limit, changing nothing.
  int addBall(BallBody* ball);
  int addBody(PhysicsBody* body);
  int addPlayer(TennisPlayer* player, PlayerControls* controls);
  // -1 for a player outside 0..3 or a detail outside 0..1.
  int setPlayerModel(int player, int detail, PlayerModelInterface* model);
  int selectModelDetail(int detail);
  int getModelDetail() const { return modelDetail_; }

  int start(int resetPoint);
  int stop(int code);

  // --- queries -----------------------------------------------------------------
  bool isRunning() const { return running_ != 0; }
  int stopCode() const { return stopCode_; }
  int getPlayerCount() const { return playerCount_; }
  int getBallCount() const { return ballCount_; }
  bool isDoubles() const { return doubles_ != 0; }
  bool isRallyLive() const { return rallyLive_ != 0; }
  bool isPointOver() const { return pointOver_ != 0; }
  float pointOverTime() const { return pointOverTime_; }
  float pointOverLength() const { return pointOverLength_; }
  bool isIntroRunning() const { return introRunning_ != 0; }
  bool isReplayPlaying() const;
  bool isRecording() const;
  int sideOf(int player) const;
  int opponentSideOf(int player) const;
  bool ballInPositiveHalf() const { return ballPosition_[0] >= 0; }
  bool playerInPositiveHalf(int i) const;
  int matchBallIndex() const { return matchBall_; }
  BallBody* ball(int i) const { return i >= 0 && i < ballCount_ ? balls_[i] : nullptr; }
  TennisPlayer* player(int i) const { return i >= 0 && i < playerCount_ ? players_[i] : nullptr; }
  PlayerControls* controls(int i) const { return i >= 0 && i < playerCount_ ? controls_[i] : nullptr; }
  ControllerContext& context(int i) { return contexts_[i]; }
  bool controlsEnabled(int i) const { return i >= 0 && i < kMaxPlayers && controlsEnabled_[i] != 0; }
  int shotCount() const { return shotCount_; }
  int lastShotKind() const { return lastShotKind_; }
  bool shotMade() const { return shotMade_ != 0; }
  bool serveStruck() const { return serveStruck_ != 0; }
  bool matchBallTouched() const { return matchBallTouched_ != 0; }
  int server() const { return server_; }
  int mayHit(int side) const { return side == 0 || side == 1 ? mayHit_[side] : 0; }
  int ballClaimed(int side) const { return side == 0 || side == 1 ? ballClaimed_[side] : 0; }
  const float* ballPositionSnapshot() const { return ballPosition_; }
  const float* playerPositionSnapshot(int i) const { return playerPositions_[i]; }
  const float* lastShotOrigin() const { return lastShotOrigin_; }
  const float* shotVelocity() const { return shotVelocity_; }
  int replayShooter() const { return replayShooter_; }
  int replayStartStep() const { return replayStartStep_; }
  bool isSkipPending() const { return skipPending_ != 0; }
  bool isPauseMenuShown() const { return pauseMenuShown_ != 0; }
  bool isPauseDisabled() const { return pauseDisabled_ != 0; }
  bool isContinuePromptShown() const { return continuePromptShown_ != 0; }
  bool isGameOverMenuShown() const { return gameOverMenuShown_ != 0; }
  int missingPort() const { return missingPort_; }
  int lastMenuKey() const { return lastMenuKey_; }
  int menuPresser() const { return menuPresser_; }
  Stadium* stadium() const { return stadium_; }
  PhysicsWorld* physics() const { return physics_; }
  ReplayBuffer* replay() const { return replay_; }
  PlayEffects* effects() const { return effects_; }
  GameRules* rules() const { return rules_; }

  // --- the derived modes' setters ------------------------------------------------
  void setMatchBall(int i);
  void setRallyLive(int v);
  void setShotMade(int v) { shotMade_ = v; }
  void setShotCount(int v) { shotCount_ = v; }
  void setServeStruck(int v);
  void setServer(int i) { server_ = i; }
  void setControlsEnabled(int i, int v);
  void setAllControlsEnabled(int v);
  void setPauseDisabled(int v) { pauseDisabled_ = v != 0; }
  void setConnectionCheckDisabled(int v) { connectionCheckOff_ = v != 0; }
  void setIntroRunning(int v) { introRunning_ = v; }
  // The pause after a point; at least 0.4 s.
  void endPoint(float length, int skippable);
  void showGameOverMenu(bool show);
  // Plays the end of the rally back, one recorded step every N steps: 0
  // without a replay buffer, -1 for N below 1 or when it cannot be set up.
  int startReplay(int slowdown);
  // This mode as replay listener 0, the players as 1..n; -1 when refused.
  int startRecording();
  void parkBalls();
  void takeSnapshot();
  // Each ball turned to face the view camera at its display scale.
  void orientBalls();

  // --- camera director -------------------------------------------------------------
  enum CameraMode { kCameraNone = -1, kCameraTv = 0, kCameraSpline = 1, kCameraOrbit = 2, kCameraPoint = 3 };
  void setCameraEnabled(int v) { cameraEnabled_ = v; }
  bool isCameraEnabled() const { return cameraEnabled_ != 0; }
  void setFov(float degrees);
  float fov() const { return fov_; }
  void setClipDistances(float farPlane, float nearPlane);
  void clipToWorld();
  int startTvCamera(int reset, int occlusion, int facing);
  int startSplineCamera(int reset, int index);
  int nextSpline();
  int startOrbitCamera(int reset, int player, float distance, float height, float angle);
  void setOrbitDistanceRate(float rate) { orbit_.setDistanceRate(rate); }
  void setOrbitHeightRate(float rate) { orbit_.setHeightRate(rate); }
  void setOrbitAngleRate(float rate) { orbit_.setAngleRate(rate); }
  int startPointCamera(int reset, int point, int player, float rate, float fovOffset);
  void setAllTargets(int on);
  void setTvOcclusion(int on);
  int updateCamera(float dt, int force);
  bool isSplineRunning() const { return splineRunning_ != 0; }
  int cameraMode() const;
  float cameraTime() const { return cameraTime_; }
  int splineIndex() const { return splineIndex_; }
  float splinePosition() const { return splinePosition_; }
  float introLength() const { return introLength_; }
  bool tvOcclusion() const { return tvOcclusion_ != 0; }
  const OrbitCameraRig& orbit() const { return orbit_; }
  const float* sweepFrom() const { return sweepFrom_; }
  const float* sweepTo() const { return sweepTo_; }
  float sweepPosition() const { return sweepPosition_; }
  int pointTarget() const { return pointTargetPlayer_; }
  // Where the camera stands and what it looks at after the last update.
  const Vec3& cameraEye() const { return eye_; }
  const Vec3& cameraLookPoint() const { return look_; }
  float nearClip() const { return nearClip_; }
  float farClip() const { return farClip_; }

 protected:
  IGMenuInterface* menu() const { return listener_->interfaceListener(); }
  bool portConnected(int port) const;
  bool portBound(int port) const;
  // The first registered player whose controls report a port but whose port
  // is not connected; -1 when every such port is.
  int firstMissingPort() const;
  // A press of a human's shot or spin button; false while one is pending.
  bool acceptSkipRequest();
  void releaseSkipRequest(float dt);
  void readMenuKeys();
  void sendKey(int key, bool down);
  void pauseEverything(bool paused);

  GameRules* rules_ = nullptr;
  Stadium* stadium_ = nullptr;
  int running_ = 0;
  int stopCode_ = 0;
  int introRunning_ = 0;
  int pointOver_ = 0;
  float pointOverTime_ = 0;
  float pointOverLength_ = 0.4f;
  int pointOverSkippable_ = 0;
  PlayShell* shell_ = nullptr;
  int skipPending_ = 0;
  int skipPlayer_ = -1;
  float skipTime_ = 0;
  int missingPort_ = -1;
  MatchEventListener defaultListener_;
  MatchEventListener* listener_ = &defaultListener_;
  ViewCamera* viewCamera_ = nullptr;
  PlayEffects* effects_ = nullptr;
  TvCamera* tvCamera_ = nullptr;

  // camera director
  int cameraEnabled_ = 1;
  int cameraModes_[4] = {0, 0, 0, 0};
  float cameraTime_ = 0;
  int tvOcclusion_ = 0;
  int playerTargets_[4] = {0, 0, 0, 0};
  const CameraSplineEntry* currentSpline_ = nullptr;
  float splinePosition_ = 0;
  float introLength_ = 0;
  float splineTotal_ = 0;
  int splineRunning_ = 0;
  int splineIndex_ = 0;
  const CameraPoint* cameraPoint_ = nullptr;
  int pointTargetPlayer_ = -1;
  float sweepFrom_[3] = {0, 0, 0}, sweepTo_[3] = {0, 0, 0};
  float sweepRate_ = 0, sweepPosition_ = 0;
  OrbitCameraRig orbit_;
  float fov_ = 25;
  float nearClip_ = 50, farClip_ = 10000;
  Vec3 eye_{0, 0, 0}, look_{0, 0, 0};

  PhysicsWorld* physics_ = nullptr;
  int ballCount_ = 0;
  BallBody* balls_[kMaxBalls] = {};
  int bodyCount_ = 0;
  PhysicsBody* bodies_[kMaxBodies] = {};
  int playerCount_ = 0;
  TennisPlayer* players_[kMaxPlayers] = {};
  PlayerControls* controls_[kMaxPlayers] = {};
  PlayerModelInterface* playerModels_[2][kMaxPlayers] = {};
  int modelDetail_ = 0;
  InputMapper neutralControls_;
  int controlsEnabled_[kMaxPlayers] = {1, 1, 1, 1};
  int doubles_ = 0;
  int rallyLive_ = 0;
  int matchBallTouched_ = 0;
  float playfield_[6] = {0, 0, 0, 0, 0, 0};
  int difficulty_ = 1;
  float ballPosition_[3] = {0, 0, 0};
  float playerPositions_[kMaxPlayers][3] = {};
  float shotVelocity_[3] = {0, 0, 0};
  float shotTarget_[3] = {0, 0, 0};
  int serveStruck_ = 0;
  int mayHit_[2] = {1, 1};
  int ballClaimed_[2] = {0, 0};
  float lastShotOrigin_[3] = {0, 0, 0};
  int shotCount_ = 0;
  int server_ = -1;
  int lastShotKind_ = 0;
  int matchBall_ = 0;
  int shotMade_ = 0;
  ControllerContext contexts_[kMaxPlayers];
  ReplayBuffer* replay_ = nullptr;
  int replaySlowdown_ = 1;
  int replayCountdown_ = 1;
  int replayStartStep_ = 0;
  int replayShooter_ = -1;
  std::uint8_t pauseDisabled_ = 0;
  std::uint8_t connectionCheckOff_ = 0;
  std::uint8_t gameOverMenuShown_ = 0;
  std::uint8_t pauseMenuShown_ = 0;
  std::uint8_t continuePromptShown_ = 0;
  std::uint8_t menuLatches_[4] = {0, 0, 0, 0};
  int lastMenuKey_ = -1;
  int menuPresser_ = -1;

 private:
  int prepareContexts();
  void feedCourtEffects(float dt);
  void applyShotRequests();
  void launch(int player, const ControllerContext& request, bool toss);
  void reportLaunch(int ball, int player, bool hit, int kind, double spin, double curve);
  // Relaunches the match ball from a recorded launch message.
  void relaunch(const std::uint8_t* message);
  // The broadcast camera set up for the end it stands behind.
  void startBroadcast(bool facing);
  void updateTv(float dt, int force);
  void updateSpline(float dt);
  int updatePoint(float dt);
  void updateOcclusion();
};
