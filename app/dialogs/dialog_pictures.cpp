// The dialogs' pictures, drawn here rather than loaded: the title picture
// with the game's name over a player serving, the developer's emblem, the
// four coloured shot-button numbers and the program icon.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/dialogs/dialog_state.h"

namespace setup_dialogs {
namespace {

// A picture in memory, stored row by row with pixel (x, y) at y * w + x. A colour has its three
// channels in bits 16, 8 and 0, as mix takes them apart.
struct Pixels {
  int w, h;
  std::vector<std::uint32_t> p;
  Pixels(int width, int height, std::uint32_t fill)
      : w(width), h(height), p(static_cast<size_t>(width) * height, fill) {}

  void set(int x, int y, std::uint32_t c) {
    // Clipping is done here for all the shapes, so they may run over the edges of the picture; the
    // court lines do.
    if (x >= 0 && y >= 0 && x < w && y < h) p[static_cast<size_t>(y) * w + x] = c;
  }
  // The right and bottom edges are left out: rect(0, y, W, y + 1, c) fills exactly one row.
  void rect(int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  void disc(double cx, double cy, double r, std::uint32_t c) {
    // The casts cut off fractions, so the loop goes one pixel further and the distance test
    // decides. A radius of 9 around 10 covers columns 1 to 19.
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r) + 1; ++y)
      for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r) + 1; ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
  void line(double x0, double y0, double x1, double y1, double width, std::uint32_t c) {
    double len = std::hypot(x1 - x0, y1 - y0);
    // Discs are set about half a pixel apart, close enough to leave no gaps: a length of 10 takes
    // 20 steps. The ends are round and reach half the width past the end points. At least one step
    // avoids a division by zero when both points are the same.
    int steps = std::max(1, static_cast<int>(len * 2));
    for (int i = 0; i <= steps; ++i) {
      double t = static_cast<double>(i) / steps;
      disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c);
    }
  }
};

// Blends channel by channel, from a at t = 0 to b at t = 1. The clamp keeps a value from spilling
// into the next channel; 0 and 255 at one half give 127, as the fraction is dropped.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, double t) {
  auto ch = [&](int s) {
    double v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
    return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)) << s;
  };
  return ch(16) | ch(8) | ch(0);
}

// A 5 x 7 block font for the few characters the pictures show.
struct Glyph {
  char c;
  const char* rows[7];
};
// A character missing from this table draws nothing but still takes up its width, so new wording
// in a picture needs its letters added here first.
const Glyph kGlyphs[] = {
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
};

// A character takes six columns, five of glyph and one of gap, and each # becomes a block of scale
// by scale pixels.
void text(Pixels& px, const char* s, int x, int y, int scale, std::uint32_t c) {
  for (; *s; ++s, x += 6 * scale)
    for (const Glyph& g : kGlyphs)
      if (g.c == *s)
        for (int r = 0; r < 7; ++r)
          for (int k = 0; k < 5; ++k)
            if (g.rows[r][k] == '#') px.rect(x + k * scale, y + r * scale, x + (k + 1) * scale, y + (r + 1) * scale, c);
}

int textWidth(const char* s, int scale) {
  int n = 0;
  while (s[n]) ++n;
  // The gap after the last character is not counted. Ten characters at scale 7 give 10 * 42 - 7 =
  // 413, which puts the title at (520 - 413) / 2 = 53.
  return n * 6 * scale - scale;
}

void ball(Pixels& px, double cx, double cy, double r) {
  px.disc(cx, cy, r, 0xD7E83A);
  // The seam: two arcs.
  for (int i = 0; i <= 40; ++i) {
    // The angle runs from -0.9 to 0.9 radians in 41 dots. Both arcs bulge towards the centre, to
    // 0.55 r from it, and their ends lie close to the rim. The extra 0.5 in the dot radius keeps
    // the seam visible on small balls.
    double a = -0.9 + 1.8 * i / 40.0;
    px.disc(cx - r * 0.55 + r * 0.45 * std::cos(a) - r * 0.45, cy + r * 0.95 * std::sin(a), r * 0.07 + 0.5, 0xFFFFFF);
    px.disc(cx + r * 0.55 - r * 0.45 * std::cos(a) + r * 0.45, cy + r * 0.95 * std::sin(a), r * 0.07 + 0.5, 0xFFFFFF);
  }
}

