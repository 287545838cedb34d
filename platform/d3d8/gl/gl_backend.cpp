/*
 * Turns Direct3D formats, rectangles and surface memory into GL calls, for a context on an SDL
 * window and for the framebuffers drawn to, read, copied and presented. ProbeGl tests GL on a
 * hidden window; Context::create makes the lasting context and sets the clip convention that the
 * row arithmetic relies on. Texture creation and upload both ask FindPixelFormat, so storage and
 * client layout agree as long as both get the same s3tc flag. Operations report to the drawing
 * code through ContextState: stateTouched asks it to apply its state again, deletions makes
 * bindTarget distrust equal names.
 */
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/gl/call_counts.h"
#include "platform/win32/sdl_bridge.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d8/internal/dxt.h"
#include "platform/d3d8/internal/formats.h"

namespace d3d8::gl {
namespace {

void SetContextAttributes() {
  // SDL keeps these attributes globally and reads them when a window or context is made, so they
  // have to be set beforehand. The probe and the real context both ask for the same kind.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The GL driver allocates its working memory for a frame (the binned scene with a
// copy of the drawing state at each change, the shaded vertices of each draw) and
// frees it again when the frame is done. Handed back to the kernel at once, every
// page of it faults in anew at the next frame, which cost more than the drawing
// itself: the process keeps what it frees instead, and large blocks come from
// the heap too rather than from a mapping of their own each time.
void KeepFreedMemory() {
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    return true;
  }();
  (void)kept;
}

// Clip control is core from GL 4.5 on; a 3.3 context may still offer it as an extension. epoxy
// asks the current context, so one has to be current here.
bool HasClipControl() { return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"); }

GLenum CompressedFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_DXT1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default: return 0;
  }
}

}  // namespace

CallCounts& Counts() {
  static CallCounts counts;
  return counts;
}

// The answer is kept for the life of the process, failures included: a call before SDL's video is
// up fixes ok at false. The caller's current context is displaced by the hidden one and put back
// at the end.
const Probe& ProbeGl() {
  static const Probe probe = [] {
    Probe p;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return p;
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    SetContextAttributes();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return p;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
      PlatformPinLoadedGlLibraries();
      if (HasClipControl()) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        p.renderer = renderer ? renderer : "OpenGL";
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        p.maxTextureSize = size;
        p.s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
            epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
          GLfloat a = 1.0f;
          glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &a);
          p.maxAnisotropy = a;
        }
        p.ok = true;
      }
      SDL_GL_MakeCurrent(window, nullptr);
      SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return p;
  }();
  return probe;
}

// *out stays untouched when the format has no entry. Each `f = {...}` rebuilds the whole struct
// with its default swizzle and flags, so bytesPerPixel, swizzle and decodeDxt have to be set after
// it.
bool FindPixelFormat(D3DFORMAT format, bool s3tc, PixelFormat* out) {
  PixelFormat f;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      // With the REV packed types GL reads the pixel as one 32-bit word whose first component,
      // blue, sits in the low bits. That is Direct3D's order: 0x80FF0000 is red 255, alpha 128.
      // For X8R8G8B8 the swizzle makes sampling return 1 whatever the top byte holds.
      f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
      f.bytesPerPixel = 4;
      if (format == D3DFMT_X8R8G8B8) f.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_R5G6B5:
      f = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
      f.bytesPerPixel = 2;
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      f = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      f.bytesPerPixel = 2;
      if (format == D3DFMT_X1R5G5B5) f.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_A4R4G4B4:
      f = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
      f.bytesPerPixel = 2;
      break;
    case D3DFMT_L8:
      f = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      f.bytesPerPixel = 1;
      f.swizzle[1] = GL_RED;
      f.swizzle[2] = GL_RED;
      f.swizzle[3] = GL_ONE;
      break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      if (s3tc) {
        // format, type and bytesPerPixel stay 0 for compressed data, so users must branch on
        // `compressed` before they divide a pitch by bytesPerPixel.
        f.internalFormat = CompressedFormat(format);
        f.compressed = true;
      } else {
        f = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
        f.bytesPerPixel = 4;
        f.decodeDxt = true;
      }
      break;
    default: return false;
  }
  *out = f;
  return true;
}

