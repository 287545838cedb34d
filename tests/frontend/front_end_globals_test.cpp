// The front end's shared values without a screen: the double-buffered menu
// state and its commit, the UI clock's stall rule, the save-access brackets,
// the portrait request's raster order and the attract demo's draw.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "career/save_manager.h"
#include "frontend/menu_input.h"
#include "frontend/pages/attract_demo.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "tests/support/memory_storage.h"
#include "ui/easing.h"

namespace {

// In the reset state a few fields start with current and next apart. bandTint holds 1 in both
// halves, so a commit leaves it alone, while lineSweep starts at 1 with 0 waiting and drops at the
// first commit unless something writes next before it.
TEST(MenuState, StartsWithTheBandFrom29To425AndOneFrameToSettle) {
  MenuState s;
  s.reset();
  EXPECT_EQ(s.bandTop.current, 29);
  EXPECT_EQ(s.bandBottom.current, 425);
  EXPECT_EQ(s.bandTint.current, 1.0f);
  EXPECT_EQ(s.bandTint.next, 1.0f);
  EXPECT_EQ(s.lineSweep.current, 1.0f);
  EXPECT_EQ(s.lineSweep.next, 0.0f);
  EXPECT_EQ(s.settleFrames, 1);
  EXPECT_EQ(s.mainPhase.current, 0);
}

// A commit does two jobs: it copies next over current for the fields set here, and it takes one
// off settleFrames. The single frame left by reset is therefore used up by the first commit.
TEST(MenuState, ANextValueIsUnseenUntilTheCommitAndSettleFramesStopAtZero) {
  MenuState s;
  s.reset();
  s.bandTop.next = 53;
  s.hubPage.next = 2;
  s.lineSweep.next = 0.5f;
  EXPECT_EQ(s.bandTop.current, 29) << "readers see the current value the whole frame";
  EXPECT_EQ(s.hubPage.current, 0);
  s.commit();
  EXPECT_EQ(s.bandTop.current, 53);
  EXPECT_EQ(s.hubPage.current, 2);
  EXPECT_EQ(s.lineSweep.current, 0.5f);
  EXPECT_EQ(s.settleFrames, 0);
  s.commit();
  EXPECT_EQ(s.settleFrames, 0) << "never below 0";
  // Starting from 5 shows a plain countdown, one per commit: three commits leave 2.
  s.settleFrames = 5;
  for (int i = 0; i < 3; ++i) s.commit();
  EXPECT_EQ(s.settleFrames, 2);
}

// Each global is first given the opposite of its reset value, so a reset that skipped one would be
// caught. The prompt flag is the odd one out, going from 0 to 1.
TEST(MenuGlobals, ResetClearsTheLatchesAndFlagsAndArmsThePrompt) {
  menuInputLatches[2][4] = 1;
  quitFlag = 1;
  arcadeMatchPosted = 1;
  controllerPromptArmed = 0;
  ResetMenuGlobals();
  EXPECT_EQ(menuInputLatches[2][4], 0);
  EXPECT_EQ(quitFlag, 0);
  EXPECT_EQ(arcadeMatchPosted, 0);
  EXPECT_EQ(controllerPromptArmed, 1);
}

// The limit is strict: 1.0 s passes through unchanged, while 1.0001 s is stored as 0.1 s. The
// clock advances by the stored time, so a 2.5 s stall moves it from 10.0 to 10.1.
TEST(FrontEndClock, AFrameAboveASecondCountsAsATenthExactlyOneSecondIsKept) {
  FrontEndMenu root;
  struct Case {
    float dt, stored;
  };
  for (const Case c : {Case{2.5f, 0.1f}, Case{1.0f, 1.0f}, Case{0.04f, 0.04f}, Case{1.0001f, 0.1f}}) {
    // The clock is a global that accumulates, so it is put back to 10 for every case.
    ui::uiClock = 10.0f;
    EXPECT_EQ(root.advanceClock(c.dt), 0);
    EXPECT_FLOAT_EQ(ui::uiFrameTime, c.stored) << c.dt;
    EXPECT_FLOAT_EQ(ui::uiClock, 10.0f + c.stored) << c.dt;
  }
}

class SaveAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    saves_.bind(&storage_, 'M');
    sharedSaveManager = &saves_;
    saveAccessCount = 0;
  }
  // The shared pointer refers to a member of this fixture and must be cleared before the fixture
  // is destroyed.
  void TearDown() override {
    sharedSaveManager = nullptr;
    saveAccessCount = 0;
  }
  // Declared before saves_, which is bound to its address, so it is destroyed after it.
  test_support::MemoryStorage storage_;
  SaveManager saves_;
};

