/*
 * Chooses and places the sounds of a stadium: background loops, random ambient calls, crowd,
 * umpire, ball, surface and grunts. loadStadiumAudio loads the scenes that court, umpire, crowd
 * and ambience bits ask for, and the other operations quietly return 0 until it has succeeded.
 * startAmbience then starts the loops and seeds the timers that updateAmbience counts down on each
 * update. Player voices are added after loading, in player order. unloadStadiumAudio forgets the
 * loop channels, so stopAmbience has an effect only before it.
 */
#include "sound/sound_director.h"

#include <cmath>

#include "engine/plugins/random.h"

namespace {

// Bits of a stadium's ambience, freely combined; each has its own scene.
constexpr std::uint8_t kCity = 0x01, kBirds = 0x04, kDesert = 0x08, kHum = 0x10, kHarbour = 0x20;

// Court scene by court type (carpet, synthetic, clay, grass), audience scene by crowd size.
constexpr std::array<int, 4> kCourtScene = {2, 3, 1, 4};
// Runs backwards: crowd size 0 takes scene 7, size 2 takes scene 5.
constexpr std::array<int, 3> kAudienceScene = {7, 6, 5};
constexpr int kGeneralScene = 0, kLineJudgeScene = 16, kFirstUmpireScene = 8, kFirstVoiceScene = 17;

// (NextRandom and 0xFFFF) / 65536: 0..1.
float randomUnit() { return static_cast<float>(NextRandom() & 0xFFFF) / 65536.0f; }

// The wait after each bird sound, indexed like the ids from 0x10A on, so that a chirp ends before
// the next begins.
constexpr std::array<float, 7> kBirdLengths = {0.345f, 0.14f, 0.4f, 0.13f, 0.06f, 0.18f, 0.13f};

}  // namespace

// Sums of the ambience bits: 5 is city and birds, 20 birds and hum, 24 desert and hum, 48 hum and
// harbour.
const std::array<std::uint8_t, SoundDirector::kStadiumCount> SoundDirector::kStadiumAmbience = {
    0, 1, 4, 4, 0, 0, 20, 5, 16, 0, 4, 16, 4, 16, 16, 4, 4, 16, 24, 4, 4, 16, 48, 48, 4, 4, 0, 0, 0, 4, 0, 0};

// Indexed by the stored voice value, male voices from 4 on. The bases lie 8 apart because
// playPlayerGrunt adds 0 to 7.
const std::array<std::uint32_t, 8> SoundDirector::kGruntBase = {0x20D, 0x215, 0x21D, 0x225, 0x1ED, 0x1F5, 0x1FD, 0x205};

// Rows 0 to 3 are the letters A to D in the list below.
const std::array<ReverbProperties, 4> SoundDirector::kReverbRows = {{
    {-3000, -400, 0.1f, 2.289f, 1.563f, 449, 0.009f, 2000, 0.043f, 18, 100.0f, 1.0f, 0.0f, 0},
    {-900, 0, 0.0f, 1.095f, 2.0f, -7140, 0.081f, -760, 0.066f, 15, 43.57f, 1.0f, 0.0f, 0},
    {-1150, 0, 0.0f, 1.294f, 1.563f, 449, 0.009f, -279, 0.01f, 0, 35.65f, 0.887f, 0.0f, 0},
    {-2099, 0, 0.0f, 1.891f, 1.563f, 449, 0.009f, 2000, 0.043f, 0, 35.65f, 0.887f, 0.0f, 0},
}};

// D, B, A, A, D, D, B, B, B, D, A, D, A, B, D, B, B, B, B, B, B, B, A, B, A, A, B, C, C, A, D, C
const std::array<std::uint8_t, SoundDirector::kStadiumCount> SoundDirector::kStadiumReverb = {
    3, 1, 0, 0, 3, 3, 1, 1, 1, 3, 0, 3, 0, 1, 3, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 1, 2, 2, 0, 3, 2};

