// The one SDL event watch of the layer: key state by scan code, mouse
// movement, which window has keyboard focus, and joysticks unplugged and
// plugged in.
#include <algorithm>
#include <cmath>

#include "platform/dinput/internal/objects.h"
#include "platform/win32/sdl_bridge.h"

namespace platform::dinput {

Hub& Hub::Get() {
  // Never destroyed: static objects elsewhere may release devices during exit.
  static Hub* hub = new Hub;
  return *hub;
}

void Hub::Retain() {
  Hub& hub = Get();
  // Re-registering on every new DirectInput object keeps exactly one watch even
  // when SDL was shut down and started again in between (which drops watches).
  hub.start();
  ++hub.refs_;
}

void Hub::Unretain() {
  Hub& hub = Get();
  if (hub.refs_ > 0 && --hub.refs_ == 0) hub.stop();
}

void Hub::start() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_DelEventWatch(&Hub::OnEvent, this);
  SDL_AddEventWatch(&Hub::OnEvent, this);
  if (refs_ == 0) {
    keys_.fill(0);
    mouseButtons_.fill(0);
  }
}

void Hub::stop() {
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_DelEventWatch(&Hub::OnEvent, this);
  keys_.fill(0);
  mouseButtons_.fill(0);
}

void Hub::add(Device* device) { devices_.push_back(device); }

void Hub::remove(Device* device) {
  devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

bool Hub::readByAnother(SDL_JoystickID id, const GUID& identity) const {
  return std::any_of(devices_.begin(), devices_.end(),
                     [&](const Device* d) { return d->readsJoystick(id) && !(d->identity() == identity); });
}

int SDLCALL Hub::OnEvent(void* self, SDL_Event* event) {
  static_cast<Hub*>(self)->handle(*event);
  return 0;
}

void Hub::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while we are not looking would otherwise stay down.
        keys_.fill(0);
        mouseButtons_.fill(0);
        for (Device* d : devices_) d->onFocusLost(event.window.windowID);
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const BYTE dik = ScancodeToDik(event.key.keysym.scancode);
      if (dik != 0) keys_[dik] = event.type == SDL_KEYDOWN ? 0x80 : 0x00;
      if (dik != 0 && event.type == SDL_KEYDOWN && event.key.repeat == 0)
        for (Device* d : devices_) d->onKeyPressed(dik);
      break;
    }
    case SDL_MOUSEMOTION: {
      // A full-screen picture scaled onto the screen moves in its own pixels;
      // the fractions are kept so that slow movement is not lost.
      double dx = event.motion.xrel, dy = event.motion.yrel;
      int pw = 0, ph = 0;
      RECT shown{};
      SDL_Window* w = SDL_GetWindowFromID(event.motion.windowID);
      if (w != nullptr && PlatformWindowPicture(w, pw, ph, shown)) {
        dx *= double(pw) / double(shown.right - shown.left);
        dy *= double(ph) / double(shown.bottom - shown.top);
      }
      motionRestX_ += dx;
      motionRestY_ += dy;
      const int mx = int(std::trunc(motionRestX_)), my = int(std::trunc(motionRestY_));
      motionRestX_ -= mx;
      motionRestY_ -= my;
      if (mx != 0 || my != 0)
        for (Device* d : devices_) d->onMouseMotion(mx, my);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      for (Device* d : devices_) d->onMouseWheel(notches);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Left, right, middle, then the first side button, as the mouse state orders them.
      int slot = -1;
      switch (event.button.button) {
        case SDL_BUTTON_LEFT: slot = 0; break;
        case SDL_BUTTON_RIGHT: slot = 1; break;
        case SDL_BUTTON_MIDDLE: slot = 2; break;
        case SDL_BUTTON_X1: slot = 3; break;
        default: break;
      }
      if (slot >= 0) mouseButtons_[slot] = event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00;
      break;
    }
    case SDL_JOYDEVICEADDED: ++joysticksAdded_; break;
    case SDL_JOYDEVICEREMOVED:
      for (Device* d : devices_) d->onJoystickRemoved(event.jdevice.which);
      break;
    default: break;
  }
}

}  // namespace platform::dinput
