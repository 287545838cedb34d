// The career hub's tests: the player set-up's fixture (the menu frame with the
// game's extensions, the text table and fonts, four menu inputs on
// controllers the test moves, a save manager over an in-memory device) with a
// career world on the same device, and a root of the hub's own that records
// what the hub reports to its parent.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "career/career_profile.h"
#include "career/career_records.h"
#include "frontend/career/career_hub.h"
#include "frontend/root/menu_globals.h"
#include "frontend/shared_records.h"
#include "frontend/start_request.h"
#include "game/sim/match_setup.h"
#include "tests/frontend/setup/setup_fixture.h"
#include "tests/support/career_play.h"
#include "ui/widgets/shape_widgets.h"

namespace hubtest {

using Folders = std::map<std::string, test_support::MemoryStorage::Folder>;

// Records what its children report, as the main menu hears the hub.
struct Parent : ui::MenuPage {
  std::vector<std::int32_t> codes;
  void onChildEvent(ui::MenuWidget*, std::int32_t code) override { codes.push_back(code); }
  int count(std::int32_t code) const {
    int n = 0;
    for (std::int32_t c : codes) n += c == code ? 1 : 0;
    return n;
  }
};

enum Button { kRight, kLeft, kUp, kDown, kConfirm, kBack };

inline std::u16string Caption(ui::TextListEntry& row) {
  return std::u16string(row.caption().characters(), std::size_t(row.caption().count()));
}
inline std::u16string Text(const ui::OwnedTextLabel& label) {
  return std::u16string(label.characters(), std::size_t(label.count()));
}
inline std::u16string Text(const ui::TextLabel& label) {
  return std::u16string(label.text() != nullptr ? label.text() : u"", label.length());
}

class HubTest : public setup_test::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world_ = std::make_unique<test_support::CareerWorld>(storage_);
    sharedCareerProfile = &world_->profile;
    sharedRankingList = world_->ranking.get();
    sharedMatchSettings = &world_->settings;
    sharedTournamentDraw = world_->draw.get();
    sharedGameRules = &world_->rules;
    sharedMatchSetup = &matchSetup_;
    sharedTrainingSetup = &trainingSetup_;
    ui::gameMode = 2;
    careerMusicPending = 0;
    startRequest.reset();
    menuState.reset();

