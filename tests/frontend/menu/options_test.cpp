// The options hub on the generated data: the rules' rows, back with and
// without a change, the defaults box, the volume bars and their mapping, and
// the "Settings" slot written when the hub is left.
#include <algorithm>
#include <array>
#include <cmath>

#include "career/option_records.h"
#include "career/save_manager.h"
#include "tests/frontend/menu/front_end_fixture.h"
#include "tests/support/memory_storage.h"
#include "tests/support/menu/table_words.h"

using fetest::FrontEndTest;
using test_support::ScriptedMenuInput;

namespace {

using Key = bool ScriptedMenuInput::*;
constexpr Key kDown = &ScriptedMenuInput::down;
constexpr Key kUp = &ScriptedMenuInput::up;
constexpr Key kLeft = &ScriptedMenuInput::left;
constexpr Key kRight = &ScriptedMenuInput::right;
constexpr Key kConfirm = &ScriptedMenuInput::confirm;
constexpr Key kBack = &ScriptedMenuInput::back;

// The volumes on their way to the facade, as fractions.
struct RecordingVolumes : VolumeTarget {
  std::vector<float> music, effects;
  void setMusicVolume(float f) override { music.push_back(f); }
  void setEffectsVolume(float f) override { effects.push_back(f); }
};

std::vector<std::uint32_t> g_cues;
void Record(std::uint32_t cue) { g_cues.push_back(cue); }

class OptionsTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sound_.audio = &volumes_;
    sharedSoundOptions = &sound_;
    sharedScreenOffset = &screen_;
    sharedControlOptions = &controls_;
    sharedStadiumLocks = &locks_;
    saves_.bind(&storage_, 'M');
    sharedSaveManager = &saves_;
    saveAccessCount = 0;
    g_cues.clear();
    ui::SetCueObserver(Record);
    open();
    settle();
    // Down to the options and into the hub, past its opening.
    for (int i = 0; i < 3; ++i) press(kDown);
    press(kConfirm);
    steps(12);
  }
  void TearDown() override {
    ui::SetCueObserver(nullptr);
    FrontEndTest::TearDown();
    sharedSoundOptions = nullptr;
    sharedScreenOffset = nullptr;
    sharedControlOptions = nullptr;
    sharedStadiumLocks = nullptr;
    sharedSaveManager = nullptr;
  }
  OptionsMenu& hub() { return root_->mainMenu().optionsHub(); }
  GameSettingsPage& game() { return hub().gamePage(); }
  SoundSettingsPage& sound() { return hub().soundPage(); }
  // From the tabs into the game page, onto its row k (0 done .. 6 defaults).
  void gameRow(int k) {
    press(kConfirm);
    for (int i = 0; i < k; ++i) {
      press(kDown);
      steps(3);  // the list's scroll
    }
  }
  int cues(std::uint32_t cue) const { return int(std::count(g_cues.begin(), g_cues.end(), cue)); }

  RecordingVolumes volumes_;
  SoundOptions sound_;
  ScreenOffset screen_;
  ControlOptions controls_;
  StadiumLocks locks_;
  test_support::MemoryStorage storage_;
  SaveManager saves_;
};

}  // namespace

TEST(VolumeMapping, BarStepsAndVolumesMapBothWays) {
  const int volumes[16] = {0, 6, 13, 20, 26, 33, 40, 46, 53, 60, 66, 73, 80, 86, 93, 100};
  for (int v = 0; v <= 15; ++v) {
    EXPECT_EQ(BarToVolume(v), volumes[v]) << v;
    EXPECT_EQ(VolumeToBar(volumes[v]), v) << volumes[v];
  }
  EXPECT_EQ(VolumeToBar(50), 7) << "a volume off the grid, from an edited sound.dat";
  EXPECT_EQ(BarToVolume(VolumeToBar(50)), 46);
}

TEST_F(OptionsTest, TheHubOpensOnTheGameSettingsWithGameModeThree) {
  EXPECT_EQ(ui::gameMode, 3);
  EXPECT_EQ(hub().phase(), 1);
  EXPECT_EQ(menuState.bandTop.current, 53);
  EXPECT_EQ(menuState.bandBottom.current, 417);
  EXPECT_TRUE(game().isVisible());
  EXPECT_EQ(hub().tabs().index(), 0);
}

