// The announcements: score calls spelled in glyph pictures, advantage, deuce
// and tie-break, the change of ends sliding in, the winner, the replay symbol
// and the demo prompt; with their pictures over the sample court.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame/frame.h"
#include "game/hud/announcements.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using hudtest::Blue;
using hudtest::Green;
using hudtest::Red;

// Draws the announcement widgets and checks which picture each sprite holds, where it stands and,
// in the picture tests, which colours reach the frame. The fixture builds and loads one
// PointAnnouncer over the HUD fixture; announce() sets the two call numbers and draws, and
// glyphs() reads the resulting row back. The other displays are built, loaded and released inside
// their own tests, in that order. Time is the global ui::uiClock, set by hand, so an animated
// widget needs its clock set before it is drawn.
class Announcements : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // A skip or a fatal failure in the base SetUp() only returns from that function, so it has to
    // be tested here before anything is built.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(call_.build(), 0);
    ASSERT_EQ(call_.load(), 0);
  }
  void TearDown() override {
    // Released first, while the base fixture's setup is still in place.
    call_.release();
    HudTest::TearDown();
  }

  // What the call shows: each shown glyph's picture and rect, the gaps
  // (hidden, without a picture) as null pictures.
  struct Shown {
    const ui::MenuImage* image;
    ui::WidgetRect rect;
  };
  // A gap is hidden and has no picture, so its width is what tells it from an unused slot, whose
  // width is 0. That holds only after announce() has wiped the slots.
  std::vector<Shown> glyphs() {
    std::vector<Shown> out;
    for (int i = 0; i < ui::PointAnnouncer::kGlyphs; ++i) {
      ui::SpriteWidget& g = call_.glyph(i);
      if (g.isVisible() || (g.image() == nullptr && g.rect().width > 0)) out.push_back({g.image(), g.rect()});
    }
    return out;
  }
  // Wipes pictures and rects before drawing: widths left by a longer call could otherwise pass for
  // gaps in glyphs().
  void announce(int first, int second) {
    for (int i = 0; i < ui::PointAnnouncer::kGlyphs; ++i) {
      call_.glyph(i).setImage(nullptr);
      call_.glyph(i).setRect(0, 0, 0, 0);
    }
    call_.first = first;
    call_.second = second;
    EXPECT_EQ(call_.draw(), 0);
  }

  ui::PointAnnouncer call_;
};

TEST_F(Announcements, ScoresAreSpelledCentredOnTheScreen) {
  struct Case {
    int first, second;
    std::vector<const ui::MenuImage*> pictures;
    // The row's left edge, half its width left of 320: 320 - 233 / 2 = 203.5. A row of n glyphs
    // overlaps n - 1 times, so the rows of six lose 5 * 4 = 20.
    float startX;
  };
  ui::PointAnnouncer& c = call_;
  const ui::MenuImage* dash = &c.dashImage();
  auto digit = [&](int d) -> const ui::MenuImage* { return &c.digitImage(d); };
  const Case cases[] = {
      // widths 30 44 30 30 30 46 47, overlapping by 4: 233 in all
      {15, 30, {digit(1), digit(5), nullptr, dash, nullptr, digit(3), digit(0)}, 203.5f},
      // a tie-break's raw counts, where -3 spells as a dash and a 3
      {-3, 0, {dash, digit(3), nullptr, dash, nullptr, digit(0)}, 320.0f - (30 + 46 + 30 + 30 + 30 + 47 - 20) / 2.0f},
      {0,
       15,
       {digit(0), nullptr, dash, nullptr, digit(1), digit(5)},
       320.0f - (47 + 30 + 30 + 30 + 30 + 44 - 20) / 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.first) + " - " + std::to_string(k.second));
    announce(k.first, k.second);
    EXPECT_FALSE(c.pictureSprite().isVisible());
    const std::vector<Shown> shown = glyphs();
    ASSERT_EQ(shown.size(), k.pictures.size());
    float x = k.startX;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].image, k.pictures[i]) << i;
      EXPECT_FLOAT_EQ(shown[i].rect.x, x) << i;
      const bool isDash = shown[i].image == dash;
      // The dash is 30 high against the digits' 44 and sits 20 lower; gaps are placed at the
      // digits' height.
      EXPECT_EQ(shown[i].rect.y, isDash ? 240.0f : 220.0f) << i;
      if (shown[i].image != nullptr) {
        EXPECT_EQ(shown[i].rect.height, isDash ? 30.0f : 44.0f) << i;
      }
      // The next glyph starts 4 before this one's right edge: a 1 that is 30 wide at 203.5 puts
      // the following 5 at 229.5.
      x += shown[i].rect.width - 4.0f;
    }
  }
}

