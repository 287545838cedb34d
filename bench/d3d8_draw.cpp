// Two cases at 960x720, each through the Direct3D 8 layer and in the same run
// through hand-written GL on its own context, printing the frame rates and
// their ratio, and what one frame asks of the layer:
// - meshes: 2,000 draws a frame of 50-triangle indexed meshes, each with a new
//   world matrix, texture and render state, one fixed shader on the GL side;
// - quads: the engine's own pattern, 2,000 two-triangle screen-space batches a
//   frame, each locked into a dynamic vertex buffer (a discard, then appends)
//   with its indices locked into a dynamic index buffer, alternating between
//   textured and untextured stages so that the generated program changes at
//   every draw; the GL side makes the same uploads and switches two programs.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/compare.h"
#include "bench/gl_program.h"
#include "bench/layer_counts.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/d3d8_testhooks.h"

namespace {

constexpr int kWidth = 960, kHeight = 720;
// World spreads the draws over 50 columns and 40 rows, so 2,000 is the count at which each draw
// has a cell of its own; more would land on cells already used.
constexpr int kDraws = 2000;
constexpr int kTextures = 8;
constexpr int kFrames = 12;
// Seven alternations: with three, a burst of other work over all of one side's windows still showed as a
// ratio a tenth below the usual one on a loaded machine.
constexpr int kRepeats = 7;

// 24 bytes in the order that kFvf promises: position at 0, colour at 12, texture coordinates at
// 16. GlScene::create repeats those offsets as numbers, so a change here must be made in all three
// places.
struct Vertex {
  float x, y, z;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// A 5 x 5 cell grid (36 vertices) of which 25 cells make 50 triangles.
void MakeMesh(std::vector<Vertex>& vertices, std::vector<std::uint16_t>& indices) {
  // Row by row, so vertex (x, y) has index y * 6 + x, which the index loop relies on. The colour
  // darkens by 0x101010 per column and never borrows from alpha: column 5 gives 0xFFAFAFAF.
  for (int y = 0; y <= 5; ++y)
    for (int x = 0; x <= 5; ++x)
      vertices.push_back({x / 5.0f, y / 5.0f, 0.5f, 0xFFFFFFFF - DWORD(x * 0x101010), x / 5.0f, y / 5.0f});
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      // `a` is the cell's lower-numbered corner, and the next row starts 6 vertices on. Cell x =
      // 2, y = 1 has a = 8 and gives triangles 8, 9, 14 and 9, 15, 14. In all that makes 150
      // indices, the number both sides draw.
      const std::uint16_t a = std::uint16_t(y * 6 + x);
      for (std::uint16_t i : {a, std::uint16_t(a + 1), std::uint16_t(a + 6), std::uint16_t(a + 1), std::uint16_t(a + 7),
                              std::uint16_t(a + 6)})
        indices.push_back(i);
    }
}

std::vector<std::uint32_t> TexturePixels(int t) {
  std::vector<std::uint32_t> p(64 * 64);
  // Opaque texels that depend only on `i` and `t`, so both sides sample the same images. Texel 2
  // of texture 1 is 2 * 37 + 91 = 165, that is 0xFF0000A5.
  for (int i = 0; i < 64 * 64; ++i) p[i] = 0xFF000000u | std::uint32_t((i * 37 + t * 91) & 0xFFFFFF);
  return p;
}

// World matrix of draw i: a small square somewhere on the screen (row vectors).
void World(int i, float* m) {
  const float s = 0.04f;
  std::memset(m, 0, 64);
  m[0] = s, m[5] = s, m[10] = 1, m[15] = 1;
  // With row vectors the translation sits in the last row, m[12] and m[13]. Draw 123 is column 23,
  // row 2, and so moves to x = -0.08, y = -0.9. Columns are as far apart as a square is wide, so
  // neighbours touch but do not overlap.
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
    // The lambda ignores the handle it is asked about and answers with the benchmark's one SDL
    // window, the same pointer that CreateDevice gets below, cast to an HWND.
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
      // Copied a row at a time because the locked surface's pitch may be larger than the 256 bytes
      // (64 texels of 4) that a row of pixels fills.
      for (int y = 0; y < 64; ++y) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, &pixels[y * 64], 256);
      textures[t]->UnlockRect(0);
    }
    return true;
  }

  void frame() {
    // 0xFF203040 is the colour the GL frames clear to: 0x20, 0x30 and 0x40 over 256 are 0.125,
    // 0.1875 and 0.25.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    device->BeginScene();
    // These states are set again in every frame, since the quads case uses the same device and
    // leaves its own shader, stream, indices and stage operation behind.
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
      // Even draws are opaque and odd ones blended, so the blend state changes at every draw. The
      // GL frame switches GL_BLEND by the same test.
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 36, 0, 50);
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    // Waits until the GL commands given so far are done, so that the timed run holds the drawing
    // itself and not just its queuing.
    glFinish();
  }

  // Clears the bindings before releasing what was bound, then lets go of the textures and buffers,
  // the device, and last the object that created it. The null checks cover members that were never
  // filled in.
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

