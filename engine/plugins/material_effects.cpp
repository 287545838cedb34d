/*
 * Gives materials an optional effect record, for a bump map, an environment map, both, or a second
 * texture, and gives atomics and world sectors a flag that goes with the effects pipeline.
 * AttachMaterialEffectsPlugin has to run first: it stores the offsets at which this data sits
 * inside the engine's objects. SetMaterialEffects then makes the record and lays out its two slots
 * by type, and the other setters work on the slot of their kind, refusing a material that lacks
 * it. The stream functions write the record and rebuild it through SetMaterialEffects.
 */
#include "engine/plugins/material_effects.h"

#include <cstring>

#include "engine/core/frame/raster.h"
#include "engine/core/image/texture.h"
#include "engine/core/kernel/chunk.h"
#include "engine/core/kernel/engine.h"
#include "engine/core/kernel/error.h"
#include "engine/core/kernel/freelist.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/material_effects_render.h"
#include "engine/world/atomic.h"
#include "engine/world/material.h"
#include "engine/world/world.h"

namespace {

struct ModuleData {
  FreeList* records;
  std::int32_t openCount;
};

// Offsets stay at -1 until registration gives them a value; a negative one marks data that is not
// there yet.
std::int32_t g_moduleOffset = -1;
std::int32_t g_materialOffset = -1;
std::int32_t g_atomicOffset = -1;
std::int32_t g_sectorOffset = -1;

constexpr std::int32_t kTextureChunkType = 6;
constexpr std::int32_t kDefaultSourceBlend = 5, kDefaultDestinationBlend = 6;

ModuleData* Module() { return g_moduleOffset < 0 ? nullptr : GetEngineModuleData<ModuleData>(g_moduleOffset); }

// A reference to the pointer held inside the material, so callers can set it. Needs a registered
// offset; RecordOf is the form that checks.
MaterialEffects*& Record(Material* material) {
  return *reinterpret_cast<MaterialEffects**>(reinterpret_cast<char*>(material) + g_materialOffset);
}
MaterialEffects* RecordOf(const Material* material) {
  if (material == nullptr || g_materialOffset < 0) return nullptr;
  return Record(const_cast<Material*>(material));
}

std::int32_t* Flag(void* object, std::int32_t offset) {
  return reinterpret_cast<std::int32_t*>(static_cast<char*>(object) + offset);
}

// The slot of a kind: slot 0 first, then slot 1.
EffectSlot* Slot(const Material* material, EffectSlotKind kind) {
  // Null also means that the material's type has no such slot, which is how setters refuse a
  // material whose type was not set first.
  MaterialEffects* e = RecordOf(material);
  if (e == nullptr) return nullptr;
  for (EffectSlot& s : e->slots)
    if (s.kind == kind) return &s;
  return nullptr;
}

// Clearing the pointer makes a second release do nothing.
void Release(Texture*& texture) {
  if (texture) ReleaseTexture(texture);
  texture = nullptr;
}

// The new texture is held before the old one goes: they may be the same.
void Replace(Texture*& slot, Texture* texture) {
  if (texture) AddTextureReference(texture);
  Release(slot);
  slot = texture;
}

// kind tells which members hold references. Frames are plain pointers and nothing is released for
// them.
void ReleaseSlot(EffectSlot& s) {
  switch (s.kind) {
    case kSlotBumpMap:
      Release(s.bump.texture);
      Release(s.bump.source);
      break;
    case kSlotEnvMap: Release(s.env.texture); break;
    case kSlotDual: Release(s.dual.texture); break;
    default: break;
  }
}

void ClearRecord(MaterialEffects* e) {
  // The textures go first: the memset wipes the pointers needed to release them.
  for (EffectSlot& s : e->slots) ReleaseSlot(s);
  std::memset(e, 0, sizeof *e);
}

// Both outputs are set even when the result is false, which covers no effect as well as unknown
// types. The combined type puts the bump map in slot 0 and the environment map in slot 1.
bool SlotKinds(std::int32_t type, EffectSlotKind& first, EffectSlotKind& second) {
  first = second = kSlotNone;
  switch (type) {
    case kEffectsBumpMap: first = kSlotBumpMap; return true;
    case kEffectsEnvMap: first = kSlotEnvMap; return true;
    case kEffectsBumpEnvMap: first = kSlotBumpMap, second = kSlotEnvMap; return true;
    case kEffectsDual: first = kSlotDual; return true;
    default: return false;
  }
}

bool ValidBlend(std::int32_t mode) { return mode >= 1 && mode <= 11; }

// 1 / the raster's width, 0 for a texture without a raster of some width.
float InverseWidth(const Texture* texture) {
  if (texture == nullptr || texture->raster == nullptr || texture->raster->width <= 0) return 0.0f;
  return 1.0f / float(texture->raster->width);
}

// ---- module and extensions

void* OpenModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* d = GetEngineModuleData<ModuleData>(instance, offset);
  // Opens are counted and the first one does the work. If it fails, count and list go back to
  // nothing, so a later open tries again.
  if (d->openCount++ == 0) {
    d->records = CreateFreeList(sizeof(MaterialEffects), 50, 0);
    if (d->records == nullptr || !OpenMaterialEffectsRenderPath()) {
      if (d->records) DestroyFreeList(d->records);
      d->records = nullptr;
      d->openCount = 0;
      return nullptr;
    }
  }
  return instance;
}

void* CloseModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* d = GetEngineModuleData<ModuleData>(instance, offset);
  // Just the last close tears down. The list pointer is cleared because DestroyMaterial checks it
  // before giving a record back.
  if (d->openCount > 0 && --d->openCount == 0) {
    CloseMaterialEffectsRenderPath();
    DestroyFreeList(d->records);
    d->records = nullptr;
  }
  return instance;
}

void* ConstructMaterial(void* object, std::int32_t offset, std::int32_t) {
  *reinterpret_cast<MaterialEffects**>(static_cast<char*>(object) + offset) = nullptr;
  return object;
}

void* DestroyMaterial(void* object, std::int32_t offset, std::int32_t) {
  auto*& e = *reinterpret_cast<MaterialEffects**>(static_cast<char*>(object) + offset);
  if (e) {
    ClearRecord(e);
    // The textures are released in either case; the entry goes back just while the list exists.
    if (ModuleData* d = Module(); d && d->records) ReturnFreeListEntry(d->records, e);
    e = nullptr;
  }
  return object;
}

// Setting the type on the destination makes its record and slot kinds; the slots are then filled
// one by one. A source without effects leaves the destination as it is.
void* CopyMaterial(void* destination, const void* source, std::int32_t, std::int32_t) {
  auto* to = static_cast<Material*>(destination);
  const MaterialEffects* from = RecordOf(static_cast<const Material*>(source));
  if (from == nullptr || from->type == kEffectsNone) return destination;
  if (SetMaterialEffects(to, from->type) == nullptr) return nullptr;
  MaterialEffects* e = Record(to);
  for (int i = 0; i < 2; ++i) {
    const EffectSlot& s = from->slots[i];
    EffectSlot& d = e->slots[i];
    if (d.kind != s.kind) continue;
    switch (s.kind) {
      case kSlotBumpMap:
        // Both materials then point at the same frame, while each texture gains a reference for
        // the copy.
        d.bump.frame = s.bump.frame;
        d.bump.coefficient = s.bump.coefficient;
        d.bump.texture = s.bump.texture ? AddTextureReference(s.bump.texture) : nullptr;
        d.bump.source = s.bump.source ? AddTextureReference(s.bump.source) : nullptr;
        d.bump.inverseWidth = s.bump.inverseWidth;
        break;
      case kSlotEnvMap:
        // The whole struct is copied over, texture pointer included, so the slot must not own a
        // texture beforehand. The added reference makes the copy an owner.
        d.env = s.env;
        if (d.env.texture) AddTextureReference(d.env.texture);
        break;
      case kSlotDual:
        d.dual = s.dual;
        if (d.dual.texture) AddTextureReference(d.dual.texture);
        break;
      default: break;
    }
  }
  return destination;
}

