// The play mode of a match: it hosts the rules on the play-mode frame, sets
// up the ball and the trophy, opens with the intro, prepares every point,
// and between the end of a rally and the next serve plays the reactions, the
// replays and the change of ends; after the match ball the closing scene
// repeats until the game-over menu's retry or quit.
#pragma once

#include <cstdint>

#include "game/scene/player/accessory_model.h"
#include "game/sim/match_rules.h"
#include "game/sim/match_score.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/play_mode.h"

class BlobShadows;
class DataPathSource;
class ProjectedShadows;
struct CameraPoint;
struct MatchSetup;

// The stadium camera point for a reaction or the closing scene, -1 for none.
// Without `standard` one of the extra points after the first six at random;
// with `standard` and `random` one of the six; with `standard` alone the
// farthest from the position of the three on its side of the net (0..2 for
// x > 0, 3..5 for x < 0), the lower index on a tie.
int ChooseCameraPoint(const CameraPoint* points, int count, const float* position, bool standard, bool random);

// Whether a point is shown again: after more than 10 shots, a last stroke of
// kind 22 or 23, or when the draw's low three bits are zero.
bool WantsReplay(int shotCount, int lastShotKind, std::uint32_t draw);

class MatchMode : public PlayMode, public MatchRulesHost, public MatchScoreListener, public MatchScore {
 public:
  MatchMode();
  ~MatchMode() override;

  // The "ball" accessory and, for a final of an arcade stage or a
  // tournament, its trophy; -1 when a model does not load.
  int loadModels(DataPathSource& source, MatchSetup* setup);
  // The ball's blob shadow and the players' projected shadows; before setup
  // (either may be null: the effects' shadow calls are used instead).
  void setShadows(BlobShadows* blobs, ProjectedShadows* players) {
    blobShadows_ = blobs;
    playerShadows_ = players;
  }
  // 0, or -1 without a set-up or a stadium.
  int setup(MatchSetup* setup, Stadium* stadium, ViewCamera* viewCamera, TvCamera* tvCamera, PhysicsWorld* physics,
            PlayShell* shell, PlayEffects* effects, ReplayBuffer* replay);
  // -1 when players are registered already.
  int setPlayers2(TennisPlayer* p0, PlayerControls* c0, TennisPlayer* p1, PlayerControls* c1);
  int setPlayers4(TennisPlayer* const players[4], PlayerControls* const controls[4]);
  void setRules(int sets, int games, int tieBreak, int advantage, int mixed);
  int unload() override;
  int update(float dt) override;

  // --- the score, as the in-game interface reads it ----------------------------------
  int getPoints(int side) const override { return rules_.getPoints(side); }
  int getPointsCalled(int side) const { return rules_.getPointsCalled(side); }
  int getGames(int side, int set) const override { return rules_.getGames(side, set); }
  int getCurrentSet() const { return rules_.getCurrentSet(); }
  bool isTiebreak() const override { return rules_.isTiebreak(); }
  const MatchRules& matchRules() const { return rules_; }

  bool isHumanWin(int player) const;
  bool isPlayerShown(int i) const { return i >= 0 && i < kMaxPlayers && playerShown_[i] != 0; }
  int afterPointPhase() const { return afterPointPhase_; }
  int lastEvent() const { return lastEvent_; }
  int eventPlayer() const { return eventPlayer_; }
  bool pointDecided() const { return pointDecided_ != 0; }
  float matchTime() const { return matchTime_; }
  BallBody& matchBallBody() { return ball_; }
  const ModelHolder& trophy() const { return trophy_; }
  MatchSetup* matchSetup() const { return setup_; }

  // --- the flow's steps ---------------------------------------------------------------
  int chooseCameraPoint(const float* position, bool standard, bool random) const;
  int pointCameraAt(int player, bool random);
  int orbitCameraAt(int player);
  void setupPoint();
  void nextPoint(bool endCheck);
  void showMatchEnd(bool menuCheck);
  void celebrate();
  int setupReplay();

  // --- ball events into the rules --------------------------------------------------------
  void onBallBounce(int ball) override;
  void onBallHitObject(int ball, int kind) override;
  void onBallHitBox(int /*ball*/, int /*body*/) override {}
  void onBallHitStadium(int ball) override;
  void onBallHitByPlayer(int ball, int player) override;

  // --- the frame's operations --------------------------------------------------------------
  int startPlay() override;
  int stopPlay() override;
  void onPointOver() override;
  void afterPoint() override;
  void playIntro(float* duration) override;
  void onIntroDone() override;
  int onPauseResult(bool quit) override;
  int onGameOverResult(bool retry) override;
  void onReplayFinished() override;
  void onPlayerValue(int player, float value) override;

  // --- what the rules read and do ----------------------------------------------------------
  bool isRallyLive() const override { return PlayMode::isRallyLive(); }
  void setRallyLive(int live) override { PlayMode::setRallyLive(live); }
  int shotCount() const override { return PlayMode::shotCount(); }
  void setServeStruck(int struck) override { PlayMode::setServeStruck(struck); }
  double launchSpeed() const override;
  void clearBallMarks() override;
  void ballPosition(double out[3]) const override;
  double playerX(int player) const override;
  int bodySide(int player) const override;
  int bodyHalf(int player) const override;
  int playerSex(int player) const override;
  void endRally(int decided) override;

  // --- score events to the listener ----------------------------------------------------------
  void onScoreCall(int a, int b, int servingSide) override { listener_->onScoreCall(a, b, servingSide); }
  void onDeuce(int count) override { listener_->onDeuce(count); }
  void onAdvantage(int side) override { listener_->onAdvantage(side); }
  void onTiebreak() override { listener_->onTiebreak(); }
  void onScoreReset(int a, int b) override { listener_->onEndsChanged(a, b); }
  void onGameWon(int side, int a, int b) override { listener_->onGameWon(side, a, b); }
  void onSetWon(int side) override { listener_->onSetWon(side); }
  void onMatchWon(int side) override { listener_->onMatchWon(side); }
  void onServeFault(int server, int let, int faults) override { listener_->onServeFault(server, let, faults); }
  void onOutCall(int side) override { listener_->onOutCall(side); }
  void onHitSpeed(double speed) override { listener_->onHitSpeed(static_cast<float>(speed)); }

 private:
  bool isFinal() const;
  bool finalWonByHumans() const;
  void showAll(bool shown);
  void showSide(int side);
  void resetShadows();
  void filterShadows(int mask, int match);
  void resetCourtObjects();
  void hideTrophy();
  void playMusic(int track, bool loop);
  void stopMusic();
  bool anyPortPressed() const;
  int firstOfSide(int side) const { return doubles_ ? 2 * side : side; }

  MatchSetup* setup_ = nullptr;
  BlobShadows* blobShadows_ = nullptr;
  ProjectedShadows* playerShadows_ = nullptr;
  ModelHolder ballModel_;
  ModelHolder trophy_;
  BallBody ball_;
  float matchTime_ = 0;
  MatchRules rules_;
  int lastEvent_ = 0;
  int eventPlayer_ = 0;
  int pointDecided_ = 0;
  int afterPointPhase_ = 0;
  int playerShown_[kMaxPlayers] = {1, 1, 1, 1};
  int playersRegistered_ = 0;
  int serveCallStarted_ = 0;
  int rallyCallStarted_ = 0;
};
