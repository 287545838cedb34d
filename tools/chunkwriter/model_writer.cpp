/*
 * Turns plain records into nested model chunks on a ChunkWriter. Apart from meshExtension, each
 * chunk's body comes from a callback that writes the struct chunk first and the child chunks after
 * it. atomicGroupChunk is the widest entry: it writes frames, then geometries with their materials
 * and textures, then atomics, lights, cameras and the group's own extension. Counts in the structs
 * come from the sizes of the record's vectors, and the functions return a writer reference so that
 * calls can be chained.
 */
#include "tools/chunkwriter/model_writer.h"

#include <algorithm>
#include <cmath>

namespace chunkwriter {

namespace {

// The extension chunk of an object: its sub-chunks, or an empty one.
void Extensions(ChunkWriter& w, const std::vector<SubChunkRecord>& extensions) {
  // An object without sub-chunks still gets an extension chunk, so the sequence of children does
  // not depend on the list.
  if (extensions.empty()) {
    w.emptyExtension();
    return;
  }
  w.extensionChunk([&](ChunkWriter& e) {
    for (const SubChunkRecord& r : extensions) e.subChunk(r.pluginId, r.data);
  });
}

}  // namespace

// For (0,0,0) and (2,0,0) the centre is (1,0,0) and the distance 1, so the stored radius is about
// 1.00011. No positions give a zero sphere, which also keeps positions[0] below from being read.
std::array<float, 4> SphereAround(std::span<const Vec3f> positions) {
  if (positions.empty()) return {0, 0, 0, 0};
  // The box starts at the first point, not at zero, or the origin would be pulled into it.
  Vec3f lo = positions[0], hi = positions[0];
  for (const Vec3f& p : positions) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  const Vec3f c = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  float r = 0;
  for (const Vec3f& p : positions) {
    const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
    r = std::max(r, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  // A little room, so that rounding in a reader's transform keeps every vertex inside.
  return {c[0], c[1], c[2], r * 1.0001f + 1e-5f};
}

// A non-zero flags field is taken whole: a caller that sets one bit must set the bits for
// prelight, normals and texture sets too. Normals are looked up in the first morph target only.
std::uint32_t GeometryFlags(const GeometryRecord& g) {
  if (g.flags != 0) return g.flags;
  std::uint32_t flags = 0;
  if (!g.prelight.empty()) flags |= kGeometryPrelit;
  if (!g.targets.empty() && !g.targets[0].normals.empty()) flags |= kGeometryNormals;
  if (g.texCoords.size() == 1) flags |= kGeometryTexCoords1;
  if (g.texCoords.size() == 2) flags |= kGeometryTexCoords2;
  // Beyond two sets there is no bit of their own, so the count goes in from bit 16 up: three sets
  // give 0x30000.
  if (g.texCoords.size() > 2) flags |= static_cast<std::uint32_t>(g.texCoords.size()) << 16;
  return flags;
}

ChunkWriter& textureChunk(ChunkWriter& w, const std::string& name, const std::string& mask,
                          std::uint32_t filterAddressing) {
  return w.chunk(kChunkTexture, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) { s.u32(filterAddressing); });
    c.stringChunk(name);
    c.stringChunk(mask);
    c.emptyExtension();
  });
}

ChunkWriter& materialChunk(ChunkWriter& w, const MaterialRecord& m) {
  return w.chunk(kChunkMaterial, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) {
      // Four words make the 16 bytes of the short struct; the three surface floats bring it to 28.
      // The last word must agree with the test that writes the texture chunk below.
      s.u32(0).bytes(m.colour.data(), 4).u32(0).u32(m.texture.empty() ? 0 : 1);
      if (m.surface) s.f32((*m.surface)[0]).f32((*m.surface)[1]).f32((*m.surface)[2]);
    });
    if (!m.texture.empty()) textureChunk(c, m.texture, m.mask, m.filterAddressing);
    Extensions(c, m.extensions);
  });
}

// Indices {-1, 0, -1} with two materials give a count of 3, the three entries as they are, and
// then two material chunks: entry 1 repeats entry 0 and has no chunk.
ChunkWriter& materialListChunk(ChunkWriter& w, std::span<const MaterialRecord> materials,
                               std::span<const std::int32_t> indices) {
  std::vector<std::int32_t> entries(indices.begin(), indices.end());
  if (entries.empty()) entries.assign(materials.size(), -1);
  return w.chunk(kChunkMaterialList, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) {
      s.i32(static_cast<std::int32_t>(entries.size()));
      for (std::int32_t e : entries) s.i32(e);
    });
    // Counts the materials used so far, not the entries, as repeats take none. A -1 entry past the
    // last material is listed but gets no chunk.
    std::size_t next = 0;
    for (std::int32_t e : entries) {
      if (e < 0 && next < materials.size()) materialChunk(c, materials[next++]);
    }
  });
}

