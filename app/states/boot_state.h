// The boot: the legal screen, the publisher's logo and the developer's logo,
// each held at least 2.5 s, while the game loads one third of what it keeps
// for the whole run behind each; at the end of the third it binds the shared
// records and the saved settings. Then the front end runs; when it has
// popped, the boot pops too.
#pragma once

#include <string>
#include <vector>

#include "app/framework/game_state.h"
#include "handles/engine_handles.h"

class BootState final : public GameState {
 public:
  static constexpr float kHoldSeconds = 2.5f;
  static constexpr unsigned kWaitSleepMs = 50;
  static constexpr int kLoadSteps = 3;
  static constexpr int kMaxNormalFonts = 4;
  static constexpr int kLargeFontNumber = 50;

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext*) override { return 0; }
  // The loading step of that number.
  int onEvent(GameContext* ctx, int step) override { return loadStep(ctx, step); }
  const char* name() const override { return "BootState"; }

  int loadStep(GameContext* ctx, int step);
  // Reads the picture from "effects\textures\", draws it over the whole
  // camera, shows it and lets it go: it stays on screen until the next one.
  // -1 when it cannot be read (the screen keeps the previous frame).
  int showLogo(GameContext* ctx, const char* name);

  // The state pushed after the third picture: the front end unless set
  // (null: none, and the boot ends there).
  void setFollowingState(GameState* state) {
    following_ = state;
    followingSet_ = true;
  }
  GameState* followingState() const;

  int step() const { return step_; }
  float waitLeft() const { return waitLeft_; }
  // The normal fonts the text table asked for (0 before the fonts load).
  int normalFontCount() const { return fontCount_; }

 private:
  int loadFirst(GameContext& ctx);
  int loadSecond(GameContext& ctx);
  int loadThird(GameContext& ctx);
  // Reports which load failed (an error) and marks the run as failed, so the
  // program ends with -1 once the states have popped.
  int fail(GameContext& ctx, const std::string& what);

  int step_ = 0;
  TextureHandle picture_;
  bool stepDone_ = false;
  float waitLeft_ = -1.0f;
  int fontCount_ = 0;
  GameState* following_ = nullptr;
  bool followingSet_ = false;
};

BootState& GetBootState();

// The state the boot hands over to after its third picture in place of the
// front end (a developer quick start); null for the front end.
void SetBootHandover(GameState* state);
GameState* BootHandover();

// The names of the boot's three pictures, in the order they show.
inline constexpr const char* kBootPictures[BootState::kLoadSteps] = {"legal", "vrmlogo", "knlogo"};

// Every data file the boot reads, as data paths ("menu\res.ffn"), in name
// order. The sample data writes each of them; a test checks the pack.
const std::vector<std::string>& RequiredBootFiles();
