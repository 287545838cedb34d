/*
 * Tests the debug charset: a table of glyph bits turned into a palettized texture, and text
 * printed as one textured quad per character. The fixture replaces the device's indexed 2D draw
 * with a function that records each batch in g_draws, and a handler on the raster upload keeps
 * copies of pixels and palette. Printing needs a current camera, so those tests call beginCamera
 * first, while the charset itself can be created without one.
 */
#include "engine/core/image/charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/frame/camera.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/error.h"
#include "tests/support/engine_fixture.h"

namespace {

using test_support::EngineFixture;

// Holds copies, so a test can look at a batch after the buffers passed to the draw have been
// reused or freed.
struct DrawCall {
  std::vector<Imm2DVertex> vertices;
  std::vector<std::uint16_t> indices;
};
std::vector<DrawCall> g_draws;

// A plain function, because the device slot takes a function pointer; that is why the batches go
// to a global and not to the fixture.
std::int32_t CaptureDraw(std::int32_t type, Imm2DVertex* vertices, std::int32_t vertexCount,
                         const std::uint16_t* indices, std::int32_t indexCount) {
  EXPECT_EQ(type, 3);
  g_draws.push_back({{vertices, vertices + vertexCount}, {indices, indices + indexCount}});
  return 1;
}

// A camera of W x H current on the fake device; the device keeps the images
// the charset hands it.
class CharsetTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_draws.clear();
    // The slot belongs to the running engine, so it can be replaced only after the base SetUp has
    // started it.
    GetEngineInstance()->device.renderIndexedPrimitive2D = CaptureDraw;
    device().onStandard(StdSetRasterFromImage, [this](void*, void* second, std::int32_t) {
      auto* image = static_cast<Image*>(second);
      lastImage_.assign(image->pixels, image->pixels + image->stride * image->height);
      // 256 palette entries of four bytes each.
      lastPalette_.assign(image->palette, image->palette + 1024);
      lastStride_ = image->stride;
      return true;
    });
  }
  // Undoes things in the reverse of their use: the update ends before its camera is destroyed, the
  // camera goes before its frame buffer, and the engine stops last. The null checks cover tests
  // that never created some of these.
  void TearDown() override {
    if (camera_ != nullptr) {
      EndCameraUpdate(camera_);
      DestroyCamera(camera_);
    }
    if (frameBuffer_ != nullptr) DestroyRaster(frameBuffer_);
    if (charset_ != nullptr) DestroyDebugCharset(charset_);
    EngineFixture::TearDown();
  }
  void beginCamera(std::int32_t w, std::int32_t h) {
    frameBuffer_ = CreateRaster(w, h, 32, kRasterTypeCamera);
    camera_ = CreateCamera();
    SetCameraFrameBuffer(camera_, frameBuffer_);
    // The near plane decides the depth of the text: quads drawn at 0.5 get a reciprocal depth of
    // 2, which a later test expects.
    SetCameraNearClipPlane(camera_, 0.5f);
    ASSERT_NE(BeginCameraUpdate(camera_), nullptr);
  }
  Raster* charset() {
    const RGBA white{255, 255, 255, 255}, clear{0, 0, 0, 0};
    charset_ = CreateDebugCharset(&white, &clear);
    return charset_;
  }

  Raster* frameBuffer_ = nullptr;
  Camera* camera_ = nullptr;
  Raster* charset_ = nullptr;
  std::vector<std::uint8_t> lastImage_, lastPalette_;
  std::int32_t lastStride_ = 0;
};

TEST_F(CharsetTest, GlyphsFillTheirCellsOfA128PixelTexture) {
  CharsetMetrics m{};
  std::int32_t side = 0;
  const std::uint8_t* glyphs = GetCharsetRasterSize(&m, &side);
  EXPECT_EQ(side, 128);
  // Cells are 9 x 15 pixels: 14 of them take 126 of the 128 columns, and 7 rows take 105 lines.
  EXPECT_EQ(m.glyphsPerRow, 14);
  EXPECT_EQ(m.rows, 7);
  // A glyph is 15 bytes, one per line, and the last is empty, which keeps stacked cells apart.
  for (int g = 0; g < kCharsetGlyphCount; ++g) EXPECT_EQ(glyphs[g * 15 + 14], 0) << g;
  for (int row = 0; row < 15; ++row) EXPECT_EQ(glyphs[row], 0);  // the space

  Raster* raster = charset();
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(raster->width, 128);
  ASSERT_EQ(device().standardCallCount(StdCreateRaster), 1);
  for (const auto& call : device().standardCalls()) {
    if (call.slot == StdCreateRaster) {
      EXPECT_EQ(call.third, static_cast<std::int32_t>(kRasterTypeTexture));
    }
  }
  ASSERT_EQ(lastImage_.size(), std::size_t(128 * 128));
  // Entry 0 is the background colour and entry 1 the foreground, so a set bit becomes pixel value
  // 1.
  EXPECT_EQ(std::vector<std::uint8_t>(lastPalette_.begin(), lastPalette_.begin() + 8),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 255}));
  // 'A' (glyph 33): cell (5, 2), its pixels exactly the table's bits; the
  // blank column and row around it, and everything past the glyphs, clear.
  const int left = 5 * 9, top = 2 * 15;
  for (int y = 0; y < 15; ++y) {
    for (int x = 0; x < 9; ++x) {
      // The lowest bit is the leftmost pixel. Column 8 has no bit in the table and is the gap to
      // the next cell.
      const bool bit = x < 8 && ((glyphs[33 * 15 + y] >> x) & 1);
      EXPECT_EQ(lastImage_[(top + y) * lastStride_ + left + x], bit ? 1 : 0) << x << "," << y;
    }
  }
  for (int y = 7 * 15; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) ASSERT_EQ(lastImage_[y * lastStride_ + x], 0);
  }
}

