// The judge and the score: scripted rallies in, score and calls out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "game/sim/match_rules.h"

namespace {

// The play-mode frame and player bodies as far as the judge reads them.
struct ScriptedHost : MatchRulesHost {
  // Written by the rules through setRallyLive and reset by Match::place, so tests can read whether
  // the serve has landed in.
  bool live = false;
  int shots = 0;
  int struck = 0;
  int marksCleared = 0;
  // x runs along the court with the net at 0, y is the height and z runs across the court.
  double ball[3] = {0, 0, 0};
  std::array<double, 4> x{};
  std::array<int, 4> side{}, half{};
  // All players share one value by default; mixed doubles tests overwrite it.
  std::array<int, 4> sex{1, 1, 1, 1};
  // One entry for each endRally call: 0 when the serve is to be replayed after a fault or let, 1
  // when a point was decided.
  std::vector<int> ended;

  bool isRallyLive() const override { return live; }
  // Either value restarts the shot count, so after a serve lands in, shotCount() counts from 0
  // again and the serve itself is no longer included.
  void setRallyLive(int v) override {
    live = v != 0;
    shots = 0;
  }
  int shotCount() const override { return shots; }
  void setServeStruck(int v) override { struck = v; }
  double launchSpeed() const override { return 42.5; }
  void clearBallMarks() override { ++marksCleared; }
  void ballPosition(double out[3]) const override {
    for (int i = 0; i < 3; ++i) out[i] = ball[i];
  }
  double playerX(int p) const override { return p >= 0 && p < 4 ? x[p] : 0; }
  // Unlike playerX, this and the next two lookups do not check the index, so p must be 0 to 3.
  int bodySide(int p) const override { return side[p]; }
  int bodyHalf(int p) const override { return half[p]; }
  int playerSex(int p) const override { return sex[p]; }
  void endRally(int decided) override { ended.push_back(decided); }
};

// Turns each callback into a short text line, so a test can compare the content and order of a
// whole sequence at once. Hit speeds are only counted; otherwise every serve would add a line to
// the expected lists.
struct CallLog : MatchScoreListener {
  std::vector<std::string> calls;
  int hitSpeeds = 0;
  // Callers pass formats with one to three numbers or none; printf ignores surplus arguments, so
  // the unused zeros do no harm.
  void add(const char* f, int a = 0, int b = 0, int c = 0) {
    char line[64];
    std::snprintf(line, sizeof line, f, a, b, c);
    calls.push_back(line);
  }
  void onScoreCall(int a, int b, int s) override { add("call %d %d %d", a, b, s); }
  void onDeuce(int n) override { add("deuce %d", n); }
  void onAdvantage(int s) override { add("adv %d", s); }
  void onTiebreak() override { add("tiebreak"); }
  void onScoreReset(int a, int b) override { add("ends %d %d", a, b); }
  void onGameWon(int s, int a, int b) override { add("game %d %d-%d", s, a, b); }
  void onSetWon(int s) override { add("set %d", s); }
  void onMatchWon(int s) override { add("match %d", s); }
  void onServeFault(int p, int l, int f) override { add("fault %d %d %d", p, l, f); }
  void onOutCall(int s) override { add("out %d", s); }
  void onHitSpeed(double) override { ++hitSpeeds; }
};

// Filled by position, with the defaults for whatever is left out: Match({4}) is doubles over one
// set of six games, with tie-break and advantage.
struct Rules {
  int players = 2, sets = 1, games = 6, tieBreak = 1, advantage = 1, mixed = 0;
};

// A match on the scripted frame. Points are scripted as real rallies: the
// serve, its landing, returns and the deciding bounce or contact.
class Match {
 public:
  // setRules comes after setup because a refused value leaves the one from setup standing: asking
  // for 7 games keeps 2. place() comes last, as it needs the server that the started match has
  // chosen.
  explicit Match(Rules r) {
    rules.setPlayerCount(r.players);
    rules.setup();
    rules.setRules(r.sets, r.games, r.tieBreak, r.advantage, r.mixed);
    rules.startMatch();
    place();
  }

