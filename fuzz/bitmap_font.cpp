// Random bytes as a font file; the first byte says whether a code table comes
// first. A font that loads maps and measures every character without going
// outside its glyphs, and written again with the sample data's writer it
// loads to the same tables; a refused font is empty.
#include <cstdint>
#include <vector>

#include "engine/core/kernel/stream.h"
#include "fuzz/support/check.h"
#include "fuzz/support/memory_reader.h"
#include "tests/support/engine_fixture.h"
#include "tools/makedata/texts.h"
#include "ui/bitmap_font.h"
#include "ui/text_renderer.h"

namespace {

using fuzz::Check;

int Load(ui::BitmapFont& font, const std::uint8_t* data, std::size_t size, bool codes) {
  fuzz::MemoryReader r(data, size);
  return font.loadTables(&r.stream, codes);
}

}  // namespace

// Only bit 0 of the first byte counts, so an empty input has nothing to choose the format with and
// is skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static test_support::StartedEngine engine;
  if (!engine.ok() || size < 1 || size > (1u << 16)) return 0;
  const bool codes = (data[0] & 1) != 0;
  // Static, so font[0] still holds the tables of an earlier input when the next one is loaded. The
  // check after a refusal therefore also shows that a failed load drops what was there before.
  static ui::BitmapFont font[4];
  if (Load(font[0], data + 1, size - 1, codes) != 0) {
    Check(font[0].glyphCount() == 0 && font[0].pageCount() == 0 && font[0].codeCount() == 0,
          "a refused font keeps glyphs");
    ClearEngineError();
    return 0;
  }
  const ui::BitmapFont& f = font[0];
  Check(f.glyphCount() >= 0 && f.glyphCount() < ui::kFontMaxGlyphs, "a glyph count out of range");
  Check(f.codeCount() >= 0 && f.codeCount() < ui::kFontMaxGlyphs, "a code count out of range");
  Check(f.pageCount() >= 0 && f.pageCount() <= ui::kFontMaxPages, "a page count out of range");
  std::vector<char16_t> text;
  // Steps of 97 give 676 characters from 0 to 65475. As 97 is odd, the low byte takes all 256
  // values on the way, at a fraction of the cost of trying every code.
  for (std::uint32_t c = 0; c < 0x10000; c += 97) text.push_back(static_cast<char16_t>(c));
  text.push_back(ui::kFallbackCode);
  for (char16_t c : text) {
    // -1 is a valid answer, and the upper bound is the room for glyphs, not the count this font
    // loaded. pageTexture gets the same number, -1 included, and must give null because only the
    // tables have been loaded.
    const std::int32_t g = f.glyphFor(c, codes);
    Check(g >= -1 && g < ui::kFontMaxGlyphs, "a character maps outside the glyph room");
    Check(f.pageTexture(g) == nullptr, "a page without a read");
  }
  ui::TextRenderer renderer;
  renderer.setFonts(font, font, 1);
  // The measured sizes are not compared with anything: these calls are here to run the lookups
  // over all the sampled text. 2147483647 is the largest 32-bit signed value, ten digits long.
  renderer.textWidth(text.data(), static_cast<std::uint32_t>(text.size()), codes ? 50 : 1, 1.0f, 1.0f);
  renderer.textHeight(text.data(), static_cast<std::uint32_t>(text.size()), 1, 1.0f);
  renderer.numberWidth(2147483647, 1, 1.0f, 0.0f);

  std::vector<makedata::FontGlyph> glyphs;
  for (std::int32_t i = 0; i < f.glyphCount(); ++i) {
    const ui::GlyphRecord& g = f.glyph(i);
    glyphs.push_back({g.page, g.x, g.y, g.width, g.height});
  }
  std::vector<std::uint16_t> table;
  for (std::int32_t j = 0; j < f.codeCount(); ++j) table.push_back(f.code(j));
  // The same codes flag goes to the writer and to the second load, as both must agree on whether a
  // code table comes first.
  const std::vector<std::uint8_t> again = makedata::WriteFontFile(glyphs, table, codes);
  Check(Load(font[1], again.data(), again.size(), codes) == 0, "a written font is refused");
  const ui::BitmapFont& b = font[1];
  // The counts are compared before the entries, since the loops below index both fonts by the
  // counts of the first.
  Check(b.glyphCount() == f.glyphCount() && b.codeCount() == f.codeCount() && b.pageCount() == f.pageCount(),
        "a written font reads back with other counts");
  for (std::int32_t i = 0; i < f.glyphCount(); ++i) {
    const ui::GlyphRecord& x = f.glyph(i);
    const ui::GlyphRecord& y = b.glyph(i);
    Check(x.page == y.page && x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height,
          "a written font reads back with other glyphs");
  }
  for (std::int32_t j = 0; j < f.codeCount(); ++j) Check(f.code(j) == b.code(j), "a written font has other codes");
  ClearEngineError();
  return 0;
}
