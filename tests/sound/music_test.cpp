// The music player on the offline mixer with the sample data's tracks: one
// update per 0.05 s of rendering.
#include <cstring>

#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_testhooks.h"
#include "sound/sondrel.h"
#include "tests/sound/sound_fixture.h"

namespace {

using soundtest::SoundTest;

// Empty when CM_BIN_DIR is not set, and SetUp then skips the test. The closing slash is needed
// because file names are appended directly.
std::string musicFolder() {
  const char* bin = std::getenv("CM_BIN_DIR");
  return bin ? std::string(bin) + "/Data/music/" : std::string();
}

class MusicTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // Checked before the library is set up. TearDown runs even after a skip, so shutdown must also
    // accept a library that was never initialised.
    if (musicFolder().empty() || !std::filesystem::exists(musicFolder() + "Mus_Main.wma"))
      GTEST_SKIP() << "no generated music";
    SoundConfig c = config();
    c.music = 1;
    s_.setConfig(c);
    ASSERT_TRUE(s_.init(window_));
    s_.setMusicFolder(musicFolder().c_str());
  }
  void TearDown() override {
    // The library is a member and outlives TearDown, so it is shut down here. Only then can the
    // live count show that each DirectShow object was released.
    s_.shutdown();
    EXPECT_EQ(dshowtest::LiveObjectCount(), 0u);
    dshowtest::ResetAll();
    SoundTest::TearDown();
  }
  // One update and its 0.05 s of sound.
  double step() {
    // The update comes first, so a fade step, a restart or a stop it makes is heard in the block
    // rendered after it.
    s_.update();
    return soundtest::rms(dsoundtest::Render(2205));
  }
  LONG audioVolume() {
    // DirectShow volumes run from -10000 to 0, so a 1 left by a read that fails cannot pass for a
    // volume.
    LONG v = 1;
    s_.music().audio->get_Volume(&v);
    return v;
  }
  int sourcesInGraph() {
    IEnumFilters* e = nullptr;
    s_.music().graph->EnumFilters(&e);
    IBaseFilter* f = nullptr;
    ULONG n = 0;
    int sources = 0;
    // The enumerator and each filter it hands out carry a reference. Both are released here, or
    // the live count in TearDown would not reach 0.
    while (e->Next(1, &f, &n) == S_OK && n == 1) {
      CLSID clsid{};
      f->GetClassID(&clsid);
      sources += clsid == CLSID_MediaFileSource;
      f->Release();
    }
    e->Release();
    return sources;
  }
  Sondrel s_;
};

TEST_F(MusicTest, ATrackPlaysAndTracksOutsideTheTableAreRefused) {
  // The table ends at track 15, so 16 is the first number refused.
  for (int track : {16, -1, 99}) {
    EXPECT_EQ(s_.playMusic(track, true), kSondrelTrackOutOfRange);
    EXPECT_FALSE(s_.music().trackLoaded);
  }
  // The code for a refused track has no text of its own: resultText falls back to the general one
  // and extendedInformation gives the number.
  EXPECT_STREQ(s_.resultText(), "Unknow SN error");
  EXPECT_EQ(s_.extendedInformation(), "Code 0x0000810d");
  ASSERT_EQ(s_.playMusic(13, true), SN_OK) << s_.errorReport();
  EXPECT_TRUE(s_.isMusicPlaying());
  EXPECT_GT(s_.musicDuration(), 0);
  double level = 0;
  for (int u = 0; u < 10; ++u) level = std::max(level, step());
  EXPECT_GT(level, 0.01);
  // A missing file leaves the track playing.
  s_.setMusicFolder((folderPrefix() + "nothing/").c_str());
  EXPECT_EQ(s_.playMusic(2, false), SN_FAILED_FILENOTFOUND);
  EXPECT_TRUE(s_.isMusicPlaying());
  // One source means that the failed start neither removed the playing track's filter nor left a
  // second one behind.
  EXPECT_EQ(sourcesInGraph(), 1);
}

// The length is read from the graph when it is first asked for: asked late,
// it is still the length of the track the last successful start loaded.
TEST_F(MusicTest, TheLengthAskedLateIsThatOfTheLoadedTrack) {
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  const int menu = s_.musicDuration();
  ASSERT_EQ(s_.playMusic(4, false), SN_OK);
  const int won = s_.musicDuration();
  ASSERT_GT(won, 0);
  ASSERT_NE(menu, won);
  // Track 13 is started and replaced without its length being asked for. The last case turns this
  // round: the length asked last was that of track 4, so an answer kept from then would differ
  // from menu.
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  ASSERT_EQ(s_.playMusic(4, false), SN_OK);
  EXPECT_EQ(s_.musicDuration(), won);
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  s_.setMusicFolder((folderPrefix() + "nothing/").c_str());
  EXPECT_EQ(s_.playMusic(2, false), SN_FAILED_FILENOTFOUND);
  EXPECT_EQ(s_.musicDuration(), menu);
}

