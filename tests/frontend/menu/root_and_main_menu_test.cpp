// The front-end root's loads and the main menu's ways through its entries,
// popups, hubs and quit box, frame by frame on the generated data.
#include <cstdlib>
#include <filesystem>

#include "engine/core/kernel/stream.h"
#include "frontend/menu_input.h"
#include "frontend/root/front_end_files.h"
#include "port_selector.h"
#include "sound/sondrel.h"
#include "sound/sound_tables.h"
#include "tests/frontend/menu/front_end_fixture.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/table_words.h"
#include "ui/models/shared_models.h"

using fetest::FrontEndTest;
using test_support::ScriptedMenuInput;

namespace {

using Key = bool ScriptedMenuInput::*;
constexpr Key kDown = &ScriptedMenuInput::down;
constexpr Key kUp = &ScriptedMenuInput::up;
constexpr Key kConfirm = &ScriptedMenuInput::confirm;
constexpr Key kBack = &ScriptedMenuInput::back;

int HeldModels(FrontEndMenu& root) {
  int n = 0;
  for (ui::ModelSlot& s : stadiumModels) n += s.isLoaded();
  for (ui::ModelSlot& s : trophyModels) n += s.isLoaded();
  n += ui::questModel.isLoaded() + ui::expoModel.isLoaded();
  n += root.globe().globeModel().isLoaded() + root.globe().outerModel().isLoaded();
  n += root.mainMenu().titleLogo().mask().isLoaded() + root.mainMenu().titleLogo().box().isLoaded();
  for (int k = 0; k < 3; ++k) n += root.mainMenu().titleLogo().key(k).isLoaded();
  n += root.globe().backdrop().backdrop().isLoaded();
  return n;
}

}  // namespace

TEST_F(FrontEndTest, ASecondLoadDoesNothingAndAnUnloadWhenUnloadedChangesNothing) {
  root_->unload();
  EXPECT_FALSE(root_->isLoaded());
  ASSERT_EQ(root_->load(path_), 0);
  const int held = HeldModels(*root_);
  EXPECT_EQ(held, 24 + 4 + 2 + 2 + 2 + 3 + 1);
  path_.missing.insert("menu\\stad01.dff");
  EXPECT_EQ(root_->load(path_), 0) << "loaded already: nothing is read again";
  EXPECT_EQ(HeldModels(*root_), held);
  root_->unload();
  EXPECT_EQ(HeldModels(*root_), 0);
  root_->unload();
  EXPECT_FALSE(root_->isLoaded());
}

TEST_F(FrontEndTest, ALoadFailedAtAnyModelLeavesNothingHeldAndTheNextLoadSucceeds) {
  for (const char* name : {"menu\\stad01.dff", "menu\\stad24.dff", "menu\\trophy03.dff", "menu\\quest.dff",
                           "menu\\expo.dff", "menu\\logokey2.dff", "menu\\logover.dff", "menu\\logobox.dff",
                           "menu\\globe.dff", "menu\\glober.dff", "effects\\back.dff"}) {
    path_.missing = {name};
    EXPECT_NE(root_->load(path_), 0) << name;
    EXPECT_FALSE(root_->isLoaded()) << name;
    EXPECT_EQ(HeldModels(*root_), 0) << name << ": what the failed load made is released";
    path_.missing.clear();
    EXPECT_EQ(root_->load(path_), 0) << "after " << name;
    EXPECT_TRUE(root_->isLoaded());
    root_->unload();
  }
}

// While the menu fades in, the entries slide in from alternating sides: the
// first and third from the right, the second and fourth from the left, all
// at the same pace, and stand in line once the fade is over.
TEST_F(FrontEndTest, TheEntriesSlideInFromAlternatingSides) {
  open();
  MainMenuList& list = root_->mainMenu().list();
  float last = 1000.0f;
  for (int frame = 0; frame < 4; ++frame) {
    step();
    SCOPED_TRACE(frame);
    const float x = list.entryAt(0).rect().x;
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, last) << "closing in";
    last = x;
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(list.entryAt(i).rect().x, i % 2 != 0 ? -x : x) << i;
  }
  settle();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.entryAt(i).rect().x, 0.0f) << i;
}

