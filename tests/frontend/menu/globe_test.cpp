// The globe's band read back from the frame: drawn alone over white (no
// backdrop or models loaded), its shading rectangles show their own colours.
#include "tests/frontend/menu/front_end_fixture.h"

using fetest::FrontEndTest;
using fetest::Near;

namespace {

// Each test sets the shared menu state through draw(), which renders one frame and grabs it, then
// reads single pixels back with at(). A second draw() in the same test replaces the pixels but
// keeps the same globe_, so state held by the globe carries over.
class GlobeTest : public FrontEndTest {
 protected:
  void draw(std::int32_t mode, std::int32_t top, std::int32_t bottom, float tint, float sweep, std::int32_t page) {
    // All the state has to be written before drawTree(), which reads it to lay out the band; a
    // value set later would miss this frame.
    ui::gameMode = mode;
    menuState.bandTop.current = top;
    menuState.bandBottom.current = bottom;
    menuState.bandTint.current = tint;
    menuState.lineSweep.current = sweep;
    menuState.hubPage.current = page;
    globe_.drawTree();  // lays the band out for this frame's state
    frame_.drawPasses(globe_, 0xFFFFFFFF);
    grab();
  }
  void SetUp() override {
    FrontEndTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // here before the globe is built.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(globe_.build(), 0);
    globe_.setRect(0, 0, 640, 480);
  }
  GlobeBackground globe_;
};

}  // namespace

TEST_F(GlobeTest, TheFirstFramesBandSpansRows49To425WithAThirtyRowHighlight) {
  draw(3, 49, 425, 1.0f, 1.0f, 0);
  EXPECT_TRUE(Near(at(300, 47), 0x9B9B9B)) << std::hex << at(300, 47);
  EXPECT_TRUE(Near(at(300, 430), 0x9B9B9B)) << std::hex << at(300, 430);
  // The band's left edge is the mode's first colour; the highlight lightens
  // rows 50..79 only.
  EXPECT_TRUE(Near(at(2, 200), 0x4C4D68, 8)) << std::hex << at(2, 200);
  // The low byte is blue: 0x68 in this mode's left colour.
  const int lit = at(2, 60) & 0xFF, plain = at(2, 100) & 0xFF;
  EXPECT_GT(lit, plain + 20);
  EXPECT_GT(at(2, 79) & 0xFF, plain + 20);
  EXPECT_LT(std::abs(int(at(2, 82) & 0xFF) - plain), 6) << "30 rows high";
}

TEST_F(GlobeTest, TheLinesSweepInFromTheRightEdge) {
  draw(3, 49, 425, 1.0f, 0.5f, 0);
  // At sweep 0.5 the lines cover the right half, 640 * (1 - 0.5) = 320 onwards, so x 330 is on a
  // line and x 310 is not.
  EXPECT_TRUE(Near(at(330, 49), 0xFFFFFF, 12)) << std::hex << at(330, 49);
  EXPECT_FALSE(Near(at(310, 49), 0xFFFFFF, 12)) << "the lines start at x 320";
  draw(3, 49, 425, 1.0f, 0.0f, 0);
  EXPECT_FALSE(Near(at(630, 49), 0xFFFFFF, 12)) << "at 0 they lie off the screen";
}

TEST_F(GlobeTest, ATintOfZeroIsPlainGreyInEveryModeAndOneThePureColours) {
  for (int mode = 0; mode < 4; ++mode) {
    draw(mode, 49, 425, 0.0f, 1.0f, 0);
    EXPECT_TRUE(Near(at(2, 200), 0x9B9B9B)) << mode << " " << std::hex << at(2, 200);
    EXPECT_TRUE(Near(at(637, 200), 0x9B9B9B)) << mode;
  }
  // Both tables are indexed by game mode and hold the band's colours at its left and right edges.
  const std::uint32_t left[4] = {0x892723, 0x50713D, 0xEBB753, 0x4C4D68};
  const std::uint32_t right[4] = {0x650807, 0x334E1F, 0xD7860F, 0x2B2E48};
  for (int mode = 0; mode < 4; ++mode) {
    draw(mode, 49, 425, 1.0f, 1.0f, 0);
    EXPECT_TRUE(Near(at(1, 200), left[mode], 8)) << mode << " " << std::hex << at(1, 200);
    EXPECT_TRUE(Near(at(638, 200), right[mode], 8)) << mode << " " << std::hex << at(638, 200);
  }
}

TEST_F(GlobeTest, AHubPageOutsideTheTableKeepsTheStripsColours) {
  // Page 2 is the last valid one for mode 0 and must be drawn first, since page 3 is expected to
  // leave its colours standing. The final draw with page 0 proves that this pixel does depend on
  // the page.
  draw(0, 49, 425, 1.0f, 1.0f, 2);
  const std::uint32_t strip = at(600, 420);
  draw(0, 49, 425, 1.0f, 1.0f, 3);
  EXPECT_EQ(at(600, 420), strip) << "arcade has three pages";
  draw(0, 49, 425, 1.0f, 1.0f, 0);
  EXPECT_NE(at(600, 420), strip);
}

TEST_F(GlobeTest, ABandClosedOntoOneRowHasNoHighlightRatherThanANegativeOne) {
  draw(3, 358, 358, 1.0f, 1.0f, 0);
  EXPECT_EQ(globe_.highlight().rect().height, 0.0f);
  EXPECT_TRUE(Near(at(300, 300), 0x9B9B9B)) << std::hex << at(300, 300);
}

TEST_F(FrontEndTest, AOneSecondStallAdvancesTheLogosMorphByOnePointTwo) {
  open();
  TitleLogo& logo = root_->mainMenu().titleLogo();
  // Read before the clock moves, so the last check measures the advance alone.
  const float before = logo.morphTime();
  EXPECT_FLOAT_EQ(before, TitleLogo::kStartFrame) << "the load starts it at frame 17";
  root_->advanceClock(1.0f);
  frame_.drawPasses(*root_);
  EXPECT_NEAR(logo.morphTime() - before, 1.2f, 1e-5f) << "0.2 s at six frames a second, not 6";
}
