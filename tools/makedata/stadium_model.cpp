#include "tools/makedata/stadium_model.h"

#include "tools/chunkwriter/matfx_writer.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

chunkwriter::AtomicGroupRecord StadiumModel() {
  ShapeBuilder s;
  chunkwriter::MaterialRecord board;
  board.texture = kScoreboardTexture;
  board.extensions = {chunkwriter::EnvMapEffects({kScoreboardEnvTexture, 0.5f})};
  s.geometry.materials = {board};
  // Upright the board stands 22 m beyond the net, 2.5 to 6.5 m high and 9 m
  // wide; here y is minus the court's width axis and z is up.
  s.box({22.0f, -4.5f, 2.5f}, {22.6f, 4.5f, 6.5f}, 0);
  chunkwriter::GeometryRecord& g = s.geometry;
  for (auto& target : g.targets)
    for (chunkwriter::Vec3f& p : target.positions) p = {p[0] * 100, p[1] * 100, p[2] * 100};
  g.prelight.assign(g.targets[0].positions.size(), {235, 235, 240, 255});
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {g};
  chunkwriter::AtomicRecord atomic{0, 0, 5};
  atomic.extensions = {chunkwriter::EffectsFlag()};
  group.atomics = {atomic};
  return group;
}

}  // namespace makedata
