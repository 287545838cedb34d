// The engine's render states through the deferred cache, on the real layer:
// round trips, what reaches the device and when, and a forced device reset.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

namespace {

// Builds the exact text the call log uses, so that calls can be compared as strings: decimal
// numbers and no space after the comma. Fog enable, state 28, set to 1 gives
// "SetRenderState(28,1)", and 0xFFFFFFFF is written as 4294967295.
std::string RenderStateCall(DWORD state, DWORD value) {
  std::string s = "SetRenderState(";
  s += std::to_string(state);
  s += ',';
  s += std::to_string(value);
  s += ')';
  return s;
}

// As above with the stage in front: border colour 4 on stage 0 is "SetTextureStageState(0,15,4)".
std::string StageStateCall(DWORD stage, DWORD type, DWORD value) {
  std::string s = "SetTextureStageState(";
  s += std::to_string(stage);
  s += ',';
  s += std::to_string(type);
  s += ',';
  s += std::to_string(value);
  s += ')';
  return s;
}

// Picks the state calls out of the log in the order they were made, leaving out others such as
// SetTexture. The strings are copies, so the result outlives a ClearCallLog.
std::vector<std::string> StateCalls() {
  std::vector<std::string> calls;
  for (const std::string& c : d3d8test::CallLog()) {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test.
    if (c.rfind("SetRenderState(", 0) == 0 || c.rfind("SetTextureStageState(", 0) == 0) calls.push_back(c);
  }
  return calls;
}

// Looks for the whole call anywhere in the log and says nothing about order or repeats; tests that
// care about those compare StateCalls().
bool Logged(const std::string& call) {
  const auto& log = d3d8test::CallLog();
  return std::find(log.begin(), log.end(), call) != log.end();
}

// The engine's setter takes its value as a pointer-sized argument, and most states carry a plain
// number in it. Fog density is different: there the argument is the address of a float.
void* Word(std::uintptr_t value) { return reinterpret_cast<void*>(value); }

// The value starts at 0xDEAD so that a getter which answers without writing stands out. Pass ok
// wherever a refusal matters, because the returned number alone does not show one.
std::uintptr_t Read(std::int32_t state, bool* ok = nullptr) {
  std::uintptr_t value = 0xDEAD;
  const bool answered = GetEngineRenderStateD3D8(state, &value) != 0;
  if (ok != nullptr) *ok = answered;
  return value;
}

}  // namespace

// Starts the engine for each test with the call log on. A state set through the engine or device
// functions goes into the cache first; FlushDeviceRenderStates sends what changed, and the log
// shows what the device received. Tests that need other device capabilities, or the start-up calls
// themselves, shut the engine down and start it again.
class RenderStateTest : public D3D8EngineTest {
 protected:
  void SetUp() override {
    D3D8EngineTest::SetUp();
    ASSERT_TRUE(startEngine());
    d3d8test::EnableCallLog(true);
    // Starting the engine already sends its initial states; they are dropped so that a test sees
    // just its own calls.
    d3d8test::ClearCallLog();
  }
  void TearDown() override {
    // Must run before the base class shuts down, because releasing the textures and freeing the
    // records needs the engine still running.
    for (Raster* r : rasters_) destroyRaster(r);
    D3D8EngineTest::TearDown();
  }

