// The draw screen of the quick game and the career: the bracket for 3 to 5
// rounds, a computers' match presented and decided, a human match started
// after its countdown, the rest simulated once the last human team is out,
// doubles names by side, and a draw that cannot start sent back at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frontend/quick/tournament_draw_page.h"
#include "frontend/root/front_end_menu.h"
#include "tests/frontend/pages/pages_fixture.h"

namespace {

class DrawScreen : public pagetest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(page_.build(), 0);
    ASSERT_EQ(page_.load(), 0);
    page_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&page_), 0);
    page_.activate();
  }
  void TearDown() override {
    page_.release();
    PagesTest::TearDown();
  }

  // A draw of the mode with a human on line 0 (port 0) unless all computers.
  void fill(int mode, bool human, int rounds = 3) {
    draw_.reset(&rules_, mode, 0, 80.0f);
    draw_.setStadium(2);
    draw_.setCourtType(1);
    draw_.setRoundCount(rounds);
    const int lines = mode == 0 ? 1 : 2;
    for (int l = 0; l < lines; ++l) {
      draw_.setCharacter(l, l);
      draw_.setOutfit(l, 0);
      draw_.setPlayerType(l, human && l == 0 ? 0 : 1);
      if (human && l == 0) draw_.setPort(l, 0);
      WideName n;
      const char16_t* names[2] = {u"Ann", u"Bea"};
      n.set(names[l], 3);
      draw_.setName(l, &n);
    }
  }
  void chooseRounds(int rounds) {
    page_.roundsRow().spinner().setValue(rounds);
    frame();
    input_.confirm = true;
    frame();
  }

  TournamentDrawPage page_;
  pagetest::Owner owner_;
};

TEST_F(DrawScreen, TheBracketOfThreeToFiveRounds) {
  struct Case {
    int rounds, cells, connectors;
    float zoom, x, y;
  } cases[] = {{3, 7, 6, 0.8f, 40, 137}, {4, 15, 14, 0.58f, 40, 104}, {5, 31, 30, 0.32f, 100, 91}};
  for (const Case& c : cases) {
    fill(0, false, c.rounds);
    page_.show();
    frame();
    EXPECT_EQ(page_.phase(), TournamentDrawPage::kChoosing);
    EXPECT_EQ(page_.title().text(), table_.find(305)->text);
    chooseRounds(c.rounds);
    EXPECT_EQ(draw_.roundCount(), c.rounds);
    EXPECT_EQ(page_.usedCells(), c.cells);
    EXPECT_FLOAT_EQ(page_.zoom(), c.zoom);
    EXPECT_FLOAT_EQ(page_.bracket().scale(), c.zoom);
    EXPECT_FLOAT_EQ(page_.bracket().rect().x, c.x);
    EXPECT_FLOAT_EQ(page_.bracket().rect().y, c.y);
    int cells = 0, lines = 0;
    for (int i = 0; i < TournamentDrawPage::kCells; ++i) {
      cells += page_.cell(i).isVisible();
      lines += page_.connector(i).isVisible();
    }
    EXPECT_EQ(cells, c.cells);
    EXPECT_EQ(lines, c.connectors);
    EXPECT_EQ(page_.title().text(), table_.find(306)->text);
    EXPECT_FALSE(page_.roundsRow().isVisible());
    // The first round's first two cells feed the second round's first one.
    const BracketCell& a = page_.cell(0);
    const BracketConnector& in = page_.connector(0);
    EXPECT_EQ(in.x1(), int(a.rect().x + a.rect().width));
    EXPECT_EQ(in.y1(), std::lround(a.rect().y + a.rect().height / 2));
    EXPECT_EQ(in.x2(), int(page_.cell(1 << (c.rounds - 1)).rect().x));
  }
}

