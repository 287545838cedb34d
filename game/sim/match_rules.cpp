/*
 * Judges ball events and keeps the score that follows from them. The ball handlers settle on
 * fault, let, pointAgainstHitter or pointTo, which end the rally first and then call onPointWon if
 * someone scored. Control then passes to afterPoint, which moves the serve within a game, or to
 * gameWon and, at the end of a set, setWon, finishing in newGame or matchWon. Once rallyOver_ is
 * set the handlers ignore the ball, so beginPoint has to run before the next serve. In doubles,
 * players 0 and 1 are side 0, and 2 and 3 are side 1.
 */
#include "game/sim/match_rules.h"

#include <cmath>

namespace {

// Court half of each tie-break point, by the point count mod 6.
constexpr int kTiebreakHalf[6] = {0, 0, 1, 0, 1, 0};

int bit(int value, int n) { return (value >> n) & 1; }

}  // namespace

void MatchRules::setup() {
  setRules(1, 2, 0, 1, 0);
  startMatch();
}

void MatchRules::setRules(int sets, int games, int tieBreak, int advantage, int mixed) {
  if (sets == 1 || sets == 3 || sets == 5) sets_ = sets;
  if (games >= 2 && games <= 6) games_ = games;
  tiebreakEnabled_ = tieBreak;
  advantage_ = advantage;
  mixed_ = mixed;
}

// startMatch seats the server and receiver from this count, so it has to be set first.
void MatchRules::setPlayerCount(int count) { playerCount_ = count == 4 ? 4 : 2; }

void MatchRules::startMatch() {
  for (auto& set : gamesWon_) set = {0, 0};
  points_ = {0, 0};
  deuceCount_ = 0;
  tiebreak_ = 0;
  currentSet_ = 0;
  gamesInSet_ = 0;
  endCounter_ = 0;
  matchOver_ = false;
  mixedDeciding_ = 0;
  faults_ = lets_ = 0;
  server_ = 0;
  if (doubles()) {
    serverPartner_ = 1;
    receiver_ = 2;
    receiverPartner_ = 3;
  } else {
    serverPartner_ = 0;
    receiver_ = 1;
    receiverPartner_ = 1;
  }
  serverEnd_ = 0;
  courtHalf_ = 0;
  beginPoint();
}

void MatchRules::beginPoint() {
  // faults_ and lets_ are left alone, because a second serve starts here too; afterPoint and
  // newGame clear them.
  bounces_ = 0;
  lastHitter_ = -1;
  serveNet_ = rallyNet_ = 0;
  rallyOver_ = false;
  lastEvent_ = kEventNone;
}

int MatchRules::sideOf(int player) const {
  if (doubles()) return player >> 1;  // -1, no player, stays -1
  return player;
}

int MatchRules::opponentSideOf(int player) const {
  if (doubles()) return player == 0 || player == 1 ? 1 : 0;
  return player == 0 ? 1 : 0;
}

bool MatchRules::inServiceBox(const double ball[3]) const {
  // x runs along the court with the net at 0, z across it. A server with side flag 0 must reach
  // positive x. The singles sideline bounds the box in doubles too.
  const double x = ball[0], z = ball[2];
  const bool xIn = host_.bodySide(server_) == 0 ? (x >= 0 && x <= kServiceLine) : (x >= -kServiceLine && x <= 0);
  const bool zIn =
      host_.bodyHalf(server_) == 1 ? (z >= 0 && z <= kSinglesSideline) : (z >= -kSinglesSideline && z <= 0);
  return xIn && zIn;
}

bool MatchRules::isOut(const double ball[3]) const {
  const double sideline = doubles() ? kDoublesSideline : kSinglesSideline;
  return std::fabs(ball[2]) > sideline || std::fabs(ball[0]) > kBaseline;
}

bool MatchRules::inHitterHalf(const double ball[3]) const {
  return lastHitter_ >= 0 && halfOf(ball[0]) == halfOf(host_.playerX(lastHitter_));
}

void MatchRules::raise(int event, int player) {
  // Later events overwrite earlier ones: after a match-winning point lastEvent() reads
  // kEventMatch, although point, game and set were raised before it.
  lastEvent_ = event;
  eventPlayer_ = player;
}

// ---------------------------------------------------------------------------------------------
// Ball events

