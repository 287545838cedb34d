// The player actor driven by scripted controls: standing, turning, running,
// side-steps, the placements, the serve stance and walk, reactions, and the
// failures that change nothing.
#include "game/sim/player/tennis_player.h"

#include <gtest/gtest.h>

#include "player_harness.h"

namespace {

// The rows sit on both sides of the range limits, so moving a limit by one degree fails a row: 150
// still faces 135, while 151 faces 180 and names a side-step. The range around 0 takes in 330 but
// not 30, which already belongs to 45.
TEST(TennisPlayerRuns, EveryStickRangeStartsItsFacing) {
  struct Case {
    float angle, facing;
    int sideStep;
  } cases[] = {
      {110, 135, 0},
      {150, 135, 0},
      {151, 180, anim::kStepL},
      {210, 180, anim::kStepL},
      {211, 225, 0},
      {260, 225, 0},
      {265, 270, 0},
      {270, 270, 0},
      {275, 270, 0},
      {280, 315, 0},
      {330, 0, anim::kStepR},
      {329, 315, 0},
      {30, 45, 0},
      {70, 45, 0},
      {0, 0, anim::kStepR},
      {71, 90, 0},
      {109, 90, 0},
  };
  for (const Case& c : cases) {
    const RunDirection r = RunDirectionOf(c.angle);
    EXPECT_EQ(r.facing, c.facing) << c.angle;
    EXPECT_EQ(r.sideStep, c.sideStep) << c.angle;
  }
  // Through the actor: a stick at 135 degrees turns the player to 135 and runs
  // from 0.44 s into the run; at 45 from its start.
  for (auto [angle, start] : {std::pair{135.0f, 0.44f}, {45.0f, 0.0f}}) {
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    h.player.takeTrainingPosition(h.context, 600, 0);
    // One step is enough to leave the ready state, turn the body and start the run, so the checks
    // read the result of this step alone.
    h.step(PlayerHarness::StickAt(angle));
    EXPECT_EQ(h.player.state, TennisPlayer::kRunning) << angle;
    EXPECT_EQ(h.player.currentAnimation(), anim::kRun);
    EXPECT_NEAR(h.player.body.facing(), angle, 1e-3);
    EXPECT_NEAR(h.model.startAnimTime, start, 1e-6);
  }
}

// The same stick is held throughout, so the change from side-step to run comes from the serve
// being struck and not from the input.
TEST(TennisPlayerRuns, AReceiverSideStepsBeforeTheServeAndRunsAfterIt) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeReceivePosition(h.context, 1, 0);
  EXPECT_EQ(h.player.state, TennisPlayer::kWaiting);
  const Pad back = PlayerHarness::StickAt(180);
  h.step(back);  // input ends the wait
  EXPECT_EQ(h.player.state, TennisPlayer::kReady);
  // The first step was spent on leaving the wait, so the side-step needs a second one. It plays in
  // the ready state; kRunning is kept for real runs.
  h.step(back);
  EXPECT_EQ(h.player.currentAnimation(), anim::kStepL);
  EXPECT_EQ(h.player.state, TennisPlayer::kReady);
  // Set by hand, since no server plays in this test. Within two steps the receiving flag must
  // clear and the stick at 180, a side-step until now, must start a run.
  h.rally.serveStruck = 1;
  h.steps(2, back);
  EXPECT_EQ(h.player.receiving, 0);
  EXPECT_EQ(h.player.state, TennisPlayer::kRunning);
}

TEST(TennisPlayerRuns, ABoundaryBitBlocksOnlyItsDirections) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 70, 0);  // at the net edge of side 1
  // A step without input lets the zone tracker work out the boundary bits for the new place before
  // a direction is tried against them.
  h.step();
  // The mask leaves room for other boundary bits; the checks below need just the net edge.
  ASSERT_EQ(h.player.zones.outerBits & CourtZoneTracker::kNetEdge, CourtZoneTracker::kNetEdge);
  h.step(PlayerHarness::StickAt(90));
  EXPECT_EQ(h.player.state, TennisPlayer::kReady) << "towards the net";
  h.step(PlayerHarness::StickAt(0));
  EXPECT_EQ(h.player.state, TennisPlayer::kRunning) << "along the net";
}

