// Shapes the venues are built from, in the game's centimetres (y up), with
// their light baked into the vertex colours: the venues are drawn unlit.
// World pieces go into a list of world triangles; model pieces into a
// geometry that is turned z up when it is written.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/chunkwriter/model_writer.h"
#include "tools/chunkwriter/world_writer.h"

namespace makedata {

using chunkwriter::Colour;
using chunkwriter::Vec3f;

// The light of a venue: an ambient share, a sun (or the hall's main light)
// from a direction, and pools of lamp light around points.
struct BakedLight {
  struct Pool {
    Vec3f centre;
    float radius;
    Vec3f colour;  // added at the centre, fading to nothing at the radius
  };
  Vec3f ambient = {0.55f, 0.55f, 0.55f};
  Vec3f sun = {0.5f, 0.5f, 0.45f};
  Vec3f toSun = {0.3f, 0.85f, 0.45f};  // unit
  std::vector<Pool> pools;

  // The colour a surface of that base colour shows at p with the normal n.
  Colour shade(Colour base, const Vec3f& p, const Vec3f& n) const;
};

// Collects faces; each face is wound so that its front looks along `facing`.
class MeshBuilder {
 public:
  explicit MeshBuilder(const BakedLight& light) : light_(light) {}
  virtual ~MeshBuilder() = default;

  // The quad a, b, c, d (in order round its edge), texture repeated tileU
  // times along a-b and tileV times along b-c.
  void quad(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d, const Vec3f& facing, std::uint16_t material,
            Colour colour, float tileU = 1, float tileV = 1);
  void triangle(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& facing, std::uint16_t material,
                Colour colour);
  // Both faces of a thin sheet (banners, flags, fences).
  void sheet(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d, std::uint16_t material, Colour colour,
             float tileU = 1, float tileV = 1);
  // A box's top and four sides, facing out (its bottom is never seen).
  void box(const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour top, Colour side);
  void box(const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour colour) {
    box(lo, hi, material, colour, colour);
  }
  // A box seen from inside: floor left out, walls and ceiling facing in.
  void room(const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour walls, Colour ceiling);
  // An upright prism of `sides` faces round (x, z) from y0 to y1, its top
  // radius `top` (0 for a cone or pyramid).
  void prism(float x, float z, float y0, float y1, float bottom, float top, int sides, std::uint16_t material,
             Colour colour, float turn = 0);
  // A horizontal rectangle facing up (or down), cut into cells of `cell`.
  void floor(float x0, float z0, float x1, float z1, float y, float cell, std::uint16_t material, Colour colour,
             bool up = true);
  // Rows of seats rising away from the court on one side: away along axis
  // 0 (x) or 2 (z) in the direction of `sign`, the front row `start` from the
  // centre, spanning from..to along the other axis.
  void stand(int axis, int sign, float start, float from, float to, int rows, float depth, float rise,
             std::uint16_t material, Colour seat, Colour riser);

 protected:
  virtual void emit(const Vec3f (&p)[3], const chunkwriter::Vec2f (&uv)[3], std::uint16_t material,
                    const Colour (&c)[3]) = 0;

 private:
  const BakedLight& light_;
};

// Into a world's triangle list.
class WorldMesh : public MeshBuilder {
 public:
  WorldMesh(std::vector<chunkwriter::WorldTriangle>& out, const BakedLight& light) : MeshBuilder(light), out_(out) {}

 protected:
  void emit(const Vec3f (&p)[3], const chunkwriter::Vec2f (&uv)[3], std::uint16_t material,
            const Colour (&c)[3]) override;

 private:
  std::vector<chunkwriter::WorldTriangle>& out_;
};

// Into a prelit model geometry, written z up (model x, -z, y of the game's
// x, y, z: the stadium turns its models upright when it loads them).
class ModelMesh : public MeshBuilder {
 public:
  explicit ModelMesh(const BakedLight& light);
  chunkwriter::GeometryRecord& geometry() { return geometry_; }
  bool empty() const { return geometry_.triangles.empty(); }

 protected:
  void emit(const Vec3f (&p)[3], const chunkwriter::Vec2f (&uv)[3], std::uint16_t material,
            const Colour (&c)[3]) override;

 private:
  chunkwriter::GeometryRecord geometry_;
};

}  // namespace makedata
