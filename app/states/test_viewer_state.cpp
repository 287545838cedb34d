/*
 * Tries the save storage with a cleared character record on entry, keeps the result for
 * lastRoundTrip and returns 1. Update measures its own time from the millisecond clock and passes
 * it to the fly camera, the stadium and the port inputs; render clears to grey and prints the
 * frame rate. Neither loads anything: they work on the camera and stadium the context already
 * holds.
 */
#include "app/states/test_viewer_state.h"

#include <cstdio>

#include "app/framework/app_callbacks.h"
#include "app/game_context.h"
#include "app/input/device_keys.h"
#include "career/character_record.h"
#include "engine/core/frame/camera.h"
#include "engine/world/placement.h"
#include "handles/view_camera.h"

namespace {

TestViewerState g_testViewer;

// F12, as in the scene viewer; free of the free-fly camera's keys.
constexpr int kCounterKey = 48;

}  // namespace

TestViewerState& GetTestViewerState() { return g_testViewer; }

int TestViewerState::enter(GameContext* ctx) {
  CharacterRecord empty;
  empty.reset();
  empty.startDate.clear();
  empty.currentDate.clear();
  CharacterRecord readBack;
  roundTrip_ = ctx->saves.roundTripScratch(empty, &readBack);
  return 1;
}

void TestViewerState::stepCounter(bool keyDown) {
  if (keyDown && !keyLatch_) counter_ = (counter_ + 1) % kCounterValues;
  // Taken over whether or not a step was made, so a held key counts once and must be let go before
  // it counts again.
  keyLatch_ = keyDown;
}

int TestViewerState::update(GameContext* ctx, StateMachine*) {
  GameContext& c = *ctx;
  const DWORD now = c.callbacks->clockMilliseconds();
  // Unsigned subtraction stays right when the clock wraps: 5 - 0xFFFFFFFB gives 10.
  const DWORD elapsed = now - lastClock_;
  lastClock_ = now;
  const float dt = float(elapsed) * 0.001f;
  const DeviceKeys keys(c.inputManager);
  c.flyCamera.handleInput(c.camera->handle(), c.stadium.worldHandle(), keys, dt);
  stepCounter(keys.keyDown(kCounterKey));
  c.stadium.update(dt);
  c.portInputs.readAll(int(elapsed));
  return 0;
}

int TestViewerState::render(GameContext* ctx) {
  CameraHandle& camera = ctx->camera->handle();
  const RGBA grey{128, 128, 128, 255};
  camera.clear(&grey, 3);
  if (camera.beginUpdate()) {
    char text[32];
    ctx->frameCounter.latch(*ctx->callbacks);
    std::snprintf(text, sizeof text, "FPS %d", ctx->frameCounter.latchedCount());
    ctx->debugText.print(text, 16, 16);
    camera.endUpdate();
  }
  ctx->camera->present(0);
  ctx->frameCounter.countFrame();
  return 0;
}

int TestViewerState::leave(GameContext* ctx) {
  Camera* camera = ctx->camera->camera();
  if (World* world = ctx->stadium.world(); world != nullptr && camera != nullptr && GetCameraWorld(camera) == world)
    RemoveCameraFromWorld(world, camera);
  return 0;
}
