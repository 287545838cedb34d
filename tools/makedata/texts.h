// The sample text table "menu\res.ffn" and the bitmap fonts FONT1..FONT4 and
// FONT50 with their page textures, rendered from DejaVu Sans with FreeType.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/makedata/pack_contents.h"

namespace makedata {

struct SampleText {
  std::int32_t id;
  std::int32_t font;
  const char* text;
};

struct Text {
  std::int32_t id;
  std::int32_t font;  // 1..4
  std::string text;   // printable ASCII
};

// Every text of the table, in file order.
std::vector<Text> SampleTexts();

// Glyph index of a printable ASCII character in fonts 1..4: the digits are
// glyphs 0..9, the other characters from space to '~' follow; -1 otherwise.
std::int32_t RegularGlyphIndex(char c);
// A printable ASCII text as those glyphs, as the text table holds it.
std::u16string RegularGlyphs(std::string_view text);
// Glyph count of fonts 1..4 and of font 50 (printable ASCII and the box).
inline constexpr std::int32_t kRegularGlyphCount = 95;
inline constexpr std::int32_t kCodeTableGlyphCount = 96;

// The texts in each font's encoding: u16 count, then id, font, length, units.
std::vector<std::uint8_t> TextTableBytes(const std::vector<Text>& texts);

// The writers of the two formats, for any contents.
struct TableRecord {
  std::uint16_t id;
  std::uint16_t font;
  std::u16string units;
};
std::vector<std::uint8_t> WriteTextTable(const std::vector<TableRecord>& records);

struct FontGlyph {
  std::uint8_t page;
  std::int32_t x, y, width, height;
};
// withCodes: the code table first (font 50 and up).
std::vector<std::uint8_t> WriteFontFile(const std::vector<FontGlyph>& glyphs, const std::vector<std::uint16_t>& codes,
                                        bool withCodes);

// Adds "menu\res.ffn", "menu\FONT<n>.ff" and the pages "menu\FONT<n>_<p>.dds";
// false when a font cannot be rendered.
bool AddFonts(PackFiles& files);

}  // namespace makedata