// Holds the GL counterpart of LayerScene. Its context, target and textures are also used by
// GlQuads, so this scene must be created before that one and destroyed after it.
struct GlScene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0, vao = 0, vbo = 0, ibo = 0;
  bench::GlTarget target;
  GLuint textures[kTextures] = {};
  GLint world = -1;

  bool create(SDL_Window* w) {
    window = w;
    context = bench::CreateGlContext(window);
    if (!context) return false;
    program = bench::LinkProgram(kVertexShader, bench::kTexturedFragmentShader);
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
    // The element buffer binding is stored in the bound vertex array, so the array has to be bound
    // by now. After that, frame only binds the vertex array to get attributes and indices
    // together.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    // A D3DCOLOR is 0xAARRGGBB, which lies in little-endian memory as B, G, R, A. GL_BGRA puts the
    // bytes back in order, and GL_TRUE scales them from 0..255 to 0..1. The texture upload below
    // reads its texels in the same order.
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
    return target.create(kWidth, kHeight);
  }

  void frame() {
    // The layer and this scene draw in turn within one run, so each GL frame first makes its own
    // context current; the calls below act on whichever context that is.
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.125f, 0.1875f, 0.25f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Set in each frame because GlQuads::frame turns depth testing off on this same context. All
    // meshes lie at one depth, which GL_LEQUAL lets through.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glBindVertexArray(vao);
    for (int i = 0; i < kDraws; ++i) {
      float m[16];
      World(i, m);
      // No transpose is asked for: a row-vector matrix stored by rows has the same memory layout
      // as the column-vector matrix stored by columns that the shader multiplies with, translation
      // in elements 12 to 14. The call writes to the program in use, hence glUseProgram before the
      // loop.
      glUniformMatrix4fv(world, 1, GL_FALSE, m);
      glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
      (i & 1) ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      glDrawElements(GL_TRIANGLES, 150, GL_UNSIGNED_SHORT, nullptr);
    }
    target.present(window);
  }

  void destroy() {
    // Without a context there is nothing to delete. Otherwise it must be current for the
    // deletions, and it goes last.
    if (!context) return;
    SDL_GL_MakeCurrent(window, context);
    glDeleteTextures(kTextures, textures);
    target.destroy();
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    SDL_GL_DeleteContext(context);
  }
};

// ---- the engine's draw pattern

constexpr int kQuads = 2000;
// A quad takes 4 * 28 = 112 bytes, so 2,340 quads fit before the stream wraps. A frame has 2,000,
// so the wrap comes at a different quad from frame to frame.
constexpr UINT kStreamBytes = 0x40000;
// Room for 1,666 quads of 6 indices, with 4 entries left unused at the end. The index stream
// therefore wraps at other draws than the vertex stream.
constexpr UINT kIndexCount = 10000;

// 28 bytes, with colour at 16 and texture coordinates at 20. The order must agree with kScreenFvf
// and with the attribute offsets in GlQuads::create.
struct ScreenVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
  float u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

