/*
 * Turns one port's controls into menu presses and held flags, once per update. A press is found by
 * comparing the control with a latch byte that stays 1 while it is held; the latches live in a
 * table outside the object, so bind must come before update can read a port. lock pins the object
 * to one port, and update then no longer asks the selector which one is active.
 */
#include "frontend/menu_input.h"

#include "game/sim/player_controls.h"
#include "port_selector.h"

std::array<MenuInput, 4> menuInputs;
MenuInputLatches menuInputLatches{};

int MenuInput::bind(PortSelector* selector, MenuInputLatches* latches) {
  selector_ = selector;
  latches_ = latches;
  // The row pointer leads into the previous table; update sets it again from the new one.
  latchRow_ = nullptr;
  return 0;
}

void MenuInput::clearPressed() {
  pressed_.fill(0);
  confirm_ = back_ = curve_ = spin_ = extra_ = 0;
}

void MenuInput::update(float seconds) {
  int port = locked_ != -1 ? locked_ : (selector_ ? selector_->findActive() : -1);
  current_ = port;
  const PlayerControls* controls = nullptr;
  if (port >= 0 && port < static_cast<int>(MenuInputLatches().size()) && selector_ && latches_)
    controls = selector_->portControls(port);
  if (!controls) {
    // Held flags stay as they were and the clock stands still.
    clearPressed();
    return;
  }
  clock_ += seconds;
  latchRow_ = &(*latches_)[static_cast<std::size_t>(port)];
  auto& latch = *latchRow_;

  const int x = controls->moveX();
  const int y = controls->moveY();
  const bool directions[4] = {x > 0, x<0, y> 0, y < 0};
  for (int k = 0; k < 4; ++k) {
    pressed_[k] = 0;
    held_[k] = 0;
    if (directions[k]) {
      held_[k] = 1;
      // A held direction repeats: an edge at clock 1.0 is followed by the next on the first update
      // past 1.2. Letting go clears the latch, so a quick second press does not wait.
      if (latch[k] == 0 || clock_ - lastEdge_[k] > kRepeatSeconds) {
        pressed_[k] = 1;
        latch[k] = 1;
        lastEdge_[k] = clock_;
      }
    } else {
      latch[k] = 0;
    }
  }

  const int special = controls->special();
  confirm_ = 0;
  if (controls->normalShot() != 0 || special > 0) {
    if (latch[kConfirmLatch] == 0) {
      confirm_ = 1;
      latch[kConfirmLatch] = 1;
    }
  } else {
    latch[kConfirmLatch] = 0;
  }

  // A frame that confirms leaves the back latch alone, so confirm and back
  // together never read as both.
  back_ = 0;
  if (!confirm_) {
    if (controls->lobShot() != 0 || special < 0) {
      if (latch[kBackLatch] == 0) {
        back_ = 1;
        latch[kBackLatch] = 1;
      }
    } else {
      latch[kBackLatch] = 0;
    }
  }

  curve_ = controls->curve() != 0;
  spin_ = controls->spin() != 0;
}

int MenuInput::lock() {
  if (locked_ != -1) return 0;
  int port = current_;
  if (port == -1 || !selector_) return -1;
  // Another object may have claimed this port since the last update, so a different active one is
  // looked for.
  if (selector_->isDisabled(port)) {
    port = selector_->findActive();
    if (port == -1) return -1;
  }
  selector_->disablePort(port);
  locked_ = port;
  return 0;
}

int MenuInput::unlock() {
  if (locked_ != -1) {
    if (selector_) selector_->enablePort(locked_);
    locked_ = -1;
  }
  return 0;
}
