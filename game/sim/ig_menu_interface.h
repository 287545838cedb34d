// How the match audio listener and the play modes drive the in-game display.
// The display itself lives above the simulation (game/hud); the play mode
// reaches it through the listener's interfaceListener() and never includes it.
// The slot order is fixed: the listener forwards events by position.
#pragma once

#include <cstdint>

struct MatchSetup;

class IGMenuInterface {
 public:
  virtual ~IGMenuInterface() = default;

  // Match flow and serve.
  virtual void beginMatch(const MatchSetup* setup) = 0;
  virtual void endMatch(const MatchSetup* setup) = 0;
  virtual void startServe(std::int32_t server) = 0;
  virtual void setServePower(std::int32_t side, float percent) = 0;
  virtual void markServePower(std::int32_t side, float percent) = 0;
  virtual void showServeSpeed(std::int32_t side, float speed) = 0;
  virtual void reserved6(std::int32_t one) = 0;

  // Calls and score.
  virtual void announceAdvantage(std::int32_t side) = 0;
  virtual void showChangeOfEnds() = 0;
  virtual void announceDeuce(std::int32_t one) = 0;
  // Points as called; (-3, -3) announces the tie-break.
  virtual void announceScore(std::int32_t a, std::int32_t b) = 0;
  virtual void showScoreBox(std::int32_t one, std::int32_t two) = 0;
  virtual void nextSet(std::int32_t one) = 0;
  virtual void showWinner(std::int32_t side, const MatchSetup* setup) = 0;
  // position: x, y in screen units and depth, > 0 in front of the camera.
  virtual void setPlayerScreenPos(std::int32_t player, const float* position) = 0;
  virtual void showReplay(std::uint8_t on) = 0;
  virtual void showMatchResult() = 0;
  virtual void introStarted() = 0;
  virtual void showPlayerMarkers() = 0;

  // Training.
  virtual void beginTraining() = 0;
  virtual void setTrainingBriefing(std::int32_t one) = 0;
  virtual void startTrainingPlay() = 0;
  virtual void setTrainingPoints(std::int32_t points) = 0;
  virtual void setTrainingTime(std::int32_t seconds) = 0;
  // success > 0 means the training was completed.
  virtual void showTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) = 0;
  virtual void trainingHook() = 0;
  virtual void setCounter(std::int32_t value) = 0;
  virtual void showCounter(std::uint8_t on) = 0;

  // Pause, reconnect and game over (the play modes). port 0..3, or -1.
  virtual void showReconnectPrompt(std::int32_t port) = 0;
  virtual void showContinuePrompt(std::int32_t port) = 0;
  virtual void hideContinuePrompt() = 0;
  virtual void showPauseMenu(std::uint8_t quitAsked) = 0;
  // 0 undecided, 1 continue, 2 quit.
  virtual std::int32_t pauseResult() = 0;
  virtual void showGameOverMenu() = 0;
  // 0 undecided, 1 retry, 2 quit.
  virtual std::int32_t gameOverResult() = 0;
  // key: 0 up, 1 down, 2 confirm, 3 back.
  virtual void menuInput(std::int32_t key) = 0;
};
