// The model of the game_extensions target: two atomics on one geometry of
// two quads with two materials, in a group, each part given the sub-chunks of
// its extension chunk. An input is the six parts in turn, each a byte count
// of sub-chunks and then per sub-chunk its id (4 bytes), body length (2 bytes)
// and body; what the input lacks is empty.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/chunkwriter/model_writer.h"

namespace fuzz {

enum GameModelPart { kFirstAtomic, kSecondAtomic, kGeometry, kFirstMaterial, kSecondMaterial, kGroup, kGameModelParts };
using GameModelParts = std::array<std::vector<chunkwriter::SubChunkRecord>, kGameModelParts>;

inline GameModelParts DecodeGameModel(const std::uint8_t* data, std::size_t size) {
  GameModelParts parts;
  std::size_t at = 0;
  auto take = [&](std::size_t n) { return size - at >= n; };
  for (auto& part : parts) {
    if (!take(1)) break;
    const int count = data[at++];
    for (int i = 0; i < count && take(6); ++i) {
      const std::uint32_t id = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                               std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 3]) << 24;
      std::size_t length = std::size_t(data[at + 4]) | std::size_t(data[at + 5]) << 8;
      at += 6;
      if (length > size - at) length = size - at;
      part.push_back({id, std::vector<std::uint8_t>(data + at, data + at + length)});
      at += length;
    }
  }
  return parts;
}

inline std::vector<std::uint8_t> EncodeGameModel(const GameModelParts& parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) {
    out.push_back(static_cast<std::uint8_t>(part.size()));
    for (const chunkwriter::SubChunkRecord& r : part) {
      for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(r.pluginId >> s));
      out.push_back(static_cast<std::uint8_t>(r.data.size()));
      out.push_back(static_cast<std::uint8_t>(r.data.size() >> 8));
      out.insert(out.end(), r.data.begin(), r.data.end());
    }
  }
  return out;
}

inline std::vector<std::uint8_t> GameModelBytes(const GameModelParts& parts) {
  chunkwriter::GeometryRecord g;
  g.targets.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}}, {}, std::nullopt});
  g.texCoords.push_back({{0, 0}, {1, 0}, {0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}});
  g.triangles = {{0, 1, 2, 0}, {2, 1, 3, 0}, {2, 3, 4, 1}, {4, 3, 5, 1}};
  g.materials = {chunkwriter::MaterialRecord{}, chunkwriter::MaterialRecord{}};
  g.materials[0].extensions = parts[kFirstMaterial];
  g.materials[1].extensions = parts[kSecondMaterial];
  g.extensions = parts[kGeometry];
  chunkwriter::AtomicGroupRecord r;
  r.geometries.push_back(g);
  r.atomics.push_back({0, 0, 5, parts[kFirstAtomic]});
  r.atomics.push_back({0, 0, 5, parts[kSecondAtomic]});
  r.extensions = parts[kGroup];
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, r);
  return w.take();
}

}  // namespace fuzz
