// The game-flow states and the requests they make of the state stack.
#pragma once

struct GameContext;  // the one aggregate of game objects, handed to every state
class GameState;

// What a state may ask of the stack while it updates.
class StateMachine {
 public:
  // The state is entered and pushed at the start of the next frame step.
  virtual int requestPush(GameState* state) = 0;
  // The top state leaves at the end of this frame step.
  virtual int requestPop() = 0;
  // Runs onEvent of the top state at once: -1 when it fails, else 0 (also
  // when there is no state).
  virtual int sendEvent(int code) = 0;
  virtual bool returnFalse() = 0;

 protected:
  ~StateMachine() = default;
};

// One screen of the game. The states are static objects that live for the
// whole process; the stack only points at them. Each operation answers 0 to
// go on and non-zero to fail.
class GameState {
 public:
  virtual ~GameState() = default;
  virtual int enter(GameContext* ctx) = 0;
  virtual int leave(GameContext* ctx) = 0;
  virtual int update(GameContext* ctx, StateMachine* machine) = 0;
  virtual int render(GameContext* ctx) = 0;
  virtual int onEvent(GameContext* ctx, int code) = 0;
  // How reports name the state ("BootState").
  virtual const char* name() const = 0;
};
