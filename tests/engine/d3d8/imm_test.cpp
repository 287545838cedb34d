// Immediate drawing on the real layer, offscreen: 2D primitives land on the
// expected pixels, and a batch drawn through the generic immediate-mode
// pipelines and through the layer's own draws the same picture.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/pipeline/imm3d.h"
#include "engine/core/pipeline/imm_vertex.h"
#include "engine/core/pipeline/pipeline.h"
#include "engine/d3d8/d3d8_imm.h"
#include "engine/d3d8/d3d8_raster.h"
#include "engine/d3d8/d3d8_renderstate.h"
#include "engine/d3d8/d3d8_reset.h"
#include "engine/d3d8/d3d8_state.h"
#include "platform/win32/dialogs_testhooks.h"
#include "tests/engine/d3d8/d3d8_engine_fixture.h"

namespace {

// Draws 2D and 3D immediate-mode batches on a started engine and checks the pixels read back, the
// index buffer position or the log of device calls. The fixture sets the current camera and the
// device matrices by hand, so no camera update runs here. Drawing goes between beginFrame and
// endFrame, which hands back the picture. The comparing tests call drawScene twice, with other
// pipelines installed or a failure injected in between, and count the pixels whose colours differ.
constexpr std::uint32_t kBackground = 0xFF203040;

struct Picture {
  std::vector<std::uint32_t> pixels;
  UINT width = 0, height = 0;
  std::uint32_t at(UINT x, UINT y) const { return pixels[y * width + x] & 0xFFFFFF; }
};

// The largest difference among the three low bytes; the top byte is ignored. 0x102030 against
// 0x0F2838 differs by 1, 8 and 8, so the result is 8, which a test for "> 8" still accepts.
int ChannelDiff(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int s = 0; s < 24; s += 8) most = std::max(most, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return most;
}

class ImmDrawTest : public D3D8EngineTest {
 protected:
  void SetUp() override {
    D3D8EngineTest::SetUp();
    ASSERT_TRUE(startEngine());
    // The engine camera the nodes read: a frame buffer of the window's size
    // and a view matrix that is the identity, so world space is camera space.
    camera_ = CreateCamera();
    ASSERT_NE(camera_, nullptr);
    // This raster is a plain member that holds only a size and itself as parent. CreateRaster did
    // not make it, so it must never go to DestroyRaster, and TearDown detaches it from the camera
    // first.
    frameBuffer_.parent = &frameBuffer_;
    frameBuffer_.width = kWindowWidth;
    frameBuffer_.height = kWindowHeight;
    SetCameraFrameBuffer(camera_, &frameBuffer_);
    // The scenes below lie at z = 3 and z = 4, between these two planes.
    SetCameraNearClipPlane(camera_, 1.0f);
    SetCameraFarClipPlane(camera_, 20.0f);
    SetMatrixIdentity(&camera_->viewMatrix);
    GetEngineInstance()->currentCamera = camera_;
    // What the camera update gives the device for such a camera: camera
    // space x/z and y/z in 0..1 across the viewport, z as the camera's z scale and shift.
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    D3DMATRIX projection{};
    // With row vectors this gives x' = 2x - z, y' = z - 2y and w = z. After the divide, x/z = 0 is
    // the left edge and 1 the right, y/z = 0 the top and 1 the bottom. A vertex at (3, 3, 4) thus
    // lands three quarters across and down, and one at (-1, -1, 4) outside the top-left corner.
    projection._11 = 2;
    projection._22 = -2;
    projection._31 = -1;
    projection._32 = 1;
    projection._33 = camera_->zShift;
    projection._34 = 1;
    projection._43 = camera_->zScale;
    SetDeviceTransform(D3DTS_VIEW, &identity);
    SetDeviceTransform(D3DTS_PROJECTION, &projection);
    SetEngineRenderStateD3D8(kRenderStateShadeMode, RenderStateValue(2));
  }
  void TearDown() override {
    // Closes the batch of a test that ends with one still open, as the index list test does.
    EndImm3D();
    if (texture_ != nullptr) {
      // The texture is unset and dropped from the device's stage record before its release, so
      // that neither goes on naming a freed raster. Release and EngineFree pair with the
      // CreateTexture and EngineCalloc of checkerTexture.
      SetEngineRenderStateD3D8(kRenderStateTextureRaster, nullptr);
      ForgetDeviceStageRaster(texture_);
      GetD3D8RasterExtension(texture_)->texture->Release();
      EngineFree(texture_);
    }
    // The engine must stop pointing at the camera before the camera is destroyed.
    GetEngineInstance()->currentCamera = nullptr;
    SetCameraFrameBuffer(camera_, nullptr);
    DestroyCamera(camera_);
    D3D8EngineTest::TearDown();
  }

