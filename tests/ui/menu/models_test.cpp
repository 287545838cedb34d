// Menu models in widgets: the model slot, the animation player, the view that
// places either in the menu camera, the menu scene, and the generated menu
// models of the pack.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "engine/core/frame/frame.h"
#include "engine/core/kernel/stream.h"
#include "engine/plugins/animation.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "tests/ui/menu/menu_fixture.h"
#include "tools/chunkwriter/model_writer.h"
#include "tools/makedata/menu_models.h"
#include "tools/makedata/sample_models.h"
#include "ui/easing.h"
#include "ui/models/menu_files.h"
#include "ui/models/menu_model.h"
#include "ui/widgets/shape_widgets.h"

namespace {

namespace fs = std::filesystem;
using menutest::kH;
using menutest::kW;
using test_support::Green;
using test_support::Red;

// A unit square around the origin facing the camera, white, lit.
std::vector<std::uint8_t> UnitSquare() {
  makedata::ShapeBuilder s;
  s.geometry.materials = {chunkwriter::MaterialRecord{}};
  s.quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, 0);
  s.geometry.flags = chunkwriter::GeometryFlags(s.geometry) | 0x20;
  chunkwriter::AtomicGroupRecord group;
  group.geometries = {s.geometry};
  group.atomics = {{0, 0, 5}};
  chunkwriter::ChunkWriter w;
  chunkwriter::atomicGroupChunk(w, group);
  return w.take();
}

class MenuModels : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    writeFile("menu/unit.dff", UnitSquare());
    writeMenuModels();
    if (HasFatalFailure()) return;
    ui::uiClock = 0;
    ui::uiFrameTime = 0;
  }

  // The view alone in the main pass, over black.
  void drawView(ui::ModelView& view) {
    ui::MenuPanel root;
    root.setRect(0, 0, kW, kH);
    ASSERT_EQ(root.addChild(&view), 0);
    ASSERT_EQ(frame_.drawPasses(root), 0);
    root.removeChild(&view);
    grab();
  }
};

TEST_F(MenuModels, AViewPutsTheModelOriginAtItsCornerAtScreenUnitsPerModelUnit) {
  test_support::FolderDataPath path(scratch_);
  ui::MenuScene scene;
  ASSERT_EQ(scene.create(), 0);
  frame_.setWorld(scene.world());
  ui::ModelSlot slot;
  ASSERT_EQ(slot.load(path, "unit", false), 0);
  ui::ModelView view;
  view.setModel(&slot);
  view.setRect(320, 240, 10, 10);
  view.setModelScale(64);
  drawView(view);
  // 64 units around the screen centre.
  EXPECT_EQ(box(menutest::Bright), (std::array<int, 4>{288, 208, 351, 271}));
  const int full = Red(at(320, 240));
  EXPECT_GT(full, 200);  // lit by the scene: ambient and most of the directional light
  // Half alpha halves what it draws.
  view.setAlpha(0.5f);
  drawView(view);
  EXPECT_NEAR(Red(at(320, 240)), full / 2, 3);
  // Turned a quarter about z it still covers the same square; without a model nothing.
  view.setAlpha(1.0f);
  view.setRotation(0, 0, 90);
  drawView(view);
  EXPECT_EQ(box(menutest::Bright), (std::array<int, 4>{288, 208, 351, 271}));
  view.setModel(nullptr);
  drawView(view);
  EXPECT_EQ(count(0, 0, kW, kH, menutest::Bright), 0);
  frame_.setWorld(nullptr);
}

TEST_F(MenuModels, ASlotLoadsOnceAndPassesAFailureOn) {
  test_support::FolderDataPath path(scratch_);
  ui::ModelSlot slot;
  EXPECT_EQ(slot.load(path, "missing", true), -1);
  EXPECT_FALSE(slot.isLoaded());
  ASSERT_EQ(slot.load(path, "quest", true), 0);
  AtomicGroup* held = slot.group().group();
  EXPECT_EQ(slot.load(path, "expo", true), 1);
  EXPECT_EQ(slot.group().group(), held);
  slot.release();
  EXPECT_FALSE(slot.isLoaded());
}

