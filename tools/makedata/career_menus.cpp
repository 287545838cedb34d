/*
 * Makes the menu textures by evaluating a colour function at each pixel, and the menu models by
 * stacking boxes, then appends both to the pack. Paint is the base of the pictures: cards, panels,
 * tabs and icons differ in the function they give it, and most shape their edges with Rounded and
 * Inside. Models go from a ShapeBuilder through Group, which attaches the materials, to AddModel,
 * which writes them. CareerMenuFileNames lists the same files in the same order without making
 * them, so the two sides must be changed together.
 */
#include "tools/makedata/career_menus.h"

#include <ft2build.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include FT_FREETYPE_H

#include "tools/chunkwriter/model_writer.h"
#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/sample_models.h"

namespace makedata {

namespace {

using chunkwriter::Vec3f;

constexpr const char* kLetteringFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Drives both the list of names and the models made. A name added here without a branch in
// GearModel gets the plain token's shape.
constexpr const char* kGearModels[] = {"mshoe", "mshirt", "mshort", "wdress",  "wshirt", "wskirt",
                                       "wslev", "band",   "wshort", "racket",  "bucket", "cap",
                                       "sband", "tvisor", "visor",  "bandana", "nogear"};

// ---- painting

struct Rgba {
  // Channels run from 0 to 1, with alpha kept apart from the colour rather than multiplied in.
  float r, g, b, a;
};

// Calls colour with pixel centres, row by row from the top, and appends four bytes a pixel. Values
// are clamped before the cast, so a colour function may overshoot; adding 0.5 rounds, so 0.92 is
// stored as 235.
template <typename F>
ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, F colour) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const Rgba c = colour(float(x) + 0.5f, float(y) + 0.5f);
      for (float v : {c.r, c.g, c.b, c.a}) p.rgba.push_back(std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
    }
  }
  return p;
}

// Blends alpha along with the colour. t is clamped, so a gradient holds its end colour beyond its
// range.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Hex(std::uint32_t rgb, float a = 1.0f) {
  return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

