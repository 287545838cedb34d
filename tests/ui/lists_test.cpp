// Scroll lists, tab strips and popups under scripted menu input: the focus
// and window of a list (plain, animated, view-only, without rows or window),
// its arrows, select mode and drawing flags; tabs browsed, drawn in order and
// refused when the pages do not match; the popups' layout and answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/entry_fakes.h"
#include "ui/easing.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/tabs.h"

namespace {

using entrytest::Cues;
using entrytest::EventLog;

// Records its draws into a log shared by several images.
struct LoggedImage : ui::MenuImage {
  // The log is held by pointer and written on draws, so it must outlive the image. In Lists it is
  // declared before the image vectors and is therefore destroyed after them.
  LoggedImage(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {
    setSourceRect({0, 0, 26, 11});
  }
  // No texture is loaded here, so the image has to report itself valid for widgets that ask before
  // drawing.
  bool isValid() const override { return true; }
  // Drawing leaves a name in the shared log, which gives the order across images, and a rect in
  // this image's own list, which gives the place. Returning 0 reports success, so the drawing goes
  // on to the next widget.
  int draw(const ui::WidgetRect& rect, float, float, std::int32_t, bool) override {
    log_->push_back(name_);
    rects.push_back(rect);
    return 0;
  }
  std::vector<std::string>* log_;
  std::string name_;
  // Rects pile up over the draws and are not cleared with the shared log, so tests read back() for
  // the latest one.
  std::vector<ui::WidgetRect> rects;
};

// Fixture with one list under an event-logging parent. A test adds rows, sends keys with press and
// draws with drawAt, then compares the focus, the parent's events, the cues and the order of image
// names in log.
class Lists : public entrytest::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // The clock is a global that drives pulses and scrolls, so it starts from zero here and does
    // not carry a time over from an earlier test.
    ui::uiClock = 0.0f;
    parent.setRect(0, 0, 640, 480);
    parent.addChild(&list);
    // Both vectors reach their full size before addRows takes the address of an element. Adding
    // images later could move them and leave the rows with dangling pointers.
    for (int i = 0; i < 6; ++i) {
      on.emplace_back(&log, "on" + std::to_string(i));
      off.emplace_back(&log, "off" + std::to_string(i));
    }
  }
  // Rows 20 units high with their own images.
  void addRows(int n) {
    // At most six rows, the size of rows, on and off. Row i draws "on" plus i or "off" plus i, so
    // a log entry tells both the row and its state.
    for (int i = 0; i < n; ++i) {
      rows[i].setRect(0, 0, 200, 20);
      rows[i].setImages(&on[i], &off[i]);
      ASSERT_EQ(list.addChild(&rows[i]), 0);
    }
  }
  // Takes a pointer to the key's flag, so tests can keep keys in tables. The list gets the input
  // directly rather than through the parent; nextFrame then ends the frame, so that the key does
  // not count again in the next press.
  void press(bool test_support::ScriptedMenuInput::*key) {
    in.*key = true;
    list.dispatchInput(in);
    in.nextFrame();
  }
  // Runs the normal pass only. Arrows and tabs appear in the overlay pass, which a test has to run
  // itself with drawOverlayTree.
  void drawAt(float clock) {
    ui::uiClock = clock;
    parent.drawTree();
  }
  // Gives the index of the one active row, -1 if there is none and -2 if there are several. With
  // rows 0 and 1 active, found goes from 0 to -2 and stays there, so a comparison with a real
  // index fails.
  int activeRow() const {
    int found = -1;
    for (int i = 0; i < list.childCount(); ++i)
      if (list.child(i)->isActive()) found = found == -1 ? i : -2;
    return found;
  }

  EventLog parent;
  ui::ScrollList list;
  ui::ListItem rows[6];
  std::vector<std::string> log;
  std::vector<LoggedImage> on, off;
  test_support::ScriptedMenuInput in;
  using In = test_support::ScriptedMenuInput;
};

