// Loads random "drix.cfg" contents (540 bytes and shorter), checks that what
// was loaded, written again, loads the same, and then exercises everything the
// set-up dialogs and the ports do with a loaded configuration.
#include <cstddef>
#include <cstdint>
#include <span>

#include "app/config/configuration.h"
#include "fuzz/support/check.h"

namespace {

struct FuzzChooser : DisplayChoiceStore {
  int restoreChoice(const DisplayChoice& choice) override {
    // Restores only what a machine with two adapters of eight modes has.
    return choice.adapter >= 0 && choice.adapter < 2 && choice.mode >= 0 && choice.mode < 8 ? 0 : -1;
  }
  int saveChoice(DisplayChoice&) override { return -1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kConfigFileBytes + 4) return 0;
  FuzzChooser chooser;
  Configuration config;
  const int loaded = config.loadBytes(std::span<const uint8_t>(data, size), chooser);

  // What the file gives, written as a save writes it, reads back the same.
  ConfigImage written = config.image();
  written.tag = kConfigTag;
  const ConfigBytes bytes = encodeConfigImage(written);
  Configuration again;
  const int reloaded = again.loadBytes(bytes, chooser);
  fuzz::Check(encodeConfigImage(again.image()) == bytes, "a configuration written again loads differently");
  fuzz::Check(reloaded == 0 || loaded != 0, "a configuration that loaded fails to load once written again");

  // Joysticks whose identities come from the stored slots, so that matching finds some.
  AttachedJoystick sticks[kJoystickSlots];
  const ConfigImage& image = config.image();
  for (int i = 0; i < kJoystickSlots; ++i) {
    const MappingWords& slot = image.slots[kKeyboardSlots + (i + 1) % kJoystickSlots];
    for (int k = 0; k < 4; ++k) sticks[i].guid[k] = slot[kWordGuid + k];
    sticks[i].productName = "Pad";
    sticks[i].buttonCount = 12;
    sticks[i].povCount = 1;
    sticks[i].axisCount = 2;
  }
  const size_t attached = size % (kJoystickSlots + 1);
  config.matchJoysticks(std::span<const AttachedJoystick>(sticks, attached));

  for (int n = -1; n <= kMappingSlots; ++n) {
    config.undefinedMask(n);
    config.describeUndefined(n);
    config.mappingName(n);
    KeyboardBinding kb;
    config.keyboardBinding(n, kb);
    JoystickBinding jb;
    config.joystickBinding(n, jb);
    if (MappingWords* m = config.mapping(n)) {
      MappingWords record = *m;
      for (int type = -1; type <= 8; ++type) config.removeConflicts(type, record, n);
      config.setMapping(record, n);
    }
  }
  for (int port = -1; port <= kPortCount; ++port) config.portMapping(port);
  config.checkPortsUnique();
  for (int32_t word : image.slots[0]) Configuration::keyName(word);
  encodeConfigImage(config.image());
  return 0;
}
