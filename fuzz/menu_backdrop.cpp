// Random bytes as the menu backdrop "effects\back.dff", written to a scratch
// data folder: loaded by MenuBackdrop with the menu camera, a second load
// answering that one is loaded, moved through its morph targets by a few
// updates (a long one among them) and drawn, twice: the second run must
// leave no more engine blocks behind than the first did.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/bmp.h"
#include "engine/core/image/image.h"
#include "engine/world/atomic.h"
#include "engine/world/geometry.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "game/scene/game_extensions.h"
#include "game/scene/screen/menu_backdrop.h"
#include "tests/support/game/game_engine.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/d3d8_session.h"
#include "ui/menu_camera.h"

namespace {

using fuzz::Check;

class SandboxPath : public DataPathSource {
 public:
  int dataPath(std::string& out, std::string_view name) override {
    std::string relative(name);
    for (char& c : relative)
      if (c == '\\') c = '/';
    out = (fuzz::Sandbox() / relative).string();
    return 0;
  }
};

makedata::D3D8SessionOptions Options() {
  makedata::D3D8SessionOptions o;
  o.attach = [] { test_support::AttachEngineAndGamePlugins(); };
  o.started = StartGameExtensions;
  o.width = 64;
  o.height = 48;
  return o;
}

struct Engine {
  test_support::TestMemory memory;  // before the session, which allocates through it
  makedata::D3D8Session session{Options(), test_support::TestMemory::table(), kEngineDirectAllocation};
  Camera* camera = nullptr;
  Raster* colour = nullptr;

  Engine() {
    if (!session.ok()) return;
    RegisterImageFormat("bmp", ReadBmpImage, WriteBmpImage);
    std::filesystem::create_directories(fuzz::Sandbox() / "effects" / "textures");
    colour = CreateRaster(64, 48, 0, kRasterTypeCamera);
    camera = CreateCamera();
    if (camera == nullptr || colour == nullptr) return;
    SetCameraFrame(camera, CreateFrame());
    SetCameraFrameBuffer(camera, colour);
    ui::SetupMenuCamera(camera);
  }
  bool ok() const { return session.ok() && camera != nullptr && colour != nullptr; }
};

void Run(Camera* camera) {
  SandboxPath path;
  MenuBackdrop backdrop;
  if (backdrop.load(path, camera) != 0) {
    Check(!backdrop.isLoaded(), "a failed load kept the model");
    return;
  }
  Check(backdrop.load(path, camera) == 1, "a second load does not answer that one is loaded");
  const int n = backdrop.morphTargetCount();
  for (float dt : {0.0f, 0.05f, 0.4f, 1234.5f, 1.0f / 60}) {
    backdrop.update(dt);
    if (BeginCameraUpdate(camera) != nullptr) {
      backdrop.render();
      EndCameraUpdate(camera);
    }
    if (n >= 2) Check(backdrop.time() >= 0 && backdrop.time() < float(n), "the animation time left its targets");
  }
  backdrop.release();
  Check(!backdrop.isLoaded(), "the backdrop holds its model after the release");
}

void Write(const std::uint8_t* data, std::size_t size) {
  const std::string path = (fuzz::Sandbox() / "effects" / "back.dff").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = new Engine;
  if (!engine->ok() || size > (1u << 20)) return 0;
  Write(data, size);
  // The first draw makes the device's lasting caches; a second run of the
  // same input must come back to where the first left off.
  Run(engine->camera);
  const std::size_t live = engine->memory.liveBlocks();
  Run(engine->camera);
  Check(engine->memory.liveBlocks() == live, "the input left engine blocks behind");
  return 0;
}
