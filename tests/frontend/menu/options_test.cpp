// The options hub on the generated data: the rules' rows, back with and
// without a change, the defaults box, the volume bars and their mapping, the
// "Settings" slot written when the hub is left, and the tabs, rows and pages
// the hub makes without a way to them.
#include <algorithm>
#include <array>
#include <cmath>

#include "career/option_records.h"
#include "career/save_manager.h"
#include "frontend/menu_input.h"
#include "game/sim/player_controls.h"
#include "port_selector.h"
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

TEST_F(OptionsTest, TheMemoryUnitControllerAndScreenPagesAreLoadedAndReleasedWithTheHubButNeverAttached) {
  ui::PageResources* pages[] = {&hub().memoryUnitPage(), &hub().controllerPage(), &hub().screenPage()};
  ui::MenuWidget* widgets[] = {&hub().memoryUnitPage(), &hub().controllerPage(), &hub().screenPage()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i]->isLoaded()) << i;
    EXPECT_EQ(widgets[i]->parent(), nullptr) << "no tab leads to page " << i;
  }
  press(kRight);
  for (ui::MenuWidget* w : widgets) EXPECT_EQ(w->parent(), nullptr);
  EXPECT_EQ(saveAccessCount, 0) << "never shown: the device is not held for it";
  root_->unload();
  for (ui::PageResources* p : pages) EXPECT_FALSE(p->isLoaded());
  EXPECT_FALSE(hub().gamePage().isLoaded());
  ASSERT_EQ(root_->load(path_), 0);
  for (ui::PageResources* p : pages) EXPECT_TRUE(p->isLoaded());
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

namespace {

struct Stick final : PlayerControls {
  int x = 0, normal = 0, lob = 0;
  int port() const override { return 0; }
  int moveX() const override { return x; }
  int moveY() const override { return 0; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return lob; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
};

// Four ports, two of them plugged in; a claim disables its port. The active
// port is kept once a usable port gives input, and dropped when claimed, as
// the shell's selector has it (less its hold time).
struct TwoPorts final : PortSelector {
  std::array<Stick, 4> sticks;
  std::array<bool, 4> connected{true, false, true, false};
  std::array<bool, 4> disabled{};
  int last = -1;
  int connectedCount() const override { return 2; }
  int activePort() const override { return -1; }
  int disablePort(int p) override {
    if (p < 0 || p > 3) return -1;
    disabled[std::size_t(p)] = true;
    if (last == p) last = -1;
    return 0;
  }
  int enablePort(int p) override { return p >= 0 && p < 4 ? (disabled[std::size_t(p)] = false, 0) : -1; }
  bool isDisabled(int p) const override { return p >= 0 && p < 4 && disabled[std::size_t(p)]; }
  bool isConnected(int p) const override { return p >= 0 && p < 4 && connected[std::size_t(p)]; }
  int findActive() override {
    if (last >= 0) return last;
    for (int p = 0; p < 4; ++p) {
      const Stick& s = sticks[std::size_t(p)];
      if (connected[std::size_t(p)] && !disabled[std::size_t(p)] && (s.x != 0 || s.normal != 0 || s.lob != 0))
        return last = p;
    }
    return -1;
  }
  const PlayerControls* portControls(int p) const override {
    return p >= 0 && p < 4 && connected[std::size_t(p)] ? &sticks[std::size_t(p)] : nullptr;
  }
};

struct EventLog final : ui::MenuPanel {
  std::vector<std::int32_t> codes;
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
};

// An unattached page drawn as it would show in the hub's band: put in the
// game settings' place in the tab container for the test, taking the input
// the tree hands down.
class UnattachedPageTest : public OptionsTest {
 protected:
  void showInBand(ui::MenuPage& page) {
    shown_ = &page;
    ASSERT_EQ(hub().tabContainer().setChild(1, &page), 0);
    hub().tabs().deactivate();
    page.setListener(&owner_);
    page.activate();
  }
  void TearDown() override {
    if (root_ && shown_ != nullptr) {
      shown_->deactivate();
      hub().tabContainer().setChild(1, &game());
    }
    OptionsTest::TearDown();
  }
  // The faults of the texts the frame drew: each inside its row, clear of the
  // others and not drawn over.
  std::vector<std::string> readFaults(std::initializer_list<ui::MenuWidget*> rows) {
    std::vector<test_support::TextBox> boxes = test_support::TabCaptionBoxes(hub().tabs());
    int n = 0;
    for (ui::MenuWidget* row : rows) boxes.push_back({"row " + std::to_string(++n), test_support::ScreenBoxOf(*row)});
    auto faults = test_support::ReadabilityFaults(renderer_.texts(), boxes);
    for (std::string& f : test_support::HiddenGlyphFaults(renderer_.texts(), frame_.pixels()))
      faults.push_back(std::move(f));
    return faults;
  }
  // Whether the words were drawn with their middle inside the widget.
  bool shownIn(const std::string& words, ui::MenuWidget& w) {
    const test_support::ScreenBox box = test_support::ScreenBoxOf(w);
    for (const test_support::DrawnText& t : renderer_.texts()) {
      const float cx = (t.bounds.left + t.bounds.right) / 2, cy = (t.bounds.top + t.bounds.bottom) / 2;
      if (t.words == words && cx > box.left && cx < box.right && cy > box.top && cy < box.bottom) return true;
    }
    return false;
  }

