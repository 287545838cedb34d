// The name plates and the score box: their layouts in singles and doubles,
// the texts of games and points, the fitted names, the alphas and the serve
// ball, and hud_plates_score.png over the sample court.
#include <gtest/gtest.h>

#include "game/hud/score_box.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using hudtest::Blue;
using hudtest::Green;
using hudtest::Name;
using hudtest::Red;
using hudtest::Text;

class Plates : public hudtest::HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    panel_.setRect(0, 0, 640, 480);
    ASSERT_EQ(panel_.build(), 0);
    ASSERT_EQ(panel_.load(), 0);
    box_.setRect(170, 392, 300, 24);
  }
  void TearDown() override {
    panel_.release();
    box_.release();
    HudTest::TearDown();
  }
  // The score box built in the layout given, as a match's start leaves it.
  void buildBox(bool singles) {
    box_.singles = singles;
    ASSERT_EQ(box_.build(), 0);
    ASSERT_EQ(box_.load(), 0);
    box_.setSingles();
  }

  ui::HudPanel panel_;
  ui::ScoreBox box_;
};

TEST_F(Plates, PlatesStandTwoALeftAndTwoARightAndSinglesHidesTheSecondOfEach) {
  const float expected[4][4] = {{45, 37, 155, 20}, {45, 60, 155, 20}, {440, 37, 155, 20}, {440, 60, 155, 20}};
  for (int i = 0; i < 4; ++i) {
    const ui::WidgetRect& r = panel_.plate(i).rect();
    EXPECT_EQ(r.x, expected[i][0]) << i;
    EXPECT_EQ(r.y, expected[i][1]) << i;
    EXPECT_EQ(r.width, expected[i][2]) << i;
    EXPECT_EQ(r.height, expected[i][3]) << i;
  }
  EXPECT_EQ(panel_.slot(0), 1);
  EXPECT_EQ(panel_.slot(1), 2);
  EXPECT_EQ(panel_.slot(2), 0);
  EXPECT_EQ(panel_.slot(4), -1);
  // the markers: left plates' on the left, right plates' on the right
  EXPECT_EQ(panel_.plate(0).marker().rect().x, 0);
  EXPECT_EQ(panel_.plate(2).marker().rect().x, 155 - 52);

  panel_.setSingles(false);
  EXPECT_EQ(panel_.platesBottom(), 80.0f);
  panel_.setSingles(true);
  EXPECT_FALSE(panel_.plate(1).isVisible());
  EXPECT_FALSE(panel_.plate(3).isVisible());
  EXPECT_TRUE(panel_.plate(2).isVisible());
  EXPECT_EQ(panel_.platesBottom(), 57.0f);
}

TEST_F(Plates, AlphaReadsBackAsGivenWhileThePlatesKeepHalf) {
  panel_.setLeftAlpha(0.6f);
  panel_.setRightAlpha(0.2f);
  EXPECT_FLOAT_EQ(panel_.leftAlpha(), 0.6f);
  EXPECT_FLOAT_EQ(panel_.rightAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(panel_.plate(0).alpha(), 0.3f);
  EXPECT_FLOAT_EQ(panel_.plate(1).alpha(), 0.3f);
  EXPECT_FLOAT_EQ(panel_.plate(3).alpha(), 0.1f);
}

TEST_F(Plates, SetNumbersAndPointsStandWhereEachLayoutPutsThem) {
  struct Case {
    bool singles;
    float firstSet, points, strip, middle;
  } cases[] = {{true, 177, 120, 145, 49}, {false, 218, 161, 186, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.singles ? "singles" : "doubles");
    ui::ScoreBox box;
    box.singles = !c.singles;  // built in the other layout, then switched as a match start does
    ASSERT_EQ(box.build(), 0);
    ASSERT_EQ(box.load(), 0);
    box.singles = c.singles;
    box.setSingles();
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(box.setLabel(2 * k).rect().x, c.firstSet + 32.0f * float(k)) << k;
      EXPECT_EQ(box.setLabel(2 * k + 1).rect().x, c.firstSet + 32.0f * float(k)) << k;
      EXPECT_EQ(box.setLabel(2 * k).rect().y, 4.0f);
      EXPECT_EQ(box.setLabel(2 * k + 1).rect().y, 30.0f);
      EXPECT_EQ(box.setLabel(2 * k).alignment(), 1);
    }
    EXPECT_EQ(box.pointsLabel(0).rect().x, c.points);
    EXPECT_EQ(box.pointsLabel(1).rect().y, 30.0f);
    EXPECT_EQ(box.stripSprite(1).rect().x, c.strip);
    EXPECT_EQ(box.rowFrame(0).pieceWidth(1), c.middle);
    EXPECT_EQ(box.rowFrame(1).pieceWidth(1), c.middle);
    EXPECT_EQ(box.nameLabel(1).isVisible(), !c.singles);
    EXPECT_EQ(box.nameLabel(3).isVisible(), !c.singles);
    EXPECT_EQ(box.childCount(), 26);
    box.release();
  }
}

