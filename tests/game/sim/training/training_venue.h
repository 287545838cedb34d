// A training on its own venue as the training states run it: the stadium of
// the mode, the three colliders in the physics world, the sample player with
// its racket, the match audio over a recording sound library and a recording
// in-game menu, all logging into one event log; the mode is stepped once per
// frame from a script of variable frame times no longer than 0.04 s.
#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "engine/plugins/random.h"
#include "game/audio/match_audio.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/extensions/atomic_user_id.h"
#include "game/scene/player/player_model.h"
#include "game/sim/match_setup.h"
#include "game/sim/physics/engine_stadium_collision.h"
#include "game/sim/player/player_model_adapter.h"
#include "game/sim/training/training_factory.h"
#include "tests/game/sim/training/training_fixture.h"
#include "tools/makedata/sample_player.h"

namespace training_test {

using match_test::Log;

// The frame times: 16 to 40 ms in a fixed irregular order.
inline float FrameTime(int frame) {
  const unsigned k = static_cast<unsigned>(frame) * 2654435761u;
  return 0.016f + 0.024f * static_cast<float>((k >> 16) % 101) / 100.0f;
}

// The trainee's controller as the pilot sets it each frame.
struct PilotPad : PlayerControls {
  int x = 0, y = 0, normal = 0;
  int port() const override { return 0; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return 0; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
  void clear() { x = y = normal = 0; }

  // The stick that moves the aim cursor towards a point on the court (cm).
  void steerAim(const TennisPlayer& p, float tx, float tz) {
    const float sign = p.body.mirror != 0 ? -1.0f : 1.0f;
    const float ex = tx - (p.aim.base.x + p.aim.offset.x), ez = tz - (p.aim.base.z + p.aim.offset.z);
    y = static_cast<int>(sign) * (ex > 8 ? 10 : ex < -8 ? -10 : 0);
    x = static_cast<int>(sign) * (ez > 8 ? 10 : ez < -8 ? -10 : 0);
  }
  // The stick that runs the player towards a point (cm), as the view shows it.
  void runTo(const TennisPlayer& p, float tx, float tz, float slack = 40) {
    const Vec3 me = p.body.position();
    const float dx = me.x - tx, dz = me.z - tz;
    const int flip = p.body.mirror != p.body.side ? -1 : 1;
    y = flip * (dx < -slack ? -10 : dx > slack ? 10 : 0);
    x = flip * (dz < -slack ? -10 : dz > slack ? 10 : 0);
  }
};

struct TrainingPack {
  stadium_test::PackData* data = nullptr;
  AnimationSet* set = nullptr;
};

// Everything one training needs, built for every run and torn down after it.
struct TrainingVenue {
  Log log;
  TestShell shell;
  match_test::RecordingMenu menu;
  GameRules rules;
  MatchSetup setup;
  Stadium stadium;
  PhysicsWorld physics;
  EngineStadiumCollision collision;
  WorldCollider worldCollider;
  AtomicsCollider atomicsCollider;
  PlaneCollider plane;
  PlayerModel body;
  ModelHolder racket;
  PlayerModelAdapter model;
  PlayerAttributes attributes;
  TennisPlayer trainee;
  PilotPad pad;
  AudioFacade audio;
  MatchAudio listener;
  std::unique_ptr<TrainingMode> mode;
  int frame = 0;
  float clock = 0;

  // 0, or a failure noted in the test.
  int build(const TrainingPack& pack, int modeNumber, int level, std::uint32_t seed, ViewCamera* view = nullptr) {
    const int venue = 24 + modeNumber;
    static constexpr int kCourt[8] = {0, 1, 2, 1, 1, 1, 1, 0};
    StadiumLoadParams params;
    params.courtType = kCourt[modeNumber];
    EXPECT_EQ(stadium.load(*pack.data, Stadium::info(venue), &params), 0);
    collision.setup(stadium.world(), stadium.collisionWorld());
    collision.userIdReader = AtomicUserId::get;
    worldCollider.stadium = &collision;
    atomicsCollider.stadium = &collision;
    plane.plane.set({0, 1, 0}, 0);
    physics.reset();
    physics.addBody(&worldCollider);
    physics.addBody(&atomicsCollider);
    physics.addBody(&plane);
    attributes.skills.fill(70);
    attributes.sex = 1;
    EXPECT_EQ(body.buildFromFiles(*pack.data, makedata::kPlayerBodies[0][0], "maleh01", nullptr, -1, true), 0);
    EXPECT_EQ(body.setup(pack.set), 0);
    EXPECT_EQ(LoadAccessoryModel(racket, *pack.data, "rck01", true), 0);
    body.setRacketSlot(0, &racket);
    body.selectRacket(0, true);
    body.addToWorld(stadium.world());
    model.bind(&body);
    audio.setLibraryFactory([this] { return std::make_unique<match_test::RecordingSondrel>(&log); });
    EXPECT_EQ(audio.create(nullptr, nullptr, false), 0);
    menu.log = &log;
    setup.rules = &rules;
    listener.start(&stadium, &audio, &menu, &setup, nullptr);
    EXPECT_EQ(trainee.initForMatch(&model, &attributes, nullptr, &listener), 0);
    trainee.setIndex(0);
    mode = MakeTrainingMode(modeNumber);
    if (mode == nullptr) return -1;
    mode->setLevel(level);
    if (mode->load(*pack.data) != 0) return -1;
    mode->setListener(&listener);
    SeedRandom(seed);
    if (mode->setUp(&rules, &stadium, view, nullptr, &physics, &shell, nullptr, nullptr, TrainingScene{}) != 0)
      return -1;
    if (mode->addTrainee(&trainee, &pad) != 0) return -1;
    return mode->start(0);
  }
  // One frame: the pilot's controls, then the mode.
  void step(const std::function<void()>& pilot) {
    if (pilot) pilot();
    const float dt = FrameTime(frame++);
    clock += dt;
    stadium.update(dt);
    mode->update(dt);
    const Vec3d b = mode->ball(mode->matchBallIndex())->position();
    log.push_back(match_test::Say("ball %.4f %.4f %.4f", b.x, b.y, b.z));
  }
  void tearDown() {
    if (mode != nullptr) {
      if (mode->isRunning()) mode->stop(0);
      mode->unload();
      mode.reset();
    }
    body.removeFromWorld();
    body.destroy();
    racket.model.destroy();
    physics.clearBodies();
    stadium.unload();
  }
};

// The pilots' skip of the intro: a press held from half a second on.
inline bool SkipIntro(TrainingMode& mode, PilotPad& pad, float clock) {
  if (!mode.isIntroRunning()) return false;
  pad.normal = clock > 0.5f ? 1 : 0;
  return true;
}

}  // namespace training_test
