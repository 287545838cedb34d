/*
 * Manages reference-counted materials, the lists that hold them and their reading from a stream.
 * Materials come from a free list in the engine's module data, so the module has to be open from
 * the first CreateMaterial to the last DestroyMaterial. A list owns one reference per entry.
 * ReadMaterialList builds its entries with ReadMaterial or shares earlier ones, and new materials
 * start from the module's read defaults, which a caller can set around a read.
 */
#include "engine/world/material.h"

#include <cstring>
#include <vector>

#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/plugin_stream.h"
#include "engine/core/kernel/stream.h"

PluginRegistry g_materialPluginRegistry = MakePluginRegistry(sizeof(Material));

namespace {

std::int32_t s_materialOffset = -1;
constexpr SurfaceProperties kUnitSurface{1.0f, 1.0f, 1.0f};

// Null while the module is closed; CreateMaterial and SetMaterialReadDefaults test for that,
// DestroyMaterial does not.
MaterialModuleData* ModuleData() {
  return s_materialOffset < 0 ? nullptr : GetEngineModuleData<MaterialModuleData>(s_materialOffset);
}

// Whether the body of a texture chunk is well formed: its struct, two
// strings and an extension chunk, all inside it.
bool IsTextureChunkWellFormed(std::uint8_t* body, std::uint32_t length) {
  StreamMemory memory{body, length};
  BinaryStream stream;
  if (InitStream(&stream, 0, kStreamMemory, kStreamRead, &memory) == nullptr) return false;
  std::uint32_t left = length, structLength = 0, version = 0;
  bool ok = FindChunk(&stream, kChunkStruct, &structLength, &version, &left) && structLength >= 4 &&
            SkipStream(&stream, structLength) != nullptr;
  // left tracks the unread part of the body and bounds the next chunk search, so each payload
  // skipped has to be taken off it.
  if (ok) left -= structLength;
  for (int i = 0; ok && i < 2; ++i) {
    std::uint32_t textLength = 0;
    ok = FindChunk(&stream, kChunkString, &textLength, &version, &left) && SkipStream(&stream, textLength);
    if (ok) left -= textLength;
  }
  ok = ok && SkipPluginData(&stream, &left) != nullptr;
  CloseStream(&stream, nullptr);
  return ok;
}

// Chunk 6 of a material. The body is read whole first, so that the stream is
// past it whatever the texture read does; a texture that is not found then
// costs the material its texture, not the model.
bool ReadMaterialTexture(BinaryStream* stream, Material* material, std::uint32_t* limit) {
  std::uint32_t length = 0;
  if (!FindWorldChunk(stream, kChunkTexture, &length, limit)) return false;
  std::vector<std::uint8_t> body(length);
  if (ReadStream(stream, body.data(), length) != length) return SetWorldError(ErrShortRead);
  if (!IsTextureChunkWellFormed(body.data(), length)) return SetWorldError(ErrBadModelData);
  StreamMemory memory{body.data(), length};
  BinaryStream inner;
  // A second stream is needed because the check above used up its own; this one starts again at
  // the body's first byte.
  if (InitStream(&inner, 0, kStreamMemory, kStreamRead, &memory) == nullptr) return false;
  Texture* texture = ReadTextureChunk(&inner);
  CloseStream(&inner, nullptr);
  material->texture = texture;  // the read's reference; null when not found
  return true;
}

}  // namespace

void* OpenMaterialModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<MaterialModuleData>(instance, offset);
  // Entries get their size from the registry here, so plug-in sizes have to be registered before
  // the module opens.
  data->materials = CreateFreeList(g_materialPluginRegistry.size, 20, 0);
  if (data->materials == nullptr) return nullptr;
  data->readDefaults = kUnitSurface;
  ++data->openCount;
  s_materialOffset = offset;
  return instance;
}

void* CloseMaterialModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<MaterialModuleData>(instance, offset);
  if (data->materials != nullptr) DestroyFreeList(data->materials);
  data->materials = nullptr;
  --data->openCount;
  s_materialOffset = -1;
  return instance;
}

