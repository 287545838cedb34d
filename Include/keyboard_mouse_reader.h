// What the free-fly camera and the light editor read of the keyboard and the
// mouse; the shell answers it from its input devices.
#pragma once

class KeyboardMouseReader {
 public:
  // A key index 1..105 as the configuration numbers them (Include/controls.h).
  virtual bool keyDown(int index) const = 0;
  // Buttons 1..3.
  virtual bool mouseButton(int n) const = 0;
  // The movement since the last read.
  virtual int mouseX() const = 0;
  virtual int mouseY() const = 0;

 protected:
  ~KeyboardMouseReader() = default;
};
