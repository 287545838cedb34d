// Bitmap fonts: up to 149 glyph rectangles on up to four texture pages
// ("<name>_<page>" in the menu folder), read from "menu\<name>.ff". Regular
// fonts index glyphs by the character itself; code-table fonts map UTF-16
// characters to glyphs through a table stored before the glyphs.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"
#include "ui/data_path.h"

struct BinaryStream;

namespace ui {

inline constexpr std::int32_t kFontMaxGlyphs = 150;  // counts must be below this
inline constexpr std::int32_t kFontMaxPages = 4;
inline constexpr std::uint16_t kFallbackCode = 9109;  // the box drawn for a missing character

// 17 bytes, as in the file.
#pragma pack(push, 1)
struct GlyphRecord {
  std::uint8_t page;  // 1..4
  std::int32_t x, y;
  std::int32_t width;  // also the pen's advance
  std::int32_t height;
};
#pragma pack(pop)
static_assert(sizeof(GlyphRecord) == 17);

class BitmapFont {
 public:
  BitmapFont() = default;
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // 0, or -1 with the font left empty.
  int load(DataPath& dataPath, const char* name, bool withCodeTable);
  // The glyph and code tables from an open stream (the caller closes it);
  // the pages are not read. 0 or -1 with the font left empty.
  int loadTables(BinaryStream* stream, bool withCodeTable);
  // Reads pages 1..page count named "<name>_<p>" along the current image
  // search path; a page that cannot be read stays empty.
  void readPages(const char* name);
  void release();

  // The page of glyph i, or null (page byte 0 or above the page count, or a
  // page that could not be read).
  Texture* pageTexture(std::int32_t glyph) const;
  // -1 when i is outside the glyphs.
  std::int32_t glyphWidth(std::int32_t glyph) const;
  std::int32_t glyphHeight(std::int32_t glyph) const;
  // The glyph a character maps to, or -1 when it has none: the character
  // itself in a regular font (checked against the glyph count), the code
  // table with the fallback box in a code-table font.
  std::int32_t glyphFor(char16_t character, bool codeTableFont) const;
  // A glyph that exists: inside the glyphs, on a page 1..page count. Only
  // such glyphs are drawn and measured; one whose page could not be read
  // still advances the pen.
  bool hasGlyph(std::int32_t glyph) const {
    return glyph >= 0 && glyph < glyphCount_ && glyphs_[glyph].page >= 1 && glyphs_[glyph].page <= pageCount_;
  }

  const GlyphRecord& glyph(std::int32_t i) const { return glyphs_[i]; }
  std::int32_t glyphCount() const { return glyphCount_; }
  std::int32_t codeCount() const { return codeCount_; }
  std::uint16_t code(std::int32_t i) const { return codes_[i]; }
  std::int32_t pageCount() const { return pageCount_; }

 private:
  GlyphRecord glyphs_[kFontMaxGlyphs] = {};
  TextureHandle pages_[kFontMaxPages];
  std::int32_t pageCount_ = 0;
  std::int32_t codeCount_ = 0;
  std::uint16_t codes_[kFontMaxGlyphs] = {};
  std::int32_t glyphCount_ = 0;
};

}  // namespace ui
