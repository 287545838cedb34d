// Selectable items and buttons under scripted menu input: the events and cues
// of confirm and back, toggling once per press, list rows passing input to
// their inner controls, blinking, and the player-slot box's alpha and marker.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/entry_fakes.h"
#include "ui/easing.h"
#include "ui/widgets/menu_items.h"

namespace {

using entrytest::Cues;
using entrytest::EventLog;

// A background that records the alpha of each draw.
struct FakeImage : ui::MenuImage {
  // Keeps the rectangle and alpha and draws nothing, so the renderer's record holds text and
  // numbers only.
  int draw(const ui::WidgetRect& rect, float alpha, float, std::int32_t, bool) override {
    drawn.push_back({rect, alpha});
    return 0;
  }
  struct Draw {
    ui::WidgetRect rect;
    float alpha;
  };
  std::vector<Draw> drawn;
};

// An inner row of controls: counts the inputs that reach it.
struct InnerRow : ui::MenuPage {
  // Counts the call and returns false without reading the input.
  bool handleInput(ui::MenuInput&) override {
    ++inputs;
    return false;
  }
  int inputs = 0;
};

// Runs widgets one frame at a time from scripted input. The two images, on and off, stand for the
// selected and the normal look, and tests compare their addresses.
class Items : public entrytest::EntryTest {
 protected:
  // A flag set on the input lasts for one call: nextFrame ends the frame afterwards. To hold a
  // button, a test sets the flag again before each call.
  void frame(ui::MenuWidget& w) {
    w.dispatchInput(in);
    in.nextFrame();
  }
  test_support::ScriptedMenuInput in;
  FakeImage on, off;
};

TEST_F(Items, ConfirmAndBackOnAPlainItem) {
  EventLog parent;
  ui::FontTextItem item;
  item.setRect(0, 0, 120, 30);
  ASSERT_EQ(item.setTextId(&on, &off, 10), 0);
  parent.addChild(&item);

  in.confirm = true;
  frame(item);
  // The order matters: chosen arrives before focused, both from the same press.
  EXPECT_EQ(parent.codes(), (std::vector<std::int32_t>{ui::kEventChosen, ui::kEventFocused}));
  EXPECT_TRUE(item.isSelected());
  EXPECT_EQ(Cues(), std::vector<std::uint32_t>{ui::kSoundAccept});
  frame(item);
  EXPECT_FALSE(item.isSelected()) << "a frame without confirm deselects";

  parent.events.clear();
  // Both records are emptied so that the back press is judged by itself.
  Cues().clear();
  in.back = true;
  frame(item);
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventBack});
  EXPECT_EQ(Cues(), std::vector<std::uint32_t>{ui::kSoundBack});

  EXPECT_EQ(item.setTextId(&on, &off, 77), -1) << "an id the table lacks";
}

TEST_F(Items, AToggleFlipsOncePerPress) {
  EventLog parent;
  ui::ToggleItem toggle;
  ASSERT_EQ(toggle.setTextId(&on, &off, 10), 0);
  parent.addChild(&toggle);
  // Four frames in a row with confirm set are one held press, so the state flips once and one cue
  // sounds.
  for (int i = 0; i < 4; ++i) {
    in.confirm = true;
    frame(toggle);
    EXPECT_TRUE(toggle.isSelected()) << "held frame " << i;
  }
  EXPECT_EQ(Cues().size(), 1u);
  // A frame without confirm ends the press. Without it, the next confirm would still belong to the
  // held one and would not flip the toggle back.
  frame(toggle);
  EXPECT_TRUE(toggle.isSelected()) << "releasing keeps the state";
  in.confirm = true;
  frame(toggle);
  EXPECT_FALSE(toggle.isSelected());
  EXPECT_TRUE(parent.events.empty()) << "a toggle sends no event";
}

// Sends directions to a row before and after it is selected, and counts what reaches the inner
// row.
TEST_F(Items, AListItemPassesDirectionsOnlyWhileSelected) {
  EventLog parent;
  // Bound as the rows bind it: images only, so the inner row is its first page.
  ui::ListItem row;
  row.setImages(&on, &off);
  InnerRow inner;
  ui::MenuPanel plain;
  // The plain panel is added first but is not a MenuPage, so the row must pick its inner row by
  // kind and not by position.
  row.addChild(&plain);
  row.addChild(&inner);
  parent.addChild(&row);

  in.right = true;
  frame(row);
  EXPECT_EQ(inner.inputs, 0);
  // Selects the row without a confirm press, so the direction that follows is the first input the
  // inner row sees.
  row.activate();
  EXPECT_TRUE(row.isSelected());
  in.left = true;
  frame(row);
  EXPECT_EQ(inner.inputs, 1);
  parent.events.clear();
  in.confirm = true;
  frame(row);
  EXPECT_EQ(inner.inputs, 1) << "confirm is the row's own";
  EXPECT_EQ(parent.codes(), std::vector<std::int32_t>{ui::kEventChosen});
  EXPECT_TRUE(row.isSelected());
  row.deactivate();
  EXPECT_FALSE(row.isSelected()) << "the list's focus moving on deselects";
}