TEST_F(FrontEndTest, ConfirmOnOptionsGoesStraightToTheTenthOfASecondLeaveWithGameModeThree) {
  open();
  settle();
  EXPECT_EQ(menuState.mainPhase.current, 1);
  EXPECT_EQ(ui::gameMode, -1);
  for (int i = 0; i < 3; ++i) press(kDown);
  EXPECT_EQ(root_->mainMenu().list().focus(), 3);
  press(kConfirm);
  EXPECT_EQ(menuState.mainPhase.current, 2);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(root_->mainMenu().popup(i).isVisible()) << "no popup opens";
  // During the leave the list takes no input.
  press(kUp);
  press(kBack);
  EXPECT_EQ(root_->mainMenu().list().focus(), 3);
  EXPECT_EQ(root_->mainMenu().quitBox().parent(), nullptr);
  steps(2);
  EXPECT_EQ(ui::gameMode, 3);
  EXPECT_EQ(menuState.mainPhase.current, 3);
  EXPECT_TRUE(root_->mainMenu().optionsHub().isVisible());
  EXPECT_FALSE(root_->mainMenu().list().isVisible());
  EXPECT_FALSE(root_->mainMenu().titleLogo().isVisible());
}

TEST_F(FrontEndTest, BackOnAPopupReturnsToTheListAndAChoiceLeadsIntoItsHubAndBackOut) {
  open();
  settle();
  press(kConfirm);
  ModePopup& popup = root_->mainMenu().popup(0);
  EXPECT_TRUE(popup.isVisible());
  EXPECT_FALSE(root_->mainMenu().list().isActive());
  steps(20);
  EXPECT_EQ(menuState.popupPhase.current, 2);
  press(kBack);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(root_->mainMenu().list().isActive());
  EXPECT_EQ(ui::gameMode, -1);

  // Quick game, second choice.
  press(kDown);
  press(kConfirm);
  steps(20);
  press(kDown);
  press(kConfirm);
  EXPECT_EQ(modeChoice, 1);
  steps(4);
  EXPECT_EQ(ui::gameMode, 1);
  EXPECT_TRUE(root_->mainMenu().quickGameHub().isVisible());
  // Back on the hub's first step fades it out over 0.5 s, then it reports
  // closed: the list comes back, fading in.
  steps(10);
  press(kBack);
  EXPECT_TRUE(root_->mainMenu().quickGameHub().isVisible());
  steps(14);
  EXPECT_EQ(ui::gameMode, -1);
  EXPECT_FALSE(root_->mainMenu().quickGameHub().isVisible());
  EXPECT_TRUE(root_->mainMenu().list().isVisible());
  EXPECT_TRUE(root_->mainMenu().list().isActive());
  steps(16);
  EXPECT_EQ(menuState.mainPhase.current, 1);
}

TEST_F(FrontEndTest, AHubThatClosedOnStartingAMatchLeavesTheListForTheReturn) {
  open();
  settle();
  press(kDown);
  press(kConfirm);
  steps(20);
  press(kConfirm);
  steps(4);
  ASSERT_TRUE(root_->mainMenu().quickGameHub().isVisible());
  // The hub hides itself and reports 3 when its match is posted; after the
  // match the menus must have a page that takes input.
  root_->mainMenu().quickGameHub().hide(false);
  root_->mainMenu().onChildEvent(&root_->mainMenu().quickGameHub(), ui::kEventForward);
  EXPECT_EQ(ui::gameMode, -1);
  EXPECT_TRUE(root_->mainMenu().list().isVisible());
  EXPECT_TRUE(root_->mainMenu().list().isActive());
  EXPECT_TRUE(root_->mainMenu().titleLogo().isVisible());
}

TEST_F(FrontEndTest, BackOnTheListAsksToQuitNoReturnsYesSetsTheQuitFlag) {
  open();
  settle();
  press(kBack);
  ui::DialogBox& box = root_->mainMenu().quitBox();
  EXPECT_EQ(box.parent(), &root_->mainMenu());
  EXPECT_FALSE(root_->mainMenu().list().isActive());
  press(kBack);  // B: no
  EXPECT_EQ(box.parent(), nullptr);
  EXPECT_TRUE(root_->mainMenu().list().isActive());
  EXPECT_EQ(quitFlag, 0);
  press(kBack);
  press(kConfirm);  // A: yes
  EXPECT_EQ(quitFlag, 1);
}