  ui::MenuPage* shown_ = nullptr;
  EventLog owner_;
};

class ControllerPageTest : public UnattachedPageTest {
 protected:
  void SetUp() override {
    UnattachedPageTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (MenuInput& in : menuInputs) {
      before_.push_back(in.selector());
      in.unlock();
      in.bind(&ports_, &menuInputLatches);
    }
    for (auto& row : menuInputLatches) row.fill(0);
  }
  void TearDown() override {
    for (std::size_t k = 0; k < before_.size(); ++k) {
      menuInputs[k].unlock();
      menuInputs[k].bind(before_[k], &menuInputLatches);
    }
    UnattachedPageTest::TearDown();
  }
  // One frame of the controllers, as the front end runs it: the four menu
  // inputs read their ports, the page takes the input, the frame is drawn;
  // then every stick is let go for a frame.
  void controllers(std::initializer_list<std::pair<int, Stick>> moves) {
    for (const auto& [port, stick] : moves) ports_.sticks[std::size_t(port)] = stick;
    for (int pass = 0; pass < 2; ++pass) {
      for (MenuInput& in : menuInputs) in.update(0.04f);
      renderer_.clear();
      step();
      ports_.sticks.fill(Stick{});
    }
  }
  static Stick make(int x, int normal, int lob) {
    Stick s;
    s.x = x;
    s.normal = normal;
    s.lob = lob;
    return s;
  }
  static Stick confirm() { return make(0, 10, 0); }
  static Stick back() { return make(0, 0, 10); }
  static Stick right() { return make(10, 0, 0); }
  static Stick left() { return make(-10, 0, 0); }
  ControllerPage& page() { return hub().controllerPage(); }