TEST_F(MenuModels, AnAnimationPlayerOffTheClockHoldsItsLastPoseOnTheClockFollowsIt) {
  test_support::FolderDataPath path(scratch_);
  ui::AnimPlayer player;
  ASSERT_EQ(player.load(path, "logokey1"), 0);
  EXPECT_EQ(player.load(path, "logokey2"), 1);
  ASSERT_NE(player.animation(), nullptr);
  const float duration = player.animation()->duration;
  EXPECT_NEAR(duration, makedata::kLogoKeyDuration, 1e-6);
  AnimHierarchy* h = player.hierarchy();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->flags & 0x3000u, 0x3000u);
  ASSERT_TRUE(frame_.drawInMenuCamera([&] {
    ui::uiFrameTime = 0.3f;
    for (int i = 0; i < 6; ++i) player.update(true);
  }));
  EXPECT_FLOAT_EQ(player.time(), duration - 0.000001f);
  // The held pose is the rest pose the file ends in: the plaque at its place.
  const Matrix& plaque = h->nodes[0].frame->model;
  EXPECT_NEAR(plaque.pos.x, -700, 0.5);
  EXPECT_NEAR(plaque.pos.y, 0, 0.5);
  EXPECT_NEAR(plaque.up.y, 1, 1e-3);
  // On the clock the time is the clock's.
  player.setUseClock(true);
  ui::uiClock = 0.25f;
  ASSERT_TRUE(frame_.drawInMenuCamera([&] { player.update(true); }));
  EXPECT_FLOAT_EQ(player.time(), 0.25f);
  EXPECT_GT(h->nodes[0].frame->model.pos.y, 10);  // still falling in
  player.release();
  EXPECT_FALSE(player.isLoaded());
}

