// makeicon FILE: the program's desktop icon, a ball on a court, as a 64 x 64 PNG.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/win32/dialogs_testhooks.h"

namespace {

constexpr int kSize = 64;

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
  auto channel = [&](int shift) {
    const double v = double(a >> shift & 0xFF) * (1.0 - t) + double(b >> shift & 0xFF) * t;
    return std::uint32_t(std::lround(v)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeicon FILE\n");
    return 2;
  }
  win32test::Picture icon;
  icon.width = icon.height = kSize;
  icon.pixels.resize(kSize * kSize);
  const double cx = 34.0, cy = 30.0, radius = 22.0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // the court: blue with a white base line under the ball
      std::uint32_t c = Mix(0x1C4A86, 0x2E6FB8, double(y) / kSize);
      if (y >= 54 && y < 58) c = 0xF2F2F2;
      // the ball, lit from the top left, its shadow to the right
      const double sx = x + 0.5 - (cx + 4.0), sy = y + 0.5 - 56.0;
      if (sx * sx / 400.0 + sy * sy / 16.0 < 1.0) c = Mix(c, 0x0A1A30, 0.5);
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < radius + 1.0) {
        const double light = std::clamp(1.0 - std::hypot(dx + 8.0, dy + 8.0) / (2.2 * radius), 0.0, 1.0);
        std::uint32_t ball = Mix(0x8FA81C, 0xE4F25A, light);
        // the two seams: arcs of circles centred beyond the ball's sides
        for (double side : {-1.0, 1.0}) {
          const double ex = x + 0.5 - (cx + side * radius * 1.25), ey = dy;
          if (std::fabs(std::sqrt(ex * ex + ey * ey) - radius * 0.85) < 1.4) ball = 0xF8F8F0;
        }
        c = Mix(c, ball, std::clamp(radius + 1.0 - d, 0.0, 1.0));
      }
      icon.pixels[std::size_t(y) * kSize + std::size_t(x)] = c;
    }
  if (!win32test::SavePng(argv[1], icon)) {
    std::fprintf(stderr, "makeicon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
