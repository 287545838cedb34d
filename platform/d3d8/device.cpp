// Device lifecycle: creation on the window, cooperative level, reset, present.
#include "platform/d3d8/internal/device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/d3d8/internal/direct3d.h"
#include "platform/d3d8/internal/formats.h"
#include "platform/win32/dialogs_testhooks.h"
#include "platform/win32/input_script.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/settings.h"

namespace d3d8 {
namespace {

// Anything other than R5G6B5 is asked for as 32-bit RGB.
Uint32 ToSdlFormat(D3DFORMAT format) {
  return format == D3DFMT_R5G6B5 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

// A window that stands in for a full-screen mode opens in the middle of its
// display, as the mode's picture would show: kept at its old corner, a window
// grown from the small start-up size would run off the screen's right and
// bottom.
void SizeWindowInPlace(SDL_Window* window, int width, int height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  // A window that already has the size is not centred again, so it stays where it has been moved.
  if (w == width && h == height) return;
  SDL_SetWindowSize(window, width, height);
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
  // Larger than the display: its top left corner shows.
  const int x = bounds.x + std::max(0, (bounds.w - width) / 2);
  // In 1080 usable rows a height of 480 starts 300 down; a height of 1200 would give -60, which
  // becomes 0.
  const int y = bounds.y + std::max(0, (bounds.h - height) / 2);
  SDL_SetWindowPosition(window, x, y);
}

}  // namespace

// Null for an interface that is not one of this layer's devices.
Device* DeviceOf(IDirect3DDevice8* device) { return dynamic_cast<Device*>(device); }

// The caller receives a reference of its own and has to release it. A resource whose device is
// gone passes null here and gets the error.
HRESULT AnswerDevice(Device* device, IDirect3DDevice8** out) {
  if (!out || !device) return D3DERR_INVALIDCALL;
  device->AddRef();
  *out = device;
  return D3D_OK;
}

Device::Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour, SDL_Window* window)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), behaviour_(behaviour), window_(window) {
  // Keeps the Direct3D object alive as long as the device; the destructor gives this reference
  // back last.
  d3d_->AddRef();
  caps_ = d3d_->caps(adapter);
  // The identity ramp: multiplying by 257 spreads 0 to 255 over the full 16 bits, as 255 * 257 =
  // 65535.
  for (int i = 0; i < 256; ++i) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = WORD(i * 257);
}

// Everything that needs GL goes while the context is current, and the context itself goes after
// it. The device's bindings and swap surfaces are let go first, so the loop below meets what the
// application still holds.
Device::~Device() {
  if (context_.valid()) {
    context_.makeCurrent();
    releaseBindings();
    setTargets(nullptr, nullptr);
    releaseSwapSurfaces();
    // Whatever the application still holds is a leak; it keeps its CPU copy but loses GL.
    while (Tracked* t = tracked_) {
      DebugPrint("d3d8: leaked at device release: " + t->describe() + " (" + std::to_string(t->trackedRefs()) +
                 " references)");
      // Taking the head off the list is what moves the loop on. It comes before deviceGone, after
      // which a buffer no longer knows its device.
      untrack(t);
      t->deviceGone();
    }
    if (ff_) ff_->destroy();
    ff_.reset();
    framebuffers_.destroy();
    context_.destroy();
  }
  if (wasFullScreen_) {
    PlatformSetWindowPicture(window_, 0, 0);
    SDL_SetWindowFullscreen(window_, 0);
  }
  if (holdsWindow_) PlatformReleaseSdlWindow(window_);
  // The Direct3D object hears of the end before the reference is dropped, since that release may
  // be the one that destroys it.
  d3d_->deviceDestroyed(this);
  d3d_->Release();
}

// The parameters are checked before anything is made. A failure further down leaves the cleaning
// up to the destructor, which tests for the context, the full-screen mode and the window hold
// separately.
HRESULT Device::initialise(D3DPRESENT_PARAMETERS& params) {
  if (HRESULT hr = checkPresentParameters(params); FAILED(hr)) return hr;
  if (!context_.create(window_)) return D3DERR_NOTAVAILABLE;
  PlatformHoldSdlWindow(window_);
  holdsWindow_ = true;
  framebuffers_.create(context_.shared());
  ff_ = std::make_unique<gl::FixedFunction>();
  if (!ff_->create(context_.shared(), framebuffers_)) return D3DERR_NOTAVAILABLE;
  if (HRESULT hr = applyWindowMode(params); FAILED(hr)) return hr;
  // Stored before the surfaces are made, because createSwapSurfaces takes its sizes and formats
  // from params_.
  params_ = params;
  if (HRESULT hr = createSwapSurfaces(); FAILED(hr)) return hr;
  setTargets(backBuffer_, autoDepth_);
  resetState();
  return D3D_OK;
}