TEST_F(DrawScreen, AComputersMatchIsShownThenDecided) {
  fill(0, false);
  page_.show();
  frame();
  chooseRounds(3);
  // The first match is presented: the hint asks for A, and the draw's result
  // is not taken yet.
  ASSERT_EQ(page_.phase(), TournamentDrawPage::kPresenting);
  frame();
  EXPECT_TRUE(page_.hint().isVisible());
  EXPECT_EQ(Text(page_.hint()), u"Press A to proceed");
  EXPECT_TRUE(page_.hintButton().isVisible());
  EXPECT_EQ(page_.currentCell(), 0);
  EXPECT_EQ(draw_.currentMatch(), 0);
  // A ends the presentation in the next frame.
  input_.confirm = true;
  frame();
  EXPECT_EQ(page_.phase(), TournamentDrawPage::kRecording);
  // Nobody human: the whole draw is decided at once and the owner told.
  frame();
  EXPECT_EQ(draw_.currentRound(), 3);
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(matchesPlayed_, 0);

  // Without A the result comes after 1 s.
  owner_.events.clear();
  page_.show();
  frame();
  chooseRounds(3);
  const float shown = ui::uiClock;
  EXPECT_TRUE(frameUntil(2.0f, [&] { return page_.phase() == TournamentDrawPage::kRecording; }));
  EXPECT_NEAR(ui::uiClock - shown, 1.0f, 0.05f);
}

TEST_F(DrawScreen, AHumanMatchStartsAfterItsCountdownAndTheRestIsSimulated) {
  for (bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned" : "lost");
    fill(0, true);
    owner_.events.clear();
    matchesPlayed_ = 0;
    page_.show();
    frame();
    chooseRounds(3);
    // Presented until the human's match: computers' matches come first or not,
    // by the seeding; the human's shows "Get ready.." without the A button.
    ASSERT_TRUE(frameUntil(10.0f, [&] { return page_.getReady(); }));
    frame();
    EXPECT_EQ(Text(page_.hint()), u"Get ready..");
    EXPECT_TRUE(page_.hint().isVisible());
    EXPECT_FALSE(page_.hintButton().isVisible());
    const float ready = ui::uiClock;
    humansWin_ = false;
    abandon_ = abandoned;
    ASSERT_TRUE(frameUntil(4.0f, [&] { return matchesPlayed_ == 1; }));
    EXPECT_NEAR(ui::uiClock - ready, 3.0f, 0.1f);
    EXPECT_TRUE(owner_.events.empty());
    // The first frame back takes the loss: the rest of the draw in one go.
    frame();
    EXPECT_EQ(draw_.currentRound(), draw_.roundCount());
    EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventForward});
    EXPECT_EQ(setup_.quit, abandoned ? 1 : 0) << "the abandoned flag survives the simulation";
    EXPECT_EQ(matchesPlayed_, 1);
    humansWin_ = true;
    abandon_ = false;
  }
}

TEST_F(DrawScreen, DoublesNamesStandBySide) {
  fill(1, true, 3);
  hub::ClearPortraitRequest();
  page_.show();
  frame();
  chooseRounds(3);
  ASSERT_EQ(previewRequest.pending, 1);
  EXPECT_EQ(previewRequest.singles, 0);
  // The front end's render answers the request.
  previewRequest.pending = 0;
  previewRequest.done = 1;
  frame();
  ASSERT_TRUE(page_.matchPanel().isVisible());
  // Left column side 0 (P1 slot 0 over P3 slot 1), right column side 1.
  const int slotOf[4] = {0, 2, 1, 3};
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE(b);
    EXPECT_TRUE(page_.nameButton(b).isVisible());
    const WideName* name = setup_.getName(slotOf[b]);
    ASSERT_NE(name, nullptr);
    // The name as it fits the button: whole, or cut to the initial and the
    // surname ("P. Grimoini").
    const std::u16string full(name->text.data(), std::size_t(name->length));
    const std::u16string shown = Text(page_.nameButton(b).literalCaption());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], full[0]);
    if (shown != full) {
      ASSERT_GT(shown.size(), 3u);
      EXPECT_EQ(shown.substr(1, 2), u". ");
      EXPECT_EQ(full.substr(full.size() - (shown.size() - 3)), shown.substr(3));
    }
    EXPECT_TRUE(page_.portrait(b).isVisible()) << "all four portraits in doubles";
  }
}

