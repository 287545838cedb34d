// Transparent atomics of a world held back while the world renders, with
// other deferred draws (flares), and drawn afterwards from the farthest to
// the nearest. The queue is one fixed array per world: nothing is allocated
// per frame.
#pragma once

#include <cstdint>

struct Atomic;
struct World;

using DeferredDraw = bool (*)(void* data);
using DepthSortFilter = bool (*)(Atomic* atomic);

struct DepthSortedEntry {
  void* data;
  DeferredDraw draw;
  float distance;  // squared
};

// One allocation: the head, then capacity entries.
struct DepthSortedList {
  std::int32_t capacity;
  std::int32_t used;
  DepthSortedEntry* entries;
};

class DepthSortedDrawList {
 public:
  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }

  // Gives the world a list; the world, or null when not registered, when it
  // already has one, for a negative capacity or without memory.
  static World* create(World* world, std::int32_t capacity);
  static DepthSortedList* get(const World* world);
  // Hands every atomic of the world that the filter accepts to the queue
  // instead of drawing it, and gives the world a list of spare + their count
  // entries; 0, or -1 when the list cannot be made (the atomics stay handed
  // over and draw at once while there is no list).
  static int setupWorld(std::int32_t spare, World* world, DepthSortFilter filter);
  // Queues a draw of the caller's own; 0, or -1 without a list or when it is full.
  static int add(World* world, float squaredDistance, DeferredDraw draw, void* data);
  // Draws the queue, farthest first, and empties it; 0.
  static int flush(World* world);

  // The render callback that queues an atomic.
  static Atomic* queueAtomic(Atomic* atomic);

 private:
  static inline std::int32_t offset_ = -1;
};

inline std::int32_t RegisterDepthSortedDrawList() { return DepthSortedDrawList::registerExtension(); }

// From the current camera to the centre of the atomic's bounding sphere,
// squared; 0 without a camera.
float SquaredCameraDistance(Atomic* atomic);
