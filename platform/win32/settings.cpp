/*
 * Looks up the environment variable behind each setting, with the enum's value as index into a
 * table of names.
 */
#include "platform/win32/settings.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool SettingOn(Setting setting) {
  // Must stay in the enumerators' order, as the cast value is the index.
  static constexpr const char* kNames[] = {"CM_DEBUG", "CM_WINDOWED", "CM_AUTODIALOG"};
  const char* v = std::getenv(kNames[static_cast<int>(setting)]);
  return v && std::strcmp(v, "1") == 0;
}

std::string SettingText(TextSetting setting) {
  static constexpr const char* kNames[] = {"CM_INPUT_SCRIPT", "CM_CAPTURE_DIR", "CM_FIXED_FRAME_MS"};
  const char* v = std::getenv(kNames[static_cast<int>(setting)]);
  return v ? std::string(v) : std::string();
}

}  // namespace platform
