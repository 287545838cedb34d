/*
 * Drives the state stack of a GameApp with scripted states and compares the exact sequence of
 * calls, the answer of each frame step and the final stack depth. Each scripted state writes to
 * one shared log stamped with a shared frame counter, so the order across states can be checked
 * too. A state asks for a push or pop during its update, and the next effect shows up in the log
 * of that frame or the following one. The log and counter must be reset before each scenario, and
 * the app must let go of its states before they are destroyed.
 */
#include "app/file/invalid_arg.h"
#include "app/framework/game_app.h"
#include "framework_fixture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by all scripted states, so entries of different states stand in true call order.
std::vector<std::string> g_log;
// Advanced by the tests, not by the app. It stamps the log and selects the onUpdate script, so
// tests that step the app without raising it log everything as @0.
int g_frame = 0;

// A state whose every operation is logged ("A.enter@1") and whose results
// and requests are scripted per frame.
class ScriptedState : public GameState {
 public:
  explicit ScriptedState(std::string name) : name_(std::move(name)) {}
  int enterResult = 0, updateResult = 0, renderResult = 0, eventResult = 0;
  // What update asks of the machine in a given frame.
  std::map<int, std::function<void(StateMachine*)>> onUpdate;

  int enter(GameContext*) override { return log("enter", enterResult); }
  int leave(GameContext*) override { return log("leave", 0); }
  int update(GameContext*, StateMachine* m) override {
    // The script runs before update is logged. An event sent from it therefore appears first:
    // A.event7@1 comes before A.update@1.
    if (auto it = onUpdate.find(g_frame); it != onUpdate.end()) it->second(m);
    return log("update", updateResult);
  }
  int render(GameContext*) override { return log("render", renderResult); }
  int onEvent(GameContext*, int code) override { return log("event" + std::to_string(code), eventResult); }
  const char* name() const override { return name_.c_str(); }

 private:
  // Hands the scripted result back so each override can log and answer in one expression. In these
  // results 0 is success and 1 is a failure.
  int log(const std::string& what, int result) {
    g_log.push_back(name_ + "." + what + "@" + std::to_string(g_frame));
    return result;
  }
  std::string name_;
};

class StateStackTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    g_log.clear();
    g_frame = 0;
    app = std::make_unique<GameApp>(nullptr, "", SW_SHOWNORMAL);
  }
  void TearDown() override {
    // The app goes before the base fixture is torn down, the reverse of SetUp.
    app.reset();
    FrameworkTest::TearDown();
  }
  // Runs frame steps 1..n and returns their results.
  std::vector<int> frames(int n) {
    std::vector<int> results;
    for (int i = 0; i < n; ++i) {
      // Raised before the step, so the first step is frame 1 and anything requested before it
      // belongs to frame 0.
      ++g_frame;
      results.push_back(app->stepStates());
    }
    return results;
  }
  std::unique_ptr<GameApp> app;
};

// One scenario. The results are what stepStates answers per frame: 1 to go on, 0 for an end by
// failure, 2 when no state is left.
struct StackCase {
  const char* name;
  // Sets up the states before frame 1 (A is requested in frame 0).
  std::function<void(ScriptedState& a, ScriptedState& b)> script;
  int frameCount;
  std::vector<int> results;
  std::vector<std::string> log;
  int stackAfter;
};

