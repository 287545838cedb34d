// One port's controller values, filled once per frame from the port's device and binding.
#pragma once

#include "controls.h"
#include "game/sim/player_controls.h"

class InputMapper : public PlayerControls {
 public:
  int port() const override { return port_; }
  int moveX() const override { return moveX_; }
  int moveY() const override { return moveY_; }
  int normalShot() const override { return normalShot_; }
  int lobShot() const override { return lobShot_; }
  int curve() const override { return curve_; }
  int spin() const override { return spin_; }
  int special() const override { return special_; }

  void setPort(int port) { port_ = port; }

  // The seven values 0; the port number stays.
  void clear();

  // playMode is false in menus: then, with menuKeys, the arrow keys also move, Return
  // confirms and Escape goes back whatever the binding says. During play Return and
  // Escape become Special.
  void readKeyboard(const KeyStateSource& keyboard, const KeyboardBinding& binding, bool playMode, int milliseconds,
                    bool menuKeys = true);

  void readJoystick(const JoystickStateSource& joystick, const JoystickBinding& binding, int milliseconds);

 private:
  int port_ = -1;
  int moveX_ = 0;
  int moveY_ = 0;
  int normalShot_ = 0;
  int lobShot_ = 0;
  int curve_ = 0;
  int spin_ = 0;
  int special_ = 0;
};
