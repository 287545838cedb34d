// The toolkit's 2D drawing held back through a tree walk and sent as few
// draws as the picture allows. Every quad, rectangle and glyph run of the
// menus is a small draw with its own texture; the software rasteriser pays
// for each draw and each change of texture far more than for its pixels.
// Inside a walk each run joins the latest earlier run of the same texture and
// states unless something gathered between them overlaps it, so every pixel
// still receives its draws in the order they were made and the picture is
// the one the immediate draws give. Anything else that touches the camera's
// pixels (a model, a clear, a raster lock or copy, the camera's end) sends
// what is held first, through the engine's draw barrier.
#pragma once

#include <cstdint>

#include "engine/core/pipeline/imm_vertex.h"

namespace ui::quad {

// Vertices on the menu camera's plane (no transform), triangle-list indices
// into them, the immediate-mode flags; drawn with the render states set now.
// Outside a walk, or with batching off, drawn at once.
void Submit(Imm3DVertex* vertices, std::uint32_t count, const std::uint16_t* indices, std::uint32_t indexCount,
            std::uint32_t flags);

// Sends what is held, in its groups; the render states are left as they were.
void Flush();

// Holds the walk open; the outermost scope's end sends what is held.
class BatchScope {
 public:
  BatchScope();
  ~BatchScope();
  BatchScope(const BatchScope&) = delete;
  BatchScope& operator=(const BatchScope&) = delete;
};

// On by default; off draws every run at once, as a reference for the batched picture.
void SetBatching(bool on);
bool Batching();

// Runs gathered, draws sent and the triangles in them since the program started, for tests and
// benchmarks to compare.
struct BatchCounts {
  std::uint64_t runs = 0;
  std::uint64_t draws = 0;
  std::uint64_t triangles = 0;
};
BatchCounts Totals();

}  // namespace ui::quad
