// The player set-up's and the slot screens' tests: the five-pass menu frame
// with the game's extensions and the generated pack, the text table and the
// fonts the boot loads, the menu scene, a save manager over an in-memory
// device, and the four menu inputs on controllers the test moves. The player
// loader and its animations are loaded only by the tests that show models.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "career/character_record.h"
#include "career/save_manager.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "frontend/menu_input.h"
#include "frontend/setup/front_end_links.h"
#include "frontend/setup/player_preview_box.h"
#include "frontend/shared_records.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_loader.h"
#include "game/sim/player_controls.h"
#include "port_selector.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/memory_storage.h"
#include "tests/support/menu/data_paths.h"
#include "tests/support/menu/menu_frame.h"
#include "tests/support/menu/readability.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/models/menu_model.h"
#include "ui/models/shared_models.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace setup_test {

inline constexpr int kW = test_support::MenuFrame::kWidth;
inline constexpr int kH = test_support::MenuFrame::kHeight;

struct Stick final : PlayerControls {
  int x = 0, y = 0, normal = 0, lob = 0, spinValue = 0;
  int port() const override { return 0; }
  int moveX() const override { return x; }
  int moveY() const override { return y; }
  int normalShot() const override { return normal; }
  int lobShot() const override { return lob; }
  int curve() const override { return 0; }
  int spin() const override { return spinValue; }
  int special() const override { return 0; }
};

// Four controller ports: which are plugged in, which give input; disabling is
// the claim of a menu input.
struct Ports final : PortSelector {
  std::array<Stick, 4> sticks;
  std::array<bool, 4> connected{true, false, false, false};
  std::array<bool, 4> disabled{};
  int connectedCount() const override {
    int n = 0;
    for (bool c : connected) n += c ? 1 : 0;
    return n;
  }
  int activePort() const override { return -1; }
  int disablePort(int p) override {
    if (p < 0 || p > 3) return -1;
    disabled[std::size_t(p)] = true;
    return 0;
  }
  int enablePort(int p) override {
    if (p < 0 || p > 3) return -1;
    disabled[std::size_t(p)] = false;
    return 0;
  }
  bool isDisabled(int p) const override { return p >= 0 && p < 4 && disabled[std::size_t(p)]; }
  bool isConnected(int p) const override { return p >= 0 && p < 4 && connected[std::size_t(p)]; }
  int findActive() override {
    for (int p = 0; p < 4; ++p) {
      const Stick& s = sticks[std::size_t(p)];
      const bool input = s.x != 0 || s.y != 0 || s.normal != 0 || s.lob != 0 || s.spinValue != 0;
      if (connected[std::size_t(p)] && !disabled[std::size_t(p)] && input) return p;
    }
    return -1;
  }
  const PlayerControls* portControls(int p) const override {
    return p >= 0 && p < 4 && connected[std::size_t(p)] ? &sticks[std::size_t(p)] : nullptr;
  }
};

// The front end's model pass: once at the viewport of registration A with B
// cleared, then at that of B with A cleared, each cut to its viewport and
// framed as the registration says; a pass without a registration keeps the
// viewport before it (the whole screen at first). Both values are left as the
// main pass set them, for the tests that read them.
inline int FrontEndModelPasses(ui::MenuWidget& root, const test_support::MenuFrame::ModelDrawer& drawAt) {
  (void)root;
  const std::int32_t a = previewRegistrationA, b = previewRegistrationB;
  ui::IntRect viewport{0, 0, kW, kH};
  float framing = 1;
  if (const PlayerPreviewBox::Registration* r = PlayerPreviewBox::forSelectorA(a))
    viewport = r->viewport, framing = r->framing;
  previewRegistrationB = -1;
  const int first = drawAt(viewport, framing);
  if (const PlayerPreviewBox::Registration* r = PlayerPreviewBox::forSelectorB(b))
    viewport = r->viewport, framing = r->framing;
  previewRegistrationA = -1;
  previewRegistrationB = b;
  const int second = drawAt(viewport, framing);
  previewRegistrationA = a;
  previewRegistrationB = b;
  return first != 0 ? first : second;
}

