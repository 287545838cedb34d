/*
 * Builds, streams and walks binary trees of axis-aligned splits over triangles, held in a plug-in
 * slot of each geometry and world sector. A build grows temporary nodes while reordering the
 * triangles in place, then flattens them into one block; the final triangle order becomes the
 * index array that the leaf ranges refer to. Reading restores the same arrays and checks their
 * shape, because the walks follow child numbers unchecked. The slot offsets come from attaching,
 * so AttachCollisionPlugin has to succeed before the accessors, builders or stream callbacks are
 * used.
 */
#include "engine/plugins/collision.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/world.h"

namespace {

// Byte offsets of the plug-in's data inside each kind of host object. They stay negative until
// attached, and the accessors add them to the object pointer without a check.
std::int32_t g_instanceOffset = -1;
std::int32_t g_atomicOffset = -1;
std::int32_t g_geometryOffset = -1;
std::int32_t g_sectorOffset = -1;
std::int32_t g_openCount = 0;

constexpr std::uint32_t kMaxLeaves = 65536;  // leaf and node numbers are 16-bit

// Gives the pointer stored in the host object by reference, so callers can free and replace it in
// place.
CollisionData*& Slot(void* object, std::int32_t offset) {
  return *reinterpret_cast<CollisionData**>(static_cast<char*>(object) + offset);
}

// Starts the slot at null because the build, read and destroy functions free whatever it holds
// before going on.
void* ConstructSlot(void* object, std::int32_t offset, std::int32_t) {
  Slot(object, offset) = nullptr;
  return object;
}

void* DestroySlot(void* object, std::int32_t offset, std::int32_t) {
  CollisionData*& data = Slot(object, offset);
  if (data) DestroyCollisionData(data);
  data = nullptr;
  return object;
}

// Atomics start at stamp 0, the value OpenCollisionPlugin gives the engine-wide stamp.
void* ConstructStamp(void* object, std::int32_t offset, std::int32_t) {
  *reinterpret_cast<std::uint32_t*>(static_cast<char*>(object) + offset) = 0;
  return object;
}

// An axis value that is neither X nor Y reads as Z, so a bad value would go unnoticed here;
// ValidTree rejects such values in streamed trees.
float Axis(const Vec3& v, std::uint16_t axis) {
  return axis == kCollisionAxisX ? v.x : axis == kCollisionAxisY ? v.y : v.z;
}
float& Axis(Vec3& v, std::uint16_t axis) { return axis == kCollisionAxisX ? v.x : axis == kCollisionAxisY ? v.y : v.z; }

// ---- Tree build ----

struct TriangleRef {
  std::uint32_t index;  // in the input array
  std::uint16_t v[3];
};

// Build-time node that owns its two children, so deleting the root frees the whole tree. It
// remains a leaf until build splits it; first and count are its range in the shared triangle
// array.
struct TempNode {
  bool leaf = true;
  std::uint16_t axis = 0;
  float leftValue = 0, rightValue = 0;
  std::uint32_t count = 0, first = 0;
  TempNode* left = nullptr;
  TempNode* right = nullptr;
  ~TempNode() {
    delete left;
    delete right;
  }
};

struct Split {
  std::uint16_t axis;
  float value;
};

// Triangles on each side of a split, and how far the straddling ones reach past the plane. With a
// plane at 5, a triangle spanning 3 to 6 goes left and makes leftExtension 1.
struct Classified {
  std::uint32_t left = 0, right = 0;
  float leftExtension = 0, rightExtension = 0;
};

// Splits ranges of one shared triangle array, reordering it in place. The scratch vectors are
// reused by every node, which works because choose is done with them before build recurses.
class TreeBuilder {
 public:
  TreeBuilder(const Vec3* vertices, std::int32_t vertexCount, std::vector<TriangleRef>& refs)
      : vertices_(vertices), refs_(refs), counter_(static_cast<std::size_t>(vertexCount)) {}

  // Turns refs_[first, first + count) into a subtree. The node stays a leaf at the depth limit,
  // below four triangles, or when choose finds no plane with triangles on both sides. The box must
  // hold every vertex of the range, since choose measures its costs against it.
  TempNode* build(std::uint32_t count, std::uint32_t first, const BoundingBox& box, int depth) {
    auto* node = new TempNode;
    node->count = count;
    node->first = first;
    Split split{};
    if (depth >= kCollisionMaxDepth || count < 4 || !choose(count, first, box, &split)) return node;
    ++depth;
    // choose only measured its candidates, so this second pass does the reordering. Afterwards the
    // left triangles fill the first c.left places of the range and the right ones the rest.
    Classified c = classify(count, first, split, /*partition=*/true);
    node->leaf = false;
    node->axis = split.axis;
    // The two bounds may overlap or leave a gap. With a plane at 5, leftExtension 1 and
    // rightExtension 2, the left child reaches up to 6 and the right child starts at 3.
    node->leftValue = split.value + c.leftExtension;
    node->rightValue = split.value - c.rightExtension;
    // s + (x - s) can round below x: the bounds must still hold every vertex.
    for (std::uint32_t i = first; i < first + count; ++i)
      for (std::uint16_t v : refs_[i].v) {
        const float x = Axis(vertices_[v], split.axis);
        if (i < first + c.left)
          node->leftValue = std::max(node->leftValue, x);
        else
          node->rightValue = std::min(node->rightValue, x);
      }
    // Each child keeps the parent's box except for the one face moved to its own bound, so the
    // boxes overlap where triangles straddle the plane.
    BoundingBox leftBox = box, rightBox = box;
    Axis(leftBox.max, split.axis) = node->leftValue;
    Axis(rightBox.min, split.axis) = node->rightValue;
    node->left = build(c.left, first, leftBox, depth);
    node->right = build(c.right, first + c.left, rightBox, depth);
    return node;
  }