bool FindDepthFormat(D3DFORMAT format, GLenum* internalFormat, GLenum* attachment) {
  switch (format) {
    case D3DFMT_D16:
      *internalFormat = GL_DEPTH_COMPONENT16;
      *attachment = GL_DEPTH_ATTACHMENT;
      return true;
    case D3DFMT_D24X8:
      *internalFormat = GL_DEPTH_COMPONENT24;
      *attachment = GL_DEPTH_ATTACHMENT;
      return true;
    case D3DFMT_D32:
      *internalFormat = GL_DEPTH_COMPONENT32F;
      *attachment = GL_DEPTH_ATTACHMENT;
      return true;
    case D3DFMT_D24S8:
      *internalFormat = GL_DEPTH24_STENCIL8;
      *attachment = GL_DEPTH_STENCIL_ATTACHMENT;
      return true;
    default: return false;
  }
}

GLuint CreateTexture(ContextState& shared, GLenum target, D3DFORMAT format, UINT width, UINT height, UINT levels,
                     bool s3tc, bool renderTarget) {
  PixelFormat f;
  if (!FindPixelFormat(format, s3tc, &f)) return 0;
  // The swizzle acts on sampling alone, while blending reads the stored pixels, so the storage
  // itself must have no alpha.
  if (renderTarget && format == D3DFMT_X8R8G8B8) f.internalFormat = GL_RGB8;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  BindTexture(shared, target, texture);
  const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
  std::vector<std::uint8_t> zeros;
  for (UINT level = 0; level < levels; ++level) {
    // Sizes halve per level but stop at 1: level 5 of a 64 x 16 texture is 2 x 1, as 16 >> 5 would
    // give 0.
    const UINT w = std::max(1u, width >> level), h = std::max(1u, height >> level);
    for (int face = 0; face < faces; ++face) {
      const GLenum t = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
      if (f.compressed) {
        const UINT size = LevelSize(format, w, h);
        zeros.assign(size, 0);
        glCompressedTexImage2D(t, level, f.internalFormat, w, h, 0, size, zeros.data());
      } else {
        glTexImage2D(t, level, f.internalFormat, w, h, 0, f.format, f.type, nullptr);
      }
    }
  }
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // By default GL expects a mip chain down to 1 x 1 and treats a shorter one as incomplete. With
  // three levels the chain ends at level 2.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  return texture;
}