TEST_F(MusicTest, AMusicFolderNamedWithLettersBeyondAsciiPlays) {
  // Covers an accented Latin letter, two CJK characters and one beyond U+FFFF, which takes two
  // units in UTF-16.
  const std::filesystem::path folder = folder_ / "M\u00fcsik \u97f3\u697d \U0001F3BE";
  std::filesystem::create_directories(folder);
  // The link bears the file name the track table asks for, so the track is found in this folder
  // without copying it.
  std::filesystem::create_symlink(musicFolder() + kMusicTrackTable[4], folder / kMusicTrackTable[4]);
  s_.setMusicFolder((folder.string() + "/").c_str());
  ASSERT_EQ(s_.playMusic(4, false), SN_OK) << s_.errorReport();
  EXPECT_GT(step(), 0.005);
}

TEST_F(MusicTest, ALoopedTrackStartsAgainAndAnUnloopedOneStops) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    ASSERT_EQ(s_.playMusic(4, loop), SN_OK);
    ASSERT_GT(s_.musicDuration(), 0);
    // Twenty updates make one second, and 40 more run two seconds past the end: a track of 3 s
    // gets 100 updates. That margin also covers a length cut to whole seconds.
    const int updates = s_.musicDuration() * 20 + 40;
    for (int u = 0; u < updates; ++u) step();
    EXPECT_EQ(s_.isMusicPlaying(), loop);
    EXPECT_EQ(step() > 0.005, loop);
  }
}

TEST_F(MusicTest, AFadeOutStopsTheTrackAtItsUpdate) {
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  s_.fadeOutMusic(19);
  // A fade ends looping, so a track that reaches its end meanwhile does not start again.
  EXPECT_FALSE(s_.music().looping);
  // An argument of 19 takes 20 off the level at each update. The volume follows it linearly: level
  // 980 gives -200, and level 600, reached at the 20th update and still audible, gives -4000.
  for (int u = 1; u <= 20; ++u) {
    step();
    ASSERT_TRUE(s_.isMusicPlaying()) << u;
    EXPECT_EQ(s_.music().fadeLevel, 1000 - 20 * u);
    EXPECT_EQ(audioVolume(), (10000 * (1000 - 20 * u)) / 1000 - 10000);
  }
  step();  // the 21st would fall below 600
  EXPECT_FALSE(s_.isMusicPlaying());
  step();
  EXPECT_EQ(step(), 0.0);
}

TEST_F(MusicTest, ACrossFadeStartsTheQueuedTrackAfterTheFade) {
  ASSERT_EQ(s_.playMusic(8, false), SN_OK);
  s_.crossFadeMusic(9, 13, true);
  // ceil(401 / 10) = 41 updates: the level passes 600 at the 41st.
  for (int u = 1; u <= 40; ++u) {
    step();
    EXPECT_EQ(s_.music().fadeLevel, 1000 - 10 * u);
  }
  step();
  EXPECT_TRUE(s_.isMusicPlaying());
  EXPECT_TRUE(s_.music().looping);
  EXPECT_FALSE(s_.music().queued);
  // The new track starts at full level and does not inherit the faded one.
  EXPECT_EQ(s_.music().fadeLevel, 1000);
  EXPECT_EQ(audioVolume(), s_.music().volumeDb);
  EXPECT_EQ(sourcesInGraph(), 1);
  // With nothing playing, a cross-fade starts its track at once.
  s_.stopMusic();
  ASSERT_EQ(s_.crossFadeMusic(9, 2, false), SN_OK);
  EXPECT_TRUE(s_.isMusicPlaying());
  EXPECT_FALSE(s_.music().fading);
  // A paused track is still there to fade from: the cross-fade waits for the resume.
  ASSERT_EQ(s_.playMusic(8, false), SN_OK);
  s_.setPaused(true);
  s_.crossFadeMusic(9, 13, true);
  EXPECT_FALSE(s_.isMusicPlaying());
  EXPECT_EQ(step(), 0.0);
  s_.setPaused(false);
  // Forty-one updates take the level past 600 as before, so track 13 with its loop flag must have
  // replaced track 8 by now.
  for (int u = 1; u <= 41; ++u) step();
  EXPECT_TRUE(s_.isMusicPlaying());
  EXPECT_TRUE(s_.music().looping);
  EXPECT_FALSE(s_.music().queued);
  // A stop during a cross-fade ends it: the queued track does not follow.
  s_.crossFadeMusic(9, 13, true);
  step();
  s_.stopMusic();
  for (int u = 0; u < 3; ++u) EXPECT_EQ(step(), 0.0) << u;
  EXPECT_FALSE(s_.isMusicPlaying());
}

