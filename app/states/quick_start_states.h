// The developer states: quick starts of a match, a training or a match in a
// chosen stadium without the menus, and a viewer of a venue's world file.
// Nothing in the game requests them; a build names one (the CMake value
// CM_BOOT_HANDOVER) and the boot hands over to it in place of the front end,
// so that the boot's loads and port bindings have run.
#pragma once

#include <string_view>

#include "app/framework/game_state.h"
#include "game/scene/player_appearance.h"
#include "game/sim/game_rules.h"
#include "game/sim/player_attributes.h"
#include "platform/win32/wintypes.h"

// The state of that name ("QuickStartState", "TrainingQuickStartState",
// "StadiumQuickStartState", "SceneViewerState", "TestViewerState",
// "IdleState"); null for any other.
GameState* FindDeveloperState(std::string_view name);

// One reference on each of the appearance's clothing textures, read into the
// current dictionary where the front end's loader has not already put them.
// 0, or 1 when the clothing folder cannot be set.
int HoldAppearanceTextures(GameContext& ctx, const PlayerAppearance& look);

// What the front end does for a match before the push: the in-game menu
// loaded (built the first time), the loading screen shown, a texture
// reference held for each slot's appearance. 0, or 1 when the menu fails.
int PrepareMatchPush(GameContext& ctx);

// The shortest rules: one set of two games, the point after deuce deciding,
// a tie-break at games all.
void QuickStartRules(GameRules& rules);

class QuickStartState final : public GameState {
 public:
  int enter(GameContext* ctx) override;
  // The in-game menu goes, as the front end's leave would take it.
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "QuickStartState"; }

 private:
  bool launched_ = false;
  GameRules rules_;
};

// The training a developer picks: the first character of the file, a digit
// 0..7; anything else, an empty or missing file or one that cannot be read
// gives 0.
int ReadTrainingChoice(const char* path);

// What the front end does for a training before the push: as for a match,
// with the trainee's appearance. 0, or 1 when the menu fails.
int PrepareTrainingPush(GameContext& ctx);

class TrainingQuickStartState final : public GameState {
 public:
  // Beside the program's folder, as a developer's tree has it: under the
  // folder two above the program's own (named whole, as a relative path
  // cannot climb above the program's folder).
  static constexpr const char* kChoiceFile = "data\\training.txt";

  int enter(GameContext* ctx) override;
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext*) override { return 0; }
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "TrainingQuickStartState"; }

  // The file read in place of kChoiceFile (tests); null for that one.
  void setChoiceFile(const char* path) { choiceFile_ = path; }
  int chosenMode() const { return mode_; }

 private:
  bool launched_ = false;
  int mode_ = 0;
  const char* choiceFile_ = nullptr;
  PlayerAttributes trainee_;
  PlayerAppearance look_;
  GameRules rules_;
};

class StadiumQuickStartState final : public GameState {
 public:
  static constexpr int kLastStadium = 31;
  static constexpr int kAxisPush = 6;

  int enter(GameContext* ctx) override;
  // The in-game menu goes, as the front end's leave would take it.
  int leave(GameContext* ctx) override;
  int update(GameContext* ctx, StateMachine* machine) override;
  int render(GameContext* ctx) override;
  int onEvent(GameContext*, int) override { return 0; }
  const char* name() const override { return "StadiumQuickStartState"; }

  int stadium() const { return stadium_; }
  // One frame of the active port's vertical axis and confirm button; true
  // when the match is to start.
  bool step(int vertical, bool confirm);

 private:
  int stadium_ = 0;
  bool upLatch_ = false, downLatch_ = false;
  bool launched_ = false;
  GameRules rules_;
  DWORD lastClock_ = 0;
};

QuickStartState& GetQuickStartState();
TrainingQuickStartState& GetTrainingQuickStartState();
StadiumQuickStartState& GetStadiumQuickStartState();

// Fills the match settings for a match of four computers on that stadium in
// its own court type, applies them to the match set-up; 0 or -1.
int SetUpQuickMatch(GameContext& ctx, GameRules& rules, int stadium);