TEST_F(OptionsTest, RowsStepTheRulesLiveGamesTwoToSixSetsOneThreeFiveAndTheFlagsWrap) {
  gameRow(1);
  for (int i = 0; i < 5; ++i) press(kRight);
  EXPECT_EQ(rules_.gamesPerSet, 6) << "no further than 6";
  for (int i = 0; i < 6; ++i) press(kLeft);
  EXPECT_EQ(rules_.gamesPerSet, 2) << "no lower than 2";
  press(kDown);
  steps(3);
  press(kRight);
  EXPECT_EQ(rules_.sets, 3);
  press(kRight);
  EXPECT_EQ(rules_.sets, 5);
  press(kRight);
  EXPECT_EQ(rules_.sets, 5);
  press(kLeft);
  EXPECT_EQ(rules_.sets, 3);
  press(kLeft);
  press(kLeft);
  EXPECT_EQ(rules_.sets, 1);
  press(kDown);
  steps(3);
  press(kRight);
  EXPECT_EQ(rules_.deuce, 1);
  press(kRight);
  EXPECT_EQ(rules_.deuce, 0) << "wraps";
  press(kDown);
  steps(3);
  press(kLeft);
  EXPECT_EQ(rules_.tiebreak, 1) << "wraps from the first value back to the last";
  press(kDown);
  steps(3);
  for (int i = 0; i < 3; ++i) press(kRight);
  EXPECT_EQ(rules_.ballSize, 0) << "three values round";
  press(kRight);
  EXPECT_EQ(rules_.ballSize, 1);
}

TEST_F(OptionsTest, TheLastRuleRowSaysItSetsTheBallsSize) {
  auto text = [&](int id) { return test_support::TableWords(table_, id); };
  EXPECT_EQ(text(27), "Ball size");
  gameRow(5);
  const char* sizes[3] = {"Normal", "Large", "Huge"};
  for (int size = 0; size < 3; ++size) {
    ASSERT_EQ(rules_.ballSize, size);
    EXPECT_EQ(text(game().optionRow().spinner().current()), sizes[size]) << "ball size " << size;
    press(kRight);
  }
}

// With the last row focused the list has scrolled one row: the six rows in
// view stay whole inside the list's window, and every text on the page keeps
// clear of the others, the tab captions inside what their neighbours leave.
TEST_F(OptionsTest, MatchRulesReadWholeWithTheLastRowFocused) {
  gameRow(6);
  ASSERT_EQ(game().list().focus(), 6);
  renderer_.clear();
  step();
  EXPECT_TRUE(frame_.save("options_match_rules_last_row.png"));
  ui::ClippedPageList& list = game().list();
  const ui::IntRect& w = list.clipWindow();
  const test_support::ScreenBox window{float(w.x), float(w.y), float(w.x + w.width), float(w.y + w.height)};
  std::vector<test_support::TextBox> boxes = test_support::TabCaptionBoxes(hub().tabs());
  for (int i = list.first(); i < list.first() + list.window() && i < list.childCount(); ++i) {
    test_support::ScreenBox row = test_support::ScreenBoxOf(*list.child(i));
    row.top = std::max(row.top, window.top);
    row.bottom = std::min(row.bottom, window.bottom);
    boxes.push_back({"row " + std::to_string(i + 1) + " in the window", row});
  }
  auto faults = test_support::ReadabilityFaults(renderer_.texts(), boxes);
  for (std::string& f : test_support::TabStripFaults(renderer_.texts(), hub().tabs(), frame_.pixels()))
    faults.push_back(std::move(f));
  EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
}

TEST_F(OptionsTest, BackWithoutAChangeLeavesAtOnceAfterOneAsksAndYesRestoresTheEntryValues) {
  gameRow(1);
  press(kBack);
  EXPECT_EQ(game().discardBox().parent(), nullptr);
  EXPECT_FALSE(game().isActive()) << "unchanged: back leaves the page";

  gameRow(1);
  press(kRight);
  ASSERT_EQ(rules_.gamesPerSet, 4);
  press(kBack);
  ASSERT_EQ(game().discardBox().parent(), &game());
  press(kBack);  // no: back to the rows, the change kept
  EXPECT_EQ(game().discardBox().parent(), nullptr);
  EXPECT_EQ(rules_.gamesPerSet, 4);
  press(kBack);
  press(kConfirm);  // yes: continue without saving
  EXPECT_EQ(rules_.gamesPerSet, 3);
  EXPECT_FALSE(game().isActive());
  step();
  EXPECT_EQ(game().gamesRow().value(), 3) << "the row shows the restored value";
}