// No path of the menus opens the storage caution; it is made and loaded with
// the main menu all the same, and opened here by the test for its picture.
TEST_F(FrontEndTest, TheCautionBoxIsLoadedWithTheMainMenuAndOpensOnlyForATest) {
  open();
  settle();
  auto& menu = root_->mainMenu();
  ui::DialogBox& box = menu.cautionBox();
  EXPECT_TRUE(box.isLoaded());
  EXPECT_EQ(box.parent(), nullptr);
  press(kBack);
  press(kBack);  // the quit box and its no: still no caution
  EXPECT_EQ(box.parent(), nullptr);
  EXPECT_EQ(test_support::ShownWords(table_, box.captionA().text()), "Continue");
  EXPECT_EQ(test_support::ShownWords(table_, box.captionB().text()), "Free blocks");
  // Laid out by texts, so the labels are the box's own copies.
  const auto shown = [](ui::TextLabel& label) {
    const auto& own = static_cast<const ui::OwnedTextLabel&>(label);
    return std::u16string(own.characters(), std::size_t(own.count()));
  };
  EXPECT_EQ(shown(box.title()), u"CAUTION");
  EXPECT_EQ(shown(box.line(2)), u"At least 13 blocks are needed");

  grab();
  const std::vector<std::uint32_t> bare = pixels_;
  ASSERT_EQ(box.open(&menu), 0);
  menu.list().deactivate();
  steps(3);
  grab();
  EXPECT_TRUE(frame_.save("main_menu_caution_box.png"));
  int changed = 0, lines = 0;
  for (int y = 188; y < 296; ++y)
    for (int x = 192; x < 448; ++x)
      changed += !fetest::Near(at(x, y), bare[std::size_t(y) * fetest::kW + std::size_t(x)], 12);
  // The three lines are white on the box's red middle.
  for (int y = 214; y < 256; ++y)
    for (int x = 200; x < 440; ++x) {
      const std::uint32_t c = at(x, y);
      lines += (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200;
    }
  EXPECT_GT(changed, 256 * 108 / 2) << "the box";
  EXPECT_GT(lines, 150) << "its three lines";
  press(kConfirm);
  EXPECT_EQ(quitFlag, 0) << "an answer does nothing the menu acts on";
  box.close();
}

TEST_F(FrontEndTest, FortySecondsIdleStartTheDemoInputRestartsTheCountAnOpenPopupStopsIt) {
  open();
  settle();
  // Input every 30 s keeps the list awake.
  for (int i = 0; i < 3; ++i) {
    steps(60, 0.5f);
    press(i % 2 == 0 ? kDown : kUp);
  }
  EXPECT_EQ(startRequest.start, 0);
  // A popup open: the list is not active and its timer stands.
  press(kConfirm);
  steps(100, 0.5f);
  EXPECT_EQ(startRequest.start, 0);
  press(kBack);
  // Left alone.
  steps(79, 0.5f);
  EXPECT_EQ(startRequest.start, 0);
  steps(3, 0.5f);
  ASSERT_EQ(startRequest.start, 1);
  EXPECT_EQ(startRequest.training, 0);
  EXPECT_EQ(setup_.demo, 1);
  for (int slot = 0; slot < setup_.usedSlots(); ++slot) EXPECT_EQ(settings_.playerType(slot), 1) << slot;
  EXPECT_EQ(rules_.gamesPerSet, 3) << "the demo plays its own copy of the rules";
  EXPECT_EQ(session_.getRules().gamesPerSet, 2);
  EXPECT_EQ(session_.getRules().sets, 5);
}

TEST_F(FrontEndTest, TheIdleTimeCountsFromTheListTakingInput) {
  open();
  // The menus' clock runs on before anything of them is drawn (the logo's
  // hold, a slow load), then the list fades in and takes input.
  for (int i = 0; i < 20; ++i) root_->advanceClock(0.1f);
  while (menuState.mainPhase.current != 1) step();
  const float shown = ui::uiClock;
  while (startRequest.start == 0 && ui::uiClock - shown < 45.0f) step(0.1f);
  ASSERT_EQ(startRequest.start, 1);
  EXPECT_GE(ui::uiClock - shown, kIdleSecondsBeforeDemo) << "the demo came before 40 s of a usable list";
}

TEST_F(FrontEndTest, ThePressThatEndsTheDemoChoosesNothing) {
  open();
  settle();
  while (startRequest.start == 0) step(0.5f);
  // The match runs and a press ends it: the held button reaches the menus as
  // a fresh press on the first frame back.
  startRequest.reset();
  press(kConfirm);
  EXPECT_FALSE(root_->mainMenu().popup(0).isVisible()) << "the demo's press opened a popup";
  EXPECT_TRUE(root_->mainMenu().list().isActive());
  // The next press is the player's own.
  steps(2);
  press(kConfirm);
  EXPECT_TRUE(root_->mainMenu().popup(0).isVisible());
}

TEST_F(FrontEndTest, EveryFileTheFrontEndNamesIsInThePack) {
  for (const std::string& file : RequiredFrontEndFiles()) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + file).c_str());
    EXPECT_NE(s, nullptr) << file;
    if (s != nullptr) CloseStream(s, nullptr);
  }
  const char* bin = std::getenv("CM_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // The menu sound bank and the two menu tracks lie beside the pack.
  const std::filesystem::path data = std::filesystem::path(bin) / "Data";
  EXPECT_TRUE(std::filesystem::exists(data / "sfx" / ShippedSoundTables().scenes[kMenuSoundScene].bank));
  for (int track : {5, 13}) EXPECT_TRUE(std::filesystem::exists(data / "music" / kMusicTrackTable[track])) << track;
}

