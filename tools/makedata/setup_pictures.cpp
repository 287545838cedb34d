/*
 * Paints the set-up and save-slot pictures from formulas evaluated at each texel's centre. Shapes
 * are signed distances, negative inside, which Cover turns into soft-edged coverage; Mix layers
 * the colours with that coverage and Argb adds the alpha. The players' tags also use FreeType,
 * whose letters are collected in a coverage buffer before the plate is painted. The list of names
 * drives everything: SetupPictures picks a painter by name, and AddSetupPictures pairs names with
 * pictures by index, so both must keep the same order.
 */
#include "tools/makedata/setup_pictures.h"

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

// Colour from the texel centre, 0xAARRGGBB.
ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, const std::function<std::uint32_t(float, float)>& f) {
  ddswriter::Picture p{w, h, {}};
  p.rgba.reserve(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = f(float(x) + 0.5f, float(y) + 0.5f);
      // Reorders 0xAARRGGBB into R, G, B, A bytes: 0x80FF4020 is stored as FF 40 20 80.
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  return p;
}

std::uint32_t Argb(std::uint32_t rgb, float alpha) {
  // Adding 0.5 rounds to the nearest step, and the clamp lets callers pass sums or products
  // outside 0..1. An alpha of 0.55 becomes 140.
  const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
  return (a << 24) | (rgb & 0xFFFFFF);
}

// Blends the three colour bytes separately, from p at t = 0 to q at t = 1. The top byte of the
// result is zero, so alpha has to be added afterwards with Argb. Black and white at 0.5 give
// 0x808080.
std::uint32_t Mix(std::uint32_t p, std::uint32_t q, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  std::uint32_t out = 0;
  for (int s = 0; s < 24; s += 8) {
    const float v = float((p >> s) & 0xFF) * (1.0f - t) + float((q >> s) & 0xFF) * t;
    out |= std::uint32_t(v + 0.5f) << s;
  }
  return out;
}

// Gives full coverage from half a texel inside the edge, half on the edge and none from half a
// texel outside, which smooths outlines over one texel.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Signed distance to a rounded rectangle (negative inside).
float RoundBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
  // The nearest point of the box shrunk by r, which is the arc's centre in a corner. The box must
  // be at least 2r wide and high, or the clamp's limits would cross.
  const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
  // Only the four corner squares measure to an arc; elsewhere the nearest straight side counts.
  // For a box from (4, 30) to (20, 74) with r = 8, the point (4, 30) is hypot(8, 8) - 8 = 3.3
  // outside.
  const bool corner = (x < x0 + r || x > x1 - r) && (y < y0 + r || y > y1 - r);
  if (corner) return std::hypot(x - cx, y - cy) - r;
  return std::max({x0 - x, x - x1, y0 - y, y - y1});
}

// The slot list's frame: a dark translucent body with a light rim on the
// sides, rounded at the top and bottom pieces.
ddswriter::Picture SlotFrame(std::uint32_t h, int which) {
  return Paint(256, h, [=](float x, float y) {
    // An end that joins another piece is pushed 40 texels beyond the picture, taking its rounding
    // and rim along, so the pieces meet without a line across the frame.
    const float top = which == 0 ? 0.0f : -40.0f, bottom = which == 2 ? float(h) : float(h) + 40.0f;
    const float d = RoundBox(x, y, 0.0f, top, 256.0f, bottom, 8.0f);
    // A band centred 1.5 texels inside the edge: full from 1 to 2 texels in, and gone at the edge
    // and at 3.
    const float rim = Cover(std::abs(d + 1.5f) - 1.0f);
    const float body = Cover(d);
    // The body is 55% opaque, while the larger alpha wins so that the rim stays solid.
    return Argb(Mix(0x1A1830, 0xC9CED2, rim), std::max(body * 0.55f, rim));
  });
}

// The row highlight: a light bar fading out at its ends.
ddswriter::Picture Cell() {
  return Paint(256, 20, [](float x, float y) {
    // Opacity climbs over the first 40 texels from either end, and the row's middle is stronger
    // than its top and bottom, nearing 0.6 against 0.25.
    const float edge = std::min(x, 256.0f - x) / 40.0f;
    const float v = 1.0f - std::abs(y - 10.0f) / 10.0f;
    return Argb(0xFFFFFF, std::min(1.0f, edge) * (0.25f + 0.35f * v));
  });
}

