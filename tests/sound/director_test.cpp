// The sound director: what a stadium loads, which sample a bounce, a step, a
// grunt or a call plays, and the ambience and crowd timers from a fixed seed.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/plugins/random.h"
#include "sound/audio_facade.h"
#include "sound/sound_director.h"
#include "tests/sound/sound_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

// A library that records the director's calls instead of playing them.
class RecordingSondrel : public Sondrel {
 public:
  // One recorded call of any kind. Fields a call does not have get a filler, and two are shared:
  // volume also holds the scale of a scaled play, while mode holds an event's mode, a loop's start
  // position or the channel of a stop.
  struct Call {
    std::string what;
    std::uint32_t id;
    float x, y, z, volume;
    int mode;
  };
  std::vector<Call> calls;
  std::vector<int> scenes;
  // The scene that loadScene refuses. The default of -1 matches none of the scenes the tables
  // expect, so loads succeed until a test sets it.
  int failScene = -1;
  bool unloaded = false;

  SondrelResult loadScene(int scene) override {
    // Recorded before the result is decided, so a refused scene appears in the list too.
    scenes.push_back(scene);
    return scene == failScene ? SN_FAILED_GENERIC : SN_OK;
  }
  SondrelResult unloadScenes(int) override {
    unloaded = true;
    return SN_OK;
  }
  SondrelResult playSoundAtScaled(std::uint32_t id, float x, float y, float z, float scale) override {
    calls.push_back({"scaled", id, x, y, z, scale, 0});
    return SN_OK;
  }
  SondrelResult playSoundAt(std::uint32_t id, float x, float y, float z) override {
    calls.push_back({"at", id, x, y, z, 1, 0});
    return SN_OK;
  }
  SondrelResult triggerEvent(std::uint32_t id, int mode) override {
    calls.push_back({"event", id, 0, 0, 0, 0, mode});
    return SN_OK;
  }
  SondrelResult playLoopFrom(std::uint32_t id, int* channel, float x, float y, float z, float volume,
                             std::uint32_t start) override {
    // The start position goes into mode. The channel handed back is the number of calls so far, at
    // least 1, so two loops recorded without a clear between them get different channels.
    calls.push_back({"loop", id, x, y, z, volume, static_cast<int>(start)});
    *channel = static_cast<int>(calls.size());
    return SN_OK;
  }
  SondrelResult stopLoop(int channel) override {
    calls.push_back({"stop", 0, 0, 0, 0, 0, channel});
    return SN_OK;
  }
  SondrelResult setReverbProperties(ReverbProperties block) override {
    reverb = block;
    return SN_OK;
  }
  // The last block that was set, zero before the first.
  ReverbProperties reverb{};
};

// Members are destroyed in reverse order, so the director goes before the library it was given a
// pointer to, and the engine goes last.
class DirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    // The random plugin is attached through the callback given to the engine, so the seed is set
    // only after the engine is known to have started. The same seed for each test keeps the picks
    // independent of the order in which tests run.
    SeedRandom(1234);
  }
  test_support::StartedEngine engine_{[] { AttachRandomPlugin(); }};
  RecordingSondrel library_;
  SoundDirector director_;
};

TEST_F(DirectorTest, AStadiumLoadsItsScenesAndReverb) {
  // Scenes are expected in load order: court, umpire, the general scene 0, scene 16, crowd, then
  // ambience. The umpire's scene is 8 plus its number and the crowd's is 7 minus its size capped
  // at 2, so umpire 3 with crowd 2 gives 11 and 5. The rows for stadiums 25 and 27 expect no
  // umpire, crowd or scene 16.
  struct Case {
    int stadium, court, umpire, crowd;
    std::vector<int> scenes;
    int reverbRoom;
  };
  const Case cases[] = {
      {0, 0, 3, 2, {2, 11, 0, 16, 5}, -2099},          // D, no ambience
      {1, 1, 0, 1, {3, 8, 0, 16, 6, 42}, -900},        // B, city
      {7, 2, 7, 0, {1, 15, 0, 16, 7, 42, 44}, -900},   // city and birds
      {18, 3, 1, 5, {4, 9, 0, 16, 5, 46, 43}, -900},   // desert and hum, a crowd above 2 counts as 2
      {22, 0, 0, 2, {2, 8, 0, 16, 5, 43, 45}, -3000},  // hum and harbour, A
      {25, 2, 0, 0, {1, 0, 44}, -3000},                // a training stadium: court, general, ambience
      {27, 3, 0, 0, {4, 0}, -1150},                    // C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stadium);
    // The recorder only appends, so the list is emptied to compare one stadium at a time.
    library_.scenes.clear();
    ASSERT_EQ(director_.loadStadiumAudio(c.stadium, c.court, c.umpire, c.crowd, &library_), 0);
    EXPECT_EQ(library_.scenes, c.scenes);
    EXPECT_EQ(library_.reverb.lRoom, c.reverbRoom);
    EXPECT_TRUE(director_.loaded());
    director_.unloadStadiumAudio();
  }
}

