// 2,000 draws a frame of 50-triangle indexed meshes, each with a new world
// matrix, texture and render state, at 960x720: through the Direct3D 8 layer,
// and in the same run through hand-written GL with one fixed shader on its own
// context. Prints the frame rates and their ratio.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/compare.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_testhooks.h"

namespace {

constexpr int kWidth = 960, kHeight = 720;
constexpr int kDraws = 2000;
constexpr int kTextures = 8;
constexpr int kFrames = 12;
constexpr int kRepeats = 5;

struct Vertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A 5 x 5 cell grid (36 vertices) of which 25 cells make 50 triangles.
void MakeMesh(std::vector<Vertex>& vertices, std::vector<std::uint16_t>& indices) {
  for (int y = 0; y <= 5; ++y)
    for (int x = 0; x <= 5; ++x)
      vertices.push_back({x / 5.0f, y / 5.0f, 0.5f, 0xFFFFFFFF - DWORD(x * 0x101010), x / 5.0f, y / 5.0f});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const std::uint16_t a = std::uint16_t(y * 6 + x);
      for (std::uint16_t i : {a, std::uint16_t(a + 1), std::uint16_t(a + 6), std::uint16_t(a + 1),
                              std::uint16_t(a + 7), std::uint16_t(a + 6)})
        indices.push_back(i);
    }
}

std::vector<std::uint32_t> TexturePixels(int t) {
  std::vector<std::uint32_t> p(64 * 64);
  for (int i = 0; i < 64 * 64; ++i) p[i] = 0xFF000000u | std::uint32_t((i * 37 + t * 91) & 0xFFFFFF);
  return p;
}

// World matrix of draw i: a small square somewhere on the screen (row vectors).
void World(int i, float* m) {
  const float s = 0.04f;
  std::memset(m, 0, 64);
  m[0] = s, m[5] = s, m[10] = 1, m[15] = 1;
  m[12] = -1.0f + float(i % 50) * 0.04f;
  m[13] = -1.0f + float((i / 50) % 40) * 0.05f;
}

// ---- through the layer

struct LayerScene {
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  IDirect3DTexture8* textures[kTextures] = {};

  bool create(SDL_Window* window) {
    d3d8test::SetWindowResolver([window](HWND) { return window; });
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, reinterpret_cast<HWND>(window), D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                          &device) != D3D_OK)
      return false;
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    MakeMesh(vertices, indices);
    BYTE* data = nullptr;
    device->CreateVertexBuffer(UINT(vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &vb);
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    vb->Unlock();
    device->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    ib->Unlock();
    for (int t = 0; t < kTextures; ++t) {
      device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[t]);
      D3DLOCKED_RECT lr{};
      textures[t]->LockRect(0, &lr, nullptr, 0);
      const auto pixels = TexturePixels(t);
      for (int y = 0; y < 64; ++y) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &pixels[y * 64], 256);
      textures[t]->UnlockRect(0);
    }
    return true;
  }

  void frame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetVertexShader(kFvf);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    for (int i = 0; i < kDraws; ++i) {
      D3DMATRIX world;
      World(i, &world.m[0][0]);
      device->SetTransform(D3DTS_WORLD, &world);
      device->SetTexture(0, textures[i % kTextures]);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 36, 0, 50);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    glFinish();
  }

  void destroy() {
    if (device) {
      device->SetTexture(0, nullptr);
      device->SetStreamSource(0, nullptr, 0);
      device->SetIndices(nullptr, 0);
    }
    for (auto* t : textures)
      if (t) t->Release();
    if (ib) ib->Release();
    if (vb) vb->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
};

// ---- hand-written GL

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
uniform mat4 uWorld;
out vec4 vColour;
out vec2 vTex;
void main() {
  gl_Position = uWorld * vec4(aPosition, 1.0);
  vColour = aColour;
  vTex = aTex;
}
)";
const char* kFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() { fragColour = texture(uTexture, vTex) * vColour; }
)";

struct GlScene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0, fbo = 0, colour = 0, depth = 0;
  GLuint textures[kTextures] = {};
  GLint world = -1;

  bool create(SDL_Window* w) {
    window = w;
    context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
    auto compile = [](GLenum type, const char* src) {
      GLuint s = glCreateShader(type);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      return s;
    };
    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glLinkProgram(program);
    world = glGetUniformLocation(program, "uWorld");
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    MakeMesh(vertices, indices);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    glGenTextures(kTextures, textures);
    for (int t = 0; t < kTextures; ++t) {
      glBindTexture(GL_TEXTURE_2D, textures[t]);
      const auto pixels = TexturePixels(t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }

  void frame() {
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.125f, 0.1875f, 0.25f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glBindVertexArray(vao);
    for (int i = 0; i < kDraws; ++i) {
      float m[16];
      World(i, m);
      glUniformMatrix4fv(world, 1, GL_FALSE, m);
      glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
      (i & 1) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      glDrawElements(GL_TRIANGLES, 150, GL_UNSIGNED_SHORT, nullptr);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    SDL_GL_SwapWindow(window);
    glFinish();
  }

  void destroy() {
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    glDeleteTextures(kTextures, textures);
    glDeleteTextures(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
  }
};

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("d3d8_draw", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  LayerScene layer;
  GlScene gl;
  if (!window || !layer.create(window) || !gl.create(window)) {
    std::puts("setup failed");
    return 1;
  }
  // Alternate the two and keep each one's best run, so that a busy machine weighs on both alike.
  layer.frame();
  gl.frame();
  const bench::BestTimes best = bench::BestOfAlternating(
      kRepeats,
      [&] {
        for (int f = 0; f < kFrames; ++f) layer.frame();
      },
      [&] {
        for (int f = 0; f < kFrames; ++f) gl.frame();
      });
  const double layerFps = kFrames / best.first, glFps = kFrames / best.second;
  std::printf("layer frames per second: %.1f\n", layerFps);
  std::printf("hand-written GL frames per second: %.1f\n", glFps);
  std::printf("layer / hand-written ratio: %.3f\n", layerFps / glFps);
  // The layer must reach three quarters of the hand-written frame rate.
  const bool met = layerFps >= 0.75 * glFps;
  const int status = bench::ReportTarget(met);
  gl.destroy();
  layer.destroy();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
