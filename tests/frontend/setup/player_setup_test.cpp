// The player set-up page driven through the four menu inputs on controllers
// the test moves: the character rules of every mode, one controller picking
// for the computer, two partners given two computer opponents, the hard-disk
// cell and back, a controller pulled out and put back, the quit question, and
// the commit into each mode's record read back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/input_manager.h"
#include "app/ports/active_port_selector.h"
#include "app/ports/controller_ports.h"
#include "app/ports/port_inputs.h"
#include "career/career_profile.h"
#include "career/tournament_draw.h"
#include "engine/plugins/random.h"
#include "frontend/setup/player_setup_page.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_settings.h"
#include "game/sim/player_attributes.h"
#include "platform/win32/windows.h"
#include "tests/frontend/setup/setup_fixture.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/table_words.h"

namespace {

// The page's parent. It keeps only the codes, so one comparison shows both that the page left and
// that it did so once.
struct Hub : ui::MenuPanel {
  std::vector<std::int32_t> codes;
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
};

// What a test asks for; press() turns it into stick and button values.
enum Button { kRight, kLeft, kUp, kDown, kConfirm, kBack };

// Runs the page on the test's own controllers. A test sets the connected ports and the record of
// its mode first, then calls open(), walks the page with press() and pick(), and reads the record
// once the hub has the forward event.
class PlayerSetup : public setup_test::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    rules_.reset();
    session_.bind(&rules_, &ports_);
    session_.reset();
    session_.setGameMode(SessionOptions::kQuickGame);
    // Singles by default. The doubles tests reset this record with mode 1 before they open the
    // page.
    settings_.reset(&rules_, 0, 0, 80.0f);
    sharedSessionOptions = &session_;
    sharedMatchSettings = &settings_;
    sharedArcadeSetup = &arcade_;
    sharedTournamentDraw = &draw_;
    sharedCareerProfile = &career_;
    hub_.setRect(0, 0, setup_test::kW, setup_test::kH);
    ASSERT_EQ(page_.build(), 0);
    ASSERT_EQ(page_.load(), 0);
    // Added but not shown: the page waits for open(), which sets the mode first.
    ASSERT_EQ(hub_.addChild(&page_), 0);
  }
  void TearDown() override {
    // After a skip the page was never built and the shared pointers were never set, so only the
    // base has anything to undo.
    if (!IsSkipped()) {
      // Hiding gives up the save access the page holds while shown, so it comes before the release
      // and before the base takes the storage down.
      page_.hide(false);
      page_.release();
      sharedSessionOptions = nullptr;
      sharedMatchSettings = nullptr;
      sharedArcadeSetup = nullptr;
      sharedTournamentDraw = nullptr;
      sharedCareerProfile = nullptr;
    }
    SetupTest::TearDown();
  }

  // A front-end frame: the inputs, the page's dispatch, then its draw.
  void frame() {
    inputFrame();
    page_.dispatchInput(menuInputs[0]);
    ui::uiClock += 0.04f;
    // More than painting: a draw also moves the page's entries on, as the rules test uses when it
    // calls draw() alone to make further entries appear.
    page_.draw();
  }
  // The button pressed on the port for one frame, then released for one.
  void press(int port, Button b) {
    // The value stays on the stick for exactly one frame. The frame after the release lets the
    // next press of the same button count as a new one, which the two confirms in pick() need.
    setup_test::Stick& s = ports_.sticks[std::size_t(port)];
    switch (b) {
      case kRight: s.x = 10; break;
      case kLeft: s.x = -10; break;
      case kUp: s.y = 10; break;
      case kDown: s.y = -10; break;
      case kConfirm: s.normal = 10; break;
      case kBack: s.lob = 10; break;
    }
    frame();
    releaseSticks();
    frame();
  }
  // Mode 0 is the arcade, 1 the quick game and 2 the career; kind 1 is a tournament and choice 1
  // plays in pairs. All of it is set before show(), so the page opens with the new values. Hide
  // the page before opening it again.
  void open(int mode, int players, int kind = 0, int choice = 0) {
    ui::gameMode = mode;
    modeChoice = choice;
    session_.setPlayerCount(players);
    session_.setMatchKind(kind);
    page_.show();
  }
  // The grid cursor of the port walks to the character and takes it.
  void pick(int port, int cursor, int character) {
    // Ten characters to a row, with the columns counted from 1 because column 0 holds the storage
    // cells. Character 14 is row 1, column 5. Port and cursor are separate, since one controller
    // may move the other player's cursor. The cell must be within the cursor's reach, as the loops
    // press until it gets there.
    const int row = character / 10, column = character % 10 + 1;
    while (page_.grid().cursor(cursor).row < row) press(port, kDown);
    while (page_.grid().cursor(cursor).row > row) press(port, kUp);
    while (page_.grid().cursor(cursor).column < column) press(port, kRight);
    while (page_.grid().cursor(cursor).column > column) press(port, kLeft);
    press(port, kConfirm);  // the character
    press(port, kConfirm);  // the looks
  }

  GameRules rules_;
  SessionOptions session_;
  MatchSettings settings_;
  ArcadeSetup arcade_;
  TournamentDraw draw_;
  CareerProfile career_;
  // Declared before the page, so the page is destroyed first and its parent outlives it.
  Hub hub_;
  PlayerSetupPage page_;
};

