// The audio facade: start-up of the library, the axis swap, the volume curve,
// the music switch and 3D sounds at game positions on the offline mixer.
#include "sound/audio_facade.h"
#include "platform/dsound/eax.h"
#include "tests/sound/sound_fixture.h"

namespace {

using soundtest::SoundTest;
using soundtest::TestTables;

// Stands in for the library with its five music calls replaced, so a test can tell whether the
// facade passed a call on without needing music files. The constructors are inherited, and
// everything else runs the real Sondrel code.
class MusicCounting : public Sondrel {
 public:
  using Sondrel::Sondrel;
  int musicCalls = 0;
  // The comma operator counts the call first and then yields SN_OK, so the facade sees a success
  // each time.
  SondrelResult playMusic(int, bool) override { return ++musicCalls, SN_OK; }
  SondrelResult setMusicVolume(float) override { return ++musicCalls, SN_OK; }
  SondrelResult fadeOutMusic(int) override { return ++musicCalls, SN_OK; }
  SondrelResult crossFadeMusic(int, int, bool) override { return ++musicCalls, SN_OK; }
  SondrelResult stopMusic() override { return ++musicCalls, SN_OK; }
};

// The members are destroyed in reverse order, so the facade goes before the tables and the view
// that its library was built on.
class AudioFacadeTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    t_.sample(1);  // 3D, 1 s
    t_.sample(2, 1, false);
    t_.scene("bank.m2s", {1, 2});
    view_ = t_.finish();
    std::vector<std::uint8_t> bank;
    soundwriter::AppendRecord(bank, 1, soundtest::toneWave(22050));
    soundwriter::AppendRecord(bank, 2, soundtest::toneWave(100));
    soundtest::writeFile(folder_ / "sfx" / "bank.m2s", bank);
    // The factory reads view_ when it is called, so the tables must be finished before a test
    // calls create. It also makes the unchecked cast in library() valid.
    audio_.setLibraryFactory([this] { return std::make_unique<MusicCounting>(view_); });
  }
  void TearDown() override {
    // The facade gives up its library before the base fixture takes down its own set-up. After a
    // test that has already called destroy this is a second call, which must do no harm.
    audio_.destroy();
    SoundTest::TearDown();
  }
  // Puts the test folder in front of whatever name the facade asks for and returns 0 for success.
  // The lambda holds this, so it must not outlive the fixture.
  AudioFacade::DataPath dataPath() {
    return [this](std::string& out, std::string_view name) {
      out = folderPrefix() + std::string(name);
      return 0;
    };
  }
  // Valid only between create and destroy, since it dereferences the pointer. A check for a
  // missing library has to use audio_.library() instead.
  MusicCounting& library() { return *static_cast<MusicCounting*>(audio_.library()); }

  TestTables t_;
  SoundTables view_;
  AudioFacade audio_;
};

TEST_F(AudioFacadeTest, CreateConfiguresTheLibrary) {
  ASSERT_EQ(audio_.create(dataPath(), window_, true), 0);
  Sondrel& s = library();
  EXPECT_TRUE(s.initialised());
  SoundConfig c;
  s.getConfig(&c);
  EXPECT_EQ(c.defaultDevice, 1);
  EXPECT_EQ(c.use3D, 1);
  EXPECT_EQ(c.eax, 1);
  EXPECT_EQ(c.staticBuffers, 0);
  EXPECT_EQ(s.sfxFolder(), folderPrefix() + "sfx\\");
  EXPECT_EQ(s.musicFolder(), folderPrefix() + "music\\");
  // Reverb off: the block set at start-up.
  ASSERT_TRUE(s.reverbSet());
  // Both values are the lowest EAX allows for their property, which leaves no audible room effect.
  EXPECT_EQ(s.lastReverb().lRoom, -10000);
  EXPECT_FLOAT_EQ(s.lastReverb().flAirAbsorptionHF, -100.0f);
  EXPECT_EQ(audio_.loadScene(0), 0);  // scene 0 is not loaded through the facade
  EXPECT_EQ(s.slotsUsed(), 0);
  // SetUp adds a single scene, index 0, so index 1 is out of range and the failure comes back as
  // -1.
  EXPECT_EQ(audio_.loadScene(1), -1);
  EXPECT_EQ(audio_.destroy(), 0);
  EXPECT_EQ(audio_.library(), nullptr);
}

