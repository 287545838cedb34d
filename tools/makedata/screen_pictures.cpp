/*
 * Makes the loading screen's word and the menu globe as data, with no picture or model read from
 * disk. The word is rasterised by FreeType onto an opaque black strip; the globe is one mesh of
 * rings and segments, stored once per morph target, with a striped picture painted to wrap round
 * it. The model and its picture meet only through the name "backdrop", which the material and the
 * picture's entry must share. Both Add functions append to the caller's PackFiles, and only the
 * one for pictures can fail.
 */
#include "tools/makedata/screen_pictures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "tools/makedata/textures.h"

namespace makedata {

namespace {

constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// "LOADING" in light letters, left-aligned, on black.
bool LoadingPicture(ddswriter::Picture& out) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The && keeps FT_New_Face from running without a library, and a failed step leaves its handle
  // null, which the clean-up below tests.
  const bool opened = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kBoldFont, 0, &face) == 0;
  out = {std::uint32_t(kLoadingWidth), std::uint32_t(kLoadingHeight), {}};
  out.rgba.assign(std::size_t(kLoadingWidth) * kLoadingHeight * 4, 0);
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
  if (opened) {
    FT_Set_Pixel_Sizes(face, 0, 15);
    int pen = 2;
    const int baseline = 13;
    for (const char* c = "LOADING"; *c != 0; ++c) {
      if (FT_Load_Char(face, FT_ULong(*c), FT_LOAD_RENDER) != 0) continue;
      const FT_Bitmap& bm = face->glyph->bitmap;
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned col = 0; col < bm.width; ++col) {
          const int x = pen + face->glyph->bitmap_left + int(col), y = baseline - face->glyph->bitmap_top + int(r);
          if (x < 0 || y < 0 || x >= kLoadingWidth || y >= kLoadingHeight) continue;
          // Rows are stepped by the pitch, which may be larger than the width.
          const float a = float(bm.buffer[r * unsigned(bm.pitch) + col]) / 255.0f;
          std::uint8_t* p = &out.rgba[(std::size_t(y) * kLoadingWidth + std::size_t(x)) * 4];
          // warm white fading to the court's yellow-green towards the foot
          const float t = float(y) / kLoadingHeight;
          // The brighter value wins where glyph boxes overlap, so a letter's empty margin can't
          // darken its neighbour. Full ink at row 8 has t = 0.5 and gives 230, 245, 160.
          p[0] = std::uint8_t(std::max(float(p[0]), a * (250 - 40 * t)));
          p[1] = std::uint8_t(std::max(float(p[1]), a * (250 - 10 * t)));
          p[2] = std::uint8_t(std::max(float(p[2]), a * (235 - 150 * t)));
        }
      // FreeType advances are in 64ths of a pixel: 736 (11.5 pixels) rounds to 12, and 3 more
      // space the letters.
      pen += int((face->glyph->advance.x + 32) >> 6) + 3;
    }
  }
  if (face != nullptr) FT_Done_Face(face);
  if (library != nullptr) FT_Done_FreeType(library);
  if (!opened) std::fprintf(stderr, "makedata: cannot read the font %s\n", kBoldFont);
  return opened;
}

constexpr float kPi = std::numbers::pi_v<float>;
// The globe: twelve gores, rocking to and fro about its leaning axis while
// a swell runs round it, both once over all the targets, so that the last
// target blends into the first as any two neighbours do.
constexpr int kGores = 12;
constexpr float kRadius = 25;  // the menu camera sees 80 x 60 units
constexpr float kRock = 0.5f;  // radians each way
constexpr float kSwell = 0.05f;
// The grid has 15 x 37 = 555 vertices, and finer grids must still fit the 16-bit indices.
constexpr int kRings = 14, kSegments = 36;

// Deep blue and court green gores with white seams and two tropics.
ddswriter::Picture BackdropPicture() {
  constexpr std::uint32_t kW = 256, kH = 64;
  ddswriter::Picture p{kW, kH, {}};
  for (std::uint32_t y = 0; y < kH; ++y)
    for (std::uint32_t x = 0; x < kW; ++x) {
      // u counts gores, each about 21.3 texels wide, and f is the place within one. An even number
      // of gores keeps the two colours alternating where the picture wraps.
      const float u = (float(x) + 0.5f) / kW * kGores, v = (float(y) + 0.5f) / kH;
      const float f = u - std::floor(u);
      const bool odd = int(std::floor(u)) % 2 == 1;
      const bool seam = f < 0.04f || f > 0.96f || std::abs(v - 0.33f) < 0.012f || std::abs(v - 0.67f) < 0.012f;
      const float shade = 0.85f + 0.15f * std::sin(f * kPi);
      std::uint8_t r = odd ? 40 : 20, g = odd ? 120 : 60, b = odd ? 90 : 150;
      if (seam) r = g = b = 235;
      p.rgba.insert(p.rgba.end(), {std::uint8_t(r * (seam ? 1 : shade)), std::uint8_t(g * (seam ? 1 : shade)),
                                   std::uint8_t(b * (seam ? 1 : shade)), 255});
    }
  return p;
}

}  // namespace

