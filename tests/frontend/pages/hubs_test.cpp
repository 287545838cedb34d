// The quick game's and the arcade's hubs: the band opening and closing, the
// wizard's steps, a single match started (or refused), a tournament run by
// the draw page, and the arcade's ladder reached through the player set-up;
// a stand-in takes the player set-up's place.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/arcade/arcade_hub.h"
#include "frontend/quick/quick_game_hub.h"
#include "tests/frontend/pages/pages_fixture.h"
#include "ui/widgets/menu_input_reader.h"

namespace {

// Writes one human (port 0) and the computers into whichever record the
// hub's mode fills, then goes forward on confirm; back on back.
struct StubSetup : ui::MenuPage, ui::PageResources {
  MatchSettings* settings = nullptr;
  TournamentDraw* draw = nullptr;
  ArcadeSetup* arcade = nullptr;
  SessionOptions* options = nullptr;
  bool arcadeMode = false;
  bool validPlayers = true;
  int shows = 0;
  int build() override { return 0; }
  int load() override {
    loaded_ = true;
    return 0;
  }
  void release() override { loaded_ = false; }
  void show() override {
    ++shows;
    ui::MenuPage::show();
  }
  bool handleInput(ui::MenuInput& in) override {
    if (in.confirmPressed()) {
      commit();
      notify(ui::kEventForward, listener());
    } else if (in.backPressed()) {
      notify(ui::kEventBack, listener());
    }
    return false;
  }
  void commit() {
    WideName ann;
    ann.set(u"Ann", 3);
    const int mode = arcadeMode ? 2 : options->isTournament() ? 1 : 0;
    if (mode == 0) {
      settings->setPort(0, 0);
      settings->setPlayerType(0, 0);
      settings->setCharacter(0, validPlayers ? 0 : 42);
      settings->setOutfit(0, 0);
      settings->setName(0, &ann);
      settings->setPort(1, -1);
      settings->setPlayerType(1, 1);
      settings->setCharacter(1, 1);
      settings->setOutfit(1, 1);
    } else if (mode == 1) {
      draw->setCharacter(0, 0);
      draw->setOutfit(0, 0);
      draw->setPlayerType(0, 0);
      draw->setPort(0, 0);
      draw->setName(0, &ann);
    } else {
      arcade->setPlayerType(0, 0);
      arcade->setCharacter(0, 3);
      arcade->setOutfit(0, 1);
    }
  }
};

class Hubs : public pagetest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    stub_.settings = &settings_;
    stub_.draw = &draw_;
    stub_.arcade = &arcade_;
    stub_.options = &options_;
    ui::uiClock = 0.0f;
  }
  void press(bool test_support::ScriptedMenuInput::*key) {
    input_.*key = true;
    frame();
  }

  StubSetup stub_;
  pagetest::Owner owner_;
};

class QuickHub : public Hubs {
 protected:
  void SetUp() override {
    Hubs::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    hub_.attachPlayerSetup(&stub_, &stub_);
    ASSERT_EQ(hub_.build(), 0);
    ASSERT_EQ(hub_.load(), 0);
    hub_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&hub_), 0);
    hub_.hide(false);
  }
  void TearDown() override {
    hub_.release();
    Hubs::TearDown();
  }
  void open() {
    hub_.show();
    hub_.activate();
    frame();
    frameUntil(0.5f, [&] { return hub_.state() == ExhibitionMenu::kOpen; });
    frame();
  }

  ExhibitionMenu hub_;
};