TEST_F(Plates, GamesShowAsNumbersUpTo99AndPointsAsCalled) {
  buildBox(true);
  box_.games[0][0] = 120;
  box_.games[0][1] = 0;
  box_.games[1][0] = 6;
  box_.games[5][0] = 4;  // beyond the five columns shown
  box_.updateSets();
  EXPECT_EQ(Text(box_.setLabel(0)), u"99");
  EXPECT_EQ(Text(box_.setLabel(1)), u"0");
  EXPECT_EQ(Text(box_.setLabel(2)), u"6");
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(box_.setLabel(i).isVisible()) << i;
  for (int i = 10; i < 14; ++i) EXPECT_FALSE(box_.setLabel(i).isVisible()) << i;

  const struct {
    int value;
    const char16_t* shown;
  } points[] = {{-2, u"AD"}, {-1, u"DE"}, {40, u"40"}, {7, u"7"}, {0, u"0"}};
  for (const auto& p : points) {
    box_.points[0] = p.value;
    box_.points[1] = 15;
    box_.setPoints();
    EXPECT_EQ(Text(box_.pointsLabel(0)), p.shown) << p.value;
    EXPECT_EQ(Text(box_.pointsLabel(1)), u"15");
  }
}

TEST_F(Plates, TheServingSideShowsItsBall) {
  buildBox(false);
  EXPECT_FALSE(box_.ballSprite(0).isVisible());
  EXPECT_TRUE(box_.ballSprite(1).isVisible());
  box_.setServingSide(0);
  EXPECT_TRUE(box_.ballSprite(0).isVisible());
  EXPECT_FALSE(box_.ballSprite(1).isVisible());
  box_.setServingSide(2);
  EXPECT_FALSE(box_.ballSprite(0).isVisible());
  EXPECT_TRUE(box_.ballSprite(1).isVisible());
}

TEST_F(Plates, LongNamesAreFittedTo70UnitsInSinglesAnd55InDoubles) {
  const WideName longName = Name(u"Alexandra Montgomery-Smythe");
  for (bool singles : {true, false}) {
    SCOPED_TRACE(singles ? "singles" : "doubles");
    ui::ScoreBox box;
    box.singles = singles;
    ASSERT_EQ(box.build(), 0);
    ASSERT_EQ(box.load(), 0);
    box.setSingles();
    box.setRect(170, 392, 300, 24);
    for (int i = 0; i < 4; ++i) box.setName(i, &longName);
    box.setName(4, &longName);  // ignored
    ASSERT_EQ(root_.addChild(&box), 0);
    drawFrame();
    root_.removeChild(&box);
    const int limit = singles ? 70 : 55;
    for (int i : singles ? std::vector<int>{0, 2} : std::vector<int>{0, 1, 2, 3}) {
      EXPECT_LT(box.nameLabel(i).textWidth(), limit) << i;
      EXPECT_NE(Text(box.nameLabel(i)), u"Alexandra Montgomery-Smythe") << i;
      EXPECT_EQ(Text(box.nameLabel(i)).substr(0, 2), u"A.") << i;
    }
    if (singles) {
      EXPECT_EQ(Text(box.nameLabel(1)), u"Alexandra Montgomery-Smythe");
    }
    box.release();
  }
}

