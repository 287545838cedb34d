// Doubles for the training tests: a listener that logs the training's calls to
// the interface, an audio facade over a recording sound library, and a
// trainee on a fake model, all writing into one event log.
#pragma once

#include <memory>
#include <string>

#include "app/framework/dds_reader.h"
#include "engine/core/image/dds.h"
#include "game/scene/stadium/stadium.h"
#include "game/sim/game_rules.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/training/training_mode.h"
#include "sound/audio_facade.h"
#include "tests/game/audio/recording_audio.h"
#include "tests/game/scene/stadium/venue_fixture.h"
#include "tests/game/sim/play/play_fixture.h"
#include "tests/support/game/sample_pack_test.h"

namespace training_test {

using match_test::Say;

struct TrainingListener : LogListener {
  AudioFacade* audioFacade = nullptr;
  void onTrainingBegin() override { note("begin training"); }
  void onTrainingBriefing(std::int32_t b) override { note(Say("briefing %d", b)); }
  void onTrainingPlay() override { note("training play"); }
  void onTrainingPoints(std::int32_t p) override { points = p; }
  void onTrainingTime(std::int32_t s) override { seconds = s; }
  void onTrainingResult(std::int32_t success, std::int32_t points, std::int32_t needed) override {
    note(Say("result %d %d %d", success, points, needed));
  }
  void onTrainingHook() override { note("end training"); }
  void onServePowerMark(float v) override { note(Say("power mark %.0f", v)); }
  AudioFacade* audio() override { return audioFacade; }
  int points = -1, seconds = -1;
};

// An audio facade whose library logs what it plays.
struct RecordedAudio {
  explicit RecordedAudio(EventLog* log) {
    facade.setLibraryFactory([log] { return std::make_unique<match_test::RecordingSondrel>(log); });
    ok = facade.create(nullptr, nullptr, false) == 0;
  }
  AudioFacade facade;
  bool ok = false;
};

// The sample pack with its DDS pictures read as the game reads them.
class TrainingPackTest : public test_support::SamplePackTest {
 protected:
  void startTrainingPack(int width = 640, int height = 480) {
    startSamplePack(width, height);
    if (IsSkipped() || HasFatalFailure()) return;
    if (InstallDdsReader() != 0) {
      ASSERT_TRUE(RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr));
    }
    dds_ = true;
  }
  void stopTrainingPack() {
    if (dds_) UninstallDdsReader();
    dds_ = false;
    stopSamplePack();
  }
  stadium_test::PackData pack;

 private:
  bool dds_ = false;
};

}  // namespace training_test
