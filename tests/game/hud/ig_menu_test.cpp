// The in-game menu driven as the play modes and the match listener drive it:
// the score feed, the serve bar, the timers (and how the pause stops them),
// the covered-panel fade, the match page's hold, the life cycle of its
// camera, and the same script giving the same frames twice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/game/hud/ig_menu_fixture.h"

namespace {

using hudtest::Text;
using Menu = ui::IGMenu;

// The fixture's menu with a scripted score installed and a match chosen by each test. The menu is
// already loaded and initialised when a test body starts, but no match has begun, so tests call
// begin first.
class InGameMenu : public igtest::MenuTest {
 protected:
  // Starts a match on a fresh sample: mode 1 by default, 0 for singles. The setup handed to the
  // menu lives in match_, so its address holds only until the next begin replaces the sample.
  void begin(int mode = 1) {
    match_ = std::make_unique<test_support::SampleMatch>(mode);
    menu_.beginMatch(&match_->setup);
  }
  // Puts a player at a screen point. A negative depth stands for a point behind the camera, which
  // covers no panel whatever its x and y.
  void place(int player, float x, float y, float depth = 1.0f) {
    const float p[3] = {x, y, depth};
    menu_.setPlayerScreenPos(player, p);
  }
  // Tests the last drawn frame only, so a step must come first. With several bits joined in the
  // mask, one of them drawn is enough for true.
  bool drew(std::uint32_t bit) const { return (menu_.lastDrawn() & bit) != 0; }

