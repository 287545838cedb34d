// The pieces of the player set-up: the grid's cursors (blocked moves, jumps,
// the career's missing column), the name keyboard (its cursor, the first key
// emptying the name, DEL, the set switch, the 30-unit stop), the join panel
// (outfits wrapping, no name entry for the computer, no memory-unit player)
// and the preview boxes' viewport registrations.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "frontend/setup/character_grid.h"
#include "frontend/setup/join_panel.h"
#include "frontend/setup/name_keyboard.h"
#include "frontend/setup/player_preview_box.h"
#include "tests/frontend/setup/setup_fixture.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/scripted_menu_input.h"

namespace {

using test_support::ScriptedMenuInput;
using Key = bool ScriptedMenuInput::*;

// Stands in for the page that hears a widget's events. It keeps the codes in order of arrival and
// ignores the sender, and it never empties the list, so a comparison of the whole vector also
// catches an extra or missing report from earlier in the same test.
struct Listener : ui::MenuPanel {
  std::vector<std::int32_t> codes;
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
};

// Counts the reports rather than setting a flag, so a test can tell a second nameDone() from the
// first one.
struct Owner : NameKeyboardOwner {
  int done = 0;
  void nameDone() override { ++done; }
};

class SetupWidgets : public setup_test::SetupTest {};

// Each table row is one key press by player 0, with player 1's cursor as the obstacle. The checks
// after the table reuse the same grid and page.
TEST_F(SetupWidgets, GridCursorsBlockEachOtherJumpOneAndKeepOutOfTheCareersColumn) {
  CharacterGrid grid;
  Listener page;
  ASSERT_EQ(grid.build(), 0);
  grid.setListener(&page);
  struct Case {
    const char* what;
    bool career;
    int otherRow, otherColumn;  // -1: hidden
    // The last field of the other Cursor. With the other at (0, 2), a press right from column 1
    // lands on 3 when this is true and on 2 when it is false.
    bool otherMarker;
    int row, column;
    Key key;
    int wantRow, wantColumn;
  } cases[] = {
      {"jump over the other", false, 0, 2, true, 0, 1, &ScriptedMenuInput::right, 0, 3},
      {"no room to jump right", false, 0, 10, true, 0, 9, &ScriptedMenuInput::right, 0, 9},
      {"into the last column", false, -1, 0, true, 0, 9, &ScriptedMenuInput::right, 0, 10},
      {"the women's last column", false, 0, 9, true, 1, 9, &ScriptedMenuInput::right, 1, 10},
      {"jump into the last column", false, 0, 9, true, 0, 8, &ScriptedMenuInput::right, 0, 10},
      {"jump left", false, 0, 2, true, 0, 3, &ScriptedMenuInput::left, 0, 1},
      {"jump left onto the storage cell", false, 0, 1, true, 0, 2, &ScriptedMenuInput::left, 0, 0},
      {"no room to jump left", false, 0, 0, true, 0, 1, &ScriptedMenuInput::left, 0, 1},
      {"down blocked", false, 1, 4, true, 0, 4, &ScriptedMenuInput::down, 0, 4},
      {"up blocked", false, 0, 4, true, 1, 4, &ScriptedMenuInput::up, 1, 4},
      {"a hidden marker blocks nothing", false, 0, 2, false, 0, 1, &ScriptedMenuInput::right, 0, 2},
      {"a hidden cursor blocks nothing", false, -1, 2, true, 0, 1, &ScriptedMenuInput::right, 0, 2},
      {"down to the women", false, -1, 0, true, 0, 5, &ScriptedMenuInput::down, 1, 5},
      {"no row below the women", false, -1, 0, true, 1, 5, &ScriptedMenuInput::down, 1, 5},
      {"the right edge", false, -1, 0, true, 0, 10, &ScriptedMenuInput::right, 0, 10},
      {"the storage cell", false, -1, 0, true, 1, 1, &ScriptedMenuInput::left, 1, 0},
      {"the career has no storage cell", true, -1, 0, true, 1, 1, &ScriptedMenuInput::left, 1, 1},
      {"nor by a jump", true, 0, 1, true, 0, 2, &ScriptedMenuInput::left, 0, 2},
  };
  for (const Case& c : cases) {
    grid.setCareerMode(c.career);
    // Both cursors are written anew after the mode is set, so neither the previous case nor the
    // mode switch can influence where this case starts.
    grid.cursor(1) = CharacterGrid::Cursor{c.otherRow, c.otherColumn, 0, false, c.otherMarker};
    grid.cursor(0) = CharacterGrid::Cursor{c.row, c.column, 1, false, true};
    ScriptedMenuInput in;
    // Reads as in.*(c.key): the table stores a pointer to a member of the input, and here exactly
    // that one key goes down on an otherwise idle input.
    in.*c.key = true;
    grid.handleInput(in, 0);
    EXPECT_EQ(grid.cursor(0).row, c.wantRow) << c.what;
    EXPECT_EQ(grid.cursor(0).column, c.wantColumn) << c.what;
  }
  // cells and reports
  grid.setCareerMode(false);
  // Row 1, column 3 gives character 12, which fits ten characters per row counted from column 1: 1
  // * 10 + (3 - 1).
  grid.cursor(0) = CharacterGrid::Cursor{1, 3, 1, false, true};
  EXPECT_EQ(grid.cellKind(0), 2);
  EXPECT_EQ(grid.cellCharacter(0), 12);
  // Column 0 holds no character. A cursor may stand there in both rows, but the lower cell answers
  // kind 0 and only the upper one kind 1.
  grid.cursor(0).column = 0;
  EXPECT_EQ(grid.cellKind(0), 0);
  EXPECT_EQ(grid.cellCharacter(0), -1);
  grid.cursor(0).row = 0;
  EXPECT_EQ(grid.cellKind(0), 1);
  // A hidden cursor also answers kind 0, so that value alone does not tell it from one on the
  // lower cell of column 0.
  grid.hideCursor(0);
  EXPECT_EQ(grid.cellKind(0), 0);
  // The other cursor has to be in place before the reset, because the reset picks its column by
  // looking at where the other one stands.
  grid.cursor(1) = CharacterGrid::Cursor{0, 1, 0, false, true};
  grid.resetCursor(0);
  EXPECT_EQ(grid.cursor(0).column, 2) << "a reset steps past the other cursor";
  ScriptedMenuInput confirm;
  confirm.confirm = true;
  // The confirm comes from player 1 and the back from player 0. The codes carry no player, so the
  // listener has to ask lastCursor(), which names whoever acted last.
  grid.handleInput(confirm, 1);
  ScriptedMenuInput back;
  back.back = true;
  grid.handleInput(back, 0);
  EXPECT_EQ(page.codes, (std::vector<std::int32_t>{ui::kEventRowChosen, ui::kEventBack}));
  EXPECT_EQ(grid.lastCursor(), 0);
  // the career moves the cells 20 units left
  EXPECT_FLOAT_EQ(grid.cellRect(0, 1).x, 51.0f);
  // Nothing is rebuilt or laid out in between: cellRect() has to answer for the new mode at once,
  // 51 - 20 = 31.
  grid.setCareerMode(true);
  EXPECT_FLOAT_EQ(grid.cellRect(0, 1).x, 31.0f);
}

// Each row's box reaches from the first shown cell to the last, in the
// career (the storage column hidden, the cells 20 units left) as elsewhere:
// the boxes stayed 407 wide at the grid's left, under nine of the columns.
TEST_F(SetupWidgets, TheRowBoxesSpanTheShownCells) {
  ui::MenuPanel root;
  root.setRect(0, 0, setup_test::kW, setup_test::kH);
  CharacterGrid grid;
  grid.setRect(70, 312, 500, 102);
  ASSERT_EQ(grid.build(), 0);
  ASSERT_EQ(grid.load(), 0);
  ASSERT_EQ(root.addChild(&grid), 0);
  for (const bool career : {false, true}) {
    SCOPED_TRACE(career ? "career" : "quick game");
    // The same built and loaded grid goes through both modes, so the boxes have to follow the
    // switch without a second build.
    grid.setCareerMode(career);
    frame_.drawPasses(root);
    // A fatal failure inside the helper returns only from the helper. The wrapper stops this test
    // too, before pixels are read from a picture that was not taken.
    ASSERT_NO_FATAL_FAILURE(grab());
    if (career) {
      EXPECT_TRUE(frame_.save("character_grid_career.png"));
    }
    for (int row = 0; row < 2; ++row) {
      SCOPED_TRACE(row);
      // Measured after drawing, so the boxes are those of the frame just grabbed. In the career
      // column 0 is hidden, which makes column 1 the first shown cell.
      const test_support::ScreenBox first = test_support::ScreenBoxOf(grid.cell(row, career ? 1 : 0));
      const test_support::ScreenBox last = test_support::ScreenBoxOf(grid.cell(row, 10));
      // In the strip above the cells the box shows lighter than the band.
      const int y = int(first.top) - 2;
      auto light = [&](int x) { return test_support::Green(at(x, y)); };
      // The reference is taken at the same height, far left of the grid's edge at 70, so a ground
      // that changes from top to bottom does not disturb the comparison. Inside a box the green
      // must exceed it by more than 8; outside it may differ by 4 at most.
      const int band = light(8);
      EXPECT_GT(light(int(first.left) + 4), band + 8) << "the box at the first cell";
      EXPECT_GT(light(int(last.right) - 4), band + 8) << "the box at the last cell";
      EXPECT_LE(std::abs(light(int(first.left) - 12) - band), 4) << "no box well left of the first cell";
      EXPECT_LE(std::abs(light(int(last.right) + 12) - band), 4) << "no box well right of the last cell";
    }
  }
  // The grid is declared after the root and is therefore destroyed first. Taking it out here
  // leaves the root no pointer to a dead child.
  root.removeChild(&grid);
  grid.release();
}

// The keyboard edits target_ in place, so the tests read the typed name from that label and not
// from the keyboard.
class Keyboard : public SetupWidgets {
 protected:
  void SetUp() override {
    SetupWidgets::SetUp();
    // A skip or fatal failure in the base set-up returns only from the base function, so it is
    // checked again before its renderer is used.
    if (IsSkipped() || HasFatalFailure()) return;
    target_.bind(&renderer_, u"Player", 50);
    target_.setScale(0.16f);  // as the join panel's slot box shows it
    target_.setRect(0, 0, 0, 0);
    parent_.setRect(0, 0, kW, kH);
    ASSERT_EQ(parent_.addChild(&target_), 0);
    parent_.layout();
    target_.layout();
    keyboard_.setup(50, &target_, 0.2f, &owner_);
    keyboard_.show();
  }
  // One call is one frame with one key down on a fresh input, so calling it in a loop means
  // separate presses and not a held key.
  void press(Key key) {
    ScriptedMenuInput in;
    in.*key = true;
    keyboard_.handleInput(in);
  }
  // The length comes from count(), so the text is right without relying on a terminator.
  std::u16string text() const { return std::u16string(target_.characters(), std::size_t(target_.count())); }
  // To key k of rows 0..5 from wherever the cursor is.
  void goTo(int row, int column) {
    while (keyboard_.keyRow() > row) press(&ScriptedMenuInput::up);
    while (keyboard_.keyRow() < row) press(&ScriptedMenuInput::down);
    while (keyboard_.keyColumn() > column) press(&ScriptedMenuInput::left);
    while (keyboard_.keyColumn() < column) press(&ScriptedMenuInput::right);
  }

