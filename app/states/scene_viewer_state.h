// The developer's scene viewer: a venue named by the path on the command line
// ("...\data\stadium\<venue>\<venue>.bsp"), flown through with the free-fly
// camera, its lights shown and edited, and written out on leaving as
// "dumped.sct" in the program's folder. Nothing in the game reaches it; a
// build names it as the boot's hand-over.
#pragma once

#include <string>
#include <string_view>

#include "app/framework/game_state.h"
#include "game/scene/stadium/debug_lines.h"
#include "game/scene/stadium/light_editor.h"
#include "handles/engine_handles.h"

class SceneViewerState final : public GameState {
 public:
  static constexpr const char* kDumpFile = "dumped.sct";
  static constexpr float kStartFieldOfView = 60.0f;

  // Null when the path may be viewed, else the message that refuses it.
  static const char* checkPath(std::string_view path);
  // The data folder (the path before its second-last backslash) and the
  // venue's folder (the file's name without its extension).
  static void splitPath(std::string_view path, std::string& dataFolder, std::string& venue);

  // The path to view; the command line's when none is set.
  void setPath(std::string path) { path_ = std::move(path); }

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext* ctx, int event) override;
  const char* name() const override { return "SceneViewerState"; }

  int stage() const { return stage_; }
  float fieldOfView() const { return fieldOfView_; }
  const std::string& venue() const { return venue_; }

 private:
  void adjustView(GameContext& ctx);

  std::string path_;
  std::string venue_;
  int stage_ = 0;
  float fieldOfView_ = kStartFieldOfView;
  bool cameraPlaced_ = false;
  LightEditor lights_;
  DebugLineBuffer gizmos_;
};

SceneViewerState& GetSceneViewerState();
