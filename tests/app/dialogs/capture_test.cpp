/*
 * Feeds the keyboard and joystick capture objects scripted input, one tick at a time, and compares
 * the returned step, the prompt and the results array. Input enters through the callables given to
 * tick, so no window, timer or device takes part. A capture object keeps its state between ticks,
 * which makes the order of frames within a test significant. The pattern under test is that a
 * control is taken while it is down, and the capture finishes on a later tick once it has been let
 * go.
 */
#include "app/dialogs/capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "controls.h"

namespace {

// One tick of scripted keyboard input. The numbers in down are the kKey indexes the capture asks
// for, and step is the value tick has to return for that frame.
struct KeyFrame {
  std::set<int> down;
  CaptureStep step;
  const char* prompt;  // after the frame; null: not checked
};

// The capture comes in by reference and keeps what it took, so callers read results() afterwards.
// The counter n has no part in the checks; it tells which frame of a list failed.
void RunFrames(KeyboardCapture& capture, const std::vector<KeyFrame>& frames) {
  int n = 0;
  for (const KeyFrame& f : frames) {
    EXPECT_EQ(capture.tick([&](int i) { return f.down.count(i) != 0; }), f.step) << "frame " << n;
    if (f.prompt) {
      EXPECT_STREQ(capture.prompt(), f.prompt) << "frame " << n;
    }
    ++n;
  }
}

}  // namespace

TEST(KeyboardCapture, SingleKeyIsTakenOnPressAndConfirmedOnRelease) {
  // RETURN held from the button press is latched; Z only counts after everything was let go.
  KeyboardCapture c(false);
  EXPECT_STREQ(c.prompt(), "Press the key you wish to assign.");
  RunFrames(c, {
                   {{kKeyReturn}, CaptureStep::Waiting, nullptr},
                   {{kKeyReturn, kKeyZ}, CaptureStep::Waiting, nullptr},  // still latched
                   {{}, CaptureStep::Waiting, nullptr},                   // latch cleared, nothing taken
                   {{kKeyX}, CaptureStep::Waiting, nullptr},
                   {{kKeyX, kKeyZ}, CaptureStep::Waiting, nullptr},
                   {{}, CaptureStep::Captured, nullptr},
               });
  // X was first down after the latch cleared. Z joining it one frame later does not replace it,
  // and the capture ends once both are up.
  EXPECT_EQ(c.results()[0], kKeyX);
}

// The first capture presses RETURN twice, after an empty frame, so the latch for keys held at
// opening cannot be the reason it is ignored. The result stays -1, the value of a slot with
// nothing taken.
TEST(KeyboardCapture, ReturnIsNeverCapturedAndEscCancels) {
  KeyboardCapture held(false);
  RunFrames(held, {
                      {{}, CaptureStep::Waiting, nullptr},
                      {{kKeyReturn}, CaptureStep::Waiting, nullptr},
                      {{}, CaptureStep::Waiting, nullptr},
                      {{kKeyReturn}, CaptureStep::Waiting, nullptr},
                      {{}, CaptureStep::Waiting, nullptr},
                  });
  EXPECT_EQ(held.results()[0], -1);

  KeyboardCapture esc(false);
  RunFrames(esc, {
                     {{kKeyEsc}, CaptureStep::Waiting, nullptr},  // held at opening: latched
                     {{}, CaptureStep::Waiting, nullptr},
                     {{kKeyEsc}, CaptureStep::Cancelled, nullptr},
                 });
}

// The prompt moves on when the key is released, not when it is pressed: with R down it still asks
// for up, and the next empty frame asks for down. The fourth release has no further direction to
// ask for and ends the capture.
TEST(KeyboardCapture, MovementTakesUpDownRightLeftWithTheirPrompts) {
  KeyboardCapture c(true);
  EXPECT_STREQ(c.prompt(), "Press a key to assign to up movement.");
  RunFrames(c, {
                   {{}, CaptureStep::Waiting, "Press a key to assign to up movement."},
                   {{kKeyR}, CaptureStep::Waiting, "Press a key to assign to up movement."},
                   {{}, CaptureStep::Waiting, "Press a key to assign to down movement."},
                   {{kKeyF}, CaptureStep::Waiting, nullptr},
                   {{}, CaptureStep::Waiting, "Press a key to assign to right movement."},
                   {{kKeyG}, CaptureStep::Waiting, nullptr},
                   {{}, CaptureStep::Waiting, "Press a key to assign to left movement."},
                   {{kKeyReturn}, CaptureStep::Waiting, nullptr},  // not taken
                   {{}, CaptureStep::Waiting, "Press a key to assign to left movement."},
                   {{kKeyD}, CaptureStep::Waiting, nullptr},
                   {{}, CaptureStep::Captured, nullptr},
               });
  // Slots 0 to 3 hold up, down, right and left. RETURN, pressed during the left step, leaves no
  // trace.
  CaptureResults want{kKeyR, kKeyF, kKeyG, kKeyD};
  EXPECT_EQ(c.results(), want);
}

