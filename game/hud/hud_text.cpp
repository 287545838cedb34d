#include "game/hud/hud_text.h"

#include <cstdarg>
#include <cstdio>

namespace ui {

HudText FormatHud(const char* format, ...) {
  char narrow[kHudTextRoom] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(narrow, sizeof narrow, format, args);
  va_end(args);
  HudText out;
  for (int i = 0; i < kHudTextRoom && narrow[i] != 0; ++i) out.units[i] = static_cast<char16_t>(narrow[i]);
  return out;
}

}  // namespace ui
