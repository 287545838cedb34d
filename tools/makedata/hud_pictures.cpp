#include "tools/makedata/hud_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace makedata {

namespace {

constexpr const char* kLetteringFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// ---------------------------------------------------------------------------------------------
// colours and shapes

struct Rgb {
  float r, g, b;
};

Rgb Hex(std::uint32_t c) {
  return {float(c >> 16 & 255) / 255.0f, float(c >> 8 & 255) / 255.0f, float(c & 255) / 255.0f};
}
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Scale(const Rgb& c, float k) { return {c.r * k, c.g * k, c.b * k}; }

struct Texel {
  Rgb colour;
  float alpha;
};

ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, const std::function<Texel(float, float)>& f) {
  ddswriter::Picture p{w, h, {}};
  p.rgba.reserve(std::size_t(w) * h * 4);
  auto ch = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const Texel t = f(float(x) + 0.5f, float(y) + 0.5f);
      p.rgba.insert(p.rgba.end(), {ch(t.colour.r), ch(t.colour.g), ch(t.colour.b), ch(t.alpha)});
    }
  return p;
}

// Coverage of a shape from its signed distance (negative inside), a one-texel soft edge.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Signed distance to a box x0..x1, y0..y1 whose corners are rounded by r on the
// chosen sides (a piece of a longer bar keeps the sides it joins square).
float BoxDistance(float x, float y, float x0, float y0, float x1, float y1, float r, bool roundLeft, bool roundRight) {
  const bool left = roundLeft && x < x0 + r, right = roundRight && x > x1 - r;
  if ((left || right) && (y < y0 + r || y > y1 - r)) {
    const float cx = left ? x0 + r : x1 - r;
    const float cy = std::clamp(y, y0 + r, y1 - r);
    return std::hypot(x - cx, y - cy) - r;
  }
  return std::max({x0 - x, x - x1, y0 - y, y - y1});
}

// A piece of a glossy bar 0..h high: a vertical gradient, a light line along the
// top and a dark one along the bottom.
Texel BarTexel(float y, float h, const Rgb& top, const Rgb& bottom, float coverage) {
  Rgb c = Mix(top, bottom, y / h);
  if (y < 2.0f) c = Mix(c, Hex(0xFFFFFF), 0.35f);
  if (y > h - 1.5f) c = Scale(c, 0.6f);
  return {c, coverage};
}

// ---------------------------------------------------------------------------------------------
// the score box

struct RowLook {
  Rgb top, bottom;
};
const RowLook kRow1{Hex(0xD2585A), Hex(0x7A1C24)};  // reddish
const RowLook kRow0{Hex(0x4A88D0), Hex(0x1A3A74)};  // bluish
const Rgb kGraphiteTop = Hex(0x3A3F4A), kGraphiteBottom = Hex(0x15171D);
constexpr float kRowHeight = 24.0f;
constexpr float kRowRadius = 8.0f;

ddswriter::Picture RowStart(const RowLook& look) {
  return Paint(32, 24, [=](float x, float y) {
    const float d = BoxDistance(x, y, 0, 0, 40, kRowHeight, kRowRadius, true, false);
    Texel t = BarTexel(y, kRowHeight, look.top, look.bottom, Cover(d));
    // the socket the serve ball sits in
    const float s = std::hypot(x - 13.0f, y - 12.0f);
    if (s < 6.5f) t.colour = Mix(Scale(look.bottom, 0.55f), t.colour, std::clamp(s - 5.5f, 0.0f, 1.0f));
    return t;
  });
}

ddswriter::Picture RowMiddle(const RowLook& look) {
  return Paint(8, 24, [=](float, float y) { return BarTexel(y, kRowHeight, look.top, look.bottom, 1.0f); });
}

// A darker inset where a number is written, with a light lower edge.
Texel Inset(Texel t, float x, float y, float x0, float x1) {
  const float d = BoxDistance(x, y, x0, 3.5f, x1, 20.5f, 3.0f, true, true);
  const float in = Cover(d);
  if (in <= 0.0f) return t;
  Rgb c = Mix(t.colour, Scale(t.colour, 0.45f), in);
  if (d > -1.0f && y > 18.0f) c = Mix(c, Hex(0xFFFFFF), 0.2f * in);
  return {c, t.alpha};
}

ddswriter::Picture RowPoint(const RowLook& look) {
  return Paint(64, 24, [=](float x, float y) {
    return Inset(BarTexel(y, kRowHeight, look.top, look.bottom, 1.0f), x, y, 33.0f, 61.0f);
  });
}