TEST_F(DirectorTest, ValuesOutsideTheTablesAreRefused) {
  // Each row puts one argument outside its range and leaves the others at 0, so a refusal can only
  // come from that argument. The crowd has just a lower limit: the table above loads a crowd of 5
  // as 2.
  const int bad[][4] = {{32, 0, 0, 0}, {-1, 0, 0, 0}, {0, 4, 0, 0}, {0, -1, 0, 0},
                        {0, 0, 8, 0},  {0, 0, -1, 0}, {0, 0, 0, -1}};
  for (const auto& b : bad) {
    library_.scenes.clear();
    EXPECT_EQ(director_.loadStadiumAudio(b[0], b[1], b[2], b[3], &library_), -1);
    // An empty list shows that the arguments are checked before the first scene is asked for.
    EXPECT_TRUE(library_.scenes.empty());
    EXPECT_FALSE(director_.loaded());
  }
  // A scene failing halfway: what was loaded goes again.
  library_.failScene = 16;
  // In the load orders above scene 16 follows the court, umpire and general scenes, so some are
  // already in when it fails. The director itself must then call unloadScenes.
  EXPECT_EQ(director_.loadStadiumAudio(3, 0, 0, 0, &library_), -1);
  EXPECT_TRUE(library_.unloaded);
  EXPECT_FALSE(director_.loaded());
  // Nothing loaded: every call does nothing.
  const float p[3] = {0, 0, 0};
  // These answer 0 and not an error, so a caller need not ask loaded() first.
  EXPECT_EQ(director_.playBounceSound(p, 10), 0);
  EXPECT_EQ(director_.playUmpireCall(3), 0);
  EXPECT_EQ(director_.addPlayerVoice(0, true), 0);
  EXPECT_TRUE(library_.calls.empty());
}

TEST_F(DirectorTest, PlayerVoicesLoadOncePerVoice) {
  ASSERT_EQ(director_.loadStadiumAudio(3, 0, 0, 0, &library_), 0);
  // Drops the stadium's own scenes, so that only voice scenes are compared below.
  library_.scenes.clear();
  EXPECT_EQ(director_.addPlayerVoice(1, false), 0);
  EXPECT_EQ(director_.addPlayerVoice(1, false), 0);  // the same voice again
  EXPECT_EQ(director_.addPlayerVoice(2, true), 0);
  // Voices run from 0 to 3. A refused voice must not take one of the four player places, or the
  // valid voice after these two would find them full.
  EXPECT_EQ(director_.addPlayerVoice(4, true), -1);
  EXPECT_EQ(director_.addPlayerVoice(-1, true), -1);
  EXPECT_EQ(director_.addPlayerVoice(3, true), 0);
  EXPECT_EQ(director_.addPlayerVoice(0, false), -1);  // a fifth
  // A voice's scene is 17 plus its number for false and 21 plus its number for true: (1, false)
  // gives 18, (2, true) 23 and (3, true) 24. The repeated voice adds no scene but still takes a
  // player place, so the count below is 4.
  EXPECT_EQ(library_.scenes, (std::vector<int>{18, 23, 24}));
  EXPECT_EQ(director_.voiceCount(), 4);
  // Grunts of each player from its voice's set, at the converted position.
  const float p[3] = {100, 50, -200};
  for (int player = 0; player < 4; ++player) ASSERT_EQ(director_.playPlayerGrunt(player, p), 0);
  // Players outside 0 to 3 also answer 0. That they play nothing shows only in the call count,
  // which stays at 4.
  EXPECT_EQ(director_.playPlayerGrunt(4, p), 0);
  EXPECT_EQ(director_.playPlayerGrunt(-1, p), 0);
  ASSERT_EQ(library_.calls.size(), 4u);
  // Players get voices in the order these were added: players 0 and 1 share (1, false) with grunts
  // from 0x215, player 2 has (2, true) from 0x1FD and player 3 has (3, true) from 0x205. The sets
  // lie eight ids apart, hence the upper limit of base + 8.
  const std::uint32_t bases[] = {0x215, 0x215, 0x1FD, 0x205};
  for (int i = 0; i < 4; ++i) {
    EXPECT_GE(library_.calls[i].id, bases[i]);
    EXPECT_LT(library_.calls[i].id, bases[i] + 8);
    EXPECT_FLOAT_EQ(library_.calls[i].volume, 0.94f);
  }
  // The conversion differs by axis: 100 comes out as 2, 50 as 0.5 and -200 as -1, which are ratios
  // of 0.02, 0.01 and 0.005.
  EXPECT_FLOAT_EQ(library_.calls[0].x, 2.0f);
  EXPECT_FLOAT_EQ(library_.calls[0].y, 0.5f);
  EXPECT_FLOAT_EQ(library_.calls[0].z, -1.0f);
}

