// One controller port in the menu's vocabulary: one-frame edges for the four
// directions, confirm and back (the directions repeating while held), and held
// flags. An object follows whichever port the selector last saw used, unless
// it has claimed a port of its own; the press latches are shared per port, so
// the first object to read a port in a frame takes its confirm and back edges.
#pragma once

#include <array>
#include <cstdint>

#include "ui/widgets/menu_input_reader.h"

class PortSelector;

// One row of 10 bytes per port: right, left, up, down, confirm, back, then
// four unused bytes.
using MenuInputLatches = std::array<std::array<std::uint8_t, 10>, 4>;

class MenuInput final : public ui::MenuInput {
 public:
  static constexpr float kRepeatSeconds = 0.2f;

  bool rightPressed() const override { return pressed_[kRight] != 0; }
  bool leftPressed() const override { return pressed_[kLeft] != 0; }
  bool upPressed() const override { return pressed_[kUp] != 0; }
  bool downPressed() const override { return pressed_[kDown] != 0; }
  bool rightHeld() const override { return held_[kRight] != 0; }
  bool leftHeld() const override { return held_[kLeft] != 0; }
  bool upHeld() const override { return held_[kUp] != 0; }
  bool downHeld() const override { return held_[kDown] != 0; }
  bool confirmPressed() const override { return confirm_ != 0; }
  bool backPressed() const override { return back_ != 0; }
  bool curveHeld() const override { return curve_ != 0; }
  bool spinHeld() const override { return spin_ != 0; }
  bool extraPressed() const override { return extra_ != 0; }
  void setTag(std::int32_t tag) override { tag_ = tag; }

  int bind(PortSelector* selector, MenuInputLatches* latches);
  // Once a frame, with the frame time capped by the caller.
  void update(float seconds);
  // 0 when the object holds a claimed port (now or already), -1 when there
  // is no port to claim.
  int lock();
  int unlock();

  int currentPort() const { return current_; }
  PortSelector* selector() const { return selector_; }
  int lockedPort() const { return locked_; }

 private:
  enum Direction { kRight, kLeft, kUp, kDown };
  static constexpr int kConfirmLatch = 4;
  static constexpr int kBackLatch = 5;

  void clearPressed();

  PortSelector* selector_ = nullptr;
  std::array<std::uint8_t, 4> pressed_{};
  std::uint8_t confirm_ = 0;
  std::uint8_t back_ = 0;
  std::uint8_t curve_ = 0;
  std::uint8_t spin_ = 0;
  std::uint8_t extra_ = 0;
  std::array<std::uint8_t, 4> held_{};
  std::int32_t tag_ = 0;
  std::int32_t current_ = -1;
  std::int32_t locked_ = -1;
  MenuInputLatches* latches_ = nullptr;
  std::array<std::uint8_t, 10>* latchRow_ = nullptr;
  std::array<float, 4> lastEdge_{};
  float clock_ = 0.0f;
};

// The front end's four objects, updated in index order; the first is the one
// the widget tree reads.
extern std::array<MenuInput, 4> menuInputs;
extern MenuInputLatches menuInputLatches;
