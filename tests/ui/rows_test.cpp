// Rows, cards and hub buttons under scripted menu input and the UI clock:
// option rows reporting their changes as themselves, pops that start from the
// scale shown, the card's turn, the swinging arrows, the hub button's growth
// and the skill bars' lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/menu/data_paths.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/entry_fakes.h"
#include "ui/easing.h"
#include "ui/widgets/menu_rows.h"

namespace {

using entrytest::Cues;
using entrytest::EventLog;

// Tests here move the clock by hand, draw the tree and read back rects and scales, so no real time
// passes. The two images are built into rows without being loaded, which is enough for checks of
// size and layout.
class Rows : public entrytest::EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // The clock is a global that tests set to fixed times, so it goes back to zero before and
    // after each one. A leftover value would shift the start of the next test's pops.
    ui::uiClock = 0.0f;
  }
  void TearDown() override {
    ui::uiClock = 0.0f;
    EntryTest::TearDown();
  }
  // Delivers the input set so far to one widget, then ends that frame. A press is set again before
  // each call that needs it.
  void frame(ui::MenuWidget& w) {
    w.dispatchInput(in);
    in.nextFrame();
  }
  test_support::ScriptedMenuInput in;
  ui::MenuImage on, off;
};

// Drives either option row: right, right, right (refused at the end), left.
template <typename Row>
void StepThrough(Row& row, std::int32_t first, test_support::ScriptedMenuInput& in, EventLog& parent) {
  // This function sits outside the fixture, so it carries its own version of the fixture's frame
  // step.
  auto frame = [&] {
    row.dispatchInput(in);
    in.nextFrame();
  };
  in.right = true;
  frame();
  EXPECT_EQ(row.value(), first) << "an unselected row ignores directions";
  EXPECT_TRUE(parent.events.empty());

  row.activate();
  ASSERT_TRUE(row.isSelected());
  // Drops whatever activation sent, so the counts below start from zero.
  parent.events.clear();
  struct Step {
    bool right;
    std::int32_t value;
    // A running total, as the log is not cleared between steps. For a range of 3 to 5 the values
    // go 4, 5, 5, 4 and the totals 1, 2, 2, 3: the refused third step repeats both.
    std::size_t events;
  } steps[] = {{true, first + 1, 1}, {true, first + 2, 2}, {true, first + 2, 2}, {false, first + 1, 3}};
  for (const Step& s : steps) {
    // Cleared for every step so that the comparison finds exactly one cue. The refused step plays
    // the move sound as well.
    Cues().clear();
    (s.right ? in.right : in.left) = true;
    frame();
    EXPECT_EQ(row.value(), s.value);
    EXPECT_EQ(parent.events.size(), s.events) << "a refused step sends nothing";
    EXPECT_EQ(Cues(), std::vector<std::uint32_t>{ui::kSoundMove});
  }
  for (const EventLog::Event& e : parent.events) {
    EXPECT_EQ(e.sender, &row) << "the row reports as itself";
    EXPECT_EQ(e.code, ui::kEventValueChanged);
  }
  // Only the confirm's event may be in the log after this, and confirming must leave the value
  // where the last step put it.
  parent.events.clear();
  in.confirm = true;
  frame();
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventChosen});
  EXPECT_EQ(row.value(), first + 1);
}

TEST_F(Rows, OptionRowsSendTheirChangesUpwardsAsThemselves) {
  {
    SCOPED_TRACE("number");
    EventLog parent;
    ui::OptionRow row;
    // The range has to span exactly three values, or the second step right would be refused or the
    // third accepted.
    ASSERT_EQ(row.build(&on, &off, 10, 3, 5), 0);
    ASSERT_EQ(parent.addChild(&row), 0);
    StepThrough(row, 3, in, parent);
  }
  {
    SCOPED_TRACE("text id");
    EventLog parent;
    ui::CompactOptionRow row;
    // Here the range is one of text ids, 10 to 12. StepThrough leaves the row at 11, which is why
    // the spinner then reads Eleven.
    ASSERT_EQ(row.build(&on, &off, 20, 10, 12), 0);
    ASSERT_EQ(parent.addChild(&row), 0);
    StepThrough(row, 10, in, parent);
    EXPECT_EQ(std::u16string(row.spinner().text(), row.spinner().length()), u"Eleven");
    EXPECT_FLOAT_EQ(row.spinner().rect().width, 130.0f);
  }
  ui::OptionRow missing;
  EXPECT_EQ(missing.build(&on, &off, 77, 0, 1), -1) << "a title the table lacks";
  ui::CompactOptionRow badRange;
  EXPECT_EQ(badRange.build(&on, &off, 10, 50, 52), -1) << "a first id the table lacks";
}