// Signed distance to a rounded box of the picture's own size (negative inside).
float Rounded(float x, float y, float w, float h, float radius) {
  // Folds the point into one quadrant and measures from the centre of the corner's arc. For 48 x
  // 45 with radius 8, the point (0.5, 0.5) gives 7.5 on both axes, and hypot 10.6 - 8 = 2.6,
  // outside. At the centre the larger term is -14.5, so the result is -22.5, the way to the
  // nearest edge.
  const float qx = std::fabs(x - w / 2) - (w / 2 - radius), qy = std::fabs(y - h / 2) - (h / 2 - radius);
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Turns a distance into coverage over one pixel: 1 from half a pixel inside, 0.5 on the edge, 0
// from half a pixel outside. This smooths the rounded corners.
float Inside(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

// A card: a band across the top for the white lines, a light body for the
// dark ones, a rim, and a darker well on the left where the model turns.
ddswriter::Picture Card(std::uint32_t w, std::uint32_t h, float bandHeight, float wellWidth, const Rgba& band) {
  const Rgba body = Hex(0xDCE4EE), well = Hex(0xB4C2D4), rim = Hex(0x1C2A44);
  return Paint(w, h, [=](float x, float y) {
    const float d = Rounded(x, y, float(w), float(h), 9.0f);
    // The band darkens towards its lower edge, where it is 35 percent black. The steps after it
    // overwrite in order: the well replaces the body, the rim covers both, and alpha comes last so
    // that it cuts the corners of whatever was chosen.
    Rgba c = y < bandHeight ? Mix(band, Mix(band, Hex(0x000000), 0.35f), y / bandHeight) : body;
    if (y >= bandHeight && x < wellWidth) c = well;
    if (d > -2.0f) c = rim;
    c.a = Inside(d);
    return c;
  });
}

// A panel tinted `tint`, translucent, with a light rim.
ddswriter::Picture Panel(std::uint32_t w, std::uint32_t h, const Rgba& tint) {
  return Paint(w, h, [=](float x, float y) {
    const float d = Rounded(x, y, float(w), float(h), 10.0f);
    Rgba c = Mix(tint, Mix(tint, Hex(0x000000), 0.5f), y / float(h));
    // Replaces the tint's own alpha. The rim is set afterwards with its full alpha, so it stays
    // solid round the translucent middle; the multiplication then cuts both at the corners.
    c.a = 0.82f;
    if (d > -2.5f) c = Hex(0xC9CED2);
    c.a *= Inside(d);
    return c;
  });
}

// ---- lettering

// Letters in white laid into `p` with their baseline at (x, baseline); the
// text ends at x when `rightAligned`.
bool Letter(ddswriter::Picture& p, const char* text, int size, int x, int baseline, bool rightAligned) {
  // Starts and ends its own FreeType library on each call, so nothing is kept between calls. False
  // means that the library or the font didn't open; a single glyph that fails to load is merely
  // skipped.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  const bool opened = FT_New_Face(library, kLetteringFont, 0, &face) == 0;
  if (opened) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
    int width = 0;
    // This pass only adds up the advances, to find where right-aligned text starts. It drops the
    // fraction just as the drawing pass does, or the text would miss its right end.
    for (const char* c = text; *c != '\0'; ++c)
      if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_DEFAULT) == 0) width += int(face->glyph->advance.x >> 6);
    int pen = rightAligned ? x - width : x;
    for (const char* c = text; *c != '\0'; ++c) {
      if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; ++row) {
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int px = pen + g->bitmap_left + int(col), py = baseline - g->bitmap_top + int(row);
          // Glyph pixels outside the picture are clipped, so text may run over an edge without
          // writing past the buffer.
          if (px < 0 || py < 0 || px >= int(p.width) || py >= int(p.height)) continue;
          const float ink = float(g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col]) / 255.0f;
          std::uint8_t* t = &p.rgba[(std::size_t(py) * p.width + std::size_t(px)) * 4];
          // Moves each channel towards white by the ink's share: a value of 55 with half ink
          // becomes 155.
          for (int k = 0; k < 3; ++k) t[k] = std::uint8_t(float(t[k]) + (255.0f - float(t[k])) * ink);
          // Takes the larger alpha, so letters turn solid on a translucent ground and faint glyph
          // edges don't make that ground clearer.
          t[3] = std::max<std::uint8_t>(t[3], std::uint8_t(ink * 255.0f));
        }
      }
      pen += int(g->advance.x >> 6);
    }
    // The face has to be released while its library still exists.
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return opened;
}

// ---- the category buttons' icons (white silhouettes on clear, 32 x 32)

bool CapShape(float x, float y) {
  // The upper half of an ellipse: the factor 1.3 flattens it to about 8.5 pixels high on a half
  // width of 11.
  const bool crown = std::hypot(x - 15, (y - 19) * 1.3f) < 11 && y < 19;
  const bool peak = y >= 17 && y < 21 && x > 8 && x < 29;
  return crown || peak;
}
bool ShoeShape(float x, float y) {
  const bool sole = y > 21 && y < 25 && x > 3 && x < 29;
  // The front edge slants with the rows, from x = 16 at the top to about 28.6 at y = 21, where it
  // meets the sole.
  const bool upper = y > 12 && y <= 21 && x > 4 && x < 16 + (y - 12) * 1.4f;
  return sole || upper;
}
bool ShirtShape(float x, float y) {
  const bool body = x > 9 && x < 23 && y > 8 && y < 28;
  // The sleeves' lower edge drops towards the body: at x = 4 they end 2.9 pixels below the
  // shoulder line, and near x = 9 the limit y < 15 takes over.
  const bool sleeves = y > 8 && y < 15 && x > 3 && x < 29 && y - 8 < (x < 16 ? x - 3 : 29 - x) * 0.9f + 2;
  const bool neck = std::hypot(x - 16, y - 7) < 3.5f;
  return (body || sleeves) && !neck;
}
bool RacketShape(float x, float y) {
  // Scaled so that 1 is the rim of an ellipse with half axes 8 and 9.5. Between 0.72 and 1 lies
  // the frame; inside it, each fourth column and row is a string.
  const float e = std::hypot((x - 16) / 8.0f, (y - 11) / 9.5f);
  const bool frame = e < 1.0f && e > 0.72f;
  const bool strings = e <= 0.72f && (int(x) % 4 == 0 || int(y) % 4 == 0);
  const bool handle = x > 14.5f && x < 17.5f && y > 20 && y < 31;
  return frame || strings || handle;
}

