/*
 * Draws four 640 x 480 pictures in memory and hands each to AddBmpPicture under its own name. One
 * Typesetter is shared by the four picture functions, while each function makes its own Canvas.
 * Within a function the order is painting order: background first, then shapes, then lettering,
 * each covering what lies beneath. A font has to be opened before a line is set, and it stays
 * current until the next open. The first picture that fails stops the rest.
 */
#include "tools/makedata/boot_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/textures.h"

namespace makedata {

namespace {

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 480;
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct Rgb {
  std::uint8_t r, g, b;
};

// A picture of fixed size that stays fully opaque: coverage only mixes a new colour into the old
// one, and alpha is written as 255 each time.
class Canvas {
 public:
  explicit Canvas(Rgb background) : picture_{kWidth, kHeight, {}} {
    // The buffer must have its full size before the fill, because put blends into the bytes
    // already there.
    picture_.rgba.resize(std::size_t(kWidth) * kHeight * 4);
    fill([&](float, float) { return background; });
  }
  // Every pixel from its centre in 0..1.
  void fill(const std::function<Rgb(float x, float y)>& colour) {
    // Sampling at centres keeps both coordinates strictly between 0 and 1: the first column gets
    // 0.5 / 640 and the last 639.5 / 640.
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) put(x, y, colour((x + 0.5f) / kWidth, (y + 0.5f) / kHeight), 255);
  }
  // Pixels where the shape (in pixels) holds, in the colour.
  void shape(const std::function<bool(float x, float y)>& inside, Rgb colour) {
    // A pixel is wholly in or out, so edges are hard. A test such as |y - 24| < 1 holds for the
    // centres 23.5 and 24.5 and gives a line two rows thick.
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x)
        if (inside(x + 0.5f, y + 0.5f)) put(x, y, colour, 255);
  }
  void put(std::uint32_t x, std::uint32_t y, Rgb c, std::uint8_t coverage) {
    // Pixels beyond the right or bottom edge are dropped here. The coordinates are unsigned, so a
    // caller with signed positions has to sort out negative ones first, as line does.
    if (x >= kWidth || y >= kHeight || coverage == 0) return;
    std::uint8_t* p = &picture_.rgba[(std::size_t(y) * kWidth + x) * 4];
    const auto mix = [&](std::uint8_t old, std::uint8_t v) {
      // Adding 127 rounds to the nearest value. Old 14, new 236 and coverage 128 give (1778 +
      // 30208 + 127) / 255 = 125; coverage 255 gives exactly the new value.
      return std::uint8_t((old * (255 - coverage) + v * coverage + 127) / 255);
    };
    p[0] = mix(p[0], c.r);
    p[1] = mix(p[1], c.g);
    p[2] = mix(p[2], c.b);
    p[3] = 255;
  }
  const ddswriter::Picture& picture() const { return picture_; }

 private:
  ddswriter::Picture picture_;
};

// Owns the FreeType library and at most one open face. line and measure use that face without a
// check, so they may run only after open has returned true.
class Typesetter {
 public:
  ~Typesetter() {
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, and the handle
    // would then be dead.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  bool open(const char* file) {
    // The library is started by the first open and kept, so changing fonts only replaces the face.
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) return false;
    if (face_ != nullptr) FT_Done_Face(face_);
    // Cleared before the new attempt, so that a failed open doesn't leave a released face for the
    // destructor.
    face_ = nullptr;
    return FT_New_Face(library_, (std::string(kFontFolder) + file).c_str(), 0, &face_) == 0;
  }
  // One line centred on cx with its baseline at y; letter spacing in pixels.
  void line(Canvas& canvas, const std::string& text, int pixels, float cx, int baseline, Rgb colour, int spacing = 0) {
    // A width of 0 means the same as the height. The size must be set before measuring, since the
    // advances depend on it.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
    const int width = measure(text, spacing);
    int pen = static_cast<int>(std::lround(cx)) - width / 2;
    // Each byte is taken as one character code; unsigned keeps codes above 127 from turning
    // negative.
    for (unsigned char c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face_->glyph->bitmap;
      const int left = pen + face_->glyph->bitmap_left;
      // FreeType counts bitmap_top upwards from the baseline while canvas rows run downwards,
      // hence the subtraction.
      const int top = baseline - face_->glyph->bitmap_top;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned col = 0; col < bm.width; ++col) {
          const int x = left + static_cast<int>(col), y = top + static_cast<int>(r);
          // The glyph's grey levels, 0 to 255, serve directly as coverage, which smooths the
          // letters. Rows are pitch bytes apart, which may be more than the width.
          if (x >= 0 && y >= 0) canvas.put(std::uint32_t(x), std::uint32_t(y), colour, bm.buffer[r * bm.pitch + col]);
        }
      pen += static_cast<int>((face_->glyph->advance.x + 32) >> 6) + spacing;
    }
  }

 private:
  // Has to step exactly as line does, with the same skipped characters and rounding, or the text
  // would sit off centre.
  int measure(const std::string& text, int spacing) {
    int width = 0;
    for (unsigned char c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) continue;
      // Advances are in 64ths of a pixel and adding 32 rounds them: 740 (11.56 pixels) becomes 772
      // >> 6 = 12.
      width += static_cast<int>((face_->glyph->advance.x + 32) >> 6) + spacing;
    }
    // The gap after the last letter doesn't count: ten letters with spacing 2 have nine gaps, 18
    // pixels.
    return text.empty() ? 0 : width - spacing;
  }
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

float Distance(float x, float y, float cx, float cy) { return std::hypot(x - cx, y - cy); }

