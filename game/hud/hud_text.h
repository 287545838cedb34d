// Numbers and short captions of the heads-up display as UTF-16 texts.
#pragma once

#include <cstdint>

namespace ui {

// Room of a formatted HUD text, terminator included.
inline constexpr int kHudTextRoom = 24;

struct HudText {
  char16_t units[kHudTextRoom] = {};
};

// printf-style, widened from ASCII; cut to the room.
HudText FormatHud(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace ui