// Call 25 stays 25 and call 26 becomes 27. The arguments swap places on the way: voice first here,
// call first in UmpireCallEvent.
std::uint32_t SoundDirector::umpireCallEvent(int voice, int call) {
  // The single-phrase event 26 is not one of the calls.
  const int m = call <= 25 ? call : call + 1;
  return UmpireCallEvent(m, voice);
}

// Scales by a hundredth and swaps the horizontal axes with their signs turned: game (100, 200,
// 300) becomes (-3, 2, -1).
std::array<float, 3> SoundDirector::toSoundPosition(const float game[3]) {
  return {-game[2] * 0.01f, game[1] * 0.01f, -game[0] * 0.01f};
}

// A point on the level circle around the origin; a negative radius merely lands on the opposite
// side.
SoundDirector::Point SoundDirector::randomDirection(float radius) {
  const float a = 3.1416f * RandomSigned();
  return {radius * std::sin(a), 0.0f, radius * std::cos(a)};
}

int SoundDirector::play(std::uint32_t id, const Point& p, float volume) {
  return library_->playSoundAtScaled(id, p.x, p.y, p.z, volume) == SN_OK ? 0 : -1;
}

// ---- loading

int SoundDirector::loadStadiumAudio(int stadium, int courtType, int umpireVoice, int crowdSize, Sondrel* library) {
  if (!library) return 0;
  // Checked before any member changes, so a refused call leaves the state as it was. A crowd size
  // above 2 is not refused but treated as 2 below.
  if (stadium < 0 || stadium >= kStadiumCount || courtType < 0 || courtType >= kCourtTypeCount || umpireVoice < 0 ||
      umpireVoice >= kUmpireVoiceCount || crowdSize < 0)
    return -1;
  library_ = library;
  excited_ = false;
  stadium_ = stadium;
  court_ = courtType;
  umpire_ = umpireVoice;
  crowd_ = crowdSize > 2 ? 2 : crowdSize;
  ambience_ = kStadiumAmbience[stadium];
  voiceCount_ = 0;
  paused_ = 0;
  stadiumLoops_ = {-1, -1};
  cityLoops_ = {-1, -1};

  // Training stadiums get no umpire, line judges or audience.
  const bool match = stadium < kFirstTrainingStadium;
  std::vector<int> scenes{kCourtScene[courtType]};
  if (match) scenes.push_back(kFirstUmpireScene + umpireVoice);
  scenes.push_back(kGeneralScene);
  if (match) {
    scenes.push_back(kLineJudgeScene);
    scenes.push_back(kAudienceScene[crowd_]);
  }
  for (auto [bit, scene] : {std::pair{kCity, 42}, {kBirds, 44}, {kDesert, 46}, {kHum, 43}, {kHarbour, 45}})
    if (ambience_ & bit) scenes.push_back(scene);
  for (int scene : scenes)
    if (library_->loadScene(scene) != SN_OK) {
      // Nothing of a stadium that could not load stays behind.
      library_->unloadScenes();
      return -1;
    }
  library_->setReverbProperties(kReverbRows[kStadiumReverb[stadium]]);
  loaded_ = true;
  return 0;
}

// Voices 0 to 3 are stored as they are, male ones as 4 to 7: male voice 2 is value 6 and loads
// scene 23. The slot filled here is the player number playPlayerGrunt expects.
int SoundDirector::addPlayerVoice(int voice, bool male) {
  if (!loaded_ || !library_) return 0;
  if (voiceCount_ >= 4 || voice < 0 || voice > 3) return -1;
  const int value = voice + (male ? 4 : 0);
  // Two players may share a voice: the second gets a slot, but the scene is not loaded again.
  for (int i = 0; i < voiceCount_; ++i)
    if (voices_[i] == value) {
      voices_[voiceCount_++] = value;
      return 0;
    }
  voices_[voiceCount_++] = value;
  return library_->loadScene(kFirstVoiceScene + value) == SN_OK ? 0 : -1;
}

