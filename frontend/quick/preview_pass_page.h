// A page drawn only in the 3D preview pass, so that the preview camera's
// viewport clips its children: the court select's carousel and the draw
// screen's bracket.
#pragma once

#include "ui/widgets/menu_page.h"

class PreviewPassPage : public ui::MenuPage {
 public:
  int draw() override { return 0; }
  int drawTree() override { return 0; }
  int drawPreviewTree() override { return isVisible() ? ui::MenuWidget::drawTree() : 0; }
};
