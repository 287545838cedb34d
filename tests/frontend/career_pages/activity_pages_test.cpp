// The training page, the world ranking and partner page with its offer
// dialog, and the shop with its gear grids, on a live career.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "career/item_catalogue.h"
#include "career/ranking_list.h"
#include "frontend/career/gear_grid.h"
#include "frontend/career/partner_page.h"
#include "frontend/career/shop_page.h"
#include "frontend/career/training_page.h"
#include "frontend/setup/player_preview_box.h"
#include "tests/frontend/career_pages/career_pages_fixture.h"
#include "tests/support/menu/table_words.h"
#include "ui/easing.h"
#include "ui/text_ids.h"

namespace {

using careertest::CareerPagesTest;
using careertest::Text;
using test_support::ScriptedMenuInput;

// The count goes along with the characters, so the label's text is read by its length and needs no
// closing zero.
std::string Of(const ui::OwnedTextLabel& l) { return Text(l.characters(), l.count()); }
// Formats an amount with the same ui::FormatMoney call as WideMoney, so expected texts follow the
// game's own format instead of a literal. The length is found by walking to the closing zero,
// which the formatted buffer must therefore have.
std::string Money(int amount) {
  char16_t money[ui::kFormatBufferSize];
  ui::FormatMoney(amount, money);
  int n = 0;
  while (money[n] != 0) ++n;
  return Text(money, n);
}
// A null name becomes "(none)", so a missing name fails a comparison with readable text instead of
// being dereferenced.
std::string Name(const WideName* n) { return n != nullptr ? Text(n->text.data(), n->length) : "(none)"; }

// A purchase question's lines are literal texts of their own.
std::u16string QuestionLine(ui::DialogBox& box, int i) {
  // A line may be another kind of label than an OwnedTextLabel. The cast then gives null and the
  // answer is an empty string, which fails the text comparison without a crash.
  const auto* l = dynamic_cast<const ui::OwnedTextLabel*>(&box.line(i));
  return l != nullptr ? std::u16string(l->characters(), std::size_t(l->count())) : std::u16string();
}
// Wide counterpart of Money, for comparing with the char16_t lines of a question box. The string
// is copied out before the local buffer goes.
std::u16string WideMoney(int amount) {
  char16_t out[ui::kFormatBufferSize];
  return std::u16string(ui::FormatMoney(amount, out));
}
// Finds the lowest cost among the tournaments and events whose entry check answers 0. With open
// entries at 500 and 300 and a closed one at 100 it gives 300. With nothing open it gives -1, so
// callers assert a positive result before they build an amount from it.
int CheapestOpenEntry(const CareerProfile& p) {
  int cheapest = -1;
  for (int i = 0; i < p.tournamentCount(); ++i)
    if (p.checkTournamentEntry(i) == 0 && (cheapest < 0 || p.tournamentCost(i) < cheapest))
      cheapest = p.tournamentCost(i);
  // The events go on from the tournaments' minimum, so the result covers both kinds.
  for (int i = 0; i < p.eventCount(); ++i)
    if (p.checkEventEntry(i) == 0 && (cheapest < 0 || p.eventCost(i) < cheapest)) cheapest = p.eventCost(i);
  return cheapest;
}

class TrainingPages : public CareerPagesTest {};

// The eight cards stand in two columns of four, 0 to 3 and 4 to 7. Right adds 4 and left takes 4
// away where such a card exists, as in 1 to 5 and back. Up and down step by one and run across the
// columns, so down from 3 is 4 and up from 4 would be 3. The cursor stops at 0 and 7.
TEST_F(TrainingPages, TheCursorMovesDownTheColumnsAndAlongTheRows) {
  startCareer();
  career::TrainingPage page;
  mount(page);
  struct Step {
    // A pointer to member names the key, so the table can hold the whole walk and press() can
    // raise the right flag. Each step starts from the cursor the step before it left, so the order
    // of the rows matters.
    bool ScriptedMenuInput::*key;
    int cursor;  // after the key
  };
  // The last three: left from the first card of the second column is the first card.
  const Step steps[] = {
      {&ScriptedMenuInput::up, 0},    {&ScriptedMenuInput::left, 0},  {&ScriptedMenuInput::down, 1},
      {&ScriptedMenuInput::right, 5}, {&ScriptedMenuInput::right, 5}, {&ScriptedMenuInput::left, 1},
      {&ScriptedMenuInput::down, 2},  {&ScriptedMenuInput::down, 3},  {&ScriptedMenuInput::down, 4},
      {&ScriptedMenuInput::up, 3},    {&ScriptedMenuInput::right, 7}, {&ScriptedMenuInput::down, 7},
      {&ScriptedMenuInput::left, 3},  {&ScriptedMenuInput::down, 4},  {&ScriptedMenuInput::left, 0},
      {&ScriptedMenuInput::right, 4},
  };
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(page.cursor(), s.cursor);
    // The cursor is checked straight after the key, the cards' highlight after one more frame.
    // Looking at all eight cards also catches an old card that stays selected.
    frame();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(page.card(i).isSelected(), i == s.cursor) << i;
  }
}

