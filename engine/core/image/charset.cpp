/*
 * Provides a built-in fixed-width font: glyph drawings become a bit table at compile time, the
 * table is painted onto a square raster, and text is drawn as textured quads cut from that raster.
 * Painting and printing share no stored layout; both derive it from the raster's side through
 * Metrics, so a charset must be square and of the side it was painted for. A charset is created
 * first, then printed with while a camera is current, and finally destroyed. Printing puts back
 * the render states it changes.
 */
#include "engine/core/image/charset.h"

#include <array>
#include <cstring>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"

namespace {

constexpr std::int32_t kErrorSourceCharset = 0x180;

// The glyphs of the codes 32 to 122, 5 x 7 cells from the top row down; each
// cell is drawn 2 rows high and 2 columns wide (one column over the next),
// from column 1 of the 8-column glyph.
constexpr const char* kGlyphArt[kCharsetGlyphCount] = {
    "...................................",  // space
    "..#....#....#....#....#.........#..",  // !
    ".#.#..#.#..#.#.....................",  // quote
    ".#.#..#.#.#####.#.#.#####.#.#..#.#.",  // #
    "..#...#####.#...###...#.#####...#..",  // $
    "##...##..#...#...#...#...#..##...##",  // %
    ".##..#..#.#.#...#...#.#.##..#..##.#",  // &
    "..#....#...#.......................",  // '
    "...#...#...#....#....#.....#.....#.",  // (
    ".#.....#.....#....#....#...#...#...",  // )
    ".......#..#.#.#.###.#.#.#..#.......",  // *
    ".......#....#..#####..#....#.......",  // +
    ".....................##....#...#...",  // ,
    "...............#####...............",  // -
    "..........................##...##..",  // .
    ".........#...#...#...#...#.........",  // /
    ".###.#...##..###.#.###..##...#.###.",  // 0
    "..#...##....#....#....#....#...###.",  // 1
    ".###.#...#....#...#...#...#...#####",  // 2
    "#####...#...#.....#.....##...#.###.",  // 3
    "...#...##..#.#.#..#.#####...#....#.",  // 4
    "######....####.....#....##...#.###.",  // 5
    "..##..#...#....####.#...##...#.###.",  // 6
    "#####....#...#...#...#....#....#...",  // 7
    ".###.#...##...#.###.#...##...#.###.",  // 8
    ".###.#...##...#.####....#...#..##..",  // 9
    "......##...##........##...##.......",  // :
    "......##...##........##....#...#...",  // ;
    "...#...#...#...#.....#.....#.....#.",  // <
    "..........#####.....#####..........",  // =
    ".#.....#.....#.....#...#...#...#...",  // >
    ".###.#...#....#...#...#.........#..",  // ?
    ".###.#...#....#.##.##.#.##.#.#.###.",  // @
    ".###.#...##...#######...##...##...#",  // A
    "####.#...##...#####.#...##...#####.",  // B
    ".###.#...##....#....#....#...#.###.",  // C
    "###..#..#.#...##...##...##..#.###..",  // D
    "######....#....####.#....#....#####",  // E
    "######....#....####.#....#....#....",  // F
    ".###.#...##....#.####...##...#.####",  // G
    "#...##...##...#######...##...##...#",  // H
    ".###...#....#....#....#....#...###.",  // I
    "..###...#....#....#....#.#..#..##..",  // J
    "#...##..#.#.#..##...#.#..#..#.#...#",  // K
    "#....#....#....#....#....#....#####",  // L
    "#...###.###.#.##.#.##...##...##...#",  // M
    "#...##...###..##.#.##..###...##...#",  // N
    ".###.#...##...##...##...##...#.###.",  // O
    "####.#...##...#####.#....#....#....",  // P
    ".###.#...##...##...##.#.##..#..##.#",  // Q
    "####.#...##...#####.#.#..#..#.#...#",  // R
    ".#####....#.....###.....#....#####.",  // S
    "#####..#....#....#....#....#....#..",  // T
    "#...##...##...##...##...##...#.###.",  // U
    "#...##...##...##...##...#.#.#...#..",  // V
    "#...##...##...##.#.##.#.##.#.#.#.#.",  // W
    "#...##...#.#.#...#...#.#.#...##...#",  // X
    "#...##...#.#.#...#....#....#....#..",  // Y
    "#####....#...#...#...#...#....#####",  // Z
    ".###..#....#....#....#....#....###.",  // [
    ".....#.....#.....#.....#.....#.....",  // backslash
    ".###....#....#....#....#....#..###.",  // ]
    "..#...#.#.#...#....................",  // ^
    "..............................#####",  // _
    ".#.....#.....#.....................",  // `
    "...........###.....#.#####...#.####",  // a
    "#....#....#.##.##..##...##...#####.",  // b
    "...........###.#....#....#...#.###.",  // c
    "....#....#.##.##..###...##...#.####",  // d
    "...........###.#...#######.....###.",  // e
    "..##..#..#.#...###...#....#....#...",  // f
    "......#####...##...#.####....#.###.",  // g
    "#....#....#.##.##..##...##...##...#",  // h
    "..#........##....#....#....#...###.",  // i
    "...#........##....#....#.#..#..##..",  // j
    "#....#....#..#.#.#..##...#.#..#..#.",  // k
    ".##....#....#....#....#....#...###.",  // l
    "..........##.#.#.#.##.#.##...##...#",  // m
    "..........#.##.##..##...##...##...#",  // n
    "...........###.#...##...##...#.###.",  // o
    "..........####.#...#####.#....#....",  // p
    "...........##.##..##.####....#....#",  // q
    "..........#.##.##..##....#....#....",  // r
    "...........###.#.....###.....#####.",  // s
    ".#....#...###...#....#....#..#..##.",  // t
    "..........#...##...##...##..##.##.#",  // u
    "..........#...##...##...#.#.#...#..",  // v
    "..........#...##...##.#.##.#.#.#.#.",  // w
    "..........#...#.#.#...#...#.#.#...#",  // x
    "..........#...##...#.####....#.###.",  // y
    "..........#####...#...#...#...#####",  // z
};

// Packs each 5 x 7 drawing into bytes, one per glyph row, with bit 0 as the leftmost column. Each
// drawn row fills two equal bytes, so a glyph needs at least 14 bytes.
constexpr std::array<std::uint8_t, kCharsetGlyphCount * kCharsetGlyphBytes> BuildGlyphTable() {
  std::array<std::uint8_t, kCharsetGlyphCount * kCharsetGlyphBytes> table{};
  for (std::int32_t g = 0; g < kCharsetGlyphCount; ++g) {
    for (std::int32_t row = 0; row < 7; ++row) {
      std::uint32_t bits = 0;
      for (std::int32_t column = 0; column < 5; ++column) {
        // A cell sets two neighbouring bits, starting at bit 1: the row "#...#" gives 0x06 | 0x60
        // = 0x66. Bits 0 and 7 stay clear, which leaves a gap between adjacent characters on
        // screen.
        if (kGlyphArt[g][row * 5 + column] == '#') bits |= 3u << (column + 1);
      }
      table[g * kCharsetGlyphBytes + 2 * row] = static_cast<std::uint8_t>(bits);
      table[g * kCharsetGlyphBytes + 2 * row + 1] = static_cast<std::uint8_t>(bits);
    }
  }
  return table;
}

constexpr auto kGlyphTable = BuildGlyphTable();

// The states the text is drawn with, saved and restored in this order.
constexpr std::int32_t kStateTextureRaster = kRenderStateTextureRaster;
constexpr std::int32_t kStateZTest = kRenderStateZTestEnable;
constexpr std::int32_t kStateZWrite = kRenderStateZWriteEnable;
constexpr std::int32_t kStateTextureFilter = kRenderStateTextureFilter;
constexpr std::int32_t kStateSourceBlend = kRenderStateSrcBlend;
constexpr std::int32_t kStateDestinationBlend = kRenderStateDestBlend;
constexpr std::int32_t kStateCullMode = kRenderStateCullMode;
constexpr std::int32_t kPrimitiveTriangleList = 3;

// Characters past this many in one draw would need vertex numbers beyond
// the 16-bit indices; longer texts are drawn in batches of it.
constexpr std::int32_t kCharsPerBatch = 16383;

// Layout of the glyph sheet for a given side. Cells are one pixel wider and higher than glyphs, so
// neighbours on the sheet never touch. A side of 128 gives 14 glyphs per row and 7 rows for the 91
// glyphs; a side below 9 gives zero for both, which callers must test before dividing.
CharsetMetrics Metrics(std::int32_t side) {
  CharsetMetrics m{};
  m.charWidth = 8;
  m.charHeight = 14;
  m.cellWidth = 9;
  m.cellHeight = 15;
  m.glyphCount = kCharsetGlyphCount;
  m.glyphsPerRow = side / m.cellWidth;
  m.rows = m.glyphsPerRow > 0 ? (m.glyphCount + m.glyphsPerRow - 1) / m.glyphsPerRow : 0;
  return m;
}

// Finds the smallest power of two, from 32 up, that holds all glyphs. 64 fails, with 7 per row and
// 13 rows of 15 pixels; 128 needs only 7 x 15 = 105 pixels of height.
std::int32_t CharsetSide() {
  for (std::int32_t side = 32;; side *= 2) {
    const CharsetMetrics m = Metrics(side);
    if (m.glyphsPerRow > 0 && m.rows * m.cellHeight <= side) return side;
  }
}

// Records the error and yields false; functions that return a pointer return null themselves after
// calling it.
bool NullArgument() { return SetError(ErrNullArgument); }

// The glyph drawn for a code: codes without a glyph show the question mark.
std::int32_t GlyphOf(unsigned char code) {
  // Taking the code as unsigned puts bytes from 128 up above the last code, so they show the
  // question mark too and never become a negative index.
  if (code < kCharsetFirstCode || code > kCharsetLastCode) return '?' - kCharsetFirstCode;
  return code - kCharsetFirstCode;
}

}  // namespace

