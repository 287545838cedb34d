// The device: its window and GL context, back buffer and targets, the state
// the fixed-function drawing reads, and the resources it created.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/gl/ff_renderer.h"
#include "platform/d3d8/gl/gl_backend.h"
#include "platform/d3d8/internal/objects.h"

namespace d3d8 {

// Presents a Direct3D 8 device on top of one GL context and one SDL window. What the application
// sets is held in DeviceState, and the arguments of a draw call travel in a DrawCall to the
// private draw methods, which work from both. Resources keep a pointer back to the device and link
// themselves into its list of tracked objects, through which it can reach them at Reset or when it
// goes first. The test hooks use the few public methods that are not part of the interface.
class Direct3D;

// Every state the application sets, as it set it: what drawing reads, and the
// resources bound. Reset brings it back to the defaults.
struct DeviceState : gl::FixedFunctionState {
  // TextureStorage stands behind both flat and cube textures, so one array serves both and cube()
  // tells them apart. A binding counts as an internal reference, not a public one: a texture the
  // application has released can still be bound here while its public count reads 0.
  std::array<TextureStorage*, kD3DMaxTextureStages> textures{};
  // There is room for one vertex stream only, although the interface methods take a stream number.
  VertexBufferImpl* stream = nullptr;
  UINT streamStride = 0;
  IndexBufferImpl* indices = nullptr;
  // In Direct3D 8 this offset arrives with SetIndices rather than with the draw call, so it has to
  // be remembered between draws.
  UINT baseVertexIndex = 0;
  // 0 means that no pixel shader is set; nextPixelShader_ starts at 1, which keeps 0 from being
  // handed out as the first handle.
  DWORD pixelShader = 0;
  // The application picks the palette numbers and they need not be consecutive, hence a map
  // instead of an array.
  std::map<UINT, std::array<PALETTEENTRY, 256>> palettes;
  UINT currentPalette = 0xFFFF;
};

// The parameters of one draw method.
struct DrawCall {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  // Counts primitives, not vertices: 10 triangles need 30 vertices as a list but 12 as a strip.
  UINT primitiveCount = 0;
  bool indexed = false;
  // buffer draws
  UINT startVertex = 0;
  // Counted in indices, not bytes: 6 means byte 12 in a buffer of 16-bit indices and byte 24 with
  // 32-bit ones.
  UINT startIndex = 0;
  // The range of vertices the indices may refer to, before the base vertex is added. With a base
  // of 100, minIndex 4 and numVertices 10, the draw reads vertices 104 to 113.
  UINT minIndex = 0, numVertices = 0;
  // user-pointer draws
  const void* vertexData = nullptr;
  UINT vertexStride = 0;
  const void* indexData = nullptr;
  // Needed for user-pointer draws alone, since a bound index buffer knows its own format.
  D3DFORMAT indexFormat = D3DFMT_INDEX16;
};

class Device final : public ComObject<IDirect3DDevice8> {
 public:
  Device(Direct3D* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour, SDL_Window* window);
  ~Device() override;
  // Separate from the constructor because it can fail and has to report an HRESULT. The parameters
  // are taken by non-const reference, so the caller's structure may be changed.
  HRESULT initialise(D3DPRESENT_PARAMETERS& params);

  // lifecycle
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) override;
  // Resources in D3DPOOL_DEFAULT do not survive a Reset under the Direct3D 8 rules, whereas
  // managed ones do; trackedPool() is how the device tells them apart.
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;

