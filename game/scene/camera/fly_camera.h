// The free-fly camera: moves a camera by mouse and keypad. Turns, pitches and
// forward and sideways steps are collected during a frame and applied at
// once, the camera's axes kept level and, when clamping, its position inside
// a box. The match and training loaders set it up for the view camera; the
// developer scene viewer drives it every frame.
#pragma once

#include <cstdint>

#include "engine/core/maths/bbox.h"

class CameraHandle;
class KeyboardMouseReader;
class WorldHandle;

class FlyCamera {
 public:
  // Keyboard key indexes it reads: the keypad's 8, 5, 4 and 6 and A.
  static constexpr int kKeyForward = 56, kKeyBack = 53, kKeyLeft = 52, kKeyRight = 54, kKeyFast = 1;

  FlyCamera() = default;
  virtual ~FlyCamera() = default;

  // The camera argument is not used: the camera moved is the one each call
  // names. box null: the world's box. A divisor of 0 makes its input move nothing.
  virtual void init(const CameraHandle* camera, const WorldHandle& world, const BoundingBox* box, std::int32_t clamp,
                    float turnDivisor, float forwardDivisor);

  // Each stores its value and marks it pending only when its magnitude is
  // above the float epsilon.
  virtual void setTurn(float degrees);
  virtual void setPitch(float degrees);
  virtual void setForward(float distance);
  virtual void setSideways(float distance);

  // The mouse and keypad into pending motion, then applyMotion.
  virtual void handleInput(const CameraHandle& camera, const WorldHandle& world, const KeyboardMouseReader& input,
                           float dt);
  // What is pending onto the camera's frame.
  virtual void applyMotion(const CameraHandle& camera, const WorldHandle& world);

  float speed() const { return speed_; }
  // Clamped to 0.1..10.
  void setSpeed(float speed);
  bool fast() const { return fast_ != 0; }
  std::int32_t clamp() const { return clamp_; }
  const BoundingBox& box() const { return box_; }
  bool pending() const { return turnPending_ || pitchPending_ || forwardPending_ || sidewaysPending_; }

 private:
  std::uint8_t turnPending_ = 0, pitchPending_ = 0, forwardPending_ = 0, sidewaysPending_ = 0;
  float turn_ = 0, pitch_ = 0;
  float forward_ = 0, sideways_ = 0;
  float speed_ = 1.0f;
  float turnScale_ = 1.0f;
  float forwardScale_ = 1.0f;
  std::int32_t clamp_ = 0;
  BoundingBox box_{{0, 0, 0}, {0, 0, 0}};
  std::int32_t fast_ = 0;
  float fastFactor_ = 5.0f;
  std::int32_t fastLatch_ = 0;
};
