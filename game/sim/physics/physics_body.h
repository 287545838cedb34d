// The abstract body of the physics world and the listener of its contacts.
#pragma once

#include <cstdint>

class PhysicsBody;

// Contact kinds raised by the physics.
enum ContactKind : int {
  kContactGround = 1,
  kContactAtomic = 2,
  kContactStadium = 3,
  kContactBox = 4,
  kContactBoxStadium = 5,
};

class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void onContact(PhysicsBody* body, int kind, void* data) = 0;
};

class PhysicsBody {
 public:
  virtual ~PhysicsBody() = default;
  virtual const char* typeName() const = 0;
  virtual int kind() const = 0;
  virtual int stateSize() const = 0;
  virtual void saveState(std::uint8_t* block) = 0;
  virtual void restoreState(const std::uint8_t* block) = 0;
  virtual void afterSave() {}
  virtual void preStep() {}
  virtual void integrate(double dt) = 0;
  virtual void postStep() {}
  virtual int collide() { return 2; }

  std::uint8_t active = 1;
};