Material* CreateMaterial() {
  MaterialModuleData* data = ModuleData();
  if (data == nullptr) return SetWorldError(ErrEngineNotStarted);
  auto* material = static_cast<Material*>(EngineAllocEntry(data->materials));
  if (material == nullptr) return SetWorldError(ErrOutOfMemory);
  material->texture = nullptr;
  material->color = RGBA{255, 255, 255, 255};
  material->pipeline = nullptr;
  // The unit values, unless SetMaterialReadDefaults has put others in place, as ReadGeometry does
  // while it reads its list.
  material->surface = data->readDefaults;
  material->refCount = 1;
  material->pad = 0;
  if (ConstructPlugins(&g_materialPluginRegistry, material) == nullptr) {
    EngineFreeEntry(data->materials, material);
    return nullptr;
  }
  return material;
}

// Drops one reference; the last one runs the plug-in destructors while the texture is still held,
// then releases the texture and returns the entry to the free list.
bool DestroyMaterial(Material* material) {
  if (material == nullptr) return SetWorldError(ErrNullArgument);
  if (material->refCount > 1) {
    --material->refCount;
    return true;
  }
  DestructPlugins(&g_materialPluginRegistry, material);
  if (material->texture != nullptr) ReleaseTexture(material->texture);
  material->texture = nullptr;
  EngineFreeEntry(ModuleData()->materials, material);
  return true;
}

Material* SetMaterialTexture(Material* material, Texture* texture) {
  // The new reference is taken before the old one is released. If the same texture is passed again
  // and the material holds its last reference, the other order would release it before it is
  // reused.
  if (texture != nullptr) AddTextureReference(texture);
  if (material->texture != nullptr) ReleaseTexture(material->texture);
  material->texture = texture;
  return material;
}

// The values are copied, so the caller's struct need not outlive the call. Null restores the unit
// values, and with the module closed nothing happens.
void SetMaterialReadDefaults(const SurfaceProperties* properties) {
  if (MaterialModuleData* data = ModuleData()) data->readDefaults = properties ? *properties : kUnitSurface;
}

std::int32_t RegisterMaterialPlugin(std::int32_t size, std::uint32_t pluginId, PluginConstructor constructor,
                                    PluginDestructor destructor, PluginCopier copier) {
  return AttachPluginData(&g_materialPluginRegistry, size, pluginId, constructor, destructor, copier);
}

std::int32_t RegisterMaterialPluginStream(std::uint32_t pluginId, PluginStreamRead read, PluginStreamWrite write,
                                          PluginStreamGetSize getSize) {
  return SetPluginStreamCallbacks(&g_materialPluginRegistry, pluginId, read, write, getSize);
}

// Lists -------------------------------------------------------------------------------

MaterialList* InitMaterialList(MaterialList* list) {
  list->materials = nullptr;
  list->count = 0;
  list->capacity = 0;
  return list;
}

// A material listed twice loses two references, matching the one that each append took. The list
// is left empty and can be used again or destroyed again.
MaterialList* DestroyMaterialList(MaterialList* list) {
  for (std::int32_t i = 0; i < list->count; ++i) DestroyMaterial(list->materials[i]);
  if (list->materials != nullptr) EngineFree(list->materials);
  return InitMaterialList(list);
}

std::int32_t AppendMaterialToList(MaterialList* list, Material* material) {
  if (list->count >= list->capacity) {
    const std::int32_t capacity = list->capacity + kMaterialListGrowth;
    // The result goes into a separate pointer, so on failure the list still has its old array. The
    // material's reference is taken after this, so a failure leaves its count alone.
    auto* grown =
        static_cast<Material**>(EngineRealloc(list->materials, sizeof(Material*) * static_cast<std::size_t>(capacity)));
    if (grown == nullptr) return SetWorldError(ErrOutOfMemory);
    list->materials = grown;
    list->capacity = capacity;
  }
  AddRefMaterial(material);
  list->materials[list->count] = material;
  return list->count++;
}

std::int32_t FindMaterialInList(const MaterialList* list, const Material* material) {
  // Searches from the end, so for a material listed more than once the highest index is returned.
  for (std::int32_t i = list->count - 1; i >= 0; --i) {
    if (list->materials[i] == material) return i;
  }
  return -1;
}

// Stream -------------------------------------------------------------------------------