chunkwriter::AtomicGroupRecord BackdropModel(int targets) {
  chunkwriter::GeometryRecord g;
  chunkwriter::MaterialRecord m;
  m.texture = "backdrop";
  g.materials = {m};
  if (targets > 0) {
    // The last column repeats the first one's positions with u = 1 instead of 0; sharing those
    // vertices would squeeze the whole picture backwards into the last segment.
    std::vector<chunkwriter::Vec2f> uvs;
    for (int r = 0; r <= kRings; ++r)
      for (int s = 0; s <= kSegments; ++s) uvs.push_back({float(s) / kSegments, float(r) / kRings});
    g.texCoords = {uvs};
    for (int r = 0; r < kRings; ++r)
      for (int s = 0; s < kSegments; ++s) {
        // With r = 1 and s = 0 the corners are 37, 38, 74 and 75. This relies on texture
        // coordinates, positions and normals all being pushed ring by ring.
        const auto a = std::uint16_t(r * (kSegments + 1) + s), b = std::uint16_t(a + 1);
        const auto c = std::uint16_t(a + kSegments + 1), d = std::uint16_t(c + 1);
        // wound as the ball's quads, so that the outside faces the camera
        g.triangles.push_back({a, b, c, 0});
        g.triangles.push_back({b, d, c, 0});
      }
    const float tilt = 0.35f;
    for (int t = 0; t < targets; ++t) {
      chunkwriter::MorphTargetRecord target;
      // The division is by targets, not targets - 1, so the full circle isn't stored twice: 24
      // targets step by 15 degrees and end at 345.
      const float phase = 2 * kPi * float(t) / float(targets);
      const float turn = kRock * std::sin(phase);
      for (int r = 0; r <= kRings; ++r)
        for (int s = 0; s <= kSegments; ++s) {
          const float polar = kPi * float(r) / kRings, around = 2 * kPi * float(s) / kSegments;
          const float azimuth = around + turn;
          const float x = std::sin(polar) * std::cos(azimuth), y = std::cos(polar),
                      z = std::sin(polar) * std::sin(azimuth);
          const chunkwriter::Vec3f n{x, y * std::cos(tilt) - z * std::sin(tilt),
                                     y * std::sin(tilt) + z * std::cos(tilt)};
          // Three crests run round the globe, and over the whole cycle each moves a third of a
          // turn, to where the next one began. The sin(polar) factor removes the swell at the
          // poles, where a ring's vertices must stay together.
          const float radius = kRadius * (1 + kSwell * std::sin(polar) * std::sin(3 * around - phase));
          target.positions.push_back({n[0] * radius, n[1] * radius, n[2] * radius});
          // This is the plain sphere's normal; the swell doesn't bend it.
          target.normals.push_back(n);
        }
      g.targets.push_back(std::move(target));
    }
  }
  // Prelit, shaded from the upper left in front: the menu's lights stand far
  // from where the camera carries the globe.
  if (!g.targets.empty())
    for (const chunkwriter::Vec3f& n : g.targets[0].normals) {
      // Vertices turned away get 0.45, a grey of 114, and the brightest come to about 254. The
      // colours are taken from target 0 alone, so the shading stays with the vertices as the globe
      // rocks.
      const float light = 0.45f + 0.55f * std::max(0.0f, -0.45f * n[0] + 0.55f * n[1] - 0.7f * n[2]);
      const auto c = std::uint8_t(std::clamp(light, 0.0f, 1.0f) * 255);
      g.prelight.push_back({c, c, c, 255});
    }
  // Needs the filled geometry, so it comes after the arrays and before g is moved away.
  g.flags = chunkwriter::GeometryFlags(g) | 0x20 | 0x40;  // lit, material colour
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {std::move(g)};
  group.atomics = {{0, 0, 5}};
  return group;
}

void AddMenuBackdrop(PackFiles& files) {
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, BackdropModel(kBackdropTargets));
  files.push_back({"effects\\back.dff", w.take()});
}

bool AddScreenPictures(PackFiles& files) {
  ddswriter::Picture loading;
  // Stops at the first failure; if the backdrop picture fails, "loading" has already been handed
  // to files.
  return LoadingPicture(loading) && AddBmpPicture(files, "loading", loading) &&
         AddBmpPicture(files, "backdrop", BackdropPicture());
}

}  // namespace makedata
