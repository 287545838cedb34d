// Models read from chunks written by tools/chunkwriter: what goes in comes
// out, clones share geometry, spheres enclose the vertices, and every broken
// file is refused with an error and without a leak.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "model_fixture.h"
#include "tools/chunkwriter/model_writer.h"

namespace {

using chunkwriter::atomicChunk;
using chunkwriter::atomicGroupChunk;
using chunkwriter::AtomicGroupRecord;
using chunkwriter::CameraRecord;
using chunkwriter::ChunkWriter;
using chunkwriter::frameListChunk;
using chunkwriter::FrameRecord;
using chunkwriter::geometryChunk;
using chunkwriter::GeometryRecord;
using chunkwriter::MaterialRecord;
using chunkwriter::meshExtension;
using chunkwriter::MeshRecord;
using chunkwriter::MorphTargetRecord;
using chunkwriter::Vec3f;
using world_test::ReadChunkWith;
using world_test::WorldEngineTest;

// A quad: 4 prelit, textured vertices, two triangles of two materials.
GeometryRecord Quad() {
  GeometryRecord g;
  g.prelight = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
  g.texCoords = {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
  g.triangles = {{0, 1, 2, 0}, {0, 2, 3, 1}};
  g.targets = {{{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {}, {}}};
  g.surface = {0.5f, 0.2f, 0.8f};
  // The first material has no coefficients of its own and must come back with the geometry's; its
  // texture is a name the fixture's callback finds. The second has its own coefficients and no
  // texture.
  g.materials = {MaterialRecord{{200, 100, 50, 255}, std::nullopt, "racket", "", 0x1102},
                 MaterialRecord{{10, 20, 30, 255}, Vec3f{0.1f, 0.2f, 0.3f}, "", "", 0}};
  return g;
}

// A tetrahedron with normals and two morph targets.
GeometryRecord Tetra() {
  GeometryRecord g;
  const std::vector<Vec3f> p = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
  const std::vector<Vec3f> n = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<Vec3f> q = p;
  // The second target is the first moved by 3 along y, so the bounding spheres of the two have
  // different centres to interpolate between.
  for (Vec3f& v : q) v[1] += 3;
  g.triangles = {{0, 2, 1, 0}, {0, 1, 3, 0}, {0, 3, 2, 0}, {1, 2, 3, 0}};
  g.targets = {{p, n, {}}, {q, n, {}}};
  g.materials = {MaterialRecord{}};
  return g;
}

// Two frames, two geometries and three atomics, the first and last of which share the quad. An
// atomic is given as frame, geometry and flags. The lights differ in kind, frame and colour, so
// the tests can tell them apart whatever order the lists hold them in.
AtomicGroupRecord SampleGroup() {
  AtomicGroupRecord group;
  FrameRecord child;
  child.position[0] = 5;
  child.parent = 0;
  group.frames = {FrameRecord{}, child};
  group.geometries = {Quad(), Tetra()};
  group.atomics = {{0, 0, 5}, {1, 1, 5}, {1, 0, 4}};
  // The cone travels as the value the engine stores, the negated cosine: -0.5 reads back as the
  // angle whose cosine is 0.5.
  group.lights = {{1, 4.0f, {0.5f, 0.5f, 0.5f}, 1, 3, 0x80}, {0, 0, {0.5f, 0.5f, 0.6f}, -0.5f, 1, 0x81}};
  group.cameras = {{1, CameraRecord{}}};
  return group;
}

std::vector<std::uint8_t> GroupBytes(const AtomicGroupRecord& group) {
  ChunkWriter w;
  atomicGroupChunk(w, group);
  return w.take();
}

// Gives null when the group chunk is not found as well as when its reader refuses it; a test for
// broken files has to look at the error and the live blocks too.
AtomicGroup* ReadGroup(const std::vector<std::uint8_t>& bytes) {
  return ReadChunkWith(bytes, kChunkAtomicGroup,
                       [](BinaryStream* s, std::uint32_t* l) { return ReadAtomicGroup(s, l); });
}

// Collects the atomics in the order of the group's list. The callback takes no captures, so the
// vector travels through the data pointer. New atomics go to the front: of the sample's three, [0]
// is the last record and [2] the first.
std::vector<Atomic*> Atomics(AtomicGroup* group) {
  std::vector<Atomic*> out;
  ForEachAtomic(
      group,
      [](Atomic* a, void* d) {
        static_cast<std::vector<Atomic*>*>(d)->push_back(a);
        return a;
      },
      &out);
  return out;
}

std::vector<Light*> Lights(AtomicGroup* group) {
  std::vector<Light*> out;
  ForEachLightInGroup(
      group,
      [](Light* l, void* d) {
        static_cast<std::vector<Light*>*>(d)->push_back(l);
        return l;
      },
      &out);
  return out;
}

// The geometry an atomic of the sample uses: the Quad has 4 vertices.
void ExpectSameGeometry(const Geometry* g, const GeometryRecord& r) {
  // These counts are asserted before anything is indexed: a mismatch ends the function here,
  // before the loops run past the shorter side. Only this helper returns; the calling test goes
  // on.
  ASSERT_EQ(g->vertexCount, static_cast<std::int32_t>(r.targets[0].positions.size()));
  ASSERT_EQ(g->triangleCount, static_cast<std::int32_t>(r.triangles.size()));
  ASSERT_EQ(g->morphTargetCount, static_cast<std::int32_t>(r.targets.size()));
  EXPECT_EQ(g->texCoordSetCount, static_cast<std::int32_t>(r.texCoords.size()));
  for (std::size_t t = 0; t < r.triangles.size(); ++t) {
    EXPECT_EQ(g->triangles[t].vertex[0], r.triangles[t].a);
    EXPECT_EQ(g->triangles[t].vertex[1], r.triangles[t].b);
    EXPECT_EQ(g->triangles[t].vertex[2], r.triangles[t].c);
    EXPECT_EQ(g->triangles[t].material, r.triangles[t].material);
  }
  for (std::size_t m = 0; m < r.targets.size(); ++m) {
    for (std::size_t v = 0; v < r.targets[m].positions.size(); ++v) {
      const Vec3& p = g->morphTargets[m].positions[v];
      EXPECT_EQ((Vec3f{p.x, p.y, p.z}), r.targets[m].positions[v]);
      if (!r.targets[m].normals.empty()) {
        const Vec3& n = g->morphTargets[m].normals[v];
        EXPECT_EQ((Vec3f{n.x, n.y, n.z}), r.targets[m].normals[v]);
      }
    }
  }
  for (std::size_t v = 0; v < r.prelight.size(); ++v) {
    EXPECT_EQ(0, std::memcmp(&g->prelight[v], r.prelight[v].data(), 4));
  }
  for (std::size_t s = 0; s < r.texCoords.size(); ++s) {
    for (std::size_t v = 0; v < r.texCoords[s].size(); ++v) {
      EXPECT_EQ(g->texCoords[s][v].u, r.texCoords[s][v][0]);
      EXPECT_EQ(g->texCoords[s][v].v, r.texCoords[s][v][1]);
    }
  }
  ASSERT_EQ(g->materials.count, static_cast<std::int32_t>(r.materials.size()));
  for (std::size_t m = 0; m < r.materials.size(); ++m) {
    const Material* mat = g->materials.materials[m];
    EXPECT_EQ(0, std::memcmp(&mat->color, r.materials[m].colour.data(), 4));
    // A material written without coefficients takes the geometry's: for the quad's first one 0.5,
    // 0.2 and 0.8 are expected as ambient, specular and diffuse.
    const Vec3f surface = r.materials[m].surface.value_or(r.surface);
    EXPECT_EQ((Vec3f{mat->surface.ambient, mat->surface.specular, mat->surface.diffuse}), surface);
    if (r.materials[m].texture.empty()) {
      EXPECT_EQ(mat->texture, nullptr);
    } else {
      ASSERT_NE(mat->texture, nullptr);
      EXPECT_STREQ(mat->texture->name, r.materials[m].texture.c_str());
    }
  }
  // Every triangle is in the mesh of its material.
  ASSERT_NE(g->mesh, nullptr);
  EXPECT_EQ(g->mesh->totalIndexCount, 3 * r.triangles.size());
  std::uint32_t sum = 0;
  for (std::uint16_t m = 0; m < g->mesh->meshCount; ++m) sum += GetMeshes(g->mesh)[m].indexCount;
  EXPECT_EQ(sum, g->mesh->totalIndexCount);
}

TEST_F(WorldEngineTest, GroupReadsBackWhatWasWritten) {
  const AtomicGroupRecord record = SampleGroup();
  // Counted before the read and compared after the destroy, so frames, atomics, geometries, lights
  // and cameras all have to be freed with the group.
  const std::size_t before = live();
  AtomicGroup* group = ReadGroup(GroupBytes(record));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(test_support::ErrorCode(), ErrNone);

  // Frames: the root is the group's, the child sits 5 along x below it.
  Frame* root = GetGroupFrame(group);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->firstChild, nullptr);
  EXPECT_EQ(root->firstChild->model.pos.x, 5.0f);

  // Atomics: newest first in the list, so the last written comes first.
  const std::vector<Atomic*> atomics = Atomics(group);
  ASSERT_EQ(atomics.size(), 3u);
  EXPECT_EQ(CountAtomicsInGroup(group), 3);
  // atomics[0] comes from the record {1, 0, 4}: frame 1, the quad and flags 4. atomics[2] comes
  // from {0, 0, 5} and sits on the root.
  EXPECT_EQ(GetAtomicFrame(atomics[0]), root->firstChild);
  EXPECT_EQ(atomics[0]->header.flags, 4);
  EXPECT_EQ(GetAtomicFrame(atomics[2]), root);
  EXPECT_EQ(atomics[0]->geometry, atomics[2]->geometry);
  ExpectSameGeometry(atomics[2]->geometry, record.geometries[0]);
  ExpectSameGeometry(atomics[1]->geometry, record.geometries[1]);
  // The list's reference is gone: two atomics hold the quad.
  EXPECT_EQ(atomics[2]->geometry->refCount, 2);
  EXPECT_EQ(atomics[1]->geometry->refCount, 1);

  const std::vector<Light*> lights = Lights(group);
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[1]->header.subType, kLightPoint);
  EXPECT_EQ(lights[1]->radius, 4.0f);
  EXPECT_EQ(GetLightFrame(lights[1]), root->firstChild);
  EXPECT_EQ(lights[1]->header.privateFlags, kLightGrey);
  EXPECT_EQ(lights[0]->header.subType, kLightSpot);
  EXPECT_EQ(lights[0]->header.flags, 1);
  EXPECT_EQ(lights[0]->header.privateFlags, 0);
  EXPECT_FLOAT_EQ(GetLightConeAngle(lights[0]), std::acos(0.5f));

  int cameras = 0;
  ForEachCameraInGroup(
      group,
      [](Camera* c, void* d) {
        ++*static_cast<int*>(d);
        return c;
      },
      &cameras);
  EXPECT_EQ(cameras, 1);

  EXPECT_TRUE(DestroyAtomicGroup(group));
  EXPECT_EQ(live(), before);
}

TEST_F(WorldEngineTest, MaterialListRepeatsShareOneMaterial) {
  GeometryRecord g = Quad();
  // -1 stands for a material that follows in the file and 0 repeats entry 0, so two stored
  // materials fill three entries.
  g.materialIndices = {-1, -1, 0};
  g.triangles[1].material = 2;
  ChunkWriter w;
  geometryChunk(w, g);
  Geometry* geometry =
      ReadChunkWith(w.take(), kChunkGeometry, [](BinaryStream* s, std::uint32_t* l) { return ReadGeometry(s, l); });
  ASSERT_NE(geometry, nullptr);
  ASSERT_EQ(geometry->materials.count, 3);
  EXPECT_EQ(geometry->materials.materials[0], geometry->materials.materials[2]);
  EXPECT_EQ(geometry->materials.materials[0]->refCount, 2);
  EXPECT_EQ(geometry->materials.materials[1]->refCount, 1);
  // A 16-byte material inside the geometry takes the geometry's coefficients.
  EXPECT_EQ(geometry->materials.materials[0]->surface.specular, 0.2f);
  DestroyGeometry(geometry);
}

TEST_F(WorldEngineTest, TextureNotFoundLeavesMaterialUntextured) {
  GeometryRecord g = Quad();
  g.materials[0].texture = "missing";
  AtomicGroupRecord group;
  group.geometries = {g};
  group.atomics = {{0, 0, 5}};
  const std::size_t before = live();
  AtomicGroup* read = ReadGroup(GroupBytes(group));
  ASSERT_NE(read, nullptr);
  // The missing texture does not stop the read: the group comes back, the material has no texture,
  // and the error stays recorded for the caller.
  EXPECT_EQ(test_support::ErrorCode(), ErrTextureNotFound);
  EXPECT_EQ(Atomics(read)[0]->geometry->materials.materials[0]->texture, nullptr);
  DestroyAtomicGroup(read);
  EXPECT_EQ(live(), before);
}

TEST_F(WorldEngineTest, OldGroupVersionHasNoLightsOrCameras) {
  AtomicGroupRecord group = SampleGroup();
  // The older stamp and the shorter struct belong together: the writer leaves out the light and
  // camera counts, and a reader that expected them would ask for words that are not there.
  group.stamp = PackVersionStamp(0x33000, 0xFFFF);
  group.lightAndCameraCounts = false;
  AtomicGroup* read = ReadGroup(GroupBytes(group));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Lights(read).empty());
  EXPECT_EQ(CountAtomicsInGroup(read), 3);
  DestroyAtomicGroup(read);
}

