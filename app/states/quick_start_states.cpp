/*
 * Starts a match or a training without going through the menus. The three states share one
 * pattern: an update fills the set-up, calls a Prepare function for the menu, camera and clothing
 * textures the load expects, pushes the load state and sets launched_. When control comes back,
 * the next update sees launched_ and requests the state's own pop, and leave gives the in-game
 * menu back. The stadium variant first waits for a player to choose a venue, and
 * FindDeveloperState turns a name into one of these states or a viewer.
 */
#include "app/states/quick_start_states.h"

#include <cstdio>
#include <string>

#include "app/file/file.h"
#include "app/framework/app_callbacks.h"
#include "app/framework/instance_guard.h"
#include "app/game_context.h"
#include "app/states/idle_state.h"
#include "app/states/match_load_state.h"
#include "app/states/scene_viewer_state.h"
#include "app/states/test_viewer_state.h"
#include "app/states/training_states.h"
#include "engine/core/frame/camera.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "game/scene/player/wardrobe.h"
#include "game/scene/player_appearance.h"
#include "game/scene/stadium_table.h"
#include "handles/view_camera.h"

namespace {

QuickStartState g_quickStart;
TrainingQuickStartState g_trainingQuickStart;
StadiumQuickStartState g_stadiumQuickStart;

// The sample venue, where a match quick start plays.
constexpr int kQuickStadium = 0;
// LinksOf takes mode 0 as singles and any other mode as two against two.
constexpr int kDoubles = 1;

}  // namespace

void QuickStartRules(GameRules& rules) {
  rules.reset();
  rules.setSets(1);
  rules.setGamesPerSet(2);
  rules.setDeuce(1);
  rules.setTiebreak(0);
}

QuickStartState& GetQuickStartState() { return g_quickStart; }
TrainingQuickStartState& GetTrainingQuickStartState() { return g_trainingQuickStart; }
StadiumQuickStartState& GetStadiumQuickStartState() { return g_stadiumQuickStart; }

// The name must match exactly, case included; an unknown one gives null. The states are
// process-wide objects, so the caller owns nothing.
GameState* FindDeveloperState(std::string_view name) {
  if (name == "QuickStartState") return &g_quickStart;
  if (name == "StadiumQuickStartState") return &g_stadiumQuickStart;
  if (name == "TrainingQuickStartState") return &g_trainingQuickStart;
  if (name == "SceneViewerState") return &GetSceneViewerState();
  if (name == "TestViewerState") return &GetTestViewerState();
  if (name == "IdleState") return &GetIdleState();
  return nullptr;
}

int HoldAppearanceTextures(GameContext& ctx, const PlayerAppearance& look) {
  // Without the front end's player loader the clothes are not in the
  // dictionary yet, and a reference added to nothing would be released all
  // the same: they are read here, each with the reference the load drops.
  std::string folder;
  // The image path has to be set before the reads below, which name a texture only by list and
  // index. A failure here returns before any texture is read.
  if (ctx.callbacks->dataPath(folder, "player\\textures\\") != 0 || SetImagePath(folder.c_str()) == nullptr) return 1;
  for (const OutfitTextureEntry& e : look.textureEntries()) wardrobe::ReadClothingTexture(e.list, e.index);
  return 0;
}

// The match set-up must be filled first, because its slots decide which textures are held.
// References are taken per slot, not per texture: two slots in the same outfit each take their
// own, to match the load's drop for each slot.
int PrepareMatchPush(GameContext& ctx) {
  if (ctx.igMenu.load(ctx.callbacks) != 0 || ctx.igMenu.init(ctx.camera->camera()) != 0) return 1;
  SetCameraProjection(ctx.camera->camera(), kCameraPerspective);
  ctx.loadingScreen.setVisible(true);
  // The load drops each slot's reference once it has dressed the slot.
  for (int i = 0; i < ctx.matchSetup.usedSlots(); ++i)
    if (const PlayerAppearance* look = ctx.matchSetup.getAppearance(i))
      if (HoldAppearanceTextures(ctx, *look) != 0) return 1;
  return 0;
}