// The window slides just far enough to keep the focus in view, and the focus stops at both ends
// without wrapping.
TEST_F(Lists, DownAndUpMoveTheFocusThroughAWindowOfThree) {
  addRows(5);
  list.setWindow(3);
  list.activate();
  ASSERT_EQ(activeRow(), 0);
  // Each step builds on the one before. Down from row 2 puts the focus on 3, outside rows 0 to 2,
  // so first becomes 1. Up from 3 to 2 leaves first at 2, because row 2 is still the top row in
  // view; the next up, to row 1, pulls first along. A press at either end changes nothing and
  // makes no sound.
  const struct {
    bool In::*key;
    int focus, first;
    bool sound;
  } steps[] = {
      {&In::down, 1, 0, true},  {&In::down, 2, 0, true}, {&In::down, 3, 1, true}, {&In::down, 4, 2, true},
      {&In::down, 4, 2, false}, {&In::up, 3, 2, true},   {&In::up, 2, 2, true},   {&In::up, 1, 1, true},
      {&In::up, 0, 0, true},    {&In::up, 0, 0, false},
  };
  int n = 0;
  for (const auto& s : steps) {
    // Cleared on each step, so the comparison below also catches a sound played twice.
    Cues().clear();
    press(s.key);
    EXPECT_EQ(list.focus(), s.focus) << "step " << n;
    EXPECT_EQ(list.first(), s.first) << "step " << n;
    EXPECT_EQ(activeRow(), s.focus) << "step " << n;
    EXPECT_EQ(Cues(), s.sound ? std::vector<std::uint32_t>{ui::kSoundMove} : std::vector<std::uint32_t>{})
        << "step " << n;
    ++n;
  }
  // focusChild brings a row into view from either side; a stranger changes nothing.
  list.focusChild(&rows[3]);
  // The window was at rows 0 to 2, and the smallest shift that shows row 3 is first = 1.
  EXPECT_EQ(list.focus(), 3);
  EXPECT_EQ(list.first(), 1);
  list.focusChild(&rows[0]);
  EXPECT_EQ(list.first(), 0);
  // This item was never added to the list, so the focus must stay on row 0, where the call before
  // put it.
  ui::ListItem stranger;
  list.focusChild(&stranger);
  EXPECT_EQ(list.focus(), 0);
  // Null is a valid argument here: it leaves the list without an active row.
  list.focusChild(nullptr);
  EXPECT_EQ(activeRow(), -1);
}

TEST_F(Lists, ConfirmReportsAListRowAndBackLeavesOrReports) {
  addRows(3);
  // The parent is made active as well, because the last part checks that leaving the list also
  // deactivates its parent.
  parent.activate();
  list.activate();
  // Moves to row 1, so that the checks below cannot pass merely because row 0 is the default.
  press(&In::down);
  parent.events.clear();
  Cues().clear();
  press(&In::confirm);
  // The row answers first (it is active, and its event stays with the list),
  // then the list reports the row.
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventRowChosen});
  // One accept cue for the whole confirm, although both the row and the list act on it.
  EXPECT_EQ(Cues(), std::vector<std::uint32_t>{ui::kSoundAccept});
  EXPECT_TRUE(rows[1].isSelected());
  EXPECT_TRUE(rows[1].isActive());

  // With backReports set, back turns into an event for the owner to act on, and both the list and
  // its parent stay active.
  list.backReports = true;
  parent.events.clear();
  press(&In::back);
  EXPECT_EQ(parent.codes().back(), ui::kEventListBack);
  EXPECT_TRUE(list.isActive());
  EXPECT_TRUE(parent.isActive());
  // Without the flag the list handles back itself, and the deactivation reaches the parent too.
  list.backReports = false;
  press(&In::back);
  EXPECT_FALSE(list.isActive());
  EXPECT_FALSE(parent.isActive());
}

