// The developer's scene viewer: a venue named by the path on the command line
// ("...\data\stadium\<venue>\<venue>.bsp"), flown through with the free-fly
// camera, its lights shown and edited, and written out on leaving as
// "dumped.sct" in the program's folder. Nothing in the game reaches it; a
// build names it as the boot's hand-over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/framework/game_state.h"
#include "game/scene/stadium/debug_lines.h"
#include "game/scene/stadium/light_editor.h"
#include "game/scene/stadium/stadium_fog.h"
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

  // The keys of the fog, the wire frame and the counter (key indexes): each
  // toggle and step takes one press; the others change while held.
  enum Key : int {
    kFogTextKey = 37,       // F1: the fog's texts shown or hidden
    kFogTypeKey = 38,       // F2: linear, exponential, exponential squared
    kFogDistanceDown = 39,  // F3, F4: 1 unit a millisecond
    kFogDistanceUp = 40,
    kFogDensityDown = 41,  // F5, F6: 0.000001 a millisecond
    kFogDensityUp = 42,
    kFogDensity2Down = 43,  // F7, F8: likewise
    kFogDensity2Up = 44,
    kFogColourDown = 45,  // F9, F10: the colour's factor, 0.001 a millisecond, 0..4
    kFogColourUp = 46,
    kWireFrameKey = 47,  // F11
    kCounterKey = 48,    // F12: 0..15
  };
  static constexpr int kCounterValues = 16;

  // The keys of one frame of `ms` milliseconds, held or not.
  struct FogKeys {
    bool text = false, type = false, wire = false, counter = false;
    int distance = 0, density = 0, density2 = 0, colour = 0;  // -1 down, 1 up
  };
  void applyKeys(const FogKeys& keys, float ms, StadiumFog& fog);

  bool fogTextShown() const { return fogText_; }
  bool wireFrame() const { return wireFrame_; }
  int counter() const { return counter_; }
  float fogColourFactor() const { return colourFactor_; }
  // The fog's colour as set: the venue's colour times the factor, at most 255.
  void fogColour(int out[3]) const;
  // The fog's lines as the render prints them.
  std::vector<std::string> fogTexts(const StadiumFog& fog) const;

 private:
  void adjustView(GameContext& ctx);
  void resetControls();

  std::string path_;
  std::string venue_;
  int stage_ = 0;
  float fieldOfView_ = kStartFieldOfView;
  bool cameraPlaced_ = false;
  bool fogText_ = false;
  bool wireFrame_ = false;
  int counter_ = 0;
  float colourFactor_ = 1.0f;
  int baseColour_[3] = {128, 128, 128};
  // The toggles' keys in the last frame: a press is a key down now and not then.
  FogKeys held_;
  LightEditor lights_;
  DebugLineBuffer gizmos_;
};

SceneViewerState& GetSceneViewerState();
