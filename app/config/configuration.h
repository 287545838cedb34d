// The settings that belong to the PC rather than to a saved game: display choice, the EAX
// flag, six controller mappings and the assignment of mappings to the four ports. Held as the
// image of "drix.cfg".
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "app/config/config_image.h"
#include "app/config/display_choice_store.h"
#include "controls.h"
#include "platform/win32/wintypes.h"

class InputManager;
class JoystickDevice;

// What the configuration keeps of an attached joystick.
struct AttachedJoystick {
  JoystickDevice* device = nullptr;
  std::array<int32_t, 4> guid{};  // instance GUID as four ints
  std::string productName;
  int buttonCount = 0;
  int povCount = 0;
  int axisCount = 0;
};

class Configuration {
 public:
  Configuration();

  // 0 on success; -1 with defaults in place when the file is missing, foreign or short, and
  // -1 with the controller data kept when only the stored display choice is gone.
  int load(const char* path, DisplayChoiceStore& chooser);
  // The same over bytes already read (fewer than 540 is a short file).
  int loadBytes(std::span<const uint8_t> bytes, DisplayChoiceStore& chooser);
  int save(const char* path, DisplayChoiceStore& chooser);

  // Gives the attached joysticks their stored mappings by instance GUID.
  int matchDevices(InputManager& inputManager);
  int matchJoysticks(std::span<const AttachedJoystick> joysticks);

  int setCooperativeLevels(HWND window, InputManager& inputManager);

  int mappingCount() const { return joystickCount_ + kKeyboardSlots; }
  const char* mappingName(int n) const;

  int portMapping(int port) const;
  int setPortMapping(int port, int value);
  int checkPortsUnique() const;

  static const char* keyName(int index);

  MappingWords* mapping(int n);
  int setMapping(const MappingWords& record, int n);
  int removeConflicts(int type, MappingWords& record, int n);
  int undefinedMask(int n) const;
  const char* describeUndefined(int n);

  int keyboardBinding(int n, KeyboardBinding& binding) const;
  int joystickBinding(int n, JoystickBinding& binding) const;

  int useEax() const { return image_.useEax; }
  void setUseEax(int value) { image_.useEax = value; }

  void backup() { backup_ = image_; }
  void restore() { image_ = backup_; }

  static int clearIfEqual(int32_t value, int32_t& binding);

  bool isLoaded() const { return loaded_ != 0; }
  int joystickCount() const { return joystickCount_; }
  const AttachedJoystick* joystick(int index) const;
  const ConfigImage& image() const { return image_; }

 private:
  void imposeDefaults();

  int loaded_ = 0;
  ConfigImage image_;
  ConfigImage working_;
  ConfigImage backup_;
  std::array<AttachedJoystick, kJoystickSlots> joysticks_;
  int joystickCount_ = 0;
  std::array<char, 512> text_{};
};
