// The game counters and the training clock: icons lit from either end, the
// games caption with its digits from 8 on, the tie-break caption, the five
// digits' limit, the clock's texts, and hud_counters.png over the sample court.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/hud/game_counters.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using hudtest::Blue;
using hudtest::Green;
using hudtest::Red;
using hudtest::Text;

// Feeds counts and times to the side counters and the training clock and reads back what their
// sprites show. show() sets a counter's fields and calls update(), which settles on one of three
// displays: icons up to seven, a caption with digits from eight, or the tie-break caption alone,
// which overrides both. The helpers then turn the visible sprites into lists of positions and
// numbers that can be compared whole. The last test draws the widgets together and samples pixels
// where the sprites should stand.
class Counters : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The base SetUp() returns here even after a skip or a fatal failure, and nothing may be built
    // then.
    if (IsSkipped() || HasFatalFailure()) return;
    left_.setRect(45, 114, 300, 18);
    // Set on this counter only; the other two keep the default and light from the right end.
    left_.fillsFromLeft = true;
    right_.setRect(479, 114, 300, 18);
    training_.setRect(482, 69, 300, 18);
    for (ui::SideScore* s : {&left_, &right_, &training_}) {
      ASSERT_EQ(s->build(), 0);
      ASSERT_EQ(s->load(), 0);
    }
    ASSERT_EQ(clock_.build(), 0);
    ASSERT_EQ(clock_.load(), 0);
  }
  void TearDown() override {
    for (ui::SideScore* s : {&left_, &right_, &training_}) s->release();
    clock_.release();
    HudTest::TearDown();
  }
  // Calls update() directly, so the sprites' state can be checked without drawing a frame.
  static void show(ui::SideScore& s, int count, bool tiebreak) {
    s.count = count;
    s.tiebreak = tiebreak;
    s.update();
  }
  // The x of every lit icon, left to right.
  static std::vector<float> lit(ui::SideScore& s) {
    std::vector<float> xs;
    for (int k = 0; k < ui::SideScore::kIcons; ++k)
      if (s.icon(k).isVisible()) xs.push_back(s.icon(k).rect().x);
    // Sorted so that the result does not depend on which icon index lights first.
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  // Left in sprite order, unlike lit(), so digits placed out of order would fail the comparison.
  static std::vector<float> digitsAt(ui::SideScore& s) {
    std::vector<float> xs;
    for (int j = 0; j < ui::SideScore::kDigits; ++j)
      if (s.digit(j).isVisible()) xs.push_back(s.digit(j).rect().x);
    return xs;
  }
  // The digit picture each shown digit sprite draws.
  static std::vector<int> digitsShown(ui::SideScore& s) {
    // Numbers are recovered by comparing picture addresses. A visible digit with some other
    // picture adds nothing, which leaves the list short and fails the test.
    std::vector<int> ds;
    for (int j = 0; j < ui::SideScore::kDigits; ++j) {
      if (!s.digit(j).isVisible()) continue;
      for (int d = 0; d < 10; ++d)
        if (s.digit(j).image() == &s.digitImage(d)) ds.push_back(d);
    }
    return ds;
  }

  ui::SideScore left_, right_, training_;
  ui::TrainingClock clock_;
};

TEST_F(Counters, IconsLightFromTheCounterSideUpToSeven) {
  struct Case {
    bool fromLeft;
    int count;
    // Icon places run from 12 in steps of 14 to 96. Three from the left are 12, 26 and 40, three
    // from the right 68, 82 and 96; a negative count lights none.
    std::vector<float> lit;
  } cases[] = {
      {false, 3, {68, 82, 96}},
      {true, 3, {12, 26, 40}},
      {false, 0, {}},
      {true, -2, {}},
      {false, 7, {12, 26, 40, 54, 68, 82, 96}},
      {true, 7, {12, 26, 40, 54, 68, 82, 96}},
  };
  for (const Case& c : cases) {
    ui::SideScore& s = c.fromLeft ? left_ : right_;
    show(s, c.count, false);
    EXPECT_EQ(lit(s), c.lit) << c.fromLeft << " " << c.count;
    EXPECT_FALSE(s.gamesSprite().isVisible());
    EXPECT_FALSE(s.tiebreakSprite().isVisible());
    EXPECT_TRUE(digitsAt(s).empty());
  }
}