  ui::MenuPanel parent_;
  ui::OwnedTextLabel target_;
  NameKeyboard keyboard_;
  Owner owner_;
  static constexpr int kW = setup_test::kW, kH = setup_test::kH;
};

TEST_F(Keyboard, TheCursorWalksTheRowsAndFromTheLastLetterDownToTheSetKey) {
  EXPECT_TRUE(keyboard_.key(0).highlighted());
  goTo(5, 8);
  // Six rows of nine keys: row 5, column 8 is 5 * 9 + 8 = 53. The bottom row follows with 54 to
  // 56.
  EXPECT_EQ(keyboard_.keyIndex(), 53);
  press(&ScriptedMenuInput::down);
  EXPECT_EQ(keyboard_.keyRow(), 6);
  EXPECT_EQ(keyboard_.keyColumn(), 2);
  EXPECT_EQ(keyboard_.keyIndex(), 56);
  EXPECT_TRUE(keyboard_.key(56).highlighted());
  EXPECT_FALSE(keyboard_.key(53).highlighted());
  press(&ScriptedMenuInput::right);
  EXPECT_EQ(keyboard_.keyColumn(), 2) << "the bottom row has three keys";
  press(&ScriptedMenuInput::down);
  EXPECT_EQ(keyboard_.keyRow(), 6);
  // Going up keeps column 2 and does not return to column 8: the cursor lands on 47, and one step
  // right makes it 48.
  press(&ScriptedMenuInput::up);
  press(&ScriptedMenuInput::right);
  EXPECT_EQ(keyboard_.keyIndex(), 48);
  goTo(0, 0);
  // In the top left corner neither key wraps round to the far side.
  press(&ScriptedMenuInput::left);
  press(&ScriptedMenuInput::up);
  EXPECT_EQ(keyboard_.keyIndex(), 0);
}

TEST_F(Keyboard, TheFirstKeyEmptiesTheNameDeleteAndTheSetSwitchOncePerPress) {
  // a letter replaces the default name
  goTo(0, 1);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(text(), u"B");
  // Key 3 * 9 + 4 = 31 is "e": the capitals take 0 to 25, "." is 26 and the small letters start at
  // 27. Only the first key replaced the name, this one appends.
  goTo(3, 4);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(text(), u"Be");
  // DEL, the set switch and back
  goTo(5, 8);
  // Down from column 8 reaches the set key, 56, and one step left from there is DEL, 55.
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::left);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(text(), u"B");
  press(&ScriptedMenuInput::right);
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(keyboard_.special());
  EXPECT_EQ(std::u16string(keyboard_.key(56).caption().characters(), std::size_t(keyboard_.key(56).caption().count())),
            u"NORMAL");
  // The switch changes the captions in place; key 1 keeps its index and now types another
  // character.
  EXPECT_EQ(keyboard_.key(1).caption().characters()[0], u'\u00C1');
  goTo(3, 8);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(text(), u"B\u00E8");
  goTo(5, 8);
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::confirm);
  EXPECT_FALSE(keyboard_.special()) << "a second press switches back";
  press(&ScriptedMenuInput::back);
  EXPECT_EQ(owner_.done, 1);
  EXPECT_EQ(text(), u"B\u00E8") << "back keeps what was typed";
  // "END" first leaves the name empty
  target_.setText(u"Player");
  // Showing the keyboard again returns it to the normal set and makes the next key the first one
  // again. END, pressed with nothing typed, therefore empties "Player".
  keyboard_.show();
  EXPECT_FALSE(keyboard_.special());
  goTo(5, 0);
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(owner_.done, 2);
  EXPECT_EQ(text(), u"");
}

