// The sound library on the offline mixer: opening the device or going silent,
// loading scenes from banks into slots, and the codes of broken banks.
#include <cstring>
#include <set>

#include "sound/sondrel.h"
#include "tests/sound/sound_fixture.h"

namespace {

using soundtest::SoundTest;
using soundtest::TestTables;

class SondrelTest : public SoundTest {
 protected:
  // An initialised library reading banks from `folder`.
  void open(Sondrel& s, const std::string& folder) {
    s.setConfig(config());
    ASSERT_TRUE(s.init(window_));
    // Without this the library looks for a loose file per sample, such as s1.wav, instead of one
    // bank per scene.
    s.setUseSceneBanks(true);
    s.setSfxFolder(folder.c_str());
  }
};

TEST_F(SondrelTest, OpensTheDeviceAndPlaysASampleFromEveryScene) {
  if (!soundtest::haveGeneratedBanks()) GTEST_SKIP() << "no generated data";
  Sondrel s;
  s.setConfig(config());
  ASSERT_TRUE(s.init(window_));
  ASSERT_TRUE(s.initialised());
  EXPECT_NE(s.device(), nullptr);
  EXPECT_TRUE(s.eaxSupported());
  EXPECT_EQ(s.status().eaxDevice, 1);
  s.setUseSceneBanks(true);
  s.setSfxFolder(soundtest::generatedSfx().c_str());
  s.setSfxVolume(1.0f);
  const SoundTables& tables = ShippedSoundTables();
  for (int scene = 0; scene < kSceneCount; ++scene) {
    SCOPED_TRACE(tables.scenes[scene].bank);
    ASSERT_EQ(s.loadScene(scene), SN_OK) << s.errorReport();
    // The id that ends a list also stands for "no sample found yet", as it can never be an entry's
    // own id here.
    std::uint32_t played = kEffectEndId;
    for (const ArenaEntry& e : tables.scenes[scene].list) {
      if (e.id == kEffectEndId) break;
      const EffectRow* row = FindEffectRow(tables.effects, e.id);
      const SampleSlot* slot = s.slotOf(e.id);
      ASSERT_NE(slot, nullptr);
      EXPECT_TRUE(slot->loaded);
      EXPECT_EQ(slot->event != 0, row->event != 0);
      // An event only refers to samples, so its slot has no buffers to check.
      if (row->event) continue;
      // Every duplicate made, with its 3D interface for 3D rows.
      for (int j = 0; j < row->duplicates; ++j) {
        EXPECT_NE(slot->buffers[j], nullptr);
        EXPECT_EQ(slot->buffers3D[j] != nullptr, row->is3D != 0);
      }
      if (played == kEffectEndId) played = e.id;
    }
    // A scene made up of events alone has no sample to play. This also passes over its unload, so
    // its slots go with those of the next scene unloaded.
    if (played == kEffectEndId) continue;
    ASSERT_EQ(s.playSound(played), SN_OK);
    EXPECT_GT(soundtest::rms(dsoundtest::Render(2205)), 0.005) << "id " << played;
    ASSERT_EQ(s.unloadScenes(), SN_OK);
    EXPECT_EQ(s.slotsUsed(), 0);
    EXPECT_EQ(s.loadedBytes(), 0u);
    EXPECT_EQ(s.slotOf(played), nullptr);
  }
  EXPECT_EQ(s.shutdown(), SN_OK);
  EXPECT_FALSE(s.initialised());
}

TEST_F(SondrelTest, ScenesOfOneMatchTakeMoreThan192Slots) {
  if (!soundtest::haveGeneratedBanks()) GTEST_SKIP() << "no generated data";
  Sondrel s;
  open(s, soundtest::generatedSfx());
  // City and birds, carpet, an umpire, general, line judges, an audience and four voices.
  for (int scene : {2, 8, 0, 16, 5, 42, 44, 17, 18, 21, 22}) ASSERT_EQ(s.loadScene(scene), SN_OK) << scene;
  // The eleven scenes need 194 slots together, two more than 192, so a table of 192 would be too
  // small for one match.
  EXPECT_EQ(s.slotsUsed(), 194);
  ASSERT_NE(s.slotOf(0x1F5), nullptr);  // the last scene's grunts
  EXPECT_TRUE(s.slotOf(0x1F5)->loaded);
  EXPECT_EQ(s.playSound(0x1F5), SN_OK);
}

TEST_F(SondrelTest, LoadingASceneAgainSkipsEveryEntryButTakesItsSlots) {
  if (!soundtest::haveGeneratedBanks()) GTEST_SKIP() << "no generated data";
  Sondrel s;
  open(s, soundtest::generatedSfx());
  ASSERT_EQ(s.loadScene(1), SN_OK);
  const std::uint32_t bytes = s.loadedBytes();
  ASSERT_EQ(s.loadScene(1), SN_OK);
  // Scene 1 has nine entries, so loading it twice takes 18 slots although the second time adds no
  // bytes. Scene 2 then adds 15 and makes 33.
  EXPECT_EQ(s.slotsUsed(), 18);
  EXPECT_EQ(s.loadedBytes(), bytes);
  // The carpet scene's gravel ball sounds, last in its list, are already loaded.
  ASSERT_EQ(s.loadScene(2), SN_OK);
  EXPECT_EQ(s.slotsUsed(), 33);
  // An id that occurs in several slots is found in the one that loaded it, here the very first.
  EXPECT_EQ(s.slotOf(0x03), &s.slots()[0]);
}

// Device creation failing at each step the layer can refuse: sound goes off,
// init still succeeds, the failing code stays, and nothing made is kept.
TEST_F(SondrelTest, WithoutADeviceTheLibraryGoesSilent) {
  struct Case {
    const char* call;
    // The first calls, as many as skip says, go through; the next ones, as many as count says,
    // fail.
    int count, skip;
    SondrelResult expected;
  };
  const Case cases[] = {
      {"DirectSoundCreate8", 1, 0, SN_FAILED_CREATEDIRECTSOUNDOBJ},
      {"CreateSoundBuffer", 1, 0, SN_FAILED_CREATEPRIMARYBUFFER},  // the second try, in software
      {"SetFormat", 1, 0, SN_FAILED_SETFORMATPRIMARY},
      {"CreateSoundBuffer", 1, 1, SN_FAILED_CREATEDSBDUMMY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    dsoundtest::ClearFailures();
    // The primary buffer is tried in hardware and then in software, so its code appears only when
    // both tries fail. With a skip of 1 the primary buffer is made and the failure hits the dummy
    // buffer instead.
    if (std::strcmp(c.call, "CreateSoundBuffer") == 0 && c.skip == 0)
      dsoundtest::InjectFailure("PrimaryHardware", DSERR_GENERIC);
    dsoundtest::InjectFailure(c.call, DSERR_GENERIC, c.count, c.skip);
    // Without the EAX library the device comes from DirectSoundCreate8.
    dsoundtest::SetEaxModuleAbsent(c.expected == SN_FAILED_CREATEDIRECTSOUNDOBJ);
    Sondrel s;
    s.setConfig(config());
    EXPECT_TRUE(s.init(window_));
    EXPECT_EQ(s.lastResult(), c.expected);
    EXPECT_EQ(dsoundtest::LiveObjectCount(), baseObjects_);
    SoundConfig after;
    s.getConfig(&after);
    // The library clears its own switches for sound and music, and the calls below then do
    // nothing.
    EXPECT_EQ(after.enabled, 0);
    EXPECT_EQ(after.music, 0);
    // Everything later answers success and does nothing.
    int channel = 7;
    EXPECT_EQ(s.loadScene(0), SN_OK);
    EXPECT_EQ(s.playSound(0x27), SN_OK);
    EXPECT_EQ(s.playSoundAt(0x27, 1, 2, 3), SN_OK);
    EXPECT_EQ(s.playLoop(0x108, &channel, 0, 0, 0, 1), SN_OK);
    EXPECT_EQ(channel, 7);
    EXPECT_EQ(s.triggerEvent(0x300, 0), SN_OK);
    EXPECT_EQ(s.update(), SN_OK);
    EXPECT_EQ(s.playMusic(3, true), SN_OK);
    EXPECT_EQ(s.musicDuration(), 10);
    EXPECT_EQ(s.getReverbProperties(), nullptr);
    EXPECT_EQ(s.deviceName(0), nullptr);
    EXPECT_EQ(s.shutdown(), SN_OK);
  }
}

TEST_F(SondrelTest, FallbacksWhenHardwareOrEaxIsMissing) {
  {
    // With hardware refused, init takes a software primary buffer, and the status tells which kind
    // it got.
    dsoundtest::InjectFailure("PrimaryHardware", DSERR_GENERIC);
    Sondrel s;
    s.setConfig(config());
    ASSERT_TRUE(s.init(window_));
    EXPECT_TRUE(s.initialised());
    EXPECT_EQ(s.status().primaryInHardware, 0);
  }
  {
    dsoundtest::ClearFailures();
    // Without the EAX module the device is made the plain way. It still gets a hardware primary
    // buffer.
    dsoundtest::SetEaxModuleAbsent(true);
    Sondrel s;
    s.setConfig(config());
    ASSERT_TRUE(s.init(window_));
    EXPECT_EQ(s.status().eaxDevice, 0);
    EXPECT_EQ(s.status().primaryInHardware, 1);
    EXPECT_TRUE(s.eaxSupported());  // decided by the property query alone
    dsoundtest::SetEaxModuleAbsent(false);
  }
  {
    dsoundtest::InjectFailure("QuerySupport", E_PROP_SET_UNSUPPORTED);
    Sondrel s;
    s.setConfig(config());
    // Counted before init, so after the shutdown the number must be back here even though the
    // dummy buffer was given up early.
    const std::size_t before = dsoundtest::LiveObjectCount();
    ASSERT_TRUE(s.init(window_));
    EXPECT_FALSE(s.eaxSupported());
    // The dummy buffer and its interfaces went again; reverb calls do nothing.
    EXPECT_EQ(s.setReverbProperties(ReverbProperties{}), SN_OK);
    EXPECT_FALSE(s.reverbSet());
    EXPECT_EQ(s.getReverbProperties(), nullptr);
    s.shutdown();
    EXPECT_EQ(dsoundtest::LiveObjectCount(), before);
  }
}

TEST_F(SondrelTest, WithSoundSwitchedOffNothingTouchesTheDevice) {
  Sondrel s;
  SoundConfig c = config();
  c.enabled = 0;
  s.setConfig(c);
  EXPECT_TRUE(s.init(window_));
  EXPECT_EQ(dsoundtest::LiveObjectCount(), baseObjects_);
  EXPECT_FALSE(s.initialised());
  EXPECT_EQ(s.loadScene(99), SN_OK);
  // With sound off, calls answer success without doing their work, so the null pointers here are
  // no error.
  EXPECT_EQ(s.play3DSound(1, 0, 0, 0, 0, nullptr, nullptr), SN_OK);
  EXPECT_EQ(s.setMusicVolume(0.5f), SN_OK);
  EXPECT_EQ(s.evaluateCaps(), SN_OK);
}

// With SDL unable to open any output, the layer refuses the device.
TEST_F(SondrelTest, AnAudioDriverThatRefusesGivesASilentLibrary) {
  // The offline mixer would give a device whatever the driver, so it is switched off. SDL's audio
  // is closed next so that it is opened afresh under the variable set below.
  dsoundtest::UseOfflineMixer(false);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  const char* old = std::getenv("SDL_AUDIODRIVER");
  // Copied at once, because setenv may invalidate the pointer getenv returned. After that the
  // pointer only tells whether the variable was set.
  const std::string saved = old ? old : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  Sondrel s;
  s.setConfig(config());
  EXPECT_TRUE(s.init(window_));
  EXPECT_EQ(s.lastResult(), SN_FAILED_CREATEDIRECTSOUNDOBJ);
  EXPECT_EQ(s.playSound(3), SN_OK);
  if (old)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  // Closed again, so that the next opening goes by the restored variable.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST_F(SondrelTest, CapabilitiesDevicesVolumesAndTexts) {
  Sondrel s;
  s.setConfig(config());
  // Before init an enabled library reports an error here; one switched off answers success
  // instead.
  EXPECT_EQ(s.evaluateCaps(), SN_FAILED_NOTINITIALIZED);
  ASSERT_TRUE(s.init(window_));
  EXPECT_EQ(s.evaluateCaps(), SN_OK);
  EXPECT_EQ(s.readCaps(), SN_OK);
  // DirectSound requires the structure's size to be filled in before it writes the capabilities.
  EXPECT_EQ(s.caps()->dwSize, sizeof(DSCAPS));

  int count = 0;
  ASSERT_EQ(s.enumerateDevices(&count), SN_OK);
  ASSERT_GE(count, 1);
  EXPECT_STREQ(s.deviceName(0), "Primary Sound Driver");
  // Indexes run from 0 to count - 1, so count itself is the first one without a name.
  EXPECT_EQ(s.deviceName(count), nullptr);
  EXPECT_EQ(s.deviceName(-1), nullptr);
  SoundConfig before, after;
  s.getConfig(&before);
  // Neither index names a device, so both calls must leave the chosen one in the configuration.
  s.selectDevice(-1);
  s.selectDevice(count);
  s.getConfig(&after);
  EXPECT_EQ(after.device, before.device);

  // The same linear scale as for music: 0.5 * 10000 - 10000 gives -5000.
  s.setSfxVolume(0.5f);
  EXPECT_EQ(s.sfxVolumeDb(), -5000);
  s.setPaused(true);
  // A pause silences the effective volume only. The set volume is kept, so exactly 0.5 is back
  // after the resume.
  EXPECT_EQ(s.effectiveSfxVolume(), 0.0f);
  s.setPaused(false);
  EXPECT_EQ(s.effectiveSfxVolume(), 0.5f);

  EXPECT_EQ(s.version(), 0x30000);
  s.update();
  const std::string report = s.errorReport();
  EXPECT_EQ(report, "Sondrel error code\t\t: SN_OK\nDirect sound errorcode\t: DXErr8 Not implemented!");
  EXPECT_STREQ(s.fileResultText(), "SN_FILE_OK");

  // Long folders and file names are cut to their room.
  const std::string longName(600, 'x');
  s.setSfxFolder(longName.c_str());
  EXPECT_EQ(s.sfxFolder().size(), 269u);
  s.setUseSceneBanks(true);
  // No such folder exists, so the load fails; what counts is the name it put together.
  EXPECT_NE(s.loadScene(0), SN_OK);
  // 269 characters of folder and 10 of "scene1.m2s" make 279, so the file name needs more room
  // than the folder.
  EXPECT_EQ(s.currentFileName().size(), 269u + std::strlen("scene1.m2s"));
  // The report names the file, whose path alone is longer than 256 characters, so the report has
  // to be cut as well.
  EXPECT_LT(std::strlen(s.errorReport()), 256u);
}

TEST_F(SondrelTest, ReverbIsSetAndReadBack) {
  Sondrel s;
  s.setConfig(config());
  ASSERT_TRUE(s.init(window_));
  ReverbProperties block{-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0, 7.5f, 1.0f, -5.0f, 0x3F};
  ASSERT_EQ(s.setReverbProperties(block), SN_OK);
  EXPECT_TRUE(s.reverbSet());
  // The block goes in with flags 0x3F, but the library keeps it with flags 0.
  EXPECT_EQ(s.lastReverb().dwFlags, 0u);
  const ReverbProperties* back = s.getReverbProperties();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->lRoom, -1000);
  EXPECT_FLOAT_EQ(back->flDecayTime, 1.49f);
  ASSERT_EQ(s.disableReverb(), SN_OK);
  // Reverb is switched off by setting the room level to -10000, the lowest EAX allows, and not by
  // removing the property.
  EXPECT_EQ(s.getReverbProperties()->lRoom, -10000);
  dsoundtest::InjectFailure("Set", DSERR_GENERIC);
  EXPECT_EQ(s.setReverbProperties(block), SN_FAILED_SETENVIRONMENT);
}

// ---- broken banks and WAVE files

class BrokenBankTest : public SoundTest {
 protected:
  // Scene 0: samples 1 (3D), 2 (2D) and 3 (3D, two duplicates), event 4, in that order.
  void SetUp() override {
    SoundTest::SetUp();
    tables_.sample(1);
    tables_.sample(2, 1, false);
    tables_.sample(3, 2);
    // An event row needs a list closed by kEventEnd. A row with an empty list is refused at load,
    // as a later test shows.
    tables_.event(4, {{kEventPlay3D, 0, 1, 0, 0, 0, 0}, {kEventEnd, 0, 0, 0, 0, 0, 0}});
    tables_.scene("bank.m2s", {1, 2, 3, 4});
    view_ = tables_.finish();
  }
  void open(Sondrel& s) {
    s.setConfig(config());
    ASSERT_TRUE(s.init(window_));
    s.setUseSceneBanks(true);
    s.setSfxFolder(folderPrefix().c_str());
  }
  // Pairs waves with ids by position, so there must be at least as many ids as waves. Giving fewer
  // than three waves makes a bank that ends before the scene's list does.
  std::vector<std::uint8_t> bankOf(const std::vector<std::vector<std::uint8_t>>& waves,
                                   std::vector<std::uint32_t> ids = {1, 2, 3}) {
    std::vector<std::uint8_t> bank;
    for (std::size_t i = 0; i < waves.size(); ++i) soundwriter::AppendRecord(bank, ids[i], waves[i]);
    return bank;
  }
  TestTables tables_;
  SoundTables view_;
};

TEST_F(BrokenBankTest, BrokenBanksAndWavesGiveTheirCodes) {
  using W = std::vector<std::uint8_t>;
  const W good = soundtest::toneWave(500);
  // Marks the samples as format 2; the loader takes only PCM, which is 1.
  W adpcm = good;
  soundwriter::PutU16(adpcm, soundwriter::kFormatTagOffset, 2);
  W noRiff = good;
  noRiff[0] = 'X';
  W noData = good;
  noData[soundwriter::kDataMarkOffset] = 'x';
  W trailing = good;  // another chunk after "data"
  for (char c : std::string("LIST\4\0\0\0abcd")) trailing.push_back(static_cast<std::uint8_t>(c));
  soundwriter::WaveFormat stereoFormat;
  // DirectSound makes 3D buffers from mono data only, and the scene's first entry is a 3D row.
  // This WAVE is therefore well formed but gets no buffer.
  stereoFormat.channels = 2;
  const W stereo = soundtest::toneWave(500, 8000, stereoFormat);
  // In a 44-byte header the format fields fill bytes 20 to 35, so a cut at 30 ends inside them.
  const W cutFmt(good.begin(), good.begin() + 30);
  W oversized = good;  // claims 100 MB of samples
  // The size field follows the four letters of the "data" mark, hence the + 4.
  soundwriter::PutU32(oversized, soundwriter::kDataMarkOffset + 4, 100u << 20);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> bank;
    // The broad code: a file error or a parse error. Of the two finer codes below, the one for the
    // other area stays at its OK value, so a caller can tell where the load broke off.
    SondrelResult last;
    SondrelFileResult file;
    SondrelParseResult parse;
    int loadedBefore;  // entries loaded ahead of the failing one
  };
  std::vector<std::uint8_t> shortHeader = bankOf({good});
  // One whole record, then three bytes of the next one's 8-byte header.
  shortHeader.insert(shortHeader.end(), {2, 0, 0});
  std::vector<std::uint8_t> shortData = bankOf({good, good});
  // The second record's header still gives the full size, so the bank ends 10 bytes too early.
  shortData.resize(shortData.size() - 10);
  const Case cases[] = {
      {"an empty bank", {}, SN_FAILED_FILEERROR, SN_FILE_FAILED_READ, SN_PARSE_OK, 0},
      {"a record header cut short", shortHeader, SN_FAILED_FILEERROR, SN_FILE_FAILED_READ, SN_PARSE_OK, 1},
      {"a record's data cut short", shortData, SN_FAILED_FILEERROR, SN_FILE_FAILED_READ, SN_PARSE_OK, 1},
      {"the wrong id", bankOf({good, good}, {1, 3}), SN_FAILED_FILEERROR, SN_FILE_FAILED_STREAMID_MISMATCH, SN_PARSE_OK,
       1},
      {"no RIFF", bankOf({noRiff}), SN_FAILED_PARSEERROR, SN_FILE_OK, SN_PARSE_FAILED_NORIFFMARK, 0},
      {"format tag 2", bankOf({good, adpcm}), SN_FAILED_PARSEERROR, SN_FILE_OK, SN_PARSE_FAILED_NOTPCMWAVEDATA, 1},
      {"fmt fields past the record", bankOf({cutFmt}), SN_FAILED_PARSEERROR, SN_FILE_OK, SN_PARSE_FAILED_NOfmtMARK, 0},
      {"no data chunk", bankOf({noData}), SN_FAILED_PARSEERROR, SN_FILE_OK, kSondrelParseNoDataChunk, 0},
      {"a data size beyond the record", bankOf({oversized}), SN_FAILED_PARSEERROR, SN_FILE_OK,
       SN_PARSE_FAILED_UPLOADSIZEMISMATCH, 0},
      {"a chunk after the data", bankOf({trailing}), SN_FAILED_PARSEERROR, SN_FILE_OK,
       SN_PARSE_FAILED_UPLOADSIZEMISMATCH, 0},
      {"stereo for a 3D row", bankOf({stereo}), SN_FAILED_PARSEERROR, SN_FILE_OK, SN_PARSE_FAILED_DIRECTSOUNDBUFFER, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    soundtest::writeFile(folder_ / "bank.m2s", c.bank);
    Sondrel s(view_);
    open(s);
    // loadScene gives only a general failure for a broken bank. The reason has to be read from the
    // three result calls below.
    EXPECT_EQ(s.loadScene(0), SN_FAILED_GENERIC);
    EXPECT_EQ(s.lastResult(), c.last);
    EXPECT_EQ(s.lastFileResult(), c.file);
    EXPECT_EQ(s.lastParseResult(), c.parse);
    EXPECT_FALSE(s.extendedInformation().empty());
    EXPECT_NE(std::string(s.errorReport()).find("Filename\t\t\t: " + folderPrefix() + "bank.m2s"), std::string::npos)
        << s.errorReport();
    // The failed entry keeps nothing; the list's slots are all taken.
    EXPECT_EQ(s.slotsUsed(), 4);
    // Ids equal the position in the list plus one, so with one entry loaded the failing id is 2.
    const std::uint32_t failedId = c.loadedBefore == 0 ? 1 : c.loadedBefore == 1 ? 2 : 3;
    EXPECT_EQ(s.slotOf(failedId), nullptr);
    for (std::uint32_t id = 1; id <= static_cast<std::uint32_t>(c.loadedBefore); ++id) {
      ASSERT_NE(s.slotOf(id), nullptr);
      EXPECT_NE(s.slotOf(id)->buffers[0], nullptr);
    }
    // The load stops at the first failure, so the event at the end of the list is not reached.
    EXPECT_EQ(s.slotOf(4), nullptr);
    // Only sample bytes are counted, without the 44-byte header of each WAVE.
    EXPECT_EQ(s.loadedBytes(), (good.size() - 44) * c.loadedBefore);
    // A later scene load takes slots after the whole list.
    soundtest::writeFile(folder_ / "bank.m2s", bankOf({good, good, good}));
    // After an unload the same library must load the repaired bank, so a failure leaves nothing
    // that blocks the next try.
    EXPECT_EQ(s.unloadScenes(), SN_OK);
    EXPECT_EQ(s.loadScene(0), SN_OK);
  }
}

// A record whose header and WAVE header claim 256 MB in a bank that holds
// one upload's worth: it fails as a short read before any buffer is made.
TEST_F(BrokenBankTest, ARecordClaimingMoreThanTheBankHoldsSizesNoBuffer) {
  std::vector<std::uint8_t> bank = bankOf({soundtest::toneWave(kLoadBufferSize)});
  // The record's size sits after its 4-byte id. The data size claimed in the WAVE below is 3,840
  // bytes smaller, so it fits inside the claimed record, and only the real length of the bank can
  // give the claim away.
  soundwriter::PutU32(bank, 4, 0x0FFFFF00u);
  soundwriter::PutU32(bank, 8 + soundwriter::kDataMarkOffset + 4, 0x0FFFF000u);
  soundtest::writeFile(folder_ / "bank.m2s", bank);
  Sondrel s(view_);
  open(s);
  // A buffer made from the claim would fail its creation here and say so.
  dsoundtest::InjectFailure("CreateSoundBuffer", DSERR_OUTOFMEMORY, 10);
  EXPECT_EQ(s.loadScene(0), SN_FAILED_GENERIC);
  EXPECT_EQ(s.lastFileResult(), SN_FILE_FAILED_READ);
  // A parse code that is still OK, together with the file code, shows that the short read is
  // reported and not a failed buffer.
  EXPECT_EQ(s.lastParseResult(), SN_PARSE_OK);
  EXPECT_EQ(s.slotOf(1), nullptr);
}

TEST_F(BrokenBankTest, TableAndFileFailuresOfALoad) {
  Sondrel s(view_);
  open(s);
  // No bank file.
  EXPECT_EQ(s.loadScene(0), SN_FAILED_GENERIC);
  EXPECT_EQ(s.lastResult(), SN_FAILED_FILEERROR);
  EXPECT_EQ(s.lastFileResult(), SN_FILE_FAILED_OPEN);
  // The bank is opened before slots are handed out, so a missing file takes none. A bank that
  // breaks off later leaves its whole list's slots taken.
  EXPECT_EQ(s.slotsUsed(), 0);
  EXPECT_EQ(s.loadScene(5), SN_FAILED_GENERIC);  // no such scene
  EXPECT_EQ(s.loadScene(-1), SN_FAILED_GENERIC);

  // An id the table lacks, and an event row without a list.
  TestTables t;
  t.sample(1);
  t.event(4, {});
  // The three scenes share one bank file; only their lists are at odds with the table.
  t.scene("bank.m2s", {1, 9});
  t.scene("bank.m2s", {4});
  t.scene("bank.m2s", {1, 1});
  const SoundTables view = t.finish();
  std::vector<std::uint8_t> bank;
  soundwriter::AppendRecord(bank, 1, soundtest::toneWave(100));
  soundtest::writeFile(folder_ / "bank.m2s", bank);
  Sondrel u(view);
  open(u);
  // Errors in the tables come back as their own codes, unlike broken files, which give
  // SN_FAILED_GENERIC.
  EXPECT_EQ(u.loadScene(0), SN_FAILED_SAMPLEDOESNOTEXIST);
  EXPECT_EQ(u.extendedInformation(), "Refered to sampleID: 0x0009 at index 1 in arena list.");
  EXPECT_EQ(u.loadScene(1), SN_FAILED_MISSINGPOINTERTOEVENTLIST);
  EXPECT_EQ(u.extendedInformation(), "Arena list entry at index 0 needs a pointer to an event list.");
  EXPECT_EQ(u.slotOf(4), nullptr);
  EXPECT_EQ(u.loadScene(2), SN_FAILED_DUPLICATEINSCENELIST);
  // The first list takes two slots and the second one takes one. That makes three, so the list
  // with a duplicate was refused before it took any.
  EXPECT_EQ(u.slotsUsed(), 3);
}

TEST_F(BrokenBankTest, ChunkedUploadsKeepEveryByte) {
  // Files of 8,192 bytes (one chunk), 8,193 (a chunk and one byte) and 20,000.
  for (std::size_t fileBytes : {8192u, 8193u, 20000u}) {
    SCOPED_TRACE(fileBytes);
    // The sizes count the whole file, so the samples are 44 bytes fewer: 8,148 for a file of
    // 8,192.
    std::vector<std::uint8_t> data(fileBytes - soundwriter::kWaveHeaderSize);
    // Neighbouring bytes differ by 7, so data shifted by a byte or a stretch left at zero shows in
    // the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    soundwriter::WaveFormat bytes;  // 8-bit, so that any length is whole samples
    bytes.bitsPerSample = 8;
    const std::vector<std::uint8_t> wave = soundwriter::Wave(data, bytes);
    ASSERT_EQ(wave.size(), fileBytes);
    std::vector<std::uint8_t> bank;
    soundwriter::AppendRecord(bank, 1, wave);
    // The scene also lists samples 2 and 3, so the bank needs their records for the load to
    // succeed.
    soundwriter::AppendRecord(bank, 2, soundtest::toneWave(10));
    soundwriter::AppendRecord(bank, 3, soundtest::toneWave(10));
    soundtest::writeFile(folder_ / "bank.m2s", bank);
    Sondrel s(view_);
    open(s);
    ASSERT_EQ(s.loadScene(0), SN_OK) << s.errorReport();
    IDirectSoundBuffer* b = s.slotOf(1)->buffers[0];
    void* p1;
    void* p2;
    DWORD n1, n2;
    // DSBLOCK_ENTIREBUFFER overrides the length of 0. A lock of the whole buffer from offset 0
    // does not wrap, so all the data lies in the first part and one comparison covers it.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(std::memcmp(p1, wave.data() + 44, fileBytes - 44), 0);
    b->Unlock(p1, n1, p2, n2);
  }
}

TEST_F(BrokenBankTest, LooseFilesLoadOneWaveEach) {
  Sondrel s(view_);
  // The open helper is not used here, because it switches scene banks on. Without them the names
  // are built from the ids: s1.wav, s2.wav, s3.wav.
  s.setConfig(config());
  ASSERT_TRUE(s.init(window_));
  s.setSfxFolder(folderPrefix().c_str());
  soundtest::writeFile(folder_ / "s1.wav", soundtest::toneWave(100));
  soundtest::writeFile(folder_ / "s2.wav", soundtest::toneWave(100));
  EXPECT_EQ(s.loadScene(0), SN_FAILED_GENERIC);  // s3.wav is missing
  EXPECT_EQ(s.lastFileResult(), SN_FILE_FAILED_OPEN);
  EXPECT_EQ(s.currentFileName(), folderPrefix() + "s3.wav");
  // Samples loaded before the missing file stay available until the scenes are unloaded.
  EXPECT_NE(s.slotOf(2), nullptr);
  s.unloadScenes();
  // Written in capitals while the library asks for s3.wav, so the lookup must ignore case even
  // where the file system does not.
  soundtest::writeFile(folder_ / "S3.WAV", soundtest::toneWave(100));
  EXPECT_EQ(s.loadScene(0), SN_OK);
  // The name is kept after a failure for the report and emptied once a load succeeds.
  EXPECT_EQ(s.currentFileName(), "");
}

}  // namespace
