// The object model behind the interfaces: reference counting, resources with
// their CPU copies, and the link between a resource and its device.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/internal/hooks.h"
#include "platform/win32/com_object.h"

namespace d3d8 {

class Device;

// Counts every object of the layer, for the leak checks of the tests.
struct LiveCount {
  LiveCount() { ++Hooks().liveObjects; }
  LiveCount(const LiveCount&) = delete;
  ~LiveCount() { --Hooks().liveObjects; }
};

// Every object answers only IUnknown; the device's own references (bindings,
// an owned back buffer) are the layer's count of the platform's one object
// rule, so a released texture still bound to a stage reads 0.
template <class Interface>
class ComObject : public platform::ComObject<ComObject<Interface>, Interface> {
 public:
  using Row = platform::InterfaceRow<ComObject>;
  static std::span<const Row> Interfaces() {
    static constexpr Row kRows[] = {ComObject::template Offer<Interface>(IID_IUnknown)};
    return kRows;
  }

 protected:
  using platform::ComObject<ComObject<Interface>, Interface>::ComObject;

 private:
  LiveCount live_;
};

// What a device knows of every resource it created: for the Reset rule, the
// leak report and for dropping GL objects when the device goes first.
class Tracked {
 public:
  virtual ~Tracked() = default;
  virtual std::string describe() const = 0;
  virtual D3DPOOL trackedPool() const = 0;
  virtual ULONG trackedRefs() const = 0;
  virtual void deviceGone() = 0;
  virtual void evictManaged() {}
  Tracked* prevTracked = nullptr;
  Tracked* nextTracked = nullptr;
};

class TextureStorage;
class TextureHolder;

enum class SurfaceKind { Image, RenderTarget, DepthStencil, Level };

class SurfaceImpl : public ComObject<IDirect3DSurface8>, public Tracked {
 public:
  // A standalone surface (image, render target, depth-stencil).
  SurfaceImpl(Device* device, SurfaceKind kind, D3DFORMAT format, UINT width, UINT height, DWORD usage, D3DPOOL pool,
              bool lockable);
  // Level `level` of face `face` of a texture.
  SurfaceImpl(TextureStorage* container, UINT face, UINT level, UINT width, UINT height);
  ~SurfaceImpl() override;
  bool createGl();  // standalone render targets and depth-stencil surfaces

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  std::string describe() const override;
  D3DPOOL trackedPool() const override { return pool_; }
  ULONG trackedRefs() const override { return publicRefs(); }
  void deviceGone() override;

  Device* device() const { return device_; }
  SurfaceKind kind() const { return kind_; }
  D3DFORMAT format() const { return format_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  UINT pitch() const { return pitch_; }
  std::uint8_t* bits() { return cpu_.data(); }
  bool locked() const { return locked_; }
  TextureStorage* container() const { return container_; }
  bool isRenderTarget() const { return (usage_ & D3DUSAGE_RENDERTARGET) != 0; }
  bool isDepthStencil() const { return kind_ == SurfaceKind::DepthStencil; }
  void setLockable(bool lockable) { lockable_ = lockable; }

  // The GL side of the surface as a framebuffer attachment (empty for CPU-only surfaces).
  gl::Attachment attachment() const;
  // Rendering changed the GL copy: the CPU copy is stale until read back.
  void markRendered();
  // Brings the CPU copy up to date with what was rendered.
  bool syncFromGl();
  // Sends a rectangle of the CPU copy to GL.
  void uploadRect(const RECT& rect);

 private:
  Device* device_;
  SurfaceKind kind_;
  TextureStorage* container_ = nullptr;
  UINT face_ = 0, level_ = 0;
  D3DFORMAT format_;
  UINT width_, height_;
  DWORD usage_;
  D3DPOOL pool_;
  bool lockable_;
  std::vector<std::uint8_t> cpu_;
  UINT pitch_ = 0;
  bool glNewer_ = false;
  bool locked_ = false;
  RECT lockRect_{};
  DWORD lockFlags_ = 0;
  GLuint glTexture_ = 0;
  GLuint glRenderbuffer_ = 0;
  GLenum depthAttachment_ = GL_DEPTH_ATTACHMENT;
};

// Levels (and faces) of a texture with their CPU copies, and the GL texture
// made from them. Managed textures may lose the GL texture (discarded) and get
// it back from the CPU copies when next used.
class TextureStorage {
 public:
  TextureStorage(Device* device, IDirect3DBaseTexture8* owner, TextureHolder* holder, bool cube, D3DFORMAT format,
                 UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool);
  ~TextureStorage();
  bool create();

  Device* device() const { return device_; }
  IDirect3DBaseTexture8* owner() const { return owner_; }
  TextureHolder* holder() const { return holder_; }
  bool cube() const { return cube_; }
  D3DFORMAT format() const { return format_; }
  UINT width() const { return width_; }
  UINT height() const { return height_; }
  UINT levels() const { return levels_; }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  SurfaceImpl* surface(UINT face, UINT level) const { return surfaces_[face * levels_ + level].get(); }
  HRESULT levelDesc(UINT level, D3DSURFACE_DESC* desc) const;
  std::string describe(const char* kind) const;

