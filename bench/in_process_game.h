// The real program in this process, for the benchmarks that time it whole:
// Direct3D 8 on SDL's offscreen driver, the dummy audio driver, the build's
// sample data, a private lock and save folder, the start-up dialog taking its
// default, and the fixed frame clock of a scripted run (nothing waits on the
// real clock, so the holds cost nothing). A hook sees every frame at the
// point where the state on top reads the frame time.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/framework/game_app.h"
#include "app/input/input_manager.h"
#include "app/storage/storage_device.h"
#include "bench/sample_pack.h"
#include "frontend/root/menu_globals.h"
#include "frontend/start_request.h"
#include "platform/win32/input_script.h"
#include "platform/win32/windows.h"
#include "ui/easing.h"
#include "ui/menu_globals.h"

namespace bench {

class BenchGame : public GameApp {
 public:
  BenchGame() : GameApp(nullptr, "", SW_SHOWNORMAL) {}

  std::function<void(BenchGame&)> onFrame;
  // Every data name the program asks for, as it asks.
  std::function<void(std::string_view)> onData;
  std::vector<std::string> reports;

  int dataPath(std::string& out, std::string_view name) override {
    if (onData) onData(name);
    return GameApp::dataPath(out, name);
  }

  float frameTime() override {
    if (onFrame) onFrame(*this);
    return GameApp::frameTime();
  }
  void report(int kind, const char* text) override {
    reports.push_back(std::to_string(kind) + ": " + (text != nullptr ? text : ""));
  }
};

// The folder the runs keep their lock and saves in, removed at exit.
class GameRunFolder {
 public:
  GameRunFolder() {
    std::string dir = (std::filesystem::temp_directory_path() / "cm-bench-game-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) return;
    folder_ = dir;
    std::filesystem::create_directories(folder_ / "xdg");
    std::filesystem::create_directories(folder_ / "saves");
  }
  ~GameRunFolder() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return !folder_.empty(); }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Headless and private: set before the first run.
inline bool PrepareGameRuns(const GameRunFolder& folder, const char* benchmark) {
  const std::filesystem::path data = SamplePackPath().parent_path();
  if (!folder.ok() || !std::filesystem::exists(SamplePackPath())) {
    std::fprintf(stderr, "%s: no sample data at %s\n", benchmark, data.c_str());
    return false;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("CM_AUTODIALOG", "1", 1);
  setenv("XDG_RUNTIME_DIR", (folder.path() / "xdg").c_str(), 1);
  if (auto* disk = dynamic_cast<HardDiskStorage*>(GetStorageDevice()))
    disk->init((folder.path() / "saves").string().append("/").c_str());
  return true;
}

// One run of the program on the fixed 20 ms frame clock with these script
// steps, their shots saved into `shots`; the program's exit code.
inline int RunGame(BenchGame& game, std::vector<platform::script::Step> steps = {}, const std::string& shots = "") {
  // The globals a new process starts with, which a run leaves as it ended.
  menuState.reset();
  startRequest.reset();
  ui::uiClock = 0.0f;
  ui::uiFrameTime = 0.0f;
  ui::gameMode = 0;
  game.setDataFolder(SamplePackPath().parent_path().c_str());
  platform::script::StartScriptedRun(std::move(steps), shots, 20);
  const int code = game.run();
  platform::script::StopScriptedRun();
  ReleaseInputManager();
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  return code;
}

}  // namespace bench
