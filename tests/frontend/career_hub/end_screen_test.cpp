// The career's end screen on its own: the title, trophy and box of a won and
// of a lost career (a career at world number 1 with no money left counts as
// won), the box once per activation of the hub, the statistics as the
// profile keeps them, and confirm ending the career in memory only.
#include <gtest/gtest.h>

#include "career/character_record.h"
#include "frontend/career/end_screen.h"
#include "tests/frontend/career_hub/hub_fixture.h"
#include "ui/text_table.h"

namespace {

using hubtest::Text;

class EndScreen : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saveCareer(0, 2, u"Alex Reed", 91);
  }
  // The saved career changed by `edit` and loaded, as the hub loads it.
  void loadWith(const std::function<void(CareerRecord&)>& edit) {
    rewriteCareer(0, edit);
    ASSERT_EQ(profile().load(), 0);
  }
  std::u16string value(career::CareerStatsPage& page, int row) { return Text(page.value(row)); }
};

TEST_F(EndScreen, AWonAndALostCareerShowTheirTitleTrophyAndBoxAndBothAtOnceCountAsWon) {
  struct Case {
    const char* what;
    int position, money, endState;  // endState -1: as the day cycle's test decides
    std::int32_t title;
    bool won;
  } cases[] = {
      {"won at rank 1", 0, 50000, 2, 322, true},
      {"out of money", 40, 0, 1, 323, false},
      {"rank 1 and no money", 0, 0, -1, 322, true},
  };
  career::CareerStatsPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  for (const Case& c : cases) {
    loadWith([&](CareerRecord& r) {
      r.position = c.position;
      r.money = c.money;
      r.endState = c.endState < 0 ? 0 : c.endState;
    });
    if (c.endState < 0) profile().checkEnd();
    ASSERT_EQ(profile().hasWon(), c.won) << c.what;
    page.show();
    page.endBoxPending = 1;
    page.activate();
    frame();
    const ui::TextEntry* title = ui::sharedTextTable->find(c.title);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Text(page.title()), std::u16string(title->text, std::size_t(title->length))) << c.what;
    EXPECT_EQ(page.trophyView().model(), c.won ? static_cast<ui::MenuModel*>(&page.wonTrophy()) : &page.lostTrophy())
        << c.what;
    EXPECT_EQ(page.congratulationsBox().parent() != nullptr, c.won) << c.what;
    EXPECT_EQ(page.gameOverBox().parent() != nullptr, !c.won) << c.what;
    if (c.won && c.endState == 2) {
      EXPECT_TRUE(savePicture("career_end_won.png"));
    }
    // the box goes with its confirm, the page stays
    press(hubtest::kConfirm);
    EXPECT_EQ(page.congratulationsBox().parent(), nullptr) << c.what;
    EXPECT_EQ(page.gameOverBox().parent(), nullptr) << c.what;
    EXPECT_TRUE(parent_.codes.empty() || parent_.codes.back() != ui::kEventForward) << c.what;
  }
  EXPECT_TRUE(page.wonTrophy().isLoaded()) << "trophy08";
  EXPECT_TRUE(page.lostTrophy().isLoaded()) << "trophy07";
}

TEST_F(EndScreen, TheBoxOpensOncePerActivationOfTheHub) {
  loadWith([](CareerRecord& r) {
    r.money = 0;
    r.endState = 1;
  });
  career::CareerStatsPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  page.show();
  page.activate();
  ASSERT_NE(page.gameOverBox().parent(), nullptr);
  page.gameOverBox().close();
  // the hub activates the page every frame while the career has ended
  for (int i = 0; i < 3; ++i) page.activate();
  EXPECT_EQ(page.gameOverBox().parent(), nullptr);
  page.endBoxPending = 1;  // the hub activated again
  page.activate();
  EXPECT_NE(page.gameOverBox().parent(), nullptr);
}

TEST_F(EndScreen, TheStatisticsAreTheProfilesAndConfirmEndsTheCareerInMemoryOnly) {
  struct Case {
    const char* what;
    int played, won, level;
    std::u16string lost, training;
  } cases[] = {
      {"no matches, untrained", 0, 0, 0, u"0", u"0/32"},
      {"seven played, three won, every training at its top", 7, 3, 3, u"4", u"24/32"},
  };
  career::CareerStatsPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  for (const Case& c : cases) {
    loadWith([&](CareerRecord& r) {
      r.statistics.matchesPlayed = c.played;
      r.statistics.matchesWon = c.won;
      for (CareerTraining& t : r.trainings) t.level = c.level;
      r.money = 1234;
      r.endState = 1;
    });
    page.show();
    page.endBoxPending = 0;
    page.activate();
    frame();
    EXPECT_EQ(value(page, career::CareerStatsPage::kName), u"Alex Reed") << c.what;
    EXPECT_EQ(value(page, career::CareerStatsPage::kWon), std::u16string(1, char16_t(u'0' + c.won))) << c.what;
    EXPECT_EQ(value(page, career::CareerStatsPage::kLost), c.lost) << c.what;
    EXPECT_EQ(value(page, career::CareerStatsPage::kTraining), c.training) << c.what;
    EXPECT_EQ(Text(page.caption(career::CareerStatsPage::kLost)), u"Matches Lost : ");
    char16_t money[ui::kFormatBufferSize];
    EXPECT_EQ(value(page, career::CareerStatsPage::kAccount), std::u16string(ui::FormatMoney(1234, money)));
  }
  EXPECT_TRUE(savePicture("career_end.png"));

  // confirm: the accept cue, the end state 0 in memory, 3 to the hub; the file keeps its end
  press(hubtest::kConfirm);
  EXPECT_EQ(parent_.codes.back(), ui::kEventForward);
  EXPECT_EQ(profile().endState(), 0);
  CharacterRecord saved;
  ASSERT_EQ(saves_.beginAccess(), 0);
  ASSERT_EQ(saves_.loadProfile(0, &saved, nullptr, nullptr), 0);
  saves_.endAccess();
  CareerImage image;
  std::copy(storage_.folders["1"]["challenge.dat"].begin(), storage_.folders["1"]["challenge.dat"].end(),
            image.bytes.begin());
  CareerRecord stored;
  ASSERT_TRUE(DecodeCareer(image, profile().character(), stored));
  EXPECT_EQ(stored.endState, 1) << "the reset is not saved";
}

}  // namespace
