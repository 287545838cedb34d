// The shadows of moving things cast through textures: each caster is rendered
// from each of its light's directions into a texture of its own and laid on
// the court as the light's view of it projected onto y = 0, darkening the
// court where the caster's outline falls. The first casters' textures are
// cells of one atlas, so that they render into one target and go to the
// court in one draw; each is rendered only as large as its shadow is on
// the main camera's screen. ProjectedShadows takes the player
// models (filtered by their player index, optionally every other frame),
// PropShadows the training props (each with a fade).
#pragma once

#include <cstdint>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "game/scene/shadow/render_texture_camera.h"
#include "game/scene/shadow/shadow_quads.h"

class AtomicGroupHandle;
class PlayerModel;
struct Camera;
struct Imm3DVertex;
struct Raster;

// What both share: the camera, the four light sources, the caster slots with
// their textures and the quads of the frame.
class TextureShadows {
 public:
  TextureShadows(const TextureShadows&) = delete;
  TextureShadows& operator=(const TextureShadows&) = delete;

  bool isCreated() const { return camera_.isCreated(); }
  // Copies the light matrix and the low byte of the intensity; -1 for i
  // outside 0..3.
  int setSource(int i, const Matrix& light, std::int32_t intensity);
  const Matrix& sourceMatrix(int i) const { return sources_[i]; }
  std::uint8_t sourceIntensity(int i) const { return intensities_[i]; }
  // Kept for the callers that reset it: the textures, made every frame,
  // take no blur passes.
  void setBlurPasses(int passes) { blurPasses_ = passes; }

  int casterCount() const { return casterCount_; }
  int casterSource(int slot) const;
  // Quads built by the last renderTexture, and how many textures it rendered.
  // A quad's raster may be the atlas, its texture coordinates then framing
  // the caster's cell.
  int quadCount() const { return quadCount_; }
  int texturesRendered() const { return texturesRendered_; }
  const Imm3DVertex* quad(int i) const;
  Raster* quadRaster(int i) const { return i >= 0 && i < quadCount_ ? quadRasters_[i] : nullptr; }
  // The slot of quad i.
  int quadCaster(int i) const { return i >= 0 && i < quadCount_ ? quadSlots_[i] : -1; }
  // The side of the picture last rendered for a slot (0 before the first).
  int renderedSize(int slot) const { return slot >= 0 && slot < capacity_ ? slots_[slot].size : 0; }
  // Rendered textures are at least this big.
  static constexpr int kMinTextureSize = 16;
  std::int32_t frameCounter() const { return frame_; }
  RenderTextureCamera& camera() { return camera_; }

  // The quads built, each darkening the court by its texture.
  void render() const;

 protected:
  struct Slot {
    bool used = false;
    bool rendered = false;     // its texture holds a caster
    Raster* raster = nullptr;  // the atlas or its own texture
    Raster* window = nullptr;  // the part of it rendered into
    std::int32_t source = 0;
    int x = 0, y = 0;  // the cell's corner in the raster
    int size = 0;      // the side last rendered
  };
  static constexpr int kAtlasColumns = 4, kAtlasRows = 4;

  TextureShadows(Slot* slots, Raster** quadRasters, int* quadSlots, int capacity)
      : slots_(slots), quadRasters_(quadRasters), quadSlots_(quadSlots), capacity_(capacity) {}
  ~TextureShadows() = default;

  int createCamera(int width, int height);
  void destroyCamera();
  // The first free slot with its raster and source; -1 when none or no raster.
  int takeSlot(int source);
  void freeSlots();
  // One pass over the casters for a frame: the quad count.
  int renderCasters(const Camera* mainCamera, bool force, bool alternate);
  // Frames the slot's window on the first side x side pixels of its cell.
  bool place(Slot& slot, int side) const;

  virtual bool caster(int slot, BoundingSphere* sphere) const = 0;
  virtual bool passesFilter(int slot) const = 0;
  virtual float strength(int slot) const = 0;
  virtual void drawCaster(int slot) = 0;

