// The game's one door to sound. It owns the sound library object, turns game
// positions in centimetres into sound positions in metres with the axes
// swapped, puts volume settings through a curve, lets music through only
// while the music switch is on, and answers 0 or -1 for every library result.
// It embeds the sound director, which plays the match-time sounds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sound/sondrel.h"
#include "sound/sound_director.h"

class AudioFacade {
 public:
  // The application's data path: out = full path of `name` under the data folder; 0 or -1.
  using DataPath = std::function<int(std::string& out, std::string_view name)>;
  using LibraryFactory = std::function<std::unique_ptr<Sondrel>()>;

  AudioFacade() = default;
  ~AudioFacade() { destroy(); }
  AudioFacade(const AudioFacade&) = delete;
  AudioFacade& operator=(const AudioFacade&) = delete;

  // 0 when v is 0, else 0.3 v + 0.7.
  static float volumeCurve(float v);
  static std::array<float, 3> toSoundPosition(const float game[3]) { return SoundDirector::toSoundPosition(game); }
  // The reverb-off listener block set at start-up.
  static const ReverbProperties kReverbOff;

  int create(const DataPath& dataPath, HWND window, bool eax);
  int destroy();
  int update();
  int setListenerSide(bool side);
  int resetListener();
  int setEffectsVolume(float v);
  int setPaused(bool paused);
  int playSound(std::uint32_t id);
  int playSoundAt(std::uint32_t id, const float position[3]);
  int playSoundAtScaled(std::uint32_t id, const float position[3], float scale);
  int playLoop(std::uint32_t id, int* channel, float x, float y, float z, float volume);
  int updateLoop(int channel, float x, float y, float z, float frequencyFactor, float volume);
  int stopLoop(int channel);
  int loadStadiumAudio(int stadium, int courtType, int umpireVoice, int crowdSize);
  int loadScene(int scene);
  int unloadScenes(int unused);
  int playMusic(int track, bool loop);
  int setMusicVolume(float v);
  int fadeOutMusic(int step);
  int crossFadeMusic(int step, int track, bool loop);
  int stopMusic();
  bool isMusicPlaying() const;

  SoundDirector& director() { return director_; }
  Sondrel* library() { return library_.get(); }
  // The music switch of the build's switch table; music calls act only while
  // it is non-zero. Unbound, music is on, as the switch is at start-up.
  void bindMusicSwitch(const std::uint8_t* musicSwitch) { musicSwitch_ = musicSwitch; }
  // Tests hand in a library of their own; unset, create makes a `Sondrel`.
  void setLibraryFactory(LibraryFactory factory) { factory_ = std::move(factory); }

 private:
  bool musicOn() const { return !musicSwitch_ || *musicSwitch_ != 0; }
  static int result(SondrelResult r) { return r == SN_OK ? 0 : -1; }
  SoundConfig configFor(bool eax) const;

  std::unique_ptr<Sondrel> library_;
  SoundDirector director_;
  const std::uint8_t* musicSwitch_ = nullptr;
  LibraryFactory factory_;
};
