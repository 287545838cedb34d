#include "app/framework/game_app.h"

#include "app/file/invalid_arg.h"
#include "engine/plugins/attach.h"
#include "game/scene/game_extensions.h"

#include <cstdio>
#include <string>

GameApp::GameApp(HINSTANCE instance, const char* commandLine, int showCommand)
    : AppFramework(instance, commandLine, showCommand) {}

GameApp::~GameApp() = default;

int GameApp::run() {
  if (!startupSequenceBuilt()) {
    std::puts("Courtmarch: the start-up sequence (engine, input, dialogs, sound, data) is not built yet");
    std::fflush(stdout);
    exitHook();
    return 0;
  }
  return AppFramework::run();
}

GameState* GameApp::topState() const {
  if (count_ == 0) throw InvalidArg();
  return stack_[static_cast<size_t>(count_ - 1)];
}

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

  if (count_ == 0) return 2;

  GameState* top = topState();
  bool failed = false;
  if (top->update(context_, this) != 0) {
    failed = true;
    requestPop();
  } else if (top->render(context_) != 0) {
    failed = true;
    requestPop();
  }

  if (popRequested_) {
    GameState* leaving = topState();
    leaving->leave(context_);
    --count_;
    popRequested_ = false;
    // A failure that takes the last state with it ends the program as a failure.
    if (failed && count_ == 0 && !requestedState_) {
      report(kReportError, (std::string("The game state ") + leaving->name() + " failed").c_str());
      return 0;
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

int GameApp::attachPlugins() { return AttachEnginePlugins() == 1 && AttachGameExtensions() == 0 ? 1 : 0; }

int GameApp::closeGame() {
  while (count_ > 0) {
    topState()->leave(context_);
    --count_;
  }
  requestedState_ = nullptr;
  popRequested_ = false;
  return 1;
}

int GameApp::resize() {
  MainWindow::setClientSize(width(), height());
  // The view keeps its 60 degrees across the new shape of the window.
  camera_.setViewWindow(nullptr, TanHalfAngle(kViewFieldOfView), kViewAspect);
  return 1;
}
