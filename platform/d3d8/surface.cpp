// Surfaces: standalone (image, render target, depth-stencil) or a texture level,
// each colour surface with a CPU copy in Direct3D layout (row 0 at the top).
#include <cstring>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"

namespace d3d8 {

// A null pointer and an interface implemented by some other class both give null, so a caller
// needs only one test.
SurfaceImpl* SurfaceOf(IDirect3DSurface8* surface) { return surface ? dynamic_cast<SurfaceImpl*>(surface) : nullptr; }

// Makes a standalone surface with a zeroed CPU copy. A depth-stencil surface gets none, so
// LockRect must refuse it. GL objects come later, from createGl, which can report failure.
SurfaceImpl::SurfaceImpl(Device* device, SurfaceKind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage,
                         D3DPOOL pool, bool lockable)
    : device_(device),
      kind_(kind),
      format_(format),
      width_(width),
      height_(height),
      usage_(usage),
      pool_(pool),
      lockable_(lockable) {
  if (kind_ != SurfaceKind::DepthStencil) {
    pitch_ = RowPitch(format, width);
    cpu_.assign(std::size_t(pitch_) * RowCount(format, height), 0);
  }
  // Paired with untrack in the destructor. Only standalone surfaces are tracked; texture levels
  // hear of the device's end from their container.
  device_->track(this);
}

// A level is built on the lifetime of its texture's holder and owns no GL object. Outside
// D3DPOOL_DEFAULT it can be locked; inside, only when the texture is dynamic and not a render
// target.
SurfaceImpl::SurfaceImpl(TextureStorage* container, UINT face, UINT level, UINT width, UINT height)
    : ComObject(container->holder()->lifetime()),
      device_(container->device()),
      kind_(SurfaceKind::Level),
      container_(container),
      face_(face),
      level_(level),
      format_(container->format()),
      width_(width),
      height_(height),
      usage_(container->usage()),
      pool_(container->pool()),
      lockable_(container->pool() != D3DPOOL_DEFAULT ||
                ((container->usage() & D3DUSAGE_DYNAMIC) && !(container->usage() & D3DUSAGE_RENDERTARGET))) {
  pitch_ = RowPitch(format_, width);
  cpu_.assign(std::size_t(pitch_) * RowCount(format_, height), 0);
}

SurfaceImpl::~SurfaceImpl() {
  // A level's pixels in GL belong to the container. With device_ null, deviceGone has already
  // deleted the GL objects, and there is no device left to untrack from.
  if (container_ || !device_) return;
  gl::ContextState& shared = device_->glShared();
  gl::DeleteTexture(shared, glTexture_);
  gl::DeleteRenderbuffer(shared, glRenderbuffer_);
  device_->untrack(this);
}

// Images and texture levels need no GL object of their own, so they succeed with nothing made. A
// depth format that GL cannot match fails before a renderbuffer is created.
bool SurfaceImpl::createGl() {
  if (kind_ == SurfaceKind::RenderTarget) {
    glTexture_ = gl::CreateTexture(device_->glShared(), GL_TEXTURE_2D, format_, width_, height_, 1, false, true);
    return glTexture_ != 0;
  }
  if (kind_ == SurfaceKind::DepthStencil) {
    GLenum internal = 0;
    if (!gl::FindDepthFormat(format_, &internal, &depthAttachment_)) return false;
    glRenderbuffer_ = gl::CreateRenderbuffer(internal, width_, height_);
    return glRenderbuffer_ != 0;
  }
  return true;
}

// The GL objects must go while device_ still leads to the shared context state. Clearing device_
// afterwards makes later uploads do nothing and keeps the destructor from deleting twice.
void SurfaceImpl::deviceGone() {
  if (!container_ && device_) {
    gl::ContextState& shared = device_->glShared();
    gl::DeleteTexture(shared, glTexture_);
    gl::DeleteRenderbuffer(shared, glRenderbuffer_);
  }
  glTexture_ = glRenderbuffer_ = 0;
  device_ = nullptr;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice8** device) { return AnswerDevice(device_, device); }

// Size is the byte count of the pixels: a 640x480 depth-stencil surface at 4 bytes per pixel gives
// 1228800.
HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
  return Answer(
      desc, D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_,
                            kind_ == SurfaceKind::DepthStencil ? width_ * height_ * FindFormat(format_)->bytesPerPixel
                                                               : LevelSize(format_, width_, height_),
                            D3DMULTISAMPLE_NONE, width_, height_});
}