  // resources
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                             IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                    const POINT* destPoints) override;

  // targets, scene, clear
  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;

  // fixed-function state
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT ValidateDevice(DWORD* passes) override;
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  // The byte code comes without a length. Its end is known only from the end token, which is why
  // TranslatePixelShader takes a limit on the tokens it checks.
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  // Both reg and count are in registers of four floats. With reg 2 and count 3, the call covers
  // registers 2 to 4 and reads 48 bytes; the last valid register is kPixelShaderConstants - 1,
  // that is 7.
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT number) override;
  HRESULT GetCurrentTexturePalette(UINT* number) override;

  // streams and drawing
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override;
  // Takes the vertex range before the primitive count and has no start index, unlike
  // DrawIndexedPrimitive; the arguments are nearly all UINT, so a swapped pair compiles without
  // complaint.
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indexData, D3DFORMAT indexFormat, const void* vertexData,
                                 UINT stride) override;

  // for the resources and the test hooks
  void track(Tracked* t);
  // The list is doubly linked through the objects themselves, so one can be taken out without
  // walking the list. An object has to leave it before it is destroyed, or its neighbours keep
  // pointing at it.
  void untrack(Tracked* t);
  bool s3tc() const;
  gl::Framebuffers& framebuffers() { return framebuffers_; }
  // What the users of the device's GL context tell each other; the context is made current.
  gl::ContextState& glShared() {
    // Made current before the state is handed out, so that the caller's next GL calls reach this
    // device. ReadLevel in the test hooks relies on this and does not call makeCurrent() itself.
    context_.makeCurrent();
    return context_.shared();
  }
  void makeCurrent() { context_.makeCurrent(); }
  void loseDevice(int lostAnswers);
  // Adds no reference, unlike GetBackBuffer, whose caller has to release what it receives.
  SurfaceImpl* backBuffer() const { return backBuffer_; }
  // Answers 0 as long as there is no fixed-function renderer.
  std::size_t programCount() const { return ff_ ? ff_->programCount() : 0; }
  // Where the last Present put the back buffer, in the window's pixels.
  const RECT& lastPresent() const { return lastPresent_; }

 private:
  // Saves the back buffer under the name of every shot a scripted run armed.
  void saveScriptShot();
  // The device stays unchanged, but params may be written to, so callers should go on with the
  // structure as it is after the check.
  HRESULT checkPresentParameters(D3DPRESENT_PARAMETERS& params) const;
  HRESULT applyWindowMode(const D3DPRESENT_PARAMETERS& params);
  HRESULT createSwapSurfaces();
  void releaseSwapSurfaces();
  void setTargets(SurfaceImpl* renderTarget, SurfaceImpl* depthStencil);
  void bindTargets();
  // One path for all the kinds of draw a DrawCall can describe; its indexed flag and its user
  // pointers tell them apart.
  HRESULT draw(const DrawCall& call);
  HRESULT drawSources(const DrawCall& call, UINT count, gl::DrawRecord& record);
  void resetState();
  void releaseBindings();
  void growLights(DWORD index);
  HRESULT validateRect(const SurfaceImpl* s, const RECT& r) const;
  // Interface is deduced from the last argument, but Texture appears in no parameter, so each
  // caller has to name it, as in createTexture<TextureImpl>(...).
  template <class Texture, class Interface>
  HRESULT createTexture(D3DRESOURCETYPE type, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Interface** texture);
  HRESULT createTargetSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                              D3DMULTISAMPLE_TYPE multiSample, bool lockable, IDirect3DSurface8** surface);

  Direct3D* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD behaviour_;
  SDL_Window* window_;
  bool holdsWindow_ = false;
  D3DPRESENT_PARAMETERS params_{};
  D3DCAPS8 caps_{};
  // Declared ahead of framebuffers_ and ff_ on purpose of order: members are destroyed last to
  // first, so both of those go while the context object still exists.
  gl::Context context_;
  gl::Framebuffers framebuffers_;
  SurfaceImpl* backBuffer_ = nullptr;
  SurfaceImpl* autoDepth_ = nullptr;
  // Kept apart from backBuffer_ because SetRenderTarget can send drawing to another surface while
  // the back buffer remains the one to present.
  SurfaceImpl* renderTarget_ = nullptr;
  SurfaceImpl* depthStencil_ = nullptr;
  D3DVIEWPORT8 viewport_{};
  DeviceState state_;
  D3DGAMMARAMP gamma_{};
  bool inScene_ = false;
  int lostAnswers_ = 0;
  bool needsReset_ = false;
  bool wasFullScreen_ = false;
  RECT lastPresent_{};
  int presentedW_ = 0, presentedH_ = 0;  // the drawable's size at the last Present
  // Head of the list of tracked resources, null when there are none. The device does not own them
  // through it; their lifetime follows their reference counts.
  Tracked* tracked_ = nullptr;
  gl::DrawDirty drawDirty_;
  DWORD layoutFvf_ = 0xFFFFFFFF;
  gl::VertexLayout layout_;
  std::unique_ptr<gl::FixedFunction> ff_;
  // Owns the translated shaders, keyed by the handle the application holds. The id inside
  // PixelShaderCode is a separate number that goes into the program key.
  std::map<DWORD, std::unique_ptr<gl::PixelShaderCode>> pixelShaders_;
  DWORD nextPixelShader_ = 1;
};

// Leads from the public interface to the implementation; the test hooks check the result for null
// before using it.
Device* DeviceOf(IDirect3DDevice8* device);

}  // namespace d3d8