TEST_F(WorldEngineTest, InlineGeometryOfAnAtomic) {
  ChunkWriter frames;
  const FrameRecord root;
  frameListChunk(frames, std::span(&root, 1));
  ChunkWriter w;
  const GeometryRecord quad = Quad();
  atomicChunk(w, {0, 0, 5}, &quad);
  world_test::ByteReader frameReader(frames.take());
  std::uint32_t length = 0, version = 0;
  FrameList list{};
  ASSERT_TRUE(FindChunk(frameReader.stream(), kChunkFrameList, &length, &version));
  ASSERT_NE(ReadFrameList(frameReader.stream(), &list, &length), nullptr);
  // With an empty geometry list, the atomic can only take the geometry written inside its own
  // chunk.
  const GeometryList none{nullptr, 0};
  Atomic* atomic = ReadChunkWith(w.take(), kChunkAtomic,
                                 [&](BinaryStream* s, std::uint32_t* l) { return ReadAtomic(s, &list, &none, l); });
  ASSERT_NE(atomic, nullptr);
  ASSERT_NE(atomic->geometry, nullptr);
  EXPECT_EQ(atomic->geometry->refCount, 1);
  ExpectSameGeometry(atomic->geometry, quad);
  DestroyAtomic(atomic);
  // Freeing the list does not free the frames, so they are destroyed through their root first,
  // while the list's array can still be read.
  DestroyFrameHierarchy(list.frames[0]);
  FreeFrameList(&list);
}

