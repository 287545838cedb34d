/*
 * Fills the framework's steps with the game's own work and drives a stack of states. requestPush
 * and requestPop only note a wish; stepStates carries it out, a push at the start of a frame and a
 * pop at its end. Only the top state is updated and rendered. openGame sets up storage, sound,
 * pack, camera and context in that order, then requests the first state; closeGame lets the states
 * leave while the context still exists.
 */
#include "app/framework/game_app.h"

#include "app/config/display_chooser.h"
#include "app/dialogs/setup_dialogs.h"
#include "app/file/invalid_arg.h"
#include "app/framework/dds_reader.h"
#include "app/framework/frame_step.h"
#include "app/game_context.h"
#include "app/input/input_manager.h"
#include "app/pack/pack_file_system.h"
#include "app/states/start_state.h"
#include "app/storage/storage_device.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/dds.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_state.h"
#include "engine/plugins/attach.h"
#include "engine/plugins/random.h"
#include "game/scene/game_extensions.h"

#include <new>
#include <string>

namespace {

constexpr const char* kConfigurationFile = "drix.cfg";
constexpr const char* kPackFile = "drix.pak";
constexpr const char* kPackPrefix = "data\\";
constexpr const char* kDataFolder = "data";

}  // namespace

GameApp::GameApp(HINSTANCE instance, const char* commandLine, int showCommand)
    : AppFramework(instance, commandLine, showCommand) {}

GameApp::~GameApp() = default;

GameState* GameApp::topState() const {
  if (count_ == 0) throw InvalidArg();
  return stack_[static_cast<size_t>(count_ - 1)];
}

// A push and a pop cancel each other and a second push replaces the first, so at most one request
// is pending.
int GameApp::requestPush(GameState* state) {
  requestedState_ = state;
  popRequested_ = false;
  return 0;
}

int GameApp::requestPop() {
  popRequested_ = true;
  requestedState_ = nullptr;
  return 0;
}

int GameApp::sendEvent(int code) {
  if (count_ == 0) return 0;
  return topState()->onEvent(context_, code) != 0 ? -1 : 0;
}

int GameApp::stepStates() {
  altTabWarning_ = true;

  if (GameState* next = requestedState_) {
    // Cleared before enter runs, so a push that enter itself requests is not wiped out here.
    requestedState_ = nullptr;
    if (count_ >= kMaxStates) {
      // Refused before it enters: a state that entered must also leave.
      report(kReportDebug, (std::string("State stack full: ") + next->name() + " not started\n").c_str());
    } else if (next->enter(context_) != 0) {
      report(kReportError, (std::string("The game state ") + next->name() + " could not start").c_str());
      return 0;
    } else {
      stack_[static_cast<size_t>(count_++)] = next;
    }
  }

  // Nothing entered and nothing left: the loop takes 2 as a normal end.
  if (count_ == 0) return 2;

  GameState* top = topState();
  bool failed = false;
  // Read before update, so a mark set during this frame can be told from an older one.
  const bool markedBefore = endedByFailure();
  if (top->update(context_, this) != 0) {
    failed = true;
    // Also drops a push the failing state has requested.
    requestPop();
  } else if (top->render(context_) != 0) {
    failed = true;
    requestPop();
  }

  if (popRequested_) {
    GameState* leaving = topState();
    leaving->leave(context_);
    --count_;
    // Cleared after leave, so a pop requested there does not take the next state too.
    popRequested_ = false;
    // Any state's failure is told and ends the program as a failure; the
    // states below it still run on until they pop, unless it was the last.
    if (failed) {
      // A state that told its own failure (and marked it) is not told twice.
      if (markedBefore || !endedByFailure())
        report(kReportError, (std::string("The game state ") + leaving->name() + " failed").c_str());
      markFailure();
      // With two states, a failing top leaves count_ at 1 and the lower one runs on; the mark
      // still makes the exit code -1. A state requested by leave also keeps the program going.
      if (count_ == 0 && !requestedState_) return 0;
    }
  }
  return 1;
}

int GameApp::onFocusLost() {
  if (active_) {
    if (input_) input_->unacquireDevices();
    if (music_ && music_->hasSoundLibrary() && music_->isMusicPlaying()) music_->pauseMusic();
  }
  return 1;
}

int GameApp::onFocusGained() {
  if (!active_) {
    if (input_) input_->acquireDevices();
    if (music_ && music_->hasSoundLibrary()) music_->resumeMusic();
  }
  return 1;
}

// The two report success differently, 1 and 0; the second does not run if the first fails.
int GameApp::attachPlugins() { return AttachEnginePlugins() == 1 && AttachGameExtensions() == 0 ? 1 : 0; }

