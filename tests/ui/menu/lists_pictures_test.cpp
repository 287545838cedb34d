// Lists, popups and tabs drawn from the generated data in the five-pass menu
// frame: a scroll list scrolled to the middle with its arrows and highlight
// over a clipped list caught mid-scroll (which touches nothing outside its
// window), the select bar and the three popups over a page with their turning
// symbols, and a strip of four tabs over the current tab's page.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/models/shared_models.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/popups.h"
#include "ui/widgets/quad_batch.h"
#include "ui/widgets/scroll_list.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/tabs.h"

namespace {

using menutest::kH;
using menutest::kW;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

constexpr ui::IntRect kBarSource{0, 0, 130, 17};

// A patch drawn in the 3D preview pass only.
struct PreviewPatch : ui::ColourRect {
  int drawTree() override { return 0; }
  int drawPreviewTree() override {
    layout();
    return draw();
  }
};

class ListPictures : public menutest::MenuTest {
 protected:
  bool mountPack() const override { return true; }

  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    // What the boot and the front-end root load.
    ASSERT_EQ(table_.load(path_, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[n - 1].load(path_, ("FONT" + std::to_string(n)).c_str(), false), 0);
    ASSERT_EQ(coded_[0].load(path_, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = &path_;
    ASSERT_EQ(scene_.create(), 0);
    frame_.setWorld(scene_.world());
    ASSERT_EQ(ui::questModel.load(path_, "quest", true), 0);
    ASSERT_EQ(ui::expoModel.load(path_, "expo", true), 0);
    root_.setRect(0, 0, kW, kH);
    root_.setOverflow(overflow_, 20);
    back_.blend = true;
    back_.setCornerColours(0xFF28406A, 0xFF28406A, 0xFF101C30, 0xFF101C30);
    back_.setRect(0, 0, kW, kH);
    ASSERT_EQ(root_.addChild(&back_), 0);
    ASSERT_EQ(rowOn_.load(path_, "itopbarr", kBarSource), 0);
    ASSERT_EQ(rowOff_.load(path_, "itopbarb", kBarSource), 0);
  }

  void TearDown() override {
    ui::questModel.release();
    ui::expoModel.release();
    rowOn_.release();
    rowOff_.release();
    frame_.setWorld(nullptr);
    scene_.release();
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    ui::uiClock = 0.0f;
    MenuTest::TearDown();
  }

  // A page title: font 1 at scale 0.25, white, ending at x 587.
  void title(ui::TextLabel& label, std::int32_t id) {
    ASSERT_EQ(label.setSource(&renderer_, &table_, id, 1), 0);
    label.setScale(0.25f);
    label.setColour(0xFFFFFF);
    label.setAlignment(1);
    label.setRect(587, 36, 0, 0);
    ASSERT_EQ(root_.addChild(&label), 0);
  }
  // An option row of the menus, 520 wide.
  void optionRow(ui::OptionRow& row, std::int32_t titleId, std::int32_t value) {
    ASSERT_EQ(row.build(&rowOn_, &rowOff_, titleId, 0, 9), 0);
    ASSERT_EQ(row.load(nullptr), 0);
    row.setRect(60, 0, 520, 30);
    for (int i = 0; i < value; ++i) {
      test_support::ScriptedMenuInput right;
      right.right = true;
      row.spinner().handleInput(right);
    }
  }
  void press(ui::MenuWidget& w, bool test_support::ScriptedMenuInput::*key) {
    test_support::ScriptedMenuInput in;
    in.*key = true;
    w.dispatchInput(in);
  }

  test_support::PackDataPath path_;
  // The frame drawn with its quads held and again with each sent at once: the same pixels, in fewer draws.
  void expectHeldFrameMatchesImmediate() {
    auto drawWith = [&](bool batching) {
      ui::quad::SetBatching(batching);
      const ui::quad::BatchCounts before = ui::quad::Totals();
      EXPECT_EQ(frame_.drawPasses(root_), 0);
      grab();
      return ui::quad::Totals().draws - before.draws;
    };
    const std::uint64_t heldDraws = drawWith(true);
    const std::vector<std::uint32_t> held = pixels_;
    const std::uint64_t immediateDraws = drawWith(false);
    ui::quad::SetBatching(true);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < held.size(); ++i) differ += held[i] != pixels_[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    EXPECT_LT(heldDraws, immediateDraws);
  }

  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  ui::TextRenderer renderer_;
  ui::MenuScene scene_;
  ui::MenuPanel root_;
  ui::MenuWidget* overflow_[20] = {};
  ui::ColourRect back_;
  ui::MenuImage rowOn_, rowOff_;
};

TEST_F(ListPictures, AScrollListInTheMiddleAndAClippedListMidScroll) {
  ui::TextLabel heading;
  title(heading, 49);

  // Six option rows, three in view, scrolled to the middle.
  ui::ScrollList list;
  list.setRect(0, 70, kW, 200);
  list.setWindow(3);
  list.setGap(8);
  ui::MenuImage up, down, glow;
  ASSERT_EQ(up.load(path_, "xbarowu", ui::kArrowSource), 0);
  ASSERT_EQ(down.load(path_, "xbarowd", ui::kArrowSource), 0);
  ASSERT_EQ(glow.load(path_, "blankbut", {0, 0, 165, 30}), 0);
  list.setArrowImages(&up, &down);
  list.setArrowOffsets({307, 0, 0});
  list.highlight().setImage(&glow);
  list.highlightSelected = true;
  ui::OptionRow rows[6];
  const std::int32_t titles[6] = {21, 22, 65, 71, 79, 100};
  for (int i = 0; i < 6; ++i) {
    optionRow(rows[i], titles[i], i + 2);
    rows[i].setTitleScale(0.22f);
    ASSERT_EQ(list.addChild(&rows[i]), 0);
  }
  ASSERT_EQ(root_.addChild(&list), 0);
  list.activate();
  for (int i = 0; i < 3; ++i) press(list, &test_support::ScriptedMenuInput::down);
  ASSERT_EQ(list.focus(), 3);
  ASSERT_EQ(list.first(), 1);

  // Below it a clipped list of six entries, three in its window.
  ui::ClippedPageList clipped;
  clipped.setRect(0, 300, kW, 150);
  clipped.setWindow(3);
  clipped.setGap(6);
  clipped.arrowInFlow = false;
  clipped.setArrowOffsets({307, -16, 2});
  const ui::IntRect window{100, 300, 440, 102};
  clipped.setClip(true);
  clipped.setClipWindow(window);
  ASSERT_EQ(clipped.loadArrows(path_), 0);
  ui::ListItem entries[6];
  const char16_t* names[6] = {u"Centre court", u"Court 2", u"Court 3", u"Court 4", u"Court 5", u"Court 6"};
  for (int i = 0; i < 6; ++i) {
    entries[i].setRect(120, 0, 400, 30);
    ASSERT_EQ(entries[i].setText(&rowOn_, &rowOff_, names[i]), 0);
    entries[i].caption().setColour(0xFFFFFF);
    ASSERT_EQ(clipped.addChild(&entries[i]), 0);
  }
  ASSERT_EQ(root_.addChild(&clipped), 0);
  clipped.activate();

  // The page without the clipped list, then with it 0.05 s into a scroll down
  // (no arrows yet, they lie outside the window on purpose).
  const float start = 10.0f;
  ui::uiClock = start + 0.05f;
  clipped.hide(false);
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  const std::vector<std::uint32_t> without = pixels_;
  clipped.show();
  ui::uiClock = start;
  for (int i = 0; i < 3; ++i) press(clipped, &test_support::ScriptedMenuInput::down);
  ASSERT_TRUE(clipped.isScrolling());
  ui::uiClock = start + 0.05f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  EXPECT_EQ(frame_.lastPreviewViewport().y, window.y);
  grab();
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= window.x && x < window.x + window.width && y >= window.y && y < window.y + window.height;
      const bool changed = at(x, y) != without[std::size_t(y) * kW + x];
      (inside ? changedInside : changedOutside) += changed ? 1 : 0;
    }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(changedInside, window.width * window.height / 4);
  // Mid-scroll the top entry is cut at the window's top edge: its bar shows
  // in the window's first rows, not above them.
  EXPECT_GT(count(window.x, window.y, window.x + window.width, window.y + 3,
                  [](std::uint32_t c) { return Blue(c) > 120 || Red(c) > 120; }),
            100);

  clipped.attachArrows();
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_scroll_list.png"));
  // Both arrows of the upper list (pulsing 5 units about 70 and 203): white
  // pixels above its first row and below its last.
  auto white = [](std::uint32_t c) { return Red(c) > 220 && Green(c) > 220 && Blue(c) > 220; };
  EXPECT_GT(count(300, 60, 340, 82, white), 20) << "up arrow";
  EXPECT_GT(count(300, 196, 340, 222, white), 20) << "down arrow";
  // The scroll ends after 0.1 s, on the pending focus.
  ui::uiClock = start + 0.2f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  EXPECT_FALSE(clipped.isScrolling());
  EXPECT_EQ(clipped.first(), 1);
  EXPECT_EQ(clipped.focus(), 3);
  expectHeldFrameMatchesImmediate();
}

TEST_F(ListPictures, TheSelectBarAndThePopupsOverAPage) {
  ui::TextLabel heading;
  title(heading, 82);
  // The page: a panel and rows under where the popups open, and a model in
  // the 3D pass under the dialog.
  ui::ColourRect panel;
  panel.blend = true;
  panel.setColour(0xFF3A7A4A);
  panel.setRect(20, 270, 600, 190);
  ASSERT_EQ(root_.addChild(&panel), 0);
  ui::ModelView under;
  under.setModel(&ui::questModel);
  under.setRect(150, 360, 10, 10);
  under.setModelScale(60);
  under.setUpright(true);
  ASSERT_EQ(root_.addChild(&under), 0);
  PreviewPatch patch;
  patch.blend = true;
  patch.setColour(0xFF20E020);
  patch.setRect(50, 330, 100, 80);
  ASSERT_EQ(root_.addChild(&patch), 0);

  ui::SelectBar bar;
  bar.setRect(40, 60, 256, 60);
  ASSERT_EQ(bar.build(u"Select bar", u"Its caption"), 0);
  bar.mark().setText(u"  *");
  ASSERT_EQ(bar.load(60.0f, false, false, false), 0);
  bar.showHint = true;
  bar.placeHintAt(114);
  ASSERT_EQ(root_.addChild(&bar), 0);

  ui::PopupBox popup;
  ASSERT_EQ(popup.setupTexts(u"Popup box", u"A first line", u"and a second", u"and a third."), 0);
  ASSERT_EQ(popup.load(), 0);
  ui::DialogBox dialog;
  ASSERT_EQ(dialog.setTextIds(137, 157, 158, -1), 0);
  ASSERT_EQ(dialog.load(), 0);
  ui::MessageBox message;
  ASSERT_EQ(message.setTextIds(152, 153, 155, -1), 0);
  ASSERT_EQ(message.load(), 0);
  // Pages shrink long lines to fit their box.
  dialog.setLineScale(0.15f);
  message.setLineScale(0.15f);
  const float places[3][2] = {{344, 60}, {40, 280}, {344, 280}};
  ui::PopupBox* boxes[3] = {&popup, &dialog, &message};
  for (int i = 0; i < 3; ++i) {
    boxes[i]->setRect(places[i][0], places[i][1], ui::PopupBox::kWidth, ui::PopupBox::kHeight);
    ASSERT_EQ(boxes[i]->open(&root_), 0);
  }

  ui::uiClock = 1.0f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  const std::vector<std::uint32_t> first = pixels_;
  ui::uiClock = 3.0f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_popups.png"));

  // The frame is 24 + 60 + 24 = 108 tall: the bar's light bottom piece ends
  // at 168 and the page shows below it.
  auto light = [](std::uint32_t c) { return Red(c) > 150 && Green(c) > 150 && Blue(c) > 150; };
  EXPECT_TRUE(light(at(60, 160)));
  EXPECT_FALSE(light(at(60, 172)));
  // The dialog lies over the page's panel, its model and a patch of the
  // preview pass: its middle is the popup red where no text or symbol is.
  for (int x : {58, 90, 120}) {
    const std::uint32_t middle = at(x, 280 + 24 + 44);
    EXPECT_GT(Red(middle), 2 * Green(middle)) << x << " " << std::hex << middle;
  }
  EXPECT_GT(Green(at(100, 400)), 150) << "the patch is drawn where the dialog is not";
  // Each symbol turns between frames, in the answer bar under the middle of
  // the box: nothing of it lies over the title or the lines, whose box ends
  // 80 below the top (three lines at 30, 45 and 60).
  for (int i = 0; i < 3; ++i) {
    const int left = int(places[i][0]), top = int(places[i][1]);
    int moved = 0, overText = 0;
    for (int y = top; y < top + 108; ++y)
      for (int x = left; x < left + 256; ++x) {
        const bool changed = at(x, y) != first[std::size_t(y) * kW + x];
        (y < top + 80 ? overText : moved) += changed ? 1 : 0;
      }
    EXPECT_GT(moved, 20) << "symbol " << i;
    EXPECT_EQ(overText, 0) << "symbol " << i << " over its text";
  }
  expectHeldFrameMatchesImmediate();
}

TEST_F(ListPictures, FourOverlappingTabsWithTheCurrentOneOnTopOverItsPage) {
  // Each tab: a slate fill under a light outline, the current one orange.
  ui::MenuImage fill, current, rim;
  ASSERT_EQ(fill.load(path_, "xoutlt", {0, 0, 237, 24}), 0);
  ASSERT_EQ(current.load(path_, "xoutlt", {0, 0, 237, 24}), 0);
  ASSERT_EQ(rim.load(path_, "xoutlct", {0, 0, 237, 24}), 0);
  fill.setColour(0x4A5E7C);
  current.setColour(0xF0A030);
  rim.setColour(0xD8E0EA);
  ui::TabContainer box;
  box.setRect(0, 0, kW, kH);
  ui::TabSelector tabs;
  tabs.setRect(40, 60, 560, 34);
  ui::ImageToggleItem tab[4];
  const char16_t* captions[4] = {u"Rules", u"Court", u"Players", u"Sound"};
  for (int i = 0; i < 4; ++i) {
    tab[i].setRect(0, 0, 150, 34);
    ASSERT_EQ(tab[i].setText(&current, &rim, captions[i]), 0);
    tab[i].setTag(&fill);
    tab[i].centreText();
    tab[i].setColour(0xFFFFFF);
    tab[i].setTextTop(9);
    ASSERT_EQ(tabs.addChild(&tab[i]), 0);
  }
  ASSERT_EQ(box.addChild(&tabs), 0);
  ui::MenuPage pages[4];
  ui::ColourRect panels[4];
  ui::OptionRow rows[4][3];
  const std::int32_t titles[4][3] = {{21, 22, 27}, {145, 52, 100}, {51, 79, 54}, {65, 71, 48}};
  for (int p = 0; p < 4; ++p) {
    pages[p].setRect(40, 94, 560, 320);
    panels[p].blend = true;
    panels[p].setColour(0xFF203048);
    panels[p].setRect(0, 0, 560, 320);
    ASSERT_EQ(pages[p].addChild(&panels[p]), 0);
    for (int r = 0; r < 3; ++r) {
      optionRow(rows[p][r], titles[p][r], p + r);
      rows[p][r].setTitleScale(0.22f);
      rows[p][r].setRect(20, 30.0f + 45.0f * r, 520, 30);
      ASSERT_EQ(pages[p].addChild(&rows[p][r]), 0);
    }
    ASSERT_EQ(box.addChild(&pages[p]), 0);
  }
  ASSERT_EQ(root_.addChild(&box), 0);
  ASSERT_EQ(tabs.setIndex(1), 0);
  box.activate();

  ui::uiClock = 0.15f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  const std::vector<std::uint32_t> first = pixels_;
  ui::uiClock = 0.5f;
  ASSERT_EQ(frame_.drawPasses(root_), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_tabs.png"));

  // Tabs end at x 600, 150 wide, 110 apart: the current one (230..380) lies
  // over its right neighbour (340..490) where they overlap.
  auto orange = [](std::uint32_t c) { return Red(c) > 180 && Green(c) > 100 && Blue(c) < 90; };
  EXPECT_GT(count(342, 70, 378, 90, orange), 36 * 20 / 2);
  EXPECT_EQ(count(452, 70, 488, 90, orange), 0);
  // Only the current page is drawn, and the caption pulses between frames.
  EXPECT_TRUE(pages[1].isVisible());
  EXPECT_FALSE(pages[0].isVisible());
  int pulsed = 0;
  for (int y = 64; y < 94; ++y)
    for (int x = 240; x < 370; ++x) pulsed += at(x, y) != first[std::size_t(y) * kW + x] ? 1 : 0;
  EXPECT_GT(pulsed, 30);
  int others = 0;
  for (int y = 64; y < 94; ++y)
    for (int x = 460; x < 600; ++x) others += at(x, y) != first[std::size_t(y) * kW + x] ? 1 : 0;
  EXPECT_EQ(others, 0) << "only the current tab pulses";
  expectHeldFrameMatchesImmediate();
}

}  // namespace
