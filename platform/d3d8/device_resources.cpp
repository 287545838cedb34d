// The resource creators of the device.
#include <type_traits>

#include "platform/d3d8/internal/device.h"
#include "platform/d3d8/internal/direct3d.h"
#include "platform/d3d8/internal/formats.h"

namespace d3d8 {
namespace {

// Usage bits a texture may carry. createTexture() refuses a call with any other bit, so a
// depth-stencil usage fails there.
constexpr DWORD kTextureUsages = D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC;
// Shared by vertex and index buffers: both creators refuse a call with a bit outside this mask.
constexpr DWORD kBufferUsages = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                                D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;

bool ValidPool(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM; }

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** texture) {
  D3D8_ENTER("CreateTexture", width, height, levels, usage, format, pool);
  // The out pointer is tested first and then cleared, so each later failure leaves the caller with
  // null instead of a stale pointer.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // Zero sizes stop here, so FullMipCount() is only asked about real dimensions.
  if (width == 0 || height == 0 || width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight)
    return D3DERR_INVALIDCALL;
  return createTexture<TextureImpl>(D3DRTYPE_TEXTURE, width, height, levels, usage, format, pool, texture);
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture8** texture) {
  D3D8_ENTER("CreateCubeTexture", edge, levels, usage, format, pool);
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (edge == 0 || edge > caps_.MaxTextureWidth) return D3DERR_INVALIDCALL;
  // The edge is passed as both width and height, which lets cube maps share the checks and the mip
  // count of flat textures.
  return createTexture<CubeTextureImpl>(D3DRTYPE_CUBETEXTURE, edge, edge, levels, usage, format, pool, texture);
}

// Either kind of texture once its size is checked: usage, pool, format and levels, then its storage.
template <class Texture, class Interface>
HRESULT Device::createTexture(D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, Interface** texture) {
  if ((usage & ~kTextureUsages) || !ValidPool(pool)) return D3DERR_INVALIDCALL;
  // A render target may only live in the default pool; the managed and system memory pools are
  // refused for it.
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // Only the render target bit is passed on, so asking for D3DUSAGE_DYNAMIC doesn't change the
  // answer about the format.
  if (!d3d_->formatSupported(format, usage & D3DUSAGE_RENDERTARGET, type)) return D3DERR_INVALIDCALL;
  // Zero levels passes this test and becomes the full chain at construction. If the full count is
  // 9, then 0 gives 9, 3 stays 3 and 10 fails.
  const UINT full = FullMipCount(width, height);
  if (levels > full) return D3DERR_INVALIDCALL;
  context_.makeCurrent();
  Texture* t;
  // The cube constructor takes one edge where the flat one takes width and height. The branch that
  // doesn't match is discarded at compile time; a plain if would have to compile both calls for
  // both classes.
  if constexpr (std::is_same_v<Texture, CubeTextureImpl>)
    t = new Texture(this, format, width, levels ? levels : full, usage, pool);
  else
    t = new Texture(this, format, width, height, levels ? levels : full, usage, pool);
  // A texture without storage is given up through its reference count, and the caller's pointer is
  // still null because it is assigned only after this test.
  if (!t->storage().create()) {
    t->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *texture = t;
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer) {
  D3D8_ENTER("CreateVertexBuffer", length, usage, fvf, pool);
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The fvf goes to the object as given. Draws take their vertex layout from the value set with
  // SetVertexShader, not from the buffer.
  if (length == 0 || (usage & ~kBufferUsages) || !ValidPool(pool)) return D3DERR_INVALIDCALL;
  *buffer = new VertexBufferImpl(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer8** buffer) {
  D3D8_ENTER("CreateIndexBuffer", length, usage, format, pool);
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || (usage & ~kBufferUsages) || !ValidPool(pool)) return D3DERR_INVALIDCALL;
  // drawSources() counts two bytes for each index that isn't D3DFMT_INDEX32, so no other format
  // may get into a buffer.
  if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  *buffer = new IndexBufferImpl(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                   BOOL lockable, IDirect3DSurface8** surface) {
  D3D8_ENTER("CreateRenderTarget", width, height, format, multiSample, lockable);
  return createTargetSurface(SurfaceKind::RenderTarget, width, height, format, multiSample, lockable != FALSE, surface);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          IDirect3DSurface8** surface) {
  D3D8_ENTER("CreateDepthStencilSurface", width, height, format, multiSample);
  return createTargetSurface(SurfaceKind::DepthStencil, width, height, format, multiSample, false, surface);
}

// A render target or depth-stencil surface of its own, with its GL storage.
HRESULT Device::createTargetSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multiSample, bool lockable, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // The limit here is a fixed 16384 rather than the texture caps, and multisampling isn't offered:
  // only D3DMULTISAMPLE_NONE passes.
  if (width == 0 || height == 0 || width > 16384 || height > 16384 || multiSample != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  // One usage value serves both the format check and the finished surface, so the two can't
  // disagree.
  const DWORD usage = kind == SurfaceKind::RenderTarget ? D3DUSAGE_RENDERTARGET : D3DUSAGE_DEPTHSTENCIL;
  if (!d3d_->formatSupported(format, usage, D3DRTYPE_SURFACE)) return D3DERR_INVALIDCALL;
  context_.makeCurrent();
  auto* s = new SurfaceImpl(this, kind, format, width, height, usage, D3DPOOL_DEFAULT, lockable);
  if (!s->createGl()) {
    s->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) {
  D3D8_ENTER("CreateImageSurface", width, height, format);
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  // Usage 0 asks about the format as a plain surface. The result is lockable and lives in system
  // memory, so no context is made current here.
  if (!d3d_->formatSupported(format, 0, D3DRTYPE_SURFACE)) return D3DERR_INVALIDCALL;
  *surface = new SurfaceImpl(this, SurfaceKind::Image, format, width, height, 0, D3DPOOL_SYSTEMMEM, true);
  return D3D_OK;
}

}  // namespace d3d8