int PrepareTrainingPush(GameContext& ctx) {
  if (ctx.igMenu.load(ctx.callbacks) != 0 || ctx.igMenu.init(ctx.camera->camera()) != 0) return 1;
  SetCameraProjection(ctx.camera->camera(), kCameraPerspective);
  ctx.loadingScreen.setVisible(true);
  if (const PlayerAppearance* look = ctx.trainingSetup.appearance)
    if (HoldAppearanceTextures(ctx, *look) != 0) return 1;
  return 0;
}

// Only the first character counts: '5' gives 5 and "12" gives 1. An empty file, a character
// outside '0' to '7' or either exception gives 0, so a missing file just means mode 0.
int ReadTrainingChoice(const char* path) {
  char c = 0;
  try {
    StdLib::File file;
    file.open(path, StdLib::File::kOpenExisting);
    if (file.read(&c, 1) != 1) return 0;
  } catch (const StdLib::FileException&) {
    return 0;
  } catch (const InvalidArg&) {
    return 0;
  }
  return c >= '0' && c <= '7' ? c - '0' : 0;
}

// Makes a doubles match of four computers: player type 1, no port, and the slot number as side,
// character and outfit. An unknown stadium returns -1 before the settings are touched, and applyTo
// runs only once confirm has accepted them. The rules go in by address, so the states pass a
// member rather than a local.
int SetUpQuickMatch(GameContext& ctx, GameRules& rules, int stadium) {
  const StadiumInfo* info = GetStadiumInfo(stadium);
  if (info == nullptr) return -1;
  MatchSettings& settings = ctx.matchSettings;
  settings.reset(&rules, kDoubles, 0, 100.0f);
  settings.setStadium(stadium);
  settings.setCourtType(info->defaultCourt);
  for (int slot = 0; slot < MatchSettings::kSlots; ++slot) {
    settings.setPlayerType(slot, 1);
    settings.setSide(slot, slot);
    settings.setPort(slot, -1);
    settings.setCharacter(slot, slot);
    settings.setOutfit(slot, slot);
  }
  if (settings.confirm() != 0) return -1;
  return settings.applyTo(ctx.matchSetup);
}

// --- the match quick start ---------------------------------------------------------------

int QuickStartState::enter(GameContext* ctx) {
  // The object outlives its run, so a flag left from an earlier one would make the first update
  // pop at once.
  launched_ = false;
  QuickStartRules(rules_);
  return ctx->igMenu.load(ctx->callbacks) != 0 || ctx->igMenu.init(ctx->camera->camera()) != 0 ? 1 : 0;
}

int QuickStartState::update(GameContext* ctx, StateMachine* machine) {
  if (launched_) {
    // The match has been played and released below us.
    machine->requestPop();
    return 0;
  }
  ctx->portSelector.reset();
  if (SetUpQuickMatch(*ctx, rules_, kQuickStadium) != 0 || PrepareMatchPush(*ctx) != 0) return 1;
  machine->requestPush(&GetMatchLoadState());
  // Reached only when both the set-up and the preparation succeeded; a failure returns 1 with
  // nothing pushed.
  launched_ = true;
  return 0;
}

int QuickStartState::leave(GameContext* ctx) {
  ctx->igMenu.unload();
  ctx->igMenu.releaseCamera();
  return 0;
}

// --- the training quick start --------------------------------------------------------------

namespace {

// `name` under the folder two above the program's; empty when there is none.
std::string DeveloperChoicePath(const char* name) {
  std::string folder = InstanceGuard::programFolder();
  for (int up = 0; up < 2; ++up) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    const std::size_t cut = folder.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    folder.resize(cut);
  }
  return folder + "\\" + name;
}

}  // namespace

int TrainingQuickStartState::enter(GameContext*) {
  launched_ = false;
  return 0;
}

