// The quick-game and arcade pages in the five-pass menu frame, on the
// generated data: the text table and fonts the boot loads, the menu scene,
// the shared records the boot points at, a stand-in for the load and match
// states that answers every posted match with a chosen set score and
// abandoned flag, and stand-ins (in a scratch folder searched after the pack)
// for the pictures other pages' issues generate.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "career/name_generator.h"
#include "career/option_records.h"
#include "career/ranking_list.h"
#include "career/tournament_draw.h"
#include "engine/core/frame/raster.h"
#include "engine/plugins/random.h"
#include "frontend/hub_links.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/arcade_setup.h"
#include "game/sim/game_rules.h"
#include "game/sim/match_settings.h"
#include "game/sim/match_setup.h"
#include "port_selector.h"
#include "tests/support/menu/readability.h"
#include "tests/support/menu/scripted_menu_input.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/bitmap_font.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"
#include "ui/models/shared_models.h"
#include "ui/text_renderer.h"
#include "ui/text_table.h"
#include "ui/widgets/menu_widget.h"

namespace pagetest {

using menutest::kH;
using menutest::kW;

// The pack's menu textures first, then the scratch folder's.
class OverlayDataPath : public ui::DataPath {
 public:
  std::string scratch;
  int dataPath(std::string& out, std::string_view name) override {
    out = "data\\" + std::string(name);
    // Only this exact name, with its closing separator, gets the second folder. With scratch
    // "C:/t" the result is "data\menu\textures\;C:/t/menu/textures/"; other names resolve to the
    // pack alone.
    if (name == "menu\\textures\\") out += ";" + scratch + "/menu/textures/";
    return 0;
  }
};

// Records what its children send it.
struct Owner : ui::MenuPanel {
  // Kept in order of arrival until a test clears it, so a test that loops must empty it between
  // rounds.
  std::vector<std::pair<ui::MenuWidget*, std::int32_t>> events;
  void onChildEvent(ui::MenuWidget* sender, std::int32_t code) override { events.push_back({sender, code}); }
  // Drops the senders so that a test can compare the whole list at once, which checks order and
  // number together.
  std::vector<std::int32_t> codes() const {
    std::vector<std::int32_t> out;
    for (const auto& e : events) out.push_back(e.second);
    return out;
  }
};

// The controllers as a plain number the test sets. Port 0 is the active one as soon as any is
// connected, and -1 stands for none; disabling or enabling a port is accepted but changes nothing.
struct FixedPorts : PortSelector {
  int connected = 0;
  int connectedCount() const override { return connected; }
  int activePort() const override { return connected > 0 ? 0 : -1; }
  int disablePort(int) override { return 0; }
  int enablePort(int) override { return 0; }
  bool isDisabled(int) const override { return false; }
};

struct StubArcadeServices : ArcadeServices {
  // Not owned. While it is null, unlockStadium answers -1.
  StadiumLocks* locks = nullptr;
  int rebuildNames(std::uint32_t) override { return 0; }
  int starPlayerName(int character, WideName* out) override {
    const char16_t name[] = u"Star 00";
    WideName n;
    n.set(name, 7);
    // The two digits overwrite the "00" already set, so 17 gives "Star 17". The arithmetic fits
    // characters 0 to 99 only.
    n.text[5] = static_cast<char16_t>(u'0' + character / 10);
    n.text[6] = static_cast<char16_t>(u'0' + character % 10);
    *out = n;
    return 0;
  }
  int unlockStadium(int stadium) override { return locks != nullptr ? locks->unlock(stadium) : -1; }
};

// One list for the whole test program, so it outlives each test and SetUp has to empty it. The
// observer lambda captures nothing and reaches the list through this function.
inline std::vector<std::uint32_t>& Cues() {
  static std::vector<std::uint32_t> cues;
  return cues;
}

class PagesTest : public menutest::MenuTest {
 protected:
  bool mountPack() const override { return true; }
  bool randomPlugin() const override { return true; }