bool Legal(PackFiles& files, Typesetter& type) {
  Canvas c({14, 18, 28});
  const Rgb white{236, 238, 242}, grey{150, 158, 172}, accent{196, 220, 70};
  // a thin frame with a rule under the heading
  c.shape(
      [](float x, float y) {
        return (x > 24 && x < 616 && (std::abs(y - 24) < 1 || std::abs(y - 456) < 1)) ||
               (y > 24 && y < 456 && (std::abs(x - 24) < 1 || std::abs(x - 616) < 1));
      },
      grey);
  c.shape([](float x, float y) { return x > 200 && x < 440 && std::abs(y - 126) < 1.5f; }, accent);
  if (!type.open("DejaVuSans-Bold.ttf")) return false;
  type.line(c, "COURTMARCH", 40, 320, 104, white, 2);
  if (!type.open("DejaVuSans.ttf")) return false;
  const char* lines[] = {
      "This program, its pictures, sounds and music",
      "were made by its own authors.",
      "",
      "Every player, venue, tournament and name in it",
      "is invented; any likeness to real people,",
      "places or events is a coincidence.",
      "",
      "Copying, renting or selling it, or showing it",
      "in public, needs the authors' permission.",
  };
  // Nine baselines 28 pixels apart run from 178 to 402, which keeps the text above the frame's
  // lower edge at 456.
  int y = 178;
  for (const char* l : lines) {
    type.line(c, l, 20, 320, y, white);
    y += 28;
  }
  return AddBmpPicture(files, "legal", c.picture());
}

// The publisher: an orange diamond over a pale wave, on deep teal.
bool Publisher(PackFiles& files, Typesetter& type) {
  Canvas c({8, 62, 70});
  // The shade falls from 1 at the top to 0.75 at the bottom. Green peaks near 62 + 20 = 82, so the
  // casts to a byte can't overflow.
  c.fill([](float x, float y) {
    const float shade = 0.75f + 0.25f * (1.0f - y);
    return Rgb{std::uint8_t(8 * shade), std::uint8_t(62 * shade + 20 * x), std::uint8_t(70 * shade + 10 * x)};
  });
  // |dx| + |dy| below a limit is a diamond. The smaller one, in the canvas's first colour, is laid
  // over it and leaves an orange band.
  c.shape([](float x, float y) { return std::abs(x - 320) + std::abs(y - 190) < 96; }, {238, 128, 36});
  c.shape([](float x, float y) { return std::abs(x - 320) + std::abs(y - 190) < 52; }, {8, 62, 70});
  c.shape([](float x, float y) { return std::abs(y - (300 + 10 * std::sin(x / 40.0f))) < 4 && x > 140 && x < 500; },
          {210, 236, 230});
  if (!type.open("DejaVuSans-Bold.ttf")) return false;
  type.line(c, "QUILLFEN", 56, 320, 384, {246, 240, 226}, 8);
  if (!type.open("DejaVuSans.ttf")) return false;
  type.line(c, "presents", 20, 320, 420, {238, 128, 36}, 4);
  return AddBmpPicture(files, "vrmlogo", c.picture());
}

// The developer: three green rings round a white dot, on dark plum.
bool Developer(PackFiles& files, Typesetter& type) {
  Canvas c({44, 16, 52});
  c.shape(
      [](float x, float y) {
        const float r = Distance(x, y, 320, 180);
        return (r > 100 && r < 112) || (r > 74 && r < 84) || (r > 50 && r < 58);
      },
      {92, 214, 120});
  c.shape([](float x, float y) { return Distance(x, y, 320, 180) < 22; }, {250, 250, 250});
  if (!type.open("DejaVuSans-Bold.ttf")) return false;
  type.line(c, "tessaron", 60, 320, 368, {236, 236, 244}, 2);
  if (!type.open("DejaVuSans.ttf")) return false;
  type.line(c, "game works", 22, 320, 408, {92, 214, 120}, 10);
  return AddBmpPicture(files, "knlogo", c.picture());
}

// The game's own title: a yellow-green ball with its seam on a court-blue
// ground with a white line.
bool Title(PackFiles& files, Typesetter& type) {
  Canvas c({22, 58, 132});
  c.shape([](float x, float y) { return std::abs(y - 330) < 3 && x > 60 && x < 580; }, {240, 244, 250});
  c.shape([](float x, float y) { return Distance(x, y, 320, 170) < 90; }, {206, 232, 58});
  c.shape(
      [](float x, float y) {
        // The seam is two circles of radius 112 centred 130 pixels left and right of the ball, so
        // they come within 18 pixels of its middle. The first test cuts them off at the ball's
        // edge.
        const float l = Distance(x, y, 190, 170), r = Distance(x, y, 450, 170);
        return Distance(x, y, 320, 170) < 90 && (std::abs(l - 112) < 4 || std::abs(r - 112) < 4);
      },
      {246, 248, 238});
  if (!type.open("DejaVuSans-Bold.ttf")) return false;
  type.line(c, "COURTMARCH", 58, 320, 410, {246, 248, 238}, 4);
  return AddBmpPicture(files, "zevalogo", c.picture());
}

}  // namespace

// Pictures finished before a failure stay in files, so a false result means an incomplete set.
bool AddBootPictures(PackFiles& files) {
  Typesetter type;
  if (!Legal(files, type) || !Publisher(files, type) || !Developer(files, type) || !Title(files, type)) {
    std::fprintf(stderr, "makedata: the boot pictures could not be made (fonts in %s)\n", kFontFolder);
    return false;
  }
  return true;
}

}  // namespace makedata
