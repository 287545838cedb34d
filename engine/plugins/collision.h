// The collision plug-in: axis-aligned triangle trees of geometries (and of
// world sectors), whose children carry overlapping bounds, so that a line,
// box, sphere or atomic finds the few triangles it can touch; the exact
// triangle tests; and the queries on one atomic's geometry.
#pragma once

#include <cstdint>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/vector.h"

struct Atomic;
struct BinaryStream;
struct Geometry;

inline constexpr std::uint32_t kCollisionPluginId = 0x11D;
inline constexpr std::int32_t kCollisionMaxDepth = 32;  // inner levels; the walks' stack size
inline constexpr std::uint32_t kCollisionDataInBlock = 0x01;
inline constexpr std::uint16_t kCollisionAxisX = 0, kCollisionAxisY = 4, kCollisionAxisZ = 8;
inline constexpr std::uint8_t kCollisionChildLeaf = 1, kCollisionChildNode = 2;
// Plug-in code (source kCollisionPluginId): the primitive type is not supported.
inline constexpr std::uint32_t ErrCollisionUnsupported = 0;

struct CollisionTreeNode {
  std::uint16_t axis;  // byte offset of the coordinate in a Vec3
  std::uint8_t leftKind;
  std::uint8_t rightKind;
  std::uint16_t leftIndex;
  std::uint16_t rightIndex;
  float leftValue;   // no vertex under the left child lies above it
  float rightValue;  // no vertex under the right child lies below it
};
static_assert(sizeof(CollisionTreeNode) == 16);

struct CollisionTreeLeaf {
  std::uint16_t count;
  std::uint16_t first;  // in the index array
};

struct CollisionTree {
  std::uint32_t leafCount;    // at least 1
  CollisionTreeNode* nodes;   // leafCount - 1 in pre-order; null for one leaf
  CollisionTreeLeaf* leaves;  // in the order the walk meets them
};

struct CollisionData {
  std::uint32_t flags;  // kCollisionDataInBlock: the tree lies in this block
  CollisionTree* tree;
  std::uint32_t indexCount;
  std::uint16_t* indices;  // triangle positions, each leaf's a contiguous range
};

struct CollisionLine {
  Vec3 start;
  Vec3 end;
};

enum CollisionPrimitiveType : std::int32_t {
  kCollisionLine = 1,
  kCollisionPoint = 2,
  kCollisionSphere = 3,
  kCollisionBox = 4,
  kCollisionAtomic = 5,
};

struct CollisionPrimitive {
  union {
    CollisionLine line;
    Vec3 point;
    BoundingSphere sphere;
    BoundingBox box;
    Atomic* atomic;
  };
  std::int32_t type;
};

struct TriangleIntersection {
  Vec3 normal;  // unit
  Vec3 point;   // the first vertex
  std::int32_t index;
  const Vec3* vertex[3];
};

int AttachCollisionPlugin();
void* OpenCollisionPlugin(void* instance, std::int32_t offset, std::int32_t size);
void* CloseCollisionPlugin(void* instance, std::int32_t offset, std::int32_t size);

// Triangles are 8-byte records whose first three 16-bit fields are vertex indices.
CollisionData* CreateCollisionData(std::int32_t vertexCount, const Vec3* vertices, std::int32_t triangleCount,
                                   const void* triangles);
void DestroyCollisionData(CollisionData* data);
CollisionTree* BuildCollisionTree(std::int32_t vertexCount, const Vec3* vertices, std::int32_t triangleCount,
                                  const void* triangles, std::uint16_t* indices);
CollisionTree* CreateCollisionTree(std::uint32_t leafCount);

// Non-zero goes on, 0 stops the whole walk.
using CollisionLeafCallback = int (*)(std::int32_t count, std::int32_t first, void* data);
// The walks return the tree, or null when the callback stopped them (or the
// tree is deeper than their stack).
CollisionTree* ForEachCollisionTreeLeafInBox(CollisionTree* tree, const BoundingBox* box,
                                             CollisionLeafCallback callback, void* data);