// A round button in the face colour with a light rim and a glyph drawn by
// the distance function given.
ddswriter::Picture RoundButton(std::uint32_t face, const std::function<float(float, float)>& glyph) {
  return Paint(32, 32, [=](float x, float y) {
    const float r = std::hypot(x - 16.0f, y - 16.0f);
    const float disc = Cover(r - 15.0f);
    // Outside the disc the glyph needn't be evaluated. The zero is unsigned because all the
    // lambda's returns must have one type.
    if (disc <= 0.0f) return 0u;
    const float ring = Cover(std::abs(r - 14.0f) - 1.0f);
    std::uint32_t rgb = Mix(face, 0xE8ECEF, ring);
    // Distances up to 1.6 are inked, so a glyph given as bare lines gets strokes 3.2 texels wide.
    rgb = Mix(rgb, 0x101418, Cover(glyph(x, y) - 1.6f));
    return Argb(rgb, disc);
  });
}

// Distance from a point to a line segment: t is the projection along it, held to 0..1 so that the
// ends are round. The two ends must differ, or the division is by zero. For the stroke (10, 9) to
// (22, 23), the point (16, 16) has t = 0.5 and distance 0.
float Segment(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

ddswriter::Picture XButton() {
  return RoundButton(
      0x3B6FD0, [](float x, float y) { return std::min(Segment(x, y, 10, 9, 22, 23), Segment(x, y, 22, 9, 10, 23)); });
}

// Buttons 1..3 of the chooser's lines: that many dots.
ddswriter::Picture DotButton(int n) {
  // Indexed by n - 1, so n must be 1 to 3.
  const std::uint32_t faces[3] = {0x2FA84A, 0xD0A02F, 0x3B6FD0};
  return RoundButton(faces[n - 1], [n](float x, float y) {
    float d = 1e9f;
    for (int i = 0; i < n; ++i) {
      // Centres the row on 16 with 7 texels between dots: 9, 16, 23 for three and 12.5, 19.5 for
      // two.
      const float cx = 16.0f + (float(i) - float(n - 1) / 2.0f) * 7.0f;
      // The 1 taken off here and the 1.6 in RoundButton make a dot of radius 2.6.
      d = std::min(d, std::hypot(x - cx, y - 16.0f) - 1.0f);
    }
    return d;
  });
}

// A controller seen from above, 54 x 80: a body, two grips, a pad and two
// memory-unit slots at its foot; variant 0 plain grey, 1 lit (connected), 2
// dimmed (not connected). Port 1's controller is blue, 2 and 3 green, 4 red.
ddswriter::Picture Controller(std::uint32_t tint, int variant) {
  return Paint(54, 80, [=](float x, float y) {
    const float body = RoundBox(x, y, 4.0f, 6.0f, 50.0f, 52.0f, 12.0f);
    const float gripL = RoundBox(x, y, 4.0f, 30.0f, 20.0f, 74.0f, 8.0f);
    const float gripR = RoundBox(x, y, 34.0f, 30.0f, 50.0f, 74.0f, 8.0f);
    // The smallest distance joins the three boxes into one shape, so the rim drawn from d follows
    // the common outline.
    const float d = std::min({body, gripL, gripR});
    const float shape = Cover(d);
    if (shape <= 0.0f) return 0u;
    // Variant 2 ignores the tint, so the dimmed picture is the same for every port; variant 0
    // still carries 45% of it and variant 1 80%.
    const std::uint32_t base = variant == 2 ? 0x4A4A58 : Mix(0x8C8F9A, tint, variant == 1 ? 0.8f : 0.45f);
    std::uint32_t rgb = Mix(base, 0xFFFFFF, Cover(std::abs(d + 1.0f) - 0.8f) * 0.5f);
    // the pad and the buttons
    rgb = Mix(rgb, 0x1A1C24, Cover(std::min(RoundBox(x, y, 11, 20, 21, 24, 1), RoundBox(x, y, 14, 17, 18, 27, 1))));
    rgb = Mix(rgb, 0x1A1C24, Cover(std::hypot(x - 38.0f, y - 19.0f) - 3.0f));
    rgb = Mix(rgb, 0x1A1C24, Cover(std::hypot(x - 34.0f, y - 26.0f) - 3.0f));
    // the two unit slots
    rgb = Mix(rgb, 0x101218, Cover(RoundBox(x, y, 14, 40, 40, 46, 1)));
    return Argb(rgb, shape);
  });
}

// A memory unit's marker, 19 x 10, white so that the chooser tints it.
ddswriter::Picture MemoryMarker() {
  return Paint(19, 10, [](float x, float y) {
    // Insetting the box by half a texel puts its edge on the outer texels' centres, which come out
    // half covered.
    const float d = RoundBox(x, y, 0.5f, 0.5f, 18.5f, 9.5f, 2.0f);
    const float notch = Cover(RoundBox(x, y, 6.0f, 0.0f, 13.0f, 3.0f, 0.5f));
    return Argb(Mix(0xFFFFFF, 0x9098A8, notch), Cover(d));
  });
}

// The outfit arrows, 11 x 26, pointing left or right.
ddswriter::Picture SideArrow(bool right) {
  return Paint(11, 26, [right](float x, float y) {
    // Mirrors the left arrow about the picture's middle: x = 0.5 becomes 10.5, so both arrows
    // share the geometry below.
    const float u = right ? x : 11.0f - x;  // 0 at the base
    // Half the arrow's height at u, from 12 at the base to 0 at the tip.
    const float half = (10.5f - u) * 12.0f / 10.0f;
    // The slanted sides are measured straight up or down, which overstates their true distance;
    // 0.7 roughly corrects that, the exact factor for this slope being about 0.64.
    const float d = std::max({std::abs(y - 13.0f) - half, 0.5f - u, u - 10.5f}) * 0.7f;
    const float core = Cover(d + 1.3f), rim = Cover(d);
    // The core is the same arrow drawn further in, so what lies between the two outlines shows as
    // a dark border.
    return Argb(core > 0.5f ? 0xFFFFFF : 0x303848, std::max(core, rim));
  });
}

// A grid cell, 45 x 45: "cgcel1" a lit plate, "cgcel2" the storage column's
// plate, "cgcela" the cursor (a bright ring), "xframeb"/"xframer" the blue
// and red frames, clear in the middle.
ddswriter::Picture GridCell(const std::string& name) {
  return Paint(45, 45, [name](float x, float y) {
    const float d = RoundBox(x, y, 0.5f, 0.5f, 44.5f, 44.5f, 4.0f);
    if (name == "cgcel1" || name == "cgcel2") {
      const std::uint32_t c = name == "cgcel1" ? 0xB8C4D8 : 0x5C6478;
      // The lightening falls from nearly half white at the top to none at the foot, where Mix
      // clamps the slightly negative amount.
      return Argb(Mix(c, 0xFFFFFF, (44.0f - y) / 90.0f), Cover(d) * 0.9f);
    }
    const float width = name == "cgcela" ? 3.5f : 1.8f;
    // The ring reaches from the edge to twice the width inside, 7 texels for the cursor and 3.6
    // for the frames. At the middle d is -22, far past either, so the cell shows through.
    const float ring = Cover(std::abs(d + width) - width);
    const std::uint32_t c = name == "cgcela" ? 0xFFF27A : name == "xframeb" ? 0x8ED0F0 : 0xF59AA6;
    return Argb(c, ring);
  });
}

// The grid's row boxes, 407 x 50: a band of the row's colour, lighter above.
ddswriter::Picture RowBox(bool men) {
  const std::uint32_t top = men ? 0x5EAAC5 : 0xEF5F72, bottom = men ? 0x1D5C74 : 0x8E2232;
  return Paint(407, 50, [=](float x, float y) {
    const float d = RoundBox(x, y, 0.5f, 0.5f, 406.5f, 49.5f, 6.0f);
    return Argb(Mix(top, bottom, y / 50.0f), Cover(d) * 0.8f);
  });
}

// A cursor's tag, 32 x 15: the lettering over a plate of the side's colour.
struct Tags {
  // Both start null so that the destructor can run after an open() that failed at either step.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Tags() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  bool open() { return FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kLetteringFont, 0, &face) == 0; }

  // Needs an open() that succeeded. The letters are gathered in ink first, because Paint asks for
  // texels one at a time in row order.
  ddswriter::Picture tag(const std::string& text, bool blue) {
    const int w = 32, h = 15;
    std::vector<float> ink(std::size_t(w) * h, 0.0f);
    FT_Set_Pixel_Sizes(face, 0, 12);
    // measure, then centre
    int advance = 0;
    // Rounds each advance and skips failed characters just as the drawing loop does; otherwise the
    // text would sit off centre.
    for (char c : text)
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT) == 0) advance += int((face->glyph->advance.x + 32) >> 6);
    // An advance of 20 starts the pen at 6. Text wider than the tag gives a negative start and
    // loses both ends to the bounds test below.
    int pen = (w - advance) / 2;
    const int baseline = 12;
    for (char c : text) {
      if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_RENDER) != 0) continue;
      // The face has a single glyph slot, overwritten by the next FT_Load_Char, so this glyph must
      // be finished with before the loop goes on.
      const FT_GlyphSlot g = face->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; ++r)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int x = pen + g->bitmap_left + int(col), y = baseline - g->bitmap_top + int(r);
          if (x < 0 || y < 0 || x >= w || y >= h) continue;
          float& a = ink[std::size_t(y) * w + x];
          a = std::max(a, float(g->bitmap.buffer[r * g->bitmap.pitch + col]) / 255.0f);
        }
      pen += int((g->advance.x + 32) >> 6);
    }
    const std::uint32_t plate = blue ? 0x277A97 : 0xC03346;
    return Paint(std::uint32_t(w), std::uint32_t(h), [&](float fx, float fy) {
      const float d = RoundBox(fx, fy, 0.5f, 0.5f, 31.5f, 14.5f, 4.0f);
      // Texel centres truncate back to their column and row, 31.5 to 31, which keeps the index
      // inside ink.
      const float a = ink[std::size_t(int(fy)) * w + int(fx)];
      const std::uint32_t rim = Mix(plate, 0xFFFFFF, Cover(std::abs(d + 0.8f) - 0.6f) * 0.6f);
      // The letters go over the rim, and the plate's coverage cuts off any ink beyond its rounded
      // corners.
      return Argb(Mix(rim, 0xFFFFFF, a), Cover(d));
    });
  }
};

}  // namespace

