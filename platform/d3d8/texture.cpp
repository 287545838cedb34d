// Textures and cube textures: levels with CPU copies, and the GL texture made
// from them when first needed (managed ones also after being discarded).
#include <algorithm>
#include <utility>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/formats.h"

namespace d3d8 {

// The cast goes sideways from the interface to TextureHolder, so an object that is not one of
// these textures gives null, as a null pointer does.
TextureStorage* StorageOf(IDirect3DBaseTexture8* texture) {
  auto* holder = texture ? dynamic_cast<TextureHolder*>(texture) : nullptr;
  return holder ? &holder->storage() : nullptr;
}

// Only records the parameters. create must run before any level is used.
TextureStorage::TextureStorage(Device* device, IDirect3DBaseTexture8* owner, TextureHolder* holder, bool cube,
                               D3DFORMAT format, UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool)
    : device_(device),
      owner_(owner),
      holder_(holder),
      cube_(cube),
      format_(format),
      width_(width),
      height_(height),
      levels_(levels),
      usage_(usage),
      pool_(pool) {}

// The level surfaces are destroyed after this body and leave GL alone, since the one texture name
// belongs here.
TextureStorage::~TextureStorage() {
  if (device_ && gl_) gl::DeleteTexture(device_->glShared(), gl_);
}

bool TextureStorage::create() {
  const UINT faces = cube_ ? 6 : 1;
  // Levels are stored face by face: in a cube texture with 4 levels, face 2 level 1 is entry 2 * 4
  // + 1 = 9. Each side halves per level but stops at 1, so level 5 of a 64x16 texture is 2x1.
  for (UINT face = 0; face < faces; ++face)
    for (UINT level = 0; level < levels_; ++level)
      surfaces_.push_back(std::make_unique<SurfaceImpl>(this, face, level, std::max(1u, width_ >> level),
                                                        std::max(1u, height_ >> level)));
  // Render-target textures live in GL from the start; the others when first used.
  if (usage_ & D3DUSAGE_RENDERTARGET) return glName() != 0;
  return true;
}

HRESULT TextureStorage::levelDesc(UINT level, D3DSURFACE_DESC* desc) const {
  if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
  // Face 0 stands for all faces, since create gives every face the same size at a given level.
  const SurfaceImpl* s = surface(0, level);
  *desc = {
      format_,    D3DRTYPE_SURFACE, usage_, pool_, LevelSize(format_, s->width(), s->height()), D3DMULTISAMPLE_NONE,
      s->width(), s->height()};
  return D3D_OK;
}

std::string TextureStorage::describe(const char* kind) const {
  static const char* const kPools[] = {"DEFAULT", "MANAGED", "SYSTEMMEM"};
  // The pool is tested before it indexes the three names; a higher value prints as a question
  // mark.
  return std::string(kind) + " " + std::to_string(width_) + "x" + std::to_string(height_) + " " + FormatName(format_) +
         " " + std::to_string(levels_) + " levels " + (pool_ <= 2 ? kPools[pool_] : "?");
}

// Gives the GL texture, making and filling it on the first call and again after evict. The result
// is 0 when the texture has no GL side, the device is gone or creation failed.
GLuint TextureStorage::glName() {
  if (gl_ || !hasGl() || !device_) return gl_;
  const bool s3tc = device_->s3tc();
  gl_ = gl::CreateTexture(device_->glShared(), glTarget(), format_, width_, height_, levels_, s3tc,
                          (usage_ & D3DUSAGE_RENDERTARGET) != 0);
  // Must be settled before the uploads below, because uploadLevel passes it on with each one.
  uploadedCompressed_ = s3tc && IsCompressed(format_);
  // Render targets are skipped, as their pixels come from drawing. For the rest every level of
  // every face goes up whole, which covers all writes made while no GL texture existed.
  if (gl_ && !(usage_ & D3DUSAGE_RENDERTARGET)) {
    const UINT faces = cube_ ? 6 : 1;
    for (UINT face = 0; face < faces; ++face)
      for (UINT level = 0; level < levels_; ++level) {
        const SurfaceImpl* s = surface(face, level);
        uploadLevel(face, level, RECT{0, 0, LONG(s->width()), LONG(s->height())});
      }
  }
  return gl_;
}

// Without a GL texture this does nothing and loses nothing: the change stays in the CPU copy until
// glName uploads it.
void TextureStorage::uploadLevel(UINT face, UINT level, const RECT& rect) {
  if (!gl_ || !device_) return;
  SurfaceImpl* s = surface(face, level);
  gl::UploadLevel(device_->glShared(), gl_, glFaceTarget(face), GLint(level), format_, s->width(), s->height(), rect,
                  s->bits(), s->pitch(), uploadedCompressed_);
}

// Frees the GL texture of a managed texture only. Its CPU copies remain, and the zeroed name makes
// the next glName call rebuild it from them.
void TextureStorage::evict() {
  if (pool_ != D3DPOOL_MANAGED || !gl_ || !device_) return;
  gl::DeleteTexture(device_->glShared(), gl_);
  gl_ = 0;
}

// The texture must be deleted before device_ is cleared, because the deletion needs the device's
// shared state. The levels hold their own device pointers, so each has to be told as well.
void TextureStorage::deviceGone() {
  if (device_) gl::DeleteTexture(device_->glShared(), gl_);
  gl_ = 0;
  device_ = nullptr;
  for (auto& s : surfaces_) s->deviceGone();
}

// ---- what both kinds share

template <class Interface, D3DRESOURCETYPE Type>
TextureResource<Interface, Type>::TextureResource(Device* device, D3DFORMAT format, UINT width, UINT height,
                                                  UINT levels, DWORD usage, D3DPOOL pool)
    : storage_(device, this, this, Type == D3DRTYPE_CUBETEXTURE, format, width, height, levels, usage, pool) {
  device->track(this);
}

template <class Interface, D3DRESOURCETYPE Type>
TextureResource<Interface, Type>::~TextureResource() {
  // Runs before storage_ is destroyed, so the device stops tracking the texture before its GL name
  // is deleted. After deviceGone there is no device to tell.
  if (storage_.device()) storage_.device()->untrack(this);
}

template <class Interface, D3DRESOURCETYPE Type>
HRESULT TextureResource<Interface, Type>::GetDevice(IDirect3DDevice8** device) {
  return AnswerDevice(storage_.device(), device);
}

// Stores the priority for any pool and returns the previous one.
template <class Interface, D3DRESOURCETYPE Type>
DWORD TextureResource<Interface, Type>::SetPriority(DWORD priority) {
  return std::exchange(storage_.priority, priority);
}

// Only managed textures keep a LOD; others answer 0 and store nothing. The value is held to the
// last level, so 9 on a texture with 4 levels becomes 3. This relies on there being at least one
// level, since 0 - 1 would wrap.
template <class Interface, D3DRESOURCETYPE Type>
DWORD TextureResource<Interface, Type>::SetLOD(DWORD lod) {
  if (storage_.pool() != D3DPOOL_MANAGED) return 0;
  return std::exchange(storage_.lod, std::min(lod, storage_.levels() - 1));
}

template <class Interface, D3DRESOURCETYPE Type>
std::string TextureResource<Interface, Type>::describe() const {
  return storage_.describe(Type == D3DRTYPE_CUBETEXTURE ? "cube texture" : "texture");
}

// The template's members are defined in this source file, so other files can link only to the
// instantiations named here. A further resource type needs its own line.
template class TextureResource<IDirect3DTexture8, D3DRTYPE_TEXTURE>;
template class TextureResource<IDirect3DCubeTexture8, D3DRTYPE_CUBETEXTURE>;

// ---- 2D textures

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  // The result is cleared before the level is tested, so a bad level leaves null and not a stale
  // pointer. On success the caller owns one reference and must release it.
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
  SurfaceImpl* s = storage_.surface(0, level);
  s->AddRef();
  *surface = s;
  return D3D_OK;
}

