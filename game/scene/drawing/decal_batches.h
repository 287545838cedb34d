// Batches of textured quads on the ground that fade out over time:
// footprints, dust spots and ball marks, marks of the training games. Up to
// 20 batches live in numbered slots; each is one allocation drawn with one
// vertex transform.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/imm_vertex.h"

struct Texture;

struct DecalBatch {
  Texture* texture;        // not owned
  float fadeDelay;         // seconds after a quad's time before it fades
  float fadeRate;          // fraction of the opacity lost per second while fading
  std::uint8_t colour[4];  // R, G, B, A
  Imm3DVertex* vertices;   // 6 per quad
  float* times;
  float* alphas;  // a factor per quad, normally 1
  std::int32_t capacity;
  std::int32_t used;
  std::int32_t next;  // ring index of the next quad written

  // A quad of half-size `size` on the ground at (x, 0, z), turned by angle
  // degrees about y, from `time` on; the oldest is overwritten once full.
  void addQuad(float time, float x, float z, float angle, float size, float alpha);
  // Fades the quads in use to `now` and draws them.
  void render(float now);
  void setTexture(Texture* t) { texture = t; }
  // Four bytes R, G, B, A; null for white.
  void setColour(const std::uint8_t* rgba);
};

class DecalBatches {
 public:
  static constexpr std::int32_t kSlots = 20;
  // Six vertices a quad in one transform of at most 65535 vertices.
  static constexpr std::int32_t kMaxQuads = 65535 / 6;

  static std::int32_t registerModule();
  static bool registered() { return offset_ > 0; }

  // A batch in the first free slot: its index, or -1 when not registered,
  // when all slots are taken, for a quad count outside 1..kMaxQuads or
  // without memory. colour: four bytes R, G, B, A, or null for white.
  static std::int32_t create(std::int32_t quadCount, Texture* texture, float fadeDelay, float fadeRate,
                             const std::uint8_t* colour);
  // Each 0, or -1 for an empty slot or an index outside 0..19.
  static int destroy(std::int32_t index);
  static int clear(std::int32_t index);
  static int addQuad(std::int32_t index, float time, float x, float z, float angle, float size, float alpha);
  static int render(std::int32_t index, float now);
  // Null for an empty slot or an index outside 0..19.
  static DecalBatch* get(std::int32_t index);
  static std::int32_t count() { return count_; }

 private:
  static void* open(void* instance, std::int32_t offset, std::int32_t size);
  static void* close(void* instance, std::int32_t offset, std::int32_t size);
  static inline std::int32_t offset_ = -1;
  static inline DecalBatch* slots_[kSlots] = {};
  static inline std::int32_t count_ = 0;
};

inline std::int32_t RegisterDecalBatches() { return DecalBatches::registerModule(); }
