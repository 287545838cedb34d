// An orthographic off-screen camera that renders a caster into a small
// texture for the projected shadows: the texture is cleared to white, the
// caster drawn black over it, and the whole inverted, so that the caster
// stands white on black; optional blur passes soften it. With its own colour
// raster the camera renders there and copies the result into the target
// texture; without, it renders straight into a camera-texture target.
#pragma once

#include <cstdint>

#include "engine/core/frame/raster.h"
#include "engine/core/maths/matrix.h"
#include "engine/core/maths/vector.h"
#include "handles/engine_handles.h"

struct AtomicGroup;

class RenderTextureCamera {
 public:
  RenderTextureCamera() = default;
  RenderTextureCamera(const RenderTextureCamera&) = delete;
  RenderTextureCamera& operator=(const RenderTextureCamera&) = delete;
  ~RenderTextureCamera() { release(); }

  // A parallel camera with a z raster of the size, its own camera-texture
  // colour raster when asked, and a second one for the blur. -1 on any
  // failure (nothing stays made); -1 when already created.
  int create(int width, int height, bool ownColourRaster, bool blur);
  void release();
  bool isCreated() const { return camera_.isValid(); }

  // The right, up and at axes of the matrix; the position is kept.
  void setViewMatrix(const Matrix& matrix);
  // Far clip 2 size, near clip 0.001 size, window size by size.
  void setViewWindow(float size);
  // The point lies in the middle of the depth range.
  void setPosition(const Vec3& point);
  void setTarget(Raster* raster);

  // A raster the camera can render or copy into: a texture of the own colour
  // raster's depth and format, or a camera texture. Null on failure.
  Raster* createRaster() const;
  void destroyRaster(Raster* raster) const;

  // With a colour target: clears it to white (alpha 0) with its depth and
  // begins the update. 1 when the update began, else 0.
  int clear();
  // Between clear and render: the group drawn as a black silhouette. False
  // when its render failed.
  bool drawCaster(AtomicGroup* group) const;
  // Inverts, ends the update, blurs, copies, resets the target. 1; 0 when
  // ending the update failed; -1 when blur passes were asked of a camera
  // without a second raster or of a target that is not square (the texture
  // is still inverted and copied).
  int render(int blurPasses);

  // The same picture without the inversion pass, for textures made every
  // frame: the target cleared black, the caster drawn white over it.
  // clearSilhouette clears only (a wider area before a smaller picture, or
  // a whole atlas before all its cells); beginSilhouette begins the update
  // and clears unless told the target is clear already, 1 when it began;
  // endSilhouette ends it and resets the target, 0 when ending failed. A
  // closed body's outline is that of the faces turned to the camera, the
  // others lying behind them: only those are drawn, half the triangles.
  // everyAtomic draws atomics whose render flag is off too: a model hidden
  // from the world's pass that its owner draws itself still casts.
  void clearSilhouette();
  int beginSilhouette(bool clear = true);
  bool drawSilhouette(AtomicGroup* group, bool closed = false, bool everyAtomic = false) const;
  int endSilhouette();
  // Replaces the depth raster with one of at least this size, so that the
  // camera can render into parts of a larger texture. -1 on failure (the
  // old one kept).
  int fitDepth(int width, int height);

  Camera* camera() const { return camera_.camera(); }
  Frame* frame() const { return camera_.frame(); }
  bool hasOwnColourRaster() const { return ownColour_; }
  Raster* secondRaster() const { return second_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  bool blurPass(Raster* from, Raster* to, float offset);
  bool drawFogged(AtomicGroup* group, std::uint32_t colour, bool bothFaces, bool everyAtomic = false) const;
  void copyToTarget();

  CameraHandle camera_;
  bool ownColour_ = false;
  Raster* target_ = nullptr;
  Raster* second_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};
