/*
 * Draws the option menu's textures from formulas and appends them to the pack list as DDS files. A
 * picture is a colour function of the pixel position: shapes are distances that are negative
 * inside and positive outside, Coverage turns a distance into a soft-edged alpha, Argb packs the
 * colour and Paint stores its bytes. AddOptionsPictures is the way in and runs each drawing once.
 * The pictures share no state, so the order of the calls only sets the order of the list.
 */
#include "tools/makedata/options_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/ddswriter/ddswriter.h"

namespace makedata {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Calls colour(x, y) at pixel centres, 0.5 to w - 0.5, row by row with y growing downwards, so a
// shape's negative y offsets lie towards the first row.
template <typename F>
ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, F colour) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = colour(float(x) + 0.5f, float(y) + 0.5f);
      // The colour arrives packed as alpha, red, green, blue from the high byte down, but is
      // stored as red, green, blue, alpha.
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

// Clamping before the conversion keeps a channel from spilling into its neighbour, so callers may
// overshoot 1. Adding 0.5 rounds: 0.5 gives 128.
std::uint32_t Argb(float a, float r, float g, float b) {
  auto ch = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return ch(a) << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// An edge `soft` pixels wide centred on distance 0: with 1.5, full at -0.75, half at 0 and nothing
// from 0.75 on.
float Coverage(float distance, float soft) { return std::clamp(0.5f - distance / soft, 0.0f, 1.0f); }

// Signed distance to a box whose half extents hw and hh include the rounding, so radius must not
// exceed either. The box is shrunk by the radius, measured, then grown back: hypot serves the
// outside, the larger negative offset the inside.
float RoundedBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
  const float qx = std::fabs(x - cx) - (hw - radius);
  const float qy = std::fabs(y - cy) - (hh - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Segment(float x, float y, float ax, float ay, float bx, float by) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - t * dx, py - t * dy);
}

// A tab: a rounded top, square at the foot; light grey so that it tints.
ddswriter::Picture Tab(bool current) {
  return Paint(112, 25, [=](float x, float y) {
    const float d = RoundedBox(x, y + 6.0f, 56.0f, 15.5f, 55.0f, 15.5f, 7.0f);
    const float a = Coverage(d, 1.5f);
    const float light = (current ? 1.0f : 0.78f) * (1.05f - 0.3f * y / 25.0f);
    return Argb(a * (current ? 1.0f : 0.92f), light, light, light);
  });
}

// The tab's rim: only its edge.
ddswriter::Picture TabRim() {
  return Paint(112, 25, [](float x, float y) {
    const float d = RoundedBox(x, y + 6.0f, 56.0f, 15.5f, 55.0f, 15.5f, 7.0f);
    const float rim = Coverage(d, 1.5f) * (1.0f - Coverage(d + 1.8f, 1.5f));
    return Argb(rim, 1, 1, 1);
  });
}

// A row's bar: rounded ends, a darker lower half, a brighter edge when selected.
ddswriter::Picture RowBar(float r, float g, float b, bool selected) {
  return Paint(500, 30, [=](float x, float y) {
    const float d = RoundedBox(x, y, 250.0f, 15.0f, 249.0f, 14.0f, 12.0f);
    const float inside = Coverage(d, 1.5f);
    // Inside the outer edge but not inside the same edge moved in by 2 leaves a band about 2
    // pixels wide.
    const float rim = inside * (1.0f - Coverage(d + 2.0f, 1.5f));
    const float shade = 1.1f - 0.45f * (y / 30.0f);
    const float boost = selected ? 1.45f : 1.0f;
    // Above 0.5 means d strictly between -2 and 0; those pixels take the near-white whole, with no
    // blend into the bar's colour.
    if (selected && rim > 0.5f) return Argb(inside, 0.95f, 0.95f, 1.0f);
    return Argb(inside * (selected ? 0.95f : 0.8f), r * shade * boost, g * shade * boost, b * shade * boost);
  });
}

// A round icon with a white symbol given as a distance to its strokes.
template <typename Symbol>
ddswriter::Picture Icon(float r, float g, float b, Symbol symbol) {
  return Paint(64, 64, [=](float x, float y) {
    const float disc = std::hypot(x - 32.0f, y - 32.0f) - 29.0f;
    const float a = Coverage(disc, 1.5f);
    const float rim = a * (1.0f - Coverage(disc + 2.5f, 1.5f));
    const float mark = Coverage(symbol(x, y), 1.5f) * a;
    const float light = 1.0f - 0.35f * (y / 64.0f);
    // The larger of the two, not their sum, keeps the blend towards white within 0 to 1 where the
    // symbol meets the rim.
    const float w = std::max(rim * 0.8f, mark);
    return Argb(a, r * light * (1 - w) + w, g * light * (1 - w) + w, b * light * (1 - w) + w);
  });
}

