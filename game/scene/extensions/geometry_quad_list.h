// A list of quads on a geometry, each two of its triangles: the crowd
// animates one spectator per quad. The list belongs to the geometry.
#pragma once

#include <cstdint>

struct Geometry;
struct Material;

struct QuadEntry {
  std::uint16_t first;  // triangle indices
  std::uint16_t second;
};

// One allocation: the head, then the entries.
struct QuadList {
  std::int32_t count;
  QuadEntry* entries;
};

class GeometryQuadList {
 public:
  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }

  // A list of n zeroed entries; the geometry, or null when not registered,
  // when the geometry already has a list, or n is negative or too large.
  static Geometry* create(Geometry* geometry, std::int32_t n);
  static void free(Geometry* geometry);
  static std::int32_t count(const Geometry* geometry);
  static QuadEntry* entries(const Geometry* geometry);

  // Both triangles of the quad take the material; the geometry, or null
  // without a list, for an entry or triangle out of range, or when the
  // material cannot be set.
  static Geometry* setQuadMaterial(Geometry* geometry, std::int32_t entry, Material* material);
  // Adds (du, dv) to the first texture coordinates of the quad's four
  // vertices, each once. The caller holds the geometry locked for writing.
  // Null when not registered, without a list or texture coordinates, or for
  // an entry out of range.
  static Geometry* offsetQuadTexCoords(Geometry* geometry, std::int32_t entry, float du, float dv);

 private:
  static QuadList*& slot(const Geometry* geometry);
  static inline std::int32_t offset_ = -1;
};

inline std::int32_t RegisterGeometryQuadList() { return GeometryQuadList::registerExtension(); }
