#include "tools/makedata/menu_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace makedata {

namespace {

// Colour from the texel centre (x + 0.5, y + 0.5), 0xAARRGGBB.
ddswriter::Picture Paint(std::uint32_t w, std::uint32_t h, const std::function<std::uint32_t(float, float)>& f) {
  ddswriter::Picture p{w, h, {}};
  p.rgba.reserve(std::size_t(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = f(float(x) + 0.5f, float(y) + 0.5f);
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  return p;
}

std::uint32_t WithAlpha(std::uint32_t rgb, float coverage) {
  const auto a = static_cast<std::uint32_t>(std::clamp(coverage, 0.0f, 1.0f) * 255.0f + 0.5f);
  return (a << 24) | (rgb & 0xFFFFFF);
}

// Coverage of a shape given by its signed distance (negative inside), with a
// one-texel soft edge.
float Cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// An arrow 26 x 11: a white head with a dark rim, pointing up or down.
ddswriter::Picture Arrow(bool up) {
  return Paint(26, 11, [up](float x, float y) {
    const float v = up ? y : 11.0f - y;  // 0 at the tip's side
    // The head: a triangle from the tip (13, 0.5) to the base corners (1, 10.5), (25, 10.5).
    const float half = (v - 0.5f) * 12.0f / 10.0f;  // half width at this height
    const float d = std::max({std::abs(x - 13.0f) - half, 0.5f - v, v - 10.5f}) * 0.64f;
    const float inside = Cover(d + 1.3f);  // the white core
    const float rim = Cover(d);
    const std::uint32_t rgb = inside > 0.5f ? 0xFFFFFF : 0x303848;
    return WithAlpha(rgb, std::max(rim, inside));
  });
}

constexpr float kRadius = 11.0f;
constexpr float kRim = 2.5f;

// Signed distance to the rounded box's edge (negative inside): arcs at the
// corners of the top or bottom piece, straight sides elsewhere.
float BoxDistance(float x, float y, float w, float h, bool topCorners, bool bottomCorners) {
  const bool upper = topCorners && y < kRadius;
  const bool lower = bottomCorners && y > h - kRadius;
  if ((upper || lower) && (x < kRadius || x > w - kRadius)) {
    const float cx = std::clamp(x, kRadius, w - kRadius);
    const float cy = upper ? kRadius : h - kRadius;
    return std::hypot(x - cx, y - cy) - kRadius;
  }
  float d = std::max(-x, x - w);
  if (topCorners) d = std::max(d, -y);
  if (bottomCorners) d = std::max(d, y - h);
  return d;
}

ddswriter::Picture BoxPiece(std::uint32_t h, int which, bool outline) {
  const bool top = which == 0, bottom = which == 2;
  return Paint(237, h, [=](float x, float y) {
    const float d = BoxDistance(x, y, 237.0f, float(h), top, bottom);
    const float fill = Cover(d);
    if (!outline) return WithAlpha(0xFFFFFF, fill);
    // A rim along the inside of the edge.
    return WithAlpha(0xFFFFFF, std::min(fill, Cover(-d - kRim)));
  });
}

// A round button with a light rim and a dark letter.
ddswriter::Picture Button(bool a) {
  const std::uint32_t face = a ? 0x2FA84A : 0xC8322D;
  return Paint(32, 32, [=](float x, float y) {
    const float r = std::hypot(x - 16.0f, y - 16.0f);
    const float disc = Cover(r - 15.0f);
    if (disc <= 0.0f) return 0u;
    float stroke = 0.0f;
    if (a) {
      // Two legs from the apex and a bar.
      const float legs =
          std::min(SegmentDistance(x, y, 16.0f, 7.0f, 9.5f, 25.0f), SegmentDistance(x, y, 16.0f, 7.0f, 22.5f, 25.0f));
      const float bar = SegmentDistance(x, y, 12.0f, 19.0f, 20.0f, 19.0f);
      stroke = Cover(std::min(legs, bar) - 1.6f);
    } else {
      // A stem and two bowls.
      const float stem = SegmentDistance(x, y, 11.0f, 7.0f, 11.0f, 25.0f);
      auto bowl = [&](float top, float bottom, float reach) {
        const float cy = (top + bottom) * 0.5f, ry = (bottom - top) * 0.5f;
        float d = std::min(SegmentDistance(x, y, 11.0f, top, reach, top),
                           SegmentDistance(x, y, 11.0f, bottom, reach, bottom));
        if (x >= reach) d = std::min(d, std::abs(std::hypot(x - reach, y - cy) - ry));
        return d;
      };
      stroke = Cover(std::min({stem, bowl(7.0f, 16.0f, 17.0f), bowl(16.0f, 25.0f, 18.0f)}) - 1.6f);
    }
    const float ring = Cover(std::abs(r - 14.0f) - 1.0f);
    auto mix = [](std::uint32_t p, std::uint32_t q, float t) {
      std::uint32_t out = 0;
      for (int s = 0; s < 24; s += 8) {
        const float v = float((p >> s) & 0xFF) * (1.0f - t) + float((q >> s) & 0xFF) * t;
        out |= std::uint32_t(v + 0.5f) << s;
      }
      return out;
    };
    std::uint32_t rgb = mix(face, 0xE8ECEF, ring);
    rgb = mix(rgb, 0x101418, stroke);
    return WithAlpha(rgb, disc);
  });
}

}  // namespace

const std::vector<std::string>& MenuFrameNames() {
  static const std::vector<std::string> names = {"xbarowu", "xbarowd", "xoutlt",  "xoutlm", "xoutlb",
                                                 "xoutlct", "xoutlcm", "xoutlcb", "xcbuta", "xcbutb"};
  return names;
}

ddswriter::Picture MenuFramePicture(const std::string& name) {
  if (name == "xbarowu") return Arrow(true);
  if (name == "xbarowd") return Arrow(false);
  const bool outline = name.size() == 7 && name.compare(0, 6, "xoutlc") == 0;
  const std::string piece = outline ? name.substr(6) : name.size() == 6 ? name.substr(5) : "";
  if (name.compare(0, 5, "xoutl") == 0 && (piece == "t" || piece == "m" || piece == "b")) {
    const int which = piece == "t" ? 0 : piece == "m" ? 1 : 2;
    return BoxPiece(which == 1 ? 32 : 24, which, outline);
  }
  if (name == "xcbuta") return Button(true);
  if (name == "xcbutb") return Button(false);
  return {};
}

void AddMenuFramePictures(PackFiles& files) {
  for (const std::string& name : MenuFrameNames())
    files.push_back({"menu\\textures\\" + name + ".dds", ddswriter::ArgbFile(MenuFramePicture(name), true).bytes()});
}

}  // namespace makedata