  // A raster record with a Direct3D texture in its extension, as the raster
  // layer makes them.
  Raster* textureRaster(bool alpha) {
    // Sized by the plugin registry and not by sizeof(Raster), since the Direct3D extension lives
    // in the same block behind the raster. Calloc leaves every field not set below at zero.
    auto* raster = static_cast<Raster*>(EngineCalloc(1, static_cast<std::size_t>(g_rasterPluginRegistry.size)));
    raster->parent = raster;
    raster->width = raster->height = 4;
    D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
    ext->maxAnisotropy = 1;
    IDirect3DTexture8* texture = nullptr;
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failure
    // the texture stays null, which destroyRaster checks for.
    EXPECT_EQ(
        D3D8().device->CreateTexture(4, 4, 1, 0, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
        D3D_OK);
    ext->texture = texture;
    // Set by hand to agree with the format chosen above, as this record does not pass through
    // CreateRaster.
    ext->hasAlpha = alpha ? 1 : 0;
    rasters_.push_back(raster);
    return raster;
  }
  void destroyRaster(Raster* raster) {
    // The stages have to let go of the raster before its texture is released and its memory freed,
    // or the device layer would keep a dangling pointer.
    ForgetDeviceStageRaster(raster);
    D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
    if (ext->texture != nullptr) ext->texture->Release();
    EngineFree(raster);
  }

  std::vector<Raster*> rasters_;
};

TEST_F(RenderStateTest, EngineStatesRoundTrip) {
  Raster* raster = textureRaster(false);
  float density = 0.25f;
  struct RoundTrip {
    std::int32_t state;
    void* value;
    // Differs from value in one case: fog density is set through a pointer but read as the float's
    // bits, so 0.25f comes back as 0x3E800000.
    std::uintptr_t read;  // what the getter gives afterwards
  };
  const std::vector<RoundTrip> cases = {
      {kRenderStateTextureRaster, raster, reinterpret_cast<std::uintptr_t>(raster)},
      {kRenderStateTextureAddress, Word(3), 3},
      {kRenderStateTextureAddressU, Word(2), 2},
      {kRenderStateTextureAddressV, Word(4), 4},
      {kRenderStateZTestEnable, Word(0), 0},
      {kRenderStateShadeMode, Word(1), 1},
      {kRenderStateZWriteEnable, Word(0), 0},
      {kRenderStateTextureFilter, Word(6), 6},
      {kRenderStateSrcBlend, Word(2), 2},
      {kRenderStateDestBlend, Word(9), 9},
      {kRenderStateVertexAlphaEnable, Word(1), 1},
      {kRenderStateBorderColour, Word(0x00000004), 0x00000004},
      {kRenderStateFogColour, Word(0xFFFFFFFF), 0xFFFFFFFF},
      {kRenderStateFogType, Word(3), 3},
      {kRenderStateFogDensity, &density, std::bit_cast<std::uint32_t>(density)},
      {kRenderStateCullMode, Word(3), 3},
      {kRenderStateStencilEnable, Word(1), 1},
      {kRenderStateStencilFail, Word(3), 3},
      {kRenderStateStencilZFail, Word(7), 7},
      {kRenderStateStencilPass, Word(8), 8},
      {kRenderStateStencilFunction, Word(6), 6},
      {kRenderStateStencilReference, Word(0xFFFFFFFF), 0xFFFFFFFF},
      {kRenderStateStencilMask, Word(0x0F), 0x0F},
      {kRenderStateStencilWriteMask, Word(0xF0), 0xF0},
  };
  // Each state is read right after it is set, because later rows change earlier ones: the joint
  // address 3 sets both U and V, and the next row moves U to 2.
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(SetEngineRenderStateD3D8(c.state, c.value), 1);
    bool ok = false;
    EXPECT_EQ(Read(c.state, &ok), c.read);
    EXPECT_TRUE(ok);
  }

  // Refused values and codes send nothing.
  struct Refused {
    std::int32_t state;
    std::uintptr_t value;
  };
  // Codes 0 and 29 lie either side of the range 1 to 28. Several values are one past the last
  // accepted above, such as filter 7 after 6, fog type 4 after 3 and stencil operation 9 after 8.
  const std::vector<Refused> refused = {
      {0, 1},
      {29, 1},
      {kRenderStateReserved18, 0},
      {kRenderStateTexturePerspective, 0},
      {kRenderStateSwitch19, 1},
      {kRenderStateTextureAddress, 5},
      {kRenderStateTextureAddressU, 0xF},
      {kRenderStateTextureFilter, 7},
      {kRenderStateSrcBlend, 12},
      {kRenderStateShadeMode, 3},
      {kRenderStateFogType, 4},
      {kRenderStateCullMode, 4},
      {kRenderStateStencilFail, 9},
      {kRenderStateStencilFunction, 9},
  };
  // The round trips left changes waiting in the cache. They are sent and dropped from the log
  // here, or the flush below would send them and the check for no calls would fail.
  FlushDeviceRenderStates();
  d3d8test::ClearCallLog();
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.state);
    EXPECT_EQ(SetEngineRenderStateD3D8(c.state, Word(c.value)), 0);
  }
  // These two states accept a single value each, 1 and 0, and refuse the opposite one in the table
  // above. Accepting it still sends nothing, and the loop below shows that they cannot be read
  // either.
  EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateTexturePerspective, Word(1)), 1);
  EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateSwitch19, Word(0)), 1);
  FlushDeviceRenderStates();
  EXPECT_TRUE(StateCalls().empty());
  for (std::int32_t state :
       std::vector<std::int32_t>{kRenderStateTexturePerspective, kRenderStateReserved18, kRenderStateSwitch19, 0, 29}) {
    bool ok = true;
    Read(state, &ok);
    EXPECT_FALSE(ok) << state;
  }
}