 private:
  // Which side each triangle of the subset takes against value on the axis;
  // with partition the left ones move to the front in their order.
  Classified classify(std::uint32_t count, std::uint32_t first, Split split, bool partition) {
    Classified out;
    std::uint32_t next = first;
    for (std::uint32_t i = first; i < first + count; ++i) {
      const TriangleRef& t = refs_[i];
      // Each vertex clears bits: above the plane keeps 2, below keeps 1, on it keeps both. The
      // result is 1 for a triangle at or below the plane, 2 for one at or above, 0 for one that
      // straddles, and 3 for one lying in the plane, which counts as right.
      int code = 3;
      float above = 0, below = 0;
      for (std::uint16_t v : t.v) {
        const float d = Axis(vertices_[v], split.axis) - split.value;
        code &= d > 0 ? 2 : d < 0 ? 1 : 3;
        above = std::max(above, d);
        below = std::max(below, -d);
      }
      bool left = code == 1;
      if (code == 0) {
        // A straddling triangle joins the side where it overhangs the other less, and a tie goes
        // left. Reaching 1 above and 2 below puts it left, so only 1 is added to that side's
        // bound.
        if (above <= below) {
          left = true;
          out.leftExtension = std::max(out.leftExtension, above);
        } else {
          out.rightExtension = std::max(out.rightExtension, below);
        }
      }
      if (left) {
        ++out.left;
        // The swap can change the order of the right triangles: R1 R2 L1 becomes L1 R2 R1. Only
        // membership in the range matters to the tree.
        if (partition) std::swap(refs_[next++], refs_[i]);
      } else {
        ++out.right;
      }
    }
    return out;
  }

  // Mean leaf depth of a balanced binary tree with k leaves, where lg is the whole part of log2 k.
  // For k = 4 it gives 4 - 8/4 = 2; for k = 3, with depths 1, 2 and 2, it gives 3 - 4/3 = 1.67. k
  // must not be 0.
  static float Balance(std::uint32_t k) {
    int lg = 0;
    while ((2u << lg) <= k) ++lg;
    return static_cast<float>(lg + 2) - static_cast<float>(std::ldexp(1.0, lg + 1) / k);
  }

  // Finds the cheapest plane for the range by trying vertex coordinates around the median on all
  // three axes. Returns false, leaving best unset, if no candidate puts triangles on both sides.
  bool choose(std::uint32_t count, std::uint32_t first, const BoundingBox& box, Split* best) {
    std::fill(counter_.begin(), counter_.end(), 0);
    for (std::uint32_t i = first; i < first + count; ++i)
      for (std::uint16_t v : refs_[i].v) ++counter_[v];
    // Lists each vertex used by the range once, however many triangles share it, so shared
    // vertices do not pull the median. The 16-bit cast loses nothing because only numbers taken
    // from TriangleRef::v have a count.
    active_.clear();
    for (std::size_t v = 0; v < counter_.size(); ++v)
      if (counter_[v]) active_.push_back(static_cast<std::uint16_t>(v));
    const std::uint16_t axes[3] = {kCollisionAxisX, kCollisionAxisY, kCollisionAxisZ};
    float extent[3];
    int main = 0;
    for (int a = 0; a < 3; ++a) {
      extent[a] = Axis(box.max, axes[a]) - Axis(box.min, axes[a]);
      if (extent[a] > extent[main]) main = a;
    }
    // Coinciding vertices give nothing to split (and a zero spread to divide by).
    if (!(extent[main] > 0)) return false;
    float bestCost = FLT_MAX;
    const std::size_t n = active_.size();
    for (int a = 0; a < 3; ++a) {
      const std::uint16_t axis = axes[a];
      const float ratio = extent[a] / extent[main];
      // Raises the cost of axes shorter than half the longest one, to discourage thin slices. A
      // ratio of 0.25 gives 1 / 0.75 = 1.33 and a ratio of 0 gives 2; at 0.5 the formula reaches
      // 1, so there is no jump.
      const float weight = ratio <= 0.5f ? 1 / (ratio + 0.5f) : 1;
      std::sort(active_.begin(), active_.end(),
                [&](std::uint16_t p, std::uint16_t q) { return Axis(vertices_[p], axis) < Axis(vertices_[q], axis); });
      // Median and quartile positions in the sorted vertices: n = 10 gives m = 5, q1 = 2 and q3 =
      // 7. q3 is at most three quarters of n, so it stays inside the array.
      const std::size_t m = n / 2, q1 = n / 4, q3 = m + q1;
      auto coord = [&](std::size_t pos) { return Axis(vertices_[active_[pos]], axis); };
      const float median = coord(m);
      const float spread = coord(q3) - coord(q1);
      candidates_.clear();
      double scale = 0;
      // Candidates are the vertices between the quartiles. When these nearly coincide compared
      // with the longest extent, only the median is tried, which also keeps the division by spread
      // away from zero.
      if (spread > 0 && spread >= 0.0001f * extent[main]) {
        for (std::size_t p = q1; p <= q3; ++p) candidates_.push_back(p);
        // Tries the planes nearest the median first, so the limit of 50 evaluations cuts off the
        // outermost ones.
        std::stable_sort(candidates_.begin(), candidates_.end(), [&](std::size_t p, std::size_t q) {
          return std::fabs(median - coord(p)) < std::fabs(median - coord(q));
        });
        // Makes a bucket one fiftieth of the spread wide. With a spread of 10 the scale is 5, so
        // coordinates 1.0 and 1.1 both truncate to bucket 5 and the second is skipped as too close
        // to matter.
        scale = 50.0 / spread;
      } else {
        candidates_.push_back(m);
      }
      const float lo = Axis(box.min, axis), hi = Axis(box.max, axis);
      std::int64_t lastBucket = -1;
      int evaluated = 0;
      for (std::size_t pos : candidates_) {
        if (evaluated >= 50) break;
        const float c = coord(pos);
        const double raw = std::trunc(static_cast<double>(c) * scale);
        // Clamped first, because converting a double beyond the range of int64 is undefined.
        const std::int64_t bucket = raw >= 9.0e18    ? INT64_MAX
                                    : raw <= -9.0e18 ? INT64_MIN
                                                     : static_cast<std::int64_t>(raw);
        if (bucket == lastBucket) continue;
        lastBucket = bucket;
        ++evaluated;
        // Measures without partitioning, so refs_ keeps its order while candidates are compared.
        const Classified r = classify(count, first, {axis, c}, false);
        // An empty side would make no progress for the recursion, and Balance would divide by
        // zero. It also drops flat axes, where every triangle lies in the plane and goes right,
        // before the cost divides by hi - lo.
        if (r.left == 0 || r.right == 0) continue;
        // Adds the expected depth of each side times its length along the axis, relative to the
        // full length. In a box from 0 to 10 with a plane at 4, four triangles per side and a
        // leftExtension of 1, that is (2 * 5 + 2 * 6) / 10 = 2.2 before the weight.
        const float cost =
            weight * (Balance(r.left) * (c + r.leftExtension - lo) + Balance(r.right) * (hi - (c - r.rightExtension))) /
            (hi - lo);
        if (cost < bestCost) {
          bestCost = cost;
          *best = {axis, c};
        }
      }
    }
    return bestCost != FLT_MAX;
  }

