// Doubles for the play-mode tests: the shell's ports, an in-game menu that
// answers from a script, a listener and a pad, all writing into one event log
// so that a test reads what the frame did in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugins/random.h"
#include "game/sim/ig_menu_interface.h"
#include "game/sim/match_event_listener.h"
#include "game/sim/physics/ball_body.h"
#include "game/sim/physics/physics_world.h"
#include "game/sim/play_effects.h"
#include "game/sim/play_mode.h"
#include "game/sim/play_shell.h"
#include "game/sim/player/tennis_player.h"
#include "game/sim/player_attributes.h"
#include "game/sim/player_controls.h"
#include "tests/game/sim/player/fake_model.h"
#include "tests/support/game/game_engine.h"

using EventLog = std::vector<std::string>;

// The attribute needs a declaration of its own, since GCC does not accept it in this place on a
// definition. It has the arguments from the second on checked against the format.
inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  // Longer text is cut to 255 characters and still terminated, so log entries have to stay short.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Counts the entries that begin with the prefix, so a short prefix gathers a family: "continue"
// counts "continue 0" and "continue hidden" alike, and "key 1" would also count "key 10".
inline int Count(const EventLog& log, const std::string& prefix) {
  int n = 0;
  // With start position 0, rfind can match only at the beginning of the entry and does not search
  // the rest.
  for (const std::string& e : log) n += e.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Four ports, bound and connected until a test clears a flag. Another number, such as the -1 of a
// computer player, reads as neither bound nor connected.
struct TestShell : PlayShell {
  bool bound[4] = {true, true, true, true};
  bool connected[4] = {true, true, true, true};
  bool intro = true;
  // Holds the last mode set, or -1 as long as none was set.
  int mode = -1;
  EventLog* log = nullptr;
  // The range test comes first, so that a port of -1 never indexes the array.
  bool isPortBound(int port) const override { return port >= 0 && port < 4 && bound[port]; }
  bool isPortConnected(int port) const override { return port >= 0 && port < 4 && connected[port]; }
  // In the logs of these tests "ports 0" goes with a menu opening and "ports 1" with its closing.
  void setPortMode(int m) override {
    mode = m;
    if (log) log->push_back(Format("ports %d", m));
  }
  // The same 0.02 s that the tests pass to update, so both sources of the step length agree.
  float frameStep() const override { return 0.02f; }
  // Only switch 0 follows the intro flag; the others read as off.
  bool buildSwitch(int index) const override { return index == 0 && intro; }
};

// Answers the pause and game-over questions with what the test sets.
struct TestMenu : IGMenuInterface {
  EventLog* log = nullptr;
  // 0 means not answered yet. For the pause menu 1 continues and 2 quits; for the game-over menu 1
  // retries and 2 does not. The answer is not used up by being read, so a test that opens the menu
  // again has to set it anew first.
  int pauseAnswer = 0, gameOverAnswer = 0;
  void note(const std::string& s) {
    // Without a log the entry is dropped, so the double also works before a fixture has wired it.
    if (log) log->push_back(s);
  }
  void beginMatch(const MatchSetup*) override { note("menu beginMatch"); }
  void endMatch(const MatchSetup*) override { note("menu endMatch"); }
  // The calls left empty from here on are display updates. Leaving them out keeps whole-log
  // comparisons down to the match limits, prompts, menus and keys.
  void startServe(std::int32_t) override {}
  void setServePower(std::int32_t, float) override {}
  void markServePower(std::int32_t, float) override {}
  void showServeSpeed(std::int32_t, float) override {}
  void reserved6(std::int32_t) override {}
  void announceAdvantage(std::int32_t) override {}
  void showChangeOfEnds() override {}
  void announceDeuce(std::int32_t) override {}
  void announceScore(std::int32_t, std::int32_t) override {}
  void showScoreBox(std::int32_t, std::int32_t) override {}
  void nextSet(std::int32_t) override {}
  void showWinner(std::int32_t, const MatchSetup*) override {}
  void setPlayerScreenPos(std::int32_t, const float*) override {}
  void showReplay(std::uint8_t) override {}
  void showMatchResult() override {}
  void introStarted() override {}
  void showPlayerMarkers() override {}
  void beginTraining() override {}
  void setTrainingBriefing(std::int32_t) override {}
  void startTrainingPlay() override {}
  void setTrainingPoints(std::int32_t) override {}
  void setTrainingTime(std::int32_t) override {}
  void showTrainingResult(std::int32_t, std::int32_t, std::int32_t) override {}
  void trainingHook() override {}
  void setCounter(std::int32_t) override {}
  void showCounter(std::uint8_t) override {}
  void showReconnectPrompt(std::int32_t port) override { note(Format("reconnect %d", port)); }
  // Port -1 is logged too: it is how the frame says that the prompt stays although no controller
  // is missing.
  void showContinuePrompt(std::int32_t port) override { note(Format("continue %d", port)); }
  void hideContinuePrompt() override { note("continue hidden"); }
  // The byte is promoted to int when passed on, which is what %d expects.
  void showPauseMenu(std::uint8_t back) override { note(Format("pause menu %d", back)); }
  std::int32_t pauseResult() override { return pauseAnswer; }
  void showGameOverMenu() override { note("game-over menu"); }
  std::int32_t gameOverResult() override { return gameOverAnswer; }
  void menuInput(std::int32_t key) override { note(Format("key %d", key)); }
};

// Every event the frame reports, in order.
struct LogListener : MatchEventListener {
  // Fixtures point this and the menu's log at the same vector, so the order between a listener
  // event and a menu call can be checked.
  EventLog* log = nullptr;
  TestMenu* menuDouble = nullptr;
  void note(const std::string& s) {
    if (log) log->push_back(s);
  }
  void onBallBounce(const BallContactEvent* e, float) override {
    // Only x and z, the place on the ground, rounded to whole numbers. A small negative value
    // prints as "-0", so a test that compares the text should put the ball on exact coordinates.
    note(Format("bounce %.0f %.0f", e->position[0], e->position[2]));
  }
  // The contact entries name the kind of hit and leave out the pointers, whose values would differ
  // from run to run.
  void onBallHitOther(const BallContactEvent*, float, const Atomic*) override { note("hit other"); }
  void onBallHitObject(const BallContactEvent*, float, const AtomicGroupHandle*) override { note("hit object"); }
  void onBallHitNet(const BallContactEvent*, const AtomicGroupHandle*) override { note("hit net"); }
  void onBallHitPlayerModel(const BallContactEvent*, const PlayerModel*) override { note("hit body"); }
  void onBallHitStadium(const BallContactEvent*, float, const Stadium*) override { note("hit stadium"); }
  void onShot(const float*, const PlayerModel*, std::int32_t kind, double, double) override {
    // Only the kind is kept, so a test recognises its shot by the number it gave the request.
    note(Format("shot %d", kind));
  }
  void onIntroStart(Stadium*) override { note("intro start"); }
  void onIntroEnd(Stadium*) override { note("intro end"); }
  void onListenerSide(std::int32_t side) override { note(Format("listener side %d", side)); }
  void onCrowdReaction(Stadium*, std::int32_t kind) override { note(Format("crowd %d", kind)); }
  void onCrowdQuiet(Stadium*) override { note("crowd quiet"); }
  void onMatchStart() override { note("match start"); }
  void onMatchEnd() override { note("match end"); }
  void onScoreCall(std::int32_t a, std::int32_t b, std::int32_t s) override { note(Format("score %d %d %d", a, b, s)); }
  void onDeuce(std::int32_t n) override { note(Format("deuce %d", n)); }
  void onAdvantage(std::int32_t side) override { note(Format("advantage %d", side)); }
  void onTiebreak() override { note("tiebreak"); }
  void onEndsChanged(std::int32_t a, std::int32_t b) override { note(Format("ends %d %d", a, b)); }
  void onGameWon(std::int32_t side, std::int32_t a, std::int32_t b) override {
    note(Format("game %d %d %d", side, a, b));
  }
  void onSetWon(std::int32_t side) override { note(Format("set %d", side)); }
  void onMatchWon(std::int32_t side) override { note(Format("match %d", side)); }
  void onServeFault(std::int32_t server, std::int32_t let, std::int32_t faults) override {
    note(Format("fault %d %d %d", server, let, faults));
  }
  void onOutCall(std::int32_t side) override { note(Format("out %d", side)); }
  // Logged as "serve call", so search for that text and not for the method's name.
  void onValue(std::int32_t server) override { note(Format("serve call %d", server)); }
  void onHitSpeed(float) override { note("hit speed"); }
  // Leaves no entry, unlike the mark below.
  void onServePower(float) override {}
  void onServePowerMark(float) override { note("power mark"); }
  void onReplay(std::uint8_t on) override { note(Format("replay %d", on)); }
  void onMatchResult() override { note("result"); }
  // This is how the frame gets to the in-game menu: the prompts and menu calls go to whatever
  // interface the listener returns here.
  IGMenuInterface* interfaceListener() override { return menuDouble; }
};

// A port's controller as the test writes it.
struct TestPad : PlayerControls {
  // -1 marks a computer player; a test gives 0 or more to make the player a human on that port.
  int portNumber = -1;
  // Plain values that stay until the test changes them, so a press is held over the following
  // steps unless it is set back to 0. The tests use 10 or -10 for a full press, and Special counts
  // with either sign.
  int x = 0, y = 0, normal = 0, lob = 0, curveValue = 0, spinValue = 0, specialValue = 0;
  int port() const override { return portNumber; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return lob; }
  int curve() const override { return curveValue; }
  int spin() const override { return spinValue; }
  int special() const override { return specialValue; }
};

// A player on a fake model, ready for a match.
struct TestPlayer {
  // Model and attributes come before the player that receives their addresses, so they are
  // constructed before it and destroyed after it.
  FakeModel model = FakeModel::WithStrokes();
  PlayerAttributes attributes;
  TennisPlayer player;
  TestPad pad;
  // Passes on the result of initForMatch, where 0 is success. The recorder and the listener stay
  // the caller's.
  int init(ReplayBuffer* recorder, MatchEventListener* listener) {
    // The same middle value for each skill, so the two sides of a match do not differ.
    attributes.skills.fill(50);
    attributes.sex = 1;
    return player.initForMatch(&model, &attributes, recorder, listener);
  }
};

// A ball on the bare ground of a physics world.
struct TestBall {
  BallBody body;
  // The cast gives the null a type, which selects the setup for a StadiumCollision; with no
  // collision object the ball has only the ground to meet.
  TestBall() { body.setup(static_cast<StadiumCollision*>(nullptr), nullptr, {0, 0, 0}); }
};