TEST_F(QuickHub, TheBandOpensOverAFifthOfASecond) {
  EXPECT_STREQ(hub_.identify(), "Include\\impexhibitionmenu");
  hub_.show();
  hub_.activate();
  // Band edges the frame after each time since the opening began.
  struct Row {
    float t;
    int top, bottom;
  } rows[] = {{0.0f, 278, 278}, {0.05f, 0, 0}, {0.1f, 0, 0}, {0.15f, 0, 0}, {0.2f, 53, 417}, {0.3f, 53, 417}};
  float last = 0.0f;
  for (Row& r : rows) {
    frame(r.t - last);
    last = r.t;
    const float e = ui::SlideInLerp(0.0f, 1.0f, std::min(r.t / 0.2f, 1.0f));
    if (r.top == 0) {
      r.top = int(std::lround(278.0f - 225.0f * e));
      r.bottom = int(std::lround(278.0f + 139.0f * e));
    }
    SCOPED_TRACE(r.t);
    EXPECT_EQ(hub::BandTop(), r.top);
    EXPECT_EQ(hub::BandBottom(), r.bottom);
  }
  EXPECT_EQ(hub_.state(), ExhibitionMenu::kOpen);
  EXPECT_FLOAT_EQ(hub_.stepIndicator().alpha(), 1.0f);
}

// Every step's caption readable on the indicator, on each step in turn (the
// current tab is drawn over its neighbours).
TEST_F(QuickHub, EveryStepCaptionStaysClearOfItsNeighbours) {
  open();
  for (int step = 0; step < 3; ++step) {
    hub_.stepIndicator().setIndex(step);
    renderer_.clear();
    frame();
    const auto faults = test_support::TabStripFaults(renderer_.texts(), hub_.stepIndicator(), frame_.pixels());
    EXPECT_TRUE(faults.empty()) << "on step " << step + 1 << ":\n" << test_support::Describe(faults);
    if (step == 1) save("tabs_quick_game.png");
  }
}

// The hub's name ends inside its header capsule, short of the round end:
// "Quick game" ran past it.
TEST_F(QuickHub, TheHeadersNameEndsInsideItsCapsule) {
  open();
  renderer_.clear();
  frame();
  const test_support::ScreenBox capsule = test_support::ScreenBoxOf(hub_.modeHeader().button());
  // The settings page's own title says the same words at the right.
  const test_support::DrawnText* name = nullptr;
  for (const test_support::DrawnText& t : renderer_.texts())
    if (t.words == "Quick game" && t.bounds.left < capsule.right) name = &t;
  ASSERT_NE(name, nullptr);
  const float round = 0.5f * (capsule.bottom - capsule.top);
  EXPECT_GE(name->bounds.left, capsule.left);
  EXPECT_LE(name->bounds.right, capsule.right - round * 0.5f);
  save("quick_game_header.png");
}

TEST_F(QuickHub, BackOnTheFirstStepFadesOutAndReports) {
  open();
  press(&test_support::ScriptedMenuInput::back);
  ASSERT_EQ(hub_.state(), ExhibitionMenu::kClosing);
  frame(0.25f);
  EXPECT_NEAR(hub_.settingsPage().alpha(), 0.5f, 0.08f);
  EXPECT_NEAR(hub::BandTint(), hub_.settingsPage().alpha(), 1e-5f);
  EXPECT_TRUE(owner_.events.empty());
  frame(0.3f);
  EXPECT_FALSE(hub_.isVisible());
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventClosed});
  EXPECT_TRUE(hub_.settingsPage().isVisible());
}

TEST_F(QuickHub, ASingleMatchIsStartedAndTheHubClosesInTheNextFrame) {
  open();
  press(&test_support::ScriptedMenuInput::confirm);  // settings: the continue row
  ASSERT_EQ(hub_.step(), 1);
  EXPECT_TRUE(hub_.courtSelect().isVisible());
  press(&test_support::ScriptedMenuInput::confirm);  // court
  ASSERT_EQ(hub_.step(), 2);
  ASSERT_TRUE(stub_.isVisible());
  // A refused set-up: the error sound, no match, the players' step stays.
  stub_.validPlayers = false;
  pagetest::Cues().clear();
  press(&test_support::ScriptedMenuInput::confirm);
  EXPECT_EQ(matchesPlayed_, 0);
  EXPECT_EQ(pagetest::Cues(), std::vector<std::uint32_t>{ui::kSoundError});
  EXPECT_TRUE(stub_.isVisible());
  EXPECT_EQ(hub_.state(), ExhibitionMenu::kOpen);
  // A valid one starts; the hub closes in the next frame with event 3.
  stub_.validPlayers = true;
  input_.confirm = true;
  root_.dispatchInput(input_);
  input_.nextFrame();
  EXPECT_EQ(hub_.state(), ExhibitionMenu::kStarted);
  EXPECT_TRUE(startRequest.start);
  EXPECT_EQ(setup_.stadium, hub_.courtSelect().stadium());
  EXPECT_EQ(setup_.getPlayerType(0), 0);
  frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_FALSE(hub_.isVisible());
  EXPECT_EQ(matchesPlayed_, 1);
}

