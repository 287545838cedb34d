// The sound library: one object that owns the DirectSound device (made through
// the EAX library when asked for and present), the sample slots of the loaded
// scenes, 16 loop channels, 4 event channels running event lists, the 3D
// listener and the music player. Every operation answers a SondrelResult and
// keeps it as the last result; while sound is off every operation succeeds and
// does nothing, so a machine without audio plays silently.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/eax.h"
#include "platform/win32/winbase.h"
#include "sound/sondrel_results.h"
#include "sound/sound_tables.h"
#include "sound/wave.h"

struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IMediaEventEx;
struct IBasicAudio;
struct IBaseFilter;

struct SoundConfig {
  const GUID* device = nullptr;  // null opens the default device
  std::uint8_t enabled = 1;      // sound on
  std::uint8_t music = 1;        // music player on
  std::uint8_t defaultDevice = 0;
  std::uint8_t use3D = 1;          // 3D buffers, the 3D listener and EAX
  std::uint8_t staticBuffers = 0;  // static 3D buffers, plays without voice management
  std::uint8_t eax = 1;            // try EAX 2.0
  std::uint8_t reserved[2] = {0, 0};
};

struct SoundStatus {
  std::uint8_t initialised = 0;
  std::uint8_t primaryInHardware = 0;
  std::uint8_t eaxDevice = 0;  // the device was made by the EAX library
  std::uint32_t loadedBytes = 0;
};

// One enumerated output. The GUID is copied: the one handed to the
// enumeration callback is only promised for the callback's duration.
struct SoundDeviceEntry {
  GUID guid{};
  bool hasGuid = false;  // false for the default output (a null GUID)
  char description[128] = {};
  char module[128] = {};
};

using ReverbProperties = EAXLISTENERPROPERTIES;

struct SampleSlot {
  bool loaded = false;
  std::int32_t duplicates = 0;
  std::uint8_t loop = 0, is3D = 0, event = 0;
  std::int32_t nextDuplicate = 0;
  EventList eventList;
  std::array<IDirectSoundBuffer*, kMaxDuplicates> buffers{};
  std::array<IDirectSound3DBuffer*, kMaxDuplicates> buffers3D{};
};

struct LoopChannel {
  IDirectSoundBuffer* buffer = nullptr;      // a reference held by the channel; null = free
  IDirectSound3DBuffer* buffer3D = nullptr;  // the slot's, not referenced
  float volume = 0.0f;
};

struct EventVoice {
  std::uint8_t active = 0;
  std::uint8_t reserved = 0;
  std::uint8_t waitedFor = 0;
  std::uint32_t sampleId = 0;
  std::int32_t volume = 0, volumeTarget = 0, volumeStep = 0;
  std::int32_t pan = 0, panTarget = 0, panStep = 0;
  std::int32_t movesLeft = 0;
  float position[3] = {}, target[3] = {}, move[3] = {};
  std::int32_t cone = 0, coneTarget = 0, coneStep = 0;
  IDirectSoundBuffer* buffer = nullptr;      // the slot's, not referenced
  IDirectSound3DBuffer* buffer3D = nullptr;  // the slot's, not referenced
};

struct EventChannel {
  std::uint32_t effectId = 0;
  std::uint8_t stopRequested = 0;
  std::int32_t wait = 0;
  EventList list;        // the running list; empty = the channel is free
  std::size_t step = 0;  // index of the current step in `list`
  std::array<EventVoice, 6> voices{};
  bool running() const { return !list.empty(); }
};

inline constexpr int kLoopChannelCount = 16;
inline constexpr std::uint32_t kNoStartByte = 0xFFFFFFFFu;  // playLoop: from where the buffer stands
inline constexpr int kEventChannelCount = 4;
inline constexpr int kMusicTrackCount = 16;
inline constexpr std::uint32_t kLoadBufferSize = 8192;
inline constexpr std::int32_t kSondrelVersion = 0x30000;

// The music files by track number, relative to the music folder.
extern const std::array<const char*, kMusicTrackCount> kMusicTrackTable;

