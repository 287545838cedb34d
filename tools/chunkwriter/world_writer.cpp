/*
 * Builds a BSP from a world's triangles and writes it as nested sector chunks. worldChunk builds
 * the whole tree first and counts it, because the world struct with the totals comes before the
 * sectors; the material list follows, and then WriteNode walks the tree, left side before right.
 * SectorOf shares equal vertices within a sector, and both the counting and the writing go through
 * it, so their numbers agree. The sector and struct functions can also be called alone with
 * hand-made values.
 */
#include "tools/chunkwriter/world_writer.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>

namespace chunkwriter {

namespace {

// Bounds the recursion: a node at this depth becomes a leaf however many triangles it holds.
constexpr int kMaxDepth = 60;

float Centre(const WorldTriangle& t, int k) {
  return (t.vertices[0].position[k] + t.vertices[1].position[k] + t.vertices[2].position[k]) / 3;
}

// Splits until a node holds at most limit triangles, and moves the triangles into the leaves;
// inner nodes keep none. A leaf can exceed the limit at the greatest depth or when no plane
// separates the centres.
void Build(BuiltNode& node, std::vector<WorldTriangle> triangles, std::uint32_t limit, int depth) {
  node.leaf = true;
  if (triangles.size() <= limit || depth >= kMaxDepth) {
    node.sector.triangles = std::move(triangles);
    return;
  }
  // The largest axis of the triangles' centres, split at their median.
  float lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::numeric_limits<float>::max();
    hi[k] = std::numeric_limits<float>::lowest();
    for (const WorldTriangle& t : triangles) {
      lo[k] = std::min(lo[k], Centre(t, k));
      hi[k] = std::max(hi[k], Centre(t, k));
    }
  }
  int k = 0;
  // The strict comparison leaves ties with the lower axis: extents 4, 4 and 2 split on axis 0.
  for (int j = 1; j < 3; ++j)
    if (hi[j] - lo[j] > hi[k] - lo[k]) k = j;
  // All centres coincide, so no plane can part them.
  if (hi[k] - lo[k] <= 0) {
    node.sector.triangles = std::move(triangles);
    return;
  }
  std::sort(triangles.begin(), triangles.end(),
            [k](const WorldTriangle& a, const WorldTriangle& b) { return Centre(a, k) < Centre(b, k); });
  // At least 1 here, as a limit of 1 or more means two or more triangles, so reading half - 1 is
  // in range. Equal centres must not be parted: 1, 2, 2, 3 starts at 2 and moves on to 3, giving
  // 1, 2, 2 and 3.
  std::size_t half = triangles.size() / 2;
  // Every triangle of a side keeps its centre there.
  while (half < triangles.size() && Centre(triangles[half], k) == Centre(triangles[half - 1], k)) ++half;
  // The run of equal centres reached the end, which would leave the right side empty, so the
  // search goes back from the median: 1, 2, 2, 2 is split after the first.
  if (half == triangles.size()) {
    half = triangles.size() / 2;
    while (half > 0 && Centre(triangles[half], k) == Centre(triangles[half - 1], k)) --half;
    if (half == 0) {
      node.sector.triangles = std::move(triangles);
      return;
    }
  }
  // Both sides hold at least one triangle, which back() and front() below rely on.
  std::vector<WorldTriangle> left(triangles.begin(), triangles.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<WorldTriangle> right(triangles.begin() + static_cast<std::ptrdiff_t>(half), triangles.end());
  node.leaf = false;
  node.axis = 4 * k;
  // Halfway between the two centres next to the split: 2 and 3 give 2.5.
  node.value = (Centre(left.back(), k) + Centre(right.front(), k)) / 2;
  // The cells reach as far as their triangles do, so they may overlap.
  node.leftValue = std::numeric_limits<float>::lowest();
  // leftValue becomes the largest coordinate on the left and rightValue the smallest on the right.
  // With a plane at 2.5, a left triangle reaching 2.8 and a right one starting at 2.2 give 2.8 and
  // 2.2.
  node.rightValue = std::numeric_limits<float>::max();
  for (const WorldTriangle& t : left)
    for (const WorldVertex& v : t.vertices) node.leftValue = std::max(node.leftValue, v.position[k]);
  for (const WorldTriangle& t : right)
    for (const WorldVertex& v : t.vertices) node.rightValue = std::min(node.rightValue, v.position[k]);
  node.left = std::make_unique<BuiltNode>();
  node.right = std::make_unique<BuiltNode>();
  Build(*node.left, std::move(left), limit, depth + 1);
  Build(*node.right, std::move(right), limit, depth + 1);
}

// A sector of the built tree with its vertices shared where they are equal.
SectorRecord SectorOf(const BuiltSector& sector) {
  SectorRecord r;
  // Vertices are shared only when position, uv and colour all match; a different colour alone
  // makes a new one. Indices have 16 bits, so a sector may have at most 65,536 distinct vertices.
  std::map<std::tuple<Vec3f, Vec2f, Colour>, std::uint16_t> index;
  for (const WorldTriangle& t : sector.triangles) {
    std::array<std::uint16_t, 4> tri{t.material, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      const WorldVertex& v = t.vertices[i];
      const auto key = std::make_tuple(v.position, v.uv, v.colour);
      auto it = index.find(key);
      if (it == index.end()) {
        // The new index is the size before the push, so the three arrays must grow after this
        // line, and together.
        it = index.emplace(key, static_cast<std::uint16_t>(r.positions.size())).first;
        r.positions.push_back(v.position);
        r.uvs.push_back(v.uv);
        r.prelight.push_back(v.colour);
      }
      tri[1 + i] = it->second;
    }
    r.triangles.push_back(tri);
  }
  return r;
}

// Every plane has two children, so atomics comes out as planes + 1.
struct Totals {
  std::uint32_t triangles = 0, vertices = 0, planes = 0, atomics = 0;
};

void Count(const BuiltNode& node, Totals& totals) {
  if (node.leaf) {
    ++totals.atomics;
    totals.triangles += static_cast<std::uint32_t>(node.sector.triangles.size());
    // Counts vertices after sharing, as they will be written. A vertex used in two sectors counts
    // twice.
    totals.vertices += static_cast<std::uint32_t>(SectorOf(node.sector).positions.size());
    return;
  }
  ++totals.planes;
  Count(*node.left, totals);
  Count(*node.right, totals);
}

void WriteNode(ChunkWriter& w, const BuiltNode& node, std::uint32_t flags, const WorldRecord& world) {
  if (node.leaf) {
    const SectorRecord sector = SectorOf(node.sector);
    // The world's callback writes only sub-chunks, so it is wrapped in an extension chunk here.
    // The lambda refers to the local sector and must not outlive this branch. Left unset, it makes
    // atomicSectorChunk write the empty extension.
    std::function<void(ChunkWriter&)> extension;
    if (world.sectorExtension)
      extension = [&](ChunkWriter& c) { c.extensionChunk([&](ChunkWriter& e) { world.sectorExtension(e, sector); }); };
    atomicSectorChunk(w, sector, flags, extension);
    return;
  }
  // The two leaf flags announce the kind of each child chunk, so the callback has to write left
  // and then right.
  planeSectorChunk(w, node.axis, node.value, node.leftValue, node.rightValue, node.left->leaf, node.right->leaf,
                   [&](ChunkWriter& c) {
                     WriteNode(c, *node.left, flags, world);
                     WriteNode(c, *node.right, flags, world);
                   });
}

}  // namespace

BuiltNode BuildWorldTree(const WorldRecord& world) {
  BuiltNode root;
  // The tree is built from a copy of the triangles, so the record stays as it was. A limit of 0
  // counts as 1, and a world without triangles becomes a single empty leaf.
  Build(root, world.triangles, std::max<std::uint32_t>(1, world.maxTrianglesPerSector), 0);
  return root;
}

std::size_t CountSectors(const BuiltNode& node) {
  return node.leaf ? 1 : CountSectors(*node.left) + CountSectors(*node.right);
}

ChunkWriter& worldStruct(ChunkWriter& w, const WorldStruct& s) {
  return w.structChunk([&](ChunkWriter& b) {
    // Thirteen words make the 52 bytes. Negating the origin turns a 0 into -0.0f.
    b.u32(s.rootIsAtomic ? 1 : 0).f32(-s.origin[0]).f32(-s.origin[1]).f32(-s.origin[2]);
    b.f32(s.surface[0]).f32(s.surface[1]).f32(s.surface[2]);
    b.u32(s.triangles).u32(s.vertices).u32(s.planes).u32(s.atomics).u32(s.collision).u32(s.flags);
  });
}

ChunkWriter& atomicSectorChunk(ChunkWriter& w, const SectorRecord& s, std::uint32_t flags,
                               const std::function<void(ChunkWriter&)>& extension) {
  // A sector without positions gets a zero box, unless boxPatch replaces it.
  Vec3f lo = {0, 0, 0}, hi = {0, 0, 0};
  if (!s.positions.empty()) {
    lo = hi = s.positions[0];
    for (const Vec3f& p : s.positions) {
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
  }
  if (s.boxPatch) {
    lo = (*s.boxPatch)[0];
    hi = (*s.boxPatch)[1];
  }
  return w.chunk(kChunkAtomicSector, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& b) {
      b.u32(s.materialBase);
      // The patches change only the counts; the arrays below are written at their real length.
      b.u32(s.triangleCountPatch >= 0 ? static_cast<std::uint32_t>(s.triangleCountPatch)
                                      : static_cast<std::uint32_t>(s.triangles.size()));
      b.u32(s.vertexCountPatch >= 0 ? static_cast<std::uint32_t>(s.vertexCountPatch)
                                    : static_cast<std::uint32_t>(s.positions.size()));
      b.f32(lo[0]).f32(lo[1]).f32(lo[2]).f32(hi[0]).f32(hi[1]).f32(hi[2]).u32(0).u32(0);
      if (!s.positions.empty()) {
        for (const Vec3f& p : s.positions) b.f32(p[0]).f32(p[1]).f32(p[2]);
        // The flags decide which arrays are written, not whether the arrays are filled. They
        // should be the flags of the world struct; worldChunk passes the same value to both.
        if (flags & kWorldPrelit)
          for (const Colour& col : s.prelight) b.bytes(col.data(), 4);
        if (flags & kWorldTexCoords1)
          for (const Vec2f& uv : s.uvs) b.f32(uv[0]).f32(uv[1]);
      }
      for (const auto& t : s.triangles) b.u16(t[0]).u16(t[1]).u16(t[2]).u16(t[3]);
    });
    if (extension) {
      extension(c);
    } else {
      c.emptyExtension();
    }
  });
}

