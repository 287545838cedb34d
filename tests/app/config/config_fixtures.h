// Fixtures shared by the configuration tests.
#pragma once

#include "app/config/configuration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace config_test {

// Restores any choice unless told to fail; saves a fixed choice.
struct FakeChooser : DisplayChoiceStore {
  // The failure switches may be flipped between calls, since they are read at the moment of the
  // call.
  bool restoreFails = false;
  int restoreCalls = 0;
  DisplayChoice restored;
  // The call is counted and its argument kept before the result is chosen, so a test that makes it
  // fail can still see that it was asked and with what.
  int restoreChoice(const DisplayChoice& choice) override {
    ++restoreCalls;
    restored = choice;
    return restoreFails ? -1 : 0;
  }
  bool saveFails = false;
  // A failure returns before the first assignment and leaves the caller's choice as it was. The
  // values differ from one another where they can, so that a field written to the wrong place in
  // the file shows up.
  int saveChoice(DisplayChoice& choice) override {
    if (saveFails) return -1;
    choice.version = 0x33002;
    choice.adapter = 1;
    choice.mode = 3;
    choice.description = {};
    std::strcpy(choice.description.data(), "Test adapter");
    choice.width = 640;
    choice.height = 480;
    choice.depth = 32;
    choice.flags = 1;
    return 0;
  }
};

// Creates the base folder but not folders named inside `name`, so "no_such_folder/x" yields a path
// whose parent is absent.
inline std::filesystem::path artifact(const std::string& name) {
  const char* dir = std::getenv("CM_TEST_ARTIFACTS");
  std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(p);
  return p / name;
}

// A file that cannot be opened reads as an empty vector, so compare sizes or contents rather than
// rely on an error.
inline std::vector<uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const std::filesystem::path& p, const uint8_t* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Reads little-endian: bytes 02 30 03 00 give 0x33002. The top byte is widened to unsigned first,
// so its shift cannot run into a sign bit. There is no bounds check; offset + 3 must lie inside
// `b`.
inline int32_t word(const std::vector<uint8_t>& b, std::size_t offset) {
  return static_cast<int32_t>(b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | uint32_t{b[offset + 3]} << 24);
}

// A configuration as the user might leave it: both keyboard mappings, a joystick, three ports.
inline ConfigImage userImage() {
  ConfigImage image;
  image.tag = kConfigTag;
  image.display.adapter = 0;
  image.display.mode = 2;
  image.useEax = 1;
  image.slots[0] = kDefaultKeyboardMapping;
  image.slots[1] = kDefaultKeyboardMapping;
  // One key differs between the two keyboard slots, so swapping them would change the encoded
  // bytes.
  image.slots[1][kWordNormal] = kKeyQ;
  for (int s = 2; s < kMappingSlots; ++s) image.slots[s] = kUndefinedMapping;
  image.slots[2] = {0, 11, 22, 33, 44, 0, 1, 2, 3, 4, 6, -1, -1, -1, 0, kMovePov, 8};
  // A port holds slot number plus one, and 0 means unused: here slot 1, slot 2, slot 0 and none.
  image.ports = {2, 3, 1, 0};
  return image;
}

// These are the values a failed load puts in place, not those of a new Configuration, whose slot 0
// is still undefined. Comparing the encoded form covers the display part as well.
inline void expectDefaults(const Configuration& c) {
  ConfigImage want;
  want.ports[0] = kPortKeyboard1;
  want.slots[0] = kDefaultKeyboardMapping;
  for (int s = 1; s < kMappingSlots; ++s) want.slots[s] = kUndefinedMapping;
  EXPECT_EQ(encodeConfigImage(c.image()), encodeConfigImage(want));
  EXPECT_FALSE(c.isLoaded());
  EXPECT_EQ(c.useEax(), 0);
}

}  // namespace config_test

using namespace config_test;
