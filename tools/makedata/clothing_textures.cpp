#include "tools/makedata/clothing_textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "game/scene/player/wardrobe.h"
#include "tools/makedata/player_bodies.h"
#include "tools/makedata/textures.h"

namespace makedata {

namespace {

constexpr const char* kFolder = "player\\textures\\";

struct Rgb {
  float r, g, b;  // 0..255
};
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float f) { return {a.r * f, a.g * f, a.b * f}; }

// A fixed noise: the same bytes on every run.
float Noise(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFF) / 255.0f;
}

class Canvas {
 public:
  Canvas(int w, int h, Rgb fill) : w_(w), h_(h), pixels_(std::size_t(w * h), fill) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[std::size_t(y * w_ + x)] = c;
  }
  Rgb get(int x, int y) const { return pixels_[std::size_t(std::clamp(y, 0, h_ - 1) * w_ + std::clamp(x, 0, w_ - 1))]; }
  // Every texel from its centre in 0..1 whose colour the function changes.
  void paint(const std::function<void(float u, float v, Rgb& c)>& f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) f((float(x) + 0.5f) / float(w_), (float(y) + 0.5f) / float(h_), at(x, y));
  }
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  // A ring (or a disc when inner is 0) in texels.
  void ring(float cx, float cy, float outer, float inner, Rgb c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
        if (d <= outer && d >= inner) set(x, y, c);
      }
  }
  ddswriter::Picture picture() const {
    ddswriter::Picture p{std::uint32_t(w_), std::uint32_t(h_), {}};
    for (const Rgb& c : pixels_)
      for (float v : {c.r, c.g, c.b, 255.0f}) p.rgba.push_back(std::uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f));
    return p;
  }

 private:
  Rgb& at(int x, int y) { return pixels_[std::size_t(y * w_ + x)]; }
  int w_, h_;
  std::vector<Rgb> pixels_;
};

// Sportswear colours; lists pick from it with their own stride so that
// neighbours differ.
constexpr Rgb kPalette[] = {
    {245, 245, 245}, {30, 45, 110},  {205, 35, 40},  {40, 95, 205},   {110, 185, 235}, {35, 140, 70},
    {150, 205, 50},  {245, 205, 40}, {240, 130, 30}, {235, 110, 165}, {120, 60, 170},  {30, 30, 35},
    {140, 145, 150}, {20, 150, 150}, {120, 25, 45},  {215, 195, 150}, {250, 240, 170}, {90, 40, 20},
};
constexpr int kPaletteSize = int(std::size(kPalette));
Rgb Colour(int i) { return kPalette[((i % kPaletteSize) + kPaletteSize) % kPaletteSize]; }
constexpr Rgb kWhite{245, 245, 245};

// Skin tones a..d, the men's and the women's.
constexpr Rgb kSkinTones[2][4] = {{{240, 206, 176}, {222, 176, 138}, {178, 126, 88}, {112, 74, 50}},
                                  {{245, 212, 186}, {228, 184, 150}, {186, 134, 98}, {120, 80, 56}}};

// --- pictures ---------------------------------------------------------------------------

ddswriter::Picture Skin(int index) {
  const bool woman = index >= 4;
  const Rgb tone = kSkinTones[woman][index % 4];
  Canvas c(8, 8, tone);
  c.paint([&](float u, float v, Rgb& p) {
    p = Scale(tone, 0.97f + 0.06f * Noise(std::uint32_t(u * 8), std::uint32_t(v * 8), std::uint32_t(index)));
  });
  return c.picture();
}

struct FaceLook {
  bool beard, moustache, stubble, goatee, glasses, freckles, blush;
  Rgb eyes;
};

