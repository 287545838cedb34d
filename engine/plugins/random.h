// The random plug-in: the system's one pseudo-random generator, an additive
// lagged generator of 31 words with lag 3. Every draw anywhere advances the
// same sequence, so the order of calls decides what each caller receives.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kRandomPluginId = 0x10C;
inline constexpr std::uint32_t kDefaultRandomSeed = 0x9a319039;

struct RandomState {
  std::uint32_t* table;  // 31 words
  std::uint32_t* front;  // the word the next step updates and returns
  std::uint32_t* rear;   // the word the next step adds to it
  std::uint32_t* end;    // table + 31
};

// Registers the plug-in's data on the engine instance; 1 on success, 0 when
// the registry refuses (for example once the engine is open).
int AttachRandomPlugin();
void* OpenRandomPlugin(void* instance, std::int32_t offset, std::int32_t size);
void* CloseRandomPlugin(void* instance, std::int32_t offset, std::int32_t size);

// Valid while the engine is started.
void SeedRandom(std::uint32_t seed);
// 31 random bits: 0..0x7FFFFFFF.
std::uint32_t NextRandom();
// One draw as -1..1: ((NextRandom AND 0xFFFF) x 2^-15) - 1.
float RandomSigned();
