/*
 * Paints the quick game's menu pictures pixel by pixel and appends them, with five small models,
 * to the pack's files in memory. Each painter walks a float canvas, turns signed distances to
 * shapes into coverage, and lays colours one over another, so later calls cover earlier ones. The
 * finished canvas is rounded to bytes and wrapped as a DDS file. Lettering goes through one font
 * handle, opened before anything else and shared by reference with the painters that write text.
 * The models are built from quads and boxes with a list of material colours and written as chunks.
 */
#include "tools/makedata/quick_game_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>

#include "game/scene/stadium_table.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

namespace {

// The one font used. It is an absolute path on the machine that builds the data; if it cannot be
// opened, none of the pictures or models is added.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPi = std::numbers::pi_v<float>;
// The shapes here carry normals and no prelight colours, so without this flag they would draw
// black.
constexpr std::uint32_t kLighting = 0x20;

struct Rgb {
  float r, g, b;
};
// Takes 0xRRGGBB: 0xC4623A gives 196, 98 and 58 over 255, about 0.77, 0.38 and 0.23.
Rgb Hex(std::uint32_t c) {
  return {float(c >> 16 & 0xFF) / 255.0f, float(c >> 8 & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f};
}
Rgb Mix(const Rgb& a, const Rgb& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
// The result may pass 1, as when a bright colour is lightened by 1.15. It stays so on the canvas
// and is clamped only when turned into bytes.
Rgb Scale(const Rgb& a, float f) { return {a.r * f, a.g * f, a.b * f}; }

// The court colours by court type: carpet, synthetic, clay, grass.
const Rgb kCourt[4] = {Hex(0x3A4E9C), Hex(0x2C7E74), Hex(0xC4623A), Hex(0x4C9438)};

// A picture in the making: rows from the top, four floats a pixel, starting fully transparent.
// Floats keep the many thin layers from gathering rounding errors.
struct Canvas {
  std::uint32_t w, h;
  std::vector<float> rgba;  // straight alpha
  Canvas(std::uint32_t width, std::uint32_t height)
      : w(width), h(height), rgba(std::size_t(width) * height * 4, 0.0f) {}
  // Paints c over what is there with coverage a.
  void over(int x, int y, const Rgb& c, float a) {
    // Points off the canvas are dropped, so callers need not clip. Coverage must not exceed 1, or
    // the weight of the old colour below would turn negative.
    if (x < 0 || y < 0 || x >= int(w) || y >= int(h) || a <= 0.0f) return;
    float* p = &rgba[(std::size_t(y) * w + std::size_t(x)) * 4];
    // With straight alpha the colours must be weighted by their own alpha and divided by the
    // total. Painting 0.5 over 0.5 gives alpha 0.75, with the colour two thirds new and one third
    // old; over an empty pixel the new colour stays undimmed.
    const float outA = a + p[3] * (1.0f - a);
    if (outA <= 0.0f) return;
    const float k = p[3] * (1.0f - a);
    p[0] = (c.r * a + p[0] * k) / outA;
    p[1] = (c.g * a + p[1] * k) / outA;
    p[2] = (c.b * a + p[2] * k) / outA;
    p[3] = outA;
  }
  // Calls f with the pixel's indices, for painting, and with its centre, for measuring distances.
  // Pixel 0 has its centre at 0.5, so a shape's edges can lie on whole coordinates.
  template <typename F>
  void each(F f) {
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) f(int(x), int(y), float(x) + 0.5f, float(y) + 0.5f);
  }
  ddswriter::Picture picture() const {
    ddswriter::Picture p{w, h, {}};
    p.rgba.reserve(rgba.size());
    // Adding a half before the cut rounds to the nearest byte: 0.5 becomes 128, and 1 stays 255.
    for (float v : rgba) p.rgba.push_back(std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
    return p;
  }
};

// Turns a signed distance in pixels, negative inside, into coverage with an edge one pixel wide: 1
// at -0.5 or less, 0.5 on the edge, 0 from 0.5 outwards. The painters get their smooth edges from
// it.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// Signed distance to a box with rounded corners, found by shrinking the box by the radius and
// growing the result again. For the row bar (1, 1 to 499, 29, radius 12) the centre gives qx -237
// and qy -2, so -2 - 12 = -14, the way to the top edge. The radius must be at most half the
// shorter side; 0 gives a plain box.
float RoundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float qx = std::fabs(x - cx) - ((x1 - x0) / 2 - radius);
  const float qy = std::fabs(y - cy) - ((y1 - y0) / 2 - radius);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Owns the FreeType handles and releases the face before its library. Pass it by reference: a copy
// would release the same handles again.
struct Letterer {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Letterer() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  // The face is tried only once the library is up. If the face fails, the destructor still
  // releases the library.
  bool open() { return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFont, 0, &face) == 0; }

  // The text's coverage at a pixel size, and its inked width.
  // Text is UTF-16, so the venues' accented letters come from the font's own
  // glyphs.
  int width(std::u16string_view text, int size) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    int pen = 0;
    // Advances come in 64ths of a pixel and are rounded glyph by glyph, so 100 counts as 2 pixels.
    // The drawing below rounds the same way and skips the same failed glyphs, which keeps the text
    // centred.
    for (char16_t c : text)
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) == 0) pen += int((face->glyph->advance.x + 32) >> 6);
    return pen;
  }
  // Centred on (cx, cy), with a dark outline of `outline` pixels.
  void draw(Canvas& canvas, std::u16string_view text, int size, float cx, float cy, const Rgb& fill, int outline) {
    const int total = width(text, size);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    const int ascender = int(face->size->metrics.ascender >> 6), descender = int(face->size->metrics.descender >> 6);
    // The descender is negative, so with an ascender of 19 and a descender of -5 the baseline
    // falls 7 pixels below the centre. The height is centred by the font's metrics, not by the
    // letters in the text.
    const int baseline = int(cy) + (ascender + descender) / 2;
    int pen = int(cx) - total / 2;
    // The whole text is gathered as coverage first. The outline needs to see neighbouring pixels,
    // and letters that touch must not be painted twice over each other.
    std::vector<float> cov(std::size_t(canvas.w) * canvas.h, 0.0f);
    for (char16_t c : text) {
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0) continue;
      // The face has a single glyph slot that the next load overwrites, so the bitmap is copied
      // out before going on.
      const FT_GlyphSlot g = face->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; ++r)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int x = pen + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(r);
          if (x < 0 || y < 0 || x >= int(canvas.w) || y >= int(canvas.h)) continue;
          float& a = cov[std::size_t(y) * canvas.w + std::size_t(x)];
          a = std::max(a, float(g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + col]) / 255.0f);
        }
      pen += int((g->advance.x + 32) >> 6);
    }
    auto at = [&](int x, int y) {
      return x < 0 || y < 0 || x >= int(canvas.w) || y >= int(canvas.h)
                 ? 0.0f
                 : cov[std::size_t(y) * canvas.w + std::size_t(x)];
    };
    if (outline > 0) {
      // Each pixel takes the greatest coverage within a disc of the outline's radius, which
      // thickens the letters evenly. This must come before the fill, as it also covers the letters
      // themselves.
      canvas.each([&](int x, int y, float, float) {
        float edge = 0.0f;
        for (int dy = -outline; dy <= outline; ++dy)
          for (int dx = -outline; dx <= outline; ++dx)
            if (dx * dx + dy * dy <= outline * outline) edge = std::max(edge, at(x + dx, y + dy));
        canvas.over(x, y, Hex(0x101621), edge);
      });
    }
    canvas.each([&](int x, int y, float, float) { canvas.over(x, y, fill, at(x, y)); });
  }
  // The largest size up to `size` at which the text is at most `room` wide.
  int fit(std::u16string_view text, int size, int room) {
    while (size > 6 && width(text, size) > room) --size;
    // The search stops at 6 pixels, where the text may still be wider than the room.
    return size;
  }
};