// The rectangle is in the texels of the chosen level, and each level keeps its own lock, so
// different levels may be locked at once.
HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
  return storage_.surface(0, level)->LockRect(locked, rect, flags);
}

HRESULT TextureImpl::UnlockRect(UINT level) {
  if (level >= storage_.levels()) return D3DERR_INVALIDCALL;
  return storage_.surface(0, level)->UnlockRect();
}

// Nothing has to be recorded, because unlocking a level uploads the rectangle that was locked.
HRESULT TextureImpl::AddDirtyRect(const RECT*) { return D3D_OK; }

// ---- cube textures

HRESULT CubeTextureImpl::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage_.levels()) return D3DERR_INVALIDCALL;
  // The face value serves directly as the index, so create must keep the faces in the order of
  // D3DCUBEMAP_FACES.
  SurfaceImpl* s = storage_.surface(face, level);
  s->AddRef();
  *surface = s;
  return D3D_OK;
}

// Locks one level of one face; the other faces stay free to be locked separately.
HRESULT CubeTextureImpl::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage_.levels()) return D3DERR_INVALIDCALL;
  return storage_.surface(face, level)->LockRect(locked, rect, flags);
}

HRESULT CubeTextureImpl::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= storage_.levels()) return D3DERR_INVALIDCALL;
  return storage_.surface(face, level)->UnlockRect();
}

// As with 2D textures, unlocking already uploads what changed.
HRESULT CubeTextureImpl::AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) { return D3D_OK; }

}  // namespace d3d8