Material* ReadMaterial(BinaryStream* stream, std::uint32_t* limit) {
  // Zeroed because the struct may be shorter than 28 bytes: one of 20 bytes gives the first
  // coefficient from the file and 0 for the other two.
  std::uint8_t raw[28] = {};
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 16, 28, &length)) return nullptr;
  if (length > 28 && SkipStream(stream, length - 28) == nullptr) return nullptr;
  Material* material = CreateMaterial();
  if (material == nullptr) return nullptr;
  std::memcpy(&material->color, raw + 4, 4);
  // A 16-byte struct carries no coefficients, and the material keeps the defaults CreateMaterial
  // gave it.
  if (length > 16) material->surface = {LoadF32(raw + 16), LoadF32(raw + 20), LoadF32(raw + 24)};
  // A non-zero word at offset 12 means a texture chunk follows; it has to be read before the
  // plug-in data to keep the stream in step.
  if (LoadU32(raw + 12) != 0 && !ReadMaterialTexture(stream, material, limit)) {
    DestroyMaterial(material);
    return nullptr;
  }
  if (ReadPluginData(&g_materialPluginRegistry, stream, material, limit) == nullptr) {
    DestroyMaterial(material);
    return nullptr;
  }
  return material;
}

// The list has to be empty on entry, as its fields are reset without releasing old entries. On
// failure it is left without entries, so a caller can still destroy it.
MaterialList* ReadMaterialList(BinaryStream* stream, MaterialList* list, std::uint32_t* limit) {
  std::uint8_t raw[4];
  std::uint32_t length = 0;
  if (!ReadWorldStruct(stream, limit, raw, 4, 4, &length)) return nullptr;
  InitMaterialList(list);
  // The bound below keeps a false count from causing a large allocation: a struct of 16 bytes has
  // room for (16 - 4) / 4 = 3 indices.
  const auto count = static_cast<std::int32_t>(LoadU32(raw));
  // Every entry is a 4-byte index in the struct.
  if (count < 0 || static_cast<std::uint32_t>(count) > (length - 4) / 4) return SetWorldError(ErrBadModelData);
  if (count == 0) return length == 4 || SkipStream(stream, length - 4) ? list : nullptr;
  std::vector<std::int32_t> indices(static_cast<std::size_t>(count));
  if (ReadStreamInts(stream, indices.data(), 4u * static_cast<std::uint32_t>(count)) == nullptr) return nullptr;
  const std::uint32_t rest = length - 4 - 4u * static_cast<std::uint32_t>(count);
  if (rest != 0 && SkipStream(stream, rest) == nullptr) return nullptr;
  list->materials = static_cast<Material**>(EngineMalloc(sizeof(Material*) * static_cast<std::size_t>(count)));
  if (list->materials == nullptr) return SetWorldError(ErrOutOfMemory);
  // Capacity is set to the full count, so the appends below do not reallocate and cannot run out
  // of memory.
  list->capacity = count;
  for (std::int32_t i = 0; i < count; ++i) {
    Material* material = nullptr;
    // A negative index means the material has its own chunk next in the stream; others share an
    // entry already read. Indices -1, -1, 0 read two materials and make the third entry the first
    // one again.
    if (indices[i] < 0) {
      std::uint32_t chunkLength = 0;
      if (FindWorldChunk(stream, kChunkMaterial, &chunkLength, limit)) {
        material = ReadMaterial(stream, &chunkLength);
        // What ReadMaterial left of the chunk is skipped, so that the search for the next material
        // starts at a chunk header.
        if (material != nullptr && chunkLength != 0 && SkipStream(stream, chunkLength) == nullptr) {
          DestroyMaterial(material);
          material = nullptr;
        }
      }
    } else if (indices[i] < list->count) {
      material = AddRefMaterial(list->materials[indices[i]]);
    } else {
      // An index to an entry not yet read is refused; material stays null and the cleanup below
      // releases what was read so far.
      SetWorldError(ErrBadModelData);
    }
    if (material == nullptr) {
      DestroyMaterialList(list);
      return nullptr;
    }
    AppendMaterialToList(list, material);  // room was made for every entry
    // The append took its own reference, so the local one is dropped: a new material goes from 1
    // to 2 and back to 1, now held by the list.
    DestroyMaterial(material);
  }
  return list;
}