TEST_F(TrainingPages, AnUnaffordableTrainingChangesNothing) {
  startCareer();
  // The test needs card 0 to cost more than this. Its cost is not asserted, so a cheaper training
  // would turn the refusal into a launch.
  reloadWith([](CareerRecord& r) { r.money = 10; });
  career::TrainingPage page;
  mount(page);
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  // Ten frames also carry a confirmed training past its launch wait, as ARefusedEntryPostsNothing
  // shows, so a launch begun by mistake would be seen here.
  frames(10);
  EXPECT_TRUE(heard(ui::kSoundError));
  EXPECT_EQ(page.phase(), 0);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(profile().money(), 10);
  EXPECT_EQ(profile().pendingActivity(), 0);
}

// Follows one training through its states: confirm sets kConfirmed, the wait ends in one play, the
// entry takes the money and leaves an activity pending, and the second menu frame afterwards
// raises the level and returns the phase to 0.
TEST_F(TrainingPages, APaidTrainingStartsAfterItsWaitAndIsAppliedOnTheSecondFrameBack) {
  startCareer();
  career::TrainingPage page;
  mount(page);
  press(&ScriptedMenuInput::down);
  // Cost, money and level are read before the confirm, because the entry and its result change the
  // account and the level.
  const int cost = profile().trainingCost(1);
  const int money = profile().money();
  const int level = profile().trainingLevel(1);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(page.phase(), career::TrainingPage::kConfirmed);
  // The input waits with the launch.
  press(&ScriptedMenuInput::down);
  EXPECT_EQ(page.cursor(), 1);
  int waited = 0;
  // The limit of 20 frames ends the loop if no launch comes. The assertion on plays then fails
  // instead of the test hanging.
  while (plays == 0 && waited < 20) {
    frame();
    ++waited;
  }
  ASSERT_EQ(plays, 1);
  // Frames waited times the length of a frame is the time that passed. It may overshoot the wait
  // by part of a frame but must not fall short of it.
  EXPECT_GE(waited * careertest::kStep, career::TrainingPage::kLaunchWait);
  EXPECT_EQ(training_.mode, 1);
  EXPECT_EQ(profile().money(), money - cost);
  EXPECT_EQ(profile().pendingActivity(), 1);
  frame();  // the first menu frame back
  EXPECT_EQ(profile().pendingActivity(), 1);
  frame();  // the second applies the result
  EXPECT_EQ(profile().pendingActivity(), 0);
  EXPECT_EQ(profile().trainingLevel(1), level + 1);
  EXPECT_EQ(page.phase(), 0);
  // Further frames would show a second launch or a result applied twice, which the checks right
  // after the second frame could not.
  frames(3);
  EXPECT_EQ(plays, 1);
  EXPECT_EQ(profile().trainingLevel(1), level + 1) << "applied exactly once";
}

// The cost is checked twice, at the confirm and again when the entry is made. Here the first check
// passes and the second fails, so the refusal has to return the page to phase 0 with no game
// requested.
TEST_F(TrainingPages, ARefusedEntryPostsNothing) {
  startCareer();
  career::TrainingPage page;
  mount(page);
  press(&ScriptedMenuInput::confirm);
  ASSERT_EQ(page.phase(), career::TrainingPage::kConfirmed);
  // The money goes during the wait: the entry is refused when it is made.
  profile().spend(profile().money());
  // Cleared after the accepted confirm, so an error sound found below belongs to the refused
  // entry.
  cues().clear();
  frames(10);
  EXPECT_EQ(plays, 0);
  EXPECT_EQ(startRequest.start, 0);
  EXPECT_TRUE(heard(ui::kSoundError));
  EXPECT_EQ(page.phase(), 0);
  EXPECT_EQ(profile().pendingActivity(), 0);
}

// Levels are stored from 0 and shown from 1: a stored 3 reads "4/4" and a fresh training's 0 reads
// "1/4". The duration takes "day" for one day and "days" above that.
TEST_F(TrainingPages, ATrainingAtItsLastLevelShowsFourOfFour) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.trainings[2].level = 3; });
  career::TrainingPage page;
  mount(page);
  frame();
  EXPECT_EQ(Of(page.card(2).levelLabel()), "4/4");
  EXPECT_EQ(Of(page.card(2).costLabel()), "Cost:" + Money(profile().trainingCost(2)));
  const int days = profile().trainingDays(2);
  EXPECT_EQ(Of(page.card(2).durationLabel()), "Duration:" + std::to_string(days) + (days > 1 ? " days" : " day"));
  EXPECT_EQ(Of(page.card(0).levelLabel()), "1/4");
}

