#include "tools/makedata/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/resample.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"
#include "tools/ddswriter/ddswriter.h"
#include "tools/makedata/boot_pictures.h"
#include "tools/makedata/clothing_textures.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/engine_bytes.h"
#include "tools/makedata/screen_pictures.h"

namespace makedata {

namespace {

using Colour = std::function<std::uint32_t(float x, float y)>;  // 0xAARRGGBB at the texel centre, in 0..1

constexpr const char* kFolder = "effects\\textures\\";
constexpr const char* kAccessoryFolder = "accessor\\textures\\";
// Where the stadium looks for the textures of its worlds, models and sky.
constexpr const char* kStadiumFolder = "stadium\\textures\\";

ddswriter::Picture Draw(std::uint32_t w, std::uint32_t h, const Colour& colour) {
  ddswriter::Picture p{w, h, {}};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t c = colour((x + 0.5f) / float(w), (y + 0.5f) / float(h));
      p.rgba.insert(p.rgba.end(),
                    {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), std::uint8_t(c >> 24)});
    }
  }
  return p;
}

float Radius(float x, float y) { return std::sqrt((x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f)) * 2.0f; }

// Whether the point (u, v in 0..1 of one digit's cell) lies on a lit segment of
// the digit, its rim widened by `grow`.
bool DigitSegment(int digit, float u, float v, float grow) {
  // a b c d e f g, clockwise from the top, g the middle
  static constexpr std::uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const std::uint8_t on = kSegments[digit % 10];
  const float w = 0.14f + grow, x0 = 0.2f, x1 = 0.8f, y0 = 0.12f, y1 = 0.5f, y2 = 0.88f;
  auto across = [&](float y) { return std::fabs(v - y) < w && u > x0 - w && u < x1 + w; };
  auto down = [&](float x, float ya, float yb) { return std::fabs(u - x) < w && v > ya - w && v < yb + w; };
  return ((on & 0x01) && across(y0)) || ((on & 0x02) && down(x1, y0, y1)) || ((on & 0x04) && down(x1, y1, y2)) ||
         ((on & 0x08) && across(y2)) || ((on & 0x10) && down(x0, y1, y2)) || ((on & 0x20) && down(x0, y0, y1)) ||
         ((on & 0x40) && across(y1));
}

// A label of three digits across the picture: yellow digits rimmed in dark red.
std::uint32_t PointsLabel(int value, float x, float y) {
  const int cell = std::min(int(x * 3), 2);
  const int digit = cell == 0 ? value / 100 : cell == 1 ? (value / 10) % 10 : value % 10;
  const float u = x * 3 - float(cell), v = y;
  if (DigitSegment(digit, u, v, 0)) return 0xFFFFE040u;
  if (DigitSegment(digit, u, v, 0.07f)) return 0xFF801010u;
  return 0x00000000u;
}
std::uint32_t Grey(float v, std::uint32_t alpha = 255) {
  const auto g = static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  return (alpha << 24) | (g << 16) | (g << 8) | g;
}
// A fixed noise: the same bytes on every run.
float Noise(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFF) / 255.0f;
}

Image* ToImage(const ddswriter::Picture& picture) {
  Image* image = CreateImage(static_cast<std::int32_t>(picture.width), static_cast<std::int32_t>(picture.height), 32);
  if (image == nullptr || AllocateImagePixels(image) == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    std::memcpy(image->pixels + std::size_t(y) * image->stride,
                picture.rgba.data() + std::size_t(y) * picture.width * 4, std::size_t(picture.width) * 4);
  }
  return image;
}

bool AddBmp(PackFiles& files, const char* name, const ddswriter::Picture& picture, const char* folder = kFolder) {
  Image* image = ToImage(picture);
  if (image == nullptr) return false;
  std::vector<std::uint8_t> bytes;
  const bool ok = Written(bytes, [&](BinaryStream* s) { return WriteBmpImageToStream(image, s, 1) != nullptr; });
  DestroyImage(image);
  if (ok) files.push_back({std::string(folder) + name + ".bmp", std::move(bytes)});
  return ok;
}

