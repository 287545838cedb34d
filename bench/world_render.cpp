// The sample court world with 50 placed models at 960x720: drawn through the
// engine (camera update, world render through the default world pipelines,
// present), and in the same run the same triangles drawn by hand-written GL
// on its own context, one draw per material from static buffers. Prints both
// frame rates and their ratio, then what one engine frame asks of the layer;
// the engine must reach 0.6 of the hand-written rate.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/compare.h"
#include "bench/gl_program.h"
#include "bench/layer_counts.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/stream.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/light.h"
#include "engine/world/material.h"
#include "engine/world/mesh.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/windows.h"
#include "tools/chunkwriter/chunkwriter.h"
#include "tools/chunkwriter/world_writer.h"
#include "tools/makedata/sample_models.h"
#include "tools/makedata/sample_world.h"

namespace {

constexpr int kWidth = 960, kHeight = 720;
constexpr int kModels = 50;
// Each timed sample is a run of 10 frames, and each side gets 3 samples.
constexpr int kFrames = 10;
constexpr int kRepeats = 3;
constexpr int kTextureSize = 16;

// A checked texture whose colour comes from its name, the same on both sides.
std::vector<std::uint32_t> PatternPixels(const std::string& name) {
  // A 32-bit FNV-1a hash over the bytes of the name, so the same name gives the same colour in the
  // engine's texture and in the hand-written one.
  std::uint32_t hash = 2166136261u;
  for (char c : name) hash = (hash ^ std::uint8_t(c)) * 16777619u;
  // Alpha is forced to opaque, and the OR with 0x40 keeps each colour channel at 0x40 or more:
  // hash bits 0x102030 give 0x506070.
  const std::uint32_t colour = 0xFF000000u | (hash & 0x00FFFFFFu) | 0x00404040u;
  std::vector<std::uint32_t> p(kTextureSize * kTextureSize);
  // Squares are 4 texels wide: (0,0) is white, (4,0) coloured, and (4,4) white again, since 1 + 1
  // is even.
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) p[y * kTextureSize + x] = ((x / 4 + y / 4) % 2) != 0 ? colour : 0xFFFFFFFFu;
  return p;
}

// Stands in for reading a texture from disk: create() installs it as the read callback, and the
// name alone decides the pixels. Returns null when no raster can be made.
Texture* ReadPatternTexture(const char* name, const char*) {
  Raster* raster = CreateRaster(kTextureSize, kTextureSize, 0, kRasterTypeTexture | kRasterFormat8888);
  if (raster == nullptr) return nullptr;
  const std::vector<std::uint32_t> pixels = PatternPixels(name);
  if (std::uint8_t* p = LockRaster(raster, 0, kRasterLockWrite)) {
    // Copied row by row, because the raster's stride need not equal the 64 bytes of a packed row.
    for (int y = 0; y < kTextureSize; ++y)
      std::memcpy(p + y * raster->stride, &pixels[y * kTextureSize], 4 * kTextureSize);
    UnlockRaster(raster);
  }
  Texture* texture = CreateTexture(raster);
  if (texture != nullptr) {
    SetTextureName(texture, name);
    texture->filterAddressing = 0x1102;
  }
  return texture;
}

// Finds the first chunk of the given type in a memory stream and hands it to the reader. The
// result is null when the chunk is not found or the reader itself returns null. The decltype calls
// are not evaluated; they just name the reader's return type.
template <class Read>
auto ReadChunk(std::vector<std::uint8_t> bytes, std::uint32_t type, Read read) -> decltype(read(nullptr, nullptr)) {
  // The stream reads straight from bytes, which is held by value and so outlives CloseStream().
  StreamMemory memory{bytes.data(), std::uint32_t(bytes.size())};
  BinaryStream stream;
  InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory);
  std::uint32_t length = 0, version = 0;
  decltype(read(nullptr, nullptr)) out = nullptr;
  if (FindChunk(&stream, type, &length, &version)) out = read(&stream, &length);
  CloseStream(&stream, nullptr);
  return out;
}