ddswriter::Picture StripStart() {
  return Paint(8, 24, [](float x, float y) {
    Texel t = BarTexel(y, kRowHeight, kGraphiteTop, kGraphiteBottom, 1.0f);
    // the seam with the row piece before it
    if (x < 1.5f) t.colour = Scale(t.colour, 0.5f);
    return t;
  });
}

ddswriter::Picture StripBox() {
  return Paint(32, 24, [](float x, float y) {
    return Inset(BarTexel(y, kRowHeight, kGraphiteTop, kGraphiteBottom, 1.0f), x, y, 3.0f, 29.0f);
  });
}

ddswriter::Picture StripEnd() {
  return Paint(15, 24, [](float x, float y) {
    const float d = BoxDistance(x, y, -10, 0, 15, kRowHeight, kRowRadius, false, true);
    return BarTexel(y, kRowHeight, kGraphiteTop, kGraphiteBottom, Cover(d));
  });
}

// A yellow tennis ball with its white seam, lit from the top left.
ddswriter::Picture Ball() {
  return Paint(10, 10, [](float x, float y) {
    const float r = std::hypot(x - 5.0f, y - 5.0f);
    const float light = 1.1f - 0.12f * std::hypot(x - 3.5f, y - 3.5f);
    Rgb c = Scale(Hex(0xDDEB3A), std::clamp(light, 0.55f, 1.15f));
    const float seam = std::fabs(std::hypot(x + 2.5f, y - 5.0f) - 6.2f);
    if (seam < 0.7f) c = Mix(c, Hex(0xF8F8F0), 0.8f);
    if (r > 4.0f) c = Mix(c, Hex(0x3A4010), std::clamp(r - 4.0f, 0.0f, 1.0f));
    return Texel{c, Cover(r - 4.9f)};
  });
}

// ---------------------------------------------------------------------------------------------
// the game counters and the training clock

const Rgb kCounterTop = Hex(0x2E3C54), kCounterBottom = Hex(0x10151F);
constexpr float kCounterHeight = 18.0f;

ddswriter::Picture CounterEnd(bool left) {
  return Paint(9, 18, [=](float x, float y) {
    const float d = left ? BoxDistance(x, y, 0, 0, 20, kCounterHeight, 7.0f, true, false)
                         : BoxDistance(x, y, -11, 0, 9, kCounterHeight, 7.0f, false, true);
    Texel t = BarTexel(y, kCounterHeight, kCounterTop, kCounterBottom, 0.9f * Cover(d));
    return t;
  });
}

// A plain cell of the bar: the games and tie-break captions lie across the
// cells, so a cell marks nothing that a caption would have to cover.
ddswriter::Picture CounterCell() {
  return Paint(14, 18, [](float, float y) { return BarTexel(y, kCounterHeight, kCounterTop, kCounterBottom, 0.9f); });
}

ddswriter::Picture ClockBar() {
  return Paint(110, 23, [](float x, float y) {
    const float d = BoxDistance(x, y, 0.5f, 0.5f, 109.5f, 22.5f, 9.0f, true, true);
    Texel t = BarTexel(y, 23.0f, Hex(0x34507A), Hex(0x101C30), 0.88f * Cover(d));
    if (d > -1.5f) t.colour = Mix(t.colour, Hex(0xC8D8F0), 0.6f);
    return t;
  });
}

// A white clock face with a dark rim and its hands at ten past twelve.
ddswriter::Picture ClockIcon() {
  return Paint(30, 30, [](float x, float y) {
    const float r = std::hypot(x - 15.0f, y - 15.0f);
    Rgb c = Hex(0xF4F6FA);
    if (r > 11.5f) c = Hex(0x1C2434);
    auto segment = [&](float ax, float ay, float bx, float by) {
      const float dx = bx - ax, dy = by - ay;
      const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
      return std::hypot(x - (ax + t * dx), y - (ay + t * dy));
    };
    const float hands = std::min(segment(15, 15, 15, 6), segment(15, 15, 21.5f, 12.5f));
    if (r <= 11.5f) {
      c = Mix(Hex(0x1C2434), c, std::clamp(hands - 0.9f, 0.0f, 1.0f));
      for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 3.14159265f / 6.0f;
        const float tx = 15.0f + 9.5f * std::sin(a), ty = 15.0f - 9.5f * std::cos(a);
        if (std::hypot(x - tx, y - ty) < 0.9f) c = Mix(c, Hex(0x5A6478), 0.8f);
      }
      if (r < 1.6f) c = Hex(0xD03030);
    }
    return Texel{c, Cover(r - 13.8f)};
  });
}

