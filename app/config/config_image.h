// The 540-byte image of "drix.cfg" and its byte-exact form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "controls.h"

// The display adapter and video mode as the chooser stored them (108 bytes in the file).
struct DisplayChoice {
  int32_t version = 0;  // engine version stamp
  int32_t adapter = 0;
  int32_t mode = 0;
  std::array<char, 80> description{};
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  int32_t flags = 0;  // bit 0: full screen
};

struct ConfigImage {
  std::array<char, 4> tag{};
  DisplayChoice display;
  int32_t useEax = 0;
  std::array<MappingWords, kMappingSlots> slots{};
  std::array<int32_t, kPortCount> ports{};
};

inline constexpr std::size_t kConfigFileBytes = 540;
inline constexpr std::size_t kConfigDisplayOffset = 4;
inline constexpr std::size_t kConfigEaxOffset = 112;
inline constexpr std::size_t kConfigSlotsOffset = 116;
inline constexpr std::size_t kConfigPortsOffset = 524;
inline constexpr std::array<char, 4> kConfigTag = {'D', 'R', 'I', 'X'};

using ConfigBytes = std::array<uint8_t, kConfigFileBytes>;

ConfigBytes encodeConfigImage(const ConfigImage& image);
ConfigImage decodeConfigImage(std::span<const uint8_t, kConfigFileBytes> bytes);

// Replaces every value a file may hold but the program cannot use by "undefined": key
// indexes outside 0..105, buttons outside 0..31, axes outside 0..7 and POVs outside 0..3
// become -1, a joystick movement kind other than 0, 2 or 4 becomes 0 (none), a port value
// outside 0..6 becomes 0 (not used).
void sanitizeConfigImage(ConfigImage& image);
