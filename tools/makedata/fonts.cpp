// Renders the sample fonts: each glyph cell is one line tall (ascender to
// descender) and one advance wide, white with the coverage as alpha, packed
// row by row onto 256 x 256 pages.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/texts.h"

namespace makedata {

namespace {

constexpr std::uint32_t kPageSide = 256;
constexpr int kMaxPages = 4;
constexpr char32_t kBoxCode = 9109;

// The number names the output files, and 50 or above also selects the glyph order with a code
// table.
struct FontStyle {
  int number;
  const char* file;
  int pixels;
};

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

// Sizes for a 640 x 480 screen: titles draw font 1 at scale 0.25 (a line of
// 32 texels is 25 units tall), captions at 0.2.
constexpr FontStyle kStyles[] = {
    {1, "DejaVuSans-Bold.ttf", 30}, {2, "DejaVuSans-Bold.ttf", 26}, {3, "DejaVuSans.ttf", 26},
    {4, "DejaVuSans.ttf", 24},      {50, "DejaVuSans.ttf", 26},
};

// Writes the low byte first and drops bits above the sixteenth, so 0x1234 becomes 34 12 and a
// larger count would wrap.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The unsigned cast keeps a negative value's two's complement bits, and the low half goes first so
// that all four bytes run from low to high.
void Put32(std::vector<std::uint8_t>& out, std::int32_t v) {
  Put16(out, static_cast<std::uint32_t>(v) & 0xFFFF);
  Put16(out, static_cast<std::uint32_t>(v) >> 16);
}

// The 53 accented capitals and small letters a player can type his name with.
constexpr char32_t kAccentedLetters[] = {
    0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9,
    0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC};
static_assert(std::size(kAccentedLetters) == 53);

// The characters of a font's glyphs, in glyph order.
std::vector<char32_t> GlyphCharacters(bool codeTable) {
  std::vector<char32_t> chars;
  if (codeTable) {
    for (char32_t c = 32; c < 127; ++c) chars.push_back(c);
    // The accented letters of the name keyboard's special set, in code order.
    for (char32_t c : kAccentedLetters) chars.push_back(c);
    // Glyph 148, after 95 ASCII characters and 53 accented letters.
    chars.push_back(kBoxCode);
  } else {
    // This order must stay in step with RegularGlyphIndex: text units are glyph positions, and
    // these fonts carry no code table to look them up in.
    for (char32_t c = '0'; c <= '9'; ++c) chars.push_back(c);
    for (char32_t c = 32; c < 127; ++c) {
      if (c < '0' || c > '9') chars.push_back(c);
    }
  }
  return chars;
}

// The page counts from 1; x, y and the sizes are in texels.
struct Cell {
  int page, x, y, width, height;
};

// Lays out and draws the glyphs in one pass, then writes the metrics and the pages. The files are
// appended only at the end, so a font that fails adds none.
bool RenderFont(FT_Library library, const FontStyle& style, PackFiles& files) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, (std::string(kFontFolder) + style.file).c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "makedata: cannot open the font %s%s\n", kFontFolder, style.file);
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixels));
  // FreeType's metrics are in 64ths of a pixel and the descender is negative, so subtracting it
  // adds the depth: 28 and -7 give a line of 35.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int lineHeight = ascender - static_cast<int>(face->size->metrics.descender >> 6);
  const bool codeTable = style.number >= 50;
  const std::vector<char32_t> chars = GlyphCharacters(codeTable);

  std::vector<ddswriter::Picture> pages;
  std::vector<Cell> cells;
  int penX = 0, penY = 0;
  for (char32_t c : chars) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    int advance = 0;
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_RENDER) == 0) {
      // Adding 32 rounds to the nearest pixel: an advance of 1000 (15.6 pixels) becomes 16.
      advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    } else {
      advance = style.pixels * 3 / 4;  // a drawn box stands in for a character the face lacks
    }
    // Cells keep one empty texel between them. An advance of 16 still fits at x 239, as 239 + 16 +
    // 1 is 256, but at 240 it starts a new row.
    if (penX + advance + 1 > static_cast<int>(kPageSide)) penX = 0, penY += lineHeight + 1;
    // The first glyph opens a page here too. This has to follow the row wrap, which may have just
    // pushed penY past the bottom.
    if (pages.empty() || penY + lineHeight > static_cast<int>(kPageSide)) {
      if (static_cast<int>(pages.size()) == kMaxPages) {
        FT_Done_Face(face);
        return false;
      }
      pages.push_back({kPageSide, kPageSide, std::vector<std::uint8_t>(kPageSide * kPageSide * 4, 0)});
      for (std::size_t i = 0; i < pages.back().rgba.size(); i += 4) {
        pages.back().rgba[i] = pages.back().rgba[i + 1] = pages.back().rgba[i + 2] = 255;
      }
      penX = 0, penY = 0;
    }
    // Taken only after a page may have been added, since growing the vector can move the pictures.
    ddswriter::Picture& page = pages.back();
    auto plot = [&](int x, int y, std::uint8_t alpha) {
      // Ink that reaches outside its own cell is cut off, which protects the neighbouring glyphs
      // and keeps the index inside the page.
      if (x < penX || x >= penX + advance || y < penY || y >= penY + lineHeight) return;
      std::uint8_t& a = page.rgba[(static_cast<std::size_t>(y) * kPageSide + x) * 4 + 3];
      a = std::max(a, alpha);
    };
    if (index != 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      const int left = penX + face->glyph->bitmap_left;
      // bitmap_top counts upwards from the baseline, which lies ascender rows below the cell's
      // top: with an ascender of 28, a top of 20 starts at row 8.
      const int top = penY + ascender - face->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r) {
        for (unsigned col = 0; col < bm.width; ++col) {
          // Rows are stepped by pitch, as FreeType may pad them beyond the bitmap's width.
          plot(left + static_cast<int>(col), top + static_cast<int>(r), bm.buffer[r * bm.pitch + col]);
        }
      }
    } else {
      // The outline is inset so that it stays clear of the cell's edges: an advance of 19 at penX
      // 0 gives columns 2 to 16.
      const int x0 = penX + 2, x1 = penX + advance - 3, y0 = penY + 3, y1 = penY + lineHeight - 4;
      for (int x = x0; x <= x1; ++x) plot(x, y0, 255), plot(x, y1, 255);
      for (int y = y0; y <= y1; ++y) plot(x0, y, 255), plot(x1, y, 255);
    }
    // The size after the page was added is its number counted from 1, the same number its
    // picture's file name ends in.
    cells.push_back({static_cast<int>(pages.size()), penX, penY, advance, lineHeight});
    penX += advance + 1;
  }
  FT_Done_Face(face);

  const std::string name = "FONT" + std::to_string(style.number);
  std::vector<FontGlyph> glyphs;
  for (const Cell& cell : cells) {
    glyphs.push_back({static_cast<std::uint8_t>(cell.page), cell.x, cell.y, cell.width, cell.height});
  }
  std::vector<std::uint16_t> codes;
  if (codeTable) {
    for (char32_t c : chars) codes.push_back(static_cast<std::uint16_t>(c));
  }
  const std::vector<std::uint8_t> ff = WriteFontFile(glyphs, codes, codeTable);
  files.push_back({"menu\\" + name + ".ff", ff});
  for (std::size_t p = 0; p < pages.size(); ++p) {
    files.push_back(
        {"menu\\" + name + "_" + std::to_string(p + 1) + ".dds", ddswriter::ArgbFile(pages[p], true).bytes()});
  }
  return true;
}

}  // namespace

