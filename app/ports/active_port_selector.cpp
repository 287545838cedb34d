/*
 * Picks the one port that steers a shared menu and keeps it until it falls idle, is disabled or is
 * disconnected. findActive claims the port and starts the timer, update runs the timer down and
 * lets the port go, and both read the controls through the bound PortInputs; without one, no port
 * counts as connected.
 */
#include "app/ports/active_port_selector.h"

#include "app/ports/port_inputs.h"
#include "game/sim/input_mapper.h"

namespace {

bool validPort(int port) { return port >= 0 && port < kPortCount; }

}  // namespace

void ActivePortSelector::reset() {
  active_ = -1;
  timer_ = -1.0f;
  disabled_.fill(0);
}

bool ActivePortSelector::connected(int port) const { return inputs_ && inputs_->isConnected(port); }

bool ActivePortSelector::hasInput(const PlayerControls* c) {
  return c && (c->moveX() || c->moveY() || c->normalShot() || c->lobShot() || c->curve() || c->spin() || c->special());
}

const InputMapper* ActivePortSelector::portInput(int port) const { return inputs_ ? inputs_->mapper(port) : nullptr; }

const PlayerControls* ActivePortSelector::portControls(int port) const { return portInput(port); }

int ActivePortSelector::findActive() {
  if (active_ >= 0) {
    if (connected(active_)) return active_;
    active_ = -1;
  }
  // Ports are tried from 0 up, so the lowest one wins when several give input in the same frame.
  for (int p = 0; p < kPortCount; ++p) {
    if (!disabled_[p] && connected(p) && hasInput(portInput(p))) {
      active_ = p;
      timer_ = kHoldSeconds;
      return p;
    }
  }
  return -1;
}

void ActivePortSelector::update(float seconds) {
  if (active_ < 0) return;
  if (hasInput(portInput(active_))) timer_ = kHoldSeconds;
  // The port is let go one call after the timer drops below zero: idle steps of 0.25 s take it
  // from 0.5 to 0.25, 0 and -0.25, and the fourth call clears active_.
  if (timer_ >= 0.0f)
    timer_ -= seconds;
  else
    active_ = -1;
}

int ActivePortSelector::disablePort(int port) {
  if (!validPort(port)) return -1;
  disabled_[port] = 1;
  if (active_ == port) active_ = -1;
  return 0;
}

int ActivePortSelector::enablePort(int port) {
  if (!validPort(port)) return -1;
  disabled_[port] = 0;
  return 0;
}

bool ActivePortSelector::isDisabled(int port) const { return validPort(port) && disabled_[port]; }

bool ActivePortSelector::isDisconnectedDisabled(int port) const { return isDisabled(port) && !connected(port); }

int ActivePortSelector::connectedCount() const { return inputs_ ? inputs_->connectedCount() : 0; }

bool ActivePortSelector::isKeyboard(int port) const {
  // isJoystick is false for an unbound port too, so isBound has to be asked as well.
  return inputs_ && inputs_->isBound(port) && !inputs_->isJoystick(port);
}
