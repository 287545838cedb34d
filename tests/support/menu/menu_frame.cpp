/*
 * Brings up SDL, a window, the engine and four cameras, draws a widget tree through them in five
 * passes, and reads the picture back. open builds in stages and close undoes the stages reached,
 * so a failed open cleans up after itself. The menu and backdrop cameras draw to the full-size
 * rasters, while the preview and model cameras draw to sub-rasters of the same two. The main pass
 * hands its viewport to the preview pass through ui::previewViewport.
 */
#include "tests/support/menu/menu_frame.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/pack/pack_file_system.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/engine.h"
#include "engine/d3d8/d3d8_device.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/plugins/random.h"
#include "engine/world/placement.h"
#include "engine/world/world.h"
#include "engine/world/world_plugin.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/windows.h"
#include "ui/menu_camera.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

constexpr const char* kWindowClass = "cmmenuframe";

// Splits 0xAARRGGBB: 0xFF102030 gives red 0x10, green 0x20, blue 0x30 and alpha 0xFF.
RGBA Rgba(std::uint32_t argb) {
  return RGBA{std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
}

TextureReadCallback engineRead = nullptr;

Texture* ReadDdsThenImage(const char* name, const char* maskName) {
  if (Texture* t = ReadDdsTexture(name, maskName)) return t;
  return engineRead != nullptr ? engineRead(name, maskName) : nullptr;
}

// Runs one pass between the camera's begin and end; the pass is skipped when
// the camera cannot begin.
int InCamera(Camera* camera, const std::function<int()>& pass) {
  // A skipped pass gives 0, which drawPasses does not record as a result.
  if (camera == nullptr || BeginCameraUpdate(camera) == nullptr) return 0;
  const int r = pass();
  EndCameraUpdate(camera);
  return r;
}

}  // namespace

