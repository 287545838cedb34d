/*
 * Keeps a fixed 32-byte string inside each material, carries it through copies and streams, and
 * runs a callback on the materials of an atomic group that bear a given name. Construction,
 * copying, reading and set each leave the last byte zero. That is why get can hand out the field
 * itself as a C string and the group walk can compare it without a length.
 */
#include "game/scene/extensions/material_name.h"

#include <cstring>

#include "engine/core/kernel/stream.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/extension_ids.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The loop ends with the shorter string, and the last comparison holds only if both ended there:
// "shirt" against "shirts" leaves 0 against 's' and fails.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (Lower(*a) != Lower(*b)) return false;
  return *a == *b;
}

}  // namespace

// Meaningful only once registered, as offset_ is -1 before; get and set check that first.
char* MaterialName::field(const Material* material) {
  return const_cast<char*>(ExtensionData<char>(material, offset_));
}

std::int32_t MaterialName::registerExtension() {
  offset_ = -1;
  const std::int32_t offset = RegisterMaterialPlugin(
      kBytes, kMaterialNamePluginId,
      [](void* material, std::int32_t offset, std::int32_t) -> void* {
        std::memset(ExtensionData<char>(material, offset), 0, kBytes);
        return material;
      },
      NoOpPluginCallback,
      [](void* destination, const void* source, std::int32_t offset, std::int32_t) -> void* {
        char* to = ExtensionData<char>(destination, offset);
        std::memcpy(to, ExtensionData<char>(source, offset), kBytes);
        to[kBytes - 1] = 0;
        return destination;
      });
  if (offset < 0) return -1;
  const std::int32_t stream = RegisterMaterialPluginStream(
      kMaterialNamePluginId,
      [](BinaryStream* stream, std::int32_t length, void* material, std::int32_t offset,
         std::int32_t) -> BinaryStream* {
        char bytes[kBytes];
        // The body must be exactly 32 bytes. It is read into a local buffer first, so a short read
        // leaves the material's name as it was.
        if (length != kBytes || ReadStream(stream, bytes, kBytes) != kBytes) return nullptr;
        // The name is used as a string: a full field of characters ends at 31.
        bytes[kBytes - 1] = 0;
        std::memcpy(ExtensionData<char>(material, offset), bytes, kBytes);
        return stream;
      },
      [](BinaryStream* stream, std::int32_t, const void* material, std::int32_t offset, std::int32_t) -> BinaryStream* {
        return WriteStream(stream, ExtensionData<char>(material, offset), kBytes);
      },
      [](const void*, std::int32_t, std::int32_t) -> std::int32_t { return kBytes; });
  if (stream < 0) return -1;
  offset_ = offset;
  return offset;
}

// The pointer leads into the material, so a later set changes the text behind it and it must not
// outlive the material.
const char* MaterialName::get(const Material* material) {
  return registered() && material != nullptr ? field(material) : nullptr;
}

int MaterialName::set(Material* material, const char* name) {
  if (!registered() || material == nullptr) return -1;
  char* to = field(material);
  // strncpy writes no terminator for a name of 31 characters or more; the zero left in the last
  // byte by this clear ends it. The name must not point into this same field, which is wiped
  // before the copy.
  std::memset(to, 0, kBytes);
  if (name != nullptr) std::strncpy(to, name, kBytes - 1);
  return 0;
}

int ApplyTextureByMaterialName(AtomicGroup* group, const char* name, MaterialNameCallback callback, void* data) {
  if (!MaterialName::registered() || callback == nullptr || name == nullptr) return -1;
  if (group == nullptr) return 0;
  // The walk takes a plain function and one pointer, so the arguments travel in this struct, which
  // lives on the stack until the walk returns.
  struct Walk {
    const char* name;
    MaterialNameCallback callback;
    void* data;
  } walk{name, callback, data};
  ForEachAtomic(
      group,
      [](Atomic* atomic, void* w) -> Atomic* {
        const auto* walk = static_cast<const Walk*>(w);
        const Geometry* g = atomic->geometry;
        if (g == nullptr) return atomic;
        for (std::int32_t i = 0; i < g->materials.count; ++i) {
          Material* m = g->materials.materials[i];
          // get cannot return null here, as registration was checked on entry. The callback's
          // result is ignored, and a material listed more than once is passed each time.
          if (m != nullptr && SameIgnoringCase(MaterialName::get(m), walk->name)) walk->callback(m, walk->data);
        }
        return atomic;
      },
      &walk);
  return 0;
}