// An empty list can still be activated. Moving and confirming must leave focus and first at 0
// instead of stepping to a row that does not exist.
TEST_F(Lists, WithoutRowsOnlyBackDoesAnything) {
  list.setWindow(3);
  parent.activate();
  list.activate();
  EXPECT_TRUE(list.isActive());
  for (bool In::*key : {&In::down, &In::up, &In::confirm}) {
    Cues().clear();
    press(key);
    EXPECT_EQ(list.focus(), 0);
    EXPECT_EQ(list.first(), 0);
    EXPECT_TRUE(Cues().empty());
    EXPECT_TRUE(parent.events.empty());
  }
  // Having nothing to draw counts as success in both passes; an error here would be passed up
  // through the parent's drawing.
  EXPECT_EQ(parent.drawTree(), 0);
  EXPECT_EQ(list.drawOverlayTree(), 0);
  press(&In::back);
  EXPECT_FALSE(list.isActive());
}

// With no window set, the whole column is in view: first stays 0 wherever the focus goes, and no
// arrow is needed.
TEST_F(Lists, WithoutAWindowEveryRowIsPlacedAndNoneScrolls) {
  addRows(6);
  list.setGap(5);
  LoggedImage up(&log, "up"), down(&log, "down");
  list.setArrowImages(&up, &down);
  list.activate();
  // The last row is the hardest case, since with a window it would force a scroll.
  list.focusChild(&rows[5]);
  EXPECT_EQ(list.first(), 0);
  // Five presses take the focus from row 5 back to row 0.
  for (int i = 0; i < 5; ++i) press(&In::up);
  EXPECT_EQ(list.focus(), 0);
  EXPECT_EQ(list.first(), 0);
  log.clear();
  drawAt(1.0f);
  list.drawOverlayTree();
  // Rows are 20 high with a gap of 5, so they lie 25 apart; row 3, for example, starts at 75.
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(rows[i].rect().y, 25.0f * i) << i;
  EXPECT_EQ(std::count(log.begin(), log.end(), "up") + std::count(log.begin(), log.end(), "down"), 0);
}

TEST_F(Lists, ArrowsShowOnlyWhileRowsLieBeyondTheWindow) {
  addRows(5);
  list.setWindow(3);
  list.arrowInFlow = false;
  // The values are the arrows' x, the up arrow's y and the down arrow's distance below the rows.
  // Images receive y negated, so the offset of -15 arrives at the up image as 15.
  list.setArrowOffsets({90, -15, 5});
  LoggedImage up(&log, "up"), down(&log, "down");
  list.setArrowImages(&up, &down);
  list.activate();
  // Five rows in a window of three. Focus 0 shows rows 0 to 2, with more below; focus 3 shows 1 to
  // 3, with a row hidden on each side; focus 4 shows 2 to 4, with nothing left below. The cases
  // run in this order because the window depends on where it was before.
  const struct {
    int focus;
    bool up, down;
  } cases[] = {{0, false, true}, {3, true, true}, {4, true, false}};
  for (const auto& c : cases) {
    list.focusChild(&rows[c.focus]);
    log.clear();
    drawAt(0.0f);  // no pulse at clock 0
    list.drawOverlayTree();
    EXPECT_EQ(std::count(log.begin(), log.end(), "up"), c.up ? 1 : 0) << c.focus;
    EXPECT_EQ(std::count(log.begin(), log.end(), "down"), c.down ? 1 : 0) << c.focus;
  }
  // The down arrow sits under the last row in view; the up arrow at its offset.
  ASSERT_FALSE(up.rects.empty());
  EXPECT_FLOAT_EQ(up.rects.back().x, 90.0f);
  EXPECT_FLOAT_EQ(up.rects.back().y, 15.0f);
  ASSERT_FALSE(down.rects.empty());
  // Three rows of 20 plus a gap of 10 take 90 units, and the offset of 5 makes 95, negated for the
  // image.
  EXPECT_FLOAT_EQ(down.rects.back().y, -(3 * 30.0f + 5.0f));
  // An active list's arrows pulse: 5 sin(8 t).
  list.focusChild(&rows[3]);
  // At clock 0.2 the sine's argument is 8 * 0.2 = 1.6, close to its peak, so the arrow has moved
  // by almost the full 5 units.
  drawAt(0.2f);
  list.drawOverlayTree();
  EXPECT_NEAR(up.rects.back().y, 15.0f - 5.0f * std::sin(1.6f), 1e-3);
  EXPECT_EQ(list.upArrow().parent(), nullptr) << "appended for the drawing only";
}

