// 10,000 triangles a frame, in four indexed batches of 2,500, through
// immediate-mode 3D on the engine's Direct3D 8 device (transform and render
// pipelines, dynamic vertex buffer, immediate index buffer), and in the same
// run the same triangles sent straight through the layer's
// DrawIndexedPrimitiveUP. Prints the frame rates and their ratio.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/compare.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"
#include "platform/win32/windows.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kBatches = 4;
constexpr int kCellsX = 50, kCellsY = 25;  // 1,250 cells, 2,500 triangles a batch
constexpr int kFrames = 20;
constexpr int kRepeats = 5;

struct DirectVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};

struct Batch {
  std::vector<Imm3DVertex> vertices;
  std::vector<DirectVertex> direct;
  std::vector<std::uint16_t> indices;
};

// A grid over part of the view at depth 4 (camera space is world space), in
// front-facing order.
Batch MakeBatch(int b) {
  Batch batch;
  const float x0 = 0.2f + 0.9f * static_cast<float>(b % 2), y0 = 0.2f + 0.9f * static_cast<float>(b / 2);
  for (int y = 0; y <= kCellsY; ++y) {
    for (int x = 0; x <= kCellsX; ++x) {
      const float px = x0 + 1.6f * static_cast<float>(x) / kCellsX, py = y0 + 1.6f * static_cast<float>(y) / kCellsY;
      const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>((x * 5) << 16 | (y * 9) << 8 | b * 60);
      batch.vertices.push_back({px, py, 4, 0, 0, 1, colour, 0, 0});
      batch.direct.push_back({px, py, 4, colour, 0, 0});
    }
  }
  for (int y = 0; y < kCellsY; ++y) {
    for (int x = 0; x < kCellsX; ++x) {
      const auto a = static_cast<std::uint16_t>(y * (kCellsX + 1) + x);
      const auto down = static_cast<std::uint16_t>(a + kCellsX + 1);
      for (std::uint16_t i : {a, down, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), down,
                              static_cast<std::uint16_t>(down + 1)}) {
        batch.indices.push_back(i);
      }
    }
  }
  return batch;
}

void BeginFrame() {
  BeginD3D8Scene();
  D3D8().device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
}

void EndFrame() {
  EndD3D8Scene();
  D3D8().device->Present(nullptr, nullptr, nullptr, nullptr);
}

void EngineFrame(std::vector<Batch>& batches) {
  BeginFrame();
  for (Batch& b : batches) {
    TransformImm3DVertices(b.vertices.data(), static_cast<std::uint32_t>(b.vertices.size()), nullptr,
                           kImm3DNoVertexAlpha);
    RenderImm3DIndexedPrimitive(kPrimitiveTriList, b.indices.data(), static_cast<std::uint32_t>(b.indices.size()));
    EndImm3D();
  }
  EndFrame();
}

void DirectFrame(const std::vector<Batch>& batches) {
  BeginFrame();
  IDirect3DDevice8* device = D3D8().device;
  SetDeviceStreamSource(0, nullptr, 0);
  SetDeviceIndices(nullptr, 0);
  SetDeviceVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  FlushDeviceRenderStates();
  for (const Batch& b : batches) {
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(b.direct.size()),
                                   static_cast<UINT>(b.indices.size() / 3), b.indices.data(), D3DFMT_INDEX16,
                                   b.direct.data(), sizeof(DirectVertex));
  }
  EndFrame();
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("SDL_Init failed: %s\n", SDL_GetError());
    return 1;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "imm3d";
  RegisterClassA(&wc);
  HWND window =
      CreateWindowExA(0, "imm3d", "imm3d", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  void* platform[1] = {window};
  SetEngineDeviceSource(GetD3D8DeviceRecord);
  if (window == nullptr || !InitEngine(nullptr, 0, 0x100000) || !OpenEngine(platform) || !StartEngine()) {
    std::puts("setup failed");
    return 1;
  }
  // The engine camera the nodes read, with world space as camera space, and
  // the device transforms a camera update would give it.
  Camera* camera = CreateCamera();
  Raster frameBuffer{};
  frameBuffer.parent = &frameBuffer;
  frameBuffer.width = kWidth;
  frameBuffer.height = kHeight;
  SetCameraFrameBuffer(camera, &frameBuffer);
  SetCameraNearClipPlane(camera, 1.0f);
  SetCameraFarClipPlane(camera, 20.0f);
  SetMatrixIdentity(&camera->viewMatrix);
  GetEngineInstance()->currentCamera = camera;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  D3DMATRIX projection{};
  projection._11 = 2, projection._22 = -2, projection._31 = -1, projection._32 = 1;
  projection._33 = camera->zShift, projection._34 = 1, projection._43 = camera->zScale;
  SetDeviceTransform(D3DTS_VIEW, &identity);
  SetDeviceTransform(D3DTS_WORLD, &identity);
  SetDeviceTransform(D3DTS_PROJECTION, &projection);
  SetEngineRenderStateD3D8(kRenderStateShadeMode, RenderStateValue(2));

  std::vector<Batch> batches;
  for (int b = 0; b < kBatches; ++b) batches.push_back(MakeBatch(b));
  std::printf("triangles per frame: %zu\n", kBatches * batches[0].indices.size() / 3);

  // Alternate the two and keep each one's best run, so that a busy machine weighs on both alike.
  EngineFrame(batches);
  DirectFrame(batches);
  const bench::BestTimes best = bench::BestOfAlternating(
      kRepeats,
      [&] {
        for (int f = 0; f < kFrames; ++f) EngineFrame(batches);
      },
      [&] {
        for (int f = 0; f < kFrames; ++f) DirectFrame(batches);
      });
  const double engineFps = kFrames / best.first, directFps = kFrames / best.second;
  std::printf("immediate-mode 3D frames per second: %.1f\n", engineFps);
  std::printf("DrawIndexedPrimitiveUP frames per second: %.1f\n", directFps);
  std::printf("immediate / direct ratio: %.3f\n", engineFps / directFps);
  // The engine path must reach half the direct frame rate.
  const bool met = engineFps >= 0.5 * directFps;
  const int status = bench::ReportTarget(met);

  GetEngineInstance()->currentCamera = nullptr;
  SetCameraFrameBuffer(camera, nullptr);
  DestroyCamera(camera);
  StopEngine();
  CloseEngine();
  TermEngine();
  DestroyWindow(window);
  SDL_Quit();
  return status;
}