  test_support::ScriptedScore score_;
  // Declared after score_, because it takes that member's address; members are destroyed in
  // reverse order, so it also goes before the score does.
  test_support::ScoreInstalled installed_{&score_};
  std::unique_ptr<test_support::SampleMatch> match_;
};

TEST_F(InGameMenu, TheScoreIsFedEveryFrameWithThePointsAsCalled) {
  begin();
  struct Case {
    int a, b;
    bool tiebreak;
    const char16_t *shownA, *shownB;
  } cases[] = {
      {3, -2, false, u"40", u"DE"}, {-1, -2, false, u"AD", u"DE"}, {2, 1, true, u"2", u"1"},
      {4, 0, false, u"4", u"0"},    {0, 1, false, u"0", u"15"},
  };
  // The scripted points are codes, not labels: 3 shows as 40, -1 as AD and -2 as DE, while a
  // tie-break shows the plain numbers. A 4 outside a tie-break also shows as itself. The labels
  // are read after a step because the score is fed by the frame.
  for (const Case& k : cases) {
    score_.points[0] = k.a;
    score_.points[1] = k.b;
    score_.tiebreak = k.tiebreak;
    step();
    EXPECT_EQ(Text(menu_.scoreBox().pointsLabel(0)), k.shownA) << k.a << " " << k.b;
    EXPECT_EQ(Text(menu_.scoreBox().pointsLabel(1)), k.shownB) << k.a << " " << k.b;
  }
  // the sets into the box; the menu's own set count chooses the counters' games
  score_.set(0, 6, 4);
  score_.set(1, 2, 5);
  step();
  EXPECT_EQ(Text(menu_.scoreBox().setLabel(0)), u"6");
  // Label 3 holds the second side's games of the second set, here 5.
  EXPECT_EQ(Text(menu_.scoreBox().setLabel(3)), u"5");
  // Still 6, from set 0, although set 1 already has games: the counters follow the menu's own set
  // number, and nextSet(1) below turns them to 2 and 5.
  EXPECT_EQ(menu_.leftCounter().count, 6);
  menu_.nextSet(1);
  score_.tiebreak = true;
  step();
  EXPECT_EQ(menu_.leftCounter().count, 2);
  EXPECT_EQ(menu_.rightCounter().count, 5);
  EXPECT_TRUE(menu_.rightCounter().tiebreak);
}

TEST_F(InGameMenu, TheMaximumMarkIsSetFrom93PercentAndKeptUntilTheNextServe) {
  begin();
  menu_.startServe(0);
  menu_.setServePower(1, 50.0f);
  // Power goes in as a percentage and is kept as a fraction, so 50 becomes 0.5.
  EXPECT_FLOAT_EQ(menu_.serveIndicator().power, 0.5f);
  menu_.markServePower(0, 92.99f);
  EXPECT_FALSE(menu_.serveIndicator().maximumMark);
  menu_.markServePower(0, 93.0f);
  EXPECT_TRUE(menu_.serveIndicator().maximumMark);
  // A weaker mark later in the same serve must not take the maximum away; only the next startServe
  // clears it, together with the power.
  menu_.markServePower(0, 10.0f);
  step(10);
  EXPECT_TRUE(menu_.serveIndicator().maximumMark);
  menu_.startServe(1);
  EXPECT_FALSE(menu_.serveIndicator().maximumMark);
  EXPECT_EQ(menu_.serveIndicator().power, 0.0f);
  menu_.showServeSpeed(0, 50.0f);
  EXPECT_FALSE(menu_.serveIndicator().isVisible());
  // The speed given is scaled before it is shown: 50 * 0.6 * 3.6 = 108.
  EXPECT_FLOAT_EQ(menu_.serveSpeed().value, 50.0f * 0.6f * 3.6f);
}

TEST_F(InGameMenu, TheServeBarStandsUnderTheServerInsideTheScreen) {
  begin();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    float barX, barY;
  } cases[] = {
      {10, 500, 48, 422},
      {600, 0, 511, 60},
      {300.7f, 200.9f, 300, 260},
      // a point on the camera plane projects to no finite place
      {inf, -inf, 511, 36},
      {std::nanf(""), std::nanf(""), 48, 60},
      {3e12f, 3e12f, 511, 422},
  };
  // The bar takes the player's whole-number x and stands 60 below his y, then is held to x 48..511
  // and y 36..422. So (300.7, 200.9) gives (300, 260), and y 500 gives 560, cut to 422. NaN ends
  // where 0 would, at (48, 60), while infinities and 3e12, too large for a 32-bit integer, end at
  // the limits.
  for (const Case& k : cases) {
    place(3, k.x, k.y);
    menu_.startServe(3);
    step();
    EXPECT_EQ(menu_.serveIndicator().rect().x, k.barX) << k.x << " " << k.y;
    EXPECT_EQ(menu_.serveIndicator().rect().y, k.barY) << k.x << " " << k.y;
    // With this width the rightmost bar ends at 511 + 81 = 592, which leaves the same 48 pixels as
    // on the left.
    EXPECT_EQ(menu_.serveIndicator().rect().width, 81.0f);
    EXPECT_TRUE(drew(Menu::kDrewServeIndicator));
  }
}

TEST_F(InGameMenu, APlayerOutsideTheFourSlotsChangesNothing) {
  begin();
  place(2, 100, 100);
  // Lets the introduction's timer start and run a little. A valid serve would end the
  // introduction, so an unchanged timer below shows that the bad index was turned away before any
  // effect.
  step(10);
  const float introLeft = menu_.timerLeft(Menu::kIntroTimer);
  ASSERT_GT(introLeft, 0.0f);
  for (int player : {-1, 4, 1000}) {
    menu_.startServe(player);
    EXPECT_EQ(menu_.server(), 0);
    EXPECT_FALSE(menu_.serveIndicator().isVisible());
    EXPECT_EQ(menu_.timerLeft(Menu::kIntroTimer), introLeft);
    place(player, 1, 2, 3);
  }
  menu_.setPlayerScreenPos(2, nullptr);
  // Only slot 2 was ever placed. A stray write from the calls above would show as a 1 in a
  // neighbouring slot, and a null position must leave the 100 as it was.
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(menu_.screenPosition(p)[0], p == 2 ? 100.0f : 0.0f) << p;
  }
}