// Returns an empty string on success, otherwise the step that failed. Each stage leaves its mark
// (sdl_, window_, reached_, the camera and raster pointers) as soon as it holds, because close
// goes by these marks.
std::string MenuFrame::open(const Options& options) {
  // The reason is a string of its own, built before close runs, so the teardown cannot change
  // SDL's error text.
  auto fail = [&](const std::string& why) {
    close();
    return why;
  };
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL: ") + SDL_GetError());
  sdl_ = true;
  d3d8test::ResetAll();
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);
  HWND window =
      CreateWindowExA(0, kWindowClass, "menus", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return fail("no window");
  window_ = window;
  platform_[0] = window_;

  // the engine
  SetEngineDeviceSource(GetD3D8DeviceRecord);
  if (!InitEngine(nullptr, 0, options.arenaSize)) return fail("InitEngine");
  reached_ = 1;
  // A test's own attach replaces both default plug-ins. Plug-ins are attached between InitEngine
  // and OpenEngine.
  const bool attached = options.attach ? options.attach() : AttachWorldPlugin() && AttachAnimationPlugin();
  if (!attached) return fail("plug-ins");
  if (options.randomPlugin && !AttachRandomPlugin()) return fail("random plug-in");
  if (!OpenEngine(platform_)) return fail("OpenEngine");
  reached_ = 2;
  if (!StartEngine()) return fail("StartEngine");
  reached_ = 3;
  if (options.started) options.started();
  layoutModelCamera_ = options.layoutModelCamera;
  // Fetched before the replacement is installed; the other way round, ReadDdsThenImage would find
  // itself here and call itself without end.
  engineRead = GetTextureReadCallback();
  SetTextureReadCallback(options.imageFormats ? ReadDdsThenImage : ReadDdsTexture);
  if (options.mountPack) {
    const char* bin = std::getenv("CM_BIN_DIR");
    const fs::path pack = fs::path(bin != nullptr ? bin : "") / "Data" / "drix.pak";
    // With no CM_BIN_DIR or no pack file, open still succeeds; mounted_ stays false and close then
    // skips the unmount.
    if (bin != nullptr && fs::exists(pack)) mounted_ = PackFileSystem::mount(pack.c_str(), "data\\") == 1;
  }

  // the rasters and the five passes' cameras
  colour_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeCamera);
  depth_ = CreateRaster(kWidth, kHeight, 0, kRasterTypeZBuffer);
  if (colour_ == nullptr || depth_ == nullptr) return fail("camera rasters");
  // The camera goes into the member before the other steps, so close also finds one whose frame
  // could not be made.
  auto camera = [&](Camera*& out, Raster* colour, Raster* depth) {
    out = CreateCamera();
    if (out == nullptr) return false;
    Frame* frame = CreateFrame();
    if (frame == nullptr) return false;
    SetCameraFrame(out, frame);
    SetCameraFrameBuffer(out, colour);
    SetCameraZBuffer(out, depth);
    return true;
  };
  if (!camera(menuCamera_, colour_, depth_)) return fail("menu camera");
  ui::SetupMenuCamera(menuCamera_);
  // The backdrop's own perspective camera, looking down -z.
  if (!camera(backdropCamera_, colour_, depth_)) return fail("backdrop camera");
  // The window holds half extents: tan 15 degrees is about 0.268, a horizontal view of 30 degrees,
  // and three quarters of that, 0.201, is the vertical half.
  const float t = std::tan(15.0f * 3.14159265f / 180.0f);
  const Vec2 window15{t, t * 0.75f};
  SetCameraViewWindow(backdropCamera_, &window15);
  SetCameraFarClipPlane(backdropCamera_, 2000.0f);
  SetCameraNearClipPlane(backdropCamera_, 1.0f);
  if (!camera(previewCamera_, nullptr, nullptr) || !camera(modelCamera_, nullptr, nullptr)) return fail("sub-cameras");
  ui::SetupMenuCamera(previewCamera_);
  ui::SetupMenuCamera(modelCamera_);
  // This first placement creates the sub-rasters; drawing later moves them to the viewport of the
  // pass.
  if (!placeSubCamera(previewCamera_, previewColour_, previewDepth_, {0, 0, kWidth, kHeight}) ||
      !placeSubCamera(modelCamera_, modelColour_, modelDepth_, {0, 0, kWidth, kHeight}))
    return fail("sub-camera rasters");
  return {};
}

// Points the camera at the part of the full-size rasters that r covers. The sub-rasters are
// created once, without pixels of their own, and reused by later calls.
bool MenuFrame::placeSubCamera(Camera* camera, Raster*& colour, Raster*& depth, const ui::IntRect& r, float framing) {
  if (colour == nullptr) colour = CreateRaster(0, 0, 0, kRasterTypeCamera | kRasterDontAllocate);
  if (depth == nullptr) depth = CreateRaster(0, 0, 0, kRasterTypeZBuffer | kRasterDontAllocate);
  if (colour == nullptr || depth == nullptr) return false;
  // Inside the screen, at least one pixel.
  RasterRect rect{std::clamp(r.x, 0, kWidth - 1), std::clamp(r.y, 0, kHeight - 1), 0, 0};
  // The limit counts from the clamped corner: x at kWidth - 10 with width 50 leaves 10. As the
  // corner is at most kWidth - 1, the upper bound never drops below 1.
  rect.w = std::clamp(r.width, 1, kWidth - rect.x);
  rect.h = std::clamp(r.height, 1, kHeight - rect.y);
  if (MakeSubRaster(colour, colour_, &rect) == nullptr || MakeSubRaster(depth, depth_, &rect) == nullptr) return false;
  SetCameraFrameBuffer(camera, colour);
  SetCameraZBuffer(camera, depth);
  // The preview pass sees its window of the screen in place, cut at the edges.
  if (camera == previewCamera_) ui::PlaceMenuSubCamera(camera, {rect.x, rect.y, rect.w, rect.h});
  if (camera == modelCamera_ && layoutModelCamera_) placeLayoutCamera(camera, rect, framing);
  return true;
}