// Puts the entries straight into the state each rule looks at and asks canChoose() for one man and
// one woman. In these cases only entries with state 6 narrow the choice; a player still choosing
// or not yet joined leaves it open.
TEST_F(PlayerSetup, TheCharacterRulesOfEveryMode) {
  // One situation and the two answers expected. Each entry is a kind, a state and a character, and
  // characters from 10 on are women.
  struct Case {
    const char* what;
    int gameMode, kind, choice, players;
    // the entries the rule sees: kinds, states and characters; the last is asking
    std::vector<std::array<int, 3>> entries;
    std::array<bool, 2> allowed;  // a man (character 3), a woman (13)
    int asking = -1;              // -1: the last entry
  } cases[] = {
      {"arcade: anybody", 0, 0, 0, 1, {{3, 2, 0}}, {true, true}},
      {"career: anybody", 2, 0, 0, 1, {{3, 2, 0}}, {true, true}},
      {"exhibition: against an unjoined human", 1, 0, 0, 2, {{3, 2, 0}, {2, 1, 12}}, {true, true}, 0},
      {"exhibition: against a waiting computer", 1, 0, 0, 1, {{3, 2, 0}, {1, 1, 12}}, {true, true}, 0},
      {"exhibition: against a joined man", 1, 0, 0, 2, {{3, 6, 1}, {3, 2, 0}}, {true, false}},
      {"exhibition: as a borrowed computer against a woman", 1, 0, 0, 1, {{3, 6, 15}, {1, 2, 0}}, {false, true}},
      {"doubles: the partners", 1, 0, 1, 2, {{3, 2, 0}, {3, 2, 0}}, {true, true}},
      {"doubles: opponents of two men", 1, 0, 1, 4, {{3, 6, 1}, {3, 6, 2}, {2, 1, 0}, {3, 2, 0}}, {true, false}},
      {"mixed: the other opponent a man", 1, 0, 1, 4, {{3, 6, 1}, {3, 6, 12}, {3, 6, 4}, {3, 2, 0}}, {false, true}},
      {"mixed: the other opponent unjoined",
       1,
       0,
       1,
       4,
       {{3, 6, 1}, {3, 6, 12}, {3, 2, 0}, {2, 1, 0}},
       {true, true},
       2},
      {"tournament alone: the first", 1, 1, 0, 2, {{3, 2, 0}}, {true, true}},
      {"tournament alone: a man before", 1, 1, 0, 2, {{3, 6, 1}, {3, 2, 0}}, {true, false}},
      {"tournament pairs: partners", 1, 1, 1, 4, {{3, 2, 0}, {3, 2, 0}}, {true, true}},
      {"tournament pairs: second team of two women",
       1,
       1,
       1,
       4,
       {{3, 6, 11}, {3, 6, 12}, {3, 6, 13}, {3, 2, 0}},
       {false, true}},
  };
  for (const Case& c : cases) {
    open(c.gameMode, c.players, c.kind, c.choice);
    // the page's own entries, then the case's beyond them
    if (page_.entryCount() < int(c.entries.size())) {
      // The page begins with fewer entries than some cases need. Finishing those present and
      // drawing once makes it add the next ones.
      for (int i = 0; i < page_.entryCount(); ++i) page_.entry(i).state = SetupEntry::kFinished;
      page_.draw();
    }
    // Guards the indexing below, and stops the test if the page did not add enough entries.
    ASSERT_LE(int(c.entries.size()), page_.entryCount()) << c.what;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      SetupEntry& e = page_.entry(int(i));
      // Written after the last draw, and no frame runs before the questions, so the page cannot
      // move these states on.
      e.kind = c.entries[i][0];
      e.state = c.entries[i][1];
      e.setCharacter(c.entries[i][2]);
      // A computer being chosen after the first entry is steered from the first controller, so it
      // gets port 0; other entries keep the port they have.
      e.port = e.kind == SetupEntry::kComputer && i > 0 && c.entries[i][1] == 2 ? 0 : e.port;
    }
    // With four entries and no asking index the last one, index 3, asks. The mixed case whose
    // other opponent has not joined names index 2 instead.
    const SetupEntry& asking = page_.entry(c.asking >= 0 ? c.asking : int(c.entries.size()) - 1);
    EXPECT_EQ(page_.canChoose(asking, 3), c.allowed[0]) << c.what << ": a man";
    EXPECT_EQ(page_.canChoose(asking, 13), c.allowed[1]) << c.what << ": a woman";
    page_.hide(false);
  }
}