// At 0.02 s a step, 10 steps make a run of about 0.2 s and 30 steps one of 0.6 s. The short runs
// drop straight to idle; the long ones end in a stop or a half turn chosen by the facing, with
// idle queued behind it, except at 90, where he already faces the net. A queued value of -1 means
// the queue is not checked.
TEST(TennisPlayerRuns, StopsByFacingAndLengthOfTheRun) {
  struct Case {
    int runSteps;
    float facing;
    int first, queued;
  } cases[] = {
      {10, 200, anim::kIdle, -1}, {30, 200, anim::kRunLStop, anim::kIdle}, {30, 300, anim::kRunRStop, anim::kIdle},
      {10, 300, anim::kIdle, -1}, {30, 260, anim::kRTurn180, anim::kIdle}, {30, 280, anim::kLTurn180, anim::kIdle},
      {30, 90, anim::kIdle, -1},
  };
  for (const Case& c : cases) {
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    h.player.takeTrainingPosition(h.context, 800, 0);
    h.steps(c.runSteps, PlayerHarness::StickAt(c.facing));
    ASSERT_EQ(h.player.state, TennisPlayer::kRunning);
    // The stick turns him to steps of 45 degrees, so a facing such as 200 has to be written into
    // the model: 200 - 90 gives a body yaw of 110. The target gets the same angle, so that no turn
    // is left to move it.
    h.model.bodyYaw = c.facing - 90;  // facing exactly c.facing
    h.model.target = h.model.bodyYaw;
    // The stick is released here, and the stop must be chosen within this one step.
    h.step();
    EXPECT_EQ(h.player.state, TennisPlayer::kReady) << c.facing;
    EXPECT_EQ(h.player.currentAnimation(), c.first) << c.runSteps << " " << c.facing;
    if (c.queued >= 0) {
      ASSERT_EQ(h.player.animation.queueCount, 1);
      // The next entry is found through readIndex, not at the start of the array.
      EXPECT_EQ(h.player.animation.queue[h.player.animation.readIndex].animation, c.queued);
    }
  }
}

TEST(TennisPlayerRuns, RunSpeedRampsToTheTopSpeed) {
  PlayerHarness h;
  h.attributes.skills[4] = 0;    // acceleration 0.3 s
  h.attributes.skills[5] = 100;  // top speed 650
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 800, 0);
  const Pad pad = PlayerHarness::StickAt(0);
  h.step(pad);
  h.step(pad);
  EXPECT_FLOAT_EQ(h.player.animation.runSpeed, 550) << "the first step of a run";
  h.step(pad);
  // The ramp covers the 100 between 550 and 650 in 0.3 s, so one step of 0.02 s adds about 6.67.
  EXPECT_NEAR(h.player.animation.runSpeed, 550 + 100 * 0.02f / 0.3f, 1e-3);
  // Twenty more steps are 0.4 s, longer than the whole ramp, so this also shows that the speed
  // stops at the top and does not overshoot.
  h.steps(20, pad);
  EXPECT_FLOAT_EQ(h.player.animation.runSpeed, 650);
}

TEST(TennisPlayerRuns, HaltRunOnlyAfterFourTenthsOfASecond) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 800, 0);
  const Pad pad = PlayerHarness::StickAt(0);
  h.steps(10, pad);
  h.player.haltRun();
  EXPECT_EQ(h.player.state, TennisPlayer::kRunning) << "0.2 s";
  // Together with the first ten steps this makes 0.5 s of running, past the limit of 0.4 s. The
  // refused halt must not have ended or restarted the run.
  h.steps(15, pad);
  // Read before the halt, because the halt changes the facing from 0 back to 90 while the heading
  // has to stay as it was.
  const float heading = h.player.body.heading();
  h.player.haltRun();
  EXPECT_EQ(h.player.state, TennisPlayer::kReady);
  EXPECT_EQ(h.player.currentAnimation(), anim::kNob3);
  EXPECT_NEAR(h.model.animSpeed, 0.8f, 1e-6);
  EXPECT_NEAR(h.player.body.facing(), 90, 1e-3);
  EXPECT_NEAR(h.player.body.heading(), heading, 1e-3) << "the body keeps pointing where it ran";
  EXPECT_EQ(h.model.turnInPlace, 1);
}