ddswriter::Picture Icon(bool (*shape)(float, float)) {
  return Paint(32, 32, [=](float x, float y) {
    const bool on = shape(x, y);
    // Clear pixels are white too, so that filtering at the silhouette's edge doesn't mix in a dark
    // colour.
    return Rgba{1.0f, 1.0f, 1.0f, on ? 1.0f : 0.0f};
  });
}

ddswriter::Picture Tab(const Rgba& face) {
  return Paint(48, 45, [=](float x, float y) {
    const float d = Rounded(x, y, 48, 45, 8);
    Rgba c = Mix(face, Mix(face, Hex(0x000000), 0.4f), y / 45.0f);
    if (d > -2.0f) c = Hex(0xC9CED2);
    c.a = Inside(d);
    return c;
  });
}

// ---- models

chunkwriter::AtomicGroupRecord Group(ShapeBuilder s, std::vector<chunkwriter::Colour> colours) {
  constexpr std::uint32_t kLighting = 0x20;
  for (const chunkwriter::Colour& c : colours) {
    chunkwriter::MaterialRecord m;
    m.colour = c;
    s.geometry.materials.push_back(m);
  }
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | kLighting;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(s.geometry)};
  group.atomics = {{0, 0, 5}};
  return group;
}

void Box(ShapeBuilder& s, float x0, float y0, float z0, float x1, float y1, float z1, std::int16_t material = 0) {
  s.box({x0, y0, z0}, {x1, y1, z1}, material);
}

// A ring of boxes in the x-y plane (a ball's outline, a target's circle).
void Ring(ShapeBuilder& s, float cx, float cy, float radius, float thick, float depth, int segments,
          std::int16_t material) {
  // The boxes stay parallel to the axes and are set at equal angles. With radius 60 and 16
  // segments their centres lie about 23 apart while each is 18 wide, so the circle reads as beads.
  for (int i = 0; i < segments; ++i) {
    const float t = 2.0f * std::numbers::pi_v<float> * float(i) / float(segments);
    const float x = cx + radius * std::cos(t), y = cy + radius * std::sin(t);
    Box(s, x - thick, y - thick, -depth, x + thick, y + thick, depth, material);
  }
}