TEST_F(WorldEngineTest, CloneSharesGeometryCopiesFramesAndLeavesLightsBehind) {
  AtomicGroup* group = ReadGroup(GroupBytes(SampleGroup()));
  ASSERT_NE(group, nullptr);
  const std::size_t before = live();
  Geometry* quad = Atomics(group)[2]->geometry;
  AtomicGroup* clone = CloneAtomicGroup(group);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(quad->refCount, 4);
  EXPECT_NE(GetGroupFrame(clone), GetGroupFrame(group));
  EXPECT_EQ(GetGroupFrame(clone)->firstChild->model.pos.x, 5.0f);
  const std::vector<Atomic*> a = Atomics(group), b = Atomics(clone);
  ASSERT_EQ(b.size(), a.size());
  // The clone's list has the same order as the source's, so atomics are compared at equal places.
  // Each must keep its geometry but sit on a frame of its own, below the clone's root.
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(b[i]->geometry, a[i]->geometry);
    EXPECT_NE(GetAtomicFrame(b[i]), GetAtomicFrame(a[i]));
    EXPECT_EQ(GetFrameRoot(GetAtomicFrame(b[i])), GetGroupFrame(clone));
  }
  // The source's frames name their own root again.
  EXPECT_EQ(GetFrameRoot(GetAtomicFrame(a[0])), GetGroupFrame(group));
  EXPECT_TRUE(Lights(clone).empty());
  DestroyAtomicGroup(clone);
  EXPECT_EQ(quad->refCount, 2);
  EXPECT_EQ(live(), before);
  DestroyAtomicGroup(group);
}

