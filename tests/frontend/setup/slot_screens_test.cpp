// The slot lists of the player set-up and the options: each slot read as the
// save manager reads it ("Empty", "Corrupted" or the player with his money),
// the bar growing open, hint and highlight only with the focus, the choosers'
// answers, the save-slot page's free space and unreadable box, and the
// memory-unit chooser on a device without units; no slot file changes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "career/character_record.h"
#include "career/name_generator.h"
#include "career/ranking_list.h"
#include "frontend/setup/save_slot_page.h"
#include "frontend/setup/slot_choosers.h"
#include "tests/frontend/setup/setup_fixture.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "ui/widgets/shape_widgets.h"

namespace {

using setup_test::kH;
using setup_test::kW;
using test_support::ScriptedMenuInput;

std::u16string Caption(ui::TextListEntry& row) {
  return std::u16string(row.caption().characters(), std::size_t(row.caption().count()));
}

// Records the events a child sends up.
struct Listener : ui::MenuPanel {
  std::vector<std::int32_t> codes;
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
};

class SlotScreens : public setup_test::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ranking_ = std::make_unique<RankingList>();
    ranking_->attach(&names_, nullptr);
    ranking_->generate(4242);
    pat_.reset();
    WideName name;
    name.set(u"Pat Example", 11);
    pat_.setName(&name);
    pat_.setAttributes(GetPredefinedPlayer(13));
    pat_.appearance.set(13, 4);
    pat_.setMoney(12345);
    // slot 1 empty; 2 a career; 3 a short "character.dat"; 4 a folder with
    // only "character.dat"; 5 a record with its rank out of range
    ASSERT_EQ(saves_.beginAccess(), 0);
    ASSERT_EQ(saves_.saveProfile(1, &pat_, &image_, ranking_.get()), 0);
    ASSERT_EQ(saves_.endAccess(), 0);
    const auto bytes = pat_.encode();
    storage_.folders["3"]["character.dat"].assign(bytes.begin(), bytes.end() - 1);
    storage_.folders["4"]["character.dat"].assign(bytes.begin(), bytes.end());
    CharacterRecord bad = pat_;
    bad.rank = 500;
    const auto badBytes = bad.encode();
    storage_.folders["5"]["character.dat"].assign(badBytes.begin(), badBytes.end());
    before_ = storage_.folders;
  }

  void TearDown() override {
    if (!IsSkipped()) {
      EXPECT_EQ(storage_.folders, before_) << "a slot's files changed";
    }
    SetupTest::TearDown();
  }

  NameGenerator names_;
  std::unique_ptr<RankingList> ranking_;
  CharacterRecord pat_;
  CareerImage image_;
  std::map<std::string, test_support::MemoryStorage::Folder> before_;
};

TEST_F(SlotScreens, EverySlotReadsAsTheSaveManagerReadsItAndOnlyAPlayerIsChosen) {
  HardDiskSlotChooser chooser;
  Listener owner;
  chooser.setRect(0, 67, 237, 100);
  ASSERT_EQ(chooser.build(), 0);
  ASSERT_EQ(chooser.load(), 0);
  chooser.setListener(&owner);
  chooser.setVisibleRows(8);
  chooser.show();
  EXPECT_FALSE(storage_.isMounted()) << "the save access is given back";
  chooser.draw();
  const std::u16string expected[6] = {
      u"Empty", u"Pat Example $12.345", u"Corrupted", u"Pat Example $12.345", u"Corrupted", u"Empty"};
  SlotList& list = chooser.list();
  for (int i = 0; i < 6; ++i) {
    auto* row = dynamic_cast<ui::TextListEntry*>(list.child(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Caption(*row), expected[i]) << "slot " << i + 1;
  }
  // Choosing walks the rows: an empty and a corrupted one keep the chooser open.
  auto press = [&](bool ScriptedMenuInput::*key) {
    ScriptedMenuInput in;
    in.*key = true;
    chooser.dispatchInput(in);
  };
  press(&ScriptedMenuInput::confirm);  // slot 1, empty
  EXPECT_TRUE(owner.codes.empty());
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::down);
  press(&ScriptedMenuInput::confirm);  // slot 3, corrupted
  EXPECT_TRUE(owner.codes.empty());
  EXPECT_EQ(chooser.chosenSlot(), -1);
  press(&ScriptedMenuInput::up);
  press(&ScriptedMenuInput::confirm);  // slot 2, the career
  ASSERT_EQ(owner.codes, std::vector<std::int32_t>{ui::kEventForward});
  EXPECT_EQ(chooser.chosenSlot(), 1);
  EXPECT_EQ(chooser.chosenRecord(), pat_);
  press(&ScriptedMenuInput::back);
  EXPECT_EQ(owner.codes.back(), ui::kEventBack);
  chooser.release();
}

