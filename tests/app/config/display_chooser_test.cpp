/*
 * Tests how a display adapter and mode are filtered, chosen, saved and restored, on an engine
 * opened over a fake device. The chooser keeps an adapter and a mode index; saving turns them into
 * a DisplayChoice with the description and size, and restoring checks the indexes again. The
 * adapter is switched as soon as it is restored, while the mode waits for applyMode. The fake
 * device's request log and current indexes show what really reached the device.
 */
#include "app/config/display_chooser.h"

#include <gtest/gtest.h>

#include <string>

#include <cstring>
#include <memory>

#include "engine/core/kernel/engine.h"
#include "tests/support/fake_device.h"

namespace {

// An open engine on the fake device with two adapters and four modes.
class DisplayChooserTest : public ::testing::Test {
 protected:
  // The fake device has to be in place before the engine starts, as the engine is opened on it.
  void SetUp() override {
    device_ = std::make_unique<test_support::FakeDevice>();
    device_->subsystems = {"First adapter", "Second adapter"};
    // Modes 0 and 1 differ only in the full-screen flag, so that flag alone decides between them
    // in the filter test.
    device_->videoModes = {{640, 480, 32, 0},
                           {640, 480, 32, kVideoModeFullScreen},
                           {512, 384, 16, kVideoModeFullScreen},
                           {1024, 768, 16, kVideoModeFullScreen}};
    ASSERT_TRUE(InitEngine(nullptr, 0, 0x800000));
    ASSERT_TRUE(OpenEngine(&window_));
  }
  // Undone in reverse order: the device goes last, because closing the engine may still call it.
  void TearDown() override {
    CloseEngine();
    TermEngine();
    device_.reset();
  }

  void* window_ = nullptr;
  std::unique_ptr<test_support::FakeDevice> device_;
};

}  // namespace

TEST_F(DisplayChooserTest, StartupFilterOffersOnlyLargeFullScreenModes) {
  DisplayChooser chooser;
  EXPECT_EQ(chooser.passesFilter({320, 200, 8, 0}), 1);  // no filter yet
  // The arguments are least width and height, greatest width and height, depth, and full screen; 0
  // switches a condition off.
  chooser.setFilter(640, 480, 0, 0, 0, 1);
  ASSERT_EQ(chooser.modeCount(), 4);
  // Mode 0 fails for being windowed and mode 2, at 512 by 384, for being too small.
  const int want[] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    VideoModeInfo mode;
    ASSERT_TRUE(chooser.modeInfo(i, mode));
    EXPECT_EQ(chooser.passesFilter(mode), want[i]) << i;
  }

  struct Case {
    int minW, minH, maxW, maxH, depth, full;
    VideoModeInfo mode;
    int want;
  };
  // Limits are inclusive: 800 by 600 passes a limit of 800 by 600, while 801 or 601 fails. Each
  // failing row breaks a single condition.
  const Case cases[] = {
      {0, 480, 0, 0, 0, 0, {2000, 479, 32, 0}, 0}, {0, 0, 800, 0, 0, 0, {801, 600, 32, 0}, 0},
      {0, 0, 0, 600, 0, 0, {800, 601, 32, 0}, 0},  {0, 0, 800, 600, 0, 0, {800, 600, 32, 0}, 1},
      {0, 0, 0, 0, 16, 0, {800, 600, 32, 1}, 0},   {0, 0, 0, 0, 16, 0, {800, 600, 16, 0}, 1},
  };
  for (const Case& c : cases) {
    chooser.setFilter(c.minW, c.minH, c.maxW, c.maxH, c.depth, c.full);
    EXPECT_EQ(chooser.passesFilter(c.mode), c.want);
  }
}

