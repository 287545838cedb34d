// The skin plug-in's module data, shared by the skin data and blend files.
#pragma once

#include <cstdint>

#include "engine/plugins/skin.h"

struct FreeList;

struct SkinModule {
  std::int32_t openCount;
  FreeList* skins;
  void* cacheBlock;  // the palette's unaligned block
  SkinPalette palette;
  std::uint32_t paletteBuilds;  // how often the cache was rebuilt
  struct Pipeline* pipeline;    // the skin pipeline
};

// Null before the plug-in is attached.
SkinModule* GetSkinModule();
