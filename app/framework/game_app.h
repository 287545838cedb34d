// The application object: the framework filled in with the game's steps, the
// stack of game states and the requests the states make of it.
#pragma once

#include "app/framework/app_framework.h"
#include "app/framework/focus_targets.h"
#include "app/framework/game_state.h"
#include "handles/view_camera.h"

#include <array>

class GameApp : public AppFramework, public StateMachine {
 public:
  static constexpr int kMaxStates = 20;

  GameApp(HINSTANCE instance, const char* commandLine, int showCommand);
  ~GameApp() override;

  // Until the start-up sequence is built, says so in one line and ends with 0.
  int run() override;

  // AppCallbacks
  int exitHook() override { return 1; }
  int onFocusLost() override;
  int onFocusGained() override;
  int stepStates() override;

  // SystemSetup
  // The engine's plug-ins, then the game's extensions; 1, or 0 at the first
  // that fails (the engine start then fails).
  int attachPlugins() override;
  int returnTrue() override { return 1; }
  using AppFramework::returnTrue;
  int closeGame() override;
  int resize() override;

  // StateMachine
  int requestPush(GameState* state) override;
  int requestPop() override;
  int sendEvent(int code) override;
  bool returnFalse() override { return false; }

  int stateCount() const { return count_; }
  // Throws InvalidArg when the stack is empty.
  GameState* topState() const;
  GameState* requestedState() const { return requestedState_; }
  bool popRequested() const { return popRequested_; }

  GameContext* gameContext() const { return context_; }
  // The main camera; the start-up sequence creates it once the engine runs.
  ViewCamera& viewCamera() { return camera_; }
  void setGameContext(GameContext* context) { context_ = context; }
  void setFocusTargets(InputFocus* input, MusicFocus* music) {
    input_ = input;
    music_ = music;
  }

 protected:
  // Whether the start-up sequence behind SystemSetup exists in this build.
  virtual bool startupSequenceBuilt() const { return false; }

 private:
  ViewCamera camera_;
  InputFocus* input_ = nullptr;
  MusicFocus* music_ = nullptr;
  GameContext* context_ = nullptr;
  int count_ = 0;
  std::array<GameState*, kMaxStates> stack_{};
  GameState* requestedState_ = nullptr;
  bool popRequested_ = false;
};
