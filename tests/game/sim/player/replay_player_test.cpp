// A player's recorded animation messages played into a second player give
// the same positions and animations step by step; one control table and seed
// run twice give the same requests and model states.
#include <gtest/gtest.h>

#include <vector>

#include "player_harness.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every message of a step, in order.
struct StepRecorder : ReplayBuffer {
  std::vector<std::vector<Bytes>> steps{1};
  void record(const std::uint8_t* m) override { steps.back().emplace_back(m, m + m[1]); }
};

// Stick, buttons and how long they are held: a serve, a walk, runs both ways and stops.
struct Held {
  int steps;
  float angle;  // -1 none
  int normal;
};
const Held kScript[] = {{20, -1, 0}, {15, 0, 0},   {3, -1, 10}, {90, -1, 0}, {30, 90, 0},  {10, 200, 0},
                        {25, -1, 0}, {40, 315, 0}, {5, 140, 0}, {30, -1, 0}, {60, 270, 0}, {40, -1, 0}};

Pad PadOf(const Held& h) {
  Pad p = h.angle < 0 ? Pad{} : PlayerHarness::StickAt(h.angle);
  p.normal = h.normal;
  return p;
}

struct State {
  float x, y, z, yaw, facing, time;
  int animation, state;
  bool operator==(const State&) const = default;
};

State StateOf(const PlayerHarness& h) {
  return {h.model.pos.x,   h.model.pos.y,    h.model.pos.z, h.model.modelYaw,
          h.model.bodyYaw, h.model.animTime, h.model.id,    h.player.state};
}

struct Outcome {
  std::vector<State> states;
  std::vector<std::vector<float>> requests;
};

Outcome Play(StepRecorder* recorder) {
  PlayerHarness h;
  h.recorder = recorder;
  EXPECT_EQ(h.init(), 0);
  h.player.takeServePosition(h.context, 1, 0);
  Outcome out;
  for (const Held& held : kScript) {
    for (int i = 0; i < held.steps; ++i) {
      if (recorder != nullptr) recorder->steps.emplace_back();
      h.step(PadOf(held));
      out.states.push_back(StateOf(h));
      ControllerContext& c = h.context;
      if (c.tossPending || c.shotPending || c.valuePending) {
        out.requests.push_back({static_cast<float>(out.states.size()), static_cast<float>(c.tossPending),
                                static_cast<float>(c.shotPending), c.hitPoint[0], c.hitPoint[1], c.hitPoint[2],
                                c.target[0], c.target[2], c.elevation, c.value});
        c.tossPending = c.shotPending = c.valuePending = 0;
      }
    }
  }
  return out;
}

TEST(TennisPlayerDeterminism, OneControlTableAndSeedRunTwiceGiveTheSameRun) {
  const Outcome a = Play(nullptr), b = Play(nullptr);
  ASSERT_EQ(a.states.size(), b.states.size());
  EXPECT_TRUE(a.states == b.states);
  EXPECT_EQ(a.requests, b.requests);
  ASSERT_GE(a.requests.size(), 2u) << "the toss and the serve";
  // It stood, served, walked and ran: several animations and both states.
  int runs = 0;
  for (const State& s : a.states) runs += s.state == TennisPlayer::kRunning;
  EXPECT_GT(runs, 50);
}

TEST(TennisPlayerReplay, RecordedMessagesPlayedIntoASecondPlayerReproduceIt) {
  StepRecorder recorder;
  PlayerHarness live;
  live.recorder = &recorder;
  ASSERT_EQ(live.init(), 0);
  live.player.takeServePosition(live.context, 1, 0);
  PlayerHarness replayed;
  ASSERT_EQ(replayed.init(), 0);
  replayed.player.takeServePosition(replayed.context, 1, 0);
  const std::vector<Bytes> placement = recorder.steps.back();
  int step = 0, messages = 0;
  for (const Held& held : kScript) {
    for (int i = 0; i < held.steps; ++i, ++step) {
      recorder.steps.emplace_back();
      live.step(PadOf(held));
      live.context.tossPending = live.context.shotPending = live.context.valuePending = 0;
      replayed.player.replayPreStep(PlayerHarness::kDt);
      // A playback hands over everything but the key messages.
      for (const Bytes& m : recorder.steps.back()) {
        if (m[0] == 4) continue;
        replayed.player.onReplayMessage(m.data());
        ++messages;
      }
      replayed.player.replayUpdate(PlayerHarness::kDt, replayed.context);
      ASSERT_NEAR(replayed.model.pos.x, live.model.pos.x, 1e-3) << "step " << step;
      ASSERT_NEAR(replayed.model.pos.z, live.model.pos.z, 1e-3) << "step " << step;
      ASSERT_NEAR(replayed.model.bodyYaw, live.model.bodyYaw, 1e-3) << "step " << step;
      ASSERT_EQ(replayed.model.id, live.model.id) << "step " << step;
      ASSERT_NEAR(replayed.model.animTime, live.model.animTime, 1e-4) << "step " << step;
    }
  }
  EXPECT_GT(messages, step) << "the run requests alone come every running step";
  EXPECT_FALSE(placement.empty());
}

}  // namespace