// A row's back, 500 x 30: a rounded bar, the selected form brighter with a
// light rim.
ddswriter::Picture RowBar(const Rgb& base, bool selected) {
  Canvas c(500, 30);
  c.each([&](int x, int y, float fx, float fy) {
    const float d = RoundedBox(fx, fy, 1, 1, 499, 29, 12);
    // Lighter at the top, about 1.15, and darker towards the bottom, about 0.75, which makes the
    // flat bar look rounded.
    const float light = 1.15f - 0.4f * (fy / 30.0f);
    const Rgb body = Scale(selected ? Mix(base, Hex(0xFFFFFF), 0.25f) : base, light);
    c.over(x, y, body, Cover(d) * (selected ? 0.95f : 0.8f));
    // The rim is centred 1.5 pixels inside the edge, so it follows the rounded corners and is not
    // cut off by the bar's outline.
    if (selected) c.over(x, y, Hex(0xF2F6E8), Cover(std::fabs(d + 1.5f) - 0.8f));
  });
  return c.picture();
}

// A 64 x 64 disc icon with a symbol drawn by `mark` (its coverage at a point).
template <typename Mark>
ddswriter::Picture Icon(const Rgb& disc, Mark mark) {
  Canvas c(64, 64);
  c.each([&](int x, int y, float fx, float fy) {
    const float d = std::hypot(fx - 32, fy - 32) - 29;
    c.over(x, y, Scale(disc, 1.1f - 0.3f * fy / 64.0f), Cover(d));
    c.over(x, y, Hex(0xFFFFFF), Cover(std::fabs(d + 1.5f) - 1.0f) * 0.8f);
    // The symbol is painted last and is not cut to the disc, so a mark has to keep within it by
    // its own coordinates.
    c.over(x, y, Hex(0x14202A), std::clamp(mark(fx, fy), 0.0f, 1.0f));
  });
  return c.picture();
}