// ---- material stream

std::int32_t TextureEntrySize(const Texture* texture) {
  // 4 bytes for the presence number, then the texture chunk with its header.
  return texture ? std::int32_t(GetTextureChunkSize(texture) + kChunkHeaderSize + 4) : 4;
}

// Has to agree byte for byte with WriteMaterial. An environment map without a texture takes 4 +
// (12 + 4) + 4 = 24 bytes: the type, then kind, coefficient, alpha flag and presence number, then
// the kind of the empty slot.
std::int32_t SizeMaterial(const void* object, std::int32_t, std::int32_t) {
  const MaterialEffects* e = RecordOf(static_cast<const Material*>(object));
  if (e == nullptr || e->type == kEffectsNone) return 0;
  std::int32_t size = 4;
  for (const EffectSlot& s : e->slots) {
    switch (s.kind) {
      case kSlotBumpMap: size += 8 + TextureEntrySize(s.bump.texture) + TextureEntrySize(s.bump.source); break;
      case kSlotEnvMap: size += 12 + TextureEntrySize(s.env.texture); break;
      case kSlotDual: size += 12 + TextureEntrySize(s.dual.texture); break;
      default: size += 4; break;
    }
  }
  return size;
}

bool WriteInt(BinaryStream* stream, std::int32_t v) { return WriteStreamInts(stream, &v, 4) != nullptr; }
bool WriteFloat(BinaryStream* stream, float v) { return WriteStreamReals(stream, &v, 4) != nullptr; }
bool WriteTextureEntry(BinaryStream* stream, const Texture* texture) {
  if (!WriteInt(stream, texture ? 1 : 0)) return false;
  return texture == nullptr || WriteTextureChunk(texture, stream) != nullptr;
}

// Writes the type and both slots, an empty one as its kind alone, because ReadMaterial expects
// two. Frames are not written, so they have to be set again after loading.
BinaryStream* WriteMaterial(BinaryStream* stream, std::int32_t, const void* object, std::int32_t, std::int32_t) {
  const MaterialEffects* e = RecordOf(static_cast<const Material*>(object));
  if (e == nullptr || e->type == kEffectsNone) return stream;
  if (!WriteInt(stream, e->type)) return nullptr;
  for (const EffectSlot& s : e->slots) {
    if (!WriteInt(stream, s.kind)) return nullptr;
    bool ok = true;
    switch (s.kind) {
      case kSlotBumpMap:
        // Memory holds the coefficient negated; the minus gives the stream the value the setter
        // was called with.
        ok = WriteFloat(stream, -s.bump.coefficient) && WriteTextureEntry(stream, s.bump.texture) &&
             WriteTextureEntry(stream, s.bump.source);
        break;
      case kSlotEnvMap:
        ok = WriteFloat(stream, s.env.coefficient) && WriteInt(stream, s.env.frameBufferAlpha) &&
             WriteTextureEntry(stream, s.env.texture);
        break;
      case kSlotDual:
        ok = WriteInt(stream, s.dual.sourceBlend) && WriteInt(stream, s.dual.destinationBlend) &&
             WriteTextureEntry(stream, s.dual.texture);
        break;
      default: break;
    }
    if (!ok) return nullptr;
  }
  return stream;
}

// Reads within the sub-chunk's bytes.
struct SubChunkReader {
  BinaryStream* stream;
  // Bytes of the sub-chunk not read yet. A number that would pass the end fails before the stream
  // is touched.
  std::uint32_t left;