TEST_F(Items, ABlinkingItemAlternatesItsImagesEveryEighthOfPiSeconds) {
  ui::FontTextItem item;
  ASSERT_EQ(item.setTextId(&on, &off, 10), 0);
  item.select();
  item.setBlink(true);
  const float step = static_cast<float>(M_PI / 8.0);
  int normal = 0;
  for (int i = 0; i < 8; ++i) {
    // Samples the middle of each interval, since a time right on a boundary could round to either
    // side. The first sample is 0.5 * 0.3927, about 0.196 seconds.
    ui::uiClock = step * (static_cast<float>(i) + 0.5f);
    const ui::MenuImage* expected = i % 2 == 0 ? &on : &off;
    EXPECT_EQ(item.currentImage(), expected) << i;
    // Counting the normal image checks that the eight samples split evenly, four and four.
    normal += item.currentImage() == &off;
  }
  EXPECT_EQ(normal, 4);
  item.setBlink(false);
  EXPECT_EQ(item.currentImage(), &on);
  item.deselect();
  EXPECT_EQ(item.currentImage(), &off);
  ui::uiClock = 0.0f;
}

// Both captions start too wide and are checked after a single drawTree, with no layout call before
// it, so the shortening must happen within that first frame.
TEST_F(Items, ALongCaptionIsShortenedInItsFirstFrame) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ui::FontTextItem item;
  item.setRect(10, 10, 200, 30);
  // Its 20 characters measure 40 units, over the limit of 30; "A. Fitzgerald" has 13 and measures
  // 26.
  ASSERT_EQ(item.setText(&on, &off, u"Alexandra Fitzgerald"), 0);  // 2 units a character
  item.setShorten(true, 30);
  root.addChild(&item);
  ui::PlayerSlotBox box;
  box.setRect(10, 60, 300, 20);
  ASSERT_EQ(box.build(true), 0);
  const std::u16string sixty(60, u'n');
  // Sixty characters come to 96 units, above the 90 checked below. With no space in the text there
  // is no initial to make, so it ends in dots.
  ASSERT_EQ(box.setLiteral(sixty.c_str()), 0);  // 1.6 units a character
  root.addChild(&box);
  root.drawTree();
  EXPECT_EQ(std::u16string(item.literalCaption().characters(), item.literalCaption().count()), u"A. Fitzgerald");
  EXPECT_LT(box.literalCaption().textWidth(), 90);
  EXPECT_EQ(box.literalCaption().characters()[box.literalCaption().count() - 1], u'.');
}

TEST_F(Items, APlayerSlotBoxDrawsItsBackgroundAtHalfTheAlphaGiven) {
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ui::PlayerSlotBox box;
  box.setRect(100, 100, 200, 20);
  ASSERT_EQ(box.build(true), 0);
  root.addChild(&box);
  // The box's own drawn alpha becomes 0.8 * 0.5 = 0.4, while the marker and the texts keep 0.8.
  box.setAlpha(0.8f);
  renderer.calls.clear();
  root.drawTree();
  EXPECT_FLOAT_EQ(box.drawnAlpha(), 0.4f);
  EXPECT_FLOAT_EQ(box.marker().drawnAlpha(), 0.8f);
  ASSERT_FALSE(renderer.calls.empty());
  for (const auto& call : renderer.calls) EXPECT_FLOAT_EQ(call.alpha, 0.8f);
  EXPECT_EQ(std::u16string(box.literalCaption().characters(), box.literalCaption().count()), u"empty");

  struct Slot {
    std::int32_t slot;
    const char16_t* caption;
    std::uint32_t colour;
  } slots[] = {{0, u"COM", ui::kComputerMarkerColour}, {1, u"P1", ui::kPlayerMarkerColour},
               {2, u"P2", ui::kPlayerMarkerColour},    {3, u"P3", ui::kPlayerMarkerColour},
               {4, u"P4", ui::kPlayerMarkerColour},    {0, u"COM", ui::kComputerMarkerColour},
               {7, u"COM", ui::kPlayerMarkerColour}};
  // Slot 0 comes back after slot 4 to show that the computer's look is restored on the same box.
  // Slot 7 has the computer's caption but the player's colour, so caption and colour are chosen
  // separately.
  for (const Slot& s : slots) {
    box.setSlot(s.slot);
    const ui::OwnedTextLabel& c = box.marker().literalCaption();
    EXPECT_EQ(std::u16string(c.characters(), c.count()), s.caption) << s.slot;
    EXPECT_EQ(box.marker().face().capsuleColour(), s.colour) << s.slot;
  }
  box.setSide(1);
  EXPECT_EQ(box.marker().face().capsuleColour(), ui::kComputerMarkerColour);
  // A side of 5 gives the same colour as side 1.
  box.setSide(5);
  EXPECT_EQ(box.marker().face().capsuleColour(), ui::kComputerMarkerColour);
  box.showMarker(false);
  EXPECT_FALSE(box.marker().isVisible());
  EXPECT_EQ(box.literalCaption().count(), 0);
}

}  // namespace