// Follows the one controller through both picks, then checks that the commit keeps the human and
// the computer apart.
TEST_F(PlayerSetup, OneControllerInAnExhibitionPicksTheComputersCharacterAfterHisOwn) {
  settings_.reset(&rules_, 0, 0, 80.0f);
  open(1, 1);
  ASSERT_TRUE(page_.twoPanels());
  ASSERT_EQ(page_.entryCount(), 2);
  EXPECT_EQ(page_.entry(1).kind, SetupEntry::kComputer);
  EXPECT_TRUE(storage_.isMounted()) << "the save access is held while shown";
  // The storage and the prompt flag change together: mounted and 0 while the page is shown,
  // unmounted and 1 once it is hidden.
  EXPECT_EQ(controllerPromptArmed, 0);
  pick(0, 0, 4);
  EXPECT_EQ(page_.entry(0).state, SetupEntry::kFinished);
  // the second slot is the first player's to pick
  EXPECT_EQ(page_.entry(1).state, SetupEntry::kOnGrid);
  EXPECT_EQ(page_.entry(1).port, 0);
  // Controller 0 again, but now moving the second cursor.
  pick(0, 1, 2);
  ASSERT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(settings_.playerType(0), 0);
  EXPECT_EQ(settings_.playerType(1), 1);
  EXPECT_EQ(settings_.port(0), 0);
  // The computer borrowed port 0 only for the picking; the record must not give it a controller.
  EXPECT_EQ(settings_.port(1), -1);
  EXPECT_EQ(settings_.getCharacter(0), 4);
  EXPECT_EQ(settings_.getCharacter(1), 2);
  EXPECT_EQ(settings_.side(0), 0);
  EXPECT_EQ(settings_.side(1), 1);
  // The computer wears the outfit its character is defined with, as its looks were confirmed
  // unchanged.
  EXPECT_EQ(settings_.outfit(1), GetPredefinedPlayer(2).outfit);
  // The name a player gets when no saved one is loaded.
  WideName player;
  player.set(u"Player", 6);
  EXPECT_EQ(*settings_.name(0), player);
  page_.hide(false);
  EXPECT_FALSE(storage_.isMounted());
  EXPECT_EQ(controllerPromptArmed, 1);
}