ChunkWriter& planeSectorChunk(ChunkWriter& w, std::int32_t axis, float value, float leftValue, float rightValue,
                              bool leftAtomic, bool rightAtomic, const std::function<void(ChunkWriter&)>& children) {
  return w.chunk(kChunkPlaneSector, [&](ChunkWriter& c) {
    c.structChunk([&](ChunkWriter& b) {
      b.i32(axis).f32(value).u32(leftAtomic ? 1 : 0).u32(rightAtomic ? 1 : 0).f32(leftValue).f32(rightValue);
    });
    // The callback writes both child sectors, and nothing here checks them against the two flags
    // above.
    children(c);
  });
}

ChunkWriter& worldChunk(ChunkWriter& w, const WorldRecord& world) {
  const BuiltNode root = BuildWorldTree(world);
  Totals totals;
  Count(root, totals);
  WorldStruct s;
  s.rootIsAtomic = root.leaf;
  s.surface = world.surface;
  s.origin = world.origin;
  s.triangles = totals.triangles;
  s.vertices = totals.vertices;
  s.planes = totals.planes;
  s.atomics = totals.atomics;
  return w.chunk(kChunkWorld, [&](ChunkWriter& c) {
    worldStruct(c, s);
    // Without indices each material is a new entry, so list positions match the material numbers
    // of the triangles.
    materialListChunk(c, world.materials);
    WriteNode(c, root, s.flags, world);
    c.emptyExtension();
  });
}

}  // namespace chunkwriter