  // Clears colour and depth together, so two frames with the same drawing start equal and can be
  // compared pixel by pixel. A failed ASSERT here leaves only this helper; the calling test runs
  // on.
  void beginFrame() {
    ASSERT_TRUE(BeginD3D8Scene());
    ASSERT_EQ(D3D8().device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
  }
  Picture endFrame() {
    EndD3D8Scene();
    Picture p;
    EXPECT_TRUE(d3d8test::ReadBackBuffer(D3D8().device, p.pixels, p.width, p.height));
    return p;
  }

  // A 4x4 texture raster, half transparent in its right half: red, green,
  // blue and white quarters.
  Raster* checkerTexture() {
    // Allocated with the registry's size instead of sizeof(Raster), to leave room for the
    // extension that is filled in below.
    auto* raster = static_cast<Raster*>(EngineCalloc(1, static_cast<std::size_t>(g_rasterPluginRegistry.size)));
    raster->parent = raster;
    raster->width = raster->height = 4;
    D3D8RasterExtension* ext = GetD3D8RasterExtension(raster);
    ext->maxAnisotropy = 1;
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(D3D8().device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT rect{};
    EXPECT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    const std::uint32_t quarter[4] = {0xFFFF0000, 0x80FFFFFF, 0xFF00FF00, 0x800000FF};
    for (int y = 0; y < 4; ++y) {
      // Pitch counts bytes, so the row address is worked out on a byte pointer before the cast.
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(rect.pBits) + y * rect.Pitch);
      // Each quarter is 2x2 texels: x = 3, y = 1 gives 0 * 2 + 1 = 1, the translucent white, and x
      // = 0, y = 2 gives entry 2, the green.
      for (int x = 0; x < 4; ++x) row[x] = quarter[(y / 2) * 2 + x / 2];
    }
    texture->UnlockRect(0);
    ext->texture = texture;
    ext->hasAlpha = 1;
    // TearDown frees just this one raster, so a test may call checkerTexture once.
    texture_ = raster;
    return raster;
  }

  Picture drawScene(Raster* texture);

  Camera* camera_ = nullptr;
  Raster frameBuffer_{};
  Raster* texture_ = nullptr;
};

// Puts the pictures side by side, each followed by a white strip 4 pixels wide; two of width 160
// make an image 328 wide. The height is the first picture's, so no other may be taller. Without
// the environment variable nothing is written, and a failed save does not fail the test.
void SaveArtifact(const char* name, const std::vector<const Picture*>& pictures) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  if (dir == nullptr || pictures.empty()) return;
  win32test::Picture out;
  out.height = static_cast<int>(pictures[0]->height);
  for (const Picture* p : pictures) out.width += static_cast<int>(p->width) + 4;
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0xFFFFFF);
  int x0 = 0;
  for (const Picture* p : pictures) {
    for (UINT y = 0; y < p->height; ++y) {
      for (UINT x = 0; x < p->width; ++x) out.pixels[y * out.width + x0 + x] = p->at(x, y);
    }
    x0 += static_cast<int>(p->width) + 4;
  }
  win32test::SavePng(std::string(dir) + "/" + name, out);
}