// ---------------------------------------------------------------------------------------------
// the serve bar and the speed board

constexpr float kTroughX0 = 3.5f, kTroughX1 = 77.5f, kTroughY0 = 5.0f, kTroughY1 = 15.0f;

float TroughDistance(float x, float y) {
  return BoxDistance(x, y, kTroughX0, kTroughY0, kTroughX1, kTroughY1, 3.0f, true, true);
}

ddswriter::Picture ServeBack() {
  return Paint(81, 20, [](float x, float y) {
    const float d = BoxDistance(x, y, 0.5f, 1.0f, 80.5f, 19.0f, 7.0f, true, true);
    Texel t = BarTexel(y, 20.0f, Hex(0x3A4458), Hex(0x12161E), 0.92f * Cover(d));
    if (d > -1.5f) t.colour = Mix(t.colour, Hex(0xE0E6F0), 0.7f);
    const float in = Cover(TroughDistance(x, y));
    t.colour = Mix(t.colour, Hex(0x06080C), 0.85f * in);
    return t;
  });
}

// Green at no power through yellow to red at full.
ddswriter::Picture ServeFill() {
  return Paint(81, 20, [](float x, float y) {
    const float s = (x - kTroughX0) / (kTroughX1 - kTroughX0);
    Rgb c = s < 0.5f ? Mix(Hex(0x30D040), Hex(0xF0E030), s * 2.0f) : Mix(Hex(0xF0E030), Hex(0xF03020), s * 2.0f - 1.0f);
    if (y < kTroughY0 + 3.0f) c = Mix(c, Hex(0xFFFFFF), 0.35f);
    return Texel{c, Cover(TroughDistance(x, y))};
  });
}

// A bright frame round the maximum zone at the bar's right end.
ddswriter::Picture ServeMark() {
  return Paint(81, 20, [](float x, float y) {
    const float d = BoxDistance(x, y, 72.0f, 2.0f, 80.0f, 18.0f, 2.5f, true, true);
    const float ring = std::fabs(d + 1.2f) - 1.3f;
    return Texel{Hex(0xFFFFE8), Cover(ring)};
  });
}

ddswriter::Picture SpeedBoard() {
  return Paint(94, 23, [](float x, float y) {
    const float d = BoxDistance(x, y, 0.5f, 0.5f, 93.5f, 22.5f, 8.0f, true, true);
    Texel t = BarTexel(y, 23.0f, Hex(0x3A4458), Hex(0x12161E), 0.9f * Cover(d));
    if (d > -1.5f) t.colour = Mix(t.colour, Hex(0xE0E6F0), 0.6f);
    // the number's panel, divided from the unit's
    const float panel = Cover(BoxDistance(x, y, 4.0f, 3.5f, 51.5f, 19.5f, 4.0f, true, true));
    t.colour = Mix(t.colour, Hex(0x06080C), 0.7f * panel);
    return t;
  });
}

// ---------------------------------------------------------------------------------------------
// lettering

struct Letterer {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Letterer() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  bool open() {
    if (FT_Init_FreeType(&library) != 0) return false;
    return FT_New_Face(library, kLetteringFont, 0, &face) == 0;
  }
};

struct Ink {
  int width = 0, height = 0;
  std::vector<float> coverage;           // width x height
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // the inked box, inclusive
  int inkWidth() const { return x1 - x0 + 1; }
  int inkHeight() const { return y1 - y0 + 1; }
};

Ink Render(FT_Face face, const std::string& text, int size) {
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
  Ink ink;
  ink.width = size * int(text.size() + 2);
  ink.height = size * 2;
  ink.coverage.assign(std::size_t(ink.width) * ink.height, 0.0f);
  const int baseline = int(face->size->metrics.ascender >> 6) + size / 4;
  int pen = size / 2;
  for (char c : text) {
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    for (unsigned r = 0; r < g->bitmap.rows; ++r)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        const int x = pen + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(r);
        if (x < 0 || y < 0 || x >= ink.width || y >= ink.height) continue;
        float& a = ink.coverage[std::size_t(y) * ink.width + x];
        a = std::max(a, float(g->bitmap.buffer[r * g->bitmap.pitch + col]) / 255.0f);
      }
    pen += int((g->advance.x + 32) >> 6);
  }
  ink.x0 = ink.width;
  ink.y0 = ink.height;
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x) {
      if (ink.coverage[std::size_t(y) * ink.width + x] <= 0.0f) continue;
      ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
    }
  return ink;
}

