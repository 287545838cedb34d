// What the texture-based shadows share: the light camera's orientation from a
// source direction, the camera's view window carried along the light onto
// the court plane y = 0, the ground quad built from it, and the
// multiplicative draw that darkens the court by the quad's texture.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/pipeline/imm_vertex.h"

struct AtomicGroup;
struct IDirect3DVertexBuffer8;
struct Raster;
class RenderTextureCamera;

namespace shadow {

// Triangle lists that stay as they are from one rendering of the shadow
// textures to the next, kept in a device vertex buffer: written at the first
// draw, and again only after a device reset emptied the buffer, rather than
// sent with every frame's draw.
class ResidentQuads {
 public:
  ResidentQuads() = default;
  ~ResidentQuads() { release(); }
  ResidentQuads(const ResidentQuads&) = delete;
  ResidentQuads& operator=(const ResidentQuads&) = delete;

  // The vertices the buffer takes; the buffer held so far goes.
  void assign(const Imm3DVertex* vertices, int count);
  void release();
  // Vertices first .. first + count - 1 as a triangle list through the states
  // set, the world placed by matrix (null: the identity). False, with
  // nothing drawn, for a range outside the vertices or when no buffer could
  // be had or written: the caller draws them the immediate way.
  bool draw(int first, int count, const Matrix* matrix);
  // Times the buffer was written.
  int writes() const { return writes_; }

 private:
  std::vector<std::uint8_t> records_;  // the device's vertex layout
  int vertexCount_ = 0;
  IDirect3DVertexBuffer8* buffer_ = nullptr;
  int writes_ = 0;
};

inline constexpr int kMaxSources = 4;
inline constexpr int kQuadVertices = 6;

// The light camera's axes looking from the origin towards the source (left-
// handed look-at, y up; z up for a source straight overhead, where y up
// leaves no right axis). False, and the matrix untouched, for a direction
// of zero length or with a non-finite part.
bool SourceOrientation(Matrix* out, float x, float y, float z);

// The four window corners of the camera placed by `frame` (half sizes w, h),
// (w, h), (-w, h), (w, -h), (-w, -h), each moved along the at axis onto
// y = 0, and their strengths trunc(clamp(2 w / distance from the camera, 0,
// 1) x intensity). A corner whose line is parallel to the ground becomes the
// origin; the count of such corners is returned.
struct Footprint {
  Vec3 corners[4];
  std::uint8_t strengths[4];
};
int GroundFootprint(const Matrix& frame, float w, float h, float intensity, Footprint* out);

// Vertices C0, C1, C2, C2, C1, C3 with texture coordinates (0, 0), (1, 0),
// (0, 1), (0, 1), (1, 0), (1, 1), normal up, each coloured by its strength.
void BuildQuad(const Footprint& footprint, Imm3DVertex* out);

// Sets the camera on a caster's sphere seen from the source: orientation,
// window radius x 1.01, centre in the middle of the depth range.
void AimCamera(RenderTextureCamera& camera, const Matrix& source, const BoundingSphere& sphere);

// The union of the world spheres of the group's atomics; false when it has
// none.
bool GroupSphere(AtomicGroup* group, BoundingSphere* out);

// The draw of one or more quads with their rasters: the court multiplied by
// one minus the texture times the vertex strength. matrix may be null (the
// vertices are in world space). An entry may hold several quads on one
// raster (an atlas): they go to the device in one draw.
struct QuadDraw {
  Raster* raster;
  Imm3DVertex* vertices;  // kQuadVertices for each quad
  int quads = 1;
  // Above 0: the vertices are a triangle list of this many (quads cut by
  // CutQuadToShade), and `quads` is not read.
  int vertexCount = 0;
  // Set: the same vertices kept from `first` on in a resident buffer, drawn
  // from there where it can.
  ResidentQuads* resident = nullptr;
  int first = 0;
};
void DrawQuads(const QuadDraw* quads, int count, const Matrix* matrix);

// A quad built by BuildQuad cut to what its texture darkens: each of its two
// triangles clipped to a polygon of eight sides (32 for a texture over 64
// texels a side), in texture coordinates, that
// holds every point where the bilinear filter reads a texel whose shade
// under the quad's strongest vertex colour reaches a whole step, with
// the position and strength the whole triangle has at each new corner, so
// that every pixel left keeps its texture coordinates and the rest shades
// nothing beyond the blend's rounding. Appends a triangle list to `out` and
// returns its vertex count: 0 for a texture without such a texel, the quad
// as it stands where the polygon takes in the whole texture or the raster
// cannot be read texel by texel (not 32 bits, mipmapped, or not lockable).
int CutQuadToShade(const Imm3DVertex* quad, Raster* raster, std::vector<Imm3DVertex>* out);

// True for a quad as BuildQuad lays a footprint on the ground: texture
// corners in its order, flat at y = 0, a parallelogram whose strength
// changes evenly across it, so that one mapping takes texture coordinates
// to position and strength over both its triangles.
bool IsGroundParallelogram(const Imm3DVertex* quad);

// Lays the quad's shadow into a ground of w x h texels of side `texel`
// whose first texel's corner is (minX, 0, minZ): every texel whose middle
// the quad covers keeps, of what it kept, one minus the quad's texture read
// there with the bilinear filter times its strength there, colour by colour
// (`keep` holds red, green and blue for each texel, row by row). A quad that
// is not a ground parallelogram, or whose raster cannot be read texel by
// texel (not 32 bits, mipmapped, not lockable), lays nothing: false.
bool LayShadow(const Imm3DVertex* quad, Raster* raster, float minX, float minZ, float texel, int w, int h, float* keep);

// Engine memory for n quads; null on failure. FreeQuads takes null.
Imm3DVertex* AllocateQuads(int n);
void FreeQuads(Imm3DVertex* quads);

}  // namespace shadow
