// The first state on the stack: binds the controller ports to the
// configuration, starts the boot, and ends the program when the boot (or
// what the boot started) has returned.
#pragma once

#include "app/framework/game_state.h"

class StartState final : public GameState {
 public:
  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "StartState"; }

  bool booted() const { return booted_; }

 private:
  bool booted_ = false;
};

StartState& GetStartState();
