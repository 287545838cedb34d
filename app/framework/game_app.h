// The application object: the framework filled in with the game's steps, the
// stack of game states and the requests the states make of it.
#pragma once

#include "app/config/configuration.h"
#include "app/framework/app_framework.h"
#include "app/framework/focus_targets.h"
#include "app/framework/game_state.h"
#include "handles/view_camera.h"
#include "sound/audio_facade.h"

#include <array>

class InputManager;
class StorageDevice;

class GameApp : public AppFramework, public StateMachine {
 public:
  static constexpr int kMaxStates = 20;

  GameApp(HINSTANCE instance, const char* commandLine, int showCommand);
  ~GameApp() override;

  // AppCallbacks
  int exitHook() override { return 1; }
  int onFocusLost() override;
  int onFocusGained() override;
  int stepStates() override;

  // SystemSetup
  // The engine's plug-ins, then the game's extensions; 1, or 0 at the first
  // that fails (the engine start then fails).
  int attachPlugins() override;
  // DirectInput, the configuration file and the start-up dialog, the adapter
  // and the mode: 1, 0 on failure, 2 when the user chose EXIT.
  int setupInput() override;
  int returnTrue() override { return 1; }
  using AppFramework::returnTrue;
  // "bmp", and "dds" where the device has no compressed textures.
  int registerImageFormats() override;
  // Storage, sound, texture options, the data pack, the camera, the game
  // aggregate and the first state; each failure reports and undoes what this
  // step started.
  int openGame() override;
  // Every state leaves (top first), then the aggregate, the camera, the pack
  // and the sound go.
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
  AudioFacade& audio() { return audio_; }
  Configuration& configuration() { return configuration_; }
  InputManager* inputManager() const { return inputManager_; }
  StorageDevice* storageDevice() const { return storage_; }
  void setGameContext(GameContext* context) { context_ = context; }
  void setFocusTargets(InputFocus* input, MusicFocus* music) {
    input_ = input;
    music_ = music;
  }

 protected:
  // The aggregate, made in place of the one openGame makes; null is a failed
  // allocation. Tests put aggregates of their own making here.
  virtual GameContext* makeGameContext();
  virtual void destroyGameContext(GameContext* context);
  // The state openGame requests first.
  virtual GameState* firstState();
  // The main camera on the window at the client size, with its z-buffer; 0 or -1.
  virtual int createViewCamera();

 private:
  // The music half of the focus handling, over the audio facade.
  class AudioFocus final : public MusicFocus {
   public:
    explicit AudioFocus(AudioFacade& audio) : audio_(audio) {}
    bool hasSoundLibrary() const override { return audio_.library() != nullptr; }
    bool isMusicPlaying() const override { return audio_.isMusicPlaying(); }
    void pauseMusic() override {
      if (audio_.library()) audio_.library()->pauseMusic();
    }
    void resumeMusic() override {
      if (audio_.library()) audio_.library()->resumeMusic();
    }

   private:
    AudioFacade& audio_;
  };

  InputManager* inputManager_ = nullptr;
  StorageDevice* storage_ = nullptr;
  GameContext* context_ = nullptr;
  AudioFacade audio_;
  ViewCamera camera_;
  Configuration configuration_;
  AudioFocus audioFocus_{audio_};
  InputFocus* input_ = nullptr;
  MusicFocus* music_ = &audioFocus_;
  int count_ = 0;
  std::array<GameState*, kMaxStates> stack_{};
  GameState* requestedState_ = nullptr;
  bool popRequested_ = false;
};