// A change on any one row is noticed by back, and yes puts the rules back.
TEST_F(OptionsTest, BackAsksAfterAChangeOnAnyRowAndYesRestoresIt) {
  auto values = [&] {
    return std::array<int, 5>{rules_.gamesPerSet, rules_.sets, rules_.deuce, rules_.tiebreak, rules_.ballSize};
  };
  const char* rows[] = {"games", "sets", "deuce", "tie-break", "ball size"};
  for (int row = 1; row <= 5; ++row) {
    SCOPED_TRACE(rows[row - 1]);
    const std::array<int, 5> before = values();
    gameRow(row);
    press(kRight);
    ASSERT_NE(values(), before);
    press(kBack);
    ASSERT_EQ(game().discardBox().parent(), &game()) << "the change is noticed";
    press(kConfirm);  // yes: continue without saving
    EXPECT_EQ(values(), before);
    EXPECT_FALSE(game().isActive());
    step();
  }
}

TEST_F(OptionsTest, TheDefaultsBoxResetsTheRulesAndTheirDifficulty) {
  rules_.setGamesPerSet(6);
  rules_.setSets(5);
  rules_.setDifficulty(2);
  game().showRules();
  gameRow(6);
  press(kConfirm);
  ASSERT_EQ(game().defaultsBox().parent(), &game());
  press(kConfirm);
  EXPECT_EQ(rules_.gamesPerSet, 3);
  EXPECT_EQ(rules_.sets, 1);
  EXPECT_EQ(rules_.deuce, 0);
  EXPECT_EQ(rules_.tiebreak, 0);
  EXPECT_EQ(rules_.difficulty, 1) << "the defaults reset it too, which discard never restores";
  EXPECT_EQ(game().defaultsBox().parent(), nullptr);
  step();
  EXPECT_EQ(game().gamesRow().value(), 3);
}

TEST_F(OptionsTest, ABarStepReachesTheFacadeInItsFrameAndRightAndLeftTogetherStayPut) {
  press(kRight);  // the sound tab
  press(kConfirm);
  press(kDown);  // the music row
  EXPECT_EQ(sound().musicRow().bar().value(), 15);
  volumes_.music.clear();
  press(kLeft);
  EXPECT_EQ(sound_.musicVolume, 93);
  ASSERT_FALSE(volumes_.music.empty()) << "the facade was told in the same frame";
  EXPECT_FLOAT_EQ(volumes_.music.back(), 0.93f) << "the facade puts it through its curve";
  for (int i = 0; i < 10; ++i) press(kLeft);
  ASSERT_EQ(sound().musicRow().bar().value(), 4);
  press(kRight);
  ASSERT_EQ(sound().musicRow().bar().value(), 5);
  const int before = cues(ui::kSoundMove);
  in_.right = in_.left = true;
  step();
  EXPECT_EQ(sound().musicRow().bar().value(), 5);
  EXPECT_EQ(cues(ui::kSoundMove) - before, 2) << "a step up and a step down, each with its sound";
}

TEST_F(OptionsTest, AnOffGridVolumeShowsAsSevenStepsAndBecomesFortySixOnceDrawn) {
  sound_.musicVolume = 50;
  press(kRight);  // the sound tab shows its page
  EXPECT_EQ(sound().musicRow().bar().value(), 7);
  EXPECT_EQ(sound_.musicVolume, 46);
}

TEST_F(OptionsTest, LeavingTheHubWritesTheSettingsSlot) {
  gameRow(1);
  press(kRight);
  press(kUp);
  steps(3);
  press(kConfirm);  // done: keeps the rules
  ASSERT_FALSE(game().isActive());
  press(kBack);  // out of the hub
  steps(20);
  EXPECT_EQ(ui::gameMode, -1);
  EXPECT_FALSE(hub().isVisible());
  EXPECT_FALSE(storage_.isMounted()) << "the save's bracket closed the device";
  GameRules read;
  SoundOptions readSound;
  ScreenOffset readScreen;
  ControlOptions readControls;
  StadiumLocks readLocks;
  ASSERT_EQ(saves_.beginAccess(), 0);
  ASSERT_EQ(saves_.loadOptions(read, readSound, readScreen, readControls, readLocks), 0);
  saves_.endAccess();
  EXPECT_EQ(read.gamesPerSet, 4);
}

