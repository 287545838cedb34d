// The game's entry: the platform's process entry calls WinMain once SDL is up
// and the working directory is the program's folder.
#include "app/framework/game_app.h"
#include "app/framework/guarded_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
  return GuardedMain([&] {
    GameApp app(instance, cmdLine, cmdShow);
    return app.run();
  });
}