  RenderTextureCamera camera_;
  Raster* atlas_ = nullptr;
  Raster* band_ = nullptr;  // a window on the half of the atlas of one alternate frame
  int atlasCells_ = 0;
  bool halves_ = false;  // the atlas splits into two bands of whole rows
  Matrix sources_[shadow::kMaxSources]{};
  std::uint8_t intensities_[shadow::kMaxSources]{};
  std::int32_t blurPasses_ = 0;
  std::int32_t frame_ = 0;
  Slot* slots_;
  Raster** quadRasters_;
  int* quadSlots_;
  int capacity_;
  int casterCount_ = 0;
  Imm3DVertex* quads_ = nullptr;
  int quadCount_ = 0;
  int texturesRendered_ = 0;
};

class ProjectedShadows : public TextureShadows {
 public:
  static constexpr int kMaxCasters = 20;

  ProjectedShadows() : TextureShadows(slotStore_, rasterStore_, slotOfQuad_, kMaxCasters) {}
  ~ProjectedShadows() { destroy(); }

  // A camera rendering straight into the casters' camera textures, with a
  // second raster for the blur, and the quad buffer; sources identity at
  // 255. -1 when created already or on failure.
  int create(int width, int height);
  void destroy();
  // -1 for a source of 4 or more, a model without a valid shadow body, or
  // when no slot or texture is left; else 0.
  int addCaster(PlayerModel* model, std::int32_t value, int source);
  void clearCasters();
  // Re-render each texture only every other frame (slot parity against the
  // frame counter); the counter restarts.
  void setAlternateFrames(bool on);
  bool alternateFrames() const { return alternate_; }
  // Only casters whose value AND mask equals match are drawn.
  void setFilter(std::int32_t mask, std::int32_t match);
  PlayerModel* casterModel(int slot) const { return slot >= 0 && slot < kMaxCasters ? models_[slot] : nullptr; }

  // Before the main camera begins: the casters in its view rendered (or
  // their last texture kept) and their quads built; the quad count. force
  // re-renders every texture.
  int renderTexture(const Camera* mainCamera, bool force);

 private:
  bool caster(int slot, BoundingSphere* sphere) const override;
  bool passesFilter(int slot) const override;
  float strength(int slot) const override;
  void drawCaster(int slot) override;

  Slot slotStore_[kMaxCasters];
  Raster* rasterStore_[kMaxCasters]{};
  int slotOfQuad_[kMaxCasters]{};
  PlayerModel* models_[kMaxCasters]{};
  std::int32_t values_[kMaxCasters]{};
  bool alternate_ = false;
  std::int32_t mask_ = 0;
  std::int32_t match_ = 0;
};

class PropShadows : public TextureShadows {
 public:
  static constexpr int kMaxCasters = 80;

  PropShadows() : TextureShadows(slotStore_, rasterStore_, slotOfQuad_, kMaxCasters) {}
  ~PropShadows() { destroy(); }

  int create(int width, int height);
  void destroy();
  // -1 for a source of 4 or more (or a model holding nothing), or when no
  // slot or texture is left; the fade starts at 1.
  int addCaster(const AtomicGroupHandle* model, int source);
  void clearCasters();
  // The fade of every slot of the model.
  void setCasterValue(const AtomicGroupHandle* model, float fade);
  float casterValue(int slot) const { return slot >= 0 && slot < kMaxCasters ? fades_[slot] : 0.0f; }
  // Every frame, every caster in the view.
  int renderTexture(const Camera* mainCamera);

  // The sources the stadium gave (CopyStadiumShadowSources).
  void setCopiedSourceCount(int n) { copiedSources_ = n; }
  int copiedSourceCount() const { return copiedSources_; }

 private:
  bool caster(int slot, BoundingSphere* sphere) const override;
  bool passesFilter(int) const override { return true; }
  float strength(int slot) const override;
  void drawCaster(int slot) override;

  Slot slotStore_[kMaxCasters];
  Raster* rasterStore_[kMaxCasters]{};
  int slotOfQuad_[kMaxCasters]{};
  const AtomicGroupHandle* models_[kMaxCasters]{};
  float fades_[kMaxCasters]{};
  int copiedSources_ = 0;
};