  bool readInt(std::int32_t& v) {
    if (left < 4 || ReadStreamInts(stream, &v, 4) == nullptr) return false;
    left -= 4;
    return true;
  }
  bool readFloat(float& v) {
    if (left < 4 || ReadStreamReals(stream, &v, 4) == nullptr) return false;
    left -= 4;
    return true;
  }
  // A texture entry. A texture the chunk names but that cannot be found stays
  // null; a missing or broken chunk fails the read.
  bool readTexture(Texture*& texture) {
    texture = nullptr;
    std::int32_t present = 0;
    if (!readInt(present)) return false;
    if (present == 0) return true;
    if (present != 1) return false;
    std::uint32_t length = 0, version = 0;
    if (!FindChunk(stream, kTextureChunkType, &length, &version, &left)) return false;
    // The body is counted off whether or not ReadTextureChunk finds the texture.
    left -= length;
    texture = ReadTextureChunk(stream);
    return true;
  }
};

// Reads what WriteMaterial wrote: the type, then two slots of kind and data. Until the type is
// read nothing changes in the material; from there on a failure leaves it without effects.
BinaryStream* ReadMaterial(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  auto* material = static_cast<Material*>(object);
  if (length < 0) return SetError(ErrNullArgument);
  SubChunkReader r{stream, std::uint32_t(length)};
  std::int32_t type = 0;
  // WriteMaterial writes nothing for a material without effects, so that type in a stream is an
  // error.
  if (!r.readInt(type) || type == kEffectsNone) return SetError(ErrShortRead);
  // A repeated sub-chunk replaces what an earlier one read, textures included.
  if (GetMaterialEffectsType(material) != kEffectsNone) SetMaterialEffects(material, kEffectsNone);
  if (SetMaterialEffects(material, type) == nullptr) return nullptr;
  MaterialEffects* e = Record(material);
  // A read that fails gives back what it took: the textures of the slots read before.
  auto fail = [material]() -> BinaryStream* {
    SetMaterialEffects(material, kEffectsNone);
    return SetError(ErrShortRead);
  };
  EffectSlotKind want[2];
  SlotKinds(type, want[0], want[1]);
  for (int i = 0; i < 2; ++i) {
    std::int32_t kind = 0;
    if (!r.readInt(kind)) return fail();
    // A slot of another kind than its type names (or of no known kind) is refused.
    if (kind != want[i]) return fail();
    EffectSlot& s = e->slots[i];
    switch (kind) {
      case kSlotBumpMap: {
        float c = 0;
        Texture *bump = nullptr, *source = nullptr;
        if (!r.readFloat(c)) return fail();
        s.bump.coefficient = -c;
        bool ok = r.readTexture(bump) && r.readTexture(source);
        if (!ok) {
          // bump is not in its slot yet, so the reset in fail would not release it.
          if (bump) ReleaseTexture(bump);
          return fail();
        }
        if (bump != nullptr || source == nullptr) {
          s.bump.texture = bump;
          s.bump.source = source;
          s.bump.inverseWidth = bump ? InverseWidth(bump) : InverseWidth(material->texture);
          // A bump texture without a usable raster width falls back to the material's own texture.
          if (bump && s.bump.inverseWidth == 0.0f) s.bump.inverseWidth = InverseWidth(material->texture);
        } else {
          // Only the source was stored: the bump texture is built again from it.
          SetMaterialBumpMapTexture(material, source);
          // The setter took a reference of its own, so the one from the read is given back.
          ReleaseTexture(source);
        }
        break;
      }
      case kSlotEnvMap: {
        Texture* t = nullptr;
        if (!r.readFloat(s.env.coefficient) || !r.readInt(s.env.frameBufferAlpha) || !r.readTexture(t)) return fail();
        // The slot takes over the reference from the read; adding one here would leak the texture.
        s.env.texture = t;
        break;
      }
      case kSlotDual: {
        std::int32_t src = 0, dst = 0;
        Texture* t = nullptr;
        if (!r.readInt(src) || !r.readInt(dst) || !r.readTexture(t)) return fail();
        s.dual.texture = t;
        // Blend modes the device does not know fall back to the default pair.
        SetMaterialDualBlendModes(material, ValidBlend(src) ? src : kDefaultSourceBlend,
                                  ValidBlend(dst) ? dst : kDefaultDestinationBlend);
        break;
      }
      default: break;
    }
  }
  return stream;
}