TEST_F(Keyboard, ReopenedAfterEndTheCursorIsOnTheFirstLetter) {
  goTo(5, 0);
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::confirm);  // END
  ASSERT_EQ(owner_.done, 1);
  // END with nothing typed has emptied the label, so the default name is put back before the
  // keyboard reopens.
  target_.setText(u"Player");
  keyboard_.show();
  EXPECT_EQ(keyboard_.keyIndex(), 0);
  EXPECT_TRUE(keyboard_.key(0).highlighted());
  // The highlight has to leave END, key 54, together with the cursor, or two keys would look
  // chosen.
  EXPECT_FALSE(keyboard_.key(54).highlighted());
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(text(), u"A") << "the first confirm types a letter rather than ending an empty name";
  EXPECT_EQ(owner_.done, 1);
}

TEST_F(Keyboard, TypingStopsAtThirtyUnitsOrTheLabelsWidth) {
  // Characters narrow enough that far more than thirty fit the width: the
  // name still takes thirty, as many as the commit keeps.
  target_.setScale(0.08f);
  target_.layout();
  goTo(2, 8);  // "."
  // The first press replaces "Player", so the count starts from nothing and ten of the forty
  // presses are refused.
  for (int i = 0; i < 40; ++i) press(&ScriptedMenuInput::confirm);
  // A width still under its limit proves that the unit count ended the typing.
  EXPECT_LT(target_.textWidth(), NameKeyboard::kMaxWidth);
  EXPECT_EQ(target_.count(), NameKeyboard::kMaxUnits);
  // wide ones stop at the width first
  target_.setScale(0.16f);
  target_.layout();
  // Makes the first "M" replace the dots. Without it the label would still be full at thirty units
  // and take nothing.
  keyboard_.show();
  goTo(1, 3);  // "M"
  for (int i = 0; i < 40; ++i) press(&ScriptedMenuInput::confirm);
  // The width has reached or passed its limit when typing stops, so the last character may stick
  // out beyond kMaxWidth.
  EXPECT_GE(target_.textWidth(), NameKeyboard::kMaxWidth);
  EXPECT_LT(target_.count(), NameKeyboard::kMaxUnits);
}

