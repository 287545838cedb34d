/*
 * Makes, reads, writes and destroys the engine objects behind debug text, textures, cameras and
 * texture dictionaries. Creating and reading calls refuse a full handle, so a held object is not
 * overwritten by them, and destroying leaves the handle empty. Dictionary file calls open a
 * stream, pass it to the stream version and close it again. The image search path and the current
 * dictionary belong to the engine, not to a handle, so changing them affects later calls
 * elsewhere.
 */
#include "handles/engine_handles.h"

#include "engine/core/image/charset.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/stream.h"

namespace {

// Opens the file for read, which finds its chunk, and closes it again.
template <typename Read>
bool ReadFileChunk(const char* path, Read read) {
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path);
  if (stream == nullptr) return false;
  const bool ok = read(stream);
  // Closed whether or not the read worked, so read must not keep the stream.
  CloseStream(stream, nullptr);
  return ok;
}

bool FindBody(BinaryStream* stream, std::uint32_t type, std::uint32_t* length) {
  std::uint32_t version = 0;
  // A chunk of length 0 is refused like a missing one; the version is not passed on.
  return FindChunk(stream, type, length, &version) && *length != 0;
}

}  // namespace

// Debug text ---------------------------------------------------------------------------------

int DebugTextHandle::create(const RGBA* foreground, const RGBA* background) {
  if (isValid()) return 1;
  static constexpr RGBA kWhite{255, 255, 255, 255};
  static constexpr RGBA kClearBlue{0, 0, 128, 0};
  // Each colour falls back on its own, so a caller may give one and leave the other null.
  object_ = CreateDebugCharset(foreground != nullptr ? foreground : &kWhite,
                               background != nullptr ? background : &kClearBlue);
  return isValid() ? 0 : -1;
}

int DebugTextHandle::destroy() {
  if (!isValid()) return 1;
  DestroyDebugCharset(charset());
  object_ = nullptr;
  return 0;
}

Raster* DebugTextHandle::print(const char* text, std::int32_t x, std::int32_t y) const {
  return PrintDebugText(charset(), text, x, y);
}

// Textures -----------------------------------------------------------------------------------

TextureHandle& TextureHandle::operator=(TextureHandle&& other) noexcept {
  // Without this test, assigning a handle to itself would release its texture and end up empty.
  if (this != &other) {
    release();
    texture_ = other.texture_;
    other.texture_ = nullptr;
  }
  return *this;
}

int TextureHandle::read(const char* name, const char* maskName) {
  if (texture_ != nullptr) return -1;
  texture_ = ReadTexture(name, maskName);
  return texture_ != nullptr ? 0 : -1;
}

int TextureHandle::readFromPath(const char* searchPath, const char* name, const char* maskName) {
  if (texture_ != nullptr) return -1;
  // Reached only with an empty handle, so a refused call leaves the engine's search path alone.
  // Once set, the path stays in force after this call, even when the read fails.
  if (SetImagePath(searchPath) == nullptr) return -1;
  return read(name, maskName);
}

int TextureHandle::release() {
  // Gives back one reference rather than destroying the texture outright.
  if (texture_ != nullptr) ReleaseTexture(texture_);
  texture_ = nullptr;
  return 0;
}

int TextureHandle::setFilter(std::uint32_t mode) {
  // The filter mode fills the low byte and the addressing bits above it are kept: mode 6 turns
  // 0x1102 into 0x1106.
  if (texture_ != nullptr) texture_->filterAddressing = (texture_->filterAddressing & ~0xFFu) | (mode & 0xFF);
  return 0;
}

int TextureHandle::setAddressing(std::uint32_t mode) {
  if (texture_ != nullptr) {
    const std::uint32_t m = mode & 15;
    // The same four bits go into both addressing fields, bits 8 to 11 and 12 to 15, and the filter
    // byte is kept: mode 3 turns 0x1106 into 0x3306.
    texture_->filterAddressing = (texture_->filterAddressing & ~0xFF00u) | (m << 8) | (m << 12);
  }
  return 0;
}

// Cameras ------------------------------------------------------------------------------------

int CameraHandle::create() {
  if (isValid()) return 1;
  Camera* camera = CreateCamera();
  if (camera == nullptr) return -1;
  Frame* frame = CreateFrame();
  // Either failure undoes what was made so far. object_ is set only after both steps succeed, so
  // the handle never holds a camera without a frame.
  if (frame == nullptr || SetCameraFrame(camera, frame) == nullptr) {
    if (frame != nullptr) DestroyFrame(frame);
    DestroyCamera(camera);
    return -1;
  }
  object_ = camera;
  return 0;
}