  const Vec3* vertices_;
  // The caller's array, reordered as the tree grows; BuildCollisionTree reads the final order to
  // fill the index array.
  std::vector<TriangleRef>& refs_;
  std::vector<std::uint32_t> counter_;
  std::vector<std::uint16_t> active_;
  // Positions in the sorted active_, not vertex numbers.
  std::vector<std::size_t> candidates_;
};

// The count fixes the block size before flattening: each inner node has two children, so n leaves
// come with n - 1 nodes.
void CountLeaves(const TempNode* node, std::uint32_t* leaves) {
  if (node->leaf) {
    ++*leaves;
    return;
  }
  CountLeaves(node->left, leaves);
  CountLeaves(node->right, leaves);
}

// Copies the temporary tree into the arrays of a CollisionTree that was already sized for it,
// numbering nodes and leaves separately.
struct Flattener {
  CollisionTree* tree;
  std::uint32_t nodes = 0, leaves = 0;
  // Gives the kind and number the parent records.
  std::pair<std::uint8_t, std::uint16_t> place(const TempNode* node) {
    if (node->leaf) {
      const std::uint32_t i = leaves++;
      // Both casts fit because a build takes at most 65535 triangles.
      tree->leaves[i] = {static_cast<std::uint16_t>(node->count), static_cast<std::uint16_t>(node->first)};
      return {kCollisionChildLeaf, static_cast<std::uint16_t>(i)};
    }
    // The number is taken before the children are placed, so the root becomes node 0, where the
    // walks start. If the root's left child is a leaf and its right child an inner node, they
    // become leaf 0 and node 1.
    const std::uint32_t i = nodes++;
    CollisionTreeNode& out = tree->nodes[i];
    out.axis = node->axis;
    out.leftValue = node->leftValue;
    out.rightValue = node->rightValue;
    auto [lk, li] = place(node->left);
    auto [rk, ri] = place(node->right);
    out.leftKind = lk;
    out.leftIndex = li;
    out.rightKind = rk;
    out.rightIndex = ri;
    return {kCollisionChildNode, static_cast<std::uint16_t>(i)};
  }
};

// ---- Walks ----

struct BoxEntry {
  std::uint8_t kind;
  std::uint16_t index;
};

// A child still to be visited, with the piece of the line that concerns it.
struct LineEntry {
  std::uint8_t kind;
  std::uint16_t index;
  Vec3 start, end;
};

// Point where a line through s reaches v on the given axis, using the ratios from
// ComputeLineSlopes. From the origin towards (10, 5, 0), v = 4 on X gives (4, 2, 0). The split
// coordinate is set to v itself rather than computed, so rounding cannot move the point off the
// plane.
Vec3 Cross(const Vec3& s, std::uint16_t axis, float v, const float* k) {
  if (axis == kCollisionAxisX) {
    const float t = v - s.x;
    return {v, s.y + t * k[0], s.z + t * k[1]};
  }
  if (axis == kCollisionAxisY) {
    const float t = v - s.y;
    return {s.x + t * k[2], v, s.z + t * k[3]};
  }
  const float t = v - s.z;
  return {s.x + t * k[4], s.y + t * k[5], v};
}

// ---- Stream ----

std::uint64_t BodySize(std::uint64_t leaves, std::uint64_t indices) { return 8 + 20 * leaves - 16 + 4 * indices; }

// Every node and leaf is reached exactly once from the root, no deeper than
// the walks' stack, and every leaf range lies in the index array.
bool ValidTree(const CollisionTree* tree, std::uint32_t indexCount) {
  const std::uint32_t n = tree->leafCount;
  for (std::uint32_t i = 0; i < n; ++i)
    if (std::uint32_t(tree->leaves[i].first) + tree->leaves[i].count > indexCount) return false;
  // A lone leaf has no nodes to follow, so its range check above is enough.
  if (n == 1) return true;
  std::vector<std::uint8_t> seenNodes(n - 1), seenLeaves(n);
  struct Pending {
    std::uint8_t kind;
    std::uint32_t index;
    int depth;
  };
  std::vector<Pending> stack{{kCollisionChildNode, 0, 1}};
  std::uint32_t reached = 0;
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.kind == kCollisionChildLeaf) {
      // Meeting a leaf for the second time means two parents share it, which is refused.
      if (p.index >= n || seenLeaves[p.index]++) return false;
      ++reached;
      continue;
    }
    // The seen mark refuses shared nodes and loops, and so also ends this search. The root counts
    // as depth 1; the walks defer at most one child per inner node on a path, so
    // kCollisionMaxDepth levels fit their stacks.
    if (p.kind != kCollisionChildNode || p.index >= n - 1 || seenNodes[p.index]++ || p.depth > kCollisionMaxDepth)
      return false;
    const CollisionTreeNode& node = tree->nodes[p.index];
    if (node.axis != kCollisionAxisX && node.axis != kCollisionAxisY && node.axis != kCollisionAxisZ) return false;
    stack.push_back({node.rightKind, node.rightIndex, p.depth + 1});
    stack.push_back({node.leftKind, node.leftIndex, p.depth + 1});
  }
  // Reaching all n leaves once through two-child nodes takes exactly n - 1 inner nodes, so no node
  // can be left out either.
  return reached == n;
}

}  // namespace

