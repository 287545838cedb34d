// Random bytes as a menu model and its animation: a little-endian 32-bit
// length, that many bytes of model ("menu\fz.dff"), the rest the animation
// ("menu\fz.anm"), written to a scratch data folder. The model is loaded by a
// model slot and by an animation player, drawn in a view of the menu camera
// and played past the animation's end, twice: the second run must leave
// no more engine blocks behind than the first did.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/core/image/image.h"
#include "engine/core/image/texture.h"
#include "engine/d3d8/d3d8_texture_data.h"
#include "engine/plugins/animation.h"
#include "engine/world/world_plugin.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/d3d8_session.h"
#include "ui/data_path.h"
#include "ui/easing.h"
#include "ui/menu_camera.h"
#include "ui/models/menu_model.h"

namespace {

using fuzz::Check;

class SandboxPath : public ui::DataPath {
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
  o.attach = [] {
    AttachWorldPlugin();
    AttachAnimationPlugin();
  };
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
    SetTextureReadCallback(ReadDdsTexture);
    std::filesystem::create_directories(fuzz::Sandbox() / "menu" / "textures");
    // The search path the loads set, kept by the engine from the first input on.
    SetImagePath(((fuzz::Sandbox() / "menu" / "textures").string() + "/").c_str());
    colour = CreateRaster(64, 48, 0, kRasterTypeCamera);
    camera = CreateCamera();
    if (camera == nullptr || colour == nullptr) return;
    SetCameraFrame(camera, CreateFrame());
    SetCameraFrameBuffer(camera, colour);
    ui::SetupMenuCamera(camera);
  }
  bool ok() const { return session.ok() && camera != nullptr && colour != nullptr; }
};

void Write(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = (fuzz::Sandbox() / "menu" / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

void Show(Camera* camera, ui::MenuModel& model) {
  ui::ModelView view;
  view.setModel(&model);
  view.setRect(32, 24, 10, 10);
  view.setModelScale(20);
  view.setUpright(true);
  view.setRotation(10, 20, 30);
  view.layout();
  if (BeginCameraUpdate(camera) != nullptr) {
    for (int i = 0; i < 3; ++i) view.draw();
    EndCameraUpdate(camera);
  }
}

// Loads, shows and releases the model both ways.
void Run(Camera* camera) {
  SandboxPath path;
  {
    ui::ModelSlot slot;
    if (slot.load(path, "fz", true) == 0) {
      Check(slot.isLoaded(), "a loaded slot holds no model");
      Check(slot.load(path, "fz", true) == 1, "a second load does not answer that one is loaded");
      Show(camera, slot);
    }
  }
  {
    ui::AnimPlayer player;
    const int r = player.load(path, "fz");
    Check(r == 0 ? player.isLoaded() && player.animation() != nullptr : !player.isLoaded(),
          "a player's load result does not match what it holds");
    if (r == 0) {
      ui::uiFrameTime = player.animation()->duration * 0.6f + 0.01f;
      Show(camera, player);
      Check(player.time() <= player.animation()->duration, "the player ran past the animation's end");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = new Engine;
  if (!engine->ok() || size < 4 || size > (1u << 20)) return 0;
  const std::size_t length = data[0] | data[1] << 8 | data[2] << 16 | std::size_t(data[3]) << 24;
  const std::size_t model = length < size - 4 ? length : size - 4;
  Write("fz.dff", data + 4, model);
  Write("fz.anm", data + 4 + model, size - 4 - model);
  // The first draw makes the device's lasting caches; a second run of the
  // same input must come back to where the first left off.
  Run(engine->camera);
  const std::size_t live = engine->memory.liveBlocks();
  Run(engine->camera);
  Check(engine->memory.liveBlocks() == live, "the input left engine blocks behind");
  return 0;
}