// slopes: (dy/dx, dz/dx, dx/dy, dz/dy, dx/dz, dy/dz) of the whole line, 0 where undefined.
CollisionTree* ForEachCollisionTreeLeafOnLine(CollisionTree* tree, const CollisionLine* line, const float* slopes,
                                              CollisionLeafCallback callback, void* data);
void ComputeLineSlopes(const CollisionLine* line, float* slopes);

// The object's data slot (null while it has none).
CollisionData* GetGeometryCollision(const Geometry* geometry);
// Builds geometry trees from their own triangles (nothing does at load).
Geometry* BuildGeometryCollision(Geometry* geometry);

// The stream callbacks on geometries (sub-chunk 0x11D).
BinaryStream* ReadGeometryCollision(BinaryStream* stream, std::int32_t length, void* object, std::int32_t offset,
                                    std::int32_t size);
BinaryStream* WriteGeometryCollision(BinaryStream* stream, std::int32_t length, const void* object, std::int32_t offset,
                                     std::int32_t size);
std::int32_t SizeGeometryCollision(const void* object, std::int32_t offset, std::int32_t size);
// The sub-chunk body of data (no header): what the writer writes.
std::uint32_t GetCollisionDataSize(const CollisionData* data);
BinaryStream* WriteCollisionData(BinaryStream* stream, const CollisionData* data);
// Reads a body of length bytes; triangleCount bounds the index entries. Null
// when short or when anything in it is out of range.
CollisionData* ReadCollisionData(BinaryStream* stream, std::uint32_t length, std::int32_t triangleCount);

// Triangle tests.
bool LineTriangleTest(const Vec3& start, const Vec3& delta, const Vec3& p1, const Vec3& p2, const Vec3& p3,
                      float* distance);
bool SphereTriangleTest(const Vec3& centre, float radius, const Vec3& p1, const Vec3& p2, const Vec3& p3, Vec3* normal,
                        float* planeDistance);
bool BoxTriangleTest(const BoundingBox& box, const Vec3& p1, const Vec3& p2, const Vec3& p3);

// Returns null to stop the query.
using AtomicTriangleCallback = CollisionPrimitive* (*)(CollisionPrimitive* primitive,
                                                       TriangleIntersection* intersection, float distance, void* data);
// Lines, spheres and atomics; the atomic also when the callback stopped it.
Atomic* ForEachGeometryIntersection(Atomic* atomic, CollisionPrimitive* primitive, AtomicTriangleCallback callback,
                                    void* data);

// ---- Worlds ----
struct World;
struct WorldSector;

// Returns null to stop the query.
using WorldTriangleCallback = CollisionPrimitive* (*)(CollisionPrimitive* primitive, WorldSector* sector,
                                                      TriangleIntersection* intersection, float distance, void* data);
using WorldAtomicCallback = CollisionPrimitive* (*)(CollisionPrimitive* primitive, WorldSector* sector, Atomic* atomic,
                                                    float distance, void* data);

CollisionData* GetSectorCollision(const WorldSector* sector);
WorldSector* BuildSectorCollision(WorldSector* sector);
// parameter is passed through and not used.
World* BuildWorldCollision(World* world, void* parameter);
int SectorHasCollision(const WorldSector* sector);
int WorldHasCollision(World* world);

// Lines, spheres, boxes and atomics (points are not supported on triangles);
// the world also when the callback stopped the query; null when the BSP is
// deeper than the walks' stacks (the answer would be incomplete).
World* ForEachWorldIntersection(World* world, CollisionPrimitive* primitive, WorldTriangleCallback callback,
                                void* data);
// Every atomic with its collision flag, each at most once per query.
World* ForEachWorldAtomicIntersection(World* world, CollisionPrimitive* primitive, WorldAtomicCallback callback,
                                      void* data);

// Registered by AttachCollisionPlugin.
bool AttachWorldCollision();
std::uint32_t* CollisionQueryStamp();
std::uint32_t* AtomicCollisionStamp(Atomic* atomic);