const std::vector<std::string>& SetupPictureNames() {
  // Built on the first call and kept, so the returned reference stays valid and the order can't
  // change between callers.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"xhdslott", "xhdslotm", "xhdslotb", "xhdcela", "xcbutx"};
    for (const char* pad : {"xmc1", "xmc23", "xmc4"})
      for (const char* variant : {"", "a", "b"}) n.push_back(std::string(pad) + variant);
    for (const char* more : {"xmem", "but1", "but2", "but3", "xbarowl", "xbarowr", "cgcel1", "cgcel2", "cgcela",
                             "xframeb", "xframer", "xpboxm", "xpboxf"})
      n.push_back(more);
    // Gives ip1b to ip4b, ip1r to ip4r, then the same for icom, 16 names in all.
    for (const char* kind : {"ip", "icom"})
      for (const char* side : {"b", "r"})
        for (int i = 1; i <= 4; ++i) n.push_back(kind + std::to_string(i) + side);
    return n;
  }();
  return names;
}

bool SetupPictures(std::vector<ddswriter::Picture>& out) {
  Tags tags;
  // The font is opened before out is cleared, so a failure leaves the caller's pictures as they
  // were.
  if (!tags.open()) {
    std::fprintf(stderr, "makedata: cannot read %s\n", kLetteringFont);
    return false;
  }
  out.clear();
  for (const std::string& name : SetupPictureNames()) {
    if (name == "xhdslott") {
      out.push_back(SlotFrame(24, 0));
    } else if (name == "xhdslotm") {
      out.push_back(SlotFrame(32, 1));
    } else if (name == "xhdslotb") {
      out.push_back(SlotFrame(24, 2));
    } else if (name == "xhdcela") {
      out.push_back(Cell());
    } else if (name == "xcbutx") {
      out.push_back(XButton());
    } else if (name.compare(0, 3, "xmc") == 0) {
      const char last = name.back();
      // A final letter picks the variant and is cut off to find the port: "xmc23a" is variant 1 of
      // "xmc23", while "xmc4" ends in a digit and is variant 0.
      const int variant = last == 'a' ? 1 : last == 'b' ? 2 : 0;
      const std::string pad = variant == 0 ? name : name.substr(0, name.size() - 1);
      const std::uint32_t tint = pad == "xmc1" ? 0x3C7CE0 : pad == "xmc23" ? 0x3CB04C : 0xD0403C;
      out.push_back(Controller(tint, variant));
    } else if (name == "xmem") {
      out.push_back(MemoryMarker());
    } else if (name.compare(0, 3, "but") == 0) {
      out.push_back(DotButton(name[3] - '0'));
    } else if (name == "xbarowl" || name == "xbarowr") {
      out.push_back(SideArrow(name == "xbarowr"));
    } else if (name == "xpboxm" || name == "xpboxf") {
      out.push_back(RowBox(name == "xpboxm"));
    } else if (name.compare(0, 2, "ip") == 0 || name.compare(0, 4, "icom") == 0) {
      // The second letter tells "icom3r" from "ip3b", and the digit is the last character but one
      // in both. It doesn't reach the computer's label, so its four tags of one side look alike.
      const bool computer = name[1] == 'c';
      const int n = name[name.size() - 2] - '0';
      // Appended rather than "P" + string: gcc 12 warns of an overlap in that operator.
      const std::string label = computer ? std::string("COM") : std::string("P").append(std::to_string(n));
      out.push_back(tags.tag(label, name.back() == 'b'));
    } else {
      // Takes every name not matched above, so a new name needs its own branch before this one or
      // it is painted as a grid cell.
      out.push_back(GridCell(name));
    }
  }
  return true;
}

bool AddSetupPictures(PackFiles& files) {
  std::vector<ddswriter::Picture> pictures;
  // Nothing has been added to files yet if this fails.
  if (!SetupPictures(pictures)) return false;
  const std::vector<std::string>& names = SetupPictureNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    files.push_back({"menu\\textures\\" + names[i] + ".dds", ddswriter::ArgbFile(pictures[i], true).bytes()});
  return true;
}

}  // namespace makedata
