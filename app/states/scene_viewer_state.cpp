/*
 * Shows one venue's world file through a free-fly camera and lets its fog and lights be changed by
 * key. Entering checks the path and points the framework at the data folder; the load itself waits
 * for the first update, which binds the light editor, puts the camera into the venue's world and
 * sets the stage to 2. From then on an update turns the keys into camera, fog and light changes,
 * and a render draws the result with its texts. Leaving at that stage writes the light script
 * first, while the stadium that owns the lights is still loaded.
 */
#include "app/states/scene_viewer_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/framework/app_framework.h"
#include "app/game_context.h"
#include "app/input/device_keys.h"
#include "controls.h"
#include "engine/core/frame/camera.h"
#include "engine/d3d8/d3d8_api.h"
#include "engine/world/placement.h"
#include "game/scene/stadium/stadium.h"
#include "handles/view_camera.h"

namespace {

SceneViewerState g_sceneViewer;

// What the editor may change between loads and what it writes back: one
// modulator and one colour a light, kept for the whole process.
float g_modulators[Stadium::kMaxLights] = {10.0f, 10.0f, 1, 1, 1, 1, 1, 1};
float g_colours[4 * Stadium::kMaxLights] = {};

// Rates for each millisecond a key is held: 0.01 * 1000 widens the view by 10 degrees a second,
// 0.001 * 1000 adds 1 to the speed.
constexpr float kFovPerMs = 0.01f;
constexpr float kSpeedPerMs = 0.001f;
constexpr float kAspect = 1.3333334f;
// The device's fill mode (its render state 8: 2 wire frame, 3 solid).
constexpr std::uint32_t kFillModeState = 8;
constexpr DWORD kFillWireFrame = 2, kFillSolid = 3;

bool EndsWithBsp(std::string_view path) {
  // Without this test size() - 4 would wrap round for a short path and substr would throw.
  if (path.size() < 4) return false;
  std::string tail(path.substr(path.size() - 4));
  // The case is folded so that ".BSP" passes too; the unsigned char parameter keeps tolower from
  // being handed a negative value.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return tail == ".bsp";
}

}  // namespace

SceneViewerState& GetSceneViewerState() { return g_sceneViewer; }

const char* SceneViewerState::checkPath(std::string_view path) {
  if (!EndsWithBsp(path)) return "Filetype Must be BSP";
  // With fewer than two backslashes splitPath finds no second-last one and would leave the data
  // folder empty.
  if (std::count(path.begin(), path.end(), '\\') < 2) return "Invalid Path";
  return nullptr;
}

// For "d:\game\data\stadium\v01\v01.bsp" the second-last backslash stands before the folder v01,
// so the data folder is "d:\game\data\stadium" and the venue "v01".
void SceneViewerState::splitPath(std::string_view path, std::string& dataFolder, std::string& venue) {
  const std::size_t last = path.rfind('\\');
  // A backslash at position 0 has nothing before it; last - 1 would wrap to npos and search the
  // whole path again.
  const std::size_t before =
      last == std::string_view::npos || last == 0 ? std::string_view::npos : path.rfind('\\', last - 1);
  dataFolder = before == std::string_view::npos ? std::string() : std::string(path.substr(0, before));
  std::string_view file = last == std::string_view::npos ? path : path.substr(last + 1);
  // Four characters are cut whatever they are, so the path has to pass checkPath first; a shorter
  // file name gives an empty venue.
  venue = std::string(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
}

void SceneViewerState::resetControls() {
  fogText_ = wireFrame_ = false;
  counter_ = 0;
  colourFactor_ = 1.0f;
  held_ = FogKeys{};
}

// Toggles act on the change against held_, the other keys in proportion to ms. The fog is written
// only when its type steps or one of its axes is not 0, so that a venue left alone keeps its own
// fog.
void SceneViewerState::applyKeys(const FogKeys& keys, float ms, StadiumFog& fog) {
  if (keys.text && !held_.text) fogText_ = !fogText_;
  if (keys.wire && !held_.wire) wireFrame_ = !wireFrame_;
  if (keys.counter && !held_.counter) counter_ = (counter_ + 1) % kCounterValues;
  std::int32_t type = fog.type();
  if (keys.type && !held_.type) type = (type + 1) % 3;
  // Stored after the last press test and before the early return; otherwise a held key would count
  // as a new press on the next frame.
  held_ = keys;
  // In a frame of 16 ms a distance of 100 goes to 116 or 84, and the densities move by 0.000016;
  // none of them falls below 0.
  const float distance = std::max(fog.distance() + float(keys.distance) * ms, 0.0f);
  const float density = std::max(fog.density() + float(keys.density) * 0.000001f * ms, 0.0f);
  const float density2 = std::max(fog.secondDensity() + float(keys.density2) * 0.000001f * ms, 0.0f);
  colourFactor_ = std::clamp(colourFactor_ + float(keys.colour) * 0.001f * ms, 0.0f, 4.0f);
  const bool changed =
      type != fog.type() || keys.distance != 0 || keys.density != 0 || keys.density2 != 0 || keys.colour != 0;
  if (!changed) return;
  int c[3];
  fogColour(c);
  fog.set(type, std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), distance, density, density2);
}