  void SetUp() override {
    MenuTest::SetUp();
    // A failed assertion in the base only returns from the base's SetUp, so it has to be asked
    // about here. Derived fixtures ask in the same way, and also for the skip below.
    if (HasFatalFailure()) return;
    if (!frame_.packMounted()) GTEST_SKIP() << "no generated data";
    path_.scratch = scratch_.string();
    ASSERT_EQ(table_.load(path_, "res"), 0);
    // Font n lies at index n - 1, so the table may name at most four regular fonts.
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
    // Written before a derived fixture loads its page, since the page looks for these pictures
    // then.
    writeStandIns();
    // The trophies stand in as the question mark where none is generated.
    for (int k = 0; k < 4; ++k) {
      ui::ModelSlot* slot = hub::TrophyModel(k);
      // A negative result means the picture was not found; slot 0 asks for "trophy01" and slot 3
      // for "trophy04".
      if (slot->load(path_, ("trophy0" + std::to_string(k + 1)).c_str(), true) < 0) {
        ASSERT_GE(slot->load(path_, "quest", true), 0);
      }
    }
    root_.setRect(0, 0, kW, kH);
    back_.blend = true;
    back_.setCornerColours(0xFF1C3A28, 0xFF1C3A28, 0xFF0C1810, 0xFF0C1810);
    back_.setRect(0, 0, kW, kH);
    ASSERT_EQ(root_.addChild(&back_), 0);

    rules_.reset();
    // One controller unless a test raises the number.
    ports_.connected = 1;
    options_.bind(&rules_, &ports_);
    options_.reset();
    options_.setGameMode(SessionOptions::kQuickGame);
    // Built from the bottom up: the ranking takes the names, and the draw takes the ranking.
    ASSERT_EQ(names_.build(0), 0);
    ranking_.attach(&names_, nullptr);
    draw_.bind(&ranking_);
    services_.locks = &locks_;
    arcade_.bind(&settings_, &services_);
    // These globals point at members of this fixture, so TearDown has to clear them before the
    // members are destroyed.
    sharedMatchSetup = &setup_;
    sharedMatchSettings = &settings_;
    sharedSessionOptions = &options_;
    sharedTournamentDraw = &draw_;
    sharedArcadeSetup = &arcade_;
    sharedStadiumLocks = &locks_;
    sharedGameRules = &rules_;
    startRequest.reset();
    hub::ClearPortraitRequest();
    // A fixed seed gives the same draw and the same simulated results on each run.
    SeedRandom(65);
    ui::uiClock = 10.0f;
    ui::uiFrameTime = 0.0f;
    ui::gameMode = 1;
    Cues().clear();
    ui::SetCueObserver([](std::uint32_t effect) { Cues().push_back(effect); });
  }

  void TearDown() override {
    // GoogleTest runs TearDown after a skipped or failed SetUp too, so the steps below must also
    // work on objects that were never loaded.
    ui::SetCueObserver(nullptr);
    for (int k = 0; k < 4; ++k) hub::TrophyModel(k)->release();
    // The hub's slots may still point at these rasters until the next loop clears them, so nothing
    // may be drawn in between.
    for (Raster*& r : portraits_)
      if (r != nullptr) DestroyRaster(r), r = nullptr;
    for (int i = 0; i < 4; ++i) hub::SetMatchPlayerRaster(i, nullptr);
    ui::questModel.release();
    ui::expoModel.release();
    // The frame lets go of the world before the scene that owns it is released.
    frame_.setWorld(nullptr);
    scene_.release();
    for (ui::BitmapFont& f : regular_) f.release();
    for (ui::BitmapFont& f : coded_) f.release();
    table_.release();
    ui::sharedTextRenderer = nullptr;
    ui::sharedTextTable = nullptr;
    ui::sharedDataPath = nullptr;
    sharedMatchSetup = nullptr;
    sharedMatchSettings = nullptr;
    sharedSessionOptions = nullptr;
    sharedTournamentDraw = nullptr;
    sharedArcadeSetup = nullptr;
    sharedStadiumLocks = nullptr;
    sharedGameRules = nullptr;
    ui::uiClock = 0.0f;
    ui::uiFrameTime = 0.0f;
    ui::gameMode = 0;
    // The mode choice and the posted flag are global to the program and would otherwise carry over
    // into the next test.
    hub::SetModeChoice(0);
    hub::SetArcadeMatchPosted(0);
    MenuTest::TearDown();
  }