  // Positions of the next point as the match flow sets them: the server's
  // side at its end (end 0 at negative x), the box across the net.
  void place() {
    // Starts the point before the server is asked for, so the positions below belong to the new
    // point and not to the one just finished.
    rules.beginPoint();
    host.live = false;
    host.shots = 0;
    const int e = rules.serverEnd();
    for (int p = 0; p < 4; ++p) {
      const bool serving = rules.sideOf(p) == rules.sideOf(rules.server());
      // The serving side stands at -1100 when e is 0 and at 1100 when it is 1, the other side
      // opposite. For e = 1 a receiver compares false == false, which is true, and gets -1100.
      host.x[p] = serving == (e == 0) ? -1100 : 1100;
    }
    host.side[rules.server()] = e;
    // Only the server's side and half are refreshed; the other players' entries keep their earlier
    // values.
    host.half[rules.server()] = rules.courtHalfCounter() & 1;
  }
  // -1 while the server stands at negative x. Multiplying by it gives an x in the server's half,
  // by its negative one in the receiver's half, so the scripts work from both ends.
  double serverSign() const { return host.x[rules.server()] < 0 ? -1 : 1; }
  // The position must be stored before the call, because the rules get no coordinates and ask the
  // host for them. Mind the order: z comes second and the height last, while object() takes the
  // height second.
  void bounce(double x, double z, double y = 0) {
    host.ball[0] = x, host.ball[1] = y, host.ball[2] = z;
    rules.onBallBounce();
  }
  void hit(int player) {
    // Counted before the rules are told, so during the callback shotCount() already includes this
    // shot.
    ++host.shots;
    rules.onBallHitByPlayer(player);
  }
  void object(int kind, double x, double y) {
    host.ball[0] = x, host.ball[1] = y, host.ball[2] = 0;
    rules.onBallHitObject(kind);
  }
  void serve() { hit(rules.server()); }
  // A point in the server's service box.
  void landInBox() { bounce(-serverSign() * 300, host.half[rules.server()] == 1 ? 200 : -200); }
  void serveIn() {
    serve();
    landInBox();
  }
  // Serve in, then: the receiver misses (second bounce), or returns it deep
  // into the server's half where it bounces twice.
  void pointToServer() {
    serveIn();
    // 900 is still inside the court, so the point is won by the second bounce and not by an out
    // call.
    bounce(-serverSign() * 900, 0);
  }
  void pointToReceiver() {
    serveIn();
    // The receiver has to be the one to hit: in doubles a return of the serve by the partner loses
    // the point.
    hit(rules.receiver());
    bounce(serverSign() * 900, 0);
    bounce(serverSign() * 1000, 0);
  }
  // Script: A / B a point to side 0 / 1; G / H a game (four points) to side 0 / 1.
  void play(const std::string& script) {
    // Letters name the side that wins, whoever serves. G and H are plain runs of four points, so
    // they make a game only from a fresh score and not in a tie-break.
    for (char c : script) {
      if (c == 'G' || c == 'H') {
        play(std::string(4, c == 'G' ? 'A' : 'B'));
        continue;
      }
      if (c != 'A' && c != 'B') continue;
      // Letters left over once the match is won are dropped without playing a rally.
      if (rules.isMatchOver()) return;
      const int side = c == 'A' ? 0 : 1;
      // The same letter needs a different rally depending on who serves: an A is an unreturned
      // serve while side 0 serves, and a winning return while side 1 does.
      if (rules.sideOf(rules.server()) == side) {
        pointToServer();
      } else {
        pointToReceiver();
      }
      lastEvent = rules.lastEvent();  // the next point clears it
      place();
    }
  }
  std::vector<int> games(int set) const { return {rules.getGames(0, set), rules.getGames(1, set)}; }
  // In a normal game 0 to 3 stand for love to forty, -2 on both sides is deuce and -1 marks the
  // side with advantage. In a tie-break these are plain counts.
  std::vector<int> points() const { return {rules.getPoints(0), rules.getPoints(1)}; }

