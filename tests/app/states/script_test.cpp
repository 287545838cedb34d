// The input script's reader: what each step reads as, and every malformed
// line refused with its number.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/win32/input_script.h"

using platform::script::ParseScript;
using platform::script::Step;

TEST(InputScript, StepsReadAsWritten) {
  std::vector<Step> steps;
  std::string error;
  ASSERT_TRUE(ParseScript("# boot\n\nwait 2500\r\nkey Return\ndown Left\nup left\nkey ESC\nshot boot_legal-1\nclose\n",
                          steps, error))
      << error;
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].kind, Step::kWait);
  EXPECT_EQ(steps[0].milliseconds, 2500u);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].kind, Step::kKey);
  EXPECT_EQ(steps[1].scancode, SDL_SCANCODE_RETURN);
  EXPECT_EQ(steps[2].kind, Step::kDown);
  EXPECT_EQ(steps[2].scancode, SDL_SCANCODE_LEFT);
  EXPECT_EQ(steps[3].kind, Step::kUp);
  EXPECT_EQ(steps[3].scancode, SDL_SCANCODE_LEFT) << "key names in any case";
  EXPECT_EQ(steps[4].scancode, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(steps[5].kind, Step::kShot);
  EXPECT_EQ(steps[5].name, "boot_legal-1");
  EXPECT_EQ(steps[6].kind, Step::kClose);
}

TEST(InputScript, KeyNamesWithSpacesAreTheRestOfTheLineOrQuoted) {
  struct Case {
    const char* script;
    int scancode;
  };
  const Case cases[] = {
      {"key Right Ctrl\n", SDL_SCANCODE_RCTRL},
      {"down   left   shift \t\n", SDL_SCANCODE_LSHIFT},
      {"up \"Keypad Enter\"\n", SDL_SCANCODE_KP_ENTER},
      {"key \"Z\"  \n", SDL_SCANCODE_Z},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps;
    std::string error;
    ASSERT_TRUE(ParseScript(c.script, steps, error)) << c.script << " -> " << error;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].scancode, c.scancode) << c.script;
  }
}

TEST(InputScript, MalformedLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"jump 10\n", "line 1:"},
      {"wait\n", "line 1:"},
      {"wait 10\nwait -5\n", "line 2:"},
      {"wait 1.5\n", "line 1:"},
      {"wait 99999999999\n", "line 1:"},
      {"wait 10 20\n", "line 1:"},
      {"key\n", "line 1:"},
      {"\n\nkey Banana\n", "line 3:"},
      {"key Right Banana\n", "line 1:"},
      {"key \"Right Ctrl\n", "line 1:"},
      {"key \"Z\" Z\n", "line 1:"},
      {"key \"\"\n", "line 1:"},
      {"down\n", "line 1:"},
      {"shot\n", "line 1:"},
      {"shot ../escape\n", "line 1:"},
      {"shot a/b\n", "line 1:"},
      {"close now\n", "line 1:"},
  };
  for (const Case& c : cases) {
    std::vector<Step> steps(1);
    std::string error;
    EXPECT_FALSE(ParseScript(c.script, steps, error)) << c.script;
    EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.script << " -> " << error;
    EXPECT_TRUE(steps.empty()) << c.script;
  }
}