int SoundDirector::unloadStadiumAudio() {
  if (!loaded_ || !library_) return 0;
  excited_ = false;
  loaded_ = false;
  voiceCount_ = 0;
  stadiumLoops_ = {-1, -1};
  cityLoops_ = {-1, -1};
  return library_->unloadScenes() == SN_OK ? 0 : -1;
}

// ---- ambience

int SoundDirector::startLoops(std::uint32_t id, std::array<int, 2>& channels, float volume) {
  int result = 0;
  if (library_->playLoopFrom(id, &channels[0], 10, 0, 0, volume, 0) != SN_OK) result = -1;
  if (library_->playLoopFrom(id, &channels[1], -10, 0, 0, volume, 11000) != SN_OK) result = -1;
  return result;
}

int SoundDirector::startAmbience() {
  if (!loaded_ || !library_) return 0;
  int result = 0;
  if (ambience_ & kCity) {
    if (startLoops(0x109, cityLoops_, 0.93f * factor_) != 0) result = -1;
    // The growing offset per slot keeps the three from sounding together.
    for (int i = 0; i < 3; ++i) city_[i].timer = 1.0f + 1.5f * randomUnit() + 0.5f * i;
  }
  if (ambience_ & kBirds)
    for (int i = 0; i < 3; ++i) birds_[i] = {1.0f + 3.0f * randomUnit() + 0.5f * i, 0.0f, 0, {}};
  if (ambience_ & kDesert) {
    camelTimer_ = 1.0f + 12.0f * randomUnit();
    donkeyTimer_ = 4.0f + 7.0f * randomUnit();
    for (int i = 0; i < 3; ++i) crickets_[i] = {1.2f * i, {}, 0, 0.0f};
  }
  // The hum consists of its loops alone; updateAmbience has nothing to do for it.
  if (ambience_ & kHum && startLoops(0x108, stadiumLoops_, 0.95f * factor_) != 0) result = -1;
  if (ambience_ & kHarbour) {
    for (int i = 0; i < 3; ++i) gulls_[i] = {1.0f + 3.0f * randomUnit() + 0.5f * i, {}, 0, 0.0f, 0};
    hornTimer_ = 10.0f + 60.0f * randomUnit();
  }
  return result;
}

int SoundDirector::stopAmbience() {
  if (!loaded_ || !library_) return 0;
  for (std::array<int, 2>* loops : {&cityLoops_, &stadiumLoops_})
    for (int& channel : *loops) {
      // -1 marks a channel without a loop, so a repeated call stops nothing twice.
      if (channel >= 0) library_->stopLoop(channel);
      channel = -1;
    }
  return 0;
}

void SoundDirector::ambienceCity(float dt) {
  for (CitySlot& slot : city_) {
    if (slot.timer >= 0) {
      slot.timer -= dt;
      continue;
    }
    slot.timer = 1.0f + 4.0f * randomUnit();
    // Three times in four the slot stays silent and just waits for its new timer.
    if ((NextRandom() & 3) != 0) continue;
    slot.position = randomDirection(20.0f);
    if ((NextRandom() & 7) <= 5) {
      play(0xF5 + (NextRandom() & 3), slot.position, 0.88f * factor_);
    } else {
      // One in eight of these is 0xFC, the rest are spread over 0xF9 to 0xFB.
      const std::uint32_t id = (NextRandom() & 7) == 0 ? 0xFC : 0xF9 + NextRandom() % 3;
      play(id, slot.position, 0.86f * factor_);
    }
  }
}

void SoundDirector::ambienceBirds(float dt) {
  for (BirdSlot& slot : birds_) {
    if (slot.timer >= 0) {
      slot.timer -= dt;
      continue;
    }
    // The timer has run out, so the burst plays chirp by chirp, each waiting for the gap of the
    // one before.
    if (slot.chirps > 0) {
      if (slot.gap >= 0) {
        slot.gap -= dt;
        continue;
      }
      const int bird = static_cast<int>(7.0f * randomUnit());
      play(0x10A + bird, slot.position, 0.87f);
      slot.gap = kBirdLengths[bird];
      --slot.chirps;
    } else {
      slot.position = randomDirection(20.0f);
      slot.timer = 2.0f + 3.0f * randomUnit();
      // The cast truncates toward zero, giving 2 to 4 chirps: 0.5 makes -1.5, then -1, hence 3.
      slot.chirps = 2 - static_cast<int>(-3.0f * randomUnit());
    }
  }
}

