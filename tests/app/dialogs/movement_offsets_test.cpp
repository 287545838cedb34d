/*
 * Checks the functions that turn a hat direction, raw axis values or held keys into the marker's
 * offset, and the one that picks a lamp's colour. Offsets run from -32 to 32 and y grows
 * downwards, so up is negative.
 */
#include "app/dialogs/movement_test.h"

#include <gtest/gtest.h>

#include <set>

TEST(MovementTest, PovDirectionsPlaceTheMarkerOnACircle) {
  struct Case {
    int direction, x, y;
  };
  // Directions count clockwise from up in steps of 45 degrees, with -1 for centred. A diagonal is
  // 32 * 0.707 = 22.6, cut to 22.
  const Case cases[] = {{-1, 0, 0}, {0, 0, -32},  {1, 22, -22}, {2, 32, 0},   {3, 22, 22},
                        {4, 0, 32}, {5, -22, 22}, {6, -32, 0},  {7, -22, -22}};
  for (const Case& c : cases) {
    StickOffset o = PovStickOffset(c.direction);
    EXPECT_EQ(o.x, c.x) << c.direction;
    EXPECT_EQ(o.y, c.y) << c.direction;
    EXPECT_TRUE(o.usable);
  }
}

TEST(MovementTest, AxisExtremesAndCentre) {
  struct Case {
    int rawX, rawY, x, y;
  };
  // The offset is (raw - 32768) / 1024, cut towards zero: 32767 gives 31, -1023 gives 0 and -1024
  // gives -1.
  const Case cases[] = {{0, 65535, -32, 31},
                        {65535, 0, 31, -32},
                        {32768, 32768, 0, 0},
                        {32768 - 1023, 32768 + 1023, 0, 0},
                        {32768 - 1024, 32768 + 2048, -1, 2}};
  for (const Case& c : cases) {
    StickOffset o = AxisStickOffset(c.rawX, c.rawY);
    EXPECT_EQ(o.x, c.x) << c.rawX;
    EXPECT_EQ(o.y, c.y) << c.rawY;
  }
}

TEST(MovementTest, KeyboardDirectionsCancelAndNeedAllFourKeys) {
  MappingWords m = kDefaultKeyboardMapping;
  std::set<int> down = {kKeyUp, kKeyLeft};
  auto keys = [&](int i) { return down.count(i) != 0; };
  StickOffset o = KeyboardStickOffset(m, keys);
  EXPECT_EQ(o.x, -32);
  EXPECT_EQ(o.y, -32);
  down = {kKeyUp, kKeyDown, kKeyRight};
  o = KeyboardStickOffset(m, keys);
  EXPECT_EQ(o.x, 32);
  EXPECT_EQ(o.y, 0);
  // One unbound direction makes the offset unusable, although the other three keys are still
  // bound.
  m[kWordRight] = kUnbound;
  EXPECT_FALSE(KeyboardStickOffset(m, keys).usable);
}

TEST(MovementTest, LampColours) {
  auto down = [](int b) { return b == 3; };
  EXPECT_EQ(LampColour(kUnbound, down), RGB(255, 70, 70));
  EXPECT_EQ(LampColour(3, down), RGB(70, 70, 255));
  EXPECT_EQ(LampColour(4, down), RGB(120, 120, 120));
}
