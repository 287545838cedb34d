#include "tools/makedata/menu_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "tools/ddswriter/ddswriter.h"

namespace makedata {

namespace {

// A picture from a function of the texel's centre (x, y) in texels, 0xAARRGGBB.
template <typename F>
ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, F colour) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = colour(float(x) + 0.5f, float(y) + 0.5f);
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

std::uint32_t Argb(float a, float r, float g, float b) {
  auto ch = [](float v) { return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return ch(a) << 24 | ch(r) << 16 | ch(g) << 8 | ch(b);
}

// 1 inside, 0 outside, a soft band of `soft` texels at a signed distance of 0.
float Coverage(float distance, float soft) { return std::clamp(0.5f - distance / soft, 0.0f, 1.0f); }

// Signed distance to a rectangle of rounded corners.
float RoundedBox(float x, float y, float w, float h, float radius) {
  const float qx = std::fabs(x - w * 0.5f) - (w * 0.5f - radius);
  const float qy = std::fabs(y - h * 0.5f) - (h * 0.5f - radius);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

ddswriter::Picture Disc() {
  return Paint(256, 256, [](float x, float y) {
    const float d = std::hypot(x - 128.0f, y - 128.0f) - 124.0f;
    return Argb(Coverage(d, 8.0f), 1, 1, 1);
  });
}

ddswriter::Picture Bar(float r, float g, float b) {
  return Paint(130, 17, [=](float x, float y) {
    const float light = y < 2.0f ? 1.35f : 1.1f - 0.35f * (y / 17.0f);
    const float a = Coverage(RoundedBox(x, y, 130.0f, 17.0f, 6.0f), 1.5f);
    return Argb(a, r * light, g * light, b * light);
  });
}

// A triangle 11 wide and 19 tall pointing right, or left when mirrored: white
// with a dark outline.
ddswriter::Picture Arrow(bool right) {
  return Paint(11, 19, [=](float x, float y) {
    const float px = right ? x : 11.0f - x;
    // Distance inside the triangle (1, 1) (10, 9.5) (1, 18).
    const float slope = 8.5f / 9.0f, norm = std::sqrt(1.0f + slope * slope);
    const float upper = ((y - 1.0f) - slope * (px - 1.0f)) / norm;
    const float lower = ((18.0f - y) - slope * (px - 1.0f)) / norm;
    const float inside = std::min({px - 1.0f, upper, lower});
    const float a = std::clamp(inside + 1.0f, 0.0f, 1.0f);
    const float white = std::clamp(inside - 0.5f, 0.0f, 1.0f);
    return Argb(a, white, white, white * 0.9f + 0.1f);
  });
}

ddswriter::Picture Plate() {
  return Paint(165, 30, [](float x, float y) {
    const float d = RoundedBox(x, y, 165.0f, 30.0f, 8.0f);
    const float inside = Coverage(d, 1.5f);
    // a light rim two texels wide, a dark line inside it, a sheen over the top third
    const float rim = inside * (1.0f - Coverage(d + 2.0f, 1.5f));
    const float line = 0.5f * std::clamp(1.0f - std::fabs(d + 3.5f), 0.0f, 1.0f);
    const float sheen = y < 10.0f ? 0.28f * (1.0f - y / 10.0f) * inside : 0.0f;
    if (rim >= line && rim >= sheen) return Argb(0.9f * rim, 0.92f, 0.92f, 0.98f);
    if (line >= sheen) return Argb(line, 0.08f, 0.08f, 0.14f);
    return Argb(sheen, 1, 1, 1);
  });
}

// A photographer's backdrop: light at the middle, falling off to a deep blue
// grey at the rim, a little darker at the foot.
ddswriter::Picture Studio() {
  return Paint(128, 128, [](float x, float y) {
    const float d = std::hypot((x - 64.0f) / 64.0f, (y - 54.0f) / 70.0f);
    const float light = std::clamp(1.0f - 0.75f * d * d, 0.0f, 1.0f) * (1.0f - 0.15f * (y / 128.0f));
    return Argb(1, 0.12f + 0.50f * light, 0.15f + 0.52f * light, 0.22f + 0.56f * light);
  });
}

ddswriter::Picture Field(float r, float g, float b) {
  return Paint(8, 8, [=](float, float) { return Argb(1, r, g, b); });
}

}  // namespace

void AddMenuTextures(PackFiles& files) {
  const ddswriter::Picture pictures[] = {
      Disc(), Bar(0.18f, 0.52f, 0.80f), Bar(0.80f, 0.20f, 0.24f), Arrow(true), Arrow(false), Plate()};
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    files.push_back(
        {std::string("menu\\textures\\") + kMenuPictures[i] + ".dds", ddswriter::ArgbFile(pictures[i], true).bytes()});
  }
  const ddswriter::Picture backdrops[] = {Studio(), Field(0.72f, 0.16f, 0.16f), Field(0.16f, 0.30f, 0.72f)};
  for (std::size_t i = 0; i < std::size(backdrops); ++i) {
    files.push_back({std::string("menu\\textures\\") + kPreviewBackdrops[i] + ".dds",
                     ddswriter::ArgbFile(backdrops[i], true).bytes()});
  }
}

}  // namespace makedata