Imm2DVertex V2(float x, float y, std::uint32_t colour) { return {x, y, 0.5f, 1.0f, colour, 0, 0}; }

TEST_F(ImmDrawTest, TwoDimensionalPrimitivesLandOnTheExpectedPixels) {
  SetEngineRenderStateD3D8(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  beginFrame();
  // A red triangle covering the top-left corner, a green indexed quad of
  // four vertices and six indices (through the index buffer), a blue one of
  // six vertices (expanded), and a white line along row 100.
  Imm2DVertex red[3] = {V2(0, 0, 0xFFFF0000), V2(0, 40, 0xFFFF0000), V2(40, 0, 0xFFFF0000)};
  EXPECT_TRUE(RenderImm2DTriangle(red, 3, 0, 1, 2));
  Imm2DVertex green[4] = {V2(60, 10, 0xFF00FF00), V2(100, 10, 0xFF00FF00), V2(60, 50, 0xFF00FF00),
                          V2(100, 50, 0xFF00FF00)};
  // Two triangles that share the edge between corners 1 and 2, the top right and the bottom left.
  const std::uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
  const UINT before = D3D8ImmIndices().position2D;
  EXPECT_TRUE(RenderImm2DIndexedPrimitiveD3D8(kPrimitiveTriList, green, 4, quad, 6));
  EXPECT_EQ(D3D8ImmIndices().position2D, before + 6) << "drawn through the 2D index buffer";
  // The last two vertices are not used by any index. They only raise the vertex count to the
  // number of indices, which makes the layer expand the list instead of using the index buffer.
  Imm2DVertex blue[6] = {V2(110, 10, 0xFF0000FF),
                         V2(150, 10, 0xFF0000FF),
                         V2(110, 50, 0xFF0000FF),
                         V2(150, 50, 0xFF0000FF),
                         V2(0, 0, 0),
                         V2(0, 0, 0)};
  EXPECT_TRUE(RenderImm2DIndexedPrimitiveD3D8(kPrimitiveTriList, blue, 6, quad, 6));
  EXPECT_EQ(D3D8ImmIndices().position2D, before + 6) << "six vertices for six indices are expanded";
  Imm2DVertex line[2] = {V2(10, 100.5f, 0xFFFFFFFF), V2(150, 100.5f, 0xFFFFFFFF)};
  EXPECT_TRUE(RenderImm2DLine(line, 2, 0, 1));
  // Refused: an index past the vertices, draws nothing.
  const std::uint16_t bad[3] = {0, 1, 7};
  EXPECT_FALSE(RenderImm2DIndexedPrimitiveD3D8(kPrimitiveTriList, green, 4, bad, 3));
  // A line of two vertices has the indices 0 and 1, so 2 is the first one out of range.
  EXPECT_FALSE(RenderImm2DLine(line, 2, 0, 2));
  const Picture p = endFrame();
  SaveArtifact("imm2d.png", {&p});
  ASSERT_EQ(p.width, static_cast<UINT>(kWindowWidth));
  // The hypotenuse is the line x + y = 40: this pixel sums to 10 and is inside, the next one sums
  // to 70 and is outside.
  EXPECT_EQ(p.at(5, 5), 0xFF0000u);
  EXPECT_EQ(p.at(35, 35), kBackground & 0xFFFFFF) << "beyond the triangle's hypotenuse";
  // The centre of the quad lies on the diagonal shared by its two triangles, so a gap between them
  // would show here. The blue check does the same.
  EXPECT_EQ(p.at(80, 30), 0x00FF00u);
  EXPECT_EQ(p.at(130, 30), 0x0000FFu);
  EXPECT_EQ(p.at(80, 100), 0xFFFFFFu);
  EXPECT_EQ(p.at(80, 104), kBackground & 0xFFFFFF);
  EXPECT_EQ(p.at(5, 60), kBackground & 0xFFFFFF);
}

TEST_F(ImmDrawTest, IndexWritesStartAgainWithADiscardOnlyWhenTheyWouldPassTheEnd) {
  D3D8ImmIndexBuffers& ib = D3D8ImmIndices();
  std::vector<std::uint16_t> indices(10, 0);
  std::uint32_t start = 0;
  // The position is set by hand to reach the end of the buffer at once. 9990 + 10 is exactly 10000
  // and still fits; 9991 + 10 would be 10001, so that write starts again at 0.
  ib.position2D = 9990;
  EXPECT_TRUE(WriteImmIndices(ib.buffer2D, &ib.position2D, indices.data(), 10, &start));
  EXPECT_EQ(start, 9990u) << "ending exactly at 10000 fits";
  ib.position2D = 9991;
  EXPECT_TRUE(WriteImmIndices(ib.buffer2D, &ib.position2D, indices.data(), 10, &start));
  EXPECT_EQ(start, 0u);
  // One index more than the whole buffer holds cannot fit even from the start, so it is refused.
  std::vector<std::uint16_t> tooMany(10001, 0);
  EXPECT_FALSE(WriteImmIndices(ib.buffer2D, &ib.position2D, tooMany.data(), 10001, &start));
}

TEST_F(ImmDrawTest, TheLayerInstallsItsPipelinesAndRestoresTheGenericOnes) {
  Imm3DModuleData* d = GetImm3DModuleData();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->platformTransform, nullptr);
  EXPECT_EQ(d->currentTransform, d->platformTransform);
  for (std::int32_t s :
       {kImm3DSlotTriList, kImm3DSlotTriFan, kImm3DSlotTriStrip, kImm3DSlotLineList, kImm3DSlotPolyLine}) {
    // The pipeline arrays are indexed by slot constants, while SetImm3DRenderPipeline takes a
    // primitive type; the two must not be mixed.
    EXPECT_EQ(d->currentRender[s], d->platformRender[s]);
    EXPECT_NE(d->platformRender[s], d->genericRender[s]);
  }
  EXPECT_EQ(d->platformRender[kImm3DSlotPointList], nullptr);
  EXPECT_NE(D3D8ImmIndices().buffer3D, nullptr);
  Pipeline* mine = d->currentRender[kImm3DSlotTriList];
  // The generic pipeline goes in first so that the null call has something to undo. That call
  // returns the pipeline it has put back.
  SetImm3DRenderPipeline(d->genericRender[kImm3DSlotTriList], kPrimitiveTriList);
  EXPECT_EQ(SetImm3DRenderPipeline(nullptr, kPrimitiveTriList), mine) << "null restores the layer's pipeline";
}

