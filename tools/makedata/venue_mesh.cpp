/*
 * Turns simple shapes into lit, textured triangles for the generated worlds and models. The larger
 * shapes break down into quad and triangle, which wind the corners to face the wanted way, shade
 * each corner with the baked light and call emit. WorldMesh and ModelMesh differ in how emit
 * stores the result: the first appends world triangles y up, the second fills a geometry turned z
 * up. Since light is worked out only at corners, large surfaces must be cut into cells for local
 * pools of light to show.
 */
#include "tools/makedata/venue_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace makedata {

namespace {

using chunkwriter::Vec2f;

Vec3f Sub(const Vec3f& a, const Vec3f& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3f Cross(const Vec3f& a, const Vec3f& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A zero vector, as a shape without area gives, becomes straight up instead of dividing by zero.
Vec3f Unit(const Vec3f& v) {
  const float l = std::sqrt(Dot(v, v));
  return l > 0 ? Vec3f{v[0] / l, v[1] / l, v[2] / l} : Vec3f{0, 1, 0};
}

}  // namespace

// Adds ambient light, sun by the angle of the surface, and the pools, then multiplies the base
// colour by the sum. Both n and toSun must have unit length for the sun's share to be right. Alpha
// is passed through unchanged, and nothing casts a shadow.
Colour BakedLight::shade(Colour base, const Vec3f& p, const Vec3f& n) const {
  Vec3f light = ambient;
  const float lambert = std::max(0.0f, Dot(n, toSun));
  for (int i = 0; i < 3; ++i) light[i] += sun[i] * lambert;
  for (const Pool& pool : pools) {
    const Vec3f d = Sub(p, pool.centre);
    // The pool fades to nothing at its radius, which must be positive, and is squared below for a
    // soft edge: halfway out f is 0.5 and a quarter of the colour is added. The normal plays no
    // part.
    const float f = std::max(0.0f, 1.0f - std::sqrt(Dot(d, d)) / pool.radius);
    for (int i = 0; i < 3; ++i) light[i] += pool.colour[i] * f * f;
  }
  Colour out = base;
  // The sum of lights may exceed 1, so the clamp must come before the narrowing: a base of 200
  // under 1.5 gives 300 and is stored as 255.
  for (int i = 0; i < 3; ++i) out[i] = std::uint8_t(std::clamp(float(base[i]) * light[i], 0.0f, 255.0f));
  return out;
}

void MeshBuilder::triangle(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& facing, std::uint16_t material,
                           Colour colour) {
  Vec3f p[3] = {a, b, c};
  Vec3f n = Cross(Sub(b, a), Sub(c, a));
  // Only the sign against facing counts, so facing needs no unit length. Swapping two corners
  // reverses the winding, and the normal is negated with it so that the shading matches the
  // visible side.
  if (Dot(n, facing) < 0) {
    std::swap(p[1], p[2]);
    n = {-n[0], -n[1], -n[2]};
  }
  n = Unit(n);
  const Vec2f uv[3] = {{0, 0}, {1, 0}, {0.5f, 1}};
  const Colour c3[3] = {light_.shade(colour, p[0], n), light_.shade(colour, p[1], n), light_.shade(colour, p[2], n)};
  emit(p, uv, material, c3);
}

// The corners go round the outline in either direction, and facing decides the front. The normal
// comes from a, b and c alone, so these must not lie on one line and d should lie in their plane.
void MeshBuilder::quad(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d, const Vec3f& facing,
                       std::uint16_t material, Colour colour, float tileU, float tileV) {
  Vec3f p[4] = {a, b, c, d};
  Vec2f uv[4] = {{0, 0}, {tileU, 0}, {tileU, tileV}, {0, tileV}};
  Vec3f n = Cross(Sub(b, a), Sub(c, a));
  if (Dot(n, facing) < 0) {
    // Exchanging the second and fourth corners reverses the winding but keeps the diagonal, and
    // the texture coordinates move along so that the picture stays in place. For a floor with b
    // along +x and c at +x, +z the raw normal is (0, -1, 0), so an upward facing takes this
    // branch.
    std::swap(p[1], p[3]);
    std::swap(uv[1], uv[3]);
    n = {-n[0], -n[1], -n[2]};
  }
  n = Unit(n);
  Colour lit[4];
  // Each corner is shaded once and used by both triangles, so no seam in the light shows along the
  // diagonal.
  for (int i = 0; i < 4; ++i) lit[i] = light_.shade(colour, p[i], n);
  const Vec3f t0[3] = {p[0], p[1], p[2]}, t1[3] = {p[0], p[2], p[3]};
  const Vec2f u0[3] = {uv[0], uv[1], uv[2]}, u1[3] = {uv[0], uv[2], uv[3]};
  const Colour c0[3] = {lit[0], lit[1], lit[2]}, c1[3] = {lit[0], lit[2], lit[3]};
  emit(t0, u0, material, c0);
  emit(t1, u1, material, c1);
}

void MeshBuilder::sheet(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d, std::uint16_t material,
                        Colour colour, float tileU, float tileV) {
  // One quad faces each way, and each is lit for its own side. The corners a, b and c must not lie
  // on one line, or there would be no normal to tell the sides apart.
  const Vec3f n = Cross(Sub(b, a), Sub(c, a));
  quad(a, b, c, d, n, material, colour, tileU, tileV);
  quad(a, b, c, d, {-n[0], -n[1], -n[2]}, material, colour, tileU, tileV);
}

// Makes the top and the four sides but no underside, so a box is meant to rest on something or be
// seen from above its base.
void MeshBuilder::box(const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour top, Colour side) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  // The texture repeats about once per 200 along x and z and at least once: 1000 gives 5, while 30
  // rounds to 0 and is raised to 1. Upwards it is stretched once over the sides whatever the
  // height.
  const float u = std::max(1.0f, std::round((x1 - x0) / 200)), w = std::max(1.0f, std::round((z1 - z0) / 200));
  quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0}, material, top, u, w);
  quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, material, side, u, 1);
  quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1}, material, side, u, 1);
  quad({x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}, {1, 0, 0}, material, side, w, 1);
  quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0}, material, side, w, 1);
}

