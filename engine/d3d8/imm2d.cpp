// Screen-space primitives through the dynamic vertex buffers and the 2D
// index buffer.
#include <cstring>

#include "engine/core/pipeline/imm_vertex.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_state.h"

namespace {

// Screen-space lines, triangles and whole primitives are drawn by copying the caller's vertices
// into the dynamic vertex buffer and issuing a device draw. Small or sparsely indexed batches go
// through DrawGathered, which resolves the indices while copying. The other indexed batches also
// write their indices into the shared 2D index buffer through WriteImmIndices, whose write
// position the caller must move on after the draw. The public calls return 0 for refused arguments
// or a failed draw.
constexpr UINT kStride = sizeof(Imm2DVertex);

// A count of zero or less rejects every index, so the line and triangle calls need no check of
// their own on vertexCount.
bool IndexOk(std::int32_t index, std::int32_t count) { return index >= 0 && index < count; }

// Draws what was just copied into the dynamic vertex buffer.
bool DrawImm2DBuffer(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer8* buffer, UINT baseVertex, UINT vertexCount,
                     UINT count, bool indexed, UINT startIndex) {
  // Too few vertices or indices for one primitive counts as success, and no device state is
  // touched.
  if (DevicePrimitiveCount(type, count, indexed) == 0) return true;
  SetDeviceVertexShader(kImm2DVertexFormat);
  SetDevicePixelShader(0);
  SetDeviceRenderState(D3DRS_CLIPPING, 0);
  SetDeviceRenderState(D3DRS_LIGHTING, 0);
  SetDeviceStreamSource(0, buffer, kStride);
  if (indexed) {
    // The base vertex goes in with the index buffer, so the caller's indices stay relative to its
    // own array: with a base of 200, index 3 fetches vertex 203.
    SetDeviceIndices(D3D8ImmIndices().buffer2D, baseVertex);
    return DrawDeviceIndexedPrimitive(type, 0, vertexCount, startIndex, count);
  }
  return DrawDevicePrimitive(type, baseVertex, count);
}

// Copies the addressed vertices, in order, and draws them unindexed.
bool DrawGathered(D3DPRIMITIVETYPE type, const Imm2DVertex* vertices, const std::uint16_t* indices,
                  std::uint32_t count) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  void* data = nullptr;
  UINT base = 0;
  if (!LockDynamicVertexBuffer(kStride, count, &buffer, &data, &base)) return false;
  auto* out = static_cast<Imm2DVertex*>(data);
  // Repeated indices are written out as repeated vertices, so the output always holds count
  // records ready for an unindexed draw.
  for (std::uint32_t k = 0; k < count; ++k) out[k] = vertices[indices != nullptr ? indices[k] : k];
  UnlockVertexBuffer(buffer);
  return DrawImm2DBuffer(type, buffer, base, count, count, false, 0);
}

}  // namespace

// Appends the indices at *position and reports in *start where they begin. The position itself is
// not moved past them; the caller does that. At position 100 with 6 indices, bytes 200 to 211 are
// written, start is 100 and the caller then stores 106.
bool WriteImmIndices(IDirect3DIndexBuffer8* buffer, std::uint32_t* position, const std::uint16_t* indices,
                     std::uint32_t count, std::uint32_t* start) {
  if (buffer == nullptr || count == 0 || count > kImmIndexBufferIndices) return false;
  DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
  // Appending promises the device that indices already handed over stay untouched. When the batch
  // would run past the end, writing restarts at 0 with a discard, which gives fresh memory while
  // earlier draws may still read the old.
  if (*position + count > kImmIndexBufferIndices) {
    *position = 0;
    flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
  }
  BYTE* data = nullptr;
  if (FAILED(buffer->Lock(*position * 2, count * 2, &data, flags)) || data == nullptr) return false;
  std::memcpy(data, indices, count * 2);
  buffer->Unlock();
  *start = *position;
  return true;
}

