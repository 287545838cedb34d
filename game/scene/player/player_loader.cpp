/*
 * Loads a fixed collection of models and clothing textures once and builds two preview models from
 * it on request. An outfit request is turned into an appearance record and then takes the same
 * path as a direct one: reuse the slot's model if body and character match, otherwise rebuild it,
 * and dress it in either case. The previews keep pointers to racket holders that live in the
 * loader, which fixes the order of unloading.
 */
#include "game/scene/player/player_loader.h"

#include <cstdio>
#include <string>

#include "data_path_source.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "game/scene/player_appearance.h"
#include "game/scene/screen/loading_screen.h"
#include "handles/handle_utils.h"

namespace {

constexpr std::uint32_t kMaterialColourModulation = 64;
constexpr RGBA kRacketColour{200, 200, 200, 255};

int ReadPlayerModel(AtomicGroupHandle& holder, DataPathSource& source, const char* name, const char* extension) {
  std::string path;
  if (name == nullptr || BuildDataPath(path, source, "player", name, extension) != 0) return -1;
  return holder.readFile(path.c_str(), false) == 0 ? 0 : -1;
}

void Tick(LoadingScreen* screen) {
  if (screen != nullptr) screen->tick();
}

}  // namespace

int PlayerLoader::loadAll(DataPathSource& source, AnimationSet* set, LoadingScreen* screen) {
  if (loaded_) return 0;
  // Set before the reading starts, because unloadAll returns at once when the flag is clear; a
  // failed load could not be cleaned up otherwise.
  loaded_ = true;
  set_ = set;
  source_ = &source;
  // The && chain stops at the first failing step, and each tick runs only after the step before it
  // has succeeded.
  const bool ok = loadBodiesAndHeads(source) == 0 && (Tick(screen), loadClothes(source) == 0) &&
                  (Tick(screen), loadRackets(source) == 0);
  previewBody_.fill(-1);
  previewHeads_.fill(-1);
  if (!ok) {
    unloadAll();
    return -1;
  }
  return 0;
}

int PlayerLoader::loadBodiesAndHeads(DataPathSource& source) {
  for (int b = 0; b < wardrobe::kBodyCount; ++b)
    if (ReadPlayerModel(bodies_[std::size_t(b)], source, wardrobe::BodyName(b, false), ".chr") != 0) return -1;
  for (int h = 0; h < wardrobe::kHeadSetCount; ++h) {
    if (ReadPlayerModel(headSets_[std::size_t(h)], source, wardrobe::HeadSetName(h, false), ".hds") != 0) return -1;
    const char* ponytail = wardrobe::PonytailName(h);
    if (ponytail != nullptr && ReadPlayerModel(ponytails_[std::size_t(h)], source, ponytail, ".dff") != 0) return -1;
  }
  return 0;
}

int PlayerLoader::loadClothes(DataPathSource& source) {
  std::string folder;
  if (source.dataPath(folder, "player\\textures\\") != 0 || SetImagePath(folder.c_str()) == nullptr) return -1;
  tried_ = failed_ = 0;
  for (int list = 0; list < wardrobe::kListCount; ++list) {
    for (int i = 0; i < wardrobe::ListSize(list); ++i) {
      ++tried_;
      Texture* t = wardrobe::ReadClothingTexture(list, i);
      if (t == nullptr) {
        // A texture that cannot be read is counted and skipped, so the load goes on; only a
        // missing folder path fails this step.
        ++failed_;
        continue;
      }
      clothes_.push_back(t);
    }
  }
  // Formatted as the game's diagnostics are, and shown nowhere.
  char line[96];
  std::snprintf(line, sizeof line, "PlayerLoader::loadClothes - tried to read %d textures\n", tried_);
  std::snprintf(line, sizeof line, "PlayerLoader::loadClothes - %d textures failed\n", failed_);
  return 0;
}

int PlayerLoader::loadRacket(ModelHolder& holder, DataPathSource& source) {
  if (LoadAccessoryModel(holder, source, "rck01", false) != 0) return -1;
  holder.model.setGeometryFlags(kMaterialColourModulation);
  holder.model.setMaterialColour(kRacketColour);
  return 0;
}

