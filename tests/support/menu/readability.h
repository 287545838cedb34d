// Whether the texts of a drawn page can be read: a text renderer that draws
// as the game's does and keeps where each text's glyphs went (the inked part
// of each glyph, read from the font's pages), and a check that every text
// stays inside the box it belongs to and clear of every other text, at each
// screen size the start-up dialog offers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/text_renderer.h"

namespace ui {
class MenuWidget;
class TabSelector;
class TextLabel;
}  // namespace ui

namespace test_support {

// Screen units, y downwards (the 640 x 480 layout).
struct ScreenBox {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool empty() const { return right <= left || bottom <= top; }
};

// A text as the player sees it: every pass of it (shadow, outline, the text)
// merged, each glyph the union of its inked parts.
struct DrawnText {
  std::string words;
  std::vector<ScreenBox> glyphs;
  ScreenBox bounds;
  std::uint32_t colour = 0;  // the text's own, drawn last over its shadow
};

class TextRecorder : public ui::TextRenderer {
 public:
  ~TextRecorder() override;

  int drawText(const BoundingBox& box, const char16_t* text, std::uint32_t count, std::int32_t font,
               std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing) override;
  int drawNumber(const BoundingBox& box, std::int32_t number, std::int32_t font, std::int32_t alignment, float scale,
                 float alpha, std::uint32_t colour, float spacing) override;

  // Forgets what was drawn (call before the frame to be checked).
  void clear() { texts_.clear(); }
  const std::vector<DrawnText>& texts() const { return texts_; }
  // The first text with these words; null when none was drawn.
  const DrawnText* find(const std::string& words) const;

 private:
  struct Placed {
    std::int32_t glyph;
    float x, y;  // the glyph's top left, up-pointing form
  };
  void record(const ui::BitmapFont& font, std::int32_t fontNumber, const std::vector<Placed>& placed, float k,
              const std::string& words, std::uint32_t colour);
  // The inked texels of a glyph, relative to its cell; the whole cell when
  // its page cannot be read.
  const ScreenBox& ink(const ui::BitmapFont& font, std::int32_t fontNumber, std::int32_t glyph);

  std::vector<DrawnText> texts_;
  std::map<std::pair<std::int32_t, std::int32_t>, ScreenBox> inkCache_;
};

// The screen sizes of the start-up dialog's modes the front end is read at.
struct ScreenMode {
  int width, height;
};
extern const std::vector<ScreenMode> kDialogModes;

// A box texts must stay inside: the texts whose middle lies in it (the
// innermost box when several hold it), and any text with these words.
struct TextBox {
  std::string name;
  ScreenBox area;
  std::vector<std::string> words = {};
};

// Where a laid-out widget is on the screen.
ScreenBox ScreenBoxOf(const ui::MenuWidget& widget);
// A label's words as the recorder names them.
std::string Words(const ui::TextLabel& label);
// Each tab of a strip as the box its caption must stay inside: the tab's
// picture less its rounded ends.
std::vector<TextBox> TabCaptionBoxes(ui::TabSelector& strip);
// The glyphs drawn over by something else in the frame (0x00RRGGBB rows
// top-down at 640 x 480): one fault for each text with a glyph that shows
// no pixel of the text's colour.
std::vector<std::string> HiddenGlyphFaults(const std::vector<DrawnText>& texts,
                                           const std::vector<std::uint32_t>& pixels);
// The faults of a drawn strip's captions (the texts over its tabs): each
// inside its tab, clear of the others and not drawn over.
std::vector<std::string> TabStripFaults(const std::vector<DrawnText>& texts, ui::TabSelector& strip,
                                        const std::vector<std::uint32_t>& pixels,
                                        const std::vector<ScreenMode>& modes = kDialogModes);
// The texts whose middle lies in the area.
std::vector<DrawnText> TextsWithin(const std::vector<DrawnText>& texts, const ScreenBox& area);

// Every fault found, one line each: a text leaving its box, or two texts
// whose glyphs share pixels, at any of the modes (each glyph's edges rounded
// to the nearest of that mode's pixels). Empty when every text can be read.
std::vector<std::string> ReadabilityFaults(const std::vector<DrawnText>& texts, const std::vector<TextBox>& boxes,
                                           const std::vector<ScreenMode>& modes = kDialogModes);
// The faults as one message for a test's failure.
std::string Describe(const std::vector<std::string>& faults);

}  // namespace test_support