TEST_F(Rows, OptionRowArrowsSwingOnlyWhileTheRowIsActive) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ui::OptionRow row;
  ASSERT_EQ(row.build(&on, &off, 10, 0, 9), 0);
  ASSERT_EQ(root.addChild(&row), 0);
  ui::uiClock = 0.2f;
  // About 5.0, since the sine of 1.6 is close to 1. The check after it makes sure the swing is
  // large enough to tell from the resting position.
  const float d = 5.0f * std::sin(8.0f * 0.2f);
  ASSERT_GT(std::fabs(d), 1.0f);
  root.drawTree();
  EXPECT_FLOAT_EQ(row.firstArrow().rect().x, 0.0f);
  EXPECT_FLOAT_EQ(row.secondArrow().rect().x, 216.0f);
  // The clock stays at 0.2 across all three draws, so activation alone moves the arrows. They go
  // opposite ways: the first to about 5, the second to about 216 - 5 = 211.
  row.activate();
  root.drawTree();
  EXPECT_FLOAT_EQ(row.firstArrow().rect().x, d);
  EXPECT_FLOAT_EQ(row.secondArrow().rect().x, 216.0f - d);
  row.deactivate();
  root.drawTree();
  EXPECT_FLOAT_EQ(row.firstArrow().rect().x, 0.0f);
}

TEST_F(Rows, AValueRowPopsFromTheScaleItShows) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  // Source rects give the unloaded images a size. They are set before build, which takes the row's
  // width of 300 from them.
  on.setSourceRect({0, 0, 300, 40});
  off.setSourceRect({0, 0, 300, 40});
  ui::ValueRow row;
  ASSERT_EQ(row.build(&on, &off, 10), 0);
  EXPECT_FLOAT_EQ(row.rect().width, 300.0f) << "the row takes the normal image's size";
  EXPECT_EQ(row.titleX(), 40);
  ASSERT_EQ(root.addChild(&row), 0);
  root.drawTree();
  EXPECT_FLOAT_EQ(row.iconScale(), 0.43f);

  // Selected at clock 0 and drawn at 1, so the pop has run its course and the scale rests at its
  // upper end.
  row.select();
  ui::uiClock = 1.0f;
  root.drawTree();
  EXPECT_FLOAT_EQ(row.iconScale(), 0.6f);
  row.deselect();
  // Only 0.02 s into the shrink, which leaves the scale strictly between its two ends.
  ui::uiClock = 1.02f;
  root.drawTree();
  const float shrinking = row.iconScale();
  EXPECT_LT(shrinking, 0.6f);
  EXPECT_GT(shrinking, 0.43f);
  // Selected again with the clock still at 1.02. The new pop has covered no time, so the scale
  // must equal the one just shown; a start from 0.43 would fail here.
  row.select();
  root.drawTree();
  EXPECT_FLOAT_EQ(row.iconScale(), shrinking) << "no jump back to the small scale";
  ui::uiClock = 1.15f;
  root.drawTree();
  EXPECT_GT(row.iconScale(), shrinking);
  ui::uiClock = 2.0f;
  root.drawTree();
  EXPECT_FLOAT_EQ(row.iconScale(), 0.6f);

  // The row is still selected, so turning animation off has to bring the small scale back despite
  // the selection.
  row.setAnimate(false);
  root.drawTree();
  EXPECT_FLOAT_EQ(row.iconScale(), 0.43f);
}