// The humans take slots 0 and 1, and the page fills slots 2 and 3 by itself.
TEST_F(PlayerSetup, TwoPartnersGetTwoComputerOpponentsOfTheirSexesWithCharactersNotUsed) {
  ports_.connected = {true, true, false, false};
  settings_.reset(&rules_, 1, 0, 80.0f);
  // The seed makes the computers' characters repeatable. The checks still ask only for sex and for
  // characters not yet taken, so they do not depend on which ones come up.
  SeedRandom(7);
  open(1, 2, 0, 1);
  ASSERT_EQ(page_.entry(1).kind, SetupEntry::kUnjoined);
  // player 2 joins on his own controller, then both pick
  press(0, kRight);  // port 0 claimed by the first input
  press(1, kConfirm);
  ASSERT_EQ(page_.entry(1).kind, SetupEntry::kJoined);
  pick(0, 0, 2);
  pick(1, 1, 14);
  ASSERT_EQ(page_.entryCount(), 4);
  ASSERT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventForward});
  // The record was reset to mode 1; the commit changes it to 2 because characters 2 and 14 differ
  // in sex.
  EXPECT_EQ(settings_.mode(), 2) << "a man and a woman: mixed doubles";
  const int a = settings_.getCharacter(2), b = settings_.getCharacter(3);
  EXPECT_LT(a, 10) << "the first opponent a man like player 1";
  EXPECT_GE(b, 10) << "the second a woman like player 2";
  for (int c : {a, b}) {
    EXPECT_NE(c, 2);
    EXPECT_NE(c, 14);
  }
  EXPECT_EQ(settings_.playerType(1), 0);
  EXPECT_EQ(settings_.port(1), 1);
  EXPECT_EQ(settings_.playerType(2), 1);
  EXPECT_EQ(settings_.playerType(3), 1);
  // The side kept here is the slot's own number from 0 to 3, in doubles as well.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(settings_.side(s), s);
  // The page leaves the stadium and the court alone, so the settings refuse to be confirmed until
  // both are given.
  EXPECT_EQ(settings_.confirm(), -1) << "no court yet";
  settings_.setStadium(1);
  settings_.setCourtType(0);
  EXPECT_EQ(settings_.confirm(), 0);
}

TEST_F(PlayerSetup, TheDoublesTitleNamesTheTeamBeingChosen) {
  ports_.connected = {true, true, false, false};
  settings_.reset(&rules_, 1, 0, 80.0f);
  open(1, 2, 0, 1);
  frame();
  // Both partners are chosen under the first title.
  EXPECT_EQ(test_support::ShownWords(table_, page_.title().text()), "Choose team 1");
  // The four titles lie next to each other in the text table, so 318 has to read "Choose team 3".
  for (int id = 316; id <= 319; ++id)
    EXPECT_EQ(test_support::TableWords(table_, id), "Choose team " + std::to_string(id - 315));
}