// In an animated list a move that shifts the window does not take effect at once. The new focus is
// held back until the scroll has run its course on the clock, and keys pressed meanwhile are
// dropped.
TEST_F(Lists, AnAnimatedListIgnoresInputWhileItScrollsThenTakesThePendingFocus) {
  addRows(5);
  list.setWindow(3);
  list.animated = true;
  list.activate();
  // These two moves stay inside the window, so they need no scroll and take effect immediately.
  press(&In::down);
  press(&In::down);
  ASSERT_EQ(list.focus(), 2);
  // Sets the clock before the next press, since the scroll is timed from that moment: it is half
  // done at 1.05 and over by 1.11.
  drawAt(1.0f);
  ui::uiClock = 1.0f;
  press(&In::down);
  EXPECT_TRUE(list.isScrolling());
  EXPECT_EQ(list.focus(), 2) << "applied when the scroll ends";
  // Both keys fall within the scroll. If they were queued or applied, the focus would not simply
  // end on row 3 with first at 1.
  press(&In::up);
  press(&In::down);
  drawAt(1.05f);
  EXPECT_TRUE(list.isScrolling());
  // Half way, the column starts half a row higher (row height 20, gap 10),
  // below the up arrow's place (no image: the gap alone).
  EXPECT_NEAR(rows[0].rect().y, -5.0f, 0.5f);
  // Row 1 follows one row and one gap later: -5 + 30 = 25. The rows move as one column.
  EXPECT_NEAR(rows[1].rect().y, 25.0f, 0.5f);
  // Drawing past the end of the scroll is what settles it: the pending focus and the new first row
  // are in place afterwards.
  drawAt(1.11f);
  EXPECT_FALSE(list.isScrolling());
  EXPECT_EQ(list.focus(), 3);
  EXPECT_EQ(list.first(), 1);
  EXPECT_EQ(activeRow(), 3);
  press(&In::up);
  EXPECT_EQ(list.focus(), 2) << "input again after the scroll";
}

// With viewOnly set, down moves the window rather than the focus, so long content can be read
// without choosing a row.
TEST_F(Lists, AViewOnlyListScrollsItsWindowWithTheFocusOnTheFirstRow) {
  addRows(5);
  list.setWindow(3);
  list.animated = true;
  list.viewOnly = true;
  parent.activate();
  list.activate();
  float clock = 0.0f;
  // Five rows in a window of three leave 5 - 3 = 2 as the largest first row, so the third press
  // has nowhere to go.
  for (int expectedFirst : {1, 2, 2}) {
    ui::uiClock = clock;
    press(&In::down);
    // Each press is followed by a draw 0.11 later, which lets its scroll finish; the next press
    // comes at 0.2 and is therefore not ignored.
    drawAt(clock + 0.11f);
    clock += 0.2f;
    EXPECT_EQ(list.first(), expectedFirst);
    EXPECT_EQ(list.focus(), 0);
  }
  parent.events.clear();
  press(&In::confirm);
  EXPECT_EQ(list.focus(), 0);
  EXPECT_TRUE(std::find(parent.codes().begin(), parent.codes().end(), ui::kEventRowChosen) == parent.codes().end());
}