TEST_F(RenderStateTest, DeferredStatesReachTheDeviceOnceInOrder) {
  // a value and back before the flush sends nothing
  SetDeviceRenderState(D3DRS_FOGCOLOR, 0x123456);
  // Fog colour goes from 0 to 0x123456 and back, so at the flush it equals what the device already
  // has. Sending on every set, or on a mere changed mark, would fail here.
  SetDeviceRenderState(D3DRS_FOGCOLOR, 0);
  FlushDeviceRenderStates();
  EXPECT_TRUE(StateCalls().empty());

  // two states are sent in the order they were set
  SetDeviceRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  SetDeviceRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  EXPECT_TRUE(StateCalls().empty());
  FlushDeviceRenderStates();
  // Comparing the whole list checks order and count together: source blend before cull mode, each
  // once, and nothing from the fog colour above.
  EXPECT_EQ(StateCalls(), (std::vector<std::string>{RenderStateCall(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                                    RenderStateCall(D3DRS_CULLMODE, D3DCULL_NONE)}));

  // border colour 4 after 0xFF000000 is sent and read back
  d3d8test::ClearCallLog();
  EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateBorderColour, Word(4)), 1);
  FlushDeviceRenderStates();
  // A single entry means that the engine's border colour goes to stage 0 alone.
  EXPECT_EQ(StateCalls(), std::vector<std::string>{StageStateCall(0, D3DTSS_BORDERCOLOR, 4)});
  EXPECT_EQ(Read(kRenderStateBorderColour), 4u);

  // U and V apart: the joint code reads 0 and fails
  SetEngineRenderStateD3D8(kRenderStateTextureAddressU, Word(1));
  SetEngineRenderStateD3D8(kRenderStateTextureAddressV, Word(3));
  bool ok = true;
  // One number cannot stand for U 1 and V 3, so the getter writes 0 over the 0xDEAD start value
  // and reports failure.
  EXPECT_EQ(Read(kRenderStateTextureAddress, &ok), 0u);
  EXPECT_FALSE(ok);

  // states above the cache are refused
  EXPECT_FALSE(SetDeviceRenderState(kRenderStateCount, 1));
  // Each limit is tried with the first index beyond it. Here the stage is out of range; in the
  // next line the stage is valid and the type is not.
  EXPECT_FALSE(SetDeviceTextureStageState(kTextureStageCount, 1, 1));
  EXPECT_FALSE(SetDeviceTextureStageState(0, kTextureStageTypeCount, 1));
}

TEST_F(RenderStateTest, InitialStatesIncludeAmbientWhite) {
  // 0xFFFFFFFF is a legal value: the creation states send it.
  shutDown();
  d3d8test::ClearCallLog();
  ASSERT_TRUE(startEngine());
  // A cache that used 0xFFFFFFFF as its mark for "not set yet" would skip this call.
  EXPECT_TRUE(Logged(RenderStateCall(D3DRS_AMBIENT, 0xFFFFFFFF)));
  EXPECT_TRUE(Logged(RenderStateCall(D3DRS_ZFUNC, D3DCMP_LESSEQUAL)));
  // Stage 3 is checked to show that the initial stage states go beyond stage 0.
  EXPECT_TRUE(Logged(StageStateCall(3, D3DTSS_BORDERCOLOR, 0xFF000000)));
}

TEST_F(RenderStateTest, StageZeroAlphaFollowsRasterAndVertexAlpha) {
  Raster* alpha = textureRaster(true);
  Raster* opaque = textureRaster(false);
  struct AlphaCase {
    Raster* raster;
    bool vertexAlpha;
    DWORD blend;    // ALPHABLENDENABLE and ALPHATESTENABLE
    DWORD alphaOp;  // stage 0
  };
  // Blending and alpha test are on when the raster or the vertices have alpha. The stage 0
  // operation names the source: both give MODULATE, the texture alone SELECTARG1, the vertices
  // alone SELECTARG2, neither DISABLE. The last row repeats the first to check the way back from
  // off to on.
  const std::vector<AlphaCase> cases = {
      {alpha, false, 1, D3DTOP_SELECTARG1},  {alpha, true, 1, D3DTOP_MODULATE},  {nullptr, false, 0, D3DTOP_DISABLE},
      {nullptr, true, 1, D3DTOP_SELECTARG2}, {opaque, false, 0, D3DTOP_DISABLE}, {alpha, false, 1, D3DTOP_SELECTARG1},
  };
  for (const AlphaCase& c : cases) {
    // Vertex alpha and raster are set by separate calls, so each must take the other's current
    // value into account. The results are read without a flush.
    EXPECT_TRUE(SetDeviceVertexAlpha(c.vertexAlpha));
    EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateTextureRaster, c.raster), 1);
    DWORD value = 0;
    GetDeviceRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, c.blend);
    GetDeviceRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, c.blend);
    GetDeviceTextureStageState(0, D3DTSS_ALPHAOP, &value);
    EXPECT_EQ(value, c.alphaOp);
  }
}

