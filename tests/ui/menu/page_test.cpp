// A whole page as the menus use one: built once, its images, frames and
// models loaded through the page interface, scripted input passed down its
// chain of active widgets, drawn in the five camera passes frame after frame
// with a turning and an animated model, then released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/easing.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/menu_image.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"
#include "ui/widgets/sprite_widget.h"

namespace {

using menutest::kH;
using menutest::kW;

// A row item that takes the input it is given and reports confirm as chosen.
class Item : public ui::SpriteWidget {
 public:
  bool handleInput(ui::MenuInput& input) override {
    ++inputs;
    if (input.confirmPressed()) notify(ui::kEventChosen, parent());
    return true;
  }
  int inputs = 0;
};

class DemoPage : public ui::MenuPage, public ui::PageResources {
 public:
  explicit DemoPage(ui::DataPath& path) : path_(path) {}

  int build() override {
    setRect(0, 0, kW, kH);
    shade_.setColour(0xFF9090A0);
    shade_.setRect(0, 0, kW, kH);
    boxSprite_.setImage(&box_);
    boxSprite_.setRect(20, 20, 600, 0);
    row_.setRect(20, 380, 600, 80);
    for (Item& item : items_) {
      item.setImage(&arrow_);
      item.setRect(0, 10, 60, 60);
      if (row_.addChild(&item) != 0) return -1;
    }
    line_.setStart(0, 0);
    line_.setEnd(600, 0);
    line_.colour = 0xFFFFFF;
    lineHolder_.setRect(20, 370, 0, 0);
    if (lineHolder_.addChild(&line_) != 0) return -1;
    questView_.setModel(&quest_);
    questView_.setRect(200, 210, 10, 10);
    questView_.setModelScale(180);
    questView_.setUpright(true);
    keyView_.setModel(&key_);
    keyView_.setRect(450, 230, 10, 10);
    keyView_.setModelScale(0.3f);
    for (ui::MenuWidget* w :
         std::initializer_list<ui::MenuWidget*>{&shade_, &boxSprite_, &questView_, &keyView_, &lineHolder_, &row_}) {
      if (addChild(w) != 0) return -1;
    }
    row_.activate();
    return PageResources::build();
  }
  // Undoes the build: every link it made.
  void leave() override {
    PageResources::leave();
    for (ui::MenuWidget* w : std::initializer_list<ui::MenuWidget*>{this, &row_, &lineHolder_}) {
      while (w->childCount() > 0) w->removeChild(w->child(0));
    }
  }
  int load() override {
    if (const int r = arrow_.load(path_, arrowName, {0, 0, 64, 64}); r != 0) return r;
    for (int i = 0; i < 3; ++i) {
      if (const int r = box_.loadPart(path_, "box", {0, i * 16, 64, 16}); r != 0) return r;
    }
    box_.setPieceHeight(1, 120);
    if (const int r = quest_.load(path_, "quest", true); r != 0) return r;
    if (const int r = key_.load(path_, "logokey2"); r != 0) return r;
    loaded_ = true;
    return 0;
  }
  void release() override {
    key_.release();
    quest_.release();
    box_.release();
    arrow_.release();
    loaded_ = false;
  }
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override {
    events.push_back({sender, code});
    MenuPage::onChildEvent(sender, code);
  }
  // The quest mark turns with the clock.
  void update() override { questView_.setRotation(0, ui::uiClock * 90.0f, 0); }

  struct Event {
    ui::MenuWidget* sender;
    std::int32_t code;
  };
  std::vector<Event> events;
  const char* arrowName = "arrow";
  ui::MenuImage arrow_;
  ui::SevenPartFrame box_;
  ui::ModelSlot quest_;
  ui::AnimPlayer key_;
  Item items_[3];
  ui::ListContainer row_;