std::int32_t RenderImm2DLine(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1,
                             std::int32_t index2) {
  if (vertices == nullptr || !IndexOk(index1, vertexCount) || !IndexOk(index2, vertexCount)) return 0;
  const std::uint16_t idx[2] = {static_cast<std::uint16_t>(index1), static_cast<std::uint16_t>(index2)};
  return DrawGathered(D3DPT_LINELIST, vertices, idx, 2);
}

std::int32_t RenderImm2DTriangle(Imm2DVertex* vertices, std::int32_t vertexCount, std::int32_t index1,
                                 std::int32_t index2, std::int32_t index3) {
  if (vertices == nullptr || !IndexOk(index1, vertexCount) || !IndexOk(index2, vertexCount) ||
      !IndexOk(index3, vertexCount)) {
    return 0;
  }
  const std::uint16_t idx[3] = {static_cast<std::uint16_t>(index1), static_cast<std::uint16_t>(index2),
                                static_cast<std::uint16_t>(index3)};
  return DrawGathered(D3DPT_TRIANGLELIST, vertices, idx, 3);
}

std::int32_t RenderImm2DPrimitiveD3D8(std::int32_t primitiveType, Imm2DVertex* vertices, std::int32_t vertexCount) {
  D3DPRIMITIVETYPE type;
  if (vertices == nullptr || vertexCount <= 0 || !MapPrimitiveType(static_cast<std::uint32_t>(primitiveType), &type)) {
    return 0;
  }
  // Returns before any lock when the vertices make up no whole primitive.
  if (DevicePrimitiveCount(type, static_cast<UINT>(vertexCount), false) == 0) return 1;
  return DrawGathered(type, vertices, nullptr, static_cast<std::uint32_t>(vertexCount));
}

std::int32_t RenderImm2DIndexedPrimitiveD3D8(std::int32_t primitiveType, Imm2DVertex* vertices,
                                             std::int32_t vertexCount, const std::uint16_t* indices,
                                             std::int32_t indexCount) {
  D3DPRIMITIVETYPE type;
  if (vertices == nullptr || indices == nullptr || vertexCount <= 0 || indexCount <= 0 ||
      !MapPrimitiveType(static_cast<std::uint32_t>(primitiveType), &type)) {
    return 0;
  }
  const auto v = static_cast<std::uint32_t>(vertexCount);
  const auto c = static_cast<std::uint32_t>(indexCount);
  // An index past the vertices would read outside the caller's array.
  for (std::uint32_t k = 0; k < c; ++k) {
    if (indices[k] >= v) return 0;
  }
  // With at least as many vertices as indices, copying the addressed ones costs no more than
  // copying the array and needs no index buffer. 100 vertices with 6 indices copy 6 records; a
  // quad of 4 vertices and 6 indices goes on to the indexed path.
  if (v >= c) return DrawGathered(type, vertices, indices, c);

  // Checked before any lock, so that a refusal leaves no buffer locked.
  D3D8ImmIndexBuffers& ib = D3D8ImmIndices();
  if (ib.buffer2D == nullptr || c > kImmIndexBufferIndices) return 0;
  IDirect3DVertexBuffer8* buffer = nullptr;
  void* data = nullptr;
  UINT base = 0;
  if (!LockDynamicVertexBuffer(kStride, v, &buffer, &data, &base)) return 0;
  std::memcpy(data, vertices, std::size_t{v} * kStride);
  UnlockVertexBuffer(buffer);
  std::uint32_t start = 0;
  if (!WriteImmIndices(ib.buffer2D, &ib.position2D, indices, c, &start)) return 0;
  const bool drawn = DrawImm2DBuffer(type, buffer, base, v, c, true, start);
  // Moves past the indices just written, even when the draw failed; otherwise the next append
  // would overwrite indices the device may still be reading.
  ib.position2D = start + c;
  return drawn;
}
