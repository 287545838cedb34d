// The library object: configuration, device set-up and release, capabilities,
// reverb, the listener, effect volume and pause, the per-frame update and the
// result texts.
#include <cmath>
#include <cstring>

#include "sound/sondrel.h"

namespace {

// Each size is one more than the longest text kept: a folder name is cut to 269 characters.
constexpr std::size_t kFolderLength = 270;
constexpr std::size_t kReportLength = 256;
constexpr std::size_t kExtendedLength = 667;
constexpr std::size_t kFileNameLength = 539;

// room must be at least 1, because room - 1 is unsigned and would wrap at 0.
std::string cut(std::string text, std::size_t room) {
  if (text.size() >= room) text.resize(room - 1);
  return text;
}

// Setting the pointer to null makes a second call harmless. releaseEax depends on that, as it can
// run in createDevice and again in releaseDevice.
template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

Sondrel::Sondrel(const SoundTables& tables) : tables_(tables) { idMap_.fill(-1); }

Sondrel::~Sondrel() { shutdown(); }

// Scales the distance from silence, not the decibel value itself: -2000 at factor 0.5 becomes 8000
// * 0.5 - 10000 = -6000. Factor 1 changes nothing, and factor 0 gives -10000 whatever the input.
std::int32_t Sondrel::scaleVolume(std::int32_t v, float f) {
  return static_cast<std::int32_t>(std::trunc(static_cast<float>(v + 10000) * f)) - 10000;
}

DWORD Sondrel::playFlags(bool loop) const {
  DWORD flags = loop ? DSBPLAY_LOOPING : 0;
  // These flags let DirectSound cut off another playing buffer when hardware voices run out.
  // update hands back the voices of idle buffers under the same condition, so the two belong
  // together.
  if (!config_.staticBuffers) flags |= DSBPLAY_TERMINATEBY_TIME | DSBPLAY_TERMINATEBY_PRIORITY;
  return flags;
}

void Sondrel::setExtendedInformation(const std::string& text) { extendedInfo_ = cut(text, kExtendedLength); }
void Sondrel::setFileName(const std::string& name) { fileName_ = cut(name, kFileNameLength); }

// ---- configuration

SondrelResult Sondrel::setConfig(const SoundConfig& config) {
  // Works with sound off too, unlike the setters below, which then return before changing
  // anything. The device GUID is held by pointer and must stay alive until init has used it. A
  // choice made earlier by selectDevice is replaced.
  config_ = config;
  return store(SN_OK);
}

void Sondrel::snapshotStatus(SoundStatus* out) {
  // Just these two fields are refreshed here; createDevice writes the EAX and primary buffer
  // entries when it runs.
  status_.initialised = initialised_;
  status_.loadedBytes = loadedBytes_;
  if (out) *out = status_;
}

SondrelResult Sondrel::setSfxFolder(const char* folder) {
  if (!soundOn()) return SN_OK;
  sfxFolder_ = cut(folder ? folder : "", kFolderLength);
  return store(SN_OK);
}

SondrelResult Sondrel::setMusicFolder(const char* folder) {
  if (!soundOn()) return SN_OK;
  musicFolder_ = cut(folder ? folder : "", kFolderLength);
  return store(SN_OK);
}

SondrelResult Sondrel::setUseSceneBanks(bool on) {
  if (!soundOn()) return SN_OK;
  bankMode_ = on;
  return store(SN_OK);
}

SondrelResult Sondrel::setListenerAxisFlips(bool x, bool y, bool z) {
  if (!soundOn()) return SN_OK;
  // Takes effect with the next setListener and touches the cone orientation, not the listener
  // itself.
  axisFlips_ = {x, y, z};
  return store(SN_OK);
}

// ---- devices

BOOL CALLBACK SondrelEnumerateCallback(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
  Sondrel& self = *static_cast<Sondrel*>(context);
  if (self.deviceCount_ >= static_cast<int>(self.devices_.size())) return FALSE;
  SoundDeviceEntry& entry = self.devices_[self.deviceCount_++];
  // DirectSound reports its default driver with a null GUID. The flag remembers that, so
  // selectDevice can pass null on instead of an empty GUID.
  entry.hasGuid = guid != nullptr;
  entry.guid = guid ? *guid : GUID{};
  std::snprintf(entry.description, sizeof entry.description, "%s", description ? description : "");
  std::snprintf(entry.module, sizeof entry.module, "%s", module ? module : "");
  return self.deviceCount_ < static_cast<int>(self.devices_.size());
}

SondrelResult Sondrel::enumerateDevices(int* count) {
  if (!soundOn()) return SN_OK;
  // Starting again at 0 makes a repeated call refill the table instead of adding to it.
  deviceCount_ = 0;
  if (failed(DirectSoundEnumerateA(SondrelEnumerateCallback, this))) return store(SN_FAILED_ENUMERATE);
  if (count) *count = deviceCount_;
  return store(SN_OK);
}

const char* Sondrel::deviceName(int index) {
  if (!soundOn() || index < 0 || index >= deviceCount_) return nullptr;
  return devices_[index].description;
}

SondrelResult Sondrel::selectDevice(int index) {
  if (!soundOn()) return SN_OK;
  // The configuration then points into devices_, so a new enumeration can change the GUID behind
  // it and the device should be selected again afterwards. An index out of range keeps the former
  // choice.
  if (index >= 0 && index < deviceCount_) config_.device = devices_[index].hasGuid ? &devices_[index].guid : nullptr;
  return store(SN_OK);
}

SondrelResult Sondrel::evaluateCaps() {
  if (!soundOn()) return SN_OK;
  if (!initialised_) return store(SN_FAILED_NOTINITIALIZED);
  if (!device_) return store(SN_FAILED_NODS8OBJECT);
  caps_ = DSCAPS{};
  // GetCaps needs the structure's size filled in before the call.
  caps_.dwSize = sizeof caps_;
  if (failed(device_->GetCaps(&caps_))) return store(SN_FAILED_GETCAPS);
  const DWORD needed = DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYSTEREO | DSCAPS_SECONDARYSTEREO;
  // One missing capability is enough to set the flag, as is an emulated driver. This call only
  // ever raises the two flags; shutdown clears them.
  if ((caps_.dwFlags & DSCAPS_EMULDRIVER) || (caps_.dwFlags & needed) != needed) limitedDevice_ = true;
  if (caps_.dwMaxHw3DAllBuffers < 32) few3DBuffers_ = true;
  return store(SN_OK);
}

SondrelResult Sondrel::readCaps() {
  if (!soundOn()) return SN_OK;
  if (!initialised_) return store(SN_FAILED_NOTINITIALIZED);
  if (!device_) return store(SN_FAILED_NODS8OBJECT);
  caps2_ = DSCAPS{};
  caps2_.dwSize = sizeof caps2_;
  if (failed(device_->GetCaps(&caps2_))) return store(SN_FAILED_GETCAPS);
  return store(SN_OK);
}

bool Sondrel::init(HWND window, int) {
  window_ = window;
  if (!soundOn()) return true;
  const SondrelResult made = createDevice(window, config_.defaultDevice ? nullptr : config_.device);
  if (made != SN_OK) {
    // No device: the game goes on without sound.
    store(made);
    // initialised_ stays false on this path, so a later shutdown returns at once. That leaves
    // nothing behind, because createDevice has already released what it made.
    config_.enabled = 0;
    config_.music = 0;
    return true;
  }
  if (config_.music) {
    // Unlike a missing device, a music failure makes init fail. The clean-up has to happen here,
    // since shutdown does nothing while initialised_ is false.
    const SondrelResult music = initMusic();
    if (music != SN_OK) {
      store(music);
      shutdownMusic();
      releaseDevice();
      return false;
    }
  }
  loadBufferPointer_ = loadBuffer_.data();
  initialised_ = true;
  return true;
}

SondrelResult Sondrel::createDevice(HWND window, const GUID* guid) {
  status_.eaxDevice = 0;
  // Whatever was made so far goes again on any failure.
  auto fail = [this](SondrelResult code) {
    // releaseDevice works on a half-built device because it skips null pointers. That is why the
    // failing branches below set their pointer to null before they call fail.
    releaseDevice();
    return code;
  };

  if (config_.eax) {
    eaxModule_ = LoadLibraryA("EAX.DLL");
    if (eaxModule_) {
      eaxCreate_ = reinterpret_cast<LPEAXDIRECTSOUNDCREATE8>(
          reinterpret_cast<void*>(GetProcAddress(eaxModule_, "EAXDirectSoundCreate8")));
      if (eaxCreate_ && !failed(eaxCreate_(guid, &device_, nullptr))) status_.eaxDevice = 1;
    }
  }
  // Used when EAX is switched off, its DLL or entry point is absent, or its create call gave no
  // device.
  if (!device_ && failed(DirectSoundCreate8(guid, &device_, nullptr))) {
    device_ = nullptr;
    return fail(SN_FAILED_CREATEDIRECTSOUNDOBJ);
  }
  // Comes before SetFormat, which DirectSound refuses on the primary buffer at the normal
  // cooperative level.
  if (failed(device_->SetCooperativeLevel(window, DSSCL_EXCLUSIVE))) return fail(SN_FAILED_SETCOOPLEVEL);

  // primary buffer, in hardware when the card offers it
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  // The listener interface queried below exists only on a primary buffer with 3D control.
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | (use3D() ? DSBCAPS_CTRL3D : DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
  DSBUFFERDESC hardware = desc;
  hardware.dwFlags |= DSBCAPS_LOCHARDWARE;
  status_.primaryInHardware = 0;
  if (!failed(device_->CreateSoundBuffer(&hardware, &primary_, nullptr))) {
    status_.primaryInHardware = 1;
  } else if (failed(device_->CreateSoundBuffer(&desc, &primary_, nullptr))) {
    primary_ = nullptr;
    return fail(SN_FAILED_CREATEPRIMARYBUFFER);
  }
  // Stereo at 16 bits is 4 bytes a frame, and 44100 * 4 = 176400 bytes a second.
  WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  if (failed(primary_->SetFormat(&format))) return fail(SN_FAILED_SETFORMATPRIMARY);
  if (use3D() &&
      failed(primary_->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&listenerInterface_)))) {
    listenerInterface_ = nullptr;
    return fail(SN_FAILED_GETLISTER);
  }
  // The looping primary keeps the mixer running between sounds; DirectSound requires the looping
  // flag here.
  if (failed(primary_->Play(0, 0, DSBPLAY_LOOPING))) return fail(SN_FAILED_PLAYPRIMARY);

