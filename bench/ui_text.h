// The text table and fonts of the sample pack, read through a data path
// into the pack's "data\" folder and made the toolkit's shared ones: what a
// benchmark that draws pages or the in-game display needs for its text.
#pragma once

#include <string>
#include <string_view>

#include "ui/bitmap_font.h"
#include "ui/data_path.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace bench {

class PackDataPath final : public ui::DataPath {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    return 0;
  }
};

// The text table and the fonts, made the toolkit's shared ones.
struct UiText {
  ui::TextTable table;
  ui::BitmapFont regular[4], coded[3];
  ui::TextRenderer renderer;

  bool load(PackDataPath& path) {
    bool ready = table.load(path, "res") == 0;
    for (int n = 1; ready && n <= table.largestFont(); ++n)
      ready = regular[n - 1].load(path, ("FONT" + std::to_string(n)).c_str(), false) == 0;
    ready = ready && coded[0].load(path, "FONT50", true) == 0;
    renderer.setFonts(regular, coded, table.largestFont());
    ui::sharedTextRenderer = &renderer;
    ui::sharedTextTable = &table;
    ui::sharedDataPath = &path;
    return ready;
  }
  // With the fonts off the renderer draws no glyph: the text's share of a frame.
  void show(bool on) { renderer.setFonts(on ? regular : nullptr, on ? coded : nullptr, on ? table.largestFont() : 0); }
  void release() {
    for (ui::BitmapFont& f : regular) f.release();
    for (ui::BitmapFont& f : coded) f.release();
    table.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
  }
};

}  // namespace bench
