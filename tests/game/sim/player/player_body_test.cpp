// The player body's tuning and stick queries, the court zones and the zone
// tracker's bits, keep-inside and partner spacing, and the career's two skill
// changes.
#include "game/sim/player/player_body.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_model.h"
#include "game/sim/controller_context.h"
#include "game/sim/input_mapper.h"
#include "game/sim/player/court_zones.h"
#include "game/sim/player_attributes.h"

namespace {

// A stick held at (x, y) on the controller.
struct Stick : PlayerControls {
  // Deflection on the two axes, returned unscaled by moveX and moveY. The buttons are fixed at 0,
  // since the queries under test read the stick alone.
  int x = 0, y = 0;
  Stick(int x_, int y_) : x(x_), y(y_) {}
  int port() const override { return -1; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return 0; }
  int lobShot() const override { return 0; }
  int curve() const override { return 0; }
  int spin() const override { return 0; }
  int special() const override { return 0; }
};

// Two opposite corners as x, y, z, the larger one first: x runs from -1700 to 1700 with the net at
// 0, z from -800 to 800.
constexpr float kCourt[6] = {1700, 0, 800, -1700, 0, -800};

// All skills get the same value, so the test checks the range and direction of each mapping but
// not which skill drives it. The byte column only labels a failure.
TEST(PlayerBodyTuning, NineValuesFollowTheirSkillsClampedToTheRange) {
  struct Row {
    int byte;
    float PlayerTuning::*value;
    float atZero, atHundred;
  } rows[] = {
      {24, &PlayerTuning::aimFactor, 0.8f, 1.2f},
      {36, &PlayerTuning::turnValue, 8, 11},
      {32, &PlayerTuning::topSpeed, 550, 650},
      {28, &PlayerTuning::accelerationTime, 0.3f, 0},
      {24, &PlayerTuning::returnScatter, 80, 0},
      {48, &PlayerTuning::driveLift, 1, 0},
      {52, &PlayerTuning::lobLift, 1, 0},
      {56, &PlayerTuning::smashScatter, 120, 0},
      {60, &PlayerTuning::curveFactor, 0.82f, 1.0f},
  };
  // -10 and 150 lie outside the skill range and must give the same tuning as 0 and 100. In between
  // the value is linear: skill 50 puts topSpeed at 550 + 100 * 50 / 100 = 600.
  for (float skill : {-10.0f, 0.0f, 50.0f, 100.0f, 150.0f}) {
    PlayerAttributes a;
    a.skills.fill(skill);
    PlayerBody body;
    // The tuning is read straight after this call, so bind itself has to derive it from the
    // attributes.
    body.bind(nullptr, &a, nullptr, nullptr);
    const float s = std::fmin(std::fmax(skill, 0.0f), 100.0f);
    for (const Row& r : rows)
      EXPECT_NEAR(body.tuning.*(r.value), r.atZero + (r.atHundred - r.atZero) * s / 100, 1e-4)
          << "byte " << r.byte << " skill " << skill;
  }
}

TEST(PlayerBodySticks, MoveAngleAndMirroringAndAngleDifference) {
  PlayerBody body;
  body.side = 1;  // mirror 1 and side 1 agree: the stick as it is
  struct Case {
    int x, y;
    // Degrees from +x towards +y, from 0 up to 360, so (7, -7) is 315 and not -45. A centred stick
    // has no direction and gives -1, which no real angle can equal.
    float angle;
  } cases[] = {{0, 10, 90}, {-10, 0, 180}, {0, 0, -1}, {10, 0, 0}, {7, -7, 315}};
  for (const Case& c : cases) EXPECT_NEAR(body.moveAngle(Stick(c.x, c.y)), c.angle, 1e-4) << c.x << "," << c.y;
  body.side = 0;  // they differ: both axes turn round
  EXPECT_NEAR(body.moveAngle(Stick(10, 0)), 180, 1e-4);
  EXPECT_EQ(body.stickY(Stick(0, 10)), -10);

  struct Difference {
    float a, b, d;
  } differences[] = {{350, 10, -20}, {10, 350, 20}, {190, 0, -170}, {0, 190, 170}, {90, 90, 0}, {270, 90, 180}};
  // The result is a - b brought into half a turn either way: 350 - 10 = 340 becomes -20, and 190 -
  // 0 becomes -170. The exact half turn from 270 to 90 stays +180.
  for (const Difference& d : differences) EXPECT_FLOAT_EQ(PlayerBody::angleDifference(d.a, d.b), d.d);
}

// The lines between rows (|x| 400 and 800) belong to the row nearer the net,
// those between columns (|z| 140) to the middle column.
TEST(CourtZones, ZoneOfSeenFromThePointsEnd) {
  // A zone is row * 3 + column, row 0 at the back and row 2 at the net. Columns turn round with
  // the end, so z 200 is column 2 at x 900 but column 0 at x -900.
  struct Case {
    Vec3 p;
    int zone;
  } cases[] = {{{900, 0, 200}, 2},  {{-900, 0, 200}, 0}, {{500, 0, 0}, 4},    {{100, 0, -200}, 6}, {{-100, 0, -200}, 8},
               {{-401, 0, 140}, 4}, {{800, 0, 0}, 4},    {{-800, 0, 0}, 4},   {{800.5f, 0, 0}, 1}, {{400, 0, 0}, 7},
               {{-400, 0, 0}, 7},   {{500, 0, 140}, 4},  {{500, 0, -140}, 4}, {{-500, 0, 140}, 4}};
  for (const Case& c : cases) EXPECT_EQ(CourtZones::zoneOf(c.p), c.zone) << c.p.x << "," << c.p.z;
}

// The body keeps the address of the model member, so a Tracked must stay where it was built.
// setRole comes before setCourt, which is handed the body with its side and court already set.
struct Tracked {
  FakeModel model;
  PlayerBody body;
  CourtZoneTracker zones;
  ControllerContext context;
  Tracked(int side, Vec3 at) {
    body.model = &model;
    body.setRole(0, side, 0, 0, kCourt);
    zones.setupReach();
    zones.setCourt(body);
    model.place(at.x, at.z, 0, 0);
  }
};

TEST(CourtZoneTracker, BoundaryBitsOfBothSidesAndKeepInside) {
  // The expected value is a bit mask: 4 by the net, 8 by the baseline, 1 and 2 by the side lines.
  // The side bits swap with the end, so z 750 gives 2 on side 0 and 1 on side 1; the last corner
  // gives 8 + 1 = 9.
  struct Case {
    int side;
    Vec3 at;
    int outer;
  } cases[] = {
      {0, {-600, 0, 0}, 0},    {0, {-100, 0, 0}, 4},   {0, {-600, 0, 750}, 2},
      {0, {-600, 0, -750}, 1}, {0, {-1650, 0, 0}, 8},  {1, {100, 0, 0}, 4},
      {1, {600, 0, 750}, 1},   {1, {600, 0, -750}, 2}, {1, {1650, 0, 760}, 9},
  };
  for (const Case& c : cases) {
    Tracked t(c.side, c.at);
    t.zones.update(t.body, t.context);
    EXPECT_EQ(t.zones.outerBits, c.outer) << c.side << " " << c.at.x << "," << c.at.z;
    // blocked returns the masked bit itself, so the answer here is 4 or 0, not 1 or 0.
    EXPECT_EQ(t.zones.blocked(4), c.outer & 4);
  }
  // Standing over the net edge and the side line: moved back inside, y untouched.
  Tracked t(0, {-20, 0, 900});
  t.model.pos.y = 3;
  t.zones.update(t.body, t.context);
  // The net edge keeps a margin of 50, while the side line is held at exactly 800.
  EXPECT_FLOAT_EQ(t.model.pos.x, -50);
  EXPECT_FLOAT_EQ(t.model.pos.z, 800);
  EXPECT_FLOAT_EQ(t.model.pos.y, 3);
  EXPECT_EQ(t.zones.atEdgeMemory, 1);
}

TEST(CourtZoneTracker, PartnersTooCloseEachStepAwayAndCoincidentOnesStayFinite) {
  Tracked a(0, {-500, 0, 0}), b(0, {-500, 0, 60});
  // Both positions are copied before either update, so b reacts to a at z 0 and not to where a has
  // just stepped. That makes the two moves symmetrical.
  float snapshotA[3] = {-500, 0, 0}, snapshotB[3] = {-500, 0, 60};
  a.context.partnerPositionValue = snapshotB;
  b.context.partnerPositionValue = snapshotA;
  a.zones.update(a.body, a.context);
  b.zones.update(b.body, b.context);
  // At 60 apart each steps 100 - 60 = 40 away, from 0 to -40 and from 60 to 100.
  EXPECT_NEAR(a.model.pos.z, -40, 1e-3);
  EXPECT_NEAR(b.model.pos.z, 100, 1e-3);
  EXPECT_EQ(a.zones.partnerOverlap(), 1);

  // At distance 0 there is no direction to step in, and dividing by the length would give NaN. A
  // fixed direction takes over, with the full step of 100 - 0.
  Tracked c(0, {-500, 0, 0});
  float same[3] = {-500, 0, 0};
  c.context.partnerPositionValue = same;
  c.zones.update(c.body, c.context);
  EXPECT_TRUE(std::isfinite(c.model.pos.x) && std::isfinite(c.model.pos.z));
  EXPECT_NEAR(c.model.pos.z, 100, 1e-3) << "pushed along +z";
}

TEST(PlayerAttributesCareer, FirstSkillGainsAndLossesFollowTheirSkillsAndStayInRange) {
  // The rows fit a gain of 5 + driver / 5 per count, so driver 50 twice adds 30. They fit a loss
  // falling from 5 to 0.5 per count as the driver rises, so driver 50 twice takes 5.5.
  struct Case {
    float first, driver, count;
    bool gain;
    float want;
  } cases[] = {
      {50, 50, 2, true, 80},   {50, 100, 10, true, 100}, {50, 0, 1, true, 55},
      {50, 100, 4, false, 48}, {50, 0, 20, false, 0},    {50, 50, 2, false, 44.5f},
  };
  for (const Case& c : cases) {
    PlayerAttributes a;
    a.skills.fill(0);
    a.skills[0] = c.first;
    // A gain is driven by skill 2 and a loss by skill 1. The others stay 0, so reading the wrong
    // one changes the result.
    a.skills[c.gain ? 2 : 1] = c.driver;
    if (c.gain) {
      PlayerAttributes::gainFirstSkill(a, c.count);
    } else {
      PlayerAttributes::loseFirstSkill(a, c.count);
    }
    EXPECT_FLOAT_EQ(a.skills[0], c.want) << c.first << " " << c.driver << " " << c.count;
  }
}

}  // namespace