// The page hears the panel as its parent, through addChild() and without setListener().
class Panel : public SetupWidgets {
 protected:
  void SetUp() override {
    SetupWidgets::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    page_.setRect(0, 0, setup_test::kW, setup_test::kH);
    panel_.setRect(70, 60, 237, 240);
    ASSERT_EQ(panel_.build(), 0);
    ASSERT_EQ(panel_.load(), 0);
    ASSERT_EQ(page_.addChild(&panel_), 0);
  }
  void TearDown() override {
    if (!IsSkipped()) panel_.release();
    SetupWidgets::TearDown();
  }
  void press(Key key) {
    ScriptedMenuInput in;
    in.*key = true;
    // Dispatched rather than handled by the panel directly, so that in name entry the key reaches
    // the keyboard inside it.
    panel_.dispatchInput(in);
  }
  Listener page_;
  JoinPanel panel_;
};

// The text box is drawn as tall whichever of the build and the load came
// last (the front end loads first, these tests build first), and holds the
// name keyboard and its own caption: built first, it was 48 units shorter.
TEST_F(Panel, TheTextBoxHoldsTheKeyboardAndItsCaptionInEitherOrder) {
  JoinPanel loadedFirst;
  loadedFirst.setRect(70, 60, 237, 240);
  ASSERT_EQ(loadedFirst.load(), 0);
  ASSERT_EQ(loadedFirst.build(), 0);
  for (JoinPanel* panel : {&panel_, &loadedFirst}) {
    SCOPED_TRACE(panel == &panel_ ? "built first" : "loaded first");
    ui::SelectBar& box = panel->textBox();
    float drawn = 0.0f;
    // The bar is drawn as three pieces, so their sum is the height on screen: a middle of 166
    // between two ends.
    for (int i = 0; i < 3; ++i) drawn += box.fill().pieceHeight(i);
    EXPECT_FLOAT_EQ(drawn, 166.0f + 2.0f * ui::SelectBar::kEndHeight);
    const float bottom = box.rect().y + drawn;
    const ui::WidgetRect& keys = panel->keyboard().rect();
    EXPECT_LE(keys.y + keys.height, bottom) << "the keyboard";
    // The caption row's rect is relative to the box, hence the added box.rect().y; the keyboard's
    // rect is compared as it is, in the panel's own coordinates.
    EXPECT_LE(box.rect().y + box.captionRow().rect().y + box.captionRow().rect().height, bottom) << "the caption";
    EXPECT_GE(box.rect().y + box.captionRow().rect().y, bottom - ui::SelectBar::kEndHeight) << "on the bottom piece";
  }
  loadedFirst.release();
}

