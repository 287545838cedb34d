#include "tools/makedata/net_models.h"

#include <utility>

namespace makedata {

namespace {

chunkwriter::AtomicGroupRecord Net() {
  ShapeBuilder s;
  chunkwriter::MaterialRecord plain;
  plain.colour = {255, 255, 255, 255};
  s.geometry.materials = {plain};
  const float h = kNetHalfLength;
  // Two panels meeting at the centre strap, each seen from both sides.
  for (float side : {-1.0f, 1.0f}) {
    const chunkwriter::Vec3f post0{0, 0, side * h}, post1{0, kNetPostHeight, side * h};
    const chunkwriter::Vec3f mid0{0, 0, 0}, mid1{0, kNetCentreHeight, 0};
    s.quad(mid0, post0, post1, mid1, 0);
    s.quad(mid0, mid1, post1, post0, 0);
  }
  // authored z up, as every court part: the stadium stands it upright
  for (auto& target : s.geometry.targets) {
    for (chunkwriter::Vec3f& p : target.positions) p = {p[0], -p[2], p[1]};
    for (chunkwriter::Vec3f& n : target.normals) n = {n[0], -n[2], n[1]};
  }
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 1}};  // collision test only, never drawn
  return group;
}

}  // namespace

std::vector<SampleModel> NetCollisionModels() {
  return {{"accessor\\netcol01.dff", Net()}, {"accessor\\netcol02.dff", Net()}, {"accessor\\netcol03.dff", Net()}};
}

void AddNetCollisionModels(PackFiles& files) {
  for (const SampleModel& model : NetCollisionModels()) {
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, model.group);
    files.push_back({model.path, w.take()});
  }
}

}  // namespace makedata