TEST_F(Plates, TheDoublesNamesOfATeamDrawApart) {
  // Names that the fitting leaves close to their 55 units.
  const WideName names[4] = {Name(u"Dieter Quellmann"), Name(u"Nora Holmberg"), Name(u"Wilhelmina Okonkwo"),
                             Name(u"Maximilian Wood")};
  buildBox(false);
  for (int i = 0; i < 4; ++i) box_.setName(i, &names[i]);
  add(box_);
  drawFrame();
  save("hud_score_doubles_names.png");
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const int top = 392 + 26 * row, bottom = top + 22;
    // a lettered column on either side, and none where the first name has
    // ended and the second not yet begun
    const int firstEnds = 170 + 30 + box_.nameLabel(2 * row).textWidth();
    EXPECT_GT(count(170 + 30, top, firstEnds, bottom, White), 20);
    EXPECT_GT(count(170 + 87, top, 170 + 87 + 55, bottom, White), 20);
    EXPECT_LE(firstEnds, 170 + 85);
    EXPECT_EQ(count(firstEnds + 1, top, 170 + 87, bottom, White), 0);
  }
}

TEST_F(Plates, ANameLongerThanItsRecordIsReadOnlyAsFarAsTheRecord) {
  buildBox(true);
  WideName broken = Name(u"Rafa");
  broken.length = 64;  // a damaged record claims more than it holds
  box_.setName(0, &broken);
  EXPECT_EQ(box_.nameLabel(0).count(), WideName::kUnits);
  EXPECT_EQ(Text(box_.nameLabel(0)).substr(0, 4), u"Rafa");
}

TEST_F(Plates, PictureOfDoublesPlatesAndBothScoreBoxes) {
  // doubles plates with their names and players
  panel_.setSingles(false);
  const WideName names[4] = {Name(u"Jonas Berg"), Name(u"Maria Lind"), Name(u"Kai Osei"), Name(u"Dana Ruiz")};
  const int slots[4] = {1, 0, 3, 0};
  for (int i = 0; i < 4; ++i) {
    panel_.setName(i, &names[i]);
    panel_.setSlot(i, slots[i]);
  }
  add(panel_);

  // the doubles score box with three sets, serving from row 1
  buildBox(false);
  for (int i = 0; i < 4; ++i) box_.setName(i, &names[i]);
  const int sets[3][2] = {{6, 4}, {3, 6}, {5, 5}};
  for (int k = 0; k < 3; ++k) {
    box_.games[k][0] = sets[k][0];
    box_.games[k][1] = sets[k][1];
  }
  box_.columnCount = 3;
  box_.updateSets();
  box_.points[0] = 40;
  box_.points[1] = -2;
  box_.setPoints();
  box_.setServingSide(1);
  add(box_);

  // a singles score box above it
  ui::ScoreBox single;
  single.singles = true;
  ASSERT_EQ(single.build(), 0);
  ASSERT_EQ(single.load(), 0);
  single.setSingles();
  single.setRect(170, 300, 300, 24);
  single.setName(0, &names[0]);
  single.setName(2, &names[2]);
  single.games[0][0] = 7;
  single.games[0][1] = 6;
  single.columnCount = 2;
  single.updateSets();
  single.points[0] = 15;
  single.points[1] = 30;
  single.setPoints();
  single.setServingSide(0);
  add(single);

  drawFrame();
  save("hud_plates_score.png");

  // row 0 bluish, row 1 reddish, the set strips dark, the serve ball yellow
  EXPECT_TRUE(Bluish(at(170 + 60, 392 + 20))) << std::hex << at(230, 412);
  EXPECT_TRUE(Reddish(at(170 + 60, 392 + 26 + 20))) << std::hex << at(230, 438);
  EXPECT_LT(Red(at(170 + 186 + 4, 392 + 12)), 90);
  const std::uint32_t ball = at(170 + 13, 392 + 26 + 12);
  EXPECT_TRUE(Red(ball) > 150 && Green(ball) > 150 && Blue(ball) < 120) << std::hex << ball;
  // white lettering on the names, the set numbers and the plates
  EXPECT_GT(count(200, 395, 260, 412, White), 10);
  EXPECT_GT(count(170 + 218 - 16, 392, 170 + 218, 392 + 24, White), 5);
  EXPECT_GT(count(100, 37, 200, 57, White), 10);
  EXPECT_GT(count(440, 60, 540, 80, White), 10);
  // the markers: P1 blue on the first plate, COM red on the second
  EXPECT_TRUE(Bluish(at(45 + 8, 37 + 10))) << std::hex << at(53, 47);
  EXPECT_TRUE(Reddish(at(45 + 8, 60 + 10))) << std::hex << at(53, 70);
  single.release();
}

}  // namespace