// Registers the data before the stream callbacks that use it, and returns 0 at the first failure
// without undoing earlier steps. Sector support is attached here as well, through
// AttachWorldCollision.
int AttachCollisionPlugin() {
  g_instanceOffset =
      RegisterEnginePlugin(sizeof(std::uint32_t), kCollisionPluginId, OpenCollisionPlugin, CloseCollisionPlugin);
  if (g_instanceOffset < 0) return 0;
  if (!AttachWorldCollision()) return 0;
  g_atomicOffset = RegisterAtomicPlugin(sizeof(std::uint32_t), kCollisionPluginId, ConstructStamp, nullptr, nullptr);
  if (g_atomicOffset < 0) return 0;
  g_geometryOffset =
      RegisterGeometryPlugin(sizeof(CollisionData*), kCollisionPluginId, ConstructSlot, DestroySlot, nullptr);
  if (g_geometryOffset < 0) return 0;
  if (RegisterGeometryPluginStream(kCollisionPluginId, ReadGeometryCollision, WriteGeometryCollision,
                                   SizeGeometryCollision) < 0)
    return 0;
  return 1;
}

void* OpenCollisionPlugin(void* instance, std::int32_t offset, std::int32_t) {
  *GetEngineModuleData<std::uint32_t>(instance, offset) = 0;
  ++g_openCount;
  return instance;
}

void* CloseCollisionPlugin(void* instance, std::int32_t, std::int32_t) {
  --g_openCount;
  return instance;
}

// This and AtomicCollisionStamp return pointers to the stored stamps, so callers can read and
// change them in place.
std::uint32_t* CollisionQueryStamp() { return GetEngineModuleData<std::uint32_t>(g_instanceOffset); }
std::uint32_t* AtomicCollisionStamp(Atomic* atomic) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(atomic) + g_atomicOffset);
}

// Allocates header, nodes and leaves as one block, so a single EngineFree releases it. The arrays
// are left unfilled. A leaf count out of range gives null without setting an error, unlike a
// failed allocation.
CollisionTree* CreateCollisionTree(std::uint32_t leafCount) {
  if (leafCount < 1 || leafCount > kMaxLeaves) return nullptr;
  // With the 16 taken off below, this is 16 bytes for each of the n - 1 nodes and 4 for each of
  // the n leaves: three leaves need 60 - 16 = 44 = 32 + 12.
  const std::size_t bytes = 20 * static_cast<std::size_t>(leafCount);
  auto* tree = static_cast<CollisionTree*>(EngineMalloc(sizeof(CollisionTree) + bytes - 16));
  if (!tree) return SetError(ErrOutOfMemory);
  tree->leafCount = leafCount;
  auto* after = reinterpret_cast<char*>(tree + 1);
  // A null node array tells the walks that the root is leaf 0.
  tree->nodes = leafCount < 2 ? nullptr : reinterpret_cast<CollisionTreeNode*>(after);
  tree->leaves = reinterpret_cast<CollisionTreeLeaf*>(after + 16 * static_cast<std::size_t>(leafCount - 1));
  return tree;
}

