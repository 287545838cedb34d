// Small drawing helpers the stadium and the other scene objects share: the
// device's alpha-test, z-bias, last-pixel and projection states, a depth range
// for objects drawn in a projection of their own, render callbacks on whole
// models, the depth-sorted filter, the court's edge lines and the search for a
// world's sun.
//
// Two render-state numberings meet here: the wrappers below take Direct3D's
// own state numbers through the device layer's cache; everything else in the
// stadium sets the engine's RenderState codes. A number is only ever used
// with its own setter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/frame/raster.h"
#include "engine/world/atomic.h"

struct D3DMATRIX;
struct IDirect3DVertexBuffer8;
struct Light;
struct World;

// ---- Direct3D states through the device's cache. Setters give 1 when the
// state was set (0 when the device layer refused it); getters the cached value.
int SetZBias(std::uint32_t value);
int SetLastPixel(bool on);
std::uint32_t GetAlphaTestEnable();
int SetAlphaTestEnable(std::uint32_t value);
std::uint32_t GetAlphaRef();
int SetAlphaRef(std::uint32_t value);
std::uint32_t GetAlphaFunc();
int SetAlphaFunc(std::uint32_t value);
// Greater or equal (7).
int SetAlphaFuncGreaterEqual();
D3DMATRIX* GetProjectionTransform(D3DMATRIX* out);
int SetProjectionTransform(const D3DMATRIX* matrix);

// Gives a perspective projection the depth range near..far: with
// c = far / (far - near), m[2][2] = c and m[3][2] = -near * c. Null when
// near and far are equal.
D3DMATRIX* SetProjectionDepthRange(D3DMATRIX* matrix, float nearZ, float farZ);

// Every atomic of the group takes the render callback; null restores the
// engine's default. (SetAtomicRenderCallback does one atomic.)
AtomicGroup* SetGroupRenderCallback(AtomicGroup* group, AtomicRenderCallback callback);

// True for the atomics drawn through the world's depth-sorted list: those
// whose user id has the class 1 or 2 in bits 16..19 (glass, flags, the net).
bool IsDepthSortedAtomic(Atomic* atomic);

// The last directional light in the world's light order; null when none.
Light* FindDirectionalLight(World* world);

// The colour of the court lines' outline, set from the venue's row when a
// stadium loads.
void SetEdgeLineColour(const RGBA& colour);
RGBA EdgeLineColour();

// The render callback of a lines model: the triangle edges as lines a little
// in front of the faces, then the model itself.
Atomic* RenderWithEdgeLines(Atomic* atomic);
// The edges of every triangle of the atomic's first morph target in the
// colour, drawn through its frame, an edge that triangles share once (in
// the way the first of them gives it); false when a batch failed.
bool DrawTriangleEdges(Atomic* atomic, const RGBA& colour);

// The triangle edges of a lines model kept in device buffers, one for each
// atomic bound, written when bound (and again after a device reset or a new
// colour) rather than sent every frame. RenderWithEdgeLines draws a bound
// atomic's edges from its buffer and any other's through the immediate
// batches, the same lines in the same order either way.
class EdgeOutline {
 public:
  EdgeOutline() = default;
  EdgeOutline(const EdgeOutline&) = delete;
  EdgeOutline& operator=(const EdgeOutline&) = delete;
  ~EdgeOutline() { release(); }

  void bind(AtomicGroup* group);
  void release();
  // The bound atomic's edges in the colour; false when it is not bound here
  // or its buffer could not be had.
  bool draw(Atomic* atomic, const RGBA& colour);
  // The outline that holds the atomic, or null.
  static EdgeOutline* find(const Atomic* atomic);

 private:
  struct Entry {
    Atomic* atomic = nullptr;
    const Geometry* geometry = nullptr;
    IDirect3DVertexBuffer8* buffer = nullptr;  // the device pool empties it on a reset
    std::uint32_t vertexCount = 0, bytes = 0;
    RGBA colour{};
  };
  bool fill(Entry& e, const RGBA& colour);

  std::vector<std::unique_ptr<Entry>> entries_;
};