TEST_F(AudioFacadeTest, ACardRefusingTheEaxCallRunsWithoutEax) {
  // Must be set before create, because the refused call is made during start-up.
  dsoundtest::InjectFailure("Set", DSERR_GENERIC);
  ASSERT_EQ(audio_.create(dataPath(), window_, true), 0);
  SoundConfig c;
  library().getConfig(&c);
  EXPECT_EQ(c.eax, 0);
  EXPECT_TRUE(library().initialised());
  EXPECT_FALSE(library().eaxSupported());
  EXPECT_EQ(audio_.loadScene(0), 0);
}

TEST_F(AudioFacadeTest, WithoutAnAudioDeviceTheGameRunsSilently) {
  // Start-up must find neither route to a device: the EAX module is gone and the plain DirectSound
  // call fails.
  dsoundtest::SetEaxModuleAbsent(true);
  dsoundtest::InjectFailure("DirectSoundCreate8", DSERR_NODRIVER);
  ASSERT_EQ(audio_.create(dataPath(), window_, true), 0);
  const float p[3] = {1, 2, 3};
  // Scene 4 does not exist, yet the result is 0 and not the -1 a running library gives, so callers
  // need no special case for a silent game.
  EXPECT_EQ(audio_.loadScene(4), 0);
  EXPECT_EQ(audio_.playSoundAt(1, p), 0);
  EXPECT_EQ(audio_.update(), 0);
  EXPECT_EQ(audio_.loadStadiumAudio(3, 0, 0, 0), 0);
}

TEST_F(AudioFacadeTest, VolumeCurveAndMusicSwitch) {
  ASSERT_EQ(audio_.create(dataPath(), window_, false), 0);
  // Zero stays zero, and any other value v becomes 0.7 + 0.3v: 0.5 gives 0.85 and 0.001 already
  // gives 0.7003. The library's scale is linear in hundredths of a decibel, so 0.7 is already
  // -3000.
  const float curve[][2] = {{0.0f, 0.0f}, {0.001f, 0.7003f}, {0.5f, 0.85f}, {1.0f, 1.0f}};
  for (const auto& c : curve) {
    EXPECT_EQ(audio_.setEffectsVolume(c[0]), 0);
    EXPECT_NEAR(library().sfxVolume(), c[1], 1e-5) << c[0];
    EXPECT_NEAR(AudioFacade::volumeCurve(c[0]), c[1], 1e-5);
  }
  // Music calls pass only while the switch is on.
  std::uint8_t musicSwitch = 1;
  audio_.bindMusicSwitch(&musicSwitch);
  const int before = library().musicCalls;  // create set the music volume
  audio_.playMusic(13, true);
  audio_.setMusicVolume(0.5f);
  audio_.fadeOutMusic(9);
  audio_.crossFadeMusic(9, 2, false);
  audio_.stopMusic();
  EXPECT_EQ(library().musicCalls, before + 5);
  // The facade holds the address, not the value, so this write takes effect without binding again.
  musicSwitch = 0;
  // A blocked call still returns 0, so only the unchanged count shows that nothing reached the
  // library.
  EXPECT_EQ(audio_.playMusic(13, true), 0);
  EXPECT_EQ(audio_.setMusicVolume(0.5f), 0);
  EXPECT_EQ(audio_.fadeOutMusic(9), 0);
  EXPECT_EQ(audio_.crossFadeMusic(9, 2, false), 0);
  EXPECT_EQ(audio_.stopMusic(), 0);
  EXPECT_EQ(library().musicCalls, before + 5);
  // Pause reaches the director too.
  EXPECT_EQ(audio_.setPaused(true), 0);
  EXPECT_TRUE(audio_.director().paused());
  // The curve loop left the effects volume at 1, so the zero here comes from the pause.
  EXPECT_EQ(library().effectiveSfxVolume(), 0.0f);
}

