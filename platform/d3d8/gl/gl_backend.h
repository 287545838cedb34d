// The OpenGL side of the layer: context, formats, textures, framebuffers,
// clears, read back and present. Rows are top-down everywhere: the context uses
// an upper-left clip origin, so row 0 of every texture and framebuffer is the
// top row, as in Direct3D.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3d8/gl/draw_record.h"

struct SDL_Window;

namespace d3d8::gl {

// What the GL of this machine offers; probed once per process on a hidden window.
struct Probe {
  bool ok = false;
  std::string renderer;
  int maxTextureSize = 0;
  bool s3tc = false;
  float maxAnisotropy = 1.0f;
};
const Probe& ProbeGl();

// How a Direct3D format lives in GL. Compressed formats without S3TC are held
// as decoded RGBA8.
struct PixelFormat {
  GLenum internalFormat = 0;
  GLenum format = 0;
  GLenum type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;
  bool decodeDxt = false;
  UINT bytesPerPixel = 0;  // of the client-side data for plain formats
};
bool FindPixelFormat(D3DFORMAT format, bool s3tc, PixelFormat* out);
bool FindDepthFormat(D3DFORMAT format, GLenum* internalFormat, GLenum* attachment);

// What the users of one GL context tell each other about it.
struct ContextState {
  // Set whenever a clear, upload, read or blit changed masks, scissor, framebuffer or
  // texture bindings behind the drawing code's back, so that it applies its state again.
  bool stateTouched = true;
  // Raised whenever a texture or renderbuffer is deleted: GL may hand its name
  // to the next one made, so an attachment equal by name is no longer known to be the same.
  std::uint32_t deletions = 0;
};

// Texture storage of every level (and face) of a texture, allocated at once.
// Render targets without alpha keep none in GL either, so that blending with
// the destination's alpha reads 1 as Direct3D does.
GLuint CreateTexture(ContextState& shared, GLenum target, D3DFORMAT format, UINT width, UINT height, UINT levels,
                     bool s3tc, bool renderTarget = false);
// Uploads a rectangle of a level from client memory laid out as Direct3D holds it
// (compressed formats: the whole level).
void UploadLevel(ContextState& shared, GLuint texture, GLenum target, GLint level, D3DFORMAT format, UINT levelWidth,
                 UINT levelHeight, const RECT& rect, const std::uint8_t* data, UINT pitch, bool s3tc);
GLuint CreateRenderbuffer(GLenum internalFormat, UINT width, UINT height);
// The depth bits GL gave a renderbuffer (0 for none).
GLint RenderbufferDepthBits(GLuint renderbuffer);
void DeleteTexture(ContextState& shared, GLuint texture);
void DeleteRenderbuffer(ContextState& shared, GLuint renderbuffer);
void DeleteBuffer(ContextState& shared, GLuint buffer);
// Binds a texture for reading or writing it outside drawing.
void BindTexture(ContextState& shared, GLenum target, GLuint texture);

// A GL 3.3 core context on an SDL window.
class Context {
 public:
  bool create(SDL_Window* window);
  void destroy();
  void makeCurrent();
  void swap();
  void setSwapInterval(int interval);
  SDL_Window* window() const { return window_; }
  bool valid() const { return context_ != nullptr; }
  ContextState& shared() { return shared_; }

 private:
  ContextState shared_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int swapInterval_ = -1;
};

// Framebuffers and the operations on them that need no drawing state.
class Framebuffers {
 public:
  void create(ContextState& shared);
  void destroy();
  // Makes (colour, depth) the target of drawing and clears.
  void bindTarget(const Attachment& colour, const Attachment& depth);
  void clear(const RECT& rect, bool colour, bool depth, bool stencil, D3DCOLOR argb, float z, DWORD s);
  // Reads a rectangle of an attachment into Direct3D-layout memory.
  bool read(const Attachment& source, D3DFORMAT format, const RECT& rect, std::uint8_t* data, UINT pitch);
  // Copies a rectangle between two colour attachments of one format, on the GL side.
  bool copy(const Attachment& source, const RECT& rect, const Attachment& dest, POINT at);
  // Blits a colour attachment to the window's framebuffer, turning rows upright.
  // The source rectangle into `dest` of the window's framebuffer (window
  // pixels, top-down); `clearFirst` blacks out the rest of the window.
  void present(const Attachment& source, const RECT& sourceRect, int windowWidth, int windowHeight, const RECT& dest,
               bool clearFirst);

 private:
  void attach(GLuint fbo, GLenum point, const Attachment& a);
  ContextState* shared_ = nullptr;
  GLuint drawFbo_ = 0;
  GLuint readFbo_ = 0;
  GLuint copyFbo_ = 0;
  Attachment colour_, depth_;
  bool bound_ = false;
  std::uint32_t deletions_ = 0;
};

}  // namespace d3d8::gl
