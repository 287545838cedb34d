/*
 * Creates and destroys pictures of 4, 8 or 32 bits, converts, masks and gamma-corrects them, and
 * loads them by name through registered format readers. Module data holds the free lists, the
 * format list, the search path, a shared name buffer and the gamma tables; opening the module must
 * come first. ReadImage picks a reader by extension, tries the name under each search path entry,
 * and may then merge a second picture in as alpha. An image and its pixels are separate
 * allocations, with a flag recording whether the image owns the pixels.
 */
#include "engine/core/image/image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/filefuncs.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/stream.h"

// Its size sets the size of each entry in the image free list when the module opens, so anything
// that enlarges Image has to be registered before then.
PluginRegistry g_imagePluginRegistry = MakePluginRegistry(static_cast<std::int32_t>(sizeof(Image)));

namespace {

constexpr std::size_t kInitialBufferSize = 256;
// Characters after the dot. With the dot and the terminator they fill the 20-byte buffer in
// RegisterImageFormat.
constexpr std::size_t kExtensionChars = 18;

std::int32_t s_imageOffset = -1;
std::int32_t s_imageOpenCount = 0;

// Null until an open has succeeded and again after the last close. Several functions below use the
// result unchecked and so need the module open.
ImageModuleData* ImageData() {
  return s_imageOffset < 0 || s_imageOpenCount <= 0 ? nullptr : GetEngineModuleData<ImageModuleData>(s_imageOffset);
}

// The forward table raises to 1 / gamma and the inverse to gamma. With gamma 2, entry 64 becomes
// 128 in the first and 16 in the second; with gamma 1 both map each value to itself.
void BuildGammaTables(ImageModuleData* data, float gamma) {
  const float step = 1.0f / 255.0f;
  data->gammaTable[0] = 0;
  data->inverseGammaTable[0] = 0;
  for (int i = 1; i < 256; ++i) {
    const double x = static_cast<double>(static_cast<float>(i) * step);
    data->gammaTable[i] = static_cast<std::uint8_t>(255.0 * std::pow(x, 1.0 / gamma) + 0.5);
    data->inverseGammaTable[i] = static_cast<std::uint8_t>(255.0 * std::pow(x, static_cast<double>(gamma)) + 0.5);
  }
}

// Grows a buffer to at least size bytes; it never shrinks.
bool GrowBuffer(char*& buffer, std::size_t& capacity, std::size_t size) {
  if (buffer != nullptr && capacity >= size) return true;
  // The caller's pointer and capacity change only after success, so a failed growth leaves both as
  // they were.
  void* grown = buffer == nullptr ? EngineMalloc(size) : EngineRealloc(buffer, size);
  if (grown == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  // A fresh buffer starts as an empty string, so it can be read before anything is copied in.
  if (buffer == nullptr) static_cast<char*>(grown)[0] = '\0';
  buffer = static_cast<char*>(grown);
  capacity = size;
  return true;
}

// A palette entry of a palettised image; the index of a 16-colour picture is
// masked so that a stray byte never reads past its palette.
const std::uint8_t* PaletteEntry(const Image* image, std::uint8_t index) {
  // Even at depth 4 each index takes a whole byte, so its upper four bits could hold anything.
  const std::uint32_t mask = image->depth == 4 ? 0x0F : 0xFF;
  return image->palette + 4 * (index & mask);
}

// A row's bytes, padded to 4, in 64 bits: a row of 4 GiB would wrap a 32-bit
// stride to 0 and pass for an empty picture.
std::int64_t PaddedRowBytes(std::int32_t width, std::int32_t depth) {
  // Depth 4 rounds up to one byte per pixel. A row of 5 pixels is 8 bytes at depth 4 or 8 and 20
  // bytes at depth 32.
  const std::int64_t row = std::int64_t{(depth + 7) / 8} * width;
  return (row + 3) & ~std::int64_t{3};
}

}  // namespace

void* OpenImageModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<ImageModuleData>(instance, offset);
  // Cleared first so that the format list starts empty and the capacities at zero.
  std::memset(data, 0, sizeof(*data));
  data->images = CreateFreeList(g_imagePluginRegistry.size, 20, 0);
  data->formats = CreateFreeList(static_cast<std::int32_t>(sizeof(ImageFormat)), 3, 0);
  data->path = static_cast<char*>(EngineMalloc(kInitialBufferSize));
  data->nameBuffer = static_cast<char*>(EngineMalloc(kInitialBufferSize));
  // All four allocations are made before any is tested, so the cleanup must cope with each mix of
  // successes.
  if (data->images == nullptr || data->formats == nullptr || data->path == nullptr || data->nameBuffer == nullptr) {
    if (data->path == nullptr || data->nameBuffer == nullptr) SetError(ErrOutOfMemory);
    if (data->images != nullptr) DestroyFreeList(data->images);
    if (data->formats != nullptr) DestroyFreeList(data->formats);
    EngineFree(data->path);
    EngineFree(data->nameBuffer);
    // Leaves no pointer to the memory just released.
    std::memset(data, 0, sizeof(*data));
    return nullptr;
  }
  data->path[0] = '\0';
  data->pathCapacity = kInitialBufferSize;
  data->nameBuffer[0] = '\0';
  data->nameCapacity = kInitialBufferSize;
  data->gamma = 1.0f;
  // Takes the data directly, because on a first open ImageData still returns null at this point.
  BuildGammaTables(data, 1.0f);
  // Offset and count are set only once everything has succeeded; a failed open leaves ImageData as
  // it was.
  s_imageOffset = offset;
  ++s_imageOpenCount;
  return instance;
}

void* CloseImageModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<ImageModuleData>(instance, offset);
  EngineFree(data->path);
  EngineFree(data->nameBuffer);
  for (ImageFormat* format = data->formatList; format != nullptr;) {
    // Read before the entry is released, since the link lives inside it.
    ImageFormat* next = format->next;
    EngineFreeEntry(data->formats, format);
    format = next;
  }
  // The list goes after its entries have been handed back.
  if (data->formats != nullptr) DestroyFreeList(data->formats);
  if (data->images != nullptr) DestroyFreeList(data->images);
  std::memset(data, 0, sizeof(*data));
  --s_imageOpenCount;
  return instance;
}

// Images ---------------------------------------------------------------------

std::int32_t GetImageStride(std::int32_t width, std::int32_t depth) {
  // The value is cut to 32 bits here; AllocateImagePixels tests the 64-bit value itself before it
  // stores a stride.
  return static_cast<std::int32_t>(PaddedRowBytes(width, depth));
}

// Makes the image record only. Pixels stay null until AllocateImagePixels is called or the caller
// supplies its own, and the depth is not checked until then.
Image* CreateImage(std::int32_t width, std::int32_t height, std::int32_t depth) {
  ImageModuleData* data = ImageData();
  if (data == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* image = static_cast<Image*>(EngineAllocEntry(data->images));
  if (image == nullptr) return nullptr;
  // The fields are set before the plugin constructors run, so those see an initialised image.
  image->flags = 0;
  image->width = width;
  image->height = height;
  image->depth = depth;
  image->stride = 0;
  image->pixels = nullptr;
  image->palette = nullptr;
  // A failed constructor gives the entry back, so no half-built image leaves this function.
  if (ConstructPlugins(&g_imagePluginRegistry, image) == nullptr) {
    EngineFreeEntry(data->images, image);
    return nullptr;
  }
  return image;
}

bool DestroyImage(Image* image) {
  if (image == nullptr) return true;
  // Pixels that the image does not own are left alone and remain the business of whoever supplied
  // them.
  if (image->flags & kImageOwnsPixels) FreeImagePixels(image);
  DestructPlugins(&g_imagePluginRegistry, image);
  EngineFreeEntry(ImageData()->images, image);
  return true;
}

// Rows and palette share one block, the palette directly behind the last row. A 5 x 2 picture of 8
// bits has a stride of 8, so its palette starts at byte 16.
Image* AllocateImagePixels(Image* image) {
  if (image->width < 0 || image->height < 0 || (image->depth != 4 && image->depth != 8 && image->depth != 32)) {
    return SetError(ErrBadDepth);
  }
  // Negative sides were refused above, so the conversions to unsigned cannot produce huge values.
  const std::uint64_t stride = static_cast<std::uint64_t>(PaddedRowBytes(image->width, image->depth));
  const std::uint64_t rows = stride * std::uint64_t(image->height);
  const std::uint64_t paletteBytes = std::uint64_t(GetImagePaletteSize(image->depth)) * 4;
  // A picture with no rows and no palette still gets one byte below, so its pixel pointer is not
  // null and does not look like a failure.
  const std::uint64_t size = rows + paletteBytes;
  // Beyond 2 GiB no picture of this engine is meant; refusing keeps every
  // offset computed from stride and height within 32 bits.
  void* block = size > 0x7FFFFFFFu || stride > 0x7FFFFFFFu ? nullptr : EngineMalloc(size == 0 ? 1 : size);
  // The image has not been touched yet, so a failure leaves its fields as they were.
  if (block == nullptr) {
    return SetError(ErrOutOfMemory);
  }
  image->stride = static_cast<std::int32_t>(stride);
  image->pixels = static_cast<std::uint8_t*>(block);
  image->palette = paletteBytes != 0 ? image->pixels + rows : nullptr;
  image->flags |= kImageOwnsPixels;
  return image;
}

// Releasing the pixels also releases a palette made by AllocateImagePixels, so both pointers are
// cleared together. The stride, size and depth stay.
Image* FreeImagePixels(Image* image) {
  EngineFree(image->pixels);
  image->pixels = nullptr;
  image->palette = nullptr;
  image->flags &= ~kImageOwnsPixels;
  return image;
}

// Alpha becomes the largest of the three colour channels: 10, 200, 30 gives 200. For a palettised
// picture changing the palette entries is enough, as every pixel looks its alpha up there.
Image* SetImageAlphaFromColour(Image* image) {
  auto alphaFromColour = [](std::uint8_t* p) { p[3] = std::max({p[0], p[1], p[2]}); };
  if ((image->depth == 4 || image->depth == 8) && image->palette != nullptr) {
    for (std::int32_t i = 0; i < GetImagePaletteSize(image->depth); ++i) alphaFromColour(image->palette + 4 * i);
  } else if (image->depth == 32 && image->pixels != nullptr) {
    for (std::int32_t y = 0; y < image->height; ++y) {
      std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
      for (std::int32_t x = 0; x < image->width; ++x) alphaFromColour(row + 4 * x);
    }
  }
  return image;
}

// Replaces the alpha of image with that of mask, in place. On success the same image comes back,
// 32 bits deep whatever it was before.
Image* ApplyImageMask(Image* image, const Image* mask) {
  // Both pictures are walked with the same x and y, so the sizes must match exactly.
  if (image->width != mask->width || image->height != mask->height) {
    return SetError(ErrImageSizeMismatch);
  }
  const bool maskPalettised = mask->depth == 4 || mask->depth == 8;
  if ((!maskPalettised && mask->depth != 32) || mask->pixels == nullptr ||
      (maskPalettised && mask->palette == nullptr)) {
    return SetError(ErrUnsupportedConversion);
  }
  // Pixels sharing a palette entry also share its alpha, so a palettised picture must become
  // 32-bit before each pixel can have its own.
  if (image->depth == 4 || image->depth == 8) {
    // The old pixels stay until the 32-bit ones exist, so a failure leaves
    // the image as it was.
    Image* expanded = CreateImage(image->width, image->height, 32);
    if (expanded == nullptr) return nullptr;
    if (AllocateImagePixels(expanded) == nullptr || ConvertImage(expanded, image) == nullptr) {
      DestroyImage(expanded);
      return nullptr;
    }
    // The conversion has succeeded, so nothing below can fail for lack of memory and the old block
    // may go.
    if (image->flags & kImageOwnsPixels) FreeImagePixels(image);
    image->depth = 32;
    image->stride = expanded->stride;
    image->pixels = expanded->pixels;
    image->palette = nullptr;
    image->flags |= kImageOwnsPixels;
    // The pixel block now belongs to image. Without clearing the flag, DestroyImage would free
    // memory that image still uses.
    expanded->flags &= ~kImageOwnsPixels;
    expanded->pixels = nullptr;
    DestroyImage(expanded);
  }
  // Catches any other depth, and a 32-bit image that was never given pixels.
  if (image->depth != 32 || image->pixels == nullptr) {
    return SetError(ErrUnsupportedConversion);
  }
  for (std::int32_t y = 0; y < image->height; ++y) {
    std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
    const std::uint8_t* maskRow = mask->pixels + std::size_t(y) * mask->stride;
    for (std::int32_t x = 0; x < image->width; ++x) {
      row[4 * x + 3] = maskPalettised ? PaletteEntry(mask, maskRow[x])[3] : maskRow[4 * x + 3];
    }
  }
  return image;
}

// Search path and formats -----------------------------------------------------

const char* SetImagePath(const char* path) {
  ImageModuleData* data = ImageData();
  if (path == nullptr) path = "";
  const std::size_t size = std::strlen(path) + 1;
  // On failure the previous path stays in force.
  if (!GrowBuffer(data->path, data->pathCapacity, size)) return nullptr;
  std::memcpy(data->path, path, size);
  // Returns the argument, not the stored copy; for null that is the empty string.
  return path;
}

const char* GetImagePath() {
  ImageModuleData* data = ImageData();
  return data == nullptr ? "" : data->path;
}

// Builds each candidate name in the shared buffer and hands it to tryName, which returns null to
// stop. The result is name even when nothing matched, so callers learn the outcome through
// userData; null means only that the buffer could not grow. extraRoom reserves bytes behind the
// name for a callback that appends to it.
const char* SearchImagePath(const char* name, std::size_t extraRoom, ImagePathTry tryName, void* userData) {
  ImageModuleData* data = ImageData();
  const std::size_t nameLength = std::strlen(name);
  // An absolute name, or any name while no path is set, is tried once as it stands.
  if (IsAbsolutePath(name) || data->path[0] == '\0') {
    if (!GrowBuffer(data->nameBuffer, data->nameCapacity, nameLength + extraRoom + 1)) return nullptr;
    std::memcpy(data->nameBuffer, name, nameLength + 1);
    tryName(data->nameBuffer, userData);
    return name;
  }
  const char* entry = data->path;
  while (*entry != '\0') {
    const char* end = std::strchr(entry, ';');
    const std::size_t entryLength = end == nullptr ? std::strlen(entry) : std::size_t(end - entry);
    // Growing may move the buffer, so its address is read from the module data again for each use.
    if (!GrowBuffer(data->nameBuffer, data->nameCapacity, nameLength + entryLength + extraRoom + 1)) return nullptr;
    // Entry and name are joined without a separator, so an entry has to end in its own slash:
    // "textures/;shared/" with "a.dds" tries "textures/a.dds" and then "shared/a.dds".
    std::memcpy(data->nameBuffer, entry, entryLength);
    std::memcpy(data->nameBuffer + entryLength, name, nameLength + 1);
    if (tryName(data->nameBuffer, userData) == nullptr) break;
    if (end == nullptr) break;
    // An empty entry between two semicolons yields the bare name; a semicolon at the very end adds
    // no further try.
    entry = end + 1;
  }
  return name;
}

namespace {

struct ExtensionSearch {
  const char* found;
};

// Tries each format's lower-case and then upper-case extension behind the name, before the search
// moves on to the next directory. A directory earlier in the path therefore wins over a format
// earlier in the list.
const char* TryExtensions(const char* fileName, void* userData) {
  auto* search = static_cast<ExtensionSearch*>(userData);
  ImageModuleData* data = ImageData();
  // The buffer was made with room for the extension behind the name.
  char* buffer = const_cast<char*>(fileName);
  const std::size_t length = std::strlen(buffer);
  for (const ImageFormat* format = data->formatList; format != nullptr; format = format->next) {
    for (const char* extension : {format->lowerExtension, format->upperExtension}) {
      std::memcpy(buffer + length, extension, std::strlen(extension) + 1);
      const bool exists = GetFileFunctions()->exists(buffer);
      // Cuts the name back at once, so the next extension starts from the bare name and the buffer
      // is restored on return.
      buffer[length] = '\0';
      if (exists) {
        // Points into the format entry, which lives until the module closes.
        search->found = extension;
        return nullptr;
      }
    }
  }
  return fileName;
}

struct ReadSearch {
  ImageReader reader;
  Image* image;
};

// A file that exists but that the reader refuses does not end the search; a later directory may
// still hold a readable one.
const char* TryRead(const char* fileName, void* userData) {
  auto* search = static_cast<ReadSearch*>(userData);
  if (!GetFileFunctions()->exists(fileName)) return fileName;
  search->image = search->reader(fileName);
  return search->image == nullptr ? fileName : nullptr;
}

// The extension of a file name: from the last '.' after the last ':', '/'
// and '\'; null without one.
const char* FileExtension(const char* fileName) {
  // Only the last dot counts, and a separator behind it means it belongs to a directory:
  // "dir.v2/picture" has no extension, while "dir.v2/picture.dds" gives ".dds".
  const char* dot = std::strrchr(fileName, '.');
  if (dot == nullptr) return nullptr;
  for (const char* p = dot; *p != '\0'; ++p) {
    if (*p == ':' || *p == '/' || *p == '\\') return nullptr;
  }
  return dot;
}

// The reader is chosen once from the name, before any directory is searched. A missing or unknown
// extension and a format without a reader all give null.
Image* ReadOneImage(const char* fileName) {
  const char* extension = FileExtension(fileName);
  if (extension == nullptr) return nullptr;
  const ImageFormat* format = FindImageFormat(extension);
  if (format == nullptr || format->reader == nullptr) return nullptr;
  ReadSearch search{format->reader, nullptr};
  SearchImagePath(fileName, 5, TryRead, &search);
  return search.image;
}

}  // namespace

const char* FindImageExtension(const char* baseName) {
  ExtensionSearch search{nullptr};
  // Room for the dot, 18 characters and the terminator of the longest extension that can be
  // registered.
  SearchImagePath(baseName, 20, TryExtensions, &search);
  return search.found;
}

// Takes the extension without its dot, in any case. Registering a known one again updates its
// entry instead of adding a second.
bool RegisterImageFormat(const char* extension, ImageReader reader, ImageWriter writer) {
  ImageModuleData* data = ImageData();
  char lower[20] = ".";
  std::size_t n = 1;
  // Longer extensions are cut to 18 characters, which leaves the last byte for the terminator.
  for (const char* p = extension; *p != '\0' && n <= kExtensionChars; ++p) lower[n++] = *p;
  lower[n] = '\0';
  LowerCaseString(lower);
  ImageFormat* format = data->formatList;
  while (format != nullptr && std::strcmp(format->lowerExtension, lower) != 0) format = format->next;
  if (format == nullptr) {
    format = static_cast<ImageFormat*>(EngineAllocEntry(data->formats));
    if (format == nullptr) return false;
    std::memcpy(format->lowerExtension, lower, sizeof(lower));
    std::memcpy(format->upperExtension, lower, sizeof(lower));
    UpperCaseString(format->upperExtension);
    format->reader = nullptr;
    format->writer = nullptr;
    // New formats go to the front, so the latest registered is tried first by TryExtensions.
    format->next = data->formatList;
    data->formatList = format;
  }
  // Null leaves the existing handler, so reader and writer can be registered by separate calls.
  if (reader != nullptr) format->reader = reader;
  if (writer != nullptr) format->writer = writer;
  return true;
}

// Matches all-lower or all-upper spelling only: ".dds" and ".DDS" are found, ".Dds" is not.
const ImageFormat* FindImageFormat(const char* extensionWithDot) {
  ImageModuleData* data = ImageData();
  if (data == nullptr) return nullptr;
  for (const ImageFormat* format = data->formatList; format != nullptr; format = format->next) {
    if (std::strcmp(format->lowerExtension, extensionWithDot) == 0 ||
        std::strcmp(format->upperExtension, extensionWithDot) == 0) {
      return format;
    }
  }
  return nullptr;
}

// Returns an image the caller must destroy. If a mask is named but cannot be read or applied, the
// whole call fails instead of returning the picture without it.
Image* ReadImage(const char* fileName, const char* maskName) {
  Image* image = ReadOneImage(fileName);
  if (image == nullptr) return nullptr;
  if (maskName == nullptr || maskName[0] == '\0') return image;
  Image* mask = ReadOneImage(maskName);
  if (mask == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  // Has to precede the mask step, which copies alpha only; this turns the brightness of the mask
  // picture into that alpha.
  SetImageAlphaFromColour(mask);
  Image* applied = ApplyImageMask(image, mask);
  DestroyImage(mask);
  if (applied == nullptr) {
    DestroyImage(image);
    return nullptr;
  }
  return image;
}

// Conversion and gamma ----------------------------------------------------------

Image* ConvertImage(Image* destination, const Image* source) {
  const std::int32_t width = std::min(destination->width, source->width);
  const std::int32_t height = std::min(destination->height, source->height);
  const std::int32_t d = destination->depth;
  const std::int32_t s = source->depth;
  const bool sourcePalettised = s == 4 || s == 8;
  // Depths may stay equal or grow. Going down, or from 32 bits to a palette, is refused.
  const bool supported = d == s || (s == 4 && d == 8) || (sourcePalettised && d == 32);
  if (!supported || (d != 4 && d != 8 && d != 32)) {
    return SetError(ErrUnsupportedConversion);
  }
  if (destination->pixels == nullptr || source->pixels == nullptr ||
      (sourcePalettised && d == 32 && source->palette == nullptr)) {
    return SetError(ErrNullArgument);
  }
  // Comes after the checks, so an unsupported pair of depths fails even for an empty picture.
  if (width <= 0 || height <= 0) return destination;
  if (d == s) {
    if (d <= 8 && destination->palette != nullptr && source->palette != nullptr) {
      std::memcpy(destination->palette, source->palette, std::size_t(GetImagePaletteSize(d)) * 4);
    }
    // Copied row by row without the padding, because the strides differ when the widths do.
    const std::size_t rowBytes = std::size_t((d + 7) / 8) * width;
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(destination->pixels + std::size_t(y) * destination->stride,
                  source->pixels + std::size_t(y) * source->stride, rowBytes);
    }
  } else if (d == 8) {
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = source->pixels + std::size_t(y) * source->stride;
      std::uint8_t* to = destination->pixels + std::size_t(y) * destination->stride;
      // Drops stray upper bits, which would select entries beyond 15 once the byte is read as an
      // 8-bit index.
      for (std::int32_t x = 0; x < width; ++x) to[x] = from[x] & 0x0F;
    }
  } else {
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* from = source->pixels + std::size_t(y) * source->stride;
      std::uint8_t* to = destination->pixels + std::size_t(y) * destination->stride;
      // Palette entries are four bytes in the same layout as a 32-bit pixel, alpha included, so
      // one copy per pixel does it.
      for (std::int32_t x = 0; x < width; ++x) std::memcpy(to + 4 * x, PaletteEntry(source, from[x]), 4);
    }
  }
  return destination;
}