  // EAX through a dummy 3D buffer's property set
  if (use3D() && config_.eax) {
    // A 3D buffer has to be mono, hence 2 bytes a frame and 88200 a second.
    WAVEFORMATEX mono{WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    DSBUFFERDESC dummy{};
    dummy.dwSize = sizeof dummy;
    dummy.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRL3D;
    dummy.dwBufferBytes = 128;
    dummy.lpwfxFormat = &mono;
    if (failed(device_->CreateSoundBuffer(&dummy, &eaxDummy_, nullptr))) {
      eaxDummy_ = nullptr;
      return fail(SN_FAILED_CREATEDSBDUMMY);
    }
    if (failed(eaxDummy_->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&eaxDummy8_)))) {
      eaxDummy8_ = nullptr;
      return fail(SN_FAILED_CREATEDSBDUMMY8);
    }
    if (failed(eaxDummy8_->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&eaxDummy3D_)))) {
      eaxDummy3D_ = nullptr;
      return fail(SN_FAILED_CREATEDSBDUMMY3D8);
    }
    if (failed(eaxDummy3D_->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&eaxProperties_)))) {
      eaxProperties_ = nullptr;
      return fail(SN_FAILED_GETEAXINTERFACE);
    }
    ULONG support = 0;
    eaxSupported_ = !failed(eaxProperties_->QuerySupport(DSPROPSETID_EAX20_ListenerProperties,
                                                         DSPROPERTY_EAXLISTENER_ALLPARAMETERS, &support));
    // Missing EAX support is no error: the dummy's interfaces go, the device stays, and the reverb
    // calls return early.
    if (!eaxSupported_) releaseEax();
  }
  return SN_OK;
}