// A lit (vertex-coloured), textured, alpha-blended batch: a quad crossing
// the left and top edges of the view, and a triangle with translucent
// vertex colours over it, drawn indexed and unindexed.
struct Scene {
  // At z = 4 the corners run from -0.25 to 0.75 of the view on both axes, so the visible part is
  // 9/16 of it, well over the quarter that the coverage check asks for.
  std::vector<Imm3DVertex> quad = {{-1, -1, 4, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {-1, 3, 4, 0, 0, 1, 0xFFFFFF00, 0, 1},
                                   {3, -1, 4, 0, 0, 1, 0xFF00FFFF, 1, 0},
                                   {3, 3, 4, 0, 0, 1, 0xFFFFFFFF, 1, 1}};
  std::vector<std::uint16_t> quadIndices = {0, 1, 2, 2, 1, 3};
  // Nearer than the quad, at z = 3. It starts at x/z = 0.5 and reaches about 0.97, so it blends
  // partly over the quad and partly over the background.
  std::vector<Imm3DVertex> triangle = {{1.5f, 0.5f, 3, 0, 0, 1, 0x80FF0000, 0, 0},
                                       {1.5f, 2.8f, 3, 0, 0, 1, 0x8000FF00, 0, 1},
                                       {2.9f, 0.5f, 3, 0, 0, 1, 0x800000FF, 1, 0}};
};

// Sets the states it relies on at every call and uses whatever pipelines are installed, so two
// calls differ only by what the test changed in between. The second transform replaces the quad's
// batch with the triangle's, and the batch is closed before the scene ends.
Picture ImmDrawTest::drawScene(Raster* texture) {
  Scene s;
  beginFrame();
  SetEngineRenderStateD3D8(kRenderStateTextureRaster, texture);
  SetEngineRenderStateD3D8(kRenderStateTextureFilter, RenderStateValue(1));
  SetEngineRenderStateD3D8(kRenderStateTextureAddress, RenderStateValue(3));
  EXPECT_NE(TransformImm3DVertices(s.quad.data(), 4, nullptr, kImm3DTextured), nullptr);
  EXPECT_TRUE(RenderImm3DIndexedPrimitive(kPrimitiveTriList, s.quadIndices.data(), 6));
  SetEngineRenderStateD3D8(kRenderStateTextureRaster, nullptr);
  EXPECT_NE(TransformImm3DVertices(s.triangle.data(), 3, nullptr, 0), nullptr);
  EXPECT_TRUE(RenderImm3DPrimitive(kPrimitiveTriList));
  EndImm3D();
  return endFrame();
}

TEST_F(ImmDrawTest, GenericAndLayerPipelinesDrawTheSamePixels) {
  Raster* texture = checkerTexture();
  Imm3DModuleData* d = GetImm3DModuleData();
  const Picture layer = drawScene(texture);

  // The transform pipeline has to be saved to be put back, whereas the render pipelines come back
  // by passing null.
  Pipeline* platformTransform = d->currentTransform;
  SetImm3DTransformPipeline(d->genericTransform);
  for (std::int32_t type : {kPrimitiveTriList, kPrimitiveLineList}) {
    SetImm3DRenderPipeline(d->genericRender[type == kPrimitiveTriList ? kImm3DSlotTriList : kImm3DSlotLineList], type);
  }
  const Picture generic = drawScene(texture);
  SetImm3DTransformPipeline(platformTransform);
  SetImm3DRenderPipeline(nullptr, kPrimitiveTriList);
  SetImm3DRenderPipeline(nullptr, kPrimitiveLineList);
  SaveArtifact("imm3d.png", {&generic, &layer});

  ASSERT_EQ(layer.pixels.size(), generic.pixels.size());
  int differ = 0, covered = 0;
  for (UINT y = 0; y < layer.height; ++y) {
    for (UINT x = 0; x < layer.width; ++x) {
      if (ChannelDiff(layer.at(x, y), generic.at(x, y)) > 8) ++differ;
      if (layer.at(x, y) != (kBackground & 0xFFFFFF)) ++covered;
    }
  }
  EXPECT_GT(covered, static_cast<int>(layer.pixels.size() / 4)) << "the scene covers the view";
  // Edges may round to the other side of a pixel; nothing else may differ.
  EXPECT_LT(differ, static_cast<int>(layer.pixels.size() / 100)) << differ << " pixels differ";
  // The translucent triangle blends over the quad.
  const std::uint32_t blended = generic.at(125, 30);
  // The bottom-left corner is outside both shapes, so this shows that the other pixel is not plain
  // background.
  EXPECT_NE(blended, layer.at(0, kWindowHeight - 1));
}

// Picks the draw calls out of the log in order, cut to their names, and keeps changes of render
// state 136, the clipping switch, whole so that the value can be compared.
std::vector<std::string> Draws() {
  std::vector<std::string> draws;
  for (const std::string& c : d3d8test::CallLog()) {
    if (c.rfind("Draw", 0) == 0) draws.push_back(c.substr(0, c.find('(')));
    if (c.rfind("SetRenderState(136,", 0) == 0) draws.push_back(c);
  }
  return draws;
}

TEST_F(ImmDrawTest, TheLayerSubmitExpandsSmallIndexListsAndSwitchesClippingPerBatch) {
  std::vector<Imm3DVertex> v;
  // A zigzag with x/z from 0.25 to about 0.43, wholly inside the view, so drawing it with clipping
  // off is harmless.
  for (int i = 0; i < 8; ++i) v.push_back({1 + 0.1f * i, 1 + 0.2f * (i % 2), 4, 0, 0, 1, 0xFFFFFFFF, 0, 0});
  // As many indices as vertices, the largest list that is still expanded. Eight do not divide into
  // triangles, hence the line list.
  std::vector<std::uint16_t> eight = {0, 1, 2, 2, 1, 3, 4, 5};
  std::vector<std::uint16_t> nine = {0, 1, 2, 2, 1, 3, 4, 5, 6};
  beginFrame();
  d3d8test::EnableCallLog(true);
  d3d8test::ClearCallLog();
  ASSERT_NE(TransformImm3DVertices(v.data(), 8, nullptr, kImm3DNoClip), nullptr);
  EXPECT_TRUE(RenderImm3DIndexedPrimitive(kPrimitiveLineList, eight.data(), 8));
  ASSERT_NE(TransformImm3DVertices(v.data(), 8, nullptr, 0), nullptr);
  EXPECT_TRUE(RenderImm3DIndexedPrimitive(kPrimitiveTriList, nine.data(), 9));
  EXPECT_EQ(Draws(), (std::vector<std::string>{"SetRenderState(136,0)", "DrawPrimitive", "SetRenderState(136,1)",
                                               "DrawIndexedPrimitive"}))
      << "8 indices on 8 vertices are expanded; 9 go through the index buffer; bit 2 turns clipping off once";

  // Indices past the batch are refused before anything is drawn.
  d3d8test::ClearCallLog();
  // The batch has vertices 0 to 7, so 8 is the first index past it.
  std::vector<std::uint16_t> past = {0, 1, 8};
  EXPECT_FALSE(RenderImm3DIndexedPrimitive(kPrimitiveTriList, past.data(), 3));
  EXPECT_TRUE(Draws().empty());
  d3d8test::EnableCallLog(false);
  endFrame();
}

TEST_F(ImmDrawTest, WithoutAVertexBufferTheLayerDrawsFromMemoryInTheRightFormat) {
  Raster* texture = checkerTexture();
  const Picture buffered = drawScene(texture);
  d3d8test::EnableCallLog(true);
  d3d8test::ClearCallLog();
  // Makes the vertex buffer locks of the whole scene fail, which drives both draws to the calls
  // that read from memory.
  d3d8test::InjectFailure("VertexBuffer::Lock", D3DERR_INVALIDCALL, 100);
  const Picture fromMemory = drawScene(texture);
  d3d8test::ClearFailures();
  std::vector<std::string> draws = Draws();
  // Drops the clipping changes, which start with 'S', and leaves the draw names.
  draws.erase(std::remove_if(draws.begin(), draws.end(), [](const std::string& d) { return d[0] == 'S'; }),
              draws.end());
  EXPECT_EQ(draws, (std::vector<std::string>{"DrawIndexedPrimitiveUP", "DrawPrimitiveUP"}));
  d3d8test::EnableCallLog(false);
  SaveArtifact("imm3d_from_memory.png", {&buffered, &fromMemory});
  int differ = 0;
  for (std::size_t i = 0; i < buffered.pixels.size(); ++i) {
    // Tighter than the 8 used between pipelines, since here the same pipelines draw both pictures
    // and only the source of the vertices changes.
    differ += ChannelDiff(buffered.pixels[i], fromMemory.pixels[i]) > 2;
  }
  EXPECT_EQ(differ, 0) << "colours and texture coordinates at their offsets of the 16- and 24-byte formats";
}

}  // namespace
