// What a tennis player drives of its animated character: the player model's
// operations that the actor, its animation control and its shot table call.
// The character lives a layer below the simulation; the simulation sees it only
// through this interface, so that the actor can be driven and tested without a
// scene. Angles are degrees, positions centimetres, times seconds of the
// animation's own clock (the engine time less 0.04 s).
#pragma once

#include <cstdint>

#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"

class PlayerModel;

class PlayerModelInterface {
 public:
  virtual ~PlayerModelInterface() = default;

  // Clock and update.
  virtual void advanceClock(float dt) = 0;
  virtual void update() = 0;

  // Animation player. "hold" keeps the animation's root motion.
  virtual void playAnimation(int id, float time, float speed, int loop, int hold) = 0;
  virtual void blendToAnimation(int id, float time, float blendRate, float speed, int loop, int hold) = 0;
  virtual void setSpeed(float speed) = 0;
  virtual void setLooping(int loop) = 0;
  virtual int currentAnimation() const = 0;
  virtual float speed() const = 0;
  virtual bool isBlending() const = 0;
  virtual float animationTime() const = 0;
  // Model time since the animation started while it plays, else 0.
  virtual float timeSinceStart() const = 0;
  virtual bool isPlaying() const = 0;
  virtual bool isLooping() const = 0;
  virtual bool keepsRootMotion() const = 0;
  // The usable length of that animation of the set (the current one for a
  // negative id); 0 when there is none.
  virtual float animationLength(int id) const = 0;
  // The time of the first tag with that key in the animation's tag list; -1
  // when the animation has no tag list or no such tag.
  virtual int tagTime(int id, int key, float* time) const = 0;

  // Placement and motion.
  virtual void place(float x, float z, float yaw, float height) = 0;
  virtual Vec3 position() const = 0;
  virtual void setPosition(const Vec3& position) = 0;
  // Moves the placement and the body frame together, at once.
  virtual void shiftBy(const Vec3& delta) = 0;
  virtual float yaw() const = 0;
  virtual void setYaw(float yaw) = 0;
  // The body frame's position (the placement with the animation's root offset).
  virtual Vec3 rootPosition() const = 0;
  virtual void setRootPosition(const Vec3& position) = 0;
  virtual void requestForwardMove(float speed, float heading) = 0;
  virtual void requestMove(float xRate, float zRate) = 0;
  virtual void setFacing(float yaw) = 0;
  virtual void setTargetYaw(float yaw) = 0;
  virtual void setTurnRate(float rate) = 0;
  virtual void setTurnInPlace(int flag) = 0;
  virtual float facing() const = 0;
  virtual float targetYaw() const = 0;
  virtual float turnRate() const = 0;
  virtual int turnsInPlace() const = 0;
  virtual int setTorsoTwist(float angle) = 0;

  // Head and face.
  virtual void enableLookAt(int flag) = 0;
  virtual void setLookTarget(const Vec3& point) = 0;
  virtual void showMorphTarget(int target) = 0;
  virtual void fadeToMorphTarget(int target, float speed) = 0;
  virtual void setMorphActive(int flag) = 0;

  // Feet.
  virtual void resetFootTracking() = 0;
  virtual void setFootThresholds(float speed, float height) = 0;

  // Hands and rackets: the world matrix of the frame on the right hand (flag
  // set) or the left hand; false when there is none.
  virtual bool handMatrix(int rightHand, Matrix* out) const = 0;
  virtual int selectRacket(int slot, int rightHand) = 0;
  virtual bool hasRacket() const = 0;
  // The world matrix of the attached racket's frame; false without a racket.
  virtual bool racketMatrix(Matrix* out) const = 0;

  // Poses the skeleton in the animation at that time with the model at the
  // origin, yaw 0 and no blend, and updates the transforms; -1 when the
  // animation is missing. The shot table learns its strokes this way.
  virtual int poseAtOrigin(int id, float time) = 0;

  // The scene's model behind this one, for what only the scene does with it
  // (the listeners' reports, shadows, a trophy in the hand); null for none.
  virtual PlayerModel* sceneModel() const { return nullptr; }
};