TEST_F(DrawScreen, ADrawThatCannotStartIsSentBack) {
  // No entrant at all: the draw refuses to start.
  draw_.reset(&rules_, 0, 0, 80.0f);
  draw_.setStadium(2);
  draw_.setCourtType(1);
  page_.show();
  frame();
  chooseRounds(3);
  // A bounded number of frames: a page stuck in its closing loop fails here.
  for (int i = 0; i < 60; ++i) frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventBack});
  EXPECT_EQ(std::count(pagetest::Cues().begin(), pagetest::Cues().end(), ui::kSoundError), 1);
  EXPECT_EQ(matchesPlayed_, 0);
  EXPECT_FALSE(page_.matchPanel().isVisible());
  EXPECT_EQ(page_.currentCell(), -1);
}

TEST_F(DrawScreen, TheCareerVariantStartsTheDrawItWasGiven) {
  TournamentDrawPage career(true);
  ASSERT_EQ(career.build(), 0);
  ASSERT_EQ(career.load(), 0);
  career.setListener(&owner_);
  page_.hide(false);
  page_.deactivate();
  career.activate();
  ASSERT_EQ(root_.addChild(&career), 0);
  fill(0, false, 4);
  ASSERT_EQ(draw_.start(), 0);
  ui::gameMode = 2;
  career.setCareerRounds(3);
  career.show();
  frame();
  EXPECT_EQ(career.usedCells(), 15);
  EXPECT_EQ(career.phase(), TournamentDrawPage::kPresenting);
  EXPECT_EQ(draw_.roundCount(), 4);
  input_.confirm = true;
  frame();
  frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventForward});
  career.release();
}

TEST_F(DrawScreen, EveryConnectorOfTheFiveRoundBracketReachesThePixels) {
  fill(0, false, 5);
  page_.show();
  frame();
  chooseRounds(5);
  frame();
  ASSERT_TRUE(save("tournament_draw_5_rounds.png"));
  grab();
  const auto at = [&](int x, int y) { return pixels_[std::size_t(y) * pagetest::kW + x]; };
  // The connector's grey near a point of the screen (a pixel either way).
  const auto greyNear = [&](float x, float y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
        if (px < 0 || py < 0 || px >= pagetest::kW || py >= pagetest::kH) continue;
        const std::uint32_t c = at(px, py);
        if (std::abs(test_support::Red(c) - 0xC9) < 40 && std::abs(test_support::Green(c) - 0xCE) < 40 &&
            std::abs(test_support::Blue(c) - 0xD2) < 40)
          return true;
      }
    return false;
  };
  const float k = page_.bracket().scale();
  const float bx = page_.bracket().rect().x, by = page_.bracket().rect().y;
  int shown = 0, missing = 0;
  for (int i = 0; i < TournamentDrawPage::kCells; ++i) {
    const BracketConnector& line = page_.connector(i);
    if (!line.isVisible()) continue;
    ++shown;
    // The upright middle segment, halfway between the two cells it joins.
    const float m = float(line.x1() + int(float(line.x2() - line.x1()) * 0.5f));
    const float y = 0.5f * float(line.y1() + line.y2());
    if (!greyNear(bx + m * k, by + y * k)) ++missing;
  }
  EXPECT_EQ(shown, 30);
  EXPECT_EQ(missing, 0) << "connectors with no pixel on screen";
}

TEST_F(DrawScreen, Picture) {
  fill(0, true, 4);
  for (int i = 0; i < 4; ++i) hub::SetMatchPlayerRaster(i, portrait(i));
  page_.show();
  frame();
  chooseRounds(4);
  ASSERT_TRUE(frameUntil(10.0f, [&] { return page_.getReady(); }));
  previewRequest.pending = 0;
  previewRequest.done = 1;
  frame();
  frame();
  ASSERT_TRUE(save("tournament_draw.png"));
  grab();
  // Both portraits beside the names: the left one's white shirt and the
  // right one's yellow.
  const auto at = [&](int x, int y) { return pixels_[std::size_t(y) * pagetest::kW + x]; };
  EXPECT_GT(test_support::Blue(at(147, 402)), 200);
  EXPECT_LT(test_support::Blue(at(492, 402)), 100);
  EXPECT_GT(test_support::Red(at(492, 402)), 180);
}

}  // namespace