// Either output may be null. The returned table is static data and must not be freed.
const std::uint8_t* GetCharsetRasterSize(CharsetMetrics* metrics, std::int32_t* side) {
  const std::int32_t s = CharsetSide();
  if (metrics != nullptr) *metrics = Metrics(s);
  if (side != nullptr) *side = s;
  return kGlyphTable.data();
}

// Paints the sheet into a temporary 8-bit image and copies that to the raster. The image is
// destroyed on every path once created, and the result is that of the copy. The raster's own size
// is not compared with the sheet's side here.
Raster* DrawCharsetGlyphs(Raster* raster, const RGBA* foreground, const RGBA* background) {
  if (raster == nullptr || foreground == nullptr || background == nullptr) {
    NullArgument();
    return nullptr;
  }
  std::int32_t side = 0;
  CharsetMetrics m{};
  const std::uint8_t* glyphs = GetCharsetRasterSize(&m, &side);
  Image* image = CreateImage(side, side, 8);
  if (image == nullptr) return nullptr;
  if (AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  // Index 0 is the background and index 1 the foreground, so clearing the pixels paints the whole
  // sheet, gaps included, in the background colour.
  std::memset(image->pixels, 0, std::size_t(image->stride) * side);
  std::memset(image->palette, 0, 256 * 4);
  std::memcpy(image->palette, background, 4);
  std::memcpy(image->palette + 4, foreground, 4);
  for (std::int32_t g = 0; g < m.glyphCount; ++g) {
    // Glyphs run left to right, then down. With 14 per row, glyph 20 (the digit 4) starts at
    // column 54, row 15. BuildDebugTextQuads repeats this arithmetic to find it again.
    const std::int32_t left = (g % m.glyphsPerRow) * m.cellWidth;
    const std::int32_t top = (g / m.glyphsPerRow) * m.cellHeight;
    for (std::int32_t row = 0; row < kCharsetGlyphBytes; ++row) {
      const std::uint8_t bits = glyphs[g * kCharsetGlyphBytes + row];
      std::uint8_t* line = image->pixels + std::size_t(top + row) * image->stride + left;
      for (std::int32_t column = 0; column < 8; ++column) {
        if (bits & (1u << column)) line[column] = 1;
      }
    }
  }
  Raster* result = CopyImageToRaster(raster, image);
  DestroyImage(image);
  return result;
}

// Arguments are checked before the raster is made, and a raster that could not be painted is
// destroyed. The caller owns the result and releases it with DestroyDebugCharset.
Raster* CreateDebugCharset(const RGBA* foreground, const RGBA* background) {
  if (foreground == nullptr || background == nullptr) {
    NullArgument();
    return nullptr;
  }
  const std::int32_t side = CharsetSide();
  Raster* raster = CreateRaster(side, side, 0, kRasterTypeTexture);
  if (raster == nullptr) return nullptr;
  if (DrawCharsetGlyphs(raster, foreground, background) == nullptr) {
    DestroyRaster(raster);
    return nullptr;
  }
  return raster;
}

bool DestroyDebugCharset(Raster* raster) {
  if (raster == nullptr) return NullArgument();
  return DestroyRaster(raster);
}

// Writes four vertices and six indices for each character that overlaps the current camera's frame
// buffer and returns the number of quads. Skipped characters take no room in the output, but the
// arrays must be sized for all length characters. Returns 0 without a camera, frame buffer or
// charset, and sets no error or render state. Line breaks are not interpreted; they show as
// question marks.
std::int32_t BuildDebugTextQuads(const char* text, std::int32_t length, Raster* charset, std::int32_t x, std::int32_t y,
                                 Imm2DVertex* vertices, std::uint16_t* indices, std::int32_t firstVertex) {
  Camera* camera = GetEngineInstance()->currentCamera;
  if (camera == nullptr || camera->frameBuffer == nullptr || charset == nullptr) return 0;
  const std::int32_t W = camera->frameBuffer->width;
  const std::int32_t H = camera->frameBuffer->height;
  const float S = static_cast<float>(charset->width);
  const float z = GetNearScreenZ();
  // Pairs with the near-screen depth in z: the text lies at the near plane, so this is the
  // reciprocal of that distance. The near plane must not be zero.
  const float r = 1.0f / camera->nearPlane;
  const CharsetMetrics m = Metrics(charset->width);
  if (m.glyphsPerRow <= 0) return 0;
  std::int32_t quads = 0;
  for (std::int32_t j = 0; j < length; ++j) {
    // Screen box
    std::int64_t x0 = std::int64_t{x} + std::int64_t{m.charWidth} * j;
    std::int64_t x1 = x0 + m.charWidth;
    std::int64_t y0 = y;
    std::int64_t y1 = std::int64_t{y} + m.charHeight;
    // The right and bottom edges are exclusive, so a box that merely touches the screen border is
    // dropped. A box that passes covers at least one pixel and stays non-empty after clipping.
    if (!(y0 < H && y1 > 0 && x0 < W && x1 > 0)) continue;
    // Texel box
    const std::int32_t g = GlyphOf(static_cast<unsigned char>(text[j]));
    std::int64_t s0 = (g % m.glyphsPerRow) * m.cellWidth;
    std::int64_t t0 = (g / m.glyphsPerRow) * m.cellHeight;
    std::int64_t s1 = s0 + m.charWidth;
    std::int64_t t1 = t0 + m.charHeight;
    // Clipping to the frame buffer, W and H being one past its last pixel
    if (y0 < 0) {
      // One texel covers one pixel, so cutting pixels off the top moves the texel start down by as
      // many: y0 = -3 adds 3 to t0.
      t0 -= y0;
      y0 = 0;
    }
    // Works from the already clipped y0 and t0, so the top must be cut first. With H = 480 and y0
    // = 470, y1 drops from 484 to 480 and t1 becomes t0 + 10.
    if (y1 > H) {
      y1 = H;
      t1 = t0 + (y1 - y0);
    }
    // The columns follow the same rule, left edge before right edge.
    if (x0 < 0) {
      s0 -= x0;
      x0 = 0;
    }
    if (x1 > W) {
      x1 = W;
      s1 = s0 + (x1 - x0);
    }
    // The half texel makes a pixel at a whole-number position sample the centre of its texel
    // instead of the border between two. S divides both directions because the sheet is square.
    const float u0 = (static_cast<float>(s0) + 0.5f) / S, u1 = (static_cast<float>(s1) + 0.5f) / S;
    const float v0 = (static_cast<float>(t0) + 0.5f) / S, v1 = (static_cast<float>(t1) + 0.5f) / S;
    const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
    const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
    Imm2DVertex* v = vertices + 4 * quads;
    // Corners run top left, bottom left, bottom right, top right; the index order below depends on
    // this.
    v[0] = {fx0, fy0, z, r, 0xFFFFFFFFu, u0, v0};
    v[1] = {fx0, fy1, z, r, 0xFFFFFFFFu, u0, v1};
    v[2] = {fx1, fy1, z, r, 0xFFFFFFFFu, u1, v1};
    v[3] = {fx1, fy0, z, r, 0xFFFFFFFFu, u1, v0};
    // Counts from the quads actually written, not from j, so skipped characters leave no holes.
    // The indices are cut to 16 bits, so firstVertex plus all vertices must stay within 65536.
    const std::int32_t b = firstVertex + 4 * quads;
    std::uint16_t* i = indices + 6 * quads;
    // Two triangles share the diagonal from corner 0 to corner 2. With firstVertex 0 the second
    // quad gets 4, 5, 6, 4, 6, 7.
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) i[k] = static_cast<std::uint16_t>(b + order[k]);
    ++quads;
  }
  return quads;
}

