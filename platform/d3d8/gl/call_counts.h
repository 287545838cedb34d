// What the layer was asked to do and what it sent to OpenGL, counted since the
// process started: the counts of a frame are the difference over it.
#pragma once

#include <cstdint>

namespace d3d8::gl {

struct CallCounts {
  std::uint64_t draws = 0;           // draws sent to OpenGL
  std::uint64_t stateCalls = 0;      // calls of the device's state setters
  std::uint64_t stateChanges = 0;    // of those, the calls that changed what the device held
  std::uint64_t programChanges = 0;  // generated programs made current
  std::uint64_t rasterChanges = 0;   // raster state (depth, blend, cull, stencil, masks) applied again
  std::uint64_t uniformUpdates = 0;  // groups of uniforms sent (matrices, material, lights, fog, constants)
  std::uint64_t textureBinds = 0;    // textures and samplers bound for drawing
  std::uint64_t bufferUploads = 0;   // vertex and index data sent: buffers brought up to date, user-pointer draws
  std::uint64_t bufferUploadBytes = 0;
  std::uint64_t textureUploads = 0;  // texture levels or rectangles sent
  std::uint64_t flushes = 0;         // queued draws handed to the driver mid-frame
};

// The process's counts.
CallCounts& Counts();

inline CallCounts operator-(const CallCounts& a, const CallCounts& b) {
  return {a.draws - b.draws,
          a.stateCalls - b.stateCalls,
          a.stateChanges - b.stateChanges,
          a.programChanges - b.programChanges,
          a.rasterChanges - b.rasterChanges,
          a.uniformUpdates - b.uniformUpdates,
          a.textureBinds - b.textureBinds,
          a.bufferUploads - b.bufferUploads,
          a.bufferUploadBytes - b.bufferUploadBytes,
          a.textureUploads - b.textureUploads,
          a.flushes - b.flushes};
}

}  // namespace d3d8::gl
