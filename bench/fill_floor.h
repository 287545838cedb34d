// How far a frame's 2D drawing is bound by its pixels. A software rasteriser
// pays for every fragment it shades, so the fragments a page or a display puts
// on screen set a least cost that no batching of its draws goes below: the
// same number of blended, textured fragments drawn in hand-written GL, on a
// context of its own, as large quads in one draw with one texture, into a
// colour-only target in the driver's own pixel order (the software
// rasteriser's fastest path for such quads), timed against the same frame
// without them.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/gl_program.h"

namespace bench {

// Fragments that `draw` shades on the current context; blended and fully
// transparent ones count, as the rasteriser shades them all.
template <class Draw>
std::uint64_t CountFragments(Draw&& draw) {
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  draw();
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint64 samples = 0;
  glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
  glDeleteQueries(1, &query);
  return samples;
}

// The seconds a frame of `width` x `height` on the current context's window
// takes to shade `fragments` more fragments in the cheapest form (see above),
// best of `repeats` runs of `frames` frames each way; whole quads only, so
// never more than asked. With `quads` above 0 the fragments come as that many
// equal quads side by side (glyphs, say) in the one draw, as the per-quad work
// of a software rasteriser weighs on small ones. The context current on entry
// is current again on return. Negative without a window, or when the two
// sides could not be told apart.
inline double FillFloorSeconds(int width, int height, std::uint64_t fragments, int frames, int repeats,
                               std::uint64_t quads = 0) {
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  if (window == nullptr) return -1.0;
  SDL_GLContext context = CreateGlContext(window);
  if (context == nullptr) return -1.0;

  constexpr int kQuadWidth = 128, kQuadHeight = 64;
  GLuint fbo = 0, colour = 0, texture = 0, vao = 0, vbo = 0;
  glGenTextures(1, &colour);
  glBindTexture(GL_TEXTURE_2D, colour);
  // The unsized format with data in BGRA order keeps the driver's own layout.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);

  std::vector<std::uint32_t> texels(kQuadWidth * kQuadHeight);
  for (std::size_t i = 0; i < texels.size(); ++i)
    texels[i] = (std::uint32_t((i * 7) & 0xFF) << 24) | 0x80A0C0u;  // every alpha, so blending does real work
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kQuadWidth, kQuadHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
               texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  // Whole quads on pixel edges, row by row over the target and round again.
  struct Vertex {
    float x, y;
    std::uint32_t colour;
    float u, v;
  };
  int quadWidth = kQuadWidth, quadHeight = kQuadHeight;
  if (quads > 0) {
    const std::uint64_t area = fragments / quads;
    quadWidth = std::clamp(int(std::lround(std::sqrt(double(area)))), 1, width);
    quadHeight = std::clamp(int(area / std::uint64_t(quadWidth)), 1, height);
    if (area == 0) quads = 0;
  } else {
    quads = fragments / (kQuadWidth * kQuadHeight);
  }
  const int across = std::max(1, width / quadWidth), down = std::max(1, height / quadHeight);
  std::vector<Vertex> vertices;
  for (std::uint64_t q = 0; q < quads; ++q) {
    const auto x = float(int(q % across) * quadWidth), y = float(int(q / across % down) * quadHeight);
    const float x1 = x + quadWidth, y1 = y + quadHeight;
    for (const Vertex& v :
         {Vertex{x, y, 0xFFFFFFFFu, 0, 0}, Vertex{x1, y, 0xFFFFFFFFu, 1, 0}, Vertex{x1, y1, 0xFFFFFFFFu, 1, 1},
          Vertex{x1, y1, 0xFFFFFFFFu, 1, 1}, Vertex{x, y1, 0xFFFFFFFFu, 0, 1}, Vertex{x, y, 0xFFFFFFFFu, 0, 0}})
      vertices.push_back(v);
  }
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  const std::string vertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
out vec4 vColour;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPosition.x * 2.0 / )" +
                                   std::to_string(width) + R"(.0 - 1.0, 1.0 - aPosition.y * 2.0 / )" +
                                   std::to_string(height) +
                                   R"(.0, 0.0, 1.0);
  vColour = aColour;
  vTex = aTex;
}
)";
  const GLuint program = LinkProgram(vertexShader.c_str(), kTexturedFragmentShader);
  glUseProgram(program);
  glViewport(0, 0, width, height);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);

  auto frame = [&](bool withQuads) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0.55f, 0.7f, 0.88f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (withQuads) glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    glFinish();
  };
  frame(true);
  const BestTimes best = BestOfAlternating(
      repeats,
      [&] {
        for (int f = 0; f < frames; ++f) frame(false);
      },
      [&] {
        for (int f = 0; f < frames; ++f) frame(true);
      });

  glDeleteProgram(program);
  glDeleteBuffers(1, &vbo);
  glDeleteVertexArrays(1, &vao);
  glDeleteTextures(1, &texture);
  glDeleteTextures(1, &colour);
  glDeleteFramebuffers(1, &fbo);
  SDL_GL_DeleteContext(context);
  SDL_GL_MakeCurrent(window, previous);
  return (best.second - best.first) / frames;
}

}  // namespace bench