void Sondrel::releaseEax() {
  release(eaxProperties_);
  release(eaxDummy3D_);
  release(eaxDummy8_);
  release(eaxDummy_);
  eaxSupported_ = false;
}

SondrelResult Sondrel::releaseDevice() {
  // Also after sound was switched off since: the loops hold buffer references.
  if (scenesLoaded_) releaseScenes();
  release(listenerInterface_);
  releaseEax();
  release(primary_);
  release(device_);
  // The DLL may have created the device, so it is unloaded only after the device's release.
  if (eaxModule_) FreeLibrary(eaxModule_);
  eaxModule_ = nullptr;
  eaxCreate_ = nullptr;
  return SN_OK;
}

SondrelResult Sondrel::shutdown() {
  if (!initialised_) return SN_OK;
  // A device made while sound was on is released even when sound was
  // switched off since.
  if (soundOn() || device_ || music_.graph) {
    shutdownMusic();
    releaseDevice();
  }
  initialised_ = false;
  scenesLoaded_ = false;
  deviceCount_ = 0;
  extendedInfo_.clear();
  clearSlots();
  clearEventChannels();
  caps_ = DSCAPS{};
  caps2_ = DSCAPS{};
  limitedDevice_ = few3DBuffers_ = eaxSupported_ = false;
  // A plain reset gives back no references, so it has to follow releaseDevice above. Folders,
  // volumes and the configuration are kept for a later init.
  loops_ = {};
  slotsUsed_ = 0;
  loadedBytes_ = 0;
  loadBufferPointer_ = nullptr;
  bank_ = nullptr;
  return store(SN_OK);
}

