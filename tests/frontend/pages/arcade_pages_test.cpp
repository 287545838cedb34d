// The arcade's difficulty page and ladder: the difficulty following the
// focused card under a turning trophy, the ladder's countdowns and stage
// cards, back before and after a win, the ends of a ladder with the venue
// locks written, and a field the ladder refuses.
#include <gtest/gtest.h>

#include <algorithm>

#include "career/save_manager.h"
#include "frontend/arcade/arcade_pages.h"
#include "tests/frontend/pages/pages_fixture.h"
#include "tests/support/memory_storage.h"

namespace {

// Drives the arcade's two pages frame by frame with scripted input and checks what they leave
// behind: the shared arcade record, the matches played, the events sent to a listener and the
// locks in an in-memory storage. ArcadePages supplies the save manager and one ready player;
// Ladder adds a page that is built, loaded and hung under the root before a test shows it. A test
// fills the record first, then shows and activates the page, sets a key and runs a frame to have
// it read. Match results come from the fixture's win and abandon switches.
class ArcadePages : public pagetest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    // A skip or fatal failure in the base set-up returns only from that function, so it has to be
    // asked for here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    saves_.bind(&storage_, 'M');
    sharedSaveManager = &saves_;
  }
  void TearDown() override {
    // The shared pointer aims at a member of this fixture, so it is cleared before the fixture is
    // destroyed.
    sharedSaveManager = nullptr;
    PagesTest::TearDown();
  }
  // One human of character 3 on side 0 and port 0, at a difficulty.
  void oneHuman(int difficulty) {
    arcade_.reset(&rules_, 0);
    arcade_.setSide(0, 0);
    arcade_.setPort(0, 0);
    arcade_.setPlayerType(0, 0);
    arcade_.setCharacter(0, 3);
    arcade_.setOutfit(0, 1);
    arcade_.setDifficulty(difficulty);
  }
  StadiumLocks storedLocks() {
    StadiumLocks read;
    // Known contents to start from: if the folder cannot be opened, the result is all zeros.
    read.flags.fill(0);
    storage_.mount();
    if (storage_.openFolder('M', "Settings", true) == 0) {
      read.load(storage_);
      storage_.closeFolder();
    }
    storage_.unmount();
    return read;
  }

  // Declared before the save manager that is bound to it, so it is destroyed after it.
  test_support::MemoryStorage storage_;
  SaveManager saves_;
  pagetest::Owner owner_;
};

class Ladder : public ArcadePages {
 protected:
  void SetUp() override {
    ArcadePages::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(page_.build(), 0);
    ASSERT_EQ(page_.load(), 0);
    page_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&page_), 0);
  }
  void TearDown() override {
    page_.release();
    ArcadePages::TearDown();
  }
  // The record must be filled before the page is shown, as the ladder starts from it. Calling this
  // again starts a new ladder on the same page.
  void begin(int difficulty = 1) {
    oneHuman(difficulty);
    page_.show();
    page_.activate();
  }
  // Frames until the next match is posted; the seconds it took.
  float toNextMatch() {
    // Compared with the count at entry, so it works after any number of earlier matches. Running
    // out of the 5 seconds fails the test but still returns the time waited.
    const int before = matchesPlayed_;
    const float from = ui::uiClock;
    EXPECT_TRUE(frameUntil(5.0f, [&] { return matchesPlayed_ > before; }));
    return ui::uiClock - from;
  }
  // With (3, 2), cards 0 to 2 are opaque and visible, 3 and 4 are hidden at 0.4, and only card 2
  // is selected. Card 0 is visible even with none bright.
  void expectCards(int bright, int selected) {
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      EXPECT_FLOAT_EQ(page_.card(k).alpha(), k < bright ? 1.0f : 0.4f);
      EXPECT_EQ(page_.card(k).view().isVisible(), k == 0 || k < bright);
      EXPECT_EQ(page_.card(k).isSelected(), k == selected);
    }
  }

  ArcadeLadderPage page_;
};

TEST_F(ArcadePages, TheDifficultyFollowsTheFocusedCardUnderATurningTrophy) {
  ArcadeLevelPage level;
  ASSERT_EQ(level.build(), 0);
  ASSERT_EQ(level.load(), 0);
  level.setListener(&owner_);
  ASSERT_EQ(root_.addChild(&level), 0);
  level.setHubState(1);
  level.activate();
  arcade_.reset(&rules_, 0);
  frame();
  EXPECT_EQ(arcade_.getDifficulty(), 0);
  for (int k = 1; k < 4; ++k) {
    input_.down = true;
    frame();
    frame(0.2f);
    EXPECT_EQ(arcade_.getDifficulty(), k);
    EXPECT_EQ(level.trophy().model(), hub::TrophyModel(k));
    EXPECT_TRUE(level.card(k).isSelected());
  }
  const float y0 = level.trophy().rotation(1);
  frame(0.5f);
  EXPECT_NEAR(level.trophy().rotation(1) - y0, 9.0f, 0.01f) << "18 degrees a second";
  EXPECT_FLOAT_EQ(level.trophy().rotation(0), 20.0f);
  if (ui::uiClock > 0.0f) {
    // The clock is moved by hand and a frame of no length then draws that moment.
    ui::uiClock += 0.3f;
    frame(0.0f);
    ASSERT_TRUE(save("arcade_difficulty.png"));
    // The large turning cup fills much of its 100-unit view.
    grab();
    // The box is 240 by 220, or 52800 pixels, so 2000 reddish ones are about 4 percent of it.
    int cup = 0;
    for (int y = 140; y < 360; ++y)
      for (int x = 60; x < 300; ++x) cup += test_support::Red(pixels_[std::size_t(y) * pagetest::kW + x]) > 100;
    EXPECT_GT(cup, 2000) << "the trophy view's pixels";
  }
  input_.confirm = true;
  frame();
  input_.back = true;
  frame();
  EXPECT_EQ(owner_.codes(), (std::vector<std::int32_t>{ui::kEventForward, ui::kEventBack}));
  level.release();
}

