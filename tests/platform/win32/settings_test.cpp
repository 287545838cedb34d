/*
 * Sets and unsets the variable behind each platform setting and checks that exactly the text "1"
 * switches it on.
 */
#include "platform/win32/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using platform::Setting;
using platform::SettingOn;

TEST(PlatformSettings, EachSettingIsOnOnlyWhenItsVariableIsOne) {
  struct Case {
    Setting setting;
    const char* variable;
  };
  const Case settings[] = {
      {Setting::Debug, "CM_DEBUG"}, {Setting::Windowed, "CM_WINDOWED"}, {Setting::AutoDialog, "CM_AUTODIALOG"}};
  struct Value {
    const char* text;  // null: unset
    bool on;
  };
  // "11" guards against a test of the first character alone.
  const Value values[] = {{nullptr, false}, {"1", true}, {"0", false}, {"", false}, {"yes", false}, {"11", false}};
  for (const Case& c : settings) {
    const char* saved = std::getenv(c.variable);
    // Copied before setenv, which may invalidate the pointer from getenv.
    const std::string before = saved ? saved : "";
    for (const Value& v : values) {
      if (v.text)
        ::setenv(c.variable, v.text, 1);
      else
        ::unsetenv(c.variable);
      EXPECT_EQ(SettingOn(c.setting), v.on) << c.variable << "=" << (v.text ? v.text : "(unset)");
      // The others are not touched by this one.
      for (const Case& other : settings) {
        // Another setting's variable may be set in the environment of the run; it is then skipped,
        // as its answer is not known here.
        if (other.setting == c.setting || std::getenv(other.variable)) continue;
        EXPECT_FALSE(SettingOn(other.setting)) << other.variable;
      }
    }
    if (saved)
      ::setenv(c.variable, before.c_str(), 1);
    else
      ::unsetenv(c.variable);
  }
}