  int lastEvent = kEventNone;
  ScriptedHost host;
  CallLog log;
  // Declared after host and log because it is built from them; members are constructed in this
  // order and destroyed in reverse, so both outlive the rules.
  MatchRules rules{host, log};
};

using V = std::vector<int>;

TEST(MatchScore, PointsOfOneGameWithAndWithoutAdvantage) {
  struct Case {
    int advantage;
    const char* script;
    V points, games;
    int lastEvent;
  };
  // AAABBBABBB with advantage: 3-3 is deuce, A takes the advantage, B brings back deuce, then B
  // needs two more points. Without advantage the first point after deuce ends the game, though
  // deuce itself is still reported as -2, -2.
  const Case cases[] = {
      {1, "", {0, 0}, {0, 0}, kEventNone},
      {1, "A", {1, 0}, {0, 0}, kEventPoint},
      {1, "AAB", {2, 1}, {0, 0}, kEventPoint},
      {1, "AAA", {3, 0}, {0, 0}, kEventPoint},
      {1, "AAAA", {0, 0}, {1, 0}, kEventChangeEnds},  // the first game changes ends
      {1, "BBBB", {0, 0}, {0, 1}, kEventChangeEnds},
      {1, "AAABBB", {-2, -2}, {0, 0}, kEventDeuce},
      {1, "AAABBBA", {-1, -2}, {0, 0}, kEventAdvantage},
      {1, "AAABBBAB", {-2, -2}, {0, 0}, kEventDeuce},
      {1, "AAABBBABBB", {0, 0}, {0, 1}, kEventChangeEnds},
      {1, "AAABBBAA", {0, 0}, {1, 0}, kEventChangeEnds},
      {0, "AAABBB", {-2, -2}, {0, 0}, kEventDeuce},
      {0, "AAABBBB", {0, 0}, {0, 1}, kEventChangeEnds},  // the deciding point
      {0, "AAABBBA", {0, 0}, {1, 0}, kEventChangeEnds},
      {0, "ABABAB", {-2, -2}, {0, 0}, kEventDeuce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.advantage ? " with advantage" : " deciding point"));
    Match m({2, 1, 6, 1, c.advantage, 0});
    m.play(c.script);
    EXPECT_EQ(m.points(), c.points);
    EXPECT_EQ(m.games(0), c.games);
    EXPECT_EQ(m.lastEvent, c.lastEvent);
  }
}

TEST(MatchScore, CallsOfALoveGameAndOfDeuceAndAdvantage) {
  Match love({});
  love.play("AAAA");
  EXPECT_EQ(love.log.calls,
            (std::vector<std::string>{"call 15 0 0", "call 30 0 0", "call 40 0 0", "ends -1 -1", "game 0 1-0"}));
  EXPECT_EQ(love.rules.server(), 1);
  // One per serve: in these four points the receiver does not touch the ball.
  EXPECT_EQ(love.log.hitSpeeds, 4);

  Match deuce({});
  deuce.play("AAABBB");
  // Drops the calls up to the first deuce, so the list below starts with the advantage.
  deuce.log.calls.clear();
  // A gives the advantage to side 0, B brings the second deuce, hence "deuce 2", the next B the
  // advantage to side 1 and the last B the game.
  deuce.play("ABBB");
  EXPECT_EQ(deuce.log.calls,
            (std::vector<std::string>{"adv 0", "deuce 2", "call -1 -1 0", "adv 1", "ends -1 -1", "game 1 0-1"}));
  EXPECT_EQ(deuce.rules.getPointsCalled(0), 0);
}

TEST(MatchScore, MixedDoublesDecidingPointIsReceivedByTheServersSex) {
  // Seatings: the receiver the rotation gives at deuce is of the server's
  // sex, or of the other one (then the swap is undone).
  const struct {
    // In doubles players 0 and 1 form side 0, and 2 and 3 side 1. After six points the rotation
    // gives receiver 2. In the first seating 2 matches server 0 and stays; in the second 2
    // differs, so 3 receives.
    std::array<int, 4> sex;
    int receiver;
  } cases[] = {{{1, 0, 1, 0}, 2}, {{1, 0, 0, 1}, 3}};
  for (const auto& c : cases) {
    Match m({4, 1, 6, 1, 0, 1});
    // Set after the constructor has started the match, so the rules have to ask the host at deuce;
    // values kept from the start would all be 1 and leave receiver 2 in the second seating.
    m.host.sex = c.sex;
    m.play("AAABBB");
    EXPECT_TRUE(m.rules.mixedDecidingPoint());
    EXPECT_EQ(m.rules.server(), 0);
    EXPECT_EQ(m.rules.receiver(), c.receiver);
    EXPECT_EQ(m.host.sex[m.rules.receiver()], m.host.sex[0]);
    // Ends the deciding point, which must also end the receiver swap.
    m.play("B");
    EXPECT_FALSE(m.rules.mixedDecidingPoint());
    EXPECT_EQ(m.games(0), (V{0, 1}));
  }
  // Without the mixed flag doubles rotate plainly at deuce.
  Match plain({4, 1, 6, 1, 0, 0});
  plain.host.sex = {1, 0, 0, 1};
  plain.play("AAABBB");
  EXPECT_FALSE(plain.rules.mixedDecidingPoint());
  EXPECT_EQ(plain.rules.receiver(), 2);
}