TEST_F(MusicTest, VolumePauseAndStop) {
  // Nothing plays: the volume call changes nothing for the next track.
  EXPECT_EQ(s_.setMusicVolume(0.5f), SN_OK);
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  EXPECT_EQ(audioVolume(), 0);
  // Volumes above 1 are held at 1. Below that the scale is linear: 0.5 * 10000 - 10000 gives
  // -5000.
  EXPECT_EQ(s_.setMusicVolume(1.5f), SN_OK);
  EXPECT_EQ(s_.music().volume, 1.0f);
  EXPECT_EQ(s_.setMusicVolume(0.5f), SN_OK);
  EXPECT_EQ(audioVolume(), -5000);
  // Pause and resume; a stopped track stays stopped.
  s_.setPaused(true);
  EXPECT_FALSE(s_.isMusicPlaying());
  EXPECT_EQ(step(), 0.0);
  s_.setPaused(false);
  EXPECT_TRUE(s_.isMusicPlaying());
  // Stopped before the pause, so the resume must not bring the track back.
  s_.stopMusic();
  s_.setPaused(true);
  s_.setPaused(false);
  EXPECT_FALSE(s_.isMusicPlaying());
  EXPECT_EQ(step(), 0.0);
}

TEST_F(MusicTest, FailuresLeaveNoHalfMadeTrack) {
  ASSERT_EQ(s_.playMusic(13, true), SN_OK);
  dshowtest::InjectFailure("Render", E_FAIL);
  EXPECT_EQ(s_.playMusic(7, true), SN_FAILED_RENDERFILTERS);
  // Unlike a missing file, a failure while rendering comes after the old track was given up, so
  // nothing plays and no source stays in the graph.
  EXPECT_FALSE(s_.isMusicPlaying());
  EXPECT_EQ(sourcesInGraph(), 0);
  EXPECT_EQ(s_.music().newSource, nullptr);
  dshowtest::InjectFailure("Run", E_FAIL);
  EXPECT_EQ(s_.playMusic(7, true), SN_FAILED_DSHOW_MEDIACONTROL);
  EXPECT_FALSE(s_.isMusicPlaying());
  // The next start must work on the same graph, with nothing of the two failed ones in its way.
  ASSERT_EQ(s_.playMusic(7, true), SN_OK);
  EXPECT_TRUE(s_.isMusicPlaying());
  EXPECT_EQ(sourcesInGraph(), 1);
}

TEST_F(MusicTest, MusicSwitchedOffAnswersTheDefaults) {
  Sondrel off;
  SoundConfig c = config();
  c.music = 0;
  off.setConfig(c);
  ASSERT_TRUE(off.init(window_));
  EXPECT_EQ(off.musicDuration(), 10);
  EXPECT_EQ(off.playMusic(13, true), SN_OK);
  EXPECT_FALSE(off.isMusicPlaying());
}

// A music set-up that fails gives the device and the graph back.
class FailingMusic : public Sondrel {
 public:
  // Does the real set-up first and then reports failure, so a device and a graph exist that init
  // has to give back.
  SondrelResult initMusic(int) override {
    Sondrel::initMusic();
    return SN_FAILED_DSHOW_BASICAUDIO;
  }
};

TEST_F(MusicTest, AFailingMusicSetUpReleasesEverything) {
  // The fixture's own library is alive as well, so the count must return to this number and not to
  // zero.
  const std::size_t before = dsoundtest::LiveObjectCount();
  {
    FailingMusic f;
    SoundConfig c = config();
    c.music = 1;
    f.setConfig(c);
    EXPECT_FALSE(f.init(window_));
    EXPECT_EQ(f.lastResult(), SN_FAILED_DSHOW_BASICAUDIO);
    EXPECT_EQ(f.device(), nullptr);
    EXPECT_EQ(f.music().graph, nullptr);
    // Counted while the object still exists, so the release must have been done by init and not by
    // the destructor.
    EXPECT_EQ(dsoundtest::LiveObjectCount(), before);
  }
}

}  // namespace