void AddDds(PackFiles& files, const char* name, const ddswriter::DdsFile& file) {
  files.push_back({std::string(kFolder) + name + ".dds", file.bytes()});
}

// A picture whose alpha blends it: BMP keeps none, so it goes as DXT5.
bool AddAlpha(PackFiles& files, const char* name, const ddswriter::Picture& picture) {
  AddDds(files, name, ddswriter::DxtFile(5, picture));
  return true;
}

// A texture of the dictionary: the picture in a 565 raster with its mip
// levels made from it.
Texture* DictionaryTexture(const char* name, const ddswriter::Picture& picture) {
  Image* image = ToImage(picture);
  if (image == nullptr) return nullptr;
  Raster* raster =
      CreateRaster(image->width, image->height, 0, kRasterTypeTexture | kRasterFormat565 | kRasterFormatMipmap);
  Texture* texture = nullptr;
  if (raster != nullptr && CopyImageToRaster(raster, image) != nullptr && BuildRasterMipLevels(raster, image)) {
    texture = CreateTexture(raster);
  }
  DestroyImage(image);
  if (texture == nullptr) {
    if (raster != nullptr) DestroyRaster(raster);
    return nullptr;
  }
  SetTextureName(texture, name);
  texture->filterAddressing = 0x1106;  // mip-mapped, wrapping
  return texture;
}

}  // namespace

bool AddBmpPicture(PackFiles& files, const char* name, const ddswriter::Picture& picture, const char* folder) {
  return AddBmp(files, name, picture, folder != nullptr ? folder : kFolder);
}

bool AddBmpPictureIn(PackFiles& files, const char* folder, const char* name, const ddswriter::Picture& picture) {
  return AddBmp(files, name, picture, folder);
}