// Builds the tree and writes triangleCount entries to indices, which the caller provides. Unusable
// input or lack of memory gives null, and indices is filled only on success.
CollisionTree* BuildCollisionTree(std::int32_t vertexCount, const Vec3* vertices, std::int32_t triangleCount,
                                  const void* triangles, std::uint16_t* indices) {
  // Leaf ranges and index entries are 16-bit.
  if (vertexCount < 1 || triangleCount < 1 || triangleCount > 65535 || !vertices || !triangles) return nullptr;
  try {
    std::vector<TriangleRef> refs(static_cast<std::size_t>(triangleCount));
    const auto* raw = static_cast<const std::uint8_t*>(triangles);
    for (std::int32_t i = 0; i < triangleCount; ++i) {
      refs[i].index = static_cast<std::uint32_t>(i);
      // Records are 8 bytes long; the first six hold the three vertex numbers and the last two are
      // ignored.
      std::memcpy(refs[i].v, raw + 8 * static_cast<std::size_t>(i), 6);
      for (std::uint16_t v : refs[i].v)
        if (v >= vertexCount) return nullptr;
    }
    // The root box covers all vertices, including those no triangle uses.
    BoundingBox box{vertices[0], vertices[0]};
    for (std::int32_t v = 1; v < vertexCount; ++v) AddPointToBoundingBox(&box, &vertices[v]);
    TreeBuilder builder(vertices, vertexCount, refs);
    TempNode* root = builder.build(static_cast<std::uint32_t>(triangleCount), 0, box, 0);
    std::uint32_t leaves = 0;
    CountLeaves(root, &leaves);
    CollisionTree* tree = CreateCollisionTree(leaves);
    if (tree) {
      Flattener f{tree};
      f.place(root);
      // After the build, refs is in leaf order. A leaf with first 5 and count 3 therefore owns the
      // triangles named by indices[5] to indices[7].
      for (std::size_t i = 0; i < refs.size(); ++i) indices[i] = static_cast<std::uint16_t>(refs[i].index);
    }
    delete root;
    return tree;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Puts the header and the index array in one block, but the tree in a block of its own. The range
// check comes first because the allocation size depends on the count.
CollisionData* CreateCollisionData(std::int32_t vertexCount, const Vec3* vertices, std::int32_t triangleCount,
                                   const void* triangles) {
  if (triangleCount < 1 || triangleCount > 65535) return SetError(ErrNullArgument);
  auto* data = static_cast<CollisionData*>(
      EngineMalloc(sizeof(CollisionData) + sizeof(std::uint16_t) * static_cast<std::size_t>(triangleCount)));
  if (!data) {
    const ErrorRecord record{static_cast<std::int32_t>(kCollisionPluginId), ErrOutOfMemory};
    SetEngineError(&record);
    return nullptr;
  }
  // Without kCollisionDataInBlock set, DestroyCollisionData knows it has to free the tree
  // separately.
  data->flags = 0;
  data->indexCount = static_cast<std::uint32_t>(triangleCount);
  data->indices = reinterpret_cast<std::uint16_t*>(data + 1);
  data->tree = BuildCollisionTree(vertexCount, vertices, triangleCount, triangles, data->indices);
  if (!data->tree) {
    EngineFree(data);
    return nullptr;
  }
  return data;
}

// Data read from a stream holds its tree inside the same block, so freeing that tree on its own
// would hand the allocator a pointer it never gave out.
void DestroyCollisionData(CollisionData* data) {
  if (!data) return;
  if (!(data->flags & kCollisionDataInBlock)) EngineFree(data->tree);
  EngineFree(data);
}

// Visits the leaves the box may touch, left child first, deferring right children on a fixed
// stack. The callback gets a range of the index array, not triangle numbers. Returns the tree when
// the walk finishes, or null when the callback stops it or the stack is full.
CollisionTree* ForEachCollisionTreeLeafInBox(CollisionTree* tree, const BoundingBox* box,
                                             CollisionLeafCallback callback, void* data) {
  BoxEntry stack[kCollisionMaxDepth];
  int top = 0;
  BoxEntry at = tree->nodes ? BoxEntry{kCollisionChildNode, 0} : BoxEntry{kCollisionChildLeaf, 0};
  for (;;) {
    if (at.kind == kCollisionChildNode) {
      const CollisionTreeNode& node = tree->nodes[at.index];
      // A box starting at or beyond leftValue skips the left child and goes right without a
      // further test. With bounds 3 and 6, a box from 4 to 5 still visits the right child, so
      // leaves are candidates and not confirmed hits.
      if (node.leftValue <= Axis(box->min, node.axis)) {
        at = {node.rightKind, node.rightIndex};
        continue;
      }
      if (Axis(box->max, node.axis) >= node.rightValue) {
        if (top == kCollisionMaxDepth) return nullptr;
        stack[top++] = {node.rightKind, node.rightIndex};
      }
      at = {node.leftKind, node.leftIndex};
      continue;
    }
    const CollisionTreeLeaf& leaf = tree->leaves[at.index];
    if (!callback(leaf.count, leaf.first, data)) return nullptr;
    if (top == 0) return tree;
    at = stack[--top];
  }
}

// Visits the leaves along the line, taking the child nearer the line's start first and clipping
// the line to the child where it crosses a bound. k must hold the slopes of this same line. Null
// means the callback stopped the walk or the stack was full.
CollisionTree* ForEachCollisionTreeLeafOnLine(CollisionTree* tree, const CollisionLine* line, const float* k,
                                              CollisionLeafCallback callback, void* data) {
  LineEntry stack[kCollisionMaxDepth];
  int top = 0;
  LineEntry at{tree->nodes ? kCollisionChildNode : kCollisionChildLeaf, 0, line->start, line->end};
  auto push = [&](std::uint8_t kind, std::uint16_t index, Vec3 s, Vec3 e) {
    if (top == kCollisionMaxDepth) return false;
    stack[top++] = {kind, index, s, e};
    return true;
  };
  for (;;) {
    if (at.kind == kCollisionChildNode) {
      const CollisionTreeNode& node = tree->nodes[at.index];
      const float s = Axis(at.start, node.axis), e = Axis(at.end, node.axis);
      const float u = node.leftValue, w = node.rightValue;
      // Bounds are half-open: a point exactly on one counts as beyond it, the same for both ends.
      const bool crossU = (s < u) != (e < u), crossW = (s < w) != (e < w);
      const LineEntry left{node.leftKind, node.leftIndex, at.start, at.end};
      const LineEntry right{node.rightKind, node.rightIndex, at.start, at.end};
      // The piece crosses neither bound. Entirely below rightValue it needs only the left child,
      // and from leftValue up only the right one. Otherwise it lies where the children overlap and
      // both are visited, ordered by direction.
      if (!crossU && !crossW) {
        if (s < w && e < w) {
          at = left;
        } else if (s >= u && e >= u) {
          at = right;
        } else if (s < e) {
          if (!push(right.kind, right.index, right.start, right.end)) return nullptr;
          at = left;
        } else {
          if (!push(left.kind, left.index, left.start, left.end)) return nullptr;
          at = right;
        }
      } else if (crossU && !crossW) {
        // Only the left bound is crossed, so the left child gets the part up to or from p and the
        // right child keeps the whole piece.
        const Vec3 p = Cross(at.start, node.axis, u, k);
        if (s < u) {
          if (!push(right.kind, right.index, at.start, at.end)) return nullptr;
          at = {left.kind, left.index, at.start, p};
        } else {
          if (!push(left.kind, left.index, p, at.end)) return nullptr;
          at = right;
        }
      } else if (!crossU && crossW) {
        // The mirror case: only the right bound is crossed, so the right child is clipped and the
        // left one keeps the whole piece.
        const Vec3 p = Cross(at.start, node.axis, w, k);
        if (s < w) {
          if (!push(right.kind, right.index, p, at.end)) return nullptr;
          at = left;
        } else {
          if (!push(left.kind, left.index, at.start, at.end)) return nullptr;
          at = {right.kind, right.index, at.start, p};
        }
      } else {
        // Both bounds are crossed. With leftValue 6 and rightValue 4, a line from 0 to 10 visits
        // the left child with 0 to 6, then the right child with 4 to 10, so the overlap is covered
        // twice.
        const Vec3 pu = Cross(at.start, node.axis, u, k), pw = Cross(at.start, node.axis, w, k);
        if (s < u) {
          if (!push(right.kind, right.index, pw, at.end)) return nullptr;
          at = {left.kind, left.index, at.start, pu};
        } else {
          if (!push(left.kind, left.index, pu, at.end)) return nullptr;
          at = {right.kind, right.index, at.start, pw};
        }
      }
      continue;
    }
    const CollisionTreeLeaf& leaf = tree->leaves[at.index];
    if (!callback(leaf.count, leaf.first, data)) return nullptr;
    if (top == 0) return tree;
    at = stack[--top];
  }
}

// Ratios between the components of the line's direction, in pairs for X, Y and Z as Cross reads
// them. An axis without movement gives 0 instead of a division by zero. From the origin to (4, 2,
// 0), slopes[0] is 0.5, slopes[2] is 2 and slopes[4] is 0.
void ComputeLineSlopes(const CollisionLine* line, float* slopes) {
  const Vec3 d = line->end - line->start;
  const float kx = d.x != 0 ? 1 / d.x : 0, ky = d.y != 0 ? 1 / d.y : 0, kz = d.z != 0 ? 1 / d.z : 0;
  slopes[0] = d.y * kx;
  slopes[1] = d.z * kx;
  slopes[2] = d.x * ky;
  slopes[3] = d.z * ky;
  slopes[4] = d.x * kz;
  slopes[5] = d.y * kz;
}

CollisionData* GetGeometryCollision(const Geometry* geometry) {
  return Slot(const_cast<Geometry*>(geometry), g_geometryOffset);
}

// Drops the old data first, so a failed build leaves the geometry with none. A geometry without
// triangles counts as success with an empty slot. Only the positions of the first morph target are
// used.
Geometry* BuildGeometryCollision(Geometry* geometry) {
  CollisionData*& slot = Slot(geometry, g_geometryOffset);
  DestroyCollisionData(slot);
  slot = nullptr;
  if (geometry->triangleCount < 1 || !geometry->triangles) return geometry;
  slot = CreateCollisionData(geometry->vertexCount, geometry->morphTargets[0].positions, geometry->triangleCount,
                             geometry->triangles);
  return slot ? geometry : nullptr;
}

// Size on the stream, not in memory: indices take 4 bytes there. Three leaves and ten indices give
// 8 + 44 + 40 = 92 bytes.
std::uint32_t GetCollisionDataSize(const CollisionData* data) {
  return data ? static_cast<std::uint32_t>(BodySize(data->tree->leafCount, data->indexCount)) : 0;
}

// Writes the counts, then nodes, leaves and indices in the order ReadCollisionData expects; the
// byte total has to match GetCollisionDataSize.
BinaryStream* WriteCollisionData(BinaryStream* stream, const CollisionData* data) {
  const CollisionTree* tree = data->tree;
  std::int32_t head[2] = {static_cast<std::int32_t>(tree->leafCount), static_cast<std::int32_t>(data->indexCount)};
  if (!WriteStreamInts(stream, head, 8)) return nullptr;
  for (std::uint32_t i = 0; i + 1 < tree->leafCount; ++i) {
    const CollisionTreeNode& n = tree->nodes[i];
    // Packs the axis into the high half and the two child kinds into the low bytes, then the child
    // numbers into a second word: left 2 and right 3 become 0x00020003.
    const std::int32_t words[2] = {
        static_cast<std::int32_t>((std::uint32_t(n.axis) << 16) | (std::uint32_t(n.leftKind) << 8) | n.rightKind),
        static_cast<std::int32_t>((std::uint32_t(n.leftIndex) << 16) | n.rightIndex)};
    const float reals[2] = {n.leftValue, n.rightValue};
    if (!WriteStreamInts(stream, words, 8) || !WriteStreamReals(stream, reals, 8)) return nullptr;
  }
  for (std::uint32_t i = 0; i < tree->leafCount; ++i) {
    const std::int32_t word =
        static_cast<std::int32_t>((std::uint32_t(tree->leaves[i].count) << 16) | tree->leaves[i].first);
    if (!WriteStreamInts(stream, &word, 4)) return nullptr;
  }
  for (std::uint32_t i = 0; i < data->indexCount; ++i) {
    const std::int32_t word = data->indices[i];
    if (!WriteStreamInts(stream, &word, 4)) return nullptr;
  }
  return stream;
}

// Rebuilds the data from a chunk body of exactly length bytes. Null is returned for a failed read,
// for counts that do not fit, or for a tree that ValidTree refuses.
CollisionData* ReadCollisionData(BinaryStream* stream, std::uint32_t length, std::int32_t triangleCount) {
  std::int32_t head[2];
  if (length < 8 || !ReadStreamInts(stream, head, 8)) return nullptr;
  const std::uint32_t n = static_cast<std::uint32_t>(head[0]), m = static_cast<std::uint32_t>(head[1]);
  // Counts are limited before they size an allocation, and BodySize works in 64 bits so the
  // comparison cannot wrap. A negative triangleCount is treated as 0.
  if (n < 1 || n > kMaxLeaves || m > 65535 || m > static_cast<std::uint32_t>(std::max(triangleCount, 0)) ||
      BodySize(n, m) != length)
    return SetError(ErrNullArgument);
  const std::size_t treeBytes = sizeof(CollisionTree) + 20 * static_cast<std::size_t>(n) - 16;
  // One block holds the header, the tree with its nodes and leaves, and last the 16-bit indices.
  const std::size_t bytes = sizeof(CollisionData) + treeBytes + 2 * static_cast<std::size_t>(m);
  auto* data = static_cast<CollisionData*>(EngineMalloc(bytes));
  if (!data) {
    const ErrorRecord record{static_cast<std::int32_t>(kCollisionPluginId), ErrOutOfMemory};
    SetEngineError(&record);
    return nullptr;
  }
  data->flags = kCollisionDataInBlock;
  data->tree = reinterpret_cast<CollisionTree*>(data + 1);
  data->indexCount = m;
  data->indices = reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(data->tree) + treeBytes);
  CollisionTree* tree = data->tree;
  tree->leafCount = n;
  auto* after = reinterpret_cast<char*>(tree + 1);
  tree->nodes = n < 2 ? nullptr : reinterpret_cast<CollisionTreeNode*>(after);
  tree->leaves = reinterpret_cast<CollisionTreeLeaf*>(after + 16 * static_cast<std::size_t>(n - 1));
  // Failures clear ok instead of returning, so the loops end and the block is freed in one place.
  bool ok = true;
  for (std::uint32_t i = 0; ok && i + 1 < n; ++i) {
    std::int32_t words[2];
    float reals[2];
    ok = ReadStreamInts(stream, words, 8) && ReadStreamReals(stream, reals, 8);
    const auto w0 = static_cast<std::uint32_t>(words[0]), w1 = static_cast<std::uint32_t>(words[1]);
    tree->nodes[i] = {static_cast<std::uint16_t>(w0 >> 16),
                      static_cast<std::uint8_t>(w0 >> 8),
                      static_cast<std::uint8_t>(w0),
                      static_cast<std::uint16_t>(w1 >> 16),
                      static_cast<std::uint16_t>(w1),
                      reals[0],
                      reals[1]};
  }
  for (std::uint32_t i = 0; ok && i < n; ++i) {
    std::int32_t word;
    ok = ReadStreamInts(stream, &word, 4) != nullptr;
    tree->leaves[i] = {static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) >> 16),
                       static_cast<std::uint16_t>(word)};
  }
  for (std::uint32_t i = 0; ok && i < m; ++i) {
    std::int32_t word;
    ok = ReadStreamInts(stream, &word, 4) != nullptr;
    // Entries name triangles of the object.
    if (ok && (word < 0 || word >= triangleCount)) {
      SetError(ErrNullArgument);
      ok = false;
    }
    data->indices[i] = static_cast<std::uint16_t>(word);
  }
  // Runs only after everything is loaded, since it compares leaf ranges with the index count and
  // follows the child numbers.
  if (ok && !ValidTree(tree, m)) {
    SetError(ErrNullArgument);
    ok = false;
  }
  if (!ok) {
    EngineFree(data);
    return nullptr;
  }
  return data;
}