// Each card's name, level, duration and cost stay on the card and clear of
// each other, with the longest names and a training at its last level.
TEST_F(TrainingPages, EveryCardReadsWholeOnItsCard) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.trainings[6].level = 3; });
  career::TrainingPage page;
  mount(page);
  frames(2);
  // The frames before this one let the page settle. Clearing the renderer now leaves the texts of
  // a single frame to judge, without copies from earlier frames.
  renderer_.clear();
  frame();
  EXPECT_TRUE(savePicture("career_trainings_readable.png"));
  std::vector<test_support::TextBox> cards;
  for (int i = 0; i < 8; ++i) {
    test_support::ScreenBox b = test_support::ScreenBoxOf(page.card(i));
    // inside the card's frame
    b.left += 3, b.right -= 3;
    cards.push_back({"card " + std::to_string(i + 1), b});
  }
  // Yields one entry for each text that cannot be read whole within the boxes given, so an empty
  // list is the pass.
  const auto faults = test_support::ReadabilityFaults(renderer_.texts(), cards);
  EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
}

class PartnerPages : public CareerPagesTest {
 protected:
  // One object is passed for both arguments of setPreview and records the character, outfit and
  // looks the page asks for. As a fixture member it outlives the page, which is local to each
  // test.
  careertest::RecordingPreview preview;
};

TEST_F(PartnerPages, TheRankingListsAHundredRowsWithThePlayersOwnFocused) {
  startCareer();
  career::PartnerPage page;
  page.setPreview(&preview, &preview);
  mount(page);
  page.focusOwnRank();
  frame();
  ASSERT_EQ(page.list().childCount(), 100);
  // Ranks count from 1 and rows from 0, so rank 100 is row 99.
  EXPECT_EQ(page.list().focus(), profile().worldRank() - 1);
  WideName first;
  ASSERT_EQ(world_->ranking->nameAt(1, 0, &first), 0);
  EXPECT_EQ(Of(page.row(0).caption()), "1 " + Name(&first));
  // rfind with position 0 tests for a prefix only. The space after the number matters: without it
  // rank 10 would also match a row that begins with "100".
  EXPECT_EQ(Of(page.row(profile().worldRank() - 1).caption()).rfind(std::to_string(profile().worldRank()) + " ", 0),
            0u);
  EXPECT_EQ(Of(page.list().ownRank()), std::to_string(profile().worldRank()) + " : Alex Reed");
  // The preview shows the focused ranked player.
  const RankedPlayer* focused = world_->ranking->recordAt(1, page.list().focus());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(preview.character, focused->attributes.character);
  EXPECT_TRUE(preview.hasAppearance);
  // Choosing a row opens the dialog on that player; confirm closes it.
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(page.dialog().isActive());
  EXPECT_EQ(page.dialog().offerIndex(), page.list().focus());
  press(&ScriptedMenuInput::confirm);
  // In ranking mode the dialog only informs. The second confirm closes it, no hire question
  // follows and the list takes the input again.
  EXPECT_FALSE(page.dialog().isVisible());
  EXPECT_EQ(page.hireQuestion().parent(), nullptr);
  EXPECT_TRUE(page.list().isActive());
}

// The rows, the own rank line and the account stay inside the list's frame
// (200 wide) in both modes: the rows are laid out 256 wide, and with them the
// names and the balance ran past the frame's right edge.
TEST_F(PartnerPages, TheRowsAndTheAccountStayInsideTheFrame) {
  startCareer();
  // A seven-digit balance makes the account line long, which puts the right edge to the test.
  reloadWith([](CareerRecord& r) { r.money = 5000000; });
  for (const bool partners : {false, true}) {
    SCOPED_TRACE(partners ? "partners" : "world ranking");
    career::PartnerPage page(partners);
    page.setPreview(&preview, &preview);
    mount(page);
    if (!partners) page.focusOwnRank();
    frames(2);
    renderer_.clear();
    frame();
    EXPECT_TRUE(savePicture(partners ? "career_partner_rows.png" : "career_ranking_rows.png"));
    // The frame's four pieces are drawn 23, 250, 20 and 24 high from the
    // list's top, over its width.
    test_support::ScreenBox inside = test_support::ScreenBoxOf(page.list());
    inside.left += 3, inside.right -= 3;
    // The pieces add up to 317, and 3 come off for the border, so the texts must end within 314
    // units of the list's top.
    inside.bottom = inside.top + 23 + 250 + 20 + 24 - 3;
    const auto faults = test_support::ReadabilityFaults(
        renderer_.texts(), {{"frame", inside, {Of(page.list().money()), Of(page.list().ownRank())}}});
    EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
    // Right of the frame the rows' capsules show nowhere: each pixel there is
    // as the ground far right of it.
    const std::vector<std::uint32_t> p = frame_.pixels();
    // The pixels lie row after row, so (x, y) is at y times the width plus x.
    auto at = [&](int x, int y) { return p[std::size_t(y) * test_support::MenuFrame::kWidth + std::size_t(x)]; };
    int past = 0;
    // Each pixel is compared with x = 630 on its own row, so a ground that changes from top to
    // bottom does not count. Red may differ by up to 8. The scan starts 3 pixels beyond the frame,
    // since inside.right was already drawn in by 3.
    for (int y = 141; y < 336; ++y)
      for (int x = int(inside.right) + 6; x < 590; ++x)
        past += std::abs(test_support::Red(at(x, y)) - test_support::Red(at(630, y))) > 8;
    EXPECT_EQ(past, 0) << "row pixels right of the frame";
    // The page is local to this pass of the loop and has to leave the root before it is destroyed
    // and the other mode's page is mounted.
    root_.removeChild(&page);
  }
}

