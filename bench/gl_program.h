// The hand-written GL side of the benchmarks that measure a layer against
// plain GL: a context of its own, programs, and an offscreen target blitted to
// the window at the end of each frame.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <string>

namespace bench {

// Texture times vertex colour.
inline const char* const kTexturedFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vTex) * vColour; }
)";

// Screen positions in pixels, y downwards, on a `width` x `height` target; colour and coordinates passed on.
inline std::string ScreenVertexShader(int width, int height) {
  return R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
out vec4 vColour;
out vec2 vTex;
void main() {
  gl_Position = vec4(aPosition.x * 2.0 / )" +
         std::to_string(width) + ".0 - 1.0, 1.0 - aPosition.y * 2.0 / " + std::to_string(height) +
         R"(.0, aPosition.z, 1.0);
  vColour = aColour;
  vTex = aTex;
}
)";
}

// A context of its own on `window`, made current, not waiting for the display.
inline SDL_GLContext CreateGlContext(SDL_Window* window) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return nullptr;
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(0);
  return context;
}

inline GLuint LinkProgram(const char* vertexSource, const char* fragmentSource) {
  auto compile = [](GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint program = glCreateProgram();
  glAttachShader(program, compile(GL_VERTEX_SHADER, vertexSource));
  glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentSource));
  glLinkProgram(program);
  return program;
}

// A colour texture and a depth-stencil buffer of the window's size.
struct GlTarget {
  GLuint fbo = 0, colour = 0, depth = 0;
  int width = 0, height = 0;

  // Leaves the target bound; false when it is not complete.
  bool create(int w, int h) {
    width = w, height = h;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  // Shows the target upright in the window and waits for the frame.
  void present(SDL_Window* window) const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    glFinish();
  }

  void destroy() {
    glDeleteTextures(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
  }
};

}  // namespace bench