  // The pictures of the other front-end pages that may not be generated yet.
  void writeStandIns() {
    auto plate = [](std::uint32_t w, std::uint32_t h, std::uint32_t colour) {
      return menutest::Picture(w, h, [=](std::uint32_t x, std::uint32_t y) {
        // The rim is two pixels wide. The sum x + 2 >= w avoids w - 2, which would wrap for an
        // unsigned width below 2; with w = 112 it catches columns 110 and 111.
        const bool rim = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
        return rim ? 0xFFE0E8F0u : colour;
      });
    };
    writeTexture("xbut", plate(112, 25, 0xFF606870));
    writeTexture("xbuta", plate(112, 25, 0xFFA0B0C0));
    writeTexture("xbuto", plate(112, 25, 0x40FFFFFF));
    writeTexture("obart01", plate(500, 30, 0xC0305068));
    writeTexture("obart01a", plate(500, 30, 0xE04A7898));
    // Draws a triangle whose half width shrinks from 0.5 at its base to nothing at its tip. In the
    // 11 by 26 right arrow, column 0 is filled in all rows but the first, while column 10 keeps
    // only rows 12 to 14. The flip turns the tip to the left.
    auto arrow = [](std::uint32_t w, std::uint32_t h, bool flip, bool vertical) {
      return menutest::Picture(w, h, [=](std::uint32_t x, std::uint32_t y) {
        const float u = vertical ? float(y) / float(h) : float(x) / float(w);
        const float v = vertical ? float(x) / float(w) : float(y) / float(h);
        const float along = flip ? 1.0f - u : u;
        return std::abs(v - 0.5f) < 0.5f * (1.0f - along) ? 0xFFFFFFFFu : 0u;
      });
    };
    writeTexture("xbarowl", arrow(11, 26, true, false));
    writeTexture("xbarowr", arrow(11, 26, false, false));
  }

  // One front-end frame: the clock, the input, the five passes, the commit;
  // then the stand-in for the match states answers a posted match.
  void frame(float dt = 1.0f / 30.0f) {
    ui::uiFrameTime = dt;
    ui::uiClock += dt;
    root_.dispatchInput(input_);
    // Comes after the dispatch, so the page sees the keys the test has set before the script moves
    // on.
    input_.nextFrame();
    frame_.drawPasses(root_);
    hub::CommitBand();
    // Answered after the drawing, so a page finds the result only in the next frame.
    if (startRequest.take()) {
      ++matchesPlayed_;
      setup_.result.reset();
      // The humans' side: the side of the first human slot.
      int humanSide = 0;
      for (int slot = 0; slot < setup_.usedSlots(); ++slot)
        if (setup_.getPlayerType(slot) == 0) {
          // In singles the slot is the side. In doubles slots 0 and 1 make side 0 and slots 2 and
          // 3 side 1. With no human slot the side stays 0.
          humanSide = setup_.mode == 0 ? slot : slot / 2;
          break;
        }
      const int winner = humansWin_ ? humanSide : 1 - humanSide;
      // The winner takes both sets 6-2, and an abandoned match carries this score as well as the
      // flag.
      for (int s = 0; s < 2; ++s) {
        setup_.result.setGames(winner, s, 6);
        setup_.result.setGames(1 - winner, s, 2);
      }
      setup_.quit = abandon_ ? 1 : 0;
    }
  }
  // Frames until the test holds or `seconds` of UI time passed; whether it held.
  template <typename Test>
  bool frameUntil(float seconds, Test test, float dt = 1.0f / 30.0f) {
    // The test is asked after each frame, so a condition that already holds still costs one frame.
    // Zero seconds draws nothing and gives false. Two seconds are about 60 frames at the default
    // step.
    for (float t = 0.0f; t < seconds; t += dt) {
      frame(dt);
      if (test()) return true;
    }
    return false;
  }
  bool save(const std::string& name) { return frame_.save(name); }

