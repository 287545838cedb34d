// Menu images: textures of the menu folder that draw themselves into a
// rectangle of the up-pointing screen form, whole or in part, plus the
// capsule, the stacked and the side-by-side frames and the image over a
// raster its owner keeps. Images are not widgets: several widgets may draw one
// image, and a page keeps its images as members next to its widgets.
#pragma once

#include <cstdint>

#include "handles/engine_handles.h"
#include "ui/data_path.h"
#include "ui/widgets/menu_widget.h"

namespace ui {

// Draw modes of images and colour rectangles.
inline constexpr std::int32_t kDrawFill = 0;
inline constexpr std::int32_t kDrawCentred = 2;

// The folder every menu texture is read from.
inline constexpr const char* kMenuTextureFolder = "menu\\textures\\";

class MenuImage : public TextureHandle {
 public:
  // Nothing drawn, and 0, while the image is not valid.
  virtual int draw(const WidgetRect& rect, float alpha, float scale, std::int32_t mode, bool clamp);
  // The raster the texture coordinates are computed from.
  virtual Raster* raster() const { return TextureHandle::raster(); }

  // The texture `name` (no extension) of the menu texture folder, shown in
  // the source rect; 0 or the handle's failure.
  int load(DataPath& dataPath, const char* name, const IntRect& source);

  void setSourceRect(const IntRect& source) { source_ = source; }
  const IntRect& sourceRect() const { return source_; }
  // 0x00RRGGBB.
  void setColour(std::uint32_t colour) { colour_ = colour; }
  std::uint32_t colour() const { return colour_; }

 protected:
  IntRect source_;
  std::uint32_t colour_ = 0xFFFFFF;
};

// A horizontal capsule: two end caps from the texture's halves and a middle
// stretched from its centre column, through the rectangle's middle line.
class CapsuleImage : public MenuImage {
 public:
  int draw(const WidgetRect& rect, float alpha, float scale, std::int32_t mode, bool clamp) override;

  void setHalfHeight(float h) { halfHeight_ = h; }
  void setCapsuleColour(std::uint32_t colour) { capsuleColour_ = colour; }
  std::uint32_t capsuleColour() const { return capsuleColour_; }
  void setInsets(float left, float right) {
    leftInset_ = left;
    rightInset_ = right;
  }

 private:
  float halfHeight_ = 0.0f;
  std::uint32_t capsuleColour_ = 0xFFFFFF;
  float leftInset_ = 0.0f;
  float rightInset_ = 0.0f;
};

// Up to seven pieces stacked top to bottom at their own heights; the draw's
// scale does not apply.
class SevenPartFrame : public MenuImage {
 public:
  static constexpr std::int32_t kPieces = 7;

  bool isValid() const override { return pieces_[0].isValid(); }
  Raster* raster() const override { return pieces_[0].raster(); }
  int draw(const WidgetRect& rect, float alpha, float scale, std::int32_t mode, bool clamp) override;

  // The next piece; -1 with nothing changed once all seven are loaded.
  int loadPart(DataPath& dataPath, const char* name, const IntRect& source);
  int release();

  std::int32_t count() const { return count_; }
  void setPieceHeight(std::int32_t i, float height) {
    if (i >= 0 && i < kPieces) heights_[i] = height;
  }
  float pieceHeight(std::int32_t i) const { return i >= 0 && i < kPieces ? heights_[i] : 0.0f; }
  // 0xAARRGGBB; the alpha byte is multiplied by the draw's alpha.
  void setPieceColour(std::int32_t i, std::uint32_t colour) {
    if (i >= 0 && i < kPieces) colours_[i] = colour;
  }

 private:
  TextureHandle pieces_[kPieces];
  IntRect rects_[kPieces];
  float heights_[kPieces] = {};
  std::int32_t count_ = 0;
  std::uint32_t colours_[kPieces] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                                     0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

// Up to nine pieces side by side, left to right, the rectangle's full height.
class NinePartFrame : public MenuImage {
 public:
  static constexpr std::int32_t kPieces = 9;

  bool isValid() const override { return pieces_[0].isValid(); }
  Raster* raster() const override { return pieces_[0].raster(); }
  int draw(const WidgetRect& rect, float alpha, float scale, std::int32_t mode, bool clamp) override;

  // The next piece; -1 with nothing changed once all nine are loaded.
  int loadPart(DataPath& dataPath, const char* name, const IntRect& source);
  int release();

  std::int32_t count() const { return count_; }
  void setPieceWidth(std::int32_t i, float width) {
    if (i >= 0 && i < kPieces) widths_[i] = width;
  }
  float pieceWidth(std::int32_t i) const { return i >= 0 && i < kPieces ? widths_[i] : 0.0f; }

 private:
  TextureHandle pieces_[kPieces];
  IntRect rects_[kPieces];
  float widths_[kPieces] = {};
  std::int32_t count_ = 0;
};

// An image over a raster its owner keeps alive; reset when the raster goes.
class RasterImage : public MenuImage {
 public:
  bool isValid() const override { return raster_ != nullptr; }
  Raster* raster() const override { return raster_; }
  void setRaster(Raster* raster) { raster_ = raster; }
  int reset() {
    raster_ = nullptr;
    return 0;
  }

 private:
  Raster* raster_ = nullptr;
};

}  // namespace ui