TEST_F(Lists, SelectModeDimFocusPlainWhenInactiveAndHighlight) {
  addRows(3);
  list.selectMode = true;
  list.dimFocus = true;
  list.activate();
  // Select mode: the first row is activated by the list's activation and
  // input then goes to it, not to the list; moving selects instead.
  rows[0].deactivate();
  // Puts the list in the state that browsing in select mode needs: row 0 selected but not active,
  // so the list and not the row gets the next key.
  rows[0].select();
  press(&In::down);
  EXPECT_FALSE(rows[0].isSelected());
  EXPECT_TRUE(rows[1].isSelected());
  EXPECT_FALSE(rows[1].isActive());
  EXPECT_FLOAT_EQ(rows[0].alpha(), 1.0f);
  // dimFocus lowers the alpha of the selected row alone; the row just left is back at full alpha.
  EXPECT_FLOAT_EQ(rows[1].alpha(), 0.8f);
  press(&In::confirm);
  EXPECT_TRUE(rows[1].isSelected());
  EXPECT_FALSE(rows[1].isActive()) << "confirm selects without activating";

  // Active with highlight: the highlight is drawn over the selected row.
  LoggedImage glow(&log, "glow");
  list.highlight().setImage(&glow);
  list.highlightSelected = true;
  log.clear();
  drawAt(0.0f);
  // The highlight comes straight after its row and before the next one, so it covers the selected
  // row but not the rows that follow.
  EXPECT_EQ(log, (std::vector<std::string>{"off0", "on1", "glow", "off2"}));
  EXPECT_EQ(list.highlight().parent(), nullptr);
  // Inactive: drawn plain, and still selected afterwards.
  list.deactivate();
  log.clear();
  drawAt(0.0f);
  // The selected row uses its off image for this drawing only, and no highlight appears.
  EXPECT_EQ(log, (std::vector<std::string>{"off0", "off1", "off2"}));
  EXPECT_TRUE(rows[1].isSelected());
  // With the flag off, the selected row keeps its on image while the list is inactive. The
  // highlight stays away, as it belongs to an active list.
  list.plainWhenInactive = false;
  log.clear();
  drawAt(0.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"off0", "on1", "off2"}));
}

// ---------------------------------------------------------------------------------------------

class Tabs : public Lists {
 protected:
  // Takes up to six tabs and four pages, the sizes of the arrays. The two counts may differ on
  // purpose, for the test of a strip that does not match its pages.
  void build(int tabCount, int pageCount) {
    tabs.setRect(0, 0, 600, 40);
    for (int i = 0; i < tabCount; ++i) {
      tab[i].setRect(0, 0, 120, 30);
      tab[i].setImages(&on[i], &off[i]);
      ASSERT_EQ(tabs.addChild(&tab[i]), 0);
    }
    ASSERT_EQ(box.addChild(&tabs), 0);
    for (int i = 0; i < pageCount; ++i) ASSERT_EQ(box.addChild(&pages[i]), 0);
    // Detaches the list that the base fixture added, so the parent routes input and drawing to the
    // container alone.
    parent.removeChild(&list);
    ASSERT_EQ(parent.addChild(&box), 0);
    parent.activate();
    box.activate();
  }
  // Unlike press, this sends the key through the parent, so it reaches whichever child is active:
  // the container while browsing, the page once it is open.
  void frame(bool In::*key) {
    in.*key = true;
    parent.dispatchInput(in);
    in.nextFrame();
  }
  ui::TabSelector tabs;
  ui::ToggleItem tab[6];
  ui::TabContainer box;
  ui::MenuPage pages[4];
};

TEST_F(Tabs, LeftAndRightStopAtTheEndsConfirmOpensThePageBackLeaves) {
  build(3, 3);
  const struct {
    bool In::*key;
    int index;
    bool sound;
  } steps[] = {{&In::left, 0, false},
               {&In::right, 1, true},
               {&In::right, 2, true},
               {&In::right, 2, false},
               {&In::left, 1, true}};
  // The index stops at 0 and 2 without wrapping, and a press that changes nothing is silent.
  for (const auto& s : steps) {
    Cues().clear();
    frame(s.key);
    EXPECT_EQ(tabs.index(), s.index);
    EXPECT_EQ(Cues().empty(), !s.sound);
  }
  frame(&In::confirm);
  EXPECT_TRUE(pages[1].isActive());
  frame(&In::right);
  EXPECT_EQ(tabs.index(), 1) << "the page has the input now";
  parent.events.clear();
  pages[1].deactivate();
  pages[0].activate();  // not the current one: back must still clear it
  pages[0].deactivate();
  frame(&In::back);
  EXPECT_FALSE(box.isActive());
  for (auto& p : pages) EXPECT_FALSE(p.isActive());
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventBack});
}