TEST_F(CharsetTest, NullArgumentsAreRefused) {
  const RGBA colour{1, 2, 3, 4};
  EXPECT_EQ(CreateDebugCharset(nullptr, &colour), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrNullArgument);
  EXPECT_FALSE(DestroyDebugCharset(nullptr));
  EXPECT_EQ(DrawCharsetGlyphs(nullptr, &colour, &colour), nullptr);
}

TEST_F(CharsetTest, TwoCharactersAreTwoQuadsEightPixelsApart) {
  beginCamera(320, 240);
  Raster* raster = charset();
  ASSERT_EQ(PrintDebugText(raster, "Hi", 0, 0), raster);
  ASSERT_EQ(g_draws.size(), 1u);
  const DrawCall& draw = g_draws[0];
  ASSERT_EQ(draw.vertices.size(), 8u);
  // Corners run top left, bottom left, bottom right, top right. Each quad is two triangles over
  // them, and the second quad uses the same pattern shifted by 4.
  EXPECT_EQ(draw.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  const Imm2DVertex& a = draw.vertices[0];
  EXPECT_FLOAT_EQ(a.x, 0);
  EXPECT_FLOAT_EQ(a.y, 0);
  // The quad is 8 x 14, without the cell's blank ninth column and fifteenth line.
  EXPECT_FLOAT_EQ(draw.vertices[1].y, 14);
  EXPECT_FLOAT_EQ(draw.vertices[2].x, 8);
  EXPECT_FLOAT_EQ(draw.vertices[4].x, 8);
  EXPECT_FLOAT_EQ(draw.vertices[6].x, 16);
  EXPECT_FLOAT_EQ(a.rhw, 2.0f);
  EXPECT_EQ(a.colour, 0xFFFFFFFFu);
  // 'H' is glyph 40: cell (12, 2); texel centres.
  EXPECT_FLOAT_EQ(a.u, (12 * 9 + 0.5f) / 128);
  EXPECT_FLOAT_EQ(a.v, (2 * 15 + 0.5f) / 128);
  EXPECT_FLOAT_EQ(draw.vertices[2].u, (12 * 9 + 8 + 0.5f) / 128);
  EXPECT_FLOAT_EQ(draw.vertices[2].v, (2 * 15 + 14 + 0.5f) / 128);
}

TEST_F(CharsetTest, ClippingMovesTheTextureCoordinatesWithTheEdges) {
  beginCamera(100, 50);
  Raster* raster = charset();
  // Clipping must cut the screen box and the texels by the same amount, or the glyph would be
  // squeezed. At y = 45 on a 50-line buffer only 5 lines fit, so the bottom edge is 50 and v stops
  // 5 texels into the cell.
  struct Case {
    std::int32_t x, y;
    float x0, x1, y0, y1;      // screen box of the first quad
    float du0, du1, dv0, dv1;  // texel offsets from the glyph's cell
  } cases[] = {
      {-4, 10, 0, 4, 10, 24, 4, 8, 0, 14},     // left 4 columns cut
      {96, 10, 96, 100, 10, 24, 0, 4, 0, 14},  // right edge at W, not W - 1
      {10, -5, 10, 18, 0, 9, 0, 8, 5, 14},
      {10, 45, 10, 18, 45, 50, 0, 8, 0, 5},  // bottom edge at H
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    g_draws.clear();
    ASSERT_EQ(PrintDebugText(raster, "!", c.x, c.y), raster);
    ASSERT_EQ(g_draws.size(), 1u);
    const auto& v = g_draws[0].vertices;
    // Vertices 0 and 2 are the top left and bottom right corners, enough to fix the whole box.
    EXPECT_FLOAT_EQ(v[0].x, c.x0);
    EXPECT_FLOAT_EQ(v[2].x, c.x1);
    EXPECT_FLOAT_EQ(v[0].y, c.y0);
    EXPECT_FLOAT_EQ(v[2].y, c.y1);
    // '!' is glyph 1: cell (1, 0).
    EXPECT_FLOAT_EQ(v[0].u, (9 + c.du0 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(v[2].u, (9 + c.du1 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(v[0].v, (c.dv0 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(v[2].v, (c.dv1 + 0.5f) / 128);
  }
}

TEST_F(CharsetTest, CodesWithoutAGlyphShowTheQuestionMark) {
  beginCamera(100, 50);
  Raster* raster = charset();
  // The real question mark comes last, as quad 4 starting at vertex 16, and the four codes before
  // it are compared with it.
  ASSERT_EQ(PrintDebugText(raster, "~\x7f\x01\xff?", 0, 0), raster);
  const auto& v = g_draws.at(0).vertices;
  ASSERT_EQ(v.size(), 20u);
  for (int q = 0; q < 5; ++q) {
    EXPECT_FLOAT_EQ(v[4 * q].u, v[16].u) << q;
    EXPECT_FLOAT_EQ(v[4 * q].v, v[16].v) << q;
  }
}

TEST_F(CharsetTest, NothingVisibleOrNoCameraGivesNull) {
  Raster* raster = charset();
  EXPECT_EQ(PrintDebugText(raster, "x", 0, 0), nullptr);
  EXPECT_EQ(GetEngineErrorSlot()->code, ErrNoCurrentCamera);
  beginCamera(100, 50);
  EXPECT_EQ(PrintDebugText(raster, "below", 0, 50), nullptr);
  // Four characters are 32 pixels wide, so the text ends exactly at the left edge with nothing to
  // show.
  EXPECT_EQ(PrintDebugText(raster, "left", -32, 0), nullptr);
  EXPECT_TRUE(g_draws.empty());
  // An empty text counts as success, unlike a text that is completely clipped away.
  EXPECT_EQ(PrintDebugText(raster, "", 0, 0), raster);
}

TEST_F(CharsetTest, RenderStatesAreSetForTheDrawAndRestored) {
  beginCamera(100, 50);
  Raster* raster = charset();
  const std::int32_t states[] = {6, 8, 10, 11, 1, 9, 20};
  // A different value for each state, so a value restored to the wrong state would be noticed.
  for (std::int32_t s : states) device().renderStates[s] = reinterpret_cast<void*>(std::intptr_t{100 + s});
  device().renderStateLog.clear();
  ASSERT_EQ(PrintDebugText(raster, "ok", 0, 0), raster);
  for (std::int32_t s : states)
    EXPECT_EQ(device().renderStates[s], reinterpret_cast<void*>(std::intptr_t{100 + s})) << s;
  const auto& log = device().renderStateLog;
  // Seven states are set for the draw and seven put back, one log entry for each change.
  ASSERT_EQ(log.size(), 14u);
  EXPECT_EQ(log[3], (std::pair<std::int32_t, void*>{1, raster}));
  EXPECT_EQ(log[4], (std::pair<std::int32_t, void*>{10, reinterpret_cast<void*>(std::intptr_t{5})}));
  std::vector<std::int32_t> restored;
  for (std::size_t i = 7; i < 14; ++i) restored.push_back(log[i].first);
  EXPECT_EQ(restored, (std::vector<std::int32_t>{6, 8, 10, 11, 1, 9, 20}));
}

TEST_F(CharsetTest, LongTextsAreDrawnInBatchesThatFitSixteenBitIndices) {
  // A frame buffer wide enough for every character to be visible.
  beginCamera(8 * 20000, 20);
  Raster* raster = charset();
  // A 16-bit index reaches 65536 vertices, or 16384 quads, so 20000 characters cannot fit in one
  // draw.
  const std::string text(20000, 'w');
  ASSERT_EQ(PrintDebugText(raster, text.c_str(), 0, 0), raster);
  ASSERT_EQ(g_draws.size(), 2u);
  std::size_t quads = 0;
  for (const DrawCall& draw : g_draws) {
    quads += draw.vertices.size() / 4;
    for (std::uint16_t index : draw.indices) ASSERT_LT(index, draw.vertices.size());
  }
  EXPECT_EQ(quads, 20000u);
  // The second batch continues where the first stopped, after 16383 characters. That batch has
  // 65532 vertices with 65531 as its highest index, and 3617 characters remain.
  EXPECT_FLOAT_EQ(g_draws[1].vertices[0].x, 8.0f * 16383);
}

}  // namespace