TEST_F(SlotScreens, ASlotWrittenByANewCareerShowsItsPlayerTheNextTime) {
  HardDiskSlotChooser chooser;
  ASSERT_EQ(chooser.build(), 0);
  chooser.show();
  chooser.draw();
  EXPECT_EQ(Caption(*dynamic_cast<ui::TextListEntry*>(chooser.list().child(0))), u"Empty");
  CharacterRecord sam = pat_;
  WideName name;
  name.set(u"Sam New", 7);
  sam.setName(&name);
  sam.setMoney(500);
  ASSERT_EQ(saves_.beginAccess(), 0);
  ASSERT_EQ(saves_.saveProfile(0, &sam, &image_, ranking_.get()), 0);
  ASSERT_EQ(saves_.endAccess(), 0);
  before_ = storage_.folders;
  chooser.show();
  chooser.draw();
  EXPECT_EQ(Caption(*dynamic_cast<ui::TextListEntry*>(chooser.list().child(0))), u"Sam New $500");
}

TEST_F(SlotScreens, TheBarGrowsOpenInHalfASecondAndHintAndHighlightNeedTheFocus) {
  SlotList list;
  list.setRect(50, 127, 256, 160);
  ASSERT_EQ(list.build(u"hard disk slots"), 0);
  ASSERT_EQ(list.load(nullptr), 0);
  // shown: open in the same frame
  list.show();
  EXPECT_EQ(list.openState(), 1);
  EXPECT_FLOAT_EQ(list.openShare(), 1.0f);
  // opened: a quarter after 0.125 s, all of it after 0.5 s
  ui::uiClock = 10.0f;
  list.setOpen(true);
  EXPECT_EQ(list.openState(), 0);
  ui::uiClock = 10.125f;
  EXPECT_NEAR(list.openShare(), 0.25f, 1e-4f);
  list.drawTree();
  EXPECT_EQ(list.openState(), 0);
  ui::uiClock = 10.5f;
  list.drawTree();
  EXPECT_EQ(list.openState(), 1);
  // the hint and the highlight
  ui::uiClock = 0.3f;  // a pulse well above 0
  list.draw();
  EXPECT_FALSE(list.bar().showHint);
  EXPECT_EQ(list.highlight().alpha(), 0.0f);
  list.activate();
  list.draw();
  EXPECT_TRUE(list.bar().showHint);
  EXPECT_GT(list.highlight().alpha(), 0.5f);
  list.release();
}

// The front end loads its pages before it builds them: the bar and the frame
// still take the heights of the rect the build is given.
TEST_F(SlotScreens, AListLoadedBeforeItsBuildHasTheHeightsOfItsRect) {
  SlotList built, loaded;
  built.setRect(50, 127, 256, 160);
  ASSERT_EQ(built.build(u"hard disk slots"), 0);
  ASSERT_EQ(built.load(nullptr), 0);
  ASSERT_EQ(loaded.load(nullptr), 0);
  loaded.setRect(50, 127, 256, 160);
  ASSERT_EQ(loaded.build(u"hard disk slots"), 0);
  for (int piece = 0; piece < 3; ++piece) {
    EXPECT_FLOAT_EQ(loaded.frame().pieceHeight(piece), built.frame().pieceHeight(piece)) << piece;
    EXPECT_FLOAT_EQ(loaded.bar().fill().pieceHeight(piece), built.bar().fill().pieceHeight(piece)) << piece;
    EXPECT_FLOAT_EQ(loaded.bar().outline().pieceHeight(piece), built.bar().outline().pieceHeight(piece)) << piece;
  }
  EXPECT_FLOAT_EQ(loaded.frame().pieceHeight(1), 160.0f);
  EXPECT_GT(loaded.bar().fill().pieceHeight(1), 0.0f);
  built.release();
  loaded.release();
}