// One lock at a time. An empty, inverted or overhanging rectangle is refused, and all tests come
// before any lock state changes, so a failed call leaves the surface unlocked.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (HRESULT hr = Enter("LockRect", width_, height_, flags); FAILED(hr)) return hr;
  if (!locked) return D3DERR_INVALIDCALL;
  if (locked_ || !lockable_ || kind_ == SurfaceKind::DepthStencil) return D3DERR_INVALIDCALL;
  RECT r{0, 0, LONG(width_), LONG(height_)};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        UINT(rect->right) > width_ || UINT(rect->bottom) > height_)
      return D3DERR_INVALIDCALL;
    r = *rect;
  }
  const FormatInfo* info = FindFormat(format_);
  std::size_t offset;
  // Compressed formats are addressed by 4x4 blocks, so left and top must be multiples of 4. With
  // 8-byte blocks, left 8 and top 4 give one pitch plus 16 bytes.
  if (info->blockBytes) {
    if (r.left % 4 || r.top % 4) return D3DERR_INVALIDCALL;
    offset = std::size_t(r.top / 4) * pitch_ + std::size_t(r.left / 4) * info->blockBytes;
  } else {
    offset = std::size_t(r.top) * pitch_ + std::size_t(r.left) * info->bytesPerPixel;
  }
  // Pixels drawn by GL must reach the CPU copy before the caller gets a pointer into it.
  if (!syncFromGl()) return D3DERR_INVALIDCALL;
  locked_ = true;
  // UnlockRect takes no rectangle or flags, so they are kept here to tell it what to upload.
  lockRect_ = r;
  lockFlags_ = flags;
  locked->Pitch = INT(pitch_);
  locked->pBits = cpu_.data() + offset;
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  if (HRESULT hr = Enter("UnlockRect"); FAILED(hr)) return hr;
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Only the locked rectangle goes to GL, and nothing at all after a read-only lock.
  if (!(lockFlags_ & D3DLOCK_READONLY)) uploadRect(lockRect_);
  return D3D_OK;
}

std::string SurfaceImpl::describe() const {
  const char* kind = kind_ == SurfaceKind::Image          ? "image surface"
                     : kind_ == SurfaceKind::RenderTarget ? "render target"
                     : kind_ == SurfaceKind::DepthStencil ? "depth-stencil surface"
                                                          : "texture level";
  return std::string(kind) + " " + std::to_string(width_) + "x" + std::to_string(height_) + " " + FormatName(format_);
}

gl::Attachment SurfaceImpl::attachment() const {
  gl::Attachment a;
  switch (kind_) {
    case SurfaceKind::RenderTarget: a.texture = glTexture_; break;
    case SurfaceKind::DepthStencil:
      a.renderbuffer = glRenderbuffer_;
      a.depthAttachment = depthAttachment_;
      if (const FormatInfo* f = FindFormat(format_)) a.depthBits = f->depthBits;
      break;
    case SurfaceKind::Level:
      // glName creates and fills the texture if it does not exist yet, so asking for a level's
      // attachment can cause uploads.
      if (container_->hasGl()) {
        a.texture = container_->glName();
        a.target = container_->glFaceTarget(face_);
        a.level = GLint(level_);
      }
      break;
    case SurfaceKind::Image: break;
  }
  return a;
}

void SurfaceImpl::markRendered() {
  if (kind_ == SurfaceKind::RenderTarget || kind_ == SurfaceKind::Level) glNewer_ = true;
}

// Reads back only when GL has drawn since the last read. The whole surface is fetched, not just a
// locked part, because the single flag speaks for all of its pixels.
bool SurfaceImpl::syncFromGl() {
  if (!glNewer_) return true;
  if (!device_) return false;
  device_->makeCurrent();
  const bool ok =
      device_->framebuffers().read(attachment(), format_, RECT{0, 0, LONG(width_), LONG(height_)}, cpu_.data(), pitch_);
  glNewer_ = false;
  return ok;
}

// Image and depth-stencil surfaces have nothing to upload. A level goes through its container,
// which knows whether its GL texture holds compressed data.
void SurfaceImpl::uploadRect(const RECT& rect) {
  if (!device_) return;
  if (kind_ == SurfaceKind::RenderTarget) {
    gl::UploadLevel(device_->glShared(), glTexture_, GL_TEXTURE_2D, 0, format_, width_, height_, rect, cpu_.data(),
                    pitch_, false);
  } else if (kind_ == SurfaceKind::Level) {
    container_->uploadLevel(face_, level_, rect);
  }
}

}  // namespace d3d8