TEST(MatchScore, TiebreakIsWonAtSixWithTwoClearAndChangesEndsEverySixPoints) {
  struct Case {
    const char* points;
    bool over;
    V tiebreak;  // points while it goes on
  };
  const Case cases[] = {
      {"AAAAAA", true, {}},          {"AAAABBBBAA", true, {}},  // 6-4 wins, not 7-5
      {"AAAAABBBBB", false, {5, 5}}, {"AAAAABBBBBA", false, {6, 5}},
      {"AAAAABBBBBAA", true, {}},    {"BBBBAAAABBBB", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    Match m({2, 1, 2, 1, 1, 0});
    // With two games to a set, four alternating games reach 2-2 and start the tie-break.
    m.play("GHGH");
    ASSERT_TRUE(m.rules.isTiebreak());
    EXPECT_EQ(m.log.calls.back(), "game 1 2-2");
    // Cleared so that the count of end changes below covers the tie-break alone.
    m.log.calls.clear();
    m.play(c.points);
    EXPECT_EQ(m.rules.isMatchOver(), c.over);
    if (c.over) {
      EXPECT_FALSE(m.rules.isTiebreak());
      // The tie-break counts as one more game for its winner, so the set ends 3-2. The winner is
      // read from the last call.
      EXPECT_EQ(m.games(0), m.log.calls.back() == "match 0" ? V({3, 2}) : V({2, 3}));
    } else {
      EXPECT_EQ(m.points(), c.tiebreak);
      EXPECT_EQ(m.rules.getPointsCalled(0), c.tiebreak[0]);
    }
    const int points = static_cast<int>(std::string(c.points).size());
    int ends = 0;
    for (const auto& call : m.log.calls) ends += call == "ends -1 -1";
    // The winning point brings no change of ends, hence points - 1: a 6-0 win has 5 / 6 = 0
    // changes and a 6-4 win 9 / 6 = 1. An unfinished 5-5 has 10 / 6 = 1.
    EXPECT_EQ(ends, c.over ? (points - 1) / 6 : points / 6);
  }
}

TEST(MatchServeOrder, TiebreakRotationInSinglesAndDoubles) {
  const struct {
    int players;
    // One serve for the first player, then two for each. In doubles the pairs alternate sides: 0,
    // then 2, 1, 3 and back to 0.
    V servers;
  } cases[] = {{2, {0, 1, 1, 0, 0, 1, 1, 0, 0, 1}}, {4, {0, 2, 2, 1, 1, 3, 3, 0, 0, 2}}};
  for (const auto& c : cases) {
    Match m({c.players, 1, 2, 1, 1, 0});
    m.play(c.players == 2 ? "GHGH" : "GHGH");
    ASSERT_TRUE(m.rules.isTiebreak());
    V servers;
    for (int i = 0; i < 10; ++i) {
      servers.push_back(m.rules.server());
      // Alternating winners keep the score level, 5-5 after ten points, so the tie-break cannot
      // end before the list is full.
      m.play(i % 2 ? "B" : "A");
    }
    EXPECT_EQ(servers, c.servers) << c.players << " players";
  }
}

TEST(MatchServeOrder, DoublesServersRotateByGameReceiversByPointAndEachSetStartsAgain) {
  Match m({4, 3, 6, 1, 1, 0});
  V servers, ends;
  for (int g = 0; g < 6; ++g) {
    servers.push_back(m.rules.server());
    ends.push_back(m.rules.serverEnd());
    // Alternating winners reach 3-3, so the set is still open for game 7 below.
    m.play(g % 2 ? "H" : "G");
  }
  EXPECT_EQ(servers, (V{0, 2, 1, 3, 0, 2}));
  // Both sides serve from the same end in turn: side 0 serves game 1 from end 0, the change after
  // it brings side 1 there for game 2, and game 3 finds side 0 at end 1.
  EXPECT_EQ(ends, (V{0, 0, 1, 1, 0, 0}));  // ends change after odd games
  V receivers;
  for (int p = 0; p < 4; ++p) {
    receivers.push_back(m.rules.receiver());
    m.play("A");
  }
  EXPECT_EQ(receivers, (V{3, 2, 3, 2}));  // game 7: server 1, receivers 3 and 2
  m.play("GG");                           // 6-3
  EXPECT_EQ(m.rules.getCurrentSet(), 1);
  // A rotation carried on from game 9 would give server 2 here, so 0 shows that the new set starts
  // from the beginning.
  EXPECT_EQ(m.rules.server(), 0);
  EXPECT_EQ(m.rules.receiver(), 2);
}

TEST(MatchScore, SetsPerMatchDecideTheEndOfTheMatch) {
  struct Case {
    int sets;
    const char* games;  // per game, two games a set
    // Counts finished sets, so once the match is won it stands one past the last set played.
    int currentSet;
    int winner;  // side, -1 still running
  };
  const Case cases[] = {
      {1, "GG", 1, 0},
      {1, "HH", 1, 1},
      {3, "GGHH", 2, -1},
      {3, "GGHHGG", 3, 0},
      {3, "HHHH", 2, 1},
      {5, "GGHHGGHH", 4, -1},
      {5, "GGHHGGHHHH", 5, 1},
      {5, "GGGGGG", 3, 0},
      {2, "GG", 1, 0},  // 2 sets are not taken:
                        // one set stays
      {4, "GG", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sets) + " sets " + c.games);
    // Two games to a set, so each GG or HH is a 2-0 set and no row reaches a tie-break.
    Match m({2, c.sets, 2, 1, 1, 0});
    m.play(c.games);
    EXPECT_EQ(m.rules.getCurrentSet(), c.currentSet);
    EXPECT_EQ(m.rules.isMatchOver(), c.winner >= 0);
    if (c.winner >= 0) {
      EXPECT_EQ(m.log.calls.back(), "match " + std::to_string(c.winner));
      EXPECT_EQ(m.lastEvent, kEventMatch);
      EXPECT_EQ(m.rules.eventPlayer(), c.winner);
      const V before = m.games(0);
      m.play("AAAA");  // nothing is scored after the match
      EXPECT_EQ(m.games(0), before);
    }
  }
}