// Painted from back to front, as later shapes simply overwrite earlier ones: sky, ground, court,
// net, player and last the name.
Pixels titlePicture() {
  const int W = 520, H = 371;
  Pixels px(W, H, 0);
  // Evening sky over a hard court seen from behind the baseline.
  const int horizon = 170;
  for (int y = 0; y < horizon; ++y) px.rect(0, y, W, y + 1, mix(0x16306E, 0xE89B52, static_cast<double>(y) / horizon));
  px.rect(0, horizon, W, horizon + 14, 0x2B3B2E);  // the stands' shadow
  for (int y = horizon + 14; y < H; ++y)
    px.rect(0, y, W, y + 1, mix(0x2E6B3F, 0x245A34, static_cast<double>(y - horizon) / H));
  // Court surface and lines in perspective.
  auto courtX = [&](double u, double v) {  // u -1..1 across, v 0 (far) .. 1 (near)
    // Half the court's width grows from 90 pixels at the far end to 300 at the near one. The
    // picture reaches only 260 to either side of its middle, so the near corners are cut off.
    double half = 90 + 210 * v;
    return W / 2 + u * half;
  };
  // The far baseline falls on row 194 and the near one on row 361, which leaves a strip of ground
  // below the court.
  auto courtY = [&](double v) { return horizon + 24 + v * (H - horizon - 34); };
  for (int y = static_cast<int>(courtY(0)); y < static_cast<int>(courtY(1)); ++y) {
    double v = (y - courtY(0)) / (courtY(1) - courtY(0));
    // The surface reaches a little past the outer lines at -1 and 1, so that they do not lie on
    // its edge. It is filled row by row because its width changes with v.
    px.rect(static_cast<int>(courtX(-1.05, v)), y, static_cast<int>(courtX(1.05, v)), y + 1, 0x2F5FA8);
  }
  const std::uint32_t white = 0xF4F4F4;
  px.line(courtX(-1, 0), courtY(0), courtX(-1, 1), courtY(1), 3, white);
  px.line(courtX(1, 0), courtY(0), courtX(1, 1), courtY(1), 3, white);
  px.line(courtX(-0.8, 0), courtY(0), courtX(-0.8, 1), courtY(1), 2, white);
  px.line(courtX(0.8, 0), courtY(0), courtX(0.8, 1), courtY(1), 2, white);
  px.line(courtX(-1, 0), courtY(0), courtX(1, 0), courtY(0), 2, white);
  px.line(courtX(-1, 1), courtY(1), courtX(1, 1), courtY(1), 4, white);
  px.line(courtX(0, 0.25), courtY(0.25), courtX(0, 0.62), courtY(0.62), 2, white);
  px.line(courtX(-0.8, 0.62), courtY(0.62), courtX(0.8, 0.62), courtY(0.62), 2, white);
  // The net.
  double ny = courtY(0.25);
  px.rect(static_cast<int>(courtX(-1.1, 0.25)), static_cast<int>(ny - 22), static_cast<int>(courtX(1.1, 0.25)),
          static_cast<int>(ny), 0x1A1A1A);
  // The white band overlaps the top of the dark net by a row, so no court shows between them.
  px.rect(static_cast<int>(courtX(-1.1, 0.25)), static_cast<int>(ny - 24), static_cast<int>(courtX(1.1, 0.25)),
          static_cast<int>(ny - 21), white);
  // A player serving near the baseline: body, raised racket arm, tossed ball.
  const double fx = 330, fy = 330;
  const std::uint32_t shirt = 0xF2F2F2, skin = 0xC98A5B, shorts = 0x20305A;
  // The figure is placed relative to the point (fx, fy) between its feet, with y growing
  // downwards, so changing that point moves the player, racket and ball together.
  px.line(fx - 12, fy, fx - 4, fy - 52, 9, skin);  // legs
  px.line(fx + 12, fy - 2, fx + 4, fy - 52, 9, skin);
  px.rect(static_cast<int>(fx - 14), static_cast<int>(fy - 72), static_cast<int>(fx + 14), static_cast<int>(fy - 48),
          shorts);
  px.line(fx, fy - 70, fx - 4, fy - 118, 26, shirt);       // torso
  px.disc(fx - 6, fy - 138, 12, skin);                     // head
  px.line(fx - 16, fy - 112, fx - 44, fy - 150, 7, skin);  // tossing arm
  px.line(fx + 8, fy - 112, fx + 30, fy - 150, 7, skin);   // racket arm
  px.line(fx + 30, fy - 150, fx + 44, fy - 182, 4, 0x303030);
  // Discs of radius 17, 16 and 15 on the same centre: the smaller ones cover all but a thin dark
  // rim of the first.
  for (int i = 0; i < 3; ++i) px.disc(fx + 52, fy - 204, 17 - i, i == 0 ? 0x303030 : i == 1 ? 0xD0D0D0 : 0xE8E8E8);
  ball(px, fx - 58, fy - 206, 8);
  // The name across the top, with a drop shadow.
  const char* name = "COURTMARCH";
  int scale = 7;
  int tx = (W - textWidth(name, scale)) / 2, ty = 28;
  // The shadow goes first, four pixels right and down, so that the name covers most of it.
  text(px, name, tx + 4, ty + 4, scale, 0x101010);
  text(px, name, tx, ty, scale, 0xFFD23C);
  return px;
}

