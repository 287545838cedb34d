// What the elements answer when their pictures, model or texts are missing:
// a load returns the failure (and -1 without a data path), a build whose text
// the table lacks returns its failure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/hud/announcements.h"
#include "game/hud/game_counters.h"
#include "game/hud/score_box.h"
#include "game/hud/serve_display.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class LoadFailures : public hudtest::HudTest {};

// Every element, built, as the in-game menu builds them once.
struct Elements {
  ui::HudPanel plates;
  ui::ScoreBox box;
  ui::SideScore counter;
  ui::TrainingClock clock;
  ui::ServeIndicator serve;
  ui::ServeSpeedDisplay speed;
  ui::PlayerMarkers markers;
  ui::PointAnnouncer call;
  ui::ChangeEndsDisplay ends;
  ui::WinnerDisplay winner;
  ui::ReplayIndicator replay;
  ui::ContinuePrompt prompt;

  std::vector<std::pair<const char*, ui::PageResources*>> all() {
    return {{"plates", &plates}, {"score box", &box}, {"counter", &counter}, {"clock", &clock},
            {"serve", &serve},   {"speed", &speed},   {"markers", &markers}, {"call", &call},
            {"ends", &ends},     {"winner", &winner}, {"replay", &replay},   {"prompt", &prompt}};
  }
};

TEST_F(LoadFailures, EveryLoadReturnsTheFailureOfAMissingFileAndLoadsAgainOnceItIsThere) {
  Elements e;
  e.plates.setRect(0, 0, 640, 480);
  e.counter.setRect(45, 114, 300, 18);
  for (auto [name, element] : e.all()) ASSERT_EQ(element->build(), 0) << name;

  // an empty data folder
  std::string folder = (std::filesystem::temp_directory_path() / "cm-hud-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  test_support::FolderDataPath empty(folder);
  ui::sharedDataPath = &empty;
  for (auto [name, element] : e.all()) {
    EXPECT_NE(element->load(), 0) << name;
    EXPECT_FALSE(element->isLoaded()) << name;
  }
  ui::sharedDataPath = nullptr;
  for (auto [name, element] : e.all()) EXPECT_EQ(element->load(), -1) << name;

  // the pack: every element loads, a second time too
  ui::sharedDataPath = &pack_;
  for (int round = 0; round < 2; ++round) {
    for (auto [name, element] : e.all()) {
      EXPECT_EQ(element->load(), 0) << name << " " << round;
      EXPECT_TRUE(element->isLoaded()) << name;
    }
  }
  EXPECT_EQ(e.box.rowFrame(0).count(), 3);
  for (auto [name, element] : e.all()) element->release();
  std::filesystem::remove_all(folder);
}

TEST_F(LoadFailures, TheSpeedBoardNeedsItsUnitText) {
  ui::TextTable none;
  ui::sharedTextTable = &none;
  ui::ServeSpeedDisplay speed;
  EXPECT_NE(speed.build(), 0);
  ui::sharedTextTable = &table_;
}

}  // namespace