// Also fills in defaults in p: a back buffer count of 0 becomes 1, and for a windowed device a
// width or height of 0 becomes the window's, at least 1.
HRESULT Device::checkPresentParameters(D3DPRESENT_PARAMETERS& p) const {
  if (p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (p.Windowed) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (p.BackBufferWidth == 0) p.BackBufferWidth = UINT(std::max(1, w));
    if (p.BackBufferHeight == 0) p.BackBufferHeight = UINT(std::max(1, h));
  } else {
    // Full screen takes no default size: width, height and format must match a listed mode
    // exactly. A refresh rate of 0 accepts any rate.
    const auto modes = d3d_->modes(adapter_);
    const bool found = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
      return m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight && m.Format == p.BackBufferFormat &&
             (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz);
    });
    if (!found) return D3DERR_INVALIDCALL;
    const UINT interval = p.FullScreen_PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE)
      return D3DERR_INVALIDCALL;
  }
  // Tested after the defaults, so a size taken from the window is held to the limit too.
  if (p.BackBufferWidth > 16384 || p.BackBufferHeight > 16384) return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil &&
      !d3d_->formatSupported(p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
    return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT Device::applyWindowMode(const D3DPRESENT_PARAMETERS& p) {
  int interval = 0;
  if (p.Windowed || platform::SettingOn(platform::Setting::Windowed)) {
    PlatformSetWindowPicture(window_, 0, 0);
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window_, 0);
    wasFullScreen_ = false;
    if (!p.Windowed) SizeWindowInPlace(window_, int(p.BackBufferWidth), int(p.BackBufferHeight));
  } else {
    SDL_DisplayMode mode{ToSdlFormat(p.BackBufferFormat), int(p.BackBufferWidth), int(p.BackBufferHeight),
                         int(p.FullScreen_RefreshRateInHz), nullptr};
    // Left full screen, the window keeps the mode's size.
    SDL_SetWindowSize(window_, mode.w, mode.h);
    // The program sees a window of the mode's size whatever the screen gives.
    PlatformSetWindowPicture(window_, mode.w, mode.h);
    // The desktop keeps its resolution and the picture is scaled into it;
    // only where that is refused is the monitor switched to the mode.
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
      PlatformCoverDisplay(window_);
    } else if (SDL_SetWindowDisplayMode(window_, &mode) != 0 ||
               SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
      // Neither way into full screen worked, so the picture size announced above is taken back.
      PlatformSetWindowPicture(window_, 0, 0);
      return D3DERR_NOTAVAILABLE;
    }
    wasFullScreen_ = true;
  }
  if (p.Windowed)
    interval = p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1 : 0;
  else
    interval = p.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1;
  context_.setSwapInterval(interval);
  return D3D_OK;
}

