// The program's feature switches: fixed when it is built and never changed
// while it runs. The ones not named here serve nothing this program does.
#pragma once

#include <array>
#include <cstdint>

enum BuildSwitch : int {
  kSwitchIntro = 0,           // a match opens with the intro camera
  kSwitchStadiumShadows = 1,  // the venue's shadow projectors render
  kSwitchObjectShadows = 2,   // players and props cast projected shadows
  kSwitchBallTrail = 4,
  kSwitchMusic = 5,
  kSwitchPackedAnimations = 9,
};

inline constexpr int kBuildSwitchCount = 20;
inline constexpr std::array<std::uint8_t, kBuildSwitchCount> kBuildSwitches = {1, 1, 1, 0, 1, 1, 0, 0, 0, 1};

constexpr bool BuildSwitchOn(int index) {
  return index >= 0 && index < kBuildSwitchCount && kBuildSwitches[static_cast<std::size_t>(index)] != 0;
}
