// The live previews and the pictures of the player set-up: the stroke cycle
// of the preview (its 31 animations in order, then "idle" again; a new outfit
// restarting the animation), two join panels showing two models at once in
// their own viewports, and the keyboard in the accented set over a typed
// name. Saves player_setup.png and name_keyboard.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/world/placement.h"
#include "frontend/setup/join_panel.h"
#include "frontend/setup/player_preview_box.h"
#include "frontend/setup/player_setup_page.h"
#include "game/scene/camera/player_preview.h"
#include "game/scene/player/player_model.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_settings.h"
#include "game/sim/player_attributes.h"
#include "tests/frontend/setup/setup_fixture.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "ui/widgets/shape_widgets.h"

namespace {

using setup_test::kH;
using setup_test::kW;
using test_support::Blue;
using test_support::Green;
using test_support::Red;

class SetupPictures : public setup_test::SetupTest {
 protected:
  bool loadsPlayers() const override { return true; }
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    root_.setRect(0, 0, kW, kH);
    back_.blend = true;
    back_.setCornerColours(0xFF28406A, 0xFF28406A, 0xFF101C30, 0xFF101C30);
    back_.setRect(0, 0, kW, kH);
    ASSERT_EQ(root_.addChild(&back_), 0);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      for (Raster*& r : portraitRasters) {
        if (r != nullptr) preview_.destroyRaster(r);
        r = nullptr;
      }
      preview_.release();
    }
    SetupTest::TearDown();
  }
  // The twenty portraits, as the front-end root renders them.
  void renderPortraits() {
    ASSERT_EQ(preview_.create(128, 128, path_), 0);
    for (int i = 0; i < 20; ++i) {
      Raster* r = preview_.createRaster();
      ASSERT_NE(r, nullptr);
      portraitRasters[std::size_t(i)] = r;
      preview_.setTargetRaster(r);
      PlayerModel* m = loader_.modelForOutfit(i, GetPredefinedPlayer(i).outfit, 0);
      ASSERT_NE(m, nullptr);
      preview_.renderModel(*m, i < 10 ? 2 : 1, false);
    }
    preview_.setTargetRaster(nullptr);
  }
  // The previews' models lit by the menu scene.
  void light(PlayerPreviewBox& box) {
    if (PlayerModel* m = box.model(); m != nullptr && GetGroupWorld(m->body()) != scene_.world()) {
      m->removeFromWorld();
      m->addToWorld(scene_.world());
    }
  }
  // Pixels in the rectangle unlike the backdrop behind them.
  int modelPixels(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = at(x, y);
        n += (Red(c) > 90 && Red(c) > Blue(c) + 10) || Green(c) > 150 ? 1 : 0;
      }
    return n;
  }

  ui::MenuPanel root_;
  ui::ColourRect back_;
  PlayerPreview preview_;
};

TEST_F(SetupPictures, EveryAnimationOfTheCycleIsInThePlayAnimations) {
  for (int i = 0; i < kPreviewCycleLength; ++i) {
    const int id = PreviewAnimationId(i);
    ASSERT_GE(id, 0) << kPreviewCycle[std::size_t(i)];
    EXPECT_LE(id, 60) << kPreviewCycle[std::size_t(i)] << " lies outside \"anim\\anims1.anl\"";
    EXPECT_NE(animations_.animation(id), nullptr) << kPreviewCycle[std::size_t(i)];
  }
  EXPECT_EQ(PreviewAnimationId(kPreviewCycleLength), -1);
}

TEST_F(SetupPictures, ThePreviewPlaysTheCycleInOrderAndANewOutfitRestartsTheStroke) {
  PlayerPreviewBox box;
  box.setRect(100, 300, 100, 100);  // no registration: drawn in every model pass
  ASSERT_EQ(root_.addChild(&box), 0);
  box.setOutfitLooks(3, 0);
  ASSERT_NE(box.model(), nullptr);
  light(box);
  std::vector<int> played{box.model()->currentAnimation()};
  ui::uiFrameTime = 0.25f;
  for (int frame = 0; frame < 400 && played.size() < 33; ++frame) {
    frame_.drawPasses(root_);
    if (box.model()->currentAnimation() != played.back() || box.animIndex() != int(played.size()) - 1)
      if (box.animIndex() == int(played.size()) % kPreviewCycleLength)
        played.push_back(box.model()->currentAnimation());
  }
  ASSERT_EQ(played.size(), 33u);
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(played[std::size_t(i)], PreviewAnimationId(i % kPreviewCycleLength)) << "entry " << i;
  EXPECT_STREQ(kAnimationStems[played[31]], "idle") << "after the 31st the cycle starts again";
  // a new outfit: the stroke from its start
  ui::uiFrameTime = 0.1f;
  frame_.drawPasses(root_);
  frame_.drawPasses(root_);
  ASSERT_GT(box.model()->animationTime(), 0.05f);
  const int animation = box.model()->currentAnimation();
  box.setOutfitLooks(3, 5);
  EXPECT_EQ(box.model()->currentAnimation(), animation);
  EXPECT_NEAR(box.model()->animationTime(), 0.0f, 1e-4f);
  EXPECT_EQ(box.clock(), 0.0f);
  root_.removeChild(&box);
}