ddswriter::Picture Face(int index) {
  const char* name = wardrobe::TextureName(wardrobe::kFaces, index);
  const bool woman = index >= 10;
  const int tone = std::clamp(name[std::strlen(name) - 1] - 'a', 0, 3);
  const Rgb skin = kSkinTones[woman][tone];
  const chunkwriter::Colour h = PlayerHairColour(index);
  const Rgb hair{float(h[0]), float(h[1]), float(h[2])};
  const Rgb brown{95, 60, 35}, blue{60, 110, 190}, green{70, 130, 80}, grey{110, 120, 130};
  // Faces whose characters share a head set (0 and 9, 4 and 8, 11 and 19,
  // 15 and 18) differ most.
  // beard, moustache, stubble, goatee, glasses, freckles, blush, eyes
  constexpr int kLooks = 20;
  const FaceLook looks[kLooks] = {
      {false, false, false, false, false, false, false, brown}, {false, false, false, false, false, true, false, blue},
      {true, true, false, false, false, false, false, brown},   {false, true, false, false, false, false, false, brown},
      {false, false, false, false, true, false, false, grey},   {false, false, true, false, false, false, false, green},
      {false, true, false, true, false, false, false, blue},    {true, true, false, false, true, false, false, brown},
      {false, true, false, true, true, false, false, blue},     {true, true, false, false, false, false, false, brown},
      {false, false, false, false, false, false, true, blue},   {false, false, false, false, false, true, true, green},
      {false, false, false, false, true, false, false, brown},  {false, false, false, false, false, false, true, brown},
      {false, false, false, false, false, true, false, blue},   {false, false, false, false, false, false, true, brown},
      {false, false, false, false, true, false, true, green},   {false, false, false, false, false, true, false, brown},
      {false, false, false, false, true, true, false, grey},    {false, false, false, false, true, false, false, brown},
  };
  const FaceLook& look = looks[std::clamp(index, 0, kLooks - 1)];

  // 128 x 64: columns round the head (the nose at 64, the ears at 32 and
  // 96), rows from the crown (0) to the chin (63).
  Canvas c(128, 64, skin);
  c.paint([&](float u, float v, Rgb& p) {
    // a touch of shade towards the back and under the chin
    const float side = std::abs(u - 0.5f) * 2;
    p = Scale(skin, 1.0f - 0.12f * side * side - (v > 0.9f ? 0.08f : 0.0f));
    // the hair line across the brow and down the back
    const float hairline = 0.17f + 0.3f * std::clamp((side - 0.4f) * 2.5f, 0.0f, 1.0f);
    if (v < hairline) p = Scale(hair, 0.9f + 0.2f * Noise(std::uint32_t(u * 128), std::uint32_t(v * 64), 7));
  });
  // the hair the ponytails sample
  c.rect(48, 0, 80, 5, hair);
  // ears
  for (float x : {32.0f, 96.0f}) c.ring(x, 33, 3.5f, 0, Scale(skin, 0.85f));
  // brows, eyes, nose and mouth where the head's own features sit
  const Rgb brow = Scale(hair, 0.7f);
  const int browRows = woman ? 1 : 2;
  for (int side : {-1, 1}) {
    const float ex = 64 + 8.0f * float(side);
    for (int x = 0; x < 11; ++x) {
      const int bx = int(64 + side * (5 + x));
      const int by = 25 - (x > 3 && x < 8 ? 1 : 0);
      for (int r = 0; r < browRows; ++r) c.set(bx, by + r, brow);
    }
    c.ring(ex, 32, 3.2f, 0, kWhite);
    c.ring(ex, 32, 1.8f, 0, look.eyes);
    c.ring(ex, 32, 0.8f, 0, Rgb{20, 20, 25});
    if (woman) c.rect(int(ex) - 3, 28, int(ex) + 4, 29, Scale(look.eyes, 0.7f));  // eye shadow
  }
  c.rect(62, 35, 66, 42, Scale(skin, 0.9f));
  c.rect(61, 41, 67, 42, Scale(skin, 0.78f));
  const Rgb lips = woman ? Rgb{190, 60, 80} : Mix(skin, Rgb{150, 70, 70}, 0.5f);
  c.rect(57, 49, 71, 50, Scale(lips, 0.8f));
  c.rect(58, 50, 70, 52, lips);
  // what tells the faces apart
  if (look.blush)
    for (float x : {50.0f, 78.0f}) c.ring(x, 42, 4.5f, 0, Mix(skin, Rgb{235, 120, 130}, 0.35f));
  if (look.freckles)
    for (int i = 0; i < 26; ++i) {
      const float fx = 46 + 36 * Noise(std::uint32_t(i), 1, std::uint32_t(index));
      const float fy = 36 + 9 * Noise(std::uint32_t(i), 2, std::uint32_t(index));
      if (std::abs(fx - 64) > 4) c.set(int(fx), int(fy), Scale(skin, 0.7f));
    }
  const Rgb beard = Scale(hair, 0.85f);
  if (look.beard)
    c.paint([&](float u, float v, Rgb& p) {
      const float x = u * 128, y = v * 64;
      const bool jaw = y > 40 && std::abs(x - 64) < 24 - (y - 40) * 0.25f;
      const bool mouth = y > 47 && y < 54 && std::abs(x - 64) < 8;
      if (jaw && !mouth) p = Scale(beard, 0.9f + 0.2f * Noise(std::uint32_t(x), std::uint32_t(y), 3));
    });
  if (look.stubble)
    c.paint([&](float u, float v, Rgb& p) {
      const float x = u * 128, y = v * 64;
      if (y > 43 && std::abs(x - 64) < 20 && Noise(std::uint32_t(x), std::uint32_t(y), 9) > 0.55f)
        p = Mix(p, beard, 0.6f);
    });
  if (look.moustache) c.rect(56, 45, 72, 48, beard);
  if (look.goatee) c.rect(58, 53, 70, 62, beard);
  if (look.glasses) {
    const Rgb frame{30, 30, 35};
    for (float x : {56.0f, 72.0f}) c.ring(x, 32, 5.6f, 4.4f, frame);
    c.rect(61, 31, 67, 32, frame);
    c.rect(40, 31, 51, 32, frame);
    c.rect(77, 31, 88, 32, frame);
  }
  return c.picture();
}

