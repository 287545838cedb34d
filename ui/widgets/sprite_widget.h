// The widget that shows an image in the tree: filling its rectangle, or
// centred on its top-left point at the effective scale.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_widget.h"

namespace ui {

class SpriteWidget : public MenuWidget {
 public:
  // Not owned; may be null.
  void setImage(MenuImage* image) { image_ = image; }
  MenuImage* image() const { return image_; }
  int draw() override;
  bool handleInput(MenuInput&) override { return false; }
  std::int32_t kind() const override { return kWidgetSprite; }

  std::int32_t mode = kDrawFill;
  bool clamp = false;

 private:
  MenuImage* image_ = nullptr;
};

}  // namespace ui
