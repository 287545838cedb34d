// A program on the platform's process entry that reports what WinMain finds
// and whether SDL is still up when static objects go.
#include "platform/win32/windows.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>

namespace {
struct ReportAtExit {
  const char* name;
  ~ReportAtExit() { std::printf("%s gone, SDL %s\n", name, SDL_WasInit(SDL_INIT_EVENTS) ? "up" : "down"); }
};
ReportAtExit g_early{"early static"};  // made before main
ReportAtExit& late() {
  static ReportAtExit s{"late static"};  // made inside WinMain
  return s;
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdLine, int cmdShow) {
  late();
  char cwd[4096] = {};
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  std::printf("cwd=%s\ncmd=%s\nshow=%d\ninstance=%s\nprev=%s\n", cwd, cmdLine, cmdShow, instance ? "set" : "null",
              prev ? "set" : "null");
  return 3;
}