int GameApp::setupInput() {
  inputManager_ = GetInputManager(instance(), setupWindow());
  if (inputManager_ == nullptr || inputManager_->keyboard() == nullptr || inputManager_->mouse() == nullptr) {
    report(kReportError, "There is a problem with DirectInput. Try closing other DirectX Applications");
    return 0;
  }
  input_ = inputManager_;
  const std::string path = programFolder() + kConfigurationFile;
  DisplayChooser chooser;
  chooser.setFilter(640, 480, 0, 0, 0, 1);
  configuration_.load(path.c_str(), chooser);
  // Any non-zero answer returns before the save below, so the choices are not written out here.
  if (ShowStartupDialog(instance(), setupWindow(), chooser, *inputManager_, configuration_) != 0) return 2;
  configuration_.save(path.c_str(), chooser);
  configuration_.setCooperativeLevels(setupWindow(), *inputManager_);
  if (chooser.applyAdapter() != 0 || chooser.applyMode() != 0) return 0;
  return 1;
}

int GameApp::registerImageFormats() {
  if (!RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage)) return 0;
  // Only without DXT support; with it, openGame installs the hook for dds files instead.
  if (!SupportsDxt() && !RegisterImageFormat("dds", SoftwareDdsReader::read, nullptr)) return 0;
  return 1;
}

GameContext* GameApp::makeGameContext() {
  // A failed allocation gives null instead of throwing, which openGame tests for.
  return new (std::nothrow) GameContext(this, this, inputManager_, storage_, &audio_, &camera_, &configuration_);
}

void GameApp::destroyGameContext(GameContext* context) { delete context; }

GameState* GameApp::firstState() { return &GetStartState(); }

int GameApp::createViewCamera() { return camera_.create(setupWindow(), width(), height(), true); }

int GameApp::openGame() {
  SetFiftyHertz();
  storage_ = GetStorageDevice();
  if (storage_ == nullptr) {
    report(kReportError, "A Disk Error occured");
    return 0;
  }
  const auto dataPathOf = [this](std::string& out, std::string_view name) { return dataPath(out, name); };
  if (audio_.create(dataPathOf, setupWindow(), configuration_.useEax() != 0) != 0) {
    report(kReportError, "There is a problem with DirectSound. Try closing other DirectX Applications");
    return 0;
  }
  SetTextureMipmapping(false);
  SetTextureAutoMipmapping(false);
  if (SupportsDxt() && InstallDdsReader() != 0) {
    report(kReportError, "Failed to install compressed texture support");
    audio_.destroy();
    return 0;
  }
  StartGameExtensions();
  SeedRandom(timeGetTime());

  std::string pack;
  // The pack is looked up before setDataFolder, so with no folder set yet it comes from the
  // program folder's Data\. From then on names become data\name, which begins with the pack's
  // prefix.
  if (dataPath(pack, kPackFile) != 0 || PackFileSystem::mount(pack.c_str(), kPackPrefix) != 1) {
    report(kReportError, "Could not open data file. You may need to reinstall");
    UninstallDdsReader();
    audio_.destroy();
    return 0;
  }
  setDataFolder(kDataFolder);

  if (isFullScreen()) {
    // Changing the style and size may bring activation messages; the warning stays off until
    // stepStates turns it on again.
    altTabWarning_ = false;
    setPopupStyle();
    MainWindow::setClientSize(width(), height());
  }
  if (createViewCamera() != 0) {
    report(kReportError, "There is a problem with Direct3D. Try closing other DirectX Applications");
    UninstallDdsReader();
    audio_.destroy();
    return 0;
  }
  context_ = makeGameContext();
  if (context_ == nullptr) {
    report(kReportError, "Not enough memory. Try closing other Applications");
    camera_.release();
    UninstallDdsReader();
    audio_.destroy();
    return 0;
  }
  // Only a request: the state enters in the first stepStates.
  requestPush(firstState());
  return 1;
}

int GameApp::closeGame() {
  while (count_ > 0) {
    // leave is given the context, so this must come before destroyGameContext.
    topState()->leave(context_);
    --count_;
  }
  // After the loop, because leave may have made new requests.
  requestedState_ = nullptr;
  popRequested_ = false;
  if (context_ != nullptr) destroyGameContext(context_);
  context_ = nullptr;
  camera_.release();
  PackFileSystem::unmount();
  UninstallDdsReader();
  audio_.destroy();
  return 1;
}

int GameApp::resize() {
  MainWindow::setClientSize(width(), height());
  // The view keeps its 60 degrees across the new shape of the window.
  if (camera_.isValid()) {
    const RasterRect whole{0, 0, width(), height()};
    camera_.setViewWindow(&whole, TanHalfAngle(kViewFieldOfView), kViewAspect);
  }
  return 1;
}
