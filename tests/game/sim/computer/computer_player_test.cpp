// The computer opponent: its geometry and choices as tables (the choices'
// frequencies over many seeds against the probabilities they follow), and its
// behaviour states by difficulty on a court whose rally the test sets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/plugins/random.h"
#include "game/sim/player/computer_player.h"
#include "tests/game/sim/player/player_harness.h"

namespace {

// One computer player with what it reads and drives. Tests write into rally, the player sees that
// through context, and the results are read from player. The engine comes first among the members,
// so it is there before the others are built and is let go after them.
struct Bot {
  explicit Bot(int difficulty = 1, bool doubles = false) : engine(PlayerHarness::SharedEngine()) {
    // The same seed for each Bot makes its random choices repeatable. A test that wants another
    // sequence has to seed again after building the Bot.
    SeedRandom(77);
    attributes.skills.fill(50);
    attributes.sex = 1;
    rally.difficulty = difficulty;
    rally.doubles = doubles ? 1 : 0;
    // Ties the context to the rally's values, so a later change to a rally field reaches the
    // player without another call.
    rally.bind(context, doubles);
    // EXPECT, because a constructor cannot hold an ASSERT, which returns on failure.
    EXPECT_EQ(player.initForMatch(&model, &attributes, nullptr, &heard, nullptr, nullptr, nullptr, 0), 0);
  }
  // Advances n fixed steps of kDt. The player is passed to its own update as the controller, so
  // the controls it sets are those its body follows.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) player.update(PlayerHarness::kDt, player, context);
  }
  std::shared_ptr<test_support::StartedEngine> engine;
  FakeModel model = FakeModel::WithStrokes();
  PlayerAttributes attributes;
  Heard heard;
  Rally rally;
  ControllerContext context;
  ComputerPlayer player;
};

void ExpectVec(const Vec3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-3);
  EXPECT_NEAR(v.y, y, 1e-3);
  EXPECT_NEAR(v.z, z, 1e-3);
}

TEST(ComputerGeometry, ZoneCentresTargetsAndPositions) {
  Bot singles(1, false), doubles(1, true);
  // Rows at 1038, 600, 200; columns at -(w + 170) / 2, 0, +(w + 170) / 2.
  ExpectVec(ComputerPlayer::zoneCentre(0, singles.context), 1038, 0, -283);
  // A zone is 3 * row + column, so 5 is row 1, column 2. The z of 283 means w = 396 in singles,
  // and 357.5 below means w = 545 in doubles.
  ExpectVec(ComputerPlayer::zoneCentre(5, singles.context), 600, 0, 283);
  ExpectVec(ComputerPlayer::zoneCentre(7, singles.context), 200, 0, 0);
  ExpectVec(ComputerPlayer::zoneCentre(0, doubles.context), 1038, 0, -357.5f);
  ExpectVec(ComputerPlayer::zoneCentre(8, doubles.context), 200, 0, 357.5f);
  // With no spread the results are fixed points, and they are not the zone centres: 1118.4 instead
  // of 1038 for zone 1 here, and 800 instead of 600 for zone 4 below.
  ExpectVec(singles.player.shotTargetPoint(1, 0, 0, singles.context), 1118.4f, 0, 0);
  ExpectVec(singles.player.positionPoint(4, 0, 0, singles.context), 800, 0, 0);
  // One fraction spreads both axes.
  const Vec3 spread = singles.player.positionPoint(4, 100, 50, singles.context);
  EXPECT_GE(spread.x, 800);
  EXPECT_LT(spread.x, 900);
  // With a fraction f the point is (800 + 100f, 50f), so f = 0.5 gives (850, 25). Two separate
  // random draws would break this equality.
  EXPECT_NEAR((spread.x - 800) / 100, spread.z / 50, 1e-4);
}

