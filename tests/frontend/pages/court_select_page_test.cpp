// The court select of the quick game: the carousel round the 24 venues, the
// court types a venue allows, held right stepping a venue per slide, the
// court's caption after the slide, the choice written into the settings or
// the draw, and a locked venue refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/quick/court_select_page.h"
#include "game/scene/stadium_table.h"
#include "tests/frontend/pages/pages_fixture.h"
#include "tests/support/menu/table_words.h"

namespace {

class CourtSelect : public pagetest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(page_.build(), 0);
    ASSERT_EQ(page_.load(), 0);
    page_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&page_), 0);
    page_.activate();
    page_.show();
  }
  void TearDown() override {
    page_.release();
    PagesTest::TearDown();
  }
  // The caption the court bar shows: a text of the table.
  const char16_t* courtCaption() { return page_.courtBar().captionLabel().text(); }

  CourtSelectPage page_;
  pagetest::Owner owner_;
};

TEST_F(CourtSelect, TheCarouselComesRoundAndTheCourtFollowsTheVenue) {
  page_.setChoice(23, 3);
  input_.rightHeldFlag = true;
  frame();
  input_.rightHeldFlag = false;
  EXPECT_EQ(page_.stadium(), 0);
  EXPECT_LT(page_.slide(), 1.0f);
  // Venue 0 opens on its default court.
  EXPECT_EQ(page_.courtType(), GetStadiumInfo(0)->defaultCourt);
  // While sliding the cards still show the way from 23: the centre card is 23.
  EXPECT_EQ(page_.card(2).stadium(), 23);
  frameUntil(0.5f, [&] { return page_.slide() >= 1.0f; });
  frame();
  EXPECT_EQ(page_.card(2).stadium(), 0);
  EXPECT_EQ(page_.card(0).stadium(), 22);
  EXPECT_EQ(page_.card(4).stadium(), 2);
  // Written into the single match's settings.
  EXPECT_EQ(settings_.stadium(), 0);
  EXPECT_EQ(settings_.courtType(), page_.courtType());

  // Left from 0 comes back to 23.
  input_.leftHeldFlag = true;
  frame();
  input_.leftHeldFlag = false;
  EXPECT_EQ(page_.stadium(), 23);
}

TEST_F(CourtSelect, AVenueWithoutGrassSkipsIt) {
  int indoor = -1;
  for (int i = 0; i < CourtSelectPage::kVenues && indoor < 0; ++i)
    if (GetStadiumInfo(i)->noGrass != 0) indoor = i;
  ASSERT_GE(indoor, 0);
  page_.setChoice(indoor, 2);
  input_.up = true;
  frame();
  EXPECT_EQ(page_.courtType(), 0) << "up from clay passes grass by";
  input_.down = true;
  frame();
  EXPECT_EQ(page_.courtType(), 2) << "down from carpet comes round to clay";
  input_.down = true;
  frame();
  EXPECT_EQ(page_.courtType(), 1);
}

TEST_F(CourtSelect, HeldRightStepsOneVenuePerSlide) {
  page_.setChoice(5, 0);
  frame();
  input_.rightHeldFlag = true;
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 60; ++i) frame(dt);
  input_.rightHeldFlag = false;
  // One venue every 0.2 s: five in a second (the first at once).
  EXPECT_EQ(page_.stadium(), 10);
}

TEST_F(CourtSelect, TheCourtCaptionChangesWhenTheSlideHasEnded) {
  // Venues 1 and 2 open on different courts (grass and clay).
  page_.setChoice(1, 3);
  frameUntil(0.5f, [&] { return page_.slide() >= 1.0f; });
  frame();
  const char16_t* grass = table_.find(106)->text;
  ASSERT_EQ(courtCaption(), grass);
  input_.rightHeldFlag = true;
  frame();
  input_.rightHeldFlag = false;
  ASSERT_EQ(page_.stadium(), 2);
  ASSERT_EQ(page_.courtType(), 2);
  for (int i = 0; i < 3; ++i) {
    frame(0.05f);
    EXPECT_EQ(courtCaption(), grass) << "still sliding";
  }
  frameUntil(
      0.5f, [&] { return page_.slide() >= 1.0f; }, 0.05f);
  EXPECT_EQ(courtCaption(), table_.find(104)->text);
}

TEST_F(CourtSelect, TheCaptionNamesTheSurfaceTheMatchIsPlayedOn) {
  // The court types' own names: the caption must say which surface is chosen.
  const char* kNames[4] = {"Carpet", "Synthetic", "Clay", "Grass"};
  for (int type = 0; type < 4; ++type) {
    int venue = -1;
    for (int i = 0; i < CourtSelectPage::kVenues && venue < 0; ++i)
      if (GetStadiumInfo(i)->defaultCourt == type) venue = i;
    ASSERT_GE(venue, 0) << type;
    page_.setChoice(venue, type);
    frameUntil(0.5f, [&] { return page_.slide() >= 1.0f; });
    frame();
    ASSERT_EQ(page_.courtType(), type);
    const std::string caption = test_support::ShownWords(table_, courtCaption());
    EXPECT_NE(caption.find(kNames[type]), std::string::npos) << "court type " << type << ": " << caption;
    EXPECT_EQ(settings_.courtType(), type);
  }
}

TEST_F(CourtSelect, ALockedVenueIsRefusedAndAnOpenOneConfirmed) {
  ASSERT_TRUE(locks_.isLocked(20));
  page_.setChoice(20, 0);
  frame();
  EXPECT_TRUE(page_.card(2).showsLocked());
  pagetest::Cues().clear();
  input_.confirm = true;
  frame();
  EXPECT_TRUE(owner_.events.empty());
  EXPECT_EQ(pagetest::Cues(), std::vector<std::uint32_t>{ui::kSoundError});
  page_.setChoice(19, 0);
  frame();
  EXPECT_FALSE(page_.card(2).showsLocked());
  input_.confirm = true;
  frame();
  EXPECT_EQ(owner_.codes(), std::vector<std::int32_t>{ui::kEventForward});
  input_.back = true;
  frame();
  EXPECT_EQ(owner_.codes(), (std::vector<std::int32_t>{ui::kEventForward, ui::kEventBack}));
}

TEST_F(CourtSelect, ShowingResetsTheRecordTheOptionsChoose) {
  // A tournament: the draw is reset to five rounds and takes the choice.
  options_.setMatchKind(1);
  draw_.setStadium(7);
  page_.show();
  EXPECT_EQ(draw_.roundCount(), 5);
  page_.setChoice(4, 1);
  frame();
  settings_.setStadium(9);
  EXPECT_EQ(settings_.stadium(), 9) << "the single match's settings are left alone";
  // A single match of doubles chosen second in the main menu: four sides.
  options_.setMatchKind(0);
  options_.setMatchMode(1);
  hub::SetModeChoice(1);
  page_.show();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(settings_.side(slot), slot);
  frame();
  EXPECT_EQ(settings_.stadium(), 4);
  EXPECT_EQ(settings_.courtType(), 1);
}

TEST_F(CourtSelect, Picture) {
  page_.setChoice(2, 2);
  frameUntil(0.5f, [&] { return page_.slide() >= 1.0f; });
  // A moment at which the hint is shown.
  while (!(std::sin(8.0f * ui::uiClock) > 0.3f)) ui::uiClock += 0.01f;
  frame(0.0f);
  ASSERT_TRUE(save("court_select.png"));
}

}  // namespace