TEST_F(Panel, OutfitsWrapBothWaysAndEachChangeIsReported) {
  panel_.setOutfit(15);
  press(&ScriptedMenuInput::right);
  EXPECT_EQ(panel_.outfit(), 0);
  // A single code after setOutfit() and one press: setting the outfit from code reports nothing,
  // only the player's change does.
  EXPECT_EQ(page_.codes, std::vector<std::int32_t>{ui::kEventValueChanged});
  press(&ScriptedMenuInput::left);
  EXPECT_EQ(panel_.outfit(), 15);
  press(&ScriptedMenuInput::confirm);
  press(&ScriptedMenuInput::back);
  EXPECT_EQ(page_.codes, (std::vector<std::int32_t>{ui::kEventValueChanged, ui::kEventValueChanged, ui::kEventForward,
                                                    ui::kEventBack}));
}

TEST_F(Panel, NameEntryIsOfferedToHumansOnlyAndEndsWithTheNameReported) {
  ScriptedMenuInput spin;
  spin.spin = true;
  panel_.nameEntryAllowed = false;
  panel_.dispatchInput(spin);
  EXPECT_EQ(panel_.mode(), JoinPanel::kLooks) << "no name entry for the computer";
  panel_.nameEntryAllowed = true;
  panel_.dispatchInput(spin);
  ASSERT_EQ(panel_.mode(), JoinPanel::kNameEntry);
  EXPECT_TRUE(panel_.keyboard().isActive());
  // the first key replaces "Player"; END reports the name
  press(&ScriptedMenuInput::confirm);
  // Returns the cursor to the first letter, from which six steps down reach END, and lets END
  // empty the name although "A" was just typed.
  panel_.keyboard().show();
  for (int i = 0; i < 6; ++i) press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(panel_.mode(), JoinPanel::kLooks);
  EXPECT_EQ(page_.codes.back(), ui::kEventPageSpecific);
  char16_t name[64];
  panel_.copyName(name, 64);
  EXPECT_EQ(std::u16string(name), u"");
  panel_.setName(u"Ann", 3);
  // Room for three units holds "An" and the terminator.
  panel_.copyName(name, 3);
  EXPECT_EQ(std::u16string(name), u"An") << "capacity - 1 units";
}

