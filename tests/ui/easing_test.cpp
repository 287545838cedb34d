/*
 * Checks the easing curves, the menu's clock-driven pulses and the money, date and slot-result
 * formatters against tables of inputs and expected values. The curves take t as an argument, while
 * the pulses read the shared ui::uiClock, which their test sets for each row and puts back to zero
 * at the end. The formatters return UTF-16 text, which Narrow turns into a std::string so that
 * gtest can compare it and print it on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/easing.h"

namespace {

// Reads up to the terminating zero, so the text must have one. A unit of 128 or more becomes '?',
// which makes an unexpected character show up as a mismatch instead of being cut down to some
// other letter.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s != u'\0'; ++s) out.push_back(*s < 128 ? char(*s) : '?');
  return out;
}

TEST(Easing, CurvesStartAtTheFirstValueEndAtTheSecondAndClampT) {
  EXPECT_FLOAT_EQ(ui::BezierEase(0.3f, 5, -2, 0.9f, -1.0f), 0.3f);
  EXPECT_FLOAT_EQ(ui::BezierEase(0.3f, 5, -2, 0.9f, 2.0f), 0.9f);
  // At t = 0.5 the cubic weights are 1/8, 3/8, 3/8, 1/8, so the sum is 0 + 0.375 + 0.75 + 0.375 =
  // 1.5.
  EXPECT_FLOAT_EQ(ui::BezierEase(0, 1, 2, 3, 0.5f), 1.5f);  // a straight line of control values
  // Each row runs from 2 to 4. A value above 4 with t inside the range, such as 4.8815, is the
  // curve overshooting its target, while t = 7 or -3 must land on an end value.
  const struct {
    const char* name;
    float (*f)(float, float, float);
    float t, value;
  } cases[] = {
      {"ClampedLerp", ui::ClampedLerp, 0.25f, 2.5f},
      {"ClampedLerp", ui::ClampedLerp, 7.0f, 4.0f},
      {"EaseOutLerp", ui::EaseOutLerp, 0.5f, 3.585f},
      {"SlideInLerp", ui::SlideInLerp, 0.5f, 3.66f},
      {"OvershootLerp", ui::OvershootLerp, 0.85f, 4.0889f},
      {"PopLerp", ui::PopLerp, 0.47f, 4.8815f},
      {"PopLerp", ui::PopLerp, 1.5f, 4.0f},
      {"EaseOutLerp", ui::EaseOutLerp, -3.0f, 2.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.f(2.0f, 4.0f, c.t), c.value, 1e-3f) << c.name << " at " << c.t;
}

TEST(Easing, PopRisesAboveItsTargetAndComesBack) {
  EXPECT_NEAR(ui::PopLerp(0.43f, 0.6f, 1.0f / 3.0f), 0.659f, 1e-3f);
  for (float t = 0.2f; t < 0.99f; t += 0.01f) EXPECT_GT(ui::PopLerp(0.43f, 0.6f, t), 0.6f) << t;
  // Together with the loop above, this places the first crossing of the target between t = 0.18
  // and t = 0.2.
  EXPECT_LT(ui::PopLerp(0.43f, 0.6f, 0.18f), 0.6f);
  EXPECT_FLOAT_EQ(ui::PopLerp(0.43f, 0.6f, 1.0f), 0.6f);
  EXPECT_FLOAT_EQ(ui::PopLerp(0.43f, 0.6f, 3.0f), 0.6f);
}

TEST(Easing, PulsesFollowTheUiClock) {
  const struct {
    // The pulse has no sign: sin(-0.5) is -0.479 and the row expects 0.479. The arrow keeps its
    // sign and follows 5 * sin(8t), so -0.1 gives -5 * 0.717.
    float clock, pulse;
    std::uint32_t grey;
    float arrow;
  } cases[] = {
      {0.0f, 0.0f, 0x000000, 0.0f},
      {0.31415927f, 1.0f, 0xFEFEFE, 5.0f * 0.58778524f},  // sin(5t) = 1 by the float clock
      {-0.1f, 0.47942554f, 0x7A7A7A, -5.0f * 0.71735609f},
  };
  for (const auto& c : cases) {
    ui::uiClock = c.clock;
    EXPECT_NEAR(ui::MenuPulse(), c.pulse, 1e-4f) << c.clock;
    // One step of tolerance allows for rounding when the pulse is scaled to a byte; 0.4794 of 255
    // is about 122, or 0x7A.
    EXPECT_NEAR(int(ui::MenuPulseGrey() & 0xFF), int(c.grey & 0xFF), 1) << c.clock;
    EXPECT_EQ(ui::MenuPulseGrey() >> 24, 0u);
    EXPECT_EQ((ui::MenuPulseGrey() >> 16) & 0xFF, ui::MenuPulseGrey() & 0xFF);
    EXPECT_NEAR(ui::ArrowPulse(), c.arrow, 1e-3f) << c.clock;
  }
  // The clock is a global that outlives this test, so it goes back to zero for the tests that
  // follow.
  ui::uiClock = 0.0f;
}

TEST(Formats, MoneyGroupsThreeDigitsWithDots) {
  // At most two dots are put in, so 2000000005 keeps four digits in front, and a negative amount
  // gets no dots.
  const struct {
    std::int32_t amount;
    const char* text;
  } cases[] = {
      {5, "$5"},
      {0, "$0"},
      {-1500, "$-1500"},
      {999, "$999"},
      {1000, "$1.000"},
      {1500, "$1.500"},
      {999999, "$999.999"},
      {1000000, "$1.000.000"},
      {2345678, "$2.345.678"},
      {2000000005, "$2000.000.005"},
  };
  char16_t buffer[ui::kFormatBufferSize];
  for (const auto& c : cases) EXPECT_EQ(Narrow(ui::FormatMoney(c.amount, buffer)), c.text) << c.amount;
}

TEST(Formats, DatesWithAndWithoutTheYear) {
  char16_t buffer[ui::kFormatBufferSize];
  // The first two values, 99 and 98, must not turn up in the text; day, month and year are the
  // last three.
  const ui::DateRecord date{{99, 98, 14, 3, 2004}};
  EXPECT_EQ(Narrow(ui::FormatDate(date, buffer, true)), "14/3/2004");
  EXPECT_EQ(Narrow(ui::FormatDate(date, buffer, false)), "14/3");
}

TEST(Formats, SlotResultLines) {
  auto character = [](std::int32_t length, std::int32_t money, std::int32_t state) {
    ui::SlotCharacter c{};
    const char16_t name[] = u"Ada Lee";
    for (int i = 0; i < 7; ++i) c.name[i] = name[i];
    // The rest of the name is filled with 'z' and no terminator, so only nameLength can end the
    // name. A length of 127 therefore shows 120 z's, and 128 gives an empty line.
    for (int i = 7; i < ui::kSlotNameRoom; ++i) c.name[i] = u'z';
    c.nameLength = length;
    c.money = money;
    c.resultState = state;
    return c;
  };
  const struct {
    std::int32_t length, money, state;
    std::string line;
  } cases[] = {
      {7, 12500, 0, "Ada Lee $12.500"},
      {7, 0, 1, "Ada Lee (Game Lost)"},
      {3, 0, 2, "Ada (Game Won)"},
      {7, 0, 9, "Ada Lee "},
      {0, 5, 0, " $5"},
      {127, 5, 1, "Ada Lee" + std::string(120, 'z') + " (Game Lost)"},
      {128, 5, 0, ""},
      {-4, 5, 0, ""},  // a negative length is no name to copy
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Narrow(ui::FormatSlotResult(character(c.length, c.money, c.state))), c.line) << c.length;
  }
}

}  // namespace