TEST_F(SlotScreens, TheSaveSlotPageShowsTheFreeSpaceAndAnUnreadableSlotAndNothingForAnEmptyOne) {
  SaveSlotPage page;
  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  ASSERT_EQ(page.build(), 0);
  ASSERT_EQ(page.load(), 0);
  ASSERT_EQ(root.addChild(&page), 0);
  page.show();
  EXPECT_TRUE(storage_.isMounted()) << "the access is held while the page is shown";
  page.activate();
  // free space, every frame
  storage_.freeBytes = 1234ull << 20;
  page.draw();
  EXPECT_EQ(std::u16string(page.freeSpaceText()), u"(1234 free MB)");
  storage_.freeBytes = 60000ull << 20;
  page.draw();
  EXPECT_EQ(std::u16string(page.freeSpaceText()), u"(50000+ free MB)");
  // an empty slot: nothing
  page.onChildEvent(&page.list(), ui::kEventRowChosen);
  EXPECT_FALSE(page.unreadableBox().isVisible());
  EXPECT_TRUE(page.list().isActive());
  // slot 3, unreadable: "TRANSFER PLAYER" / "Unable to load" and an empty last line
  ScriptedMenuInput down;
  down.down = true;
  page.list().handleInput(down);
  page.list().handleInput(down);
  ASSERT_EQ(page.list().focus(), 2);
  page.onChildEvent(&page.list(), ui::kEventRowChosen);
  ASSERT_TRUE(page.unreadableBox().isVisible());
  EXPECT_FALSE(page.list().isActive());
  auto text = [](ui::TextLabel& l) {
    auto& o = static_cast<ui::OwnedTextLabel&>(l);
    return std::u16string(o.characters(), std::size_t(o.count()));
  };
  auto& box = page.unreadableBox();
  EXPECT_EQ(text(box.title()), u"TRANSFER PLAYER");
  EXPECT_EQ(text(box.line(0)), u"Unable to load");
  EXPECT_EQ(static_cast<ui::OwnedTextLabel&>(box.line(1)).count(), 0);
  page.onChildEvent(&box, ui::kEventMessageDismissed);
  EXPECT_FALSE(box.isVisible());
  EXPECT_TRUE(page.list().isActive());
  // a readable slot: no unit, so nothing starts
  ScriptedMenuInput up;
  up.up = true;
  page.list().handleInput(up);
  page.onChildEvent(&page.list(), ui::kEventRowChosen);
  EXPECT_FALSE(page.chooser().isActive());
  EXPECT_FALSE(page.question().isVisible());
  page.close();
  EXPECT_FALSE(storage_.isMounted());
  root.removeChild(&page);
  page.release();
}

TEST_F(SlotScreens, TheMemoryUnitChooserFindsNoUnitAndAnswersAnyInputWithBack) {
  MemoryUnitChooser chooser;
  Listener owner;
  ASSERT_EQ(chooser.build(), 0);
  ASSERT_EQ(chooser.load(), 0);
  chooser.setListener(&owner);
  ASSERT_EQ(saves_.beginAccess(), 0);
  chooser.activate();
  chooser.draw();
  EXPECT_EQ(chooser.selectedUnit(), -1);
  EXPECT_EQ(chooser.usableCount(), 0);
  auto line = [&](int i) { return std::u16string(chooser.line(i).characters(), std::size_t(chooser.line(i).count())); };
  EXPECT_EQ(line(0), u"No memory unit inserted");
  EXPECT_EQ(line(1), u"");
  for (bool ScriptedMenuInput::*key :
       {&ScriptedMenuInput::confirm, &ScriptedMenuInput::down, &ScriptedMenuInput::right}) {
    owner.codes.clear();
    ScriptedMenuInput in;
    in.*key = true;
    chooser.handleInput(in);
    EXPECT_EQ(owner.codes, std::vector<std::int32_t>{ui::kEventBack});
  }
  // without the focus, the lines are empty
  chooser.deactivate();
  chooser.draw();
  EXPECT_EQ(line(0), u"");
  char16_t name[16];
  FormatUnitName(saves_, 5, 10, name, 16);
  EXPECT_EQ(std::u16string(name), u"MU3B");
  ASSERT_EQ(saves_.endAccess(), 0);
  chooser.release();
}

TEST_F(SlotScreens, TheChooserDrawsItsRowsInTheJoinPanelsPlace) {
  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  ui::ColourRect back;
  back.blend = true;
  back.setCornerColours(0xFF28406A, 0xFF28406A, 0xFF101C30, 0xFF101C30);
  back.setRect(0, 0, kW, kH);
  ASSERT_EQ(root.addChild(&back), 0);
  HardDiskSlotChooser chooser;
  chooser.setRect(196, 127, 237, 100);
  ASSERT_EQ(chooser.build(), 0);
  ASSERT_EQ(chooser.load(), 0);
  chooser.setVisibleRows(6);
  ASSERT_EQ(root.addChild(&chooser), 0);
  chooser.show();
  ScriptedMenuInput down;
  down.down = true;
  chooser.dispatchInput(down);  // the focus on the career
  ui::uiClock = 0.3f;
  for (int i = 0; i < 2; ++i) frame_.drawPasses(root);
  ASSERT_NO_FATAL_FAILURE(grab());
  frame_.save("slot_chooser.png");
  // the rows' plates and their white captions inside the list
  int light = 0;
  for (int y = 127; y < 260; ++y)
    for (int x = 196; x < 433; ++x) light += test_support::Red(at(x, y)) > 200 && test_support::Blue(at(x, y)) > 200;
  EXPECT_GT(light, 300);
  // The rows are 256 wide in a 237 wide list: the focused row's highlight
  // ends inside the list, and the ground shows right of the box's rim (10
  // units past the list).
  int past = 0;
  for (int y = 147; y < 167; ++y)
    for (int x = 196 + 237 + 10; x < 196 + 256; ++x)
      past += std::abs(int(test_support::Red(at(x, y))) - int(test_support::Red(at(470, y)))) > 4;
  EXPECT_EQ(past, 0) << "highlight pixels right of the box";
  root.removeChild(&chooser);
  chooser.release();
}

}  // namespace
