// Materials: a texture, a colour, surface coefficients and an optional
// pipeline, reference counted and shared through material lists, whose
// entries the triangles of geometries and world sectors name by index.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/kernel/plugin.h"
#include "engine/world/world_common.h"

struct BinaryStream;
struct FreeList;
struct Pipeline;
struct Texture;

struct Material {
  Texture* texture;
  RGBA color;
  Pipeline* pipeline;
  SurfaceProperties surface;
  std::int16_t refCount;
  std::int16_t pad;
};

struct MaterialList {
  Material** materials;
  std::int32_t count;
  std::int32_t capacity;
};

inline constexpr std::int32_t kMaterialListGrowth = 20;

struct MaterialModuleData {
  FreeList* materials;
  std::int32_t openCount;
  SurfaceProperties readDefaults;
};

extern PluginRegistry g_materialPluginRegistry;

void* OpenMaterialModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseMaterialModule(void* instance, std::int32_t offset, std::int32_t size);

Material* CreateMaterial();
// Drops one reference; the last one frees the material and its texture's reference.
bool DestroyMaterial(Material* material);
inline Material* AddRefMaterial(Material* material) {
  ++material->refCount;
  return material;
}
Material* SetMaterialTexture(Material* material, Texture* texture);
// Null restores 1.0, 1.0, 1.0.
void SetMaterialReadDefaults(const SurfaceProperties* properties);

std::int32_t RegisterMaterialPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                    PluginDestructor destructor, PluginCopier copier);
std::int32_t RegisterMaterialPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                          PluginStreamGetSize getSize);

MaterialList* InitMaterialList(MaterialList* list);
MaterialList* DestroyMaterialList(MaterialList* list);
inline Material* GetMaterialFromList(const MaterialList* list, std::int32_t index) {
  return index >= 0 && index < list->count ? list->materials[index] : nullptr;
}
// The new index, or -1 (list unchanged).
std::int32_t AppendMaterialToList(MaterialList* list, Material* material);
// The highest index holding the material, or -1.
std::int32_t FindMaterialInList(const MaterialList* list, const Material* material);

// The stream is just after the chunk's header (7 or 8); limit is the chunk's
// length and keeps what is left of it. A texture that cannot be found leaves
// the material untextured (its error recorded); a broken texture chunk fails.
Material* ReadMaterial(BinaryStream* stream, std::uint32_t* limit);
MaterialList* ReadMaterialList(BinaryStream* stream, MaterialList* list, std::uint32_t* limit);