// ---- atomic and sector flags

void* ConstructFlag(void* object, std::int32_t offset, std::int32_t) {
  *Flag(object, offset) = 0;
  return object;
}
void* CopyFlag(void* destination, const void* source, std::int32_t offset, std::int32_t) {
  *Flag(destination, offset) = *Flag(const_cast<void*>(source), offset);
  return destination;
}
std::int32_t SizeFlag(const void* object, std::int32_t offset, std::int32_t) {
  return *Flag(const_cast<void*>(object), offset) ? 4 : 0;
}
BinaryStream* WriteFlag(BinaryStream* stream, std::int32_t, const void* object, std::int32_t offset, std::int32_t) {
  return WriteInt(stream, *Flag(const_cast<void*>(object), offset)) ? stream : nullptr;
}
BinaryStream* ReadAtomicFlag(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  // A negative length becomes 0, which makes readInt fail instead of wrapping to a huge count.
  SubChunkReader r{stream, std::uint32_t(length < 0 ? 0 : length)};
  std::int32_t flag = 0;
  if (!r.readInt(flag)) return SetError(ErrShortRead);
  // Goes through the enabling function, so the pipeline is set along with the flag. A stored 0
  // changes nothing.
  if (flag) EnableAtomicMaterialEffects(static_cast<Atomic*>(object));
  return stream;
}
BinaryStream* ReadSectorFlag(BinaryStream* stream, std::int32_t length, void* object, std::int32_t, std::int32_t) {
  SubChunkReader r{stream, std::uint32_t(length < 0 ? 0 : length)};
  std::int32_t flag = 0;
  if (!r.readInt(flag)) return SetError(ErrShortRead);
  if (flag) EnableWorldSectorMaterialEffects(static_cast<WorldSector*>(object));
  return stream;
}

}  // namespace

// Returns 1 when everything is registered. The first failure returns 0 and leaves the earlier
// registrations in place. The module comes first, as it holds the pool the material records come
// from.
int AttachMaterialEffectsPlugin() {
  g_moduleOffset = RegisterEnginePlugin(sizeof(ModuleData), kMaterialEffectsPluginId, OpenModule, CloseModule);
  if (g_moduleOffset < 0) return 0;
  g_materialOffset = RegisterMaterialPlugin(sizeof(MaterialEffects*), kMaterialEffectsPluginId, ConstructMaterial,
                                            DestroyMaterial, CopyMaterial);
  if (g_materialOffset < 0) return 0;
  if (RegisterMaterialPluginStream(kMaterialEffectsPluginId, ReadMaterial, WriteMaterial, SizeMaterial) < 0) return 0;
  // A flag owns nothing, so no destructor is registered.
  g_atomicOffset =
      RegisterAtomicPlugin(sizeof(std::int32_t), kMaterialEffectsPluginId, ConstructFlag, nullptr, CopyFlag);
  if (g_atomicOffset < 0) return 0;
  if (RegisterAtomicPluginStream(kMaterialEffectsPluginId, ReadAtomicFlag, WriteFlag, SizeFlag) < 0) return 0;
  g_sectorOffset =
      RegisterWorldSectorPlugin(sizeof(std::int32_t), kMaterialEffectsPluginId, ConstructFlag, nullptr, CopyFlag);
  if (g_sectorOffset < 0) return 0;
  if (RegisterWorldSectorPluginStream(kMaterialEffectsPluginId, ReadSectorFlag, WriteFlag, SizeFlag) < 0) return 0;
  return 1;
}