// The largest pixel size at which the text, widened by the stretch, with its
// outline fits w x h.
int FitSize(FT_Face face, const std::string& text, int w, int h, int outline, float stretch) {
  for (int size = h * 2; size > 4; --size) {
    const Ink ink = Render(face, text, size);
    if (float(ink.inkWidth()) * stretch + float(2 * outline) <= float(w) && ink.inkHeight() + 2 * outline <= h)
      return size;
  }
  return 4;
}

struct LetterLook {
  Rgb top, bottom;  // the letters' fill, top to bottom
  int outline;      // texels of dark outline
  float stretch;    // the letters widened by it, a broad display face
  float backing;    // alpha of a dark plate behind the letters (captions over a bar's sockets)
};
const Rgb kOutline = Hex(0x101621);
const LetterLook kCallLook{Hex(0xFFFFFF), Hex(0xFFD24A), 3, 1.25f, 0.0f};
const LetterLook kPlayerLook{Hex(0xE4F4FF), Hex(0x3C9CF0), 3, 1.25f, 0.0f};
const LetterLook kComputerLook{Hex(0xFFE4E0), Hex(0xF04438), 3, 1.25f, 0.0f};
const LetterLook kSmallLook{Hex(0xFFFFFF), Hex(0xE8EEF8), 0, 1.0f, 0.92f};

// The text at the size given, its ink centred in w x h, filled and outlined.
ddswriter::Picture Letters(FT_Face face, const std::string& text, int w, int h, int size, const LetterLook& look) {
  const Ink ink = Render(face, text, size);
  // The ink's left edge and top in the picture; x is sampled back through the stretch.
  const float left = (float(w) - float(ink.inkWidth()) * look.stretch) / 2.0f;
  const int oy = (h - ink.inkHeight() + 1) / 2 - ink.y0;
  auto cov = [&](int x, int y) {
    const float sx = (float(x) + 0.5f - left) / look.stretch + float(ink.x0) - 0.5f;
    y -= oy;
    if (sx < -1.0f || y < 0 || y >= ink.height) return 0.0f;
    const int x0 = int(std::floor(sx));
    const float f = sx - float(x0);
    auto texel = [&](int tx) {
      return tx < 0 || tx >= ink.width ? 0.0f : ink.coverage[std::size_t(y) * ink.width + tx];
    };
    return texel(x0) * (1.0f - f) + texel(x0 + 1) * f;
  };
  const int o = look.outline;
  return Paint(std::uint32_t(w), std::uint32_t(h), [&](float fx, float fy) {
    const int x = int(fx), y = int(fy);
    const float fill = cov(x, y);
    float edge = 0.0f;
    for (int dy = -o; dy <= o; ++dy)
      for (int dx = -o; dx <= o; ++dx) {
        const float reach = std::clamp(float(o) + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f);
        if (reach > 0.0f) edge = std::max(edge, reach * cov(x + dx, y + dy));
      }
    const float t = float(y - (ink.y0 + oy)) / float(std::max(1, ink.inkHeight() - 1));
    const float alpha = std::max({fill, edge, look.backing});
    if (alpha <= 0.0f) return Texel{kOutline, 0.0f};
    return Texel{Mix(kOutline, Mix(look.top, look.bottom, t), fill / alpha), alpha};
  });
}

// A family drawn at one size: the largest at which every member fits.
struct Lettered {
  std::string text;
  int width;
};
std::vector<ddswriter::Picture> Family(FT_Face face, const std::vector<Lettered>& members, int h,
                                       const LetterLook& look) {
  int size = h * 2;
  for (const Lettered& m : members) size = std::min(size, FitSize(face, m.text, m.width, h, look.outline, 1.0f));
  // Each member as wide as its look asks, or as its picture leaves room for.
  std::vector<ddswriter::Picture> out;
  for (const Lettered& m : members) {
    LetterLook own = look;
    const int inked = Render(face, m.text, size).inkWidth();
    own.stretch = std::clamp(float(m.width - 2 * look.outline) / float(std::max(inked, 1)), 1.0f, look.stretch);
    out.push_back(Letters(face, m.text, m.width, h, size, own));
  }
  return out;
}

