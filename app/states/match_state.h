// A loaded match, played: the players prepared from copies of the set-up's
// records, the match mode wired to everything it drives, the simulation in
// fixed 0.02 s steps and the sound library at 20 Hz, each at most 11 times a
// frame, and the stadium, shadows, players, effects and heads-up display
// drawn. When the match is over its set scores go into the set-up, the
// screen fades to the loading picture and the state pops.
#pragma once

#include <array>

#include "app/framework/game_state.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"

struct MatchSetup;
class PlayMode;

// The controls of a human slot whose port is unusable: no port, no input.
class NoInputControls final : public PlayerControls {
 public:
  int port() const override { return -1; }
  int moveX() const override { return 0; }
  int moveY() const override { return 0; }
  int normalShot() const override { return 0; }
  int lobShot() const override { return 0; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
};

// Fixed steps out of variable frames: time is stored until more than one
// step's worth has come, and at most `limit` steps run in one call, the rest
// dropped (the game slows down rather than catching up).
class StepClock {
 public:
  // The number of steps to run for a frame of dt seconds.
  int advance(float dt, float step, int limit);
  void reset() { stored_ = 0; }
  float stored() const { return stored_; }

 private:
  float stored_ = 0;
};

// The attribute copy of a slot for the match: the skill scaling of the
// set-up, never the set-up's own record.
PlayerAttributes MatchAttributes(const PlayerAttributes& slot, bool computer, int difficulty, bool scaledSkills);

// The slots a computer in `slot` is linked to: its partner (a computer on
// its side in doubles, for slots 0 and 2 only) and its one or two opponents;
// -1 where there is none.
struct ComputerLinks {
  int partner = -1;
  int opponents[2] = {-1, -1};
};
ComputerLinks LinksOf(const MatchSetup& setup, int slot);

class MatchState final : public GameState {
 public:
  static constexpr float kStep = 0.02f;
  static constexpr float kAudioPeriod = 0.05f;
  static constexpr int kMaxSteps = 11;
  static constexpr float kMaxFrame = 0.04f;

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext*, int) override { return 1; }
  const char* name() const override { return "MatchState"; }

  // Frame times beyond two steps count as two.
  static float cappedFrame(float dt) { return dt < kMaxFrame ? dt : kMaxFrame; }
  // The sound library's updates for a frame of dt; the updates run.
  int stepAudio(GameContext& ctx, float dt);

  bool matchOver() const { return matchOver_ != 0; }
  const PlayerAttributes& attributes(int slot) const { return copies_[std::size_t(slot)]; }
  const PlayerControls* controls(int slot) const { return controls_[std::size_t(slot)]; }

 private:
  int prepareSlot(GameContext& ctx, int slot);

  StepClock matchClock_;
  StepClock audioClock_;
  int matchOver_ = 0;
  std::array<PlayerAttributes, 4> copies_{};
  std::array<PlayerControls*, 4> controls_{};
  NoInputControls noInput_;
};

MatchState& GetMatchState();

// Whether a slot's model shows its after-image: while its player runs a
// stroke or a dive (animations 17, 18 and 22 to 56).
bool ShowsAfterImage(int animation);

// What the match and the training draw alike: once play is over, the loading
// screen under the fade; in a play frame, the effects over the court and the
// players (inside the camera's update); then the in-game menu over it all and
// the present.
void RenderPlayOverFrame(GameContext& ctx);
void DrawPlayOverlays(GameContext& ctx, bool fogged, PlayMode& mode);
void PresentPlayFrame(GameContext& ctx);
