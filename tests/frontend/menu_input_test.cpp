#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frontend/menu_input.h"
#include "game/sim/player_controls.h"
#include "port_selector.h"

namespace {

struct Stick final : PlayerControls {
  int x = 0, y = 0, normal = 0, lob = 0, curveValue = 0, spinValue = 0, specialValue = 0;
  int port() const override { return 0; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return lob; }
  int curve() const override { return curveValue; }
  int spin() const override { return spinValue; }
  int special() const override { return specialValue; }
};

// Ports 0..3; "active" is the port the selector reports, skipping disabled
// ones for the lowest port marked as giving input.
struct Ports final : PortSelector {
  std::array<Stick, 4> sticks;
  std::array<bool, 4> bound{true, true, true, true};
  std::array<bool, 4> giving{};
  std::array<bool, 4> disabled{};
  int connectedCount() const override { return 4; }
  int activePort() const override { return -1; }
  int disablePort(int p) override {
    disabled[p] = true;
    return 0;
  }
  int enablePort(int p) override {
    disabled[p] = false;
    return 0;
  }
  bool isDisabled(int p) const override { return disabled[p]; }
  int findActive() override {
    for (int p = 0; p < 4; ++p)
      if (giving[p] && !disabled[p]) return p;
    return -1;
  }
  const PlayerControls* portControls(int p) const override { return bound[p] ? &sticks[p] : nullptr; }
};

struct MenuInputs : ::testing::Test {
  Ports ports;
  MenuInputLatches latches{};
  MenuInput a, b;
  void SetUp() override {
    a.bind(&ports, &latches);
    b.bind(&ports, &latches);
    ports.giving[0] = true;
  }
  // Frames of 0.04 s; which frames gave an up edge.
  std::vector<int> upEdges(MenuInput& in, int frames) {
    std::vector<int> out;
    for (int f = 0; f < frames; ++f) {
      in.update(0.04f);
      if (in.upPressed()) out.push_back(f);
      EXPECT_TRUE(in.upHeld());
    }
    return out;
  }
};

TEST_F(MenuInputs, HeldDirectionRepeatsEveryFifthOfASecond) {
  ports.sticks[0].y = 10;
  // 0.5 s of frames: the press, then the first frame more than 0.2 s after
  // each edge (five frames add up to a hair under or over 0.2 in float).
  const std::vector<int> edges = upEdges(a, 13);
  ASSERT_GE(edges.size(), 3u);
  EXPECT_EQ(edges[0], 0);
  for (std::size_t i = 1; i < edges.size(); ++i) {
    const int gap = edges[i] - edges[i - 1];
    EXPECT_TRUE(gap == 5 || gap == 6) << gap;
  }
  EXPECT_FALSE(a.downPressed() || a.leftPressed() || a.rightPressed());
  // Released, the latch drops; pressed again, an edge at once.
  ports.sticks[0].y = 0;
  a.update(0.04f);
  EXPECT_FALSE(a.upPressed());
  EXPECT_FALSE(a.upHeld());
  ports.sticks[0].y = 10;
  a.update(0.04f);
  EXPECT_TRUE(a.upPressed());
}

TEST_F(MenuInputs, ConfirmAndBackFireOnceAndConfirmWinsAFrameWithBoth) {
  Stick& s = ports.sticks[0];
  s.normal = 10;
  int edges = 0;
  for (int f = 0; f < 30; ++f) {
    a.update(0.04f);
    edges += a.confirmPressed();
  }
  EXPECT_EQ(edges, 1);
  s.normal = 0;
  a.update(0.04f);
  s.normal = 10;
  a.update(0.04f);
  EXPECT_TRUE(a.confirmPressed());

  // Both in one frame after a release of both: only confirm; back's latch is
  // still clear, so back alone on the next frame fires.
  s.normal = 0;
  a.update(0.04f);
  s.normal = 10;
  s.lob = 10;
  a.update(0.04f);
  EXPECT_TRUE(a.confirmPressed());
  EXPECT_FALSE(a.backPressed());
  s.normal = 0;
  a.update(0.04f);
  EXPECT_TRUE(a.backPressed());
  // Back still held, then confirm joins it: confirm fires, and back's latch
  // stays set, so back gives no new edge after.
  s.normal = 10;
  a.update(0.04f);
  EXPECT_TRUE(a.confirmPressed());
  s.normal = 0;
  a.update(0.04f);
  EXPECT_FALSE(a.backPressed());
}

TEST_F(MenuInputs, SpecialAxisConfirmsAndGoesBackCurveAndSpinAreHeld) {
  const struct {
    int special, curve, spin;
    bool confirm, back, curveHeld, spinHeld;
  } cases[] = {
      {10, 0, 0, true, false, false, false},
      {-10, 0, 0, false, true, false, false},
      {0, -10, 0, false, false, true, false},
      {0, 0, 10, false, false, false, true},
  };
  for (const auto& c : cases) {
    MenuInputLatches fresh{};
    MenuInput in;
    in.bind(&ports, &fresh);
    ports.sticks[0] = Stick{};
    ports.sticks[0].specialValue = c.special;
    ports.sticks[0].curveValue = c.curve;
    ports.sticks[0].spinValue = c.spin;
    in.update(0.04f);
    EXPECT_EQ(in.confirmPressed(), c.confirm) << c.special;
    EXPECT_EQ(in.backPressed(), c.back) << c.special;
    EXPECT_EQ(in.curveHeld(), c.curveHeld);
    EXPECT_EQ(in.spinHeld(), c.spinHeld);
    EXPECT_FALSE(in.extraPressed());
  }
}

TEST_F(MenuInputs, TwoObjectsOnOnePortShareTheLatches) {
  Stick& s = ports.sticks[0];
  s.normal = 10;
  s.x = 10;
  a.update(0.04f);
  b.update(0.04f);
  EXPECT_TRUE(a.confirmPressed());
  EXPECT_FALSE(b.confirmPressed());
  EXPECT_TRUE(a.rightPressed());
  // The latch is set, and b's clock is 0.04 past its last edge (time 0).
  EXPECT_FALSE(b.rightPressed());
  EXPECT_TRUE(b.rightHeld());
  for (int f = 0; f < 5; ++f) b.update(0.04f);
  EXPECT_TRUE(b.rightPressed());  // 0.24 s on its own clock
}

TEST_F(MenuInputs, NoPortClearsEdgesKeepsHeldAndStopsTheClock) {
  ports.sticks[0].y = -10;
  a.update(0.04f);
  EXPECT_TRUE(a.downPressed());
  ports.giving[0] = false;
  for (int f = 0; f < 10; ++f) a.update(0.04f);
  EXPECT_EQ(a.currentPort(), -1);
  EXPECT_FALSE(a.downPressed());
  EXPECT_TRUE(a.downHeld());
  // The clock stood still, so back on the port nothing repeats yet.
  ports.giving[0] = true;
  a.update(0.04f);
  EXPECT_FALSE(a.downPressed());
  // A port without a binding reads as no port.
  ports.bound[0] = false;
  a.update(0.04f);
  EXPECT_EQ(a.currentPort(), 0);
  EXPECT_FALSE(a.downPressed());
  // Unbound objects and objects on nothing never fail.
  MenuInput loose;
  loose.update(0.04f);
  EXPECT_FALSE(loose.confirmPressed());
  EXPECT_EQ(loose.lock(), -1);
}

TEST_F(MenuInputs, LockClaimsOnePortAndTheOthersMoveOn) {
  EXPECT_EQ(a.unlock(), 0);  // nothing locked: nothing changes
  EXPECT_FALSE(ports.disabled[0]);
  EXPECT_EQ(a.lock(), -1);  // no port read yet
  ports.giving[1] = true;
  a.update(0.04f);
  ASSERT_EQ(a.currentPort(), 0);
  EXPECT_EQ(a.lock(), 0);
  EXPECT_EQ(a.lock(), 0);
  EXPECT_EQ(a.lockedPort(), 0);
  EXPECT_TRUE(ports.disabled[0]);
  EXPECT_FALSE(ports.disabled[1]);
  // b read port 0 before it was claimed: its lock takes the next active port.
  b.update(0.04f);
  EXPECT_EQ(b.currentPort(), 1);
  MenuInput c;
  c.bind(&ports, &latches);
  ports.giving[1] = false;
  ports.giving[2] = true;
  c.update(0.04f);
  ASSERT_EQ(c.currentPort(), 2);
  ports.disabled[2] = true;  // claimed by someone else meanwhile
  ports.giving[3] = true;
  EXPECT_EQ(c.lock(), 0);
  EXPECT_EQ(c.lockedPort(), 3);
  // The locked object keeps reading its port however the selector moves.
  ports.giving.fill(false);
  a.update(0.04f);
  EXPECT_EQ(a.currentPort(), 0);
  EXPECT_EQ(a.unlock(), 0);
  EXPECT_FALSE(ports.disabled[0]);
  EXPECT_EQ(a.lockedPort(), -1);
}

}  // namespace
