// The front-end root on the generated data in the five-pass menu frame: the
// text table and fonts as the boot loads them, the shared records the pages
// reach, and a frame step as the front-end state runs it (clock, input,
// passes, commit).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frontend/root/front_end_menu.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "tests/support/menu/data_paths.h"
#include "tests/support/menu/menu_frame.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"

namespace fetest {

inline constexpr int kW = test_support::MenuFrame::kWidth;
inline constexpr int kH = test_support::MenuFrame::kHeight;

// The pack's paths, with the names of `missing` sent to files that do not exist.
class BendingPath : public ui::DataPath {
 public:
  std::set<std::string> missing;
  int dataPath(std::string& out, std::string_view name) override {
    out = missing.count(std::string(name)) != 0 ? "data\\missing-here\\" + std::string(name)
                                                : "data\\" + std::string(name);
    return 0;
  }
};

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::MenuFrame::Options options;
    options.mountPack = true;
    // The attract demo draws its players from the engine's random numbers.
    options.randomPlugin = true;
    const std::string why = frame_.open(options);
    ASSERT_TRUE(why.empty()) << why;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    ASSERT_EQ(table_.load(path_, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[n - 1].load(path_, ("FONT" + std::to_string(n)).c_str(), false), 0);
    ASSERT_EQ(coded_[0].load(path_, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = &path_;
    sharedMenuCamera = frame_.backdropCamera();
    rules_.reset();
    session_.bind(&rules_, nullptr);
    sharedGameRules = &rules_;
    sharedSessionOptions = &session_;
    sharedMatchSettings = &settings_;
    sharedMatchSetup = &setup_;
    startRequest.reset();
    menuState.reset();
    ResetMenuGlobals();
    ui::uiClock = 0.0f;
    ui::uiFrameTime = 0.0f;
    root_ = std::make_unique<FrontEndMenu>();
  }

  void TearDown() override {
    if (root_) {
      root_->unload();
      root_->leave();
      root_.reset();
    }
    frame_.setWorld(nullptr);
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    sharedMenuCamera = nullptr;
    sharedGameRules = nullptr;
    sharedSessionOptions = nullptr;
    sharedMatchSettings = nullptr;
    sharedMatchSetup = nullptr;
    startRequest.reset();
    ui::gameMode = 0;
    EXPECT_EQ(frame_.close(), 0u) << "Direct3D objects left alive";
  }

  // Loaded and built as the front-end state does it: load first, then init.
  void open() {
    ASSERT_EQ(root_->load(path_), 0);
    ASSERT_EQ(root_->init(nullptr, nullptr), 0);
    frame_.setWorld(root_->scene().world());
  }

  // One front-end frame of dt seconds with this input.
  void step(float dt = 0.04f) {
    root_->advanceClock(dt);
    root_->updateTree();
    root_->dispatchInput(in_);
    frame_.drawPasses(*root_);
    CommitMenuState();
    in_.nextFrame();
  }
  void steps(int n, float dt = 0.04f) {
    for (int i = 0; i < n; ++i) step(dt);
  }
  void press(bool test_support::ScriptedMenuInput::*key, float dt = 0.04f) {
    in_.*key = true;
    step(dt);
  }
  // Past the main menu's fade-in, the list taking input.
  void settle() { steps(16); }

  std::uint32_t at(int x, int y) const { return pixels_[std::size_t(y) * kW + x]; }
  void grab() {
    pixels_ = frame_.pixels();
    ASSERT_EQ(pixels_.size(), std::size_t(kW) * kH);
  }

  test_support::MenuFrame frame_;
  BendingPath path_;
  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  // Draws as the game does and keeps where each text went.
  test_support::TextRecorder renderer_;
  GameRules rules_;
  SessionOptions session_;
  MatchSettings settings_;
  MatchSetup setup_;
  std::unique_ptr<FrontEndMenu> root_;
  test_support::ScriptedMenuInput in_;
  std::vector<std::uint32_t> pixels_;
};

inline bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 6) {
  for (int shift : {16, 8, 0}) {
    const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace fetest
