// A slider: a ring on a base that runs along a track on the far side of the
// net, moving smoothly to where it is sent and flashing when a ball passes
// through its ring.
#pragma once

#include <cstdint>

#include "engine/core/maths/vector.h"
#include "game/scene/player/accessory_model.h"

class AudioFacade;
class DataPathSource;
class PropShadows;
struct World;

class SliderTarget {
 public:
  static constexpr std::int32_t kTrackId = 0x8001000;

  struct Kind {
    const char* track;
    const char* base;
    const char* upper;
    const char* flash;
    float hitRadius, hitHeight, maxRaise;
  };
  // Kinds 0..3; any other number is the last row.
  static const Kind& kindOf(int kind);

  int load(DataPathSource& source, int kind);
  void unload();
  // position: x fixed, z along the track (centimetres); n: the slider's number.
  void init(World* world, PropShadows* shadows, const Vec3& position, int n, AudioFacade* audio);
  void setSolid() { solid_ = 1; }
  // Solid off when the ball (metres) lies less than 600 units from the slider.
  void clearSolidNear(const Vec3& ball);
  void setArmed(int armed) { armed_ = armed != 0; }
  // Unless moving: at once, the raise held to the kind's limit.
  void place(float z, float raise, float angle);
  // Ignored while moving or for a duration of 0.
  void moveTo(float z, float raise, float angle, float duration);
  // The bump sound for a contact with one of the slider's parts.
  void onContact(std::int32_t collisionId);
  // 1 when the ball (metres) passed through the ring since the last update.
  int update(const Vec3& ball, float dt);
  void render();

  std::int32_t partId(int part) const { return kTrackId + 2 * number_ + (part == 0 ? 1 : 2); }
  const Kind& kind() const { return kindOf(kind_); }
  const Vec3& position() const { return position_; }
  float angle() const { return angle_; }
  bool isMoving() const { return moving_ != 0; }
  bool isAtRest() const { return atRest_ != 0; }
  bool isSolid() const { return solid_ != 0; }
  bool isArmed() const { return armed_ != 0; }
  bool collides() const { return collide_ != 0; }
  float flashAlpha() const { return flash_; }
  int lastSound() const { return lastSound_; }
  const ModelHolder& upper() const { return upper_; }

 private:
  void placeModels();

  int kind_ = 0;
  int number_ = 0;
  ModelHolder track_, base_, upper_, flashPart_;
  Vec3 position_{0, 0, 0};
  float angle_ = 0;
  float start_[3] = {0, 0, 0}, target_[3] = {0, 0, 0}, difference_[3] = {0, 0, 0};
  float time_ = 0, duration_ = 0, rate_ = 0;
  int moving_ = 0, atRest_ = 1, solid_ = 0, collide_ = 1, armed_ = 0;
  float flash_ = 0;
  Vec3 lastBall_{0, 0, 0}, ball_{0, 0, 0};
  float bumpTime_ = 0, effectTime_ = 0;
  int lastSound_ = -1;
  AudioFacade* audio_ = nullptr;
};
