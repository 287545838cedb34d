// A developer's test bed: its enter tries the save storage with an empty
// character record and then refuses, so no build can run it past that; its
// update and render fly the camera and show the frame rate. Nothing in the
// game reaches it.
#pragma once

#include <cstdint>

#include "app/framework/game_state.h"
#include "platform/win32/wintypes.h"

class TestViewerState final : public GameState {
 public:
  static constexpr int kCounterValues = 16;

  // Writes and reads back the empty record in the save manager's scratch
  // folder, never a player's slot; returns 1 whatever came back.
  int enter(GameContext* ctx) override;
  // The camera leaves the stadium's world.
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "TestViewerState"; }

  int counter() const { return counter_; }
  // 0 when the record came back as written in the last enter.
  int lastRoundTrip() const { return roundTrip_; }
  // One frame of the counter key: a press steps it on, 15 wraps to 0.
  void stepCounter(bool keyDown);

 private:
  int counter_ = 0;
  bool keyLatch_ = false;
  int roundTrip_ = -1;
  DWORD lastClock_ = 0;
};

TestViewerState& GetTestViewerState();
