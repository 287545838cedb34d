// The new-career slot page and the load page on their own: the rows read
// "Empty" and input waits while the notice is up; an empty slot goes on at
// once with room for a save and asks on a nearly full disk; a used slot asks
// before it is overwritten; the load page shows the focused player's rank,
// name and bars and hides the preview at once on an empty or a corrupted
// slot, which answers "Unable to load". Nothing of any slot changes.
#include <gtest/gtest.h>

#include "career/character_record.h"
#include "frontend/career/load_career_page.h"
#include "frontend/career/new_career_page.h"
#include "frontend/setup/slot_list.h"
#include "tests/frontend/career_hub/hub_fixture.h"
#include "tests/support/menu/table_words.h"

namespace {

using hubtest::Caption;
using hubtest::Text;

class SlotPages : public hubtest::HubTest {
 protected:
  void SetUp() override {
    HubTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // slot 3 (index 2) holds a career; slot 6 (index 5) a short summary
    saveCareer(2, 4, u"Alex Reed", 77);
    const auto& summary = storage_.folders["3"]["character.dat"];
    storage_.folders["6"]["character.dat"].assign(summary.begin(), summary.end() - 1);
    before_ = storage_.folders;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_EQ(storage_.folders, before_) << "a slot's files changed";
    }
    HubTest::TearDown();
  }
  void setFreeBlocks(int blocks) { storage_.freeBytes = std::uint64_t(blocks) * 1048576u; }

  hubtest::Folders before_;
};

TEST_F(SlotPages, TheNewCareerRowsReadEmptyAndInputWaitsUntilTheNoticeHasGone) {
  career::NewCareerSlotPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  page.show();
  page.activate();
  wait(0.3f);
  EXPECT_EQ(page.pageState(), 0);
  EXPECT_FALSE(page.list().isActive()) << "the list waits while it opens";
  wait(0.3f);
  ASSERT_TRUE(page.scanned());
  EXPECT_TRUE(page.noticeBox().isVisible());
  // The scan only reads the slots, and the notice says so.
  const std::string notice = test_support::ShownWords(table_, page.noticeBox().line(0).text());
  EXPECT_EQ(notice.find("Saving"), std::string::npos) << notice;
  EXPECT_NE(notice.find("Reading"), std::string::npos) << notice;
  EXPECT_FALSE(page.reading().empty[2]);
  EXPECT_TRUE(page.reading().corrupted[5]);
  // the notice is up: confirm and back reach nothing
  press(hubtest::kConfirm);
  press(hubtest::kBack);
  EXPECT_TRUE(parent_.codes.empty());
  EXPECT_EQ(page.overwriteBox().parent(), nullptr);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Caption(page.row(i)), u"Empty") << "row " << i;
  wait(2.9f);
  ASSERT_TRUE(page.noticeDone());
  EXPECT_FALSE(page.noticeBox().isVisible());
  EXPECT_EQ(Caption(page.row(2)), std::u16string(SlotRowText(false, false, page.reading().records[2])));
  EXPECT_NE(Caption(page.row(2)).find(u"Alex Reed"), std::u16string::npos);
  EXPECT_EQ(Caption(page.row(5)), u"Corrupted");
  EXPECT_EQ(Caption(page.row(0)), u"Empty");
  EXPECT_EQ(std::u16string(page.freeSpaceText()), u"(100 free MB)");
}

TEST_F(SlotPages, AnEmptySlotGoesOnWithRoomAndAsksOnANearlyFullDiskAUsedOneAsksToBeOverwritten) {
  struct Case {
    const char* what;
    int slot, blocks;
    std::vector<hubtest::Button> answers;  // after the row is chosen
    bool forward;
  } cases[] = {
      {"empty, 6 blocks", 0, 6, {}, true},
      {"empty, 5 blocks, continue without saving", 0, 5, {hubtest::kConfirm}, true},
      {"empty, 5 blocks, free more blocks", 0, 5, {hubtest::kBack}, false},
      {"occupied, no", 2, 100, {hubtest::kBack}, false},
      {"occupied, yes", 2, 100, {hubtest::kConfirm}, true},
      {"corrupted, no", 5, 100, {hubtest::kBack}, false},
      {"corrupted, yes", 5, 100, {hubtest::kConfirm}, true},
  };
  career::NewCareerSlotPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  for (const Case& c : cases) {
    parent_.codes.clear();
    setFreeBlocks(c.blocks);
    page.show();
    page.activate();
    wait(3.7f);
    ASSERT_TRUE(page.noticeDone()) << c.what;
    focusSlot(page.list(), c.slot);
    press(hubtest::kConfirm);
    const bool empty = c.slot == 0;
    ui::DialogBox& box = empty ? page.notEnoughBox() : page.overwriteBox();
    EXPECT_EQ(box.parent() != nullptr, !c.answers.empty()) << c.what;
    EXPECT_EQ(page.list().isActive(), c.answers.empty()) << c.what << ": the box takes the focus";
    for (hubtest::Button b : c.answers) press(b);
    EXPECT_EQ(box.parent(), nullptr) << c.what;
    EXPECT_TRUE(page.list().isActive()) << c.what;
    EXPECT_EQ(parent_.count(ui::kEventForward), c.forward ? 1 : 0) << c.what;
    EXPECT_EQ(page.chosenSlot(), c.slot) << c.what;
    // back reports 4, whatever was chosen
    press(hubtest::kBack);
    EXPECT_EQ(parent_.codes.back(), ui::kEventBack) << c.what;
  }
}