void MeshBuilder::room(const Vec3f& lo, const Vec3f& hi, std::uint16_t material, Colour walls, Colour ceiling) {
  const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  // Walls cut into panels, so that the lamps' pools of light show on them.
  constexpr int kPanels = 8;
  for (int i = 0; i < kPanels; ++i) {
    const float xa = x0 + (x1 - x0) * i / kPanels, xb = x0 + (x1 - x0) * (i + 1) / kPanels;
    const float za = z0 + (z1 - z0) * i / kPanels, zb = z0 + (z1 - z0) * (i + 1) / kPanels;
    // The facings point into the room, the reverse of those in box.
    quad({xa, y0, z1}, {xb, y0, z1}, {xb, y1, z1}, {xa, y1, z1}, {0, 0, -1}, material, walls, 2, 2);
    quad({xa, y0, z0}, {xb, y0, z0}, {xb, y1, z0}, {xa, y1, z0}, {0, 0, 1}, material, walls, 2, 2);
    quad({x1, y0, za}, {x1, y0, zb}, {x1, y1, zb}, {x1, y1, za}, {-1, 0, 0}, material, walls, 2, 2);
    quad({x0, y0, za}, {x0, y0, zb}, {x0, y1, zb}, {x0, y1, za}, {1, 0, 0}, material, walls, 2, 2);
  }
  // The ceiling is a floor seen from below. The room has no floor of its own.
  floor(x0, z0, x1, z1, y1, (x1 - x0) / 6, material, ceiling, false);
}

// bottom and top are radii measured to the corners, and turn rotates the first corner from +x. A
// top of 0 or less makes a pointed shape, otherwise the end is capped; the base stays open.
void MeshBuilder::prism(float x, float z, float y0, float y1, float bottom, float top, int sides,
                        std::uint16_t material, Colour colour, float turn) {
  const float step = 2 * std::numbers::pi_v<float> / float(sides);
  for (int i = 0; i < sides; ++i) {
    const float t0 = turn + step * float(i), t1 = t0 + step, tm = t0 + step / 2;
    // The direction through the middle of the side, tilted a little upwards, tells quad and
    // triangle which way is out.
    const Vec3f out = {std::cos(tm), 0.3f, std::sin(tm)};
    const Vec3f a = {x + bottom * std::cos(t0), y0, z + bottom * std::sin(t0)};
    const Vec3f b = {x + bottom * std::cos(t1), y0, z + bottom * std::sin(t1)};
    // With a single apex the upper two corners would coincide, so one triangle does and no cap is
    // needed.
    if (top <= 0) {
      triangle(a, b, {x, y1, z}, out, material, colour);
      continue;
    }
    const Vec3f c = {x + top * std::cos(t1), y1, z + top * std::sin(t1)};
    const Vec3f d = {x + top * std::cos(t0), y1, z + top * std::sin(t0)};
    quad(a, b, c, d, out, material, colour);
    triangle({x, y1, z}, d, c, {0, 1, 0}, material, colour);
  }
}