TEST_F(Counters, FromEightTheGamesCaptionAndDigitsTakeOver) {
  struct Case {
    int count;
    std::vector<int> digits;
    // The first digit stands at 64 and the next ones 8 further each, so 12 puts its 1 at 64 and
    // its 2 at 72. A count past five digits is held at 99999, not cut: 123456 does not show as
    // 12345.
    std::vector<float> at;
  } cases[] = {
      {8, {8}, {64}},
      {12, {1, 2}, {64, 72}},
      {99999, {9, 9, 9, 9, 9}, {64, 72, 80, 88, 96}},
      // the training modes' counts are not bounded: five digits at most
      {100000, {9, 9, 9, 9, 9}, {64, 72, 80, 88, 96}},
      {123456, {9, 9, 9, 9, 9}, {64, 72, 80, 88, 96}},
  };
  for (const Case& c : cases) {
    show(training_, c.count, false);
    EXPECT_TRUE(lit(training_).empty()) << c.count;
    EXPECT_TRUE(training_.gamesSprite().isVisible()) << c.count;
    EXPECT_EQ(training_.gamesSprite().rect().x, 4.0f);
    EXPECT_EQ(digitsShown(training_), c.digits) << c.count;
    EXPECT_EQ(digitsAt(training_), c.at) << c.count;
  }
  // back below eight, the digits go
  show(training_, 2, false);
  EXPECT_TRUE(digitsAt(training_).empty());
  EXPECT_EQ(lit(training_).size(), 2u);
}

TEST_F(Counters, TheTieBreakFlagShowsOnlyItsCaption) {
  // 0, 3 and 12 would give no icons, icons and digits; the flag has to suppress each of these.
  for (int count : {0, 3, 12}) {
    for (ui::SideScore* s : {&left_, &right_, &training_}) {
      show(*s, count, true);
      EXPECT_TRUE(lit(*s).empty());
      EXPECT_TRUE(digitsAt(*s).empty());
      EXPECT_FALSE(s->gamesSprite().isVisible());
      EXPECT_TRUE(s->tiebreakSprite().isVisible());
      // The caption's place follows the fill side: 4 for the counter that fills from the left, 46
      // for the two others.
      EXPECT_EQ(s->tiebreakSprite().rect().x, s == &left_ ? 4.0f : 46.0f);
    }
  }
}

TEST_F(Counters, TheClockShowsMinutesSecondsAndPoints) {
  const struct {
    int seconds;
    // Seconds are padded to two digits and minutes are not: 125 is 2 * 60 + 5, so 2:05. Minutes
    // run on past nine, and a negative time shows as zero.
    const char16_t* shown;
  } times[] = {{125, u"2:05"}, {0, u"0:00"}, {59, u"0:59"}, {600, u"10:00"}, {-4, u"0:00"}};
  for (const auto& t : times) {
    clock_.setTime(t.seconds);
    EXPECT_EQ(Text(clock_.timeBar().literalCaption()), t.shown) << t.seconds;
  }
  clock_.setPoints(1500);
  EXPECT_EQ(Text(clock_.scoreBar().literalCaption()), u"1500 pts");
  EXPECT_EQ(clock_.timeBar().rect().x, 60.0f);
  EXPECT_EQ(clock_.scoreBar().rect().x, 470.0f);
}

TEST_F(Counters, PictureOfTheCountersAndTheClock) {
  show(left_, 3, false);
  show(right_, 12, false);
  show(training_, 5, true);
  clock_.setTime(125);
  clock_.setPoints(1500);
  // The casts give the list a single element type; a braced list of different pointer types could
  // not be looped over.
  for (ui::MenuWidget* w : {static_cast<ui::MenuWidget*>(&left_), static_cast<ui::MenuWidget*>(&right_),
                            static_cast<ui::MenuWidget*>(&training_), static_cast<ui::MenuWidget*>(&clock_)})
    add(*w);
  drawFrame();
  save("hud_counters.png");

  // the left counter's three balls are yellow at 12, 26, 40; its fourth socket is not lit
  for (int x : {12, 26, 40}) {
    // The counter's corner (45, 114), plus the icon's x inside it, plus 5 and 9 to land within the
    // ball: the first is sampled at (62, 123).
    const std::uint32_t c = at(45 + x + 5, 114 + 9);
    EXPECT_TRUE(Red(c) > 150 && Green(c) > 150 && Blue(c) < 120) << x << " " << std::hex << c;
  }
  // The fourth place is 12 + 3 * 14 = 54, just past the three that are lit.
  const std::uint32_t off = at(45 + 54 + 5, 114 + 9);
  EXPECT_FALSE(Red(off) > 150 && Green(off) > 150) << std::hex << off;
  // the right counter's caption and digits are light letters
  EXPECT_GT(count(479 + 4, 118, 479 + 60, 126, White), 4);
  // The count of 12 has its digits at 64 and 72, so the box runs from 64 to 80.
  EXPECT_GT(count(479 + 64, 118, 479 + 80, 126, White), 4);
  // the clock's captions
  EXPECT_GT(count(80, 44, 170, 67, White), 10);
  EXPECT_GT(count(470, 44, 580, 67, White), 10);
}

}  // namespace