// A finished player's panel tells him to wait, with the select hint under
// its box; the hint stays above the portrait grid (at y 312) in every mode
// that waits: two players against each other, and two partners.
TEST_F(PlayerSetup, TheWaitingPanelsHintKeepsAboveTheGrid) {
  const struct {
    const char* name;
    // Here the kind is the match mode given to settings_.reset(), 0 for singles and 1 for doubles.
    // It is not the tournament flag of open(), which stays 0 in both cases.
    int kind, choice;
  } cases[] = {{"two players", 0, 0}, {"two partners", 1, 1}};
  ports_.connected = {true, true, false, false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.reset(&rules_, c.kind, 0, 80.0f);
    open(1, 2, 0, c.choice);
    press(0, kRight);  // port 0 claimed by the first input
    press(1, kConfirm);
    ASSERT_EQ(page_.entry(1).kind, SetupEntry::kJoined);
    // Only the first player picks. The second stays on the grid, which keeps the page open and the
    // first panel waiting.
    pick(0, 0, 2);
    ASSERT_EQ(page_.entry(0).state, SetupEntry::kFinished);
    ASSERT_NE(page_.panel(0).waitText, 0);
    // Forgets the texts of the frames so far, so the check sees only those of the next drawing.
    renderer_.clear();
    frame_.drawPasses(hub_);
    ASSERT_NO_FATAL_FAILURE(grab());
    // Saved for one case only, because both would write the same file.
    if (c.choice == 0) {
      EXPECT_TRUE(frame_.save("player_setup_waiting.png"));
    }
    ui::SelectBar& box = page_.panel(0).textBox();
    ASSERT_TRUE(box.hint().isVisible());
    // Left, top, right and bottom: the full width of the screen down to the grid's upper edge.
    const test_support::ScreenBox above{0, 0, float(setup_test::kW), 312};
    const auto faults = test_support::ReadabilityFaults(
        renderer_.texts(), {{"the panels above the grid", above, {test_support::Words(box.hint())}}});
    EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
    // The button is a picture and not a text, so the recorded texts do not cover it and its edge
    // is checked separately.
    EXPECT_LE(test_support::ScreenBoxOf(box.hintButton()).bottom, above.bottom) << "the hint's button";
    page_.hide(false);
  }
}

// Walks the storage column: the hard disk in its first row, the memory unit in the second, and the
// characters to the right of them.
TEST_F(PlayerSetup, TheHardDiskCellOpensTheChooserAndBackReturnsToTheGrid) {
  open(2, 1);
  ASSERT_TRUE(page_.isCareer());
  // The cursor starts in column 1, so a press to the left would reach column 0 if the career had
  // one.
  press(0, kLeft);
  EXPECT_EQ(page_.grid().cursor(0).column, 1) << "the career has no storage column";
  page_.hide(false);
  open(1, 1);
  press(0, kLeft);
  ASSERT_EQ(page_.grid().cellKind(0), 1);
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kOnHardDiskCell);
  press(0, kConfirm);
  EXPECT_EQ(page_.entry(0).state, SetupEntry::kHardDisk);
  // Gives the panel another frame to follow the entry's new state before its mode is compared.
  frame();
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kHardDiskChooser);
  press(0, kConfirm);  // slot 1 is empty: the chooser stays
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kHardDiskChooser);
  press(0, kBack);
  EXPECT_EQ(page_.entry(0).state, SetupEntry::kOnGrid);
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kOnHardDiskCell);
  press(0, kRight);
  // One step right of the storage column is character 0, and the panel goes back to showing looks.
  EXPECT_EQ(page_.grid().cellCharacter(0), 0);
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kLooks);
  // the memory unit: nobody to load, back on the grid
  press(0, kLeft);
  press(0, kDown);
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kOnMemoryUnitCell);
  press(0, kConfirm);
  EXPECT_EQ(page_.entry(0).state, SetupEntry::kOnGrid);
}