void MeshBuilder::floor(float x0, float z0, float x1, float z1, float y, float cell, std::uint16_t material,
                        Colour colour, bool up) {
  // The cell size is a target: the count is rounded and the cells are then stretched to fit. A
  // width of 10700 with cells of 2000 gives five of 2140. A narrow strip still gets one.
  const int nx = std::max(1, int((x1 - x0) / cell + 0.5f)), nz = std::max(1, int((z1 - z0) / cell + 0.5f));
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < nz; ++j) {
      // Neighbouring cells compute their shared edge by the same formula, so no cracks open
      // between them.
      const float a = x0 + (x1 - x0) * i / nx, b = x0 + (x1 - x0) * (i + 1) / nx;
      const float c = z0 + (z1 - z0) * j / nz, d = z0 + (z1 - z0) * (j + 1) / nz;
      quad({a, y, c}, {b, y, c}, {b, y, d}, {a, y, d}, {0, up ? 1.0f : -1.0f, 0}, material, colour, (b - a) / 200,
           (d - c) / 200);
    }
  }
}

// Each row is a box from the ground up, one rise higher than the row before it, so the tops form
// steps. axis 0 steps along x and other values step along z, while from and to bound the length of
// the rows.
void MeshBuilder::stand(int axis, int sign, float start, float from, float to, int rows, float depth, float rise,
                        std::uint16_t material, Colour seat, Colour riser) {
  for (int r = 0; r < rows; ++r) {
    const float inner = start + depth * float(r), outer = inner + depth;
    // A negative sign mirrors the row and swaps its ends to keep a below b: inner 3000 and outer
    // 3080 become -3080 to -3000.
    const float a = sign > 0 ? inner : -outer, b = sign > 0 ? outer : -inner;
    const float height = rise * float(r + 1);
    if (axis == 0) {
      box({a, 0, from}, {b, height, to}, material, seat, riser);
    } else {
      box({from, 0, a}, {to, height, b}, material, seat, riser);
    }
  }
}

void WorldMesh::emit(const Vec3f (&p)[3], const chunkwriter::Vec2f (&uv)[3], std::uint16_t material,
                     const Colour (&c)[3]) {
  chunkwriter::WorldTriangle t;
  for (int i = 0; i < 3; ++i) t.vertices[i] = {p[i], uv[i], c[i]};
  t.material = material;
  out_.push_back(t);
}

ModelMesh::ModelMesh(const BakedLight& light) : MeshBuilder(light) {
  // emit writes to element 0 of both lists, so they must exist before the first shape is added.
  geometry_.targets.emplace_back();
  geometry_.texCoords.emplace_back();
}

void ModelMesh::emit(const Vec3f (&p)[3], const chunkwriter::Vec2f (&uv)[3], std::uint16_t material,
                     const Colour (&c)[3]) {
  auto& positions = geometry_.targets[0].positions;
  // Corners are not shared between triangles, as each has its own colour and texture coordinates.
  // The indices are 16 bits wide, which bounds one model to 21845 triangles.
  const auto first = static_cast<std::uint16_t>(positions.size());
  for (int i = 0; i < 3; ++i) {
    // Turns y up into z up: (1, 2, 3) becomes (1, -3, 2). This is a rotation and not a mirroring,
    // so the winding chosen earlier still holds.
    positions.push_back({p[i][0], -p[i][2], p[i][1]});
    geometry_.texCoords[0].push_back(uv[i]);
    geometry_.prelight.push_back(c[i]);
  }
  geometry_.triangles.push_back({first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2),
                                 static_cast<std::int16_t>(material)});
}

}  // namespace makedata
