// The test hooks and the layer's diagnostics.
#include "platform/d3d8/internal/hooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"
#include "platform/win32/winbase.h"

namespace d3d8 {

// Gives the tests a back door into the Direct3D layer. The d3d8test functions write switches, an
// adapter override and planned failures into one process-wide HookState; the layer reads it, and
// each method that opens with Enter passes through EnterCall when logging is on or failures are
// queued. The read-back functions go the other way: they turn a public interface pointer into the
// layer's own object, refuse it if it has no device, and copy pixels out of the CPU copy or
// straight from GL.
HookState& Hooks() {
  static HookState state;
  return state;
}

// Ends the recursion of the template in hooks.h and serves calls without arguments, which are
// logged as a name with empty brackets.
std::string FormatArgs() { return {}; }

// The call is logged before any failure is looked up, so a call that fails is in the log too. Only
// the first entry with a matching name counts. With count 2 and skip 1, call 1 passes, calls 2 and
// 3 fail, and call 4 passes because the entry is gone.
HRESULT EnterCall(const char* name, const std::string& args) {
  HookState& h = Hooks();
  if (h.logging) h.log.push_back(std::string(name) + "(" + args + ")");
  for (auto it = h.failures.begin(); it != h.failures.end(); ++it) {
    if (it->call != name) continue;
    // A skipped call returns at once, so a later entry for the same name neither fails it nor has
    // its own skip lowered.
    if (it->skip > 0) {
      --it->skip;
      return S_OK;
    }
    // Copied out first, because erasing the entry destroys it. A count of 0 or less is not counted
    // down, so such a failure stays until the list is cleared.
    const HRESULT result = it->result;
    if (it->count > 0 && --it->count == 0) h.failures.erase(it);
    return result;
  }
  return S_OK;
}

void DebugPrint(const std::string& line) { OutputDebugStringA((line + "\n").c_str()); }

namespace {

std::uint32_t ToArgb(D3DFORMAT format, const std::uint8_t* p) {
  // Widens by repeating the top bits in the low ones, so full scale stays full scale: 5-bit 31
  // gives 248 | 7 = 255, and 6-bit 32 gives 128 | 2 = 130.
  auto wide = [](unsigned v, int bits) { return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4); };
  switch (format) {
    case D3DFMT_A8R8G8B8: return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
    case D3DFMT_X8R8G8B8: return p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u;
    case D3DFMT_R5G6B5: {
      const unsigned v = p[0] | (p[1] << 8);
      return 0xFF000000u | (wide(v >> 11, 5) << 16) | (wide((v >> 5) & 63, 6) << 8) | wide(v & 31, 5);
    }
    // ReadRenderTarget lets only render target formats through, and the cases above cover those.
    default: return 0;
  }
}

}  // namespace
}  // namespace d3d8

namespace d3d8test {

using d3d8::Hooks;

void SetAdapterOverride(std::optional<AdapterOverride> adapter) { Hooks().adapter = std::move(adapter); }

// Entries for one call name queue up: the second takes over once the first has used up its count.
void InjectFailure(const std::string& call, HRESULT result, int count, int skip) {
  Hooks().failures.push_back({call, result, count, skip});
}
void ClearFailures() { Hooks().failures.clear(); }

void ForceNoDxt(bool on) { Hooks().noDxt = on; }
void ForceNoHardwareTnl(bool on) { Hooks().noHardwareTnl = on; }
void ForceNoS3tc(bool on) { Hooks().noS3tc = on; }

void EnableCallLog(bool on) { Hooks().logging = on; }
// This is the live log, not a copy: it grows with later calls, and ClearCallLog and ResetAll empty
// it.
const std::vector<std::string>& CallLog() { return Hooks().log; }
void ClearCallLog() { Hooks().log.clear(); }

void LoseDevice(IDirect3DDevice8* device, int lostAnswers) {
  if (auto* d = d3d8::DeviceOf(device)) d->loseDevice(lostAnswers);
}

// Fails without touching the outputs if the surface has no device, is locked, has another format
// or cannot be synced.
bool ReadRenderTarget(IDirect3DSurface8* surface, std::vector<std::uint32_t>& pixels, UINT& width, UINT& height) {
  d3d8::SurfaceImpl* s = d3d8::SurfaceOf(surface);
  if (!s || !s->device() || !d3d8::IsRenderTargetFormat(s->format()) || s->locked()) return false;
  // Rendering leaves the CPU copy stale, and the loop below reads only that copy.
  if (!s->syncFromGl()) return false;
  width = s->width();
  height = s->height();
  pixels.resize(std::size_t(width) * height);
  const UINT bpp = d3d8::FindFormat(s->format())->bytesPerPixel;
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x)
      pixels[std::size_t(y) * width + x] = d3d8::ToArgb(s->format(), s->bits() + y * s->pitch() + x * bpp);
  return true;
}