// Shoes: the box faces' rows run from the top (0) to the sole.
ddswriter::Picture Shoe(int index) {
  const bool woman = index >= 35;
  const Rgb base = index % 3 == 0 ? kWhite : Colour(index * 5 + 1);
  const Rgb mark = Colour(index * 7 + (woman ? 9 : 3));
  Canvas c(16, 16, base);
  c.paint([&](float u, float v, Rgb& p) {
    if (v > 0.78f)
      p = index % 2 ? Rgb{235, 235, 230} : Rgb{60, 60, 65};  // sole
    else if (std::abs(v - 0.45f - (u - 0.5f) * 0.5f) < 0.09f)
      p = mark;  // a stripe along the side
    else if (v < 0.15f)
      p = Scale(base, 0.85f);  // laces
  });
  return c.picture();
}

// Socks: the leg's rows from the foot (0) upwards, the sock's top at 0.4.
ddswriter::Picture Sock(int index) {
  const Rgb base = index == 2 ? Rgb{60, 62, 70} : kWhite;
  Canvas c(8, 16, base);
  if (index == 1)
    c.paint([&](float, float v, Rgb& p) {
      if (std::abs(v - 0.3f) < 0.03f || std::abs(v - 0.36f) < 0.03f) p = Rgb{40, 95, 205};
    });
  return c.picture();
}

// Shorts and skirts: rows from the hem (0) to the waistband; the legs of
// shorts take the rows from 0.05 to 0.5. A hem band in the trim; skirts
// with panels of a lighter shade.
ddswriter::Picture Shorts(int index) {
  const bool skirt = index >= 23;
  const Rgb base = index % 4 == 0 ? kWhite : Colour(index * 5 + 1);
  const Rgb trim = base.r + base.g + base.b > 600 ? Colour(index * 3 + 1) : kWhite;
  Canvas c(32, 16, base);
  c.paint([&](float u, float v, Rgb& p) {
    if (v > 0.85f)
      p = Scale(base, 0.85f);  // waistband
    else if (v < 0.14f && index % 3 != 2)
      p = trim;  // hem
    else if (skirt && index % 2 == 0 && int(u * 4) % 2 == 0)
      p = Mix(base, kWhite, 0.3f);  // panels
  });
  return c.picture();
}

ddswriter::Picture Wristband(int index) {
  Canvas c(8, 8, index == 0 ? kWhite : Colour(index * 4 + 2));
  if (index % 2 == 1) c.rect(0, 3, 8, 5, kWhite);
  return c.picture();
}

ddswriter::Picture Headgear(int index) {
  const std::string name = wardrobe::TextureName(wardrobe::kHeadgear, index);
  if (name == "nogear") return Canvas(8, 8, kWhite).picture();
  const Rgb base = Colour(index * 5 + 2);
  Canvas c(16, 16, base);
  if (name.rfind("bandana", 0) == 0) {
    c.paint([&](float u, float v, Rgb& p) {
      if (int(u * 16 + v * 16) % 4 == 0) p = kWhite;  // a paisley of dots
    });
  } else if (name.rfind("sband", 0) == 0) {
    c.rect(0, 7, 16, 9, kWhite);
  } else if (name.rfind("cap", 0) == 0 || name.rfind("tvisor", 0) == 0) {
    c.rect(6, 6, 10, 10, kWhite);  // a badge
  } else {
    c.rect(0, 0, 16, 2, Scale(base, 0.7f));
  }
  return c.picture();
}

// The frame's colour with a grid of strings, so the string bed reads too.
ddswriter::Picture Racket(int index) {
  const Rgb frame = Colour(index * 5 + 3);
  Canvas c(16, 16, frame);
  c.paint([&](float u, float v, Rgb& p) {
    const bool border = u < 0.12f || u > 0.88f || v < 0.12f || v > 0.88f;
    if (!border && (int(u * 16) % 3 == 0 || int(v * 16) % 3 == 0)) p = Rgb{225, 225, 215};
  });
  return c.picture();
}