  bool hasGl() const { return pool_ != D3DPOOL_SYSTEMMEM; }
  // The GL texture, made resident (and filled from the CPU copies) when it was not.
  GLuint glName();
  GLuint glNameIfResident() const { return gl_; }
  GLenum glTarget() const { return cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
  GLenum glFaceTarget(UINT face) const { return cube_ ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D; }
  bool uploadedCompressed() const { return uploadedCompressed_; }
  void uploadLevel(UINT face, UINT level, const RECT& rect);
  void evict();
  void deviceGone();
  DWORD priority = 0;
  DWORD lod = 0;

 private:
  Device* device_;
  IDirect3DBaseTexture8* owner_;
  TextureHolder* holder_;
  bool cube_;
  D3DFORMAT format_;
  UINT width_, height_, levels_;
  DWORD usage_;
  D3DPOOL pool_;
  std::vector<std::unique_ptr<SurfaceImpl>> surfaces_;
  GLuint gl_ = 0;
  bool uploadedCompressed_ = false;
};

// Lets the device reach the storage behind either texture interface.
class TextureHolder {
 public:
  virtual ~TextureHolder() = default;
  virtual TextureStorage& storage() = 0;
  // What the texture's levels count with.
  virtual platform::ComLifetime* lifetime() = 0;
  virtual void holderAddRef() = 0;
  virtual void holderRelease() = 0;
};
TextureStorage* StorageOf(IDirect3DBaseTexture8* texture);

// What a texture and a cube texture share; each class keeps only its own methods.
template <class Interface, D3DRESOURCETYPE Type>
class TextureResource : public ComObject<Interface>, public Tracked, public TextureHolder {
 public:
  TextureResource(Device* device, D3DFORMAT format, UINT width, UINT height, UINT levels, DWORD usage, D3DPOOL pool);
  ~TextureResource() override;
  TextureStorage& storage() override { return storage_; }
  platform::ComLifetime* lifetime() override { return this; }
  void holderAddRef() override { this->internalAddRef(); }
  void holderRelease() override { this->internalRelease(); }

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override { return storage_.priority; }
  void PreLoad() override { storage_.glName(); }
  D3DRESOURCETYPE GetType() override { return Type; }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return storage_.lod; }
  DWORD GetLevelCount() override { return storage_.levels(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override { return storage_.levelDesc(level, desc); }

  std::string describe() const override;
  D3DPOOL trackedPool() const override { return storage_.pool(); }
  ULONG trackedRefs() const override { return this->publicRefs(); }
  void deviceGone() override { storage_.deviceGone(); }
  void evictManaged() override { storage_.evict(); }

 protected:
  TextureStorage storage_;
};

class TextureImpl final : public TextureResource<IDirect3DTexture8, D3DRTYPE_TEXTURE> {
 public:
  using TextureResource::TextureResource;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT* rect) override;
};

class CubeTextureImpl final : public TextureResource<IDirect3DCubeTexture8, D3DRTYPE_CUBETEXTURE> {
 public:
  CubeTextureImpl(Device* device, D3DFORMAT format, UINT edge, UINT levels, DWORD usage, D3DPOOL pool)
      : TextureResource(device, format, edge, edge, levels, usage, pool) {}
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) override;
};

// The bytes of a vertex or index buffer and the GL buffer they go to; the GL
// copy is brought up to date when a draw needs it.
class BufferStorage {
 public:
  BufferStorage(Device* device, UINT length, DWORD usage, D3DPOOL pool);
  ~BufferStorage();
  HRESULT lock(UINT offset, UINT size, BYTE** data, DWORD flags);
  HRESULT unlock();
  // The GL buffer with every written byte sent; 0 for system-memory buffers.
  GLuint glName();
  const std::uint8_t* bytes() const { return cpu_.data(); }
  UINT length() const { return UINT(cpu_.size()); }
  DWORD usage() const { return usage_; }
  D3DPOOL pool() const { return pool_; }
  Device* device() const { return device_; }
  void deviceGone();
  DWORD priority = 0;

 private:
  Device* device_;
  std::vector<std::uint8_t> cpu_;
  DWORD usage_;
  D3DPOOL pool_;
  int locks_ = 0;
  UINT dirtyBegin_ = 0, dirtyEnd_ = 0;
  bool orphan_ = false;
  GLuint gl_ = 0;
};

// What a vertex and an index buffer share; each class keeps only its own methods.
template <class Interface, D3DRESOURCETYPE Type>
class BufferResource : public ComObject<Interface>, public Tracked {
 public:
  BufferResource(Device* device, UINT length, DWORD usage, D3DPOOL pool);
  ~BufferResource() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD SetPriority(DWORD priority) override;
  DWORD GetPriority() override { return storage_.priority; }
  void PreLoad() override {}
  D3DRESOURCETYPE GetType() override { return Type; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;

  std::string describe() const override;
  D3DPOOL trackedPool() const override { return storage_.pool(); }
  ULONG trackedRefs() const override { return this->publicRefs(); }
  void deviceGone() override { storage_.deviceGone(); }
  BufferStorage& storage() { return storage_; }

 protected:
  BufferStorage storage_;
};

class VertexBufferImpl final : public BufferResource<IDirect3DVertexBuffer8, D3DRTYPE_VERTEXBUFFER> {
 public:
  VertexBufferImpl(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
      : BufferResource(device, length, usage, pool), fvf_(fvf) {}
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  DWORD fvf() const { return fvf_; }

 private:
  DWORD fvf_;
};

class IndexBufferImpl final : public BufferResource<IDirect3DIndexBuffer8, D3DRTYPE_INDEXBUFFER> {
 public:
  IndexBufferImpl(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : BufferResource(device, length, usage, pool), format_(format) {}
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  D3DFORMAT format() const { return format_; }

 private:
  D3DFORMAT format_;
};

// Answers a resource's GetDevice: the device with a reference added.
HRESULT AnswerDevice(Device* device, IDirect3DDevice8** out);

// Answers a getter: the value, or an invalid call when there is nowhere to write it.
template <class T>
HRESULT Answer(T* out, const T& value) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = value;
  return D3D_OK;
}

SurfaceImpl* SurfaceOf(IDirect3DSurface8* surface);

}  // namespace d3d8