// Coverage of a thick line with round ends. The point is projected onto the line and held between
// the two ends, then measured from there. The ends must differ, as their squared distance is the
// divisor.
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return Cover(std::hypot(x - ax - t * dx, y - ay - t * dy) - halfWidth);
}

ddswriter::Picture VenuePicture(Letterer& letters, int venue) {
  const StadiumInfo* row = GetStadiumInfo(venue);
  // A venue without a row takes court type 0, and the clamp keeps any other value inside the four
  // colours.
  const Rgb court = kCourt[std::clamp(row != nullptr ? row->defaultCourt : 0, 0, 3)];
  const std::u16string_view name = row != nullptr && row->displayName != nullptr ? row->displayName : u"";
  Canvas c(233, 116);
  c.each([&](int x, int y, float fx, float fy) {
    c.over(x, y, Scale(court, 1.0f - 0.25f * fy / 116.0f), 1.0f);
    // A court's lines seen from above: the outline, the net and the service boxes.
    const float lines =
        std::max({Cover(std::fabs(RoundedBox(fx, fy, 28, 14, 205, 102, 0)) - 1.0f),
                  Segment(fx, fy, 116.5f, 14, 116.5f, 102, 1.2f), Segment(fx, fy, 60, 14, 60, 102, 0.8f),
                  Segment(fx, fy, 173, 14, 173, 102, 0.8f), Segment(fx, fy, 60, 58, 173, 58, 0.8f)});
    c.over(x, y, Hex(0xF4F4F0), lines * 0.85f);
    // The name's band.
    if (fy > 40 && fy < 76) c.over(x, y, Hex(0x0E1A24), 0.55f);
  });
  // The size starts at 20 and shrinks until the name fits 215 of the 233 pixels, leaving room for
  // the outline at the sides. The centre 58 is also the middle of the dark band, rows 40 to 75.
  letters.draw(c, name, letters.fit(name, 20, 215), 116.5f, 58.0f, Hex(0xFFFFFF), 2);
  return c.picture();
}

ddswriter::Picture NumberedDisc(Letterer& letters, const Rgb& colour, int number) {
  Canvas c(45, 45);
  c.each([&](int x, int y, float fx, float fy) {
    const float d = std::hypot(fx - 22.5f, fy - 22.5f) - 21;
    c.over(x, y, Scale(colour, 1.15f - 0.35f * fy / 45.0f), Cover(d));
  });
  const std::string digits = std::to_string(number);
  // Decimal digits are plain ASCII, so widening them one by one gives valid UTF-16.
  letters.draw(c, std::u16string(digits.begin(), digits.end()), 26, 22.5f, 22.5f, Hex(0xFFFFFF), 2);
  return c.picture();
}

ddswriter::Picture PortraitFrame() {
  Canvas c(45, 45);
  c.each([&](int x, int y, float fx, float fy) {
    const float d = RoundedBox(fx, fy, 0.5f, 0.5f, 44.5f, 44.5f, 5);
    // Only a band about 3 pixels wide inside the edge is painted; the middle keeps alpha 0.
    c.over(x, y, Hex(0xE8EEF4), Cover(std::fabs(d + 1.5f) - 1.5f));
  });
  return c.picture();
}

ddswriter::Picture Versus(Letterer& letters) {
  Canvas c(64, 22);
  c.each([&](int x, int y, float fx, float fy) {
    c.over(x, y, Hex(0x9C2A2E), Cover(RoundedBox(fx, fy, 1, 1, 63, 21, 9)));
  });
  letters.draw(c, u"VS", 16, 32, 11, Hex(0xFFFFFF), 1);
  return c.picture();
}

ddswriter::Picture Cursor() {
  Canvas c(32, 32);
  c.each([&](int x, int y, float fx, float fy) {
    // A triangle pointing right.
    const float inside = std::min({fx - 6, (fy - 4) - 0.55f * (fx - 6), (28 - fy) - 0.55f * (fx - 6)});
    // The dark triangle reaches up to 2 units beyond the edges and the white one stays within
    // them, so a dark border is left showing.
    c.over(x, y, Hex(0x101621), Cover(-inside - 1.5f));
    c.over(x, y, Hex(0xFFFFFF), Cover(-inside + 0.5f));
  });
  return c.picture();
}