Pixels logoPicture() {
  const int W = 105, H = 154;
  Pixels px(W, H, 0x1C2A44);
  for (int y = 0; y < H; ++y) px.rect(0, y, W, y + 1, mix(0x1C2A44, 0x3A5A8C, static_cast<double>(y) / H));
  px.rect(4, 4, W - 4, 6, 0xE0E0E0);
  px.rect(4, H - 6, W - 4, H - 4, 0xE0E0E0);
  // An emblem: a ball crossing three swept stripes.
  for (int i = 0; i < 3; ++i) px.line(14, 110 - i * 14, 92, 62 - i * 14, 6, mix(0xFFD23C, 0xE85A3C, i / 2.0));
  // Drawn after the stripes, so that the ball lies over them.
  ball(px, 60, 60, 22);
  return px;
}

Pixels numberPicture(const char* digit, std::uint32_t colour, std::uint32_t ink) {
  Pixels px(21, 23, 0xD4D0C8);
  px.disc(10, 11, 10, 0x202020);
  // One pixel smaller than the dark disc below it, which leaves that one as an outline.
  px.disc(10, 11, 9, colour);
  // At scale 2 the digit is 10 by 14 pixels, so starting at (6, 5) sets it about the middle of the
  // disc.
  text(px, digit, 6, 5, 2, ink);
  return px;
}

Pixels iconPicture() {
  Pixels px(32, 32, 0x2F5FA8);
  ball(px, 16, 16, 13);
  return px;
}

// Takes over the picture's pixels instead of copying them, so the Pixels passed in is not to be
// drawn on afterwards.
void registerBitmap(int id, Pixels&& px) { RegisterBitmapResource(id, px.w, px.h, std::move(px.p)); }

}  // namespace

void RegisterPictures() {
  registerBitmap(kBitmapTitle, titlePicture());
  registerBitmap(kBitmapLogo, logoPicture());
  registerBitmap(kBitmapPort1, numberPicture("1", 0x2CB34A, 0xFFFFFF));
  registerBitmap(kBitmapPort2, numberPicture("2", 0xD8322C, 0xFFFFFF));
  // The light yellow takes dark ink, since a white digit would hardly show on it.
  registerBitmap(kBitmapPort3, numberPicture("3", 0xF2D230, 0x202020));
  registerBitmap(kBitmapPort4, numberPicture("4", 0x2F5FD0, 0xFFFFFF));
  Pixels icon = iconPicture();
  RegisterIconResource(kIconProgram, icon.w, icon.h, std::move(icon.p));
}

}  // namespace setup_dialogs