// World spheres contain every vertex of every morph target under rigid,
// scaled and rotated frames.
TEST_F(WorldEngineTest, WorldBoundingSpheresEncloseEveryVertex) {
  AtomicGroup* group = ReadGroup(GroupBytes(SampleGroup()));
  ASSERT_NE(group, nullptr);
  Frame* root = GetGroupFrame(group);
  const Vec3 scale{2, 2, 2}, stretch{1, 3, 0.5f}, axis{1, 1, 0}, move{-3, 7, 1};
  // The placements act on the same root one after another and are never undone, so the later ones
  // test mixtures such as a rotation followed by an uneven stretch.
  const std::vector<std::function<void()>> placements = {
      [] {},
      [&] { ScaleFrame(root, &scale, 1); },
      [&] { RotateFrame(root, &axis, 37.0f, 2); },
      [&] { ScaleFrame(root, &stretch, 2); },
      [&] { TranslateFrame(root, &move, 2); },
  };
  for (std::size_t p = 0; p < placements.size(); ++p) {
    placements[p]();
    for (Atomic* atomic : Atomics(group)) {
      for (std::int16_t target = 0; target < atomic->geometry->morphTargetCount; ++target) {
        atomic->interpolator.startTarget = atomic->interpolator.endTarget = target;
        // The interpolator is changed directly here, so the sphere has to be marked stale by hand;
        // otherwise one computed for an earlier target could be used.
        atomic->interpolator.flags |= kInterpolatorSphereStale;
        const BoundingSphere sphere = *GetAtomicWorldBoundingSphere(atomic);
        const Matrix* m = GetFrameWorldMatrix(GetAtomicFrame(atomic));
        for (std::int32_t v = 0; v < atomic->geometry->vertexCount; ++v) {
          Vec3 world;
          TransformPoints(&world, &atomic->geometry->morphTargets[target].positions[v], 1, m);
          const Vec3 d = world - sphere.centre;
          EXPECT_LE(std::sqrt(DotVec3(d, d)), sphere.radius * 1.001f) << "placement " << p << " vertex " << v;
        }
      }
    }
  }
  DestroyAtomicGroup(group);
}

