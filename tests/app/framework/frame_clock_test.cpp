#include "app/framework/app_framework.h"
#include "framework_fixture.h"

namespace {

using win32test::Clock;

class ClockedFramework : public AppFramework {
 public:
  ClockedFramework() : AppFramework(nullptr, "", SW_SHOWNORMAL) {}
  using AppFramework::startFrameClock;
};

class FrameClockTest : public FrameworkTest {};

TEST_F(FrameClockTest, CounterFrameTimeIsTruncated16Point16) {
  Clock() = {1000, 5000, 1000000, true};
  ClockedFramework app;
  app.setTimerPaused(false);
  app.startFrameClock();
  Clock().counter += 20000;  // 20 ms at 1 MHz
  Clock().milliseconds += 20;
  app.tickFrameClock();
  EXPECT_EQ(app.frameTime(), 1310.0f / 65536.0f);  // (20000 << 16) / 1e6 = 1310.72, truncated
  EXPECT_EQ(app.clockMilliseconds(), 0u);          // the first step after a reset counts nothing
  Clock().counter += 20000;
  Clock().milliseconds += 20;
  app.tickFrameClock();
  EXPECT_EQ(app.clockMilliseconds(), 20u);
}

TEST_F(FrameClockTest, MillisecondClockWrapsResetsAndPauses) {
  Clock() = {0xFFFFFFF0u, 0, 0, false};  // no performance counter: milliseconds only
  ClockedFramework app;
  app.setTimerPaused(false);
  app.startFrameClock();
  app.tickFrameClock();  // reset step
  EXPECT_EQ(app.frameTime(), 0.0f);
  Clock().milliseconds += 0x20;  // wraps to 0x10
  app.tickFrameClock();
  EXPECT_FLOAT_EQ(app.frameTime(), 0.032f);
  EXPECT_EQ(app.clockMilliseconds(), 32u);

  // Paused: the frame time still follows, the game clock stands.
  EXPECT_EQ(app.setTimerPaused(true), 32u);
  Clock().milliseconds += 100;
  app.tickFrameClock();
  EXPECT_FLOAT_EQ(app.frameTime(), 0.1f);
  EXPECT_EQ(app.clockMilliseconds(), 32u);

  // Reset: the next step measures nothing and the game clock restarts.
  app.setTimerPaused(false);
  app.resetFrameTimer();
  Clock().milliseconds += 500;
  app.tickFrameClock();
  EXPECT_EQ(app.frameTime(), 0.0f);
  EXPECT_EQ(app.clockMilliseconds(), 0u);
  Clock().milliseconds += 40;
  app.tickFrameClock();
  EXPECT_EQ(app.clockMilliseconds(), 40u);
}

TEST_F(FrameClockTest, LongOrBackwardCounterStepsStayWithinRange) {
  Clock() = {0, 0, 1000000000, true};
  ClockedFramework app;
  app.startFrameClock();
  struct Step {
    LONGLONG delta;
    float low, high;
  } steps[] = {
      {LONGLONG(1) << 50, 32767.0f, AppFramework::kMaxFrameTime},  // 13 days: shifted left 16 it would overflow
      {-1000000, 0.0f, 0.0f},                                      // a counter that went back
      {LONGLONG(3600) * 1000000000, 3599.99f, 3600.0f},            // one hour, exactly representable
  };
  for (const auto& s : steps) {
    Clock().counter += s.delta;
    app.tickFrameClock();
    EXPECT_GE(app.frameTime(), s.low) << s.delta;
    EXPECT_LE(app.frameTime(), s.high) << s.delta;
  }
}

}  // namespace
