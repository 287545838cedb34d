// The match audio listener over a recording sound library: the score and
// name calls, the racket samples and splashes, the crowd groups, the
// listener side and the display's forwards.
#include "game/audio/match_audio.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/plugins/random.h"
#include "game/sim/match_setup.h"
#include "recording_audio.h"
#include "sound/audio_facade.h"
#include "tests/support/engine_fixture.h"

namespace {

using match_test::Log;
using match_test::RecordingMenu;
using match_test::RecordingSondrel;
using match_test::Say;

// Drives the match audio's event handlers and compares what they ask of the sound library and the
// interface as text lines in one shared log. Three sources write there: the library made by the
// facade's factory, the recording menu, and the listener's own crowd and net hooks. Comparing the
// whole log therefore checks the order between them as well. Tests clear the log, call a handler
// and look for exact strings, so the expectations depend on the formats used by the recording
// doubles.
constexpr int kUmpire = 2;

// The crowd groups the listener sets, logged.
class CrowdLogged : public MatchAudio {
 public:
  // Not owned; the fixture sets it before an event can reach the overrides, which do not check for
  // null.
  Log* log = nullptr;

 protected:
  // The stadium is ignored, which lets the tests pass null for it. Phase and rate are rounded to
  // whole numbers, so a group at rest reads "kind 0 0 0".
  void setCrowdReaction(Stadium*, int group, int kind, float phase, float rate) override {
    log->push_back(Say("crowd group %d kind %d %.0f %.0f", group, kind, phase, rate));
  }
  // Logs the x of the contact point only: a ball at {5, 80, 10} reads "net shakes 5".
  void shakeNet(Stadium*, const float* p) override { log->push_back(Say("net shakes %.0f", p[0])); }
};

class MatchAudioTest : public ::testing::Test {
 protected:
  // The factory goes in before create(), so that the facade gets the recording library. The log is
  // cleared last, which keeps the setup's own lines out of the tests' exact comparisons.
  void SetUp() override {
    ASSERT_TRUE(engine.ok());
    SeedRandom(3);
    audio.setLibraryFactory([this] { return std::make_unique<RecordingSondrel>(&log); });
    ASSERT_EQ(audio.create(nullptr, nullptr, false), 0);
    ASSERT_EQ(audio.loadStadiumAudio(7, 0, kUmpire, 2), 0);
    menu.log = &log;
    listener.log = &log;
    listener.start(nullptr, &audio, &menu, &setup, nullptr);
    log.clear();
  }
  // The trailing 0 is the trigger mode logged after the id; a call made in another mode would not
  // match.
  static std::string Call(int call) { return Say("event 0x%X 0", SoundDirector::umpireCallEvent(kUmpire, call)); }
  bool has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
  // Counts the lines that match calls 0 to 52, so a test can tell that no second call came along
  // with the expected one.
  int umpireCalls() const {
    int n = 0;
    for (int c = 0; c < 53; ++c) n += static_cast<int>(std::count(log.begin(), log.end(), Call(c)));
    return n;
  }