TEST_F(Announcements, DeuceAndTieBreakShowOnlyTheirPictures) {
  struct Case {
    // -1 reads as deuce against 40 or 0; paired with -2 it is an advantage, tested further down.
    // The x values centre each picture on 320: 185 + 270 / 2 and 170 + 300 / 2.
    int first, second;
    const ui::MenuImage* picture;
    float x, width;
  } cases[] = {{40, 40, &call_.deuceImage(), 185, 270},
               {-1, 40, &call_.deuceImage(), 185, 270},
               {-1, 0, &call_.deuceImage(), 185, 270},
               {-3, -3, &call_.tiebreakImage(), 170, 300}};
  for (const Case& k : cases) {
    announce(k.first, k.second);
    EXPECT_TRUE(call_.pictureSprite().isVisible()) << k.first << " " << k.second;
    EXPECT_EQ(call_.pictureSprite().image(), k.picture);
    EXPECT_EQ(call_.pictureSprite().rect().x, k.x);
    EXPECT_EQ(call_.pictureSprite().rect().y, 220.0f);
    EXPECT_EQ(call_.pictureSprite().rect().width, k.width);
    for (int i = 0; i < ui::PointAnnouncer::kGlyphs; ++i) EXPECT_FALSE(call_.glyph(i).isVisible());
  }
}

// Only 40 all is deuce: 40 against a lower score is called as a score.
TEST_F(Announcements, FortyAgainstALowerScoreIsSpelledNotDeuce) {
  struct Case {
    int first, second;
  } cases[] = {{40, 0}, {40, 15}, {40, 30}, {0, 40}, {15, 40}, {30, 40}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.first) + " - " + std::to_string(k.second));
    announce(k.first, k.second);
    EXPECT_FALSE(call_.pictureSprite().isVisible());
    const std::vector<Shown> shown = glyphs();
    // The text is also the expected row, one slot for each character with a space as a gap: "40 -
    // 0" takes six slots.
    const std::string text = std::to_string(k.first) + " - " + std::to_string(k.second);
    ASSERT_EQ(shown.size(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      const ui::MenuImage* want = ch == ' ' ? nullptr : ch == '-' ? &call_.dashImage() : &call_.digitImage(ch - '0');
      EXPECT_EQ(shown[i].image, want) << i;
    }
  }
}

TEST_F(Announcements, AnAdvantageNamesThePlayerOrTheTeam) {
  struct Case {
    bool singles;
    // -2 marks the side that has the advantage, so (-2, -1) names entry 0 and (-1, -2) entry 1.
    // Singles looks in player and doubles in team; -1, or a number without a picture such as 7 or
    // 9, falls back on the computer's.
    int first, second;
    int player0, player1, team0, team1;
    const ui::MenuImage* named;
  } cases[] = {
      // (-1, -2) is the second side's advantage, not deuce
      {true, -1, -2, 0, -1, 0, 1, &call_.computerImage()},
      {true, -2, -1, 2, -1, 0, 1, &call_.playerImage(2)},
      {true, -1, -2, -1, 3, 0, 1, &call_.playerImage(3)},
      {false, -2, -1, 0, 1, 1, -1, &call_.teamImage(1)},
      {false, -1, -2, 0, 1, 1, -1, &call_.computerImage()},
      // a tournament team numbered above 4 has no picture of its own
      {false, -2, -1, 0, 1, 7, 0, &call_.computerImage()},
      {true, -2, -1, 9, 0, 0, 0, &call_.computerImage()},
  };
  for (const Case& k : cases) {
    call_.singles = k.singles;
    call_.player[0] = k.player0;
    call_.player[1] = k.player1;
    call_.team[0] = k.team0;
    call_.team[1] = k.team1;
    announce(k.first, k.second);
    const std::vector<Shown> shown = glyphs();
    // Three slots: the advantage picture, a gap and the name.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].image, &call_.advantageImage());
    EXPECT_EQ(shown[1].image, nullptr);
    EXPECT_EQ(shown[2].image, k.named) << k.singles << " " << k.first << " " << k.player0 << " " << k.team0;
    EXPECT_EQ(shown[2].rect.height, 54.0f);
    EXPECT_FALSE(call_.pictureSprite().isVisible());
  }
}