TEST(TennisPlayerPlacements, PositionsStatesAndReceivingFlags) {
  // The slot picks the placement call in the switch below. In the rows for serve and return, half
  // 1 lies at negative z and half 0 at positive z for either side, while the sign of x follows the
  // side. Training takes just x and z, so its half is not used. An animation of -1 marks the
  // receiver, whose waiting animation may be one of several.
  struct Case {
    const char* name;
    int slot, side, half;
    float x, z;
    int state, receiving, animation;
  } cases[] = {
      {"server", 6, 1, 1, 1300, -300, 3, 0, anim::kServeI},
      {"server", 6, 0, 0, -1300, 300, 3, 0, anim::kServeI},
      {"server's partner", 7, 1, 1, 1000, -300, 1, 0, anim::kIdle},
      {"receiver", 8, 0, 1, -1300, -380, 4, 1, -1},
      {"receiver", 8, 1, 0, 1300, 380, 4, 1, -1},
      {"receiver's partner", 9, 0, 0, -1000, 300, 1, 1, anim::kIdle},
      {"training", 10, 1, 1, 640, 120, 1, 0, anim::kIdle},
  };
  for (const Case& c : cases) {
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    switch (c.slot) {
      case 6: h.player.takeServePosition(h.context, c.side, c.half); break;
      case 7: h.player.takeServerPartnerPosition(h.context, c.side, c.half); break;
      case 8: h.player.takeReceivePosition(h.context, c.side, c.half); break;
      case 9: h.player.takeReceiverPartnerPosition(h.context, c.side, c.half); break;
      default: h.player.takeTrainingPosition(h.context, c.x, c.z); break;
    }
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(h.model.pos.x, c.x);
    EXPECT_FLOAT_EQ(h.model.pos.z, c.z);
    EXPECT_FLOAT_EQ(h.model.modelYaw, c.side == 1 ? 270 : 90);
    // Facing is measured from the player's own end: the model yaw is 270 on side 1 and 90 on side
    // 0, yet both read 90, towards the net.
    EXPECT_NEAR(h.player.body.facing(), 90, 1e-4);
    EXPECT_EQ(h.player.state, c.state);
    EXPECT_EQ(h.player.receiving, c.receiving);
    EXPECT_EQ(h.player.body.side, c.side);
    EXPECT_EQ(h.model.racketSlot, 0);
    EXPECT_EQ(h.model.lookAt, 0);
    if (c.animation >= 0) {
      EXPECT_EQ(h.player.currentAnimation(), c.animation);
    } else {
      // A receiver starts one of the waiting animations, then two idles.
      EXPECT_GE(h.player.currentAnimation(), anim::kIdle01);
      // The range check relies on the ids from kIdle01 to kIdle03 being consecutive.
      EXPECT_LE(h.player.currentAnimation(), anim::kIdle03);
      EXPECT_EQ(h.player.animation.queueCount, 2);
      EXPECT_EQ(h.player.waitIndex, 1);
    }
  }
}

TEST(TennisPlayerServe, WalkStaysInsideTheServiceHalf) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeServePosition(h.context, 0, 0);  // z = 300, half 0: 20..356
  // Side 0 sees the stick turned round: pushing left walks "swalkf", towards higher z.
  Pad left;
  left.x = -10;
  h.step(left);
  EXPECT_EQ(h.player.currentAnimation(), anim::kSWalkF);
  // The stick stays pushed, so it is the limit that ends the walk and brings back the serve
  // stance.
  const int taken = h.until([&] { return h.player.currentAnimation() == anim::kServeI; }, left, 200);
  ASSERT_GT(taken, 0);
  EXPECT_GE(h.model.pos.z, 356);
  // The limit is tested step by step, so he may pass 356 by part of one step's walk, but by less
  // than 6 cm.
  EXPECT_LT(h.model.pos.z, 356 + 6);
  h.steps(10, left);
  EXPECT_EQ(h.player.currentAnimation(), anim::kServeI) << "no walk from within 20 cm of the limit";
  Pad right;
  right.x = 10;
  // The opposite direction leads away from the limit, so the walk starts at once, although he
  // still stands at the edge.
  h.step(right);
  EXPECT_EQ(h.player.currentAnimation(), anim::kSWalkB);
  h.steps(5, right);
  h.step();
  EXPECT_EQ(h.player.currentAnimation(), anim::kServeI) << "released";
}

