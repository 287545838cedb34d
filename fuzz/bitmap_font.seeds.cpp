// Seeds of bitmap_font: the glyph tables of the sample fonts as the data
// generator writes them, and small fonts from its writer at the edges of the
// format (no glyphs, 149 glyphs, page 4, a refused page 5, cut files). The
// first byte is 1 for a font with a code table.
#include <vector>

#include "fuzz/support/seeds.h"
#include "tools/makedata/texts.h"

void fuzz::WriteSeeds(Seeds& seeds) {
  makedata::PackFiles files;
  if (makedata::AddFonts(files)) {
    for (const auto& file : files) {
      if (file.name.size() < 3 || file.name.compare(file.name.size() - 3, 3, ".ff") != 0) continue;
      std::string name = file.name.substr(5, file.name.size() - 8);  // past "menu\"
      seeds.add("sample_" + name, {static_cast<std::uint8_t>(name == "FONT50" ? 1 : 0)}, file.data);
    }
  }
  std::vector<makedata::FontGlyph> many;
  for (int i = 0; i < 149; ++i) many.push_back({static_cast<std::uint8_t>(1 + i % 4), i, 2 * i, 9, 14});
  seeds.add("no_glyphs", {0}, makedata::WriteFontFile({}, {}, false));
  seeds.add("full", {0}, makedata::WriteFontFile(many, {}, false));
  seeds.add("full_codes", {1}, makedata::WriteFontFile(many, std::vector<std::uint16_t>(149, 9109), true));
  seeds.add("page5", {0}, makedata::WriteFontFile({{1, 0, 0, 4, 4}, {5, 0, 0, 4, 4}}, {}, false));
  seeds.add("pages_1_and_3", {0}, makedata::WriteFontFile({{1, 0, 0, 4, 4}, {3, 8, 0, 4, 4}}, {}, false));
  seeds.add("codes_with_box", {1}, makedata::WriteFontFile({{1, 0, 0, 5, 9}, {1, 5, 0, 7, 9}}, {65, 9109}, true));
  std::vector<std::uint8_t> cut = makedata::WriteFontFile(many, {}, false);
  cut.resize(cut.size() - 5);
  seeds.add("cut", {0}, cut);
}