TEST_F(SlotPages, TheLoadPageShowsTheFocusedPlayerAndHidesThePreviewAtOnceOffHim) {
  // slot 1 (index 0): a player at world position 0 with known skills
  CharacterRecord top;
  {
    ASSERT_EQ(saves_.beginAccess(), 0);
    ASSERT_EQ(saves_.loadProfile(2, &top, nullptr, nullptr), 0);
    ASSERT_EQ(saves_.endAccess(), 0);
    for (int k = 0; k < 13; ++k) top.attributes.skills[std::size_t(k)] = float(10 * k);
    top.setRank(0);
    const auto bytes = top.encode();
    storage_.folders["1"] = storage_.folders["3"];
    storage_.folders["1"]["character.dat"].assign(bytes.begin(), bytes.end());
    before_ = storage_.folders;
  }
  career::LoadCareerPage page;
  mount(page);
  const Unmount unmounted{this, &page};
  page.show();
  page.activate(false);
  wait(0.6f);
  EXPECT_EQ(page.pageState(), 1);
  EXPECT_TRUE(page.slotPage().noticeBox().isVisible());
  EXPECT_FALSE(page.preview().isVisible()) << "no player before the notice has gone";
  wait(3.2f);
  ASSERT_TRUE(page.slotPage().noticeDone());
  career::CareerSlotPage& slots = page.slotPage();
  EXPECT_EQ(Text(slots.rankLabel()), u"Rank : 1");
  EXPECT_EQ(Text(slots.nameLabel()), u"Alex Reed");
  EXPECT_TRUE(page.preview().isVisible());
  // A: skills 1, 2; B: 3, 7, 8, 12; C: 9, 10, 11; D: 4, 5, 6
  EXPECT_FLOAT_EQ(slots.skills().barLength(0, 0), 15.0f);
  EXPECT_FLOAT_EQ(slots.skills().barLength(1, 0), 75.0f);
  EXPECT_FLOAT_EQ(slots.skills().barLength(0, 1), 100.0f) << "clamped";
  EXPECT_FLOAT_EQ(slots.skills().barLength(1, 1), 50.0f);

  // one frame onto the empty slot 2: the preview hides at once
  ports_.sticks[0].y = -10;
  frame();
  releaseSticks();
  for (auto& row : menuInputLatches) row.fill(0);
  ASSERT_EQ(slots.focusedSlot(), 1);
  EXPECT_FALSE(page.preview().isVisible());
  EXPECT_EQ(Text(slots.rankLabel()), u"Rank : ");
  EXPECT_EQ(Text(slots.nameLabel()), u"");
  EXPECT_FLOAT_EQ(slots.skills().barLength(0, 0), 0.0f);
  press(hubtest::kConfirm);
  EXPECT_TRUE(parent_.codes.empty()) << "an empty slot is no choice";

  // back on the player, then onto the corrupted slot 6 in one frame
  press(hubtest::kUp);
  EXPECT_TRUE(page.preview().isVisible());
  focusSlot(slots.list(), 4);
  ports_.sticks[0].y = -10;
  frame();
  releaseSticks();
  for (auto& row : menuInputLatches) row.fill(0);
  ASSERT_EQ(slots.focusedSlot(), 5);
  EXPECT_FALSE(page.preview().isVisible());
  EXPECT_EQ(Text(slots.rankLabel()), u"");
  EXPECT_EQ(Caption(slots.row(5)), u"Corrupted");
  frame();
  press(hubtest::kConfirm);
  EXPECT_EQ(page.unableBox().parent(), &page);
  EXPECT_EQ(Text(static_cast<ui::OwnedTextLabel&>(page.unableBox().line(0))), u"Unable to load");
  EXPECT_FALSE(slots.isActive());
  EXPECT_TRUE(parent_.codes.empty());
  press(hubtest::kConfirm);
  EXPECT_EQ(page.unableBox().parent(), nullptr);
  EXPECT_TRUE(slots.isActive());

  // the player's slot goes on
  focusSlot(slots.list(), 0);
  press(hubtest::kConfirm);
  EXPECT_EQ(parent_.codes, std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(page.chosenSlot(), 0);
  press(hubtest::kBack);
  EXPECT_EQ(parent_.codes.back(), ui::kEventBack);
}

}  // namespace
