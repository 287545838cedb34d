// Who an atomic belongs to: a kind and an owner, so that the play mode can
// tell what the ball touched (a built player model, an accessory, a court
// person or anything else). Not stored in files.
#pragma once

#include <cstdint>

struct Atomic;
struct AtomicGroup;

enum AtomicOwnerKind : std::int32_t {
  kAtomicOwnerNone = 0,
  kAtomicOwnerAccessory = 1,   // the owner is the model holder
  kAtomicOwnerBuilding = 2,    // a player body while its model is built
  kAtomicOwnerPlayer = 3,      // the owner is the PlayerModel
  kAtomicOwnerCourtPerson = 4  // the owner is the CourtPerson
};

class AtomicOwner {
 public:
  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }

  // Each 0, or -1 when not registered.
  static int setDefault(std::int32_t kind, void* owner);
  static int set(Atomic* atomic, std::int32_t kind, void* owner);
  static int tagGroup(AtomicGroup* group, std::int32_t kind, void* owner);
  // 0 and null when not registered.
  static std::int32_t kind(const Atomic* atomic);
  static void* owner(const Atomic* atomic);

 private:
  struct Pair {
    std::int32_t kind;
    void* owner;
  };
  static inline std::int32_t offset_ = -1;
  static inline Pair default_{0, nullptr};
};

inline std::int32_t RegisterAtomicOwner() { return AtomicOwner::registerExtension(); }