TEST(ComputerGeometry, MoveToGoingOutLandsInFrontAndApproachZ) {
  Bot b(1);
  b.player.takeReceivePosition(b.context, 1, 0);  // at (1300, 380)
  const Vec3 me = b.player.body.position();
  // The controls start at zero, so what is read below was set by moveTo. It only sets controls;
  // the body moves in update().
  b.player.clearControls();
  EXPECT_FALSE(b.player.moveTo({me.x - 80, 0, me.z + 120}, 100)) << "80 ahead, 120 aside";
  EXPECT_EQ(b.player.moveY(), 0) << "inside the dead band of depth";
  // From the end with positive x, a point at greater z calls for a negative moveX.
  EXPECT_EQ(b.player.moveX(), -10);
  EXPECT_TRUE(b.player.moveTo({me.x - 50, 0, me.z + 50}, 100));
  // Reaching the point also clears the sideways control left by the call before.
  EXPECT_EQ(b.player.moveX(), 0);

  // The limits tighten with the difficulty: x = 1320 is out at 2 but not at 0 or 1, while 0 calls
  // a ball out at 1501. In doubles the side limit at difficulty 0 lies between 659 and 661. The
  // row with -1360 shows that the far end is judged by the same distance.
  struct Out {
    int difficulty;
    bool doubles;
    float x, z;
    bool out;
  } outs[] = {{2, false, 1320, 0, true}, {1, false, 1320, 0, false}, {0, false, 1320, 0, false},
              {0, false, 1501, 0, true}, {2, false, 0, 411, true},   {1, false, 0, 411, false},
              {0, true, 0, 659, false},  {0, true, 0, 661, true},    {1, false, -1360, 0, true}};
  for (const Out& o : outs) {
    Bot c(o.difficulty, o.doubles);
    c.rally.target[0] = o.x;
    c.rally.target[2] = o.z;
    EXPECT_EQ(c.player.goingOut(c.context), o.out) << o.difficulty << " " << o.x << " " << o.z;
  }

  b.rally.target[0] = 900;  // the player stands at 1300: between it and the net
  EXPECT_TRUE(b.player.landsInFront(b.context));
  b.rally.target[0] = 1400;
  EXPECT_FALSE(b.player.landsInFront(b.context));

  b.rally.origin[0] = -1000, b.rally.origin[2] = 70;
  // The direction cannot be normalised while the velocity is zero, so the origin's z has to come
  // back and not a NaN.
  EXPECT_FLOAT_EQ(b.player.approachZ(b.context, me), 70) << "no launch yet: a zero velocity";
  b.rally.velocity[0] = 20;
  EXPECT_FLOAT_EQ(b.player.approachZ(b.context, me), 70) << "a straight shot";
  b.rally.velocity[0] = 3, b.rally.velocity[2] = 4;
  // The velocity (3, 4) has length 5, so the z part of its unit direction is 0.8. Times the 2300
  // of depth between origin and player that is 1840, and 70 + 1840 = 1910. The factor is this 0.8
  // and not the slope 4/3.
  EXPECT_NEAR(b.player.approachZ(b.context, me), 70 + 0.8f * (1300 + 1000), 1e-2);
}

TEST(ComputerGeometry, TheThreeRecoverZones) {
  // Singles, style 1: b = 0, own column; zone 3 + c or sometimes 4.
  {
    Bot b(1);
    b.player.takeReceivePosition(b.context, 1, 0);
    b.player.tactic = 1;
    // The choice is partly random, so it is drawn 50 times and each result has to be in the
    // allowed set.
    for (int i = 0; i < 50; ++i) {
      const int z = b.player.recoverZoneSingles(b.context);
      const int c = CourtZones::zoneOf(b.player.body.position()) % 3;
      EXPECT_TRUE(z == 3 + c || z == 4 || (c == 1 && (z == 3 || z == 5))) << z;
    }
    // The two doubles methods answer 0 when the context is a singles match.
    EXPECT_EQ(b.player.recoverZoneDoubles(b.context), 0) << "singles";
    EXPECT_EQ(b.player.recoverZoneShared(b.context), 0) << "singles";
  }
  // Doubles, the shot target deep in the middle column (zone 1): with a
  // partner link the style picks the row, without one the partner's zone.
  struct Case {
    bool link;
    int tactic;
    float partnerX, partnerZ;
    float oppZ;
    int doublesZone, sharedZone;
  } cases[] = {
      {true, 0, 1000, 300, 400, 8, 8},   // row 2 either way, mean column 0
      {true, 1, 1000, 300, -400, 6, 3},  // own row 0 keeps row 2; shared: row 1; mean column 2
      {false, 0, 1000, 0, -400, 5, 3},   // partner deep in the middle: row 1 by the mean
      {false, 0, 600, 300, -400, 1, 3},  // partner in row 1 aside: row 0's middle
  };
  for (const Case& c : cases) {
    Bot b(1, true);
    // The partner is a full second player with a model and skills of its own, because a linked bot
    // reads the partner itself and not only the context.
    ComputerPlayer partner;
    PlayerAttributes pa;
    pa.skills.fill(50);
    FakeModel pm = FakeModel::WithStrokes();
    ASSERT_EQ(partner.initForMatch(&pm, &pa, nullptr, nullptr), 0);
    partner.takeServerPartnerPosition(b.context, 1, 0);
    // The model is moved after the call that places the partner, which would otherwise overwrite
    // it. The rally gets the same point, so the link and the context agree on where the partner
    // is.
    pm.pos.x = c.partnerX, pm.pos.z = c.partnerZ;
    b.rally.partner[0] = c.partnerX, b.rally.partner[2] = c.partnerZ;
    b.player.takeServePosition(b.context, 1, 1);
    b.player.partnerLink = c.link ? &partner : nullptr;
    b.player.tactic = c.tactic;
    // Both opponents stand on the same spot, so the mean of their columns is simply that column.
    // The context holds a pointer to this array, which has to live through the calls below.
    float opp1[3] = {-1000, 0, c.oppZ};
    b.rally.opponent[0] = -1000, b.rally.opponent[2] = c.oppZ;
    b.context.opponentPositionValue[1] = opp1;
    b.rally.target[0] = 900;  // row 0, column 1
    // Used only in the trace message.
    const int m = CourtZones::zoneOf({-1000, 0, c.oppZ}) % 3;
    SCOPED_TRACE(testing::Message() << "link " << c.link << " style " << c.tactic << " opponent column " << m);
    EXPECT_EQ(b.player.recoverZoneDoubles(b.context), c.doublesZone);
    EXPECT_EQ(b.player.recoverZoneShared(b.context), c.sharedZone);
  }
}