void QuadVertices(int i, ScreenVertex* v) {
  // The remainders keep the whole 16-pixel quad on the target. Quad 100 gets x = 1300 % 944 = 356
  // and y = 700 % 704 = 700, and ends at y = 716 of 720.
  const float x = float((i * 13) % (kWidth - 16)), y = float((i * 7) % (kHeight - 16));
  // For larger `i` the product runs past 24 bits, but those bits fall into an alpha that is
  // already 0xFF, so every quad stays opaque. Quad 2 is 0xFF020406.
  const D3DCOLOR c = 0xFF000000u | DWORD(i * 0x010203);
  v[0] = {x, y, 0.5f, 1, c, 0, 0};
  v[1] = {x + 16, y, 0.5f, 1, c, 1, 0};
  v[2] = {x, y + 16, 0.5f, 1, c, 0, 1};
  v[3] = {x + 16, y + 16, 0.5f, 1, c, 1, 1};
}

struct LayerQuads {
  IDirect3DDevice8* device = nullptr;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  IDirect3DTexture8* const* textures = nullptr;
  // Write positions in the two streams, `vertexAt` in bytes and `indexAt` in indices. They carry
  // over from one frame to the next, so a frame appends where the last one stopped.
  UINT vertexAt = 0, indexAt = 0;

  bool create(IDirect3DDevice8* d, IDirect3DTexture8* const* t) {
    // Device and textures are borrowed from LayerScene, which must outlive this object; destroy
    // releases only the two buffers made here.
    device = d;
    textures = t;
    return device->CreateVertexBuffer(kStreamBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb) ==
               D3D_OK &&
           device->CreateIndexBuffer(kIndexCount * 2, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, D3DFMT_INDEX16,
                                     D3DPOOL_DEFAULT, &ib) == D3D_OK;
  }

  void frame() {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // LayerScene::frame never turns depth testing on again, so the meshes case has to run before
    // this one.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Unblended, as on the GL side: the meshes case leaves blending on.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetVertexShader(kScreenFvf);
    device->SetStreamSource(0, vb, sizeof(ScreenVertex));
    for (int i = 0; i < kQuads; ++i) {
      // one lock per draw: discard when the buffer is full, else append
      BYTE* data = nullptr;
      const UINT bytes = 4 * sizeof(ScreenVertex);
      const bool wrap = vertexAt + bytes > kStreamBytes;
      if (wrap) vertexAt = 0;
      // Offset 0 occurs at the very first draw and after a wrap, and asks for fresh storage by
      // discarding. At other offsets NOOVERWRITE promises that vertices of earlier draws are left
      // alone, so the lock need not wait for them.
      vb->Lock(vertexAt, bytes, &data, (vertexAt == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE) | D3DLOCK_NOSYSLOCK);
      QuadVertices(i, reinterpret_cast<ScreenVertex*>(data));
      vb->Unlock();
      // Taken before `vertexAt` advances. The offset is a multiple of 112, so the division is
      // exact: the third quad, at byte 224, has base 8. The base lets each quad use the same
      // indices 0 to 3.
      const UINT base = vertexAt / sizeof(ScreenVertex);
      vertexAt += bytes;
      if (indexAt + 6 > kIndexCount) indexAt = 0;
      ib->Lock(indexAt * 2, 12, &data, (indexAt == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE) | D3DLOCK_NOSYSLOCK);
      std::memcpy(data, kQuadIndices, 12);
      ib->Unlock();
      device->SetIndices(ib, base);
      // textured and untextured in turn: another generated program each draw
      if (i & 1) {
        // Only odd draws come here, so halving `i` steps through all the textures: draws 1, 3 and
        // 5 take 0, 1 and 2, and draw 17 is back at 0.
        device->SetTexture(0, textures[(i / 2) % kTextures]);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      } else {
        device->SetTexture(0, nullptr);
        // The second argument of stage 0 is by default the current colour, which at the first
        // stage is the vertex's diffuse colour. The GL side uses kColourFragmentShader for these
        // draws.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
      }
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, indexAt, 2);
      indexAt += 6;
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
    if (ib) ib->Release();
    if (vb) vb->Release();
  }
};

const char* kColourFragmentShader = R"(#version 330 core
in vec4 vColour;
in vec2 vTex;
out vec4 fragColour;
void main() { fragColour = vColour; }
)";

struct GlQuads {
  GlScene* scene = nullptr;
  GLuint textured = 0, plain = 0, vao = 0, vbo = 0, ibo = 0;
  GLintptr vertexAt = 0, indexAt = 0;

