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
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/gl_program.h"
#include "ui/widgets/quad_batch.h"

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
// of a software rasteriser weighs on small ones. With `draws` above 1 the quads
// go out in that many draws (padded with one-pixel quads where there are fewer
// quads than draws): with no fragments, that is the least cost of so many
// draws on this driver. The context current on entry
// is current again on return. Negative without a window, or when the two
// sides could not be told apart.
inline double FillFloorSeconds(int width, int height, std::uint64_t fragments, int frames, int repeats,
                               std::uint64_t quads = 0, std::uint64_t draws = 1) {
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
  draws = std::max<std::uint64_t>(draws, 1);
  for (std::uint64_t q = vertices.size() / 6; q < draws; ++q)
    for (const Vertex& v :
         {Vertex{0, 0, 0xFFFFFFFFu, 0, 0}, Vertex{1, 0, 0xFFFFFFFFu, 1, 0}, Vertex{1, 1, 0xFFFFFFFFu, 1, 1},
          Vertex{1, 1, 0xFFFFFFFFu, 1, 1}, Vertex{0, 1, 0xFFFFFFFFu, 0, 1}, Vertex{0, 0, 0xFFFFFFFFu, 0, 0}})
      vertices.push_back(v);
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
  for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
  const GLuint program = LinkProgram(ScreenVertexShader(width, height).c_str(), kTexturedFragmentShader);
  glUseProgram(program);
  glViewport(0, 0, width, height);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);

  auto frame = [&](bool withQuads) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0.55f, 0.7f, 0.88f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (withQuads) {
      const std::uint64_t total = vertices.size() / 6;
      for (std::uint64_t d = 0; d < draws; ++d) {
        const std::uint64_t first = total * d / draws, last = total * (d + 1) / draws;
        glDrawArrays(GL_TRIANGLES, GLint(first * 6), GLsizei((last - first) * 6));
      }
    }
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

// For a benchmark of 2D drawing over a bare frame (`frame(false)`; `frame(true)`
// with the drawing): NAME_fragments, fill_floor_ms and ratio_ceiling against
// `bareMs`, then the text's glyphs, fragments and text_floor_ms, the text
// switched off and on again through `textShown`.
template <class Frame>
void PrintFloors(const char* name, int width, int height, int frames, int repeats, double bareMs, Frame&& frame,
                 const std::function<void(bool)>& textShown) {
  const std::uint64_t fragments = CountFragments([&] { frame(true); }) - CountFragments([&] { frame(false); });
  const double floorMs = FillFloorSeconds(width, height, fragments, frames, repeats) * 1000.0;
  std::printf(
      "%s_fragments %llu\nfill_floor_ms %.2f (those fragments as large blended quads in one draw, "
      "hand-written GL)\nratio_ceiling %.3f (bare frame time over itself plus that floor)\n",
      name, static_cast<unsigned long long>(fragments), floorMs, bareMs / (bareMs + std::max(floorMs, 0.0)));
  // The text's least cost: as many quads as it draws glyphs, with its fragments, in one draw.
  auto trianglesOf = [&] {
    const std::uint64_t before = ui::quad::Totals().triangles;
    frame(true);
    return ui::quad::Totals().triangles - before;
  };
  textShown(false);
  const std::uint64_t plainTriangles = trianglesOf();
  const std::uint64_t plainFragments = CountFragments([&] { frame(true); });
  textShown(true);
  const std::uint64_t glyphs = (trianglesOf() - plainTriangles) / 2;
  const std::uint64_t textFragments = CountFragments([&] { frame(true); }) - plainFragments;
  const double textFloorMs = FillFloorSeconds(width, height, textFragments, frames, repeats, glyphs) * 1000.0;
  std::printf(
      "text_glyphs %llu\ntext_fragments %llu\ntext_floor_ms %.2f (that many quads of those fragments in one "
      "draw, hand-written GL)\n",
      static_cast<unsigned long long>(glyphs), static_cast<unsigned long long>(textFragments), textFloorMs);
}

// cost_PART_ms and the part's fragments: `frames` frames with the drawing
// against as many with the part hidden through `shown`, in alternation.
template <class Frame>
void PrintPartCost(const char* part, int frames, int repeats, Frame&& frame, const std::function<void(bool)>& shown) {
  auto run = [&] {
    for (int f = 0; f < frames; ++f) frame(true);
  };
  const BestTimes t = BestOfAlternating(repeats, run, [&] {
    shown(false);
    run();
    shown(true);
  });
  shown(false);
  const std::uint64_t rest = CountFragments([&] { frame(true); });
  shown(true);
  const std::uint64_t all = CountFragments([&] { frame(true); });
  std::printf("cost_%s_ms %.2f (fragments %lld)\n", part, (t.first - t.second) / frames * 1000.0,
              static_cast<long long>(all) - static_cast<long long>(rest));
}

}  // namespace bench