void MatchRules::onBallBounce() {
  if (rallyOver_) return;
  ++bounces_;
  double ball[3];
  host_.ballPosition(ball);
  // rally live
  if (host_.isRallyLive()) {
    if (inHitterHalf(ball)) {
      pointAgainstHitter(false);
    } else if (bounces_ > 1) {
      // Tested before isOut because the first bounce already made the shot good. With the hitter
      // at negative x, bounces at x = 1100 and then 1300 win the point, though 1300 is past the
      // baseline.
      pointTo(lastHitter_);
    } else if (isOut(ball)) {
      pointAgainstHitter(true);
    }
    return;
  }
  // serve in flight after touching the net top
  if (serveNet_) {
    if (!inServiceBox(ball)) {
      fault(true, false);
    } else {
      let();
    }
    return;
  }
  // serve in flight
  if (halfOf(ball[0]) == halfOf(host_.playerX(server_))) {
    fault(false, false);
  } else if (!inServiceBox(ball)) {
    fault(false, true);
  } else {
    // bounces_ stays at 1, so a second bounce beyond the net without a return makes it 2 and wins
    // the point for the hitter. The shot count restarts, which makes the return shot 1 in
    // onBallHitByPlayer.
    host_.setRallyLive(1);
  }
}

void MatchRules::onBallHitObject(int kind) {
  if (rallyOver_) return;
  double ball[3];
  host_.ballPosition(ball);
  const bool net = kind == kObjectNet;
  if (host_.isRallyLive()) {
    if (net) {
      if (ball[1] < kNetCordHeight) {
        pointAgainstHitter(false);
      } else {
        rallyNet_ = 1;
      }
    } else if (bounces_ == 0 || inHitterHalf(ball)) {
      pointAgainstHitter(false);
    } else {
      pointTo(lastHitter_);
    }
    return;
  }
  if (net) {
    // Contact below 60 is a fault at once. From 60 up the verdict waits: serveNet_ makes
    // onBallBounce choose between fault and let.
    if (ball[1] < kNetCordHeight) {
      fault(true, false);
    } else {
      serveNet_ = 1;
    }
  } else {
    fault(false, false);
  }
}

