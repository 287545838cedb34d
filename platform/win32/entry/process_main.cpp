// The process entry: what a Windows program finds ready before WinMain runs.
// Built apart from the platform library so that test programs keep their own
// main().
#include "platform/win32/input_script.h"
#include "platform/win32/internal/process.h"
#include "platform/win32/windows.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// SDL must outlive every game object, static ones included. Static objects
// are destroyed in the reverse order of their construction, and this one is
// constructed before any other (init_priority runs ahead of every ordinary
// static initialiser, and function-local statics are only made after main
// starts), so its destructor is the last to run and shuts SDL down after
// the game's statics (input manager, storage device, states) are gone.
struct SdlLifetime {
  ~SdlLifetime() {
    if (started) SDL_Quit();
  }
  bool started = false;
};
__attribute__((init_priority(101))) SdlLifetime g_sdl;

// The arguments joined as Windows passes them: without the program name,
// quoted where they hold spaces.
std::string commandLine(int argc, char** argv) {
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (!out.empty()) out += ' ';
    std::string a = argv[i];
    if (a.empty() || a.find_first_of(" \t") != std::string::npos)
      out += '"' + a + '"';
    else
      out += a;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // The program's folder is the working directory, as a shortcut sets it.
  std::string exe = platform::ExecutablePath();
  auto slash = exe.find_last_of('/');
  if (slash != std::string::npos && ::chdir(exe.substr(0, slash + 1).c_str()) != 0)
    std::fprintf(stderr, "cannot enter the program folder %s\n", exe.substr(0, slash + 1).c_str());

  // Headless runs keep working when video cannot start: windows then fail to
  // open, which the game reports itself.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    OutputDebugStringA((std::string("SDL_Init: ") + SDL_GetError() + "\n").c_str());
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
  }
  g_sdl.started = true;

  // A scripted run (tests, demonstrations) that cannot start stops here,
  // before the game starts anything.
  std::string scriptError;
  if (!platform::script::StartScriptedRun(scriptError)) {
    MessageBoxA(nullptr, scriptError.c_str(), "Input script", MB_OK | MB_ICONERROR);
    return -1;
  }

  std::string cmd = commandLine(argc, argv);
  return WinMain(platform::ProcessInstance(), nullptr, cmd.data(), SW_SHOWNORMAL);
}