// Back leaves the whole strip: whatever page or selector its owner had
// activated is inactive afterwards, so none of them takes input on return.
TEST_F(Tabs, BackDeactivatesEveryChildStillActive) {
  build(3, 3);
  // The selector and three pages are active at once, so back has to clear every child and not stop
  // at the first active one.
  tabs.activate();
  for (int i = 0; i < 3; ++i) pages[i].activate();
  parent.events.clear();
  Cues().clear();
  in.back = true;
  // Calls the container's own handler. Through dispatchInput an active child would get the key in
  // its place.
  box.handleInput(in);
  in.nextFrame();
  EXPECT_FALSE(box.isActive());
  EXPECT_FALSE(tabs.isActive());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pages[i].isActive()) << i;
  // Four children are switched off, yet the owner hears of back just once.
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventBack});
  EXPECT_FALSE(Cues().empty());
}

TEST_F(Tabs, DrawnFromTheFarEndsTowardsTheCurrentTabWhichComesLast) {
  build(4, 4);
  tabs.setIndex(1);
  // Valid indices are 0 to 3. A refused index leaves the current tab at 1, as the drawing below
  // shows.
  EXPECT_EQ(tabs.setIndex(4), -1);
  EXPECT_EQ(tabs.setIndex(-1), -1);
  log.clear();
  EXPECT_EQ(parent.drawTree(), 0);
  EXPECT_TRUE(log.empty()) << "the tabs draw in the overlay pass only";
  EXPECT_EQ(parent.drawOverlayTree(), 0);
  // Tab 3 is two places from the current tab 1, and tabs 0 and 2 are one place away. Drawing the
  // nearer ones later puts them over their neighbours, with the current tab on top.
  EXPECT_EQ(log, (std::vector<std::string>{"off3", "off0", "off2", "on1"}));
  // Right-aligned, each overlapping its right neighbour by 40.
  EXPECT_FLOAT_EQ(tab[3].rect().x, 480.0f);
  EXPECT_FLOAT_EQ(tab[2].rect().x, 400.0f);
  EXPECT_FLOAT_EQ(tab[0].rect().x, 240.0f);
  EXPECT_FLOAT_EQ(tab[0].rect().y, 10.0f);
  // Browsing: the current caption pulses (never black) and gets its colour back.
  tab[1].setColour(0x123456);
  ui::uiClock = 0.0f;
  // Drawing the container decides whether the strip pulses and which page shows, so it has to come
  // before these checks.
  EXPECT_EQ(box.drawTree(), 0);
  EXPECT_TRUE(tabs.pulses());
  tabs.drawOverlayTree();
  EXPECT_EQ(tab[1].colour(), 0x123456u);
  // The current page shows, the others hide.
  EXPECT_TRUE(pages[1].isVisible());
  EXPECT_FALSE(pages[0].isVisible());
  pages[1].activate();
  box.drawTree();
  EXPECT_FALSE(tabs.pulses()) << "a page is open";
  // Selecting the current tab tells the selector every frame.
  EventLog listener;
  tabs.setListener(&listener);
  tabs.drawOverlayTree();
  tabs.drawOverlayTree();
  EXPECT_EQ(listener.codes(), (std::vector<std::int32_t>{ui::kEventFocused, ui::kEventFocused}));
}

// With two tabs and three pages an index could not be paired with a page, so the container ignores
// keys and its drawing fails instead of showing part of itself.
TEST_F(Tabs, TwoTabsAndThreePagesRefuseInputAndDrawing) {
  build(2, 3);
  Cues().clear();
  frame(&In::right);
  frame(&In::confirm);
  EXPECT_EQ(tabs.index(), 0);
  EXPECT_TRUE(Cues().empty());
  for (auto& p : pages) EXPECT_FALSE(p.isActive());
  log.clear();
  EXPECT_EQ(box.drawTree(), -1);
  EXPECT_TRUE(log.empty());
  // A tab that is not a toggle stops the strip's drawing.
  ui::MenuPanel plain;
  tabs.addChild(&plain);
  EXPECT_EQ(tabs.drawOverlayTree(), -1);
}