 private:
  ui::DataPath& path_;
  ui::ColourRect shade_;
  ui::SpriteWidget boxSprite_;
  ui::ModelView questView_, keyView_;
  ui::MenuPanel lineHolder_;
  ui::LineWidget line_;
};

class MenuPageTest : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    writeMenuModels();
    writeTexture("arrow", menutest::Picture(64, 64, [](std::uint32_t x, std::uint32_t y) {
                   const bool head = y < 32 && std::abs(int(x) - 32) <= int(y);
                   return head || (y >= 32 && x >= 24 && x < 40) ? 0xFFFFFFFFu : 0xFF3050A0u;
                 }));
    writeTexture("box", menutest::Picture(64, 48, [](std::uint32_t, std::uint32_t y) {
                   return y < 16 ? 0xFF2F6FB0u : y < 32 ? 0xFF203040u : 0xFF1F4F80u;
                 }));
    ui::uiClock = 0;
    ui::uiFrameTime = 0;
  }
};

TEST_F(MenuPageTest, BuiltLoadedDrivenDrawnAndReleasedThroughThePageInterface) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuScene scene;
  ASSERT_EQ(scene.create(), 0);
  frame_.setWorld(scene.world());
  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  DemoPage page(path);
  ASSERT_EQ(root.addChild(&page), 0);
  page.activate();

  // A missing texture: the build passes the failure on with the flag clear.
  page.arrowName = "missing";
  EXPECT_EQ(page.build(), -1);
  EXPECT_FALSE(page.isLoaded());
  page.release();
  page.leave();
  page.arrowName = "arrow";
  ASSERT_EQ(page.build(), 0);
  ASSERT_TRUE(page.isLoaded());
  EXPECT_TRUE(page.arrow_.isValid());
  EXPECT_EQ(page.box_.count(), 3);

  // Frames: update, input, clock, five passes. Confirm on the third frame.
  test_support::ScriptedMenuInput input;
  std::vector<std::vector<std::uint32_t>> shots;
  for (int frame = 0; frame < 5; ++frame) {
    input.nextFrame();
    input.confirm = frame == 2;
    root.updateTree();
    root.dispatchInput(input);
    ui::uiFrameTime = 0.25f;
    ui::uiClock += ui::uiFrameTime;
    ASSERT_EQ(frame_.drawPasses(root, 0xFF404040), 0);
    EXPECT_EQ(frame_.passLog, (std::vector<std::string>{"backdrop", "main", "preview", "model", "overlay"}));
    shots.push_back(frame_.pixels());
    if (frame == 3) {
      EXPECT_TRUE(frame_.save("ui_page.png"));
    }
  }
  // The row's first item got the input from the second frame on (the row
  // activated it on the first), and its confirm climbed to the page.
  EXPECT_EQ(page.items_[0].inputs, 4);
  EXPECT_EQ(page.items_[1].inputs, 0);
  ASSERT_EQ(page.events.size(), 1u);
  EXPECT_EQ(page.events[0].sender, &page.row_);
  EXPECT_EQ(page.events[0].code, ui::kEventChosen);
  // Centred in the row: 3 x 60 and two gaps of 7 in 600 units.
  EXPECT_FLOAT_EQ(page.items_[0].absoluteRect().x, 20 + 203);
  // The quest mark turned: its part of the screen changed between frames.
  int changed = 0;
  for (int y = 100; y < 320; ++y)
    for (int x = 100; x < 300; ++x) changed += shots[1][y * kW + x] != shots[4][y * kW + x];
  EXPECT_GT(changed, 200);
  // The key played to its rest pose and holds it.
  EXPECT_FLOAT_EQ(page.key_.time(), 1.0f - 0.000001f);

  page.leave();
  EXPECT_FALSE(page.isLoaded());
  EXPECT_FALSE(page.arrow_.isValid());
  EXPECT_EQ(page.box_.count(), 0);
  EXPECT_FALSE(page.quest_.isLoaded());
  EXPECT_FALSE(page.key_.isLoaded());
  EXPECT_EQ(page.childCount(), 0);
  frame_.setWorld(nullptr);
}

}  // namespace