// Hiring takes three confirms: the row opens the dialog, the dialog's buy opens the question, and
// the question's yes hires. Afterwards the partner answers to index -1 and takes row 0, which
// moves each offer down one row.
TEST_F(PartnerPages, AnAffordableOfferIsHiredAfterTheQuestionAndHeadsTheList) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.money = 5000000; });
  career::PartnerPage page(true);
  page.setPreview(&preview, &preview);
  mount(page);
  frame();
  ASSERT_EQ(profile().offerCount(), 10);
  ASSERT_EQ(page.list().childCount(), 10);
  // The name and date are taken now, because the hire moves this person from offer 0 to index -1
  // and advances the calendar.
  const std::string hired = Name(profile().offerName(0));
  const CalendarDate before = profile().currentDate();
  press(&ScriptedMenuInput::confirm);
  ASSERT_TRUE(page.dialog().isActive());
  frame();
  EXPECT_EQ(Of(page.dialog().buttonCaption()), "close             buy");
  EXPECT_TRUE(page.dialog().secondButton().isVisible());
  press(&ScriptedMenuInput::confirm);
  ASSERT_EQ(page.hireQuestion().parent(), &page);
  press(&ScriptedMenuInput::confirm);  // yes
  EXPECT_TRUE(profile().hasPartner());
  EXPECT_EQ(Name(profile().offerName(-1)), hired);
  EXPECT_NE(profile().currentDate(), before);
  // The expected date comes from a copy moved on with advanceDays, so a hire on the last day of a
  // month is handled as well.
  CalendarDate next = before;
  next.advanceDays(1);
  EXPECT_EQ(profile().currentDate(), next) << "a hire takes a day";
  // With a partner and ten offers: eleven rows, "Current Partner" first.
  ASSERT_EQ(page.list().childCount(), 11);
  EXPECT_EQ(page.list().child(0), &page.row(0));
  EXPECT_EQ(Of(page.row(0).caption()), "Current Partner");
  // Row n shows offer n - 1 once there is a partner, so the last of the eleven rows, row 10, shows
  // offer 9.
  EXPECT_EQ(Of(page.row(10).caption()), Name(profile().offerName(9)));
  EXPECT_FALSE(page.list().hasChild(&page.row(11)));
  // The hired partner is shown but never asked for.
  page.list().focusChild(&page.row(0));
  frame();
  EXPECT_EQ(page.offerAt(0), -1);
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(page.dialog().offerIndex(), -1);
  frame();
  // The caption keeps its spacing when "buy" is left out, so the trailing spaces belong to the
  // expected text.
  EXPECT_EQ(Of(page.dialog().buttonCaption()), "close             ");
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(page.hireQuestion().parent(), nullptr);
  EXPECT_TRUE(page.list().isActive());
}

TEST_F(PartnerPages, AnOfferBeyondTheAccountShowsNoBuyAndAsksNothing) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.money = 0; });
  career::PartnerPage page(true);
  page.setPreview(&preview, &preview);
  mount(page);
  frame();
  // Confirms the premise: with an offer the account could pay for, the checks below would test the
  // wrong path.
  ASSERT_FALSE(profile().canAffordOffer(0));
  // The preview shows the focused offer in its outfit.
  EXPECT_EQ(preview.character, profile().offerAttributes(0)->character);
  EXPECT_FALSE(preview.hasAppearance);
  press(&ScriptedMenuInput::confirm);
  frame();
  EXPECT_EQ(Of(page.dialog().buttonCaption()), "close             ");
  EXPECT_FALSE(page.dialog().secondButton().isVisible());
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(page.hireQuestion().parent(), nullptr);
  EXPECT_FALSE(profile().hasPartner());
  EXPECT_TRUE(page.list().isActive());
}