// The eight training icons, about 200 units across, centred on the origin.
chunkwriter::AtomicGroupRecord TrainingIcon(int i) {
  // Material numbers below follow the list handed to Group at the end: 0 is the ball colour, 1 the
  // frame, 2 the accent. Changing that order recolours all the icons.
  ShapeBuilder s;
  const chunkwriter::Colour ball{214, 232, 60, 255}, frame{230, 236, 244, 255}, accent{240, 120, 40, 255};
  switch (i) {
    case 0:  // serve: a ball tossed over a racket head
      Ring(s, 0, -30, 60, 9, 9, 16, 1);
      Box(s, -8, -150, -8, 8, -90, 8, 1);
      Box(s, -22, 60, -22, 22, 104, 22, 0);
      break;
    case 1:  // return: an arrow coming back
      Box(s, -90, -12, -12, 60, 12, 12, 0);
      // The arrowhead in four steps: each box lies 12 further right and reaches 18 further up and
      // down, from 12 to 66, so the tip is on the left.
      for (int k = 0; k < 4; ++k) Box(s, -90 + 12.0f * k, -12 - 18.0f * k, -12, -66 + 12.0f * k, 12 + 18.0f * k, 12, 2);
      break;
    case 2:  // volley: a net with posts
      Box(s, -100, -60, -6, -86, 60, 6, 1);
      Box(s, 86, -60, -6, 100, 60, 6, 1);
      // Five tapes, 6 high and 24 apart. The last spans 46 to 52 and so runs into the top band,
      // which starts at 50.
      for (int k = 0; k < 5; ++k) Box(s, -86, -50 + 24.0f * k, -3, 86, -44 + 24.0f * k, 3, 0);
      Box(s, -86, 50, -4, 86, 60, 4, 1);
      break;
    case 3:  // baseline: a long line and a ball on it
      Box(s, -100, -70, -30, 100, -58, 30, 1);
      Box(s, -24, -58, -24, 24, -10, 24, 0);
      break;
    case 4:  // lob: an arch of balls
      for (int k = 0; k < 7; ++k) {
        // A parabola, highest at 90 in the middle and about -88 at both ends, where x is -90 and
        // 90. The last ball takes the accent colour.
        const float x = -90 + 30.0f * k, y = 90 - 0.022f * x * x;
        Box(s, x - 12, y - 12, -12, x + 12, y + 12, 12, k == 6 ? 2 : 0);
      }
      break;
    case 5:  // smash: a ball driven down
      Box(s, -20, 40, -20, 20, 80, 20, 0);
      Box(s, -8, -60, -8, 8, 40, 8, 2);
      for (int k = 0; k < 3; ++k) Box(s, -40 + 14.0f * k, -90 + 14.0f * k, -8, 40 - 14.0f * k, -76 + 14.0f * k, 8, 2);
      break;
    case 6:  // footwork: two cones
      // Each cone is four slabs, 30 high, whose half width shrinks from 36 to 9, so it rises from
      // -80 to 40.
      for (float cx : {-50.0f, 50.0f})
        for (int k = 0; k < 4; ++k)
          Box(s, cx - 36 + 9.0f * k, -80 + 30.0f * k, -36 + 9.0f * k, cx + 36 - 9.0f * k, -50 + 30.0f * k,
              36 - 9.0f * k, 2);
      break;
    default:  // target: rings round a bull
      Ring(s, 0, 0, 90, 8, 6, 24, 1);
      Ring(s, 0, 0, 55, 8, 6, 18, 2);
      Box(s, -18, -18, -8, 18, 18, 8, 0);
      break;
  }
  return Group(std::move(s), {ball, frame, accent});
}

// A gear model about 30 units across, white so that its texture shows as it is.
chunkwriter::AtomicGroupRecord GearModel(const std::string& name) {
  // The boxes use the default material 0, the only one that Group gets below. Names that share a
  // branch share a shape and differ only in the texture name.
  ShapeBuilder s;
  if (name == "mshoe") {
    Box(s, -15, -8, -6, 15, -4, 6);
    Box(s, -15, -4, -6, 2, 6, 6);
  } else if (name == "mshirt" || name == "wshirt") {
    Box(s, -8, -14, -4, 8, 10, 4);
    Box(s, -15, 2, -4, -8, 10, 4);
    Box(s, 8, 2, -4, 15, 10, 4);
  } else if (name == "wslev") {
    Box(s, -7, -12, -4, 7, 10, 4);
  } else if (name == "mshort" || name == "wshort") {
    Box(s, -10, 2, -4, 10, 8, 4);
    Box(s, -10, -10, -4, -1, 2, 4);
    Box(s, 1, -10, -4, 10, 2, 4);
  } else if (name == "wdress") {
    Box(s, -6, 0, -4, 6, 14, 4);
    Box(s, -11, -14, -5, 11, 0, 5);
  } else if (name == "wskirt") {
    Box(s, -7, 2, -4, 7, 8, 4);
    Box(s, -12, -8, -5, 12, 2, 5);
  } else if (name == "band" || name == "sband") {
    // Four walls round an open middle. The first two span the full width and the other two fit
    // between them from -6 to 6, so the walls meet without overlapping.
    Box(s, -9, -4, -9, 9, 4, -6);
    Box(s, -9, -4, 6, 9, 4, 9);
    Box(s, -9, -4, -6, -6, 4, 6);
    Box(s, 6, -4, -6, 9, 4, 6);
  } else if (name == "racket") {
    Box(s, -8, 0, -1, 8, 3, 1);
    Box(s, -8, 18, -1, 8, 21, 1);
    Box(s, -8, 0, -1, -5, 21, 1);
    Box(s, 5, 0, -1, 8, 21, 1);
    Box(s, -1.5f, -16, -1.5f, 1.5f, 0, 1.5f);
  } else if (name == "bucket") {
    Box(s, -9, -4, -9, 9, 8, 9);
    Box(s, -14, -6, -14, 14, -4, 14);
  } else if (name == "cap") {
    Box(s, -9, -4, -9, 9, 6, 9);
    // The peak sticks out from 9 to 18 along z, which makes positive z the front; the visors do
    // the same.
    Box(s, -9, -4, 9, 9, -2, 18);
  } else if (name == "tvisor" || name == "visor") {
    Box(s, -9, -2, -9, 9, 2, 9);
    Box(s, -9, -2, 9, 9, 0, 17);
  } else if (name == "bandana") {
    Box(s, -9, -3, -9, 9, 5, 9);
    Box(s, -3, -12, -11, 3, -3, -9);
  } else {  // nogear: a small plain token
    Box(s, -6, -6, -6, 6, 6, 6);
  }
  chunkwriter::AtomicGroupRecord g = Group(std::move(s), {{255, 255, 255, 255}});
  // Named after the model; the shop sets the item's texture in its place.
  g.geometries[0].materials[0].texture = name;
  return g;
}