// ---------------------------------------------------------------------------------------------

class Popups : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    // Empties the inherited table before filling it, so the popups find just the texts listed here
    // and an id such as 99 is certain to fail.
    table.release();
    ASSERT_EQ(uitest::ReadFrom(uitest::TableBytes({{10, 1, u"Ten"},
                                                   {11, 1, u"Eleven"},
                                                   {12, 1, u"Twelve"},
                                                   {32, 1, u" "},
                                                   {135, 1, u"Yes"},
                                                   {136, 1, u"No"},
                                                   {140, 1, u"OK"}}),
                               [&](BinaryStream* s) { return table.loadFromStream(s); }),
              0);
  }
};

TEST_F(Popups, TheBarsFrameCaptionAndInset) {
  ui::SelectBar bar;
  bar.setRect(0, 0, 256, 60);
  ASSERT_EQ(bar.build(u"Title", u"Caption"), 0);
  EXPECT_FLOAT_EQ(bar.fill().pieceHeight(1), 60.0f);
  EXPECT_FLOAT_EQ(bar.captionRow().rect().y, 84.0f);
  bar.setInset(12);
  // The inset moves the row 12 in from the left and takes 12 off both sides of the width: 256 - 24
  // = 232.
  EXPECT_FLOAT_EQ(bar.captionRow().rect().y, 36.0f);
  EXPECT_FLOAT_EQ(bar.captionRow().rect().x, 12.0f);
  EXPECT_FLOAT_EQ(bar.captionRow().rect().width, 232.0f);
  // A new rect lays the bar out again: the outline follows the height, and the caption goes to 100
  // + 24, just as 60 gave 84 at first.
  bar.setRect(0, 0, 256, 100);
  EXPECT_FLOAT_EQ(bar.outline().pieceHeight(1), 100.0f);
  EXPECT_FLOAT_EQ(bar.captionRow().rect().y, 124.0f);
  EXPECT_EQ(bar.height(), 100);
  // The caption row shows the label by id once asked, the literal again after.
  ASSERT_EQ(bar.setCaptionId(135), 0);
  // captionLabel() returns whichever label the row currently holds, and the row holds one at a
  // time.
  EXPECT_EQ(bar.captionRow().child(0), &bar.captionLabel());
  EXPECT_EQ(bar.captionLabel().length(), 3);
  bar.setCaption(u"Back");
  EXPECT_EQ(bar.captionRow().childCount(), 1);
  // The cast is valid only because setCaption has just put the literal label in place; after
  // setCaptionId the row shows the label by id.
  EXPECT_EQ(static_cast<ui::OwnedTextLabel&>(bar.captionLabel()).count(), 4);
  // The hint shows only when asked.
  bar.draw();
  EXPECT_FALSE(bar.hint().isVisible());
  // Setting the flag alone changes nothing yet; draw() turns it into the hint's visibility.
  bar.showHint = true;
  bar.draw();
  EXPECT_TRUE(bar.hint().isVisible());
  bar.placeHintAt(100);
  EXPECT_FLOAT_EQ(bar.hint().rect().y, 106.0f);
  // Building again lays the bar out afresh, not twice.
  const int children = bar.childCount();
  ASSERT_EQ(bar.build(u"", u""), 0);
  EXPECT_EQ(bar.childCount(), children);
  // Loading needs the shared data path.
  ui::sharedDataPath = nullptr;
  EXPECT_EQ(bar.load(60, false, false, false), -1);
  EXPECT_FALSE(bar.isLoaded());
}

