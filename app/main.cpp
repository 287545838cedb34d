// The game's entry: the platform's process entry calls WinMain once SDL is up
// and the working directory is the program's folder.
#include "app/framework/game_app.h"
#include "app/framework/guarded_main.h"
#include "app/input/input_manager.h"
#include "app/states/boot_state.h"
#include "app/states/quick_start_states.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR cmdLine, int cmdShow) {
#ifdef CM_BOOT_HANDOVER
  // A developer build: the boot hands over to this state (checked at configure time).
  SetBootHandover(FindDeveloperState(CM_BOOT_HANDOVER));
#endif
  const int code = GuardedMain([&] {
    GameApp app(instance, cmdLine, cmdShow);
    return app.run();
  });
  // The input devices are SDL's: they go before SDL shuts down at exit.
  ReleaseInputManager();
  return code;
}