  // A painted head and shoulders on a coloured ground.
  Raster* portrait(int i) {
    Raster* r = CreateRaster(128, 128, 32, kRasterTypeTexture | kRasterFormat8888);
    if (r == nullptr) return nullptr;
    // Stored before the lock, so TearDown destroys the raster even if the lock fails. Each index
    // from 0 to 3 has room for one raster, so ask for it once in a test.
    portraits_[i] = r;
    std::uint8_t* p = LockRaster(r, 0, kRasterLockWrite);
    if (p == nullptr) return r;
    static const std::uint32_t kGrounds[4] = {0x3060A0, 0x306040, 0x803040, 0x705020};
    static const std::uint32_t kShirts[4] = {0xF0F0F0, 0xE0C020, 0x20A0E0, 0xD04080};
    const int stride = GetRasterStride(r);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        std::uint32_t c = kGrounds[i];
        const float dx = float(x) - 62.0f, dy = float(y) - 56.0f;
        // Later shapes paint over earlier ones. The face is an ellipse 20 by 24 pixels in radius
        // around (62, 56), and the hair is a flatter one centred at y 42, kept above y 46.
        if (dx * dx / 400.0f + dy * dy / 576.0f < 1.0f) c = 0xE8B890;
        if (dx * dx / 484.0f + (dy + 14) * (dy + 14) / 200.0f < 1.0f && dy < -10) c = 0x4A3020;
        // The shoulders widen by a pixel a row, from a half width of 23 at y 87 to 40 at y 104,
        // and stay at 40 below that.
        if (y > 86 && std::abs(x - 62) < 40 - (y > 104 ? 0 : (104 - y))) c = kShirts[i];
        std::uint8_t* px = p + y * stride + x * 4;
        // The colours are written as red, green, blue, but the pixel's bytes run blue, green, red,
        // alpha.
        px[0] = std::uint8_t(c & 255);
        px[1] = std::uint8_t(c >> 8 & 255);
        px[2] = std::uint8_t(c >> 16 & 255);
        px[3] = 255;
      }
    UnlockRaster(r);
    return r;
  }

  static std::u16string Text(const ui::OwnedTextLabel& label) {
    return std::u16string(label.characters(), std::size_t(label.count()));
  }

  OverlayDataPath path_;
  ui::TextTable table_;
  ui::BitmapFont regular_[4];
  ui::BitmapFont coded_[3];
  // Draws as the game does and keeps where each text went.
  test_support::TextRecorder renderer_;
  ui::MenuScene scene_;
  ui::MenuPanel root_;
  ui::ColourRect back_;
  test_support::ScriptedMenuInput input_;

  GameRules rules_;
  FixedPorts ports_;
  SessionOptions options_;
  MatchSetup setup_;
  MatchSettings settings_;
  NameGenerator names_;
  RankingList ranking_;
  TournamentDraw draw_;
  ArcadeSetup arcade_;
  StubArcadeServices services_;
  StadiumLocks locks_;
  // Owned here, and destroyed in TearDown; the hub is only lent the pointers.
  Raster* portraits_[4] = {};

  int matchesPlayed_ = 0;
  // Read by frame() at the moment a match is answered, so set both flags before the frame in which
  // the match is posted.
  bool humansWin_ = true;
  bool abandon_ = false;
};

}  // namespace pagetest
