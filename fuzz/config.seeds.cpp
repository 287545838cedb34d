// Seeds of config: configuration files as the configuration writes them.
#include "app/config/configuration.h"
#include "fuzz/support/seeds.h"

namespace {

struct TwoAdapters : DisplayChoiceStore {
  int restoreChoice(const DisplayChoice& choice) override { return choice.adapter < 2 && choice.mode < 8 ? 0 : -1; }
  int saveChoice(DisplayChoice& choice) override {
    choice.adapter = 1;
    choice.mode = 3;
    choice.width = 800;
    choice.height = 600;
    choice.depth = 32;
    choice.flags = 1;
    return 0;
  }
};

}  // namespace

void fuzz::WriteSeeds(Seeds& seeds) {
  TwoAdapters chooser;
  Configuration config;
  config.loadBytes({}, chooser);  // the defaults
  ConfigImage image = config.image();
  image.tag = kConfigTag;
  chooser.saveChoice(image.display);
  seeds.add("defaults", encodeConfigImage(image));

  // Two ports in use, the second on a joystick slot with an identity, so that matching finds it.
  image.useEax = 1;
  image.ports = {kPortKeyboard1, kPortJoystick1, kPortUnused, kPortUnused};
  image.slots[kKeyboardSlots] = {0, 0x1000, 0x1001, 0x1002, 0x1003, 0, 1, 2, 3, 4, 5, 0, 1, -1, -1, kMoveAxes, 6};
  seeds.add("ports_and_joystick", encodeConfigImage(image));

  const ConfigBytes bytes = encodeConfigImage(image);
  seeds.add("short", std::span<const std::uint8_t>(bytes.data(), kConfigFileBytes / 2));
}
