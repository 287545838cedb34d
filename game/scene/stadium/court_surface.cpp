/*
 * Puts one of twelve surface texture sets on the court model and keeps the skid texture and colour
 * that go with it. The model is loaded first; choosing a set then finds its surface materials by
 * name, takes their old textures off, reads the new pictures and puts them on. The materials found
 * are not remembered between calls, so a model loaded later needs a set chosen again.
 */
#include "game/scene/stadium/court_surface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Include/data_path_source.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/world/geometry.h"
#include "engine/world/material.h"
#include "game/scene/extensions/material_name.h"

namespace {

struct TextureSet {
  const char* name;
  const char* skid;
  RGBA colour;
};
// Three rows for each court type, found at court type x 3 + slot: type 2 with slot 1 is row 7,
// "cl02", with "clskid" and the colour 201, 140, 86.
constexpr TextureSet kSets[12] = {
    {"ca01", "caskid", {153, 153, 153, 255}}, {"ca02", "caskid", {153, 153, 153, 255}},
    {"ca03", "caskid", {153, 153, 153, 255}}, {"ca04", "caskid", {153, 153, 153, 255}},
    {"ca05", "caskid", {153, 153, 153, 255}}, {"ca06", "caskid", {153, 153, 153, 255}},
    {"cl01", "clskid", {216, 105, 61, 255}},  {"cl02", "clskid", {201, 140, 86, 255}},
    {"cl03", "clskid", {192, 109, 70, 255}},  {"la01", "grskid", {255, 255, 255, 255}},
    {"la02", "grskid", {255, 255, 255, 255}}, {"la03", "grskid", {255, 255, 255, 255}},
};

// A surface part: a 7-character material name whose last character's low
// four bits give its part 1..8 ("court01".."court08").
int SurfacePart(const Material* material) {
  const char* name = MaterialName::get(material);
  if (name == nullptr || std::strlen(name) != 7) return 0;
  // The digit '8' is 0x38, so its low bits give 8, while '0' and '9' fall outside 1..8 and give 0.
  // The first six characters are not compared.
  const int part = name[6] & 0x0F;
  return part >= 1 && part <= CourtSurface::kParts ? part : 0;
}

struct Collected {
  Material* materials[64];
  int parts[64];
  int count;
};

Material* CollectSurface(Material* material, void* data) {
  Collected& c = *static_cast<Collected*>(data);
  const int part = SurfacePart(material);
  // A material shared by two atomics is listed twice, which only repeats the same assignment. Past
  // 64 entries a material is left out and keeps the texture it has.
  if (part != 0 && c.count < 64) {
    c.materials[c.count] = material;
    c.parts[c.count++] = part;
  }
  return material;
}

Atomic* CollectAtomic(Atomic* atomic, void* data) {
  if (atomic->geometry != nullptr) ForEachGeometryMaterial(atomic->geometry, CollectSurface, data);
  return atomic;
}

bool SetImageFolder(DataPathSource& source, const char* folder) {
  std::string path;
  return source.dataPath(path, folder) == 0 && SetImagePath(path.c_str()) != nullptr;
}

}  // namespace

void CourtSurface::AppendFileNames(std::vector<std::string>& out) {
  char name[16];
  for (const TextureSet& set : kSets)
    for (int n = 1; n <= kParts; ++n) {
      std::snprintf(name, sizeof name, "%s_%02d", set.name, n);
      out.push_back(std::string("stadium\\textures\\") + name + ".bmp");
    }
  for (const char* skid : {"caskid", "clskid", "grskid"})
    out.push_back(std::string("effects\\textures\\") + skid + ".bmp");
}

int CourtSurface::loadModel(const char* path) {
  courtType_ = -1;
  skidColour_ = RGBA{255, 255, 255, 255};
  return model_.readFile(path, false) == 0 ? 0 : -1;
}

int CourtSurface::apply(DataPathSource& source, int courtType, int slot) {
  if (courtType < 0 || courtType > 3 || slot < 0 || slot > 2) return -1;
  const TextureSet& set = kSets[courtType * 3 + slot];
  SetImageFolder(source, "stadium\\textures\\");
  Collected found{};
  if (model_.isValid()) ForEachAtomic(model_.group(), CollectAtomic, &found);
  // Cleared before the handles are released, so a part whose picture can't be read ends up without
  // a texture instead of showing the earlier set.
  for (int i = 0; i < found.count; ++i) SetMaterialTexture(found.materials[i], nullptr);
  char name[16];
  for (int n = 1; n <= kParts; ++n) {
    TextureHandle& part = parts_[n - 1];
    part.release();
    std::snprintf(name, sizeof name, "%s_%02d", set.name, n);
    if (part.read(name, nullptr) == 0) {
      part.setFilter(6);
      part.setAddressing(3);
    }
  }
  for (int i = 0; i < found.count; ++i) {
    Texture* t = parts_[found.parts[i] - 1].texture();
    if (t != nullptr) SetMaterialTexture(found.materials[i], t);
  }
  skid_.release();
  SetImageFolder(source, "effects\\textures\\");
  skid_.read(set.skid, nullptr);
  // Reached even when pictures failed to read, so a result of 0 means a valid choice, not a full
  // set.
  courtType_ = courtType;
  skidColour_ = set.colour;
  return 0;
}

// Lets the model go as well, so loadModel has to run again before the next apply can show
// anything.
void CourtSurface::releaseTextures() {
  for (TextureHandle& part : parts_) part.release();
  skid_.release();
  model_.release();
  courtType_ = -1;
}
