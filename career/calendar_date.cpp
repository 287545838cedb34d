/*
 * Keeps a date as a 64-bit tick count in two words, with day, month and year stored beside it.
 * today() and advanceDays() set both forms together through the Win32 time calls. writeTo() and
 * readFrom() handle the five fields in the same order, 20 bytes in all. readFrom() checks nothing,
 * so a loaded date needs isValid() before use.
 */
#include "career/calendar_date.h"

#include <cstdint>

#include "le_bytes.h"
#include "platform/win32/winbase.h"

namespace {

bool toDate(std::uint64_t ticks, SYSTEMTIME* st) {
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  return FileTimeToSystemTime(&ft, st) != 0;
}

}  // namespace

CalendarDate CalendarDate::today() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft{0, 0};
  SystemTimeToFileTime(&st, &ft);
  CalendarDate d;
  d.low = ft.dwLowDateTime;
  d.high = ft.dwHighDateTime;
  d.day = st.wDay;
  d.month = st.wMonth;
  d.year = st.wYear;
  return d;
}

int CalendarDate::advanceDays(int n) {
  // Counted in signed 64 bits with overflow checks: wrapping arithmetic would
  // turn a day count beyond the calendar into some other, valid, date.
  std::int64_t step = 0, sum = 0;
  // The first test keeps the cast of ticks() from turning negative; the last catches a negative n
  // that reaches back before tick 0.
  if (ticks() > static_cast<std::uint64_t>(INT64_MAX) ||
      __builtin_mul_overflow(static_cast<std::int64_t>(n), static_cast<std::int64_t>(kTicksPerDay), &step) ||
      __builtin_add_overflow(static_cast<std::int64_t>(ticks()), step, &sum) || sum < 0)
    return -1;
  const auto t = static_cast<std::uint64_t>(sum);
  SYSTEMTIME st;
  // Converted before any field is written, so a failure leaves the date unchanged.
  if (!toDate(t, &st)) return -1;
  low = static_cast<std::uint32_t>(t);
  high = static_cast<std::uint32_t>(t >> 32);
  day = st.wDay;
  month = st.wMonth;
  year = st.wYear;
  return 0;
}

bool CalendarDate::isValid() const {
  SYSTEMTIME st;
  return toDate(ticks(), &st) && day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

void CalendarDate::writeTo(ByteWriter& out) const {
  out.u32(low);
  out.u32(high);
  out.i32(day);
  out.i32(month);
  out.i32(year);
}

void CalendarDate::readFrom(ByteReader& in) {
  low = in.u32();
  high = in.u32();
  day = in.i32();
  month = in.i32();
  year = in.i32();
}