// Draws one line of text with its top left corner at x, y. Returns charset if anything was drawn
// or the text is empty, and null on an error or when no character is visible. The empty text is
// accepted before the camera is looked at.
Raster* PrintDebugText(Raster* charset, const char* text, std::int32_t x, std::int32_t y) {
  if (charset == nullptr || text == nullptr) {
    NullArgument();
    return nullptr;
  }
  const std::size_t length = std::strlen(text);
  if (length == 0) return charset;
  if (GetEngineInstance()->currentCamera == nullptr) {
    return SetError(ErrNoCurrentCamera);
  }
  // The arrays hold one batch and are reused for each. A full batch has 4 x 16383 = 65532
  // vertices, so its highest index is 65531.
  const std::int32_t batch = length < std::size_t(kCharsPerBatch) ? static_cast<std::int32_t>(length) : kCharsPerBatch;
  auto* vertices = static_cast<Imm2DVertex*>(EngineMalloc(sizeof(Imm2DVertex) * 4 * std::size_t(batch)));
  auto* indices = static_cast<std::uint16_t*>(EngineMalloc(sizeof(std::uint16_t) * 6 * std::size_t(batch)));
  if (vertices == nullptr || indices == nullptr) {
    SetError(ErrOutOfMemory);
    EngineFree(vertices);
    EngineFree(indices);
    return nullptr;
  }
  // Every state set below has to be listed here, or it would stay changed after the call.
  constexpr std::int32_t kSaved[] = {
      kStateZTest,         kStateZWrite,        kStateSourceBlend, kStateDestinationBlend,
      kStateTextureRaster, kStateTextureFilter, kStateCullMode};
  void* saved[std::size(kSaved)] = {};
  // The states are saved and set only when the first visible quad turns up, so text wholly off
  // screen leaves them untouched. The flag later also tells whether anything was drawn.
  bool statesSet = false;
  for (std::size_t start = 0; start < length; start += std::size_t(batch)) {
    const std::int32_t count =
        static_cast<std::int32_t>(length - start < std::size_t(batch) ? length - start : std::size_t(batch));
    // Characters left of the screen start further left in later batches.
    const std::int64_t batchX = std::int64_t{x} + std::int64_t{8} * static_cast<std::int64_t>(start);
    // Later batches lie further right, so none of them can be visible. Stopping here also keeps
    // batchX within 32 bits for the cast below. The step of 8 in batchX must equal charWidth in
    // Metrics, or batches would not join up.
    if (batchX >= GetEngineInstance()->currentCamera->frameBuffer->width) break;
    const std::int32_t quads =
        BuildDebugTextQuads(text + start, count, charset, static_cast<std::int32_t>(batchX), y, vertices, indices, 0);
    // A batch left of the screen may be followed by a visible one: with x = -140000 the first full
    // batch ends at -8936 and the second continues from there.
    if (quads == 0) continue;
    if (!statesSet) {
      // All old values are read before the first one is changed.
      for (std::size_t i = 0; i < std::size(kSaved); ++i) GetRenderState(kSaved[i], &saved[i]);
      SetRenderState(kStateZTest, reinterpret_cast<void*>(std::intptr_t{0}));
      SetRenderState(kStateZWrite, reinterpret_cast<void*>(std::intptr_t{0}));
      SetRenderState(kStateTextureFilter, reinterpret_cast<void*>(std::intptr_t{1}));
      SetRenderState(kStateTextureRaster, charset);
      SetRenderState(kStateSourceBlend, reinterpret_cast<void*>(std::intptr_t{5}));
      SetRenderState(kStateDestinationBlend, reinterpret_cast<void*>(std::intptr_t{6}));
      SetRenderState(kStateCullMode, reinterpret_cast<void*>(std::intptr_t{1}));
      statesSet = true;
    }
    RenderImm2DIndexedPrimitive(kPrimitiveTriangleList, vertices, 4 * quads, indices, 6 * quads);
  }
  if (statesSet) {
    // Restored once after the last batch, since the batches share the same states.
    for (std::size_t i = 0; i < std::size(kSaved); ++i) SetRenderState(kSaved[i], saved[i]);
  }
  EngineFree(vertices);
  EngineFree(indices);
  return statesSet ? charset : nullptr;
}
