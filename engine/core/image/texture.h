// Textures and texture dictionaries: named, reference-counted uses of a
// raster with a filter and addressing word, collections of them searched by
// name, and the reading of textures by name through a replaceable callback
// whose default builds them from image files along the image search path.
#pragma once

#include <cstdint>

#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/kernel/engine.h"

struct BinaryStream;
struct Image;
struct TextureDictionary;

inline constexpr std::int32_t kTextureNameLength = 32;

struct Texture {
  Raster* raster;
  TextureDictionary* dictionary;
  ListLink dictionaryLink;
  char name[kTextureNameLength];
  char maskName[kTextureNameLength];
  // Bits 0-7 filter mode, 8-11 addressing in u, 12-15 addressing in v.
  std::uint32_t filterAddressing;
  std::int32_t refCount;
};

struct TextureDictionary {
  ObjectHeader header;  // type 6
  ListLink textures;    // circular, newest first
  ListLink link;        // in the module's list of dictionaries
};

inline constexpr std::uint8_t kTextureDictionaryObjectType = 6;
inline constexpr std::uint32_t kTextureModuleId = 0x408;
inline constexpr std::uint32_t kTextureDefaultFilterAddressing = 0x1101;

using TextureReadCallback = Texture* (*)(const char* name, const char* maskName);
using MipGenerationCallback = Raster* (*)(Raster* raster, Image* image);
using MipLevelNameCallback = bool (*)(char* name, char* maskName, std::uint8_t level, std::uint32_t rasterFlags);
using TextureCallback = Texture* (*)(Texture* texture, void* data);

struct TextureModuleData {
  ListLink dictionaries;
  FreeList* textures;
  FreeList* dictionaryList;
  TextureDictionary* current;
  TextureReadCallback read;
  std::int32_t mipmapping;
  std::int32_t autoMipmapping;
  MipGenerationCallback mipGeneration;
  MipLevelNameCallback mipLevelName;
  TextureDictionary* defaultDictionary;
};

// Core codes of the texture module.
inline constexpr std::uint32_t ErrTextureNotFound = 22;
inline constexpr std::uint32_t ErrNameTooLong = 0x8000001Eu;

extern PluginRegistry g_texturePluginRegistry;
extern PluginRegistry g_textureDictionaryPluginRegistry;

void* OpenTextureModule(void* instance, std::int32_t offset, std::int32_t size);
void* CloseTextureModule(void* instance, std::int32_t offset, std::int32_t size);

Texture* CreateTexture(Raster* raster);
// Drops one reference; the texture is destroyed (with its raster) at 0.
bool ReleaseTexture(Texture* texture);
inline Texture* AddTextureReference(Texture* texture) {
  ++texture->refCount;
  return texture;
}
Texture* SetTextureName(Texture* texture, const char* name);
Texture* SetTextureMaskName(Texture* texture, const char* name);
inline Raster* GetTextureRaster(const Texture* texture) { return texture->raster; }

TextureDictionary* CreateTextureDictionary();
// Textures that others still hold outlive the dictionary, detached from it.
bool DestroyTextureDictionary(TextureDictionary* dictionary);
// A dictionary holds one reference of its own to each of its textures: a
// texture taken from another dictionary brings that one along, any other
// gains one.
Texture* AddTextureToDictionary(TextureDictionary* dictionary, Texture* texture);
Texture* FindTexture(TextureDictionary* dictionary, const char* name);
TextureDictionary* ForEachTextureInDictionary(TextureDictionary* dictionary, TextureCallback callback, void* data);
TextureDictionary* SetCurrentTextureDictionary(TextureDictionary* dictionary);
TextureDictionary* GetCurrentTextureDictionary();
TextureDictionary* ForEachTextureDictionary(TextureDictionary* (*callback)(TextureDictionary*, void*), void* data);

bool SetTextureReadCallback(TextureReadCallback callback);
TextureReadCallback GetTextureReadCallback();
bool SetMipGenerationCallback(MipGenerationCallback callback);
MipGenerationCallback GetMipGenerationCallback();
bool SetMipLevelNameCallback(MipLevelNameCallback callback);
MipLevelNameCallback GetMipLevelNameCallback();
bool SetTextureMipmapping(bool enable);
bool GetTextureMipmapping();
bool SetTextureAutoMipmapping(bool enable);
bool GetTextureAutoMipmapping();

// From the dictionaries, else through the read callback; null with error 22.
Texture* ReadTexture(const char* name, const char* maskName);
// The same; *justRead tells whether the callback made the texture.
Texture* ReadTextureReporting(const char* name, const char* maskName, bool* justRead);
bool MakeMipLevelNames(char* name, char* maskName, std::uint8_t level, std::uint32_t rasterFlags);
bool BuildRasterMipLevels(Raster* raster, Image* image);

// The default read and what it is made of.
Texture* DefaultTextureRead(const char* name, const char* maskName);
Texture* ReadMipmappedTexture(const char* name, const char* maskName);
Texture* ReadPlainTexture(const char* name, const char* maskName);
Image* ReadTextureImages(const char* name, const char* maskName, std::uint32_t rasterFlags, std::int32_t* width,
                         std::int32_t* height, std::int32_t* depth, std::uint32_t* rasterFormat);
Raster* GenerateRasterMipLevels(Raster* raster, Image* image);
bool DefaultMipLevelName(char* name, char* maskName, std::uint8_t level, std::uint32_t rasterFlags);
char GetMipLevelNameDigit(std::uint8_t level);
bool PalettizeMipLevel(Image** image, std::int32_t depth);
bool PalettizeMipLevels(std::uint8_t* palette, Image* callerImage, Image** levels, std::int32_t count,
                        std::int32_t depth);

// Chunk type 6: a texture used by a material.
std::uint32_t GetTextureChunkSize(const Texture* texture);
Texture* WriteTextureChunk(const Texture* texture, BinaryStream* stream);
// The stream is just after the chunk header.
Texture* ReadTextureChunk(BinaryStream* stream);
// Chunk type 22: a dictionary whose textures are native texture chunks.
std::uint32_t GetTextureDictionaryChunkSize(const TextureDictionary* dictionary);
TextureDictionary* WriteTextureDictionary(const TextureDictionary* dictionary, BinaryStream* stream);
TextureDictionary* ReadTextureDictionary(BinaryStream* stream);

void* CountObjectCallback(void* object, void* counter);