TEST_F(Rows, AnIconCardTurnsItsModelAtRestAndSpinsItWhileSelected) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ui::IconCard card;
  card.setModelScales(40.0f, 60.0f);
  ASSERT_EQ(card.build(10, {20, 20, 10, 10}), 0);
  ASSERT_EQ(root.addChild(&card), 0);
  // Three different times give the same angles, so the resting turn does not follow the clock.
  for (float t : {0.5f, 1.5f, 2.5f}) {
    ui::uiClock = t;
    root.drawTree();
    EXPECT_FLOAT_EQ(card.rotation(0), 30.0f) << t;
    EXPECT_FLOAT_EQ(card.rotation(1), 30.0f) << t;
    EXPECT_FLOAT_EQ(card.view().modelScale(), 40.0f);
  }
  EXPECT_EQ(card.view().model(), nullptr) << "an empty slot shows no model";
  card.select();
  // The angle follows the clock itself, not the time since selection. Selected at 2.5 and drawn at
  // 2.75, it is 72 * 2.75 = 198 degrees, where the elapsed time would give 18.
  for (float t : {2.75f, 3.0f, 3.5f}) {
    ui::uiClock = t;
    root.drawTree();
    EXPECT_FLOAT_EQ(card.rotation(0), 30.0f);
    EXPECT_FLOAT_EQ(card.rotation(1), 72.0f * t) << "72 degrees a second";
  }
  EXPECT_FLOAT_EQ(card.view().modelScale(), 60.0f);
  EXPECT_FLOAT_EQ(card.iconScale(), 0.43f) << "a card's icon does not pop";
  card.deselect();
  ui::uiClock = 5.0f;
  root.drawTree();
  EXPECT_FLOAT_EQ(card.view().modelScale(), 40.0f);
  EXPECT_FLOAT_EQ(card.rotation(1), 30.0f);
  card.setModelVisible(false);
  EXPECT_FALSE(card.view().isVisible());
}

TEST_F(Rows, AHubButtonGrowsOnlyWhileItsButtonIsSelectedAndPulses) {
  // The log is the root of the tree as well as the hub's parent, so it both draws the hub and
  // records what the hub sends.
  EventLog root;
  root.setRect(0, 0, 640, 480);
  ui::HubButton hub;
  hub.setRect(200, 100, 240, 40);
  ASSERT_EQ(hub.build(10), 0);
  ASSERT_EQ(root.addChild(&hub), 0);
  EXPECT_FLOAT_EQ(hub.button().rect().width, 240.0f);

  // Pulse is off before activation and the clock then moves a full second, so any growth would
  // have shown by the draw.
  hub.button().setPulse(false);
  hub.activate();
  EXPECT_TRUE(hub.isSelected());
  EXPECT_TRUE(hub.button().isSelected());
  ui::uiClock = 1.0f;
  root.drawTree();
  EXPECT_FLOAT_EQ(hub.button().scale(), 1.0f) << "no pulse, no growth";

  // Deselecting first makes the next activation a fresh one, with the pulse already on.
  hub.deactivate();
  EXPECT_FALSE(hub.isSelected());
  hub.button().setPulse(true);
  hub.activate();
  ui::uiClock = 2.0f;
  root.drawTree();
  EXPECT_FLOAT_EQ(hub.button().scale(), 1.1f);
  EXPECT_FLOAT_EQ(hub.background().scale(), 1.1f);
  hub.deactivate();
  // Just 0.05 s into the shrink. Activating at that same time must carry on from the scale shown.
  ui::uiClock = 2.05f;
  root.drawTree();
  const float shrinking = hub.button().scale();
  EXPECT_LT(shrinking, 1.1f);
  hub.activate();
  root.drawTree();
  EXPECT_FLOAT_EQ(hub.button().scale(), shrinking) << "a re-selection never jumps";

  root.events.clear();
  in.confirm = true;
  frame(hub);
  // Only the last event is checked, so others may come before it. It must name the hub as its
  // sender, not the button inside it.
  ASSERT_FALSE(root.events.empty());
  EXPECT_EQ(root.events.back().sender, &hub);
  EXPECT_EQ(root.events.back().code, ui::kEventChosen);
}

TEST_F(Rows, ListEntriesFitTheirPlateAndCaption) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ui::ImageListEntry plate;
  plate.setRect(10, 10, 180, 32);
  ASSERT_EQ(plate.build(&on, &off, 10), 0);
  ASSERT_EQ(root.addChild(&plate), 0);
  root.drawTree();
  EXPECT_FLOAT_EQ(plate.background().rect().width, 180.0f);
  EXPECT_FLOAT_EQ(plate.background().rect().height, 32.0f);

  ui::TextListEntry text;
  ASSERT_EQ(text.build(&on, &off, u"Slot 1"), 0);
  text.setTitleScale(0.25f);
  EXPECT_FLOAT_EQ(text.caption().scale(), 0.25f);
  EXPECT_EQ(text.caption().font(), 50);
  EXPECT_EQ(std::u16string(text.caption().characters(), text.caption().count()), u"Slot 1");
  EXPECT_TRUE(text.hasChild(&text.caption()));
  EXPECT_FALSE(text.hasChild(&text.title())) << "no title of its own";
}

