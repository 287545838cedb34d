/*
 * Supplies the shaping curves, pulses and short texts the menus show. The interpolators clamp t
 * themselves and all but the linear one pass it through BezierEase, so a caller may run its timer
 * past the end and still land on b. The pulses hold no state and read uiClock alone, so things
 * drawn in the same frame pulse together. The formatters print narrow text first and widen it into
 * the caller's buffer, while FormatSlotResult assembles its line from them in static storage.
 */
#include "ui/easing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ui {

float uiClock = 0.0f;
float uiFrameTime = 0.0f;

namespace {

// The step through unsigned char keeps a byte above 0x7F from being sign-extended into a wrong
// code unit.
char16_t* Widen(const char* text, char16_t* out) {
  std::size_t i = 0;
  for (; text[i] != '\0'; ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  out[i] = u'\0';
  return out;
}

std::size_t Length(const char16_t* text) {
  std::size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

}  // namespace

float BezierEase(float p0, float p1, float p2, float p3, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float s = 1.0f - t;
  return s * s * s * p0 + 3.0f * t * s * s * p1 + 3.0f * t * t * s * p2 + t * t * t * p3;
}

float ClampedLerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
// The ends 0 and 1 pin the result to a and b; the inner two set the speed.
float EaseOutLerp(float a, float b, float t) { return a + (b - a) * BezierEase(0.0f, 0.8f, 0.98f, 1.0f, t); }
float SlideInLerp(float a, float b, float t) { return a + (b - a) * BezierEase(0.0f, 0.89f, 0.99f, 1.0f, t); }
float OvershootLerp(float a, float b, float t) { return a + (b - a) * BezierEase(0.0f, 0.7f, 1.2f, 1.0f, t); }
// A control value above 1 carries the curve past b before it settles: t = 0.5 gives 0.9 + 0.4125 +
// 0.125 = 1.4375.
float PopLerp(float a, float b, float t) { return a + (b - a) * BezierEase(0.0f, 2.4f, 1.1f, 1.0f, t); }

float MenuPulse() { return std::fabs(std::sin(5.0f * uiClock)); }

std::uint32_t MenuPulseGrey() {
  const std::uint32_t g = static_cast<std::uint32_t>(MenuPulse() * 255.0f) & 0xFF;
  return (g << 16) | (g << 8) | g;
}

float ArrowPulse() { return 5.0f * std::sin(8.0f * uiClock); }

char16_t* FormatMoney(std::int32_t n, char16_t* out) {
  char text[kFormatBufferSize];
  if (n < 1000) {
    std::snprintf(text, sizeof text, "$%d", n);
  } else if (n < 1000000) {
    // %03d keeps the zeros inside a group: 1005 becomes "$1.005".
    std::snprintf(text, sizeof text, "$%d.%03d", n / 1000, n % 1000);
  } else {
    std::snprintf(text, sizeof text, "$%d.%03d.%03d", n / 1000000, n / 1000 % 1000, n % 1000);
  }
  return Widen(text, out);
}

char16_t* FormatDate(const DateRecord& date, char16_t* out, bool withYear) {
  char text[kFormatBufferSize];
  if (withYear) {
    std::snprintf(text, sizeof text, "%d/%d/%d", date.word[2], date.word[3], date.word[4]);
  } else {
    std::snprintf(text, sizeof text, "%d/%d", date.word[2], date.word[3]);
  }
  return Widen(text, out);
}

const char16_t* FormatSlotResult(const SlotCharacter& character) {
  static char16_t line[kSlotNameRoom + 1 + kFormatBufferSize];
  static char16_t money[kFormatBufferSize];
  line[0] = u'\0';
  // A length outside the name's room (negative included) gives no line.
  if (character.nameLength < 0 || character.nameLength > kSlotNameRoom) return line;
  std::size_t n = 0;
  // Copied by length, so the stored name needs no terminator.
  for (std::int32_t i = 0; i < character.nameLength; ++i) line[n++] = character.name[i];
  line[n++] = u' ';
  line[n] = u'\0';
  const char16_t* tail = u"";
  if (character.resultState == 0) {
    tail = FormatMoney(character.money, money);
  } else if (character.resultState == 1) {
    tail = u"(Game Lost)";
  } else if (character.resultState == 2) {
    tail = u"(Game Won)";
  }
  for (std::size_t i = 0, m = Length(tail); i < m; ++i) line[n++] = tail[i];
  line[n] = u'\0';
  return line;
}

}  // namespace ui
