/*
 * Keeps one additive lagged generator in the engine's module data. Attaching yields the offset
 * that State() needs, opening allocates and seeds the table, and closing frees it, so draws and
 * reseeding belong between open and close.
 */
#include "engine/plugins/random.h"

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/memory.h"

namespace {

constexpr int kWords = 31;
constexpr int kLag = 3;
constexpr int kWarmUp = 310;

std::int32_t g_randomOffset = -1;

RandomState* State() { return GetEngineModuleData<RandomState>(g_randomOffset); }

// Sums wrap modulo 2^32 and the lowest bit is dropped from the result. The two pointers stay three
// words apart around the ring, so at most one of them wraps in a step.
std::uint32_t Step(RandomState* s) {
  *s->front += *s->rear;
  const std::uint32_t result = *s->front >> 1;
  if (++s->front == s->end) {
    s->front = s->table;
    ++s->rear;
  } else if (++s->rear == s->end) {
    s->rear = s->table;
  }
  return result;
}

// The 310 discarded steps update each of the 31 words ten times before the first draw.
void Seed(RandomState* s, std::uint32_t seed) {
  s->table[0] = seed;
  for (int i = 1; i < kWords; ++i) s->table[i] = s->table[i - 1] * 1103515245u + 12345u;
  s->front = s->table + kLag;
  s->rear = s->table;
  for (int i = 0; i < kWarmUp; ++i) Step(s);
}

}  // namespace

int AttachRandomPlugin() {
  g_randomOffset = RegisterEnginePlugin(sizeof(RandomState), kRandomPluginId, OpenRandomPlugin, CloseRandomPlugin);
  return g_randomOffset >= 0 ? 1 : 0;
}

void* OpenRandomPlugin(void* instance, std::int32_t offset, std::int32_t) {
  RandomState* s = GetEngineModuleData<RandomState>(instance, offset);
  s->table = static_cast<std::uint32_t*>(EngineMalloc(kWords * sizeof(std::uint32_t)));
  if (!s->table) return nullptr;
  s->front = s->table + kLag;
  s->rear = s->table;
  s->end = s->table + kWords;
  Seed(s, kDefaultRandomSeed);
  return instance;
}

void* CloseRandomPlugin(void* instance, std::int32_t offset, std::int32_t) {
  RandomState* s = GetEngineModuleData<RandomState>(instance, offset);
  if (s->table) {
    EngineFree(s->table);
    s->table = nullptr;
  }
  return instance;
}

void SeedRandom(std::uint32_t seed) { Seed(State(), seed); }

std::uint32_t NextRandom() { return Step(State()); }

// A low half of 0 gives -1, 0x8000 gives 0 and 0xFFFF gives about 0.99997, so 1 itself is never
// returned.
float RandomSigned() { return static_cast<float>(NextRandom() & 0xFFFF) / 32768.0f - 1.0f; }
