/*
 * Checks how a bitmap font loads its glyph and code tables from in-memory bytes, maps characters
 * to glyph numbers and names the page textures it asks for, and how a text renderer measures
 * strings and numbers with such fonts. No picture is loaded: the texture callback notes each
 * requested name in a shared list and returns null. The base fixture installs that callback before
 * each test, and the measuring fixture builds on it by loading one font of either kind and handing
 * both to the renderer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/image/texture.h"
#include "tests/support/engine_fixture.h"
#include "tests/ui/ui_bytes.h"
#include "ui/bitmap_font.h"
#include "ui/text_renderer.h"

namespace {

using uitest::FontBytes;
using uitest::Glyph;

// Outlives a single test, so the fixture's setup empties it; a test that checks a second read has
// to clear it in between.
std::vector<std::string> g_reads;

Texture* RecordingRead(const char* name, const char*) {
  g_reads.emplace_back(name);
  return nullptr;
}

class BitmapFontTest : public test_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    g_reads.clear();
    SetTextureReadCallback(RecordingRead);
  }
  // Passes on the result of loadTables: 0 for accepted bytes, -1 for refused ones. With codes
  // true, the stream starts with the code count and the codes, ahead of the glyph table.
  int read(ui::BitmapFont& font, const uitest::Bytes& bytes, bool codes) {
    return uitest::ReadFrom(bytes, [&](BinaryStream* s) { return font.loadTables(s, codes); });
  }
  static std::vector<Glyph> Glyphs(int n, std::uint8_t page = 1) {
    std::vector<Glyph> g;
    for (int i = 0; i < n; ++i) g.push_back({page, i * 10, 0, 5 + i % 7, 20 + i % 3});
    return g;
  }
};

// Both tables accept 149 entries and refuse 150, and the two counts are independent: 149 codes
// load with 3 glyphs. A refused load has to leave the font empty, with neither its earlier tables
// nor a partly read one.
TEST_F(BitmapFontTest, CountLimitsAndEmptyFonts) {
  const struct {
    const char* what;
    uitest::Bytes bytes;
    bool codes;
    int result;
    int glyphs;
  } cases[] = {
      {"no glyphs", FontBytes({}), false, 0, 0},
      {"149 glyphs", FontBytes(Glyphs(149)), false, 0, 149},
      {"150 glyphs", FontBytes(Glyphs(150)), false, -1, 0},
      {"149 codes", FontBytes(Glyphs(3), std::vector<std::uint16_t>(149, 65), true), true, 0, 3},
      {"150 codes", FontBytes(Glyphs(3), std::vector<std::uint16_t>(150, 65), true), true, -1, 0},
      {"a negative glyph count",
       [] {
         uitest::Bytes b;
         // As a signed 16-bit count this is -32767; the 0xFFFF of the next case is -1.
         uitest::U16(b, 0x8001);
         return b;
       }(),
       false, -1, 0},
      {"a negative code count",
       [] {
         uitest::Bytes b;
         uitest::U16(b, 0xFFFF);
         return b;
       }(),
       true, -1, 0},
      {"a page byte of 5", FontBytes({{1, 0, 0, 4, 4}, {5, 0, 0, 4, 4}}), false, -1, 0},
      {"glyphs cut short",
       [] {
         uitest::Bytes b = FontBytes(Glyphs(4));
         // Only the last glyph record is incomplete, yet the three whole ones before it must not
         // be kept.
         b.resize(b.size() - 1);
         return b;
       }(),
       false, -1, 0},
      {"codes cut short",
       [] {
         uitest::Bytes b;
         // Promises three codes, but one follows.
         uitest::U16(b, 3);
         uitest::U16(b, 65);
         return b;
       }(),
       true, -1, 0},
  };
  for (const auto& c : cases) {
    ui::BitmapFont font;
    ASSERT_EQ(read(font, FontBytes(Glyphs(6)), false), 0);  // what a failure must not leave behind
    EXPECT_EQ(read(font, c.bytes, c.codes), c.result) << c.what;
    EXPECT_EQ(font.glyphCount(), c.glyphs) << c.what;
    if (c.result != 0) {
      EXPECT_EQ(font.pageCount(), 0) << c.what;
      EXPECT_EQ(font.codeCount(), 0) << c.what;
    }
    // The index c.glyphs is one past the end. After a refused load it is 0, which the six-glyph
    // font loaded first would have answered, so a leftover glyph shows up here.
    EXPECT_EQ(font.glyphWidth(-1), -1) << c.what;
    EXPECT_EQ(font.glyphWidth(c.glyphs), -1) << c.what;
    EXPECT_EQ(font.glyphHeight(c.glyphs), -1) << c.what;
    test_support::ClearError();
  }
}

TEST_F(BitmapFontTest, PagesUpToTheHighestUsedAreReadByName) {
  ui::BitmapFont font;
  // Pages 1 and 3 are used and page 2 is not, but the page count follows the highest number, so
  // the gap is requested too.
  ASSERT_EQ(read(font, FontBytes({{1, 0, 0, 4, 4}, {3, 0, 0, 4, 4}, {1, 4, 0, 4, 4}}), false), 0);
  EXPECT_EQ(font.pageCount(), 3);
  font.readPages("FONT7");
  EXPECT_EQ(g_reads, (std::vector<std::string>{"FONT7_1", "FONT7_2", "FONT7_3"}));
  EXPECT_EQ(font.pageTexture(0), nullptr) << "a page that could not be read stays empty";

  ui::BitmapFont none;
  g_reads.clear();
  ASSERT_EQ(read(none, FontBytes({}), false), 0);
  none.readPages("FONT8");
  EXPECT_TRUE(g_reads.empty());
}

// With a code table, a character's position in the code list is its glyph number, and an unknown
// character takes the position of the fallback code, or -1 if the list has none. Without one, the
// character value itself is the glyph number, so 'A' (65) is out of range for 12 glyphs.
TEST_F(BitmapFontTest, CharactersMapToGlyphs) {
  ui::BitmapFont table;
  ASSERT_EQ(read(table, FontBytes(Glyphs(5), {u'A', u'B', ui::kFallbackCode, u'A', u'C'}, true), true), 0);
  ui::BitmapFont noBox;
  ASSERT_EQ(read(noBox, FontBytes(Glyphs(2), {u'A', u'B'}, true), true), 0);
  ui::BitmapFont regular;
  ASSERT_EQ(read(regular, FontBytes(Glyphs(12)), false), 0);
  const struct {
    const ui::BitmapFont* font;
    bool codeTable;
    char16_t c;
    int glyph;
  } cases[] = {
      {&table, true, u'A', 0},                               // the first of two equal codes wins
      {&table, true, u'C', 4},     {&table, true, u'Z', 2},  // the fallback box
      {&noBox, true, u'Z', -1},    {&noBox, true, u'B', 1},   {&regular, false, 0, 0},
      {&regular, false, 11, 11},   {&regular, false, 12, -1},  // beyond the glyphs of a regular font
      {&regular, false, u'A', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.font->glyphFor(c.c, c.codeTable), c.glyph) << int(c.c);
}

// Measuring needs no pages: widths come from the glyph table alone.
class MeasureTest : public BitmapFontTest {
 protected:
  void SetUp() override {
    BitmapFontTest::SetUp();
    // Glyph i of the regular font is 10 + i wide and 20 + i tall; glyph 3 sits on page 0 (no picture).
    std::vector<Glyph> glyphs;
    for (int i = 0; i < 12; ++i) glyphs.push_back({std::uint8_t(i == 3 ? 0 : 1), 0, 0, 10 + i, 20 + i});
    ASSERT_EQ(read(regular[0], FontBytes(glyphs), false), 0);
    ASSERT_EQ(read(coded[0], FontBytes({{1, 0, 0, 7, 9}, {1, 0, 0, 13, 11}}, {u'a', ui::kFallbackCode}, true), true),
              0);
    // Font number 1 now reaches regular[0] and font number 50 reaches coded[0].
    renderer.setFonts(regular, coded, 1);
  }
  static int Units(float texels) { return int(texels * ui::kTextUnitsPerTexel); }
  ui::BitmapFont regular[4];
  ui::BitmapFont coded[3];
  ui::TextRenderer renderer;
};

// Spacing is added after each existing glyph, the last one included, and is scaled along with the
// widths: 10 + 11 + 17 plus 3 * 2 is 44, which at scale 0.5 gives 22 texels. Missing glyphs add
// neither width nor spacing.
TEST_F(MeasureTest, TextWidthIsTheSumOfTheAdvancesOfExistingGlyphs) {
  const char16_t digits[] = {0, 1, 7};
  const char16_t withMissing[] = {1, 3, 40, 2};  // glyph 3 has page 0, 40 is beyond the glyphs
  const char16_t letters[] = {u'a', u'q', u'a'};
  const struct {
    const char16_t* text;
    unsigned count;
    int font;
    float scale, spacing;
    int width;
  } cases[] = {
      {digits, 3, 1, 1.0f, 0.0f, Units(10 + 11 + 17)},
      {digits, 3, 1, 0.5f, 2.0f, int((10 + 11 + 17 + 6) * 0.5f * ui::kTextUnitsPerTexel)},
      {digits + 2, 1, 1, 1.0f, 2.0f, Units(17 + 2)},
      {withMissing, 4, 1, 1.0f, 1.0f, Units(11 + 12 + 2)},
      {letters, 3, 50, 1.0f, 0.0f, Units(7 + 13 + 7)},  // 'q' measures as the fallback box
      {digits, 0x10000, 1, 1.0f, 0.0f, 0},              // only the low 16 bits of the count
      {digits, 3, 7, 1.0f, 0.0f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderer.textWidth(c.text, c.count, c.font, c.scale, c.spacing), c.width) << c.font << " " << c.count;
  }
}

// Each decimal digit selects the glyph of the same number, so 120 measures glyphs 1, 2 and 0, and
// zero still measures one digit. Height is that of the tallest existing glyph: 29 from glyph 9,
// with glyph 3 left out.
TEST_F(MeasureTest, NumberWidthAndTextHeightOnlyForLoadedRegularFonts) {
  EXPECT_EQ(renderer.numberWidth(7, 1, 1.0f, 2.0f), Units(17 + 2));
  EXPECT_EQ(renderer.numberWidth(120, 1, 1.0f, 0.0f), Units(10 + 12 + 11));
  EXPECT_EQ(renderer.numberWidth(0, 1, 1.0f, 0.0f), Units(10));
  EXPECT_EQ(renderer.numberWidth(-7, 1, 1.0f, 2.0f), 0) << "a negative number draws nothing and measures nothing";
  const char16_t text[] = {2, 9, 3, 1};
  EXPECT_EQ(renderer.textHeight(text, 4, 1, 1.0f), Units(29));
  EXPECT_EQ(renderer.textHeight(text, 0, 1, 1.0f), 0);
  // Font 50 is loaded and has a text width, but these two measures give 0 for it as they do for
  // unloaded numbers.
  for (int font : {0, 2, 50, -1}) {
    EXPECT_EQ(renderer.numberWidth(7, font, 1.0f, 0.0f), 0) << font;
    EXPECT_EQ(renderer.textHeight(text, 4, font, 1.0f), 0) << font;
  }
}

// Widths and heights are the font file's own words: a measure past an int
// is held at the nearest end, never converted out of range.
TEST_F(MeasureTest, MeasuresBeyondAnIntAreHeldAtItsEnds) {
  ui::BitmapFont huge[4];
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const std::int32_t least = std::numeric_limits<std::int32_t>::min();
  // Digit 0 gets the largest width and digit 1 the smallest, so sums can overflow in either
  // direction.
  ASSERT_EQ(read(huge[0], FontBytes({{1, 0, 0, most, most}, {1, 0, 0, least, 1}}), false), 0);
  ui::TextRenderer wide;
  wide.setFonts(huge, coded, 1);
  const char16_t text[] = {0, 0, 0};
  const char16_t negative[] = {1, 1};
  EXPECT_EQ(wide.textWidth(text, 3, 1, 1.0f, 0.0f), most);
  EXPECT_EQ(wide.textWidth(negative, 2, 1, 1.0f, 0.0f), least);
  EXPECT_EQ(wide.textHeight(text, 3, 1, 1.0f), most);
  // One smallest width plus three largest ones still comes to about twice the int maximum, so the
  // total is held at the upper end.
  EXPECT_EQ(wide.numberWidth(1000, 1, 1.0f, 0.0f), most);
  EXPECT_EQ(wide.numberWidth(1, 1, 1.0f, 0.0f), least);
}

}  // namespace
