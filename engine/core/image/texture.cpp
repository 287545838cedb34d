/*
 * Keeps reference-counted textures in dictionaries and answers lookups by name. Its state lives in
 * a block inside the engine instance, reached through an offset that opening the module sets and
 * closing it clears, so the other calls belong between those two. A read searches the current
 * dictionary, or the dictionaries in turn when none is current; on a miss it asks the read
 * callback and files the result in the current dictionary. Lists are rings threaded through links
 * inside the objects, so joining or leaving one needs no allocation.
 */
#include "engine/core/image/texture.h"

#include <cstring>

#include "engine/core/kernel/error.h"
#include "engine/core/kernel/memory.h"
#include "engine/core/kernel/strfuncs.h"

PluginRegistry g_texturePluginRegistry = MakePluginRegistry(static_cast<std::int32_t>(sizeof(Texture)));
PluginRegistry g_textureDictionaryPluginRegistry =
    MakePluginRegistry(static_cast<std::int32_t>(sizeof(TextureDictionary)));

namespace {

// Stays at -1 while the module is closed; TextureData turns that into null.
std::int32_t s_textureOffset = -1;

TextureModuleData* TextureData() {
  return s_textureOffset < 0 ? nullptr : GetEngineModuleData<TextureModuleData>(s_textureOffset);
}

void RingInit(ListLink* head) { head->next = head->previous = head; }
// The node takes over head->next before it is overwritten; the other order would lose the rest of
// the ring. The node's old links are not read, so it must not be in a ring already.
void RingInsertHead(ListLink* head, ListLink* node) {
  node->next = head->next;
  node->previous = head;
  head->next->previous = node;
  head->next = node;
}
// The node ends up linked to itself, so removing it a second time changes nothing.
void RingRemove(ListLink* node) {
  node->previous->next = node->next;
  node->next->previous = node->previous;
  node->next = node->previous = node;
}

// Steps back from the embedded link to the start of its texture. A ring's head is not inside a
// texture, so walks must stop before passing it here.
Texture* TextureOfLink(ListLink* link) {
  return reinterpret_cast<Texture*>(reinterpret_cast<std::uint8_t*>(link) - offsetof(Texture, dictionaryLink));
}
TextureDictionary* DictionaryOfLink(ListLink* link) {
  return reinterpret_cast<TextureDictionary*>(reinterpret_cast<std::uint8_t*>(link) -
                                              offsetof(TextureDictionary, link));
}

// Unlinks the texture from its dictionary without touching its count.
void DetachTexture(Texture* texture) {
  if (texture->dictionary == nullptr) return;
  RingRemove(&texture->dictionaryLink);
  texture->dictionary = nullptr;
}

// Reached when the count has run out. After the raise from 0 to 1, a destructor that takes and
// drops a reference goes to 2 and back to 1, and does not enter here again.
void DestroyTexture(Texture* texture) {
  // Destructors may look the texture up; it must not go while they run.
  ++texture->refCount;
  // Plugins go first, while the raster, names and dictionary are still in place for them to read.
  DestructPlugins(&g_texturePluginRegistry, texture);
  DetachTexture(texture);
  if (texture->raster != nullptr) DestroyRaster(texture->raster);
  EngineFreeEntry(TextureData()->textures, texture);
}

// A long name is recorded as an error but still stored, cut to 31 characters; the cleared field
// supplies the closing zero. The clearing comes before the copy, so name must not point into the
// field.
Texture* CopyName(Texture* texture, char* field, const char* name) {
  if (name == nullptr) name = "";
  const std::size_t n = std::strlen(name);
  if (n >= kTextureNameLength) SetError(ErrNameTooLong);
  std::memset(field, 0, kTextureNameLength);
  std::memcpy(field, name, n < kTextureNameLength ? n : kTextureNameLength - 1);
  return texture;
}

bool SameName(const char* a, const char* b) {
  return CompareStringsNoCase(a, b) == 0 && std::strlen(a) == std::strlen(b);
}

}  // namespace

void* OpenTextureModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<TextureModuleData>(instance, offset);
  std::memset(data, 0, sizeof(*data));
  RingInit(&data->dictionaries);
  // Entry sizes are read from the registries here, so plugin data has to be registered before the
  // module opens.
  data->textures = CreateFreeList(g_texturePluginRegistry.size, 20, 0);
  data->dictionaryList = CreateFreeList(g_textureDictionaryPluginRegistry.size, 5, 0);
  if (data->textures == nullptr || data->dictionaryList == nullptr) {
    if (data->textures != nullptr) DestroyFreeList(data->textures);
    if (data->dictionaryList != nullptr) DestroyFreeList(data->dictionaryList);
    std::memset(data, 0, sizeof(*data));
    return nullptr;
  }
  // Set before the default dictionary is made, because CreateTextureDictionary finds the module
  // through this offset and would fail while it is -1.
  s_textureOffset = offset;
  data->read = DefaultTextureRead;
  data->mipGeneration = GenerateRasterMipLevels;
  data->mipLevelName = DefaultMipLevelName;
  data->defaultDictionary = CreateTextureDictionary();
  if (data->defaultDictionary == nullptr) {
    DestroyFreeList(data->textures);
    DestroyFreeList(data->dictionaryList);
    std::memset(data, 0, sizeof(*data));
    s_textureOffset = -1;
    return nullptr;
  }
  data->current = data->defaultDictionary;
  return instance;
}

