/*
 * Turns menu textures into coloured quads on a screen where y grows upwards, so a rectangle's
 * bottom is its y minus its height. A plain image or a frame piece gets its texture coordinates
 * from a source rect divided by the raster's size, while the capsule samples its whole texture.
 * The frames fill their slots in load order and draw them with a running offset. Loading comes
 * before drawing: an image that is not valid, or a frame without pieces, draws nothing and still
 * returns 0.
 */
#include "ui/widgets/menu_image.h"

#include <string>

#include "engine/core/frame/raster.h"
#include "ui/widgets/quad_draw.h"

namespace ui {

namespace {

struct TexCoords {
  float uL, vT, uR, vB;
};

// The source rect in texture coordinates; false for a raster without area.
bool SourceCoords(const Raster* raster, const IntRect& r, TexCoords& out) {
  // Guards the divisions below; on false `out` is left as it was. A 144-wide source at x 0 in a
  // 256-wide raster gives uL 0 and uR 0.5625.
  if (raster == nullptr || raster->width <= 0 || raster->height <= 0) return false;
  const float w = static_cast<float>(raster->width), h = static_cast<float>(raster->height);
  out = {static_cast<float>(r.x) / w, static_cast<float>(r.y) / h,
         (static_cast<float>(r.x) + static_cast<float>(r.width)) / w,
         (static_cast<float>(r.y) + static_cast<float>(r.height)) / h};
  return true;
}

// Reads `name` from the menu texture folder into the handle.
int ReadMenuTexture(TextureHandle& handle, DataPath& dataPath, const char* name) {
  std::string folder;
  if (dataPath.dataPath(folder, kMenuTextureFolder) != 0) return -1;
  return handle.readFromPath(folder.c_str(), name, nullptr);
}

// Alpha byte of a 0xAARRGGBB colour multiplied by the draw's alpha.
std::uint32_t ScaleAlpha(std::uint32_t colour, float alpha) {
  // The colour's own alpha is brought to 0..1 first: 0x80 drawn at alpha 0.5 gives 128 / 255 *
  // 0.5, about 0.25.
  const float a = static_cast<float>(colour >> 24) / 255.0f * alpha;
  return quad::WithAlpha(a, colour);
}

}  // namespace

int MenuImage::load(DataPath& dataPath, const char* name, const IntRect& source) {
  // A refused load (one already held) keeps showing what it showed.
  if (const int r = ReadMenuTexture(*this, dataPath, name); r != 0) return r;
  source_ = source;
  return 0;
}

int MenuImage::draw(const WidgetRect& r, float alpha, float scale, std::int32_t mode, bool clamp) {
  // isValid() and raster() are virtual, so an image over its owner's raster goes through this same
  // code.
  if (!isValid()) return 0;
  Raster* ras = raster();
  TexCoords t{};
  if (!SourceCoords(ras, source_, t)) return 0;
  float left = r.x, top = r.y, right = r.x + r.width, bottom = r.y - r.height;
  // Centred mode takes x and y as the middle and applies the scale: width 100 at scale 0.5 reaches
  // 25 to each side. Any other mode fills the rectangle from its top left corner and ignores the
  // scale.
  if (mode == kDrawCentred) {
    const float hw = scale * r.width * 0.5f, hh = scale * r.height * 0.5f;
    left = r.x - hw;
    right = r.x + hw;
    top = r.y + hh;
    bottom = r.y - hh;
  }
  const std::uint32_t c = quad::WithAlpha(alpha, colour_);
  Imm3DVertex v[4] = {quad::Vertex(left, top, c, t.uL, t.vT), quad::Vertex(right, top, c, t.uR, t.vT),
                      quad::Vertex(right, bottom, c, t.uR, t.vB), quad::Vertex(left, bottom, c, t.uL, t.vB)};
  static constexpr std::uint16_t kIndices[6] = {0, 1, 2, 2, 3, 0};
  quad::DrawTextured(ras, v, 4, kIndices, 6, clamp, false);
  return 0;
}

// Ignores the mode and the source rect, and is tinted by capsuleColour_, not by colour_.
int CapsuleImage::draw(const WidgetRect& r, float alpha, float scale, std::int32_t, bool clamp) {
  if (!isValid()) return 0;
  const float cy = r.y - r.height * 0.5f;
  const float rad = scale * halfHeight_, li = scale * leftInset_, ri = scale * rightInset_;
  // With width 200, half height 15, scale 1 and no insets the columns stand 0, 15, 185 and 200
  // from x. The inner two share u 0.5, so the caps keep their shape while the middle stretches.
  const float xs[4] = {r.x + li, r.x + li + rad, r.x + r.width - rad - ri, r.x + r.width - ri};
  const float us[4] = {0.0f, 0.5f, 0.5f, 1.0f};
  const std::uint32_t c = quad::WithAlpha(alpha, capsuleColour_);
  Imm3DVertex v[8];
  for (int i = 0; i < 4; ++i) {
    // Upper vertices are 0..3 and each lower partner is four further on, which kIndices relies on.
    v[i] = quad::Vertex(xs[i], cy + rad, c, us[i], 0.0f);
    v[i + 4] = quad::Vertex(xs[i], cy - rad, c, us[i], 1.0f);
  }
  static constexpr std::uint16_t kIndices[18] = {0, 1, 5, 5, 4, 0, 1, 2, 6, 6, 5, 1, 2, 3, 7, 7, 6, 2};
  quad::DrawTextured(raster(), v, 8, kIndices, 18, clamp, true);
  return 0;
}

int SevenPartFrame::loadPart(DataPath& dataPath, const char* name, const IntRect& source) {
  if (count_ >= kPieces) return -1;
  if (const int r = ReadMenuTexture(pieces_[count_], dataPath, name); r != 0) return r;
  rects_[count_] = source;
  heights_[count_] = static_cast<float>(source.height);
  // Moves on only after a successful read, so a failed piece leaves its slot to the next call. The
  // height was just taken from the source, so setPieceHeight() has to follow the load.
  ++count_;
  return 0;
}

int SevenPartFrame::release() {
  for (TextureHandle& p : pieces_) p.release();
  // Piece colours are kept and apply to whatever is loaded into the same slots next.
  count_ = 0;
  return 0;
}

int SevenPartFrame::draw(const WidgetRect& r, float alpha, float, std::int32_t, bool) {
  float offset = 0.0f;
  for (std::int32_t i = 0; i < count_; ++i) {
    const float h = heights_[i];
    TexCoords t{};
    if (pieces_[i].isValid() && SourceCoords(pieces_[i].raster(), rects_[i], t)) {
      const std::uint32_t c = ScaleAlpha(colours_[i], alpha);
      const float top = r.y - offset, bottom = r.y - offset - h;
      Imm3DVertex v[4] = {quad::Vertex(r.x, top, c, t.uL, t.vT), quad::Vertex(r.x + r.width, top, c, t.uR, t.vT),
                          quad::Vertex(r.x, bottom, c, t.uL, t.vB), quad::Vertex(r.x + r.width, bottom, c, t.uR, t.vB)};
      // The vertices run row by row here, not round the edge as in MenuImage::draw(), hence the
      // other index order.
      static constexpr std::uint16_t kIndices[6] = {1, 2, 0, 1, 3, 2};
      quad::DrawTextured(pieces_[i].raster(), v, 4, kIndices, 6, true, true);
    }
    // Also advances past a piece that could not be drawn, so the lower ones keep their place:
    // heights 10 and 20 put the third piece 30 below the top.
    offset += h;
  }
  return 0;
}

int NinePartFrame::loadPart(DataPath& dataPath, const char* name, const IntRect& source) {
  if (count_ >= kPieces) return -1;
  if (const int r = ReadMenuTexture(pieces_[count_], dataPath, name); r != 0) return r;
  rects_[count_] = source;
  // Overwrites any earlier width, so setPieceWidth() has to come after the load.
  widths_[count_] = static_cast<float>(source.width);
  ++count_;
  return 0;
}

int NinePartFrame::release() {
  for (TextureHandle& p : pieces_) p.release();
  count_ = 0;
  return 0;
}

int NinePartFrame::draw(const WidgetRect& r, float alpha, float, std::int32_t, bool) {
  const std::uint32_t c = quad::WithAlpha(alpha, 0xFFFFFF);
  float offset = 0.0f;
  for (std::int32_t i = 0; i < count_; ++i) {
    const float w = widths_[i];
    TexCoords t{};
    if (pieces_[i].isValid() && SourceCoords(pieces_[i].raster(), rects_[i], t)) {
      const float left = r.x + offset, right = r.x + offset + w, bottom = r.y - r.height;
      Imm3DVertex v[4] = {quad::Vertex(left, r.y, c, t.uL, t.vT), quad::Vertex(right, r.y, c, t.uR, t.vT),
                          quad::Vertex(left, bottom, c, t.uL, t.vB), quad::Vertex(right, bottom, c, t.uR, t.vB)};
      static constexpr std::uint16_t kIndices[6] = {0, 2, 1, 2, 3, 1};
      quad::DrawTextured(pieces_[i].raster(), v, 4, kIndices, 6, true, true);
    }
    offset += w;
  }
  return 0;
}

}  // namespace ui
