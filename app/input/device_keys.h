// The keyboard and mouse as the free-fly camera and the developer states
// read them: each read once when the reader is made.
#pragma once

#include "app/input/input_devices.h"
#include "app/input/input_manager.h"
#include "keyboard_mouse_reader.h"

class DeviceKeys final : public KeyboardMouseReader {
 public:
  explicit DeviceKeys(InputManager* input)
      : keyboard_(input != nullptr ? input->keyboard() : nullptr), mouse_(input != nullptr ? input->mouse() : nullptr) {
    if (keyboard_ != nullptr) keyboard_->read();
    if (mouse_ != nullptr) mouse_->read();
  }
  bool keyDown(int index) const override { return keyboard_ != nullptr && keyboard_->keyDown(index); }
  bool mouseButton(int n) const override { return mouse_ != nullptr && mouse_->button(n); }
  int mouseX() const override { return mouse_ != nullptr ? mouse_->x() : 0; }
  int mouseY() const override { return mouse_ != nullptr ? mouse_->y() : 0; }

 private:
  KeyboardDevice* keyboard_;
  MouseDevice* mouse_;
};