// `data` points to the first byte of the level, not of the rectangle. Texture 0 and unknown
// formats are skipped without being counted as an upload.
void UploadLevel(ContextState& shared, GLuint texture, GLenum target, GLint level, D3DFORMAT format, UINT levelWidth,
                 UINT levelHeight, const RECT& rect, const std::uint8_t* data, UINT pitch, bool s3tc) {
  PixelFormat f;
  if (!texture || !FindPixelFormat(format, s3tc, &f)) return;
  ++Counts().textureUploads;
  // A cube face can be uploaded to but not bound, so the six consecutive face targets map back to
  // the cube map.
  const GLenum bindTarget = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
                                ? GL_TEXTURE_CUBE_MAP
                                : target;
  BindTexture(shared, bindTarget, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (f.compressed) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glCompressedTexSubImage2D(target, level, 0, 0, levelWidth, levelHeight, f.internalFormat,
                              LevelSize(format, levelWidth, levelHeight), data);
    return;
  }
  if (f.decodeDxt) {
    // Decoded texels lie without gaps, levelWidth to a row, so the row length must be 0 here. The
    // rectangle and pitch play no part in either DXT path.
    std::vector<std::uint32_t> texels(std::size_t(levelWidth) * levelHeight);
    DecodeDxtLevel(format, levelWidth, levelHeight, data, texels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(target, level, 0, 0, levelWidth, levelHeight, f.format, f.type, texels.data());
    return;
  }
  // GL counts the row length in pixels, so the pitch must be a multiple of the pixel size. For
  // R5G6B5 with pitch 128 it is 64, and a rectangle at left 4, top 2 starts at byte 2 * 128 + 4 *
  // 2 = 264.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytesPerPixel);
  const std::uint8_t* start = data + std::size_t(rect.top) * pitch + std::size_t(rect.left) * f.bytesPerPixel;
  glTexSubImage2D(target, level, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, f.format, f.type,
                  start);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLuint CreateRenderbuffer(GLenum internalFormat, UINT width, UINT height) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
  return rb;
}

GLint RenderbufferDepthBits(GLuint renderbuffer) {
  if (renderbuffer == 0) return 0;
  GLint bits = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
  return bits;
}

void DeleteTexture(ContextState& shared, GLuint texture) {
  if (texture) {
    glDeleteTextures(1, &texture);
    ++shared.deletions;
  }
  shared.stateTouched = true;
}

void DeleteRenderbuffer(ContextState& shared, GLuint renderbuffer) {
  if (renderbuffer) {
    glDeleteRenderbuffers(1, &renderbuffer);
    ++shared.deletions;
  }
  shared.stateTouched = true;
}

void DeleteBuffer(ContextState& shared, GLuint buffer) {
  if (buffer) glDeleteBuffers(1, &buffer);
  shared.stateTouched = true;  // the name may come back for another buffer
}

void BindTexture(ContextState& shared, GLenum target, GLuint texture) {
  glBindTexture(target, texture);
  shared.stateTouched = true;
}

// ---- context

bool Context::create(SDL_Window* window) {
  KeepFreedMemory();
  SetContextAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return false;
  // A refused context is deleted here and the members keep their old values, as they are set only
  // after this test.
  if (!HasClipControl()) {
    SDL_GL_DeleteContext(context);
    return false;
  }
  window_ = window;
  context_ = context;
  swapInterval_ = -1;
  // Upper-left origin: row 0 of every framebuffer is the top row; depth runs 0..1.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  shared_ = ContextState{};
  return true;
}

void Context::destroy() {
  if (!context_) return;
  // Nulling both pointers below makes a second call return at once. Deleting GL objects needs the
  // context, so their owners go first.
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  window_ = nullptr;
}

void Context::makeCurrent() {
  if (context_ && SDL_GL_GetCurrentContext() != context_)
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Context::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

// SDL applies the interval to the current context, so makeCurrent has to come before this.
void Context::setSwapInterval(int interval) {
  if (interval == swapInterval_) return;
  swapInterval_ = interval;
  SDL_GL_SetSwapInterval(interval);
}

// ---- framebuffers

void Framebuffers::create(ContextState& shared) {
  // Only the pointer is kept, so the ContextState must live as long as this object is used.
  // drawFbo_ keeps its attachments between calls; the other two get new ones for each operation.
  shared_ = &shared;
  glGenFramebuffers(1, &drawFbo_);
  glGenFramebuffers(1, &readFbo_);
  glGenFramebuffers(1, &copyFbo_);
  bound_ = false;
}

void Framebuffers::destroy() {
  if (drawFbo_) glDeleteFramebuffers(1, &drawFbo_);
  if (readFbo_) glDeleteFramebuffers(1, &readFbo_);
  if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
  drawFbo_ = readFbo_ = copyFbo_ = 0;
  colour_ = depth_ = {};
  bound_ = false;
}

// Leaves `fbo` bound for drawing and reading alike, which the callers build on. An empty
// attachment takes the texture branch with name 0, which detaches the point.
void Framebuffers::attach(GLuint fbo, GLenum point, const Attachment& a) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (a.renderbuffer)
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, a.renderbuffer);
  else
    glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.texture ? a.target : GL_TEXTURE_2D, a.texture, a.level);
}

void Framebuffers::bindTarget(const Attachment& colour, const Attachment& depth) {
  // An unchanged target costs one bind. That bind is still needed, because read() leaves readFbo_
  // bound.
  if (bound_ && deletions_ == shared_->deletions && colour == colour_ && depth == depth_) {
    glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
    return;
  }
  // If depth renderbuffer 7 was deleted and a new one got name 7, depth == depth_ holds although
  // the attachment is not the new buffer. Clearing bound_ forces the depth branch below; colour is
  // attached on this path anyway.
  if (deletions_ != shared_->deletions) bound_ = false;  // attach both again
  deletions_ = shared_->deletions;
  attach(drawFbo_, GL_COLOR_ATTACHMENT0, colour);
  if (!(depth == depth_) || !bound_) {
    // Both points are emptied first: going from D24S8 to D16 sets the depth point alone, and the
    // old stencil would stay attached beside it.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!depth.empty()) attach(drawFbo_, depth.depthAttachment, depth);
  }
  // The draw buffer is stored in the framebuffer. With no colour it must be GL_NONE, as naming an
  // empty attachment makes a GL 3.3 framebuffer incomplete.
  glDrawBuffer(colour.empty() ? GL_NONE : GL_COLOR_ATTACHMENT0);
  colour_ = colour;
  depth_ = depth;
  bound_ = true;
}

