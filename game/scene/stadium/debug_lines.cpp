/*
 * Stores coloured lines in a fixed array and, on a draw, sends them as triangles through the
 * immediate-mode pipeline, one batch for each stretch of neighbouring lines that share a frame.
 */
#include "game/scene/stadium/debug_lines.h"

#include "engine/core/frame/frame.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/pipeline/imm3d.h"

namespace {

void SetState(std::int32_t state, std::uintptr_t value) { SetRenderState(state, RenderStateValue(value)); }

}  // namespace

bool DebugLineBuffer::add(const Vec3& start, const Vec3& end, Frame* frame, std::uint32_t colour) {
  if (count_ >= kCapacity) return false;
  // The top byte is dropped here; drawing puts 0xFF there, so lines come out opaque whatever the
  // caller passed.
  lines_[std::size_t(count_++)] = {start, end, frame, colour & 0xFFFFFFu};
  return true;
}

void DebugLineBuffer::draw() const {
  SetRenderState(kRenderStateTextureRaster, nullptr);
  SetState(kRenderStateZTestEnable, 1);
  SetState(kRenderStateZWriteEnable, 1);
  SetState(kRenderStateVertexAlphaEnable, 0);
  SetState(kRenderStateCullMode, 1);
  // in runs of lines on one frame, at most a batch at a time
  constexpr int kBatch = 64;
  Imm3DVertex v[3 * kBatch];
  // The first line of a run matches its own frame, so n is at least 1 and the loop moves on. 100
  // lines on one frame go out as 64 and then 36.
  for (int first = 0; first < count_;) {
    Frame* frame = lines_[std::size_t(first)].frame;
    int n = 0;
    while (n < kBatch && first + n < count_ && lines_[std::size_t(first + n)].frame == frame) {
      const Line& l = lines_[std::size_t(first + n)];
      const std::uint32_t colour = 0xFF000000u | l.colour;
      // thin, but seen from every side
      v[3 * n] = {l.start.x, l.start.y, l.start.z, 0, 1, 0, colour, 0, 0};
      v[3 * n + 1] = {l.end.x, l.end.y, l.end.z, 0, 1, 0, colour, 0, 0};
      v[3 * n + 2] = {l.end.x + 8, l.end.y + 8, l.end.z + 8, 0, 1, 0, colour, 0, 0};
      ++n;
    }
    // Without a frame the matrix stays null and the points are taken as world positions.
    const Matrix* matrix = frame != nullptr ? GetFrameWorldMatrix(frame) : nullptr;
    if (TransformImm3DVertices(v, std::uint32_t(3 * n), matrix, kImm3DAlwaysSet) != nullptr) {
      RenderImm3DPrimitive(kPrimitiveTriList);
      EndImm3D();
    }
    first += n;
  }
  SetState(kRenderStateCullMode, 2);
}
