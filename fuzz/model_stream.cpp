// Random atomic group chunks from a memory stream: the reader reaches frame
// lists, geometry lists, geometries, material lists, materials, textures,
// meshes (the mesh extension), atomics, lights, cameras and extension chunks.
// What was read is written again with the project's chunk writers and read
// back, which must give the same model; then it is used (spheres, clone,
// render without a pipeline) and destroyed, and no engine block may remain.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "fuzz/support/world_engine.h"
#include "tools/chunkwriter/model_writer.h"

namespace {

using fuzz::Check;
namespace cw = chunkwriter;

// A group read from the input is turned into a chunkwriter record, written, read again and
// compared with the first, and only then used and destroyed. RecordOf flattens the linked engine
// objects into lists that refer to each other by index, and Compare walks the two groups side by
// side. RoundTrip leaves the group to its caller, while Use ends its life, so the order of the two
// calls is fixed. The live block count taken before the read must be met again at the end.
AtomicGroup* FindAndReadGroup(BinaryStream* stream) {
  std::uint32_t length = 0, version = 0;
  if (!FindChunk(stream, kChunkAtomicGroup, &length, &version)) return nullptr;
  return ReadAtomicGroup(stream, &length);
}

cw::Vec3f V(const Vec3& v) { return {v.x, v.y, v.z}; }

template <typename T>
std::vector<T*> Collect(AtomicGroup* group, AtomicGroup* (*each)(AtomicGroup*, T* (*)(T*, void*), void*)) {
  // The enumerator takes a plain function pointer, so the lambda captures nothing and gets the
  // vector through the void pointer. It returns the item to keep the enumeration going.
  std::vector<T*> out;
  each(
      group,
      [](T* item, void* d) {
        static_cast<std::vector<T*>*>(d)->push_back(item);
        return item;
      },
      &out);
  return out;
}

// The frames of the group's hierarchy, parents first.
void ListFrames(Frame* frame, std::int32_t parent, std::vector<Frame*>& frames, std::vector<std::int32_t>& parents) {
  // Taken before the push, so it is this frame's own position and the parent index of its
  // children. A root A with children B and D, where B has a child C, gives A, B, C, D with parents
  // -1, 0, 1, 0.
  const auto index = static_cast<std::int32_t>(frames.size());
  frames.push_back(frame);
  parents.push_back(parent);
  for (Frame* child = frame->firstChild; child != nullptr; child = child->nextSibling) {
    ListFrames(child, index, frames, parents);
  }
}

// Compares addresses only; -1 means the frame is not in the list, the same value that marks the
// root's missing parent.
std::int32_t IndexOf(const std::vector<Frame*>& frames, const void* frame) {
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (frames[i] == frame) return static_cast<std::int32_t>(i);
  return -1;
}

cw::GeometryRecord GeometryRecordOf(const Geometry* g) {
  cw::GeometryRecord r;
  // The number of texture coordinate sets travels in the flags from bit 16 up: flags 0x36 with two
  // sets become 0x20036.
  r.flags = g->flags | (static_cast<std::uint32_t>(g->texCoordSetCount) << 16);
  const std::size_t v = static_cast<std::size_t>(g->vertexCount);
  // A missing array leaves the record's list empty, here as for positions and normals below.
  if (g->prelight != nullptr) {
    for (std::size_t i = 0; i < v; ++i) {
      r.prelight.push_back({g->prelight[i].red, g->prelight[i].green, g->prelight[i].blue, g->prelight[i].alpha});
    }
  }
  for (std::int32_t s = 0; s < g->texCoordSetCount; ++s) {
    r.texCoords.emplace_back();
    for (std::size_t i = 0; i < v; ++i) r.texCoords.back().push_back({g->texCoords[s][i].u, g->texCoords[s][i].v});
  }
  // The count may be above zero while the array is null, so both are tested.
  for (std::int32_t t = 0; t < g->triangleCount && g->triangles; ++t) {
    const GeometryTriangle& tri = g->triangles[t];
    r.triangles.push_back({tri.vertex[0], tri.vertex[1], tri.vertex[2], tri.material});
  }
  for (std::int32_t m = 0; m < g->morphTargetCount; ++m) {
    const MorphTarget& target = g->morphTargets[m];
    cw::MorphTargetRecord t;
    t.sphere = std::array<float, 4>{target.sphere.centre.x, target.sphere.centre.y, target.sphere.centre.z,
                                    target.sphere.radius};
    for (std::size_t i = 0; target.positions && i < v; ++i) t.positions.push_back(V(target.positions[i]));
    for (std::size_t i = 0; target.normals && i < v; ++i) t.normals.push_back(V(target.normals[i]));
    r.targets.push_back(std::move(t));
  }
  r.surface = {g->surface.ambient, g->surface.specular, g->surface.diffuse};
  for (std::int32_t m = 0; m < g->materials.count; ++m) {
    const Material* mat = g->materials.materials[m];
    cw::MaterialRecord mr;
    mr.colour = {mat->color.red, mat->color.green, mat->color.blue, mat->color.alpha};
    mr.surface = cw::Vec3f{mat->surface.ambient, mat->surface.specular, mat->surface.diffuse};
    // Without a texture the record keeps its defaults for these fields; Compare later checks that
    // the texture is absent on both sides.
    if (mat->texture != nullptr) {
      mr.texture = mat->texture->name;
      mr.mask = mat->texture->maskName;
      mr.filterAddressing = mat->texture->filterAddressing;
    }
    r.materials.push_back(mr);
  }
  return r;
}

cw::AtomicGroupRecord RecordOf(AtomicGroup* group) {
  cw::AtomicGroupRecord r;
  std::vector<Frame*> frames;
  std::vector<std::int32_t> parents;
  // Frames come first because the atomics, lights and cameras below are recorded with indices into
  // this list.
  ListFrames(GetGroupFrame(group), -1, frames, parents);
  // Drops any frames a new record starts with, so that index 0 is the root.
  r.frames.clear();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    cw::FrameRecord f;
    const Matrix& m = frames[i]->model;
    const Vec3* vectors[] = {&m.right, &m.up, &m.at, &m.pos};
    float* out[] = {f.right, f.up, f.at, f.position};
    // Twelve bytes are the three floats of one vector.
    for (int k = 0; k < 4; ++k) std::memcpy(out[k], vectors[k], 12);
    f.parent = parents[i];
    r.frames.push_back(f);
  }
  // Maps each geometry to its place in the record, so two atomics sharing one geometry produce one
  // geometry record and the same index.
  std::map<const Geometry*, std::int32_t> geometries;
  std::vector<Atomic*> atomics = Collect<Atomic>(group, ForEachAtomic);
  // Walked backwards because Compare pairs atomics by their place in the enumeration, and the
  // group read back must enumerate them in the same order as this one.
  for (auto it = atomics.rbegin(); it != atomics.rend(); ++it) {
    Atomic* a = *it;
    if (!geometries.contains(a->geometry)) {
      // The size before the push is the index the new record will get.
      geometries[a->geometry] = static_cast<std::int32_t>(r.geometries.size());
      r.geometries.push_back(GeometryRecordOf(a->geometry));
    }
    r.atomics.push_back({IndexOf(frames, a->header.frame), geometries[a->geometry], a->header.flags});
  }
  std::vector<Light*> lights = Collect<Light>(group, ForEachLightInGroup);
  for (auto it = lights.rbegin(); it != lights.rend(); ++it) {
    const Light* l = *it;
    r.lights.push_back({IndexOf(frames, l->header.frame),
                        l->radius,
                        {l->color.red, l->color.green, l->color.blue},
                        l->cone,
                        l->header.flags,
                        l->header.subType});
  }
  std::vector<Camera*> cameras = Collect<Camera>(group, ForEachCameraInGroup);
  for (auto it = cameras.rbegin(); it != cameras.rend(); ++it) {
    const Camera* c = *it;
    cw::GroupCameraRecord cr;
    cr.frame = IndexOf(frames, c->header.frame);
    cr.camera = {{c->viewWindow.x, c->viewWindow.y},
                 {c->viewOffset.x, c->viewOffset.y},
                 c->nearPlane,
                 c->farPlane,
                 c->fogPlane,
                 c->projection};
    r.cameras.push_back(cr);
  }
  return r;
}