TEST(TennisPlayerServe, StartsAfterThreeSecondsStillOrEightInAll) {
  {
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    h.player.takeServePosition(h.context, 1, 0);
    // No control is touched, so the serve starts by itself after about 150 steps of 0.02 s.
    const int taken = h.until([&] { return h.player.currentAnimation() == anim::kServe; });
    EXPECT_NEAR(taken * PlayerHarness::kDt, 3.0, 0.03);
  }
  {
    // Walking to and fro keeps him from standing still: the serve comes at 8 s.
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    h.player.takeServePosition(h.context, 1, 0);
    Pad a, b;
    a.x = 10;
    b.x = -10;
    int steps = 0;
    // The bound of 1000 steps, 20 s, keeps a serve that does not come from hanging the test.
    while (h.player.currentAnimation() != anim::kServe && steps < 1000) {
      // The direction changes every 40 steps, or 0.8 s, so the three seconds of standing still are
      // not reached and the limit of eight seconds decides.
      h.step((steps / 40) % 2 ? a : b);
      ++steps;
    }
    EXPECT_NEAR(steps * PlayerHarness::kDt, 8.0, 0.03);
  }
}

TEST(TennisPlayerServe, TossAtTheTossTimeAndTheShotAtTheHitTime) {
  for (int style : {0, 1}) {
    PlayerHarness h;
    // Set before init, since the style is checked right after it: 90 gives style 1 and the second
    // serve animation, 50 gives style 0.
    h.attributes.skills[7] = style == 1 ? 90.0f : 50.0f;
    ASSERT_EQ(h.init(), 0);
    EXPECT_EQ(h.player.style, style);
    h.player.takeServePosition(h.context, 1, 1);
    Pad press;
    press.normal = 10;
    h.step(press);
    const int serve = style == 1 ? anim::kServe2 : anim::kServe;
    ASSERT_EQ(h.player.currentAnimation(), serve);
    const int toss = h.until([&] { return h.context.tossPending == 1; });
    ASSERT_GT(toss, 0);
    EXPECT_GE(h.model.animTime, 0.64f);
    // The serve plays at 1.2 times normal speed, so a step of 0.02 s moves the animation by 0.024
    // s.
    EXPECT_LT(h.model.animTime, 0.64f + 2 * 0.024f + 1e-4f) << "within a step of the toss time";
    EXPECT_FLOAT_EQ(h.context.elevation, style == 1 ? 89 : 88);
    EXPECT_EQ(h.context.spinC, 0);
    EXPECT_EQ(h.player.meter.running, 1);
    // No button is pressed after the toss, so the shot comes from the animation reaching its hit
    // time, and the meter must stop with it.
    const int hit = h.until([&] { return h.context.shotPending == 1; });
    ASSERT_GT(hit, 0);
    EXPECT_GE(h.model.animTime, h.player.table.hitTime(ShotTable::kServeRow));
    EXPECT_EQ(h.context.kind, 0);
    EXPECT_EQ(h.heard.grunts, 1);
    EXPECT_EQ(h.player.state, TennisPlayer::kReady);
    EXPECT_EQ(h.player.meter.running, 0);
    const float power = h.player.meter.value();
    // The stopped meter keeps its value, which sets the angle: no power gives 4 degrees up, full
    // power 4 - 9 = -5, a serve hit downwards.
    EXPECT_FLOAT_EQ(h.context.elevation, 4.0f - 9.0f * power / 100.0f);
    // The contact lies at the serve row's racket point, turned with the player.
    const RacketFrame f = h.player.table.racketFrame(h.player.body, ShotTable::kServeRow);
    EXPECT_FLOAT_EQ(h.context.hitPoint[0], f.position.x);
    EXPECT_FLOAT_EQ(h.context.hitPoint[1], f.position.y);
  }
}

