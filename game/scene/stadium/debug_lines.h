// Lines collected over a frame by development tools (the light editor's
// gizmos) and drawn together, each as a thin triangle in its colour.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/maths/vector.h"

struct Frame;

class DebugLineBuffer {
 public:
  static constexpr int kCapacity = 1024;

  struct Line {
    Vec3 start;
    Vec3 end;
    Frame* frame;          // null: world space
    std::uint32_t colour;  // 0xRRGGBB
  };

  void reset() { count_ = 0; }
  // False (and nothing kept) once the buffer is full.
  bool add(const Vec3& start, const Vec3& end, Frame* frame, std::uint32_t colour);
  // Into the current camera; the lines stay for the next draw.
  void draw() const;

  int count() const { return count_; }
  const Line& line(int i) const { return lines_[std::size_t(i)]; }

 private:
  std::array<Line, kCapacity> lines_{};
  int count_ = 0;
};