class Sondrel {
 public:
  explicit Sondrel(const SoundTables& tables = ShippedSoundTables());
  virtual ~Sondrel();
  Sondrel(const Sondrel&) = delete;
  Sondrel& operator=(const Sondrel&) = delete;

  // ---- core
  virtual SondrelResult shutdown();
  virtual SondrelResult enumerateDevices(int* count);
  virtual SondrelResult evaluateCaps();
  virtual SondrelResult readCaps();
  virtual const char* deviceName(int index);
  virtual const ReverbProperties* getReverbProperties();
  virtual const DSCAPS* caps() { return &caps_; }
  virtual void getConfig(SoundConfig* out) const { *out = config_; }
  virtual void snapshotStatus(SoundStatus* out);
  virtual bool init(HWND window, int unused = 0);
  virtual SondrelResult loadScene(int scene);
  virtual SondrelResult disableReverb();
  virtual SondrelResult setListenerAxisFlips(bool x, bool y, bool z);
  virtual SondrelResult setSfxFolder(const char* folder);
  virtual SondrelResult selectDevice(int index);
  virtual SondrelResult setReverbProperties(ReverbProperties block);
  virtual SondrelResult setConfig(const SoundConfig& config);
  virtual SondrelResult setRolloffFactor(float factor);
  virtual SondrelResult setSfxVolume(float volume);
  virtual SondrelResult setPaused(bool paused);
  virtual SondrelResult unloadScenes(int unused = 0);
  virtual SondrelResult setUseSceneBanks(bool on);
  virtual SondrelResult setMusicFolder(const char* folder);
  virtual SondrelResult createDevice(HWND window, const GUID* device);
  virtual SondrelResult initMusic(int unused = 0);
  virtual SondrelResult releaseDevice();
  virtual SondrelResult shutdownMusic();

  // ---- playing
  virtual SondrelResult play3DSound(std::uint32_t id, float x, float y, float z, std::int32_t volume,
                                    IDirectSoundBuffer** buffer, IDirectSound3DBuffer** buffer3D);
  virtual SondrelResult play2DSound(std::uint32_t id, std::int32_t volume, std::int32_t pan,
                                    IDirectSoundBuffer** buffer);
  virtual SondrelResult triggerEvent(std::uint32_t id, int mode);
  virtual SondrelResult playSoundAtScaled(std::uint32_t id, float x, float y, float z, float scale);
  virtual SondrelResult playSoundAt(std::uint32_t id, float x, float y, float z);
  virtual SondrelResult playSound(std::uint32_t id);
  virtual SondrelResult playLoopFrom(std::uint32_t id, int* channel, float x, float y, float z, float volume,
                                     std::uint32_t startByte);
  virtual SondrelResult playLoop(std::uint32_t id, int* channel, float x, float y, float z, float volume);
  virtual SondrelResult stopLoop(int channel);
  virtual SondrelResult updateLoop(int channel, float x, float y, float z, float frequencyFactor, float volume);
  virtual SondrelResult setListener(const float position[3], const float front[3], const float top[3]);
  virtual SondrelResult setListenerPosition(const float position[3]);
  virtual SondrelResult update();

  // ---- texts
  virtual const char* errorReport();
  virtual std::int32_t version() const { return kSondrelVersion; }
  virtual const char* directSoundErrorText() const { return "DXErr8 Not implemented!"; }
  virtual const char* resultText();
  virtual const char* fileResultText() const;
  virtual const char* parseResultText() const;

  // ---- banks and samples
  virtual SondrelFileResult openBank(const char* path, std::FILE** file);
  virtual SondrelFileResult closeBank(std::FILE** file);
  virtual SondrelFileResult openSample(const char* path, std::uint32_t* size, std::FILE** file,
                                       std::uint32_t expectedId);
  virtual SondrelFileResult readSampleData(std::uint32_t count, void* destination, std::FILE** file);
  virtual SondrelFileResult closeSample(std::FILE** file);
  virtual SondrelResult loadSample(const char* path, std::uint8_t* buffer, std::uint32_t chunk, int slot,
                                   std::uint32_t id);
  virtual SondrelResult uploadSampleChunk(const std::uint8_t* data, std::uint32_t length, int slot, bool first);
  virtual SondrelParseResult parseWave(const std::uint8_t* data, std::uint32_t length);