// Frequencies over many seeds: each within 3 points of its probability.
TEST(ComputerChoices, TargetZonesFollowTheStyleTables) {
  Bot b(1);
  b.player.takeServePosition(b.context, 1, 0);
  b.rally.opponent[0] = -600, b.rally.opponent[2] = 0;  // the opponent in zone 4
  ASSERT_EQ(CourtZones::zoneOf({-600, 0, 0}), 4);
  int counts[9] = {};
  // With 20000 draws the standard error of a share is at most about 0.0035, so the margin of 0.03
  // leaves chance very little room to fail the test.
  const int n = 20000;
  b.player.tactic = 0;
  for (int i = 0; i < n; ++i) ++counts[b.player.chooseTargetZone(b.context)];
  // r <= 50 deep away (1), r <= 80 middle away (3: column 0 is taken by nobody,
  // column 2 is free, but the middle is taken), else short away (7): row 2 free.
  EXPECT_NEAR(counts[1] / double(n), 0.51, 0.03);
  EXPECT_NEAR(counts[4] / double(n), 0.30, 0.03);
  EXPECT_NEAR(counts[7] / double(n), 0.19, 0.03);

  // Style 1: 51 % opposite column (zone 3 or 5 for the middle column), 20 %
  // short away, 29 % cross table (X = 0 or 6, Y = 2 or 8).
  b.player.tactic = 1;
  std::fill(std::begin(counts), std::end(counts), 0);
  for (int i = 0; i < n; ++i) ++counts[b.player.chooseTargetZone(b.context)];
  // The opponent's middle column has no opposite, so either side column may be chosen and the two
  // are counted together.
  EXPECT_NEAR((counts[3] + counts[5]) / double(n), 0.51, 0.03);
  EXPECT_NEAR(counts[7] / double(n), 0.20, 0.03);
  EXPECT_NEAR((counts[0] + counts[6] + counts[2] + counts[8]) / double(n), 0.29, 0.03);

  // With no opponent known the cross table has nothing to go on: zone 4.
  b.context.opponentPositionValue[0] = nullptr;
  b.player.tactic = 1;
  int fours = 0, crosses = 0;
  for (int i = 0; i < 2000; ++i) {
    const int z = b.player.chooseTargetZone(b.context);
    fours += z == 4;
    crosses += z == 0 || z == 2 || z == 6 || z == 8;
  }
  EXPECT_EQ(crosses, 0);
  // The expected share is 0.51 + 0.29 = 0.80, about 1600 of 2000, so the bound of 1000 leaves wide
  // room.
  EXPECT_GT(fours, 1000) << "opposite column and cross table both give 4";
}