TEST_F(InGameMenu, AResultWithoutAWinnerOnlyEndsTheReplayAndTheCall) {
  begin();
  // 400 frames of 0.02 s are 8 s, past the 6 s introduction, so the plates are up and no page is
  // held.
  step(400);
  menu_.showReplay(1);
  menu_.announceScore(15, 0);
  step();
  EXPECT_TRUE(drew(Menu::kDrewReplay));
  // No showWinner came before, so there is no result to show: the page stays out of result mode
  // and the plates and counters remain.
  menu_.showMatchResult();
  EXPECT_FALSE(menu_.replayMode());
  EXPECT_EQ(menu_.timerLeft(Menu::kScoreCallTimer), 0.0f);
  EXPECT_EQ(menu_.timerLeft(Menu::kIntroTimer), 0.0f);
  EXPECT_FALSE(menu_.matchPage().resultMode);
  EXPECT_TRUE(menu_.plates().isVisible());
  EXPECT_TRUE(menu_.leftCounter().isVisible());
}

TEST_F(InGameMenu, WhileThePauseMenuIsOpenTheTimersStandButFramesStillCount) {
  begin();
  menu_.showPlayerMarkers();
  menu_.announceScore(30, 15);
  menu_.showPauseMenu(0);
  step(500);  // 10 s
  // The call keeps its full 6 s after 10 s of paused frames. The markers' countdown below is
  // counted in frames rather than seconds, so it does run out under the pause.
  EXPECT_FLOAT_EQ(menu_.timerLeft(Menu::kScoreCallTimer), 6.0f);
  // the intro request started its timer, the markers' countdown ran out and started theirs
  EXPECT_EQ(menu_.introRequest(), -1);
  EXPECT_EQ(menu_.markerCountdown(), 0);
  EXPECT_FLOAT_EQ(menu_.timerLeft(Menu::kMarkersTimer), 5.0f);
  EXPECT_TRUE(drew(Menu::kDrewPauseMenu));
  menu_.menuInput(ui::kKeyConfirm);
  EXPECT_EQ(menu_.pauseResult(), 1);
  step(50);
  // Confirming closes the pause and the timers go on: 50 frames are 1 s, so 6 becomes 5. The
  // tolerance covers the rounding of many small subtractions.
  EXPECT_NEAR(menu_.timerLeft(Menu::kScoreCallTimer), 5.0f, 1e-3f);
}

TEST_F(InGameMenu, TheScoreBoxWaitsWhileTheServeBarShows) {
  begin();
  step(10);
  menu_.showScoreBox(1, 0);
  menu_.startServe(0);
  step(10);
  EXPECT_FALSE(drew(Menu::kDrewScoreBox));
  // The box is hidden but its time still runs: 6 - 10 * 0.02 = 5.8.
  EXPECT_NEAR(menu_.timerLeft(Menu::kScoreBoxTimer), 5.8f, 1e-3f);
  menu_.showServeSpeed(0, 40.0f);
  step();
  EXPECT_TRUE(drew(Menu::kDrewScoreBox));
  // fading out over its last half second
  step(int(std::lround((menu_.timerLeft(Menu::kScoreBoxTimer) - 0.2f) / 0.02f)));
  EXPECT_NEAR(menu_.scoreBox().alpha(), 0.4f, 1e-3f);
}