namespace {

// Ports as the menus count them: a joystick that comes and goes, no keyboard.
class CountedPorts final : public PortSelector {
 public:
  int connected = 0;
  int connectedCount() const override { return connected; }
  int activePort() const override { return connected > 0 ? 0 : -1; }
  int disablePort(int) override { return 0; }
  int enablePort(int) override { return 0; }
  bool isDisabled(int) const override { return false; }
};

TEST_F(FrontEndTest, TheNoControllerBoxShowsOnlyOnceAControllerWasSeenAndGoesWhenOneConnects) {
  CountedPorts ports;
  PortSelector* before = menuInputs[0].selector();
  menuInputs[0].bind(&ports, nullptr);
  controllerSeen = 0;
  open();
  settle();
  ui::MessageBox& box = root_->mainMenu().noControllerBox();
  steps(3);
  EXPECT_EQ(box.parent(), nullptr) << "no controller ever seen: no box";
  ports.connected = 1;
  steps(3);
  EXPECT_EQ(controllerSeen, 1);
  EXPECT_EQ(box.parent(), nullptr);
  ports.connected = 0;
  steps(3);
  EXPECT_NE(box.parent(), nullptr) << "the joystick pulled: the box";
  ports.connected = 1;
  steps(3);
  EXPECT_EQ(box.parent(), nullptr) << "one connects: the box goes";
  menuInputs[0].bind(before, nullptr);
  controllerSeen = 0;
}

}  // namespace

// Every caption of the list and of the popups ends inside its capsule, short
// of the round end: "Quick game" and "Load career" ran past theirs.
TEST_F(FrontEndTest, EveryEntryAndPopupCaptionEndsInsideItsCapsule) {
  open();
  settle();
  auto expectInside = [](ModeMenuList& entry, int index) {
    const ui::WidgetRect& box = entry.absoluteRect();
    const ui::WidgetRect& text = entry.title().absoluteRect();
    ASSERT_GT(text.width, 0.0f) << index;
    EXPECT_GE(text.x, box.x) << index;
    EXPECT_LE(text.x + text.width, box.x + box.width - 0.25f * box.height) << index;
  };
  for (int i = 0; i < 4; ++i) expectInside(root_->mainMenu().list().entryAt(i), i);
  EXPECT_TRUE(frame_.save("main_menu_captions.png"));
  // Each of the three popups in turn.
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    press(kConfirm);
    steps(20);
    ModePopup& popup = root_->mainMenu().popup(p);
    ASSERT_TRUE(popup.isVisible());
    for (int i = 0; i < 2; ++i) expectInside(popup.choiceEntry(i), i);
    if (p == 2) {
      EXPECT_TRUE(frame_.save("main_menu_career_popup.png"));
    }
    press(kBack);
    steps(16);
    press(kDown);
  }
}

// The connector between a popup's two choices lines up with no letter of
// their captions: down the capsules' middle it ran on from the "l" of
// "Singles" and read as part of the word.
TEST_F(FrontEndTest, ThePopupsConnectorLinesUpWithNoLetterOfTheChoices) {
  open();
  settle();
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    press(kConfirm);
    steps(20);
    ModePopup& popup = root_->mainMenu().popup(p);
    ASSERT_EQ(menuState.popupPhase.current, 2);
    if (p == 0) {
      EXPECT_TRUE(frame_.save("main_menu_popup_connector.png"));
    }
    // The lines in a colour nothing else of the menu has.
    for (int i = 0; i < popup.childCount(); ++i)
      if (auto* line = dynamic_cast<ui::LineWidget*>(popup.child(i))) line->colour = 0x00FF00;
    renderer_.clear();
    step();
    grab();
    const test_support::ScreenBox first = test_support::ScreenBoxOf(popup.choiceEntry(0));
    const test_support::ScreenBox second = test_support::ScreenBoxOf(popup.choiceEntry(1));
    std::vector<test_support::DrawnText> captions = test_support::TextsWithin(renderer_.texts(), first);
    for (const test_support::DrawnText& t : test_support::TextsWithin(renderer_.texts(), second)) captions.push_back(t);
    ASSERT_EQ(captions.size(), 2u);
    int columns = 0;
    for (int x = int(first.left); x < int(first.right); ++x) {
      bool line = false;
      for (int y = int(first.bottom); y < int(second.top) + 1; ++y)
        line = line || (test_support::Green(at(x, y)) > 200 && test_support::Red(at(x, y)) < 80);
      if (!line) continue;
      ++columns;
      for (const test_support::DrawnText& t : captions)
        for (const test_support::ScreenBox& g : t.glyphs)
          EXPECT_FALSE(x + 1 > g.left && x < g.right) << "the connector at x " << x << " under a letter of " << t.words;
    }
    EXPECT_GT(columns, 0) << "the connector between the capsules";
    press(kBack);
    steps(16);
    press(kDown);
  }
}