TEST_F(WorldEngineTest, MorphedSphereFollowsTheInterpolator) {
  AtomicGroup* group = ReadGroup(GroupBytes(SampleGroup()));
  ASSERT_NE(group, nullptr);
  Atomic* tetra = Atomics(group)[1];
  const BoundingSphere s0 = tetra->geometry->morphTargets[0].sphere, s1 = tetra->geometry->morphTargets[1].sphere;
  struct Case {
    std::int16_t start, end;
    float position;
    float expectedY;
  };
  // At 0.25 the centre stands a quarter of the way from target 0 to target 1. With both ends on
  // target 1 the position has no effect.
  const Case cases[] = {
      {0, 1, 0.25f, s0.centre.y + 0.25f * (s1.centre.y - s0.centre.y)},
      {1, 1, 0.5f, s1.centre.y},
      {5, 1, 0.5f, s0.centre.y},  // a target out of range falls back to target 0
  };
  for (const Case& c : cases) {
    tetra->interpolator.startTarget = c.start;
    tetra->interpolator.endTarget = c.end;
    tetra->interpolator.position = c.position;
    UpdateAtomicBoundingSphere(tetra);
    EXPECT_FLOAT_EQ(tetra->sphere.centre.y, c.expectedY);
  }
  DestroyAtomicGroup(group);
}