// Turns a frame to face along direction, with world y as the up hint. The direction must be
// neither zero nor vertical, as either would lead to a division by a zero length.
void LookAlong(Frame* frame, Vec3 position, Vec3 direction) {
  const Vec3 at = direction * (1.0f / std::sqrt(DotVec3(direction, direction)));
  // For a direction of (0,0,1), right comes out as (1,0,0) and up as (0,1,0). With at and right of
  // unit length and perpendicular, up needs no scaling of its own.
  Vec3 right = CrossVec3(Vec3{0, 1, 0}, at);
  right = right * (1.0f / std::sqrt(DotVec3(right, right)));
  Matrix m = *GetFrameModelMatrix(frame);
  m.right = right, m.up = CrossVec3(at, right), m.at = at, m.pos = position;
  // The matrix began as a copy of the frame's own, so the flags that described the old vectors are
  // cleared.
  m.flags = 0;
  TransformFrame(frame, &m, kCombineReplace);
}

// The share of pixels that differ from the sky 0x8CB4E0 by more than 8 in some channel. Alpha is
// ignored. The margin absorbs the rounding of the GL side's float clear colour, and a surface
// painted close to the sky counts as uncovered.
double CoveredShare(const std::vector<std::uint32_t>& pixels) {
  std::size_t n = 0;
  for (std::uint32_t p : pixels) {
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    n += std::abs(r - 0x8C) > 8 || std::abs(g - 0xB4) > 8 || std::abs(b - 0xE0) > 8;
  }
  // An empty picture gives 0 and not 0 divided by 0.
  return pixels.empty() ? 0 : double(n) / double(pixels.size());
}

// ---- the engine

struct EngineScene {
  HWND window = nullptr;
  void* platform[1] = {nullptr};
  World* world = nullptr;
  Camera* camera = nullptr;
  Frame* cameraFrame = nullptr;
  Raster* frameBuffer = nullptr;
  Raster* zBuffer = nullptr;
  std::vector<AtomicGroup*> groups;
  std::vector<Light*> lights;
  // How far the engine's start got: 1 after init, 2 after open, 3 after start. destroy() undoes
  // just the steps that were reached.
  int stage = 0;

  // Returns false at the first step that fails and cleans up nothing itself; main() calls
  // destroy() in either case.
  bool create() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "world_render";
    RegisterClassA(&wc);
    // A popup window has no border or caption, so the picture gets the full 960x720.
    window = CreateWindowExA(0, "world_render", "world_render", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    if (window == nullptr) return false;
    platform[0] = window;
    SetEngineDeviceSource(GetD3D8DeviceRecord);
    if (!InitEngine(nullptr, 0, 8 << 20)) return false;
    stage = 1;
    // If either call fails the stage stays 1, so destroy() ends the engine without closing it.
    if (!AttachWorldPlugin() || !OpenEngine(platform)) return false;
    stage = 2;
    if (!StartEngine()) return false;
    stage = 3;
    // Installed before the world and the models are read, so that the texture names in their
    // chunks resolve to the patterns.
    SetTextureReadCallback(ReadPatternTexture);
    cameraFrame = CreateFrame();
    camera = CreateCamera();
    frameBuffer = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
    zBuffer = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
    if (cameraFrame == nullptr || camera == nullptr || frameBuffer == nullptr || zBuffer == nullptr) return false;
    SetCameraFrame(camera, cameraFrame);
    SetCameraFrameBuffer(camera, frameBuffer);
    SetCameraZBuffer(camera, zBuffer);
    // The camera looks down the x axis, falling 0.42 per unit: from a height of 900 its centre
    // line meets y = 0 after about 2143 units, near x = -257.
    LookAlong(cameraFrame, {-2400, 900, 0}, {1.0f, -0.42f, 0});
    const Vec2 viewWindow{0.55f, 0.42f};
    SetCameraViewWindow(camera, &viewWindow);
    SetCameraNearClipPlane(camera, 50);
    SetCameraFarClipPlane(camera, 12000);

    // The sample world is written to chunk bytes in memory and read back, so that it passes
    // through the engine's own loader.
    chunkwriter::ChunkWriter w;
    chunkwriter::worldChunk(w, makedata::CourtWorld());
    world = ReadChunk(w.take(), kChunkWorld, [](BinaryStream* s, std::uint32_t* l) { return ReadWorld(s, l); });
    if (world == nullptr || AddCameraToWorld(world, camera) == nullptr) return false;
    // The models on a grid over the court, three times their size.
    const std::vector<makedata::SampleModel> models = makedata::SampleModels();
    // The model list is reused in turn when it is shorter than 50. A model is written and read
    // anew for each place, so every placement has a group and a frame of its own.
    for (int i = 0; i < kModels; ++i) {
      const makedata::SampleModel& model = models[std::size_t(i) % models.size()];
      chunkwriter::ChunkWriter mw;
      chunkwriter::atomicGroupChunk(mw, model.group);
      AtomicGroup* group = ReadChunk(mw.take(), kChunkAtomicGroup,
                                     [](BinaryStream* s, std::uint32_t* l) { return ReadAtomicGroup(s, l); });
      if (group == nullptr) return false;
      groups.push_back(group);
      Frame* frame = GetGroupFrame(group);
      const Vec3 scale{3, 3, 3}, up{0, 1, 0};
      // Ten columns by five rows: model 37 is in column 7, row 3, at x = -1000 + 1540 = 540 and z
      // = -400 + 600 = 200.
      const Vec3 at{-1000.0f + 220.0f * float(i % 10), 40.0f, -400.0f + 200.0f * float(i / 10)};
      // The order matters: scaling replaces the old transform, then the turn and the move are
      // added after it. Moving first would scale and turn the grid position as well.
      ScaleFrame(frame, &scale, kCombineReplace);
      RotateFrame(frame, &up, float(i * 37), kCombinePostConcat);
      TranslateFrame(frame, &at, kCombinePostConcat);
      AddGroupToWorld(world, group);
    }
    // An ambient light has no use for a direction, but LookAlong() still needs one that is neither
    // zero nor vertical.
    addLight(kLightAmbient, {0.4f, 0.4f, 0.4f, 1}, {0, 0, 1});
    addLight(kLightDirectional, {0.8f, 0.8f, 0.7f, 1}, {0.5f, -0.8f, -0.3f});
    return true;
  }