TEST_F(DirectorTest, EachSurfacePlaysItsOwnSounds) {
  struct Case {
    int court, kind;
    std::uint32_t first, count;
  };
  const Case cases[] = {
      {0, 0, 0x18, 4}, {0, 1, 0x1C, 4}, {0, 2, 0x20, 4}, {1, 0, 0x18, 4}, {1, 7, 0x20, 4},  // above 2 counts as 2
      {2, 0, 0x10, 3}, {2, 1, 0x16, 1}, {2, 2, 0x14, 2}, {3, 0, 0x0C, 3}, {3, 2, 0x0C, 3},
  };
  const float p[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.court * 10 + c.kind);
    // Loaded again without an unload in between, so the sounds must follow the court of the latest
    // load.
    director_.loadStadiumAudio(3, c.court, 0, 0, &library_);
    library_.calls.clear();
    // Sixty picks from at most four samples are enough for each to turn up. The set's size
    // together with its lowest and highest id then proves a range without gaps: first 0x18 and
    // count 4 mean exactly 0x18 to 0x1B.
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 60; ++i) ASSERT_EQ(director_.playSurfaceSound(c.kind, p), 0);
    for (const auto& call : library_.calls) {
      EXPECT_EQ(call.what, "at");
      seen.insert(call.id);
    }
    EXPECT_EQ(seen.size(), c.count);
    EXPECT_EQ(*seen.begin(), c.first);
    EXPECT_EQ(*seen.rbegin(), c.first + c.count - 1);
    library_.calls.clear();
    // A negative kind is dropped with success, while one above 2 is capped.
    EXPECT_EQ(director_.playSurfaceSound(-1, p), 0);
    EXPECT_TRUE(library_.calls.empty());

    // Bounces: the hard courts share the gravel ball sounds; grass has its own.
    for (int i = 0; i < 30; ++i) director_.playBounceSound(p, 8.0f);
    // Integer division sorts the ids into groups of three: 0 to 2 give 0, the set of court 3, and
    // 3 to 5 give 1, the set of the other courts.
    for (const auto& call : library_.calls) EXPECT_EQ(call.id / 3, c.court == 3 ? 0u : 1u);
  }
  // Speed: silent below 2.5, scale about 0.79 at 2.5, 1 from 15 on.
  struct Speed {
    float speed;
    bool plays;
    float scale;
  };
  const Speed speeds[] = {
      {2.4f, false, 0}, {2.5f, true, 0.7917f}, {9.0f, true, 0.9f}, {15.0f, true, 1.0f}, {40.0f, true, 1.0f}};
  for (const Speed& s : speeds) {
    library_.calls.clear();
    director_.playBounceSound(p, s.speed);
    // An ASSERT, because calls[0] is read next and must exist.
    ASSERT_EQ(library_.calls.size(), s.plays ? 1u : 0u) << s.speed;
    if (s.plays) {
      EXPECT_NEAR(library_.calls[0].volume, s.scale, 1e-4) << s.speed;
    }
  }
}

