// Seeds of world_stream: the sample court world and small worlds built from a
// few triangles (one sector, a split tree, a deep tree).
#include <cstdint>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/sample_world.h"

namespace cw = chunkwriter;

void fuzz::WriteSeeds(Seeds& seeds) {
  cw::ChunkWriter w;
  cw::worldChunk(w, makedata::CourtWorld());
  seeds.add("court", w.take());

  cw::WorldRecord small;
  small.materials = {cw::MaterialRecord{}, cw::MaterialRecord{{10, 20, 30, 128}, std::nullopt, "court01", "", 0}};
  for (int i = 0; i < 12; ++i) {
    // Metre cells in centimetres, as the court.
    const float x = static_cast<float>(i % 4) * 100, z = static_cast<float>(i / 4) * 100;
    cw::WorldTriangle t{{{{{x, 0, z}, {0, 0}, {255, 0, 0, 255}},
                          {{x + 100, 0, z}, {1, 0}, {0, 255, 0, 255}},
                          {{x, 50, z + 100}, {0, 1}, {0, 0, 255, 255}}}},
                        static_cast<std::uint16_t>(i % 2)};
    small.triangles.push_back(t);
  }
  small.maxTrianglesPerSector = 12;
  cw::worldChunk(w, small);
  seeds.add("one_sector", w.take());
  small.maxTrianglesPerSector = 2;
  cw::worldChunk(w, small);
  seeds.add("split", w.take());
  small.maxTrianglesPerSector = 1;
  cw::worldChunk(w, small);
  seeds.add("split_to_single_triangles", w.take());
}
