// One-shots, loop channels and event lists on the offline mixer, each update
// standing for 0.05 s of play (2,205 frames rendered).
#include <cstring>

#include "sound/sondrel.h"
#include "tests/sound/sound_fixture.h"

namespace {

using soundtest::SoundTest;
using soundtest::TestTables;

constexpr std::size_t kUpdateFrames = 2205;

// Samples: 1 a 3D one-shot of 0.05 s, 2 a 2D sample, 3 a 3D loop of 1 s with
// two duplicates, 5 a 3D sample of 0.3 s, 6 a 3D sample of 0.1 s, 7 a
// 2D sample with two duplicates, 9 listed but without a row. Events: 20..25.
class ChannelTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    t_.sample(1);
    t_.sample(2, 1, false);
    t_.sample(3, 2, true, true);
    t_.sample(5);
    t_.sample(6);
    t_.sample(7, 2, false);
    // Every step of a list at its time.
    t_.event(20, {{kEventPlay3D, 3, 3, -7, 0, 0, -5000},
                  {kEventPlay3D, 0, 5, 7, 0, 0, 0},
                  {kEventFadeVolume, kWaitForStop, 3, 0, 200, 0, 0},
                  {kEventFadeVolume, 60, 3, -10000, -200, 0, 0},
                  {kEventEnd, 0, 0, 0, 0, 0, 0}});
    // Two phrases, the second waiting for the first.
    t_.event(21, {{kEventPlayAtListener, kWaitForVoices, 5, 0, 0, 2, 0},
                  {kEventPlayAtListener, kWaitForVoices, 6, 0, 0, 2, 0},
                  {kEventEnd, 0, 0, 0, 0, 0, 0}});
    // A play of a sample that is not loaded, then a wait.
    t_.event(22, {{kEventPlay3D, 0, 1, 0, 0, 0, 0}, {kEventPlay3D, 2, 6, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}});
    // A repeat every two updates until a stop is requested.
    t_.event(23, {{kEventPlay3D, 2, 6, 0, 0, 0, 0}, {kEventRepeat, 0, 1, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}});
    // A 2D play and a pan fade, a move and a stop.
    t_.event(24, {{kEventPlay2D, 0, 2, -2000, 3000, 0, 0},
                  {kEventFadePan, 0, 2, -3000, 500, 0, 0},
                  {kEventPlay3D, 1, 3, 0, 0, 0, 0},
                  {kEventMove, 0, 3, 10, 0, 0, 4},
                  {kEventStop, 4, 2, 0, 0, 0, 0},
                  {kEventEnd, 0, 0, 0, 0, 0, 0}});
    t_.event(25, {{kEventPlay3D, 0, 9, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}});
    t_.scene("bank.m2s", {1, 2, 3, 5, 6, 7, 20, 21, 22, 23, 24, 25});
    t_.scene("other.m2s", {9});
    t_.sample(9);
    view_ = t_.finish();
    std::vector<std::uint8_t> bank;
    soundwriter::AppendRecord(bank, 1, soundtest::toneWave(1102));
    soundwriter::AppendRecord(bank, 2, soundtest::toneWave(2205));
    soundwriter::AppendRecord(bank, 3, soundtest::toneWave(22050));
    soundwriter::AppendRecord(bank, 5, soundtest::toneWave(6615));
    soundwriter::AppendRecord(bank, 6, soundtest::toneWave(2205));
    soundwriter::AppendRecord(bank, 7, soundtest::toneWave(2205));
    soundtest::writeFile(folder_ / "bank.m2s", bank);
  }

  // A library with the scene loaded; sample 1 of the event list 22 is
  // loaded too, so only event 25's sample 9 is missing.
  void open(Sondrel& s) {
    s.setConfig(config());
    ASSERT_TRUE(s.init(window_));
    s.setUseSceneBanks(true);
    s.setSfxFolder(folderPrefix().c_str());
    s.setSfxVolume(1.0f);
    ASSERT_EQ(s.loadScene(0), SN_OK) << s.errorReport();
  }

  static bool playing(IDirectSoundBuffer* b) {
    DWORD status = 0;
    return b && b->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING);
  }

  static SondrelResult step(Sondrel& s) {
    const SondrelResult r = s.update();
    dsoundtest::Render(kUpdateFrames);
    return r;
  }

  TestTables t_;
  SoundTables view_;
};