// The test for zero comes first so that memcmp is not called with null pointers for empty arrays.
bool SameBytes(const void* a, const void* b, std::size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Pairs atomics by position, so equal sizes must be established before y is indexed. Lights are
// compared by number only, and cameras and frames not at all.
void Compare(AtomicGroup* a, AtomicGroup* b) {
  const std::vector<Atomic*> x = Collect<Atomic>(a, ForEachAtomic), y = Collect<Atomic>(b, ForEachAtomic);
  Check(x.size() == y.size(), "atomic count read back differs");
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Geometry* g = x[i]->geometry;
    const Geometry* h = y[i]->geometry;
    Check(x[i]->header.flags == y[i]->header.flags, "atomic flags read back differ");
    // Only the low byte of the flags is compared; the set count, which the record puts in the
    // higher bits, has its own test. These counts also bound the loops and byte sizes below, so
    // they must match first.
    Check(g->vertexCount == h->vertexCount && g->triangleCount == h->triangleCount &&
              g->morphTargetCount == h->morphTargetCount && g->materials.count == h->materials.count &&
              g->texCoordSetCount == h->texCoordSetCount && (g->flags & 0xFF) == (h->flags & 0xFF),
          "geometry counts read back differ");
    const std::size_t v = static_cast<std::size_t>(g->vertexCount);
    const std::size_t t = g->triangles ? static_cast<std::size_t>(g->triangleCount) : 0;
    // A triangle is 8 bytes, three vertex indices and a material index of 16 bits each.
    Check(SameBytes(g->triangles, h->triangles, 8 * t), "triangles read back differ");
    Check(g->prelight == nullptr || SameBytes(g->prelight, h->prelight, 4 * v), "prelight read back differs");
    for (std::int32_t m = 0; m < g->morphTargetCount; ++m) {
      Check(g->morphTargets[m].positions == nullptr ||
                SameBytes(g->morphTargets[m].positions, h->morphTargets[m].positions, 12 * v),
            "positions read back differ");
    }
    for (std::int32_t m = 0; m < g->materials.count; ++m) {
      const Material* p = g->materials.materials[m];
      const Material* q = h->materials.materials[m];
      // For textures only presence is compared, not the names.
      Check(SameBytes(&p->color, &q->color, 4) && (p->texture == nullptr) == (q->texture == nullptr),
            "material read back differs");
    }
  }
  Check(Collect<Light>(a, ForEachLightInGroup).size() == Collect<Light>(b, ForEachLightInGroup).size(),
        "light count read back differs");
}

