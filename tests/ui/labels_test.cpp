// Labels and spinners: owned text edits and their room, shortening to a
// width, the shadow and outline passes, layout to the measure, and the
// spinners' answers to left and right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/entry_fakes.h"
#include "ui/widgets/text_label.h"

namespace {

using entrytest::EventLog;

class Labels : public entrytest::EntryTest {
 protected:
  // Copies by count, so the result does not depend on a terminator after the text.
  std::u16string owned(const ui::OwnedTextLabel& l) {
    return std::u16string(l.characters(), l.characters() + l.count());
  }
};

// Pushes an owned label past its room of 64 units and below zero. 62 x's plus four letters would
// be 66, so "cd" is dropped.
TEST_F(Labels, OwnedTextKeepsToItsRoom) {
  ui::OwnedTextLabel l;
  const std::u16string sixtyTwo(62, u'x');
  l.bind(&renderer, sixtyTwo.c_str(), 1);
  l.append(u"abcd");
  EXPECT_EQ(l.count(), 64);
  EXPECT_EQ(owned(l), sixtyTwo + u"ab");
  // A null text adds nothing, so the backspace that follows removes the 'b' and leaves 63 units.
  l.append(nullptr);
  l.backspace();
  EXPECT_EQ(owned(l), sixtyTwo + u"a");
  l.clear();
  // Backspace on an empty text must leave the count at 0 and not take it to -1.
  l.backspace();
  EXPECT_EQ(l.count(), 0);
  const std::u16string seventy(70, u'y');
  l.setText(seventy.c_str());
  EXPECT_EQ(l.count(), 64);
  l.setCounted(seventy.c_str(), 5);
  EXPECT_EQ(owned(l), u"yyyyy");
}

// A display name's record: a count and 32 units.
struct Counted {
  // The labels read this record through a plain pointer, so the count must stay in front of the
  // units.
  std::int32_t count;
  char16_t units[32];
};

TEST_F(Labels, CountedTextsAreReadNoFurtherThanTheirRecord) {
  ui::OwnedTextLabel l;
  l.bind(&renderer, u"Ann", 50);
  Counted empty{0, {u'z'}};
  // The return value points just past the units that were read, so a count of zero or less gives
  // the start of the units back.
  EXPECT_EQ(l.appendCounted(&empty), empty.units);
  EXPECT_EQ(owned(l), u"Ann");
  Counted negative{-5, {u'z'}};
  EXPECT_EQ(l.appendCounted(&negative), negative.units);
  EXPECT_EQ(owned(l), u"Ann");
  Counted name{4, {u' ', u'L', u'e', u'e'}};
  EXPECT_EQ(l.appendCounted(&name), name.units + 4);
  EXPECT_EQ(owned(l), u"Ann Lee");
  // A count beyond the record: only its 32 units are read.
  Counted lying{1000, {}};
  for (char16_t& c : lying.units) c = u'q';
  // The count of 1000 is cut to 32, and the returned pointer stops at the record's end.
  EXPECT_EQ(l.setCountedText(&lying), lying.units + 32);
  EXPECT_EQ(owned(l), std::u16string(32, u'q'));
  l.setCountedText(&lying);
  // The second copy fills the label to 32 + 32 = 64 units, and the third finds no room.
  l.appendCounted(&lying);
  l.appendCounted(&lying);
  EXPECT_EQ(l.count(), 64);
}

// Each character measures 10 units, and the result must be narrower than the width, not equal to
// it: 63 characters at width 630 are still shortened. A first word is cut to its initial, then
// letters give way to three dots. "J. Ronald Tolkien" is 170 and fits 175; at width 100 it becomes
// "J. Ron...", which is 90.
TEST_F(Labels, ShorteningToAWidth) {
  const std::u16string sixtyOneBs(61, u'b');
  struct Case {
    const char* what;
    std::u16string text;
    int width;
    std::u16string expected;
  } cases[] = {
      {"narrow enough already", u"Ann Lee", 71, u"Ann Lee"},
      {"three words to an initial", u"John Ronald Tolkien", 175, u"J. Ronald Tolkien"},
      {"initial still too wide", u"John Ronald Tolkien", 100, u"J. Ron..."},
      {"one long word", u"Supercalifragilistic", 100, u"Superc..."},
      {"down to the dots alone", u"Supercalifragilistic", 30, u"..."},
      {"63 with a second-place space", u"a " + sixtyOneBs, 630, u"a. " + std::u16string(56, u'b') + u"..."},
      {"64 with a second-place space", u"a " + sixtyOneBs + u"b", 640, u"a. " + std::u16string(57, u'b') + u"..."},
      {"63 with a leading space", u" " + sixtyOneBs + u"b", 630, u" . " + std::u16string(56, u'b') + u"..."},
      {"64 with a leading space", u" " + sixtyOneBs + u"bb", 640, u" . " + std::u16string(57, u'b') + u"..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui::OwnedTextLabel l;
    l.bind(&renderer, c.text.c_str(), 50);
    l.layout();
    l.shortenToWidth(c.width);
    // Making an initial of a one-letter word adds a dot, so a full text of 64 units would grow to
    // 65. The long cases check that the label's room still holds.
    EXPECT_LE(l.count(), 64);
    EXPECT_EQ(owned(l), c.expected);
  }
}

// Checks the order and colours of the draws behind one label: shadow then text, or five passes for
// bold.
TEST_F(Labels, ShadowsAndOutlines) {
  struct Case {
    const char* what;
    std::uint32_t colour;
    bool bold;
    // In the order drawn. The text comes last, so that it lies over its shadow or outline.
    std::vector<std::uint32_t> passColours;
  } cases[] = {
      {"black text, white shadow", 0x000000, false, {0xFFFFFF, 0x000000}},
      {"coloured text, black shadow", 0x20C040, false, {0x000000, 0x20C040}},
      {"bold outline in the text colour", 0x3060FF, true, {0x3060FF, 0x3060FF, 0x3060FF, 0x3060FF, 0x3060FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case counts its own passes, so the earlier ones are dropped.
    renderer.calls.clear();
    ui::TextLabel l;
    ASSERT_EQ(l.setSource(&renderer, &table, 10, 1), 0);
    l.setRect(100, 50, 0, 0);
    l.setScale(0.4f);
    l.setColour(c.colour);
    l.setBold(c.bold);
    l.drawTree();
    ASSERT_EQ(renderer.calls.size(), c.passColours.size());
    for (std::size_t i = 0; i < c.passColours.size(); ++i) EXPECT_EQ(renderer.calls[i].colour, c.passColours[i]) << i;
    // The text pass sits at the label; the shadow 2 units right and below
    // (y is up-pointing).
    const entrytest::DrawCall& text = renderer.calls.back();
    EXPECT_FLOAT_EQ(text.box.min.x, 100.0f);
    EXPECT_FLOAT_EQ(text.box.min.y, -50.0f);
    EXPECT_EQ(text.text, u"Ten");
    EXPECT_FLOAT_EQ(text.scale, 0.4f);
    if (!c.bold) {
      EXPECT_FLOAT_EQ(renderer.calls[0].box.min.x, 102.0f);
      EXPECT_FLOAT_EQ(renderer.calls[0].box.min.y, -52.0f);
    }
  }
}

TEST_F(Labels, LayoutTakesTheMeasureAndBindingsReportMissingIds) {
  EventLog root;
  root.setRect(0, 0, 640, 480);
  ui::TextLabel l;
  ASSERT_EQ(l.setSource(&renderer, &table, 11, 1), 0);
  l.setScale(0.5f);
  root.addChild(&l);
  root.layout();
  l.layout();
  // Six characters at scale 0.5: 6 * 10 * 0.5 = 30 wide, and 20 * 0.5 = 10 high.
  EXPECT_FLOAT_EQ(l.rect().width, 30.0f);  // "Eleven" at half scale
  EXPECT_FLOAT_EQ(l.rect().height, 10.0f);
  EXPECT_EQ(l.textWidth(), renderer.textWidth(l.text(), l.length(), 1, 0.5f, 0));
  EXPECT_EQ(l.entryFont(), 1);
  // A failed change of id keeps the old text: the label still reads "Eleven" afterwards, and so it
  // does after the failed setSource below.
  EXPECT_EQ(l.setTextId(99), -1);
  EXPECT_EQ(l.text()[0], u'E');
  EXPECT_EQ(l.setSource(&renderer, &table, 98, 1), -1);
  EXPECT_EQ(l.length(), 6);
  l.setAlignment(1);
  renderer.calls.clear();
  l.drawTree();
  EXPECT_EQ(renderer.calls.back().alignment, 1);
  EXPECT_FLOAT_EQ(renderer.calls.back().box.min.x, l.absoluteRect().x);

  // Owned labels and number spinners report no height for layout.
  ui::OwnedTextLabel owned;
  EXPECT_EQ(owned.setSource(&renderer, &table, 20, 2), 0);
  EXPECT_EQ(owned.count(), 5);
  // An owned label copies its text, so an entry above 64 units is refused whole and not cut, and
  // the five units of "Title" stay.
  EXPECT_EQ(owned.setSource(&renderer, &table, 21, 1), -1) << "70 units do not fit";
  EXPECT_EQ(owned.count(), 5);
  root.addChild(&owned);
  owned.layout();
  EXPECT_FLOAT_EQ(owned.rect().width, 50.0f);
  EXPECT_FLOAT_EQ(owned.rect().height, 0.0f);
  ui::NumberSpinner number;
  number.init(&renderer, &table, 5, 120, 1);
  root.addChild(&number);
  number.layout();
  // The value is 5, the low end of its range, so one digit of 10 units is measured.
  EXPECT_FLOAT_EQ(number.rect().width, 10.0f);
  EXPECT_FLOAT_EQ(number.rect().height, 0.0f);
}

// Steps two spinners to the ends of their ranges without wrapping. A press at an end still sounds
// the move cue but changes nothing and sends no event.
TEST_F(Labels, SpinnersStepWithinTheirRange) {
  EventLog parent;
  test_support::ScriptedMenuInput in;
  ui::TextIdSpinner ids;
  ASSERT_EQ(ids.init(&renderer, &table, 10, 12, 1), 0);
  parent.addChild(&ids);
  ui::NumberSpinner number;
  ASSERT_EQ(number.init(&renderer, &table, 0, 1, 1), 0);
  parent.addChild(&number);

  struct Step {
    bool right;
    std::int32_t id;
    std::u16string text;
    // Running total of events since the start, so a row that repeats the number before it is a
    // press that changed nothing.
    std::size_t events;
  } steps[] = {
      {true, 11, u"Eleven", 1},  {true, 12, u"Twelve", 2}, {true, 12, u"Twelve", 2},
      {false, 11, u"Eleven", 3}, {false, 10, u"Ten", 4},   {false, 10, u"Ten", 4},
  };
  for (const Step& s : steps) {
    entrytest::Cues().clear();
    // Ends the previous press, so each row counts as a press of its own.
    in.nextFrame();
    (s.right ? in.right : in.left) = true;
    ids.dispatchInput(in);
    EXPECT_EQ(ids.current(), s.id);
    EXPECT_EQ(std::u16string(ids.text(), ids.length()), s.text);
    EXPECT_EQ(parent.events.size(), s.events);
    EXPECT_EQ(entrytest::Cues(), std::vector<std::uint32_t>{ui::kSoundMove}) << "the move sound plays at the ends";
  }
  for (const auto& e : parent.events) EXPECT_EQ(e.sender, &ids);
  // Six presses, of which two met an end, leave four changes.
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>(4, ui::kEventValueChanged));

  parent.events.clear();
  // From 0 in the range 0 to 1, the first press changes the value and the other two meet the end,
  // so one event arrives.
  for (int i = 0; i < 3; ++i) {
    in.nextFrame();
    in.right = true;
    number.dispatchInput(in);
  }
  EXPECT_EQ(number.value(), 1);
  ASSERT_EQ(parent.events.size(), 1u);
  EXPECT_EQ(parent.events[0].sender, &number);
  in.nextFrame();
  number.dispatchInput(in);
  EXPECT_EQ(parent.events.size(), 1u) << "no input, no change";
}

// Both spinners start at their low end. One step left takes them to 12 and 6, and one step right
// brings them back to 10 and 1, which makes two events from each.
TEST_F(Labels, WrappingSpinnersComeRoundAtBothEnds) {
  EventLog parent;
  test_support::ScriptedMenuInput in;
  ui::TextIdSpinner ids;
  ASSERT_EQ(ids.init(&renderer, &table, 10, 12, 1), 0);
  ids.setWrap(true);
  parent.addChild(&ids);
  ui::NumberSpinner number;
  ASSERT_EQ(number.init(&renderer, &table, 1, 6, 1), 0);
  number.setWrap(true);
  parent.addChild(&number);

  in.left = true;
  ids.dispatchInput(in);
  number.dispatchInput(in);
  EXPECT_EQ(ids.current(), 12);
  EXPECT_EQ(std::u16string(ids.text(), ids.length()), u"Twelve");
  EXPECT_EQ(number.value(), 6);
  in.nextFrame();
  in.right = true;
  ids.dispatchInput(in);
  number.dispatchInput(in);
  EXPECT_EQ(ids.current(), 10);
  EXPECT_EQ(number.value(), 1);
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>(4, ui::kEventValueChanged));

  // Set by the owner: no event, and an id outside the range is refused.
  parent.events.clear();
  EXPECT_EQ(ids.setCurrent(11), 0);
  EXPECT_EQ(std::u16string(ids.text(), ids.length()), u"Eleven");
  // The refused id leaves the current one and its text as they were.
  EXPECT_EQ(ids.setCurrent(13), -1);
  EXPECT_EQ(ids.current(), 11);
  number.setValue(4);
  EXPECT_EQ(number.value(), 4);
  EXPECT_TRUE(parent.events.empty());
}

// A new spinner is black and draws its number once. After setColour the shadow is drawn first and
// the number over it, so the first of the two calls is the black one.
TEST_F(Labels, NumberSpinnerShadowsOnceDrawnInColour) {
  ui::NumberSpinner n;
  n.init(&renderer, &table, 3, 9, 1);
  n.setRect(10, 10, 0, 0);
  n.drawTree();
  ASSERT_EQ(renderer.calls.size(), 1u) << "black, never coloured: the number alone";
  EXPECT_EQ(renderer.calls[0].number, 3);
  n.setColour(0xFFFFFF);
  renderer.calls.clear();
  n.drawTree();
  ASSERT_EQ(renderer.calls.size(), 2u);
  EXPECT_EQ(renderer.calls[0].colour, 0x000000u);
  EXPECT_TRUE(n.isShadowed());
}

}  // namespace