// Broken files --------------------------------------------------------------------------------

// The bytes with the word at `offset` from the first chunk of `type` replaced.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::uint32_t type, std::size_t offset,
                                  std::uint32_t value) {
  // A chunk header is three words: type, length and version stamp. The search goes byte by byte
  // and asks for type and stamp together, so that data which happens to equal the type is less
  // likely taken for a chunk; copying with memcpy avoids unaligned reads.
  for (std::size_t i = 0; i + 12 <= bytes.size(); ++i) {
    std::uint32_t t, stamp;
    std::memcpy(&t, &bytes[i], 4);
    std::memcpy(&stamp, &bytes[i + 8], 4);
    if (t == type && stamp == chunkwriter::kDefaultStamp) {
      // Offsets count from the chunk's own header. 8 is its stamp; 24 lies past two headers of 12
      // bytes, the chunk's and its struct's, and is the first word of the struct. In a geometry 24
      // is the flags, 28 the triangle count, 32 the vertex count and 36 the morph target count.
      std::memcpy(&bytes[i + offset], &value, 4);
      return bytes;
    }
  }
  ADD_FAILURE() << "no chunk " << type;
  return bytes;
}

// The bytes are made by a function and not stored, so each file is built only when its turn comes
// and is gone before the next, the one of 65536 vertices included.
struct BrokenCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
};

// Writes a small group with one geometry and one atomic by hand, since GroupBytes offers no place
// for an extension inside the geometry. The default record supplies the frame list.
std::vector<std::uint8_t> WithGeometry(const std::function<void(GeometryRecord&)>& edit,
                                       const std::function<void(ChunkWriter&)>& extension = {}) {
  AtomicGroupRecord group;
  GeometryRecord g = Quad();
  edit(g);
  ChunkWriter w;
  w.chunk(kChunkAtomicGroup, [&](ChunkWriter& c) {
    c.structChunk([](ChunkWriter& s) { s.i32(1).i32(0).i32(0); });
    frameListChunk(c, group.frames);
    c.chunk(kChunkGeometryList, [&](ChunkWriter& l) {
      l.structChunk([](ChunkWriter& s) { s.i32(1); });
      geometryChunk(l, g, extension);
    });
    atomicChunk(c, {0, 0, 5});
    c.emptyExtension();
  });
  return w.take();
}

std::vector<std::uint8_t> WithMeshes(std::uint32_t flags, std::vector<MeshRecord> meshes,
                                     std::uint32_t totalPatch = 0) {
  return WithGeometry([](GeometryRecord&) {},
                      [&](ChunkWriter& c) {
                        c.extensionChunk([&](ChunkWriter& e) {
                          // Remembers where the mesh chunk starts: 12 bytes of header, then flags
                          // and mesh count, put the index total at 12 + 8. A totalPatch of 0
                          // leaves the total as written.
                          const std::size_t at = e.size();
                          meshExtension(e, flags, meshes);
                          if (totalPatch) e.patchU32(at + 12 + 8, totalPatch);
                        });
                      });
}

std::vector<std::uint8_t> GroupWith(const std::function<void(AtomicGroupRecord&)>& edit) {
  AtomicGroupRecord group = SampleGroup();
  edit(group);
  return GroupBytes(group);
}