void SceneViewerState::fogColour(int out[3]) const {
  // The product is cut to a whole number: 101 * 1.5 gives 151, and 200 * 1.5 = 300 is held at 255.
  // The base stays unscaled, so a factor brought back to 1 gives the venue's colour again.
  for (int i = 0; i < 3; ++i) out[i] = std::min(int(float(baseColour_[i]) * colourFactor_), 255);
}

std::vector<std::string> SceneViewerState::fogTexts(const StadiumFog& fog) const {
  std::vector<std::string> lines;
  char text[96];
  std::snprintf(text, sizeof text, "FogType %d", fog.type());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "FogDistance %f", fog.distance());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "FogDensity %f", fog.density());
  lines.push_back(text);
  std::snprintf(text, sizeof text, "FogDensity2 %f", fog.secondDensity());
  lines.push_back(text);
  int c[3];
  fogColour(c);
  std::snprintf(text, sizeof text, "FogColor (%d %d %d) * %f = %d %d %d", baseColour_[0], baseColour_[1],
                baseColour_[2], colourFactor_, c[0], c[1], c[2]);
  lines.push_back(text);
  return lines;
}

int SceneViewerState::enter(GameContext* ctx) {
  stage_ = 0;
  resetControls();
  fieldOfView_ = kStartFieldOfView;
  cameraPlaced_ = false;
  const std::string path = !path_.empty() ? path_ : InstanceGuard::commandLine();
  if (const char* refused = checkPath(path)) {
    ctx->callbacks->report(kReportError, refused);
    return 1;
  }
  std::string dataFolder;
  splitPath(path, dataFolder, venue_);
  // Callbacks that are not an AppFramework skip this step, and the data folder stays as it was.
  if (auto* framework = dynamic_cast<AppFramework*>(ctx->callbacks))
    if (framework->setDataFolder(dataFolder.c_str()) != 0) {
      ctx->callbacks->report(kReportError, "Invalid Path");
      return 1;
    }
  return 0;
}

int SceneViewerState::onEvent(GameContext* ctx, int event) {
  // Event 0 is the load, which update calls directly; other events are accepted and ignored. The
  // tests below stop at the first failure, so an unknown venue is never passed to load.
  if (event != 0) return 0;
  const StadiumInfo* info = Stadium::findInfo(venue_.c_str());
  if (info == nullptr || ctx->stadium.load(*ctx->callbacks, info, nullptr) != 0 ||
      ctx->stadium.setSkyTexture(*ctx->callbacks, "cloud01") != 0) {
    ctx->callbacks->report(kReportError, "Load Request Failed");
    return 1;
  }
  return 0;
}