TEST_F(QuickHub, ATournamentRunsOnTheDrawPageAndComesBackToItsEntrants) {
  open();
  // Tournament on the match row (the second row).
  press(&test_support::ScriptedMenuInput::down);
  frame(0.2f);
  press(&test_support::ScriptedMenuInput::right);
  ASSERT_TRUE(options_.isTournament());
  hub_.settingsPage().rows().focusChild(nullptr);
  hub_.settingsPage().rows().focusChild(&hub_.settingsPage().continueRow());
  press(&test_support::ScriptedMenuInput::confirm);
  press(&test_support::ScriptedMenuInput::confirm);
  EXPECT_EQ(draw_.roundCount(), 5) << "the court select reset the draw";
  press(&test_support::ScriptedMenuInput::confirm);  // the players
  ASSERT_TRUE(hub_.drawPage().isVisible());
  ASSERT_TRUE(hub_.drawPage().isActive());
  frame();
  EXPECT_FLOAT_EQ(hub_.stepIndicator().alpha(), 0.0f) << "no step indicator over the draw";
  // Back while the rounds are chosen: the player set-up, the entrants kept.
  press(&test_support::ScriptedMenuInput::back);
  EXPECT_TRUE(stub_.isVisible());
  EXPECT_EQ(hub_.step(), 2);
  EXPECT_EQ(draw_.getPlayerType(0), 0);
  EXPECT_EQ(draw_.getPort(0), 0);
  frame();
  EXPECT_FLOAT_EQ(hub_.stepIndicator().alpha(), 1.0f);
  // Forward again, 3 rounds, the human losing the first match: the draw is
  // decided and the hub closes.
  press(&test_support::ScriptedMenuInput::confirm);
  hub_.drawPage().roundsRow().spinner().setValue(3);
  frame();
  press(&test_support::ScriptedMenuInput::confirm);
  humansWin_ = false;
  EXPECT_TRUE(frameUntil(15.0f, [&] { return !owner_.events.empty(); }));
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventClosed});
  EXPECT_EQ(matchesPlayed_, 1);
  EXPECT_EQ(draw_.currentRound(), 3);
  EXPECT_FALSE(hub_.isVisible());
}

TEST_F(QuickHub, EveryOpeningResetsTheOptions) {
  hub::SetModeChoice(1);
  open();
  EXPECT_EQ(options_.matchMode(), 1);
  EXPECT_EQ(options_.playerCount(), 1);
  options_.setPlayerCount(3);
  options_.setMatchMode(2);
  hub_.hide(false);
  hub::SetModeChoice(0);
  open();
  EXPECT_EQ(options_.matchMode(), 0);
  EXPECT_EQ(options_.playerCount(), 1);
  EXPECT_FALSE(options_.isTournament());
  EXPECT_EQ(hub_.step(), 0);
}