void SoundDirector::ambienceDesert(float dt) {
  // References, so that the loop over copies still updates the director's own timers and
  // positions.
  struct Animal {
    float& timer;
    Point& position;
    std::uint32_t first, mask;
  };
  // The mask sets the number of variants: two donkey sounds from 0xFD, four camel sounds from
  // 0xFF.
  for (Animal a : {Animal{donkeyTimer_, donkeyPosition_, 0xFD, 1}, Animal{camelTimer_, camelPosition_, 0xFF, 3}}) {
    if (a.timer >= 0) {
      a.timer -= dt;
      continue;
    }
    if ((NextRandom() & 1) == 0) {
      const std::uint32_t id = a.first + (NextRandom() & a.mask);
      a.position = randomDirection(20.0f + 10.0f * RandomSigned());
      play(id, a.position, 0.86f);
    }
    a.timer = 5.0f + 10.0f * randomUnit();
  }
  for (CricketSlot& slot : crickets_) {
    if (slot.chirps > 0) {
      if (slot.gap >= 0) {
        slot.gap -= dt;
        continue;
      }
      play(0x107, slot.position, 0.875f);
      slot.gap = 0.34f;
      --slot.chirps;
    } else if (slot.timer < 0) {
      // The first chirp plays at once and is not counted, so a series has 4 to 8.
      slot.chirps = 3 + static_cast<int>(NextRandom() % 5);
      slot.position = randomDirection(20.0f + 10.0f * RandomSigned());
      play(0x107, slot.position, 0.875f);
      slot.gap = 0.34f;
      // Set now but counted down only once the series is over, so it measures the silence between
      // series.
      slot.timer = 10.0f + 20.0f * randomUnit();
    } else {
      slot.timer -= dt;
    }
  }
}

void SoundDirector::ambienceHarbour(float dt) {
  for (GullSlot& slot : gulls_) {
    if (slot.calls > 0) {
      if (slot.gap >= 0) {
        slot.gap -= dt;
        continue;
      }
      // With the variant set, the series closes on another sound: three calls give 0x105, 0x103,
      // 0x103, 0x104.
      const bool last = slot.calls == 1 && slot.variant;
      play(last ? 0x104 : 0x103, slot.position, 0.87f);
      slot.gap = last ? 0.5f : 0.48f;
      --slot.calls;
    } else if (slot.timer < 0) {
      slot.calls = 1 + static_cast<int>(NextRandom() % 5);
      slot.variant = static_cast<int>(NextRandom() & 1);
      slot.position = randomDirection(30.0f + 30.0f * RandomSigned());
      play(0x105, slot.position, 0.87f);
      slot.gap = 0.3f;
      slot.timer = 5.0f + 7.0f * randomUnit();
    } else {
      slot.timer -= dt;
    }
  }
  if (hornTimer_ >= 0) {
    hornTimer_ -= dt;
  } else {
    hornPosition_ = randomDirection(20.0f + 40.0f * randomUnit());
    play(0x106, hornPosition_, 0.89f);
    hornTimer_ = 40.0f + 40.0f * randomUnit();
  }
}

int SoundDirector::updateAmbience(float dt) {
  // While paused no timer advances, so the ambience resumes where it stood.
  if (!loaded_ || !library_ || paused_) return 0;
  if (ambience_ & kCity) ambienceCity(dt);
  if (ambience_ & kBirds) ambienceBirds(dt);
  if (ambience_ & kDesert) ambienceDesert(dt);
  if (ambience_ & kHarbour) ambienceHarbour(dt);
  // Single shouts over the cheering, 0.7 to 1.7 apart, whatever the stadium's ambience bits.
  if (excited_) {
    if (shoutTimer_ >= 0) {
      shoutTimer_ -= dt;
    } else {
      shoutTimer_ = randomUnit() + 0.7f;
      const std::uint32_t id = 0xD5 + NextRandom() % 13;
      shoutPosition_ = randomDirection(20.0f);
      play(id, shoutPosition_, 0.9f);
    }
  }
  return 0;
}