PackFiles BuildTextureFiles() {
  PackFiles files;
  bool ok = true;
  // Effect pictures
  // The blob shadows blend these over the court by their alpha: black, a
  // soft disc and a square frame.
  AddDds(files, "circle", ddswriter::DxtFile(5, Draw(32, 32, [](float x, float y) {
                                               const float v = std::clamp((1.0f - Radius(x, y)) * 2.5f, 0.0f, 1.0f);
                                               return std::uint32_t(v * v * (3 - 2 * v) * 255.0f + 0.5f) << 24;
                                             })));
  AddDds(files, "square", ddswriter::DxtFile(5, Draw(32, 32, [](float x, float y) {
                                               const bool border = x < 0.1f || x > 0.9f || y < 0.1f || y > 0.9f;
                                               return border ? 0xFF000000u : 0u;
                                             })));
  ok &= AddBmp(files, "punktum", Draw(16, 16, [](float x, float y) { return Grey(1.0f - Radius(x, y)); }));
  // A ball's spot and a slide's smear on the ground: a soft dark disc the
  // surface's skid colour tints.
  ok &= AddAlpha(files, "pball", Draw(16, 16, [](float x, float y) {
                   const float a = std::clamp((1.0f - Radius(x, y)) * 1.6f, 0.0f, 1.0f) * 0.8f;
                   return std::uint32_t(a * 255.0f) << 24 | 0xB0A090u;
                 }));
  // Ground and air effects blend by their alpha (DXT5 files): a soft puff of
  // dust.
  ok &= AddAlpha(files, "dust", Draw(32, 32, [](float x, float y) {
                   const float n = Noise(std::uint32_t(x * 32), std::uint32_t(y * 32));
                   const float a = std::clamp((1.0f - Radius(x, y)) * (0.7f + 0.3f * n) * 1.4f, 0.0f, 1.0f);
                   return std::uint32_t(a * 255.0f) << 24 | 0xC8B48Cu;
                 }));
  // The splash sheet: two columns of four rows, frame f at column f % 2 and
  // row f / 2, a star of light widening and thinning frame by frame.
  ok &= AddAlpha(files, "splash", Draw(64, 128, [](float x, float y) {
                   const int frame = int(y * 4) * 2 + int(x * 2);
                   const float fx = x * 2 - float(int(x * 2)), fy = y * 4 - float(int(y * 4));
                   const float r = Radius(fx, fy);
                   const float ring = 0.15f + 0.1f * float(frame);
                   const float rays = std::pow(std::abs(std::cos(std::atan2(fy - 0.5f, fx - 0.5f) * 4.0f)), 8.0f);
                   const float glow = std::clamp(1.0f - std::abs(r - ring) * 8.0f, 0.0f, 1.0f);
                   const float core = std::clamp(1.0f - r / (0.4f - 0.04f * float(frame)), 0.0f, 1.0f);
                   const float a =
                       std::clamp(std::max(glow, core) + rays * (r < ring + 0.15f ? 0.6f : 0.0f), 0.0f, 1.0f) *
                       (1.0f - 0.1f * float(frame));
                   // white at the heart, gold towards the rim, so it shows on strings
                   const float gold = std::clamp(r * 2.0f, 0.0f, 1.0f);
                   return std::uint32_t(a * 255.0f) << 24 | 0xFF0000u | std::uint32_t(255 - 70 * gold) << 8 |
                          std::uint32_t(220 - 200 * gold);
                 }));
  // Shoe prints, toe up the picture: a sole and a heel with ridges across
  // them; the left print is the right one mirrored.
  const auto sole = [](float x, float y) {
    const float cx = x - 0.5f;
    const float front = (cx * cx) / 0.09f + ((y - 0.33f) * (y - 0.33f)) / 0.1f;
    const float heel = (cx * cx) / 0.05f + ((y - 0.8f) * (y - 0.8f)) / 0.025f;
    const bool inside = front < 1.0f || heel < 1.0f;
    const bool ridge = int(y * 20) % 2 == 0;
    const float a = inside ? (ridge ? 0.85f : 0.55f) : 0.0f;
    return std::uint32_t(a * 255.0f) << 24 | 0x5A4030u;
  };
  ok &= AddAlpha(files, "rfoot", Draw(16, 32, [&](float x, float y) { return sole(x + (y < 0.5f ? 0.06f : 0), y); }));
  ok &= AddAlpha(files, "lfoot",
                 Draw(16, 32, [&](float x, float y) { return sole(1.0f - x + (y < 0.5f ? 0.06f : 0), y); }));
  // A ball's plop: a ring that widens and fades over eight frames.
  for (int f = 0; f < 8; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "plop%02d", f);
    ok &= AddAlpha(files, name, Draw(32, 32, [f](float x, float y) {
                     const float ring = 0.2f + 0.1f * float(f);
                     const float a = std::clamp(1.0f - std::abs(Radius(x, y) - ring) * 10.0f, 0.0f, 1.0f) *
                                     (1.0f - float(f) / 8.0f);
                     return std::uint32_t(a * 255.0f) << 24 | 0xF0E8C8u;
                   }));
  }
  // The venues' and the accessory models' textures: near white so the prelit
  // colours and the lighting stay what shows, each with a faint pattern. The
  // venues' are in the stadium's folder.
  ok &= AddBmp(
      files, "court01",
      Draw(32, 32,
           [](float x, float y) { return Grey(0.94f + 0.03f * Noise(std::uint32_t(x * 32), std::uint32_t(y * 32))); }),
      kStadiumFolder);
  ok &= AddBmp(files, "grass01",
               Draw(32, 32,
                    [](float x, float y) {
                      return Grey((int(x * 8) % 2 ? 0.92f : 0.98f) -
                                  0.04f * Noise(std::uint32_t(x * 32), std::uint32_t(y * 32)));
                    }),
               kStadiumFolder);
  ok &= AddBmp(files, "line01", Draw(8, 8, [](float, float) { return Grey(1.0f); }), kStadiumFolder);
  ok &= AddBmp(files, "post01", Draw(16, 16, [](float, float y) { return Grey(int(y * 8) % 2 ? 0.9f : 1.0f); }),
               kStadiumFolder);
  ok &= AddBmp(files, "stand01",
               Draw(32, 32, [](float x, float y) { return Grey(y > 0.9f || x < 0.05f ? 0.85f : 0.97f); }),
               kStadiumFolder);
  // The rackets', the chair's and the trophies' textures lie where the
  // accessory loader looks for them, as the ball's do.
  ok &= AddBmp(
      files, "rck01",
      Draw(32, 32, [](float x, float y) { return Grey(int(x * 16) % 4 == 0 || int(y * 16) % 4 == 0 ? 0.88f : 1.0f); }),
      kAccessoryFolder);
  // Optic yellow: the trail draws the ball lit, so its colour is the
  // texture's, and it must stand out on every court (a seam would take a
  // third of the few pixels it covers far away).
  ok &= AddBmp(files, "ball", Draw(8, 8, [](float, float) { return 0xFFDCFF28u; }), kAccessoryFolder);
  ok &= AddBmp(
      files, "chair01",
      Draw(32, 32, [](float x, float y) { return Grey(0.92f + 0.06f * std::abs(std::sin(x * 20.0f + y * 3.0f))); }),
      kAccessoryFolder);
  // The venues' material effects: a sky over a horizon for the reflections
  // (the picture of camera-space normals), the ground's detail (grey around
  // the middle, so that doubled it keeps the ground's brightness) and the
  // scoreboard's face.
  auto sky = [](float x, float y) {
    const float up = 1.0f - y;
    const auto c = [&](float horizon, float zenith) {
      return std::uint32_t(
          std::clamp(up > 0.5f ? zenith + (horizon - zenith) * (1 - up) * 2 : horizon * up * 2, 0.0f, 1.0f) * 255);
    };
    const std::uint32_t glint = Radius(x, y * 1.6f) < 0.25f ? 60 : 0;
    return 0xFF000000u | std::min(255u, c(0.85f, 0.35f) + glint) << 16 | std::min(255u, c(0.9f, 0.55f) + glint) << 8 |
           std::min(255u, c(0.95f, 0.9f) + glint);
  };
  ok &= AddBmp(files, "envgsteel", Draw(32, 32, sky), kStadiumFolder);
  ok &= AddBmp(files, "enveboard", Draw(32, 32, sky), kStadiumFolder);
  ok &= AddBmp(files, "grassdet",
               Draw(32, 32,
                    [](float x, float y) {
                      return Grey(0.5f + 0.06f * (Noise(std::uint32_t(x * 32), std::uint32_t(y * 32)) - 0.5f));
                    }),
               kStadiumFolder);
  ok &= AddBmp(files, "board01",
               Draw(64, 32,
                    [](float x, float y) {
                      const bool frame = x < 0.04f || x > 0.96f || y < 0.08f || y > 0.92f;
                      const bool digits = !frame && int(x * 16) % 3 != 0 && std::abs(y - 0.5f) < 0.2f;
                      return frame ? Grey(0.3f) : digits ? 0xFFF0D040u : Grey(0.12f);
                    }),
               kStadiumFolder);
  ok &= AddBmp(files, "envsglass", Draw(32, 32, [&](float x, float y) { return sky(1.0f - x, y) & 0xFFE8F0FFu; }),
               kStadiumFolder);
  // The rest of the venues: walls, lamps, fences and windscreens, water,
  // leaves, glass, and the sky's clouds by day, at dusk and at night.
  ok &= AddBmp(files, "wall01",
               Draw(32, 32,
                    [](float x, float y) {
                      const int course = int(y * 8);
                      const float brick = x * 4 + float(course % 2) * 0.5f;
                      const bool joint = y * 8 - float(course) < 0.1f || brick - std::floor(brick) < 0.05f;
                      return Grey(joint ? 0.85f : 0.95f + 0.04f * Noise(std::uint32_t(x * 32), std::uint32_t(y * 32)));
                    }),
               kStadiumFolder);
  ok &= AddBmp(files, "lamp01", Draw(16, 16, [](float x, float y) { return Grey(1.0f - 0.15f * Radius(x, y)); }),
               kStadiumFolder);
  ok &= AddBmp(files, "fence01",
               Draw(32, 32,
                    [](float x, float y) {
                      return Grey(int(x * 16 + y * 16) % 4 == 0 || int(x * 16 - y * 16 + 64) % 4 == 0 ? 0.75f : 0.95f);
                    }),
               kStadiumFolder);
  ok &= AddBmp(files, "water01",
               Draw(32, 32,
                    [](float x, float y) {
                      return Grey(0.85f + 0.15f * std::sin((x * 3 + y) * 12.0f) * Noise(std::uint32_t(x * 8), 3));
                    }),
               kStadiumFolder);
  ok &= AddBmp(
      files, "leaf01",
      Draw(32, 32,
           [](float x, float y) { return Grey(0.75f + 0.25f * Noise(std::uint32_t(x * 32), std::uint32_t(y * 32))); }),
      kStadiumFolder);
  ok &=
      AddBmp(files, "glass01",
             Draw(16, 16, [](float x, float y) { return Grey(std::abs(x - y) < 0.1f ? 1.0f : 0.9f); }), kStadiumFolder);
  struct CloudSky {
    const char* name;
    float sky[3], cloud[3];
    bool stars;
  };
  const CloudSky skies[] = {{"clouds01", {0.45f, 0.65f, 0.95f}, {1.0f, 1.0f, 1.0f}, false},
                            {"clouds02", {0.55f, 0.45f, 0.6f}, {1.0f, 0.7f, 0.45f}, false},
                            {"clouds03", {0.03f, 0.04f, 0.12f}, {0.15f, 0.16f, 0.25f}, true},
                            // The developer scene viewer's fixed sky.
                            {"cloud01", {0.45f, 0.65f, 0.95f}, {1.0f, 1.0f, 1.0f}, false}};
  for (const CloudSky& c : skies) {
    ok &= AddBmp(files, c.name,
                 Draw(64, 64,
                      [&](float x, float y) {
                        // Soft clouds from a few waves, tiling with the texture.
                        constexpr float kTurn = 6.2831853f;
                        const float w = std::sin(x * kTurn * 2 + std::sin(y * kTurn) * 1.5f) +
                                        std::sin(y * kTurn * 3 + x * kTurn) +
                                        0.6f * Noise(std::uint32_t(x * 16), std::uint32_t(y * 16));
                        const float cover = std::clamp((w - 0.6f) * 0.6f, 0.0f, 1.0f);
                        float rgb[3];
                        for (int i = 0; i < 3; ++i) rgb[i] = c.sky[i] + (c.cloud[i] - c.sky[i]) * cover;
                        if (c.stars && Noise(std::uint32_t(x * 64), std::uint32_t(y * 64)) > 0.985f)
                          rgb[0] = rgb[1] = rgb[2] = 0.9f;
                        return 0xFF000000u | std::uint32_t(rgb[0] * 255) << 16 | std::uint32_t(rgb[1] * 255) << 8 |
                               std::uint32_t(rgb[2] * 255);
                      }),
                 kStadiumFolder);
  }
  // The floodlights' glow and the spot effect's pool of light, drawn additively.
  ok &= AddBmp(files, "flare01", Draw(64, 64, [](float x, float y) {
                 const float r = Radius(x, y);
                 const float core = std::clamp(1.0f - r * 1.6f, 0.0f, 1.0f), halo = std::clamp(1.0f - r, 0.0f, 1.0f);
                 return Grey(core + halo * halo * 0.5f);
               }));
  ok &= AddBmp(files, "spot01", Draw(64, 64, [](float x, float y) {
                 const float v = std::clamp(1.0f - Radius(x, y), 0.0f, 1.0f);
                 return Grey(v * v * (3 - 2 * v) * 0.8f);
               }));
  // DDS textures: an alpha flare, rings with mip levels, a punched-through flash
  AddDds(files, "flare02",
         ddswriter::DxtFile(5,
                            Draw(64, 64,
                                 [](float x, float y) {
                                   const float a = std::clamp(1.0f - Radius(x, y), 0.0f, 1.0f);
                                   return (std::uint32_t(a * a * 255) << 24) | 0xFFF0C0u;
                                 }),
                            7));
  AddDds(files, "target01",
         ddswriter::DxtFile(
             1, Draw(32, 32, [](float x, float y) { return (int(Radius(x, y) * 5) % 2) ? 0xFFFFFFFFu : 0xFFD02020u; }),
             6));
  AddDds(files, "tflash01", ddswriter::DxtFile(1, Draw(32, 32, [](float x, float y) {
                                                 return Radius(x, y) < 0.8f ? 0xFFFFFFA0u : 0x00000000u;
                                               })));
  // The target's two outer rings, flashed where a ball lands in them.
  AddDds(files, "tflash02", ddswriter::DxtFile(1, Draw(32, 32, [](float x, float y) {
                                                 const float r = Radius(x, y);
                                                 return r >= 0.33f && r < 0.67f ? 0xFFFFE080u : 0x00000000u;
                                               })));
  AddDds(files, "tflash03", ddswriter::DxtFile(1, Draw(32, 32, [](float x, float y) {
                                                 const float r = Radius(x, y);
                                                 return r >= 0.67f && r < 1.0f ? 0xFFFFC060u : 0x00000000u;
                                               })));
  // The points labels "100" .. "500": seven-segment digits with a dark rim.
  for (int points : {100, 200, 300, 500}) {
    char name[8];
    std::snprintf(name, sizeof name, "s_%d", points);
    ok &= AddAlpha(files, name, Draw(64, 32, [points](float x, float y) { return PointsLabel(points, x, y); }));
  }
  // The skid marks of the three surfaces in one dictionary
  TextureDictionary* dictionary = CreateTextureDictionary();
  const struct {
    const char* name;
    std::uint32_t tint;
  } skids[] = {{"caskid", 0xFF3060A0u}, {"clskid", 0xFFB05030u}, {"grskid", 0xFF306020u}};
  for (const auto& skid : skids) {
    Texture* texture = DictionaryTexture(skid.name, Draw(32, 16, [&](float x, float y) {
                                           const float n = Noise(std::uint32_t(x * 32), std::uint32_t(y * 16));
                                           return n > 0.4f ? skid.tint : 0xFF000000u | ((skid.tint >> 1) & 0x7F7F7Fu);
                                         }));
    if (texture == nullptr || dictionary == nullptr) {
      ok = false;
      if (texture != nullptr) ReleaseTexture(texture);
      continue;
    }
    AddTextureToDictionary(dictionary, texture);
    ReleaseTexture(texture);
  }
  std::vector<std::uint8_t> bytes;
  ok = ok && dictionary != nullptr &&
       Written(bytes, [&](BinaryStream* s) { return WriteTextureDictionary(dictionary, s) != nullptr; });
  if (dictionary != nullptr) DestroyTextureDictionary(dictionary);
  if (ok) files.push_back({std::string(kFolder) + "skids.txd", std::move(bytes)});
  ok = ok && AddBootPictures(files);
  ok = ok && AddClothingTextures(files);
  ok = ok && AddScreenPictures(files);
  if (!ok) files.clear();
  return files;
}

bool AddTextureFiles(PackFiles& files) {
  D3D8Session session;
  if (!session.ok()) {
    std::fprintf(stderr, "makedata: the Direct3D 8 device for the textures cannot be started\n");
    return false;
  }
  PackFiles textures = BuildTextureFiles();
  if (textures.empty()) {
    std::fprintf(stderr, "makedata: a texture could not be made\n");
    return false;
  }
  files.insert(files.end(), std::make_move_iterator(textures.begin()), std::make_move_iterator(textures.end()));
  return true;
}

}  // namespace makedata
