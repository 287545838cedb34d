// The venue's static shadows: each caster rendered once per load from each
// of the script's shadow sources into a small blurred texture, laid on the
// court as the source's view of it projected onto y = 0, and drawn every
// frame after the world. ObjectShadowProjector takes the props and the court
// dressing (up to 50 casters), WorldShadowProjector the net alone.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/maths/bbox.h"
#include "engine/core/maths/matrix.h"
#include "game/scene/shadow/render_texture_camera.h"
#include "game/scene/shadow/shadow_quads.h"

struct AtomicGroup;
struct Imm3DVertex;
struct Raster;

// What both projectors share: the camera, the sources, the rasters and the
// quads, kept for `maxQuads` quads.
class StadiumShadowProjector {
 public:
  StadiumShadowProjector(const StadiumShadowProjector&) = delete;
  StadiumShadowProjector& operator=(const StadiumShadowProjector&) = delete;

  // The orientation of the look-at from the origin towards (x, y, z) (up z
  // for a source straight overhead), intensity 255. -1 for n outside 0..3
  // or a direction without length.
  int setSource(int n, float x, float y, float z);
  // Every source's intensity, 0..255.
  void setIntensity(std::int32_t v);
  bool isSourceSet(int n) const { return n >= 0 && n < shadow::kMaxSources && sourceSet_[n] != 0; }
  const Matrix& sourceMatrix(int n) const { return sources_[n]; }
  std::int32_t intensity(int n) const { return intensities_[n]; }
  int activeSourceCount() const;

  bool isCreated() const { return camera_.isCreated(); }
  bool isPrepared() const { return prepared_ != 0; }
  int quadCount() const { return quadCount_; }
  // Quads whose texture was rendered (the ones drawn).
  int renderedCount() const;
  int blurPasses() const { return blurPasses_; }
  const Imm3DVertex* quad(int i) const;
  Raster* raster(int i) const { return i >= 0 && i < quadCount_ ? rasters_[i] : nullptr; }
  RenderTextureCamera& camera() { return camera_; }
  // The rendered textures gathered into one texture after they are
  // rendered, so that the quads go to the device in one draw (the default):
  // the dressing's laid together into one texture of the ground they cover,
  // drawn only where it darkens, so that a pixel several shadows fall on is
  // blended once; the net's into an atlas. Off, or where that cannot be
  // made, each quad draws on its own.
  // Takes effect at the next rendering of the textures.
  void setBatched(bool on) { batched_ = on; }
  bool isBatched() const { return atlas_ != nullptr; }
  // Each quad drawn as the part of it that its texture darkens (the
  // default), or whole. Takes effect at the next rendering of the textures.
  void setCut(bool on) { cut_ = on; }
  // The vertices drawn each frame, kept on the device from the first draw.
  int drawnVertexCount() const { return int(drawn_.size()); }
  const Imm3DVertex* drawnVertices() const { return drawn_.data(); }
  // Times those vertices were written to the device.
  int residentWrites() const { return resident_.writes(); }

 protected:
  StadiumShadowProjector(Raster** rasters, std::uint8_t* rendered, int maxQuads)
      : rasters_(rasters), rendered_(rendered), maxQuads_(maxQuads) {}
  ~StadiumShadowProjector() = default;

  int createCamera(int width, int height, int blurPasses);
  // quadCount rasters, one per quad; -1 (and none kept) when one fails.
  int createRasters(int quadCount);
  void destroyRasters();
  // The caster's texture for every set source, from quad `first` on; the
  // next quad's number.
  int renderCaster(AtomicGroup* group, const BoundingSphere& sphere, int first);
  void drawQuads(const Matrix* matrix) const;
  void drawQuadLists(const Matrix* matrix) const;
  void clearSources();
  // After the textures are rendered: the atlas, or none, and what each
  // rendered quad draws.
  void prepareDraws(bool combined = false);
  void buildAtlas();
  // The rendered quads' shadows laid together, on the CPU, into one texture
  // of the ground they cover, and the parts of it that darken as the quads
  // drawn: false, with nothing kept, where a quad is not a parallelogram, a
  // raster cannot be read or the texture cannot be made.
  bool buildGround();
  void destroyAtlas();
  // Quad i's triangles, cut or whole, in its own texture's coordinates.
  void appendQuad(int i, std::vector<Imm3DVertex>* out) const;

  RenderTextureCamera camera_;
  std::int32_t blurPasses_ = 0;
  std::int32_t prepared_ = 0;
  Matrix sources_[shadow::kMaxSources]{};
  std::int32_t intensities_[shadow::kMaxSources]{};
  std::int32_t sourceSet_[shadow::kMaxSources]{};
  Imm3DVertex* quads_ = nullptr;
  Raster** rasters_;
  std::uint8_t* rendered_;
  int maxQuads_;
  int quadCount_ = 0;
  bool batched_ = true;
  bool cut_ = true;
  Raster* atlas_ = nullptr;
  // The triangle lists drawn: into the atlas when there is one, else quad i's
  // from drawnStart_[i] up to drawnStart_[i + 1].
  std::vector<Imm3DVertex> drawn_;
  std::vector<int> drawnStart_;
  // drawn_ on the device; a draw fills it when it is empty.
  mutable shadow::ResidentQuads resident_;
};

class ObjectShadowProjector : public StadiumShadowProjector {
 public:
  static constexpr int kMaxCasters = 50;
  static constexpr int kMaxQuads = 200;

  ObjectShadowProjector() : StadiumShadowProjector(rasterSlots_, renderedSlots_, kMaxQuads) {}
  ~ObjectShadowProjector() { destroy(); }

  // -1 when prepared or created already; else the camera (own colour raster,
  // blur when passes > 0) and the quad buffer.
  int create(int width, int height, int blurPasses);
  void destroy();
  // -1 when 50 are held (or for null).
  int addCaster(AtomicGroup* group);
  int casterCount() const { return casterCount_; }
  AtomicGroup* caster(int i) const { return i >= 0 && i < casterCount_ ? casters_[i] : nullptr; }
  // One raster per caster and set source; -1 without a set source, with 200
  // quads or more, or when a raster cannot be made (nothing is kept then).
  int prepare();
  int renderTextures();
  void draw() const;
  // The rasters go, the sources are cleared and the casters forgotten.
  void releaseBuffers();

 private:
  AtomicGroup* casters_[kMaxCasters]{};
  int casterCount_ = 0;
  Raster* rasterSlots_[kMaxQuads]{};
  std::uint8_t renderedSlots_[kMaxQuads]{};
};

class WorldShadowProjector : public StadiumShadowProjector {
 public:
  static constexpr int kMaxQuads = 20;
  // The net's sphere: the court's centre, 500 round.
  static constexpr float kCasterRadius = 500.0f;

  WorldShadowProjector() : StadiumShadowProjector(rasterSlots_, renderedSlots_, kMaxQuads) {}
  ~WorldShadowProjector() { destroy(); }

  // -1 when created already.
  int create(int width, int height, int blurPasses);
  void destroy();
  // The quad buffer and one raster per set source (none without sources);
  // -1, with nothing kept, when the buffer or a raster cannot be made.
  int prepare();
  // Null (a venue without a net) renders nothing.
  int renderTextures(AtomicGroup* caster);
  void draw() const;
  // The rasters and the quad buffer go, the sources are cleared.
  void releaseBuffers();

 private:
  Raster* rasterSlots_[kMaxQuads]{};
  std::uint8_t renderedSlots_[kMaxQuads]{};
};