// Parallel, one world unit to a screen unit: the screen point (x, row) is
// the world point (x, -row), as the front end's overlay camera sees it; a
// framing widens the window about the middle of its bottom edge.
void MenuFrame::placeLayoutCamera(Camera* camera, const RasterRect& px, float framing) {
  Frame* frame = GetCameraFrame(camera);
  if (frame == nullptr) return;
  // A framing below 1 counts as 1, so the window is never narrower than the rectangle.
  const float k = framing > 1 ? framing : 1;
  // The same frame is placed again for each viewport; without the reset the turns and moves would
  // add up.
  ResetFrame(frame);
  const Vec3 yAxis{0, 1, 0};
  RotateFrame(frame, &yAxis, 180.0f, kCombinePostConcat);
  // The move is made in the turned axes, which flips x and z. For a rectangle at (100, 50) of 200
  // by 100, the offset (-200, -100, -500) puts the camera at world (200, -100, 500). Framing 2
  // raises y to -50 and the half height to 100, so the bottom edge stays at -150.
  const Vec3 at{-(float(px.x) + float(px.w) / 2), -(float(px.y) + float(px.h) / 2) + (k - 1) * float(px.h) / 2,
                -500.0f};
  TranslateFrame(frame, &at, kCombinePreConcat);
  MarkFrameDirty(frame);
  const Vec2 half{k * float(px.w) / 2, k * float(px.h) / 2};
  SetCameraViewWindow(camera, &half);
}

// Moves three cameras from the old world to the new one; null only takes them out. The old world
// must still exist at this call, and so at close, which comes through here. The backdrop camera
// joins no world.
void MenuFrame::setWorld(World* world) {
  if (world_ != nullptr && menuCamera_ != nullptr) {
    for (Camera* c : {menuCamera_, previewCamera_, modelCamera_}) RemoveCameraFromWorld(world_, c);
  }
  world_ = world;
  if (world_ != nullptr) {
    for (Camera* c : {menuCamera_, previewCamera_, modelCamera_}) AddCameraToWorld(world_, c);
  }
}

// Takes down whatever open reached, also after a partial open or a second time. Returns the
// Direct3D objects still alive, or 0 if there was no window.
std::size_t MenuFrame::close() {
  setWorld(nullptr);
  for (Camera** c : {&menuCamera_, &backdropCamera_, &previewCamera_, &modelCamera_}) {
    if (*c == nullptr) continue;
    SetCameraFrameBuffer(*c, nullptr);
    SetCameraZBuffer(*c, nullptr);
    // Fetched before it is detached, since the camera is the only holder of its frame.
    Frame* frame = GetCameraFrame(*c);
    SetCameraFrame(*c, nullptr);
    DestroyCamera(*c);
    if (frame != nullptr) DestroyFrame(frame);
    *c = nullptr;
  }
  // The sub-rasters go before colour_ and depth_, whose pixels they share.
  for (Raster** r : {&previewColour_, &previewDepth_, &modelColour_, &modelDepth_, &colour_, &depth_}) {
    if (*r != nullptr) DestroyRaster(*r);
    *r = nullptr;
  }
  if (mounted_) PackFileSystem::unmount();
  mounted_ = false;
  // If StartEngine failed, reached_ is 2 and only CloseEngine and TermEngine run.
  if (reached_ >= 3) StopEngine();
  if (reached_ >= 2) CloseEngine();
  if (reached_ >= 1) TermEngine();
  reached_ = 0;
  std::size_t alive = 0;
  if (window_ != nullptr) {
    // Counted once the engine is down but before ResetAll, so that it shows what the shutdown did
    // not release.
    alive = d3d8test::LiveObjectCount();
    SetEngineDeviceSource(nullptr);
    d3d8test::ResetAll();
    DestroyWindow(static_cast<HWND>(window_));
    UnregisterClassA(kWindowClass, nullptr);
    window_ = nullptr;
  }
  if (sdl_) SDL_Quit();
  sdl_ = false;
  return alive;
}