namespace {

// A scripted joystick that starts at rest: no button down, the hat at -1 and the axes at 32768,
// the middle of 0 to 65535.
struct Stick {
  std::set<int> buttons;
  int hat = -1;
  std::array<int, 8> axes{32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768};
  // The callables hold this and read the fields when called, so the frame must not outlive its
  // Stick. Hat 0 and axes 0 to 3 have values; other indexes answer -1.
  JoystickFrame frame() const {
    return {[this](int b) { return buttons.count(b) != 0; },
            [this](int p) { return p == 0 ? hat : -1; },
            [this](int a) { return a < 4 ? axes[a] : -1; },
            8,
            1,
            4};
  }
};

// The rest positions handed to a capture at construction, against which it measures later
// deflection.
std::array<int, 8> Centred() {
  std::array<int, 8> r;
  r.fill(32768);
  return r;
}

}  // namespace

TEST(JoystickCapture, AxisDeflectionThresholds) {
  struct Case {
    int value;
    bool deflected;
  };
  // Deflection means more than 8192 away from rest. 32768 - 8192 = 24576 and 32768 + 8192 = 40960
  // are exactly on the limit and do not count, while one step further out does.
  const Case cases[] = {{24575, true}, {24576, false}, {40960, false}, {40961, true}, {0, true}, {65535, true}};
  for (const Case& k : cases) {
    // A fresh capture for each value, because an axis taken in one case would still be in the
    // results of the next.
    JoystickCapture c(true, Centred());
    Stick s;
    s.axes[1] = k.value;
    EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
    EXPECT_EQ(c.results()[0], k.deflected ? 1 : -1) << k.value;
  }
}

TEST(JoystickCapture, TwoAxesThenReleaseToTheCentre) {
  JoystickCapture c(true, Centred());
  EXPECT_STREQ(c.prompt(), "Move the directional pad or analog controller\nyou wish to assign to movement controls.");
  Stick s;
  s.axes[0] = 60000;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  s.axes[2] = 60000;  // a third axis first, replaced by the later one
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  // Axis 0 holds the first slot and axis 2 the second. When axis 1 moves with axis 2 back at rest,
  // it takes over the second slot and the first is left alone.
  s.axes[2] = 32768;
  s.axes[1] = 1000;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  EXPECT_EQ(c.results()[0], 0);
  EXPECT_EQ(c.results()[1], 1);
  s.axes[0] = 32768;
  s.axes[1] = 32768 - 8192;  // exactly 8192 away: not yet back
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  // 24577 is 8191 from rest, which counts as back. Taking an axis needs more than 8192 and
  // releasing it less than 8192, so a value exactly on the limit does neither.
  s.axes[1] = 32768 - 8191;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Captured);
  EXPECT_EQ(c.results()[kCapturePov], -1);
}

// Movement by axes needs two different axes. Being back at rest with one taken must not end the
// capture, however many ticks pass.
TEST(JoystickCapture, OneAxisDeflectedAndReleasedKeepsWaitingForTheOther) {
  JoystickCapture c(true, Centred());
  Stick s;
  s.axes[0] = 65535;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  s.axes[0] = 32768;
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting) << frame;
  EXPECT_EQ(c.results()[0], 0);
  EXPECT_EQ(c.results()[1], -1);
  // The same axis again is still only the first one.
  s.axes[0] = 0;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  s.axes[0] = 32768;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  EXPECT_EQ(c.results()[1], -1);
  // The second axis may come long after the first was released; the two need not be deflected
  // together.
  s.axes[1] = 0;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  s.axes[1] = 32768;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Captured);
  EXPECT_EQ(c.results()[1], 1);
}

TEST(JoystickCapture, AxesAreMeasuredFromWhereTheyRestedAtOpening) {
  // A slider resting at the bottom of its range neither captures at once nor blocks the release.
  std::array<int, 8> rest = Centred();
  // Axis 3 reads 0 here and in the stick below, so its distance from rest is 0. Measured from
  // 32768 it would count as fully deflected.
  rest[3] = 0;
  JoystickCapture c(true, rest);
  Stick s;
  s.axes[3] = 0;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  EXPECT_EQ(c.results()[0], -1);
  s.axes[0] = 65535;
  s.axes[1] = 0;
  // Both axes move within a single tick and both slots are filled from it, the lower axis number
  // first.
  c.tick(s.frame());
  s.axes[0] = s.axes[1] = 32768;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Captured);
  EXPECT_EQ(c.results()[0], 0);
  EXPECT_EQ(c.results()[1], 1);
}

TEST(JoystickCapture, HatTouchedFirstMakesMovementAPovAndSticksAreIgnored) {
  JoystickCapture c(true, Centred());
  Stick s;
  s.hat = 9000;
  s.axes[0] = 0;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  // The slot holds the number of the hat, not its angle of 9000. Axis 0 is deflected in the same
  // tick, yet the hat wins and slot 0 stays at -1.
  EXPECT_EQ(c.results()[kCapturePov], 0);
  s.hat = -1;
  s.axes[0] = 0;  // still deflected: does not matter for a POV
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Captured);
  EXPECT_EQ(c.results()[0], -1);
}

TEST(JoystickCapture, ButtonOnPressConfirmedOnRelease) {
  JoystickCapture c(false, Centred());
  EXPECT_STREQ(c.prompt(), "Press a button on the controller to assign it.");
  Stick s;
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  // Both buttons appear in the same tick and the lower number is taken. Letting go of 2 while 5 is
  // still down does not confirm it.
  s.buttons = {5, 2};
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);
  s.buttons = {5};
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Waiting);  // any button down keeps it waiting
  s.buttons.clear();
  EXPECT_EQ(c.tick(s.frame()), CaptureStep::Captured);
  EXPECT_EQ(c.results()[0], 2);  // the first found down
}