TEST(ComputerChoices, ReturnZonesDriveOrLobAndStyleChangesByDifficulty) {
  const int n = 20000;
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(testing::Message() << "difficulty " << d);
    Bot b(d);
    b.player.takeReceivePosition(b.context, 1, 0);
    b.rally.opponent[0] = -1100, b.rally.opponent[2] = -300;  // zone 0 or 2 seen from its end
    const int z0 = CourtZones::zoneOf({-1100, 0, -300});
    ASSERT_TRUE(z0 == 0 || z0 == 2);
    int tactical = 0, lobs = 0;
    for (int i = 0; i < n; ++i) {
      // Cleared before each call, so that a wish left by an earlier draw is not taken for this
      // one.
      b.player.curveWanted = 0;
      const int z = b.player.chooseReturnZone(b.context);
      // Zone 1 is the plain return; another zone means that the tactical branch was taken.
      tactical += z != 1;
      lobs += b.player.lobReturn;
      if (b.player.lobReturn) {
        // The lob goes to the corner diagonally opposite the zone the opponent stands in: 0 gives
        // 8 and 2 gives 6.
        EXPECT_EQ(z, z0 == 0 ? 8 : 6);
      }
      if (b.player.curveWanted) {
        // The curved shot goes to the middle row in the same column: 0 gives 3 and 2 gives 5.
        EXPECT_EQ(z, z0 == 0 ? 3 : 5);
      }
    }
    const double p[3] = {0.1, 0.5, 0.9};
    EXPECT_NEAR(tactical / double(n), p[d], 0.02);
    // About a third of the tactical returns are lobs, so difficulty 1 gives 0.5 * 0.33 = 0.165.
    EXPECT_NEAR(lobs / double(n), p[d] * 0.33, 0.02);

    // Drive or lob with somebody deep: a lob 1 in 12, 18, 24; with nobody deep
    // also 1 in 4, 3, 2 of the rest.
    int lob = 0;
    // A result of 0 is the lob. The opponent still stands at x = -1100, which is deep.
    for (int i = 0; i < n; ++i) lob += b.player.chooseDriveOrLob(b.context, 4) == 0;
    const double any[3] = {1 / 12.0, 1 / 18.0, 1 / 24.0}, rest[3] = {1 / 4.0, 1 / 3.0, 1 / 2.0};
    EXPECT_NEAR(lob / double(n), any[d], 0.01);
    // Brings the opponent forward, so that nobody is deep any more.
    b.rally.opponent[0] = -300;
    lob = 0;
    for (int i = 0; i < n; ++i) lob += b.player.chooseDriveOrLob(b.context, 4) == 0;
    // The second chance applies only where the first did not give a lob. At difficulty 0 that is
    // 1/12 + 11/12 * 1/4 = 0.3125, and at difficulty 2 it is 1/24 + 23/24 * 1/2 = 0.521.
    EXPECT_NEAR(lob / double(n), any[d] + (1 - any[d]) * rest[d], 0.015);

    // Style changes between points: half the time, then by the table.
    const int from0[3] = {30, 50, 60};
    int toOne = 0;
    for (int i = 0; i < n; ++i) {
      // Put back each time, since initCommon may have changed it and the table is entered by the
      // current style.
      b.player.tactic = 0;
      b.player.initCommon(b.context);
      toOne += b.player.tactic == 1;
    }
    // Half of the 30, 50 and 60 percent: 0.15, 0.25 and 0.30.
    EXPECT_NEAR(toOne / double(n), 0.5 * from0[d] / 100.0, 0.015);
  }
  // Doubles: style 2 without a partner link.
  Bot d(1, true);
  d.player.initCommon(d.context);
  EXPECT_EQ(d.player.tactic, 2);
}

// --- behaviour ----------------------------------------------------------------------------------

