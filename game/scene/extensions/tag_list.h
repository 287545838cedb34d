// Timed keys that travel beside an animation: the shot table reads the time
// of the contact tag (key 1) of its strokes. In a stream a list is a top-level
// chunk of its own, following the animation it belongs to.
#pragma once

#include <cstdint>

struct BinaryStream;

struct TagEntry {
  float time;  // seconds from the start of the animation
  std::int32_t key;
};

// One allocation: the head, then the entries.
struct TagList {
  std::int32_t count;
  TagEntry* entries;

  // The tag lists' id registered with the engine (no data); offset or -1.
  static std::int32_t registerChunk();

  // n zeroed entries; null for a negative or too large n or without memory.
  static TagList* create(std::int32_t n);
  static void destroy(TagList* list);
  // 8 x count + 8.
  static std::int32_t streamSize(const TagList* list);
  // Reads a body of `length` bytes: count, a spare word, the entries. The
  // count must fit the body, and every time be finite. The whole body is consumed where the stream
  // holds it, whatever the outcome; the new list or null.
  static TagList* read(BinaryStream* stream, std::uint32_t length);
  // Writes the body; true when every byte was written.
  static bool write(const TagList* list, BinaryStream* stream);
  // The first tag chunk of the file; null on any failure.
  static TagList* readFile(const char* path);
  // The first entry with the key; null when none.
  static const TagEntry* find(const TagList* list, std::int32_t key);
};

inline std::int32_t RegisterTagListChunk() { return TagList::registerChunk(); }
