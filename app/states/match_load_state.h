// Between the menus and the match: the last menu frame fades into the
// loading picture, then everything the match needs beyond what the boot
// keeps loads in one update, a progress dot after each group, and the match
// state is pushed. When the match has popped, this state pops and its leave
// releases the match. The leave releases whatever the load made, in any
// phase, so a load that failed part-way (or a window closed during the fade)
// leaves nothing behind for the next one to trip over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/framework/game_state.h"

class ViewCamera;
struct World;

// The fade and the loading picture, shared by the match and training loads.
class LoadState : public GameState {
 public:
  static constexpr float kFadeSpeed = 3.0f;
  // A frame longer than this (a long menu frame, a window that was away)
  // does not skip the fade.
  static constexpr std::uint32_t kMaxStepMs = 100;
  enum Phase { kFading = 0, kLoading = 1, kLoaded = 2 };

  int render(GameContext* ctx) override;
  int phase() const { return phase_; }

 protected:
  // The fade from the last frame on screen, and the clip planes the load
  // draws its progress frames with.
  void beginFade(GameContext& ctx);
  // The fade's step of game-clock time since the last loading update, at
  // most kMaxStepMs; true once the fade has finished (it is then released).
  bool stepFade(GameContext& ctx, std::uint32_t& lastClock);
  // The view camera into the venue's world at its centre, the free-fly
  // camera on it and the clip planes from the world's size.
  void placeCamera(GameContext& ctx, World* world);
  // The camera out of the world it was put in; nothing when it was not.
  void takeCameraBack(GameContext& ctx);
  // The physics world emptied and given the venue's static colliders.
  void setupPhysics(GameContext& ctx, World* world, World* collisionWorld);

  int phase_ = kFading;
  World* cameraWorld_ = nullptr;
};

class MatchLoadState final : public LoadState {
 public:
  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int onEvent(GameContext* ctx, int code) override { return load(ctx, code); }
  const char* name() const override { return "MatchLoadState"; }

  // The whole load; 0, or 1 at the first item that fails.
  int load(GameContext* ctx, int code);

  // The slots whose appearance textures still carry the reference the front
  // end added before the push (bit per slot); the load drops each as it
  // dresses the slot, the leave drops those left.
  unsigned heldTextureRefs() const { return heldRefs_; }

 private:
  int loadPlayers(GameContext& ctx, int slots);
  void releaseTextureRefs(GameContext& ctx);

  unsigned heldRefs_ = 0;
};

MatchLoadState& GetMatchLoadState();

// The process-wide clock of the match load's fade; tests start it afresh.
std::uint32_t& MatchLoadClock();

// The racket models of the match, "rck01" to "rck10".
inline constexpr int kMatchRackets = 10;

// Every data file a match load names beyond the venue's own files
// (RequiredVenueFiles, RequiredDressingFiles): the ceremony animations, the
// ball, the rackets, the shadow body and every body, head set and ponytail an
// appearance can name; data paths in name order. A test checks the pack.
const std::vector<std::string>& RequiredMatchFiles();