  // Members are built in this order and destroyed in reverse, so the engine runs before and after
  // all the others, and the log outlives the objects that hold its address.
  test_support::StartedEngine engine{[] { AttachRandomPlugin(); }};
  Log log;
  AudioFacade audio;
  RecordingMenu menu;
  MatchSetup setup;
  CrowdLogged listener;
};

TEST_F(MatchAudioTest, ScoreCallsFromTheServersPointsAndTheDisplayAlways) {
  struct Case {
    // a and b are the points of sides 0 and 1, and the display gets the server's first: 0 and 15
    // with side 1 serving become 15-0, call 0. A call of -1 means the umpire stays silent, as at
    // 40-40, which onDeuce() calls instead.
    int a, b, serving, call, shownA, shownB;
  } cases[] = {
      {0, 15, 1, 0, 15, 0},  // the server's 15-0
      {15, 30, 0, 8, 15, 30}, {40, 0, 1, 11, 0, 40}, {40, 40, 0, -1, 40, 40},
      {0, 0, 0, -1, 0, 0},    {3, 2, 0, -1, 3, 2},  // a tie-break pair
  };
  for (const Case& c : cases) {
    log.clear();
    listener.onScoreCall(c.a, c.b, c.serving);
    SCOPED_TRACE(testing::Message() << c.a << "-" << c.b << " serving " << c.serving);
    EXPECT_EQ(umpireCalls(), c.call >= 0 ? 1 : 0);
    if (c.call >= 0) {
      EXPECT_TRUE(has(Call(c.call)));
    }
    EXPECT_TRUE(has(Say("menu announceScore %d %d", c.shownA, c.shownB)));
  }
  log.clear();
  listener.onTiebreak();
  EXPECT_EQ(log, (Log{"menu announceScore -3 -3"}));
  log.clear();
  listener.onDeuce(2);
  EXPECT_EQ(log, (Log{Call(14), "menu announceDeuce 2"}));
  log.clear();
  listener.onServeFault(1, -1, 0);
  listener.onServeFault(1, 0, 1);
  EXPECT_EQ(log, (Log{Call(24), Call(25)}));
}

TEST_F(MatchAudioTest, NameCallsBySideModeTypePortAndEntrant) {
  // A singles game won by side 1 whose human plays on port 2: call 28.
  setup.mode = 0;
  // Type 0 is a human and 1 a computer. In singles side 1 is entry 1, so its port 2 gives call 26
  // + 2 = 28.
  setup.type = {1, 0, 1, 1};
  setup.port = {-1, 2, -1, -1};
  listener.onGameWon(1, 3, 4);
  EXPECT_EQ(log, (Log{"menu showScoreBox 3 4", Call(28)}));
  log.clear();
  listener.onGameWon(0, 4, 4);
  EXPECT_EQ(log, (Log{"menu showScoreBox 4 4", Call(26 + 8)})) << "the computer's name";

  // Advantage to side 1 of a quick doubles with a human there: call 20.
  setup.mode = 1;
  setup.matchKind = 0;
  // In doubles side 1 holds entries 2 and 3, and one human among them is enough for the human's
  // call. Side 0, entries 0 and 1, is all computers, which the set won below relies on.
  setup.type = {1, 1, 0, 1};
  log.clear();
  listener.onAdvantage(1);
  // An advantage is called before the display hears of it, whereas a game, set or match won
  // reaches the display first.
  EXPECT_EQ(log, (Log{Call(20), "menu announceAdvantage 1"}));
  // A set won by a side of two computers: call 43.
  log.clear();
  listener.onSetWon(0);
  EXPECT_EQ(log, (Log{"menu nextSet 0", Call(43)}));

  // A tournament names the entrant's team; an entrant outside 0..3 has no
  // name in the group, so nothing is called, but the display still hears.
  setup.matchKind = 2;
  // Side 1 takes its name from entry 2: entrant 3 gives 44 + 4 + 3 = 51, and the 9 in entry 3 does
  // not matter. Further down, 7 in entry 2 silences the call although entry 3 holds a valid 1.
  setup.entrant = {0, 0, 3, 9};
  log.clear();
  listener.onMatchWon(1);
  EXPECT_EQ(log, (Log{"menu showWinner 1", Call(44 + 4 + 3)}));
  setup.entrant = {0, 0, 7, 1};
  log.clear();
  listener.onMatchWon(1);
  EXPECT_EQ(log, (Log{"menu showWinner 1"}));
  EXPECT_EQ(listener.nameIndex(1), -1);
}

TEST_F(MatchAudioTest, ShotsPlayTheirClassesSampleAndAlwaysSplash) {
  const float at[3] = {100, 90, -300};
  struct Case {
    int kind;
    std::uint32_t low;  // 0 for no sample
  } cases[] = {{0, 0x27}, {3, 0x27}, {1, 0x2B}, {2, 0x2F}, {5, 0}, {-1, 0}};
  for (const Case& c : cases) {
    log.clear();
    // Read before the shot, which takes this slot and moves the next one on, wrapping to 0 after
    // the last.
    const int slot = listener.splash().nextSlot();
    listener.onShot(at, nullptr, c.kind, 0, 0);
    EXPECT_EQ(listener.splash().nextSlot(), (slot + 1) % SplashSprite::kSlots) << "a splash for class " << c.kind;
    EXPECT_FLOAT_EQ(listener.splash().timer(slot), 0);
    if (c.low == 0) {
      EXPECT_TRUE(log.empty()) << c.kind;
      continue;
    }
    ASSERT_EQ(log.size(), 1u);
    unsigned id = 0;
    ASSERT_EQ(std::sscanf(log[0].c_str(), "sound 0x%X", &id), 1);
    // The sample is picked from consecutive ids, so a range is checked: kind 1 may play 0x2B, 0x2C
    // or 0x2D.
    EXPECT_GE(id, c.low);
    EXPECT_LE(id, c.low + 2);
  }
  // The net: one of its two samples, then the net shakes.
  log.clear();
  BallContactEvent net{{5, 80, 10}, {0, 0, 0}};
  listener.onBallHitNet(&net, nullptr);
  ASSERT_EQ(log.size(), 2u);
  // rfind() from position 0 can match only at the start, so this tests the prefix and ignores
  // coordinates after the id.
  EXPECT_TRUE(log[0].rfind("sound 0x3F", 0) == 0 || log[0].rfind("sound 0x40", 0) == 0) << log[0];
  EXPECT_EQ(log[1], "net shakes 5");
  log.clear();
  listener.onOutCall(0);
  listener.onFaultCall(1);
  EXPECT_EQ(log, (Log{"sound 0x112", "sound 0x114"}));
}

TEST_F(MatchAudioTest, CrowdGroupsAlternateAndQuietResetsAll) {
  bool seen12 = false, seen21 = false;
  for (int run = 0; run < 16; ++run) {
    log.clear();
    // Puts the groups back to rest; the clear after it drops those lines, which would otherwise be
    // counted as part of the reaction.
    listener.onCrowdQuiet(nullptr);
    log.clear();
    listener.onCrowdReaction(nullptr, 0);
    std::vector<int> kinds;
    for (const std::string& s : log) {
      int g = 0, k = 0;
      // Lines of another shape, such as a crowd sound, are skipped. The size of kinds is the next
      // group number expected, so the groups must come in the order 0 to 3.
      if (std::sscanf(s.c_str(), "crowd group %d kind %d 0 30", &g, &k) == 2) {
        EXPECT_EQ(g, static_cast<int>(kinds.size()));
        kinds.push_back(k);
      }
    }
    ASSERT_EQ(kinds.size(), 4u);
    seen12 |= kinds == std::vector<int>{1, 2, 1, 2};
    seen21 |= kinds == std::vector<int>{2, 1, 2, 1};
    EXPECT_TRUE(kinds == (std::vector<int>{1, 2, 1, 2}) || kinds == (std::vector<int>{2, 1, 2, 1}));
  }
  EXPECT_TRUE(seen12 && seen21);
  log.clear();
  listener.onCrowdQuiet(nullptr);
  int reset = 0;
  for (int g = 0; g < 4; ++g) reset += has(Say("crowd group %d kind 0 0 0", g));
  EXPECT_EQ(reset, 4);
  // Other kinds: an ohh now and then, the groups untouched.
  log.clear();
  for (int i = 0; i < 20; ++i) listener.onCrowdReaction(nullptr, 1);
  for (const std::string& s : log) EXPECT_EQ(s.rfind("crowd group", 0), std::string::npos) << s;
}

TEST_F(MatchAudioTest, ListenerSideServerForwardsAndTheBaseListener) {
  listener.onListenerSide(5);
  listener.onListenerSide(0);
  EXPECT_EQ(log, (Log{"listener -20 1", "listener 20 -1"})) << "5 places the listener as side 1";
  log.clear();
  // The value becomes the server, and the 3 then leads the speed, power and mark lines below.
  listener.onValue(3);
  listener.onHitSpeed(41.5f);
  listener.onServePower(20);
  listener.onServePowerMark(60);
  listener.onReplay(1);
  listener.onIntroStart(nullptr);
  listener.onIntroEnd(nullptr);
  listener.onEndsChanged(-1, -1);
  listener.onTrainingResult(1, 30, 25);
  EXPECT_EQ(log, (Log{"menu startServe 3", "menu showServeSpeed 3 41.500", "menu setServePower 3 20.000",
                      "menu markServePower 3 60.000", "menu showReplay 1", "menu introStarted",
                      "menu showPlayerMarkers", "menu showChangeOfEnds", "menu showTrainingResult 1 30 25"}));
  EXPECT_EQ(listener.server(), 3);
  EXPECT_EQ(listener.audio(), &audio);
  EXPECT_EQ(listener.interfaceListener(), &menu);
  log.clear();
  const float p[3] = {1, 2, 3};
  listener.onPositionEvent(0, p);
  EXPECT_TRUE(log.empty()) << "no camera to project with";

  // The base listener has neither audio nor display, so its handlers must take events without
  // using either.
  MatchEventListener base;
  BallContactEvent e{{0, 0, 0}, {0, 0, 0}};
  base.onBallHitNet(&e, nullptr);
  base.onScoreCall(15, 0, 0);
  base.onShot(p, nullptr, 0, 0, 0);
  EXPECT_EQ(base.audio(), nullptr);
  EXPECT_EQ(base.interfaceListener(), nullptr);
}

}  // namespace