TEST_F(InGameMenu, TheResultPageHoldsUntilTheNextMatchServeOrIntroEnd) {
  enum Clear { kBegin, kServe, kMarkers };
  // Each way of ending the hold gets its own full match, because the page has to be brought up
  // again every time.
  for (Clear clear : {kBegin, kServe, kMarkers}) {
    begin();
    step(400);
    menu_.showWinner(1, &match_->setup);
    step(10);
    EXPECT_TRUE(drew(Menu::kDrewWinner));
    menu_.showMatchResult();
    EXPECT_FALSE(menu_.winner().isVisible());
    EXPECT_TRUE(menu_.matchPage().resultMode);
    EXPECT_FALSE(menu_.plates().isVisible());
    step(1000);  // 20 s, and the page stays
    // Held at its full value: had the timer run, 20 s would have left 140.
    EXPECT_FLOAT_EQ(menu_.timerLeft(Menu::kIntroTimer), 160.0f);
    EXPECT_TRUE(drew(Menu::kDrewMatchPage));
    menu_.showGameOverMenu();
    // The game-over menu moves the page up from 140 to 90; the next match has to put it back, as
    // checked below.
    EXPECT_EQ(menu_.matchPage().rect().y, 90.0f);
    step();
    EXPECT_TRUE(drew(Menu::kDrewMatchPage | Menu::kDrewGameOver));
    if (clear == kBegin) {
      begin();
      step();
      // the new match's introduction
      EXPECT_FLOAT_EQ(menu_.timerLeft(Menu::kIntroTimer), 6.0f);
      EXPECT_FALSE(menu_.matchPage().resultMode);
      EXPECT_EQ(menu_.matchPage().rect().y, 140.0f);
    } else {
      if (clear == kServe) menu_.startServe(0);
      if (clear == kMarkers) menu_.showPlayerMarkers();
      step();
      EXPECT_FALSE(drew(Menu::kDrewMatchPage)) << clear;
      EXPECT_TRUE(menu_.introOver());
    }
  }
}