void AddModel(PackFiles& files, const std::string& path, const chunkwriter::AtomicGroupRecord& group) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, group);
  files.push_back({path, w.take()});
}

// Returns names without folder or extension, which the caller adds. lettered reports whether the
// caption's font opened; the list is complete either way.
std::vector<std::pair<std::string, ddswriter::Picture>> Pictures(bool& lettered) {
  std::vector<std::pair<std::string, ddswriter::Picture>> out;
  // The strip under the pages: dark, a light edge on top, and the rank's
  // caption before the value the bar writes at x 347.
  ddswriter::Picture strip = Paint(640, 45, [](float, float y) {
    Rgba c = Mix(Hex(0x233A60), Hex(0x0E1628), y / 45.0f);
    if (y < 2) c = Hex(0x6F8FBF);
    c.a = 0.92f;
    return c;
  });
  // The caption ends at x = 342, which leaves five pixels before the value.
  lettered = Letter(strip, "Rank:", 13, 342, 37, true);
  out.emplace_back("cbotbar", std::move(strip));
  // Here and below, a name and the same name with "a" have one size and layout and differ only in
  // colour, so one can stand in for the other.
  out.emplace_back("cbigbar", Card(501, 61, 21, 64, Hex(0x2B5283)));
  out.emplace_back("cbigbara", Card(501, 61, 21, 64, Hex(0xD9822B)));
  out.emplace_back("ctrabar", Card(215, 54, 17, 54, Hex(0x2B5283)));
  out.emplace_back("ctrabara", Card(215, 54, 17, 54, Hex(0xD9822B)));
  out.emplace_back("cmpbox", Panel(246, 93, Hex(0x1E2C4C)));
  // The player card in four strips stacked and stretched: a title band, a
  // rank band, the skills' body and a foot for the contract lines.
  const Rgba rim = Hex(0xC9CED2), body = Hex(0x1E2C4C, 0.9f);
  out.emplace_back("cmrboxt", Paint(256, 20, [=](float x, float y) {
                     const float d = Rounded(x, y + 20.0f, 256.0f, 60.0f, 10.0f);
                     Rgba c = d > -2.5f ? rim : Mix(Hex(0x2B5283), Hex(0x1C3658), y / 20.0f);
                     c.a *= Inside(d);
                     return c;
                   }));
  // The colour depends on x alone, so stretching the strip in height doesn't change its look. The
  // rims are two pixels wide, as only the centres 0.5 and 1.5 lie below 2.5.
  out.emplace_back("cmpboxc",
                   Paint(256, 8, [=](float x, float) { return x < 2.5f || x > 253.5f ? rim : Hex(0x24477E, 0.9f); }));
  out.emplace_back("cmpboxm", Paint(256, 8, [=](float x, float) { return x < 2.5f || x > 253.5f ? rim : body; }));
  out.emplace_back("cmpboxb", Paint(256, 63, [=](float x, float y) {
                     const float d = Rounded(x, y - 63.0f, 256.0f, 126.0f, 10.0f);
                     Rgba c = d > -2.5f ? rim : Mix(body, Hex(0x101828, 0.9f), y / 63.0f);
                     c.a *= Inside(d);
                     return c;
                   }));
  const std::uint32_t boxTints[4] = {0x1F6B6E, 0x24477E, 0x5B3A7E, 0x2F6B35};
  for (int i = 0; i < 4; ++i) out.emplace_back("cgbox" + std::to_string(i + 1), Panel(244, 201, Hex(boxTints[i])));
  // The position decides the number in the name: the cap goes to cibut1, the shoe to cibut2, the
  // shirt to cibut3 and the racket to cibut4.
  bool (*shapes[4])(float, float) = {CapShape, ShoeShape, ShirtShape, RacketShape};
  for (int i = 0; i < 4; ++i) {
    const std::string n = "cibut" + std::to_string(i + 1);
    out.emplace_back(n, Tab(Hex(0x2B5283)));
    out.emplace_back(n + "a", Tab(Hex(0xD9822B)));
    out.emplace_back(n + "i", Icon(shapes[i]));
  }
  return out;
}

}  // namespace