TEST(TennisPlayerReactions, KindsSexAndTheAnimationToAvoid) {
  {
    PlayerHarness h;
    ASSERT_EQ(h.init(), 0);
    h.player.takeTrainingPosition(h.context, 600, 0);
    // A slot other than 0 makes a reset visible: kind 9 must leave the 3, kind 12 must put back 0.
    h.model.racketSlot = 3;
    h.player.playReaction(h.context, 9, 0, -1);
    EXPECT_EQ(h.model.racketSlot, 3) << "kind 9 keeps the racket";
    EXPECT_EQ(h.player.currentAnimation(), anim::kTrophy);
    h.player.playReaction(h.context, 12, 0, -1);
    EXPECT_EQ(h.player.currentAnimation(), anim::kIdle);
    EXPECT_EQ(h.player.state, TennisPlayer::kReaction);
    EXPECT_EQ(h.model.racketSlot, 0);
    // The face turns back to neutral once, after 2.2 s.
    const int fades = h.model.calls["fadeToMorphTarget"];
    // 115 steps are 2.3 s, just past the 2.2 s at which the face fades back.
    h.steps(115);
    EXPECT_EQ(h.model.calls["fadeToMorphTarget"], fades + 1);
    EXPECT_EQ(h.model.morphTarget, 0);
  }
  // The trophy animation is also passed as the one to avoid, and must be played all the same. A
  // sex of 5 gets the same animation as 1.
  for (auto [sex, trophy] : {std::pair{1, anim::kTrophy}, {0, anim::kTrophyFm}, {5, anim::kTrophy}}) {
    PlayerHarness h(FakeModel::WithStrokes(), sex);
    ASSERT_EQ(h.init(), 0);
    h.player.takeTrainingPosition(h.context, 600, 0);
    for (int i = 0; i < 20; ++i) {
      h.player.playReaction(h.context, 9, 0, trophy);
      EXPECT_EQ(h.player.currentAnimation(), trophy) << "sex " << sex;
    }
  }
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 600, 0);
  // Repeated because the choice may differ from call to call; a single pass could miss the
  // excluded animation by luck.
  for (int i = 0; i < 50; ++i) {
    h.player.playReaction(h.context, 4, 1, anim::kWinP3);
    EXPECT_NE(h.player.currentAnimation(), anim::kWinP3);
    h.player.playReaction(h.context, 7, 0, -1);
    EXPECT_NE(h.player.currentAnimation(), anim::kWing3) << "a man does not play wing3";
  }
  // Kind 8 also moves the player: he was placed at x = 600 and must now stand at 1100.
  h.player.playReaction(h.context, 8, 0, -1);
  EXPECT_EQ(h.player.currentAnimation(), anim::kWalk);
  EXPECT_FLOAT_EQ(h.model.pos.x, 1100);
}

TEST(TennisPlayerFailures, UpdateWithoutModelOrAttributesChangesNothing) {
  PlayerHarness h;
  ASSERT_EQ(h.init(), 0);
  h.player.takeTrainingPosition(h.context, 600, 0);
  const float time = h.model.time;
  const int updates = h.model.calls["update"];
  h.player.body.attributes = nullptr;
  // A stick that would start a run makes the state check below meaningful: he stays ready because
  // the update was refused.
  EXPECT_EQ(h.step(PlayerHarness::StickAt(0)), -1);
  // Restored first, so that the second refusal is caused by the absent model alone.
  h.player.body.attributes = &h.attributes;
  h.player.body.model = nullptr;
  EXPECT_EQ(h.step(PlayerHarness::StickAt(0)), -1);
  EXPECT_EQ(h.model.time, time);
  EXPECT_EQ(h.model.calls["update"], updates);
  EXPECT_EQ(h.player.state, TennisPlayer::kReady);
  EXPECT_FLOAT_EQ(h.player.timeInState, 0);
}

TEST(TennisPlayerFailures, InitFailsForMissingTagsEarlyContactsNoRacketAndAServeHitAtTheToss) {
  struct Case {
    const char* what;
    void (*change)(FakeModel&);
  } cases[] = {
      {"no contact tag", [](FakeModel& m) { m.clips[40].contact = -1; }},
      {"contact at 0.04 s", [](FakeModel& m) { m.clips[40].contact = 0.04f; }},
      {"contact before 0.04 s", [](FakeModel& m) { m.clips[22].contact = 0.01f; }},
      {"no racket", [](FakeModel& m) { m.racket = false; }},
      {"serve hit at 0.68 s", [](FakeModel& m) { m.clips[17].contact = 0.68f; }},
      {"serve hit before the toss", [](FakeModel& m) { m.clips[17].contact = 0.5f; }},
  };
  for (const Case& c : cases) {
    // A fresh set of strokes for each case, changed before the harness is built from it, so init
    // meets exactly one fault.
    FakeModel m = FakeModel::WithStrokes();
    c.change(m);
    PlayerHarness h(m);
    EXPECT_EQ(h.init(), -1) << c.what;
  }
  // The unchanged strokes must pass, which shows that the failures above come from the changes.
  PlayerHarness h;
  EXPECT_EQ(h.init(), 0);
  // The meter's period is the time from toss to hit at the serve's speed of 1.2: 0.22 / 1.2, about
  // 0.183 s.
  EXPECT_NEAR(h.player.meter.period, (0.86f - 0.64f) / 1.2f, 1e-6);
}

}  // namespace
