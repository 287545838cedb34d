/*
 * Exercises date arithmetic on the platform's 64-bit tick counts, the option records with their
 * limits and their loads from in-memory files, and the lookups of the stadium table. Several
 * refusals are checked twice, by the return value and by the object still holding its earlier
 * value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "career/calendar_date.h"
#include "career/option_records.h"
#include "game/scene/stadium_table.h"
#include "platform/win32/winbase.h"
#include "tests/support/memory_storage.h"

using test_support::MemoryStorage;

namespace {

// The zero after the month is the day of the week, which the conversion ignores. Noon is fixed so
// that a date moved by whole days compares equal to a freshly built one.
CalendarDate Date(int y, int m, int d) {
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(m), 0, static_cast<WORD>(d), 12, 0, 0, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  return CalendarDate{ft.dwLowDateTime, ft.dwHighDateTime, d, m, y};
}

TEST(CalendarDates, AdvanceByWholeDaysAcrossMonthsAndLeapYears) {
  // Start date, days to add, expected date. 1900 is no leap year because a century must divide by
  // 400, so 28 February leads to 1 March, while 2000 has a 29th.
  const struct {
    int y, m, d, days, ey, em, ed;
  } cases[] = {
      {2004, 1, 31, 1, 2004, 2, 1},  {2004, 2, 28, 1, 2004, 2, 29}, {2003, 2, 28, 1, 2003, 3, 1},
      {1900, 2, 28, 1, 1900, 3, 1},  {2000, 2, 28, 1, 2000, 2, 29}, {2004, 12, 31, 1, 2005, 1, 1},
      {2004, 3, 1, -1, 2004, 2, 29}, {2004, 1, 1, 366, 2005, 1, 1}, {1601, 1, 1, 0, 1601, 1, 1},
  };
  for (const auto& c : cases) {
    CalendarDate d = Date(c.y, c.m, c.d);
    ASSERT_EQ(d.advanceDays(c.days), 0);
    EXPECT_EQ(d, Date(c.ey, c.em, c.ed)) << c.y << "-" << c.m << "-" << c.d << " + " << c.days;
  }
  // Zero days recomputes the fields from the count.
  CalendarDate wrong = Date(2010, 6, 15);
  wrong.day = 3;
  wrong.month = 11;
  ASSERT_EQ(wrong.advanceDays(0), 0);
  EXPECT_EQ(wrong, Date(2010, 6, 15));
  // A count that no longer converts is refused.
  CalendarDate top{0, 0x80000000u, 1, 1, 2000};  // 2^63
  EXPECT_FALSE(top.isValid());
  CalendarDate before = Date(2010, 6, 15);
  // This leaves at most 2^32 ticks, about seven minutes, below 2^63, so one more day of
  // 864,000,000,000 ticks must cross the limit.
  before.high = 0x7FFFFFFF;
  const CalendarDate kept = before;
  EXPECT_EQ(before.advanceDays(1), -1);
  EXPECT_EQ(before, kept);
  // So is a day count whose ticks would wrap around to some other date.
  for (int days : {INT_MAX, INT_MIN, 21350000, -1000000}) {
    CalendarDate d = Date(2003, 6, 1);
    const CalendarDate same = d;
    EXPECT_EQ(d.advanceDays(days), -1) << days;
    EXPECT_EQ(d, same) << days;
  }
  EXPECT_TRUE(CalendarDate::today().isValid());
}

TEST(OptionRecords, StadiumLocksControlsAndVolumesKeepTheirRules) {
  StadiumLocks locks;
  for (int s = 0; s < 32; ++s) EXPECT_EQ(locks.isLocked(s), s >= 20 && s <= 23) << s;
  EXPECT_FALSE(locks.isLocked(32));
  EXPECT_EQ(locks.unlock(32), -1);
  EXPECT_EQ(locks.unlock(22), 0);

  MemoryStorage storage;
  ASSERT_EQ(storage.createFolder('M', "Settings", 0), 0);
  ASSERT_EQ(locks.save(storage), 0);
  StadiumLocks again;
  ASSERT_EQ(again.load(storage), 0);
  EXPECT_TRUE(again.isLocked(20) && again.isLocked(21) && !again.isLocked(22) && again.isLocked(23));

  ControlOptions controls;
  EXPECT_EQ(controls.setAssignment(4, 0), -1);
  EXPECT_EQ(controls.setAssignment(0, 4), -1);
  EXPECT_EQ(controls.assignment(-1), -1);
  // Four little-endian 32-bit values: 7, 1, 2 and 3. Loading skips the range check of
  // setAssignment, which refuses 4.
  storage.folders["Settings"]["controls.dat"] = {7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
  ASSERT_EQ(controls.load(storage), 0);
  EXPECT_EQ(controls.assignment(0), 7);  // kept as read

  struct Volumes : VolumeTarget {
    std::vector<float> music, effects;
    void setMusicVolume(float f) override { music.push_back(f); }
    void setEffectsVolume(float f) override { effects.push_back(f); }
  } audio;
  SoundOptions sound;
  // The target is set before the load, which clamps to 0..100 and sends each volume once as a
  // fraction, 100 becoming 1.0.
  sound.audio = &audio;
  storage.folders["Settings"]["sound.dat"] = {250, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};  // 250, -5
  ASSERT_EQ(sound.load(storage), 0);
  EXPECT_EQ(sound.musicVolume, 100);
  EXPECT_EQ(sound.effectsVolume, 0);
  EXPECT_EQ(audio.music, (std::vector<float>{1.0f}));
  EXPECT_EQ(audio.effects, (std::vector<float>{0.0f}));
  storage.folders["Settings"]["sound.dat"].resize(7);
  EXPECT_EQ(sound.load(storage), -1);
  EXPECT_EQ(sound.musicVolume, 100);

  ScreenOffset screen;
  screen.clearDirty();
  // 20 is clamped to 16 and marks the offset dirty. Setting 16 again changes nothing, so the flag
  // stays clear.
  screen.setX(20);
  EXPECT_EQ(screen.x, 16);
  EXPECT_EQ(screen.dirty, 1);
  screen.clearDirty();
  screen.setX(16);
  EXPECT_EQ(screen.dirty, 0);
  screen.setY(-40);
  EXPECT_EQ(screen.y, -16);

  EXPECT_FLOAT_EQ(PercentLerp(0, 1, 50), 0.5f);
  EXPECT_FLOAT_EQ(PercentLerp(0, 1, 150), 1.0f);
  EXPECT_FLOAT_EQ(PercentLerp(10, 0, 25), 7.5f);
}

TEST(StadiumQueries, IndoorVenuesRefuseGrassAndRowsOutsideTheTableGiveNothing) {
  for (int s = 0; s < 32; ++s) {
    const bool indoor = GetStadiumInfo(s)->noGrass != 0;
    EXPECT_EQ(StadiumIsIndoor(s), indoor);
    for (int court = 0; court < 3; ++court) EXPECT_TRUE(StadiumAllowsCourt(s, court));
    EXPECT_EQ(StadiumAllowsCourt(s, 3), !indoor);
  }
  EXPECT_TRUE(StadiumIsIndoor(0));
  EXPECT_FALSE(StadiumAllowsCourt(32, 0));
  EXPECT_FALSE(StadiumAllowsCourt(1, 4));
  EXPECT_EQ(StadiumClass(-1), -1);
  EXPECT_EQ(StadiumClass(18), 3);
  EXPECT_EQ(GetStadiumInfo(32), nullptr);
  // Stadium names count from 1 and rows from 0, so STAD05 is row 4 and 33 lies past the 32 rows.
  EXPECT_EQ(FindStadiumInfo("STAD05"), GetStadiumInfo(4));
  EXPECT_EQ(FindStadiumInfo("stad33"), nullptr);
  WideName name;
  // The names as their places spell them.
  StadiumDisplayName(10, name);
  EXPECT_EQ(std::u16string(name.text.data(), name.length), u"Caribbean Resort");
  StadiumDisplayName(19, name);
  EXPECT_EQ(std::u16string(name.text.data(), name.length), u"Colosseo, Roma");
  StadiumDisplayName(17, name);
  EXPECT_EQ(std::u16string(name.text.data(), name.length), u"M\u00FCnchner Arena");
  StadiumDisplayName(40, name);
  EXPECT_EQ(name.length, 14);  // unchanged
}

}  // namespace