TEST_F(PlayerSetup, ASavedPlayerOfTheWrongSexIsRefusedAndTheChooserStaysOpen) {
  // slot 1: a woman
  CharacterRecord ann;
  ann.reset();
  WideName name;
  name.set(u"Ann", 3);
  ann.setName(&name);
  ann.setAttributes(GetPredefinedPlayer(13));
  ann.appearance.set(13, 4);
  // Encoded by the record's own code and put where the chooser looks for slot 1: folder "1", file
  // character.dat.
  const auto bytes = ann.encode();
  storage_.folders["1"]["character.dat"].assign(bytes.begin(), bytes.end());
  ports_.connected = {true, true, false, false};
  draw_.reset(&rules_, 0, 0, 80.0f);
  draw_.setRoundCount(2);
  open(1, 2, 1);
  pick(0, 0, 3);  // a man first: the tournament is the men's
  ASSERT_EQ(page_.entryCount(), 2);
  press(1, kConfirm);  // player 2 joins
  ASSERT_EQ(page_.entry(1).kind, SetupEntry::kJoined);
  // Two steps bring this player's cursor to the storage column. The tournament has a single panel,
  // so the second entrant also uses cursor 0 and panel 0.
  press(1, kLeft);
  press(1, kLeft);
  ASSERT_EQ(page_.grid().cellKind(0), 1);
  press(1, kConfirm);
  frame();
  ASSERT_EQ(page_.panel(0).mode(), JoinPanel::kHardDiskChooser);
  press(1, kConfirm);  // Ann
  // A refusal changes nothing: the entry stays in the chooser, no record is taken over and the hub
  // hears nothing.
  EXPECT_EQ(page_.entry(1).state, SetupEntry::kHardDisk);
  EXPECT_EQ(page_.panel(0).mode(), JoinPanel::kHardDiskChooser);
  EXPECT_EQ(page_.entry(1).usesRecord, 0);
  EXPECT_TRUE(hub_.codes.empty());
}

// The box must open and close from the state of the port alone; no button is pressed after the
// controller goes.
TEST_F(PlayerSetup, APulledControllerOpensTheBoxWithItsPortAndItsReturnClosesIt) {
  ports_.connected = {true, true, false, false};
  open(1, 2);
  press(1, kRight);  // port 1 gives input first: the first input takes it
  ASSERT_EQ(menuInputs[0].lockedPort(), 1);
  ports_.connected[1] = false;
  frame();
  ASSERT_TRUE(page_.disconnectShown());
  // Ports count from 0 in the code and from 1 on the screen, so port 1 is shown as 2.
  EXPECT_EQ(std::u16string(page_.disconnectLine()), u"into controller port 2");
  EXPECT_TRUE(page_.disconnectBox().isVisible());
  ports_.connected[1] = true;
  frame();
  EXPECT_FALSE(page_.disconnectShown());
  EXPECT_FALSE(page_.disconnectBox().isVisible());
}

TEST_F(PlayerSetup, BackFromTheGridAsksFirstInTheQuickGameAndLeavesAtOnceElsewhere) {
  open(1, 1);
  press(0, kBack);
  ASSERT_TRUE(page_.quitBox().isVisible());
  EXPECT_TRUE(hub_.codes.empty());
  // Inside the box the same button means no, so it closes the question and not the page. The hub
  // gets its event only after the question is asked again and answered with confirm.
  press(0, kBack);  // B: no
  EXPECT_FALSE(page_.quitBox().isVisible());
  press(0, kBack);
  press(0, kConfirm);  // A: yes
  EXPECT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventBack});
  // Hidden and cleared so that the event checked below can only come from the arcade.
  page_.hide(false);
  hub_.codes.clear();
  open(0, 1);
  press(0, kBack);
  EXPECT_FALSE(page_.quitBox().isVisible());
  EXPECT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventBack});
}