// Asks the same question with three balances and answers no each time. Without a hire the offer,
// its cost and the date stay as they are, so the cost and cheapest entry read before the loop hold
// for all three cases.
TEST_F(PartnerPages, TheHireQuestionTellsTheMoneyLeftAndWhenTheHireEndsTheCareer) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.money = 5000000; });
  career::PartnerPage page(true);
  page.setPreview(&preview, &preview);
  mount(page);
  frame();
  const int cost = profile().offerCost(0);
  const int cheapest = CheapestOpenEntry(profile());
  ASSERT_GT(cheapest, 0);
  const struct {
    int moneyLeft;  // after the hire
    bool ends;
  } cases[] = {{5000000 - cost, false}, {cheapest, false}, {cheapest - 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moneyLeft);
    // Leaves the cost plus the wanted remainder in the account. The first case spends 0, since
    // 5000000 - cost - (5000000 - cost) is 0, and the third spends just 1 more than the second.
    profile().spend(profile().money() - cost - c.moneyLeft);
    ASSERT_TRUE(profile().canAffordOffer(0));
    press(&ScriptedMenuInput::confirm);  // the offer's dialog
    press(&ScriptedMenuInput::confirm);  // buy
    ASSERT_EQ(page.hireQuestion().parent(), &page);
    ui::DialogBox& box = page.hireQuestion();
    EXPECT_EQ(QuestionLine(box, 0), u"Hire this partner for " + WideMoney(cost) + u"?");
    // The line ends in a colon when the warning follows it and in a full stop when it is the last.
    EXPECT_EQ(QuestionLine(box, 1), u"You would have " + WideMoney(c.moneyLeft) + (c.ends ? u" left:" : u" left."));
    if (c.ends) {
      EXPECT_NE(QuestionLine(box, 2).find(u"career ends"), std::u16string::npos);
      frame();
      EXPECT_TRUE(savePicture("career_hire_question.png"));
    } else {
      EXPECT_EQ(box.lineRow(2).parent(), nullptr) << "no warning while entries stay affordable";
    }
    // The no has to bring the page back to its list with offer 0 focused, because the next case
    // opens the dialog with its first confirm.
    press(&ScriptedMenuInput::back);  // no
    EXPECT_EQ(page.hireQuestion().parent(), nullptr);
    EXPECT_FALSE(profile().hasPartner());
  }
}

class ShopPages : public CareerPagesTest {
 protected:
  // The shop with category `category`'s grid focused.
  void openGrid(career::ShopPage& page, int category) {
    page.setPreview(&preview, &preview);
    mount(page);
    // The category cursor is taken to start at 0, so category 2 needs two downs. This works only
    // for a page that has just been made.
    for (int i = 0; i < category; ++i) press(&ScriptedMenuInput::down);
    press(&ScriptedMenuInput::confirm);
    // A failed ASSERT leaves this helper, not the test that called it, so the test body goes on
    // after the failure is recorded.
    ASSERT_TRUE(page.grid(category).isActive());
    frame();
  }
  // Moves the focused grid's cursor to item n (scrolling as needed).
  void moveTo(career::GearGrid& grid, int n) {
    // A row holds four items, so item 5 is row 1, column 1. The scroll plus the visible row gives
    // the row in the whole grid. The helper only moves down and right, so the cursor must not
    // already be past the item. The limits end the loops if the cursor sticks.
    for (int i = 0; i < 30 && grid.scroll() + grid.row() < n / 4; ++i) press(&ScriptedMenuInput::down);
    for (int i = 0; i < 4 && grid.column() < n % 4; ++i) press(&ScriptedMenuInput::right);
    ASSERT_EQ(grid.itemUnderCursor(), n);
  }
  careertest::RecordingPreview preview;
};

TEST_F(ShopPages, ShoesAreNamedFromTheTextsOfThePlayersSex) {
  for (int character : {0, 12}) {
    // The assignment frees the previous world, so both shared pointers must be set to the new
    // world's objects before a career starts.
    world_ = std::make_unique<test_support::CareerWorld>(storage_);
    sharedCareerProfile = &world_->profile;
    sharedRankingList = world_->ranking.get();
    startCareer(character);
    career::ShopPage page;
    openGrid(page, 1);
    // Characters below 10 take the men's texts and the others the women's. A shoe's text id is the
    // first id plus its index, so one step right must give first + 1.
    const int first = character < 10 ? ui::kManShoeNames : ui::kWomanShoeNames;
    EXPECT_EQ(page.selectedTextId(), first);
    press(&ScriptedMenuInput::right);
    frame();
    EXPECT_EQ(page.selectedIndex(), 1);
    EXPECT_EQ(page.selectedTextId(), first + 1);
    EXPECT_EQ(Of(page.itemBox().priceValue()), Money(profile().shopItemPrice(1)));
    // The page leaves the root before the next pass replaces the world it was showing.
    root_.removeChild(&page);
  }
}