// The dash of a score, level with the middle of the digits beside it.
ddswriter::Picture Dash() {
  return Paint(30, 30, [](float x, float y) {
    const float d = BoxDistance(x, y, 6.0f, 4.0f, 24.0f, 10.0f, 2.0f, true, true);
    const float fill = Cover(d), edge = Cover(d - 3.0f);
    const float alpha = std::max(fill, edge);
    return Texel{Mix(kOutline, Mix(kCallLook.top, kCallLook.bottom, (y - 4.0f) / 6.0f), alpha > 0 ? fill / alpha : 0),
                 alpha};
  });
}

constexpr int kDigitWidths[10] = {47, 30, 46, 46, 45, 44, 44, 43, 46, 44};

// ---------------------------------------------------------------------------------------------
// the boards of the pause, game-over, result and training pages

const Rgb kBoardTop = Hex(0x22304E), kBoardBottom = Hex(0x0C1222);
const Rgb kBoardRim = Hex(0x8FA8D0);
// The title band reads both black and white lettering.
const Rgb kBandTop = Hex(0x7FA6D8), kBandBottom = Hex(0x4C78B4);
const Rgb kPaleTop = Hex(0xE4E8EE), kPaleBottom = Hex(0xB8C0CC);
constexpr float kBoardAlpha = 0.92f;

Texel BoardBody(float y, float h) { return {Mix(kBoardTop, kBoardBottom, y / h), kBoardAlpha}; }

// The pause and game-over board, stretched across its width: a pale title
// band, a rim under it and the dark board.
ddswriter::Picture PauseBoard() {
  return Paint(8, 141, [](float, float y) {
    if (y < 22.0f) return Texel{Mix(kPaleTop, kPaleBottom, y / 22.0f), 0.96f};
    if (y < 24.0f) return Texel{kBoardRim, 0.96f};
    Texel t = BoardBody(y - 24.0f, 117.0f);
    if (y > 139.0f) t.colour = kBoardRim;
    return t;
  });
}

// The title bar of the result and training boards, rounded at its top corners.
ddswriter::Picture BoardTop() {
  return Paint(472, 32, [](float x, float y) {
    const float d = BoxDistance(x, y, 0.0f, 0.0f, 472.0f, 48.0f, 10.0f, true, true);
    Texel t{Mix(kBandTop, kBandBottom, y / 32.0f), 0.96f * Cover(d)};
    if (d > -2.0f) t.colour = Mix(t.colour, Hex(0xFFFFFF), 0.45f);
    return t;
  });
}

// The dark body between, with a light rim on both sides.
ddswriter::Picture BoardMiddle() {
  return Paint(472, 32, [](float x, float y) {
    Texel t = BoardBody(y, 32.0f);
    if (x < 2.0f || x > 470.0f) t.colour = kBoardRim;
    return t;
  });
}

ddswriter::Picture BoardBottom() {
  return Paint(472, 8, [](float x, float y) {
    const float d = BoxDistance(x, y, 0.0f, -20.0f, 472.0f, 8.0f, 8.0f, true, true);
    Texel t{kBoardBottom, kBoardAlpha * Cover(d)};
    if (d > -2.0f) t.colour = kBoardRim;
    return t;
  });
}

// One half of the result board's body: a pale band for the team captions
// along the top, the dark board under it, rounded at its outer bottom corner.
ddswriter::Picture ResultHalf(bool left) {
  return Paint(236, 128, [=](float x, float y) {
    const float d = left ? BoxDistance(x, y, 0.0f, -20.0f, 260.0f, 128.0f, 10.0f, true, false)
                         : BoxDistance(x, y, -24.0f, -20.0f, 236.0f, 128.0f, 10.0f, false, true);
    Texel t = y < 15.0f ? Texel{Mix(kPaleTop, kPaleBottom, y / 15.0f), 0.96f} : BoardBody(y - 15.0f, 113.0f);
    if (y >= 15.0f && y < 16.5f) t.colour = kBoardRim;
    if (d > -2.0f && y > 15.0f) t.colour = kBoardRim;
    t.alpha *= Cover(d);
    return t;
  });
}

}  // namespace

