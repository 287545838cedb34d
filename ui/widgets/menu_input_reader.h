// What the toolkit reads of one menu input object: this frame's edges and held
// flags in the menu's vocabulary. The front end's port-driven objects
// implement it; the widget tree only ever reads it.
#pragma once

#include <cstdint>

namespace ui {

class MenuInput {
 public:
  virtual ~MenuInput() = default;

  virtual bool rightPressed() const = 0;
  virtual bool leftPressed() const = 0;
  virtual bool upPressed() const = 0;
  virtual bool downPressed() const = 0;
  virtual bool rightHeld() const = 0;
  virtual bool leftHeld() const = 0;
  virtual bool upHeld() const = 0;
  virtual bool downHeld() const = 0;
  virtual bool confirmPressed() const = 0;
  virtual bool backPressed() const = 0;
  virtual bool curveHeld() const = 0;
  virtual bool spinHeld() const = 0;
  virtual bool extraPressed() const = 0;
  virtual void setTag(std::int32_t tag) = 0;
};

}  // namespace ui