TEST_F(InGameMenu, InSinglesOnlyTheTwoPlayersFadeThePlatesAndMarkerOneFollowsPlayerOne) {
  begin(0);
  step();
  menu_.showPlayerMarkers();
  place(0, 320, 300);
  place(1, 330, 200);
  // players 2 and 3 stand where they would cover both regions
  place(2, 100, 40);
  place(3, 500, 40);
  // 60 frames are 1.2 s, more than twice the fade, so an effect of players 2 and 3 would be fully
  // visible by now.
  step(60);
  ASSERT_TRUE(menu_.introOver());
  EXPECT_FLOAT_EQ(menu_.plates().leftAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(menu_.plates().rightAlpha(), 1.0f);
  EXPECT_EQ(menu_.markers().marker(1).rect().x, 330.0f - 62.0f);
  EXPECT_EQ(menu_.markers().marker(1).rect().y, 200.0f - 30.0f);
  EXPECT_TRUE(drew(Menu::kDrewMarkers));
  // player 1 under the right plates
  place(1, 500, 40);
  // One frame to notice the cover and 25 more, 0.5 s, to finish the fade.
  step(26);
  EXPECT_NEAR(menu_.plates().rightAlpha(), 0.15f, 1e-4f);
  EXPECT_NEAR(menu_.rightCounter().alpha(), 0.15f, 1e-4f);
  EXPECT_FLOAT_EQ(menu_.plates().leftAlpha(), 1.0f);
  // behind the camera it covers nothing
  place(1, 500, 40, -5.0f);
  step(26);
  EXPECT_NEAR(menu_.plates().rightAlpha(), 1.0f, 1e-4f);
}

TEST_F(InGameMenu, ACoveredRegionFadesTo015InHalfASecondAndBack) {
  begin(1);
  step();
  menu_.startServe(0);
  step(5);
  ASSERT_TRUE(menu_.introOver());
  step(30);
  ASSERT_FLOAT_EQ(menu_.plates().leftAlpha(), 1.0f);
  place(2, 100, 30);
  struct Sample {
    int frames;
    float alpha;
  };
  // the frame after it is covered the fade begins; 0.5 s later it is done
  const Sample fadeOut[] = {{1, 1.0f}, {12, 1.0f - 0.85f * 0.48f}, {13, 0.15f}, {20, 0.15f}};
  // The frame counts add up. After the first frame, 12 frames are 0.24 s or 0.48 of the fade, so
  // alpha is 1 - 0.85 * 0.48 = 0.592; 13 more complete the 25, and another 20 change nothing.
  for (const Sample& k : fadeOut) {
    step(k.frames);
    EXPECT_NEAR(menu_.plates().leftAlpha(), k.alpha, 1e-3f);
    EXPECT_NEAR(menu_.leftCounter().alpha(), k.alpha, 1e-3f);
  }
  EXPECT_FLOAT_EQ(menu_.plates().rightAlpha(), 1.0f);
  place(2, 300, 300);
  const Sample fadeIn[] = {{1, 0.15f}, {12, 0.15f + 0.85f * 0.48f}, {13, 1.0f}};
  for (const Sample& k : fadeIn) {
    step(k.frames);
    EXPECT_NEAR(menu_.plates().leftAlpha(), k.alpha, 1e-3f);
  }
}

TEST_F(InGameMenu, FiveMatchesAndTrainingsLeaveNoCameraFrameOrDeviceObjectBehind) {
  EXPECT_EQ(igtest::liveCameras, camerasBefore_ + 1);
  // init runs once: a second call makes nothing
  const int frames = igtest::liveFrames;
  EXPECT_EQ(menu_.init(view_.camera()), 0);
  EXPECT_EQ(igtest::liveCameras, camerasBefore_ + 1);
  EXPECT_EQ(igtest::liveFrames, frames);
  test_support::SampleMatch match(1);
  test_support::SampleMatch singles(0);
  for (int round = 0; round < 5; ++round) {
    // The fixture has already loaded the menu for round 0.
    if (round > 0) {
      ASSERT_EQ(menu_.load(&pack_), 0);
    }
    const MatchSetup* setup = round % 2 == 0 ? &match.setup : &singles.setup;
    // Round 3 plays the training script and leaves the setup unused; rounds 0, 2 and 4 play the
    // mode 1 match and round 1 the singles.
    test_support::ScriptRunner play(
        menu_, round == 3 ? test_support::SampleTrainingScript() : test_support::SampleMatchScript(setup));
    // Declared after the runner, so that it is destroyed before the score it points to.
    test_support::ScoreInstalled score(&play.score);
    play.runTo(round == 3 ? 1500 : 2600);
    EXPECT_TRUE(play.finished());
    menu_.unload();
    // Unloading twice in a row must do no harm.
    menu_.unload();
    EXPECT_FALSE(ui::questModel.isLoaded());
    // between unload and the next load nothing is drawn from the pages' pictures
    step();
  }
  // The camera outlives every unload and reload above, so it is released once, after the last
  // round.
  menu_.releaseCamera();
  EXPECT_EQ(igtest::liveCameras, camerasBefore_);
  EXPECT_EQ(igtest::liveFrames, framesBefore_);
  EXPECT_EQ(menu_.camera(), nullptr);
  menu_.releaseCamera();
  step();

  // a menu never loaded unloads harmlessly; one without a view camera makes none
  ui::IGMenu fresh;
  fresh.unload();
  EXPECT_EQ(fresh.init(nullptr), -1);
  EXPECT_EQ(fresh.camera(), nullptr);
  EXPECT_EQ(igtest::liveCameras, camerasBefore_);
  EXPECT_EQ(igtest::liveFrames, framesBefore_);
  EXPECT_EQ(fresh.load(nullptr), -1);

  // a page that cannot be built after the camera was made leaves none behind
  const ui::TextTable* table = ui::sharedTextTable;
  // Without the text table init fails after it has made its camera. The checks up to the restoring
  // line do not abort the test, so the shared pointer is always put back.
  ui::sharedTextTable = nullptr;
  ui::IGMenu failing;
  EXPECT_NE(failing.init(view_.camera()), 0);
  ui::sharedTextTable = const_cast<ui::TextTable*>(table);
  EXPECT_FALSE(failing.isInitialised());
  EXPECT_EQ(failing.camera(), nullptr);
  EXPECT_EQ(igtest::liveCameras, camerasBefore_);
  EXPECT_EQ(igtest::liveFrames, framesBefore_);
  // the device objects are counted by the fixture's tear-down
}

// One frame's record: what was drawn and every timer.
struct FrameLog {
  std::uint32_t drawn;
  float timers[Menu::kTimers];
  float alphas[2];
  // Compares floats exactly, with no tolerance: the same script must repeat the same arithmetic to
  // the last bit.
  bool operator==(const FrameLog& o) const {
    if (drawn != o.drawn || alphas[0] != o.alphas[0] || alphas[1] != o.alphas[1]) return false;
    for (int t = 0; t < Menu::kTimers; ++t)
      if (timers[t] != o.timers[t]) return false;
    return true;
  }
};

TEST_F(InGameMenu, TheSameScriptTwiceGivesTheSameFrames) {
  test_support::SampleMatch match(1);
  auto run = [&](ui::IGMenu& menu, bool training) {
    // The clock is global and shared by all menus, so without this the second run would start
    // where the first one ended.
    ui::uiClock = 0.0f;
    std::vector<FrameLog> log;
    test_support::ScriptRunner play(
        menu, training ? test_support::SampleTrainingScript() : test_support::SampleMatchScript(&match.setup));
    test_support::ScoreInstalled score(&play.score);
    play.runTo(training ? 1500 : 2600, [&](int) {
      menu.drawTree();
      FrameLog f{menu.lastDrawn(), {}, {menu.plates().leftAlpha(), menu.plates().rightAlpha()}};
      for (int t = 0; t < Menu::kTimers; ++t) f.timers[t] = menu.timerLeft(Menu::Timer(t));
      log.push_back(f);
    });
    return log;
  };
  // Two menus of their own, each from construction: the fixture's one unloaded.
  menu_.unload();
  auto fresh = [&](bool training) {
    ui::IGMenu menu;
    menu.setRecords(&records_);
    // EXPECT rather than ASSERT, since the lambda returns a value and a fatal check can only stand
    // in a function returning void.
    EXPECT_EQ(menu.load(&pack_), 0);
    EXPECT_EQ(menu.init(view_.camera()), 0);
    std::vector<FrameLog> log = run(menu, training);
    menu.unload();
    menu.releaseCamera();
    return log;
  };
  for (bool training : {false, true}) {
    const std::vector<FrameLog> first = fresh(training);
    const std::vector<FrameLog> second = fresh(training);
    // Fatal, because the loop indexes the second log by the first one's length.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t f = 0; f < first.size(); ++f) {
      ASSERT_TRUE(first[f] == second[f]) << "frame " << f << ": drawn " << first[f].drawn << " / " << second[f].drawn
                                         << ", left alpha " << first[f].alphas[0] << " / " << second[f].alphas[0]
                                         << ", intro " << first[f].timers[0] << " / " << second[f].timers[0];
    }
    // the script reaches what it stands for
    std::uint32_t all = 0;
    // Gathers the bits of the whole run. Two runs that drew nothing would also be equal, so every
    // expected element must have appeared at least once.
    for (const FrameLog& f : first) all |= f.drawn;
    const std::uint32_t expected =
        training ? Menu::kDrewTrainingPage | Menu::kDrewTrainingCounter | Menu::kDrewTrainingClock |
                       Menu::kDrewServeIndicator | Menu::kDrewServeSpeed
                 : Menu::kDrewMatchPage | Menu::kDrewPlates | Menu::kDrewMarkers | Menu::kDrewServeIndicator |
                       Menu::kDrewScoreCall | Menu::kDrewScoreBox | Menu::kDrewChangeEnds | Menu::kDrewWinner |
                       Menu::kDrewGameOver | Menu::kDrewReplay | Menu::kDrewServeSpeed;
    EXPECT_EQ(all & expected, expected) << training;
  }
}

}  // namespace