TEST_F(WorldEngineTest, BrokenModelsAreRefusedWithoutLeaks) {
  const BrokenCase cases[] = {
      {"material count negative",
       [] { return Patched(WithGeometry([](GeometryRecord&) {}), kChunkMaterialList, 24, 0xFFFFFFFF); }},
      {"material count beyond the struct",
       [] { return Patched(WithGeometry([](GeometryRecord&) {}), kChunkMaterialList, 24, 1000); }},
      {"material repeat of a later entry",
       [] { return WithGeometry([](GeometryRecord& g) {
              // Entry 0 names entry 1, which has not been read yet; a repeat may only point
              // backwards.
              g.materialIndices = {1, -1};
            }); }},
      {"mesh counts beyond the total",
       [] {
         // Two meshes hold 6 indices while the total is patched to 3, which would be too little
         // room if only the total were used for the allocation.
         return WithMeshes(0, {{{0, 1, 2}, 0}, {{0, 2, 3}, 1}}, 3);
       }},
      {"mesh index beyond the vertices",
       [] {
         // Four vertices allow the indices 0 to 3, so 4 is the first one outside.
         return WithMeshes(0, {{{0, 1, 4}, 0}, {{0, 2, 3}, 1}});
       }},
      {"mesh primitive outside the table",
       [] {
         return WithMeshes(0x20, {{{0, 1, 2}, 0}});
       }},
      {"mesh material outside the list",
       [] {
         return WithMeshes(0, {{{0, 1, 2}, 2}});
       }},
      {"triangle vertex beyond the vertices",
       [] { return WithGeometry([](GeometryRecord& g) { g.triangles[1].c = 4; }); }},
      {"triangle material beyond the list",
       [] { return WithGeometry([](GeometryRecord& g) { g.triangles[1].material = 2; }); }},
      {"triangles without vertices",
       [] {
         // Colours and texture coordinates go with the positions, so the triangles are all that is
         // left to contradict the vertex count of 0.
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].positions.clear();
           g.prelight.clear();
           g.texCoords.clear();
           g.flags = 0x08;
         });
       }},
      {"no morph target", [] { return WithGeometry([](GeometryRecord& g) { g.targets.clear(); }); }},
      {"morph targets beyond the struct",
       [] { return Patched(WithGeometry([](GeometryRecord&) {}), kChunkGeometry, 36, 1000); }},
      {"normals flagged on a geometry without them",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].normals = g.targets[0].positions;
           g.flags = kGeometryPrelit | kGeometryTexCoords1;
         });
       }},
      {"nine texture sets", [] { return WithGeometry([](GeometryRecord& g) { g.flags = 9u << 16; }); }},
      {"too many vertices",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           // One vertex more than 65535. The colours and coordinates, sized for four vertices, are
           // dropped so that they cannot be the reason for the refusal.
           g.targets[0].positions.assign(65536, Vec3f{0, 0, 0});
           g.prelight.clear();
           g.texCoords.clear();
         });
       }},
      {"NaN vertex position",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].positions[2][1] = std::numeric_limits<float>::quiet_NaN();
           // A finite sphere is given by hand, so the NaN is found only if the positions
           // themselves are checked.
           g.targets[0].sphere = std::array<float, 4>{0, 0, 0, 2};
         });
       }},
      {"infinite vertex position",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].positions[3][0] = -std::numeric_limits<float>::infinity();
           g.targets[0].sphere = std::array<float, 4>{0, 0, 0, 2};
         });
       }},
      {"NaN bounding sphere",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].sphere = std::array<float, 4>{0, std::numeric_limits<float>::quiet_NaN(), 0, 2};
         });
       }},
      {"infinite bounding radius",
       [] {
         return WithGeometry([](GeometryRecord& g) {
           g.targets[0].sphere = std::array<float, 4>{0, 0, 0, std::numeric_limits<float>::infinity()};
         });
       }},
      // 36 KB of targets without arrays would have the reader size 1.1 GB of positions.
      {"1,500 morph targets of 65,535 vertices without arrays",
       [] {
         // 1,500 targets of 65,535 positions at 12 bytes each come to 1,179,630,000 bytes, while
         // each target takes only 24 bytes in the file: four floats of sphere and two words.
         std::vector<std::uint8_t> bytes = WithGeometry([](GeometryRecord& g) {
           g.flags = 0x01;  // triangle strips: no prelight, texture sets or normals
           g.prelight.clear();
           g.texCoords.clear();
           g.triangles.clear();
           g.targets.assign(1500, MorphTargetRecord{{}, {}, std::array<float, 4>{0, 0, 0, 1}});
         });
         return Patched(bytes, kChunkGeometry, 32, 65535);
       }},
      {"empty frame list", [] { return GroupWith([](AtomicGroupRecord& g) { g.frames.clear(); }); }},
      {"stray root frame", [] { return GroupWith([](AtomicGroupRecord& g) { g.frames[1].parent = -1; }); }},
      {"atomic frame out of range", [] { return GroupWith([](AtomicGroupRecord& g) { g.atomics[1].frame = 2; }); }},
      {"atomic geometry out of range",
       [] { return GroupWith([](AtomicGroupRecord& g) { g.atomics[2].geometry = 2; }); }},
      {"light frame out of range", [] { return GroupWith([](AtomicGroupRecord& g) { g.lights[1].frame = -1; }); }},
      {"camera frame out of range", [] { return GroupWith([](AtomicGroupRecord& g) { g.cameras[0].frame = 9; }); }},
      {"atomic count beyond the chunk",
       [] {
         std::vector<std::uint8_t> bytes = GroupWith([](AtomicGroupRecord&) {});
         const std::uint32_t huge = 0x40000000;
         // Byte 24 lies past the headers of the group and its struct and is the atomic count.
         std::memcpy(&bytes[24], &huge, 4);
         return bytes;
       }},
      {"geometry chunk of a bad version",
       [] { return Patched(WithGeometry([](GeometryRecord&) {}), kChunkGeometry, 8, PackVersionStamp(0x30000, 0)); }},
      {"cut short",
       [] {
         std::vector<std::uint8_t> bytes = GroupWith([](AtomicGroupRecord&) {});
         // Losing the last 40 bytes makes the file end before its chunks do, near the end of the
         // group, when objects already read have to be given back.
         bytes.erase(bytes.end() - 40, bytes.end());
         return bytes;
       }},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = c.bytes();
    // The error of the case before would otherwise pass for this one's.
    test_support::ClearError();
    const std::size_t before = live();
    AtomicGroup* group = ReadGroup(bytes);
    EXPECT_EQ(group, nullptr);
    // A group that was read by mistake is destroyed, so that the live count below reports only
    // real losses and the next case starts level.
    if (group != nullptr) DestroyAtomicGroup(group);
    EXPECT_NE(test_support::ErrorCode(), ErrNone);
    EXPECT_EQ(live(), before);
  }
}

TEST_F(WorldEngineTest, ReadFailsCleanlyWhenMemoryRunsOut) {
  const std::vector<std::uint8_t> bytes = GroupBytes(SampleGroup());
  const std::size_t before = live();
  const long start = memory().allocations();
  DestroyAtomicGroup(ReadGroup(bytes));
  // This complete read counts the allocations; each of them is then made to fail in turn. The
  // fixture allocates each object by itself, so every object has its own point of failure.
  const long needed = memory().allocations() - start;
  for (long n = 0; n < needed; ++n) {
    // With n allocations let through, the next one fails: 0 stops the read at its first, needed -
    // 1 at its last.
    memory().failAfter(n);
    AtomicGroup* group = ReadGroup(bytes);
    // Memory works again before anything is checked or destroyed, so the limit touches the read
    // alone.
    memory().failNone();
    EXPECT_EQ(group, nullptr) << "failing after " << n;
    if (group != nullptr) DestroyAtomicGroup(group);
    EXPECT_EQ(live(), before) << "failing after " << n;
  }
}

}  // namespace
