/*
 * Loads a font's tables and textures, and answers which glyph a character uses and how large it
 * is. load finds and opens the file, loadTables fills the tables, and readPages comes last because
 * it needs the page count found there. The lookups check against the stored counts, so zero counts
 * make an empty font.
 */
#include "ui/bitmap_font.h"

#include <cstdio>
#include <string>

#include "engine/core/image/image.h"
#include "engine/core/kernel/stream.h"

namespace ui {

namespace {

// A count below the limit; negative counts are refused as well.
bool ReadCount(BinaryStream* stream, std::int32_t& count) {
  std::uint8_t b[2];
  if (ReadStream(stream, b, 2) != 2) return false;
  // Sign-extends 16 bits: FF FF becomes -1 and is refused, as is 96 00, which is 150.
  count = static_cast<std::int16_t>(b[0] | (b[1] << 8));
  return count >= 0 && count < kFontMaxGlyphs;
}

}  // namespace

int BitmapFont::load(DataPath& dataPath, const char* name, bool withCodeTable) {
  release();
  std::string path;
  if (dataPath.dataPath(path, std::string("menu\\") + name + ".ff") != 0 || path.empty()) return -1;
  BinaryStream* stream = OpenStream(kStreamFileName, kStreamRead, path.c_str());
  if (stream == nullptr) return -1;
  const int result = loadTables(stream, withCodeTable);
  // Closed before the result is looked at, so both outcomes close the stream.
  CloseStream(stream, nullptr);
  if (result != 0) return -1;
  std::string folder;
  // Must precede readPages, which passes texture names without a folder.
  if (dataPath.dataPath(folder, "menu\\") == 0) SetImagePath(folder.c_str());
  readPages(name);
  return 0;
}

int BitmapFont::loadTables(BinaryStream* stream, bool withCodeTable) {
  release();
  std::int32_t codes = 0;
  if (withCodeTable) {
    if (!ReadCount(stream, codes)) return -1;
    for (std::int32_t j = 0; j < codes; ++j) {
      std::uint8_t b[2];
      if (ReadStream(stream, b, 2) != 2) return -1;
      codes_[j] = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
  }
  std::int32_t glyphs = 0;
  if (!ReadCount(stream, glyphs)) return -1;
  // Read straight into the packed records, 17 bytes each: 10 glyphs take 170.
  const std::uint32_t bytes = static_cast<std::uint32_t>(glyphs) * sizeof(GlyphRecord);
  if (ReadStream(stream, glyphs_, bytes) != bytes) return -1;
  std::int32_t pages = 0;
  for (std::int32_t i = 0; i < glyphs; ++i) {
    // The highest page byte becomes the page count: glyphs on pages 1 and 3 give 3.
    if (glyphs_[i].page > pages) pages = glyphs_[i].page;
  }
  if (pages > kFontMaxPages) return -1;
  // Counts are stored only now, so that a refused file leaves no font in use.
  codeCount_ = codes;
  glyphCount_ = glyphs;
  pageCount_ = pages;
  return 0;
}

void BitmapFont::readPages(const char* name) {
  for (std::int32_t p = 1; p <= pageCount_; ++p) {
    char texture[288];
    std::snprintf(texture, sizeof texture, "%s_%d", name, p);
    pages_[p - 1].release();
    pages_[p - 1].read(texture, nullptr);
  }
}

void BitmapFont::release() {
  for (TextureHandle& page : pages_) page.release();
  // The tables keep their old contents; zero counts put them out of the lookups' reach.
  pageCount_ = 0;
  codeCount_ = 0;
  glyphCount_ = 0;
}

Texture* BitmapFont::pageTexture(std::int32_t glyph) const {
  if (glyph < 0 || glyph >= glyphCount_) return nullptr;
  const std::int32_t page = glyphs_[glyph].page;
  // Pages count from 1 in the file, so page 0 has no texture.
  if (page < 1 || page > pageCount_) return nullptr;
  return pages_[page - 1].texture();
}

std::int32_t BitmapFont::glyphWidth(std::int32_t glyph) const {
  return glyph >= 0 && glyph < glyphCount_ ? glyphs_[glyph].width : -1;
}

std::int32_t BitmapFont::glyphHeight(std::int32_t glyph) const {
  return glyph >= 0 && glyph < glyphCount_ ? glyphs_[glyph].height : -1;
}

std::int32_t BitmapFont::glyphFor(char16_t character, bool codeTableFont) const {
  if (!codeTableFont) return character < glyphCount_ ? std::int32_t(character) : -1;
  std::int32_t fallback = -1;
  for (std::int32_t j = 0; j < codeCount_; ++j) {
    if (codes_[j] == character) return j;
    // Only remembered, since an exact match further on still wins. A table without the fallback
    // code gives -1.
    if (fallback < 0 && codes_[j] == kFallbackCode) fallback = j;
  }
  return fallback;
}

}  // namespace ui
