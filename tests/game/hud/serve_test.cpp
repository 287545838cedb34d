// The serve bar, the serve speed and the player markers: the fill cut to the
// power, the blinking mark, the truncated speed, the markers' places, colours
// and captions, and hud_serve_markers.png over the sample court.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/hud/serve_display.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using hudtest::Blue;
using hudtest::Green;
using hudtest::Red;
using hudtest::Text;

class Serve : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(bar_.build(), 0);
    ASSERT_EQ(bar_.load(), 0);
    speed_.setRect(280, 37, 81, 20);
    ASSERT_EQ(speed_.build(), 0);
    ASSERT_EQ(speed_.load(), 0);
    ASSERT_EQ(markers_.build(), 0);
    ASSERT_EQ(markers_.load(), 0);
  }
  void TearDown() override {
    bar_.release();
    speed_.release();
    markers_.release();
    HudTest::TearDown();
  }

  ui::ServeIndicator bar_;
  ui::ServeSpeedDisplay speed_;
  ui::PlayerMarkers markers_;
};

TEST_F(Serve, TheFillIsThePowersShareOfTheBarWithoutStretching) {
  const struct {
    float power;
    int width;
  } cases[] = {{0.5f, 40},
               {0.0f, 0},
               {1.0f, 81},
               {0.93f, 75},
               // beyond the bar either way, or not a number: kept to the bar
               {1.5f, 81},
               {-0.2f, 0},
               {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    bar_.power = c.power;
    bar_.draw();
    EXPECT_EQ(bar_.fillImage().sourceRect().width, c.width) << c.power;
    EXPECT_EQ(bar_.fillSprite().rect().width, float(c.width)) << c.power;
    EXPECT_EQ(bar_.fillImage().sourceRect().height, 20);
  }
}

TEST_F(Serve, TheMaximumMarkBlinksFiveTimesASecond) {
  EXPECT_FALSE(bar_.maximumMark);  // cleared by the load
  const struct {
    bool mark;
    float clock;
    bool shown;
  } cases[] = {{true, 0.05f, true}, {true, 0.25f, true}, {true, 0.15f, false}, {false, 0.05f, false}};
  for (const auto& c : cases) {
    bar_.maximumMark = c.mark;
    ui::uiClock = c.clock;
    bar_.draw();
    EXPECT_EQ(bar_.markSprite().isVisible(), c.shown) << c.mark << " " << c.clock;
  }
}

TEST_F(Serve, TheSpeedIsShownTruncated) {
  const struct {
    float speed;
    const char16_t* shown;
  } cases[] = {{50.0f, u"108"}, {46.3f, u"100"}, {0.0f, u"0"}};
  for (const auto& c : cases) {
    speed_.value = c.speed * 0.6f * 3.6f;
    speed_.draw();
    EXPECT_EQ(Text(speed_.numberLabel()), c.shown) << c.speed;
  }
  speed_.value = std::numeric_limits<float>::infinity();
  speed_.draw();
  EXPECT_EQ(Text(speed_.numberLabel()), u"0");
  EXPECT_EQ(speed_.unitLabel().length(), 4);  // "km/h", text id 166
}

TEST_F(Serve, MarkersFloatAboveTheirPlayersInTheirColours) {
  markers_.setMarkerPos(0, 300, 200);
  EXPECT_EQ(markers_.marker(0).rect().x, 238.0f);
  EXPECT_EQ(markers_.marker(0).rect().y, 170.0f);
  EXPECT_EQ(markers_.marker(0).rect().width, 52.0f);
  EXPECT_EQ(markers_.marker(0).rect().height, 20.0f);

  markers_.setMarkerPlayer(1, 3);
  EXPECT_EQ(Text(markers_.marker(1).literalCaption()), u"P3");
  EXPECT_EQ(markers_.marker(1).face().capsuleColour(), ui::kPlayerMarkerColour);
  markers_.setMarkerPlayer(0, 0);
  EXPECT_EQ(Text(markers_.marker(0).literalCaption()), u"COM");
  EXPECT_EQ(markers_.marker(0).face().capsuleColour(), ui::kComputerMarkerColour);
  markers_.setMarkerPlayer(2, 4);
  markers_.setMarkerPlayer(2, 7);
  EXPECT_EQ(Text(markers_.marker(2).literalCaption()), u"P4");
  EXPECT_EQ(markers_.marker(2).face().capsuleColour(), ui::kPlayerMarkerColour);
  markers_.setMarkerPlayer(2, 0);
  markers_.setMarkerPlayer(2, 7);
  EXPECT_EQ(Text(markers_.marker(2).literalCaption()), u"COM");
  EXPECT_EQ(markers_.marker(2).face().capsuleColour(), ui::kPlayerMarkerColour);
  markers_.setMarkerPlayer(4, 1);  // no such marker
  markers_.setMarkerPos(-1, 0, 0);

  markers_.setSingles(true);
  EXPECT_TRUE(markers_.marker(0).isVisible());
  EXPECT_TRUE(markers_.marker(1).isVisible());
  EXPECT_FALSE(markers_.marker(2).isVisible());
  EXPECT_FALSE(markers_.marker(3).isVisible());
  markers_.setSingles(false);
  EXPECT_TRUE(markers_.marker(3).isVisible());
}

TEST_F(Serve, PictureOfServeBarsSpeedAndMarkers) {
  ui::ServeIndicator full;
  ASSERT_EQ(full.build(), 0);
  ASSERT_EQ(full.load(), 0);
  bar_.setRect(150, 330, 81, 20);
  bar_.power = 0.5f;
  full.setRect(150, 360, 81, 20);
  full.power = 1.0f;
  full.maximumMark = true;
  ui::uiClock = 0.05f;
  speed_.value = 50.0f * 0.6f * 3.6f;
  add(bar_);
  add(full);
  add(speed_);
  add(markers_);

  // the court first, so that the players' places can be projected
  drawFrame();
  const Vec3 players[4] = {{-1300, 0, -250}, {-900, 0, 350}, {1150, 0, 250}, {800, 0, -380}};
  const int numbers[4] = {1, 0, 3, 0};
  Vec3 screen[4];
  for (int i = 0; i < 4; ++i) {
    screen[i] = onScreen(players[i]);
    ASSERT_GT(screen[i].z, 0.0f) << i;
    markers_.setMarkerPos(i, screen[i].x, screen[i].y);
    markers_.setMarkerPlayer(i, numbers[i]);
  }
  drawFrame();
  save("hud_serve_markers.png");

  // half the bar is filled, the other half is the empty trough
  const std::uint32_t filled = at(150 + 20, 340), empty = at(150 + 60, 340);
  EXPECT_GT(Green(filled), 120) << std::hex << filled;
  EXPECT_LT(Green(empty) + Red(empty), 100) << std::hex << empty;
  // the full bar is red at its end, under the mark's light frame
  const std::uint32_t end = at(150 + 70, 370);
  EXPECT_TRUE(Reddish(end)) << std::hex << end;
  EXPECT_GT(count(150 + 72, 360, 150 + 81, 380, [](std::uint32_t c) { return Red(c) > 230 && Green(c) > 230; }), 4);
  // the speed's number and unit are white on the board
  EXPECT_GT(count(280, 37, 333, 60, White), 8);
  EXPECT_GT(count(335, 37, 375, 60, White), 8);
  // each marker's face, blue for a human and red for the computer
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t face = at(int(screen[i].x) - 62 + 6, int(screen[i].y) - 30 + 10);
    EXPECT_TRUE(numbers[i] == 0 ? Reddish(face) : Bluish(face)) << i << " " << std::hex << face;
  }
  full.release();
}

}  // namespace
