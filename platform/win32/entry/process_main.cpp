// The process entry: what a Windows program finds ready before WinMain runs.
// Built apart from the platform library so that test programs keep their own
// main().
#include "platform/win32/input_script.h"
#include "platform/win32/internal/process.h"
#include "platform/win32/path.h"
#include "platform/win32/windows.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// The folder and its missing parents, made for this user only.
bool MakeFolders(const std::string& folder) {
  for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
    const std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  // The program's folder is the working directory, as a shortcut sets it;
  // an installed program's is the user's folder, which holds what it writes.
  platform::ProgramFolders folders = platform::FindProgramFolders(platform::ExecutablePath());
  std::string start = folders.program;
  if (folders.installed()) {
    if (MakeFolders(folders.user))
      start = folders.user;
    else
      std::fprintf(stderr, "cannot make the folder %s for the settings and saves\n", folders.user.c_str());
  }
  platform::SetProgramFolders(folders);
  if (!start.empty() && ::chdir(start.c_str()) != 0)
    std::fprintf(stderr, "cannot enter the folder %s\n", start.c_str());

  // Headless runs keep working when video cannot start: windows then fail to
  // open, which the game reports itself.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    OutputDebugStringA((std::string("SDL_Init: ") + SDL_GetError() + "\n").c_str());
    SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER);
  }
  g_sdl.started = true;

  // Without a display SDL falls back to its invisible back ends, and the game
  // would sit in a dialog nobody can see; those run only when asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((asked == nullptr || *asked == 0) &&
      (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr,
                 "Courtmarch needs a display: no X11 or Wayland display was found (is DISPLAY set?). "
                 "SDL_VIDEODRIVER=offscreen runs it without one.\n");
    return -1;
  }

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