class SetupTest : public ::testing::Test {
 protected:
  virtual bool loadsPlayers() const { return false; }

  void SetUp() override {
    test_support::MenuFrame::Options options;
    options.attach = test_support::AttachEngineAndGamePlugins;
    options.started = StartGameExtensions;
    options.layoutModelCamera = true;
    options.imageFormats = true;
    const std::string why = frame_.open(options);
    ASSERT_TRUE(why.empty()) << why;
    frame_.modelPasses = FrontEndModelPasses;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    ASSERT_EQ(table_.load(path_, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[std::size_t(n - 1)].load(path_, ("FONT" + std::to_string(n)).c_str(), false), 0);
    ASSERT_EQ(coded_[0].load(path_, "FONT50", true), 0);
    renderer_.setFonts(regular_.data(), coded_.data(), table_.largestFont());
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = &path_;
    ASSERT_EQ(scene_.create(), 0);
    frame_.setWorld(scene_.world());
    ASSERT_EQ(ui::questModel.load(path_, "quest", true), 0);
    ASSERT_EQ(ui::expoModel.load(path_, "expo", true), 0);
    saves_.bind(&storage_, 'M');
    sharedSaveManager = &saves_;
    for (MenuInput& in : menuInputs) {
      in.unlock();
      in.bind(&ports_, &menuInputLatches);
    }
    for (auto& row : menuInputLatches) row.fill(0);
    ui::uiClock = 0.0f;
    ui::uiFrameTime = 0.02f;
    ui::gameMode = 1;
    modeChoice = 0;
    previewRegistrationA = previewRegistrationB = -1;
    if (loadsPlayers()) {
      // the clothing pictures are BMP files, as the game reads them
      ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
      ASSERT_EQ(animations_.loadGroupPacked(path_, "anims1", AnimationSet::kGroupPlay), 0);
      ASSERT_EQ(loader_.loadAll(path_, &animations_, nullptr), 0);
      sharedPlayerLoader = &loader_;
    }
  }

  void TearDown() override {
    for (MenuInput& in : menuInputs) in.unlock();
    sharedPlayerLoader = nullptr;
    sharedSaveManager = nullptr;
    loader_.unloadAll();
    if (animations_.isGroupLoaded(AnimationSet::kGroupPlay)) animations_.unloadGroup(AnimationSet::kGroupPlay);
    ui::questModel.release();
    ui::expoModel.release();
    frame_.setWorld(nullptr);
    scene_.release();
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    ui::uiClock = 0.0f;
    ui::gameMode = 0;
    modeChoice = 0;
    EXPECT_EQ(frame_.close(), 0u) << "Direct3D objects left alive";
  }

  // One front-end frame of the menu inputs: every port's stick as set, then
  // released for the next frame.
  void inputFrame() {
    for (MenuInput& in : menuInputs) in.update(0.04f);
  }
  void releaseSticks() {
    for (Stick& s : ports_.sticks) s = Stick{};
  }

  std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * kW + x]; }
  void grab() {
    pixels_ = frame_.pixels();
    ASSERT_EQ(pixels_.size(), std::size_t(kW) * kH);
  }

  test_support::MenuFrame frame_;
  test_support::PackDataPath path_;
  ui::TextTable table_;
  std::array<ui::BitmapFont, 4> regular_;
  std::array<ui::BitmapFont, 1> coded_;
  // Draws as the game does and keeps where each text went.
  test_support::TextRecorder renderer_;
  ui::MenuScene scene_;
  test_support::MemoryStorage storage_;
  SaveManager saves_;
  Ports ports_;
  AnimationSet animations_;
  PlayerLoader loader_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace setup_test