// Keeps a record's settings if the type stays the same. Another type drops the textures and zeroes
// the record before the new slots are set: going from environment map to dual releases the
// environment texture and starts with blend modes 5 and 6. Type none empties the record but leaves
// it with the material for reuse.
Material* SetMaterialEffects(Material* material, std::int32_t type) {
  if (material == nullptr || g_materialOffset < 0) return nullptr;
  MaterialEffects*& e = Record(material);
  if (e == nullptr) {
    ModuleData* d = Module();
    if (d == nullptr || d->records == nullptr) return nullptr;
    e = static_cast<MaterialEffects*>(AllocFreeListEntry(d->records));
    if (e == nullptr) return nullptr;
    // Stray pointers in a fresh entry would be taken for textures and released by ClearRecord.
    std::memset(e, 0, sizeof *e);
  }
  if (type == kEffectsNone || (e->type != kEffectsNone && e->type != type)) ClearRecord(e);
  EffectSlotKind first, second;
  // Skipped for an unchanged type, or the default blend modes would overwrite chosen ones.
  if (SlotKinds(type, first, second) && e->type != type) {
    e->slots[0].kind = first;
    e->slots[1].kind = second;
    if (type == kEffectsDual) {
      e->slots[0].dual.sourceBlend = kDefaultSourceBlend;
      e->slots[0].dual.destinationBlend = kDefaultDestinationBlend;
    }
  }
  e->type = type;
  return material;
}

std::int32_t GetMaterialEffectsType(const Material* material) {
  const MaterialEffects* e = RecordOf(material);
  return e ? e->type : kEffectsNone;
}

// The record belongs to the material and goes with it; null if none was made yet.
const MaterialEffects* GetMaterialEffects(const Material* material) { return RecordOf(material); }

Frame* GetMaterialBumpMapFrame(const Material* material) {
  EffectSlot* s = Slot(material, kSlotBumpMap);
  return s ? s->bump.frame : nullptr;
}
// The frame is held as a plain pointer without a reference, so it has to outlive its use here.
Material* SetMaterialBumpMapFrame(Material* material, Frame* frame) {
  EffectSlot* s = Slot(material, kSlotBumpMap);
  if (s == nullptr) return nullptr;
  s->bump.frame = frame;
  return material;
}
// Undoes the sign change of the setter: 0.5 is stored as -0.5 and read back as 0.5. Without a bump
// map slot the answer is 0.
float GetMaterialBumpMapCoefficient(const Material* material) {
  EffectSlot* s = Slot(material, kSlotBumpMap);
  return s ? -s->bump.coefficient : 0.0f;
}
Material* SetMaterialBumpMapCoefficient(Material* material, float coefficient) {
  EffectSlot* s = Slot(material, kSlotBumpMap);
  if (s == nullptr) return nullptr;
  s->bump.coefficient = -coefficient;
  return material;
}

// Keeps the given texture as the source and builds the bump texture from it and the material's
// base texture. The base is read now, so a later change of it calls for another call here.
Material* SetMaterialBumpMapTexture(Material* material, Texture* texture) {
  EffectSlot* s = Slot(material, kSlotBumpMap);
  if (s == nullptr) return nullptr;
  // The new source is held before the old one goes: they may be the same.
  if (texture != nullptr) AddTextureReference(texture);
  Release(s->bump.source);
  Release(s->bump.texture);
  s->bump.inverseWidth = 0.0f;
  if (texture != nullptr) {
    s->bump.source = texture;
    s->bump.texture = CreateBumpMapTexture(material->texture, texture);
    if (s->bump.texture != nullptr) {
      if (TextureDictionary* dictionary = GetCurrentTextureDictionary())
        AddTextureToDictionary(dictionary, s->bump.texture);
      s->bump.inverseWidth = InverseWidth(s->bump.texture);
      return material;
    }
  }
  // Reached for a null texture and for a failed build. After a failed build the source stays in
  // the slot, so WriteMaterial can store it and a later read can try to build again.
  s->bump.inverseWidth = InverseWidth(material->texture);
  return material;
}