TEST_F(Announcements, ACallStopsAtNineGlyphs) {
  // spell() returns the slots it used. This text has eleven characters, so the last two are
  // dropped.
  EXPECT_EQ(call_.spell("1234 - 5678"), 9);
  EXPECT_EQ(call_.spell("15 - 30"), 7);
  // a four-digit tie-break count on both sides
  announce(1000, 999);
  int shown = 0;
  for (int i = 0; i < ui::PointAnnouncer::kGlyphs; ++i) shown += call_.glyph(i).isVisible() ? 1 : 0;
  EXPECT_EQ(shown, 7);  // 1000, gap, dash, gap, 9 9: nine glyphs, two of them gaps
}

TEST_F(Announcements, ChangeOfEndsSlidesInFromBothSides) {
  ui::ChangeEndsDisplay ends;
  ASSERT_EQ(ends.build(), 0);
  ASSERT_EQ(ends.load(), 0);
  const struct {
    // Seconds since startClock. The slide takes one: 0 gives the outer positions, 1 the resting
    // ones, and 2 checks that they are held and not passed.
    float t;
    float court, change;
  } cases[] = {{0.0f, -400, 1040}, {1.0f, 101, 324}, {2.0f, 101, 324}};
  ends.startClock = 10.0f;
  for (const auto& c : cases) {
    ui::uiClock = 10.0f + c.t;
    ends.draw();
    EXPECT_EQ(ends.courtItem().rect().x, c.court) << c.t;
    EXPECT_EQ(ends.changeItem().rect().x, c.change) << c.t;
    EXPECT_EQ(ends.courtItem().rect().y, 158.0f);
  }
  ui::uiClock = 10.5f;
  ends.draw();
  // 501 and 716 are the ways from start to rest, 101 + 400 and 1040 - 324. The widget truncates
  // its positions to whole pixels, so the expected values are truncated too.
  const float e = ui::EaseOutLerp(0.0f, 1.0f, 0.5f);
  EXPECT_EQ(ends.courtItem().rect().x, std::trunc(e * 501.0f - 400.0f));
  EXPECT_EQ(ends.changeItem().rect().x, std::trunc(1040.0f - e * 716.0f));
  ends.release();
}