const std::vector<std::string>& HudPictureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"isstart1", "ismidt1", "ispoint1", "isstart2", "ismidt2", "ispoint2", "iss",
                                  "isbox",    "isend",   "iball",    "igstart",  "igicon",  "igend"};
    auto numbered = [&](const char* stem, int i) {
      char name[16] = {};
      std::snprintf(name, sizeof name, "%s%d", stem, i);
      n.push_back(name);
    };
    for (int d = 0; d < 10; ++d) numbered("g", d);
    for (const char* s : {"games", "tiebreak", "itb", "itbicon1", "iserve01", "iserve02", "iserve03", "imph", "iad",
                          "ideuce", "itie", "i-"})
      n.push_back(s);
    for (int i = 1; i <= 4; ++i) numbered("iwp", i);
    for (int i = 1; i <= 4; ++i) numbered("iwteam", i);
    n.push_back("iwcom");
    n.push_back("iwwin");
    for (int d = 0; d < 10; ++d) numbered("i", d);
    n.push_back("icourt");
    n.push_back("ichange");
    for (const char* s : {"iboard", "ibtop", "ibmidt", "ibbot", "igbb01", "igbb02"}) n.push_back(s);
    return n;
  }();
  return names;
}

bool HudPictures(std::vector<ddswriter::Picture>& out) {
  Letterer letterer;
  if (!letterer.open()) {
    std::fprintf(stderr, "makedata: cannot open the font %s\n", kLetteringFont);
    return false;
  }
  FT_Face face = letterer.face;
  out.clear();
  // score box
  for (const RowLook* look : {&kRow1, &kRow0}) {
    out.push_back(RowStart(*look));
    out.push_back(RowMiddle(*look));
    out.push_back(RowPoint(*look));
  }
  out.push_back(StripStart());
  out.push_back(StripBox());
  out.push_back(StripEnd());
  out.push_back(Ball());
  // counters
  out.push_back(CounterEnd(true));
  out.push_back(CounterCell());
  out.push_back(CounterEnd(false));
  std::vector<Lettered> small;
  for (int d = 0; d < 10; ++d) small.push_back({std::to_string(d), 8});
  for (ddswriter::Picture& p : Family(face, small, 8, kSmallLook)) out.push_back(std::move(p));
  for (ddswriter::Picture& p : Family(face, {{"GAMES", 64}, {"TIE BREAK", 64}}, 8, kSmallLook))
    out.push_back(std::move(p));
  out.push_back(ClockBar());
  out.push_back(ClockIcon());
  // serve
  out.push_back(ServeBack());
  out.push_back(ServeFill());
  out.push_back(ServeMark());
  out.push_back(SpeedBoard());
  // calls
  for (ddswriter::Picture& p : Family(face, {{"AD", 184}, {"DEUCE", 270}, {"TIE BREAK", 300}}, 54, kCallLook))
    out.push_back(std::move(p));
  out.push_back(Dash());
  for (ddswriter::Picture& p : Family(face, {{"P1", 96}, {"P2", 108}, {"P3", 107}, {"P4", 105}}, 54, kPlayerLook))
    out.push_back(std::move(p));
  for (ddswriter::Picture& p :
       Family(face, {{"TEAM 1", 265}, {"TEAM 2", 278}, {"TEAM 3", 276}, {"TEAM 4", 274}}, 54, kPlayerLook))
    out.push_back(std::move(p));
  out.push_back(Family(face, {{"COM", 185}}, 54, kComputerLook)[0]);
  out.push_back(Family(face, {{"WIN", 214}}, 54, kCallLook)[0]);
  std::vector<Lettered> digits;
  for (int d = 0; d < 10; ++d) digits.push_back({std::to_string(d), kDigitWidths[d]});
  for (ddswriter::Picture& p : Family(face, digits, 44, kCallLook)) out.push_back(std::move(p));
  for (ddswriter::Picture& p : Family(face, {{"COURT", 216}, {"CHANGE", 255}}, 45, kCallLook))
    out.push_back(std::move(p));
  // boards
  out.push_back(PauseBoard());
  out.push_back(BoardTop());
  out.push_back(BoardMiddle());
  out.push_back(BoardBottom());
  out.push_back(ResultHalf(true));
  out.push_back(ResultHalf(false));
  return out.size() == HudPictureNames().size();
}

bool AddHudPictures(PackFiles& files) {
  std::vector<ddswriter::Picture> pictures;
  if (!HudPictures(pictures)) return false;
  const std::vector<std::string>& names = HudPictureNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    files.push_back(
        {std::string("menu\\textures\\") + names[i] + ".dds", ddswriter::ArgbFile(pictures[i], true).bytes()});
  return true;
}

}  // namespace makedata