TEST_F(RenderStateTest, FogTheDeviceCannotDrawStaysOff) {
  shutDown();
  d3d8test::AdapterOverride adapter;
  // Takes away vertex and table fog and leaves the other capability bits as the adapter gave them.
  // The engine has to be down while this is set up, so that the next start sees the edited
  // capabilities.
  adapter.editCaps = [](D3DCAPS8& caps) {
    caps.RasterCaps &= ~static_cast<DWORD>(D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE);
  };
  d3d8test::SetAdapterOverride(adapter);
  ASSERT_TRUE(startEngine());
  // The request is accepted and returns 1, yet fog reads back as 0; callers cannot tell from the
  // result that fog is unavailable.
  EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateFogEnable, Word(1)), 1);
  EXPECT_EQ(Read(kRenderStateFogEnable), 0u);
}

// A Direct3D 8 reset puts render states and texture bindings back to their defaults, so the layer
// has to send its kept values again. The test fills the states, loses the device, and then
// compares both what the engine reads and what the device was sent.
TEST_F(RenderStateTest, AForcedResetKeepsEveryEngineStateAndSendsItAgain) {
  Raster* raster = textureRaster(true);
  float density = 0.5f;
  const std::vector<std::pair<std::int32_t, void*>> set = {
      {kRenderStateTextureRaster, raster},      {kRenderStateTextureAddressU, Word(3)},
      {kRenderStateTextureAddressV, Word(2)},   {kRenderStateZTestEnable, Word(0)},
      {kRenderStateShadeMode, Word(1)},         {kRenderStateTextureFilter, Word(4)},
      {kRenderStateSrcBlend, Word(2)},          {kRenderStateDestBlend, Word(1)},
      {kRenderStateVertexAlphaEnable, Word(1)}, {kRenderStateBorderColour, Word(7)},
      {kRenderStateFogEnable, Word(1)},         {kRenderStateFogColour, Word(0x00FF00)},
      {kRenderStateFogDensity, &density},       {kRenderStateCullMode, Word(1)},
      {kRenderStateStencilEnable, Word(1)},     {kRenderStateStencilPass, Word(3)},
      {kRenderStateStencilFunction, Word(2)},   {kRenderStateStencilReference, Word(9)},
  };
  for (const auto& [state, value] : set) ASSERT_EQ(SetEngineRenderStateD3D8(state, value), 1) << state;
  // Sends everything before the loss, so that the calls found later come from the restore and not
  // from changes still waiting.
  FlushDeviceRenderStates();
  std::vector<std::uintptr_t> before;
  // Takes all codes from 1 to 28, including those the test did not set, so a reset that disturbs
  // an unrelated state is noticed too.
  for (std::int32_t s = 1; s <= 28; ++s) before.push_back(Read(s));

  d3d8test::LoseDevice(D3D8().device, 1);
  EXPECT_FALSE(BeginD3D8Scene());  // lost, cannot be reset yet
  // Cleared between the failed and the successful begin, so the log holds just the reset and what
  // follows it.
  d3d8test::ClearCallLog();
  ASSERT_TRUE(BeginD3D8Scene());  // reset, restored
  EXPECT_TRUE(Logged("Reset()"));
  EndD3D8Scene();

  std::vector<std::uintptr_t> after;
  for (std::int32_t s = 1; s <= 28; ++s) after.push_back(Read(s));
  EXPECT_EQ(after, before);
  // What the device was given again, from the kept values.
  for (const std::string& call : {RenderStateCall(D3DRS_ZFUNC, D3DCMP_ALWAYS),
                                  RenderStateCall(D3DRS_SHADEMODE, D3DSHADE_FLAT),
                                  RenderStateCall(D3DRS_SRCBLEND, D3DBLEND_ONE),
                                  RenderStateCall(D3DRS_DESTBLEND, D3DBLEND_ZERO),
                                  RenderStateCall(D3DRS_ALPHABLENDENABLE, 1),
                                  RenderStateCall(D3DRS_FOGENABLE, 1),
                                  RenderStateCall(D3DRS_FOGCOLOR, 0x00FF00),
                                  RenderStateCall(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(density)),
                                  RenderStateCall(D3DRS_CULLMODE, D3DCULL_NONE),
                                  RenderStateCall(D3DRS_STENCILENABLE, 1),
                                  RenderStateCall(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE),
                                  RenderStateCall(D3DRS_STENCILFUNC, D3DCMP_LESS),
                                  RenderStateCall(D3DRS_STENCILREF, 9),
                                  RenderStateCall(D3DRS_AMBIENT, 0xFFFFFFFF),
                                  StageStateCall(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP),
                                  StageStateCall(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR),
                                  StageStateCall(0, D3DTSS_BORDERCOLOR, 7),
                                  StageStateCall(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR),
                                  StageStateCall(0, D3DTSS_MIPFILTER, D3DTEXF_POINT),
                                  StageStateCall(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
                                  StageStateCall(0, D3DTSS_COLOROP, D3DTOP_MODULATE)}) {
    // The expected calls carry device values, not engine ones: depth test 0 becomes ZFUNC ALWAYS,
    // and filter 4 splits into a linear MINFILTER and a point MIPFILTER. ALPHAOP is MODULATE
    // because raster and vertices both have alpha. Ambient was not set by this test, so its
    // initial value has to be restored as well.
    EXPECT_TRUE(Logged(call)) << call;
  }
  bool textureBound = false;
  // The log writes "ptr" in place of the texture's address, so the text is the same on every run.
  for (const std::string& c : d3d8test::CallLog()) textureBound = textureBound || c == "SetTexture(0,ptr)";
  EXPECT_TRUE(textureBound);
}

TEST_F(RenderStateTest, DepthFogRangeStaysFiniteForAFogPlaneAtTheEye) {
  shutDown();
  d3d8test::AdapterOverride adapter;
  // Without w-based fog the start and end have to be given as depth-buffer values, which is the
  // calculation tested here.
  adapter.editCaps = [](D3DCAPS8& caps) { caps.RasterCaps &= ~static_cast<DWORD>(D3DPRASTERCAPS_WFOG); };
  d3d8test::SetAdapterOverride(adapter);
  ASSERT_TRUE(startEngine());
  Camera camera{};
  camera.projection = kCameraPerspective;
  camera.nearPlane = 0;  // 0 / 0 without the guard
  camera.farPlane = 11;
  camera.fogPlane = 0;
  // The device state now points at a local variable; it is set back to null at the end, before the
  // camera goes out of scope.
  D3D8().currentCamera = &camera;
  // Type 2 goes first so that type 1 is a real change and the fog range is worked out from the
  // current camera.
  SetEngineRenderStateD3D8(kRenderStateFogType, Word(2));
  EXPECT_EQ(SetEngineRenderStateD3D8(kRenderStateFogType, Word(1)), 1);
  DWORD start = 0, end = 0;
  GetDeviceRenderState(D3DRS_FOGSTART, &start);
  GetDeviceRenderState(D3DRS_FOGEND, &end);
  // The states hold the bits of a float in a DWORD, hence the bit_cast. With near and fog plane
  // both 0 the range must fall back to 0 to 1 and not become NaN.
  EXPECT_EQ(std::bit_cast<float>(start), 0.0f);
  EXPECT_EQ(std::bit_cast<float>(end), 1.0f);
  // A fog plane half way gives the depth-buffer value of that distance.
  camera.nearPlane = 1;
  camera.fogPlane = 6;
  // The camera was edited in place, which the device layer cannot notice; switching the type away
  // and back makes it compute the range again.
  SetEngineRenderStateD3D8(kRenderStateFogType, Word(2));
  SetEngineRenderStateD3D8(kRenderStateFogType, Word(1));
  GetDeviceRenderState(D3DRS_FOGSTART, &start);
  // Depth at distance d is far * (d - near) / (d * (far - near)). With near 1, far 11 and d 6 this
  // is 55 / 60, about 0.917, although 6 is half way between the planes.
  EXPECT_FLOAT_EQ(std::bit_cast<float>(start), 11.0f * 5.0f / (6.0f * 10.0f));
  D3D8().currentCamera = nullptr;
}