TEST_F(Rows, LoadsReturnTheFirstFailure) {
  ui::OptionRow option;
  ui::CompactOptionRow compact;
  ui::IconCard card;
  ui::HubButton hub;
  ui::ImageListEntry plate;
  ui::ValueRow row;
  struct Case {
    const char* what;
    // The lambdas hold references, so both passes below load into the same widgets, and each load
    // must fail again the second time.
    std::function<int()> load;
  } cases[] = {
      {"option row", [&] { return option.load(nullptr); }},
      {"compact option row", [&] { return compact.load("icon"); }},
      {"icon card model", [&] { return card.load("quest", {}, nullptr, nullptr, {}); }},
      {"icon card image", [&] { return card.load(nullptr, {}, "cardon", nullptr, {}); }},
      {"hub button", [&] { return hub.load(); }},
      {"image list entry", [&] { return plate.load(); }},
      {"value row icon",
       [&] {
         return row.loadIcon("icon", {0, 0, 64, 64});
       }},
  };
  // Without a data path, and from a folder holding none of the files.
  test_support::FunctionDataPath nowhere([](std::string& out, std::string_view name) {
    out = "/nonexistent/" + std::string(name);
    // Reports success for every name, so a load gets past the path lookup and has to fail on the
    // file itself.
    return 0;
  });
  // The casts give both items one type, without which the braced list could not be deduced.
  for (ui::DataPath* path : {static_cast<ui::DataPath*>(nullptr), static_cast<ui::DataPath*>(&nowhere)}) {
    ui::sharedDataPath = path;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_NE(c.load(), 0);
    }
  }
  // Clears the shared pointer while the object it points to still exists. The loads without names
  // below must then return 0 even with no data path set.
  ui::sharedDataPath = nullptr;
  EXPECT_FALSE(option.isLoaded());
  EXPECT_FALSE(hub.isLoaded());
  EXPECT_EQ(row.loadIcon(nullptr, {}), 0) << "no name, nothing to load";
  EXPECT_EQ(card.load(nullptr, {}, nullptr, nullptr, {}), 0);
  EXPECT_EQ(card.shownSlot(), nullptr) << "no model name, no model shown";
}

TEST_F(Rows, SkillBarsAreTheMeansOfTheirAttributesWithinAHundred) {
  ui::CaptionedPanel panel;
  ASSERT_EQ(panel.build(), 0);
  EXPECT_EQ(std::u16string(panel.caption(3).text(), panel.caption(3).length()), u"Touch");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float values[16];
    float bars[4];  // row 0 column 0, row 0 column 1, row 1 column 0, row 1 column 1
  } cases[] = {
      {"means", {0, 0, 0, 0, 40, 60, 10, 20, 30, 40, 20, 30, 90, 60, 30, 40}, {50, 60, 25, 30}},
      {"above 100 is a full bar", {0, 0, 0, 0, 150, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {100, 0, 0, 0}},
      {"below 0 and not a number", {0, 0, 0, 0, -40, -60, nan, 80, 80, 80, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 80}},
  };
  // The first bar shows the rule: 40 and 60 average 50, 150 and 200 average 175 and are cut to
  // 100, -40 and -60 average -50 and become 0. In the last case the NaN must not spread to the bar
  // of 80.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One panel serves all the cases, so new values must replace the earlier lengths: the first
    // bar goes from 50 to 100 to 0.
    panel.setValues(c.values);
    EXPECT_FLOAT_EQ(panel.barLength(0, 0), c.bars[0]);
    EXPECT_FLOAT_EQ(panel.barLength(0, 1), c.bars[1]);
    EXPECT_FLOAT_EQ(panel.barLength(1, 0), c.bars[2]);
    EXPECT_FLOAT_EQ(panel.barLength(1, 1), c.bars[3]);
  }
  // The table pointer is shared, so it is set back to the fixture's table before this empty one
  // goes out of scope.
  ui::TextTable empty;
  ui::sharedTextTable = &empty;
  ui::CaptionedPanel unbound;
  EXPECT_EQ(unbound.build(), -1);
  ui::sharedTextTable = &table;
}

}  // namespace
