// The two untextured widgets: a rectangle of four corner colours (a shading
// rectangle that multiplies what lies behind it, or a blended one) and a line
// of a given thickness between two points of the parent's frame.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_widget.h"

namespace ui {

class ColourRect : public MenuWidget {
 public:
  // Every corner 0xAARRGGBB.
  int setColour(std::uint32_t colour) {
    for (std::uint32_t& c : corners_) c = colour;
    return 0;
  }
  // Top-left, top-right, bottom-right, bottom-left.
  void setCornerColours(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomRight,
                        std::uint32_t bottomLeft) {
    corners_[0] = topLeft;
    corners_[1] = topRight;
    corners_[2] = bottomRight;
    corners_[3] = bottomLeft;
  }
  std::uint32_t cornerColour(int i) const { return corners_[i & 3]; }
  int draw() override;
  bool handleInput(MenuInput&) override { return false; }

  std::int32_t mode = 0;  // 0 fill, 2 centred at the effective scale
  bool opaque = false;
  bool blend = false;
  bool ownAlpha = false;  // each corner's alpha is its own (blended)

 private:
  std::uint32_t corners_[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

class LineWidget : public MenuWidget {
 public:
  void setStart(std::int32_t x, std::int32_t y) {
    startX_ = static_cast<float>(x);
    startY_ = static_cast<float>(y);
  }
  void setEnd(std::int32_t x, std::int32_t y) {
    endX_ = static_cast<float>(x);
    endY_ = static_cast<float>(y);
  }
  // Ends that coincide give no direction: such a line draws nothing.
  int draw() override;
  bool handleInput(MenuInput&) override { return false; }

  std::uint32_t colour = 0xFFFFFF;  // 0x00RRGGBB, drawn opaque
  float width = 2.0f;               // half the thickness
  bool extend = false;              // longer by the width at both ends

 private:
  float startX_ = 0.0f, endX_ = 0.0f, startY_ = 0.0f, endY_ = 0.0f;
};

}  // namespace ui