TEST_F(DirectorTest, UmpireCallsInTheStadiumsVoice) {
  ASSERT_EQ(director_.loadStadiumAudio(3, 0, 5, 0, &library_), 0);
  struct Case {
    int call;
    bool plays;
    std::uint32_t event;
  };
  // Each call owns a block of eight event ids, one per umpire, so an id is 0x312 + 8 * block +
  // umpire. Block and call number agree up to call 25; from 26 on the block is one higher. With
  // umpire 5, call 25 gives 0x3DF and call 26 uses block 27 and gives 0x3EF. Call 52 is the last
  // one; 53 is ignored.
  const Case cases[] = {{0, true, 0x312 + 5},
                        {25, true, 0x312 + 8 * 25 + 5},
                        {26, true, 0x312 + 8 * 27 + 5},
                        {52, true, 0x312 + 8 * 53 + 5},
                        {53, false, 0},
                        {-1, false, 0}};
  for (const Case& c : cases) {
    library_.calls.clear();
    EXPECT_EQ(director_.playUmpireCall(c.call), 0);
    ASSERT_EQ(library_.calls.size(), c.plays ? 1u : 0u) << c.call;
    if (c.plays) {
      EXPECT_EQ(library_.calls[0].id, c.event);
      // Mode 0 starts an event. Stopping a crowd reaction sends its event again with mode 1.
      EXPECT_EQ(library_.calls[0].mode, 0);
    }
  }
}

TEST_F(DirectorTest, CrowdReactionsAndShoutsFromAFixedSeed) {
  ASSERT_EQ(director_.loadStadiumAudio(4, 0, 0, 1, &library_), 0);  // midsize crowd, no ambience
  ASSERT_EQ(director_.startCrowdReaction(1), 0);                    // an ohh leaves the state
  EXPECT_FALSE(director_.excited());
  ASSERT_EQ(director_.startCrowdReaction(0), 0);
  EXPECT_TRUE(director_.excited());
  // An ignored reaction answers 0 as well, so only the call count of 2 below shows that it was
  // dropped.
  EXPECT_EQ(director_.startCrowdReaction(1), 0);  // ignored while excited
  ASSERT_EQ(library_.calls.size(), 2u);
  EXPECT_EQ(library_.calls[0].id, 0x308u);
  EXPECT_EQ(library_.calls[1].id, 0x302u);
  library_.calls.clear();

  std::vector<float> times;
  float t = 0;
  // Ten seconds in frames of 0.02 s. The clock advances after the update, so a recorded time is
  // the start of the frame in which the shout came.
  for (int frame = 0; frame < 500; ++frame, t += 0.02f) {
    const std::size_t before = library_.calls.size();
    director_.updateAmbience(0.02f);
    if (library_.calls.size() > before) {
      times.push_back(t);
      const auto& call = library_.calls.back();
      EXPECT_GE(call.id, 0xD5u);
      EXPECT_LE(call.id, 0xE1u);
      // Shouts come from any direction but lie on a circle of radius 20 in the ground plane. The
      // tolerance takes up float rounding.
      EXPECT_NEAR(std::hypot(call.x, call.z), 20.0f, 1e-3);
      EXPECT_FLOAT_EQ(call.volume, 0.9f);
    }
  }
  // The first about a second after the reaction, then every 0.7 to 1.7 s.
  ASSERT_GE(times.size(), 5u);
  EXPECT_NEAR(times[0], 1.0f, 0.05f);
  // A timer that runs out within a frame fires at that frame's update, so a gap can exceed the
  // timer's 1.7 s by up to 0.02 s. The limit of 1.75 leaves room for this.
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_GE(times[i] - times[i - 1], 0.7f);
    EXPECT_LE(times[i] - times[i - 1], 1.75f);
  }
  // Paused, no timer moves.
  director_.setPaused(true);
  library_.calls.clear();
  // Four seconds, more than twice the longest gap, so a timer still running would have fired.
  for (int frame = 0; frame < 200; ++frame) director_.updateAmbience(0.02f);
  EXPECT_TRUE(library_.calls.empty());
  director_.setPaused(false);
  ASSERT_EQ(director_.stopCrowdReaction(), 0);
  EXPECT_FALSE(director_.excited());
  EXPECT_EQ(library_.calls.back().id, 0x302u);
  EXPECT_EQ(library_.calls.back().mode, 1);
}

