// A menu input whose flags the test sets frame by frame; nextFrame clears the
// one-frame edges and keeps the held flags, as a real frame would.
#pragma once

#include <cstdint>

#include "ui/widgets/menu_input_reader.h"

namespace test_support {

class ScriptedMenuInput : public ui::MenuInput {
 public:
  bool right = false, left = false, up = false, down = false;
  bool rightHeldFlag = false, leftHeldFlag = false, upHeldFlag = false, downHeldFlag = false;
  bool confirm = false, back = false, curve = false, spin = false;
  std::int32_t tag = 0;

  void nextFrame() { right = left = up = down = confirm = back = false; }

  bool rightPressed() const override { return right; }
  bool leftPressed() const override { return left; }
  bool upPressed() const override { return up; }
  bool downPressed() const override { return down; }
  bool rightHeld() const override { return rightHeldFlag; }
  bool leftHeld() const override { return leftHeldFlag; }
  bool upHeld() const override { return upHeldFlag; }
  bool downHeld() const override { return downHeldFlag; }
  bool confirmPressed() const override { return confirm; }
  bool backPressed() const override { return back; }
  bool curveHeld() const override { return curve; }
  bool spinHeld() const override { return spin; }
  bool extraPressed() const override { return false; }
  void setTag(std::int32_t value) override { tag = value; }
};

}  // namespace test_support