  bool create(GlScene* s) {
    scene = s;
    SDL_GL_MakeCurrent(scene->window, scene->context);
    textured = bench::LinkProgram(bench::ScreenVertexShader(kWidth, kHeight).c_str(), bench::kTexturedFragmentShader);
    plain = bench::LinkProgram(bench::ScreenVertexShader(kWidth, kHeight).c_str(), kColourFragmentShader);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexCount * 2, nullptr, GL_STREAM_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), nullptr);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ScreenVertex), reinterpret_cast<void*>(16));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), reinterpret_cast<void*>(20));
    for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
    return true;
  }

  void frame() {
    SDL_GL_MakeCurrent(scene->window, scene->context);
    glBindFramebuffer(GL_FRAMEBUFFER, scene->target.fbo);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.125f, 0.1875f, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(vao);
    // Unlike the element buffer, the GL_ARRAY_BUFFER binding is not part of the vertex array, and
    // the uploads below write to whatever is bound there.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    for (int i = 0; i < kQuads; ++i) {
      ScreenVertex v[4];
      QuadVertices(i, v);
      if (vertexAt + GLintptr(sizeof v) > GLintptr(kStreamBytes)) {
        vertexAt = 0;
        // Giving the buffer new, empty storage is the counterpart of the layer's discard lock:
        // draws still under way keep the old storage, and the upload need not wait for them.
        glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
      }
      glBufferSubData(GL_ARRAY_BUFFER, vertexAt, sizeof v, v);
      const GLint base = GLint(vertexAt / GLintptr(sizeof(ScreenVertex)));
      vertexAt += sizeof v;
      if (indexAt + 6 > GLintptr(kIndexCount)) {
        indexAt = 0;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexCount * 2, nullptr, GL_STREAM_DRAW);
      }
      glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, indexAt * 2, 12, kQuadIndices);
      if (i & 1) {
        glUseProgram(textured);
        glBindTexture(GL_TEXTURE_2D, scene->textures[(i / 2) % kTextures]);
      } else {
        glUseProgram(plain);
      }
      // The byte offset picks the quad's six indices and `base` is added to each. For the second
      // quad these are 12 and 4, so 0, 1, 2 read vertices 4, 5, 6.
      glDrawElementsBaseVertex(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, reinterpret_cast<void*>(indexAt * 2), base);
      indexAt += 6;
    }
    scene->target.present(scene->window);
  }

  void destroy() {
    if (!scene || !scene->context) return;
    SDL_GL_MakeCurrent(scene->window, scene->context);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(textured);
    glDeleteProgram(plain);
  }
};

// Frame rates of the layer and of hand-written GL, best of alternating runs.
template <class Layer, class Gl>
bool Compare(const char* name, Layer& layer, Gl& gl) {
  // One untimed frame on each side, so that work done only at first use stays out of the timed
  // runs.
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
  // Each best time covers kFrames frames: 0.1 s for 12 frames would be 120 frames per second.
  const double layerFps = kFrames / best.first, glFps = kFrames / best.second;
  std::printf("%s: layer frames per second: %.1f\n", name, layerFps);
  std::printf("%s: hand-written GL frames per second: %.1f\n", name, glFps);
  std::printf("%s: layer / hand-written ratio: %.3f\n", name, layerFps / glFps);
  // Counted on an extra frame after the timing, so the counting has no part in the rates.
  bench::PrintCounts(name, bench::CountFrame([&] { layer.frame(); }));
  // The layer must reach three quarters of the hand-written frame rate.
  return layerFps >= 0.75 * glFps;
}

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
  LayerQuads layerQuads;
  GlQuads glQuads;
  // The quads borrow the layer's device and textures and the GL scene's context, so both scenes
  // must be complete by now.
  if (!layerQuads.create(layer.device, layer.textures) || !glQuads.create(&gl)) {
    std::puts("setup failed");
    return 1;
  }
  const bool meshes = Compare("meshes", layer, gl);
  // Stored before the two results are combined, so the quads are measured and printed even when
  // the meshes miss their target.
  const bool quads = Compare("quads", layerQuads, glQuads);
  const bool met = meshes && quads;
  const int status = bench::ReportTarget(met);
  // The reverse of the order of creation, since each quads object needs what its scene still owns.
  glQuads.destroy();
  layerQuads.destroy();
  gl.destroy();
  layer.destroy();
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