  TwoPorts ports_;
  std::vector<PortSelector*> before_;
};

}  // namespace

// Controllers in ports 1 and 3 (the first and third); the first's saved
// assignment is 7, as an edited "controls.dat" may hold.
TEST_F(ControllerPageTest, EachControllerClaimsItsPortAndStepsItsAssignmentAndAnEmptyPortSaysDisconnected) {
  controls_.assignments = {7, 0, 0, 0};
  showInBand(page());
  step();
  controllers({});
  const std::string shown[4] = {"Assignment ?", "controller DISCONNECTED", "Assignment 1", "controller DISCONNECTED"};
  for (int p = 0; p < 4; ++p) {
    EXPECT_TRUE(shownIn(shown[p], page().row(p))) << "port " << p + 1;
    EXPECT_FALSE(page().row(p).isSelected()) << "nothing claimed yet";
  }

  // The third port's controller claims its port: the first menu input
  // follows it and locks it, and only that one.
  controllers({{2, confirm()}});
  EXPECT_EQ(page().claimedPort(0), 2);
  EXPECT_EQ(menuInputs[0].lockedPort(), 2);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(page().claimedPort(k), -1) << k;
  EXPECT_TRUE(ports_.disabled[2]);
  EXPECT_TRUE(page().row(2).isSelected());
  // Right twice, left three times: round past the first to the last.
  for (Stick s : {right(), right()}) controllers({{2, s}});
  EXPECT_EQ(controls_.assignment(2), 2);
  for (Stick s : {left(), left(), left()}) controllers({{2, s}});
  EXPECT_EQ(controls_.assignment(2), 3);

  // The first port's controller is taken by the next free menu input; from
  // the kept 7, right gives the first assignment.
  controllers({{0, confirm()}});
  EXPECT_EQ(page().claimedPort(1), 0);
  EXPECT_EQ(menuInputs[1].lockedPort(), 0);
  controllers({{0, right()}});
  EXPECT_EQ(controls_.assignment(0), 0);
  EXPECT_EQ(controls_.assignment(2), 3) << "each controller steps its own port";
  EXPECT_EQ(controls_.assignment(1), 0);
  EXPECT_EQ(controls_.assignment(3), 0);

  grab();
  EXPECT_TRUE(frame_.save("options_controller_page.png"));
  const std::string claimed[4] = {"Assignment 1", "controller DISCONNECTED", "Assignment 4", "controller DISCONNECTED"};
  for (int p = 0; p < 4; ++p) EXPECT_TRUE(shownIn(claimed[p], page().row(p))) << "port " << p + 1;
  EXPECT_TRUE(renderer_.find("Controller") != nullptr) << "the page's title";
  const auto faults = readFaults({&page().row(0), &page().row(1), &page().row(2), &page().row(3)});
  EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
  // The claimed rows lit, the others not: the right end of each row's back.
  const auto light = [&](int p) {
    int sum = 0;
    const int y0 = 167 + 40 * p;
    for (int y = y0 + 8; y < y0 + 22; ++y)
      for (int x = 540; x < 560; ++x) sum += int(at(x, y) & 0xFF);
    return sum;
  };
  EXPECT_GT(light(0), light(1));
  EXPECT_GT(light(2), light(3));
  EXPECT_GT(light(0), light(3));

  // Back gives the port up; leaving the page gives up every claim left.
  controllers({{2, back()}});
  EXPECT_EQ(menuInputs[0].lockedPort(), -1);
  EXPECT_FALSE(ports_.disabled[2]);
  EXPECT_FALSE(page().row(2).isSelected());
  EXPECT_EQ(std::count(owner_.codes.begin(), owner_.codes.end(), ui::kEventBack), 0)
      << "a claimed controller's back does not leave";
  // The port's back latch is still set from the press that gave it up (no
  // input read the port since): the first press after only clears it.
  controllers({{2, back()}});
  controllers({{2, back()}});
  EXPECT_EQ(std::count(owner_.codes.begin(), owner_.codes.end(), ui::kEventBack), 1)
      << "the first input's back, holding no port";
  page().deactivate();
  EXPECT_EQ(menuInputs[1].lockedPort(), -1);
  EXPECT_FALSE(ports_.disabled[0]);
  EXPECT_EQ(page().claimedPort(1), -1);
}

// The record holds offsets of -16..16 around the field's centre: the frame
// moves a unit a press within them, and every move is in the record at once.
TEST_F(UnattachedPageTest, TheScreenPageMovesTheOffsetsWithinTheRecordsRangeAndWritesThemAsItMoves) {
  ScreenPositionPage& page = hub().screenPage();
  screen_.setX(5);
  screen_.setY(-3);
  screen_.clearDirty();
  showInBand(page);
  step();
  EXPECT_EQ(page.x(), 40);
  EXPECT_EQ(page.y(), 23);

  const auto presses = [&](Key key, int n) {
    for (int i = 0; i < n; ++i) press(key);
  };
  struct Case {
    Key key;
    int presses, x, y;
  };
  const Case cases[] = {
      {kRight, 1, 6, -3},   {kRight, 20, 16, -3}, {kLeft, 40, -16, -3}, {kDown, 5, -16, 2},
      {kDown, 30, -16, 16}, {kUp, 40, -16, -16},  {kRight, 25, 9, -16},
  };
  for (const Case& c : cases) {
    presses(c.key, c.presses);
    EXPECT_EQ(screen_.x, c.x) << c.presses;
    EXPECT_EQ(screen_.y, c.y) << c.presses;
    EXPECT_EQ(page.x(), 35 + c.x);
    EXPECT_EQ(page.y(), 26 + c.y);
  }
  EXPECT_EQ(screen_.dirty, 1);

  renderer_.clear();
  step();
  grab();
  EXPECT_TRUE(frame_.save("options_screen_page.png"));
  EXPECT_TRUE(shownIn("+9", page.row(0)));
  EXPECT_TRUE(shownIn("-16", page.row(1)));
  EXPECT_TRUE(renderer_.find("Screen position") != nullptr);
  const auto faults = readFaults({&page.row(0), &page.row(1)});
  EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
  // The frame at (44, 10) of the field, four units a step: lit there, and
  // the field's dark where it began.
  const float fx = ScreenPositionPage::kFieldX, fy = ScreenPositionPage::kFieldY, u = ScreenPositionPage::kUnit;
  EXPECT_TRUE(fetest::Near(at(int(fx + u * 44), int(fy + u * 10)), 0xE0E8FF, 12));
  EXPECT_FALSE(fetest::Near(at(int(fx + u * 40), int(fy + u * 23)), 0xE0E8FF, 40));
  EXPECT_TRUE(fetest::Near(at(int(fx + u * 2), int(fy + u * 2)), 0x101828, 12)) << "the field beyond the reach";

  // Shown again, the page starts from the record; back leaves.
  screen_.setX(-2);
  page.hide(false);
  step();
  EXPECT_EQ(page.x(), 33);
  presses(kBack, 1);
  EXPECT_EQ(std::count(owner_.codes.begin(), owner_.codes.end(), ui::kEventBack), 1);
}