// Maps red, green and blue through the forward table in place and leaves alpha alone. A palettised
// picture has only its palette changed, so its indices stay valid.
Image* GammaCorrectImage(Image* image) {
  const std::uint8_t* table = ImageData()->gammaTable;
  auto correct = [table](std::uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  };
  if (image->depth == 4 || image->depth == 8) {
    if (image->palette == nullptr) {
      return SetError(ErrNullArgument);
    }
    for (std::int32_t i = 0; i < GetImagePaletteSize(image->depth); ++i) correct(image->palette + 4 * i);
  } else if (image->depth == 32) {
    if (image->pixels == nullptr) {
      return SetError(ErrNullArgument);
    }
    for (std::int32_t y = 0; y < image->height; ++y) {
      std::uint8_t* row = image->pixels + std::size_t(y) * image->stride;
      for (std::int32_t x = 0; x < image->width; ++x) correct(row + 4 * x);
    }
  } else {
    return SetError(ErrBadDepth);
  }
  image->flags |= kImageGammaCorrected;
  return image;
}

// Affects later corrections only; pictures already corrected keep their values.
bool SetImageGamma(float gamma) {
  ImageModuleData* data = ImageData();
  if (data == nullptr) return false;
  data->gamma = gamma;
  BuildGammaTables(data, gamma);
  return true;
}

float GetImageGamma() {
  ImageModuleData* data = ImageData();
  // 1.0 is also the value set on opening, so callers see the neutral gamma while the module is
  // closed.
  return data == nullptr ? 1.0f : data->gamma;
}

// Both getters return the module's own array. SetImageGamma rewrites it in place, so a pointer
// kept across that call sees the new values, and it must not outlive the module.
const std::uint8_t* GetGammaTable() { return ImageData()->gammaTable; }
const std::uint8_t* GetInverseGammaTable() { return ImageData()->inverseGammaTable; }