void* CloseTextureModule(void* instance, std::int32_t offset, std::int32_t) {
  auto* data = GetEngineModuleData<TextureModuleData>(instance, offset);
  // The dictionary goes before the free lists, because destroying it hands entries back to them,
  // and before the offset is cleared, because it needs the module data. It is null here if it was
  // destroyed earlier.
  if (data->defaultDictionary != nullptr) DestroyTextureDictionary(data->defaultDictionary);
  if (data->dictionaryList != nullptr) DestroyFreeList(data->dictionaryList);
  if (data->textures != nullptr) DestroyFreeList(data->textures);
  std::memset(data, 0, sizeof(*data));
  s_textureOffset = -1;
  return instance;
}

// Textures ---------------------------------------------------------------------

Texture* CreateTexture(Raster* raster) {
  TextureModuleData* data = TextureData();
  if (data == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* texture = static_cast<Texture*>(EngineAllocEntry(data->textures));
  if (texture == nullptr) return nullptr;
  // From success on the raster belongs to the texture, which destroys it at the end. If creation
  // fails, it is still the caller's.
  texture->raster = raster;
  texture->dictionary = nullptr;
  texture->dictionaryLink.next = texture->dictionaryLink.previous = &texture->dictionaryLink;
  std::memset(texture->name, 0, sizeof(texture->name));
  std::memset(texture->maskName, 0, sizeof(texture->maskName));
  texture->filterAddressing = kTextureDefaultFilterAddressing;
  texture->refCount = 1;
  if (ConstructPlugins(&g_texturePluginRegistry, texture) == nullptr) {
    EngineFreeEntry(data->textures, texture);
    return nullptr;
  }
  return texture;
}

bool ReleaseTexture(Texture* texture) {
  if (texture == nullptr) {
    return SetError(ErrNullArgument);
  }
  if (--texture->refCount <= 0) DestroyTexture(texture);
  return true;
}

Texture* SetTextureName(Texture* texture, const char* name) { return CopyName(texture, texture->name, name); }
Texture* SetTextureMaskName(Texture* texture, const char* name) { return CopyName(texture, texture->maskName, name); }

// Dictionaries -------------------------------------------------------------------

TextureDictionary* CreateTextureDictionary() {
  TextureModuleData* data = TextureData();
  if (data == nullptr) {
    return SetError(ErrWrongStatus);
  }
  auto* dictionary = static_cast<TextureDictionary*>(EngineAllocEntry(data->dictionaryList));
  if (dictionary == nullptr) return nullptr;
  dictionary->header = ObjectHeader{kTextureDictionaryObjectType, 0, 0, 0, nullptr};
  RingInit(&dictionary->textures);
  if (ConstructPlugins(&g_textureDictionaryPluginRegistry, dictionary) == nullptr) {
    EngineFreeEntry(data->dictionaryList, dictionary);
    return nullptr;
  }
  // Linked last, so a failed constructor leaves nothing in the module's ring to undo.
  RingInsertHead(&data->dictionaries, &dictionary->link);
  return dictionary;
}

bool DestroyTextureDictionary(TextureDictionary* dictionary) {
  if (dictionary == nullptr) {
    return SetError(ErrNullArgument);
  }
  TextureModuleData* data = TextureData();
  // Cleared so that no lookup reaches the freed dictionary. With current null, reads search the
  // remaining dictionaries.
  if (data->current == dictionary) data->current = nullptr;
  if (data->defaultDictionary == dictionary) data->defaultDictionary = nullptr;
  // Each texture leaves the dictionary before its reference goes, so one that
  // others still hold never points at the freed dictionary.
  while (dictionary->textures.next != &dictionary->textures) {
    Texture* texture = TextureOfLink(dictionary->textures.next);
    DetachTexture(texture);
    ReleaseTexture(texture);
  }
  DestructPlugins(&g_textureDictionaryPluginRegistry, dictionary);
  RingRemove(&dictionary->link);
  EngineFreeEntry(data->dictionaryList, dictionary);
  return true;
}

Texture* AddTextureToDictionary(TextureDictionary* dictionary, Texture* texture) {
  if (dictionary == nullptr || texture == nullptr) {
    return SetError(ErrNullArgument);
  }
  // Adding a texture twice must not count a second reference for the same dictionary.
  if (texture->dictionary == dictionary) return texture;
  if (texture->dictionary != nullptr) {
    DetachTexture(texture);  // the old dictionary's reference comes along
  } else {
    // A fresh texture goes from 1 to 2, one for its creator and one for the dictionary. When the
    // creator releases its own, the dictionary keeps the texture alive.
    AddTextureReference(texture);
  }
  texture->dictionary = dictionary;
  RingInsertHead(&dictionary->textures, &texture->dictionaryLink);
  return texture;
}

Texture* FindTexture(TextureDictionary* dictionary, const char* name) {
  if (dictionary == nullptr || name == nullptr) return nullptr;
  // Newest entries come first, so of two equal names the later addition wins. The result carries
  // no new reference.
  for (ListLink* link = dictionary->textures.next; link != &dictionary->textures; link = link->next) {
    Texture* texture = TextureOfLink(link);
    if (SameName(texture->name, name)) return texture;
  }
  return nullptr;
}

TextureDictionary* ForEachTextureInDictionary(TextureDictionary* dictionary, TextureCallback callback, void* data) {
  for (ListLink* link = dictionary->textures.next; link != &dictionary->textures;) {
    // Read before the callback, so the callback may move or release the texture it is given. It
    // must not take the next one out of the ring.
    ListLink* next = link->next;
    if (callback(TextureOfLink(link), data) == nullptr) break;
    link = next;
  }
  return dictionary;
}

TextureDictionary* ForEachTextureDictionary(TextureDictionary* (*callback)(TextureDictionary*, void*), void* data) {
  ListLink* head = &TextureData()->dictionaries;
  for (ListLink* link = head->next; link != head;) {
    // Saved first, so the callback may destroy the dictionary it is given.
    ListLink* next = link->next;
    if (callback(DictionaryOfLink(link), data) == nullptr) break;
    link = next;
  }
  return nullptr;
}

TextureDictionary* SetCurrentTextureDictionary(TextureDictionary* dictionary) {
  // No reference is taken. Null widens reads to all dictionaries, and a texture newly read in that
  // state is not filed in one by the read.
  TextureData()->current = dictionary;
  return dictionary;
}
TextureDictionary* GetCurrentTextureDictionary() { return TextureData()->current; }

// Module state ------------------------------------------------------------------

bool SetTextureReadCallback(TextureReadCallback callback) {
  TextureData()->read = callback;
  return true;
}
TextureReadCallback GetTextureReadCallback() { return TextureData()->read; }
bool SetMipGenerationCallback(MipGenerationCallback callback) {
  TextureData()->mipGeneration = callback;
  return true;
}
MipGenerationCallback GetMipGenerationCallback() { return TextureData()->mipGeneration; }
bool SetMipLevelNameCallback(MipLevelNameCallback callback) {
  TextureData()->mipLevelName = callback;
  return true;
}
MipLevelNameCallback GetMipLevelNameCallback() { return TextureData()->mipLevelName; }
bool SetTextureMipmapping(bool enable) {
  TextureData()->mipmapping = enable ? 1 : 0;
  return true;
}
bool GetTextureMipmapping() { return TextureData()->mipmapping != 0; }
bool SetTextureAutoMipmapping(bool enable) {
  TextureData()->autoMipmapping = enable ? 1 : 0;
  return true;
}
bool GetTextureAutoMipmapping() { return TextureData()->autoMipmapping != 0; }

// Reading by name -----------------------------------------------------------------

Texture* ReadTextureReporting(const char* name, const char* maskName, bool* justRead) {
  if (justRead != nullptr) *justRead = false;
  if (name == nullptr) {
    return SetError(ErrNullArgument);
  }
  TextureModuleData* data = TextureData();
  Texture* found = nullptr;
  // With a current dictionary only that one is searched, even if another holds the name. The mask
  // name plays no part in the match.
  if (data->current != nullptr) {
    found = FindTexture(data->current, name);
  } else {
    for (ListLink* link = data->dictionaries.next; link != &data->dictionaries && found == nullptr; link = link->next) {
      found = FindTexture(DictionaryOfLink(link), name);
    }
  }
  // The caller gets a reference of its own whether the texture was found or read, and has to
  // release it in both cases.
  if (found != nullptr) return AddTextureReference(found);
  Texture* texture = data->read != nullptr ? data->read(name, maskName) : nullptr;
  if (texture != nullptr) {
    if (data->current != nullptr) AddTextureToDictionary(data->current, texture);
    if (justRead != nullptr) *justRead = true;
    return texture;
  }
  return SetError(ErrTextureNotFound);
}

Texture* ReadTexture(const char* name, const char* maskName) { return ReadTextureReporting(name, maskName, nullptr); }

// The names are edited in place, so the caller passes writable copies with room for what the
// callback appends. Without a callback the result is false.
bool MakeMipLevelNames(char* name, char* maskName, std::uint8_t level, std::uint32_t rasterFlags) {
  MipLevelNameCallback callback = TextureData()->mipLevelName;
  return callback != nullptr && callback(name, maskName, level, rasterFlags);
}

bool BuildRasterMipLevels(Raster* raster, Image* image) {
  MipGenerationCallback callback = TextureData()->mipGeneration;
  return callback != nullptr && callback(raster, image) != nullptr;
}

// Handing back the object, which is not null, keeps a walk that stops on null going. The counter
// is an int32 that the caller sets to its starting value.
void* CountObjectCallback(void* object, void* counter) {
  ++*static_cast<std::int32_t*>(counter);
  return object;
}
