// The easing curves behind every pop, slide and fade of the menus, the
// pulsing values of selected things (all from the UI clock), and the texts
// of money, dates and save-slot lines.
#pragma once

#include <cstdint>
#include <string>

namespace ui {

// Seconds, advanced once a frame by the front end and by the in-game menu;
// uiFrameTime is that frame's step, which animations step by.
extern float uiClock;
extern float uiFrameTime;

float BezierEase(float p0, float p1, float p2, float p3, float t);
float ClampedLerp(float a, float b, float t);
float EaseOutLerp(float a, float b, float t);
float SlideInLerp(float a, float b, float t);
float OvershootLerp(float a, float b, float t);
float PopLerp(float a, float b, float t);

float MenuPulse();
std::uint32_t MenuPulseGrey();
float ArrowPulse();

// Writes into out (terminated); returns out.
char16_t* FormatMoney(std::int32_t amount, char16_t* out);

// The career calendar's date: five 32-bit words, of which the third, fourth
// and fifth are written.
struct DateRecord {
  std::int32_t word[5];
};
char16_t* FormatDate(const DateRecord& date, char16_t* out, bool withYear);

// A saved character as the slot lines show it.
inline constexpr std::int32_t kSlotNameRoom = 127;
struct SlotCharacter {
  std::int32_t nameLength;
  char16_t name[kSlotNameRoom];
  std::int32_t money;
  std::int32_t resultState;  // 0 playing, 1 lost, 2 won
};
// The slot line, in a shared buffer valid until the next call.
const char16_t* FormatSlotResult(const SlotCharacter& character);

// Room a FormatMoney or FormatDate buffer needs.
inline constexpr std::size_t kFormatBufferSize = 40;

}  // namespace ui