// ---- reverb

SondrelResult Sondrel::setReverbProperties(ReverbProperties block) {
  if (!soundOn() || !eaxSupported_) return SN_OK;
  block.dwFlags = 0;
  // The block is remembered even if the card refuses it, while reverbSet_ is raised only after
  // success.
  lastReverb_ = block;
  if (failed(eaxProperties_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0,
                                 &block, sizeof block)))
    return store(SN_FAILED_SETENVIRONMENT);
  reverbSet_ = true;
  return store(SN_OK);
}

SondrelResult Sondrel::disableReverb() {
  if (!soundOn() || !eaxSupported_) return SN_OK;
  // The reverb is not switched off but made inaudible: a tenth of a second of decay and a room
  // level of -100 dB. lastReverb_ keeps the former setting.
  float decay = 0.1f;
  LONG room = -10000;
  if (failed(eaxProperties_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_DECAYTIME, nullptr, 0,
                                 &decay, sizeof decay)) ||
      failed(eaxProperties_->Set(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ROOM, nullptr, 0, &room,
                                 sizeof room)))
    return store(SN_FAILED_SETENVIRONMENT);
  return store(SN_OK);
}

// Null stands for sound off, no EAX or a failed read. Otherwise the result points to a member that
// the next call overwrites.
const ReverbProperties* Sondrel::getReverbProperties() {
  if (!soundOn() || !eaxSupported_) return nullptr;
  ULONG returned = 0;
  if (failed(eaxProperties_->Get(DSPROPSETID_EAX20_ListenerProperties, DSPROPERTY_EAXLISTENER_ALLPARAMETERS, nullptr, 0,
                                 &reverbReadBack_, sizeof reverbReadBack_, &returned)))
    return nullptr;
  return &reverbReadBack_;
}

// ---- listener, volume, pause

SondrelResult Sondrel::setListener(const float position[3], const float front[3], const float top[3]) {
  if (!soundOn()) return SN_OK;
  // Kept even without 3D hardware use, because play2DAt works out pan and attenuation from it.
  listener_ = {position[0], position[1], position[2]};
  // With only the z flip on, a front of (0, 0, 1) becomes a cone orientation of (0, 0, -1). The
  // listener below still gets the front unflipped.
  for (int i = 0; i < 3; ++i) coneOrientation_[i] = axisFlips_[i] ? -front[i] : front[i];
  if (use3D() && listenerInterface_) {
    if (failed(listenerInterface_->SetPosition(position[0], position[1], position[2], DS3D_DEFERRED)))
      return store(SN_FAILED_SETLISTENERPOSITION);
    if (failed(listenerInterface_->SetOrientation(front[0], front[1], front[2], top[0], top[1], top[2], DS3D_DEFERRED)))
      return store(SN_FAILED_SETLISTENERORIENTATION);
    if (failed(listenerInterface_->CommitDeferredSettings())) return store(SN_FAILED_COMMITDEFERRED);
  }
  return store(SN_OK);
}

SondrelResult Sondrel::setListenerPosition(const float position[3]) {
  if (!soundOn()) return SN_OK;
  listener_ = {position[0], position[1], position[2]};
  if (use3D() && listenerInterface_ &&
      failed(listenerInterface_->SetPosition(position[0], position[1], position[2], DS3D_IMMEDIATE)))
    return store(SN_FAILED_SETLISTENERPOSITION);
  return store(SN_OK);
}

SondrelResult Sondrel::setRolloffFactor(float factor) {
  if (!soundOn()) return SN_OK;
  // Also needed without 3D, where play2DAt multiplies it into the attenuation.
  rolloff_ = factor;
  if (use3D() && listenerInterface_ && failed(listenerInterface_->SetRolloffFactor(factor, DS3D_IMMEDIATE)))
    return SN_FAILED_SETROLLOFF;
  return store(SN_OK);
}

SondrelResult Sondrel::setSfxVolume(float volume) {
  if (!soundOn()) return SN_OK;
  sfxVolume_ = volume;
  effectiveSfxVolume_ = volume;
  // A volume of 0.75 becomes 7500 - 10000 = -2500.
  sfxVolumeDb_ = static_cast<std::int32_t>(std::trunc(volume * 10000.0f - 10000.0f));
  // Buffers already playing are not touched here; the flag makes the next update adjust them.
  volumeChanged_ = true;
  return store(SN_OK);
}

