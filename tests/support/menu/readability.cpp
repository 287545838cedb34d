/*
 * Works out which screen pixels the ink of each drawn glyph covers, and reports glyphs that leave
 * their box, touch another text or are painted over. The recorder's two draw calls replay the pen,
 * hand the placed glyphs to record, then pass the call to the base renderer so the picture is
 * still drawn. Recorded texts pile up until clear, so a check takes a clear, one frame, then the
 * fault functions on texts(). ReadabilityFaults works from geometry alone at several screen sizes,
 * while HiddenGlyphFaults needs the 640 x 480 pixels of that same frame.
 */
#include "tests/support/menu/readability.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/maths/bbox.h"
#include "ui/widgets/menu_items.h"
#include "ui/widgets/tabs.h"
#include "ui/widgets/text_label.h"

namespace test_support {

namespace {

// From this font number on, a text's units are character codes; below it they are glyph indices
// that RegularCharacter turns back into characters.
constexpr std::int32_t kFirstCodeTableFont = 50;
// Texels at least this opaque are ink; the softer edge is filtering.
constexpr int kInkAlpha = 96;
// Passes of one text (shadow, outline) lie within this of each other.
constexpr float kPassReach = 3.0f;
// The rounded ends of a tab's picture, where a caption cannot be read.
constexpr float kTabEnd = 4.0f;
// A pixel of a text's colour, give or take its blending.
constexpr int kColourReach = 48;

// Regular fonts hold the digits first, then printable ASCII from the space.
char RegularCharacter(std::int32_t glyph) {
  if (glyph < 10) return static_cast<char>('0' + glyph);
  // The digits are missing from the ASCII run, so codes from '0' up move on by ten: glyph 25 gives
  // 47, the slash; glyph 26 gives 48, moved to 58, the colon; glyph 33 gives 55, moved to 65, the
  // letter A.
  const int c = glyph - 10 + 32;
  return static_cast<char>(c >= '0' ? c + 10 : c);
}

// An empty box adds nothing; without the two tests a default box at (0, 0) would stretch each
// union to the screen's corner.
ScreenBox Unite(const ScreenBox& a, const ScreenBox& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Half open: right and bottom are the first pixels outside.
struct PixelSpan {
  int left, top, right, bottom;
};

// The pixels a box mostly covers at a mode: its edges rounded to the nearest.
PixelSpan Pixels(const ScreenBox& b, const ScreenMode& m) {
  // The two scales can differ: 1280 x 1024 gives 2 across and about 2.13 down. An edge at 10.5
  // becomes 13 at 800 wide (13.125) and 21 at 1280.
  const float sx = static_cast<float>(m.width) / 640.0f, sy = static_cast<float>(m.height) / 480.0f;
  return {static_cast<int>(std::lround(b.left * sx)), static_cast<int>(std::lround(b.top * sy)),
          static_cast<int>(std::lround(b.right * sx)), static_cast<int>(std::lround(b.bottom * sy))};
}

// Every pixel a box touches at 640 x 480.
PixelSpan Touched(const ScreenBox& b) {
  // Rounds outwards, so a partly covered pixel counts: 10.2 to 14.1 becomes 10 to 15, the pixels
  // 10 to 14.
  return {static_cast<int>(std::floor(b.left)), static_cast<int>(std::floor(b.top)),
          static_cast<int>(std::ceil(b.right)), static_cast<int>(std::ceil(b.bottom))};
}

// Spans that merely meet, one ending at 20 and the next starting at 20, share nothing.
bool Share(const PixelSpan& a, const PixelSpan& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Equal edges pass, so a glyph may sit flush against its box.
bool Holds(const PixelSpan& outer, const PixelSpan& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

bool Contains(const ScreenBox& b, float x, float y) { return x >= b.left && x < b.right && y >= b.top && y < b.bottom; }

std::string Where(const ScreenBox& b) {
  char s[96];
  std::snprintf(s, sizeof s, "(%.1f, %.1f)-(%.1f, %.1f)", b.left, b.top, b.right, b.bottom);
  return s;
}

std::string ModeName(const ScreenMode& m) { return std::to_string(m.width) + " x " + std::to_string(m.height); }

}  // namespace

// The order matters to the messages: a fault names the first mode in the list that shows it.
const std::vector<ScreenMode> kDialogModes = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

TextRecorder::~TextRecorder() = default;

// The cache key is the font's number, not the font object, and clear() keeps the cache, so a
// number must mean the same font for as long as the recorder lives.
const ScreenBox& TextRecorder::ink(const ui::BitmapFont& f, std::int32_t fontNumber, std::int32_t glyph) {
  const auto key = std::make_pair(fontNumber, glyph);
  if (auto it = inkCache_.find(key); it != inkCache_.end()) return it->second;
  const ui::GlyphRecord& g = f.glyph(glyph);
  // The whole cell stands in until the page has been copied, so an unreadable page makes a glyph
  // count as larger rather than vanish from the checks.
  ScreenBox cell{0.0f, 0.0f, static_cast<float>(g.width), static_cast<float>(g.height)};
  ScreenBox inked{};
  Texture* page = f.pageTexture(glyph);
  Raster* raster = page != nullptr ? page->raster : nullptr;
  if (raster != nullptr && LockRaster(raster, 0, kRasterLockRead) != nullptr) {
    if (Image* image = CreateImage(raster->width, raster->height, 32)) {
      AllocateImagePixels(image);
      if (CopyRasterToImage(image, raster) != nullptr) {
        // The limits start inside out, so the first inked texel sets all four and r stays -1 when
        // there is none. The box ends one past the last texel: ink in columns 2 to 5 gives 2 to 6.
        int l = g.width, t = g.height, r = -1, b = -1;
        for (int y = 0; y < g.height; ++y) {
          for (int x = 0; x < g.width; ++x) {
            const int px = g.x + x, py = g.y + y;
            if (px < 0 || py < 0 || px >= image->width || py >= image->height) continue;
            // The fourth byte of a 32-bit pixel is its alpha.
            if (image->pixels[py * image->stride + 4 * px + 3] < kInkAlpha) continue;
            l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
          }
        }
        // A blank glyph (the space) inks nothing.
        inked = r >= 0 ? ScreenBox{float(l), float(t), float(r + 1), float(b + 1)} : ScreenBox{};
        cell = inked;
      }
      DestroyImage(image);
    }
    UnlockRaster(raster);
  }
  // Entries of a std::map stay where they are when others are added, so the returned reference
  // outlives later calls.
  return inkCache_.emplace(key, cell).first->second;
}

// Turns each glyph's ink into a screen box, then either folds the text into the one recorded just
// before it or appends it. k is the screen units for one texel.
void TextRecorder::record(const ui::BitmapFont& f, std::int32_t fontNumber, const std::vector<Placed>& placed, float k,
                          const std::string& words, std::uint32_t colour) {
  DrawnText t;
  t.words = words;
  // The alpha byte goes, so the colour compares directly with the frame's 0x00RRGGBB pixels.
  t.colour = colour & 0xFFFFFF;
  for (const Placed& p : placed) {
    const ScreenBox& i = ink(f, fontNumber, p.glyph);
    ScreenBox g{};
    // The pen's y points up and the ink's y points down from the cell's top, so only the pen's is
    // negated: y = -100 with ink starting at texel 2 and k = 0.5 gives a top of 101.
    if (!i.empty()) g = {p.x + i.left * k, -p.y + i.top * k, p.x + i.right * k, -p.y + i.bottom * k};
    // Blank glyphs keep an empty entry, so glyph n of one pass still lines up with glyph n of the
    // next and the glyph numbers in faults count spaces.
    t.glyphs.push_back(g);
    t.bounds = Unite(t.bounds, g);
  }
  if (!texts_.empty()) {
    // Only the latest text is compared, so the passes of one text must be drawn back to back. A
    // shadow at (102, 52) followed by the same words at (100, 50) merges; the same words 20 units
    // lower start a new entry.
    DrawnText& last = texts_.back();
    if (last.words == t.words && last.glyphs.size() == t.glyphs.size() &&
        std::fabs(last.bounds.left - t.bounds.left) <= kPassReach &&
        std::fabs(last.bounds.top - t.bounds.top) <= kPassReach) {
      for (std::size_t n = 0; n < t.glyphs.size(); ++n) last.glyphs[n] = Unite(last.glyphs[n], t.glyphs[n]);
      last.bounds = Unite(last.bounds, t.bounds);
      // The last pass lies on top, so its colour is the one HiddenGlyphFaults must find.
      last.colour = t.colour;
      return;
    }
  }
  texts_.push_back(std::move(t));
}

// The pen moves as the game's renderer moves it; what is drawn is then drawn
// by that renderer.
int TextRecorder::drawText(const BoundingBox& box, const char16_t* text, std::uint32_t count, std::int32_t fontNumber,
                           std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing) {
  // The low 16 bits are the length, and the base renderer is handed the same masked count: 0x10003
  // draws 3 units.
  count &= 0xFFFF;
  const ui::BitmapFont* f = font(fontNumber);
  // A text that would show nothing is not recorded, but the call is still forwarded below.
  if (f != nullptr && text != nullptr && count > 0 && alpha > 0.0f) {
    const bool codeTable = fontNumber >= kFirstCodeTableFont;
    // Alignment 1 starts the pen one text width to the left of the box's min.x; other values start
    // it at min.x.
    float pen = alignment == 1 ? -static_cast<float>(textWidth(text, count, fontNumber, scale, 0.0f)) : 0.0f;
    const float k = scale * ui::kTextUnitsPerTexel;
    std::vector<Placed> placed;
    std::string words;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::int32_t glyph = f->glyphFor(text[i], codeTable);
      // A unit without a glyph neither moves the pen nor adds a letter, which keeps words and
      // placed the same length.
      if (!f->hasGlyph(glyph)) continue;
      placed.push_back({glyph, box.min.x + pen, box.min.y});
      words += codeTable ? (text[i] < 128 ? static_cast<char>(text[i]) : '?') : RegularCharacter(glyph);
      // Spacing is in texels and scales with the glyph: width 12 and spacing 1 at k = 0.5 move the
      // pen by 6.5.
      pen += (static_cast<float>(f->glyphWidth(glyph)) + spacing) * k;
    }
    record(*f, fontNumber, placed, k, words, colour);
  }
  return TextRenderer::drawText(box, text, count, fontNumber, alignment, scale, alpha, colour, spacing);
}

int TextRecorder::drawNumber(const BoundingBox& box, std::int32_t number, std::int32_t fontNumber,
                             std::int32_t alignment, float scale, float alpha, std::uint32_t colour, float spacing) {
  // In these fonts a digit's glyph index is the digit itself, which the loop below relies on.
  const ui::BitmapFont* f = fontNumber >= 1 && fontNumber <= 4 ? font(fontNumber) : nullptr;
  if (f != nullptr && number >= 0 && alpha > 0.0f) {
    const float k = scale * ui::kTextUnitsPerTexel;
    std::vector<Placed> placed;
    std::string words;
    float pen = 0.0f;
    std::int32_t n = number;
    // Digits come out last first, so each goes in at the front while the pen steps left from
    // min.x. For 47 with a 7 that is 10 texels wide, no spacing and k = 0.5, the 7 sits at min.x
    // and the 4 at min.x - 5. The test at the end lets 0 draw one digit.
    do {
      const std::int32_t d = n % 10;
      if (f->hasGlyph(d)) {
        placed.insert(placed.begin(), {d, box.min.x + pen, box.min.y});
        words.insert(words.begin(), static_cast<char>('0' + d));
        pen -= (static_cast<float>(f->glyphWidth(d)) + spacing) * k;
      }
      n /= 10;
    } while (n != 0);
    record(*f, fontNumber, placed, k, words, colour);
  }
  return TextRenderer::drawNumber(box, number, fontNumber, alignment, scale, alpha, colour, spacing);
}

// The pointer leads into the recorder's own list, so it must not be kept across a further draw or
// a clear.
const DrawnText* TextRecorder::find(const std::string& words) const {
  for (const DrawnText& t : texts_)
    if (t.words == words) return &t;
  return nullptr;
}

ScreenBox ScreenBoxOf(const ui::MenuWidget& w) {
  // The widget's y points up and marks its top edge: y = -40 with height 20 becomes 40 to 60 on
  // the screen.
  const ui::WidgetRect& r = w.absoluteRect();
  return {r.x, -r.y, r.x + r.width, -r.y + r.height};
}

// Must spell the text as drawText records it, '?' included, because ReadabilityFaults matches a
// box's words by equality. The recorder drops units the font has no glyph for and this does not,
// so such a text is matched by position instead.
std::string Words(const ui::TextLabel& label) {
  const auto* owned = dynamic_cast<const ui::OwnedTextLabel*>(&label);
  const char16_t* text = owned != nullptr ? owned->characters() : label.text();
  const std::int32_t count = owned != nullptr ? owned->count() : label.length();
  std::string out;
  for (std::int32_t i = 0; text != nullptr && i < count; ++i)
    out += label.font() >= kFirstCodeTableFont ? (text[i] < 128 ? char(text[i]) : '?') : RegularCharacter(text[i]);
  return out;
}

std::vector<TextBox> TabCaptionBoxes(ui::TabSelector& strip) {
  std::vector<TextBox> out;
  for (std::int32_t i = 0; i < strip.count(); ++i) {
    ui::MenuWidget* tab = strip.child(i);
    // A missing child is passed over but the numbering still follows the strip's positions.
    if (tab == nullptr) continue;
    ScreenBox b = ScreenBoxOf(*tab);
    b.left += kTabEnd, b.right -= kTabEnd;
    TextBox box{"tab " + std::to_string(i + 1), b};
    // Naming the caption ties it to this tab wherever it was drawn; a tab of another type takes
    // the texts whose middle lies in it.
    if (auto* item = dynamic_cast<ui::FontTextItem*>(tab)) box.words.push_back(Words(item->caption()));
    out.push_back(box);
  }
  return out;
}

std::vector<std::string> HiddenGlyphFaults(const std::vector<DrawnText>& texts,
                                           const std::vector<std::uint32_t>& pixels) {
  constexpr int kW = 640, kH = 480;
  std::vector<std::string> faults;
  // The loops below index by 640 x 480, so a frame of another size is refused.
  if (pixels.size() != std::size_t(kW) * kH) return {"no frame to look at"};
  for (const DrawnText& t : texts) {
    for (std::size_t n = 0; n < t.glyphs.size(); ++n) {
      const ScreenBox& g = t.glyphs[n];
      if (g.empty()) continue;
      const PixelSpan p = Touched(g);
      // One channel at a time, and a pixel must pass on all three: a channel of 200 accepts 152 to
      // 248.
      const auto near = [&](std::uint32_t c, int shift) {
        return std::abs(int((c >> shift) & 0xFF) - int((t.colour >> shift) & 0xFF)) <= kColourReach;
      };
      int shown = 0;
      // Clipped to the frame, so a glyph wholly off the screen finds no pixel and is reported too.
      for (int y = std::max(p.top, 0); y < std::min(p.bottom, kH); ++y)
        for (int x = std::max(p.left, 0); x < std::min(p.right, kW); ++x) {
          const std::uint32_t c = pixels[std::size_t(y) * kW + std::size_t(x)];
          shown += near(c, 16) && near(c, 8) && near(c, 0) ? 1 : 0;
        }
      // One pixel of the right colour is enough; a glyph that is partly covered passes.
      if (shown == 0) {
        faults.push_back("\"" + t.words + "\" " + Where(t.bounds) + " is drawn over at its glyph " +
                         std::to_string(n + 1) + " " + Where(g));
        break;
      }
    }
  }
  return faults;
}

std::vector<std::string> TabStripFaults(const std::vector<DrawnText>& texts, ui::TabSelector& strip,
                                        const std::vector<std::uint32_t>& pixels,
                                        const std::vector<ScreenMode>& modes) {
  const std::vector<TextBox> boxes = TabCaptionBoxes(strip);
  if (boxes.empty()) return {"the strip has no tabs"};
  ScreenBox band{};
  for (const TextBox& b : boxes) band = Unite(band, b.area);
  // Gives back the rounded ends the caption boxes lost, so a caption that slid onto an outer end
  // is still picked up and judged.
  band.left -= kTabEnd, band.right += kTabEnd;
  const std::vector<DrawnText> captions = TextsWithin(texts, band);
  std::vector<std::string> faults = ReadabilityFaults(captions, boxes, modes);
  for (std::string& f : HiddenGlyphFaults(captions, pixels)) faults.push_back(std::move(f));
  return faults;
}

std::vector<DrawnText> TextsWithin(const std::vector<DrawnText>& texts, const ScreenBox& area) {
  std::vector<DrawnText> out;
  for (const DrawnText& t : texts)
    if (!t.bounds.empty() && Contains(area, (t.bounds.left + t.bounds.right) / 2, (t.bounds.top + t.bounds.bottom) / 2))
      out.push_back(t);
  return out;
}

std::vector<std::string> ReadabilityFaults(const std::vector<DrawnText>& texts, const std::vector<TextBox>& boxes,
                                           const std::vector<ScreenMode>& modes) {
  std::vector<std::string> faults;
  // Each text's box: one that names its words, else the innermost holding its middle.
  std::vector<const TextBox*> owner(texts.size(), nullptr);
  // Words win over position, so a caption that drifted over its neighbour is still held to its own
  // tab. If several boxes name the same words the last one is taken; by position the smallest area
  // wins, and the first of equals.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const ScreenBox& b = texts[i].bounds;
    if (b.empty()) continue;
    for (const TextBox& box : boxes)
      if (std::find(box.words.begin(), box.words.end(), texts[i].words) != box.words.end()) owner[i] = &box;
    if (owner[i] != nullptr) continue;
    const float mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
    for (const TextBox& box : boxes) {
      if (!Contains(box.area, mx, my)) continue;
      const auto size = [](const ScreenBox& s) { return (s.right - s.left) * (s.bottom - s.top); };
      if (owner[i] == nullptr || size(box.area) < size(owner[i]->area)) owner[i] = &box;
    }
  }

  for (std::size_t i = 0; i < texts.size(); ++i) {
    const DrawnText& t = texts[i];
    // inside its box
    if (owner[i] != nullptr) {
      // Rounding can hide a fault at one size: a glyph ending at 100.4 in a box ending at 100 fits
      // at 640 wide (100 and 100) but leaves at 1280 (201 and 200). One fault for a text is
      // enough, so the first failing mode ends the loop.
      for (const ScreenMode& m : modes) {
        const PixelSpan area = Pixels(owner[i]->area, m);
        const bool inside = std::all_of(t.glyphs.begin(), t.glyphs.end(),
                                        [&](const ScreenBox& g) { return g.empty() || Holds(area, Pixels(g, m)); });
        if (!inside) {
          faults.push_back("\"" + t.words + "\" " + Where(t.bounds) + " leaves " + owner[i]->name + " " +
                           Where(owner[i]->area) + " at " + ModeName(m));
          break;
        }
      }
    }
    // apart from the others
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const DrawnText& u = texts[j];
      if (t.bounds.empty() || u.bounds.empty()) continue;
      bool touched = false;
      for (const ScreenMode& m : modes) {
        // Rounding keeps order, so glyphs cannot share a pixel when the bounds around them do not;
        // this spares most glyph comparisons.
        if (!Share(Pixels(t.bounds, m), Pixels(u.bounds, m))) continue;
        // Overlapping bounds are no fault in themselves: a descender may reach into the gap
        // between two glyphs of the line below.
        for (const ScreenBox& a : t.glyphs) {
          for (const ScreenBox& b : u.glyphs)
            if (!a.empty() && !b.empty() && Share(Pixels(a, m), Pixels(b, m))) touched = true;
        }
        if (touched) {
          faults.push_back("\"" + t.words + "\" " + Where(t.bounds) + " touches \"" + u.words + "\" " +
                           Where(u.bounds) + " at " + ModeName(m));
          break;
        }
      }
    }
  }
  return faults;
}

std::string Describe(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += f + "\n";
  return out;
}

}  // namespace test_support