TEST_F(ChannelTest, AOneShotPlaysOnce) {
  Sondrel s(view_);
  open(s);
  ASSERT_EQ(s.playSound(1), SN_OK);
  IDirectSoundBuffer* b = s.slotOf(1)->buffers[0];
  EXPECT_TRUE(playing(b));
  EXPECT_GT(soundtest::rms(dsoundtest::Render(1000)), 0.05);
  dsoundtest::Render(1300);  // 0.05 s is 2,205 frames
  EXPECT_FALSE(playing(b));
  EXPECT_EQ(soundtest::rms(dsoundtest::Render(2000)), 0.0);
  // The update rewinds the idle buffer.
  s.update();
  DWORD position = 1;
  b->GetCurrentPosition(&position, nullptr);
  EXPECT_EQ(position, 0u);
}

TEST_F(ChannelTest, PlaysTakeTheDuplicatesInTurnAndSkipOnesNotMade) {
  {
    Sondrel s(view_);
    open(s);
    const SampleSlot* slot = s.slotOf(7);
    std::vector<int> cursor;
    for (int i = 0; i < 3; ++i) {
      cursor.push_back(slot->nextDuplicate);
      ASSERT_EQ(s.playSound(7), SN_OK);
    }
    EXPECT_EQ(cursor, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(playing(slot->buffers[0]));
    EXPECT_TRUE(playing(slot->buffers[1]));
  }
  {
    // Duplicates that could not be made are passed over.
    dsoundtest::InjectFailure("DuplicateSoundBuffer", DSERR_OUTOFMEMORY, 10);
    Sondrel s(view_);
    open(s);
    const SampleSlot* slot = s.slotOf(7);
    EXPECT_EQ(slot->buffers[1], nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.playSound(7), SN_OK);
    EXPECT_TRUE(playing(slot->buffers[0]));
  }
}

TEST_F(ChannelTest, LoopsStartWhereTheyShould) {
  Sondrel s(view_);
  open(s);
  // The second copy of a loop in an event voice starts 22,000 bytes in.
  IDirectSoundBuffer* first = nullptr;
  IDirectSoundBuffer* second = nullptr;
  ASSERT_EQ(s.play3DSound(3, 0, 0, 0, 0, &first, nullptr), SN_OK);
  ASSERT_EQ(s.play3DSound(3, 0, 0, 0, 0, &second, nullptr), SN_OK);
  DWORD a = 1, b = 0;
  first->GetCurrentPosition(&a, nullptr);
  second->GetCurrentPosition(&b, nullptr);
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 22000u);
  first->Stop();
  second->Stop();
  s.update();  // rewinds them

  // Loop channels: a start byte, a frequency, and a full set of 16.
  int channel = -1;
  ASSERT_EQ(s.playLoopFrom(3, &channel, 1, 0, 0, 0.5f, 11000), SN_OK);
  EXPECT_EQ(channel, 0);
  IDirectSoundBuffer* loop = s.loopChannel(0).buffer;
  loop->GetCurrentPosition(&a, nullptr);
  EXPECT_EQ(a, 11000u);
  LONG volume = 0;
  loop->GetVolume(&volume);
  EXPECT_EQ(volume, -5000);
  ASSERT_EQ(s.updateLoop(0, 2, 0, 0, 0.5f, 1.0f), SN_OK);
  DWORD frequency = 0;
  loop->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 11000u);
  EXPECT_EQ(s.updateLoop(16, 0, 0, 0, 1, 1), SN_OK);
  EXPECT_EQ(s.updateLoop(-1, 0, 0, 0, 1, 1), SN_OK);
  dsoundtest::Render(44100);  // a loop plays on past its end
  EXPECT_TRUE(playing(loop));
  for (int c = 1; c < kLoopChannelCount; ++c) ASSERT_EQ(s.playLoop(3, &channel, 0, 0, 0, 1), SN_OK);
  EXPECT_EQ(s.playLoop(3, &channel, 0, 0, 0, 1), SN_FAILED_GENERIC);
  EXPECT_EQ(channel, -1);
  EXPECT_EQ(s.stopLoop(0), SN_OK);
  EXPECT_EQ(s.loopChannel(0).buffer, nullptr);
  EXPECT_EQ(s.stopLoop(99), SN_OK);
  EXPECT_EQ(s.playLoop(3, &channel, 0, 0, 0, 1), SN_OK);
  EXPECT_EQ(channel, 0);
  // Unloading stops every loop and gives back its reference.
  EXPECT_EQ(s.unloadScenes(), SN_OK);
  for (int c = 0; c < kLoopChannelCount; ++c) EXPECT_EQ(s.loopChannel(c).buffer, nullptr);
}