SondrelResult Sondrel::setPaused(bool paused) {
  if (!soundOn()) return SN_OK;
  // Effects are muted by the pause, not stopped: voices and loops play on at -10000. sfxVolume_
  // keeps the level to return to.
  effectiveSfxVolume_ = paused ? 0.0f : sfxVolume_;
  if (paused)
    pauseMusic();
  else
    resumeMusic();
  volumeChanged_ = true;
  return store(SN_OK);
}

// ---- the per-frame step

SondrelResult Sondrel::applyVolumeChange() {
  // Covers event voices and loops. One-shots from the plain play calls are not tracked, so they
  // finish at the volume they started with.
  for (EventChannel& channel : events_)
    for (EventVoice& voice : channel.voices) {
      if (!voice.active || !voice.buffer) continue;
      DWORD status = 0;
      if (failed(voice.buffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING)) continue;
      if (failed(voice.buffer->SetVolume(scaleVolume(voice.volume, effectiveSfxVolume_)))) return SN_FAILED_SETVOLUME;
    }
  for (LoopChannel& loop : loops_) {
    if (!loop.buffer) continue;
    DWORD status = 0;
    if (failed(loop.buffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING)) continue;
    // A loop at 0.8 under an effect volume of 0.5 gets 4000 - 10000 = -6000.
    const auto volume = static_cast<LONG>(std::trunc(10000.0f * loop.volume * effectiveSfxVolume_)) - 10000;
    if (failed(loop.buffer->SetVolume(volume))) return SN_FAILED_SETVOLUME;
  }
  return SN_OK;
}

SondrelResult Sondrel::update() {
  if (!soundOn()) return SN_OK;
  // A failing channel is reported but keeps neither the other channels nor
  // the rest of the update from running.
  SondrelResult first = SN_OK;
  for (EventChannel& channel : events_) {
    if (!channel.running()) continue;
    const SondrelResult r = runEventChannel(channel);
    if (r != SN_OK && first == SN_OK) first = r;
  }

  // idle buffers give up their voice
  if (!config_.staticBuffers) {
    for (SampleSlot& slot : slots_) {
      if (!slot.loaded || slot.event) continue;
      for (IDirectSoundBuffer* buffer : slot.buffers) {
        if (!buffer) continue;
        DWORD status = 0;
        // Gives up on this sample only; the next slot is still looked at, and the failure is not
        // reported.
        if (failed(buffer->GetStatus(&status))) break;
        if (status & DSBSTATUS_PLAYING) continue;
        if (failed(buffer->Stop()) || failed(buffer->SetCurrentPosition(0))) break;
      }
    }
  }

  if (volumeChanged_) {
    const SondrelResult r = applyVolumeChange();
    if (r != SN_OK && first == SN_OK) first = r;
    // Cleared even after a failure, so a refusing buffer is not tried again each frame.
    volumeChanged_ = false;
  }
  if (config_.music) updateMusic();
  return store(first);
}

// ---- texts

const char* Sondrel::resultText() {
  if (const char* name = SondrelResultName(lastResult_)) return name;
  char code[32];
  std::snprintf(code, sizeof code, "Code 0x%08x", lastResult_);
  // An unnamed code is left in the extended information, replacing what stood there, so
  // errorReport can show it.
  setExtendedInformation(code);
  return "Unknow SN error";
}

const char* Sondrel::fileResultText() const {
  const char* name = SondrelFileResultName(lastFileResult_);
  return name ? name : "Unknown file error";
}

const char* Sondrel::parseResultText() const {
  const char* name = SondrelParseResultName(lastParseResult_);
  return name ? name : "Unknown parse error";
}

const char* Sondrel::errorReport() {
  // resultText has to run before extendedInfo_ is looked at, because it may fill it. Building this
  // first part as a complete statement ensures that.
  std::string text =
      std::string("Sondrel error code\t\t: ") + resultText() + "\nDirect sound errorcode\t: " + directSoundErrorText();
  if (!extendedInfo_.empty()) text += "\nExtended informaton\t: " + extendedInfo_;
  if (!fileName_.empty()) text += "\nFilename\t\t\t: " + fileName_;
  // At most 255 characters remain, so a long report loses the file name at its end first.
  report_ = cut(text, kReportLength);
  // The pointer stays valid until the next report replaces report_.
  return report_.c_str();
}