TEST(ComputerServe, TheButtonIsPressedAgainAfterTheHoldOfTheDifficulty) {
  for (int d = 0; d < 3; ++d) {
    // The hold lies between base and base + range: 0.7 to 1.2 seconds at difficulty 0, 0.8 to 1.1
    // at 1 and 0.9 to 1.1 at 2.
    const float base[3] = {0.7f, 0.8f, 0.9f}, range[3] = {0.5f, 0.3f, 0.2f};
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      Bot b(d);
      // Seeded after the Bot is built, because its constructor sets the seed to 77.
      SeedRandom(seed);
      b.player.takeServePosition(b.context, 1, 0);
      // Step numbers of the press that starts the serve and of the next one; -1 means not seen
      // yet.
      int start = -1, again = -1;
      for (int i = 0; i < 400 && again < 0; ++i) {
        // The state is read before the step, so that the change from preparation to serving is
        // caught in the very step where it happens.
        const int before = b.player.behaviour;
        b.step();
        if (before == ComputerPlayer::kServePreparation && b.player.behaviour == ComputerPlayer::kServingState) {
          start = i;
          EXPECT_EQ(b.player.normalShot(), 10) << "the press that starts the serve";
        } else if (start >= 0 && b.player.normalShot() == 10) {
          again = i;
        }
      }
      ASSERT_GE(start, 0);
      ASSERT_GT(again, start);
      const float held = static_cast<float>(again - start) * PlayerHarness::kDt;
      // A press can only fall on a whole step, so the measured time may miss the drawn one
      // slightly; 0.03 allows for that.
      EXPECT_GE(held, base[d] - 0.03f) << "difficulty " << d << " seed " << seed;
      EXPECT_LE(held, base[d] + range[d] + 0.03f) << "difficulty " << d << " seed " << seed;
      if (d == 0) {
        EXPECT_EQ(b.player.shuffle, 0) << "easy: no shuffle";
      }
    }
  }
}

TEST(ComputerReceive, FidgetStepsByTheServersPlaceAndReactionDelays) {
  // In singles a server 250 to either side keeps the bot still, while one at 100 or 380 makes it
  // step from side to side. In doubles 100 makes it step too, but not before a server is known.
  struct Case {
    bool doubles;
    float serverZ;
    int server;
    bool steps;
  } cases[] = {
      {false, 250, 0, false}, {false, -250, 0, false}, {false, 100, 0, true},
      {false, 380, 0, true},  {true, 100, 0, true},    {true, 100, -1, false},  // no server known yet
  };
  for (const Case& c : cases) {
    Bot b(1, c.doubles);
    b.rally.server = c.server;
    b.rally.opponent[0] = -1300, b.rally.opponent[2] = c.serverZ;
    b.player.takeReceivePosition(b.context, 1, 0);
    bool stepped = false;
    for (int i = 0; i < 200; ++i) {
      b.step();
      // Remembers a sideways move from any of the 200 steps, since the control may be back at zero
      // by the last one.
      stepped = stepped || b.player.moveX() != 0;
    }
    EXPECT_EQ(stepped, c.steps) << "server at " << c.serverZ << " doubles " << c.doubles << " server " << c.server;
  }
  // The bounds of the reaction delay in seconds for each difficulty; the harder the bot, the
  // sooner it reacts.
  const float lo[3] = {0.15f, 0.08f, 0.022f}, hi[3] = {0.225f, 0.13f, 0.05f};
  for (int d = 0; d < 3; ++d)
    for (int k = 0; k < 20; ++k) {
      Bot b(d);
      b.player.takeReceivePosition(b.context, 1, 0);
      b.rally.serveStruck = 1;
      b.rally.target[0] = -700;
      b.step();
      // One step after the serve is struck is enough to enter this state, and the delay has been
      // drawn by then.
      ASSERT_EQ(b.player.behaviour, ComputerPlayer::kReactToServe);
      EXPECT_GE(b.player.reactionDelay, lo[d] - 1e-4);
      EXPECT_LE(b.player.reactionDelay, hi[d] + 1e-4);
    }
}

// A rally ball coming at a player standing on its recover position.
void Incoming(Bot& b, float targetX, float targetZ) {
  // Call this after the player has been placed, since the ball is put relative to its body: 300
  // towards the net for a player at positive x, 100 high and at the same z. The target decides
  // where it will land, and the velocity runs along x alone.
  b.rally.rallyLive = 1;
  b.rally.mayHit = 1;
  b.rally.serveStruck = 1;
  b.rally.shotCount = 3;
  const Vec3 me = b.player.body.position();
  b.rally.ball[0] = me.x - 300, b.rally.ball[1] = 100, b.rally.ball[2] = me.z;
  b.rally.target[0] = targetX, b.rally.target[2] = targetZ;
  b.rally.origin[0] = -1100, b.rally.origin[2] = 0;
  b.rally.velocity[0] = 20;
}