// One page, three records to fill: each part opens another mode and reads back only the record
// that belongs to it.
TEST_F(PlayerSetup, TheCommitIntoTheArcadeTheDrawAndTheCareer) {
  // the arcade: two humans of different sexes make a mixed ladder
  ports_.connected = {true, true, false, false};
  // Reset as plain doubles; the man (5) and the woman (17) turn it into mode 2.
  arcade_.reset(&rules_, 1);
  open(0, 1, 0, 1);
  press(0, kRight);
  press(1, kConfirm);
  pick(0, 0, 5);
  pick(1, 1, 17);
  ASSERT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(arcade_.mode(), 2);
  EXPECT_TRUE(arcade_.isValid());
  page_.hide(false);
  // The inputs stay tied to the ports they took in the arcade part. Untied, the first one can take
  // a port afresh now that only port 0 is connected.
  for (MenuInput& in : menuInputs) in.unlock();

  // the tournament alone: each entrant in turn, the computer's line not touched
  hub_.codes.clear();
  ports_.connected = {true, false, false, false};
  draw_.reset(&rules_, 0, 0, 80.0f);
  draw_.setRoundCount(2);
  open(1, 1, 1);
  ASSERT_TRUE(page_.isTournament());
  ASSERT_FALSE(page_.twoPanels());
  // With one human player a single pick completes the page, although the draw itself has more
  // lines.
  pick(0, 0, 7);
  ASSERT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventForward});
  WideName player;
  player.set(u"Player", 6);
  EXPECT_EQ(*draw_.getName(0), player);
  EXPECT_EQ(draw_.getPlayerType(0), 0);
  EXPECT_EQ(draw_.getPort(0), 0);
  page_.hide(false);

  // the career: the name, character, outfit and the controller
  hub_.codes.clear();
  // The career has to be in its set-up before the page can commit a player into it.
  ASSERT_EQ(career_.beginSetup(&rules_), 0);
  open(2, 1);
  // From row 0, column 1 the two steps lead to row 1, column 2, which is character 10 + 2 - 1 =
  // 11.
  press(0, kDown);
  press(0, kRight);
  press(0, kConfirm);
  press(0, kRight);  // the next outfit
  press(0, kConfirm);
  ASSERT_EQ(hub_.codes, std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(career_.character(), 11);
  // One step past the character's own outfit, wrapping over 16 outfits, so 15 would be followed by
  // 0.
  EXPECT_EQ(career_.outfit(), (GetPredefinedPlayer(11).outfit + 1) % 16);
  EXPECT_EQ(career_.port(), 0);
  EXPECT_EQ(career_.playerName(), player);
}

// A controller of SDL's virtual joysticks: two axes, ten buttons, a hat.
int AttachPad() {
  // Fields not set here stay zero. SDL checks the version to know the layout of the structure. The
  // result is the new device's index, or negative if it could not be attached.
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = 2;
  desc.nbuttons = 10;
  desc.nhats = 1;
  desc.name = "Pad";
  return SDL_JoystickAttachVirtualEx(&desc);
}

