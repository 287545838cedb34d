/*
 * Draws and measures text and numbers with bitmap fonts. Drawing turns each character into a
 * glyph, places a textured quad at a moving pen, and gathers quads in a batch on the stack that is
 * submitted when the texture page changes, when it is full, and once more at the end. The pen
 * works in screen units with y pointing up, and vertices pass through ScreenToCamera, so the menu
 * camera must be the active one. Measuring walks the glyphs the same way without drawing.
 */
#include "ui/text_renderer.h"

#include <cmath>
#include <limits>

#include "engine/core/frame/raster.h"
#include "engine/core/frame/render_state.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/maths/bbox.h"
#include "ui/menu_camera.h"
#include "ui/widgets/quad_batch.h"

namespace ui {

namespace {

constexpr std::int32_t kFirstCodeTableFont = 50;
constexpr std::int32_t kCodeTableFonts = 3;
constexpr std::int32_t kRegularFonts = 4;
constexpr std::uint32_t kVertexFlags = 0x19;

// Puts alpha in the top byte and discards that of colour: alpha 0.5 gives 127, so 0xFFFFFF becomes
// 0x7FFFFFFF. Alpha is expected between 0 and 1, since the mask wraps larger values around.
std::uint32_t VertexColour(float alpha, std::uint32_t colour) {
  const std::uint32_t a = static_cast<std::uint32_t>(static_cast<std::int32_t>(alpha * 255.0f)) & 0xFF;
  return (a << 24) | (colour & 0xFFFFFF);
}

Imm3DVertex Vertex(float x, float y, float u, float v, std::uint32_t colour) {
  const Vec3 p = ScreenToCamera(x, y);
  return Imm3DVertex{p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, colour, u, v};
}

// Glyph sizes are the font file's own: a measure beyond an int is held at
// its ends rather than converted out of range.
int ToTextUnits(float measure) {
  if (std::isnan(measure)) return 0;
  // The bounds are powers of two, which a float holds exactly; the largest int itself would be
  // rounded up. NaN fails both comparisons, hence its own test.
  if (measure >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (measure <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(measure);
}

}  // namespace

const BitmapFont* TextRenderer::font(std::int32_t number) const {
  // Numbers 1 to 4 pick a regular font and 50 to 52 a code-table font. Others, or a set that is
  // not there, give null, which callers take as nothing to draw or measure.
  if (number >= 1 && number <= kRegularFonts && regular_ != nullptr) return &regular_[number - 1];
  if (number >= kFirstCodeTableFont && number < kFirstCodeTableFont + kCodeTableFonts && codeTable_ != nullptr) {
    return &codeTable_[number - kFirstCodeTableFont];
  }
  return nullptr;
}

// Holds quads of one raster only, as a submission binds a single texture. With 64 quads there are
// 256 vertices, so 16-bit indices suffice.
struct TextRenderer::GlyphBatch {
  static constexpr int kQuads = 64;
  Imm3DVertex vertices[kQuads * 4];
  std::uint16_t indices[kQuads * 6];
  Raster* raster = nullptr;
  int quads = 0;
};

void TextRenderer::addGlyph(GlyphBatch& batch, const BitmapFont& font, std::int32_t glyph, float x, float y, float k,
                            std::uint32_t colour) {
  // A glyph skipped here still moves the caller's pen, so the rest of the text keeps its place.
  const Texture* page = font.pageTexture(glyph);
  // A page that could not be read has no raster to take coordinates from.
  if (page == nullptr || page->raster == nullptr || page->raster->width <= 0 || page->raster->height <= 0) return;
  // Quads already gathered are drawn before the raster changes or the arrays would overflow.
  if (batch.quads > 0 && (batch.raster != page->raster || batch.quads == GlyphBatch::kQuads)) flush(batch);
  const GlyphRecord& g = font.glyph(glyph);
  const float rw = static_cast<float>(page->raster->width);
  const float rh = static_cast<float>(page->raster->height);
  const float x1 = x + static_cast<float>(g.width) * k;
  // The pen marks the glyph's top-left corner, so height is subtracted to go down.
  const float y1 = y - static_cast<float>(g.height) * k;
  // Texels become fractions of the page: a glyph at x = 32, 16 wide, on a page 256 wide spans u
  // from 0.125 to 0.1875.
  const float uL = static_cast<float>(g.x) / rw, vT = static_cast<float>(g.y) / rh;
  // The far edges in float: the file's corner plus its size may pass an int.
  const float uR = (static_cast<float>(g.x) + static_cast<float>(g.width)) / rw;
  const float vB = (static_cast<float>(g.y) + static_cast<float>(g.height)) / rh;
  Imm3DVertex* q = batch.vertices + 4 * batch.quads;
  q[0] = Vertex(x, y, uL, vT, colour);
  q[1] = Vertex(x1, y, uR, vT, colour);
  q[2] = Vertex(x1, y1, uR, vB, colour);
  q[3] = Vertex(x, y1, uL, vB, colour);
  const auto base = static_cast<std::uint16_t>(4 * batch.quads);
  std::uint16_t* i = batch.indices + 6 * batch.quads;
  const std::uint16_t corners[6] = {0, 1, 2, 2, 3, 0};
  // Two triangles share the diagonal from corner 0 to corner 2; the second quad starts at vertex 4
  // and gets 4, 5, 6, 6, 7, 4.
  for (int c = 0; c < 6; ++c) i[c] = static_cast<std::uint16_t>(base + corners[c]);
  batch.raster = page->raster;
  ++batch.quads;
}

void TextRenderer::flush(GlyphBatch& batch) {
  if (batch.quads == 0) return;
  SetRenderState(kRenderStateCullMode, RenderStateValue(1));
  void* addressing = nullptr;
  // The addressing mode is the one state read and put back as found. The others are set to fixed
  // values after the submission, whatever they were before.
  GetRenderState(kRenderStateTextureAddress, &addressing);
  SetRenderState(kRenderStateTextureAddress, RenderStateValue(3));
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(0));
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(0));
  SetRenderState(kRenderStateTextureRaster, batch.raster);
  quad::Submit(batch.vertices, static_cast<std::uint32_t>(4 * batch.quads), batch.indices,
               static_cast<std::uint32_t>(6 * batch.quads), kVertexFlags);
  SetRenderState(kRenderStateTextureAddress, addressing);
  SetRenderState(kRenderStateZWriteEnable, RenderStateValue(1));
  SetRenderState(kRenderStateZTestEnable, RenderStateValue(1));
  SetRenderState(kRenderStateVertexAlphaEnable, RenderStateValue(0));
  SetRenderState(kRenderStateCullMode, RenderStateValue(2));
  SetRenderState(kRenderStateTextureRaster, nullptr);
  // Emptied for reuse, since addGlyph goes on filling the same batch after a flush.
  batch.quads = 0;
  batch.raster = nullptr;
}

int TextRenderer::drawText(const BoundingBox& box, const char16_t* text, std::uint32_t count, std::int32_t fontNumber,
                           std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing) {
  // Only the low 16 bits count: 65536 characters would be taken as none.
  count &= 0xFFFF;
  float pen = 0.0f;
  // Alignment 1 starts the pen one measured width to the left, so the text runs up to box.min.x;
  // other values start at box.min.x.
  if (alignment == 1) pen = -static_cast<float>(textWidth(text, count, fontNumber, scale, 0.0f));
  const float k = scale * kTextUnitsPerTexel;
  if (count == 0) return 0;
  const BitmapFont* f = font(fontNumber);
  if (f == nullptr || text == nullptr) return 0;
  const bool codeTable = fontNumber >= kFirstCodeTableFont;
  const std::uint32_t vertexColour = VertexColour(alpha, colour);
  GlyphBatch batch;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t glyph = f->glyphFor(text[i], codeTable);
    // A character without a glyph takes no room, here and in textWidth alike.
    if (!f->hasGlyph(glyph)) continue;
    addGlyph(batch, *f, glyph, box.min.x + pen, box.min.y, k, vertexColour);
    pen += (static_cast<float>(f->glyphWidth(glyph)) + spacing) * k;
  }
  // Draws what is left; the batch does not submit itself when it goes out of scope.
  flush(batch);
  return 0;
}