// The group stays the caller's; only the copy read back is destroyed here.
void RoundTrip(AtomicGroup* group) {
  const cw::AtomicGroupRecord record = RecordOf(group);
  cw::ChunkWriter w;
  cw::atomicGroupChunk(w, record);
  const std::vector<std::uint8_t> bytes = w.take();
  fuzz::MemoryReader r(bytes.data(), bytes.size());
  AtomicGroup* again = FindAndReadGroup(&r.stream);
  Check(again != nullptr, "a model written again does not read");
  Compare(group, again);
  DestroyAtomicGroup(again);
}

// Takes over the group and destroys it, so the caller must not touch it afterwards.
void Use(AtomicGroup* group) {
  // Brings the frames up to date before the world spheres and the render depend on them.
  SyncDirtyFrames();
  ForEachAtomic(
      group,
      [](Atomic* a, void*) {
        GetAtomicWorldBoundingSphere(a);
        return a;
      },
      nullptr);
  RenderAtomicGroup(group);
  // A clone may fail and give null, which is accepted; a clone that succeeds goes before its
  // original.
  if (AtomicGroup* copy = CloneAtomicGroup(group)) DestroyAtomicGroup(copy);
  DestroyAtomicGroup(group);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Started once and kept for later inputs, so its own blocks are already part of the count taken
  // below.
  static fuzz::WorldEngine* engine = new fuzz::WorldEngine({"racket", "ball", "wood"});
  if (!engine->ok()) return 0;
  const std::size_t live = engine->liveBlocks();
  {
    // The inner scope ends the reader before the blocks are counted again.
    fuzz::MemoryReader r(data, size);
    if (AtomicGroup* group = FindAndReadGroup(&r.stream)) {
      RoundTrip(group);
      Use(group);
    }
  }
  Check(engine->liveBlocks() == live, "engine blocks left behind");
  return 0;
}