// The count runs 1, 2, 1, 0, and the device is unmounted only on the step to 0.
TEST_F(SaveAccess, NestedBracketsCloseTheDeviceOnlyOnTheLastEnd) {
  EXPECT_EQ(BeginSaveAccess(), 0);
  EXPECT_TRUE(storage_.isMounted());
  EXPECT_EQ(BeginSaveAccess(), 0);
  EXPECT_EQ(EndSaveAccess(), 0);
  EXPECT_TRUE(storage_.isMounted()) << "the outer bracket still holds it";
  EXPECT_EQ(EndSaveAccess(), 0);
  EXPECT_FALSE(storage_.isMounted());
  EXPECT_EQ(saveAccessCount, 0);
}

// If the stray end took the count to -1, the following pair would finish at -1 instead of 0.
TEST_F(SaveAccess, AnEndWithoutABeginLeavesTheCountAtZeroSoTheNextPairStillCloses) {
  EXPECT_EQ(EndSaveAccess(), 0);
  EXPECT_EQ(saveAccessCount, 0);
  EXPECT_EQ(BeginSaveAccess(), 0);
  EXPECT_EQ(EndSaveAccess(), 0);
  EXPECT_FALSE(storage_.isMounted()) << "the pair after a stray end closes the device again";
}

// A caller may pair begin and end without looking at the begin's result.
TEST_F(SaveAccess, WithoutASaveManagerABeginFailsAndItsEndStillBalances) {
  sharedSaveManager = nullptr;
  EXPECT_EQ(BeginSaveAccess(), -1);
  EXPECT_EQ(EndSaveAccess(), 0);
  EXPECT_EQ(saveAccessCount, 0);
}

TEST(PreviewRequest, SinglesFillsRastersZeroAndOneOtherwiseTheDrawScreensOrder) {
  struct Case {
    bool singles;
    int slot, raster;
  };
  // Outside singles, slots 0, 1 and 2 map to rasters 2, 0 and 1, and slot 3 keeps its own number.
  // A slot without a raster gives -1.
  const Case cases[] = {{true, 0, 0},  {true, 1, 1},  {true, 2, -1}, {true, 3, -1},  {false, 0, 2},
                        {false, 1, 0}, {false, 2, 1}, {false, 3, 3}, {false, 4, -1}, {false, -1, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(PreviewRasterForSlot(c.singles, c.slot), c.raster) << c.singles << " slot " << c.slot;
}

TEST(AttractDemo, OverManySeedsNoPlayerMeetsHimselfAndMixedPairsAManAndAWoman) {
  int singles = 0, mixed = 0, doubles = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 gen(seed);
    // The mask keeps 31 bits, so a draw stays non-negative even when converted to int.
    const AttractDemoDraw d = DrawAttractDemo([&] { return static_cast<std::uint32_t>(gen() & 0x7FFFFFFF); });
    ASSERT_GE(d.stadium, 0);
    ASSERT_LT(d.stadium, 24);
    for (int o : d.outfits) {
      ASSERT_GE(o, 0);
      ASSERT_LE(o, 15);
    }
    if (d.singles) {
      ++singles;
      EXPECT_NE(d.characters[0], d.characters[1]) << seed;
      for (int i = 0; i < 2; ++i) {
        EXPECT_GE(d.characters[i], d.group);
        EXPECT_LT(d.characters[i], d.group + 10);
      }
      continue;
    }
    // The set drops duplicates, so a size of four means four different players.
    const std::set<int> four(std::begin(d.characters), std::end(d.characters));
    EXPECT_EQ(four.size(), 4u) << seed;
    if (d.mixed) {
      ++mixed;
      EXPECT_GE(d.characters[0], 10);
      EXPECT_GE(d.characters[2], 10);
      EXPECT_LT(d.characters[1], 10);
      EXPECT_LT(d.characters[3], 10);
    } else {
      ++doubles;
      for (int c : d.characters) {
        EXPECT_GE(c, d.group);
        EXPECT_LT(c, d.group + 10);
      }
    }
  }
  // Without these counts the loop could pass with one of its branches never run.
  EXPECT_GT(singles, 0);
  EXPECT_GT(mixed, 0);
  EXPECT_GT(doubles, 0);
}

TEST(AttractDemo, TheKindAndGroupComeFromBitsSevenEightAndNine) {
  // Bit 7 of the first number: singles; bit 8 of the second: mixed; bit 9 of
  // the third: the women's group. Then the players, then the outfits.
  std::vector<std::uint32_t> numbers = {1u << 7, 0, 1u << 9, 3, 4, 0x0F, 0x1E, 0xF00, 0x1E00, 5};
  std::size_t i = 0;
  const AttractDemoDraw d = DrawAttractDemo([&] { return numbers[i++ % numbers.size()]; });
  EXPECT_TRUE(d.singles);
  EXPECT_EQ(d.group, 10);
  EXPECT_EQ(d.characters[0], 13);
  EXPECT_EQ(d.characters[1], 14);
  // Singles draws only two players, 10 + 3 and 10 + 4. The last two places use up no number and
  // hold their own index.
  EXPECT_EQ(d.characters[2], 2);
  EXPECT_EQ(d.characters[3], 3);
  for (int o : d.outfits) EXPECT_EQ(o, 15);
  EXPECT_EQ(d.stadium, 5);
}

}  // namespace