TEST(MatchScore, DecidingSetHasNoTiebreakAndTheSetLengthRefusesSeven) {
  Match m({2, 3, 2, 1, 1, 0});
  m.play("GHGH");  // first set tie-break
  EXPECT_TRUE(m.rules.isTiebreak());
  // Six points to love win the tie-break and the first set for side 0.
  m.play("AAAAAA");
  m.play("HH");  // second set to side 1
  m.play("GHGH");
  EXPECT_EQ(m.rules.getCurrentSet(), 2);
  EXPECT_FALSE(m.rules.isTiebreak());
  // The deciding set is played on from 2-2: 3-2 is not enough, the next game makes it 4-2 and ends
  // the match.
  m.play("G");
  EXPECT_FALSE(m.rules.isMatchOver());
  m.play("G");
  EXPECT_TRUE(m.rules.isMatchOver());
  EXPECT_EQ(m.games(2), (V{4, 2}));

  Match seven({2, 1, 7, 0, 1, 0});  // games 7 is not taken: 2 stays from the set-up
  EXPECT_EQ(seven.rules.gamesPerSet(), 2);
  seven.play("GG");
  EXPECT_TRUE(seven.rules.isMatchOver());
}

TEST(MatchJudge, ServesGiveFaultsLetsAndDoubleFaults) {
  struct Case {
    const char* what;
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    void (*script)(Match&);
    int faults, lets;
    V ended, points;
    std::vector<std::string> calls;
  };
  // The net's top is at height 60: 60 and 75 clip it and the ball stays in play, 59.9 is a fault
  // at once. The service line belongs to the box, so 647 is in. In a "fault" line the middle
  // number is -1 for a net fault and counts lets from 0 otherwise; the last is the number of
  // faults so far.
  const Case cases[] = {
      {"lands in the server's own half", [](Match& m) { m.serve(), m.bounce(-300, 0); }, 1, 0, {0}, {0, 0}, {}},
      {"lands past the service line", [](Match& m) { m.serve(), m.bounce(700, 100); }, 1, 0, {0}, {0, 0}, {"out 0"}},
      {"lands in the wrong box", [](Match& m) { m.serve(), m.bounce(300, 100); }, 1, 0, {0}, {0, 0}, {"out 0"}},
      {"lands on the service line", [](Match& m) { m.serve(), m.bounce(647, -396); }, 0, 0, {}, {0, 0}, {}},
      {"clips the net top and lands in: let",
       [](Match& m) { m.serve(), m.object(kObjectNet, 0, 60), m.landInBox(); },
       0,
       1,
       {0},
       {0, 0},
       {"fault 0 0 0"}},
      {"clips the net top and lands out",
       [](Match& m) { m.serve(), m.object(kObjectNet, 0, 75), m.bounce(800, 0); },
       1,
       0,
       {0},
       {0, 0},
       {"fault 0 -1 1"}},
      {"hits the net below the top",
       [](Match& m) { m.serve(), m.object(kObjectNet, 0, 59.9); },
       1,
       0,
       {0},
       {0, 0},
       {"fault 0 -1 1"}},
      {"hits the stadium", [](Match& m) { m.serve(), m.rules.onBallHitStadium(); }, 1, 0, {0}, {0, 0}, {}},
      {"receiver volleys it before it lands",
       [](Match& m) { m.serve(), m.hit(1), m.bounce(-500, 0); },
       1,
       0,
       {0},
       {0, 0},
       {}},
      {"two faults",
       [](Match& m) {
         m.serve(), m.bounce(-300, 0);
         // Begins a new point between the two serves; the first fault has to survive that, or the
         // second could not become a double fault. The point then goes to side 1 and the count
         // returns to 0.
         m.place();
         m.serve(), m.object(kObjectNet, 0, 20);
       },
       0,
       0,
       {0, 1},
       {0, 1},
       {"call 0 15 0"}},
      {"a let, then a fault, then a let",
       [](Match& m) {
         m.serve(), m.object(kObjectNet, 0, 61), m.landInBox();
         m.place();
         // Lands in the server's own half, which is a fault without a call, so the log shows just
         // the two lets. The second let keeps the fault: "fault 0 1 1".
         m.serve(), m.bounce(-10, 0);
         m.place();
         m.serve(), m.object(kObjectNet, 0, 61), m.landInBox();
       },
       1,
       2,
       {0, 0, 0},
       {0, 0},
       {"fault 0 0 0", "fault 0 1 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Match m({});
    c.script(m);
    EXPECT_EQ(m.rules.faults(), c.faults);
    EXPECT_EQ(m.host.ended, c.ended);
    EXPECT_EQ(m.points(), c.points);
    EXPECT_EQ(m.log.calls, c.calls);
    // A 0 in the lets column is not compared.
    if (c.lets) {
      EXPECT_EQ(m.rules.lets(), c.lets);
    }
  }
}

TEST(MatchJudge, RallyDecisionsOnLinesNetObjectsAndDoubleHits) {
  struct Case {
    const char* what;
    int players;
    void (*script)(Match&);
    V points;  // side 0 serves from negative x
    std::vector<std::string> calls;
  };
  // The baseline is at 1176 and belongs to the court, 1176.5 is out. z = 450 is wide in singles
  // and good in doubles. Before the ball has bounced across, an object costs the hitter the point;
  // after it, the hitter wins. The score call comes before the out call.
  const Case cases[] = {
      {"second bounce", 2, [](Match& m) { m.serveIn(), m.bounce(500, 0); }, {1, 0}, {"call 15 0 0"}},
      {"return lands on the baseline",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.bounce(-1176, 396), m.bounce(-1190, 0); },
       {0, 1},
       {"call 0 15 0"}},
      {"return lands past the baseline",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.bounce(-1176.5, 0); },
       {1, 0},
       {"call 15 0 0", "out 1"}},
      {"wide in singles",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.bounce(-600, 450); },
       {1, 0},
       {"call 15 0 0", "out 1"}},
      {"the same ball in doubles",
       4,
       [](Match& m) { m.serveIn(), m.hit(2), m.bounce(-600, 450), m.bounce(-700, 450); },
       {0, 1},
       {"call 0 15 0"}},
      {"return bounces on the hitter's side",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.bounce(20, 0); },
       {1, 0},
       {"call 15 0 0"}},
      {"return into the net",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.object(kObjectNet, 0, 40); },
       {1, 0},
       {"call 15 0 0"}},
      {"return over the net cord",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.object(kObjectNet, 0, 60), m.bounce(-300, 0), m.bounce(-400, 0); },
       {0, 1},
       {"call 0 15 0"}},
      {"object before the bounce",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.object(kObjectPlayerBody, -800, 100); },
       {1, 0},
       {"call 15 0 0"}},
      {"object after a bounce across",
       2,
       [](Match& m) { m.serveIn(), m.hit(1), m.bounce(-700, 0), m.object(kObjectProp, -1300, 50); },
       {0, 1},
       {"call 0 15 0"}},
      {"partners both hit", 4, [](Match& m) { m.serveIn(), m.hit(2), m.hit(0), m.hit(1); }, {0, 1}, {"call 0 15 0"}},
      {"receiver's partner returns the serve", 4, [](Match& m) { m.serveIn(), m.hit(3); }, {1, 0}, {"call 15 0 0"}},
      {"nothing after the decision",
       2,
       [](Match& m) { m.serveIn(), m.bounce(500, 0), m.bounce(600, 0), m.hit(1), m.object(kObjectNet, 0, 0); },
       {1, 0},
       {"call 15 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Match m({c.players});
    c.script(m);
    EXPECT_EQ(m.points(), c.points);
    EXPECT_EQ(m.log.calls, c.calls);
    // Exactly one decided rally per script, including the one that goes on with bounces and hits
    // after the point is over.
    EXPECT_EQ(m.host.ended, (V{1}));
  }
}