int TextRenderer::drawNumber(const BoundingBox& box, std::int32_t number, std::int32_t fontNumber, std::int32_t,
                             float scale, float alpha, std::uint32_t colour, float spacing) {
  // Numbers are drawn with regular fonts only, and never below zero.
  if (number < 0 || fontNumber < 1 || fontNumber > kRegularFonts) return 0;
  const BitmapFont* f = font(fontNumber);
  if (f == nullptr) return 0;
  const float k = scale * kTextUnitsPerTexel;
  const std::uint32_t vertexColour = VertexColour(alpha, colour);
  float pen = 0.0f;
  GlyphBatch batch;
  // Digits come lowest first and the pen moves left, so 305 places 5 at box.min.x, then 0, then 3
  // before it. The digit's value serves directly as its glyph number. Testing at the end lets zero
  // draw one digit.
  do {
    const std::int32_t d = number % 10;
    if (f->hasGlyph(d)) {
      addGlyph(batch, *f, d, box.min.x + pen, box.min.y, k, vertexColour);
      pen -= (static_cast<float>(f->glyphWidth(d)) + spacing) * k;
    }
    number /= 10;
  } while (number != 0);
  flush(batch);
  return 0;
}

int TextRenderer::numberWidth(std::int32_t number, std::int32_t fontNumber, float scale, float spacing) {
  // A negative number is drawn as nothing, so it measures nothing.
  if (number < 0) return 0;
  // Code-table fonts measure 0 here, in keeping with drawNumber, which does not draw with them.
  if (fontNumber < 1 || fontNumber > fontCount_ || fontNumber > kRegularFonts || regular_ == nullptr) return 0;
  const BitmapFont& f = regular_[fontNumber - 1];
  std::int32_t n = number;
  float sum = 0.0f;
  do {
    const std::int32_t d = n % 10;
    if (f.hasGlyph(d)) sum += static_cast<float>(f.glyphWidth(d));
    n /= 10;
  } while (n != 0);
  return ToTextUnits((sum + spacing) * scale * kTextUnitsPerTexel);
}