TEST_F(StateStackTest, StackRulesFrameByFrame) {
  const StackCase cases[] = {
      {"a state requested in frame N is entered, updated and rendered in N+1",
       [](ScriptedState& a, ScriptedState& b) { a.onUpdate[1] = [&b](StateMachine* m) { m->requestPush(&b); }; },
       2,
       {1, 1},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2", "B.update@2", "B.render@2"},
       2},
      {"a failing update pops without render; the state below runs next frame",
       [](ScriptedState& a, ScriptedState& b) {
         // B is pushed in frame 2 and fails its update, so it leaves without B.render@2. A does
         // not run in that frame and takes over in frame 3.
         a.onUpdate[1] = [&b](StateMachine* m) { m->requestPush(&b); };
         b.updateResult = 1;
       },
       3,
       {1, 1, 1},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2", "B.update@2", "B.leave@2", "A.update@3", "A.render@3"},
       1},
      {"a failing render pops at the end of the frame",
       [](ScriptedState& a, ScriptedState& b) {
         // The step still answers 1 although B failed, because A remains below it to carry on.
         a.onUpdate[1] = [&b](StateMachine* m) { m->requestPush(&b); };
         b.renderResult = 1;
       },
       2,
       {1, 1},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2", "B.update@2", "B.render@2", "B.leave@2"},
       1},
      {"a failing enter ends the program; the state is not pushed and never leaves",
       [](ScriptedState& a, ScriptedState& b) {
         // A is not updated in frame 2 either: the step ends with 0 right after B.enter@2. The
         // depth stays 1 because only A was ever pushed.
         a.onUpdate[1] = [&b](StateMachine* m) { m->requestPush(&b); };
         b.enterResult = 1;
       },
       2,
       {1, 0},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2"},
       1},
      {"the last state popping itself empties the stack; the next step answers 2",
       [](ScriptedState& a, ScriptedState&) { a.onUpdate[1] = [](StateMachine* m) { m->requestPop(); }; },
       2,
       {1, 2},
       {"A.enter@1", "A.update@1", "A.render@1", "A.leave@1"},
       0},
      {"push then pop in one frame: the pop wins",
       [](ScriptedState& a, ScriptedState& b) {
         // Only one request is held, so the later call replaces the earlier. A leaves at the end
         // of frame 1, B never enters, and frame 2 finds nothing to run.
         a.onUpdate[1] = [&b](StateMachine* m) {
           m->requestPush(&b);
           m->requestPop();
         };
       },
       2,
       {1, 2},
       {"A.enter@1", "A.update@1", "A.render@1", "A.leave@1"},
       0},
      {"pop then push in one frame: the push wins",
       [](ScriptedState& a, ScriptedState& b) {
         // The same two calls in the other order: the pop is forgotten, A stays on the stack
         // without leaving, and B enters above it.
         a.onUpdate[1] = [&b](StateMachine* m) {
           m->requestPop();
           m->requestPush(&b);
         };
       },
       2,
       {1, 1},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2", "B.update@2", "B.render@2"},
       2},
      {"a chain of states that pop themselves unwinds one per frame",
       [](ScriptedState& a, ScriptedState& b) {
         // B enters in frame 2 and pops itself there, A resumes in frame 3 and pops itself, and
         // frame 4 answers 2 on the empty stack.
         a.onUpdate[1] = [&b](StateMachine* m) { m->requestPush(&b); };
         a.onUpdate[3] = [](StateMachine* m) { m->requestPop(); };
         b.onUpdate[2] = [](StateMachine* m) { m->requestPop(); };
       },
       4,
       {1, 1, 1, 2},
       {"A.enter@1", "A.update@1", "A.render@1", "B.enter@2", "B.update@2", "B.render@2", "B.leave@2", "A.update@3",
        "A.render@3", "A.leave@3"},
       0},
      {"sendEvent runs onEvent of the top state at once",
       [](ScriptedState& a, ScriptedState&) { a.onUpdate[1] = [](StateMachine* m) { EXPECT_EQ(m->sendEvent(7), 0); }; },
       1,
       {1},
       {"A.enter@1", "A.event7@1", "A.update@1", "A.render@1"},
       1},
      {"sendEvent answers -1 when onEvent fails",
       [](ScriptedState& a, ScriptedState&) {
         // The state's result 1 comes out as -1. The failed event does not pop A, which goes on to
         // update and render in the same frame.
         a.eventResult = 1;
         a.onUpdate[1] = [](StateMachine* m) { EXPECT_EQ(m->sendEvent(2), -1); };
       },
       1,
       {1},
       {"A.enter@1", "A.event2@1", "A.update@1", "A.render@1"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    g_frame = 0;
    // Dropped first because the assignment below would otherwise build the new app while the old
    // one still exists.
    app.reset();
    app = std::make_unique<GameApp>(nullptr, "", SW_SHOWNORMAL);
    // The app keeps plain pointers to these locals, so it is reset at the end of the iteration,
    // before they go out of scope.
    ScriptedState a("A"), b("B");
    c.script(a, b);
    app->requestPush(&a);
    EXPECT_EQ(frames(c.frameCount), c.results);
    EXPECT_EQ(g_log, c.log);
    EXPECT_EQ(app->stateCount(), c.stackAfter);
    app.reset();
  }
}

TEST_F(StateStackTest, EmptyStackEndsAtOnceAndItsTopCannotBeRead) {
  EXPECT_EQ(app->stepStates(), 2);
  // With no state to receive it the event answers 0, the same as a handled one. Only reading the
  // top state throws.
  EXPECT_EQ(app->sendEvent(1), 0);
  EXPECT_THROW(app->topState(), InvalidArg);
}

TEST_F(StateStackTest, FailedEnterIsReportedAsAnErrorNamingTheState) {
  ScriptedState a("BootState");
  a.enterResult = 1;
  app->requestPush(&a);
  EXPECT_EQ(app->stepStates(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("BootState"), std::string::npos);
  EXPECT_EQ(boxes[0].caption, "Error");
  // The mask looks at the modal bit alone, so the icon and button bits are free to differ.
  EXPECT_EQ(boxes[0].type & MB_SYSTEMMODAL, MB_SYSTEMMODAL);
}

TEST_F(StateStackTest, FailureOfTheLastStateEndsAsAFailureWithAReport) {
  ScriptedState a("MatchState");
  a.updateResult = 1;
  app->requestPush(&a);
  // Raised by hand because the step is called directly and not through frames().
  ++g_frame;
  // The same failure above another state answers 1. Here nothing is left to continue with, so the
  // step answers 0 and reports, where a requested pop would have led to a quiet 2.
  EXPECT_EQ(app->stepStates(), 0);
  EXPECT_EQ(app->stateCount(), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"MatchState.enter@1", "MatchState.update@1", "MatchState.leave@1"}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("MatchState"), std::string::npos);
  EXPECT_EQ(boxes[0].caption, "Error");
}

TEST_F(StateStackTest, TwentyFirstStateIsRefusedBeforeItEnters) {
  std::vector<std::unique_ptr<ScriptedState>> states;
  // The inclusive bound makes one state more than fits: S0 to S19 fill the 20 places and S20 is
  // the one refused.
  for (int i = 0; i <= GameApp::kMaxStates; ++i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'S');  // not "S" + ..., which GCC 12 falsely warns about
    states.push_back(std::make_unique<ScriptedState>(std::move(name)));
  }
  for (int i = 0; i < GameApp::kMaxStates; ++i) {
    // One step per request, since a second request before the step would replace the first.
    app->requestPush(states[static_cast<size_t>(i)].get());
    EXPECT_EQ(app->stepStates(), 1);
  }
  ASSERT_EQ(app->stateCount(), GameApp::kMaxStates);
  g_log.clear();
  // A full stack is no failure of the program: the step answers 1 and S19 runs as usual. The
  // request is dropped, so it is not tried again next frame.
  app->requestPush(states.back().get());
  EXPECT_EQ(app->stepStates(), 1);
  EXPECT_EQ(app->stateCount(), GameApp::kMaxStates);
  EXPECT_EQ(app->requestedState(), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"S19.update@0", "S19.render@0"}));  // S20 never entered

  // Every state that entered leaves, top first, when the game closes.
  g_log.clear();
  // Empties the stack while the states vector is still alive, so each leave reaches a living
  // object.
  app->closeGame();
  ASSERT_EQ(g_log.size(), static_cast<size_t>(GameApp::kMaxStates));
  EXPECT_EQ(g_log.front(), "S19.leave@0");
  EXPECT_EQ(g_log.back(), "S0.leave@0");
  EXPECT_EQ(app->stateCount(), 0);
}

TEST_F(StateStackTest, EveryFrameStepArmsTheAltTabWarning) {
  ScriptedState a("A");
  app->requestPush(&a);
  app->stepStates();
  EXPECT_TRUE(app->altTabWarning());
}

}  // namespace
