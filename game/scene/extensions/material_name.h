// A name on every material, from the model files: clothing and skin textures
// are applied to a body's materials by it, and the stadium's surfaces read it.
// At most 31 characters; the last of the 32 bytes always ends the string.
#pragma once

#include <cstdint>

struct AtomicGroup;
struct Material;

class MaterialName {
 public:
  static constexpr int kBytes = 32;

  static std::int32_t registerExtension();
  static bool registered() { return offset_ > 0; }
  // The name, or null when not registered.
  static const char* get(const Material* material);
  // Stores the first 31 characters of name (null: empty); 0, or -1 when not registered.
  static int set(Material* material, const char* name);

 private:
  static char* field(const Material* material);
  static inline std::int32_t offset_ = -1;
};

inline std::int32_t RegisterMaterialName() { return MaterialName::registerExtension(); }

using MaterialNameCallback = Material* (*)(Material* material, void* data);
// For every atomic of the group in order, and every material of its geometry
// in list order, whose name equals `name` ignoring ASCII case: callback(material,
// data). 0, or -1 when not registered or without a callback or name.
int ApplyTextureByMaterialName(AtomicGroup* group, const char* name, MaterialNameCallback callback, void* data);