// Returns -1 when not open, otherwise the first non-zero result of a pass. Such a result does not
// stop the passes after it.
int MenuFrame::drawPasses(ui::MenuWidget& root, std::uint32_t clearColour) {
  if (!isOpen()) return -1;
  passLog.clear();
  const RGBA clear = Rgba(clearColour);
  // Cleared only here, because the later passes draw over the picture of the earlier ones.
  ClearCamera(menuCamera_, &clear, 3);
  int first = 0;
  auto note = [&](int r) {
    if (first == 0) first = r;
  };
  const ui::IntRect whole{0, 0, kWidth, kHeight};

  // backdrop, in the backdrop's own camera
  ui::IntRect saved = ui::previewViewport;
  ui::previewViewport = whole;
  passLog.push_back("backdrop");
  note(InCamera(backdropCamera_, [&] { return root.drawBackdropTree(); }));
  ui::previewViewport = saved;

  // main 2D pass; the blend states go back to their usual pair after it
  ui::previewViewport = whole;
  passLog.push_back("main");
  note(InCamera(menuCamera_, [&] {
    const int r = root.drawTree();
    SetRenderState(kRenderStateSrcBlend, RenderStateValue(5));
    SetRenderState(kRenderStateDestBlend, RenderStateValue(6));
    return r;
  }));

  // the 3D preview at the viewport the main pass left
  lastPreview_ = ui::previewViewport;
  passLog.push_back("preview");
  if (placeSubCamera(previewCamera_, previewColour_, previewDepth_, lastPreview_))
    note(InCamera(previewCamera_, [&] { return root.drawPreviewTree(); }));

  // the model pass at the viewport the test chose
  passLog.push_back("model");
  // Each call places the model camera and runs one pass, so modelPasses can draw several viewports
  // in one frame.
  const ModelDrawer drawAt = [&](const ui::IntRect& viewport, float framing) {
    if (!placeSubCamera(modelCamera_, modelColour_, modelDepth_, viewport, framing)) return 0;
    return InCamera(modelCamera_, [&] { return root.drawModelTree(); });
  };
  note(modelPasses ? modelPasses(root, drawAt) : drawAt(modelViewport_, 1));

  // overlay
  saved = ui::previewViewport;
  ui::previewViewport = whole;
  passLog.push_back("overlay");
  note(InCamera(menuCamera_, [&] { return root.drawOverlayTree(); }));
  ui::previewViewport = saved;
  return first;
}

// Clears and draws with the menu camera alone, outside the five passes. False means draw was not
// called.
bool MenuFrame::drawInMenuCamera(const std::function<void()>& draw, std::uint32_t clearColour) {
  if (!isOpen()) return false;
  const RGBA clear = Rgba(clearColour);
  ClearCamera(menuCamera_, &clear, 3);
  if (BeginCameraUpdate(menuCamera_) == nullptr) return false;
  draw();
  EndCameraUpdate(menuCamera_);
  return true;
}

// Empty if the back buffer cannot be read or is not kWidth by kHeight. The top byte is dropped, so
// 0xFF102030 comes out as 0x102030.
std::vector<std::uint32_t> MenuFrame::pixels() const {
  std::vector<std::uint32_t> out;
  UINT w = 0, h = 0;
  if (!isOpen() || !d3d8test::ReadBackBuffer(D3D8().device, out, w, h) || int(w) != kWidth || int(h) != kHeight)
    return {};
  for (std::uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

// Writes a picture only if CM_TEST_ARTIFACTS is set, so false can simply mean that none was asked
// for.
bool MenuFrame::save(const std::string& fileName) const {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  if (dir == nullptr) return false;
  win32test::Picture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  picture.pixels = pixels();
  if (picture.pixels.empty()) return false;
  return win32test::SavePng((fs::path(dir) / fileName).string(), picture);
}

}  // namespace test_support