// Every ambience kind over two minutes: the sounds its rules allow, at their
// distances and volumes, the same twice from the same seed.
TEST_F(DirectorTest, AmbienceTimersFireFromAFixedSeed) {
  struct Case {
    int stadium;
    // Both ends are inclusive and cover all the ambience kinds of the stadium together: stadium 18
    // has desert and hum, so its ids and radii span both.
    std::uint32_t low, high;  // the samples of its one-shots
    float minRadius, maxRadius;
    std::vector<std::uint32_t> loops;
  };
  const Case cases[] = {
      {1, 0xF5, 0xFC, 20, 20, {0x109, 0x109}},
      {2, 0x10A, 0x110, 20, 20, {}},
      {18, 0xFD, 0x107, 10, 30, {0x108, 0x108}},
      {22, 0x103, 0x106, 0, 60, {0x108, 0x108}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stadium);
    std::vector<std::vector<RecordingSondrel::Call>> runs;
    for (int run = 0; run < 2; ++run) {
      // Both the seed and the objects are new for each run. A timer or a list left over from the
      // first run would shift the second one's picks.
      SeedRandom(99);
      RecordingSondrel library;
      SoundDirector director;
      ASSERT_EQ(director.loadStadiumAudio(c.stadium, 0, 0, 0, &library), 0);
      ASSERT_EQ(director.startAmbience(), 0);
      std::vector<std::uint32_t> loops;
      for (const auto& call : library.calls)
        if (call.what == "loop") loops.push_back(call.id);
      EXPECT_EQ(loops, c.loops);
      if (!c.loops.empty()) {
        // The loops must be the first two calls. They are one sample played twice, at x = 10 and x
        // = -10, and the second starts 11,000 in, so the two sides do not run in step. The
        // recorder keeps the start in mode.
        EXPECT_EQ(library.calls[0].mode, 0);
        EXPECT_EQ(library.calls[1].mode, 11000);
        EXPECT_FLOAT_EQ(library.calls[0].x, 10.0f);
        EXPECT_FLOAT_EQ(library.calls[1].x, -10.0f);
      }
      library.calls.clear();
      // 6000 frames of 0.02 s make the two minutes.
      for (int frame = 0; frame < 6000; ++frame) director.updateAmbience(0.02f);
      ASSERT_GE(library.calls.size(), 3u);
      for (const auto& call : library.calls) {
        // With the start-up calls cleared, a loop started again during the two minutes would show
        // up here as something other than "scaled".
        EXPECT_EQ(call.what, "scaled");
        EXPECT_GE(call.id, c.low);
        EXPECT_LE(call.id, c.high);
        const float r = std::hypot(call.x, call.z);
        EXPECT_GE(r, c.minRadius - 1e-3);
        EXPECT_LE(r, c.maxRadius + 1e-3);
        EXPECT_EQ(call.y, 0.0f);
      }
      // The record is not cleared before the stop, so the stop calls join the one-shots in the
      // list that is compared between runs. A stadium without loops must send no stop.
      director.stopAmbience();
      std::size_t stops = 0;
      for (const auto& call : library.calls) stops += call.what == "stop";
      EXPECT_EQ(stops, c.loops.size());
      runs.push_back(library.calls);
    }
    // The sizes are compared first because the loop indexes both runs by the length of the first.
    // The positions may be compared exactly, as the same seed takes them through the same
    // arithmetic.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i) {
      EXPECT_EQ(runs[0][i].id, runs[1][i].id);
      EXPECT_EQ(runs[0][i].x, runs[1][i].x);
    }
  }
}

// The director with the sample banks on the offline mixer.
class DirectorOnBanksTest : public soundtest::SoundTest {
 protected:
  // The director's random picks need the engine here too. This fixture sets no seed, so each test
  // calls SeedRandom itself.
  test_support::StartedEngine engine_{[] { AttachRandomPlugin(); }};
};

