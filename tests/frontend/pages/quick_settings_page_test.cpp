// The quick game's settings: the players row bounded by the controllers and
// the kind of match, the defaults question that resets the difficulty only,
// and the match row's choice kept from one visit to the next.
#include <gtest/gtest.h>

#include "frontend/quick/quick_settings_page.h"
#include "tests/frontend/pages/pages_fixture.h"
#include "tests/support/menu/table_words.h"

namespace {

class QuickSettings : public pagetest::PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(page_.build(), 0);
    ASSERT_EQ(page_.load(), 0);
    page_.setListener(&owner_);
    ASSERT_EQ(root_.addChild(&page_), 0);
    page_.setHubState(1);
    page_.refresh();
    page_.show();
    page_.activate();
    frame();
  }
  void TearDown() override {
    page_.release();
    PagesTest::TearDown();
  }
  void focus(ui::MenuWidget& row) {
    page_.rows().focusChild(nullptr);
    page_.rows().focusChild(&row);
    frame();
  }
  void press(bool test_support::ScriptedMenuInput::*key) {
    input_.*key = true;
    frame();
  }

  QuickGameSettingsPage page_;
  pagetest::Owner owner_;
};

TEST_F(QuickSettings, ThePlayersRowKeepsToTheControllers) {
  struct Case {
    int controllers;
    bool tournament;
    std::vector<int> rights, lefts;  // the counts after each press from 1
  } cases[] = {
      {0, false, {1, 1}, {1}},
      {4, true, {2, 3, 4, 1}, {4, 3}},
      {1, true, {1}, {1}},
      {2, false, {2, 1}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.controllers << " controllers");
    ports_.connected = c.controllers;
    options_.setMatchKind(c.tournament ? 1 : 0);
    options_.setPlayerCount(1);
    focus(page_.playersRow());
    for (int want : c.rights) {
      press(&test_support::ScriptedMenuInput::right);
      EXPECT_EQ(options_.playerCount(), want);
      EXPECT_EQ(page_.playersRow().value(), want);
    }
    options_.setPlayerCount(1);
    frame();
    for (int want : c.lefts) {
      press(&test_support::ScriptedMenuInput::left);
      EXPECT_EQ(options_.playerCount(), want);
      EXPECT_EQ(page_.playersRow().value(), want);
    }
  }
}

TEST_F(QuickSettings, TheDefaultsQuestionResetsTheDifficultyOnly) {
  focus(page_.difficultyRow());
  press(&test_support::ScriptedMenuInput::right);
  ASSERT_EQ(options_.getRules().difficulty, 2);
  options_.getRules().setGamesPerSet(5);
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    focus(page_.defaultsRow());
    press(&test_support::ScriptedMenuInput::confirm);
    ASSERT_TRUE(page_.defaultsBox().isVisible());
    EXPECT_FALSE(page_.rows().isActive());
    press(yes ? &test_support::ScriptedMenuInput::confirm : &test_support::ScriptedMenuInput::back);
    EXPECT_FALSE(page_.defaultsBox().isVisible());
    EXPECT_TRUE(page_.rows().isActive());
    EXPECT_EQ(options_.getRules().difficulty, yes ? 1 : 2);
    EXPECT_EQ(options_.getRules().gamesPerSet, 5);
    frame();
    EXPECT_EQ(page_.difficultyRow().value(), yes ? 19 : 20);
  }
  EXPECT_TRUE(owner_.events.empty());
}

TEST_F(QuickSettings, TheMatchRowIsKeptBetweenVisits) {
  focus(page_.matchRow());
  press(&test_support::ScriptedMenuInput::right);
  EXPECT_TRUE(options_.isTournament());
  // Leaving and coming back: the hub resets the options, the page's show
  // puts the remembered choice back.
  options_.reset();
  ASSERT_FALSE(options_.isTournament());
  page_.hide(false);
  page_.show();
  EXPECT_TRUE(options_.isTournament());
  EXPECT_EQ(page_.matchRow().value(), 60);
  // Forward from the continue row, back from anywhere.
  focus(page_.continueRow());
  press(&test_support::ScriptedMenuInput::confirm);
  press(&test_support::ScriptedMenuInput::back);
  EXPECT_EQ(owner_.codes(), (std::vector<std::int32_t>{ui::kEventForward, ui::kEventBack}));
}

TEST_F(QuickSettings, NoInputOrMainPassUnlessTheHubIsOpen) {
  page_.setHubState(0);
  focus(page_.continueRow());
  press(&test_support::ScriptedMenuInput::confirm);
  EXPECT_TRUE(owner_.events.empty());
  frame();
  EXPECT_FALSE(page_.rows().clips()) << "drawn whole in the opening band";
  page_.setHubState(2);
  frame();
  EXPECT_TRUE(page_.rows().clips());
}

TEST_F(QuickSettings, Picture) {
  ports_.connected = 2;
  focus(page_.playersRow());
  press(&test_support::ScriptedMenuInput::right);
  ui::uiClock += 1.0f;
  frame();
  ASSERT_TRUE(save("quick_settings.png"));
}

}  // namespace

// Each option row's title ends before the first arrow of its value: "Human
// players" ran under it.
TEST_F(QuickSettings, TheTitlesEndBeforeTheValueArrows) {
  for (int i = 0; i < 3; ++i) frame();
  const struct {
    ui::ValueRow* row;
    ui::SpriteWidget* arrow;
  } rows[] = {{&page_.matchRow(), &page_.matchRow().firstArrow()},
              {&page_.playersRow(), &page_.playersRow().firstArrow()},
              {&page_.difficultyRow(), &page_.difficultyRow().firstArrow()}};
  for (const auto& r : rows) {
    const ui::WidgetRect& title = r.row->title().absoluteRect();
    ASSERT_GT(title.width, 0.0f);
    EXPECT_LE(title.x + title.width, r.arrow->absoluteRect().x) << r.row->title().textWidth();
  }
  EXPECT_TRUE(save("quick_settings_rows.png"));
}

// Each value of the two text rows lies between its arrows, clear of both
// even where their swing brings them closest: "Single match" ran into the
// right arrow.
TEST_F(QuickSettings, EveryValueKeepsClearOfItsArrows) {
  for (ui::CompactOptionRow* row : {&page_.matchRow(), &page_.difficultyRow()}) {
    focus(*row);
    for (int step = 0; step < 3; ++step) {
      // The arrows' swing at its deepest.
      ui::uiClock = (3.14159265f / 2.0f + 2.0f * 3.14159265f * float(10 + step)) / 8.0f;
      renderer_.clear();
      frame();
      const std::string words = test_support::TableWords(table_, row->spinner().current());
      SCOPED_TRACE(words);
      const test_support::DrawnText* value = renderer_.find(words);
      ASSERT_NE(value, nullptr);
      const test_support::ScreenBox left = test_support::ScreenBoxOf(row->firstArrow());
      const test_support::ScreenBox right = test_support::ScreenBoxOf(row->secondArrow());
      const auto faults = test_support::ReadabilityFaults(
          {*value}, {{"between the arrows",
                      {left.right + 1.0f, left.top - 10.0f, right.left - 1.0f, left.bottom + 10.0f},
                      {words}}});
      EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
      if (row == &page_.matchRow() && step == 0) {
        EXPECT_TRUE(save("quick_settings_values.png"));
      }
      press(&test_support::ScriptedMenuInput::right);
    }
  }
}