  // Reads what the engine's device has in its back buffer; a failed read counts as nothing
  // covered.
  double covered() {
    std::vector<std::uint32_t> pixels;
    UINT w = 0, h = 0;
    return d3d8test::ReadBackBuffer(D3D8().device, pixels, w, h) ? CoveredShare(pixels) : 0;
  }

  // Gives the light a frame of its own and records the light in the list, from which destroy()
  // frees both. The world must already be loaded.
  void addLight(std::int32_t type, LightColor colour, Vec3 direction) {
    Light* light = CreateLight(type);
    Frame* frame = CreateFrame();
    LookAlong(frame, {0, 0, 0}, direction);
    SetLightFrame(light, frame);
    SetLightColor(light, &colour);
    AddLightToWorld(world, light);
    lights.push_back(light);
  }

  void frame() {
    // The same colour that CoveredShare() takes as background and that the GL scene clears to;
    // change all three together.
    const RGBA sky{0x8C, 0xB4, 0xE0, 0xFF};
    ClearCamera(camera, &sky, 3);
    BeginCameraUpdate(camera);
    RenderWorld(world);
    EndCameraUpdate(camera);
    ShowRaster(frameBuffer, nullptr, 0);
    // Waits until the GPU has finished, so that the timing holds the drawing itself and not just
    // the queueing of commands.
    glFinish();
  }

  // Copes with a create() that stopped halfway, by testing each pointer and the stage. Objects
  // leave the world before they or the world are destroyed, and the engine is shut down after the
  // objects made with it.
  void destroy() {
    if (world != nullptr) {
      RemoveCameraFromWorld(world, camera);
      for (AtomicGroup* g : groups) RemoveGroupFromWorld(world, g);
      for (Light* l : lights) RemoveLightFromWorld(world, l);
    }
    for (AtomicGroup* g : groups) DestroyAtomicGroup(g);
    for (Light* l : lights) {
      // The frame is fetched before the light lets go of it, as afterwards the light no longer
      // leads to it.
      Frame* f = GetLightFrame(l);
      SetLightFrame(l, nullptr);
      DestroyLight(l);
      DestroyFrame(f);
    }
    if (world != nullptr) DestroyWorld(world);
    if (camera != nullptr) {
      SetCameraFrame(camera, nullptr);
      DestroyCamera(camera);
    }
    if (cameraFrame != nullptr) DestroyFrame(cameraFrame);
    if (frameBuffer != nullptr) DestroyRaster(frameBuffer);
    if (zBuffer != nullptr) DestroyRaster(zBuffer);
    if (stage >= 3) StopEngine();
    if (stage >= 2) CloseEngine();
    if (stage >= 1) TermEngine();
    if (window != nullptr) DestroyWindow(window);
  }
};