TEST(ComputerRally, EasyNeverShootsFromRecoverAndHardLetsAnOutBallGo) {
  for (int d = 0; d < 3; ++d) {
    Bot b(d);
    b.player.takeReceivePosition(b.context, 1, 0);
    b.player.behaviour = ComputerPlayer::kRecover;
    b.player.positionTarget = {3000, 0, 3000};  // far away: it stays in recover
    Incoming(b, 900, 0);
    b.step();
    // The same ball makes difficulties 1 and 2 leave their recovery and press at once, while 0 has
    // to finish its way first.
    EXPECT_EQ(b.player.behaviour, d == 0 ? ComputerPlayer::kRecover : ComputerPlayer::kPressed) << d;
  }
  // The landing points 1401 deep and 411 aside are let go at difficulty 2 but played at 0, whose
  // limits are wider.
  struct Case {
    int difficulty;
    float x, z;
    int behaviour;
  } cases[] = {
      {2, 1301 + 100, 0, ComputerPlayer::kLetGo}, {2, 900, 411, ComputerPlayer::kLetGo},
      {2, 900, 0, ComputerPlayer::kPressed},      {0, 1301 + 100, 0, ComputerPlayer::kPressed},
      {0, 900, 411, ComputerPlayer::kPressed},
  };
  for (const Case& c : cases) {
    Bot b(c.difficulty);
    b.player.takeReceivePosition(b.context, 1, 0);
    b.player.behaviour = ComputerPlayer::kApproach;
    Incoming(b, c.x, c.z);
    b.step();
    EXPECT_EQ(b.player.behaviour, c.behaviour) << c.difficulty << " target " << c.x << ", " << c.z;
    if (c.behaviour == ComputerPlayer::kLetGo) {
      // A few more steps show that the bot keeps its hands off the controls after it has decided
      // to let the ball go.
      b.step(3);
      EXPECT_EQ(b.player.normalShot(), 0);
      EXPECT_EQ(b.player.moveX(), 0);
    }
  }
}

TEST(ComputerRally, InDoublesOnlyThePartnerNearerTheLandingPointPresses) {
  Bot a(1, true), c(1, true);
  a.player.takeServerPartnerPosition(a.context, 1, 0);
  c.player.takeServerPartnerPosition(c.context, 1, 1);
  // The models are moved after the calls that place the players, so these points are the ones that
  // count.
  a.model.pos = {900, 0, -250};
  c.model.pos = {900, 0, 250};
  // Each needs the link to the other before its step, because the choice compares both distances
  // to the landing point.
  a.player.partnerLink = &c.player;
  c.player.partnerLink = &a.player;
  for (Bot* b : {&a, &c}) {
    b->player.behaviour = ComputerPlayer::kReadyToHit;
    b->rally.rallyLive = 1;
    b->rally.ball[0] = 400, b->rally.ball[1] = 100, b->rally.ball[2] = 0;
    // The player at z = -250 is about 112 away from it and the one at 250 about 461.
    b->rally.target[0] = 1000, b->rally.target[2] = -200;  // nearer a
    b->step();
  }
  EXPECT_EQ(a.player.behaviour, ComputerPlayer::kPressed);
  // Whether it drives or lobs is drawn at random, so either button will do.
  EXPECT_TRUE(a.player.normalShot() == 10 || a.player.lobShot() == 10);
  EXPECT_EQ(c.player.behaviour, ComputerPlayer::kReadyToHit);
  EXPECT_EQ(c.player.normalShot() + c.player.lobShot(), 0);
}

TEST(ComputerRally, MoveToWalksThePlayerOntoThePointFromEitherEnd) {
  // Both ends are tried because the controls are relative to the way the player faces, so the
  // signs have to turn over with the side.
  for (int side = 0; side < 2; ++side) {
    Bot b(1);
    b.player.takeTrainingPosition(b.context, side ? 900.0f : -900.0f, 0);
    const Vec3 goal{side ? 500.0f : -500.0f, 0, side ? 300.0f : -300.0f};
    bool arrived = false;
    for (int i = 0; i < 300 && !arrived; ++i) {
      // moveTo sets the controls and reports arrival; the update after it moves the body. Both are
      // needed in each pass, and 300 passes are the limit for getting there.
      arrived = b.player.moveTo(goal, 150);
      b.player.update(PlayerHarness::kDt, b.player, b.context);
    }
    EXPECT_TRUE(arrived) << "side " << side << " ends at " << b.player.body.position().x << ", "
                         << b.player.body.position().z;
  }
}

}  // namespace