int CameraHandle::destroy() {
  Camera* held = camera();
  if (held == nullptr) return 0;
  if (Frame* f = GetCameraFrame(held)) {
    // Detached first, so the camera does not point at a destroyed frame.
    SetCameraFrame(held, nullptr);
    DestroyFrame(f);
  }
  // Each pointer is cleared before its raster goes, so nothing ever sees a
  // camera holding a destroyed raster.
  if (Raster* z = held->zBuffer) {
    held->zBuffer = nullptr;
    DestroyRaster(z);
  }
  if (Raster* fb = held->frameBuffer) {
    held->frameBuffer = nullptr;
    DestroyRaster(fb);
  }
  DestroyCamera(held);
  object_ = nullptr;
  return 0;
}

Camera* CameraHandle::setFarClip(float distance) const {
  // An empty handle gives null, the same answer as a failed engine call.
  return isValid() ? SetCameraFarClipPlane(camera(), distance) : nullptr;
}
Camera* CameraHandle::setNearClip(float distance) const {
  return isValid() ? SetCameraNearClipPlane(camera(), distance) : nullptr;
}

bool CameraHandle::clear(const RGBA* colour, std::int32_t which) const {
  return camera() != nullptr && ClearCamera(camera(), colour, which) != nullptr;
}
bool CameraHandle::beginUpdate() const { return camera() != nullptr && BeginCameraUpdate(camera()) != nullptr; }
bool CameraHandle::endUpdate() const { return camera() != nullptr && EndCameraUpdate(camera()) != nullptr; }

// Texture dictionaries -----------------------------------------------------------------------

int TextureDictionaryHandle::create() {
  if (isValid()) return -1;
  object_ = CreateTextureDictionary();
  return isValid() ? 0 : -1;
}

int TextureDictionaryHandle::readFile(const char* path) {
  if (isValid()) return -1;
  // The result is dropped on purpose: whether the handle was filled covers a failed open, a
  // missing chunk and a failed read alike.
  ReadFileChunk(path, [&](BinaryStream* s) { return readStream(s) == 0; });
  return isValid() ? 0 : -1;
}

int TextureDictionaryHandle::readStream(BinaryStream* stream) {
  if (isValid()) return -1;
  std::uint32_t length = 0;
  if (stream == nullptr || !FindBody(stream, kChunkTextureDictionary, &length)) return -1;
  object_ = ReadTextureDictionary(stream);
  return isValid() ? 0 : -1;
}

int TextureDictionaryHandle::writeFile(const char* path) const {
  if (!isValid()) return -1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamWrite, path);
  if (stream == nullptr) return -1;
  const int result = writeStream(stream);
  // The close stands first in the condition so that it also runs after a failed write. A close
  // that fails makes the whole call fail.
  return CloseStream(stream, nullptr) && result == 0 ? 0 : -1;
}

int TextureDictionaryHandle::writeStream(BinaryStream* stream) const {
  if (!isValid()) return -1;
  return stream != nullptr && WriteTextureDictionary(dictionary(), stream) != nullptr ? 0 : -1;
}

int TextureDictionaryHandle::destroy() {
  if (isValid()) DestroyTextureDictionary(dictionary());
  object_ = nullptr;
  return 0;
}

int TextureDictionaryHandle::makeCurrent() const {
  // An empty handle passes null on, leaving no dictionary current. The null that comes back is
  // then no error, so the call gives 0.
  return SetCurrentTextureDictionary(dictionary()) != nullptr || dictionary() == nullptr ? 0 : -1;
}

TextureDictionaryHandle& TextureDictionaryHandle::current(TextureDictionaryHandle& out) {
  // The old pointer is overwritten, not destroyed, so out should be empty on entry.
  out.object_ = GetCurrentTextureDictionary();
  return out;
}

int TextureDictionaryHandle::moveTexturesTo(const TextureDictionaryHandle& other, bool move) const {
  // An empty handle on either side means there is nothing to move, which counts as success.
  if (!isValid() || !other.isValid()) return 0;
  struct Walk {
    TextureDictionary* to;
    bool move;
  } walk{other.dictionary(), move};
  // The lambda captures nothing so that it can serve as a plain callback; the target and the move
  // flag reach it through walk.
  ForEachTextureInDictionary(
      dictionary(),
      [](Texture* texture, void* data) {
        auto* w = static_cast<Walk*>(data);
        AddTextureToDictionary(w->to, texture);
        // The add carries the old dictionary's reference over, so the one
        // released here is an extra one the caller took; the dictionary's own
        // reference is never dropped.
        if (w->move && texture->refCount > 1) ReleaseTexture(texture);
        return texture;
      },
      &walk);
  return 0;
}
