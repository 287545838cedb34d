/*
 * Passes the widget's rect, alpha and scale to its borrowed image.
 */
#include "ui/widgets/sprite_widget.h"

namespace ui {

int SpriteWidget::draw() {
  if (image_ == nullptr || !image_->isValid()) return 0;
  return image_->draw(absoluteRect_, effectiveAlpha_, effectiveScale_, mode, clamp);
}

}  // namespace ui
