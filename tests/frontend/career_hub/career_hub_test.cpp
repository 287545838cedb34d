// The career hub as the main menu enters it: back from its first pages
// leaves with the fade and starts no profile; a new career opens the world
// ranking on the player's own row; play from a tab keeps the career music
// and never runs the hub's set-up again; a failed save is said; a career
// that ends in a day goes to its end screen at once, whatever page is open;
// the quit question; a new career that cannot start keeps the player set-up.
#include <gtest/gtest.h>

#include "career/character_record.h"
#include "frontend/career/career_hub.h"
#include "tests/frontend/career_hub/hub_fixture.h"
#include "ui/text_table.h"

namespace {

using hubtest::Caption;
using hubtest::Text;

class CareerHubTest : public hubtest::HubTest {
 protected:
  // Slot 1 chosen on the slot page once the notice has gone.
  void chooseFirstSlot() {
    wait(3.7f);
    ASSERT_TRUE(hub_->slotPage().noticeDone());
    press(hubtest::kConfirm);
    ASSERT_TRUE(hub_->setupPage().isVisible());
  }
  // The player set-up's one player: character 11 in his next outfit.
  void setUpPlayer() {
    press(hubtest::kDown);
    press(hubtest::kRight);
    press(hubtest::kConfirm);
    press(hubtest::kRight);
    press(hubtest::kConfirm);
  }
  void enterNewCareer() {
    openHub(0);
    chooseFirstSlot();
    setUpPlayer();
    ASSERT_TRUE(hub_->inCareer());
    frame();
  }
  // The tab's page opened from the tab row.
  void openTab(int tab) {
    for (int i = 0; i < 6 && hub_->tabSelector().index() < tab; ++i) press(hubtest::kRight);
    ASSERT_EQ(hub_->tabSelector().index(), tab);
    press(hubtest::kConfirm);
    ASSERT_TRUE(hub_->tabPage(tab).isActive());
  }
  // What the hub's own set-up would change.
  struct Identity {
    int port, slot, character, outfit;
    WideName name;
    bool operator==(const Identity&) const = default;
  };
  Identity identity() {
    return {profile().port(), profile().saveSlot(), profile().character(), profile().outfit(), profile().playerName()};
  }
};

TEST_F(CareerHubTest, BackFromItsFirstPagesLeavesWithTheFadeAndStartsNoProfile) {
  struct Case {
    const char* what;
    int mode;
    bool fromSetup;
  } cases[] = {{"the slot page", 0, false}, {"the load page", 1, false}, {"the player set-up", 0, true}};
  const hubtest::Folders before = storage_.folders;
  for (const Case& c : cases) {
    parent_.codes.clear();
    openHub(c.mode);
    if (c.fromSetup) {
      chooseFirstSlot();
    } else {
      wait(3.7f);
    }
    press(hubtest::kBack);
    ASSERT_EQ(hub_->state(), career::CareerHub::kClosing) << c.what;
    EXPECT_TRUE(hub_->isVisible()) << c.what << ": fading";
    wait(0.3f);
    EXPECT_TRUE(hub_->isVisible()) << c.what;
    EXPECT_LT(hub_->modeHeader().alpha(), 0.6f) << c.what;
    wait(0.3f);
    EXPECT_FALSE(hub_->isVisible()) << c.what;
    EXPECT_GE(parent_.count(ui::kEventClosed), 1) << c.what;
    EXPECT_FALSE(hub_->inCareer()) << c.what;
    EXPECT_EQ(profile().saveSlot(), -1) << c.what << ": the profile is as the set-up left it";
    EXPECT_EQ(storage_.folders, before) << c.what;
    parent_.removeChild(hub_.get());
    hub_->release();
  }
}

TEST_F(CareerHubTest, ANewCareerOpensTheRankingOnThePlayersRowAndTheQuitQuestionAsksFirst) {
  enterNewCareer();
  EXPECT_EQ(profile().saveSlot(), 0);
  EXPECT_EQ(profile().character(), 11);
  EXPECT_TRUE(hub_->tabs().isVisible());
  EXPECT_TRUE(hub_->tabs().isActive());
  EXPECT_EQ(hub_->tabSelector().index(), 0);
  EXPECT_TRUE(hub_->rankingPage().isVisible());
  EXPECT_EQ(hub_->rankingPage().list().focus(), profile().worldRank() - 1);
  EXPECT_EQ(careerMusicPending, 1);
  EXPECT_FALSE(hub_->setupPage().isVisible());
  // the career is in slot 1, whole
  CharacterRecord character;
  CareerImage image;
  RankingList list(*world_->ranking);
  ASSERT_EQ(saves_.beginAccess(), 0);
  EXPECT_EQ(saves_.loadProfile(0, &character, &image, &list), 0);
  saves_.endAccess();
  EXPECT_EQ(character.name, profile().playerName());

  // back on the tab row: the question; no goes back to the tabs
  press(hubtest::kBack);
  ASSERT_EQ(hub_->quitDialog().parent(), hub_.get());
  EXPECT_FALSE(hub_->tabs().isActive());
  // the question's title and its two lines, in their order
  auto entry = [](std::int32_t id) {
    const ui::TextEntry* e = ui::sharedTextTable->find(id);
    return e != nullptr ? std::u16string(e->text, std::size_t(e->length)) : std::u16string(u"(none)");
  };
  ASSERT_NE(entry(188), entry(189));
  EXPECT_EQ(Text(hub_->quitDialog().title()), entry(187));
  EXPECT_EQ(Text(hub_->quitDialog().line(0)), entry(188));
  EXPECT_EQ(Text(hub_->quitDialog().line(1)), entry(189));
  press(hubtest::kBack);
  EXPECT_EQ(hub_->quitDialog().parent(), nullptr);
  EXPECT_TRUE(hub_->tabs().isActive());
  EXPECT_EQ(hub_->state(), career::CareerHub::kOpen);
  // yes leaves
  press(hubtest::kBack);
  press(hubtest::kConfirm);
  EXPECT_EQ(hub_->state(), career::CareerHub::kClosing);
  wait(0.6f);
  EXPECT_FALSE(hub_->isVisible());
  EXPECT_GE(parent_.count(ui::kEventClosed), 1);
}

// Browsing the tabs, each caption stays readable: the current tab is drawn
// over its neighbours, the others cover the ends of theirs.
TEST_F(CareerHubTest, EveryTabCaptionStaysClearOfItsNeighbours) {
  enterNewCareer();
  for (int tab = 0; tab < 6; ++tab) {
    if (tab > 0) press(hubtest::kRight);
    ASSERT_EQ(hub_->tabSelector().index(), tab);
    renderer_.clear();
    frame();
    const auto faults = test_support::TabStripFaults(renderer_.texts(), hub_->tabSelector(), frame_.pixels());
    EXPECT_TRUE(faults.empty()) << "on tab " << tab + 1 << ":\n" << test_support::Describe(faults);
    if (tab == 1) {
      EXPECT_TRUE(frame_.save("tabs_career.png"));
    }
  }
}

TEST_F(CareerHubTest, PlayFromATabKeepsTheMusicNeverRunsTheSetUpAgainAndAFailedSaveIsSaid) {
  enterNewCareer();
  const Identity who = identity();
  // the quit question answered no: a box closed during the career
  press(hubtest::kBack);
  press(hubtest::kBack);
  openTab(2);
  careerMusicPending = 0;
  const int days = profile().daysPlayed();
  press(hubtest::kConfirm);  // the first training, paid
  wait(0.5f);
  ASSERT_EQ(plays, 1) << "the training was started";
  EXPECT_EQ(careerMusicPending, 1) << "the menus came back with the hub shown";
  frames(3);
  EXPECT_GT(profile().daysPlayed(), days) << "the training's days were played";
  EXPECT_EQ(identity(), who);
  EXPECT_TRUE(hub_->inCareer());
  EXPECT_EQ(hub_->saveFailedBox().parent(), nullptr);

  // the device refuses the next save: its day is said once, on the next frame
  storage_.writesBeforeFailure = storage_.writes;
  ASSERT_TRUE(hub_->trainingPage().isActive());
  press(hubtest::kDown);
  press(hubtest::kConfirm);
  wait(0.5f);
  ASSERT_EQ(plays, 2);
  frames(3);
  ASSERT_TRUE(profile().lastSaveFailed());
  EXPECT_EQ(hub_->saveFailedBox().parent(), hub_.get());
  const ui::TextEntry* title = ui::sharedTextTable->find(career::kSaveFailedTexts[0]);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(Text(hub_->saveFailedBox().title()), std::u16string(title->text, std::size_t(title->length)));
  press(hubtest::kConfirm);
  EXPECT_EQ(hub_->saveFailedBox().parent(), nullptr);
  frames(3);
  EXPECT_EQ(hub_->saveFailedBox().parent(), nullptr) << "said once";
  EXPECT_EQ(identity(), who);
  EXPECT_TRUE(hub_->trainingPage().isActive()) << "the page keeps the input after the box";
}

TEST_F(CareerHubTest, ACareerThatEndsInADayShowsTheEndScreenAtOnceAlsoWithTheDrawScreenOpen) {
  enterNewCareer();
  openTab(1);
  // the first tournament the player may enter, handed to the draw screen
  career::TournamentPage& page = hub_->tournamentPage();
  ui::MenuWidget& screen = page.ownDrawScreen().screen();
  for (int i = 0; i < profile().tournamentCount() && !screen.isVisible(); ++i) {
    press(hubtest::kConfirm);
    frame();
    if (!screen.isVisible()) {
      // a refusal's box
      press(hubtest::kConfirm);
      press(hubtest::kDown);
    }
  }
  ASSERT_TRUE(screen.isVisible()) << "no tournament could be entered";
  // the day cycle of whatever activity: nothing affordable is left
  profile().spend(profile().money());
  ASSERT_EQ(profile().advanceDays(0, 1, false, false), 1);
  ASSERT_TRUE(profile().isOutOfMoney());
  frame();
  EXPECT_FALSE(hub_->tabs().isVisible());
  EXPECT_TRUE(hub_->statsPage().isVisible());
  EXPECT_TRUE(hub_->statsPage().isActive());
  EXPECT_EQ(hub_->statsPage().gameOverBox().parent(), &hub_->statsPage());
  frames(3);
  press(hubtest::kConfirm);  // the box
  EXPECT_EQ(hub_->statsPage().gameOverBox().parent(), nullptr);
  press(hubtest::kConfirm);  // the end screen
  EXPECT_EQ(profile().endState(), 0);
  EXPECT_EQ(hub_->state(), career::CareerHub::kClosing);
  wait(0.6f);
  EXPECT_FALSE(hub_->isVisible());
  EXPECT_GE(parent_.count(ui::kEventClosed), 1);
}

TEST_F(CareerHubTest, ANewCareerThatCannotStartShowsABoxAndThePlayerSetUpStays) {
  openHub(0);
  chooseFirstSlot();
  const hubtest::Folders before = storage_.folders;
  // the set-up's forward in a frame when the first menu input had no port and
  // nothing was committed: the profile is not ready
  for (MenuInput& in : menuInputs) in.unlock();
  releaseSticks();
  inputFrame();
  ASSERT_EQ(menuInputs[0].currentPort(), -1);
  ASSERT_FALSE(profile().isReady());
  hub_->onChildEvent(&hub_->setupPage(), ui::kEventForward);
  EXPECT_FALSE(hub_->inCareer());
  EXPECT_FALSE(hub_->tabs().isVisible());
  EXPECT_TRUE(hub_->setupPage().isVisible());
  EXPECT_EQ(hub_->startFailedBox().parent(), hub_.get());
  EXPECT_EQ(storage_.folders, before) << "nothing saved";
  frame();
  press(hubtest::kConfirm);
  EXPECT_EQ(hub_->startFailedBox().parent(), nullptr);
  EXPECT_TRUE(hub_->setupPage().isVisible());
  EXPECT_TRUE(hub_->setupPage().isActive());
  // and the player can be set up again, now starting the career
  setUpPlayer();
  EXPECT_TRUE(hub_->inCareer());
}

}  // namespace