  // ---- music
  virtual SondrelResult playMusic(int track, bool loop);
  virtual SondrelResult setMusicVolume(float volume);
  virtual SondrelResult fadeOutMusic(int step);
  virtual SondrelResult crossFadeMusic(int step, int track, bool loop);
  virtual SondrelResult pauseMusic();
  virtual SondrelResult resumeMusic();
  virtual SondrelResult stopMusic();
  virtual std::int32_t musicDuration() const;
  virtual bool isMusicPlaying() const;
  virtual SondrelResult restartMusic();
  virtual SondrelResult updateMusic();

  // ---- state the tests and the sound director read
  SondrelResult lastResult() const { return lastResult_; }
  SondrelFileResult lastFileResult() const { return lastFileResult_; }
  SondrelParseResult lastParseResult() const { return lastParseResult_; }
  HRESULT lastDirectSoundResult() const { return lastDsResult_; }
  const std::string& extendedInformation() const { return extendedInfo_; }
  const std::string& currentFileName() const { return fileName_; }
  bool initialised() const { return initialised_; }
  bool eaxSupported() const { return eaxSupported_; }
  bool limitedDevice() const { return limitedDevice_; }
  bool few3DBuffers() const { return few3DBuffers_; }
  const SoundStatus& status() const { return status_; }
  float sfxVolume() const { return sfxVolume_; }
  float effectiveSfxVolume() const { return effectiveSfxVolume_; }
  std::int32_t sfxVolumeDb() const { return sfxVolumeDb_; }
  float rolloffFactor() const { return rolloff_; }
  const std::array<float, 3>& listenerPosition() const { return listener_; }
  const std::array<float, 3>& coneOrientation() const { return coneOrientation_; }
  bool scenesLoaded() const { return scenesLoaded_; }
  int slotsUsed() const { return slotsUsed_; }
  std::uint32_t loadedBytes() const { return loadedBytes_; }
  const SampleSlot* slotOf(std::uint32_t id) const;
  const std::vector<SampleSlot>& slots() const { return slots_; }
  const LoopChannel& loopChannel(int channel) const { return loops_[channel]; }
  const EventChannel& eventChannel(int channel) const { return events_[channel]; }
  bool reverbSet() const { return reverbSet_; }
  const ReverbProperties& lastReverb() const { return lastReverb_; }
  const std::string& sfxFolder() const { return sfxFolder_; }
  const std::string& musicFolder() const { return musicFolder_; }
  IDirectSound8* device() const { return device_; }
  int deviceCount() const { return deviceCount_; }

  // Music state.
  struct Music {
    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IMediaEventEx* events = nullptr;
    IBasicAudio* audio = nullptr;
    IBaseFilter* source = nullptr;     // the current track's
    IBaseFilter* newSource = nullptr;  // the one being added
    bool comInitialised = false;
    bool trackLoaded = false, looping = false, fading = false, running = false, initialised = false;
    std::int32_t fadeLevel = 1000, fadeStep = 0;
    std::int32_t volumeDb = 0;
    float volume = 1.0f;
    std::int32_t queuedTrack = 0;
    bool queued = false, queuedLoop = false;
    bool pausedRunning = false;  // paused while playing: resume plays on
    std::int32_t lengthSeconds = -1;
    bool lengthPending = false;  // lengthSeconds is still to be read from the graph
  };
  const Music& music() const { return music_; }