TEST_F(ShopPages, WithNoGridFocusedOnlyTheAccountShows) {
  startCareer();
  career::ShopPage page;
  page.setPreview(&preview, &preview);
  mount(page);
  frame();
  EXPECT_EQ(page.selectedTextId(), -1);
  EXPECT_FALSE(page.itemBox().priceValue().isVisible());
  EXPECT_FALSE(page.itemBox().bonusCaption().isVisible());
  EXPECT_FALSE(page.itemBox().costCaption().isVisible());
  EXPECT_EQ(Of(page.itemBox().balance()), Money(profile().money()));
  // The preview shows the player in his chosen outfit.
  EXPECT_EQ(preview.character, 0);
  EXPECT_EQ(preview.outfit, profile().outfit());
}

// The grid's last visible row and the cursor on it lie inside the grid's
// box and clear of the item box, and so do the scroll arrows.
TEST_F(ShopPages, TheLastRowItsCursorAndTheArrowsKeepClearOfTheItemBox) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  // Goes down only until the grid first scrolls. The cursor then stands on the last visible row,
  // with more rows both above and below.
  for (int i = 0; i < 10 && grid.scroll() == 0; ++i) press(&ScriptedMenuInput::down);
  ASSERT_GT(grid.scroll(), 0) << "both arrows show";
  const int lastRow = grid.row();
  frames(2);
  EXPECT_TRUE(savePicture("career_shop_last_row.png"));
  const test_support::ScreenBox g = test_support::ScreenBoxOf(grid);
  const test_support::ScreenBox item = test_support::ScreenBoxOf(page.itemBox());
  // the category's box is drawn from 10 units above the grid, 201 tall
  const float boxBottom = g.top - 10.0f + 201.0f;
  // Cells are 45 tall and start 7 below the grid's top. For visible row 3 the cursor covers 142 to
  // 187, just within the box, which ends at 191.
  const float cursorTop = g.top + 7.0f + 45.0f * float(lastRow);
  EXPECT_LE(cursorTop + 45.0f, boxBottom) << "the cursor's cell inside the grid's box";
  EXPECT_LE(cursorTop + 45.0f, item.top) << "the cursor's cell above the item box";
  for (ui::SpriteWidget* arrow : {&grid.upArrow(), &grid.downArrow()}) {
    const test_support::ScreenBox a = test_support::ScreenBoxOf(*arrow);
    // An arrow may lie wholly above or wholly below the item box; any overlap in height fails.
    EXPECT_TRUE(a.bottom <= item.top || a.top >= item.bottom) << "an arrow at " << a.top << ".." << a.bottom;
  }
}

// "Owned" shows for an owned item only, inside the item box, and every text
// of the box stays inside it.
TEST_F(ShopPages, TheOwnedMarkShowsInTheItemBoxForAnOwnedItemOnly) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  moveTo(grid, 5);
  ASSERT_FALSE(profile().isItemOwned(5));
  // Without this the search could find a text drawn in an earlier frame.
  renderer_.clear();
  frame();
  const std::string owned = test_support::TableWords(table_, 90);
  EXPECT_EQ(renderer_.find(owned), nullptr) << "not owned";
  press(&ScriptedMenuInput::confirm);
  press(&ScriptedMenuInput::confirm);  // yes
  ASSERT_TRUE(profile().isItemOwned(5));
  frames(2);
  renderer_.clear();
  frame();
  EXPECT_TRUE(savePicture("career_shop_owned.png"));
  ASSERT_NE(renderer_.find(owned), nullptr);
  test_support::ScreenBox box = test_support::ScreenBoxOf(page.itemBox());
  // the background's frame: 246 x 93, its border inside
  box.right = box.left + 246.0f - 4.0f;
  // The right edge is worked out from the unmoved left edge, so the left border may only be added
  // after it.
  box.bottom = box.top + 93.0f - 3.0f;
  box.left += 4.0f;
  // The texts are picked by the widget's full box and judged against the narrower one, so a text
  // on the border is reported instead of dropped.
  const auto inBox = test_support::TextsWithin(renderer_.texts(), test_support::ScreenBoxOf(page.itemBox()));
  // Guards the check below, which would pass with no texts at all.
  EXPECT_GE(inBox.size(), 7u) << "name, bonus, cost, price, account, balance and the mark";
  const auto faults = test_support::ReadabilityFaults(inBox, {{"the item box", box}});
  EXPECT_TRUE(faults.empty()) << test_support::Describe(faults);
}

TEST_F(ShopPages, AGridShownAgainStartsAtItsFirstCellAndKeepsItsScroll) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  // Three downs bring the cursor to the last of the four visible rows, and the other three scroll,
  // which gives the 3 expected below.
  for (int i = 0; i < 6; ++i) press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::right);
  ASSERT_EQ(grid.scroll(), 3) << "four rows in view";
  press(&ScriptedMenuInput::back);  // to the categories
  EXPECT_FALSE(grid.isActive());
  // Moving through the categories swaps the grid on show without focusing it. Coming back resets
  // the cursor but not the scroll.
  press(&ScriptedMenuInput::down);  // rackets
  press(&ScriptedMenuInput::up);    // clothing again
  EXPECT_TRUE(grid.isVisible());
  EXPECT_FALSE(page.grid(3).isVisible());
  EXPECT_EQ(grid.row(), 0);
  EXPECT_EQ(grid.column(), 0);
  EXPECT_EQ(grid.scroll(), 3);
}

