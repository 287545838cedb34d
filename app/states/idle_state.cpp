/*
 * Loads the packed stadium and unloads it at once, whether or not the load worked; enter reports
 * the load's result and update asks to be popped.
 */
#include "app/states/idle_state.h"

#include "app/framework/app_callbacks.h"
#include "app/game_context.h"
#include "game/scene/stadium/packed_venue.h"

namespace {
IdleState g_idle;
}

IdleState& GetIdleState() { return g_idle; }

int IdleState::enter(GameContext* ctx) {
  const int loaded = ctx->stadium.loadPacked(*ctx->callbacks, Stadium::info(packed_venue::kPackedStadium));
  ctx->stadium.unload();
  return loaded == 0 ? 0 : 1;
}

int IdleState::update(GameContext*, StateMachine* machine) {
  machine->requestPop();
  return 0;
}