BinaryStream* ReadGeometryCollision(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                    std::int32_t) {
  CollisionData*& slot = Slot(object, offset);
  // A second sub-chunk replaces the first.
  DestroyCollisionData(slot);
  slot = nullptr;
  if (length == 0) return stream;
  if (length < 0) return SetError(ErrNullArgument);
  // The indices are checked against the geometry's triangleCount, so that field has to be filled
  // in before this chunk is read.
  slot = ReadCollisionData(stream, static_cast<std::uint32_t>(length), static_cast<Geometry*>(object)->triangleCount);
  return slot ? stream : nullptr;
}

// Writes nothing for an empty slot, matching the size of 0 reported by SizeGeometryCollision. Both
// touch only the slot at the given offset, which lets sectors use them too.
BinaryStream* WriteGeometryCollision(BinaryStream* stream, std::int32_t, const void* object, std::int32_t offset,
                                     std::int32_t) {
  const CollisionData* data = Slot(const_cast<void*>(object), offset);
  return data ? WriteCollisionData(stream, data) : stream;
}

std::int32_t SizeGeometryCollision(const void* object, std::int32_t offset, std::int32_t) {
  return static_cast<std::int32_t>(GetCollisionDataSize(Slot(const_cast<void*>(object), offset)));
}

// ---- World sectors ----