int TextRenderer::textWidth(const char16_t* text, std::uint32_t count, std::int32_t fontNumber, float scale,
                            float spacing) {
  count &= 0xFFFF;
  const BitmapFont* f = font(fontNumber);
  if (f == nullptr || text == nullptr) return 0;
  const bool codeTable = fontNumber >= kFirstCodeTableFont;
  float sum = 0.0f;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t glyph = f->glyphFor(text[i], codeTable);
    // Spacing follows each glyph, the last included: widths 10 and 12 with spacing 1 sum to 24
    // before scaling.
    if (f->hasGlyph(glyph)) sum += static_cast<float>(f->glyphWidth(glyph)) + spacing;
  }
  return ToTextUnits(sum * scale * kTextUnitsPerTexel);
}

int TextRenderer::textHeight(const char16_t* text, std::uint32_t count, std::int32_t fontNumber, float scale) {
  count &= 0xFFFF;
  if (fontNumber < 1 || fontNumber > fontCount_ || fontNumber > kRegularFonts || regular_ == nullptr) return 0;
  if (text == nullptr) return 0;
  const BitmapFont& f = regular_[fontNumber - 1];
  // The tallest glyph present decides, so empty text, or text without known glyphs, has height 0.
  std::int32_t largest = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t glyph = f.glyphFor(text[i], false);
    if (f.hasGlyph(glyph) && f.glyphHeight(glyph) > largest) largest = f.glyphHeight(glyph);
  }
  return ToTextUnits(static_cast<float>(largest) * scale * kTextUnitsPerTexel);
}

}  // namespace ui