bool ReadBackBuffer(IDirect3DDevice8* device, std::vector<std::uint32_t>& pixels, UINT& width, UINT& height) {
  auto* d = d3d8::DeviceOf(device);
  return d && d->backBuffer() && ReadRenderTarget(d->backBuffer(), pixels, width, height);
}

int DepthBits(IDirect3DSurface8* surface) {
  d3d8::SurfaceImpl* s = d3d8::SurfaceOf(surface);
  if (!s || !s->device() || !d3d8::IsDepthFormat(s->format())) return 0;
  // The renderbuffer name means something only in the device's own context, so that has to be
  // current for the query.
  s->device()->makeCurrent();
  return d3d8::gl::RenderbufferDepthBits(s->attachment().renderbuffer);
}

RECT LastPresentRect(IDirect3DDevice8* device) {
  auto* d = d3d8::DeviceOf(device);
  return d ? d->lastPresent() : RECT{};
}

namespace {

bool ReadLevel(IDirect3DBaseTexture8* texture, UINT face, UINT level, bool raw, std::vector<std::uint8_t>& out) {
  d3d8::TextureStorage* t = d3d8::StorageOf(texture);
  if (!t || !t->device() || level >= t->levels() || face >= (t->cube() ? 6u : 1u)) return false;
  // Must come before uploadedCompressed() is read: this call uploads a texture that is not
  // resident, and the upload decides whether it went up compressed.
  const GLuint name = t->glName();
  if (!name) return false;
  d3d8::gl::PixelFormat f;
  if (!d3d8::gl::FindPixelFormat(t->format(), t->uploadedCompressed(), &f)) return false;
  const d3d8::SurfaceImpl* s = t->surface(face, level);
  d3d8::gl::BindTexture(t->device()->glShared(), t->glTarget(), name);
  // Rows are packed without padding to match the buffer sizes below. With an alignment of 4, a row
  // of three 16-bit texels would take 8 bytes instead of 6 and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (raw) {
    // Raw bytes exist only where GL holds the texels in the format's own plain layout, not as
    // blocks or as decoded DXT.
    if (f.compressed || f.decodeDxt) return false;
    out.resize(std::size_t(s->width()) * s->height() * f.bytesPerPixel);
    glGetTexImage(t->glFaceTarget(face), GLint(level), f.format, f.type, out.data());
  } else {
    out.resize(std::size_t(s->width()) * s->height() * 4);
    // This format and type pair yields 32-bit words of the form 0xAARRGGBB, which
    // ReadTextureLevelTexels copies unchanged.
    glGetTexImage(t->glFaceTarget(face), GLint(level), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, out.data());
  }
  return glGetError() == GL_NO_ERROR;
}

}  // namespace

bool ReadTextureLevelRaw(IDirect3DBaseTexture8* texture, UINT face, UINT level, std::vector<std::uint8_t>& bytes) {
  return ReadLevel(texture, face, level, true, bytes);
}

bool ReadTextureLevelTexels(IDirect3DBaseTexture8* texture, UINT face, UINT level, std::vector<std::uint32_t>& texels) {
  std::vector<std::uint8_t> bytes;
  if (!ReadLevel(texture, face, level, false, bytes)) return false;
  texels.resize(bytes.size() / 4);
  std::memcpy(texels.data(), bytes.data(), bytes.size());
  return true;
}

bool IsUploadedCompressed(IDirect3DBaseTexture8* texture) {
  d3d8::TextureStorage* t = d3d8::StorageOf(texture);
  return t && t->glName() && t->uploadedCompressed();
}

std::size_t ProgramCount(IDirect3DDevice8* device) {
  auto* d = d3d8::DeviceOf(device);
  return d ? d->programCount() : 0;
}

std::size_t LiveObjectCount() { return Hooks().liveObjects; }

std::uint64_t BufferUploadBytes() { return d3d8::gl::Counts().bufferUploadBytes; }

CallCounts Counts() { return d3d8::gl::Counts(); }

void SetWindowResolver(std::function<SDL_Window*(HWND)> resolver) { Hooks().resolver = std::move(resolver); }

// liveObjects is left alone: objects still alive lower it when they are destroyed, so zeroing it
// here would make it wrap below zero.
void ResetAll() {
  auto& h = Hooks();
  h.adapter.reset();
  h.failures.clear();
  h.noDxt = h.noHardwareTnl = h.noS3tc = false;
  h.logging = false;
  h.log.clear();
  h.resolver = nullptr;
}

}  // namespace d3d8test