int PlayerLoader::loadRackets(DataPathSource& source) {
  // Each holder reads the model itself: a shared copy would share its
  // materials, and every racket would show the texture applied last.
  for (ModelHolder& r : rackets_)
    if (loadRacket(r, source) != 0) return -1;
  return 0;
}

void PlayerLoader::releaseClothes() {
  for (Texture* t : clothes_) wardrobe::ReleaseClothingTexture(t);
  clothes_.clear();
}

int PlayerLoader::unloadAll() {
  if (!loaded_) return 0;
  // The previews hold the rackets: they go first.
  for (PlayerModel& m : previews_) m.destroy();
  previewBody_.fill(-1);
  previewHeads_.fill(-1);
  for (AtomicGroupHandle& h : headSets_) h.destroy();
  for (AtomicGroupHandle& h : ponytails_) h.destroy();
  for (AtomicGroupHandle& h : bodies_) h.destroy();
  for (ModelHolder& r : rackets_) {
    r.model.destroy();
    r.extra = nullptr;
  }
  ownRacket_.model.destroy();
  releaseClothes();
  set_ = nullptr;
  source_ = nullptr;
  loaded_ = false;
  return 0;
}

PlayerModel* PlayerLoader::modelForOutfit(int character, int outfit, int slot) {
  PlayerAppearance appearance;
  if (appearance.set(character, outfit) != 0) return nullptr;
  return modelForAppearance(&appearance, character, slot);
}

PlayerModel* PlayerLoader::modelForAppearance(const PlayerAppearance* appearance, int character, int slot) {
  if (!loaded_ || appearance == nullptr || !appearance->isValid() || character < 0 ||
      character >= wardrobe::kHeadSetCount)
    return nullptr;
  // Only the lowest bit counts, so slot 2 is slot 0 and slot 3 is slot 1, and the index stays
  // within the arrays.
  const std::size_t s = std::size_t(slot & 1);
  PlayerModel& model = previews_[s];
  // Body and head set are what a rebuild would change; with both the same, new textures are
  // enough.
  if (previewBody_[s] == appearance->body && previewHeads_[s] == character && model.isBuilt()) {
    appearance->applyTo(GetCurrentTextureDictionary(), &model);
    return &model;
  }
  model.destroy();
  // Marked empty before the build and filled in only after it succeeds, so a failed build is not
  // mistaken for a reusable model next time.
  previewBody_[s] = previewHeads_[s] = -1;
  if (buildPreview(model, *appearance, character, s) != 0) {
    model.destroy();
    return nullptr;
  }
  previewBody_[s] = appearance->body;
  previewHeads_[s] = character;
  return &model;
}

int PlayerLoader::buildPreview(PlayerModel& model, const PlayerAppearance& appearance, int character,
                               std::size_t slot) {
  const std::size_t c = std::size_t(character);
  const int preset = wardrobe::HairPreset(character);
  ModelHolder* racket = &rackets_[c];
  if (slot == 0) {
    // The ponytail holder is passed even for a character without one: it is then not valid, and
    // the build leaves the hair out.
    if (model.buildFromLoaded(bodies_[std::size_t(appearance.body)], headSets_[c], &ponytails_[c], preset) != 0)
      return -1;
  } else {
    // The slot's own racket is read the first time it is needed and kept through later rebuilds of
    // the preview, until unloadAll destroys it.
    if (source_ == nullptr ||
        model.buildFromFiles(*source_, wardrobe::BodyName(appearance.body, false),
                             wardrobe::HeadSetName(character, false), wardrobe::PonytailName(character), preset,
                             false) != 0 ||
        (!ownRacket_.model.isValid() && loadRacket(ownRacket_, *source_) != 0))
      return -1;
    racket = &ownRacket_;
  }
  // setup empties the racket slots, so the racket has to be set after it, and selectRacket
  // attaches what the slot holds at that moment.
  if (model.setup(set_) != 0 || model.setRacketSlot(0, racket) != 0 || model.selectRacket(0, true) != 0) return -1;
  return appearance.applyTo(GetCurrentTextureDictionary(), &model);
}

// The pointer leads into the loader's own array; the model behind it is destroyed by unloadAll.
ModelHolder* PlayerLoader::racket(int i) {
  return loaded_ && i >= 0 && i < kRacketCount ? &rackets_[std::size_t(i)] : nullptr;
}
