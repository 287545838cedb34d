// The player preview: a small studio of its own (camera, world, three lights
// and a backdrop quad) in which one player model is posed and photographed,
// the picture copied into a target raster a menu or the heads-up display
// shows. The front end renders its player pictures through it; the match
// keeps a portrait of each player in the four slots.
#pragma once

#include <array>
#include <cstdint>

#include "engine/core/frame/raster.h"
#include "handles/engine_handles.h"
#include "ui/widgets/menu_image.h"

class DataPathSource;
class PlayerModel;

class PlayerPreview {
 public:
  static constexpr int kPortraitSlots = 4;
  static constexpr int kBackdrops = 3;
  // "backd01", "xcelcr" and "xcelcb" of the menu textures.
  static const char* const kBackdropNames[kBackdrops];

  PlayerPreview() = default;
  ~PlayerPreview() { release(); }
  PlayerPreview(const PlayerPreview&) = delete;
  PlayerPreview& operator=(const PlayerPreview&) = delete;

  // The studio with a camera of width x height pixels. -1 when the camera or
  // its rasters cannot be made, else the failing part's result; nothing
  // stays behind on failure. -1 when already made or for a size below 1.
  int create(std::int32_t width, std::int32_t height, DataPathSource& source);
  // Everything create made and the four slot rasters. 0.
  int release();
  bool isCreated() const { return camera_.isValid(); }

  // A raster of the view size in the camera raster's depth and format, for a
  // menu to show; null before create.
  Raster* createRaster() const;
  // Also empties the slot or the target that held it, so that neither a
  // render nor the release reaches a raster that is gone.
  void destroyRaster(Raster* raster);
  // Null: a render draws nothing.
  void setTargetRaster(Raster* raster) { target_ = raster; }
  Raster* targetRaster() const { return target_; }
  // Slot i of 0..3, null outside; the slot's raster is destroyed with the preview.
  Raster* portraitRaster(int i) const;
  int setPortraitRaster(int i, Raster* raster);
  // Backdrop 0..2, null outside.
  const ui::MenuImage* backdrop(int i) const;

  // Poses the model in the studio, photographs it in front of backdrop 0..2
  // (another value: an untextured quad) and copies the picture into the
  // target raster; randomYaw turns the camera by -7..8 degrees. The model
  // goes back to the world it was in. 0.
  int renderModel(PlayerModel& model, int backdrop, bool randomYaw);

  // The camera's view window of `width` across for `aspect`, following the
  // raster's shape (rect null: the depth raster's size) unless the video
  // mode is full screen. Sizes of 0 leave it.
  void fitViewWindow(const RasterRect* rect, float width, float aspect);

  const CameraHandle& camera() const { return camera_; }
  const WorldHandle& world() const { return world_; }
  Raster* colourRaster() const { return colour_; }
  const LightHandle& ambientLight() const { return ambient_; }
  const LightHandle& pointLight(int i) const { return i == 0 ? light1_ : light2_; }

 private:
  void pose(PlayerModel& model, bool randomYaw);
  void drawBackdrop(int backdrop) const;
  void copyToTarget() const;

  CameraHandle camera_;
  std::array<Raster*, kPortraitSlots> slots_{};
  Raster* target_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  WorldHandle world_;
  LightHandle ambient_;
  LightHandle light1_, light2_;
  std::array<ui::MenuImage, kBackdrops> backdrops_;
  // The camera's rasters: released here, not by the handle.
  Raster* colour_ = nullptr;
  Raster* depth_ = nullptr;
};
