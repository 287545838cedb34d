// Damaged slots, written by the project's own writers and then patched: a
// summary that does not read shows "Corrupted" and answers "Unable to load";
// a summary that reads over career files that do not opens "SAVED GAME
// CORRUPT" with the slot's line. No career starts from either, and the
// slot's files stay byte for byte as they were on every path but the yes to
// overwriting, after which the new career is there whole.
#include <gtest/gtest.h>

#include "career/character_record.h"
#include "frontend/career/career_hub.h"
#include "tests/frontend/career_hub/hub_fixture.h"
#include "ui/text_table.h"

namespace {

using hubtest::Caption;
using hubtest::Text;

constexpr int kGood = 2;     // slot 3: a career that reads
constexpr int kDamaged = 3;  // slot 4: the case's damage

class DamagedSlots : public hubtest::HubTest {
 protected:
  bool loadsPlayers() const override { return true; }

  void SetUp() override {
    HubTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saveCareer(kGood, 13, u"Mia Stone", 5);
    saveCareer(kDamaged, 4, u"Alex Reed", 77);
    written_ = storage_.folders;
  }

  test_support::MemoryStorage::Folder& damaged() { return storage_.folders[std::to_string(kDamaged + 1)]; }
  static void cut(test_support::MemoryStorage::Bytes& bytes) { bytes.pop_back(); }

  void enterCareerSetUp() {
    press(hubtest::kDown);
    press(hubtest::kRight);
    press(hubtest::kConfirm);
    press(hubtest::kRight);
    press(hubtest::kConfirm);
  }

  // The table's entry, in the codes its labels hold.
  std::u16string TableText(std::int32_t id) {
    const ui::TextEntry* e = ui::sharedTextTable->find(id);
    return e != nullptr ? std::u16string(e->text, std::size_t(e->length)) : std::u16string(u"(none)");
  }

  hubtest::Folders written_;
};

TEST_F(DamagedSlots, EachDamageIsShownNoCareerStartsAndOnlyAYesToOverwritingChangesTheSlot) {
  struct Case {
    const char* what;
    std::function<void(test_support::MemoryStorage::Folder&)> damage;
    bool summaryReads;
  } cases[] = {
      {"a short character.dat", [](auto& f) { cut(f["character.dat"]); }, false},
      {"a summary field out of range",
       [](auto& f) {
         CharacterRecord r;
         auto& bytes = f["character.dat"];
         std::array<std::uint8_t, CharacterRecord::kFileBytes> raw{};
         std::copy(bytes.begin(), bytes.end(), raw.begin());
         ASSERT_TRUE(r.decode(raw));
         r.rank = 500;
         const auto patched = r.encode();
         bytes.assign(patched.begin(), patched.end());
       },
       false},
      {"a folder with character.dat only",
       [](auto& f) {
         for (auto it = f.begin(); it != f.end();) it = it->first == "character.dat" ? std::next(it) : f.erase(it);
       },
       true},
      {"a damaged challenge.dat", [](auto& f) { cut(f["challenge.dat"]); }, true},
      {"a damaged rankinglist.dat", [](auto& f) { cut(f["rankinglist.dat"]); }, true},
  };
  bool pictures = false, corruptShot = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage_.folders = written_;
    ASSERT_EQ(damaged().count("rankinglist.dat"), 1u);
    c.damage(damaged());
    const hubtest::Folders before = storage_.folders;

    // load: the row, then the answer to choosing it
    openHub(1);
    const CareerRecord career = profile().record();
    wait(3.7f);
    career::CareerSlotPage& slots = hub_->loadPage().slotPage();
    ASSERT_TRUE(slots.noticeDone());
    // the window over a player, an empty and the damaged slot
    focusSlot(slots.list(), kDamaged);
    focusSlot(slots.list(), kGood);
    frame();
    if (!pictures) {
      EXPECT_TRUE(savePicture("career_load.png"));
    }
    focusSlot(slots.list(), kDamaged);
    if (c.summaryReads) {
      EXPECT_NE(Caption(slots.row(kDamaged)).find(u"Alex Reed"), std::u16string::npos);
    } else {
      EXPECT_EQ(Caption(slots.row(kDamaged)), u"Corrupted");
    }
    press(hubtest::kConfirm);
    if (c.summaryReads) {
      ASSERT_EQ(hub_->loadFailureBox().parent(), hub_.get());
      EXPECT_EQ(Text(hub_->loadFailureBox().title()), TableText(career::kLoadFailureTexts[0]));
      EXPECT_EQ(Text(hub_->loadFailureBox().line(1)), TableText(career::kSlotDamagedTexts + kDamaged));
      if (!corruptShot) {
        EXPECT_TRUE(savePicture("career_corrupt.png"));
      }
      corruptShot = true;
      press(hubtest::kConfirm);
      EXPECT_EQ(hub_->loadFailureBox().parent(), nullptr);
      EXPECT_TRUE(hub_->loadPage().isActive()) << "back on the load page, its choice kept";
      EXPECT_EQ(hub_->loadPage().chosenSlot(), kDamaged);
    } else {
      ASSERT_EQ(hub_->loadPage().unableBox().parent(), &hub_->loadPage());
      press(hubtest::kConfirm);
    }
    EXPECT_FALSE(hub_->inCareer());
    CareerRecord expected = career;
    expected.port = profile().port();
    expected.saveSlot = profile().saveSlot();
    EXPECT_TRUE(profile().record() == expected) << "a refused load leaves the profile as it was";
    EXPECT_EQ(storage_.folders, before);
    parent_.removeChild(hub_.get());
    hub_->release();

    // a new career: the slot asks first; no keeps it, yes replaces it whole
    openHub(0);
    wait(3.7f);
    ASSERT_TRUE(hub_->slotPage().noticeDone());
    EXPECT_EQ(Caption(hub_->slotPage().row(kDamaged)) == u"Corrupted", !c.summaryReads);
    focusSlot(hub_->slotPage().list(), kDamaged);
    if (!pictures) {
      EXPECT_TRUE(savePicture("career_new_slot.png"));
    }
    press(hubtest::kConfirm);
    ASSERT_EQ(hub_->slotPage().overwriteBox().parent(), &hub_->slotPage());
    press(hubtest::kBack);
    EXPECT_FALSE(hub_->setupPage().isVisible());
    EXPECT_EQ(storage_.folders, before);
    press(hubtest::kConfirm);
    press(hubtest::kConfirm);
    ASSERT_TRUE(hub_->setupPage().isVisible());
    EXPECT_EQ(storage_.folders, before) << "not before the career starts";
    enterCareerSetUp();
    ASSERT_TRUE(hub_->inCareer());
    CharacterRecord character;
    CareerImage image;
    RankingList list(*world_->ranking);
    ASSERT_EQ(saves_.beginAccess(), 0);
    EXPECT_EQ(saves_.loadProfile(kDamaged, &character, &image, &list), 0);
    saves_.endAccess();
    EXPECT_EQ(character.name, profile().playerName());
    EXPECT_EQ(storage_.folders[std::to_string(kGood + 1)], before.at(std::to_string(kGood + 1)))
        << "the other slots stay";
    parent_.removeChild(hub_.get());
    hub_->release();
    pictures = true;
  }
}

}  // namespace
