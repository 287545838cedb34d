// Two pages the options hub owns without a tab leading to them: the
// controller page, on which each controller claims a port and picks one of
// the four control assignments for it, and the screen position page, which
// moves the picture's offset within the range the screen offset record
// keeps. Both are built, loaded and released with the hub.
#pragma once

#include <array>
#include <cstdint>

#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/menu_rows.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/text_label.h"

// One row per controller port: the port's assignment, or "controller
// DISCONNECTED" while nothing is plugged into it. A controller claims the
// port it is plugged into with confirm (its menu input locks the port) and
// lights its row; left and right then step the port's assignment round the
// four, back gives the port up. Back from the first menu input while it
// holds no port leaves the page (event 4 to its owner).
class ControllerPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kPorts = 4;

  int build() override;
  int load() override;
  void release() override;
  void deactivate() override;
  int draw() override;
  bool handleInput(ui::MenuInput& input) override;

  ui::ValueRow& row(int port) { return rows_[std::size_t(port & 3)]; }
  ui::OwnedTextLabel& value(int port) { return values_[std::size_t(port & 3)]; }
  // The port the k-th menu input claimed on this page, -1 when none.
  int claimedPort(int k) const { return claimed_[std::size_t(k & 3)]; }

 private:
  void releaseClaims();
  void refreshRows();

  ui::MenuImage normal_;
  ui::MenuImage selected_;
  std::array<ui::ValueRow, kPorts> rows_;
  std::array<ui::OwnedTextLabel, kPorts> titles_;
  std::array<ui::OwnedTextLabel, kPorts> values_;
  ui::TextLabel title_;
  std::array<std::int32_t, kPorts> claimed_{-1, -1, -1, -1};
};

// The picture's position as a point in a 70 x 52 field around its centre
// (35, 26), shown as a frame moving in the field, with the two offsets in
// rows under it. The directions move it a unit a press (repeating while
// held) and each move is written into the screen offset record at once;
// the record keeps each offset within -16..16, so the frame moves inside
// that part of the field. Back leaves the page (event 4 to its owner).
class ScreenPositionPage : public ui::MenuPage, public ui::PageResources {
 public:
  static constexpr int kWidth = 70, kHeight = 52;
  static constexpr int kCentreX = 35, kCentreY = 26;
  // How far the screen offset record lets either offset go.
  static constexpr int kRecordReach = 16;
  // The field's top left and the screen units of one step.
  static constexpr float kFieldX = 180.0f, kFieldY = 98.0f, kUnit = 4.0f;

  int build() override;
  int load() override;
  void release() override;
  void show() override;
  bool handleInput(ui::MenuInput& input) override;

  // The shown position in the field, from the record when shown.
  int x() const { return x_; }
  int y() const { return y_; }
  ui::ColourRect& frame() { return frame_; }
  ui::ValueRow& row(int axis) { return rows_[std::size_t(axis & 1)]; }
  ui::OwnedTextLabel& value(int axis) { return values_[std::size_t(axis & 1)]; }

 private:
  void readRecord();
  void move(int dx, int dy);
  void place();

  ui::MenuImage normal_;
  ui::MenuImage selected_;
  ui::ColourRect field_;
  ui::ColourRect reach_;
  ui::ColourRect frame_;
  std::array<ui::ValueRow, 2> rows_;
  std::array<ui::OwnedTextLabel, 2> titles_;
  std::array<ui::OwnedTextLabel, 2> values_;
  ui::OwnedTextLabel title_;
  std::int32_t x_ = kCentreX;
  std::int32_t y_ = kCentreY;
};