// --- models

using chunkwriter::Vec3f;

// The colours become materials in list order, so the material number given to a box or quad is an
// index into this list.
chunkwriter::AtomicGroupRecord Coloured(ShapeBuilder s, std::vector<chunkwriter::Colour> colours) {
  for (const chunkwriter::Colour& colour : colours) {
    chunkwriter::MaterialRecord m;
    m.colour = colour;
    s.geometry.materials.push_back(m);
  }
  // The flags are worked out from the finished geometry, so this must follow the shape and its
  // materials and come before the geometry is moved away.
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

chunkwriter::Colour Byte(const Rgb& c) {
  auto ch = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {ch(c.r), ch(c.g), ch(c.b), 255};
}

// A tile of court 160 across, flat in x-z, with a white line across it.
chunkwriter::AtomicGroupRecord SurfaceTile(int courtType) {
  ShapeBuilder s;
  s.box({-80, -6, -80}, {80, 6, 80}, 0);
  // The lines stand one unit above the tile so their tops do not flicker against it. The second
  // strip starts at z = 4, where the first one ends, and together they form a T.
  s.box({-80, 6, -4}, {80, 7, 4}, 1);
  s.box({-4, 6, 4}, {4, 7, 80}, 1);
  return Coloured(std::move(s), {Byte(kCourt[courtType]), {245, 245, 240, 255}});
}

// A ball 6.4 across with a white seam round its middle.
chunkwriter::AtomicGroupRecord Ball() {
  ShapeBuilder s;
  constexpr int kRings = 10, kSegments = 16;
  constexpr float kR = 3.2f;
  auto at = [](int ring, int segment) {
    const float theta = kPi * float(ring) / kRings, phi = 2 * kPi * float(segment) / kSegments;
    return Vec3f{kR * std::sin(theta) * std::cos(phi), kR * std::cos(theta), kR * std::sin(theta) * std::sin(phi)};
  };
  // In the top ring the first two corners of each quad meet at the pole, so the quad has no normal
  // of its own from them and falls back to straight up, which suits the top of the ball.
  for (int r = 0; r < kRings; ++r)
    for (int k = 0; k < kSegments; ++k) {
      // Rings 4 and 5 meet at the equator. Only their even segments are white, so the seam is a
      // broken band of 8 patches.
      const std::int16_t material = r == kRings / 2 || r == kRings / 2 - 1 ? (k % 2 == 0 ? 1 : 0) : 0;
      // Counter-clockwise seen from outside.
      s.quad(at(r, k), at(r, k + 1), at(r + 1, k + 1), at(r + 1, k), material);
    }
  return Coloured(std::move(s), {{214, 232, 60, 255}, {250, 250, 245, 255}});
}

// Court type of suricon1..suricon4.
constexpr int kSurfaceOfIcon[4] = {2, 3, 1, 0};
constexpr std::uint32_t kArcadeColours[5] = {0x277A97, 0x8FAB15, 0xFAB506, 0xEF5635, 0xC03346};

std::string Texture(const std::string& name) { return "menu\\textures\\" + name + ".dds"; }

}  // namespace

// Built once, on the first call. The names are listed apart from the code that writes the files,
// so a picture or model added or renamed below must be changed here too.
const std::vector<std::string>& QuickGameFileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const char* n : {"eicon01", "eicon02", "eicon03", "eicon04", "eicon10", "ebarf01", "ebarf01a", "ebart01",
                          "ebart01a", "ecur", "etcel", "etvs", "eticon"})
      out.push_back(Texture(n));
    for (int i = 1; i <= 24; ++i) out.push_back(Texture("ec" + std::to_string(i)));
    for (int i = 1; i <= 5; ++i) out.push_back(Texture("acircle" + std::to_string(i)));
    for (int i = 1; i <= 4; ++i) out.push_back("menu\\suricon" + std::to_string(i) + ".dff");
    out.push_back("menu\\ballmenu.dff");
    return out;
  }();
  return names;
}