// ---- the same triangles through hand-written GL

struct GlVertex {
  // The offsets 0, 12 and 16 and the stride of 24 bytes are relied on by the attribute pointers in
  // GlScene::create().
  float x, y, z;
  std::uint32_t colour;  // 0xAARRGGBB
  float u, v;
};

// The triangles that share one texture, merged from all sectors and models so that one draw call
// covers them.
struct Batch {
  std::vector<GlVertex> vertices;
  GLuint vbo = 0, vao = 0, texture = 0;
};

std::uint32_t Pack(const RGBA& c) {
  return std::uint32_t(c.alpha) << 24 | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

// Triangle-list corners of a mesh (strips turned into lists).
std::vector<std::uint16_t> ListOf(const MeshHeader* header, const Mesh& mesh) {
  std::vector<std::uint16_t> out;
  // Type 4 is handled as a triangle strip, anything else as a list.
  if (GetMeshPrimitiveType(header->flags) == 4) {
    // Written as j + 2 < count, because count - 2 would wrap round for a strip of fewer than two
    // indices.
    for (std::uint32_t j = 0; j + 2 < mesh.indexCount; ++j) {
      const std::uint16_t* s = mesh.indices + j;
      // Every second triangle of a strip runs the other way, so its first two corners are swapped:
      // the strip 0 1 2 3 gives 0 1 2 and 2 1 3.
      if (j & 1)
        out.insert(out.end(), {s[1], s[0], s[2]});
      else
        out.insert(out.end(), {s[0], s[1], s[2]});
    }
  } else {
    // Leftover indices that make no full triangle are dropped: 8 indices give 6.
    out.assign(mesh.indices, mesh.indices + mesh.indexCount / 3 * 3);
  }
  return out;
}

// The batch a mesh's triangles go to: its texture's name, or none.
std::string TextureName(const Mesh& mesh) {
  return mesh.material != nullptr && mesh.material->texture != nullptr ? mesh.material->texture->name : "";
}

// With w set to c.z, the perspective divide takes x from 0..z to -1..1. The y axis is turned over,
// so c.y = 0 lands on the top edge.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTex;
uniform mat4 uView;
uniform vec2 uDepth;
out vec4 vColour;
out vec2 vTex;
void main() {
  vec4 c = uView * vec4(aPosition, 1.0);
  // The camera space of the engine's view matrix: in view for 0 <= x, y <= z.
  gl_Position = vec4(2.0 * c.x - c.z, c.z - 2.0 * c.y, c.z * uDepth.x + uDepth.y, c.z);
  vColour = aColour;
  vTex = aTex;
}
)";

// The comparison side. gather() must come before create(), which uploads the collected vertices,
// and frame() needs both. The window belongs to EngineScene; the context, program, target and
// buffers belong here.
struct GlScene {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLuint program = 0;
  bench::GlTarget target;
  GLint view = -1, depthUniform = -1;
  float viewMatrix[16] = {};
  std::map<std::string, Batch> batches;
  std::size_t triangles = 0;

  void add(const std::string& texture, const GlVertex& v) { batches[texture].vertices.push_back(v); }

