// The rules half of the match mode: ball events judged into faults, lets
// and points, points into games, sets and the match, and who serves and
// receives. The play-mode frame, the match flow and the player bodies are
// reached through MatchRulesHost; score events go to MatchScoreListener.
#pragma once

#include <array>
#include <cstdint>

// What the judge reads of the rally and the players, and how it ends a rally.
class MatchRulesHost {
 public:
  virtual bool isRallyLive() const = 0;
  virtual void setRallyLive(int live) = 0;  // also zeroes the shot count
  virtual int shotCount() const = 0;        // shots launched in the rally
  virtual void setServeStruck(int struck) = 0;
  virtual double launchSpeed() const = 0;  // length of the last shot's launch velocity
  virtual void clearBallMarks() = 0;
  // Position snapshots in centimetres.
  virtual void ballPosition(double out[3]) const = 0;
  virtual double playerX(int player) const = 0;
  // Side and half flags the player took at its placement.
  virtual int bodySide(int player) const = 0;
  virtual int bodyHalf(int player) const = 0;
  virtual int playerSex(int player) const = 0;  // 1 male, 0 female
  // 0 after a fault or let (serve again), 1 after a point.
  virtual void endRally(int decided) = 0;

 protected:
  ~MatchRulesHost() = default;
};

class MatchScoreListener {
 public:
  virtual void onScoreCall(int, int, int) {}
  virtual void onDeuce(int) {}
  virtual void onAdvantage(int) {}
  virtual void onTiebreak() {}
  virtual void onScoreReset(int, int) {}
  virtual void onGameWon(int, int, int) {}
  virtual void onSetWon(int) {}
  virtual void onMatchWon(int) {}
  virtual void onServeFault(int, int, int) {}
  virtual void onOutCall(int) {}
  virtual void onHitSpeed(double) {}

 protected:
  ~MatchScoreListener() = default;
};

// Last score events.
enum MatchEvent : int {
  kEventNone = 0,
  kEventPoint = 1,
  kEventGame = 2,
  kEventSet = 3,
  kEventMatch = 4,
  kEventDeuce = 5,
  kEventAdvantage = 6,
  kEventTiebreak = 7,
  kEventChangeEnds = 8,
};

// Objects the ball can touch.
enum BallObject : int { kObjectStadium = 0, kObjectProp = 1, kObjectNet = 2, kObjectPlayerBody = 3 };

class MatchRules {
 public:
  static constexpr double kBaseline = 1176;
  static constexpr double kSinglesSideline = 396;
  static constexpr double kDoublesSideline = 545;
  static constexpr double kServiceLine = 647;
  static constexpr double kNetCordHeight = 60;
  static constexpr int kDeuce = -2;
  static constexpr int kAdvantage = -1;

  MatchRules(MatchRulesHost& host, MatchScoreListener& listener) : host_(host), listener_(listener) {}

  // The match's starting rules: 1 set, 2 games, no tie-break, advantage, not
  // mixed; the score cleared, no players.
  void setup();
  // sets only 1, 3 or 5 and games only 2..6 are taken; the flags as given.
  void setRules(int sets, int games, int tieBreak, int advantage, int mixed);
  void setPlayerCount(int count);  // 2 singles, 4 doubles
  // Clears the score and sets the starting serve order.
  void startMatch();
  // The rally state of a new point or a serve again: no bounces, no last
  // hitter, net flags cleared, last event cleared. Until then, once a
  // decision ended the rally, ball events are not judged.
  void beginPoint();

  // Ball events.
  void onBallBounce();
  void onBallHitObject(int kind);
  void onBallHitStadium() { onBallHitObject(kObjectStadium); }
  void onBallHitBox() {}
  void onBallHitByPlayer(int player);

  // Scoring; an index outside the players is ignored, as is a point once
  // the match is over.
  void onPointWon(int player);

  // Score getters; 0 outside their ranges.
  int getPoints(int side) const;
  int getPointsCalled(int side) const;
  int getGames(int side, int set) const;
  int getCurrentSet() const { return currentSet_; }
  bool isTiebreak() const { return tiebreak_ != 0; }
  bool isMatchOver() const { return matchOver_; }

  int sideOf(int player) const;
  int opponentSideOf(int player) const;
  int server() const { return server_; }
  int serverPartner() const { return serverPartner_; }
  int receiver() const { return receiver_; }
  int receiverPartner() const { return receiverPartner_; }
  int serverEnd() const { return serverEnd_; }
  int courtHalfCounter() const { return courtHalf_; }
  int faults() const { return faults_; }
  int lets() const { return lets_; }
  int deuceCount() const { return deuceCount_; }
  int lastEvent() const { return lastEvent_; }
  int eventPlayer() const { return eventPlayer_; }
  int lastHitter() const { return lastHitter_; }
  bool mixedDecidingPoint() const { return mixedDeciding_ != 0; }
  int setsPerMatch() const { return sets_; }
  int gamesPerSet() const { return games_; }

 private:
  bool doubles() const { return playerCount_ == 4; }
  int halfOf(double x) const { return x >= 0 ? 1 : 0; }
  static constexpr int kSetCount = 5;
  bool inServiceBox(const double ball[3]) const;
  bool inHitterHalf(const double ball[3]) const;
  bool isOut(const double ball[3]) const;
  void raise(int event, int player);

  // Decisions.
  void endRally(int decided);
  void fault(bool netCall, bool outCall);
  void let();
  void pointAgainstHitter(bool outCall);
  void pointTo(int player);

  void gameWon(int player);
  void setWon(int player);
  void matchWon(int player);
  void deuceReached(int player);
  void newGame();
  void afterPoint();

  MatchRulesHost& host_;
  MatchScoreListener& listener_;

  int sets_ = 1;
  int games_ = 2;
  int tiebreakEnabled_ = 0;
  int advantage_ = 1;
  int mixed_ = 0;
  int playerCount_ = 2;

  std::array<std::array<int, 2>, 5> gamesWon_{};
  std::array<int, 2> points_{};
  int deuceCount_ = 0;
  int tiebreak_ = 0;
  int currentSet_ = 0;
  int gamesInSet_ = 0;
  int endCounter_ = 0;
  bool matchOver_ = false;

  bool rallyOver_ = false;  // a decision was made; the rest of the rally is not judged
  int serveNet_ = 0;
  int rallyNet_ = 0;
  int lets_ = 0;
  int bounces_ = 0;
  int lastHitter_ = -1;
  int server_ = 0, serverPartner_ = 1, receiver_ = 2, receiverPartner_ = 3;
  int serverEnd_ = 0;
  int courtHalf_ = 0;
  int faults_ = 0;
  int mixedDeciding_ = 0;
  int tbFirstServer_ = 0, tbEnd_ = 0, tbServeCounter_ = 0, tbPointCount_ = 0;
  int lastEvent_ = 0;
  int eventPlayer_ = 0;
};