 private:
  bool soundOn() const { return config_.enabled != 0; }
  bool use3D() const { return config_.use3D != 0; }
  SondrelResult store(SondrelResult r) { return lastResult_ = r; }
  // Keeps a failing HRESULT as the last DirectSound result.
  bool failed(HRESULT hr) {
    if (FAILED(hr)) {
      lastDsResult_ = hr;
      return true;
    }
    return false;
  }
  // truncate((v + 10000) x f) - 10000
  static std::int32_t scaleVolume(std::int32_t v, float f);
  DWORD playFlags(bool loop) const;
  void setExtendedInformation(const std::string& text);
  void setFileName(const std::string& name);
  void releaseEax();
  void clearSlots();
  void clearEventChannels();
  SampleSlot* slotFor(std::uint32_t id, SondrelResult& why);
  IDirectSoundBuffer* nextBuffer(SampleSlot& slot, int* index);
  SondrelResult releaseSlot(SampleSlot& slot);
  void releaseLoop(LoopChannel& loop);
  // unloadScenes' work, whether sound is on or not.
  void releaseScenes();
  SondrelResult loadSceneEntries(int scene, std::span<const ArenaEntry> list);
  SondrelResult play2DAt(SampleSlot& slot, IDirectSoundBuffer* buffer, float x, float y, float z);
  SondrelResult runEventChannel(EventChannel& channel);
  SondrelResult runEventStep(EventChannel& channel);
  SondrelResult stepVoices(EventChannel& channel, bool& waitedForPlaying);
  SondrelResult applyVolumeChange();
  SondrelResult dropNewTrack(SondrelResult code);
  void readTrackLength();

  SoundTables tables_;

  std::uint8_t bankMode_ = 0;
  bool initialised_ = false;
  HWND window_ = nullptr;
  std::FILE* bank_ = nullptr;
  SoundConfig config_{};
  SoundStatus status_{};
  float sfxVolume_ = 1.0f;
  float effectiveSfxVolume_ = 1.0f;
  std::int32_t sfxVolumeDb_ = 0;
  std::string sfxFolder_, musicFolder_;
  std::uint32_t loadedBytes_ = 0;
  std::uint8_t* loadBufferPointer_ = nullptr;
  WaveHeader wave_{};
  std::uint32_t uploadPosition_ = 0;
  std::uint32_t sampleBytes_ = 0;  // size of the sample file being loaded; 0 when not known
  ReverbProperties reverbReadBack_{};

  HMODULE eaxModule_ = nullptr;
  LPEAXDIRECTSOUNDCREATE8 eaxCreate_ = nullptr;
  IDirectSound8* device_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  IDirectSound3DListener* listenerInterface_ = nullptr;
  IDirectSoundBuffer* eaxDummy_ = nullptr;
  IDirectSoundBuffer8* eaxDummy8_ = nullptr;
  IDirectSound3DBuffer* eaxDummy3D_ = nullptr;
  IKsPropertySet* eaxProperties_ = nullptr;

  DSCAPS caps_{};
  bool limitedDevice_ = false, few3DBuffers_ = false, eaxSupported_ = false;

  std::array<LoopChannel, kLoopChannelCount> loops_{};

  bool scenesLoaded_ = false;
  int slotsUsed_ = 0;
  // Grows with the scenes loaded together: some matches need more than 192.
  std::vector<SampleSlot> slots_;
  std::array<std::int32_t, kEffectIdCount> idMap_;

  std::array<float, 3> listener_{};
  float rolloff_ = 0.0f;
  std::array<float, 3> coneOrientation_{0.0f, 1.0f, 0.0f};
  std::array<bool, 3> axisFlips_{false, true, false};
  bool volumeChanged_ = false, reverbSet_ = false;
  ReverbProperties lastReverb_{};

  Music music_;

  std::array<std::uint8_t, kLoadBufferSize> loadBuffer_{};
  DSCAPS caps2_{};
  int deviceCount_ = 0;
  std::array<SoundDeviceEntry, 8> devices_{};

  std::array<EventChannel, kEventChannelCount> events_{};

  HRESULT lastDsResult_ = S_OK;
  SondrelResult lastResult_ = SN_OK;
  SondrelFileResult lastFileResult_ = SN_FILE_OK;
  SondrelParseResult lastParseResult_ = SN_PARSE_OK;
  std::string report_, extendedInfo_, fileName_;

  friend BOOL CALLBACK SondrelEnumerateCallback(LPGUID, LPCSTR, LPCSTR, LPVOID);
};