  // Gathers the scene's triangles by texture, in world space.
  void gather(EngineScene& e) {
    // Sector positions are used as they stand, without a matrix. The callbacks capture nothing, so
    // the scene reaches them through the data pointer.
    ForEachWorldSector(
        e.world,
        [](WorldSector* s, void* data) {
          auto* gl = static_cast<GlScene*>(data);
          if (s->mesh == nullptr) return s;
          const Mesh* meshes = GetMeshes(s->mesh);
          for (std::uint16_t m = 0; m < s->mesh->meshCount; ++m) {
            const std::string name = TextureName(meshes[m]);
            const std::vector<std::uint16_t> list = ListOf(s->mesh, meshes[m]);
            for (std::uint16_t i : list) {
              const Vec3& p = s->positions[i];
              const TexCoord t = s->texCoords[0] != nullptr ? s->texCoords[0][i] : TexCoord{0, 0};
              // A sector without prelight colours is drawn white, and missing texture coordinates
              // become 0,0.
              gl->add(name, {p.x, p.y, p.z, s->prelight != nullptr ? Pack(s->prelight[i]) : 0xFFFFFFFFu, t.u, t.v});
            }
            gl->triangles += list.size() / 3;
          }
          return s;
        },
        this);
    for (AtomicGroup* group : e.groups) {
      ForEachAtomic(
          group,
          [](Atomic* a, void* data) {
            auto* gl = static_cast<GlScene*>(data);
            const Geometry* g = a->geometry;
            // This matrix takes the model's points to world space once, here, so the GL frame has
            // no transform per model. It must be up to date, which is why main() draws an engine
            // frame first.
            const Matrix* w = GetFrameWorldMatrix(GetAtomicFrame(a));
            const Mesh* meshes = GetMeshes(g->mesh);
            for (std::uint16_t m = 0; m < g->mesh->meshCount; ++m) {
              const std::string name = TextureName(meshes[m]);
              const std::vector<std::uint16_t> list = ListOf(g->mesh, meshes[m]);
              for (std::uint16_t i : list) {
                const Vec3 q = g->morphTargets[0].positions[i];
                const Vec3 p = w->right * q.x + w->up * q.y + w->at * q.z + w->pos;
                const TexCoord t = g->texCoords[0] != nullptr ? g->texCoords[0][i] : TexCoord{0, 0};
                gl->add(name, {p.x, p.y, p.z, g->prelight != nullptr ? Pack(g->prelight[i]) : 0xFFC0C0C0u, t.u, t.v});
              }
              gl->triangles += list.size() / 3;
            }
            return a;
          },
          this);
    }
    const Matrix& v = e.camera->viewMatrix;
    // The engine's right, up, at and pos become the four columns of the GL matrix, which is stored
    // column by column. It is a snapshot, so a camera moved later would not be followed.
    const float m[16] = {v.right.x, v.right.y, v.right.z, 0, v.up.x,  v.up.y,  v.up.z,  0,
                         v.at.x,    v.at.y,    v.at.z,    0, v.pos.x, v.pos.y, v.pos.z, 1};
    std::memcpy(viewMatrix, m, sizeof m);
  }

