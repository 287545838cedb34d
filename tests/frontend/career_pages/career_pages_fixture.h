// The career pages in a front-end tree of their own: the five-pass menu frame
// over the generated pack, the text table and fonts, a live career on an
// in-memory save device, a preview that records the looks it is given, and
// a stand-in for the load and play states that writes a chosen result into
// the match or training set-up whenever a page posts the start request.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "career/career_profile.h"
#include "career/career_records.h"
#include "career/save_manager.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "frontend/career/page_kit.h"
#include "frontend/root/front_end_menu.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/scene/player_appearance.h"
#include "game/sim/match_setup.h"
#include "tests/support/career_play.h"
#include "tests/support/memory_storage.h"
#include "tests/support/menu/data_paths.h"
#include "tests/support/menu/menu_frame.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/models/shared_models.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_page.h"
#include "ui/widgets/shape_widgets.h"

namespace careertest {

inline constexpr float kStep = 0.05f;

// As the game reads textures: the menus' DDS files, and the clothing's BMP
// pictures through the image formats.
inline Texture* ReadAnyTexture(const char* name, const char* mask) {
  if (Texture* t = ReadDdsTexture(name, mask)) return t;
  return DefaultTextureRead(name, mask);
}

// Where the shop and partner pages show the player: a plain panel that keeps
// the looks it was last given.
class RecordingPreview : public ui::ColourRect, public career::LooksPreview {
 public:
  RecordingPreview() { setColour(0xC0708090); }
  void setOutfitLooks(int character, int outfit) override {
    this->character = character;
    this->outfit = outfit;
    hasAppearance = false;
  }
  void setAppearanceLooks(int character, const PlayerAppearance& a) override {
    this->character = character;
    appearance = a;
    hasAppearance = true;
  }
  int character = -1, outfit = -1;
  PlayerAppearance appearance;
  bool hasAppearance = false;
};

class CareerPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::MenuFrame::Options options;
    options.randomPlugin = true;
    const std::string why = frame_.open(options);
    ASSERT_TRUE(why.empty()) << why;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    ASSERT_TRUE(RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage));
    SetTextureReadCallback(ReadAnyTexture);
    ASSERT_EQ(table_.load(path_, "res"), 0);
    for (int n = 1; n <= table_.largestFont(); ++n)
      ASSERT_EQ(regular_[n - 1].load(path_, ("FONT" + std::to_string(n)).c_str(), false), 0);
    ASSERT_EQ(coded_[0].load(path_, "FONT50", true), 0);
    renderer_.setFonts(regular_, coded_, table_.largestFont());
    ui::sharedTextRenderer = &renderer_;
    ui::sharedTextTable = &table_;
    ui::sharedDataPath = &path_;
    ASSERT_EQ(scene_.create(), 0);
    frame_.setWorld(scene_.world());
    ASSERT_EQ(ui::questModel.load(path_, "quest", true), 0);
    ASSERT_EQ(ui::expoModel.load(path_, "expo", true), 0);
    cues().clear();
    ui::SetCueObserver([](std::uint32_t effect) { cues().push_back(effect); });
    startRequest.reset();
    ui::uiClock = 10.0f;

    world_ = std::make_unique<test_support::CareerWorld>(storage_);
    sharedCareerProfile = &world_->profile;
    sharedRankingList = world_->ranking.get();
    sharedMatchSetup = &setup_;
    sharedTrainingSetup = &training_;
    sharedMatchSettings = &world_->settings;
    sharedTournamentDraw = world_->draw.get();

    root_.setRect(0, 0, test_support::MenuFrame::kWidth, test_support::MenuFrame::kHeight);
    back_.blend = true;
    back_.setCornerColours(0xFF28406A, 0xFF28406A, 0xFF101C30, 0xFF101C30);
    back_.setRect(0, 0, test_support::MenuFrame::kWidth, test_support::MenuFrame::kHeight);
    ASSERT_EQ(root_.addChild(&back_), 0);
  }

  void TearDown() override {
    ui::SetCueObserver(nullptr);
    for (ui::ModelSlot& m : stadiumModels) m.release();
    sharedCareerProfile = nullptr;
    sharedRankingList = nullptr;
    sharedMatchSetup = nullptr;
    sharedTrainingSetup = nullptr;
    sharedMatchSettings = nullptr;
    sharedTournamentDraw = nullptr;
    startRequest.reset();
    world_.reset();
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
    EXPECT_EQ(frame_.close(), 0u) << "Direct3D objects left alive";
  }

  static std::vector<std::uint32_t>& cues() {
    static std::vector<std::uint32_t> list;
    return list;
  }
  bool heard(std::uint32_t cue) const {
    for (std::uint32_t c : cues())
      if (c == cue) return true;
    return false;
  }

  CareerProfile& profile() { return world_->profile; }

  // A new career with its first day cycle run, so that it has offers.
  void startCareer(int character = 0) {
    ASSERT_EQ(world_->start(character, character < 10 ? u"Alex Reed" : u"Mia Stone", 0, 77), 0);
    profile().advanceDays(0, 1, false, false);
    ASSERT_GT(profile().tournamentCount(), 0);
  }
  // The career record changed by `edit`, saved and loaded again.
  void reloadWith(const std::function<void(CareerRecord&)>& edit) {
    CareerRecord r = profile().record();
    edit(r);
    CareerImage image;
    EncodeCareer(r, image);
    storage_.folders["1"]["challenge.dat"].assign(image.bytes.begin(), image.bytes.end());
    ASSERT_EQ(profile().load(), 0);
  }

  // Builds and loads a page into the tree, shown and active. The page's
  // pictures and models go with it (every handle releases itself), before
  // the frame closes.
  template <typename Page>
  void mount(Page& page) {
    ASSERT_EQ(page.build(), 0);
    ASSERT_EQ(page.load(), 0);
    ASSERT_EQ(root_.addChild(&page), 0);
    page.show();
    page.activate();
  }

  // One front-end frame: update, the input, the start request (the stand-in
  // plays at once and the menus draw nothing that frame), the five passes.
  void frame(const test_support::ScriptedMenuInput& input = {}) {
    ui::uiFrameTime = kStep;
    ui::uiClock += kStep;
    root_.updateTree();
    test_support::ScriptedMenuInput in = input;
    root_.dispatchInput(in);
    if (startRequest.take()) {
      play();
      return;
    }
    ASSERT_EQ(frame_.drawPasses(root_), 0);
  }
  void press(bool test_support::ScriptedMenuInput::*key) {
    test_support::ScriptedMenuInput in;
    in.*key = true;
    frame(in);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // The stand-in load and play states.
  void play() {
    ++plays;
    if (startRequest.training != 0) {
      training_.passed = trainingPassed ? 1 : 0;
    } else {
      test_support::CareerWorld::setWinner(setup_, matchWon ? 0 : 1);
    }
  }

  bool savePicture(const std::string& name) { return frame_.save(name); }

  int plays = 0;
  bool matchWon = true;
  bool trainingPassed = true;

  test_support::MenuFrame frame_;
  test_support::PackDataPath path_;
  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  // Draws as the game does and keeps where each text went.
  test_support::TextRecorder renderer_;
  ui::MenuScene scene_;
  test_support::MemoryStorage storage_;
  std::unique_ptr<test_support::CareerWorld> world_;
  MatchSetup setup_;
  TrainingSetup training_;
  ui::MenuPage root_;
  ui::ColourRect back_;
};

// The characters of the text a label shows, as UTF-8 for messages.
inline std::string Text(const char16_t* text, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>(text[i] < 128 ? text[i] : '?');
  return s;
}

}  // namespace careertest