// The font is opened before the first file is appended, so on failure the list is left as it was.
bool AddQuickGamePictures(PackFiles& files) {
  Letterer letters;
  if (!letters.open()) {
    std::fprintf(stderr, "makedata: cannot read %s for the quick game's pictures\n", kFont);
    return false;
  }
  auto add = [&](const std::string& name, const ddswriter::Picture& p) {
    files.push_back({Texture(name), ddswriter::ArgbFile(p, true).bytes()});
  };
  const Rgb icon = Hex(0xC8D8A8);
  add("eicon01", Icon(icon, [](float x, float y) {  // on: a triangle pointing right
        // The edges meet where 1.4 * (x - 22) = 28, which puts the tip at (42, 32), level with the
        // disc's centre.
        return Cover(-std::min({x - 22, (y - 18) - 0.7f * (x - 22), (46 - y) - 0.7f * (x - 22)}));
      }));
  add("eicon02", Icon(icon, [](float x, float y) {  // match or tournament: a small bracket
        return std::max({Segment(x, y, 16, 20, 30, 20, 2), Segment(x, y, 16, 44, 30, 44, 2),
                         Segment(x, y, 30, 20, 30, 44, 2), Segment(x, y, 30, 32, 48, 32, 2)});
      }));
  add("eicon03", Icon(icon, [](float x, float y) {  // players: two heads and shoulders
        float v = 0;
        // The two shoulders overlap between x 31 and 33; taking the greatest coverage joins them
        // into one shape.
        for (float cx : {24.0f, 40.0f}) {
          v = std::max(v, Cover(std::hypot(x - cx, y - 24) - 6));
          v = std::max(v, Cover(RoundedBox(x, y, cx - 9, 33, cx + 9, 47, 6)));
        }
        return v;
      }));
  add("eicon04", Icon(icon, [](float x, float y) {  // difficulty: three rising bars
        return std::max({Cover(RoundedBox(x, y, 16, 36, 24, 46, 1)), Cover(RoundedBox(x, y, 28, 28, 36, 46, 1)),
                         Cover(RoundedBox(x, y, 40, 18, 48, 46, 1))});
      }));
  add("eicon10", Icon(icon, [](float x, float y) {  // defaults: a turning arrow
        const float a = std::atan2(y - 32, x - 32);
        // With y pointing down, angles grow clockwise from the right. Leaving out those up to -2.4
        // opens a gap of about 42 degrees, from the far left towards the upper left.
        const float ring = a > -2.4f ? Cover(std::fabs(std::hypot(x - 32, y - 32) - 12) - 2.5f) : 0.0f;
        // The arrowhead sits at the open end of the ring: a triangle with corners near (12, 14),
        // (24, 14) and (24, 27.3), cut off at y = 26.
        return std::max(ring, Cover(-std::min({y - 14, (24 - x) - 0.0f * y, (x - 12) - 0.9f * (y - 14)}) - 0.5f) *
                                  (y < 26 ? 1.0f : 0.0f));
      }));
  const Rgb green = Hex(0x3E6A2A), lime = Hex(0x5C8C2E);
  add("ebarf01", RowBar(green, false));
  add("ebarf01a", RowBar(green, true));
  add("ebart01", RowBar(lime, false));
  add("ebart01a", RowBar(lime, true));
  add("ecur", Cursor());
  add("etcel", PortraitFrame());
  add("etvs", Versus(letters));
  add("eticon", Icon(Hex(0xA8C8E0), [](float x, float y) {  // rounds: a bracket of four
        return std::max({Segment(x, y, 14, 16, 26, 16, 2), Segment(x, y, 14, 28, 26, 28, 2),
                         Segment(x, y, 14, 36, 26, 36, 2), Segment(x, y, 14, 48, 26, 48, 2),
                         Segment(x, y, 26, 16, 26, 28, 2), Segment(x, y, 26, 36, 26, 48, 2),
                         Segment(x, y, 26, 22, 38, 22, 2), Segment(x, y, 26, 42, 38, 42, 2),
                         Segment(x, y, 38, 22, 38, 42, 2), Segment(x, y, 38, 32, 50, 32, 2)});
      }));
  // Venues are counted from 0 and the file names from 1, so venue 0 is drawn into "ec1".
  for (int i = 0; i < 24; ++i) add("ec" + std::to_string(i + 1), VenuePicture(letters, i));
  for (int i = 0; i < 5; ++i)
    add("acircle" + std::to_string(i + 1), NumberedDisc(letters, Hex(kArcadeColours[i]), i + 1));
  for (int i = 0; i < 4; ++i) {
    // A fresh writer for each model, so that each file holds just its own group.
    chunkwriter::ChunkWriter w;
    chunkwriter::atomicGroupChunk(w, SurfaceTile(kSurfaceOfIcon[i]));
    files.push_back({"menu\\suricon" + std::to_string(i + 1) + ".dff", w.take()});
  }
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, Ball());
  files.push_back({"menu\\ballmenu.dff", w.take()});
  return true;
}

}  // namespace makedata