// The set-up on the shell's real ports: the keyboard on port 1 and a
// controller of SDL's virtual joysticks on port 2, read through DirectInput.
class PlayerSetupOnRealPorts : public PlayerSetup {
 protected:
  // Adds a real window, a virtual pad and the input manager to the ready page, then binds the
  // session and the menu inputs to these ports in place of the test's sticks.
  void SetUp() override {
    PlayerSetup::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Test.SetupPorts";
    RegisterClassA(&wc);
    window_ =
        CreateWindowExA(0, "Test.SetupPorts", "setup", WS_CAPTION, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // Noted at once, so that TearDown closes the subsystem only if it was opened, even when a
    // later assertion ends SetUp.
    joysticks_ = true;
    // Attached before the input manager, which is expected to find exactly one joystick.
    stickIndex_ = AttachPad();
    ASSERT_GE(stickIndex_, 0);
    IDirectInput7A* di = nullptr;
    ASSERT_EQ(
        DirectInputCreateEx(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&di), nullptr),
        DI_OK);
    ASSERT_EQ(manager_.attach(di, window_), 0);
    ASSERT_EQ(manager_.joystickCount(), 1);
    SetForegroundWindow(window_);
    pump();
    JoystickDevice* stick = manager_.joystick(0);
    ASSERT_EQ(stick->setCooperation(window_, false), 0);
    ASSERT_EQ(manager_.keyboard()->setCooperation(window_, false), 0);
    ControllerPorts::keyboardLayout(keys_, 0);
    ControllerPorts::setJoystickCaps(stickDefaults_, stick->buttonCount(), stick->povCount(), stick->axisCount());
    ControllerPorts::configureJoystick(stickDefaults_, *stick);
    // The binding in use starts as a copy of the defaults, and both are handed to the port.
    stickBinding_ = stickDefaults_;
    inputs_.attach(&manager_);
    ASSERT_EQ(inputs_.bindKeyboard(0, manager_.keyboard(), &keys_, &keys_), 0);
    // Port index 1, though the pad is joystick 0 of the manager: the keyboard holds port 0.
    ASSERT_EQ(inputs_.bindJoystick(1, stick, &stickDefaults_, &stickBinding_), 0);
    selector_.bind(&inputs_);
    selector_.reset();
    session_.bind(&rules_, &selector_);
    // From here the menu inputs read the real ports, so press() and the scripted sticks no longer
    // steer the page.
    for (MenuInput& in : menuInputs) in.bind(&selector_, &menuInputLatches);
  }
  void TearDown() override {
    // The devices were set up on this window, so they are closed before it is destroyed.
    manager_.close();
    if (window_ != nullptr) DestroyWindow(window_);
    pump();
    if (joysticks_) {
      // Detaching moves the remaining devices down, so index 0 is taken each time. A failed detach
      // ends the loop, which therefore cannot run for ever. This also removes a pad the test
      // plugged in again.
      while (SDL_NumJoysticks() > 0 && SDL_JoystickDetachVirtual(0) == 0) {
      }
      SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    PlayerSetup::TearDown();
  }
  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  // A front-end frame on the real ports: SDL's events, the ports read, the page.
  void realFrame() {
    pump();
    // The same step in two units, 40 ms here and 0.04 s for the selector, matching the clock step
    // in frame(). The ports are read before the selector judges them, and the page comes last.
    inputs_.readAll(40);
    selector_.update(0.04f);
    frame();
  }
  // The stick pushed right for a frame, then let go.
  void pushRight(SDL_Joystick* sdl) {
    // The full deflection of the axis. The second frame, with the axis back at 0, ends the push.
    SDL_JoystickSetVirtualAxis(sdl, 0, 32767);
    realFrame();
    SDL_JoystickSetVirtualAxis(sdl, 0, 0);
    realFrame();
  }

  HWND window_ = nullptr;
  bool joysticks_ = false;
  int stickIndex_ = -1;
  InputManager manager_;
  KeyboardBinding keys_{};
  // The ports are given the addresses of these bindings. Declared before the ports, they are
  // destroyed after them.
  JoystickBinding stickDefaults_{}, stickBinding_{};
  PortInputs inputs_;
  ActivePortSelector selector_;
};

// The same story as with the test's own controllers, but the loss and the return pass through SDL,
// DirectInput and the port selector.
TEST_F(PlayerSetupOnRealPorts, AControllerPulledOutOpensTheBoxWithItsPortAndPluggedBackClosesIt) {
  SDL_Joystick* sdl = SDL_JoystickOpen(stickIndex_);
  ASSERT_NE(sdl, nullptr);
  open(1, 2);
  pushRight(sdl);  // the controller gives input first: the first input takes its port
  ASSERT_EQ(menuInputs[0].lockedPort(), 1);
  // The handle was needed only to move the virtual axis, and is closed before its device goes
  // away.
  SDL_JoystickClose(sdl);
  ASSERT_EQ(SDL_JoystickDetachVirtual(stickIndex_), 0);
  realFrame();
  ASSERT_TRUE(page_.disconnectShown());
  EXPECT_EQ(std::u16string(page_.disconnectLine()), u"into controller port 2");
  EXPECT_TRUE(page_.disconnectBox().isVisible());
  // A second frame without the pad shows that the box does not close by itself.
  realFrame();
  EXPECT_TRUE(page_.disconnectShown()) << "it waits for the controller";

  // This is a new device to SDL, yet it must end up on the port the old one had.
  ASSERT_GE(AttachPad(), 0);
  realFrame();
  EXPECT_FALSE(page_.disconnectShown());
  EXPECT_FALSE(page_.disconnectBox().isVisible());
  // The lock outlasts the time without a controller, so the player goes on with the same input.
  EXPECT_EQ(menuInputs[0].lockedPort(), 1) << "the same port";
}

}  // namespace