TEST_F(Announcements, TheWinnerStandsCentredBesideWin) {
  ui::WinnerDisplay winner;
  ASSERT_EQ(winner.build(), 0);
  ASSERT_EQ(winner.load(), 0);
  struct Case {
    // sideZero picks entry 0 or 1, and singles picks player over team. Player -1 and team 5 have
    // no picture of their own and show the computer's.
    bool singles, sideZero;
    int player0, player1, team0, team1;
    const ui::MenuImage* picture;
    float width;
  } cases[] = {
      {true, true, 0, -1, 0, 0, &winner.playerImage(0), 96},   {true, false, 0, 3, 0, 0, &winner.playerImage(3), 105},
      {true, true, -1, 0, 0, 0, &winner.computerImage(), 185}, {false, false, 0, 1, 0, 1, &winner.teamImage(1), 278},
      {false, true, 0, 1, 5, 1, &winner.computerImage(), 185},
  };
  // Gives the winner a parent of screen size to stand centred in; the last check of the loop is
  // worked out from its 640.
  ui::MenuPanel root;
  root.setRect(0, 0, 640, 480);
  ASSERT_EQ(root.addChild(&winner), 0);
  for (const Case& c : cases) {
    winner.singles = c.singles;
    winner.sideZeroWon = c.sideZero;
    winner.player[0] = c.player0;
    winner.player[1] = c.player1;
    winner.team[0] = c.team0;
    winner.team[1] = c.team1;
    // The tree is drawn inside a camera update; a null here ends the test before anything is
    // drawn.
    ASSERT_NE(BeginCameraUpdate(hud_), nullptr);
    EXPECT_EQ(root.drawTree(), 0);
    EndCameraUpdate(hud_);
    EXPECT_EQ(winner.winnerSprite().image(), c.picture);
    EXPECT_EQ(winner.winnerSprite().rect().x, 0.0f);
    EXPECT_EQ(winner.winnerSprite().rect().width, c.width);
    EXPECT_EQ(winner.winSprite().rect().x, c.width + 30.0f);
    // The pair is the winner, a gap of 30 and 214 for WIN, hence 244. With a winner 96 wide the
    // page is 340 wide and starts at (640 - 340) / 2 = 150.
    EXPECT_EQ(winner.pairPage().rect().width, c.width + 244.0f);
    EXPECT_FLOAT_EQ(winner.pairPage().rect().x, (640.0f - (c.width + 244.0f)) / 2.0f);
  }
  // Taken out of the tree before its release, so the root does not keep a released child.
  root.removeChild(&winner);
  winner.release();
}

TEST_F(Announcements, ThePromptBlinksTwiceASecondAndTheSymbolTurns) {
  ui::ContinuePrompt prompt;
  ASSERT_EQ(prompt.build(), 0);
  ASSERT_EQ(prompt.load(), 0);
  for (float t : {0.1f, 0.3f, 0.6f, 0.8f}) {
    ui::uiClock = t;
    prompt.draw();
    // The factor is 4 pi, a period of half a second with the first quarter second on: 0.1 and 0.6
    // show the prompt, 0.3 and 0.8 hide it.
    const bool on = std::sin(12.5663704f * t) > 0.0f;
    EXPECT_EQ(prompt.label().isVisible(), on) << t;
    EXPECT_EQ(prompt.buttonSprite().isVisible(), on) << t;
  }
  prompt.release();

  ui::ReplayIndicator replay;
  ASSERT_EQ(replay.build(), 0);
  ASSERT_EQ(replay.load(), 0);
  EXPECT_EQ(replay.load(), 0);  // the model stays loaded
  ASSERT_TRUE(replay.slot().isLoaded());
  // The turn runs at 288 degrees a second. The angle is not asserted; the draw only has to run
  // with the model loaded.
  ui::uiClock = 0.25f;  // 72 degrees
  replay.draw();
  replay.release();
  // One release undoes both loads, so loads are not counted.
  EXPECT_FALSE(replay.slot().isLoaded());
}

// The pictures of the announcements, one per file.
class AnnouncementPictures : public Announcements {
 protected:
  // Puts the widget on the root for a single frame and takes it off again, so that the next
  // picture of the same test does not show it too. The colour counts that follow read the frame
  // drawn here.
  void picture(ui::MenuWidget& w, const char* file) {
    add(w);
    drawFrame();
    save(file);
    root_.removeChild(&w);
  }
  // Light letters, yellowish or white, in the band of the calls.
  int lettering(int x0, int x1) const {
    // Blue is left out of the test, which is what lets both yellowish and white letters pass.
    return count(x0, 220, x1, 274, [](std::uint32_t c) { return Red(c) > 220 && Green(c) > 180; });
  }
  // Nearly black pixels in the same band, the dark edge round the letters.
  int outline(int x0, int x1) const {
    return count(x0, 220, x1, 274, [](std::uint32_t c) { return Red(c) < 40 && Green(c) < 40 && Blue(c) < 50; });
  }
};