TEST_F(Ladder, TheFirstStageStartsByItselfAfterThreeSeconds) {
  begin();
  frame();
  expectCards(1, 0);
  EXPECT_EQ(page_.title().text(), table_.find(62)->text);
  const float took = toNextMatch();
  EXPECT_GT(took, 3.0f);
  // The 0.1 s margin is three frames of 1/30 s.
  EXPECT_LT(took, 3.1f);
  EXPECT_EQ(hub::ArcadeMatchPosted(), 1);
  EXPECT_EQ(setup_.matchKind, 1);
  EXPECT_EQ(setup_.stadium, 9) << "the first venue of difficulty 1";
  // Won: the next countdown from 0, and only the first post marks the globe.
  hub::SetArcadeMatchPosted(0);
  // The result is taken in the frame after the match. Stages count from 0, so 1 is the second.
  frame();
  EXPECT_EQ(arcade_.getStage(), 1);
  EXPECT_FLOAT_EQ(page_.timer(), 0.0f);
  toNextMatch();
  EXPECT_EQ(hub::ArcadeMatchPosted(), 0);
  frame();
  frame();
  // Two wins bring the third stage: three bright cards, the last selected.
  expectCards(3, 2);
  EXPECT_TRUE(owner_.events.empty());
}

TEST_F(Ladder, BackLeavesAtOnceBeforeAWinAndAsksAfterOne) {
  begin();
  frame();
  input_.back = true;
  frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventBack});
  EXPECT_FALSE(page_.dialogOpen());

  owner_.events.clear();
  begin();
  toNextMatch();
  frame();  // stage 1 won
  // 30 frames are one second, well inside the three-second countdown, so no second match starts.
  for (int i = 0; i < 30; ++i) frame();
  const float stood = page_.timer();
  input_.back = true;
  frame();
  ASSERT_TRUE(page_.dialogOpen());
  for (int i = 0; i < 30; ++i) frame();
  EXPECT_FLOAT_EQ(page_.timer(), stood) << "the countdown waits";
  EXPECT_EQ(matchesPlayed_, 1);
  // B: back to the countdown where it stood (going on in the frame of the answer).
  input_.back = true;
  frame();
  EXPECT_FALSE(page_.dialogOpen());
  EXPECT_TRUE(owner_.events.empty());
  EXPECT_NEAR(page_.timer(), stood + 1.0f / 30.0f, 1e-4f);
  // A: the ladder is given up.
  input_.back = true;
  // This frame opens the question again; the confirm in the next one answers it.
  frame();
  input_.confirm = true;
  frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventBack});
}

TEST_F(Ladder, EveryEndWritesTheVenueLocks) {
  struct Case {
    const char* what;
    int wins;  // stages won before the end
    bool lose, quit;
  } cases[] = {{"lost", 1, true, false}, {"abandoned", 0, false, true}, {"five won", 5, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    owner_.events.clear();
    // Emptied for each case, so a file written by the case before cannot pass for this one's.
    storage_.folders.clear();
    locks_.reset();
    begin(2);
    for (int w = 0; w < c.wins; ++w) toNextMatch();
    if (c.wins < 5) {
      // An abandoned match keeps the win switch on, so it is the abandoning alone that ends that
      // ladder.
      humansWin_ = !c.lose;
      abandon_ = c.quit;
      toNextMatch();
    }
    frame();
    // Put back for the next case: five wins after the abandoned ladder need both switches at their
    // usual values.
    humansWin_ = true;
    abandon_ = false;
    EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ArcadeLadderPage::kEventOver});
    EXPECT_FALSE(page_.isVisible());
    ASSERT_TRUE(storage_.folders.count("Settings")) << "stadium.dat written";
    // Read back from storage and not from the locks in memory, so an unlocking that was never
    // saved would fail here.
    const StadiumLocks stored = storedLocks();
    EXPECT_EQ(stored.isLocked(22), c.wins < 5) << "the difficulty's venue opens after five wins";
    EXPECT_TRUE(stored.isLocked(21));
  }
}

TEST_F(Ladder, AFieldTheLadderRefusesPostsNothing) {
  arcade_.reset(&rules_, 0);  // no character: start refuses
  page_.show();
  page_.activate();
  // 150 frames are five seconds, longer than the countdown, so a ladder that had started would
  // have posted a match.
  for (int i = 0; i < 150; ++i) frame();
  EXPECT_EQ(matchesPlayed_, 0);
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventBack});
  // Exactly one error sound over all those frames: the refusal is not repeated every frame.
  EXPECT_EQ(std::count(pagetest::Cues().begin(), pagetest::Cues().end(), ui::kSoundError), 1);
  EXPECT_EQ(page_.state(), 0) << "no card picked";
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(page_.card(k).isSelected());
}

TEST_F(Ladder, Picture) {
  begin(1);
  toNextMatch();
  frame();
  toNextMatch();
  frame();
  // Two thirds of a second into the third stage's countdown, with two stages won.
  for (int i = 0; i < 20; ++i) frame();
  ASSERT_TRUE(save("arcade_ladder.png"));
}

}  // namespace
