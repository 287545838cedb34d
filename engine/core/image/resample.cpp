/*
 * Passes copies and format questions to the device's table of standard functions, and resizes
 * images in plain code. The gamma flag travels with the pixels on each of these paths, because
 * later correction is skipped for an image that carries it. ResampleImage prepares a 32-bit source
 * and target and hands both to ResampleImageInto, which gives each target pixel a span of source
 * columns and rows and averages over both.
 */
#include "engine/core/image/resample.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"

namespace {

bool CallDevice(StandardFunctionSlot slot, void* first, void* second, std::int32_t third) {
  return GetEngineInstance()->standardFunctions[slot](first, second, third) != 0;
}

constexpr float kByteScale = 1.0f / 255.0f;

struct Sample {
  float c[4];
};

Sample PixelSample(const std::uint8_t* p) {
  return {{p[0] * kByteScale, p[1] * kByteScale, p[2] * kByteScale, p[3] * kByteScale}};
}

void AddWeighted(Sample& sum, const Sample& s, float weight) {
  for (int i = 0; i < 4; ++i) sum.c[i] += s.c[i] * weight;
}

// The weighted mean over [from, to] (16.16 positions, inclusive) of the
// samples at whole positions; sampleAt gives the sample of position p.
template <typename SampleAt>
Sample SpanSample(std::int64_t from, std::int64_t to, SampleAt sampleAt) {
  const std::int64_t first = from >> 16;
  const std::int64_t last = to >> 16;
  // A span inside one pixel returns that pixel unweighted. This also keeps width above zero for
  // the division below, since equal ends lie in the same pixel.
  if (first == last) return sampleAt(first);
  const float width = static_cast<float>(to - from) / 65536.0f;
  Sample sum{};
  // The end pixels count by the part covered. From 32768 to 163840 the width is 2.0, with weights
  // 0.5, 1.0 and 0.5 for pixels 0, 1 and 2.
  AddWeighted(sum, sampleAt(first), static_cast<float>((first + 1) * 65536 - from) / 65536.0f);
  for (std::int64_t p = first + 1; p < last; ++p) AddWeighted(sum, sampleAt(p), 1.0f);
  AddWeighted(sum, sampleAt(last), static_cast<float>(to - last * 65536) / 65536.0f);
  const float scale = 1.0f / width;
  for (float& c : sum.c) c *= scale;
  return sum;
}

// Steps are whole 16.16 fractions of the source, at least 1 so that every
// span has a width, and every span end is kept inside the source.
std::int64_t Step(std::int32_t source, std::int32_t destination) {
  // Widened to 64 bits before the shift, as a source of 32768 or more would overflow 32. Reducing
  // 4 to 3 gives 262144 / 3 = 87381, rounded down.
  return std::max<std::int64_t>(1, (std::int64_t{source} << 16) / destination);
}

}  // namespace

Image* CopyRasterToImage(Image* image, Raster* raster) {
  if (!CallDevice(StdGetImageFromRaster, image, raster, 0)) return nullptr;
  if (raster->privateFlags & kRasterPrivateGammaCorrected) image->flags |= kImageGammaCorrected;
  return image;
}

Raster* CopyImageToRaster(Raster* raster, Image* image) {
  if (!CallDevice(StdSetRasterFromImage, raster, image, 0)) return nullptr;
  if (image->flags & kImageGammaCorrected) raster->privateFlags |= kRasterPrivateGammaCorrected;
  return raster;
}

Image* GetImageRasterFormat(Image* image, std::uint32_t flags, std::int32_t* width, std::int32_t* height,
                            std::int32_t* depth, std::uint32_t* rasterFlags) {
  // A whole record of the registry's size, so that the device may treat the
  // description like any raster.
  const auto size = static_cast<std::size_t>(g_rasterPluginRegistry.size);
  auto* description = static_cast<Raster*>(EngineCalloc(1, size));
  if (description == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  description->parent = description;
  const bool ok = CallDevice(StdFindImageRasterFormat, description, image, static_cast<std::int32_t>(flags));
  // The outputs are written only on success. The format byte goes above the type, so format 0x05
  // with type 4 gives 0x0504.
  if (ok) {
    *width = description->width;
    *height = description->height;
    *depth = description->depth;
    *rasterFlags = (std::uint32_t{description->format} << 8) | description->type;
  }
  EngineFree(description);
  return ok ? image : nullptr;
}

Image* ResampleImageInto(Image* destination, const Image* source) {
  if (source->flags & kImageGammaCorrected) destination->flags |= kImageGammaCorrected;
  const std::int32_t sw = source->width, sh = source->height;
  const std::int32_t dw = destination->width, dh = destination->height;
  // An empty size or missing pixels leaves the target's pixels untouched, yet returns it with the
  // gamma flag passed on. The check also keeps Step from dividing by zero.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || source->pixels == nullptr || destination->pixels == nullptr) {
    return destination;
  }
  const std::int64_t xStep = Step(sw, dw);
  const std::int64_t yStep = Step(sh, dh);
  const std::int64_t xMax = (std::int64_t{sw} << 16) - 1;
  const std::int64_t yMax = (std::int64_t{sh} << 16) - 1;
  std::int64_t y = 0;
  for (std::int32_t r = 0; r < dh; ++r, y += yStep) {
    // The limits matter when Step was raised to 1 for a huge enlargement; the summed steps could
    // then run past the last source pixel.
    const std::int64_t y0 = std::min(y, yMax);
    const std::int64_t y1 = std::min(y + yStep - 1, yMax);
    std::uint8_t* out = destination->pixels + std::size_t(r) * destination->stride;
    std::int64_t x = 0;
    for (std::int32_t c = 0; c < dw; ++c, x += xStep) {
      const std::int64_t x0 = std::min(x, xMax);
      const std::int64_t x1 = std::min(x + xStep - 1, xMax);
      // The outer span averages rows, and each row's sample is itself the average from x0 to x1.
      // Halving a 4 by 4 image thus blends a 2 by 2 block into each target pixel.
      const Sample value = SpanSample(y0, y1, [&](std::int64_t row) {
        const std::uint8_t* line = source->pixels + std::size_t(row) * source->stride;
        return SpanSample(x0, x1, [line](std::int64_t p) { return PixelSample(line + 4 * p); });
      });
      for (int i = 0; i < 4; ++i) {
        // Rounding in the float sums must not carry a value outside the byte's range. Adding 0.5
        // rounds to nearest, so 0.5 becomes 128.
        const float v = std::clamp(value.c[i], 0.0f, 1.0f);
        out[4 * c + i] = static_cast<std::uint8_t>(255.0 * v + 0.5);
      }
    }
  }
  return destination;
}

Image* ResampleImage(const Image* image, std::int32_t width, std::int32_t height) {
  Image* result = CreateImage(width, height, 32);
  if (result == nullptr) return nullptr;
  if (AllocateImagePixels(result) == nullptr) {
    DestroyImage(result);
    return nullptr;
  }
  if (image->depth == 32) {
    ResampleImageInto(result, image);
    return result;
  }
  Image* expanded = CreateImage(image->width, image->height, 32);
  if (expanded == nullptr || AllocateImagePixels(expanded) == nullptr || ConvertImage(expanded, image) == nullptr) {
    DestroyImage(expanded);
    DestroyImage(result);
    return nullptr;
  }
  // ResampleImageInto takes the flag from its source, so the 32-bit copy must carry it.
  expanded->flags |= image->flags & kImageGammaCorrected;
  ResampleImageInto(result, expanded);
  DestroyImage(expanded);
  return result;
}