TEST_F(ShopPages, TheBuyQuestionTellsTheMoneyLeftAndWhenTheBuyEndsTheCareer) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  moveTo(grid, 5);
  const int price = profile().shopItemPrice(5);
  // Reads the question anew on each call, so the same lambda serves both times it is asked.
  auto line = [&](int i) { return QuestionLine(grid.question(), i); };
  const auto money = WideMoney;
  press(&ScriptedMenuInput::confirm);
  ASSERT_EQ(grid.question().parent(), &grid);
  EXPECT_EQ(line(0), u"Buy it for " + money(price) + u"?");
  EXPECT_EQ(line(1), u"You would have " + money(profile().money() - price) + u" left.");
  EXPECT_EQ(grid.question().lineRow(2).parent(), nullptr) << "no warning while entries stay affordable";
  press(&ScriptedMenuInput::back);
  ASSERT_EQ(grid.question().parent(), nullptr);

  // Left with less than the cheapest entry still open, the question says so.
  const int cheapest = CheapestOpenEntry(profile());
  ASSERT_GT(cheapest, 0);
  // Leaves the price plus the cheapest entry, so the buy would leave exactly that entry's cost.
  // One unit less tips it into the warning while the item itself stays affordable.
  profile().spend(profile().money() - price - cheapest);
  EXPECT_FALSE(profile().spendingEndsCareer(price)) << "exactly the cheapest entry left";
  profile().spend(1);
  ASSERT_TRUE(profile().canAffordItem(5));
  ASSERT_TRUE(profile().spendingEndsCareer(price));
  press(&ScriptedMenuInput::confirm);
  ASSERT_EQ(grid.question().parent(), &grid);
  EXPECT_EQ(line(1), u"You would have " + money(cheapest - 1) + u" left:");
  EXPECT_NE(line(2).find(u"career ends"), std::u16string::npos) << std::string(line(2).begin(), line(2).end());
  frame();
  EXPECT_TRUE(savePicture("career_shop_buy_question.png"));
}

TEST_F(ShopPages, AMansClothingScrollsToFourteenAtMost) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  ASSERT_EQ(grid.itemCount(), 70);
  for (int i = 0; i < 30; ++i) press(&ScriptedMenuInput::down);
  // 70 items at four a row fill 17 rows and start an 18th. With four in view the scroll ends at 18
  // - 4 = 14, and the surplus key presses must change nothing.
  EXPECT_EQ(grid.scroll(), 14) << "18 rows, four in view";
  EXPECT_EQ(grid.row(), 3);
  press(&ScriptedMenuInput::right);
  press(&ScriptedMenuInput::right);
  // Row 14 + 3 = 17 times 4, plus column 2, is 70. Items run from 0 to 69, so this cell is the
  // first past the end.
  EXPECT_EQ(grid.itemUnderCursor(), 70) << "the last row holds 68 and 69 and two empty cells";
  // Confirm on the empty cell does nothing.
  const int money = profile().money();
  const PlayerAppearance look = profile().playerAppearance();
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(cues().empty());
  EXPECT_EQ(grid.question().parent(), nullptr);
  EXPECT_EQ(profile().money(), money);
  EXPECT_EQ(profile().playerAppearance(), look);
}

TEST_F(ShopPages, AnItemIsBoughtAfterTheQuestionAndWornWithASecondConfirm) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 2);
  career::GearGrid& grid = page.grid(2);
  moveTo(grid, 5);
  ASSERT_FALSE(profile().isItemOwned(5));
  const int money = profile().money();
  const int price = profile().shopItemPrice(5);
  // A running expected date: it moves on a day for the buy and another for the wearing, and is
  // compared after each.
  CalendarDate day = profile().currentDate();
  press(&ScriptedMenuInput::confirm);
  ASSERT_EQ(grid.question().parent(), &grid);
  press(&ScriptedMenuInput::confirm);  // yes
  EXPECT_TRUE(profile().isItemOwned(5));
  EXPECT_EQ(profile().money(), money - price);
  day.advanceDays(1);
  EXPECT_EQ(profile().currentDate(), day) << "a buy takes a day";
  // Taken after the buy, so the change found below comes from the second confirm alone.
  const PlayerAppearance unworn = profile().playerAppearance();
  press(&ScriptedMenuInput::confirm);  // wear, no question and no cost
  EXPECT_EQ(grid.question().parent(), nullptr);
  EXPECT_EQ(profile().money(), money - price);
  day.advanceDays(1);
  EXPECT_EQ(profile().currentDate(), day) << "wearing takes a day";
  EXPECT_NE(profile().playerAppearance(), unworn);
  frame();
  EXPECT_TRUE(preview.hasAppearance);
  EXPECT_EQ(preview.appearance, profile().playerAppearance()) << "worn at once on the preview";
}