TEST_F(AnnouncementPictures, Calls) {
  announce(15, 30);
  picture(call_, "hud_call_score.png");
  // The box spans the row of "15 - 30", which runs from 203.5 to 203.5 + 233 = 436.5.
  EXPECT_GT(lettering(204, 436), 800);
  EXPECT_GT(outline(204, 436), 400);

  call_.singles = true;
  // Players count from 0, so 2 is the one lettered P3.
  call_.player[0] = 2;
  announce(-2, -1);
  picture(call_, "hud_call_advantage.png");
  EXPECT_GT(lettering(180, 460), 800);
  // P3 is lettered blue
  EXPECT_GT(count(360, 220, 460, 274, [](std::uint32_t c) { return Blue(c) > 200 && Red(c) < 150; }), 100);

  announce(40, 40);
  picture(call_, "hud_call_deuce.png");
  EXPECT_GT(lettering(185, 455), 1000);

  announce(-3, -3);
  picture(call_, "hud_call_tiebreak.png");
  EXPECT_GT(lettering(170, 470), 1000);
}

TEST_F(AnnouncementPictures, ChangeOfEndsMidSlide) {
  ui::ChangeEndsDisplay ends;
  ASSERT_EQ(ends.build(), 0);
  ASSERT_EQ(ends.load(), 0);
  ends.startClock = 1.0f;
  // 0.45 s after startClock, inside the one second slide, so both pictures are still moving.
  ui::uiClock = 1.45f;
  picture(ends, "hud_change_ends.png");
  const float courtX = ends.courtItem().rect().x, changeX = ends.changeItem().rect().x;
  // Mid-slide means on screen but not at rest: the court picture, 216 wide, comes into view past
  // -216 and rests at 101, while the other enters below 640 and rests at 324.
  EXPECT_GT(courtX, -216.0f);
  EXPECT_LT(courtX, 101.0f);
  EXPECT_GT(changeX, 324.0f);
  EXPECT_LT(changeX, 640.0f);
  // The left edge is clipped to 0 because part of the picture may still be off screen; the next
  // count stops at 640 for the same reason.
  EXPECT_GT(count(std::max(0, int(courtX)), 158, int(courtX) + 216, 203, White), 300);
  EXPECT_GT(count(int(changeX), 158, 640, 203, White), 200);
  ends.release();
}

TEST_F(AnnouncementPictures, TeamTwoWins) {
  ui::WinnerDisplay winner;
  ASSERT_EQ(winner.build(), 0);
  ASSERT_EQ(winner.load(), 0);
  winner.singles = false;
  winner.sideZeroWon = false;
  // Teams count from 0, so 1 is TEAM 2; with sideZeroWon false, entry 1 is the one read.
  winner.team[1] = 1;
  picture(winner, "hud_winner.png");
  // TEAM 2 (blue lettering) from x 51, WIN from 359
  const int left = int((640 - (278 + 244)) / 2);
  EXPECT_GT(count(left, 220, left + 278, 274, [](std::uint32_t c) { return Blue(c) > 200 && Red(c) < 150; }), 300);
  // WIN begins after the 278 wide team picture and the gap of 30, hence 308, and ends with the
  // pair at 522.
  EXPECT_GT(lettering(left + 308, left + 522), 600);
  winner.release();
}

TEST_F(AnnouncementPictures, ReplaySymbolAndDemoPrompt) {
  ui::ReplayIndicator replay;
  ASSERT_EQ(replay.build(), 0);
  ASSERT_EQ(replay.load(), 0);
  ui::ContinuePrompt prompt;
  ASSERT_EQ(prompt.build(), 0);
  ASSERT_EQ(prompt.load(), 0);
  ui::uiClock = 0.1f;  // the symbol turned 28.8 degrees, the prompt shown
  add(replay);
  add(prompt);
  drawFrame();
  save("hud_replay_prompt.png");
  // the symbol's gold round its origin at the view's corner (140, 60)
  EXPECT_GT(count(110, 30, 172, 92, [](std::uint32_t c) { return Red(c) > 150 && Green(c) > 100 && Blue(c) < 90; }),
            150);
  // the prompt's letters and the A button's green
  EXPECT_GT(count(200, 398, 440, 420, White), 40);
  // Green has to exceed red by more than 40, which white letters, with equal channels, cannot do,
  // so only the button counts.
  EXPECT_GT(count(284, 400, 304, 421, [](std::uint32_t c) { return Green(c) > Red(c) + 40; }), 20);
  replay.release();
  prompt.release();
}

}  // namespace
