// A marker id on every atomic, read from the model files: it tells heads,
// the morph face, ponytail segments and the stadium's marker and prop atomics
// apart. An atomic whose file carries none keeps the default in force when it
// was made (65535 once the game has started, -1 before).
#pragma once

#include <cstdint>

struct Atomic;
struct AtomicGroup;

class AtomicUserId {
 public:
  // The offset of the atomics' block, or -1.
  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }

  // 0, or -1 when not registered.
  static int setDefault(std::int32_t id);
  // The previous id (-1 when not registered).
  static std::int32_t set(Atomic* atomic, std::int32_t id);
  // -1 when not registered. Has the form the stadium collision reads ids through.
  static std::int32_t get(const Atomic* atomic);

 private:
  static void forget();
  static inline std::int32_t offset_ = -1;
  static inline std::int32_t default_ = -1;
};

inline std::int32_t RegisterAtomicUserId() { return AtomicUserId::registerExtension(); }

// The first atomic of the group, in the group's order, with the id; null when none.
Atomic* FindAtomicById(AtomicGroup* group, std::int32_t id);
// Every atomic of the group takes the id; 0, or -1 when not registered.
int SetGroupUserId(AtomicGroup* group, std::int32_t id);
