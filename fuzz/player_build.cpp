// Random bytes as one of a player model's files, picked by the first byte:
// 0 the body ("player\fz.chr"), 1 the head set ("fz.hds"), 2 the ponytail
// ("fz.dff", the byte's upper bits pick the preset), 3 the shadow body
// ("fz.dff"), the others being the sample player's. The model is built,
// set up, played for a few updates and drawn, then destroyed, twice: the
// second run must leave no more engine blocks behind than the first did.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "Include/data_path_source.h"
#include "engine/core/frame/camera.h"
#include "engine/core/frame/frame.h"
#include "engine/core/frame/raster.h"
#include "engine/plugins/attach.h"
#include "fuzz/support/check.h"
#include "fuzz/support/sandbox.h"
#include "game/scene/animation/animation_set.h"
#include "game/scene/game_extensions.h"
#include "game/scene/player/player_model.h"
#include "tests/support/test_memory.h"
#include "tools/makedata/d3d8_session.h"
#include "tools/makedata/sample_player.h"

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

void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path path = fuzz::Sandbox() / name;
  std::filesystem::create_directories(path.parent_path());
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  Check(f != nullptr, "the scratch folder cannot be written");
  if (size > 0) Check(std::fwrite(data, 1, size, f) == size, "the scratch file was cut short");
  std::fclose(f);
}

// The sample player's files, made before the target's own engine starts.
bool WriteSampleFiles() {
  makedata::PackFiles files;
  if (!makedata::AddSamplePlayer(files)) return false;
  for (const auto& f : files) {
    std::string name = f.name;
    for (char& c : name)
      if (c == '\\') c = '/';
    Write(name, f.data.data(), f.data.size());
  }
  return true;
}

makedata::D3D8SessionOptions Options(bool* attached) {
  makedata::D3D8SessionOptions o;
  o.attach = [attached] { *attached = AttachEnginePlugins() == 1 && AttachGameExtensions() == 0; };
  o.started = StartGameExtensions;
  o.width = 64;
  o.height = 48;
  return o;
}

struct Engine {
  bool files = WriteSampleFiles();
  bool attached = false;
  test_support::TestMemory memory;  // before the session, which allocates through it
  makedata::D3D8Session session{Options(&attached), test_support::TestMemory::table(), kEngineDirectAllocation};
  Camera* camera = nullptr;
  Raster* colour = nullptr;
  SandboxPath path;
  AnimationSet set;

  Engine() {
    if (!files || !session.ok() || !attached) return;
    colour = CreateRaster(64, 48, 0, kRasterTypeCamera);
    camera = CreateCamera();
    if (camera == nullptr || colour == nullptr) return;
    SetCameraFrame(camera, CreateFrame());
    SetCameraFrameBuffer(camera, colour);
    const Vec3 back{0, 100, -600};
    TranslateFrame(GetCameraFrame(camera), &back, kCombineReplace);
    if (set.loadGroupPacked(path, "anims1", AnimationSet::kGroupPlay) != 0) camera = nullptr;
  }
  bool ok() const { return files && session.ok() && attached && camera != nullptr && colour != nullptr; }
};

void Run(Engine& e, int role, int preset) {
  PlayerModel model;
  const bool built = model.buildFromFiles(e.path, role == 0 ? "fz" : "maleh", role == 1 ? "fz" : "maleh01",
                                          role == 2 ? "fz" : nullptr, role == 2 ? preset : -1, false) == 0;
  Check(built == model.isBuilt(), "a build's result does not match what the model holds");
  if (!built) {
    Check(model.setup(&e.set) == -1, "an unbuilt model was set up");
    return;
  }
  Check(model.setup(&e.set) == 0, "a built model could not be set up");
  if (role == 3) model.loadShadowBody(e.path, "fz");
  model.playAnimation(0, 0.1f, 1, true, true);
  model.enableLookAt(true);
  model.setLookTarget({0, 150, 800});
  for (int i = 0; i < 4; ++i) {
    if (i == 2) model.blendToAnimation(37, 0.2f, 8, 1, false, false);
    model.advanceClock(0.02f);
    model.update();
  }
  if (BeginCameraUpdate(e.camera) != nullptr) {
    Check(model.render(true) == 0, "a built model did not draw");
    model.render(false);
    EndCameraUpdate(e.camera);
  }
  Check(model.destroy() == 0 && !model.isBuilt(), "a destroyed model still holds its body");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Engine* engine = new Engine;
  if (!engine->ok() || size < 1 || size > (1u << 20)) return 0;
  const int role = data[0] & 3;
  const int preset = (data[0] >> 2) % 4;  // 3: no such preset
  static const char* const kNames[4] = {"player/fz.chr", "player/fz.hds", "player/fz.dff", "player/fz.dff"};
  Write(kNames[role], data + 1, size - 1);
  // The first run makes the device's lasting caches; a second run of the
  // same input must come back to where the first left off.
  Run(*engine, role, preset);
  const std::size_t live = engine->memory.liveBlocks();
  Run(*engine, role, preset);
  Check(engine->memory.liveBlocks() == live, "the input left engine blocks behind");
  return 0;
}