TEST_F(DisplayChooserTest, SaveAndRestoreTheChoice) {
  DisplayChooser chooser;
  DisplayChoice choice;
  EXPECT_EQ(chooser.saveChoice(choice), -1);  // nothing chosen: nothing written
  EXPECT_EQ(choice.version, 0);
  chooser.setAdapter(1);
  // An adapter without a mode is not a complete choice, and the unchanged version shows that
  // nothing was written.
  EXPECT_EQ(chooser.saveChoice(choice), -1);
  EXPECT_EQ(choice.version, 0);

  chooser.setMode(3);
  ASSERT_EQ(chooser.saveChoice(choice), 0);
  EXPECT_EQ(choice.version, 0x33002);
  EXPECT_EQ(choice.adapter, 1);
  EXPECT_EQ(choice.mode, 3);
  EXPECT_STREQ(choice.description.data(), "Second adapter");
  EXPECT_EQ(choice.width, 1024);
  EXPECT_EQ(choice.height, 768);
  EXPECT_EQ(choice.depth, 16);
  EXPECT_EQ(choice.flags, 1);
  // Choosing and saving must not switch the device; that is left to restoring or applying.
  EXPECT_EQ(device_->requestCount(SysUseSubsystem), 0);

  DisplayChooser later;
  ASSERT_EQ(later.restoreChoice(choice), 0);
  EXPECT_EQ(later.chosenAdapter(), 1);
  EXPECT_EQ(later.chosenMode(), 3);
  EXPECT_EQ(device_->currentSubsystem, 1);  // applied at once
  EXPECT_EQ(later.applyMode(), 0);
  // The mode reaches the device through applyMode, after the adapter it belongs to is already
  // current.
  EXPECT_EQ(device_->currentVideoMode, 3);
  EXPECT_EQ(later.applyAdapter(), 0);
}

TEST_F(DisplayChooserTest, RestoreFailures) {
  struct Case {
    const char* what;
    int adapter, mode;
    int wantAdapter;
    // True where the adapter is good and only the mode is bad: the adapter is checked and switched
    // to before the mode is looked at.
    bool applied;
  };
  const Case cases[] = {
      {"adapter beyond the count", 2, 0, -1, false},
      {"negative adapter", -1, 0, -1, false},
      {"mode beyond the count", 1, 4, 1, true},
      {"negative mode", 1, -1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the request log, so that the count below belongs to this case alone.
    device_->clearLog();
    DisplayChooser chooser;
    DisplayChoice choice;
    choice.adapter = c.adapter;
    choice.mode = c.mode;
    EXPECT_EQ(chooser.restoreChoice(choice), -1);
    EXPECT_EQ(chooser.chosenAdapter(), c.wantAdapter);
    EXPECT_EQ(chooser.chosenMode(), -1);
    EXPECT_EQ(device_->requestCount(SysUseSubsystem), c.applied ? 1 : 0);
    // Without a chosen mode there is nothing to apply, even if the adapter was accepted.
    EXPECT_EQ(chooser.applyMode(), -1);
  }

  // On a chooser that restored a good choice first: a bad adapter changes
  // nothing, a bad mode keeps the (applied) adapter and leaves no mode.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("after a good choice, ") + c.what);
    DisplayChooser chooser;
    DisplayChoice good;
    // Adapter 0 differs from the adapter 1 of the bad-mode cases, so a switch can be seen, and
    // restoring it also resets the device between cases.
    good.adapter = 0;
    good.mode = 1;
    ASSERT_EQ(chooser.restoreChoice(good), 0);
    DisplayChoice bad;
    bad.adapter = c.adapter;
    bad.mode = c.mode;
    EXPECT_EQ(chooser.restoreChoice(bad), -1);
    EXPECT_EQ(chooser.chosenAdapter(), c.applied ? c.adapter : 0);
    EXPECT_EQ(chooser.chosenMode(), c.applied ? -1 : 1);
    EXPECT_EQ(device_->currentSubsystem, c.applied ? c.adapter : 0);
    DisplayChoice saved;
    // Saving shows whether the choice is still complete: a refused adapter leaves the good pair, a
    // refused mode leaves an adapter alone.
    EXPECT_EQ(chooser.saveChoice(saved), c.applied ? -1 : 0);
  }
}