TEST_F(SetupPictures, TwoJoinPanelsShowTwoModelsAtOnceOverTheGrid) {
  renderPortraits();
  GameRules rules;
  rules.reset();
  SessionOptions session;
  session.bind(&rules, &ports_);
  session.reset();
  session.setPlayerCount(2);
  MatchSettings settings;
  sharedSessionOptions = &session;
  sharedMatchSettings = &settings;
  ports_.connected = {true, true, false, false};
  PlayerSetupPage page;
  ASSERT_EQ(page.build(), 0);
  ASSERT_EQ(page.load(), 0);
  ASSERT_EQ(root_.addChild(&page), 0);
  ui::gameMode = 1;
  page.show();
  auto press = [&](int port, int setup_test::Stick::*field, int value) {
    ports_.sticks[std::size_t(port)].*field = value;
    inputFrame();
    page.dispatchInput(menuInputs[0]);
    frame_.drawPasses(root_);
    releaseSticks();
    inputFrame();
    page.dispatchInput(menuInputs[0]);
    frame_.drawPasses(root_);
  };
  press(0, &setup_test::Stick::x, 10);  // player 1 to Hugo's neighbour
  press(0, &setup_test::Stick::x, 10);
  press(1, &setup_test::Stick::normal, 10);  // player 2 joins
  press(1, &setup_test::Stick::y, -10);      // and goes to the women
  press(1, &setup_test::Stick::x, 10);
  press(1, &setup_test::Stick::x, 10);
  press(1, &setup_test::Stick::x, 10);
  ASSERT_EQ(page.entry(1).kind, SetupEntry::kJoined);
  ASSERT_EQ(page.entry(0).state, SetupEntry::kOnGrid);
  EXPECT_EQ(page.grid().cellCharacter(0), 2);
  EXPECT_EQ(page.grid().cellCharacter(1), 13);
  // the two preview models, each from its own preview model of the loader
  PlayerModel* a = page.panel(0).preview().model();
  PlayerModel* b = page.panel(1).preview().model();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  light(page.panel(0).preview());
  light(page.panel(1).preview());
  ui::uiFrameTime = 0.03f;
  for (int i = 0; i < 20; ++i) {
    previewRegistrationA = previewRegistrationB = -1;
    frame_.drawPasses(root_);
  }
  EXPECT_EQ(previewRegistrationA, 2) << "join panel 0 of two";
  EXPECT_EQ(previewRegistrationB, 1) << "join panel 1 of two";
  ASSERT_NO_FATAL_FAILURE(grab());
  frame_.save("player_setup.png");
  // each viewport holds its player
  EXPECT_GT(modelPixels(80, 110, 300, 283), 300) << "panel 0's model";
  EXPECT_GT(modelPixels(338, 110, 558, 283), 300) << "panel 1's model";
  page.hide(false);
  root_.removeChild(&page);
  page.release();
  sharedSessionOptions = nullptr;
  sharedMatchSettings = nullptr;
}

