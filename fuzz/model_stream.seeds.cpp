// Seeds of model_stream: the sample models of makedata and small groups with
// what those lack (morph targets, lights, a camera, a mesh extension, an
// inline geometry, repeated materials).
#include <cstdint>
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/sample_models.h"

namespace cw = chunkwriter;

void fuzz::WriteSeeds(Seeds& seeds) {
  cw::ChunkWriter w;
  for (const makedata::SampleModel& model : makedata::SampleModels()) {
    cw::atomicGroupChunk(w, model.group);
    std::string name = model.path.substr(model.path.find('\\') + 1);
    seeds.add("sample_" + name, w.take());
  }

  cw::GeometryRecord tetra;
  const std::vector<cw::Vec3f> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  tetra.triangles = {{0, 2, 1, 0}, {0, 1, 3, 1}, {0, 3, 2, 2}, {1, 2, 3, 0}};
  tetra.targets = {{p, p, {}}, {p, {}, {}}};
  tetra.targets[1].normals = p;
  tetra.prelight = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  cw::MaterialRecord textured;
  textured.texture = "racket";
  tetra.materials = {textured, cw::MaterialRecord{{1, 2, 3, 200}, std::nullopt, "", "", 0}};
  tetra.materialIndices = {-1, -1, 0};

  cw::AtomicGroupRecord group;
  cw::FrameRecord child;
  child.parent = 0;
  child.position[1] = 2;
  group.frames = {cw::FrameRecord{}, child};
  group.geometries = {tetra};
  group.atomics = {{0, 0, 5}, {1, 0, 1}};
  group.lights = {{0, 0, {1, 1, 1}, 1, 3, 1}, {1, 3, {0.5f, 0.25f, 1}, -0.7f, 3, 0x81}};
  group.cameras = {{1, cw::CameraRecord{}}};
  cw::atomicGroupChunk(w, group);
  seeds.add("group_lights_camera", w.take());

  // The same geometry with its meshes stored as strips, in a group of its own.
  w.chunk(cw::kChunkAtomicGroup, [&](cw::ChunkWriter& c) {
    c.structChunk([](cw::ChunkWriter& s) { s.i32(1).i32(0).i32(0); });
    cw::frameListChunk(c, group.frames);
    c.chunk(cw::kChunkGeometryList, [&](cw::ChunkWriter& l) {
      l.structChunk([](cw::ChunkWriter& s) { s.i32(1); });
      cw::geometryChunk(l, tetra, [](cw::ChunkWriter& e) {
        e.extensionChunk([](cw::ChunkWriter& x) {
          const cw::MeshRecord meshes[] = {{{0, 2, 1, 1, 2, 3}, 0}, {{0, 1, 3}, 1}, {{0, 3, 2}, 2}};
          cw::meshExtension(x, 1, meshes);
        });
      });
    });
    cw::atomicChunk(c, {1, 0, 5});
    c.emptyExtension();
  });
  seeds.add("group_mesh_extension", w.take());

  // No geometry list: the atomic carries its own.
  w.chunk(cw::kChunkAtomicGroup, [&](cw::ChunkWriter& c) {
    c.structChunk([](cw::ChunkWriter& s) { s.i32(1).i32(0).i32(0); });
    cw::frameListChunk(c, group.frames);
    cw::geometryListChunk(c, {});
    cw::atomicChunk(c, {0, 0, 5}, &tetra);
    c.emptyExtension();
  });
  seeds.add("group_inline_geometry", w.take());
}