ChunkWriter& geometryChunk(ChunkWriter& w, const GeometryRecord& g,
                           const std::function<void(ChunkWriter&)>& extension) {
  const std::uint32_t flags = GeometryFlags(g);
  // One vertex count serves all morph targets, since no target writes its own. Each target's
  // positions and normals therefore need as many elements as the first target's positions.
  const std::size_t vertices = g.targets.empty() ? 0 : g.targets[0].positions.size();
  return w.chunk(kChunkGeometry, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) {
      s.u32(flags).i32(static_cast<std::int32_t>(g.triangles.size())).i32(static_cast<std::int32_t>(vertices));
      s.i32(static_cast<std::int32_t>(g.targets.size())).f32(g.surface[0]).f32(g.surface[1]).f32(g.surface[2]);
      // Without positions in the first target, prelight, texture coordinates and triangles are
      // left out, while the counts above keep their values.
      if (vertices != 0) {
        for (const Colour& p : g.prelight) s.bytes(p.data(), 4);
        // The sets follow each other without a length, so each needs one pair per vertex.
        for (const auto& set : g.texCoords) {
          for (const Vec2f& uv : set) s.f32(uv[0]).f32(uv[1]);
        }
        for (const TriangleRecord& t : g.triangles) {
          // Two 16-bit values share a word, the first in the high half: a=1, b=2 gives 0x00010002.
          // The cast of material stops -1 from sign-extending over c: c=3 with -1 gives
          // 0x0003FFFF.
          s.u32(std::uint32_t{t.a} << 16 | t.b).u32(std::uint32_t{t.c} << 16 | std::uint16_t(t.material));
        }
      }
      for (const MorphTargetRecord& target : g.targets) {
        const auto sphere = target.sphere ? *target.sphere : SphereAround(target.positions);
        s.f32(sphere[0]).f32(sphere[1]).f32(sphere[2]).f32(sphere[3]);
        // These two words tell a reader which of the arrays follow, so they hang on the same
        // vectors as the loops below.
        s.u32(target.positions.empty() ? 0 : 1).u32(target.normals.empty() ? 0 : 1);
        for (const Vec3f& p : target.positions) s.f32(p[0]).f32(p[1]).f32(p[2]);
        for (const Vec3f& n : target.normals) s.f32(n[0]).f32(n[1]).f32(n[2]);
      }
    });
    materialListChunk(c, g.materials, g.materialIndices);
    // The callback receives the geometry chunk, not an open extension chunk, so it has to open
    // that itself. g.extensions is then ignored.
    if (extension) {
      extension(c);
    } else {
      Extensions(c, g.extensions);
    }
  });
}

// The body is built in a writer of its own and handed over as bytes. Meshes of 3 and 6 indices
// start it with flags, 2 and 9; without indices those counts are still written, and only the index
// words are missing.
ChunkWriter& meshExtension(ChunkWriter& w, std::uint32_t flags, std::span<const MeshRecord> meshes, bool withIndices) {
  ChunkWriter body;
  std::uint32_t total = 0;
  for (const MeshRecord& m : meshes) total += static_cast<std::uint32_t>(m.indices.size());
  body.u32(flags).u32(static_cast<std::uint32_t>(meshes.size())).u32(total);
  for (const MeshRecord& m : meshes) {
    body.u32(static_cast<std::uint32_t>(m.indices.size())).i32(m.material);
    if (withIndices) {
      for (std::uint32_t i : m.indices) body.u32(i);
    }
  }
  return w.subChunk(kMeshExtensionId, body.data());
}

ChunkWriter& geometryListChunk(ChunkWriter& w, std::span<const GeometryRecord> geometries) {
  return w.chunk(kChunkGeometryList, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) { s.i32(static_cast<std::int32_t>(geometries.size())); });
    for (const GeometryRecord& g : geometries) geometryChunk(c, g);
  });
}

// a.geometry is written even when the geometry is carried inline. As in geometryChunk, a given
// callback replaces the record's extensions.
ChunkWriter& atomicChunk(ChunkWriter& w, const AtomicRecord& a, const GeometryRecord* inlineGeometry,
                         const std::function<void(ChunkWriter&)>& extension) {
  return w.chunk(kChunkAtomic, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) { s.i32(a.frame).i32(a.geometry).u32(a.flags).u32(0); });
    if (inlineGeometry != nullptr) geometryChunk(c, *inlineGeometry);
    if (extension) {
      extension(c);
    } else {
      Extensions(c, a.extensions);
    }
  });
}

// The light's frame is not part of this chunk; atomicGroupChunk writes it just before.
ChunkWriter& lightChunk(ChunkWriter& w, const LightRecord& l) {
  return w.chunk(kChunkLight, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& s) {
      s.f32(l.radius).f32(l.colour[0]).f32(l.colour[1]).f32(l.colour[2]).f32(l.cone).u16(l.flags).u16(l.type);
    });
    c.emptyExtension();
  });
}

ChunkWriter& atomicGroupChunk(ChunkWriter& w, const AtomicGroupRecord& g) {
  return w.chunk(kChunkAtomicGroup, [&](ChunkWriter& c) {
    c.structChunk(
        [&](ChunkWriter& s) {
          s.i32(static_cast<std::int32_t>(g.atomics.size()));
          // The flag changes only the struct, from one count to three. Lights and cameras in the
          // record are written below either way.
          if (g.lightAndCameraCounts)
            s.i32(static_cast<std::int32_t>(g.lights.size())).i32(static_cast<std::int32_t>(g.cameras.size()));
        },
        g.stamp);
    frameListChunk(c, g.frames);
    geometryListChunk(c, g.geometries);
    for (const AtomicRecord& a : g.atomics) atomicChunk(c, a);
    for (const LightRecord& l : g.lights) {
      // The frame index stands in a struct chunk of its own right before the light, so the two
      // must stay paired; the cameras below follow the same pattern.
      c.structChunk([&](ChunkWriter& s) { s.i32(l.frame); });
      lightChunk(c, l);
    }
    for (const GroupCameraRecord& cam : g.cameras) {
      c.structChunk([&](ChunkWriter& s) { s.i32(cam.frame); });
      cameraChunk(c, cam.camera);
    }
    Extensions(c, g.extensions);
  });
}

}  // namespace chunkwriter
