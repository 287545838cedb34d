// Draws and measures UTF-16 texts and non-negative numbers with the bitmap
// fonts, one textured quad per glyph through immediate-mode 3D, in the
// 640x480 virtual screen (y upwards, the top edge at 0) mapped onto the
// interface camera's plane. Keeps no state between calls.
#pragma once

#include <cstdint>

#include "ui/bitmap_font.h"

struct BoundingBox;

namespace ui {

// Glyph texels to screen units at scale 1.
inline constexpr float kTextUnitsPerTexel = 400.0f / 127.0f;

class TextRenderer {
 public:
  virtual ~TextRenderer() = default;

  // regular: fonts 1..4 (element n - 1); codeTable: font 50 (51, 52 follow).
  void setFonts(BitmapFont* regular, BitmapFont* codeTable, std::int32_t fontCount) {
    regular_ = regular;
    codeTable_ = codeTable;
    fontCount_ = fontCount;
  }

  virtual int release() { return 0; }
  // alignment 1: the text ends at the box's x; any other value: starts there.
  virtual int drawText(const BoundingBox& box, const char16_t* text, std::uint32_t count, std::int32_t font,
                       std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing);
  // The units digit starts at the box's x, the others go to its left.
  virtual int drawNumber(const BoundingBox& box, std::int32_t number, std::int32_t font, std::int32_t alignment,
                         float scale, float alpha, std::uint32_t colour, float spacing);
  virtual int numberWidth(std::int32_t number, std::int32_t font, float scale, float spacing);
  virtual int textWidth(const char16_t* text, std::uint32_t count, std::int32_t font, float scale, float spacing);
  virtual int unused(std::int32_t, std::int32_t, std::int32_t) { return 0; }
  virtual int textHeight(const char16_t* text, std::uint32_t count, std::int32_t font, float scale);

  // The font of a font number: 1..4 regular (those set), 50..52 code-table;
  // null for any other number.
  const BitmapFont* font(std::int32_t number) const;

 private:
  struct GlyphBatch;
  // Consecutive glyphs of one font page go to the device as one draw.
  void addGlyph(GlyphBatch& batch, const BitmapFont& font, std::int32_t glyph, float x, float y, float k,
                std::uint32_t colour);
  void flush(GlyphBatch& batch);

  BitmapFont* regular_ = nullptr;
  BitmapFont* codeTable_ = nullptr;
  std::int32_t fontCount_ = 0;
};

}  // namespace ui