TEST_F(AudioFacadeTest, GamePositionsBecomeSoundPositions) {
  ASSERT_EQ(audio_.create(dataPath(), window_, false), 0);
  ASSERT_EQ(audio_.loadScene(0), 0);
  ASSERT_EQ(library().loadScene(0), SN_OK) << library().errorReport();
  audio_.setEffectsVolume(1.0f);
  // Sound x is -z / 100, y is y / 100 and z is -x / 100, so (100, 50, -200) becomes (2, 0.5, -1).
  const float game[3] = {100, 50, -200};
  ASSERT_EQ(audio_.playSoundAt(1, game), 0);
  D3DVECTOR at{};
  library().slotOf(1)->buffers3D[0]->GetPosition(&at);
  EXPECT_FLOAT_EQ(at.x, 2.0f);
  EXPECT_FLOAT_EQ(at.y, 0.5f);
  EXPECT_FLOAT_EQ(at.z, -1.0f);
  // A scale above 1 plays at full volume.
  ASSERT_EQ(audio_.playSoundAtScaled(1, game, 1.5f), 0);
  // Starts at a value the test does not expect, so a GetVolume that wrote nothing would not pass
  // as full volume.
  LONG volume = -1;
  library().slotOf(1)->buffers[0]->GetVolume(&volume);
  EXPECT_EQ(volume, 0);
  ASSERT_EQ(audio_.playSoundAtScaled(1, game, 0.5f), 0);
  library().slotOf(1)->buffers[0]->GetVolume(&volume);
  // 0.5 x 10000 - 10000, in hundredths of a decibel.
  EXPECT_EQ(volume, -5000);
  // Loops take game positions too.
  int channel = -1;
  ASSERT_EQ(audio_.playLoop(1, &channel, 300, 0, 400, 1.0f), 0);
  library().loopChannel(channel).buffer3D->GetPosition(&at);
  EXPECT_FLOAT_EQ(at.x, -4.0f);
  EXPECT_FLOAT_EQ(at.z, -3.0f);
  // The new position goes through the same swap: game z 100 becomes sound x -1.
  ASSERT_EQ(audio_.updateLoop(channel, 0, 0, 100, 1.0f, 1.0f), 0);
  library().loopChannel(channel).buffer3D->GetPosition(&at);
  EXPECT_FLOAT_EQ(at.x, -1.0f);
  EXPECT_EQ(audio_.stopLoop(channel), 0);
}

TEST_F(AudioFacadeTest, ListenerSidesAndA3DSoundAtAGamePosition) {
  ASSERT_EQ(audio_.create(dataPath(), window_, false), 0);
  ASSERT_EQ(library().loadScene(0), SN_OK);
  audio_.setEffectsVolume(1.0f);
  audio_.setListenerSide(true);
  EXPECT_EQ(library().listenerPosition(), (std::array<float, 3>{0, 1, -20}));
  EXPECT_FLOAT_EQ(library().rolloffFactor(), 0.04f);
  audio_.setListenerSide(false);  // at (0, 1, 20) facing (0, 0, -1)
  EXPECT_EQ(library().listenerPosition(), (std::array<float, 3>{0, 1, 20}));
  IDirectSoundBuffer* b = library().slotOf(1)->buffers[0];
  // Game height 100 is sound height 1, level with the listener. The short render lets the mixer
  // work out the voice's gains before they are read.
  auto gains = [&](float gx, float gz) {
    const float game[3] = {gx, 100, gz};
    EXPECT_EQ(audio_.playSoundAt(1, game), 0);
    dsoundtest::Render(64);
    return dsoundtest::ReadVoice(b);
  };
  // Facing -z, a sound at smaller sound x is on the right: game z 1000 is sound x -10.
  const dsoundtest::VoiceMix right = gains(-2000, 1000);
  const dsoundtest::VoiceMix left = gains(-2000, -1000);
  EXPECT_TRUE(right.playing);
  EXPECT_GT(right.right, right.left);
  EXPECT_GT(left.left, left.right);
  // The two sounds sit at (-10, 1, 20) and (10, 1, 20), mirrored about the listener at 10 units,
  // so the gains must mirror too.
  EXPECT_NEAR(right.right, left.left, 1e-3);
  // Farther away is quieter.
  const dsoundtest::VoiceMix near = gains(-1900, 0);
  // Game x -1900 is sound z 19, one unit ahead of the listener, while 6000 is z -60, 80 units
  // ahead.
  const dsoundtest::VoiceMix far = gains(6000, 0);
  EXPECT_GT(near.left + near.right, far.left + far.right);
  EXPECT_GT(far.left + far.right, 0.0f);
  audio_.resetListener();
  EXPECT_EQ(library().listenerPosition(), (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