TEST_F(OptionsTest, TheMemoryUnitPageIsLoadedAndReleasedWithTheHubButNeverAttached) {
  SaveSlotPage& page = hub().memoryUnitPage();
  EXPECT_TRUE(page.isLoaded());
  EXPECT_EQ(page.parent(), nullptr) << "no tab leads to it";
  press(kRight);
  EXPECT_EQ(page.parent(), nullptr);
  EXPECT_EQ(saveAccessCount, 0) << "never shown: the device is not held for it";
  root_->unload();
  EXPECT_FALSE(page.isLoaded());
  EXPECT_FALSE(hub().gamePage().isLoaded());
  ASSERT_EQ(root_->load(path_), 0);
  EXPECT_TRUE(page.isLoaded());
}

// The hub makes five tabs and the sound page four volume rows; only two of
// each reach the player. The rest are loaded with the hub and drawn here,
// in a test's own panel clear of the main menu's logo and list.
TEST_F(OptionsTest, TheFurtherTabsAndVolumeRowsAreMadeAndLoadedButReachNoPage) {
  EXPECT_EQ(hub().tabs().childCount(), 2);
  EXPECT_EQ(sound().list().childCount(), 4);
  ui::MenuWidget* unattached[] = {&hub().tabItem(2), &hub().tabItem(3), &hub().tabItem(4), &sound().speechRow(),
                                  &sound().crowdRow()};
  for (ui::MenuWidget* w : unattached) EXPECT_EQ(w->parent(), nullptr);
  const std::string tabWords[3] = {"Controller", "Memory unit", "Credits"};
  for (int k = 2; k < 5; ++k)
    EXPECT_EQ(test_support::ShownWords(table_, hub().tabItem(k).caption().text()), tabWords[k - 2]);
  EXPECT_EQ(test_support::ShownWords(table_, sound().speechRow().title().text()), "Speech volume");
  EXPECT_EQ(test_support::ShownWords(table_, sound().crowdRow().title().text()), "Crowd volume");

  // Back out of the hub, so that only the test's panel draws over the globe.
  press(kBack);
  steps(40);
  grab();
  const std::vector<std::uint32_t> bare = pixels_;
  ui::MenuPanel panel;
  panel.setRect(0, 0, 640, 480);
  for (int k = 2; k < 5; ++k) hub().tabItem(k).setRect(float(60 + 130 * (k - 2)), 196, 112, 25);
  sound().speechRow().setRect(70, 395, 500, 30);
  sound().crowdRow().setRect(70, 435, 500, 30);
  sound().speechRow().bar().setValue(15);
  sound().crowdRow().bar().setValue(5);
  for (ui::MenuWidget* w : unattached) ASSERT_EQ(panel.addChild(w), 0);
  ASSERT_EQ(root_->addChild(&panel), 0);
  steps(2);
  grab();
  EXPECT_TRUE(frame_.save("options_unattached.png"));
  const auto changed = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        n += !fetest::Near(at(x, y), bare[std::size_t(y) * fetest::kW + std::size_t(x)], 12);
    return n;
  };
  for (int k = 0; k < 3; ++k)
    EXPECT_GT(changed(60 + 130 * k, 196, 172 + 130 * k, 221), 112 * 25 / 2) << "tab " << k + 3;
  // The rows' backs, and their bars: full at 15 steps, a third at 5.
  EXPECT_GT(changed(70, 395, 570, 425), 500 * 30 / 2);
  EXPECT_GT(changed(70, 435, 570, 465), 500 * 30 / 2);
  const auto lit = [&](int y0) {
    int n = 0;
    for (int y = y0 + 5; y < y0 + 25; ++y)
      for (int x = 325; x < 560; ++x) {
        // A lit step, green to orange; the dark ones stay grey.
        n += int(at(x, y) >> 16 & 0xFF) + int(at(x, y) >> 8 & 0xFF) > 250;
      }
    return n;
  };
  EXPECT_GT(lit(395), 2 * lit(435)) << "fifteen steps lit against five";
  EXPECT_GT(lit(435), 100);
  root_->removeChild(&panel);
  for (ui::MenuWidget* w : unattached) panel.removeChild(w);
}