// This item skips the question but still costs a day, and owning it leaves the looks alone until
// the second confirm.
TEST_F(ShopPages, NoGearIsBoughtAtOnceAndWornByASecondConfirm) {
  startCareer();
  career::ShopPage page;
  openGrid(page, 0);
  int nogear = -1;
  // Searches the category for the first item that resolves to 21 instead of fixing its position.
  // The assertion after the loop stops the test if there is none.
  for (int n = 0; n < catalogue::categoryCount(0, 0) && nogear < 0; ++n) {
    int index = -1;
    if (catalogue::resolve(0, n, 0, &index) == 21) nogear = n;
  }
  ASSERT_GE(nogear, 0);
  moveTo(page.grid(0), nogear);
  const CalendarDate day = profile().currentDate();
  const PlayerAppearance before = profile().playerAppearance();
  press(&ScriptedMenuInput::confirm);
  EXPECT_EQ(page.grid(0).question().parent(), nullptr);
  EXPECT_TRUE(profile().isItemOwned(nogear));
  EXPECT_NE(profile().currentDate(), day);
  EXPECT_EQ(profile().playerAppearance(), before) << "buying does not wear";
  press(&ScriptedMenuInput::confirm);
  // The expected looks are made by applying the item to a copy of the old ones, so a change to any
  // other part of the appearance fails too.
  PlayerAppearance bare = before;
  catalogue::applyItem(0, bare, 0, nogear);
  EXPECT_EQ(profile().playerAppearance(), bare);
}

TEST_F(ShopPages, AnUnaffordableItemPlaysTheRefusal) {
  startCareer();
  reloadWith([](CareerRecord& r) { r.money = 0; });
  career::ShopPage page;
  openGrid(page, 3);
  // With an empty account only a price above 0 leads to the refusal, so the premise is checked
  // first.
  ASSERT_GT(profile().shopItemPrice(0), 0);
  cues().clear();
  press(&ScriptedMenuInput::confirm);
  EXPECT_TRUE(heard(ui::kSoundError));
  EXPECT_EQ(page.grid(3).question().parent(), nullptr);
  EXPECT_FALSE(profile().isItemOwned(0));
}

TEST_F(ShopPages, TheGridFindsEveryClothingTextureItNames) {
  std::string folder;
  ASSERT_EQ(path_.dataPath(folder, "player\\textures\\"), 0);
  // One man and one woman, since the item counts, texture names and models are all looked up by
  // character.
  for (int character : {0, 12}) {
    for (int category = 0; category < 4; ++category) {
      for (int n = 0; n < catalogue::categoryCount(category, character); ++n) {
        const std::string name = career::GearTextureName(category, n, character);
        ASSERT_FALSE(name.empty()) << category << " " << n;
        TextureHandle t;
        EXPECT_EQ(t.readFromPath(folder.c_str(), name.c_str(), nullptr), 0) << name;
        EXPECT_TRUE(t.isValid()) << name;
      }
      int index = -1;
      for (int n = 0; n < catalogue::categoryCount(category, character); ++n)
        EXPECT_GE(career::GearModelIndex(catalogue::gearModelName(catalogue::resolve(category, n, character, &index))),
                  0);
    }
  }
}

}  // namespace

namespace {

class OwnPreviews : public CareerPagesTest {};

// Without a stand-in the pages show their players on the front end's preview
// box, where the model pass looks for it.
TEST_F(OwnPreviews, ThePagesPreviewBoxesFollowTheirPlayers) {
  startCareer();
  // Looks through the page's direct children only and gives the first preview box, or null if
  // there is none.
  auto box = [](ui::MenuWidget& page) -> PlayerPreviewBox* {
    for (int i = 0; i < page.childCount(); ++i)
      if (auto* b = dynamic_cast<PlayerPreviewBox*>(page.child(i))) return b;
    return nullptr;
  };
  career::PartnerPage ranking;
  mount(ranking);
  ranking.focusOwnRank();
  frame();
  PlayerPreviewBox* b = box(ranking);
  ASSERT_NE(b, nullptr);
  // The two pages place their boxes one unit apart, 213 here and 212 in the shop, so the values
  // are not interchangeable.
  EXPECT_EQ(b->rect().x, 213.0f);
  ASSERT_NE(b->registration(), nullptr);
  // (A ranked player's looks need the player loader's models; the outfit
  // looks below are kept without them.)
  root_.removeChild(&ranking);

  career::ShopPage shop;
  mount(shop);
  frame();
  b = box(shop);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rect().x, 212.0f);
  ASSERT_NE(b->registration(), nullptr);
  EXPECT_EQ(b->character(), profile().record().character);
  EXPECT_EQ(b->outfit(), profile().outfit());
  root_.removeChild(&shop);
}

}  // namespace