// Digits take 0 to 9 and the other printable characters follow from 10 in code order. Those past
// '9' step back by ten to close the gap the digits leave: '/' is 25, ':' is 26 and 'A' is 33.
// Anything else gives -1.
std::int32_t RegularGlyphIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c < 32 || c > 126) return -1;
  return 10 + (c - 32) - (c > '9' ? 10 : 0);
}

// Expects printable ASCII only: a -1 would be stored as the unit 0xFFFF. AddFonts checks its texts
// before they get here.
std::u16string RegularGlyphs(std::string_view text) {
  std::u16string units;
  for (char c : text) units.push_back(static_cast<char16_t>(RegularGlyphIndex(c)));
  return units;
}

// A record count, then for each record its id, font, length in units and the units themselves, all
// in 16 bits.
std::vector<std::uint8_t> WriteTextTable(const std::vector<TableRecord>& records) {
  std::vector<std::uint8_t> out;
  Put16(out, static_cast<std::uint32_t>(records.size()));
  for (const TableRecord& r : records) {
    Put16(out, r.id);
    Put16(out, r.font);
    Put16(out, static_cast<std::uint32_t>(r.units.size()));
    for (char16_t c : r.units) Put16(out, c);
  }
  return out;
}

// The optional code list comes first with its own count; code i belongs to glyph i, so both lists
// must share one order. Each glyph takes 17 bytes: one for the page and four for each of the four
// measures.
std::vector<std::uint8_t> WriteFontFile(const std::vector<FontGlyph>& glyphs, const std::vector<std::uint16_t>& codes,
                                        bool withCodes) {
  std::vector<std::uint8_t> out;
  if (withCodes) {
    Put16(out, static_cast<std::uint32_t>(codes.size()));
    for (std::uint16_t c : codes) Put16(out, c);
  }
  Put16(out, static_cast<std::uint32_t>(glyphs.size()));
  for (const FontGlyph& g : glyphs) {
    out.push_back(g.page);
    Put32(out, g.x);
    Put32(out, g.y);
    Put32(out, g.width);
    Put32(out, g.height);
  }
  return out;
}

std::vector<std::uint8_t> TextTableBytes(const std::vector<Text>& texts) {
  std::vector<TableRecord> records;
  for (const Text& t : texts)
    records.push_back({static_cast<std::uint16_t>(t.id), static_cast<std::uint16_t>(t.font), RegularGlyphs(t.text)});
  return WriteTextTable(records);
}

bool AddFonts(PackFiles& files) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  bool ok = true;
  // After the first failure the remaining fonts are skipped, but files of fonts already rendered
  // stay in the pack.
  for (const FontStyle& style : kStyles) ok = ok && RenderFont(library, style, files);
  FT_Done_FreeType(library);
  if (!ok) return false;
  const std::vector<Text> texts = SampleTexts();
  for (const Text& t : texts) {
    const bool printable = std::all_of(t.text.begin(), t.text.end(), [](char c) { return RegularGlyphIndex(c) >= 0; });
    // Only fonts 1 to 4 use the regular glyph order. In font 50 '0' is glyph 16, not 0, so these
    // units would pick wrong glyphs there. An empty text passes.
    if (t.text.size() > 80 || !printable || t.font < 1 || t.font > 4) {
      std::fprintf(stderr, "makedata: text %d cannot be written in font %d\n", t.id, t.font);
      return false;
    }
  }
  files.push_back({"menu\\res.ffn", TextTableBytes(texts)});
  return true;
}

}  // namespace makedata