HRESULT Device::createSwapSurfaces() {
  const bool lockable = (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  backBuffer_ = new SurfaceImpl(this, SurfaceKind::RenderTarget, params_.BackBufferFormat, params_.BackBufferWidth,
                                params_.BackBufferHeight, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, lockable);
  backBuffer_->makeInternallyOwned();
  if (!backBuffer_->createGl()) {
    // Drops whatever was made so far and clears both pointers, so a failure leaves no half-made
    // pair behind.
    releaseSwapSurfaces();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  if (params_.EnableAutoDepthStencil) {
    autoDepth_ =
        new SurfaceImpl(this, SurfaceKind::DepthStencil, params_.AutoDepthStencilFormat, params_.BackBufferWidth,
                        params_.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
    autoDepth_->makeInternallyOwned();
    if (!autoDepth_->createGl()) {
      releaseSwapSurfaces();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
  }
  return D3D_OK;
}

void Device::releaseSwapSurfaces() {
  if (backBuffer_) backBuffer_->internalRelease();
  if (autoDepth_) autoDepth_->internalRelease();
  backBuffer_ = autoDepth_ = nullptr;
}

// Adds at the front of a doubly linked list whose links live in the objects themselves, so
// tracking allocates nothing and removal needs no search.
void Device::track(Tracked* t) {
  t->prevTracked = nullptr;
  t->nextTracked = tracked_;
  if (tracked_) tracked_->prevTracked = t;
  tracked_ = t;
}

// An object that is not on the list has null links and is not the head, so a second call changes
// nothing.
void Device::untrack(Tracked* t) {
  if (t->prevTracked)
    t->prevTracked->nextTracked = t->nextTracked;
  else if (tracked_ == t)
    tracked_ = t->nextTracked;
  if (t->nextTracked) t->nextTracked->prevTracked = t->prevTracked;
  t->prevTracked = t->nextTracked = nullptr;
}

bool Device::s3tc() const { return gl::ProbeGl().s3tc && !Hooks().noS3tc; }

// With 2, the next two TestCooperativeLevel calls answer DEVICELOST and later ones DEVICENOTRESET
// until Reset succeeds. A count of 0 or less goes straight to DEVICENOTRESET.
void Device::loseDevice(int lostAnswers) {
  lostAnswers_ = std::max(0, lostAnswers);
  needsReset_ = true;
}

HRESULT Device::TestCooperativeLevel() {
  D3D8_ENTER("TestCooperativeLevel");
  if (lostAnswers_ > 0) {
    // Only this call counts the answers down; Present and Reset read the counter without changing
    // it, so an application has to poll here to get on.
    --lostAnswers_;
    return D3DERR_DEVICELOST;
  }
  return needsReset_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT Device::GetAvailableTextureMem() {
  Enter("GetAvailableTextureMem");
  // A fixed 256 MiB, whatever has been allocated.
  return 256u << 20;
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD bytes) {
  D3D8_ENTER("ResourceManagerDiscardBytes", bytes);
  context_.makeCurrent();
  // The byte count sets no limit: every managed resource is evicted.
  for (Tracked* t = tracked_; t; t = t->nextTracked)
    if (t->trackedPool() == D3DPOOL_MANAGED) t->evictManaged();
  return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** d3d) {
  D3D8_ENTER("GetDirect3D");
  if (!d3d) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* caps) {
  D3D8_ENTER("GetDeviceCaps");
  return Answer(caps, caps_);
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  D3D8_ENTER("GetDisplayMode");
  if (!mode) return D3DERR_INVALIDCALL;
  // A window shares the desktop, so the desktop's mode is the answer; full screen reports the mode
  // the device was given.
  if (params_.Windowed)
    *mode = d3d_->desktopMode(adapter_);
  else
    *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
             params_.BackBufferFormat};
  return D3D_OK;
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
  D3D8_ENTER("GetCreationParameters");
  return Answer(params, D3DDEVICE_CREATION_PARAMETERS{adapter_, type_, focus_, behaviour_});
}

// Everything that can be refused without harm is tested before the old surfaces go. Until that
// point a failed call leaves the device as it was.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  D3D8_ENTER("Reset");
  if (!params) return D3DERR_INVALIDCALL;
  if (lostAnswers_ > 0) return D3DERR_DEVICELOST;
  // Every default-pool resource the application holds must be gone first.
  for (Tracked* t = tracked_; t; t = t->nextTracked) {
    if (t->trackedPool() == D3DPOOL_DEFAULT && t->trackedRefs() > 0) {
      DebugPrint("d3d8: Reset refused, still alive: " + t->describe());
      return D3DERR_INVALIDCALL;
    }
  }
  // Works on a copy, so the caller's structure receives the filled-in defaults only when the whole
  // reset has succeeded.
  D3DPRESENT_PARAMETERS p = *params;
  if (HRESULT hr = checkPresentParameters(p); FAILED(hr)) return hr;
  context_.makeCurrent();
  // Bindings and targets are dropped before the swap surfaces, so the device does not go on using
  // surfaces that have been released.
  releaseBindings();
  setTargets(nullptr, nullptr);
  releaseSwapSurfaces();
  if (HRESULT hr = applyWindowMode(p); FAILED(hr)) {
    // The old swap surfaces are already gone. The flag makes Present answer DEVICELOST before it
    // touches the back buffer, until a later Reset succeeds.
    needsReset_ = true;
    return hr;
  }
  params_ = p;
  if (HRESULT hr = createSwapSurfaces(); FAILED(hr)) {
    // As above, there is no back buffer to show until another Reset works.
    needsReset_ = true;
    return hr;
  }
  setTargets(backBuffer_, autoDepth_);
  resetState();
  inScene_ = false;
  needsReset_ = false;
  *params = p;
  return D3D_OK;
}

// Copies the source rectangle of the back buffer to the window and swaps. The window handle and
// the dirty region are ignored.
HRESULT Device::Present(const RECT* sourceRect, const RECT* destRect, HWND, const void*) {
  D3D8_ENTER("Present");
  if (lostAnswers_ > 0 || needsReset_) return D3DERR_DEVICELOST;
  RECT src{0, 0, LONG(backBuffer_->width()), LONG(backBuffer_->height())};
  if (sourceRect) {
    if (FAILED(validateRect(backBuffer_, *sourceRect))) return D3DERR_INVALIDCALL;
    src = *sourceRect;
  }
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  // A window without area counts as success. A shot that is waiting stays armed for the next frame
  // that is shown.
  if (w <= 0 || h <= 0) return D3D_OK;
  context_.makeCurrent();
  saveScriptShot();
  RECT dst{0, 0, w, h};
  if (!params_.Windowed) {
    // A full-screen picture keeps its aspect in whatever the window system
    // gave; a rectangle asked for is in the picture's pixels.
    const RECT fit = PlatformFitPicture(LONG(backBuffer_->width()), LONG(backBuffer_->height()), w, h);
    dst = fit;
    if (destRect) {
      // Scales from back buffer pixels to the fitted area, in 64 bits so that the products cannot
      // overflow. With 640 pixels fitted to 240 through 1680, a left edge of 320 becomes 240 + 320
      // * 1440 / 640 = 960.
      const long long fw = fit.right - fit.left, fh = fit.bottom - fit.top;
      const long long bw = backBuffer_->width(), bh = backBuffer_->height();
      dst = RECT{fit.left + LONG(destRect->left * fw / bw), fit.top + LONG(destRect->top * fh / bh),
                 fit.left + LONG(destRect->right * fw / bw), fit.top + LONG(destRect->bottom * fh / bh)};
    }
  } else if (destRect) {
    dst = *destRect;
  }
  // Bars are needed only where a full-screen picture leaves part of the drawable uncovered.
  const bool bars = !params_.Windowed && (dst.left > 0 || dst.top > 0 || dst.right < w || dst.bottom < h);
  framebuffers_.present(backBuffer_->attachment(), src, w, h, dst, bars);
  lastPresent_ = dst;
  context_.swap();
  // A window that has just changed size may have swapped buffers of its old
  // size; the frame is shown once more, so that a picture left on screen
  // (a boot picture held for seconds) is not the cut one.
  if (w != presentedW_ || h != presentedH_) {
    // Remembering the size limits the second showing to the first frame at each new size.
    presentedW_ = w;
    presentedH_ = h;
    framebuffers_.present(backBuffer_->attachment(), src, w, h, dst, bars);
    context_.swap();
  }
  return D3D_OK;
}

// Reads the back buffer once and writes it under each pending name. If the read fails the picture
// stays empty, and the loop still takes every name and reports it, so none is left over for a
// later frame.
void Device::saveScriptShot() {
  std::string name = platform::script::TakePendingShot();
  if (name.empty()) return;
  std::vector<std::uint32_t> pixels;
  UINT w = 0, h = 0;
  win32test::Picture picture;
  if (d3d8test::ReadRenderTarget(backBuffer_, pixels, w, h)) {
    picture.width = int(w);
    picture.height = int(h);
    picture.pixels.reserve(pixels.size());
    // The top byte is cleared, leaving plain 0xRRGGBB.
    for (std::uint32_t p : pixels) picture.pixels.push_back(p & 0xFFFFFFu);
  }
  // Every shot armed since the last frame is this frame, in the order armed.
  for (; !name.empty(); name = platform::script::TakePendingShot()) {
    const std::string path = platform::script::ShotPath(name);
    if (picture.pixels.empty() || !win32test::SavePng(path, picture))
      std::fprintf(stderr, "input script: the shot %s could not be saved\n", path.c_str());
  }
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
  D3D8_ENTER("GetBackBuffer", index, type);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // There is a single back buffer, so index 0 is the only one that exists.
  if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

void Device::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
  Enter("SetGammaRamp", flags);
  if (!ramp) return;
  // Kept for a window as well, so GetGammaRamp gives back what was set even when the display never
  // received it.
  gamma_ = *ramp;
  // Only a full-screen device owns the display's ramp; a window leaves it alone.
  if (wasFullScreen_) SDL_SetWindowGammaRamp(window_, gamma_.red, gamma_.green, gamma_.blue);
}

void Device::GetGammaRamp(D3DGAMMARAMP* ramp) {
  Enter("GetGammaRamp");
  if (ramp) *ramp = gamma_;
}

}  // namespace d3d8