// ---- crowd

std::uint32_t SoundDirector::reactionEvent(bool ohh) const {
  // Crowd sizes 0 small, 1 midsize, 2 stadium.
  static constexpr std::array<std::uint32_t, 3> kReaction = {0x0304, 0x0302, 0x0300};
  // The second kind of reaction lies 6 above the first: 0x0304 becomes 0x030A for a small crowd.
  return kReaction[crowd_] + (ohh ? 6 : 0);
}

int SoundDirector::startCrowdReaction(int flag) {
  if (!loaded_ || !library_ || excited_) return 0;
  if (library_->triggerEvent(reactionEvent(flag != 0), 0) != SN_OK) return -1;
  // Only flag 0 starts a lasting reaction, which blocks further ones until stopCrowdReaction; any
  // other flag plays once and leaves no state behind.
  if (flag == 0) {
    excited_ = true;
    reactionKind_ = 0;
    shoutTimer_ = 1.0f;
  }
  return 0;
}

int SoundDirector::stopCrowdReaction() {
  if (!loaded_ || !library_ || !excited_) return 0;
  // Cleared before the event is sent, so the shouts end even if the library refuses it.
  excited_ = false;
  return library_->triggerEvent(reactionEvent(false), 1) == SN_OK ? 0 : -1;
}

// ---- the game's sounds

int SoundDirector::playSurfaceSound(int kind, const float position[3]) {
  if (!loaded_ || !library_ || kind < 0 || court_ < 0 || court_ > 3) return 0;
  if (kind > 2) kind = 2;
  const std::uint32_t r = NextRandom();
  std::uint32_t id = 0;
  // Carpet and synthetic share four variants per kind, clay has fewer, and grass ignores the kind.
  switch (court_) {
    case 0:
    case 1: id = (kind == 0 ? 0x18 : kind == 1 ? 0x1C : 0x20) + r % 4; break;
    case 2: id = kind == 0 ? 0x10 + r % 3 : kind == 1 ? 0x16 : 0x14 + r % 2; break;
    default: id = 0x0C + r % 3; break;
  }
  const std::array<float, 3> p = toSoundPosition(position);
  return library_->playSoundAt(id, p[0], p[1], p[2]) == SN_OK ? 0 : -1;
}

int SoundDirector::playBounceSound(const float position[3], float speed) {
  if (!loaded_ || !library_ || speed < 2.5f) return 0;
  // Speed 3 gives 0.8 and speed 15 reaches the cap of 1.
  float scale = 0.8f + (speed - 3.0f) / 60.0f;
  if (scale > 1.0f) scale = 1.0f;
  const std::uint32_t id = (court_ == 3 ? 0x00 : 0x03) + NextRandom() % 3;
  const std::array<float, 3> p = toSoundPosition(position);
  return library_->playSoundAtScaled(id, p[0], p[1], p[2], scale) == SN_OK ? 0 : -1;
}

int SoundDirector::playUmpireCall(int call) {
  if (!loaded_ || !library_ || umpire_ < 0 || umpire_ >= kUmpireVoiceCount || call < 0 || call >= kUmpireCallCount)
    return 0;
  return library_->triggerEvent(umpireCallEvent(umpire_, call), 0) == SN_OK ? 0 : -1;
}

int SoundDirector::playPlayerGrunt(int player, const float position[3]) {
  if (!loaded_ || !library_ || player < 0 || player >= voiceCount_) return 0;
  // Value 6 gives ids 0x1FD to 0x204.
  const std::uint32_t id = kGruntBase[voices_[player]] + (NextRandom() & 7);
  const std::array<float, 3> p = toSoundPosition(position);
  return library_->playSoundAtScaled(id, p[0], p[1], p[2], 0.94f) == SN_OK ? 0 : -1;
}