TEST_F(ChannelTest, ALoopStillPlayingWhenSoundIsSwitchedOffGoesAtShutdown) {
  Sondrel s(view_);
  open(s);
  int channel = -1;
  ASSERT_EQ(s.playLoop(3, &channel, 0, 0, 0, 1), SN_OK);
  SoundConfig off = config();
  off.enabled = 0;
  s.setConfig(off);
  EXPECT_EQ(s.shutdown(), SN_OK);
  EXPECT_EQ(dsoundtest::LiveObjectCount(), baseObjects_);
}

TEST_F(ChannelTest, WrongCallsAndPathsOfTheOneShots) {
  Sondrel s(view_);
  s.setConfig(config());
  ASSERT_TRUE(s.init(window_));
  EXPECT_EQ(s.playSound(1), SN_FAILED_SCENENOTLOADED);
  EXPECT_EQ(s.lastResult(), SN_FAILED_SCENENOTLOADED);
  s.setSfxVolume(1.0f);
  EXPECT_EQ(s.lastResult(), SN_OK);
  EXPECT_EQ(s.playSoundAt(1, 0, 0, 0), SN_FAILED_SCENENOTLOADED);
  EXPECT_EQ(s.lastResult(), SN_OK);  // returned only
  s.setUseSceneBanks(true);
  s.setSfxFolder(folderPrefix().c_str());
  ASSERT_EQ(s.loadScene(0), SN_OK);
  struct Case {
    const char* what;
    SondrelResult got, expected;
  };
  const Case cases[] = {
      {"unknown id", s.playSound(9), SN_FAILED_SFXDOESNOTEXISTINSCENE},
      {"event to playSound", s.playSound(20), SN_FAILED_WRONGCALLFORPLAYLIST},
      {"event to a loop", s.playLoop(20, nullptr, 0, 0, 0, 1), SN_FAILED_WRONGCALLFORPLAYLIST},
      {"event to the 2D play", s.play2DSound(20, 0, 0, nullptr), SN_FAILED_WRONGCALLFORPLAYLIST},
      {"event to the 3D play", s.play3DSound(20, 0, 0, 0, 0, nullptr, nullptr), SN_FAILED_WRONGCALLFORPLAYLIST},
      {"2D sample to the 3D play", s.play3DSound(2, 0, 0, 0, 0, nullptr, nullptr), SN_FAILED_SFXIS2D},
      {"3D sample to the 2D play", s.play2DSound(1, 0, 0, nullptr), SN_FAILED_SFXIS3D},
      {"sample to triggerEvent", s.triggerEvent(1, 0), SN_FAILED_WRONGCALLFORPLAYLIST},
      {"stop of an event not running", s.triggerEvent(20, 1), SN_FAILED_PLAYLISTNOTACTIVE},
      {"other trigger modes do nothing", s.triggerEvent(20, 2), SN_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  // The 2D path: 10 units along +z with roll-off 0.04 gives pan 1666 and -66.
  s.setRolloffFactor(0.04f);
  ASSERT_EQ(s.playSoundAt(2, 0, 0, 10), SN_OK);
  LONG pan = 0, volume = 0;
  s.slotOf(2)->buffers[0]->GetPan(&pan);
  s.slotOf(2)->buffers[0]->GetVolume(&volume);
  EXPECT_EQ(pan, 1666);
  EXPECT_EQ(volume, -66);
  // A 3D one-shot at a position, scaled.
  s.setSfxVolume(0.5f);
  ASSERT_EQ(s.playSoundAtScaled(5, 1, 2, 3, 0.5f), SN_OK);
  D3DVECTOR at{};
  s.slotOf(5)->buffers3D[0]->GetPosition(&at);
  EXPECT_EQ(at.x, 1.0f);
  EXPECT_EQ(at.z, 3.0f);
  s.slotOf(5)->buffers[0]->GetVolume(&volume);
  EXPECT_EQ(volume, -7500);  // (-5000 + 10000) x 0.5 - 10000
  // playSound places a 3D sample at the listener.
  const float listener[3] = {4, 5, 6}, front[3] = {0, 0, 1}, top[3] = {0, 1, 0};
  s.setListener(listener, front, top);
  ASSERT_EQ(s.playSound(6), SN_OK);
  s.slotOf(6)->buffers3D[0]->GetPosition(&at);
  EXPECT_EQ(at.y, 5.0f);
}

TEST_F(ChannelTest, EventStepsHappenAtTheirTimes) {
  Sondrel s(view_);
  open(s);
  ASSERT_EQ(s.triggerEvent(20, 0), SN_OK);
  const EventChannel& c = s.eventChannel(0);
  EXPECT_FALSE(c.voices[0].active);  // the first step runs at the next update
  ASSERT_EQ(step(s), SN_OK);
  ASSERT_TRUE(c.voices[0].active);
  EXPECT_EQ(c.voices[0].sampleId, 3u);
  EXPECT_EQ(c.voices[0].volume, -5000);
  // The second and third steps, wait 3 later, run in one update.
  for (int u = 0; u < 2; ++u) step(s);
  EXPECT_FALSE(c.voices[1].active);
  step(s);
  ASSERT_TRUE(c.voices[1].active);
  EXPECT_EQ(c.voices[1].sampleId, 5u);
  EXPECT_EQ(c.step, 3u);
  // The fade from -5000 by 200 reaches 0 after 25 updates.
  int updates = 0;
  while (c.voices[0].volume != 0 && updates < 100) {
    step(s);
    ++updates;
  }
  EXPECT_EQ(updates, 25);
  LONG volume = 1;
  c.voices[0].buffer->GetVolume(&volume);
  EXPECT_EQ(volume, 0);
  // Held until the stop request, then faded down by 200, stopping at -10000 exactly.
  for (int u = 0; u < 10; ++u) step(s);
  EXPECT_EQ(c.step, 3u);
  EXPECT_EQ(c.voices[0].volume, 0);
  ASSERT_EQ(s.triggerEvent(20, 1), SN_OK);
  step(s);
  EXPECT_EQ(c.step, 4u);
  EXPECT_EQ(c.voices[0].volumeTarget, -10000);
  for (int u = 0; u < 55; ++u) step(s);
  EXPECT_EQ(c.voices[0].volume, -10000);
  EXPECT_TRUE(c.running());
  // 60 updates after its step the list ends: voices stopped, the channel free.
  for (int u = 0; u < 5; ++u) step(s);
  EXPECT_FALSE(c.running());
  EXPECT_FALSE(playing(s.slotOf(3)->buffers[0]));
}

TEST_F(ChannelTest, APhraseWaitsForTheOneBefore) {
  Sondrel s(view_);
  open(s);
  ASSERT_EQ(s.triggerEvent(21, 0), SN_OK);
  const EventChannel& c = s.eventChannel(0);
  int firstEnded = -1, secondStarted = -1;
  for (int u = 0; u < 20 && c.running(); ++u) {
    step(s);
    if (firstEnded < 0 && !playing(s.slotOf(5)->buffers[0])) firstEnded = u;
    if (secondStarted < 0 && c.voices[1].active) secondStarted = u;
    if (secondStarted < 0 && c.voices[0].sampleId == 6) secondStarted = u;
  }
  // The first phrase lasts 0.3 s: six updates of rendering.
  EXPECT_NEAR(firstEnded, 5, 1);
  EXPECT_EQ(secondStarted, firstEnded + 1);
  EXPECT_FALSE(c.running());
  // The phrases play at the listener + (0, 0, 2).
  D3DVECTOR at{};
  s.slotOf(6)->buffers3D[0]->GetPosition(&at);
  EXPECT_EQ(at.z, 2.0f);
}

TEST_F(ChannelTest, AFailingStepIsReportedAndTheOtherChannelsGoOn) {
  Sondrel s(view_);
  open(s);
  ASSERT_EQ(s.triggerEvent(25, 0), SN_OK);  // plays sample 9, which no scene loaded
  ASSERT_EQ(s.triggerEvent(22, 0), SN_OK);
  EXPECT_EQ(step(s), SN_FAILED_GENERIC);
  EXPECT_EQ(s.lastResult(), SN_FAILED_GENERIC);
  // Channel 0 went past its failing step; channel 1 ran both its plays.
  EXPECT_EQ(s.eventChannel(0).step, 1u);
  EXPECT_TRUE(s.eventChannel(1).voices[1].active);
  EXPECT_EQ(step(s), SN_OK);
  EXPECT_FALSE(s.eventChannel(0).running());
}

TEST_F(ChannelTest, RepeatsPansMovesAndStops) {
  Sondrel s(view_);
  open(s);
  ASSERT_EQ(s.triggerEvent(23, 0), SN_OK);
  ASSERT_EQ(s.triggerEvent(24, 0), SN_OK);
  const EventChannel& repeat = s.eventChannel(0);
  const EventChannel& moves = s.eventChannel(1);
  std::vector<std::int32_t> waits;
  // Update 1: the 2D play, one pan step of 500 from 3000, and the 3D play.
  step(s);
  waits.push_back(repeat.wait);
  EXPECT_EQ(moves.voices[0].pan, 2500);
  EXPECT_EQ(moves.step, 3u);
  ASSERT_TRUE(moves.voices[1].active);
  // Update 2: the move over 4 updates starts and moves once; the 2D voice stops.
  step(s);
  waits.push_back(repeat.wait);
  EXPECT_FLOAT_EQ(moves.voices[1].position[0], 2.5f);
  EXPECT_EQ(moves.voices[1].movesLeft, 3);
  EXPECT_FALSE(moves.voices[0].active);
  LONG pan = 0;
  s.slotOf(2)->buffers[0]->GetPan(&pan);
  EXPECT_EQ(pan, 1500);
  EXPECT_FALSE(playing(s.slotOf(2)->buffers[0]));
  for (int u = 0; u < 3; ++u) {
    step(s);
    waits.push_back(repeat.wait);
  }
  EXPECT_FLOAT_EQ(moves.voices[1].position[0], 10.0f);
  D3DVECTOR at{};
  moves.voices[1].buffer3D->GetPosition(&at);
  EXPECT_FLOAT_EQ(at.x, 10.0f);
  step(s);  // update 6: the end, four updates after the stop step
  waits.push_back(repeat.wait);
  EXPECT_FALSE(moves.running());
  // The repeat plays every second update until a stop is asked for.
  EXPECT_EQ(waits, (std::vector<std::int32_t>{2, 1, 2, 1, 2, 1}));
  EXPECT_EQ(repeat.step, 1u);
  ASSERT_EQ(s.triggerEvent(23, 1), SN_OK);
  step(s);
  EXPECT_FALSE(repeat.running());
}

}  // namespace
