// The option records of the "Settings" save besides the rules: stadium
// locks, controller assignments and sound volumes; the screen offset (never
// stored); and the stadium queries of the career and the court choice.
#pragma once

#include <array>
#include <cstdint>

#include "game/sim/wide_name.h"

class StorageDevice;
class ControllerPorts;
class PortInputs;

struct StadiumLocks {
  static constexpr const char* kFileName = "stadium.dat";
  std::array<std::uint8_t, 32> flags{};  // non-zero: locked

  StadiumLocks() { reset(); }
  bool isLocked(int stadium) const;
  int unlock(int stadium);  // -1 outside 0..31
  // All open but the last stage of each arcade ladder: 20, 21, 22 and 23.
  void reset();
  int load(StorageDevice& storage);  // a failed read resets and gives -1
  int save(StorageDevice& storage) const;
  // The file's bytes, as save writes them.
  std::array<std::uint8_t, 32> encode() const { return flags; }
};

struct ControlOptions {
  static constexpr const char* kFileName = "controls.dat";
  std::array<std::int32_t, 4> assignments{};
  ControllerPorts* ports = nullptr;
  PortInputs* inputs = nullptr;

  void bind(ControllerPorts* p, PortInputs* i) {
    ports = p;
    inputs = i;
  }
  int setAssignment(int port, int value);  // both 0..3, else -1 and no change
  int assignment(int port) const;          // -1 outside 0..3
  void reset() { assignments.fill(0); }
  // Read values are kept as they are; a failed read resets and gives -1.
  int load(StorageDevice& storage);
  int save(StorageDevice& storage) const;
  std::array<std::uint8_t, 16> encode() const;
};

// Where the volumes go: the game's audio.
class VolumeTarget {
 public:
  virtual void setMusicVolume(float fraction) = 0;
  virtual void setEffectsVolume(float fraction) = 0;

 protected:
  ~VolumeTarget() = default;
};

struct SoundOptions {
  static constexpr const char* kFileName = "sound.dat";
  VolumeTarget* audio = nullptr;
  std::int32_t musicVolume = 100;
  std::int32_t effectsVolume = 100;

  void setMusicVolume(int v);  // clamped to 0..100
  void setEffectsVolume(int v);
  void reset() { musicVolume = effectsVolume = 100; }
  void apply(bool flag) const;
  // Clamps what it read; a failed read gives 100, 100 and -1; applies both ways.
  int load(StorageDevice& storage);
  int save(StorageDevice& storage) const;
  std::array<std::uint8_t, 8> encode() const;
};

struct ScreenOffset {
  std::uint8_t dirty = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;

  int setX(int v);  // clamped to -16..16; a change marks the record dirty
  int setY(int v);
  void reset() {
    dirty = 1;
    x = y = 0;
  }
  void clearOffsets() { x = y = 0; }
  void clearDirty() { dirty = 0; }
  // Nothing is stored: a load only clears the offsets.
  int load(StorageDevice&) {
    clearOffsets();
    return 0;
  }
  int save(StorageDevice&) const { return 0; }
};

// p clamped to 0..100 percent of the way from a to b.
float PercentLerp(float a, float b, float p);

bool StadiumAllowsCourt(int stadium, int courtType);
bool StadiumIsIndoor(int stadium);
int StadiumClass(int stadium);  // -1 outside
void StadiumDisplayName(int stadium, WideName& out);
