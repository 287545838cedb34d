// The game started in this process on the real layers (Direct3D 8 on the
// offscreen driver, the dummy audio driver, the built sample pack), on the
// virtual clock: a GameApp whose data paths, reports and openGame a test can
// watch and bend, a private lock, save folder and start-up dialog answer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/framework/dds_reader.h"
#include "app/framework/game_app.h"
#include "app/game_context.h"
#include "app/input/input_manager.h"
#include "app/pack/pack_file_system.h"
#include "app/states/boot_state.h"
#include "app/states/front_end_state.h"
#include "app/storage/storage_device.h"
#include "engine/core/kernel/engine.h"
#include "frontend/shared_records.h"
#include "platform/d3d8/d3d8_testhooks.h"
#include "platform/dsound/dsound_testhooks.h"
#include "platform/win32/input_script.h"
#include "platform/win32/win32_testhooks.h"
#include "platform/win32/windows.h"
#include "ui/menu_globals.h"

namespace game_test {

namespace fs = std::filesystem;

struct Report {
  int kind;
  std::string text;
};

class TestGame : public GameApp {
 public:
  TestGame() : GameApp(nullptr, "", SW_SHOWNORMAL) {}

  // Data names answered with a path that does not exist, and names sent
  // elsewhere (a disk path of the test's own).
  std::set<std::string> missing;
  std::map<std::string, std::string> redirected;
  // Milliseconds of the virtual clock a data name costs when it is asked for
  // (a slow load).
  std::map<std::string, DWORD> slow;
  // Every data name asked for, in order, with the virtual clock at the time.
  std::vector<std::pair<std::string, DWORD>> asked;
  std::vector<Report> reports;
  // Each frame's look at the game, as the state on top reads the frame time.
  std::function<void(TestGame&)> onFrame;
  std::function<void(TestGame&)> beforeOpen;
  std::function<GameContext*(TestGame&)> contextMaker;
  bool refuseCamera = false;

  int dataPath(std::string& out, std::string_view name) override {
    const std::string n(name);
    asked.push_back({n, timeGetTime()});
    if (auto s = slow.find(n); s != slow.end()) win32test::AdvanceVirtualClock(s->second);
    if (missing.count(n) != 0) {
      out = "data\\missing-in-this-test\\" + n;
      return 0;
    }
    if (auto r = redirected.find(n); r != redirected.end()) {
      out = r->second;
      return 0;
    }
    const int r = GameApp::dataPath(out, name);
    if (rewrite) rewrite(n, askedCount(n), out);
    return r;
  }
  // A last word on a data path: the name, how often it has been asked for
  // (this time included) and the path to answer.
  std::function<void(const std::string& name, int nth, std::string& out)> rewrite;
  void report(int kind, const char* text) override { reports.push_back({kind, text ? text : ""}); }
  float frameTime() override {
    if (onFrame) onFrame(*this);
    return GameApp::frameTime();
  }
  int openGame() override {
    if (beforeOpen) beforeOpen(*this);
    const int result = GameApp::openGame();
    // A failed start keeps the pack mounted, as the program does until it
    // ends; a test process goes on, so the pack is let go here while the
    // engine it reads through still runs.
    packLeftMounted = result != 1 && PackFileSystem::isMounted();
    if (packLeftMounted) PackFileSystem::unmount();
    return result;
  }
  bool packLeftMounted = false;
  bool reported(const std::string& text) const {
    for (const Report& r : reports)
      if (r.text.find(text) != std::string::npos) return true;
    return false;
  }
  std::string allReports() const {
    std::string all;
    for (const Report& r : reports)
      all.append("[").append(std::to_string(r.kind)).append("] ").append(r.text).append("\n");
    return all;
  }
  // How often a data name was asked for.
  int askedCount(const std::string& name) const {
    int n = 0;
    for (const auto& a : asked) n += a.first == name;
    return n;
  }

 protected:
  GameContext* makeGameContext() override { return contextMaker ? contextMaker(*this) : GameApp::makeGameContext(); }
  // The device's own buffers serve the camera at the window's size, so no
  // device call of the camera can be refused: the refusal is made here.
  int createViewCamera() override { return refuseCamera ? -1 : GameApp::createViewCamera(); }
};

inline void ClearSharedPointers() {
  ui::sharedTextRenderer = nullptr;
  ui::sharedTextTable = nullptr;
  ui::sharedDataPath = nullptr;
  sharedCallbacks = nullptr;
  sharedDefaultPlayer = nullptr;
  sharedSoundOptions = nullptr;
  sharedScreenOffset = nullptr;
  sharedMatchSetup = nullptr;
  sharedMatchSettings = nullptr;
  sharedSessionOptions = nullptr;
  sharedTournamentDraw = nullptr;
  sharedPlayerModels = nullptr;
  sharedRacketModels = nullptr;
  sharedAnimationSet = nullptr;
  sharedGameRules = nullptr;
  sharedCareerProfile = nullptr;
  sharedTrainingSetup = nullptr;
  sharedRankingList = nullptr;
  sharedResultSimulation = nullptr;
  sharedSaveManager = nullptr;
  sharedControlOptions = nullptr;
  sharedPortInputs = nullptr;
  sharedAudioFacade = nullptr;
  sharedPlayerLoader = nullptr;
  sharedPlayerPreview = nullptr;
  sharedMatchMode = nullptr;
  sharedLoadingScreen = nullptr;
  sharedStadiumLocks = nullptr;
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("CM_BIN_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "Data" / "drix.pak")) GTEST_SKIP() << "no generated data";
    data_ = fs::path(bin) / "Data";
    const char* artifacts = std::getenv("CM_TEST_ARTIFACTS");
    folder_ = fs::path(artifacts ? artifacts : "/tmp") / ("game-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "xdg");
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "xdg").c_str(), 1);
    ::setenv("CM_AUTODIALOG", "1", 1);
    // Saves go to a folder of this test's own.
    if (auto* disk = dynamic_cast<HardDiskStorage*>(GetStorageDevice())) disk->init((folder_.string() + "/").c_str());
    win32test::UseVirtualClock();
    ClearSharedPointers();
    // The boot alone, ending after its third picture; the front end's own
    // tests push it.
    GetBootState().setFollowingState(nullptr);
  }
  void TearDown() override {
    GetBootState().setFollowingState(&GetFrontEndState());
    platform::script::StopScriptedRun();
    win32test::ReleaseVirtualClock();
    win32test::HideBuiltinModule("dinput", false);
    win32test::FailModuleFileName(false);
    d3d8test::ResetAll();
    dsoundtest::ResetAll();
    EXPECT_FALSE(PackFileSystem::isMounted());
    ReleaseInputManager();
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // The game's data folder before the pack is mounted: the built one.
  void useBuiltData(TestGame& game) { game.setDataFolder(data_.c_str()); }
  // A run with closes or shots at the program's clock (steps of an input script).
  static void script(const std::string& text) {
    std::vector<platform::script::Step> steps;
    std::string error;
    ASSERT_TRUE(platform::script::ParseScript(text, steps, error)) << error;
    platform::script::StartScriptedRun(std::move(steps), "", 0);
  }
  // Everything the start made is gone again.
  static void expectAllReleased(const char* what) {
    EXPECT_EQ(d3d8test::LiveObjectCount(), 0u) << what;
    EXPECT_EQ(GetEngineInstanceCount(), 0) << what << ": the engine is terminated";
    EXPECT_FALSE(IsDdsReaderInstalled()) << what;
  }

  fs::path data_;
  fs::path folder_;
};

}  // namespace game_test
