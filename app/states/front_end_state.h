// The menus. Entered after the boot: the sponsor logo "zevalogo" stays up at
// least 2.5 s while the player loader and the menus load; then each frame the
// controller ports feed the four menu inputs, the front-end root handles them
// and is drawn in five camera passes. A posted start request swaps the menus
// for the in-game menu and pushes the match (or training) load state; when
// that has popped, the first update reloads the menus. The quit flag pops the
// state, which ends the program.
#pragma once

#include <cstdint>

#include "app/framework/game_state.h"
#include "game/scene/camera/preview_cameras.h"
#include "handles/engine_handles.h"

class FrontEndState final : public GameState {
 public:
  static constexpr std::uint32_t kLogoHoldMs = 2500;
  static constexpr unsigned kWaitSleepMs = 50;
  static constexpr float kLongestFrame = 0.04f;
  static constexpr int kMenuTrack = 13;
  // The sound library runs on every third front-end frame.
  static constexpr int kSoundEvery = 3;

  FrontEndState();
  ~FrontEndState() override;

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext*, int) override { return 1; }
  const char* name() const override { return "FrontEndState"; }

  bool returning() const { return returning_ != 0; }
  // What the last render did: false for a frame that drew nothing.
  bool drewLastFrame() const { return drew_; }
  const SubCamera& subCamera() const { return subCamera_; }
  const OverlayCamera& overlayCamera() const { return overlayCamera_; }
  const CameraHandle& menuCamera() const { return menuCamera_; }

  // Where the menus' starts go: the match and training load states, or a
  // test's states of its own.
  void setMatchState(GameState* state) { matchState_ = state; }
  void setTrainingState(GameState* state) { trainingState_ = state; }

 private:
  // The steps of enter; what they made stays for leave.
  int start(GameContext* ctx);
  int showLogo(GameContext& ctx);
  int startPlay(GameContext& ctx, StateMachine& machine);
  void renderPreviews(GameContext& ctx);
  void releaseAll(GameContext& ctx);

  std::int32_t returning_ = 0;
  SubCamera subCamera_;
  OverlayCamera overlayCamera_;
  CameraHandle menuCamera_;
  bool igMenuNeedsInit_ = true;
  TextureHandle logo_;
  bool drew_ = false;
  // The frame that reloaded the menus draws nothing.
  bool skipRender_ = false;
  GameState* matchState_ = nullptr;
  GameState* trainingState_ = nullptr;
};

FrontEndState& GetFrontEndState();
