/*
 * Forwards the game's sound calls to one Sondrel object, which create makes and destroy drops.
 * Without that object, update and the calls that play effects answer -1, while the listener and
 * effects volume calls do nothing and answer 0. Calls that start, change or stop music look at the
 * music switch first and answer 0 when it is off, library or not. The director works on the same
 * object through a plain pointer, so it has to let go before the object is deleted.
 */
#include "sound/audio_facade.h"

#include <new>

const ReverbProperties AudioFacade::kReverbOff = {-10000, -10000, 0.0f, 0.1f, 0.1f, -10000,  0.0f,
                                                  -10000, 0.0f,   0,    1.0f, 0.0f, -100.0f, 0};

// The step at zero keeps silence exact: 0.01 already gives 0.703, 0.5 gives 0.85 and 1 gives 1.
float AudioFacade::volumeCurve(float v) { return v == 0.0f ? 0.0f : 0.3f * v + 0.7f; }

SoundConfig AudioFacade::configFor(bool eax) const {
  SoundConfig c;
  c.defaultDevice = 1;
  c.enabled = 1;
  c.music = 1;
  c.use3D = 1;
  c.staticBuffers = 0;
  c.eax = eax;
  return c;
}

int AudioFacade::create(const DataPath& dataPath, HWND window, bool eax) {
  destroy();
  library_ = factory_ ? factory_() : std::unique_ptr<Sondrel>(new (std::nothrow) Sondrel());
  if (!library_) return -1;
  library_->setConfig(configFor(eax));
  if (!library_->init(window)) {
    // Dropping the object makes later calls see no library instead of one that failed to start.
    library_.reset();
    return -1;
  }
  // A card that refuses the EAX call runs without EAX.
  if (library_->setReverbProperties(kReverbOff) != SN_OK) {
    library_->shutdown();
    library_->setConfig(configFor(false));
    if (!library_->init(window)) {
      library_.reset();
      return -1;
    }
  }
  library_->setUseSceneBanks(true);
  library_->setMusicVolume(0.9f);
  std::string folder;
  // A data path that fails only leaves the folder unset; create still answers 0.
  if (dataPath && dataPath(folder, "sfx\\") == 0) library_->setSfxFolder(folder.c_str());
  folder.clear();
  if (dataPath && dataPath(folder, "music\\") == 0) library_->setMusicFolder(folder.c_str());
  return 0;
}

int AudioFacade::destroy() {
  // The director holds the library without owning it.
  director_.unloadStadiumAudio();
  // A fresh director forgets the library pointer, so this must come before the reset below.
  director_ = SoundDirector{};
  library_.reset();
  return 0;
}

int AudioFacade::update() { return library_ ? result(library_->update()) : -1; }

int AudioFacade::setListenerSide(bool side) {
  if (!library_) return 0;
  // Both sides stand 20 from the origin and face it: true gives z = -20 looking along +z, false
  // the mirror image.
  const float position[3] = {0.0f, 1.0f, side ? -20.0f : 20.0f};
  const float front[3] = {0.0f, 0.0f, side ? 1.0f : -1.0f};
  const float top[3] = {0.0f, 1.0f, 0.0f};
  library_->setListener(position, front, top);
  library_->setRolloffFactor(0.04f);
  return 0;
}

int AudioFacade::resetListener() {
  if (!library_) return 0;
  const float position[3] = {0.0f, 0.0f, 0.0f};
  const float front[3] = {0.0f, 0.0f, 1.0f};
  const float top[3] = {0.0f, 1.0f, 0.0f};
  library_->setListener(position, front, top);
  library_->setRolloffFactor(0.04f);
  return 0;
}

int AudioFacade::setEffectsVolume(float v) {
  if (library_) library_->setSfxVolume(volumeCurve(v));
  return 0;
}

int AudioFacade::setPaused(bool paused) {
  // The director hears of the pause even without a library, though the answer is then -1.
  director_.setPaused(paused);
  return library_ ? result(library_->setPaused(paused)) : -1;
}

int AudioFacade::playSound(std::uint32_t id) { return library_ ? result(library_->playSound(id)) : -1; }

int AudioFacade::playSoundAt(std::uint32_t id, const float position[3]) {
  if (!library_) return -1;
  const std::array<float, 3> p = toSoundPosition(position);
  return result(library_->playSoundAt(id, p[0], p[1], p[2]));
}

int AudioFacade::playSoundAtScaled(std::uint32_t id, const float position[3], float scale) {
  if (!library_) return -1;
  const std::array<float, 3> p = toSoundPosition(position);
  // Only the upper end is limited: 1.5 becomes 1, while 0 or a negative scale goes through as
  // given.
  return result(library_->playSoundAtScaled(id, p[0], p[1], p[2], scale > 1.0f ? 1.0f : scale));
}

int AudioFacade::playLoop(std::uint32_t id, int* channel, float x, float y, float z, float volume) {
  if (!library_) return -1;
  const float game[3] = {x, y, z};
  const std::array<float, 3> p = toSoundPosition(game);
  return result(library_->playLoop(id, channel, p[0], p[1], p[2], volume));
}

int AudioFacade::updateLoop(int channel, float x, float y, float z, float frequencyFactor, float volume) {
  if (!library_) return -1;
  const float game[3] = {x, y, z};
  const std::array<float, 3> p = toSoundPosition(game);
  return result(library_->updateLoop(channel, p[0], p[1], p[2], frequencyFactor, volume));
}

int AudioFacade::stopLoop(int channel) { return library_ ? result(library_->stopLoop(channel)) : -1; }

int AudioFacade::loadStadiumAudio(int stadium, int courtType, int umpireVoice, int crowdSize) {
  return director_.loadStadiumAudio(stadium, courtType, umpireVoice, crowdSize, library_.get());
}

int AudioFacade::loadScene(int scene) {
  // Scene 0 means nothing to load and succeeds even before create.
  if (scene == 0) return 0;
  return library_ ? result(library_->loadScene(scene)) : -1;
}

int AudioFacade::unloadScenes(int unused) { return library_ ? result(library_->unloadScenes(unused)) : -1; }

int AudioFacade::playMusic(int track, bool loop) {
  if (!musicOn()) return 0;
  return library_ ? result(library_->playMusic(track, loop)) : -1;
}

int AudioFacade::setMusicVolume(float v) {
  if (!musicOn()) return 0;
  return library_ ? result(library_->setMusicVolume(volumeCurve(v))) : -1;
}

int AudioFacade::fadeOutMusic(int step) {
  // The library's result is dropped here and in the next two methods, so callers get 0 whatever
  // happens.
  if (musicOn() && library_) library_->fadeOutMusic(step);
  return 0;
}

int AudioFacade::crossFadeMusic(int step, int track, bool loop) {
  if (musicOn() && library_) library_->crossFadeMusic(step, track, loop);
  return 0;
}

int AudioFacade::stopMusic() {
  if (musicOn() && library_) library_->stopMusic();
  return 0;
}

// The music switch is not asked, so a track still running after the switch goes off is reported as
// playing.
bool AudioFacade::isMusicPlaying() const { return library_ && library_->isMusicPlaying(); }
