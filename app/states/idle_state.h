// A developer's state that does nothing but prove the packed venue: its
// enter loads stadium 16 from its packed form and lets it go again, its
// update pops it. Nothing in the game reaches it.
#pragma once

#include "app/framework/game_state.h"

class IdleState final : public GameState {
 public:
  // 1 when the packed venue cannot be loaded.
  int enter(GameContext* ctx) override;
  int leave(GameContext*) override { return 0; }
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "IdleState"; }
};

IdleState& GetIdleState();
