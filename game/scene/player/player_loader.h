// Every body, head set, ponytail, racket and clothing texture of the
// wardrobe, loaded while the front end is shown, and the two preview models
// the menus show, dressed on demand.
#pragma once

#include <array>
#include <vector>

#include "game/scene/player/accessory_model.h"
#include "game/scene/player/player_model.h"
#include "game/scene/player/wardrobe.h"
#include "handles/engine_handles.h"

class AnimationSet;
class DataPathSource;
class LoadingScreen;
struct PlayerAppearance;
struct Texture;

class PlayerLoader {
 public:
  static constexpr int kRacketCount = 20;
  static constexpr int kPreviewCount = 2;

  PlayerLoader() = default;
  ~PlayerLoader() { unloadAll(); }
  PlayerLoader(const PlayerLoader&) = delete;
  PlayerLoader& operator=(const PlayerLoader&) = delete;

  // Bodies and head sets with their ponytails, the clothing textures (into
  // the current texture dictionary) and the rackets, the screen ticking
  // between the steps. 0; -1 at the first failing step, with nothing kept.
  // Missing clothing textures only count as failed. 0 at once when loaded.
  int loadAll(DataPathSource& source, AnimationSet* set, LoadingScreen* screen);
  // Destroys every model and drops the loader's reference on each clothing
  // texture. 0.
  int unloadAll();
  bool isLoaded() const { return loaded_; }

  // Preview model slot & 1 dressed as character 0..19 in outfit 0..15, or
  // as the record (which must pass PlayerAppearance::isValid) on the
  // character's head set. The same body and head set are only re-dressed.
  // Null when not loaded, for arguments outside those ranges, or when a
  // build fails.
  //
  // Clones share their materials with what they were cloned from, so two
  // previews made from the same holders would wear each other's clothes:
  // slot 0 is cloned from the loaded models and holds racket `character`;
  // slot 1 reads its own body, heads, ponytail and racket (the source given
  // to loadAll must outlive the load).
  PlayerModel* modelForOutfit(int character, int outfit, int slot);
  PlayerModel* modelForAppearance(const PlayerAppearance* appearance, int character, int slot);
  // Racket holder 0..19 while loaded; null otherwise.
  ModelHolder* racket(int i);

  // Of the last load: clothing texture names tried and those that failed.
  int texturesTried() const { return tried_; }
  int texturesFailed() const { return failed_; }

 private:
  int loadBodiesAndHeads(DataPathSource& source);
  int loadClothes(DataPathSource& source);
  int loadRackets(DataPathSource& source);
  static int loadRacket(ModelHolder& holder, DataPathSource& source);
  int buildPreview(PlayerModel& model, const PlayerAppearance& appearance, int character, std::size_t slot);
  void releaseClothes();

  bool loaded_ = false;
  std::array<AtomicGroupHandle, wardrobe::kBodyCount> bodies_;
  std::array<AtomicGroupHandle, wardrobe::kHeadSetCount> headSets_;
  std::array<AtomicGroupHandle, wardrobe::kHeadSetCount> ponytails_;
  AnimationSet* set_ = nullptr;  // not owned
  std::array<ModelHolder, kRacketCount> rackets_;
  std::array<PlayerModel, kPreviewCount> previews_;
  ModelHolder ownRacket_;  // slot 1's
  DataPathSource* source_ = nullptr;
  std::array<int, kPreviewCount> previewBody_{-1, -1};
  std::array<int, kPreviewCount> previewHeads_{-1, -1};
  // The references the clothes step took, released exactly once.
  std::vector<Texture*> clothes_;
  int tried_ = 0, failed_ = 0;
};
