/*
 * Builds models out of plain boxes and two round textures, and appends them to the pack as
 * finished files. Boxes are given with y up and turned by GameBox; Prelit then closes the shape
 * with one colour per vertex and wraps it in a group. BrickWallModels only returns the groups with
 * their paths, and AddBrickWallModels writes them out. The textures take a separate path through
 * Disc and the DXT encoder.
 */
#include "tools/makedata/brick_wall_models.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "tools/ddswriter/ddswriter.h"

namespace makedata {

namespace {

using chunkwriter::Colour;
using chunkwriter::Vec3f;

// A box given in the game's axes, written z up.
void GameBox(ShapeBuilder& s, const Vec3f& lo, const Vec3f& hi) {
  // A point (x, y, z) becomes (x, -z, y). Negating z swaps its ends, so the low corner takes
  // hi[2]: z from 10 to 30 becomes -30 to -10.
  s.box({lo[0], -hi[2], lo[1]}, {hi[0], -lo[2], hi[1]}, 0);
}

// Unlit: the colour is the vertices' own, so that the material colour the
// games set (white with their alpha) modulates it.
chunkwriter::AtomicGroupRecord Prelit(ShapeBuilder s, Colour colour, std::uint32_t atomicFlags = 5) {
  chunkwriter::MaterialRecord white;
  white.colour = {255, 255, 255, 255};
  s.geometry.materials = {white};
  // One colour for each vertex present now, so all boxes must be added before this call. A shape
  // without a target gets an empty list.
  s.geometry.prelight.assign(s.geometry.targets.empty() ? 0 : s.geometry.targets[0].positions.size(), colour);
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, atomicFlags}};
  return group;
}

// grow is added to each half side, so 6 makes the box 12 larger overall: 52 x 72 x 172 instead of
// 40 x 60 x 160. A grown shell therefore encloses the plain brick with 6 to spare all round.
chunkwriter::AtomicGroupRecord Brick(float grow, Colour colour, std::uint32_t atomicFlags = 5) {
  ShapeBuilder s;
  const float d = kBrickDepth / 2 + grow, h = kBrickHeight / 2 + grow, w = kBrickWidth / 2 + grow;
  GameBox(s, {-d, -h, -w}, {d, h, w});
  return Prelit(std::move(s), colour, atomicFlags);
}

// A column on a foot with three coils, 240 cm tall.
chunkwriter::AtomicGroupRecord Generator() {
  ShapeBuilder s;
  GameBox(s, {-45, 0, -45}, {45, 20, 45});
  GameBox(s, {-15, 20, -15}, {15, 230, 15});
  for (float y : {70.0f, 130.0f, 190.0f}) GameBox(s, {-28, y, -28}, {28, y + 16, 28});
  GameBox(s, {-24, 230, -24}, {24, 250, 24});
  chunkwriter::AtomicGroupRecord group = Prelit(std::move(s), {130, 130, 145, 255});
  // the coils copper
  auto& g = group.geometries[0];
  for (std::size_t v = 0; v < g.prelight.size(); ++v) {
    // Component 2 is the height, as the positions have already been turned z up. Height alone
    // picks out the coils: the other boxes have vertices only at 0, 20, 230 and 250, outside the
    // three bands such as 70 to 86.
    const float y = g.targets[0].positions[v][2];
    for (float c : {70.0f, 130.0f, 190.0f})
      if (y >= c && y <= c + 16) g.prelight[v] = {210, 140, 60, 255};
  }
  return group;
}

// A single box that encloses the three coils, which reach 28 from the axis and lie between 70 and
// 206.
chunkwriter::AtomicGroupRecord GeneratorGlow() {
  ShapeBuilder s;
  GameBox(s, {-38, 60, -38}, {38, 210, 38});
  return Prelit(std::move(s), {90, 220, 255, 255});
}

// Calls texel with the distance from the centre, scaled so that 1 is the middle of an edge;
// corners reach about 1.4, so texel must cope with values above 1. The result is read as alpha,
// red, green, blue from the top byte down and stored as RGBA.
ddswriter::Picture Disc(std::uint32_t size, std::uint32_t (*texel)(float r)) {
  ddswriter::Picture p{size, size, {}};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      const float u = (x + 0.5f) / size - 0.5f, v = (y + 0.5f) / size - 0.5f;
      const std::uint32_t c = texel(std::sqrt(u * u + v * v) * 2);
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

// Alpha is clamped first, so callers may pass sums outside 0 to 1; 0.5 gives 128 in the top byte.
std::uint32_t Argb(float a, std::uint32_t rgb) {
  return std::uint32_t(std::clamp(a, 0.0f, 1.0f) * 255 + 0.5f) << 24 | (rgb & 0xFFFFFF);
}

}  // namespace

std::vector<SampleModel> BrickWallModels() {
  return {{"accessor\\arka_ba.dff", Brick(0, {225, 222, 210, 255})},
          {"accessor\\arka_sol.dff", Brick(0, {80, 86, 100, 255})},
          {"accessor\\arka_bl.dff", Brick(6, {60, 140, 255, 255})},
          {"accessor\\arka_shl.dff", Brick(6, {190, 195, 210, 255})},
          {"accessor\\arka_re.dff", Brick(6, {255, 90, 40, 255})},
          // collision only, never drawn
          {"accessor\\arka_col.dff", Brick(0, {255, 255, 255, 255}, 1)},
          {"accessor\\gene01.dff", Generator()},
          {"accessor\\gene02.dff", GeneratorGlow()}};
}

void AddBrickWallModels(PackFiles& files) {
  for (const SampleModel& model : BrickWallModels()) {
    // A new writer for each model, so that each file holds just its own chunks.
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    files.push_back({model.path, w.take()});
  }
}

void AddCollectSpotTextures(PackFiles& files) {
  // the spot's flash: a bright ring with a soft centre
  const ddswriter::Picture flash = Disc(64, [](float r) {
    // The ring peaks at 0.8 and is gone at 0.675 and 0.925. The core falls from 0.48 at the centre
    // to nothing at 0.6, so the two don't overlap and their sum stays within 1.
    const float ring = std::max(0.0f, 1.0f - std::abs(r - 0.8f) * 8), core = std::max(0.0f, 0.6f - r) * 0.8f;
    return Argb(ring + core, 0xFFF060);
  });
  // collected: a soft disc, white at its centre
  const ddswriter::Picture burst =
      Disc(64, [](float r) { return Argb((1.0f - r) * 1.4f, r < 0.35f ? 0xFFFFFF : 0x60FF90); });
  // DXT5 keeps graded alpha, which these soft edges need; DXT1 has only clear or opaque texels.
  files.push_back({"effects\\textures\\collec02.dds", ddswriter::DxtFile(5, flash).bytes()});
  files.push_back({"effects\\textures\\collec03.dds", ddswriter::DxtFile(5, burst).bytes()});
}

}  // namespace makedata
