// Which port drives a single-player menu: the port that last gave input, held for half a
// second after its last input.
#pragma once

#include <array>
#include <cstdint>

#include "controls.h"
#include "port_selector.h"

class PlayerControls;
class InputMapper;
class PortInputs;

class ActivePortSelector final : public PortSelector {
 public:
  explicit ActivePortSelector(PortInputs* portInputs = nullptr) : inputs_(portInputs) {}
  // Changes the source alone: the held port, the timer and the disabled flags stay as they were,
  // and reset is what clears them.
  void bind(PortInputs* portInputs) { inputs_ = portInputs; }

  void reset();
  int findActive() override;
  void update(float seconds);

  static bool hasInput(const PlayerControls* controls);
  const InputMapper* portInput(int port) const;
  const PlayerControls* portControls(int port) const override;

  int disablePort(int port) override;
  int enablePort(int port) override;
  bool isDisabled(int port) const override;
  bool isDisconnectedDisabled(int port) const override;
  bool isConnected(int port) const override { return connected(port); }
  bool isKeyboard(int port) const override;
  int connectedCount() const override;
  static constexpr int portCount() { return kPortCount; }

  // The port last claimed, without checking that it is still connected; findActive does that.
  int activePort() const override { return active_; }
  float timer() const { return timer_; }

  static constexpr float kHoldSeconds = 0.5f;

 private:
  bool connected(int port) const;

  // Not owned; null makes connected return false for any port.
  PortInputs* inputs_ = nullptr;
  int active_ = -1;
  // Seconds left of the hold; below zero the next update without input releases the port.
  float timer_ = -1.0f;
  // 1 keeps findActive from claiming the port.
  std::array<uint8_t, kPortCount> disabled_{};
};