int SceneViewerState::update(GameContext* ctx, StateMachine*) {
  GameContext& c = *ctx;
  if (stage_ == 0) {
    // The stadium and the light editor are given the same two arrays, so both work on the same
    // values.
    c.stadium.setLightEditArrays(g_modulators, g_colours);
    if (onEvent(ctx, 0) != 0) return 1;
    c.stadium.renderShadowTextures();
    lights_.bind(c.stadium.lights(), c.stadium.lightCount(), g_modulators, g_colours);
    Camera* camera = c.camera->camera();
    World* world = c.stadium.world();
    // The camera leaves whatever world it is still in before it joins the venue's; cameraPlaced_
    // then tells leave that there is something to undo.
    if (World* home = GetCameraWorld(camera)) RemoveCameraFromWorld(home, camera);
    AddCameraToWorld(world, camera);
    cameraPlaced_ = true;
    c.flyCamera.init(&c.camera->handle(), c.stadium.worldHandle(), nullptr, 0, 2.0f, 2.0f);
    // Taken from the freshly loaded fog, before any key has scaled it.
    for (int i = 0; i < 3; ++i) baseColour_[i] = c.stadium.fog().colour()[i];
    stage_ = 2;
    return 0;
  }
  const float dt = c.callbacks->frameTime();
  const DeviceKeys keys(c.inputManager);
  c.flyCamera.handleInput(c.camera->handle(), c.stadium.worldHandle(), keys, dt);
  const float ms = dt * 1000.0f;
  if (keys.keyDown(kKeyUp)) fieldOfView_ += kFovPerMs * ms;
  if (keys.keyDown(kKeyDown)) fieldOfView_ -= kFovPerMs * ms;
  if (keys.keyDown(kKeyRight)) c.flyCamera.setSpeed(c.flyCamera.speed() + kSpeedPerMs * ms);
  if (keys.keyDown(kKeyLeft)) c.flyCamera.setSpeed(c.flyCamera.speed() - kSpeedPerMs * ms);
  adjustView(c);
  FogKeys fog;
  fog.text = keys.keyDown(kFogTextKey);
  fog.type = keys.keyDown(kFogTypeKey);
  fog.wire = keys.keyDown(kWireFrameKey);
  fog.counter = keys.keyDown(kCounterKey);
  // Both keys of a pair held together cancel out: 1 - 1 = 0.
  const auto axis = [&keys](int down, int up) { return (keys.keyDown(up) ? 1 : 0) - (keys.keyDown(down) ? 1 : 0); };
  fog.distance = axis(kFogDistanceDown, kFogDistanceUp);
  fog.density = axis(kFogDensityDown, kFogDensityUp);
  fog.density2 = axis(kFogDensity2Down, kFogDensity2Up);
  fog.colour = axis(kFogColourDown, kFogColourUp);
  applyKeys(fog, ms, c.stadium.fog());
  // The lines are collected anew in each update; render draws what the last one left.
  gizmos_.reset();
  lights_.drawGizmos(keys, gizmos_);
  c.stadium.update(dt);
  return 0;
}

void SceneViewerState::adjustView(GameContext& c) {
  // Half the angle stays between 0.5 and 89.5 degrees, clear of 0, where the window would shrink
  // to nothing, and of 90, where the tangent has no finite value.
  fieldOfView_ = std::clamp(fieldOfView_, 1.0f, 179.0f);
  // The window is half the view's size at distance 1: 60 degrees give tan 30 = 0.577 across and
  // 0.577 / 1.333 = 0.433 up.
  const float t = std::tan(fieldOfView_ * 0.5f * 3.14159265f / 180.0f);
  const Vec2 window{t, t / kAspect};
  SetCameraViewWindow(c.camera->camera(), &window);
}

int SceneViewerState::render(GameContext* ctx) {
  GameContext& c = *ctx;
  CameraHandle& camera = c.camera->handle();
  const RGBA black{0, 0, 0, 255};
  camera.clear(&black, 3);
  // Until the load has succeeded only the cleared black picture is presented.
  if (stage_ == 2 && camera.beginUpdate()) {
    // The fill mode is changed around the stadium alone and put back at once, so the gizmos and
    // texts are drawn solid.
    if (wireFrame_) SetDeviceRenderState(kFillModeState, kFillWireFrame);
    c.stadium.render();
    if (wireFrame_) SetDeviceRenderState(kFillModeState, kFillSolid);
    gizmos_.draw();
    char text[64];
    c.frameCounter.latch(*c.callbacks);
    std::snprintf(text, sizeof text, "FPS %d", c.frameCounter.latchedCount());
    c.debugText.print(text, 16, 16);
    std::snprintf(text, sizeof text, "FOV %0.2f", fieldOfView_);
    c.debugText.print(text, 16, 32);
    std::snprintf(text, sizeof text, "SPD %0.2f", c.flyCamera.speed());
    c.debugText.print(text, 16, 48);
    // Beside the light editor's lines.
    int y = 16;
    if (fogText_)
      for (const std::string& line : fogTexts(c.stadium.fog())) {
        c.debugText.print(line.c_str(), 320, y);
        y += 16;
      }
    lights_.printSelected(c.debugText);
    camera.endUpdate();
  }
  c.camera->present(0);
  c.frameCounter.countFrame();
  return 0;
}

int SceneViewerState::leave(GameContext* ctx) {
  // Only stage 2 has bound the editor to lights, so a refused path or a failed load writes no
  // file.
  if (stage_ == 2) lights_.writeScript(kDumpFile);
  if (cameraPlaced_) {
    Camera* camera = ctx->camera->camera();
    // The camera has to be out of the world before unload takes that world away, and is removed
    // only if this is the world it is in.
    if (World* world = ctx->stadium.world(); world != nullptr && GetCameraWorld(camera) == world)
      RemoveCameraFromWorld(world, camera);
    cameraPlaced_ = false;
  }
  ctx->stadium.setLightEditArrays(nullptr, nullptr);
  ctx->stadium.unload();
  stage_ = 0;
  return 0;
}