// The smaller of two distances joins two shapes. A number without a case of its own draws the
// speaker, so a new entry in kOptionIcons needs a case here as well.
ddswriter::Picture IconFor(int n) {
  switch (n) {
    case 1:  // done: a tick
      return Icon(0.20f, 0.55f, 0.28f, [](float x, float y) {
        return std::min(Segment(x, y, 18, 33, 28, 43), Segment(x, y, 28, 43, 47, 21)) - 3.5f;
      });
    case 2:  // games: two balls
      return Icon(0.25f, 0.40f, 0.70f, [](float x, float y) {
        return std::min(std::hypot(x - 24, y - 32) - 7.0f, std::hypot(x - 41, y - 32) - 7.0f);
      });
    case 3:  // sets: three bars
      return Icon(0.30f, 0.35f, 0.65f, [](float x, float y) {
        float d = 1e9f;
        for (float yy : {22.0f, 32.0f, 42.0f}) d = std::min(d, Segment(x, y, 19, yy, 45, yy) - 2.5f);
        return d;
      });
    case 4:  // deuce: an equals sign
      return Icon(0.55f, 0.30f, 0.60f, [](float x, float y) {
        return std::min(Segment(x, y, 20, 26, 44, 26), Segment(x, y, 20, 38, 44, 38)) - 3.0f;
      });
    case 5:  // tie-break: a cross
      return Icon(0.70f, 0.35f, 0.25f, [](float x, float y) {
        return std::min(Segment(x, y, 21, 21, 43, 43), Segment(x, y, 43, 21, 21, 43)) - 3.0f;
      });
    case 6:  // the ball's size: three balls growing
      return Icon(0.60f, 0.55f, 0.20f, [](float x, float y) {
        return std::min(
            {std::hypot(x - 17, y - 36) - 3.5f, std::hypot(x - 29, y - 34) - 5.5f, std::hypot(x - 44, y - 31) - 8.0f});
      });
    case 8:
    case 14: {  // defaults: a ring with a gap and an arrow head
      const float hue = n == 8 ? 0.45f : 0.35f;
      return Icon(hue, 0.42f, 0.55f, [](float x, float y) {
        const float ring = std::fabs(std::hypot(x - 32, y - 32) - 13.0f) - 3.0f;
        const float angle = std::atan2(y - 32, x - 32);
        // With y downwards this range runs from straight up to 27 degrees above the right. The
        // ring's distance is at least -3, so adding 4 leaves 1 or more, where Coverage is 0.
        const float gap = angle > -kPi * 0.5f && angle < -kPi * 0.15f ? 4.0f : 0.0f;
        const float head = std::min(Segment(x, y, 38, 13, 46, 20), Segment(x, y, 46, 20, 37, 24)) - 2.5f;
        return std::min(ring + gap, head);
      });
    }
    case 10:  // music: a note
      return Icon(0.65f, 0.25f, 0.45f, [](float x, float y) {
        // Scaling x by 0.8 widens the note's head to 7.5 each way across against 6 up and down.
        return std::min({std::hypot((x - 26) * 0.8f, y - 42) - 6.0f, Segment(x, y, 32, 42, 32, 18) - 2.5f,
                         Segment(x, y, 32, 18, 42, 24) - 2.5f});
      });
    default: {  // effects: a speaker, with one to three waves
      const int waves = n == 11 ? 2 : n == 12 ? 1 : 3;
      return Icon(0.25f, 0.50f, 0.55f, [=](float x, float y) {
        float d = std::max(RoundedBox(x, y, 22, 32, 5, 6, 1), 0.0f);
        const float cone = std::max({Segment(x, y, 27, 32, 27, 32), 0.0f});
        d = std::min(d, x > 24 && x < 34 && std::fabs(y - 32) < (x - 22) * 1.1f ? -1.0f : cone + 20.0f);
        for (int w = 0; w < waves; ++w) {
          // Arcs of radius 8, 14 and 20, each 3.2 thick; the test on x below keeps only their
          // right-hand part.
          const float arc = std::fabs(std::hypot(x - 32, y - 32) - (8.0f + 6.0f * float(w))) - 1.6f;
          d = std::min(d, x > 36 + 2.0f * float(w) ? arc : 1e9f);
        }
        return d;
      });
    }
  }
}

// The volume bar: 15 steps of 10 units, each a rounded block with a gap.
ddswriter::Picture VolumeSteps(bool on) {
  return Paint(150, 19, [=](float x, float y) {
    // Folding x into 0 to 10 repeats one block 15 times; it covers 1.2 to 8.8, which leaves 2.4
    // between neighbours.
    const float cell = std::fmod(x, 10.0f);
    const float d = RoundedBox(cell, y, 5.0f, 9.5f, 3.8f, 8.0f, 1.5f);
    const float a = Coverage(d, 1.2f);
    if (on) {
      // Taken from the whole bar's x, not the cell's, so the colour runs on from green at the left
      // to yellow at the right.
      const float t = x / 150.0f;
      return Argb(a, 0.35f + 0.6f * t, 0.85f - 0.2f * t, 0.25f);
    }
    return Argb(a * 0.85f, 0.25f, 0.27f, 0.33f);
  });
}

}  // namespace

void AddOptionsPictures(PackFiles& files) {
  auto add = [&](const std::string& name, const ddswriter::Picture& picture) {
    files.push_back({"menu\\textures\\" + name + ".dds", ddswriter::ArgbFile(picture, true).bytes()});
  };
  add("xbut", Tab(false));
  add("xbuta", Tab(true));
  add("xbuto", TabRim());
  add("obart01", RowBar(0.20f, 0.24f, 0.42f, false));
  add("obart01a", RowBar(0.26f, 0.34f, 0.62f, true));
  add("obarf01", RowBar(0.22f, 0.34f, 0.30f, false));
  add("obarf01a", RowBar(0.28f, 0.50f, 0.40f, true));
  // One buffer serves all the icons, since add builds its own string from it before the next name
  // is written.
  char name[16];
  for (int n : kOptionIcons) {
    std::snprintf(name, sizeof name, "oicon%02d", n);
    add(name, IconFor(n));
  }
  add("xvolon", VolumeSteps(true));
  add("xvoloff", VolumeSteps(false));
}

}  // namespace makedata