void MatchRules::onBallHitByPlayer(int player) {
  if (rallyOver_) return;
  if (player == server_ && host_.shotCount() == 1) {
    host_.setServeStruck(1);
    listener_.onHitSpeed(host_.launchSpeed());
    host_.clearBallMarks();
  }
  if (!host_.isRallyLive()) {
    lastHitter_ = player;
    bounces_ = 0;
    return;
  }
  if (host_.shotCount() == 1 && player != receiver_) {
    // The first shot after a good serve belongs to the receiver; if the partner takes it, the
    // serving side scores.
    pointTo(server_);
  } else if (lastHitter_ >= 0 && sideOf(player) == sideOf(lastHitter_)) {
    pointAgainstHitter(false);
  } else {
    lastHitter_ = player;
    bounces_ = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Decisions: the rally ends first, then the point is scored, then the out call.

void MatchRules::endRally(int decided) {
  rallyOver_ = true;
  host_.endRally(decided);
}

void MatchRules::fault(bool netCall, bool outCall) {
  const int server = server_;
  // Read before scoring: a double fault can end the game, and newGame then changes server_ before
  // the out call is sent.
  const int serverSide = sideOf(server_);
  ++faults_;
  if (faults_ >= 2) {
    endRally(1);
    onPointWon(receiver_);
  } else {
    endRally(0);
    if (netCall) listener_.onServeFault(server, -1, faults_);
  }
  if (outCall) listener_.onOutCall(serverSide);
}

void MatchRules::let() {
  // faults_ is untouched, so a let on the second serve still leaves one fault standing.
  ++lets_;
  endRally(0);
  listener_.onServeFault(server_, lets_ - 1, faults_);
}

void MatchRules::pointAgainstHitter(bool outCall) {
  const int hitterSide = sideOf(lastHitter_);
  const int winner = hitterSide == sideOf(server_) ? receiver_ : server_;
  endRally(1);
  onPointWon(winner);
  if (outCall) listener_.onOutCall(hitterSide);
}

void MatchRules::pointTo(int player) {
  endRally(1);
  onPointWon(player);
}

// ---------------------------------------------------------------------------------------------
// Scoring

void MatchRules::onPointWon(int player) {
  // A finished match has no set left to score into.
  if (player < 0 || player >= playerCount_ || matchOver_ || currentSet_ >= kSetCount) return;
  raise(kEventPoint, player);
  const int side = sideOf(player);
  const int other = opponentSideOf(player);
  int& p = points_[side];
  int& q = points_[other];

  // tie-break
  if (tiebreak_) {
    ++p;
    ++tbServeCounter_;
    ++tbPointCount_;
    if (p >= 6 && p - q >= 2) {
      gameWon(player);
      return;
    }
    if (tbPointCount_ % 6 == 0) {
      tbEnd_ ^= 1;
      raise(kEventChangeEnds, player);
      listener_.onScoreReset(-1, -1);
    }
    // Sent before afterPoint, so the side passed is the one that served the point just played.
    listener_.onScoreCall(getPointsCalled(0), getPointsCalled(1), sideOf(server_));
    afterPoint();
    return;
  }

  if (advantage_) {
    switch (p) {
      case 2:
        // 3-3 is not stored: at 2-3 a point for the trailing side turns both counts into kDeuce. A
        // side on 3 therefore leads, and its next point wins the game.
        if (q == 3) {
          p = q = kDeuce;
          deuceReached(player);
        } else {
          p = 3;
        }
        break;
      case 3:
      case kAdvantage: gameWon(player); return;
      case kDeuce:
        if (q == kDeuce) {
          p = kAdvantage;
          raise(kEventAdvantage, player);
          listener_.onAdvantage(side);
          afterPoint();
          return;
        }
        if (q == kAdvantage) {
          q = kDeuce;
          deuceReached(player);
        }
        break;
      default: ++p;
    }
  } else if (p == 2 && q == 3) {
    // Without advantage the next point decides, as p == kDeuce below wins the game. mixedDeciding_
    // must be set before afterPoint, which picks the receiver by it.
    p = q = kDeuce;
    if (doubles() && mixed_) mixedDeciding_ = 1;
    deuceReached(player);
  } else if (p == 3 || p == kDeuce) {
    gameWon(player);
    return;
  } else {
    ++p;
  }
  listener_.onScoreCall(getPointsCalled(0), getPointsCalled(1), sideOf(server_));
  afterPoint();
}

void MatchRules::deuceReached(int player) {
  ++deuceCount_;
  raise(kEventDeuce, player);
  listener_.onDeuce(deuceCount_);
}

void MatchRules::gameWon(int player) {
  raise(kEventGame, player);
  points_ = {0, 0};
  deuceCount_ = 0;
  mixedDeciding_ = 0;
  const int side = sideOf(player);
  const int other = opponentSideOf(player);
  auto& g = gamesWon_[currentSet_];
  ++g[side];
  ++gamesInSet_;
  ++endCounter_;
  bool changedEnds = false;
  if (!tiebreak_ && gamesInSet_ % 2 == 1) {
    raise(kEventChangeEnds, player);
    changedEnds = true;
  }
  if (tiebreak_) {
    raise(kEventChangeEnds, player);
    setWon(player);
    return;
  }
  // With games_ at 6, 6-4 ends the set, 6-5 plays on and 7-5 ends it.
  if (g[side] >= games_ && g[side] - g[other] >= 2) {
    setWon(player);
    return;
  }
  // With sets_ at 3, the set at index 2 has no tie-break and runs to a two-game lead; a one-set
  // match may still have one.
  const bool decidingSet = sets_ > 1 && currentSet_ >= sets_ - 1;
  if (tiebreakEnabled_ && g[side] == games_ && g[other] == games_ && !decidingSet) {
    // Has to precede newGame, which starts the tie-break counters only when this flag is on.
    tiebreak_ = 1;
    raise(kEventTiebreak, player);
    listener_.onTiebreak();
  }
  if (changedEnds) listener_.onScoreReset(-1, -1);
  listener_.onGameWon(side, g[0], g[1]);
  newGame();
}

void MatchRules::setWon(int player) {
  raise(kEventSet, player);
  gamesInSet_ = 0;
  if (tiebreak_) {
    tiebreak_ = 0;
    // The value is picked for its bit 1, which newGame copies to serverEnd_: tbEnd_ 0 gives 2 and
    // starts the next set from end 1, tbEnd_ 1 gives end 0.
    endCounter_ = tbEnd_ ? 0 : 2;
  } else {
    endCounter_ = 0;
  }
  ++currentSet_;
  int won[2] = {0, 0};
  for (int s = 0; s < sets_ && s < kSetCount; ++s) {
    if (gamesWon_[s][0] > gamesWon_[s][1]) ++won[0];
    if (gamesWon_[s][1] > gamesWon_[s][0]) ++won[1];
  }
  for (int s = 0; s < 2; ++s) {
    // A majority of the full distance is needed: 1 of 1, 2 of 3, 3 of 5. Unplayed sets stand at
    // 0-0 and count for neither side.
    if (won[s] > won[1 - s] && won[s] >= sets_ / 2 + 1) {
      matchWon(s == 0 ? 0 : (doubles() ? 2 : 1));
      return;
    }
  }
  listener_.onSetWon(sideOf(player));
  newGame();
}

void MatchRules::matchWon(int player) {
  raise(kEventMatch, player);
  matchOver_ = true;
  listener_.onMatchWon(sideOf(player));
}

// ---------------------------------------------------------------------------------------------
// Serve order

void MatchRules::newGame() {
  faults_ = lets_ = 0;
  courtHalf_ = 0;
  // Ends change after odd games while the serve alternates, so the serving end runs 0, 0, 1, 1 as
  // endCounter_ goes from 0 to 3.
  serverEnd_ = bit(endCounter_, 1);
  const int g = gamesInSet_;
  if (doubles()) {
    // Games 0 to 3 are served by 0, 2, 1, 3 and received by 2, 0, 3, 1: the low bit alternates
    // sides, the next one partners.
    const int odd = g % 2, b1 = bit(g, 1);
    server_ = 2 * odd + b1;
    serverPartner_ = 2 * odd + (1 - b1);
    receiver_ = 2 * (1 - odd) + b1;
    receiverPartner_ = 2 * (1 - odd) + (1 - b1);
  } else {
    server_ = serverPartner_ = g % 2;
    receiver_ = receiverPartner_ = 1 - g % 2;
  }
  if (tiebreak_) {
    tbFirstServer_ = server_;
    tbEnd_ = serverEnd_;
    // The extra 1 gives the first server a single point before the turns of two. In doubles after
    // 12 games the counter starts at 25; 26 and 27 give server 2, 28 and 29 server 1, 30 and 31
    // server 3.
    tbServeCounter_ = 2 * g + 1;
    tbPointCount_ = 0;
  }
}

void MatchRules::afterPoint() {
  ++courtHalf_;
  faults_ = lets_ = 0;
  if (tiebreak_) {
    const int a = tbPointCount_;
    if (doubles()) {
      const int c = tbServeCounter_;
      const int h = bit(c, 2);
      server_ = (c & 2) + h;
      serverPartner_ = (c & 2) + (1 - h);
      const int base = bit(c, 1) == 0 ? 2 : 0;
      receiver_ = base + (1 - h);
      receiverPartner_ = base + h;
      serverEnd_ = tbEnd_ ^ bit(c, 1);
    } else {
      // For a = 1 to 6 this gives 1, 1, 0, 0, 1, 1: one point for the first server, then two each.
      int s = bit(a, 1) ^ bit(a, 0);
      if (tbFirstServer_ != 0) s ^= 1;
      server_ = serverPartner_ = s;
      receiver_ = receiverPartner_ = 1 - s;
      serverEnd_ = s ^ tbEnd_;
    }
    courtHalf_ = kTiebreakHalf[a % 6];
    return;
  }
  if (doubles()) {
    receiver_ ^= 1;
    receiverPartner_ ^= 1;
    // The deciding point of mixed doubles is received by the server's sex.
    if (mixedDeciding_ && host_.playerSex(receiver_) != host_.playerSex(server_)) {
      receiver_ ^= 1;
      receiverPartner_ ^= 1;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Getters

int MatchRules::getPoints(int side) const { return side == 0 || side == 1 ? points_[side] : 0; }

// Deuce and advantage both come out as -1; a caller that must tell them apart needs getPoints.
int MatchRules::getPointsCalled(int side) const {
  if (side != 0 && side != 1) return 0;
  const int p = points_[side];
  if (tiebreak_) return p;
  switch (p) {
    case 0: return 0;
    case 1: return 15;
    case 2: return 30;
    case 3: return 40;
    default: return -1;
  }
}

int MatchRules::getGames(int side, int set) const {
  // After a fifth set currentSet_ is 5, one past the array, so this test matters to callers
  // passing getCurrentSet().
  if ((side != 0 && side != 1) || set < 0 || set >= kSetCount) return 0;
  return gamesWon_[set][side];
}