TEST(MatchJudge, TheServersFirstShotStrikesTheServe) {
  Match m({});
  m.serve();
  EXPECT_EQ(m.host.struck, 1);
  EXPECT_EQ(m.log.hitSpeeds, 1);
  EXPECT_EQ(m.host.marksCleared, 1);
  EXPECT_EQ(m.rules.lastHitter(), 0);
  // A struck serve is not yet a rally; it becomes live when the ball lands in the box, and that
  // also sets the shot count back from 1 to 0.
  EXPECT_FALSE(m.host.live);
  m.landInBox();
  EXPECT_TRUE(m.host.live);
  EXPECT_EQ(m.host.shots, 0);
}

// Random rallies of every kind never give an impossible score and always
// finish the match.
TEST(MatchScoreProperty, RandomLegalRalliesKeepTheScorePossibleAndEndTheMatch) {
  // The fixed seed makes a failure repeatable. The engine's sequence is set by the C++ standard,
  // while the results of the library's distributions are not, so pick() uses a plain remainder.
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int match = 0; match < 300; ++match) {
    Rules r;
    r.players = pick(2) ? 4 : 2;
    // 1, 3 or 5 sets and 2 to 6 games, the values the rules accept; a refused one would leave r
    // different from what is being played.
    r.sets = 1 + 2 * pick(3);
    r.games = 2 + pick(5);
    r.tieBreak = pick(2);
    r.advantage = pick(2);
    r.mixed = r.players == 4 ? pick(2) : 0;
    SCOPED_TRACE(std::to_string(match));
    Match m(r);
    m.host.sex = {1, 0, 0, 1};
    int rallies = 0;
    while (!m.rules.isMatchOver()) {
      // A bound on the loop, so rules that fail to finish a match give a test failure and not a
      // hang.
      ASSERT_LT(++rallies, 20000) << "the match does not end";
      const int server = m.rules.server();
      const int receiver = m.rules.receiver();
      const double s = m.serverSign();
      switch (pick(6)) {
        case 0: m.serve(), m.bounce(s * 300, 0); break;                        // fault
        case 1: m.serve(), m.object(kObjectNet, 0, 70), m.landInBox(); break;  // let
        case 2: m.pointToServer(); break;
        // Half of all draws, 3 to 5, come here and play out a rally.
        default: {
          m.serveIn();
          int hitter = receiver;
          double toward = s;  // the hitter sends it toward the server's half
          // Up to five good shots, each landing at 600 inside the court, with the hitter and the
          // target half swapping after each.
          for (int k = pick(6); k > 0 && m.host.live; --k) {
            m.hit(hitter);
            m.bounce(toward * 600, 100);
            // Partners differ in the lowest bit, 0 with 1 and 2 with 3, so the xor picks either
            // the server or the partner at random. The other side is played by the receiver alone.
            hitter = hitter == receiver ? (r.players == 4 ? server ^ pick(2) : server) : receiver;
            toward = -toward;
          }
          // Leaves the outer switch if the rally is already over, so no further shot is scripted
          // for it.
          if (!m.host.live || !m.host.ended.empty()) break;
          m.hit(hitter);
          // Past the baseline and into the net lose the point for the hitter; a second bounce and
          // an object after the bounce win it.
          switch (pick(4)) {
            case 0: m.bounce(toward * 1200, 0); break;
            case 1: m.object(kObjectNet, 0, 10); break;
            case 2: m.bounce(toward * 500, 0), m.bounce(toward * 700, 0); break;
            default: m.bounce(toward * 500, 0), m.object(kObjectProp, toward * 1300, 20); break;
          }
        }
      }
      ASSERT_FALSE(m.host.ended.empty());
      // Emptied after each rally, so the check above and the one inside the rally see the current
      // rally alone.
      m.host.ended.clear();
      m.place();

      // the score stays possible
      const int set = m.rules.getCurrentSet();
      ASSERT_LE(set, r.sets);
      int won[2] = {0, 0};
      for (int i = 0; i < set; ++i) {
        const int a = m.rules.getGames(0, i), b = m.rules.getGames(1, i);
        const int hi = std::max(a, b), lo = std::min(a, b);
        // The last set of a longer match is played on without a tie-break; a single set is not
        // treated as such a decider.
        const bool tiebreakSet = r.tieBreak && (r.sets == 1 || i < r.sets - 1);
        ASSERT_GE(hi, r.games);
        // For six games this allows 6-4 or 7-5, and 7-6 only where a tie-break applies.
        ASSERT_TRUE(hi - lo >= 2 || (tiebreakSet && hi == r.games + 1 && lo == r.games)) << a << "-" << b;
        ++won[a > b ? 0 : 1];
      }
      ASSERT_LE(std::max(won[0], won[1]), r.sets / 2 + 1);
      // The majority of sets, 1 of 1, 2 of 3 or 3 of 5, must end the match at once and nothing
      // less may.
      ASSERT_EQ(m.rules.isMatchOver(), std::max(won[0], won[1]) == r.sets / 2 + 1);
      // After the last set there is no set in progress, so the checks of games and points below do
      // not apply.
      if (m.rules.isMatchOver()) break;
      const int a = m.rules.getGames(0, set), b = m.rules.getGames(1, set);
      if (std::max(a, b) >= r.games) {
        // With the set length reached, a lead of two would already have won the set.
        ASSERT_LE(std::abs(a - b), 1) << a << "-" << b;
      }
      const int p = m.rules.getPoints(0), q = m.rules.getPoints(1);
      if (m.rules.isTiebreak()) {
        ASSERT_EQ(a, r.games);
        ASSERT_EQ(b, r.games);
        // Six points with two clear would already have ended the tie-break.
        ASSERT_FALSE(std::max(p, q) >= 6 && std::abs(p - q) >= 2);
      } else {
        for (int v : {p, q}) ASSERT_TRUE(v >= -2 && v <= 3) << v;
        if (p < 0 || q < 0) {
          // Negative values come in pairs: -2 and -2 for deuce, or -1 and -2, which add up to -3,
          // for advantage. One negative value beside a normal count is impossible.
          ASSERT_TRUE((p == -2 && q == -2) || p + q == -3) << p << " " << q;
        }
      }
    }
  }
}

}  // namespace