  bool create(SDL_Window* w) {
    window = w;
    context = bench::CreateGlContext(window);
    if (!context) return false;
    program = bench::LinkProgram(kVertexShader, bench::kTexturedFragmentShader);
    view = glGetUniformLocation(program, "uView");
    depthUniform = glGetUniformLocation(program, "uDepth");
    for (auto& [name, b] : batches) {
      glGenVertexArrays(1, &b.vao);
      // The vertex array remembers the attribute layout and the buffer bound while it is set, so
      // frame() just has to bind the array.
      glBindVertexArray(b.vao);
      glGenBuffers(1, &b.vbo);
      glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(GlVertex)), b.vertices.data(),
                   GL_STATIC_DRAW);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GlVertex), nullptr);
      // GL_BGRA with normalised bytes matches the 0xAARRGGBB word as it lies in little-endian
      // memory: blue first, alpha last.
      glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GlVertex), reinterpret_cast<void*>(12));
      glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), reinterpret_cast<void*>(16));
      for (GLuint i = 0; i < 3; ++i) glEnableVertexAttribArray(i);
      glGenTextures(1, &b.texture);
      glBindTexture(GL_TEXTURE_2D, b.texture);
      // Triangles without a texture get a plain white one, so that the same program can draw them.
      const std::vector<std::uint32_t> pixels =
          name.empty() ? std::vector<std::uint32_t>(kTextureSize * kTextureSize, 0xFFFFFFFFu) : PatternPixels(name);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   pixels.data());
      // The default minifying filter expects mipmaps; with just level 0 supplied, the texture
      // would be incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return target.create(kWidth, kHeight);
  }

  void frame(float nearPlane, float farPlane) {
    // The engine draws on another context, so this one is made current again for every frame.
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
    glViewport(0, 0, kWidth, kHeight);
    // In bytes this is about 140, 178.5 and 224, within CoveredShare()'s margin of the engine's
    // 140, 180 and 224.
    glClearColor(0.55f, 0.7f, 0.88f, 1);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glUseProgram(program);
    glUniformMatrix4fv(view, 1, GL_FALSE, viewMatrix);
    // After the divide by z, depth is a + b / z: -1 at the near plane and 1 at the far plane. With
    // planes 50 and 12000, a is about 1.008 and b about -100.4.
    const float a = (farPlane + nearPlane) / (farPlane - nearPlane),
                b = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    glUniform2f(depthUniform, a, b);
    for (auto& [name, batch] : batches) {
      glBindVertexArray(batch.vao);
      glBindTexture(GL_TEXTURE_2D, batch.texture);
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(batch.vertices.size()));
    }
    target.present(window);
  }

  // Share of the picture not left at the clear colour.
  double covered() {
    SDL_GL_MakeCurrent(window, context);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
    std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
    // This format gives the 0xAARRGGBB words that CoveredShare() takes apart.
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    return CoveredShare(pixels);
  }

  void destroy() {
    // Without a context no GL object was made, so there is nothing to delete.
    if (!context) return;
    // The names being deleted belong to this context, so it must be current, and it goes last.
    SDL_GL_MakeCurrent(window, context);
    for (auto& [name, b] : batches) {
      glDeleteTextures(1, &b.texture);
      glDeleteBuffers(1, &b.vbo);
      glDeleteVertexArrays(1, &b.vao);
    }
    target.destroy();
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
  EngineScene engine;
  GlScene gl;
  bool ok = engine.create();
  if (ok) {
    engine.frame();  // frames synchronised, everything instanced
    // Needs the world and view matrices that the frame above brought up to date, and fills the
    // batches that create() uploads next.
    gl.gather(engine);
    ok = gl.create(PlatformSdlWindow(engine.window));
  }
  int status = 1;
  if (!ok) {
    std::puts("setup failed");
  } else {
    const float nearPlane = engine.camera->nearPlane, farPlane = engine.camera->farPlane;
    // One untimed frame, so that the first-draw costs stay out of the GL side's timing, as they do
    // for the engine.
    gl.frame(nearPlane, farPlane);
    // The two sides take turns, so a slow spell of the machine is less likely to fall on just one
    // of them.
    const bench::BestTimes best = bench::BestOfAlternating(
        kRepeats,
        [&] {
          for (int f = 0; f < kFrames; ++f) engine.frame();
        },
        [&] {
          for (int f = 0; f < kFrames; ++f) gl.frame(nearPlane, farPlane);
        });
    const double engineFps = kFrames / best.first, glFps = kFrames / best.second;
    std::printf("scene: %zu triangles, %d models, %zu materials\n", gl.triangles, kModels, gl.batches.size());
    // A check that both sides drew a comparable picture: shares far apart would make the ratio
    // meaningless.
    std::printf("picture covered: engine %.2f, hand-written %.2f\n", engine.covered(), gl.covered());
    std::printf("engine frames per second: %.1f\n", engineFps);
    std::printf("hand-written GL frames per second: %.1f\n", glFps);
    std::printf("engine / hand-written ratio: %.3f\n", engineFps / glFps);
    // Counted after the timing, so that the counting cannot slow the measured frames.
    bench::PrintCounts("engine", bench::CountFrame([&] { engine.frame(); }));
    // At 90 hand-written frames per second, the engine has to reach 54.
    status = bench::ReportTarget(engineFps >= 0.6 * glFps);
  }
  // The GL context sits on the engine's window, so it is destroyed before that window. Both calls
  // also run after a failed setup.
  gl.destroy();
  engine.destroy();
  SDL_Quit();
  return status;
}
