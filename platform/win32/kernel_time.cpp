// Time: the monotonic clock since the machine started, and the virtual clock
// that tests put in its place.
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/winbase.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace {

using Steady = std::chrono::steady_clock;

bool g_virtual = false;
win32test::VirtualClock g_clock;

// Time since the machine started, as on Windows: the game seeds its random
// numbers from timeGetTime, so a clock that began with the process would give
// nearly the same seed on every run.
long long nanosSinceBoot() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

// Days from 1970-01-01 for a proleptic Gregorian date, and back.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // thus belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years too: year -1 lands in era -1, where plain division would give 0
  // and a negative year of era.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: 1 March gives 0, 1 April 31 and 1 January 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the era is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}
void civilFromDays(long long z, long long* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: 146096 becomes 145999 and gives year 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0, so day 306 gives 10, January. The month must be stored before
  // the year, which reads it to move January and February back into their calendar year.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

// std::tm counts years from 1900 and months from 0, SYSTEMTIME from 0 and 1; weekdays start at
// Sunday = 0 in both.
void fillSystemTime(const std::tm& tm, long ms, LPSYSTEMTIME out) {
  out->wYear = static_cast<WORD>(tm.tm_year + 1900);
  out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  out->wDay = static_cast<WORD>(tm.tm_mday);
  out->wHour = static_cast<WORD>(tm.tm_hour);
  out->wMinute = static_cast<WORD>(tm.tm_min);
  out->wSecond = static_cast<WORD>(tm.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ms);
}

// 100 ns ticks between 1601-01-01 and 1970-01-01.
const long long kFileTimeEpoch = 116444736000000000LL;

}  // namespace

namespace win32test {
void UseVirtualClock(const VirtualClock& start) {
  g_clock = start;
  g_virtual = true;
}
// Leaves g_clock's values in place; only the switch back to real time happens here.
void ReleaseVirtualClock() { g_virtual = false; }
bool VirtualClockEngaged() { return g_virtual; }
// Handed out by reference, so a test can change single fields while the clock is in use.
VirtualClock& Clock() { return g_clock; }
void AdvanceVirtualClock(DWORD milliseconds) {
  g_clock.milliseconds += milliseconds;
  // Multiplied before dividing to keep sub-millisecond frequencies exact: 2 ms at 1500 ticks per
  // second add 3. Each call drops its own remainder, so two steps of 1 ms add only 2.
  g_clock.counter += static_cast<LONGLONG>(milliseconds) * g_clock.frequency / 1000;
}
}  // namespace win32test

DWORD WINAPI timeGetTime() {
  if (g_virtual) return g_clock.milliseconds;
  // Keeps the low 32 bits, so the value wraps to 0 about every 49.7 days; elapsed time should be
  // taken by unsigned subtraction.
  return static_cast<DWORD>(static_cast<unsigned long long>(nanosSinceBoot() / 1000000));
}

DWORD WINAPI GetTickCount() { return timeGetTime(); }

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  if (g_virtual) {
    // Lets a test play a machine without a performance counter; QueryPerformanceCounter then fails
    // as well and leaves its output untouched.
    if (!g_clock.hasCounter) {
      frequency->QuadPart = 0;
      return FALSE;
    }
    frequency->QuadPart = g_clock.frequency;
    return TRUE;
  }
  // One tick is a nanosecond; this has to match the unit that QueryPerformanceCounter returns.
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  if (g_virtual) {
    if (!g_clock.hasCounter) return FALSE;
    count->QuadPart = g_clock.counter;
    return TRUE;
  }
  count->QuadPart = nanosSinceBoot();
  return TRUE;
}

void WINAPI Sleep(DWORD milliseconds) {
  if (g_virtual) {
    // Returns at once with time moved on, so a loop that waits by sleeping still makes progress
    // under the virtual clock.
    win32test::AdvanceVirtualClock(milliseconds);
    return;
  }
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

UINT WINAPI timeBeginPeriod(UINT) { return TIMERR_NOERROR; }
UINT WINAPI timeEndPeriod(UINT) { return TIMERR_NOERROR; }

// Reads the real wall clock even while the virtual clock is engaged, as does GetSystemTime.
void WINAPI GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  fillSystemTime(tm, ts.tv_nsec / 1000000, time);
}

void WINAPI GetSystemTime(LPSYSTEMTIME time) {
  if (!time) return;
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::gmtime_r(&ts.tv_sec, &tm);
  fillSystemTime(tm, ts.tv_nsec / 1000000, time);
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned y = st->wYear, m = st->wMonth, d = st->wDay;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // A month outside 1 to 12 gets 0 days, which keeps the table index in range; February 1900 gets
  // 28, February 2000 gets 29.
  unsigned monthDays = (m >= 1 && m <= 12) ? kDays[m - 1] + (m == 2 && leap) : 0;
  // The lower bound keeps ticks from going negative, as FILETIME starts in 1601. wDayOfWeek is
  // neither checked nor used.
  if (y < 1601 || y > 30827 || m < 1 || m > 12 || d < 1 || d > monthDays || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long long days = daysFromCivil(y, m, d);
  long long seconds = days * 86400 + st->wHour * 3600LL + st->wMinute * 60LL + st->wSecond;
  // For 1601-01-01 the day count is -134774, whose ticks cancel kFileTimeEpoch exactly and leave
  // 0.
  long long ticks = kFileTimeEpoch + seconds * 10000000LL + st->wMilliseconds * 10000LL;
  ft->dwLowDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks));
  ft->dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(ticks) >> 32);
  return TRUE;
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  unsigned long long ticks = (static_cast<unsigned long long>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
  // With the top bit set the value would turn negative in the signed arithmetic below.
  if (ticks >= 0x8000000000000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  long long rel = static_cast<long long>(ticks) - kFileTimeEpoch;
  // Rounds down so that the remainder is never negative: one tick before 1970 gives second -1 and
  // rest 9999999, where plain division would give 0 and -1.
  long long seconds = rel >= 0 ? rel / 10000000LL : -((-rel + 9999999LL) / 10000000LL);
  long long rest = rel - seconds * 10000000LL;
  // The same rounding for days: second -1 falls on day -1 with secOfDay 86399, which is 23:59:59.
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long secOfDay = seconds - days * 86400;
  long long y;
  unsigned m, d;
  civilFromDays(days, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // The added 7 offsets the negative remainder of days before 1970: day -1 gives (-1 + 7 + 4) % 7
  // = 3, a Wednesday.
  st->wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  st->wHour = static_cast<WORD>(secOfDay / 3600);
  st->wMinute = static_cast<WORD>(secOfDay / 60 % 60);
  st->wSecond = static_cast<WORD>(secOfDay % 60);
  // Ticks below a millisecond are dropped, so a round trip through SystemTimeToFileTime can return
  // a slightly smaller value.
  st->wMilliseconds = static_cast<WORD>(rest / 10000);
  return TRUE;
}