namespace {

// Needs its own version because the triangle count comes from a WorldSector; otherwise it follows
// ReadGeometryCollision, including dropping old data first.
BinaryStream* ReadSectorCollision(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                  std::int32_t) {
  CollisionData*& slot = Slot(object, offset);
  DestroyCollisionData(slot);
  slot = nullptr;
  if (length == 0) return stream;
  if (length < 0) return SetError(ErrNullArgument);
  slot =
      ReadCollisionData(stream, static_cast<std::uint32_t>(length), static_cast<WorldSector*>(object)->triangleCount);
  return slot ? stream : nullptr;
}

}  // namespace

bool AttachWorldCollision() {
  g_sectorOffset =
      RegisterWorldSectorPlugin(sizeof(CollisionData*), kCollisionPluginId, ConstructSlot, DestroySlot, nullptr);
  return g_sectorOffset >= 0 && RegisterWorldSectorPluginStream(kCollisionPluginId, ReadSectorCollision,
                                                                WriteGeometryCollision, SizeGeometryCollision) >= 0;
}

CollisionData* GetSectorCollision(const WorldSector* sector) {
  return Slot(const_cast<WorldSector*>(sector), g_sectorOffset);
}

// Replaces the sector's tree, going through temporary records in the layout BuildCollisionTree
// reads. Returns null on failure, with the slot left empty; a sector without triangles succeeds
// with no tree.
WorldSector* BuildSectorCollision(WorldSector* sector) {
  CollisionData*& slot = Slot(sector, g_sectorOffset);
  DestroyCollisionData(slot);
  slot = nullptr;
  if (sector->triangleCount == 0 || !sector->triangles) return sector;
  // The tree wants the vertex indices first.
  auto* records = static_cast<std::uint16_t*>(EngineMalloc(8 * static_cast<std::size_t>(sector->triangleCount)));
  if (!records) {
    const ErrorRecord record{static_cast<std::int32_t>(kCollisionPluginId), ErrOutOfMemory};
    SetEngineError(&record);
    return nullptr;
  }
  for (std::uint32_t i = 0; i < sector->triangleCount; ++i) {
    std::memcpy(records + 4 * i, sector->triangles[i].vertex, 6);
    records[4 * i + 3] = 0;
  }
  slot = CreateCollisionData(sector->vertexCount, sector->positions, sector->triangleCount, records);
  // The records can go now, because the finished data keeps triangle numbers and no pointer into
  // them.
  EngineFree(records);
  return slot ? sector : nullptr;
}

// Builds sector by sector and gives up at the first failure, reported through the flag. Sectors
// done before that keep their new trees.
World* BuildWorldCollision(World* world, void*) {
  bool failed = false;
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void* data) -> WorldSector* {
        if (sector->triangleCount == 0) return sector;
        if (BuildSectorCollision(sector)) return sector;
        *static_cast<bool*>(data) = true;
        return nullptr;
      },
      &failed);
  return failed ? nullptr : world;
}

// Accepts either this plug-in's data or a non-null collision pointer in the sector itself.
int SectorHasCollision(const WorldSector* sector) {
  return GetSectorCollision(sector) != nullptr || sector->collision != nullptr ? 1 : 0;
}

// One sector with both triangles and collision data is enough for 1; empty sectors are passed
// over. A world without such a sector gives 0.
int WorldHasCollision(World* world) {
  int has = 0;
  ForEachWorldSector(
      world,
      [](WorldSector* sector, void* data) -> WorldSector* {
        if (sector->triangleCount == 0 || !SectorHasCollision(sector)) return sector;
        *static_cast<int*>(data) = 1;
        return nullptr;
      },
      &has);
  return has;
}
