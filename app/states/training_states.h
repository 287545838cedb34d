// The training pair: the load fades to the loading picture and loads the
// training venue (stadium 24 + mode), the trainee's model with one racket,
// the training's own models and the physics, then the training state runs
// the training once per frame on the frame time until it ends, records the
// result in the training set-up, fades and pops. As with the match, the
// load's leave releases whatever it made in any phase.
#pragma once

#include <cstdint>

#include "app/framework/game_state.h"
#include "app/states/match_load_state.h"
#include "app/states/match_state.h"

class TrainingMode;

// The training venue and court type of mode 0..7; -1 outside.
int TrainingStadium(int mode);
int TrainingCourtType(int mode);

// The training of the set-up's mode from the aggregate; null for a mode
// outside 0..7 or a training not built.
TrainingMode* TrainingOf(GameContext& ctx);

class TrainingLoadState final : public LoadState {
 public:
  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int onEvent(GameContext* ctx, int code) override { return load(ctx, code); }
  const char* name() const override { return "TrainingLoadState"; }

  int load(GameContext* ctx, int code);
  bool holdsTextureRef() const { return heldRef_; }

 private:
  TrainingMode* mode_ = nullptr;
  bool heldRef_ = false;
};

class TrainingState final : public GameState {
 public:
  static constexpr float kMaxFrame = 0.04f;
  static constexpr float kAudioPeriod = 0.02f;
  static constexpr std::uint32_t kReplayBytes = 0x8000;

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext*, int) override { return 1; }
  const char* name() const override { return "TrainingState"; }

  // At most one sound-library update a frame, one per `period` of frame
  // time; the rest carries over. The updates run (0 or 1).
  int stepAudio(GameContext& ctx, float dt, float period);
  static int audioSteps(float& stored, float dt, float period);
  float audioTime() const { return audioTime_; }
  bool trainingOver() const { return trainingOver_ != 0; }
  const PlayerControls* controls() const { return controls_; }

 private:
  TrainingMode* mode_ = nullptr;
  float audioTime_ = 0;
  int trainingOver_ = 0;
  PlayerControls* controls_ = nullptr;
  NoInputControls noInput_;
};

TrainingLoadState& GetTrainingLoadState();
TrainingState& GetTrainingState();
std::uint32_t& TrainingLoadClock();
