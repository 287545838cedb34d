// The match-time sound logic on top of the sound library: which scenes and
// reverb a stadium gets, the ambience around the court, crowd reactions and
// shouts, footsteps, bounces and grunts with their random variants, and the
// umpire's calls in the stadium's voice. Positions handed in are game
// positions in centimetres; ambience positions are made in sound space.
#pragma once

#include <array>
#include <cstdint>

#include "sound/sondrel.h"

class SoundDirector {
 public:
  static constexpr int kStadiumCount = 32;
  static constexpr int kFirstTrainingStadium = 24;
  static constexpr int kCourtTypeCount = 4;
  static constexpr int kUmpireVoiceCount = 8;
  static constexpr int kUmpireCallCount = 53;

  // Ambience kinds by stadium (bits 0x01 city, 0x04 birds, 0x08 desert,
  // 0x10 stadium hum, 0x20 harbour).
  static const std::array<std::uint8_t, kStadiumCount> kStadiumAmbience;
  static const std::array<std::uint32_t, 8> kGruntBase;
  static const std::array<ReverbProperties, 4> kReverbRows;             // A, B, C, D
  static const std::array<std::uint8_t, kStadiumCount> kStadiumReverb;  // index into kReverbRows

  // The event of umpire call c (0..52) in voice v.
  static std::uint32_t umpireCallEvent(int voice, int call);
  // (x, y, z) in centimetres -> (-z, y, -x) in metres.
  static std::array<float, 3> toSoundPosition(const float game[3]);

  int loadStadiumAudio(int stadium, int courtType, int umpireVoice, int crowdSize, Sondrel* library);
  int addPlayerVoice(int voice, bool male);
  int unloadStadiumAudio();
  int updateAmbience(float dt);
  int startAmbience();
  int stopAmbience();
  int startCrowdReaction(int flag);
  int stopCrowdReaction();
  int playSurfaceSound(int kind, const float position[3]);
  int playBounceSound(const float position[3], float speed);
  int playUmpireCall(int call);
  int playPlayerGrunt(int player, const float position[3]);

  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_ != 0; }
  bool loaded() const { return loaded_; }
  bool excited() const { return excited_; }
  int voiceCount() const { return voiceCount_; }
  int umpireVoice() const { return umpire_; }
  int ambienceKinds() const { return ambience_; }
  float volumeFactor() const { return factor_; }

 private:
  struct Point {
    float x = 0, y = 0, z = 0;
  };
  Point randomDirection(float radius);
  int play(std::uint32_t id, const Point& p, float volume);
  int startLoops(std::uint32_t id, std::array<int, 2>& channels, float volume);
  std::uint32_t reactionEvent(bool ohh) const;
  void ambienceCity(float dt);
  void ambienceBirds(float dt);
  void ambienceDesert(float dt);
  void ambienceHarbour(float dt);

  std::int32_t paused_ = 0;
  std::array<std::int32_t, 4> voices_{};
  int voiceCount_ = 0;
  int umpire_ = 0, court_ = 0, stadium_ = 0, crowd_ = 0, ambience_ = 0;
  bool loaded_ = false;
  Sondrel* library_ = nullptr;
  float factor_ = 1.0f;

  bool excited_ = false;
  int reactionKind_ = 0;
  float shoutTimer_ = 0;
  Point shoutPosition_;

  struct CitySlot {
    float timer = 0;
    Point position;
  };
  struct BirdSlot {
    float timer = 0, gap = 0;
    int chirps = 0;
    Point position;
  };
  struct CricketSlot {
    float timer = 0;
    Point position;
    int chirps = 0;
    float gap = 0;
  };
  struct GullSlot {
    float timer = 0;
    Point position;
    int calls = 0;
    float gap = 0;
    int variant = 0;
  };
  std::array<CitySlot, 3> city_{};
  std::array<BirdSlot, 3> birds_{};
  float donkeyTimer_ = 0, camelTimer_ = 0;
  Point donkeyPosition_, camelPosition_;
  std::array<CricketSlot, 3> crickets_{};
  std::array<GullSlot, 3> gulls_{};
  float hornTimer_ = 0;
  Point hornPosition_;
  std::array<int, 2> stadiumLoops_{-1, -1};
  std::array<int, 2> cityLoops_{-1, -1};
};