// The single join panel's preview, cut to its viewport as the program cuts
// it, through the strokes of the cycle: the player stands whole inside the
// window, nothing of him on its top row or its sides. Saves
// preview_whole_player.png, the frame whose figure reached highest.
TEST_F(SetupPictures, ThePreviewShowsTheWholePlayerThroughTheStrokes) {
  PlayerPreviewBox box;
  box.setRect(314, 282, 100, 100);
  ASSERT_EQ(root_.addChild(&box), 0);
  root_.layout();
  box.layout();
  const PlayerPreviewBox::Registration* registration = box.registration();
  ASSERT_NE(registration, nullptr);
  const ui::IntRect v = registration->viewport;
  // the backdrop runs from top to bottom alike in every column
  auto figure = [&](int x, int y) {
    const std::uint32_t c = at(x, y), g = at(5, y);
    return std::abs(Red(c) - Red(g)) + std::abs(Green(c) - Green(g)) + std::abs(Blue(c) - Blue(g)) > 30;
  };
  for (int character : {0, 12}) {
    SCOPED_TRACE(character);
    box.setOutfitLooks(character, 0);
    ASSERT_NE(box.model(), nullptr);
    light(box);
    int highest = v.y + v.height, strokes = 0;
    ui::uiFrameTime = 0.15f;
    for (int frame = 0; frame < 400 && strokes < kPreviewCycleLength - 1; ++frame) {
      frame_.drawPasses(root_);
      ASSERT_NO_FATAL_FAILURE(grab());
      int top = v.y + v.height, edge = 0;
      for (int y = v.y; y < v.y + v.height; ++y)
        for (int x = v.x; x < v.x + v.width; ++x)
          if (figure(x, y)) {
            top = std::min(top, y);
            edge += x < v.x + 2 || x >= v.x + v.width - 2 ? 1 : 0;
          }
      ASSERT_LT(top, v.y + v.height) << "frame " << frame << ": no player in the window";
      EXPECT_GT(top, v.y + 2) << "frame " << frame << ", stroke " << kPreviewCycle[std::size_t(box.animIndex())]
                              << ": the top of the player is cut";
      EXPECT_EQ(edge, 0) << "frame " << frame << ", stroke " << kPreviewCycle[std::size_t(box.animIndex())]
                         << ": the player runs past the window's sides";
      if (top < highest) {
        highest = top;
        if (character == 0) frame_.save("preview_whole_player.png");
      }
      strokes = std::max(strokes, box.animIndex());
      if (HasFailure()) break;
    }
    EXPECT_TRUE(HasFailure() || strokes == kPreviewCycleLength - 1) << "the frames reach stroke " << strokes;
  }
  root_.removeChild(&box);
}

TEST_F(SetupPictures, TheKeyboardInTheAccentedSetOverATypedName) {
  JoinPanel panel;
  panel.setRect(196, 60, 237, 240);
  ASSERT_EQ(panel.build(), 0);
  ASSERT_EQ(panel.load(), 0);
  ASSERT_EQ(root_.addChild(&panel), 0);
  panel.setPlayerNumber(1);
  panel.hasController = true;
  panel.activate();
  ASSERT_EQ(panel.setMode(JoinPanel::kNameEntry), 0);
  auto press = [&](bool test_support::ScriptedMenuInput::*key) {
    test_support::ScriptedMenuInput in;
    in.*key = true;
    panel.dispatchInput(in);
  };
  using In = test_support::ScriptedMenuInput;
  // "Zoë Ånström": Z, then the accented set for the rest
  for (int i = 0; i < 2; ++i) press(&In::down);
  for (int i = 0; i < 7; ++i) press(&In::right);
  press(&In::confirm);  // Z
  for (int i = 0; i < 4; ++i) press(&In::down);
  press(&In::confirm);  // the accented set
  EXPECT_TRUE(panel.keyboard().special());
  auto type = [&](int key) {
    while (panel.keyboard().keyRow() > key / 9) press(&In::up);
    while (panel.keyboard().keyRow() < key / 9) press(&In::down);
    while (panel.keyboard().keyColumn() > key % 9) press(&In::left);
    while (panel.keyboard().keyColumn() < key % 9) press(&In::right);
    press(&In::confirm);
  };
  for (int key : {48, 38, 5, 53}) type(key);  // ö ë Å ü
  const ui::OwnedTextLabel& name = panel.slotBox().literalCaption();
  EXPECT_EQ(std::u16string(name.characters(), std::size_t(name.count())), u"Z\u00F6\u00EB\u00C5\u00FC");
  for (int i = 0; i < 3; ++i) frame_.drawPasses(root_);
  ASSERT_NO_FATAL_FAILURE(grab());
  frame_.save("name_keyboard.png");
  // the keys are drawn: their dark insides and light captions over the panel
  int dark = 0;
  for (int y = 110; y < 260; ++y)
    for (int x = 205; x < 425; ++x) dark += at(x, y) == 0x29243F ? 1 : 0;
  EXPECT_GT(dark, 5000);
  root_.removeChild(&panel);
  panel.release();
}

}  // namespace