Texture* GetMaterialEnvMapTexture(const Material* material) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  return s ? s->env.texture : nullptr;
}
// Null is allowed and empties the slot.
Material* SetMaterialEnvMapTexture(Material* material, Texture* texture) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  if (s == nullptr) return nullptr;
  Replace(s->env.texture, texture);
  return material;
}
Frame* GetMaterialEnvMapFrame(const Material* material) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  return s ? s->env.frame : nullptr;
}
Material* SetMaterialEnvMapFrame(Material* material, Frame* frame) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  if (s == nullptr) return nullptr;
  s->env.frame = frame;
  return material;
}
float GetMaterialEnvMapCoefficient(const Material* material) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  return s ? s->env.coefficient : 0.0f;
}
// Stored as given, unlike the bump map's coefficient, which is kept negated.
Material* SetMaterialEnvMapCoefficient(Material* material, float coefficient) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  if (s == nullptr) return nullptr;
  s->env.coefficient = coefficient;
  return material;
}
std::int32_t GetMaterialEnvMapFrameBufferAlpha(const Material* material) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  return s ? s->env.frameBufferAlpha : 0;
}
Material* SetMaterialEnvMapFrameBufferAlpha(Material* material, std::int32_t flag) {
  EffectSlot* s = Slot(material, kSlotEnvMap);
  if (s == nullptr) return nullptr;
  s->env.frameBufferAlpha = flag;
  return material;
}

Texture* GetMaterialDualTexture(const Material* material) {
  EffectSlot* s = Slot(material, kSlotDual);
  return s ? s->dual.texture : nullptr;
}
// The slot takes its own reference, so the caller keeps the one it had.
Material* SetMaterialDualTexture(Material* material, Texture* texture) {
  EffectSlot* s = Slot(material, kSlotDual);
  if (s == nullptr) return nullptr;
  Replace(s->dual.texture, texture);
  return material;
}
const Material* GetMaterialDualBlendModes(const Material* material, std::int32_t* source, std::int32_t* destination) {
  EffectSlot* s = Slot(material, kSlotDual);
  // Both outputs are needed; if either is null, nothing is written.
  if (s == nullptr || source == nullptr || destination == nullptr) return nullptr;
  *source = s->dual.sourceBlend;
  *destination = s->dual.destinationBlend;
  return material;
}
// The modes are stored as given; ReadMaterial runs stream values through ValidBlend before it
// calls this.
Material* SetMaterialDualBlendModes(Material* material, std::int32_t source, std::int32_t destination) {
  EffectSlot* s = Slot(material, kSlotDual);
  if (s == nullptr) return nullptr;
  s->dual.sourceBlend = source;
  s->dual.destinationBlend = destination;
  return material;
}

Pipeline* GetMaterialEffectsAtomicPipeline() { return MaterialEffectsRender().atomicPipeline; }
Pipeline* GetMaterialEffectsWorldSectorPipeline() { return MaterialEffectsRender().sectorPipeline; }

Atomic* EnableAtomicMaterialEffects(Atomic* atomic) {
  if (atomic == nullptr || g_atomicOffset < 0) return nullptr;
  std::int32_t* flag = Flag(atomic, g_atomicOffset);
  // The pipeline is replaced when the flag is first set, so one assigned later survives a repeated
  // call.
  if (*flag == 0) {
    atomic->pipeline = GetMaterialEffectsAtomicPipeline();
    *flag = 1;
  }
  return atomic;
}
// False as well for null and before the plugin is attached.
bool AtomicHasMaterialEffects(const Atomic* atomic) {
  return atomic && g_atomicOffset >= 0 && *Flag(const_cast<Atomic*>(atomic), g_atomicOffset) != 0;
}
WorldSector* EnableWorldSectorMaterialEffects(WorldSector* sector) {
  if (sector == nullptr || g_sectorOffset < 0) return nullptr;
  std::int32_t* flag = Flag(sector, g_sectorOffset);
  // Same rule as for atomics: a second call leaves the pipeline alone.
  if (*flag == 0) {
    sector->pipeline = GetMaterialEffectsWorldSectorPipeline();
    *flag = 1;
  }
  return sector;
}
bool WorldSectorHasMaterialEffects(const WorldSector* sector) {
  return sector && g_sectorOffset >= 0 && *Flag(const_cast<WorldSector*>(sector), g_sectorOffset) != 0;
}