    root_.setRect(0, 0, setup_test::kW, setup_test::kH);
    back_.blend = true;
    back_.setCornerColours(0xFF28406A, 0xFF28406A, 0xFF101C30, 0xFF101C30);
    back_.setRect(0, 0, setup_test::kW, setup_test::kH);
    ASSERT_EQ(root_.addChild(&back_), 0);
  }

  void TearDown() override {
    if (!IsSkipped()) {
      if (hub_ != nullptr) {
        hub_->hide(false);
        hub_->release();
      }
      hub_.reset();
      for (ui::PageResources* p : mounted_) p->release();
      sharedCareerProfile = nullptr;
      sharedRankingList = nullptr;
      sharedMatchSettings = nullptr;
      sharedTournamentDraw = nullptr;
      sharedGameRules = nullptr;
      sharedMatchSetup = nullptr;
      sharedTrainingSetup = nullptr;
      startRequest.reset();
      careerMusicPending = 0;
      world_.reset();
    }
    SetupTest::TearDown();
  }

  CareerProfile& profile() { return world_->profile; }

  // A career saved in `slot` (its first day played), then the profile set
  // up afresh as a new visit of the hub would leave it.
  void saveCareer(int slot, int character, const char16_t* name, std::uint32_t seed) {
    ASSERT_EQ(world_->start(character, name, slot, seed), 0);
    profile().advanceDays(0, 1, false, false);
    ASSERT_FALSE(profile().lastSaveFailed());
  }
  // The slot's "challenge.dat" rewritten from the career record as `edit` leaves it.
  void rewriteCareer(int slot, const std::function<void(CareerRecord&)>& edit) {
    CareerRecord r = profile().record();
    edit(r);
    CareerImage image;
    EncodeCareer(r, image);
    storage_.folders[std::to_string(slot + 1)]["challenge.dat"].assign(image.bytes.begin(), image.bytes.end());
  }

  // The hub built, loaded and entered as the main menu enters it.
  void openHub(int mode, const std::function<void(career::CareerHub&)>& beforeBuild = nullptr) {
    hub_ = std::make_unique<career::CareerHub>();
    if (beforeBuild) beforeBuild(*hub_);
    ASSERT_EQ(hub_->build(), 0);
    ASSERT_EQ(hub_->load(), 0);
    hub_->hide(false);
    ASSERT_EQ(parent_.addChild(hub_.get()), 0);
    if (!root_.hasChild(&parent_)) {
      parent_.setRect(0, 0, setup_test::kW, setup_test::kH);
      ASSERT_EQ(root_.addChild(&parent_), 0);
    }
    root_.activate();
    parent_.activate();
    hub_->setMode(mode);
    hub_->show();
    hub_->activate();
  }
  // Let go of a mounted page before it goes: the pages are the tests' locals,
  // gone by the time TearDown runs. Declared right after the page.
  struct Unmount {
    HubTest* test;
    ui::MenuWidget* page;
    ~Unmount() { test->unmount(*page); }
  };
  void unmount(ui::MenuWidget& page) {
    for (auto i = mounted_.begin(); i != mounted_.end(); ++i)
      if (*i == dynamic_cast<ui::PageResources*>(&page)) {
        (*i)->release();
        mounted_.erase(i);
        break;
      }
    parent_.removeChild(&page);
  }
  // A page of the hub's on its own under the recording parent.
  template <typename Page>
  void mount(Page& page) {
    ASSERT_EQ(page.build(), 0);
    ASSERT_EQ(page.load(), 0);
    mounted_.push_back(&page);
    ASSERT_EQ(parent_.addChild(&page), 0);
    if (!root_.hasChild(&parent_)) {
      parent_.setRect(0, 0, setup_test::kW, setup_test::kH);
      ASSERT_EQ(root_.addChild(&parent_), 0);
    }
    root_.activate();
    parent_.activate();
  }

  // One front-end frame: the inputs, update, dispatch, the start request
  // (played at once by the stand-in: the menus then reload as after play),
  // the five passes and the commit of the shared state.
  void frame() {
    inputFrame();
    ui::uiFrameTime = kStep;
    ui::uiClock += kStep;
    root_.updateTree();
    root_.dispatchInput(menuInputs[0]);
    if (startRequest.take()) {
      play();
      return;
    }
    ASSERT_EQ(frame_.drawPasses(root_), 0);
    CommitMenuState();
  }
  void frames(int n) {
    for (int i = 0; i < n && !HasFatalFailure(); ++i) frame();
  }
  void wait(float seconds) { frames(int(seconds / kStep) + 1); }
  // The button on port 0 for one frame, then released for one.
  void press(Button b) {
    setup_test::Stick& s = ports_.sticks[0];
    switch (b) {
      case kRight: s.x = 10; break;
      case kLeft: s.x = -10; break;
      case kUp: s.y = 10; break;
      case kDown: s.y = -10; break;
      case kConfirm: s.normal = 10; break;
      case kBack: s.lob = 10; break;
    }
    frame();
    releaseSticks();
    // An idle stand-in controller has no active port, so nothing reads its
    // release: the latches are let go as a real release would.
    for (auto& row : menuInputLatches) row.fill(0);
    frame();
  }
  void pressTimes(Button b, int n) {
    for (int i = 0; i < n; ++i) press(b);
  }

  // The stand-in load and play states: the match or training is over at
  // once, lost (a match) or failed (a training); the menus are released and
  // loaded again with the hub still shown, as the front end does.
  void play() {
    ++plays;
    if (startRequest.training != 0) {
      trainingSetup_.passed = 0;
    } else {
      test_support::CareerWorld::setWinner(matchSetup_, 1);
    }
    if (hub_ != nullptr) {
      hub_->release();
      ASSERT_EQ(hub_->load(), 0);
    }
  }

  // The slot list's focus walked to `slot` (from the top).
  void focusSlot(SlotList& list, int slot) {
    for (int i = 0; i < 8 && list.focus() < slot; ++i) press(kDown);
    for (int i = 0; i < 8 && list.focus() > slot; ++i) press(kUp);
    ASSERT_EQ(list.focus(), slot);
  }

  bool savePicture(const std::string& name) { return frame_.save(name); }

  static constexpr float kStep = 0.04f;
  int plays = 0;
  std::unique_ptr<test_support::CareerWorld> world_;
  MatchSetup matchSetup_;
  TrainingSetup trainingSetup_;
  ui::MenuPage root_;
  ui::ColourRect back_;
  Parent parent_;
  std::unique_ptr<career::CareerHub> hub_;
  std::vector<ui::PageResources*> mounted_;
};

}  // namespace hubtest