// Tops: rows from the waist (top) to the shoulders, where the collar's own
// rows lie (the bottom two); columns round the body with the front at 0.25.
enum class TopStyle { kShirt, kPolo, kTank, kDress, kSleeves };

ddswriter::Picture Top(TopStyle style, Rgb base, Rgb trim, int pattern) {
  Canvas c(32, 32, base);
  c.paint([&](float u, float v, Rgb& p) {
    const float front = std::abs(u - 0.25f);
    switch (pattern % 6) {
      case 0: break;  // plain
      case 1:         // hoops
        if (int(v * 8) % 2 == 1) p = trim;
        break;
      case 2:  // stripes down
        if (int(u * 16) % 2 == 1) p = trim;
        break;
      case 3:  // a chest band
        if (v > 0.55f && v < 0.72f) p = trim;
        break;
      case 4:  // shoulders in the trim
        if (v > 0.78f) p = trim;
        break;
      case 5:  // a sash across the front
        if (front < 0.2f && std::abs((u - 0.25f) * 2 - (v - 0.5f)) < 0.12f) p = trim;
        break;
    }
    if (style == TopStyle::kDress && v < 0.12f) p = trim;  // the hem band, at the waist on the top
    if (style == TopStyle::kTank && v > 0.92f) p = trim;   // binding
    if (style == TopStyle::kSleeves && v > 0.86f && (u < 0.06f || std::abs(u - 0.5f) < 0.06f)) p = trim;
  });
  if (style == TopStyle::kPolo) {
    c.rect(0, 30, 32, 32, trim);  // the collar's rows
    c.rect(7, 21, 9, 30, trim);   // the placket at the front
    c.set(8, 24, kWhite);
    c.set(8, 27, kWhite);
  } else {
    c.rect(0, 31, 32, 32, Scale(base, 0.8f));  // the neckline
  }
  if (style != TopStyle::kDress) c.rect(6, 22, 10, 25, pattern % 2 ? kWhite : trim);  // a chest badge
  return c.picture();
}

TopStyle StyleOf(const std::string& name) {
  if (name.find("polo") != std::string::npos) return TopStyle::kPolo;
  if (name.find("tank") != std::string::npos) return TopStyle::kTank;
  if (name.find("dres") != std::string::npos) return TopStyle::kDress;
  if (name.find("slev") != std::string::npos) return TopStyle::kSleeves;
  return TopStyle::kShirt;
}

ddswriter::Picture MensTop(int index) {
  const std::string name = wardrobe::TextureName(wardrobe::kMenTops, index);
  const Rgb base = index % 5 == 0 ? kWhite : Colour(index * 7 + 2);
  const Rgb trim = index % 5 == 0 ? Colour(index + 1) : Colour(index * 3 + 11);
  return Top(StyleOf(name), base, trim, index);
}

// The four variants of a women's stem: its colours, the colours the other
// way round, the stem's pattern in a neighbouring colour, and white with
// the stem's colour as trim.
ddswriter::Picture WomensTop(int variant, int index) {
  const std::string name = wardrobe::TextureName(wardrobe::kWomenTopsA + variant, index);
  const Rgb a = Colour(index * 5 + 3), b = Colour(index * 11 + 8);
  const Rgb second = b.r == a.r && b.g == a.g ? kWhite : b;
  const TopStyle style = StyleOf(name);
  switch (variant) {
    case 0: return Top(style, a, second, index);
    case 1: return Top(style, second, a, index + 1);
    case 2: return Top(style, Colour(index * 5 + 4), kWhite, index + 2);
    default: return Top(style, kWhite, a, index + 3);
  }
}

ddswriter::Picture Picture(int list, int index) {
  switch (list) {
    case wardrobe::kSkins: return Skin(index);
    case wardrobe::kFaces: return Face(index);
    case wardrobe::kShoes: return Shoe(index);
    case wardrobe::kSocks: return Sock(index);
    case wardrobe::kShorts: return Shorts(index);
    case wardrobe::kWristbands: return Wristband(index);
    case wardrobe::kHeadgear: return Headgear(index);
    case wardrobe::kRackets: return Racket(index);
    case wardrobe::kMenTops: return MensTop(index);
    default: return WomensTop(list - wardrobe::kWomenTopsA, index);
  }
}

}  // namespace

bool AddClothingTextures(PackFiles& files) {
  for (int list = 0; list < wardrobe::kListCount; ++list)
    for (int i = 0; i < wardrobe::ListSize(list); ++i)
      if (!AddBmpPicture(files, wardrobe::TextureName(list, i), Picture(list, i), kFolder)) {
        std::fprintf(stderr, "makedata: cannot write the clothing texture %s\n", wardrobe::TextureName(list, i));
        return false;
      }
  return true;
}

}  // namespace makedata