TEST_F(DirectorOnBanksTest, AStadiumsSetLoadsWithItsReverbAndPlays) {
  if (!soundtest::haveGeneratedBanks()) GTEST_SKIP() << "no generated data";
  SeedRandom(7);
  AudioFacade audio;
  audio.setLibraryFactory([] { return std::make_unique<Sondrel>(); });
  ASSERT_EQ(audio.create(
                [](std::string& out, std::string_view name) {
                  // The sfx folder is the known path, and "../" steps up to its parent, below
                  // which the facade's names are looked up.
                  out = soundtest::generatedSfx() + "../" + std::string(name);
                  return 0;
                },
                window_, true),
            0);
  Sondrel& s = *audio.library();
  ASSERT_EQ(audio.loadStadiumAudio(7, 0, 2, 2), 0) << s.errorReport();
  SoundDirector& d = audio.director();
  ASSERT_EQ(d.addPlayerVoice(0, true), 0);
  ASSERT_EQ(d.addPlayerVoice(1, false), 0);
  EXPECT_TRUE(s.reverbSet());
  EXPECT_EQ(s.lastReverb().lRoom, -900);  // row B
  EXPECT_FLOAT_EQ(s.getReverbProperties()->flDecayTime, 1.095f);
  EXPECT_NE(s.slotOf(0x109), nullptr);  // city
  EXPECT_NE(s.slotOf(0x10A), nullptr);  // birds
  EXPECT_EQ(s.slotOf(0x108), nullptr);  // no stadium hum
  audio.setListenerSide(false);
  const float contact[3] = {0, 0, 500};
  ASSERT_EQ(d.playBounceSound(contact, 10.0f), 0);
  ASSERT_EQ(d.playUmpireCall(14), 0);
  ASSERT_EQ(d.startCrowdReaction(0), 0);
  ASSERT_EQ(d.startAmbience(), 0);
  double level = 0;
  // Two seconds. Each turn moves the director's timers by 0.05 s, updates the library and renders
  // the same length of sound. The loudest block counts, since a bounce or a call may have died
  // away by the last one.
  for (int u = 0; u < 40; ++u) {
    d.updateAmbience(0.05f);
    ASSERT_EQ(audio.update(), 0) << s.errorReport();
    level = std::max(level, soundtest::rms(dsoundtest::Render(2205)));
  }
  EXPECT_GT(level, 0.01);
  d.stopAmbience();
  d.stopCrowdReaction();
  EXPECT_EQ(d.unloadStadiumAudio(), 0);
  EXPECT_EQ(s.slotsUsed(), 0);
  audio.destroy();
}

// Every sample and event the director can choose is in the scenes it loads.
TEST_F(DirectorOnBanksTest, EverySurfaceVoiceAndCallFindsItsSound) {
  if (!soundtest::haveGeneratedBanks()) GTEST_SKIP() << "no generated data";
  SeedRandom(3);
  AudioFacade audio;
  ASSERT_EQ(audio.create(
                [](std::string& out, std::string_view name) {
                  out = soundtest::generatedSfx() + "../" + std::string(name);
                  return 0;
                },
                window_, false),
            0);
  Sondrel& s = *audio.library();
  SoundDirector& d = audio.director();
  const float p[3] = {0, 0, 0};
  for (int court = 0; court < 4; ++court) {
    SCOPED_TRACE(court);
    // Courts 0 to 3 go with umpires 1, 3, 5 and 7, so the call events are looked up for four of
    // the eight umpires.
    const int umpire = court * 2 + 1;
    ASSERT_EQ(audio.loadStadiumAudio(court, court, umpire, court), 0) << s.errorReport();
    // Even courts take the voices of one set and odd courts those of the other, so both are
    // covered. All four player places must be free again after each unload, or the second court's
    // voices would be refused.
    for (int voice = 0; voice < 4; ++voice) ASSERT_EQ(d.addPlayerVoice(voice, court % 2 == 0), 0);
    for (int i = 0; i < 40; ++i) {
      // A speed of 5 is above the limit of 2.5 below which a bounce is silent, so each of these
      // really asks for a sample.
      EXPECT_EQ(d.playBounceSound(p, 5.0f), 0);
      for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(d.playSurfaceSound(kind, p), 0);
      EXPECT_EQ(d.playPlayerGrunt(i % 4, p), 0);
    }
    for (int call = 0; call < SoundDirector::kUmpireCallCount; ++call) {
      // The calls are checked by looking up their slots instead of playing them, so the result
      // does not depend on how many sounds may run at once.
      const SampleSlot* slot = s.slotOf(SoundDirector::umpireCallEvent(umpire, call));
      ASSERT_NE(slot, nullptr) << call;
      EXPECT_TRUE(slot->event);
    }
    EXPECT_EQ(d.startCrowdReaction(0), 0);
    EXPECT_EQ(d.stopCrowdReaction(), 0);
    EXPECT_EQ(audio.update(), 0);
    EXPECT_EQ(d.unloadStadiumAudio(), 0);
  }
}

}  // namespace