class ArcadeHubs : public Hubs {
 protected:
  void SetUp() override {
    Hubs::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    stub_.arcadeMode = true;
    hub_.attachPlayerSetup(&stub_, &stub_);
    ASSERT_EQ(hub_.build(), 0);
    ASSERT_EQ(hub_.load(), 0);
    hub_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&hub_), 0);
    hub_.hide(false);
  }
  void TearDown() override {
    hub_.release();
    Hubs::TearDown();
  }
  void open() {
    hub_.show();
    hub_.activate();
    frameUntil(0.5f, [&] { return hub_.state() == ArcadeHub::kOpen; });
    frame();
  }

  ArcadeHub hub_;
};

TEST_F(ArcadeHubs, TheBandOpensFromItsOwnMiddle) {
  hub_.show();
  hub_.activate();
  frame(0.0f);
  EXPECT_EQ(hub::BandTop(), 238);
  EXPECT_EQ(hub::BandBottom(), 238);
  frame(0.25f);
  frame(0.0f);
  EXPECT_EQ(hub::BandTop(), 53);
  EXPECT_EQ(hub::BandBottom(), 417);
}

TEST_F(ArcadeHubs, EveryStepCaptionStaysClearOfItsNeighbours) {
  open();
  for (int step = 0; step < 2; ++step) {
    hub_.stepIndicator().setIndex(step);
    renderer_.clear();
    frame();
    const auto faults = test_support::TabStripFaults(renderer_.texts(), hub_.stepIndicator(), frame_.pixels());
    EXPECT_TRUE(faults.empty()) << "on step " << step + 1 << ":\n" << test_support::Describe(faults);
    if (step == 0) save("tabs_arcade.png");
  }
}

TEST_F(ArcadeHubs, TwoHumansWhenTheMainMenuChoseTheSecondEntry) {
  hub::SetModeChoice(1);
  open();
  EXPECT_EQ(arcade_.mode(), 1);
  EXPECT_EQ(arcade_.getHumanCount(), 2);
  // Sides and ports given by the hub: with two men the ladder starts.
  for (int slot = 0; slot < 2; ++slot) {
    arcade_.setPlayerType(slot, 0);
    arcade_.setCharacter(slot, slot);
    arcade_.setOutfit(slot, 0);
  }
  EXPECT_EQ(arcade_.start(), 0);
  hub_.hide(false);
  hub::SetModeChoice(0);
  open();
  arcade_.setPlayerType(0, 0);
  arcade_.setCharacter(0, 0);
  arcade_.setOutfit(0, 0);
  EXPECT_EQ(arcade_.getHumanCount(), 1);
  EXPECT_EQ(arcade_.start(), 0);
}

TEST_F(ArcadeHubs, TheLadderIsReachedThroughThePlayersAndEndsTheArcade) {
  open();
  press(&test_support::ScriptedMenuInput::down);
  frame(0.2f);
  press(&test_support::ScriptedMenuInput::confirm);  // difficulty 1
  EXPECT_EQ(arcade_.getDifficulty(), 1);
  ASSERT_TRUE(stub_.isVisible());
  EXPECT_EQ(hub_.step(), 1);
  press(&test_support::ScriptedMenuInput::confirm);  // the players
  ASSERT_TRUE(hub_.ladder().isVisible());
  frame();
  EXPECT_FLOAT_EQ(hub_.stepIndicator().alpha(), 0.0f);
  // Back before a win: the player set-up; forward again starts at stage 1.
  press(&test_support::ScriptedMenuInput::back);
  EXPECT_TRUE(stub_.isVisible());
  press(&test_support::ScriptedMenuInput::confirm);
  EXPECT_EQ(arcade_.getStage(), 0);
  // The first stage lost: the arcade is over.
  humansWin_ = false;
  EXPECT_TRUE(frameUntil(5.0f, [&] { return !owner_.events.empty(); }));
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventClosed});
  EXPECT_FALSE(hub_.isVisible());
  EXPECT_TRUE(hub_.levelPage().isVisible());
  // Opened again on the difficulty page, the tabs mark the difficulty.
  open();
  EXPECT_TRUE(hub_.levelPage().isVisible());
  EXPECT_EQ(hub_.step(), 0);
}

}  // namespace