TEST_F(Panel, NoMemoryUnitPlayerRefusesTheChooserAndTheHardDiskOneOpens) {
  ASSERT_EQ(saves_.beginAccess(), 0);
  // A refused mode returns -1 and leaves the panel in the mode it had.
  EXPECT_EQ(panel_.setMode(JoinPanel::kMemoryUnitChooser), -1);
  EXPECT_EQ(panel_.mode(), JoinPanel::kLooks);
  EXPECT_EQ(panel_.setMode(JoinPanel::kHardDiskChooser), 0);
  EXPECT_TRUE(panel_.hardDiskChooser().isVisible());
  EXPECT_TRUE(panel_.hardDiskChooser().list().isActive());
  // back out of the chooser: the cell again, and back reported
  ScriptedMenuInput back;
  back.back = true;
  panel_.dispatchInput(back);
  // Backing out does not lead to kLooks, where the panel started, but to the cell that belongs to
  // the chooser.
  EXPECT_EQ(panel_.mode(), JoinPanel::kOnHardDiskCell);
  EXPECT_EQ(page_.codes.back(), ui::kEventBack);
  EXPECT_FALSE(panel_.hardDiskChooser().isVisible());
  ASSERT_EQ(saves_.endAccess(), 0);
}

TEST_F(SetupWidgets, EachPreviewRectRegistersItsViewportAndOnlyTheNamedOneDraws) {
  ui::MenuPanel root;
  root.setRect(0, 0, setup_test::kW, setup_test::kH);
  root.layout();
  PlayerPreviewBox box;
  ASSERT_EQ(root.addChild(&box), 0);
  const struct {
    float x;
    int a, b;
  } table[] = {{314, 1, -1}, {188, 2, -1}, {213, 3, -1}, {212, 4, -1}, {448, -1, 1}, {100, -1, -1}};
  for (const auto& row : table) {
    // Cleared before each rect, so a number left by the previous one cannot pass for a new
    // registration.
    previewRegistrationA = previewRegistrationB = -1;
    box.setRect(row.x, 222, 100, 100);
    box.layout();
    box.draw();
    EXPECT_EQ(previewRegistrationA, row.a) << row.x;
    EXPECT_EQ(previewRegistrationB, row.b) << row.x;
    // The box has a registration exactly when one of the two numbers was set; x = 100 matches no
    // viewport and must leave it null, even though the same box had one at 448.
    EXPECT_EQ(box.registration() == nullptr, row.a == -1 && row.b == -1) << row.x;
  }
}

}  // namespace