// Works on the target last given to bindTarget. glClear obeys the scissor and the write masks, so
// each buffer to be cleared has its mask opened first; a mask left from drawing would hold the
// clear back.
void Framebuffers::clear(const RECT& rect, bool colour, bool depth, bool stencil, D3DCOLOR argb, float z, DWORD s) {
  shared_->stateTouched = true;
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  GLbitfield bits = 0;
  if (colour) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // D3DCOLOR is 0xAARRGGBB: 0x80FF0000 clears to red 1 and alpha 128 / 255, about 0.5.
    glClearColor(((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                 ((argb >> 24) & 255) / 255.0f);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    glDepthMask(GL_TRUE);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (stencil) {
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(s & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  if (bits) glClear(bits);
}

bool Framebuffers::read(const Attachment& source, D3DFORMAT format, const RECT& rect, std::uint8_t* data, UINT pitch) {
  PixelFormat f;
  // Passing true for s3tc makes the DXT formats come out as compressed, so this test refuses them
  // on machines without S3TC too.
  if (source.empty() || !FindPixelFormat(format, true, &f) || f.compressed) return false;
  shared_->stateTouched = true;
  // attach binds readFbo_ as GL_FRAMEBUFFER, so the read buffer, the status check and glReadPixels
  // all refer to it. It is still bound on return.
  attach(readFbo_, GL_COLOR_ATTACHMENT0, source);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch / f.bytesPerPixel);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  std::uint8_t* start = data + std::size_t(rect.top) * pitch + std::size_t(rect.left) * f.bytesPerPixel;
  glReadPixels(rect.left, rect.top, w, h, f.format, f.type, start);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // The unused byte of an X format reads as set, whatever the clears wrote into it.
  if (format == D3DFMT_X8R8G8B8) {
    for (int y = 0; y < h; ++y) {
      auto* row = start + std::size_t(y) * pitch;
      for (int x = 0; x < w; ++x) row[x * 4 + 3] = 0xFF;
    }
  }
  return true;
}

bool Framebuffers::copy(const Attachment& source, const RECT& rect, const Attachment& dest, POINT at) {
  if (source.empty() || dest.empty()) return false;
  shared_->stateTouched = true;
  // Using copyFbo_ leaves the target remembered by bindTarget intact. Both attachments come before
  // the split binding below, since attach binds for reading and drawing at once and would undo it.
  attach(readFbo_, GL_COLOR_ATTACHMENT0, source);
  attach(copyFbo_, GL_COLOR_ATTACHMENT0, dest);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  // Blits obey the scissor, and clear() leaves it on with its last rectangle.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  glBlitFramebuffer(rect.left, rect.top, rect.right, rect.bottom, at.x, at.y, at.x + w, at.y + h, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  return true;
}

void Framebuffers::present(const Attachment& source, const RECT& sourceRect, int /*windowWidth*/, int windowHeight,
                           const RECT& dst, bool clearFirst) {
  shared_->stateTouched = true;
  attach(readFbo_, GL_COLOR_ATTACHMENT0, source);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (clearFirst) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const bool sameSize = (dst.right - dst.left) == (sourceRect.right - sourceRect.left) &&
                        (dst.bottom - dst.top) == (sourceRect.bottom - sourceRect.top);
  // The window's framebuffer counts rows from the bottom, so y is mirrored and the blit flips the
  // image. In a window 600 high, a dst from 0 to 480 becomes y 600 down to 120, with source row 0
  // at the top. Only a change of size needs filtering.
  glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, dst.left,
                    windowHeight - dst.top, dst.right, windowHeight - dst.bottom, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
}

}  // namespace d3d8::gl