int TrainingQuickStartState::update(GameContext* ctx, StateMachine* machine) {
  if (launched_) {
    machine->requestPop();
    return 0;
  }
  // choiceFile_, when set, takes the place of the default path. The temporary string behind
  // c_str() lives until the whole statement ends, so the pointer holds during the call.
  mode_ = ReadTrainingChoice(choiceFile_ != nullptr ? choiceFile_ : DeveloperChoicePath(kChoiceFile).c_str());
  rules_.reset();
  trainee_ = GetPredefinedPlayer(0);
  // The set-up is given the addresses of look_, trainee_ and rules_, so they are members that stay
  // in place after this update returns.
  look_.set(trainee_.character, trainee_.outfit);
  TrainingSetup& setup = ctx->trainingSetup;
  setup.reset();
  setup.setRules(&rules_);
  setup.setMode(mode_);
  setup.setLevel(1);
  setup.setSubLevel(0);
  setup.setAttributes(&trainee_);
  setup.setAppearance(&look_);
  // Must follow setAppearance, since it takes the textures to hold from the training set-up.
  if (PrepareTrainingPush(*ctx) != 0) return 1;
  machine->requestPush(&GetTrainingLoadState());
  launched_ = true;
  return 0;
}

int TrainingQuickStartState::leave(GameContext* ctx) {
  ctx->igMenu.unload();
  ctx->igMenu.releaseCamera();
  return 0;
}

// --- the stadium quick start -----------------------------------------------------------------

int StadiumQuickStartState::enter(GameContext* ctx) {
  stadium_ = 0;
  upLatch_ = downLatch_ = false;
  launched_ = false;
  QuickStartRules(rules_);
  ctx->portSelector.reset();
  // Taken here so that the first update measures from the entry, not from an earlier run.
  lastClock_ = ctx->callbacks->clockMilliseconds();
  return 0;
}

bool StadiumQuickStartState::step(int vertical, bool confirm) {
  // One step per push of the stick, within the table's 32 stadiums.
  if (vertical >= kAxisPush) {
    if (!upLatch_ && stadium_ < kLastStadium) ++stadium_;
    upLatch_ = true;
  } else {
    upLatch_ = false;
  }
  if (vertical <= -kAxisPush) {
    if (!downLatch_ && stadium_ > 0) --stadium_;
    downLatch_ = true;
  } else {
    downLatch_ = false;
  }
  // Returned after the move, so a push and a confirm in the same update start the newly chosen
  // stadium.
  return confirm;
}

int StadiumQuickStartState::update(GameContext* ctx, StateMachine* machine) {
  if (launched_) {
    machine->requestPop();
    return 0;
  }
  const DWORD now = ctx->callbacks->clockMilliseconds();
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  const DWORD elapsed = now - lastClock_;
  lastClock_ = now;
  ctx->portInputs.readAll(int(elapsed));
  ctx->portSelector.update(float(elapsed) * 0.001f);
  const int port = ctx->portSelector.findActive();
  const PlayerControls* controls = port >= 0 ? ctx->portSelector.portControls(port) : nullptr;
  // Until a port is active there is nobody to choose, and the state simply waits.
  if (controls == nullptr) return 0;
  if (!step(controls->moveY(), controls->normalShot() != 0)) return 0;
  if (SetUpQuickMatch(*ctx, rules_, stadium_) != 0 || PrepareMatchPush(*ctx) != 0) return 1;
  machine->requestPush(&GetMatchLoadState());
  launched_ = true;
  return 0;
}

int StadiumQuickStartState::leave(GameContext* ctx) {
  ctx->igMenu.unload();
  ctx->igMenu.releaseCamera();
  return 0;
}

int StadiumQuickStartState::render(GameContext* ctx) {
  CameraHandle& camera = ctx->camera->handle();
  const RGBA grey{128, 128, 128, 255};
  camera.clear(&grey, 3);
  if (camera.beginUpdate()) {
    char text[32];
    // The display counts from 1 while stadium_ counts from 0.
    std::snprintf(text, sizeof text, "Stadium: %d", stadium_ + 1);
    ctx->debugText.print(text, 80, 80);
    camera.endUpdate();
  }
  ctx->camera->present(0);
  return 0;
}
