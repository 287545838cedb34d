/*
 * Prepares the input from the configuration, then runs the rest of the program as a state pushed
 * above this one. Entering starts the ports, binds them one by one and hands the bindings to the
 * port inputs; a failed step gives 1. The first update pushes the boot and sets a flag, by which
 * the next update knows that control has come back and asks for the pop.
 */
#include "app/states/start_state.h"

#include "app/config/configuration.h"
#include "app/framework/game_app.h"
#include "app/game_context.h"
#include "app/states/boot_state.h"

namespace {

StartState g_startState;

// Port mapping values of the configuration: 0 unused, 1 and 2 the keyboard
// mappings, 3 on the joystick mappings.
constexpr int kFirstKeyboardMapping = 1;
constexpr int kFirstJoystickMapping = 1 + kKeyboardSlots;

// Turns a mapping value into a device kind and a slot: 1 is keyboard layout 0, and 3, the first
// joystick value, is joystick 0.
int BindPort(GameContext& ctx, int port) {
  const int m = ctx.configuration->portMapping(port);
  if (m == 0) return 0;
  if (m >= kFirstKeyboardMapping && m < kFirstJoystickMapping) {
    const int layout = m - kFirstKeyboardMapping;
    // The reset comes first, since the configuration's keys are then read into the same record.
    if (ctx.ports.bindPort(port, 1, layout) != 0 || ctx.ports.resetBinding(port) != 0) return -1;
    KeyboardBinding* record = ctx.ports.keyboardBinding(layout);
    if (record == nullptr) return -1;
    return ctx.configuration->keyboardBinding(layout, *record) == 0 ? 0 : -1;
  }
  if (m >= kFirstJoystickMapping && m < kFirstJoystickMapping + kJoystickSlots) {
    const int joystick = m - kFirstJoystickMapping;
    if (ctx.ports.bindPort(port, 2, joystick) != 0 || ctx.ports.resetBinding(port) != 0) return -1;
    JoystickBinding* record = ctx.ports.joystickBindingAt(joystick);
    if (record == nullptr) return -1;
    // The configuration counts the joysticks on from the keyboards: mapping 3 is slot 0 for the
    // ports but 2 here.
    return ctx.configuration->joystickBinding(m - 1, *record) == 0 ? 0 : -1;
  }
  return -1;
}

}  // namespace

StartState& GetStartState() { return g_startState; }

int StartState::enter(GameContext* ctx) {
  booted_ = false;
  if (ctx == nullptr || ctx->configuration == nullptr) return 1;
  if (ctx->debugText.create(nullptr, nullptr) != 0) return 1;
  if (ctx->ports.init(dynamic_cast<GameApp*>(ctx->callbacks), ctx->inputManager) != 0) return 1;
  ctx->portInputs.attach(ctx->inputManager);
  for (int port = 0; port < kPortCount; ++port) {
    if (BindPort(*ctx, port) != 0) return 1;
  }
  if (ctx->ports.applyTo(ctx->portInputs) != 0) return 1;
  ctx->portInputs.setMode(0);
  return 0;
}

int StartState::update(GameContext*, StateMachine* machine) {
  if (!booted_) {
    machine->requestPush(&GetBootState());
    booted_ = true;
  } else {
    machine->requestPop();
  }
  return 0;
}

int StartState::leave(GameContext* ctx) {
  if (ctx == nullptr) return 0;
  ctx->portInputs.detach();
  ctx->debugText.release();
  return 0;
}