TEST_F(MenuModels, AFailedAnimationLoadKeepsNothingAndALaterLoadStartsAfresh) {
  test_support::FolderDataPath path(scratch_);
  const fs::path anm = scratch_ / "menu" / "logokey2.anm";
  fs::rename(anm, scratch_ / "saved.anm");
  ui::AnimPlayer player;
  // No animation: nothing to hold the last pose at.
  EXPECT_EQ(player.load(path, "logokey2"), -1);
  EXPECT_FALSE(player.isLoaded());
  EXPECT_EQ(player.animation(), nullptr);
  fs::rename(scratch_ / "saved.anm", anm);
  EXPECT_EQ(player.load(path, "logokey2"), 0);
  player.release();

  // An animation the hierarchy refuses (one key per node).
  Animation* thin = CreateAnimation(kStandardKeyFrameScheme, 2, 0, 1.0f);
  ASSERT_NE(thin, nullptr);
  auto* keys = static_cast<StandardKeyFrame*>(thin->keys);
  for (int i = 0; i < 2; ++i) keys[i] = StandardKeyFrame{nullptr, 0.0f, {{0, 0, 0}, 1}, {0, 0, 0}};
  BinaryStream* s = OpenStream(kStreamFileName, kStreamWrite, anm.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(WriteAnimation(thin, s));
  CloseStream(s, nullptr);
  DestroyAnimation(thin);
  EXPECT_EQ(player.load(path, "logokey2"), -1);
  EXPECT_FALSE(player.isLoaded());

  // A model without a hierarchy.
  EXPECT_EQ(player.load(path, "quest"), -1);
  EXPECT_FALSE(player.isLoaded());
  EXPECT_EQ(player.load(path, "logokey3"), 0);
}

TEST_F(MenuModels, TheSceneMakesItsWorldAndLightsAndLetsThemGo) {
  ui::MenuScene scene;
  EXPECT_FALSE(scene.isValid());
  ASSERT_EQ(scene.create(), 0);
  EXPECT_TRUE(scene.isValid());
  ASSERT_NE(scene.world(), nullptr);
  scene.release();
  EXPECT_FALSE(scene.isValid());
  ASSERT_EQ(scene.create(), 0);
}

// The generated pack holds every file the loaders ask for, and they load.
class GeneratedMenuModels : public MenuModels {
 protected:
  bool mountPack() const override { return true; }
};

TEST_F(GeneratedMenuModels, EveryRequiredMenuFileIsInThePackAndLoads) {
  if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
  for (const std::string& file : ui::RequiredMenuFiles()) {
    BinaryStream* s = OpenStream(kStreamFileName, kStreamRead, ("data\\" + file).c_str());
    EXPECT_NE(s, nullptr) << file;
    if (s != nullptr) CloseStream(s, nullptr);
  }
  test_support::PackDataPath path;
  for (const char* name : {"quest", "expo"}) {
    ui::ModelSlot slot;
    ASSERT_EQ(slot.load(path, name, true), 0) << name;
    // Lit by the scene's lights and textured from the menu's textures.
    for (std::int32_t i = 0; i < slot.group().atomicCount(); ++i) {
      const Geometry* g = slot.group().atomic(i)->geometry;
      EXPECT_NE(g->flags & 0x10u, 0u) << name << " has normals";
      EXPECT_NE(g->flags & 0x20u, 0u) << name << " is lit";
      for (std::int32_t m = 0; m < g->materials.count; ++m)
        EXPECT_NE(g->materials.materials[m]->texture, nullptr) << name;
    }
  }
  for (const char* name : {"logokey1", "logokey2", "logokey3"}) {
    ui::AnimPlayer player;
    EXPECT_EQ(player.load(path, name), 0) << name;
  }
}

TEST_F(GeneratedMenuModels, PictureOfTheMenuModelsLitBetweenMainAndOverlayWidgets) {
  if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
  test_support::PackDataPath path;
  ui::MenuScene scene;
  ASSERT_EQ(scene.create(), 0);
  frame_.setWorld(scene.world());
  ui::ModelSlot quest, expo;
  ASSERT_EQ(quest.load(path, "quest", true), 0);
  ASSERT_EQ(expo.load(path, "expo", true), 0);
  ui::AnimPlayer keys[3];
  for (int k = 0; k < 3; ++k) ASSERT_EQ(keys[k].load(path, ("logokey" + std::to_string(k + 1)).c_str()), 0);

  ui::MenuPanel root;
  root.setRect(0, 0, kW, kH);
  ui::MenuWidget* overflow[20] = {};
  root.setOverflow(overflow, 20);
  // main pass, behind the models
  ui::ColourRect back;
  back.blend = true;
  back.setCornerColours(0xFF30506A, 0xFF30506A, 0xFF182838, 0xFF182838);
  back.setRect(0, 0, kW, kH);
  ASSERT_EQ(root.addChild(&back), 0);
  // upright at three scales, lying, and at half alpha
  struct Place {
    ui::ModelSlot* model;
    float x, y, scale;
    bool upright;
    float alpha;
  };
  const Place places[] = {
      {&quest, 50, 95, 70, true, 1},       {&quest, 130, 95, 105, true, 1},    {&quest, 240, 95, 140, true, 1},
      {&expo, 370, 95, 70, true, 1},       {&expo, 450, 95, 105, true, 1},     {&expo, 560, 95, 140, true, 1},
      {&quest, 40, 250, 55, false, 1},     {&quest, 105, 250, 85, false, 1},   {&quest, 195, 250, 115, false, 1},
      {&expo, 300, 250, 55, false, 1},     {&expo, 355, 250, 85, false, 1},    {&expo, 425, 250, 115, false, 1},
      {&quest, 520, 250, 110, true, 0.5f}, {&expo, 600, 250, 110, true, 0.5f},
  };

  ui::ModelView views[std::size(places)];
  for (std::size_t i = 0; i < std::size(places); ++i) {
    const Place& p = places[i];
    views[i].setModel(p.model);
    views[i].setRect(p.x, p.y, 10, 10);
    views[i].setModelScale(p.scale);
    views[i].setUpright(p.upright);
    views[i].setAlpha(p.alpha);
    views[i].setRotation(p.upright ? 0 : -55, 25, 0);
    ASSERT_EQ(root.addChild(&views[i]), 0);
  }
  // the logo keys at their last pose
  ui::ModelView keyViews[3];
  for (int k = 0; k < 3; ++k) {
    keyViews[k].setModel(&keys[k]);
    keyViews[k].setRect(320, 395, 10, 10);
    keyViews[k].setModelScale(0.2f);
    keyViews[k].setRotation(10, -15, 0);
    ASSERT_EQ(root.addChild(&keyViews[k]), 0);
  }
  // over everything, in the overlay pass
  ui::ColourRect band;
  band.blend = true;
  band.setColour(0xFFFFFFFF);
  band.setAlpha(0.35f);
  band.setRect(0, 236, kW, 24);
  band.setOverlayPass(true);
  ASSERT_EQ(root.addChild(&band), 0);

  ui::uiFrameTime = 5.0f;
  ASSERT_EQ(frame_.drawPasses(root), 0);
  grab();
  EXPECT_TRUE(frame_.save("ui_models.png"));
  for (const ui::AnimPlayer& k : keys) EXPECT_FLOAT_EQ(k.time(), makedata::kLogoKeyDuration - 0.000001f);
  // The overlay band lies over the lying models' row: brighter than beside it.
  EXPECT_EQ(frame_.passLog, (std::vector<std::string>{"backdrop", "main", "preview", "model", "overlay"}));
  // A lit upright quest at (240, 95): its stem, drawn low under the origin
  // (the popups turn it in their answer bar), is gold, not black.
  const std::uint32_t stem = at(240, 95 + 98);
  EXPECT_GT(Red(stem), 80) << std::hex << stem;
  EXPECT_GT(Red(stem), test_support::Blue(stem));

  frame_.setWorld(nullptr);
}

}  // namespace
