// One player on a court without a ball body: a fake model, attributes, and a
// controller context bound to rally state the test sets, driven one step at a
// time with scripted controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/plugins/random.h"
#include "fake_model.h"
#include "game/sim/controller_context.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"
#include "tests/support/engine_fixture.h"

// Scripted controls in plain fields that a test may change between steps. A default Pad is a
// centred stick with nothing pressed.
struct Pad : PlayerControls {
  int x = 0, y = 0, normal = 0, lob = 0, curveValue = 0, spinValue = 0;
  int port() const override { return -1; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return lob; }
  int curve() const override { return curveValue; }
  int spin() const override { return spinValue; }
  int special() const override { return 0; }
};

// Counts the events a test asks about. crowdKind holds only the latest reaction and is -1 until
// the first one.
struct Heard : MatchEventListener {
  int grunts = 0, crowd = 0, crowdKind = -1;
  void onPlayerGrunt(std::int32_t, const float*, std::int32_t) override { ++grunts; }
  void onCrowdReaction(Stadium*, std::int32_t kind) override {
    ++crowd;
    crowdKind = kind;
  }
};

// Owns the values that the context merely points at, so a test changes a field here and the next
// step sees it without binding again. It must outlive the context and keep its address.
struct Rally {
  int doubles = 0, rallyLive = 0, ballTouched = 0, serveStruck = 0, mayHit = 1, claim = 0, server = 0, shotCount = 0,
      difficulty = 1;
  float court[6] = {1700, 0, 800, -1700, 0, -800};
  float ball[3] = {0, 100, 0};
  float opponent[3] = {1200, 0, 0};
  float partner[3] = {0, 0, 0};
  float velocity[3] = {}, target[3] = {}, origin[3] = {};

  // withPartner decides only whether a partner position is supplied. The doubles flag is separate,
  // and a test that wants doubles play sets it as well.
  void bind(ControllerContext& c, bool withPartner = false) {
    c.doubles = &doubles;
    c.courtData = court;
    c.rallyLiveFlag = &rallyLive;
    c.ballTouchedFlag = &ballTouched;
    c.difficultyValue = &difficulty;
    c.ballPositionValue = ball;
    c.partnerPositionValue = withPartner ? partner : nullptr;
    c.opponentPositionValue[0] = opponent;
    c.launchVelocityValue = velocity;
    c.shotTargetValue = target;
    c.serveStruckFlag = &serveStruck;
    c.mayHitFlag = &mayHit;
    c.ballClaimedValue = &claim;
    c.serverValue = &server;
    c.shotOriginValue = origin;
    c.shotCountValue = &shotCount;
  }
};

class PlayerHarness {
 public:
  static constexpr float kDt = 0.02f;

  // The parameter hides the member of the same name, so the move takes from the parameter into the
  // member.
  explicit PlayerHarness(FakeModel model = FakeModel::WithStrokes(), int sex = 1)
      : engine_(SharedEngine()), model(std::move(model)) {
    setUp(sex);
  }
  // On an engine the caller started, driving the caller's model.
  PlayerHarness(PlayerModelInterface* external, int sex) : model(), external_(external) { setUp(sex); }
  // The fixed seed and the even skills of 50 make runs repeatable. The seed is not held per
  // harness, so setting up another one restarts the random sequence.
  void setUp(int sex) {
    SeedRandom(1234);
    attributes.skills.fill(50);
    attributes.sex = sex;
    rally.bind(context);
  }
  // Kept apart from construction so that a test can first change the attributes or set a recorder.
  int init() { return player.initForMatch(active(), &attributes, recorder, &heard); }
  PlayerModelInterface* active() { return external_ != nullptr ? external_ : &model; }
  int step(const Pad& pad = Pad{}) { return player.update(kDt, pad, context); }
  void steps(int n, const Pad& pad = Pad{}) {
    for (int i = 0; i < n; ++i) step(pad);
  }
  // Steps until the predicate holds; the number taken, or -1.
  template <typename F>
  int until(F done, const Pad& pad = Pad{}, int limit = 1000) {
    // The predicate is tested before each step, so one that already holds gives 0 and moves
    // nothing. One more test after the last step lets success on step limit return limit rather
    // than -1.
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      step(pad);
    }
    return done() ? limit : -1;
  }
  // The deflection is rounded to whole units of 10, so the angle is approximate: 30 degrees
  // becomes (9, 5), about 29.
  static Pad StickAt(float degrees) {
    Pad p;
    const float a = degrees * 3.14159265f / 180;
    p.x = static_cast<int>(std::lround(10 * std::cos(a)));
    p.y = static_cast<int>(std::lround(10 * std::sin(a)));
    return p;
  }

  // One engine for every harness alive at a time (a replay test holds two).
  static std::shared_ptr<test_support::StartedEngine> SharedEngine() {
    // A weak pointer lets the engine end with its last harness, and the next harness then starts a
    // fresh one. A strong one would keep it running until the program exits.
    static std::weak_ptr<test_support::StartedEngine> shared;
    std::shared_ptr<test_support::StartedEngine> e = shared.lock();
    if (e == nullptr) {
      e = std::make_shared<test_support::StartedEngine>([] { AttachRandomPlugin(); });
      shared = e;
    }
    return e;
  }
  // Declared before the model and player, so the engine starts before them and is released after
  // them. It stays null when the caller supplies the model.
  std::shared_ptr<test_support::StartedEngine> engine_;
  FakeModel model;
  PlayerAttributes attributes;
  Heard heard;
  Rally rally;
  ControllerContext context;
  ReplayBuffer* recorder = nullptr;
  TennisPlayer player;

 private:
  PlayerModelInterface* external_ = nullptr;
};