// Built on the first call and kept for the program's life, so the reference stays valid. It needs
// no font and draws nothing. The list has 51 names: 26 textures, 8 training icons and 17 gear
// models.
const std::vector<std::string>& CareerMenuFileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // These names repeat the ones in Pictures by hand; a picture added, renamed or dropped there
    // must be changed here too.
    for (const char* name : {"cbotbar", "cbigbar", "cbigbara", "ctrabar", "ctrabara", "cmpbox", "cmrboxt", "cmpboxc",
                             "cmpboxm", "cmpboxb"})
      out.push_back(std::string("menu\\textures\\") + name + ".dds");
    for (int i = 1; i <= 4; ++i) out.push_back("menu\\textures\\cgbox" + std::to_string(i) + ".dds");
    for (int i = 1; i <= 4; ++i)
      for (const char* suffix : {"", "a", "i"})
        out.push_back("menu\\textures\\cibut" + std::to_string(i) + suffix + ".dds");
    for (int i = 1; i <= 8; ++i) out.push_back("menu\\t0" + std::to_string(i) + ".dff");
    for (const char* g : kGearModels) out.push_back(std::string("menu\\") + g + ".dff");
    return out;
  }();
  return names;
}

bool AddCareerMenus(PackFiles& files) {
  bool lettered = false;
  // Pictures has run in full before the first pass of the loop, so lettered is settled by then.
  // The textures are stored with alpha, which their cut corners and translucent parts need.
  for (auto& [name, picture] : Pictures(lettered))
    files.push_back({"menu\\textures\\" + name + ".dds", ddswriter::ArgbFile(picture, true).bytes()});
  // Checked after the textures are stored: on failure files already holds them, but none of the
  // models, so the caller has to treat the set as incomplete.
  if (!lettered) {
    std::fprintf(stderr, "makedata: cannot read %s for the career strip\n", kLetteringFont);
    return false;
  }
  // Icons count from 0 and file names from 1, so case 0 goes to t01 and the default case to t08.
  for (int i = 0; i < 8; ++i) AddModel(files, "menu\\t0" + std::to_string(i + 1) + ".dff", TrainingIcon(i));
  for (const char* g : kGearModels) AddModel(files, std::string("menu\\") + g + ".dff", GearModel(g));
  return true;
}

}  // namespace makedata