TEST_F(Popups, LayoutOfTwoAndThreeLinesPlacedAbsolutelyForTheOverlay) {
  ui::DialogBox two;
  // The -1 stands for no third line. With two lines the rows are 20 apart at scale 0.2; with
  // three, as below, they close up to 15 apart at scale 0.16.
  ASSERT_EQ(two.setTextIds(10, 11, 12, -1), 0);
  EXPECT_FALSE(two.isRelative());
  EXPECT_FLOAT_EQ(two.rect().x, 192.0f);
  EXPECT_FLOAT_EQ(two.rect().y, 188.0f);
  EXPECT_FLOAT_EQ(two.lineRow(0).rect().y, 30.0f);
  EXPECT_FLOAT_EQ(two.lineRow(1).rect().y, 50.0f);
  EXPECT_FLOAT_EQ(two.line(0).scale(), 0.2f);
  EXPECT_FLOAT_EQ(two.line(1).scale(), 0.2f);
  // An unused row is left out of the box rather than added empty.
  EXPECT_FALSE(two.hasChild(&two.lineRow(2)));
  EXPECT_TRUE(two.overlayPass());
  EXPECT_TRUE(two.captionA().overlayPass());
  EXPECT_EQ(two.symbol().model(), &ui::questModel);
  // In front of the menu camera (z 500, near clip 10).
  EXPECT_LT(two.symbol().depth(), 490.0f);
  EXPECT_GT(two.symbol().depth(), 0.0f);

  ui::MessageBox three;
  ASSERT_EQ(three.setTexts(u"Title", u"one", u"two", u"three"), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(three.lineRow(i).rect().y, 30.0f + 15.0f * i);
    EXPECT_FLOAT_EQ(three.line(i).scale(), 0.16f);
  }
  EXPECT_TRUE(three.hasChild(&three.lineRow(2)));
  EXPECT_EQ(three.symbol().model(), &ui::expoModel);
  EXPECT_LT(three.symbol().depth(), two.symbol().depth()) << "by texts behind by ids";
  // A third layout replaces the first.
  const int children = three.childCount();
  ASSERT_EQ(three.setTexts(u"Title", u"one", u"two", u"three"), 0);
  EXPECT_EQ(three.childCount(), children);
  EXPECT_EQ(two.setTextIds(99, 11, 12, -1), -1) << "an id the table lacks";
}

TEST_F(Popups, AnswersAsEventsWithTheirCuesAndOpeningOnce) {
  ui::MenuPage page;
  ui::DialogBox dialog;
  ASSERT_EQ(dialog.setTextIds(10, 11, 12, -1), 0);
  EventLog listener;
  // The dialog sits inside the page, so its answers are heard by whoever listens to the page.
  page.setListener(&listener);
  ASSERT_EQ(dialog.open(&page), 0);
  ASSERT_EQ(dialog.open(&page), 0);
  EXPECT_EQ(page.childCount(), 1) << "not appended again";
  EXPECT_TRUE(dialog.isActive());
  // The dialog does not close itself on an answer, which is why the second key still reaches it
  // and close() is called explicitly afterwards.
  const struct {
    bool In::*key;
    std::int32_t event;
    std::uint32_t cue;
  } answers[] = {{&In::confirm, ui::kEventAnswerA, ui::kSoundAccept}, {&In::back, ui::kEventAnswerB, ui::kSoundBack}};
  for (const auto& a : answers) {
    listener.events.clear();
    Cues().clear();
    in.*a.key = true;
    page.dispatchInput(in);
    in.nextFrame();
    EXPECT_EQ(listener.codes(), std::vector<std::int32_t>{a.event});
    EXPECT_EQ(Cues(), std::vector<std::uint32_t>{a.cue});
  }
  dialog.close();
  EXPECT_EQ(page.childCount(), 0);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.isActive());

  ui::MessageBox message;
  ASSERT_EQ(message.setTextIds(10, 11, 12, -1), 0);
  ASSERT_EQ(message.open(&page), 0);
  listener.events.clear();
  Cues().clear();
  // A message has nothing to choose, so back and left pass without event or sound, and confirm
  // alone dismisses it.
  for (bool In::*key : {&In::back, &In::left, &In::confirm}) {
    in.*key = true;
    page.dispatchInput(in);
    in.nextFrame();
  }
  EXPECT_EQ(listener.codes(), std::vector<std::int32_t>{ui::kEventMessageDismissed});
  EXPECT_EQ(Cues(), std::vector<std::uint32_t>{ui::kSoundAccept});
  EXPECT_EQ(ui::DialogBox().open(nullptr), -1);
}

}  // namespace
